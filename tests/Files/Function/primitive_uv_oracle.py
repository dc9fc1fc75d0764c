#!/usr/bin/python3
"""Expected image of textured primitives drawn on a texture page entry: an
axis-aligned quad whose corners carry the texture coordinates (u0, v0) at the
top left and (u1, v1) at the bottom right, u and v running over the entry's
stored rectangle (x + u * crop width, y + v * crop height in page pixels).
Each pixel centre inside a quad takes its u, v by linear interpolation, the
page texel there sampled nearest, blended source-alpha over what is below
(white vertices, alpha 1).

Reads JSON on stdin, as tests/support/PageDrawOracle.h writes it: {"page":
png path, "width", "height", "background": [r, g, b], "draws": [{"entry":
[x, y, crop width, crop height], "quad": [X0, Y0, X1, Y1], "uv": [u0, v0, u1,
v1]}]}. Writes width * height * 4 bytes: R, G, B and a class (0 outside
every quad, 1 inside one, 2 a pixel centre within 1/64 of a quad's edge or a
sample within 1/256 of a texel boundary, which the device may round either
way)."""
import json
import sys

import numpy as np
from PIL import Image

EDGE_TIE = 1.0 / 64
TEXEL_TIE = 1.0 / 256


def main():
    job = json.load(sys.stdin)
    page = np.asarray(Image.open(job["page"]).convert("RGBA"), np.float64)
    w, h = job["width"], job["height"]
    out = np.zeros((h, w, 3), np.float64)
    out[:, :] = job["background"]
    cls = np.zeros((h, w), np.uint8)
    Y, X = np.mgrid[0:h, 0:w].astype(np.float64) + 0.5
    for d in job["draws"]:
        ex, ey, cw, ch = d["entry"]
        x0, y0, x1, y1 = d["quad"]
        u0, v0, u1, v1 = d["uv"]
        fx, fy = (X - x0) / (x1 - x0), (Y - y0) / (y1 - y0)
        inside = (fx >= 0) & (fx < 1) & (fy >= 0) & (fy < 1)
        tx = ex + (u0 + fx * (u1 - u0)) * cw
        ty = ey + (v0 + fy * (v1 - v0)) * ch
        edge = (np.minimum(abs(X - x0), abs(X - x1)) < EDGE_TIE) | (np.minimum(abs(Y - y0), abs(Y - y1)) < EDGE_TIE)
        texel = lambda t: np.abs(t - np.round(t)) < TEXEL_TIE
        tie = (edge & (X > x0 - 1) & (X < x1 + 1) & (Y > y0 - 1) & (Y < y1 + 1)) | (inside & (texel(tx) | texel(ty)))
        tu = np.clip(np.floor(tx), 0, page.shape[1] - 1).astype(int)
        tv = np.clip(np.floor(ty), 0, page.shape[0] - 1).astype(int)
        t = page[tv, tu]
        alpha = t[..., 3:4] / 255.0
        out = np.where(inside[..., None], t[..., :3] * alpha + out * (1 - alpha), out)
        cls = np.where(tie, 2, np.where(inside, 1, cls)).astype(np.uint8)
    img = np.concatenate([np.clip(np.round(out), 0, 255).astype(np.uint8), cls[..., None]], axis=2)
    sys.stdout.buffer.write(img.tobytes())


if __name__ == "__main__":
    main()
