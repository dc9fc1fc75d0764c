#!/usr/bin/python3
"""Builds the engine's built-in texture pack.

Layout: int32 count (17), then count pairs {int32 size, int32 offset from the
pack's start}, the first image at offset 256, each image padded to 4 bytes.
  0-14  64x64 DXT5 DDS: entry 0 a soft square, 1-14 the particle shapes
        (pixel, disk, square, line, star, circle, ring, sphere, flare, spark,
        explosion, cloud, smoke, snow), white with the shape in alpha;
  15    256x128 DXT5 DDS: the default font's glyph sheet, white glyphs in
        alpha inside the glyph boxes, every other texel transparent;
  16    1024x1024 PNG with an 8-bit palette: the splash image.

Everything is drawn here from formulas and a fixed seed, so the pack is the
same on every run. Usage:
  make_texture_pack.py --pack out.bin [--cpp out.cpp] [--boxes out.txt]
"""
import argparse
import io
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# ------------------------------------------------------------------ DXT5

def _565(rgb):
    r, g, b = (rgb[..., 0].astype(np.int32), rgb[..., 1].astype(np.int32), rgb[..., 2].astype(np.int32))
    return ((r * 31 + 127) // 255) << 11 | ((g * 63 + 127) // 255) << 5 | ((b * 31 + 127) // 255)


def _unpack565(c):
    r = (c >> 11) & 31
    g = (c >> 5) & 63
    b = c & 31
    return np.stack([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], axis=-1).astype(np.int32)


def encode_dxt5(rgba):
    """rgba: HxWx4 uint8, H and W multiples of 4 -> DXT5 block bytes."""
    h, w, _ = rgba.shape
    blocks = rgba.reshape(h // 4, 4, w // 4, 4, 4).transpose(0, 2, 1, 3, 4).reshape(-1, 16, 4).astype(np.int32)
    n = blocks.shape[0]
    # Alpha: endpoints max, min; eight-value mode (a0 > a1), or all index 0
    # when the block has one alpha.
    a = blocks[:, :, 3]
    a0 = a.max(axis=1)
    a1 = a.min(axis=1)
    pal = np.empty((n, 8), np.int32)
    pal[:, 0] = a0
    pal[:, 1] = a1
    for i in range(1, 7):
        pal[:, i + 1] = ((7 - i) * a0 + i * a1) // 7
    aidx = np.abs(a[:, :, None] - pal[:, None, :]).argmin(axis=2)
    aidx[a0 == a1] = 0
    abits = np.zeros(n, np.uint64)
    for t in range(16):
        abits |= aidx[:, t].astype(np.uint64) << np.uint64(3 * t)
    # Colour: the box corners of the block's colours as endpoints (c0 >= c1
    # holds channel by channel), four-colour mode.
    rgb = blocks[:, :, :3]
    c0 = _565(rgb.max(axis=1))
    c1 = _565(rgb.min(axis=1))
    e0 = _unpack565(c0)
    e1 = _unpack565(c1)
    cpal = np.stack([e0, e1, (2 * e0 + e1) // 3, (e0 + 2 * e1) // 3], axis=1)
    d = ((rgb[:, :, None, :] - cpal[:, None, :, :]) ** 2).sum(axis=3)
    cidx = d.argmin(axis=2)
    cidx[c0 == c1] = 0
    cbits = np.zeros(n, np.uint64)
    for t in range(16):
        cbits |= cidx[:, t].astype(np.uint64) << np.uint64(2 * t)
    out = bytearray()
    for i in range(n):
        out += struct.pack("<BB", int(a0[i]), int(a1[i]))
        out += int(abits[i]).to_bytes(6, "little")
        out += struct.pack("<HHI", int(c0[i]), int(c1[i]), int(cbits[i]))
    return bytes(out)


def dds_dxt5(rgba):
    h, w, _ = rgba.shape
    data = encode_dxt5(rgba)
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000, h, w, len(data), 0, 0)
    header += b"\0" * 44
    header += struct.pack("<II4sIIIII", 32, 0x4, b"DXT5", 0, 0, 0, 0, 0)
    header += struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    assert len(header) == 128
    return header + data

# ------------------------------------------------------------------ shapes

S = 64
_Y, _X = np.mgrid[0:S, 0:S].astype(np.float64)
_DX, _DY = _X + 0.5 - S / 2, _Y + 0.5 - S / 2
_R = np.hypot(_DX, _DY) / (S / 2)       # 0 at the centre, 1 at the edge
_T = np.arctan2(_DY, _DX)


def _clip(a):
    return np.clip(a, 0.0, 1.0)


def shape_alphas():
    rng = np.random.RandomState(24)
    shapes = []
    shapes.append(_clip(1.0 - np.maximum(np.abs(_DX), np.abs(_DY)) / (S / 2)) ** 0.5)   # 0 soft square
    pix = np.zeros((S, S)); pix[30:34, 30:34] = 1.0; shapes.append(pix)                   # pixel
    shapes.append(_clip((1.0 - _R) * 24))                                                 # disk
    sq = np.zeros((S, S)); sq[4:60, 4:60] = 1.0; shapes.append(sq)                        # square
    shapes.append(_clip(1.0 - np.abs(_DY) / 3.0) * _clip((30 - np.abs(_DX)) / 2))         # line
    star = np.abs(np.cos(2.5 * _T)) ** 6 * 0.75 + 0.25
    shapes.append(_clip((star - _R) * 12))                                                # star
    shapes.append(_clip(1.0 - np.abs(_R - 0.85) * 20))                                    # circle
    shapes.append(_clip(1.0 - np.abs(_R - 0.7) * 7) ** 1.5)                               # ring
    shapes.append(_clip(np.sqrt(_clip(1 - _R * _R))) * _clip((1 - _R) * 20))              # sphere
    flare = _clip(1 - _R) ** 3 + _clip(1 - np.abs(_DX) / 1.5) * _clip(1 - _R) * 0.8 \
        + _clip(1 - np.abs(_DY) / 1.5) * _clip(1 - _R) * 0.8
    shapes.append(_clip(flare))                                                           # flare
    spark = np.abs(np.cos(4 * _T)) ** 30 * _clip(1 - _R) + _clip(1 - _R * 4)
    shapes.append(_clip(spark))                                                           # spark
    lobes = 0.6 + 0.25 * np.sin(7 * _T + 1.3) + 0.15 * np.sin(13 * _T)
    shapes.append(_clip((lobes - _R) * 5) * (0.6 + 0.4 * _clip(1 - _R)))                  # explosion
    cloud = np.zeros((S, S))
    for _ in range(9):
        cx, cy, r = rng.uniform(18, 46), rng.uniform(22, 42), rng.uniform(8, 14)
        cloud = np.maximum(cloud, _clip(1 - np.hypot(_X - cx, _Y - cy) / r))
    shapes.append(_clip(cloud * 1.6))                                                     # cloud
    noise = rng.uniform(0, 1, (8, 8))
    noise = np.kron(noise, np.ones((8, 8)))
    shapes.append(_clip(1 - _R) ** 1.5 * (0.55 + 0.45 * noise))                           # smoke
    snow = np.zeros((S, S))
    for k in range(6):
        ang = k * np.pi / 3
        along = _DX * np.cos(ang) + _DY * np.sin(ang)
        across = -_DX * np.sin(ang) + _DY * np.cos(ang)
        snow = np.maximum(snow, _clip(1 - np.abs(across) / 1.6) * (along > 0) * (along < 28))
    shapes.append(snow)                                                                   # snow
    assert len(shapes) == 15
    return shapes


def white_with_alpha(alpha):
    h, w = alpha.shape
    img = np.full((h, w, 4), 255, np.uint8)
    img[:, :, 3] = np.round(_clip(alpha) * 255).astype(np.uint8)
    return img

# ------------------------------------------------------------------ glyphs

# Advances (box widths) of codes 32-136 and the bands {first code, y, height,
# x of the first box}; within a band each box starts one texel after the last.
WIDTHS = [int(v) for v in """
7 7 7 12 10 15 11 9 7 7 10 10 7 5 6 9
11 10 10 9 11 10 10 10 11 10 6 6 9 10 10 9
13 11 11 10 11 10 10 10 11 5 9 10 10 12 12 11
11 11 10 10 10 11 10 15 11 10 10 6 11 6 9 10
9 9 11 9 10 11 8 10 11 5 7 9 5 15 10 10
10 10 8 8 8 8 11 13 10 10 9 8 4 8 8 14
11 13 12 11 18 12 16 14 13""".split()]
assert len(WIDTHS) == 105
BANDS = [(32, 2, 13, 7), (48, 17, 13, 1), (64, 32, 13, 0), (80, 48, 15, 1), (96, 65, 14, 1), (112, 81, 15, 1),
         (128, 104, 13, 1)]


def glyph_boxes():
    """{code: (x, y, w, h)} for codes 32-136."""
    boxes = {}
    for i, (first, y, h, x0) in enumerate(BANDS):
        last = BANDS[i + 1][0] if i + 1 < len(BANDS) else 136
        x = x0
        for code in range(first, last):
            if code == 32:
                continue
            boxes[code] = (x, y, WIDTHS[code - 32], h)
            x += WIDTHS[code - 32] + 1
    # The space sits at the sheet's right edge (its box runs past it) and code
    # 136 one row above the last band.
    boxes[32] = (255, 2, 7, 13)
    boxes[136] = (134, 103, 13, 13)
    for code, (x, y, w, h) in boxes.items():
        if code != 32:
            assert x + w <= 256 and y + h <= 128, code
    return boxes


def glyph_sheet():
    boxes = glyph_boxes()
    font = ImageFont.load_default()
    sheet = np.zeros((128, 256), np.float64)
    for code, (x, y, w, h) in sorted(boxes.items()):
        if code == 32:
            continue  # blank, and its box wraps off the sheet
        cell = Image.new("L", (w, h), 0)
        d = ImageDraw.Draw(cell)
        if 33 <= code <= 126:
            ch = chr(code)
            l, t, r, b = font.getbbox(ch)
            d.text(((w - (r - l)) // 2 - l, (h - 11) // 2), ch, fill=255, font=font)
        else:
            # Codes without a printable character: a hollow box of our own.
            d.rectangle([1, 2, w - 2, h - 3], outline=255)
        sheet[y:y + h, x:x + w] = np.asarray(cell, np.float64) / 255.0
    return sheet, boxes

# ------------------------------------------------------------------ splash

def splash_png():
    n = 1024
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    dx, dy = (x - n * 0.45) / n, (y - n * 0.55) / n
    r = np.hypot(dx, dy)
    t = np.arctan2(dy, dx)
    swirl = 0.5 + 0.5 * np.sin(6 * r * np.pi + 3 * t) * np.exp(-r * 3)
    v = _clip(1.0 - r * 1.4) * 0.7 + swirl * 0.3
    idx = np.clip(v * 200, 0, 199).astype(np.uint8)
    rng = np.random.RandomState(7)
    for _ in range(400):
        sx, sy = rng.randint(2, n - 2, 2)
        idx[sy - 1:sy + 2, sx] = 255
        idx[sy, sx - 1:sx + 2] = 255
    palette = []
    for i in range(256):
        f = min(i, 199) / 199.0
        if i >= 200:
            palette += [255, 255, 240]
        else:
            palette += [int(20 + 200 * f ** 1.5), int(10 + 90 * f ** 2), int(40 + 180 * f)]
    img = Image.fromarray(idx, "P")
    img.putpalette(palette)
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()

# ------------------------------------------------------------------ pack

def build_pack():
    images = [dds_dxt5(white_with_alpha(a)) for a in shape_alphas()]
    sheet, _ = glyph_sheet()
    images.append(dds_dxt5(white_with_alpha(sheet)))
    images.append(splash_png())
    assert len(images) == 17
    head = struct.pack("<i", len(images))
    body = bytearray()
    pairs = []
    at = 256
    for img in images:
        pairs.append((len(img), at))
        body += img
        pad = (-len(img)) % 4
        body += b"\0" * pad
        at += len(img) + pad
    for size, offset in pairs:
        head += struct.pack("<ii", size, offset)
    head += b"\0" * (256 - len(head))
    return bytes(head + body)


def write_cpp(pack, path):
    lines = ["// Generated by tools/make_texture_pack.py; do not edit.",
             "#include <cstddef>", "#include <cstdint>", "", "namespace {",
             "alignas(16) const uint8_t kPack[%d] = {" % len(pack)]
    for i in range(0, len(pack), 24):
        lines.append(",".join(str(b) for b in pack[i:i + 24]) + ",")
    lines += ["};", "}  // namespace", "",
              "const uint8_t* GR_BuiltinTexturePack(size_t* size) {",
              "    if (size) *size = sizeof kPack;", "    return kPack;", "}", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--pack", required=True)
    ap.add_argument("--cpp")
    ap.add_argument("--boxes", help="write the glyph boxes, one 'code x y w h' a line")
    args = ap.parse_args()
    pack = build_pack()
    with open(args.pack, "wb") as f:
        f.write(pack)
    if args.cpp:
        write_cpp(pack, args.cpp)
    if args.boxes:
        with open(args.boxes, "w") as f:
            for code, (x, y, w, h) in sorted(glyph_boxes().items()):
                f.write("%d %d %d %d %d\n" % (code, x, y, w, h))
    return 0


if __name__ == "__main__":
    sys.exit(main())
