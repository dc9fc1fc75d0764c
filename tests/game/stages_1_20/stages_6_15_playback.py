#!/usr/bin/env python3
"""Writes the input recording of a stage clear run that sweeps the whole width of the room: records laid out
as stage_playback.py lays them, nothing held through <lead> records, then Z (fire) held in every record and
the ship flown left for four seconds and right for four, over and over, so that it passes under every
column of the room, the edges included (the ship stops at them).

Usage: stages_6_15_playback.py <file> <lead> <frames>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stage_playback  # noqa: E402


def held(step):
    """The keys held in step of the run (0 = the level's first frame)."""
    keys = {stage_playback.Z}
    keys.add(stage_playback.LEFT if (step // (4 * stage_playback.ROOM_SPEED)) % 2 == 0 else stage_playback.RIGHT)
    return keys


if __name__ == '__main__':
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    stage_playback.held = held
    stage_playback.main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
