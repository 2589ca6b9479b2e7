#!/usr/bin/env python3
"""Copies the native build's asset tree into the web site and writes res-manifest.json, the list of files the page
streams into the game (path and size of every file, so the page can show real progress). Unchanged files are not
copied again.

    stage_res.py NATIVE_RES_ROOT SITE_DIR
"""
import json
import os
import shutil
import sys


def main():
    src, site = sys.argv[1], sys.argv[2]
    dest = os.path.join(site, "res")
    files = []
    for root, _dirs, names in os.walk(src):
        for name in sorted(names):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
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
    with open(os.path.join(site, "res-manifest.json"), "w") as f:
        json.dump({"files": files, "bytes": sum(size for _, size in files)}, f)


if __name__ == "__main__":
    main()
