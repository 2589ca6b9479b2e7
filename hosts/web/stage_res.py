#!/usr/bin/env python3
"""Copies the native build's asset tree into the web site and writes res-manifest.json, the list of files the page
streams into the game (path and size of every file, so the page can show real progress). Unchanged files are not
copied again. Files with the same bytes are kept once: the manifest's "aliases" names the others, and the page
hands the one download over under every name. "runtime" gives the sizes of the compiled game and its scripts,
which count in the page's progress too.

Pictures go in as lossless WebP where that is smaller (pentavo-assets webp checks that every pixel stays the same):
the page downloads every picture before its menu, and WebP's lossless mode needs about a third less than PNG. The
names stay: the game tells the formats apart by their bytes.

    stage_res.py NATIVE_RES_ROOT SITE_DIR ASSET_TOOL
"""
import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import sys

RUNTIME = ["pentavo.js", "pentavo.wasm", "pentavo.worker.js"]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


PICTURES = (".png", ".jpg")


def webp_copy(tool, path, out):
    result = subprocess.run([tool, "webp", path, out], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.strip() or "%s webp %s failed" % (tool, path))


def main():
    src, site, tool = sys.argv[1], sys.argv[2], sys.argv[3]
    dest = os.path.join(site, "res")
    files, aliases, first = [], {}, {}
    converts = []
    tool_time = os.path.getmtime(tool)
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
            picture = name.lower().endswith(PICTURES)
            # A picture is made again when the tool that made it is newer, too.
            newest = max(os.path.getmtime(path), tool_time) if picture else os.path.getmtime(path)
            stale = not os.path.exists(out) or os.path.getmtime(out) < newest
            if not picture and not stale and os.path.getsize(out) != os.path.getsize(path):
                stale = True
            if stale:
                os.makedirs(os.path.dirname(out), exist_ok=True)
                if picture:
                    converts.append((path, out))
                else:
                    shutil.copy2(path, out)
            files.append([rel, out])
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for future in [pool.submit(webp_copy, tool, path, out) for path, out in converts]:
            future.result()
    files = sorted([rel, os.path.getsize(out)] for rel, out in files)
    listed = {rel for rel, _ in files}
    for root, _dirs, names in os.walk(dest):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), dest)
            if rel not in listed:
                os.remove(os.path.join(root, name))
    runtime = {name: os.path.getsize(os.path.join(site, name)) for name in RUNTIME
               if os.path.exists(os.path.join(site, name))}
    # The loading screen's own pictures, which the launch reads with the other files before main (the tree's
    # folder res/ holds the game's search path res/).
    names = subprocess.run([tool, "loading-pictures"], check=True, capture_output=True, text=True).stdout.split("\n")
    launch = [aliases.get("res/" + n, "res/" + n) for n in names if n]
    listed_files = {rel for rel, _ in files}
    missing = [rel for rel in launch if rel not in listed_files]
    if missing:
        sys.exit("stage_res.py: the loading screen's pictures are not in the tree: " + ", ".join(missing))
    with open(os.path.join(site, "res-manifest.json"), "w") as f:
        json.dump({"files": files, "bytes": sum(size for _, size in files), "aliases": aliases,
                   "launchPictures": launch, "runtime": runtime}, f)


if __name__ == "__main__":
    main()
