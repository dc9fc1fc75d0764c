#!/usr/bin/env python3
"""A model of the rank and experience formulas, for ranks 0 to 30 (and 40, past the top), printed one value a
line as "<what> <rank> <value>", each value as Python's repr of a double:

  xp <rank> <object> <scale> <xp>     the experience after a destroyed enemy, from 500
  up <rank> <hp> <atk> <def> <rof>    the ship after a rank-up that reached this rank (fire rate at least 1)
  init <rank> <xpneededbefore> <xpneeded> <hp> <atk> <def> <rof>
  fix <rank> <new rank> <xp>
"""
import math

# The bosses and boss parts of the first five boss levels by object index; None: the head's scale x 100.
BOSSES = {3: 1000, 4: 1100, 5: 100, 6: 1200, 7: None, 8: 1300, 9: 500, 10: 1400, 11: 100}
# Objects to try: an ordinary enemy (12) and every boss object, each at some scales.
OBJECTS = [(12, 1.0), (12, 2.5), (1, 0.5)] + [(o, 1.0) for o in BOSSES] + [(7, 1.5)]
RANKS = list(range(31)) + [40]


def gain(rank, obj, scale):
    if obj in BOSSES:
        amount = BOSSES[obj] if BOSSES[obj] is not None else scale * 100
        return amount / -45 * rank + amount
    return 40 * scale - rank * scale


def main():
    for r in RANKS:
        rank = float(r)
        for obj, scale in OBJECTS:
            print('xp %d %d %r %r' % (r, obj, scale, 500 + gain(rank, obj, scale)))
        print('up %d %r %r %r %r' % (r, rank * 2 + 100, rank / 5 + 3, rank * 0.125 + 3, max(rank * -0.125 + 3, 1.0)))
        before = rank * 2000
        print('init %d %r %r %r %r %r %r' % (r, before, before + 2000, min(rank * 2 + 100, 160.0),
                                             min(rank / 5 + 3, 90.0), min(rank * 0.125 + 3, 68.0),
                                             max(rank * -0.125 + 3, 1.0)))
        fixed = float(math.floor(rank * 0.6))
        print('fix %d %r %r' % (r, fixed, fixed * 2000))


if __name__ == '__main__':
    main()
