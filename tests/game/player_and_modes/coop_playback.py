#!/usr/bin/env python3
"""The keyboard's part of the co-op playback.

  coop_playback.py <file> <steps>
      Writes the recording, one record a frame from the boot's first (the layout of ship_model.py): Z held
      for 20 frames in every 40 (each new press joins player 1 in the lobby, then fires the keyboard's ship
      in bursts), and the arrow keys weaving in turns of 100 frames: left, right with a climb, right, left
      with a dive. The pads' part (player 2's join on pad 1, the start on pad 2, and pad 1's ship) is set by
      the test frame by frame, as playback reads no pads.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ship_model  # noqa: E402  (the record layout)


def held(frame):
    phase = (frame // 100) % 4
    keys = {'z'} if frame % 40 < 20 else set()
    return keys | [{'left'}, {'up', 'right'}, {'right'}, {'down', 'left'}][phase]


def main(argv):
    if len(argv) != 3:
        sys.exit('usage: coop_playback.py <file> <steps>')
    previous = bytearray(256)
    with open(argv[1], 'wb') as f:
        for frame in range(1, int(argv[2]) + 1):
            data, previous = ship_model.record(held(frame), previous)
            f.write(data)


if __name__ == '__main__':
    main(sys.argv)
