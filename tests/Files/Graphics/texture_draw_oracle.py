#!/usr/bin/python3
"""Expected image of sprite draws (GR_TPE_DrawExt) from the corner formulas:
left = (target x - x origin) * x scale, top = (target y - y origin) * y scale,
right = left + x scale * target width, bottom = top + y scale * target height,
each corner placed at X = x + cos(a) px + sin(a) py, Y = y - sin(a) px + cos(a) py
(no rotation below 0.001 rad); texels sampled nearest from the entry's source
rectangle, multiplied by the vertex colour (script colour 0x00BBGGRR, alpha
byte trunc(alpha * 255)), blended source-alpha over the background.

Reads JSON on stdin: {"page": png path, "width", "height", "background":
[r, g, b], "centre": pixel centre offset, "draws": [{"entry": [sx, sy, sw,
sh, tx, ty, tw, th], "xorig", "yorig", "x", "y", "xscale", "yscale",
"angle", "colour", "alpha"}]}. Writes width * height * 4 bytes to stdout:
R, G, B and a class (0 surely outside every quad, 1 surely inside one, 2
within a pixel of an edge, where rasterisation may go either way)."""
import json
import math
import sys

import numpy as np
from PIL import Image


def main():
    job = json.load(sys.stdin)
    page = np.asarray(Image.open(job["page"]).convert("RGBA"), np.float64)
    w, h = job["width"], job["height"]
    out = np.zeros((h, w, 3), np.float64)
    out[:, :] = job["background"]
    cls = np.zeros((h, w), np.uint8)
    c = job.get("centre", 0.5)
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    ys += c
    xs += c
    for d in job["draws"]:
        sx, sy, sw, sh, tx, ty, tw, th = d["entry"]
        left = (tx - d["xorig"]) * d["xscale"]
        top = (ty - d["yorig"]) * d["yscale"]
        right = left + d["xscale"] * tw
        bottom = top + d["yscale"] * th
        a = d["angle"]
        if abs(a) < 0.001:
            a = 0.0
        ca, sa = math.cos(a), math.sin(a)
        dx, dy = xs - d["x"], ys - d["y"]
        px = ca * dx - sa * dy
        py = sa * dx + ca * dy
        lo_x, hi_x = min(left, right), max(left, right)
        lo_y, hi_y = min(top, bottom), max(top, bottom)
        margin = np.minimum.reduce([px - lo_x, hi_x - px, py - lo_y, hi_y - py])
        inside = margin > 1.0
        edge = (margin > -1.0) & ~inside
        fu = np.clip((px - left) / (right - left), 0, 0.999999)
        fv = np.clip((py - top) / (bottom - top), 0, 0.999999)
        tu = np.floor(sx + fu * sw).astype(int)
        tv = np.floor(sy + fv * sh).astype(int)
        texel = page[tv, tu]
        col = d["colour"]
        vc = np.array([col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF], np.float64) / 255.0
        ab = min(255, max(0, int(d["alpha"] * 255))) / 255.0
        alpha = texel[..., 3:4] / 255.0 * ab
        src = texel[..., :3] * vc
        blended = src * alpha + out * (1 - alpha)
        out = np.where(inside[..., None], blended, out)
        cls = np.where(inside, 1, np.where(edge & (cls != 1), 2, cls)).astype(np.uint8)
    img = np.concatenate([np.clip(np.round(out), 0, 255).astype(np.uint8), cls[..., None]], axis=2)
    sys.stdout.buffer.write(img.tobytes())


if __name__ == "__main__":
    main()
