#!/usr/bin/env python3
"""Checks that the build's lossless PNG recompression kept every picture's pixels.

    png_same_pixels.py PNG_DIR RES_DIR

PNG_DIR holds each picture as rendered (NAME.render.png) beside its recompressed copy (NAME.png); a font page's
copy as the font maker made it is PNG_DIR/font_NAME.render.png, its recompressed page RES_DIR/res/fonts/NAME.png
(RES_DIR: the build's res folder). Both sides are compared as 8-bit RGBA, so a palette or grey file that optipng
chose is held to the same colours and the same alpha. Exit 1 with the names of the pictures that differ.
"""
import os
import sys

from PIL import Image, ImageChops


def rgba(path):
    with Image.open(path) as image:
        return image.convert("RGBA")


def main():
    png_dir, res_dir = sys.argv[1], sys.argv[2]
    pairs = []
    for name in sorted(os.listdir(png_dir)):
        if not name.endswith(".render.png"):
            continue
        stem = name[: -len(".render.png")]
        if stem.startswith("font_"):
            pairs.append((os.path.join(png_dir, name), os.path.join(res_dir, "fonts", stem[len("font_"):] + ".png")))
        else:
            pairs.append((os.path.join(png_dir, name), os.path.join(png_dir, stem + ".png")))
    if not pairs:
        sys.exit("no rendered pictures in " + png_dir)
    differ, saved = [], 0
    for render, shrunk in pairs:
        a, b = rgba(render), rgba(shrunk)
        if a.size != b.size or ImageChops.difference(a, b).getbbox() is not None:
            differ.append(os.path.basename(shrunk))
        saved += os.path.getsize(render) - os.path.getsize(shrunk)
    print("%d pictures compared, %d KB saved" % (len(pairs), saved // 1024))
    if differ:
        print("pixels changed by the recompression: " + ", ".join(differ))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
