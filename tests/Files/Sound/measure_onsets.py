#!/usr/bin/env python3
"""Finds where a tone starts in a recording of the wave writer.

Usage: measure_onsets.py <file.wav> <frequency_hz>

Measures, over 10 ms windows of the left and right channels summed to mono,
the strength of the given frequency (one DFT bin, Hann window); prints one
line per onset: the time in seconds where the strength rises above half of
its maximum after having been below a tenth of it. Exits 1 with a message on
stderr when the file cannot be read.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_wave import read_pcm16  # noqa: E402


def main():
    if len(sys.argv) != 3:
        print("usage: measure_onsets.py <file.wav> <frequency_hz>", file=sys.stderr)
        return 2
    try:
        frames, rate = read_pcm16(sys.argv[1])
    except (OSError, ValueError, struct.error) as e:
        print("cannot read %s: %s" % (sys.argv[1], e), file=sys.stderr)
        return 1
    freq = float(sys.argv[2])
    mono = frames.sum(axis=1) if frames.shape[1] > 1 else frames[:, 0]
    window = int(rate * 0.01)
    n = len(mono) // window
    if n == 0:
        return 0
    blocks = mono[: n * window].reshape(n, window) * np.hanning(window)
    t = np.arange(window) / rate
    probe = np.exp(-2j * np.pi * freq * t)
    strength = np.abs(blocks @ probe)
    top = strength.max()
    if top <= 0:
        return 0
    armed = True
    for i, s in enumerate(strength):
        if armed and s > 0.5 * top:
            print("%.4f" % (i * window / rate))
            armed = False
        elif s < 0.1 * top:
            armed = True
    return 0


if __name__ == "__main__":
    sys.exit(main())
