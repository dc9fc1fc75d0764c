#!/usr/bin/env python3
"""A model of the music's pitch while the pause menu is open, from its description alone: each step of the
menu moves the pitch an eighth of the remaining way back to 1, in double precision, and hands it to the
music; the audio layer keeps it in single precision.

Usage: pause_pitch_model.py <pitch when the menu opens> <steps>
Prints, per step, the pitch after it (as Python's repr) and the single-precision value the music gets.
"""
import struct
import sys


def main(start, steps):
    pitch = start
    for _ in range(steps):
        pitch += (1 - pitch) * 0.125
        single = struct.unpack('<f', struct.pack('<f', pitch))[0]
        print('%r %r' % (pitch, single))


if __name__ == '__main__':
    main(float(sys.argv[1]), int(sys.argv[2]))
