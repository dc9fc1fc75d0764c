#!/usr/bin/env python3
"""A model of a list screen's scrolling view, worked out from its description alone: each step the view moves
a sixteenth of the remaining way toward (cursor - first) x row pixels, the cursor being the one the step
began with; the view's position is held in single precision, so each step's result is rounded to it (and
the glide stops short of its target by what a sixteenth of the rest no longer changes). Given the row
height, the first row's number and the cursor after each step's input (the first step beginning on the
first row, the view at 0), it prints the view after each step, one a line.

Usage: view_glide_model.py <row pixels> <first row> <cursor after step 1> <after step 2> ...
"""
import struct
import sys


def single(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def main(row, first, cursors):
    view, before = 0.0, first
    for cursor in cursors:
        view = single(view + ((before - first) * row - view) * 0.0625)
        print('%.12f' % view)
        before = cursor


if __name__ == '__main__':
    main(float(sys.argv[1]), float(sys.argv[2]), [float(c) for c in sys.argv[3:]])
