#!/usr/bin/env python3
"""The pick-ups' numbers worked out on their own, and the recording of the ship that flies into one.

  powerup_model.py grow <steps>
      Prints "normal <scale after step 1> ... <after step n>" and "insanity ..." likewise: the growth by a
      sixteenth of the gap and the insanity pick-up's undamped pulse, each value rounded to float32 as the
      engine stores image_xscale.
  powerup_model.py playback <file>
      Writes the input recording of the grab scene (one lead record, then one a step; ship_model.py's
      record layout): the ship flies in holding Z, waits, flies straight up under the pick-up, then holds Z alone.
  powerup_model.py grab <x0> <y0>
      Prints "grab <step>": the first step of the scene (the ship's and the pick-up's, both made before
      step 1) in whose collision pass the ship's box and the pick-up's box overlap. The pick-up starts at
      (x0, y0) at scale 0.01 and angle 0 and falls 2 pixels, turns 4 degrees and grows every Step; the
      boxes are the engine's: the sprite's collision box about its origin, scaled, and for a turned
      instance the axis-aligned box of the turned rectangle, rounded to whole pixels in single precision.
      The ship's position is ship_model.py's after the engine's motion of that step.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ship_model  # noqa: E402

EPS = 1e-10

# Collision boxes (left, top, right, bottom) and origins: the pick-up's as its sprite line gives them, the
# ship's from its mask (the whole 44 x 32 frame).
PICKUP_BOX, PICKUP_ORIGIN = (4, 4, 43, 43), (24, 24)
SHIP_BOX, SHIP_ORIGIN = (0, 0, 43, 31), (22, 16)

SCENE = ship_model.case([(ship_model.FLY_IN, 'z'), (10, 'z'), (60, 'up z'), (330, 'z')])


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def grow(steps):
    normal, insanity = [], []
    s = f32(0.01)
    for _ in range(steps):
        s = f32(s + (1 - s) * 0.0625)
        normal.append(s)
    s, add = f32(0.5), 0.0
    for _ in range(steps):
        add = add + 0.05 if 1 - s > EPS else add - 0.05
        s = f32(s + add)
        insanity.append(s)
    return normal, insanity


def box(x, y, xs, ys, angle, rect, origin):
    """The engine's bounding box of an instance (whole pixels, right and bottom inclusive)."""
    L, T, R, B = rect
    ox, oy = origin
    x, y, xs, ys, angle = f32(x), f32(y), f32(xs), f32(ys), f32(angle)
    if angle == 0:
        w, h = f32(R - L + 1), f32(B - T + 1)
        left = round(f32(f32((L - ox) * xs) + x))
        right = round(f32(f32(w * xs) + left))
        left, right = min(left, right), max(left, right)
        top = round(f32(f32((T - oy) * ys) + y))
        bottom = round(f32(f32(h * ys) + top))
        top, bottom = min(top, bottom), max(top, bottom)
        return left, top, right - 1, bottom - 1
    x1, x2 = f32((min(L, R) - ox) * xs), f32((max(L, R) - ox + 1) * xs)
    y1, y2 = f32((min(T, B) - oy) * ys), f32((max(T, B) - oy + 1) * ys)
    rad = f32(angle * (math.pi / 180))
    c, s = f32(math.cos(rad)), f32(math.sin(rad))

    def edge(base, a, b):
        return round(f32(f32(base + a) + b))
    left = edge(x, min(f32(c * x1), f32(c * x2)), min(f32(s * y1), f32(s * y2)))
    right = edge(x, max(f32(c * x1), f32(c * x2)), max(f32(s * y1), f32(s * y2))) - 1
    top = edge(y, min(f32(c * y1), f32(c * y2)), -max(f32(s * x1), f32(s * x2)))
    bottom = edge(y, max(f32(c * y1), f32(c * y2)), -min(f32(s * x1), f32(s * x2))) - 1
    return left, top, right, bottom


def overlap(a, b):
    return b[0] < a[2] + 1 and a[0] < b[2] + 1 and b[1] < a[3] + 1 and a[1] < b[3] + 1


def ship_after_motion():
    """The ship's x, y and angle after the engine's motion of each step (before the End Step's bounds)."""
    states, _ = ship_model.run_ship(SCENE)
    return [(s[2], s[3], s[4]) for s in states]


def grab(x0, y0):
    normal, _ = grow(len(SCENE_STEPS()))
    y, angle = f32(y0), 0.0
    for step, (sx, sy, sa) in enumerate(ship_after_motion(), start=1):
        y, angle = f32(y + 2), f32(angle + 4)
        scale = normal[step - 1]
        pick = box(x0, y, scale, scale, angle, PICKUP_BOX, PICKUP_ORIGIN)
        ship = box(sx, sy, 1, 1, sa, SHIP_BOX, SHIP_ORIGIN)
        if overlap(pick, ship):
            return step, pick, ship
    return None, None, None


def SCENE_STEPS():
    return ship_model.expand(SCENE)


def main(argv):
    if len(argv) == 3 and argv[1] == 'grow':
        normal, insanity = grow(int(argv[2]))
        print(' '.join(['normal'] + [repr(v) for v in normal]))
        print(' '.join(['insanity'] + [repr(v) for v in insanity]))
    elif len(argv) == 3 and argv[1] == 'playback':
        ship_model.playback(SCENE_STEPS(), 1, argv[2])
    elif len(argv) == 4 and argv[1] == 'grab':
        step, pick, ship = grab(float(argv[2]), float(argv[3]))
        print('grab %d' % (step if step is not None else -1))
        if step is not None:
            print('boxes %s %s' % (' '.join(map(str, pick)), ' '.join(map(str, ship))))
    else:
        sys.exit('usage: powerup_model.py grow <steps> | playback <file> | grab <x0> <y0>')


if __name__ == '__main__':
    main(sys.argv)
