#!/usr/bin/env python3
"""Writes the input recording of a run through the first screens, in the layout of write_playback.py's
records (one 3,034-byte record a step): nothing while the start-up waits for the store, Z on the splash
screen's warning, nothing while the studio screen runs, then on the main menu Up (to "Save & Quit"), Z (the
box opens), Left ("Yes") and Z: the game ends. Each key is held for three steps, with twenty idle steps
between the presses; the mouse stays still.

Usage: write_menu_playback.py <file>
Prints the number of steps written.
"""
import struct
import sys

RECORD = 3034
LEFT, UP, Z = 37, 38, 90
# (first step, key): the store wait ends at step 300, the studio screen takes 161 steps.
PRESSES = [(330, Z), (540, UP), (560, Z), (580, LEFT), (600, Z)]
STEPS = 660
HOLD = 3


def record(down, previous_down):
    pressed = bytearray(1 if down[k] and not previous_down[k] else 0 for k in range(256))
    released = bytearray(1 if previous_down[k] and not down[k] else 0 for k in range(256))
    last_key = max((k for k in range(256) if down[k]), default=0)
    out = struct.pack('<H', ord('z') if down[Z] else 0) + bytes(2050)
    out += struct.pack('<ii', last_key, last_key) + bytes(down) + bytes(released) + bytes(pressed)
    out += struct.pack('<10i', *[0] * 10) + struct.pack('<10i', *[0] * 10)
    out += bytes(30) + bytes(30) + bytes(30) + bytes(10) + bytes(10)
    out += struct.pack('<iiii', 512, 384, 512, 384)
    assert len(out) == RECORD
    return out


def main(path):
    previous = bytearray(256)
    with open(path, 'wb') as f:
        for step in range(STEPS):
            down = bytearray(256)
            for first, key in PRESSES:
                if first <= step < first + HOLD:
                    down[key] = 1
            f.write(record(down, previous))
            previous = down
    print(STEPS)


if __name__ == '__main__':
    main(sys.argv[1])
