#!/usr/bin/env python3
"""Reads Nebula Raid's sounds with Debian's tools: ogginfo for every music file that a SOND entry of kind 100
names beside the program, and sox --i for every AUDO record of the block.

Usage: check_sound_files.py <data.win beside the program>
"""
import os
import subprocess
import sys
import tempfile

from nebula_block import Block


def main(path):
    with open(path, 'rb') as f:
        b = Block(f.read())
    folder = os.path.dirname(os.path.abspath(path))
    faults = []
    streamed = [s for s in b.sounds() if s['kind'] == 100]
    for s in streamed:
        run = subprocess.run(['ogginfo', os.path.join(folder, s['file'])], capture_output=True, text=True)
        if run.returncode != 0 or 'Vorbis' not in run.stdout:
            faults.append('ogginfo %s: %s%s' % (s['file'], run.stdout[-300:], run.stderr[-300:]))
    records = b.audio()
    with tempfile.TemporaryDirectory() as tmp:
        for i, data in enumerate(records):
            name = os.path.join(tmp, 'audo_%d.wav' % i)
            with open(name, 'wb') as f:
                f.write(data)
            run = subprocess.run(['sox', '--i', name], capture_output=True, text=True)
            if run.returncode != 0 or 'Sample Rate' not in run.stdout:
                faults.append('sox --i of AUDO record %d: %s' % (i, run.stderr.strip()))
    for fault in faults:
        print(fault)
    print('%d music files read by ogginfo, %d AUDO records read by sox --i%s'
          % (len(streamed), len(records), ': faults' if faults else ''))
    return 1 if faults or len(streamed) != 10 or len(records) != 10 else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
