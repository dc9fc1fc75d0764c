#!/usr/bin/env python3
"""PIL's measure (text_box.py) of a one-line text aligned left, centred or right on x and hung from y (the
top alignment), as the leaderboard rows and the HUD's score block draw it; with "middle" centred on y
instead; with "rot90" hung from y and turned a quarter counter-clockwise about (x, y), as the viewer's page
marks are.

Usage: text_row.py <size> <x> <y> <left|center|right> <text> [middle|rot90]
Prints: left top right bottom (right and bottom exclusive, as PIL's boxes are).
"""
import sys

from PIL import ImageFont

import text_box


def row(text, size, x, y, align, how='top'):
    width = ImageFont.truetype(text_box.FONT, size, layout_engine=ImageFont.Layout.BASIC).getlength(text)
    cx = {'left': x + width / 2, 'center': x, 'right': x - width / 2}[align]
    if how != 'rot90':
        return text_box.box(text, size, 1, cx, y, top=how == 'top')
    # Measured upright about (x, y), then turned: a point dx right and dy down of (x, y) goes to dy right
    # and dx up of it.
    left, top, right, bottom = text_box.box(text, size, 1, cx, y, top=True)
    return x + (top - y), y - (right - x), x + (bottom - y), y - (left - x)


if __name__ == '__main__':
    size, x, y, align, text = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
    print('%.2f %.2f %.2f %.2f' % row(text, size, x, y, align, sys.argv[6] if len(sys.argv) > 6 else 'top'))
