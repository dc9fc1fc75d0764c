#!/usr/bin/python3
"""Checks the default font's box table against the texture pack: the boxes
are the ones the pack tool drew the glyph sheet with, and the sheet, as PIL
decodes the pack's DDS, has no ink outside them. The space's box runs past
the right edge and wraps to the left one under the default addressing; what
it reaches, with the half texel of the font's border around it, is
transparent too.
Usage: default_font_sheet.py pack.bin boxes.txt tools_dir"""
import io
import struct
import sys

import numpy as np
from PIL import Image


def main(pack_path, boxes_path, tools):
    sys.path.insert(0, tools)
    import make_texture_pack

    boxes = {}
    for line in open(boxes_path):
        code, x, y, w, h = map(int, line.split())
        boxes[code] = (x, y, w, h)
    want = make_texture_pack.glyph_boxes()
    assert boxes == want, [(c, boxes.get(c), want.get(c)) for c in sorted(want) if boxes.get(c) != want.get(c)][:5]

    data = open(pack_path, "rb").read()
    size, offset = struct.unpack_from("<ii", data, 4 + 8 * 15)
    sheet = Image.open(io.BytesIO(data[offset:offset + size]))
    assert sheet.size == (256, 128), sheet.size
    alpha = np.asarray(sheet.convert("RGBA"))[:, :, 3]
    inside = np.zeros(alpha.shape, bool)
    for code, (x, y, w, h) in boxes.items():
        if code != 32:
            inside[y:y + h, x:x + w] = True
    stray = np.argwhere((alpha != 0) & ~inside)
    assert len(stray) == 0, "ink outside the boxes at (y, x) %s" % stray[:5].tolist()
    x, y, w, h = boxes[32]
    cols = [(x + i) % 256 for i in range(-1, w + 1)]
    reach = alpha[y - 1:y + h + 1][:, cols]
    assert not reach.any(), "the space reaches ink at %s" % np.argwhere(reach)[:5].tolist()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
