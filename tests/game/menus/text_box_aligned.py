#!/usr/bin/env python3
"""PIL's measure of a one-line text drawn vertically centred on y and horizontally aligned at x: "left" (the
line box starts at x), "right" (it ends at x) or "center"; text_box.py's measure moved to that anchor.

Usage: text_box_aligned.py <size> <scale> <x> <y> <left|right|center> <text>
Prints: left top right bottom (right and bottom exclusive, as PIL's boxes are).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from PIL import ImageFont  # noqa: E402

import text_box  # noqa: E402


def main(size, scale, x, y, align, text):
    width = ImageFont.truetype(text_box.FONT, size, layout_engine=ImageFont.Layout.BASIC).getlength(text) * scale
    cx = {'left': x + width / 2, 'right': x - width / 2, 'center': x}[align]
    print('%.2f %.2f %.2f %.2f' % text_box.box(text, size, scale, cx, y))


if __name__ == '__main__':
    main(int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5], sys.argv[6])
