#!/usr/bin/env python3
"""Measures the sounds in a recording of the wave writer.

Usage: measure_wave.py <file.wav>

The recording is 16-bit PCM in WAVE_FORMAT_EXTENSIBLE (or plain PCM). The
sounds in it are found as runs of blocks louder than a silence threshold,
with silence between them. For each run, in order, one line is printed:
    <rms> <frequency_hz> <first_frame> <frames>
measured over the middle of the run (its edges, where the mixer ramps the
gain, are left out), on the left and right channels summed to mono.
Exits 1 with a message on stderr when the file cannot be read.
"""
import struct
import sys

import numpy as np


def read_pcm16(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    channels = rate = bits = None
    at = 12
    while at + 8 <= len(data):
        tag = data[at:at + 4]
        (size,) = struct.unpack_from("<I", data, at + 4)
        body = at + 8
        if tag == b"fmt ":
            tag_format, channels, rate = struct.unpack_from("<HHI", data, body)
            (bits,) = struct.unpack_from("<H", data, body + 14)
            if tag_format == 0xFFFE:  # the sub-format GUID's first two bytes
                (tag_format,) = struct.unpack_from("<H", data, body + 24)
            if tag_format != 1 or bits != 16:
                raise ValueError("not 16-bit PCM (format %d, %d bits)" % (tag_format, bits))
        elif tag == b"data":
            if channels is None:
                raise ValueError("data before fmt")
            # A writer that was not closed leaves its size unset: the rest of
            # the file is then the data.
            end = len(data) if size in (0, 0xFFFFFFFF) else min(len(data), body + size)
            count = (end - body) // (2 * channels)
            pcm = np.frombuffer(data, dtype="<i2", count=count * channels, offset=body)
            return pcm.reshape(count, channels).astype(np.float64) / 32768.0, rate
        at = body + size + (size & 1)
    raise ValueError("no data chunk")


def find_runs(mono, rate, block_seconds=0.005, threshold=0.003, min_seconds=0.05):
    block = max(1, int(rate * block_seconds))
    n = len(mono) // block
    if n == 0:
        return []
    rms = np.sqrt(np.mean(mono[: n * block].reshape(n, block) ** 2, axis=1))
    loud = rms > threshold
    runs, start = [], None
    for i, on in enumerate(np.append(loud, False)):
        if on and start is None:
            start = i
        elif not on and start is not None:
            if (i - start) * block >= min_seconds * rate:
                runs.append((start * block, (i - start) * block))
            start = None
    return runs


def main_frequency(x, rate):
    window = np.hanning(len(x))
    size = 1 << (len(x) * 8 - 1).bit_length()  # zero-padded to a finer grid
    spectrum = np.abs(np.fft.rfft(x * window, size))
    k = int(np.argmax(spectrum[1:])) + 1
    if 1 <= k < len(spectrum) - 1:  # parabolic peak between the bins
        a, b, c = spectrum[k - 1], spectrum[k], spectrum[k + 1]
        k = k + 0.5 * (a - c) / (a - 2 * b + c)
    return k * rate / size


def main():
    if len(sys.argv) != 2:
        print("usage: measure_wave.py <file.wav>", file=sys.stderr)
        return 2
    try:
        frames, rate = read_pcm16(sys.argv[1])
    except (OSError, ValueError, struct.error) as e:
        print("cannot read %s: %s" % (sys.argv[1], e), file=sys.stderr)
        return 1
    mono = frames.sum(axis=1) if frames.shape[1] > 1 else frames[:, 0]
    for start, length in find_runs(mono, rate):
        edge = length // 5
        middle = mono[start + edge: start + length - edge]
        rms = float(np.sqrt(np.mean(middle ** 2)))
        print("%.6f %.3f %d %d" % (rms, main_frequency(middle, rate), start, length))
    return 0


if __name__ == "__main__":
    sys.exit(main())
