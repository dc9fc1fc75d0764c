#!/usr/bin/python3
"""Expected frames of the sprite editing operations, from a texture page's
pixels or captured pixels, with PIL and numpy.

Usage: sprite_edit_oracle.py <input.json> <output.raw>

Input: {"page": PNG path, "images": [spec, ...]}. Each spec is one of
  {"crop": [x, y, w, h], "offset": [ox, oy], "full": [fw, fh]}
      the page's rectangle pasted at the offset into a transparent black
      image of the full size (a frame read back from a trimmed entry);
  {"raw": path, "size": [w, h]}: R, G, B, A bytes, row by row;
  {"repeat": spec, "by": [rows, columns]}: each pixel repeated (numpy.repeat
      on both axes), the nearest-neighbour enlargement by whole factors;
  {"alpha": spec, "from": spec}: alpha = min(alpha, (r + g + b) // 3 of the
      other image's pixel) where both images have the pixel, else unchanged;
  {"key": spec}: the colour of the bottom-left pixel made alpha 0 wherever it
      appears, every other pixel opaque (an opaque capture with its key
      colour removed; the colours of the keyed pixels are not compared).
Output: the R, G, B, A bytes of each image, one after the other.
"""
import json
import sys

import numpy as np
from PIL import Image


def build(spec, page):
    if "crop" in spec:
        x, y, w, h = spec["crop"]
        ox, oy = spec["offset"]
        fw, fh = spec["full"]
        full = Image.new("RGBA", (fw, fh), (0, 0, 0, 0))
        full.paste(page.crop((x, y, x + w, y + h)), (ox, oy))
        return np.array(full, np.uint8)
    if "raw" in spec:
        w, h = spec["size"]
        with open(spec["raw"], "rb") as f:
            return np.frombuffer(f.read(), np.uint8).reshape(h, w, 4).copy()
    if "repeat" in spec:
        a = build(spec["repeat"], page)
        return np.repeat(np.repeat(a, spec["by"][0], axis=0), spec["by"][1], axis=1)
    if "alpha" in spec:
        a = build(spec["alpha"], page)
        b = build(spec["from"], page).astype(np.int32)
        h, w = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
        brightness = (b[:h, :w, 0] + b[:h, :w, 1] + b[:h, :w, 2]) // 3
        a[:h, :w, 3] = np.minimum(a[:h, :w, 3], brightness).astype(np.uint8)
        return a
    if "key" in spec:
        a = build(spec["key"], page)
        key = a[-1, 0, :3].copy()
        keyed = (a[:, :, :3] == key).all(axis=2)
        a[:, :, 3] = np.where(keyed, 0, 255)
        return a
    raise SystemExit("unknown image spec %r" % spec)


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    page = Image.open(data["page"]).convert("RGBA") if data.get("page") else None
    with open(sys.argv[2], "wb") as out:
        for spec in data["images"]:
            out.write(build(spec, page).tobytes())


if __name__ == "__main__":
    main()
