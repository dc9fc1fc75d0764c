#!/usr/bin/env python3
"""The play view's tilt and shake as the mode controller moves them, written from the rules alone, for
test_GameModeView.cpp. Prints one line per series, its name then its values:

  hspeed     the ship's horizontal speed the test sets before each of the 200 steps
  wobble     the wobble setting in that step (on for the first 120 steps, then off)
  angle      view_angle[0] after each step: with the ship there and the wobble on it closes an eighth of
             the gap to the ship's hspeed, otherwise it loses an eighth of itself; it starts at 0. The ship
             steps first (its object comes first), steering with nothing pressed: a speed faster than 0.67
             either way loses 0.67, one then below 1.33 stops; the speeds and the view's angle are kept in
             single precision
  bound_<s>_<i>  for the shake setting s and a pulse of intensity i made before the first step: the bound
             of |view_xview[0]| and |view_yview[0]| in each step until the pulse is gone. The pulse's timer
             starts at 1 and loses 0.02 a step, the pulse going at 0; while it lives its End Step adds
             i * 5 * timer to the gathered shake (only with the setting above 0.5); the next Begin Step
             clamps the gathered shake to +-64, scales it by the setting and offsets the view within
             +- that, then the gathered shake is 0 again.
"""
import math
import struct

STEPS = 200


def hspeed(n):
    return round(6 * math.sin(n * 0.07) + 1.5 * math.sin(n * 0.31), 3)


def wobble(n):
    return 1 if n < 120 else 0


EPS = 1e-10


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def coasting(h):
    """The ship's hspeed after its own step with nothing pressed."""
    h = f32(h)
    if h < -0.67 - EPS:
        h = f32(h + 0.67)
    if h > 0.67 + EPS:
        h = f32(h - 0.67)
    if abs(h) < 1.33 - EPS:
        h = 0.0
    return f32(max(-8.0, min(8.0, h)))


def angles():
    a = 0.0
    out = []
    for n in range(STEPS):
        if wobble(n):
            a = f32(a + (coasting(hspeed(n)) - a) / 8)
        else:
            a = f32(a - a * 0.125)
        out.append(a)
    return out


def bounds(setting, intensity, steps=60):
    """The bound in each step, counted from the first step after the pulse is made."""
    timer = 1.0
    alive = True
    gathered = 0.0
    out = []
    for _ in range(steps):
        # Begin Step: what the last End Step gathered.
        if setting > 0:
            strength = setting * max(-64.0, min(64.0, gathered))
            out.append(abs(strength))
            gathered = 0.0
        else:
            out.append(0.0)
        # Step: the pulse runs down; End Step: its share.
        if alive:
            timer -= 0.02
            if timer <= 1e-10:
                alive = False
        if alive and setting > 0.5:
            share = intensity * 5 * timer
            gathered += share if share > 0 else 0
    return out


def main():
    print('hspeed', *[hspeed(n) for n in range(STEPS)])
    print('wobble', *[wobble(n) for n in range(STEPS)])
    print('angle', *['%.17g' % a for a in angles()])
    for setting, intensity in ((1, 3), (0.75, 3), (1, 20), (0.5, 3)):
        print('bound_%g_%g' % (setting, intensity), *['%.17g' % b for b in bounds(setting, intensity)])


if __name__ == '__main__':
    main()
