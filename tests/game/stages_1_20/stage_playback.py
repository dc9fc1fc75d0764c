#!/usr/bin/env python3
"""Writes the input recording of a stage clear run (-playback): one 3,034-byte record a step, laid out field
by field with struct as the engine reads them. <lead> records hold nothing (the start-up and the frames
before the level's room starts); from then on Z (fire) is held in every record and the ship is swept about
the middle of the room: in each cycle of 2 seconds it flies left for half a second, right for one second
and left again for half a second, so that it passes under whatever comes down within about 240 pixels of
the centre.

Usage: stage_playback.py <file> <lead> <frames>
"""
import struct
import sys

RECORD = 3034
ROOM_SPEED = 60
LEFT, RIGHT, Z = 37, 39, 90


def held(step):
    """The keys held in step of the run (0 = the level's first frame)."""
    keys = {Z}
    phase = step % (2 * ROOM_SPEED)
    keys.add(RIGHT if ROOM_SPEED // 2 <= phase < ROOM_SPEED * 3 // 2 else LEFT)
    return keys


def record(keys, previous):
    down = bytearray(256)
    for k in keys:
        down[k] = 1
    pressed = bytearray(1 if down[k] and not previous[k] else 0 for k in range(256))
    released = bytearray(1 if previous[k] and not down[k] else 0 for k in range(256))
    last_key = max((k for k in range(256) if down[k]), default=0)
    out = struct.pack('<H', ord('z') if Z in keys else 0) + bytes(2050)
    out += struct.pack('<ii', last_key, last_key) + bytes(down) + bytes(released) + bytes(pressed)
    out += struct.pack('<10i', *[0] * 10) + struct.pack('<10i', *[0] * 10)
    out += bytes(30) + bytes(30) + bytes(30) + bytes(10) + bytes(10)
    out += struct.pack('<iiii', 512, 384, 512, 384)
    assert len(out) == RECORD
    return out, down


def main(path, lead, frames):
    previous = bytearray(256)
    with open(path, 'wb') as f:
        for step in range(lead + frames):
            data, previous = record(held(step - lead) if step >= lead else set(), previous)
            f.write(data)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
