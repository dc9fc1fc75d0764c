#!/usr/bin/env python3
"""A model of the main controller's view movements, printed one series a line as "name v1 v2 ...".

  rock      view_angle[0] in the main menu over 720 end steps from view_rot 0 and angle 0: each step the phase
            advances a degree (mod 360) and the angle moves a sixteenth of the way toward 4 sin(phase). The view
            keeps its angle in single precision, so each step's result is rounded to a float.
  straight  view_angle[0] in a menu room that straightens the view, 48 steps from 3 degrees: each step takes
            a 24th of the angle away (single precision as above).
  alpha     main_alpha in the main menu over 200 steps from 0: a 32nd of the way toward 1 a step.
"""
import math
import struct


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def rock(steps):
    rot, angle, out = 0, 0.0, []
    for _ in range(steps):
        rot = (rot + 1) % 360
        angle = f32(angle + (4 * math.sin(rot * (math.pi / 180)) - angle) * 0.0625)
        out.append(angle)
    return out


def straight(steps, angle):
    out = []
    for _ in range(steps):
        angle = f32(angle - angle / 24)
        out.append(angle)
    return out


def alpha(steps):
    a, out = 0.0, []
    for _ in range(steps):
        a += (1 - a) * 0.03125
        out.append(a)
    return out


def main():
    for name, values in (('rock', rock(720)), ('straight', straight(48, 3.0)), ('alpha', alpha(200))):
        print(name, ' '.join(repr(v) for v in values))


if __name__ == '__main__':
    main()
