#!/usr/bin/python3
"""Expected frames of text drawn on the GL back end, computed from the
formulas alone.

Glyph quads and texture coordinates come from the font's own data: the
default font's boxes on the texture pack's glyph sheet (decoded by PIL's DDS
reader), with the 0.5 border around quad and texture rectangle; or a
run-time font's glyphs from python3-freetype (advance, bearing and height as
ceil(v / 64) of the 26.6 values, the bitmap placed in a cell of the size
metrics at row ceil((ascender - bearing y) / 64) as white with the coverage
as alpha), with no border. Pixels are sampled at D3D9 pixel centres, whole
screen coordinates, which the projection's half-pixel offset (screen = room
- 0.5) puts at room coordinate i + 0.5; inside a quad by the top-left rule, with
bilinear filtering and wrapping addressing, modulated by the vertex colour
(Gouraud over the two triangles TL TR BR and BR BL TL for corner colours)
and blended source-alpha over the background.

Reads JSON on stdin: {"width", "height", "background": [r, g, b],
"pack": path, "boxes": path} or {"font": path, "size": px}, and "draws":
[{"text", "x", "y", "colour" (script colour) or "colours": [c1..c4],
"alpha"}]. Writes width * height * 3 bytes (R, G, B) to stdout."""
import io
import json
import math
import struct
import sys

import numpy as np
from PIL import Image


HALF_PIXEL = 0.5  # the projection moves room coordinates half a pixel left and up


def ceil64(v):
    return (v + 63) >> 6


def rgb(colour):
    return np.array([colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF], np.float64)


def merge(c1, c2, t):
    t = np.float32(t)
    out = 0
    for shift in (0, 8, 16):
        a, b = np.float32((c1 >> shift) & 0xFF), np.float32((c2 >> shift) & 0xFF)
        out |= (int(np.rint(a * (np.float32(1) - t) + b * t)) & 0xFF) << shift
    return out


def sample(tex, u, v):
    """Bilinear, wrapping; tex is H x W x 4 floats, u and v in texels."""
    h, w = tex.shape[:2]
    su, sv = u - 0.5, v - 0.5
    x0, y0 = np.floor(su).astype(int), np.floor(sv).astype(int)
    fx, fy = (su - x0)[..., None], (sv - y0)[..., None]
    x1, y1 = x0 + 1, y0 + 1
    x0, x1, y0, y1 = x0 % w, x1 % w, y0 % h, y1 % h
    top = tex[y0, x0] * (1 - fx) + tex[y0, x1] * fx
    bottom = tex[y1, x0] * (1 - fx) + tex[y1, x1] * fx
    return top * (1 - fy) + bottom * fy


class Canvas:
    def __init__(self, job):
        self.w, self.h = job["width"], job["height"]
        self.out = np.zeros((self.h, self.w, 3), np.float64)
        self.out[:, :] = job["background"]
        ys, xs = np.mgrid[0:self.h, 0:self.w].astype(np.float64)
        # Pixel i's centre is screen coordinate i, room coordinate i + 0.5.
        self.xs, self.ys = xs + HALF_PIXEL, ys + HALF_PIXEL

    def quad(self, tex, l, t, r, b, u0, v0, u1, v1, colours, alpha):
        """An axis-aligned quad; u, v in texels; colours TL, TR, BR, BL."""
        if r <= l or b <= t:
            return
        inside = (self.xs >= l) & (self.xs < r) & (self.ys >= t) & (self.ys < b)
        if not inside.any():
            return
        fx = (self.xs - l) / (r - l)
        fy = (self.ys - t) / (b - t)
        texel = sample(tex, u0 + fx * (u1 - u0), v0 + fy * (v1 - v0)) / 255.0
        ctl, ctr, cbr, cbl = (rgb(c) for c in colours)
        # Triangle TL TR BR above the diagonal, BR BL TL below it.
        upper = (fx >= fy)[..., None]
        fxe, fye = fx[..., None], fy[..., None]
        col_up = ctl + fxe * (ctr - ctl) + fye * (cbr - ctr)
        col_lo = ctl + fye * (cbl - ctl) + fxe * (cbr - cbl)
        col = np.where(upper, col_up, col_lo) / 255.0
        a = texel[..., 3:4] * alpha
        src = texel[..., :3] * col * 255.0
        blended = src * a + self.out * (1 - a)
        self.out = np.where(inside[..., None], blended, self.out)

    def bytes(self):
        return np.clip(np.round(self.out), 0, 255).astype(np.uint8).tobytes()


