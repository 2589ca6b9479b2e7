#!/usr/bin/python3
"""Seed corpus for the picture fuzzers, made from a built asset tree.

    tests/fuzz/image/make_corpus.py BUILD/res OUT

Every picture file of the tree up to 64 KB goes in twice: as a plain file (OUT/plain) and as stored, scrambled
(OUT/scrambled), whichever way the tree holds it. A few variants the asset pipeline never writes come from a small
built picture (greyscale, paletted, interlaced, 16-bit PNG; greyscale, progressive, CMYK JPEG), so the seeds reach
the decoders' other paths too.
"""
import hashlib
import io
import pathlib
import re
import sys

from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parents[3]
EXTENT = int(re.search(r"kScrambleExtent\s*=\s*(\d+)", (ROOT / "engine/render/Scramble.h").read_text()).group(1))
MAX_SEED = 64 * 1024
PNG_SIG = b"\x89PNG\r\n\x1a\n"


def scramble(data):
    out = bytearray(data)
    for i in range(0, min(len(out), EXTENT), 2):
        out[i] ^= 0xFF
    return bytes(out)


def is_picture(data):
    return data.startswith(PNG_SIG) or data[:3] == b"\xff\xd8\xff"


def put(out, plain):
    name = hashlib.sha1(plain).hexdigest()
    (out / "plain" / name).write_bytes(plain)
    (out / "scrambled" / name).write_bytes(scramble(plain))


def variants(plain):
    image = Image.open(io.BytesIO(plain))
    image.load()
    small = image.convert("RGBA").resize((max(1, image.width // 4), max(1, image.height // 4)))
    rgb = small.convert("RGB")
    made = []
    for mode, options in (("L", {}), ("P", {}), ("RGBA", {"interlace": 1}), ("LA", {})):
        buf = io.BytesIO()
        small.convert(mode).save(buf, "PNG", **options)
        made.append(buf.getvalue())
    buf = io.BytesIO()
    small.convert("L").convert("I").save(buf, "PNG")  # saved as 16-bit greyscale
    made.append(buf.getvalue())
    for mode, options in (("L", {}), ("RGB", {"progressive": True}), ("CMYK", {}), ("RGB", {"subsampling": 0})):
        buf = io.BytesIO()
        rgb.convert(mode).save(buf, "JPEG", quality=80, **options)
        made.append(buf.getvalue())
    return made


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    res, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    for kind in ("plain", "scrambled"):
        (out / kind).mkdir(parents=True, exist_ok=True)
    seeds = 0
    smallest = None
    for path in sorted(p for p in res.rglob("*") if p.suffix in (".png", ".jpg") and p.is_file()):
        data = path.read_bytes()
        plain = data if is_picture(data) else scramble(data)
        if not is_picture(plain) or len(plain) > MAX_SEED:
            continue
        put(out, plain)
        seeds += 1
        if plain.startswith(PNG_SIG) and len(plain) > 2048 and (smallest is None or len(plain) < len(smallest)):
            smallest = plain
    if smallest is not None:
        for made in variants(smallest):
            put(out, made)
            seeds += 1
    print(f"{seeds} seeds in {out}/plain and {out}/scrambled")


if __name__ == "__main__":
    main()
