#!/usr/bin/env python3
"""Stamps the site's service worker with its build: the list of every file the worker keeps for offline play, with
its SHA-256, goes into build-ID.json, and the build's id (a hash over that list) into sw.js, so that a rebuilt site
is a changed worker and replaces the old one whole (hosts/web/page/sw.js says how). The worker stays a few KB: the
browser downloads it again on every visit to see whether it changed.

    stamp_site.py SW_TEMPLATE SITE_DIR

Everything below SITE_DIR is kept except the worker, the lists, the servers' Brotli copies (NAME.br,
precompress.py) and test-files/ (what the browser tests put there).
"""
import hashlib
import json
import os
import re
import sys

SKIP_DIRS = {"test-files"}
SKIP_FILES = {"sw.js"}
LIST = re.compile(r"^build-[0-9a-f]+\.json$")


def main():
    template, site = sys.argv[1], sys.argv[2]
    files = {}
    for root, dirs, names in os.walk(site):
        dirs[:] = sorted(d for d in dirs if not (root == site and d in SKIP_DIRS))
        for name in sorted(names):
            rel = os.path.relpath(os.path.join(root, name), site).replace(os.sep, "/")
            if rel in SKIP_FILES or LIST.match(rel) or rel.endswith(".br"):
                continue
            with open(os.path.join(root, name), "rb") as f:
                files[rel] = hashlib.sha256(f.read()).hexdigest()
    listing = json.dumps(files, sort_keys=True, separators=(",", ":"))
    build = hashlib.sha256(listing.encode()).hexdigest()[:16]
    with open(template, encoding="utf-8") as f:
        text = f.read()
    stamped = text.replace("const BUILD = null;", "const BUILD = %s;" % json.dumps(build), 1)
    if build not in stamped:
        sys.exit("stamp_site.py: %s has no BUILD line to stamp" % template)
    for name in os.listdir(site):
        if LIST.match(name) and name != "build-%s.json" % build:
            os.remove(os.path.join(site, name))
    with open(os.path.join(site, "build-%s.json" % build), "w", encoding="utf-8") as f:
        f.write(listing)
    out = os.path.join(site, "sw.js")
    old = open(out, encoding="utf-8").read() if os.path.exists(out) else None
    if old != stamped:
        with open(out, "w", encoding="utf-8") as f:
            f.write(stamped)
    print("site build %s: %d files kept by the service worker" % (build, len(files)))


if __name__ == "__main__":
    main()
