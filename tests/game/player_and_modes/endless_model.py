#!/usr/bin/env python3
"""Endless mode's numbers worked out here on their own, and the recording of the endless playback.

  endless_model.py tiers <timer> ...
      Prints one line a timer: "<timer> <rate> <spd low> <spd high> <pool> <scale> ...", the difficulty tier
      that a call of the mode seeing that step counter uses: its spawn rate R (one enemy per R calls on
      average), the range of the new enemies' path speed, the pick-up pool of a drop ("none", "small" for
      the triple and quintuple shots, "middle" for the quintuple and wave shots, "big" for the rotating,
      wave and tornado shots) and the list the sizes are drawn from.
  endless_model.py move <pattern> <x> <y> <steps>
      Prints "x y" after each step of an enemy of pattern 0, 1 or 2 (or 13-15, the drift alone) set up at
      (x, y) in the 1024 x 768 room: the drift of 1 a step, then the swing about the centre line or the
      bands down the room. Positions are kept in single precision as the engine stores them.
  endless_model.py playback <file> <steps>
      Writes the recording of the endless playback, one record a frame from the boot's first (the layout
      of ship_model.py): Z held but for one frame in 300, the ship weaving left and right in turns of 90
      frames with a climb and a dive between them.

Comparisons follow the game's rules: reals equal within 1e-10, a < b when b - a > 1e-10.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ship_model  # noqa: E402  (the record layout)

EPS = 1e-10
ROOM_W, ROOM_H = 1024, 768
BIG_LIST = [1, 1, 1, 1, 2, 2, 2, 3, 3, 4]

# (first step counter of the row, R, spd range, scales, pool); each row lasts up to the next one's start.
TIERS = [
    (0, 60, (1, 5), [1], 'none'),
    (1000, 45, (1, 6), [1, 1, 2], 'small'),
    (2000, 40, (1, 7), [1, 1, 1, 2, 2, 3], 'small'),
    (3000, 35, (1, 8), BIG_LIST, 'middle'),
    (4000, 30, (2, 9), BIG_LIST, 'middle'),
    (5000, 25, (3, 10), BIG_LIST, 'middle'),
    (6000, 20, (4, 12), BIG_LIST, 'big'),
]


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def less(a, b):
    return b - a > EPS


def greater(a, b):
    return a - b > EPS


def equal(a, b):
    return abs(a - b) <= EPS


def tier(timer):
    row = TIERS[0]
    for t in TIERS:
        if not less(timer, t[0]):
            row = t
    return row


def move(pattern, x, y, steps):
    half = ROOM_W / 2
    xspd = yspd = 0.0
    if pattern in (0, 1):
        speed = 12 if pattern == 0 else 18
        xspd = -speed if greater(x, half) else speed / 2 if equal(x, half) else speed
        yspd = 2
    elif pattern == 2:
        yspd = 2
    pull = 0.5 if pattern == 0 else 0.75
    out = []
    for _ in range(steps):
        y = f32(y + 1)
        if pattern in (0, 1):
            xspd += -pull if greater(x, half) else pull
            x = f32(x + xspd)
            y = f32(y + yspd)
        elif pattern == 2:
            if less(y, ROOM_H * 0.25):
                yspd += 0.5
            elif less(y, ROOM_H * 0.5):
                yspd -= 0.25
            elif less(y, ROOM_H * 0.75):
                yspd += 0.5
            y = f32(y + yspd)
        out.append((x, y))
    return out


def weave_held(frame):
    """What the player holds in frame n (1 the boot's first): Z but for one frame in 300 (so that a new press
    after a lost run starts the next one), and the weave."""
    phase = (frame // 90) % 4
    held = set() if frame % 300 == 0 else {'z'}
    held |= [{'left'}, {'up', 'right'}, {'right'}, {'down', 'left'}][phase]
    return held


def playback(path, steps):
    previous = bytearray(256)
    with open(path, 'wb') as f:
        for frame in range(1, steps + 1):
            data, previous = ship_model.record(weave_held(frame), previous)
            f.write(data)


def main(argv):
    if len(argv) >= 3 and argv[1] == 'tiers':
        for word in argv[2:]:
            start, rate, (low, high), scales, pool = tier(float(word))
            print(word, rate, low, high, pool, ' '.join(str(s) for s in scales))
    elif len(argv) == 6 and argv[1] == 'move':
        for x, y in move(int(argv[2]), float(argv[3]), float(argv[4]), int(argv[5])):
            print(repr(x), repr(y))
    elif len(argv) == 4 and argv[1] == 'playback':
        playback(argv[2], int(argv[3]))
    else:
        sys.exit('usage: endless_model.py [tiers <timer> ... | move <pattern> <x> <y> <steps> | '
                 'playback <file> <steps>]')


if __name__ == '__main__':
    main(sys.argv)
