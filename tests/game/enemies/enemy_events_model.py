#!/usr/bin/env python3
"""The enemy types with events of their own, worked out here on their own from their formulas: the drop-in
types' entry, growth and ring volleys, the swaying types' glide, pendulum and sway, the falling type's leaving
of the room, and the hardcore types' cycles. The engine keeps x, y, image_angle and image_index in single
precision, so those are rounded to float32 after every change; the game's own variables are doubles.
Comparisons take the 1e-10 tolerance of the game's code.

Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float (a
round trip to the same double) or a whole number.
"""
import math
import struct

EPS = 1e-10
out = []


def emit(name, *values):
    out.append(' '.join([name] + [repr(float(v)) if not isinstance(v, int) else str(v) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


# ---------------------------------------------------------------- drop-ins

def entry(y0, line):
    """The step in which an instance created at y0 passes its entry line (y += 2 a step), and its y then."""
    y, n = f32(y0), 0
    while True:
        n += 1
        y = f32(y + 2)
        if y - line > EPS:
            return n, y


for y0, line in ((-64, 128), (-64, 64), (126, 128), (60, 64)):
    emit('entry.%d.%d' % (y0, line), *entry(y0, line))


def harmful_from(actual):
    """The first started step after which scale exceeds 0.9 (scale from 0.01, an eighth of the gap a step),
    and that scale; -1 when it never does within 5000 steps."""
    s = 0.01
    for n in range(1, 5001):
        s += (actual - s) / 8
        if s - 0.9 > EPS:
            return n, s
    return -1, s


for actual in (1, 2, 0.9):
    emit('harmful.%g' % actual, *harmful_from(actual))

RINGS = {18: ((270, 330), (300,)), 26: ((300, 330), (285, 315, 345))}


def rings(n, steps):
    """(started step, shots, first direction) of each ring in the first steps started steps: the clock runs
    from 0 at the set-up, 1 .. 359, 0 ..."""
    small, large = RINGS[n]
    timer, got = 0, []
    for k in range(1, steps + 1):
        timer += 1
        if timer >= 360 - EPS:
            timer = 0
        if any(abs(timer - t) <= EPS for t in small):
            got += [k, 12, timer]
        if any(abs(timer - t) <= EPS for t in large):
            got += [k, 18, timer]
    return got


for n in RINGS:
    emit('rings.%d' % n, *rings(n, 720))

# ---------------------------------------------------------------- own steps


def swayer(y0, x0, drop, angle, steps):
    """x, y, image_angle, angle_speed and x_speed after each of steps steps of obj_enemy_25 (drop 192, angle
    20) or obj_enemy_28 (256, 10)."""
    x, y, a = f32(x0), f32(y0), f32(angle)
    xstart, y_to = x, y + drop
    turn, xs = 0.0, 8.0
    states = []
    for _ in range(steps):
        turn += 0.02 if a < -EPS else -0.02
        a = f32(a + turn)
        y = f32(y + (y_to - y) / 24)
        xs += 0.2 if xstart - x > EPS else -0.2
        x = f32(x + xs)
        states.append((x, y, a, turn, xs))
    return y_to, states


for n, drop, angle in ((25, 192, 20), (28, 256, 10)):
    y_to, states = swayer(-64, 400, drop, angle, 600)
    emit('sway.%d.y_to' % n, y_to)
    for k in (1, 2, 10, 100, 600):
        emit('sway.%d.%d' % (n, k), *states[k - 1])
    # Far down the glide, within a pixel of its height.
    emit('sway.%d.settled' % n, next(k for k, s in enumerate(states, 1) if abs(s[1] - y_to) < 1))


def falls_out(y0, spd, room_height=768):
    """The steps after which an obj_enemy_29 at y0 falling by spd is below the room (the return's test comes
    first in the next step)."""
    y, n = f32(y0), 0
    while not y - room_height > EPS:
        y = f32(y + spd)
        n += 1
    return n, y


emit('fall.29', *falls_out(-64, 3))

# ---------------------------------------------------------------- hardcore types

SPEED_F = f32(2 / 60)  # the parent's image_speed, 2 / room_speed


def frame_one_spells(steps, frames=2):
    """The steps in which obj_enemy_38's Step sees its shown frame become 1: the animation advances by the
    single-precision image_speed before each step's events, wrapping at the image count."""
    ii, last, fired, exact = 0.0, 0.0, [], 0
    for k in range(1, steps + 1):
        ii = f32(ii + SPEED_F)
        if float(int(ii)) >= frames:
            ii = f32(ii - frames)
        if ii == 1.0:
            exact += 1
        shown = math.floor(ii)
        if shown == 1 and last != 1:
            fired.append(k)
        last = shown
    return fired, exact


fired, exact = frame_one_spells(400)
emit('frame1.38', *fired)
emit('frame1.38.exact', exact)  # the steps on which image_index is exactly 1: none


def rate(p, steps):
    """Expected count and standard deviation of a chance of p each step."""
    return steps * p, math.sqrt(steps * p * (1 - p))


emit('rate.40', *rate(1 / 60, 6000))
emit('rate.42', *rate(1 / 4, 6000))


def step51(t):
    if t < 150 - EPS:
        t += 1
        return (t, 3, 0) if t - 120 > EPS else (t, 0, 1)
    return 0, 0, -1


def step52(t):
    if t < 75 - EPS:
        t += 1
        return (t, 1, 1) if t >= 60 - EPS else (t, 0, 0)
    return 0, 0, -1


def step53(t):
    if t < 75 - EPS:
        return t + 1, 0, -1
    return 0, 2, -1


def step55(t):
    t += 1
    if t >= 75 - EPS:
        return (0 if t >= 125 - EPS else t), 2, -1
    return t, 0, -1


def run(step, steps):
    shots, frames, timers, t = [], [], [], 0
    for _ in range(steps):
        t, s, f = step(t)
        shots.append(s)
        frames.append(f)
        timers.append(t)
    return shots, frames, timers


for n, step, steps in ((51, step51, 320), (52, step52, 160), (53, step53, 240), (55, step55, 260)):
    shots, frames, timers = run(step, steps)
    emit('cycle.%d.firing' % n, *[k for k, s in enumerate(shots, 1) if s])
    emit('cycle.%d.shots' % n, *[s for s in shots if s])
    emit('cycle.%d.frames' % n, *frames)
    emit('cycle.%d.timers' % n, *timers)

# 51's trembling amplitude by its counter.
for t in (0, 29, 30, 31, 60, 120, 150):
    emit('tremble.%d' % t, max((t - 30) / 30, 0))

print('\n'.join(out))
