#!/usr/bin/python3
"""Exit 0 when the PNG reads back in PIL as exactly the raw RGBA pixels given.

Usage: check_png.py <png> <raw rgba file> <width> <height>
"""
import sys

from PIL import Image

png, raw, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
im = Image.open(png)
if im.size != (w, h) or im.mode != "RGBA":
    sys.exit(f"{png}: {im.size} {im.mode}, want {(w, h)} RGBA")
with open(raw, "rb") as f:
    want = f.read()
got = im.tobytes()
if got != want:
    first = next(i for i in range(len(want)) if got[i] != want[i])
    sys.exit(f"{png}: byte {first} is {got[first]}, want {want[first]}")
