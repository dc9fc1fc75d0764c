#!/usr/bin/env python3
"""Writes the input recording that Nebula Raid's golden run plays back (-playback): one 3,034-byte record a
step, laid out field by field with struct. The player holds the arrow keys in turn, taps Z and Escape and
moves the mouse, so whatever part of the game reads input sees some.

Usage: write_playback.py <file> <steps>
"""
import struct
import sys

RECORD = 3034
LEFT, UP, RIGHT, DOWN, Z, ESCAPE = 37, 38, 39, 40, 90, 27


def record(step, previous_down):
    down = bytearray(256)
    held = [LEFT, UP, RIGHT, DOWN][(step // 40) % 4]
    down[held] = 1
    if step % 25 < 3:
        down[Z] = 1
    if step in (150, 151):
        down[ESCAPE] = 1
    pressed = bytearray(1 if down[k] and not previous_down[k] else 0 for k in range(256))
    released = bytearray(1 if previous_down[k] and not down[k] else 0 for k in range(256))
    last_key = max((k for k in range(256) if down[k]), default=0)
    mouse_x, mouse_y = 512 + (step % 64) * 4, 384 - (step % 32) * 6
    button = 1 if step % 60 == 5 else 0
    out = struct.pack('<H', ord('z') if down[Z] else 0) + bytes(2050)
    out += struct.pack('<ii', last_key, last_key) + bytes(down) + bytes(released) + bytes(pressed)
    out += struct.pack('<10i', button, *[0] * 9) + struct.pack('<10i', button, *[0] * 9)
    buttons = bytearray(30)
    buttons[0] = button
    out += bytes(buttons) + bytes(30) + bytes(buttons) + bytes(10) + bytes(10)
    out += struct.pack('<iiii', mouse_x, mouse_y, mouse_x, mouse_y)
    assert len(out) == RECORD
    return out, down


def main(path, steps):
    down = bytearray(256)
    with open(path, 'wb') as f:
        for step in range(steps):
            data, down = record(step, down)
            f.write(data)


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]))
