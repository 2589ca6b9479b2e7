#!/usr/bin/env python3
"""Stamps the site's service worker with its build: every file the worker keeps for offline play, with its SHA-256,
and the build's id (a hash over that list), so that a rebuilt site is a changed worker and replaces the old one
whole (hosts/web/page/sw.js says how).

    stamp_site.py SW_TEMPLATE SITE_DIR

Everything below SITE_DIR is kept except the worker itself and test-files/ (what the browser tests put there).
"""
import hashlib
import json
import os
import sys

SKIP_DIRS = {"test-files"}
SKIP_FILES = {"sw.js"}


def main():
    template, site = sys.argv[1], sys.argv[2]
    files = {}
    for root, dirs, names in os.walk(site):
        dirs[:] = sorted(d for d in dirs if not (root == site and d in SKIP_DIRS))
        for name in sorted(names):
            rel = os.path.relpath(os.path.join(root, name), site).replace(os.sep, "/")
            if rel in SKIP_FILES:
                continue
            with open(os.path.join(root, name), "rb") as f:
                files[rel] = hashlib.sha256(f.read()).hexdigest()
    listing = json.dumps(files, sort_keys=True, separators=(",", ":"))
    build = hashlib.sha256(listing.encode()).hexdigest()[:16]
    with open(template, encoding="utf-8") as f:
        text = f.read()
    stamped = text.replace("const BUILD = null;", "const BUILD = %s;" % json.dumps(build), 1)
    stamped = stamped.replace("const FILES = {};", "const FILES = %s;" % listing, 1)
    if stamped.count(build) < 1 or "const FILES = {};" in stamped:
        sys.exit("stamp_site.py: %s has no BUILD/FILES lines to stamp" % template)
    out = os.path.join(site, "sw.js")
    old = open(out, encoding="utf-8").read() if os.path.exists(out) else None
    if old != stamped:
        with open(out, "w", encoding="utf-8") as f:
            f.write(stamped)
    print("site build %s: %d files kept by the service worker" % (build, len(files)))


if __name__ == "__main__":
    main()
