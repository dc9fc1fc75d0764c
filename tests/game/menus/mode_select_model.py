#!/usr/bin/env python3
"""A model of the mode selection's motion, worked out from its description alone: given the cursor
(mode_selected) after each step's input, step by step from the room's start (view at 0, every item at scale
1), it prints, per step, the view's y, then each item's y and scale, then each described item's y and scale
(0 when the description is not drawn), as the step and the frame's drawing leave them.

Each step: the view first moves a sixteenth of the way toward 32 x the cursor the step began with; then the
input moves the cursor; then each item's scale moves a quarter of the way toward 2 (the highlighted one) or 1
(snapping to it once there or past it, within the game's 1e-10). Drawing: items below a grown item move down
by the running offsets o1 = (size1 - 1) * 32 while the cursor is at most 2, o2 = o1 + (size2 - 1) * 32 while
at most 3, o3 = o2 + (size3 - 1) * 32 while at most 4; a description shows while its item's scale is above
1.1, at that scale less 1.1.

Usage: mode_select_model.py <cursor after step 1> <after step 2> ...
"""
import sys

ITEM_Y = [288, 336, 384, 432, 480]
DESCRIPTION_Y = {1: 368, 2: 416, 3: 464, 4: 512}
EPSILON = 1e-10  # the game's comparisons of reals allow it


def main(cursors):
    view, size, before = 0.0, [1.0] * 5, 0
    for cursor in cursors:
        view += (before * 32 - view) * 0.0625
        for i in range(5):
            target = 2.0 if i == cursor else 1.0
            if (i == cursor and target - size[i] > EPSILON) or (i != cursor and size[i] - target > EPSILON):
                size[i] += (target - size[i]) * 0.25
            else:
                size[i] = target
        o1 = (size[1] - 1) * 32 if cursor <= 2 else 0
        o2 = o1 + ((size[2] - 1) * 32 if cursor <= 3 else 0)
        o3 = o2 + ((size[3] - 1) * 32 if cursor <= 4 else 0)
        offsets = [0, 0, o1, o2, o3]
        out = ['%.17g' % view]
        for i in range(5):
            out += ['%.17g' % (ITEM_Y[i] + offsets[i]), '%.17g' % size[i]]
        for k in range(1, 5):
            shown = size[k] > 1.1
            out += ['%.17g' % (DESCRIPTION_Y[k] + offsets[k] if shown else 0),
                    '%.17g' % (size[k] - 1.1 if shown else 0)]
        print(' '.join(out))
        before = cursor


if __name__ == '__main__':
    main([int(a) for a in sys.argv[1:]])
