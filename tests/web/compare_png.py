#!/usr/bin/env python3
"""Mean per-channel error between two PNGs of the same size (RGB, 0..255), printed as one number.

    compare_png.py A.png B.png
"""
import sys

import numpy
from PIL import Image


def main():
    a = numpy.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=numpy.float64)
    b = numpy.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=numpy.float64)
    if a.shape != b.shape:
        sys.exit("sizes differ: %s against %s" % (a.shape, b.shape))
    print("%.4f" % numpy.abs(a - b).mean())


if __name__ == "__main__":
    main()
