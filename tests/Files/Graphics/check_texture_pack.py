#!/usr/bin/python3
"""Checks the built-in texture pack with PIL's own DDS and PNG readers:
17 images in the pack's layout, the glyph sheet transparent outside every
glyph box (the space's box wraps past the sheet's right edge, and the
wrapped part stays transparent too), ink inside the printable glyphs.
Usage: check_texture_pack.py pack.bin glyph_boxes.txt"""
import io
import struct
import sys

import numpy as np
from PIL import Image


def main(pack_path, boxes_path):
    data = open(pack_path, "rb").read()
    (count,) = struct.unpack_from("<i", data, 0)
    assert count == 17, count
    pairs = [struct.unpack_from("<ii", data, 4 + 8 * i) for i in range(count)]
    assert pairs[0][1] == 256, pairs[0]
    images = []
    for i, (size, offset) in enumerate(pairs):
        assert offset + size <= len(data), i
        img = Image.open(io.BytesIO(data[offset:offset + size]))
        img.load()
        images.append(img)
    for i in range(15):
        assert images[i].format == "DDS" and images[i].size == (64, 64), (i, images[i].size)
        assert pairs[i][0] == 4224, (i, pairs[i])
    sheet = images[15]
    assert sheet.format == "DDS" and sheet.size == (256, 128) and pairs[15][0] == 32896
    splash = images[16]
    assert splash.format == "PNG" and splash.size == (1024, 1024) and splash.mode == "P", splash
    alpha = np.asarray(sheet.convert("RGBA"))[:, :, 3]
    inside = np.zeros(alpha.shape, bool)
    boxes = {}
    for line in open(boxes_path):
        code, x, y, w, h = map(int, line.split())
        boxes[code] = (x, y, w, h)
        if code == 32:
            continue  # blank: its texels, wrapped or not, are outside
        inside[y:y + h, x:x + w] = True
    assert len(boxes) == 105 and boxes[32] == (255, 2, 7, 13) and boxes[65] == (14, 32, 11, 13)
    assert boxes[77] == (144, 32, 12, 13) and boxes[105] == (98, 65, 5, 14) and boxes[136] == (134, 103, 13, 13)
    stray = np.argwhere((alpha != 0) & ~inside)
    assert len(stray) == 0, "ink outside the boxes at (y, x) %s" % stray[:5].tolist()
    assert not alpha[2:15, 0:6].any() and not alpha[2:15, 255].any(), "the space's wrapped box has ink"
    for code, (x, y, w, h) in boxes.items():
        if 33 <= code <= 126:
            assert alpha[y:y + h, x:x + w].max() > 128, "glyph %d is empty" % code
    # Particle shapes: white, the shape in alpha, and not all alike.
    shapes = [np.asarray(images[i].convert("RGBA")) for i in range(15)]
    for i, s in enumerate(shapes):
        assert s[:, :, 3].max() > 200, i
        assert (s[:, :, :3][s[:, :, 3] > 0] == 255).all(), i
    assert len({s[:, :, 3].tobytes() for s in shapes}) == 15
    print("pack ok: %d bytes" % len(data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
