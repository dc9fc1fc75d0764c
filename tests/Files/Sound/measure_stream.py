#!/usr/bin/env python3
"""Compares a streamed sound in a recording of the wave writer with its source.

Usage: measure_stream.py <recording.wav> <source.wav> <window_frames>

The source is the sound as sox decodes it (mono, the recording's rate); the
recording holds it played on a loop, panned to the middle, once or more. The
source's start is found in the recording by cross-correlation; then, window
after window over the whole played span, the recording is compared with the
source repeated end to end: the best lag within a few frames of the first one
and the normalised correlation at it. A dropped or repeated buffer, or a
seam or loop point that slips, moves the lag or breaks the correlation.
Prints one line:
    <lag_frames> <windows> <min_correlation> <max_lag_deviation> <played_frames>
Exits 1 with a message on stderr when a file cannot be read.
"""
import sys

import numpy as np

from measure_wave import read_pcm16


def correlation(a, b):
    da, db = a - a.mean(), b - b.mean()
    n = np.sqrt(np.dot(da, da) * np.dot(db, db))
    return float(np.dot(da, db) / n) if n > 0 else 0.0


def main():
    if len(sys.argv) != 4:
        print("usage: measure_stream.py <recording.wav> <source.wav> <window_frames>", file=sys.stderr)
        return 2
    try:
        played, rate = read_pcm16(sys.argv[1])
        source, source_rate = read_pcm16(sys.argv[2])
    except (OSError, ValueError) as e:
        print("cannot read: %s" % e, file=sys.stderr)
        return 1
    if rate != source_rate:
        print("rates differ: %d and %d" % (rate, source_rate), file=sys.stderr)
        return 1
    window = int(sys.argv[3])
    mono = played.sum(axis=1)
    src = source[:, 0]
    # Where the first pass begins: the first peak of the cross-correlation of
    # the recording with the source's first second (every pass has one).
    head = src[: min(len(src), rate)]
    size = 1 << int(np.ceil(np.log2(len(mono) + len(head))))
    xc = np.fft.irfft(np.fft.rfft(mono, size) * np.conj(np.fft.rfft(head, size)), size)[: len(mono)]
    lag = int(np.nonzero(xc >= 0.9 * xc.max())[0][0])
    # The played span: from the start to the last loud frame.
    loud = np.nonzero(np.abs(mono) > 1e-3)[0]
    end = int(loud[-1]) + 1 if len(loud) else lag
    passes = (end - lag) // len(src) + 2
    reference = np.tile(src, passes)
    worst, drift, count = 1.0, 0, 0
    edge = rate // 50  # the mixer ramps the gain at the start and the stop
    for at in range(lag + edge, end - edge - window, window):
        piece = mono[at: at + window]
        best, best_shift = -1.0, 0
        for shift in range(-3, 4):
            r0 = at - lag + shift
            if r0 < 0 or r0 + window > len(reference):
                continue
            c = correlation(piece, reference[r0: r0 + window])
            if c > best:
                best, best_shift = c, shift
        worst = min(worst, best)
        drift = max(drift, abs(best_shift))
        count += 1
    print("%d %d %.6f %d %d" % (lag, count, worst, drift, end - lag))
    return 0


if __name__ == "__main__":
    sys.exit(main())
