#!/usr/bin/python3
"""Image files for the background tests, made by PIL, and what each decodes to.

    background_images.py make <folder>
        writes the files below into <folder>;
    background_images.py solid <w> <h> <colour>
        prints what a solid background of that script colour (0x00BBGGRR; the
        top byte is not a colour) holds, as below;
    background_images.py expect <file> <keep|key>
        prints "w h" and then w*h words 0xAARRGGBB (rows from the top) that the
        file's background must hold: "keep" keeps the file's alpha; "key" makes
        every pixel of the bottom-left pixel's colour transparent (printed as
        00000000: only its alpha is compared) and every other pixel opaque.

The JPEG files are decoded here by PIL, which on Debian uses the same libjpeg
as the engine, so its pixels are the oracle too.
"""
import io
import sys

import numpy as np
from PIL import Image


def pattern(w, h):
    y, x = np.mgrid[0:h, 0:w]
    rgba = np.zeros((h, w, 4), np.uint8)
    rgba[..., 0] = (x * 11 + y * 3) % 256
    rgba[..., 1] = (y * 19 + 40) % 256
    rgba[..., 2] = (200 - x * 5 + y) % 256
    rgba[..., 3] = (255 - (x % 4) * 60) % 256
    return rgba


def keyed(w, h):
    """Opaque RGB with a key colour in the bottom-left corner and a few more."""
    rgb = pattern(w, h)[..., :3].copy()
    key = (10, 200, 30)
    rgb[h - 1, 0] = key
    rgb[0, 0] = key
    rgb[h // 2, w // 2] = key
    rgb[1, w - 1] = (10, 200, 31)  # one step off: stays
    return rgb


def make(folder):
    Image.fromarray(pattern(20, 12), "RGBA").save(f"{folder}/alpha.png")
    Image.fromarray(keyed(9, 7), "RGB").save(f"{folder}/keyed.png")
    # JPEG bytes under a .png name: the signature decides.
    Image.fromarray(pattern(16, 8)[..., :3].copy(), "RGB").save(f"{folder}/photo.png", format="JPEG", quality=90)
    Image.fromarray(keyed(9, 7), "RGB").save(f"{folder}/keyed.jpg", format="JPEG", quality=95)
    # A palette GIF without transparency.
    pal = Image.fromarray(pattern(6, 5)[..., :3].copy(), "RGB").quantize(colors=16, dither=Image.Dither.NONE)
    pal.save(f"{folder}/small.gif")
    Image.new("RGB", (300, 10), (0, 0, 255)).save(f"{folder}/wide.png")
    with open(f"{folder}/junk.png", "wb") as f:
        f.write(b"\x89PNG not really a png at all")
    with open(f"{folder}/noise.bin", "wb") as f:
        f.write(bytes(range(64)))


def expect(path, mode):
    img = Image.open(path)
    img.load()
    rgba = np.array(img.convert("RGBA"), np.uint32)
    h, w = rgba.shape[:2]
    if mode == "key":
        key = rgba[h - 1, 0, :3]
        hit = np.all(rgba[..., :3] == key, axis=2)
        rgba[..., 3] = 255
        rgba[hit] = 0
    words = rgba[..., 3] << 24 | rgba[..., 0] << 16 | rgba[..., 1] << 8 | rgba[..., 2]
    print(w, h)
    print(" ".join(f"{v:08X}" for v in words.ravel()))


def solid(w, h, colour):
    r, g, b = colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF
    print(w, h)
    print(" ".join([f"{0xFF000000 | r << 16 | g << 8 | b:08X}"] * (w * h)))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "solid":
        solid(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    else:
        expect(sys.argv[2], sys.argv[3])
