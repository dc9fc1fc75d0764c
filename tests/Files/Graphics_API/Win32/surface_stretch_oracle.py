#!/usr/bin/env python3
"""Oracle of the surface tests on the gl back end: a surface drawn stretched
with point filtering is its image with every pixel repeated across and down.

Usage: surface_stretch_oracle.py <source.png> <frame.png> <x> <y> <width> <height>
The source is the surface's image; the frame is the back buffer read after the
surface was drawn at (x, y) stretched to width x height, with the frame's
pixels outside that rectangle left as the clear colour at (0, 0). Exits 0 when
the rectangle equals the source repeated by the integer scales, and the
border around it is the clear colour; otherwise prints the first differences
and exits 1."""
import sys

import numpy as np
from PIL import Image


def main():
    src = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
    frame = np.asarray(Image.open(sys.argv[2]).convert('RGB')).astype(int)
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    sy, sx = h // src.shape[0], w // src.shape[1]
    want = np.repeat(np.repeat(src, sy, axis=0), sx, axis=1)
    got = frame[y:y + h, x:x + w]
    bad = np.argwhere(np.any(got != want, axis=2))
    clear = frame[0, 0]
    border = np.concatenate([frame[y - 1, x - 1:x + w + 1], frame[y + h, x - 1:x + w + 1],
                             frame[y:y + h, x - 1], frame[y:y + h, x + w]])
    border_bad = int(np.sum(np.any(border != clear, axis=1)))
    for r, c in bad[:5]:
        print(f'at ({c}, {r}) of the stretched rectangle: got {got[r, c].tolist()} want {want[r, c].tolist()}')
    if border_bad:
        print(f'{border_bad} border pixels are not the clear colour')
    print(f'scales {sx} x {sy}: {len(bad)} pixels differ')
    return 0 if len(bad) == 0 and border_bad == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