def colours_of(d, p, adv, total):
    if "colours" not in d:
        c = d["colour"]
        return [c, c, c, c]
    c1, c2, c3, c4 = d["colours"]
    t0 = np.float32(p) / np.float32(total) if total else 0
    t1 = np.float32(p + adv) / np.float32(total) if total else 0
    return [merge(c1, c2, t0), merge(c1, c2, t1), merge(c4, c3, t1), merge(c4, c3, t0)]


def alpha_of(d):
    a = min(255, max(0, math.trunc(d["alpha"] * 255)))
    if "colours" in d:  # the four-colour part draws round the alpha
        a = min(255, max(0, int(d["alpha"] * 255 + 0.5)))
    return a / 255.0


def default_font(job, canvas):
    data = open(job["pack"], "rb").read()
    size, offset = struct.unpack_from("<ii", data, 4 + 8 * 15)
    sheet = np.asarray(Image.open(io.BytesIO(data[offset:offset + size])).convert("RGBA"), np.float64)
    boxes = {}
    for line in open(job["boxes"]):
        code, x, y, w, h = map(int, line.split())
        boxes[code] = (x, y, w, h)
    for d in job["draws"]:
        glyphs = [boxes[ord(ch)] for ch in d["text"] if ord(ch) in boxes]
        total = sum(g[2] for g in glyphs)
        pen, y, p = float(d["x"]), float(d["y"]), 0
        for gx, gy, gw, gh in glyphs:
            cols = colours_of(d, p, gw, total)
            if "colours" in d:  # the glyph's rectangle, no border
                canvas.quad(sheet, pen, y, pen + gw, y + gh, gx, gy, gx + gw, gy + gh, cols, alpha_of(d))
            else:
                canvas.quad(sheet, pen - 0.5, y - 0.5, pen + gw + 0.5, y + gh + 0.5, gx - 0.5, gy - 0.5,
                            gx + gw + 0.5, gy + gh + 0.5, cols, alpha_of(d))
            pen += gw
            p += gw


def freetype_font(job, canvas):
    import freetype

    face = freetype.Face(job["font"])
    face.set_char_size(0, job["size"] * 64, 0, 0)
    face.select_charmap(freetype.FT_ENCODING_UNICODE)
    m = face.size
    cell_w, cell_h = ceil64(m.max_advance), ceil64(m.height)
    for d in job["draws"]:
        pen, y = float(d["x"]), float(d["y"])
        for ch in d["text"]:
            face.load_char(ch)
            g = face.glyph
            adv = ceil64(g.advance.x)
            if ch != " ":
                width = ceil64(g.metrics.width)
                height = ceil64(m.ascender - g.metrics.horiBearingY + g.metrics.height)
                offset = ceil64(g.metrics.horiBearingX)
                face.load_char(ch, freetype.FT_LOAD_RENDER)
                bm = face.glyph.bitmap
                cell = np.zeros((cell_h + 2, cell_w + 2, 4), np.float64)
                cell[:, :, :3] = 255
                top = ceil64(m.ascender - g.metrics.horiBearingY)
                rows = np.array(bm.buffer, np.float64).reshape(bm.rows, bm.pitch)[:, :bm.width]
                for r in range(bm.rows):
                    if 0 <= top + r < cell_h:
                        n = min(bm.width, cell_w)
                        cell[1 + top + r, 1:1 + n, 3] = rows[r, :n]
                col = [d["colour"]] * 4
                gx = pen + offset
                canvas.quad(cell, gx, y, gx + width, y + height, 1, 1, 1 + width, 1 + height, col, alpha_of(d))
            pen += adv


def main():
    job = json.load(sys.stdin)
    canvas = Canvas(job)
    if "pack" in job:
        default_font(job, canvas)
    else:
        freetype_font(job, canvas)
    sys.stdout.buffer.write(canvas.bytes())


if __name__ == "__main__":
    main()
