#!/usr/bin/env python3
"""Copies the native build's asset tree into the web site and writes res-manifest.json, the list of files the page
streams into the game (path and size of every file, so the page can show real progress). Unchanged files are not
copied again. Files with the same bytes are kept once: the manifest's "aliases" names the others, and the page
hands the one download over under every name. "runtime" gives the sizes of the compiled game and its scripts,
which count in the page's progress too.

Pictures go in as lossless WebP where that is smaller (pentavo-assets webp checks that every pixel stays the same):
the page downloads every picture before its menu, and WebP's lossless mode needs about a third less than PNG. The
names stay: the game tells the formats apart by their bytes.

A second, smaller tree (the files that depend on the density, rendered at one pixel per unit) goes into
res-small/ and the manifest's "small"; the page takes those files instead on a screen that shows at most one
pixel per unit.

    stage_res.py NATIVE_RES_ROOT SITE_DIR ASSET_TOOL [SMALL_RES_ROOT]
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


def stage_tree(src, dest, tool):
    """Copies one tree into dest (pictures as WebP copies), once per distinct content; removes what it no longer
    has. Returns ([[path, size]], {alias: path kept})."""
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
    return files, aliases


def launch_pictures(tool, files, aliases):
    """The loading screen's own pictures, which the launch reads with the other files before main (the tree's
    folder res/ holds the game's search path res/), as the tree keeps them."""
    names = subprocess.run([tool, "loading-pictures"], check=True, capture_output=True, text=True).stdout.split("\n")
    launch = [aliases.get("res/" + n, "res/" + n) for n in names if n]
    listed = {rel for rel, _ in files}
    missing = [rel for rel in launch if rel not in listed]
    if missing:
        sys.exit("stage_res.py: the loading screen's pictures are not in the tree: " + ", ".join(missing))
    return launch


def main():
    src, site, tool = sys.argv[1], sys.argv[2], sys.argv[3]
    small_src = sys.argv[4] if len(sys.argv) > 4 else None
    files, aliases = stage_tree(src, os.path.join(site, "res"), tool)
    # The music loops come last and the menu does not wait for them: the game starts a loop when its file is in
    # (a browser lets the page sound only after the player's first touch anyway).
    late = [rel for rel, _ in files if rel.startswith("res/audio/music_")]
    manifest = {"files": files, "bytes": sum(size for _, size in files), "aliases": aliases,
                "launchPictures": launch_pictures(tool, files, aliases), "late": late}
    if small_src:
        # The small screens' files: the same names, from res-small/ (pentavo-page.js picks the tree).
        small_files, small_aliases = stage_tree(small_src, os.path.join(site, "res-small"), tool)
        manifest["small"] = {"files": small_files, "aliases": small_aliases,
                             "launchPictures": launch_pictures(tool, small_files, small_aliases)}
    manifest["runtime"] = {name: os.path.getsize(os.path.join(site, name)) for name in RUNTIME
                           if os.path.exists(os.path.join(site, name))}
    with open(os.path.join(site, "res-manifest.json"), "w") as f:
        json.dump(manifest, f)


if __name__ == "__main__":
    main()
