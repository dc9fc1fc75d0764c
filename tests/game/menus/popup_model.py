#!/usr/bin/env python3
"""A model of the two pop-ups, printed one series a line as "name v1 v2 ...".

  drawx1, drawx2  a notification box's drawn left and right edges after each of its first 60 frames: both
                  start at the room's width (1024) and move an eighth of the way toward 592 and 1008 a frame.
  box_life        the frame in which the box is destroyed: its alpha falls by 0.005 a frame while it is above
                  0 (by the engine's epsilon, 1e-10); the first frame that finds it there destroys it.
  float1_y, float1_alpha   a floating text's y and alpha after each step it lives, in a 768-high room, the
                  first one (offset 64): it rises a sixteenth of the way toward 448 while it is at least 16
                  pixels below, then leaves at a speed that grows by one a step, fading by 0.015 a step,
                  until it is more than 32 pixels above the top (y in single precision, as an instance keeps
                  it). The last values are those of the step that destroys it.
  float1_phases   the steps of the arriving phase and of the leaving phase.
  float2_y, float2_phases  the same for a second one made while the first is up (offset 128: toward 512).
"""
import struct

EPSILON = 1e-10


def f32(v):
    """An instance's position is kept in single precision."""
    return struct.unpack('<f', struct.pack('<f', v))[0]


def less(a, b):
    return b - a > EPSILON


def box(frames):
    x1 = x2 = 1024.0
    xs1, xs2 = [], []
    for _ in range(frames):
        x1 += (592 - x1) / 8
        x2 += (1008 - x2) / 8
        xs1.append(x1)
        xs2.append(x2)
    return xs1, xs2


def box_life():
    alpha, frame = 1.0, 0
    while True:
        frame += 1
        if alpha - 0 > EPSILON:
            alpha -= 0.005
        else:
            return frame


def floating(n, room_height=768):
    offset = 64 * n
    y, acc, alpha = float(room_height + offset), 0.0, 1.0
    place = room_height * 0.5 + offset
    ys, alphas = [], []
    arriving = leaving = 0
    while True:
        if less(y, place + 16):
            leaving += 1
            acc += 1
            y = f32(y - acc)
            alpha -= 0.015
            ys.append(y)
            alphas.append(alpha)
            if less(y + 32, 0):
                return ys, alphas, (arriving, leaving)
        else:
            arriving += 1
            y = f32(y + (place - y) * 0.0625)
            ys.append(y)
            alphas.append(alpha)


def main():
    xs1, xs2 = box(60)
    y1, a1, p1 = floating(1)
    y2, _, p2 = floating(2)
    series = [('drawx1', xs1), ('drawx2', xs2), ('box_life', [box_life()]), ('float1_y', y1), ('float1_alpha', a1),
              ('float1_phases', p1), ('float2_y', y2), ('float2_phases', p2)]
    for name, values in series:
        print(name, ' '.join(repr(float(v)) for v in values))


if __name__ == '__main__':
    main()
