#!/usr/bin/env python3
"""Copies the native build's asset tree into the web site and writes res-manifest.json, the list of files the page
streams into the game (path and size of every file, so the page can show real progress). Unchanged files are not
copied again. Files with the same bytes are kept once: the manifest's "aliases" names the others, and the page
hands the one download over under every name. "runtime" gives the sizes of the compiled game and its scripts,
which count in the page's progress too.

    stage_res.py NATIVE_RES_ROOT SITE_DIR
"""
import hashlib
import json
import os
import shutil
import sys

RUNTIME = ["pentavo.js", "pentavo.wasm", "pentavo.worker.js"]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    src, site = sys.argv[1], sys.argv[2]
    dest = os.path.join(site, "res")
    files, aliases, first = [], {}, {}
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            key = digest(path)
            if key in first:
                aliases[rel] = first[key]
                continue
            first[key] = rel
            out = os.path.join(dest, rel)
            size = os.path.getsize(path)
            if not os.path.exists(out) or os.path.getsize(out) != size or os.path.getmtime(out) < os.path.getmtime(path):
                os.makedirs(os.path.dirname(out), exist_ok=True)
                shutil.copy2(path, out)
            files.append([rel, size])
    files.sort()
    listed = {rel for rel, _ in files}
    for root, _dirs, names in os.walk(dest):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), dest)
            if rel not in listed:
                os.remove(os.path.join(root, name))
    runtime = {name: os.path.getsize(os.path.join(site, name)) for name in RUNTIME
               if os.path.exists(os.path.join(site, name))}
    with open(os.path.join(site, "res-manifest.json"), "w") as f:
        json.dump({"files": files, "bytes": sum(size for _, size in files), "aliases": aliases,
                   "runtime": runtime}, f)


if __name__ == "__main__":
    main()
