#!/usr/bin/python3
"""Makes BMP files with PIL and the pixels PIL reads from them.

Usage: make_bmps.py <folder>

Each <name>.bmp gets <name>.bmp.rgba (PIL's RGBA reading: width x height x 4
bytes, rows from the top); the 32-bit file also gets <name>.bmp.alpha.rgba, the
RGBA image it was saved from (PIL reads such files without their alpha). A
manifest.txt lists "<file> <width> <height> <bits>".
"""
import os
import sys

from PIL import Image

out = sys.argv[1]
lines = []


def save(im, name, bits):
    p = os.path.join(out, name)
    im.save(p)
    back = Image.open(p).convert("RGBA")
    with open(p + ".rgba", "wb") as f:
        f.write(back.tobytes())
    lines.append(f"{name} {im.width} {im.height} {bits}")


def varied(w, h):
    im = Image.new("RGBA", (w, h))
    im.putdata([((x * 41 + y * 7) % 256, (x * 3 + y * 97) % 256, (x * y * 11 + 5) % 256, (x * 31 + y * 17 + 1) % 256)
                for y in range(h) for x in range(w)])
    return im


# 8-bit with an odd width (rows padded from 7 to 8 bytes); entry 5 is
# (red 30, green 20, blue 10).
pal = Image.new("P", (7, 5))
palette = [(i * 23) % 256 for i in range(3 * 16)]
palette[15:18] = [30, 20, 10]
pal.putpalette(palette)
pal.putdata([(x * 3 + y) % 16 for y in range(5) for x in range(7)])
save(pal, "pal8_odd.bmp", 8)
grey = Image.new("L", (9, 3))
grey.putdata([(x * 29 + y * 80) % 256 for y in range(3) for x in range(9)])
save(grey, "grey8.bmp", 8)
save(varied(7, 5).convert("RGB"), "rgb24_odd.bmp", 24)
rgba = varied(5, 4)
save(rgba, "rgba32.bmp", 32)
with open(os.path.join(out, "rgba32.bmp.alpha.rgba"), "wb") as f:
    f.write(rgba.tobytes())
save(varied(11, 3).convert("1"), "mono1.bmp", 1)

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
