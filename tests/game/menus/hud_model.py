#!/usr/bin/env python3
"""A model of the HUD's bars: each step the displayed hit-point and experience heights (pixels, a full bar
113) close an eighth of the way to their targets, and the hit-point bar empties the same way while there is
no ship. In the endless and wave modes ("scored") the hit points count against 200 and the experience bar is
held at 0; elsewhere against the player's full hit points, and the experience bar shows the way from the
current rank's start to the next's.

Usage: hud_model.py scored|level hpdraw xpdraw player_hp xp xpneededbefore xpneeded step...
    Each step is the ship's hit points in that step, or "-" for no ship.
Prints one line a step: hpdraw xpdraw, with 17 significant digits.
"""
import sys

FULL = 113.0


def run(kind, hpdraw, xpdraw, player_hp, xp, before, needed, steps):
    out = []
    for s in steps:
        if kind == 'scored':
            xpdraw = 0.0
            if s == '-':
                hpdraw -= hpdraw * 0.125
            else:
                hpdraw += (float(s) / 200 * FULL - hpdraw) * 0.125
        else:
            xpdraw += ((xp - before) / (needed - before) * FULL - xpdraw) / 8
            if s == '-':
                hpdraw -= hpdraw * 0.125
            else:
                hpdraw += (float(s) / player_hp * FULL - hpdraw) / 8
        out.append((hpdraw, xpdraw))
    return out


if __name__ == '__main__':
    a = sys.argv[1:]
    values = [float(v) for v in a[1:7]]
    for h, x in run(a[0], *values, a[7:]):
        print('%.17g %.17g' % (h, x))
