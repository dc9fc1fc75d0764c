#!/usr/bin/python3
"""Expected image of the sprite drawing operations, computed from the frame's
pixels: each screen pixel centre is mapped back into frame pixel
coordinates by the operation's own placement rule, the frame texel there is
sampled nearest, multiplied by the vertex colour and blended source-alpha
over what is below.

Placement rules (frame size fw x fh, sprite origin (ox, oy), angles in
degrees, turning counter-clockwise on screen: a point (px, py) relative to
the anchor lands at X = x + cos(a) px + sin(a) py, Y = y - sin(a) px +
cos(a) py):
  draw      frame pixel f lands at (x, y) + turn(((f - origin) * scale))
  simple    f lands at (x - ox, y - oy) + f, white
  stretched f lands at (x, y) + f * (w / fw, h / fh)
  part      part pixel f (left <= f < left + w) lands at (x, y) + (f - left) * scale
  general   as part, turned about (x, y); corner colours TL, TR, BR, BL
            interpolated over the triangles TL-TR-BR and BR-BL-TL
  pos       a parallelogram: P1 + u (P2 - P1) + v (P4 - P1), f = (u fw, v fh)
  tiled     frame pixel f lands at (x, y) + f * scale (the origin is not
            used), frame coordinates taken modulo the frame size along each
            tiled axis

Reads JSON on stdin: {"page": png path, "width", "height", "background":
[r, g, b], "draws": [{"op", "rect": [sx, sy, fw, fh], "origin": [ox, oy],
...operation arguments}]}. Writes width * height * 4 bytes: R, G, B and a
class (0 outside every drawing, 1 surely inside one, 2 within a pixel of an
edge or a tile seam, where rasterisation or sampling may go either way)."""
import json
import math
import sys

import numpy as np
from PIL import Image


def turn_back(X, Y, x, y, degrees):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    dx, dy = X - x, Y - y
    return ca * dx - sa * dy, sa * dx + ca * dy


def colour_of(c):
    return np.array([c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF], np.float64) / 255.0


def place(d, X, Y):
    """Frame coordinates (fx, fy), an inside mask, a cell id (tiles) and the
    vertex colour (RGB, 0..1, per pixel) for one drawing."""
    fw, fh = d["rect"][2], d["rect"][3]
    ox, oy = d["origin"]
    op = d["op"]
    cell = np.zeros(X.shape)
    lo_x, lo_y, hi_x, hi_y = 0.0, 0.0, fw, fh
    if op == "draw":
        px, py = turn_back(X, Y, d["x"], d["y"], d["angle"])
        fx, fy = px / d["xscale"] + ox, py / d["yscale"] + oy
    elif op == "simple":
        fx, fy = X - (d["x"] - ox), Y - (d["y"] - oy)
    elif op == "stretched":
        fx, fy = (X - d["x"]) * fw / d["w"], (Y - d["y"]) * fh / d["h"]
    elif op in ("part", "general"):
        px, py = turn_back(X, Y, d["x"], d["y"], d.get("angle", 0.0))
        fx, fy = d["left"] + px / d["xscale"], d["top"] + py / d["yscale"]
        lo_x, lo_y = d["left"], d["top"]
        hi_x, hi_y = min(fw, d["left"] + d["w"]), min(fh, d["top"] + d["h"])
    elif op == "pos":
        p = np.array(d["points"], np.float64).reshape(4, 2)
        e1, e2 = p[1] - p[0], p[3] - p[0]
        det = e1[0] * e2[1] - e1[1] * e2[0]
        rx, ry = X - p[0][0], Y - p[0][1]
        u = (rx * e2[1] - ry * e2[0]) / det
        v = (e1[0] * ry - e1[1] * rx) / det
        fx, fy = u * fw, v * fh
    elif op == "tiled":
        # The page-entry tiler places tiles from (x, y) itself: no origin.
        fx, fy = (X - d["x"]) / d["xscale"], (Y - d["y"]) / d["yscale"]
        if d["across"]:
            cell = cell + np.floor(fx / fw)
            fx = np.mod(fx, fw)
        if d["down"]:
            cell = cell + 1000 * np.floor(fy / fh)
            fy = np.mod(fy, fh)
    else:
        raise ValueError(op)
    inside = (fx >= lo_x) & (fx < hi_x) & (fy >= lo_y) & (fy < hi_y)
    if op == "general":
        u = np.clip((fx - lo_x) / (hi_x - lo_x), 0, 1)[..., None]
        v = np.clip((fy - lo_y) / (hi_y - lo_y), 0, 1)[..., None]
        tl, tr, br, bl = (colour_of(c) for c in d["colours"])
        upper = tl * (1 - u) + tr * (u - v) + br * v
        lower = tl * (1 - v) + bl * (v - u) + br * u
        col = np.where(u >= v, upper, lower)
    else:
        col = np.broadcast_to(colour_of(d.get("colour", 0xFFFFFF)), X.shape + (3,))
    return fx, fy, inside, cell, col


def main():
    job = json.load(sys.stdin)
    page = np.asarray(Image.open(job["page"]).convert("RGBA"), np.float64)
    w, h = job["width"], job["height"]
    out = np.zeros((h, w, 3), np.float64)
    out[:, :] = job["background"]
    cls = np.zeros((h, w), np.uint8)
    Y, X = np.mgrid[0:h, 0:w].astype(np.float64) + 0.5
    for d in job["draws"]:
        sx, sy, fw, fh = d["rect"]
        fx, fy, inside, cell, col = place(d, X, Y)
        # A pixel is sure when every neighbour one pixel away agrees on being
        # inside and on the tile it falls in.
        sure_in, any_in, same_cell = inside.copy(), inside.copy(), np.ones_like(inside)
        for ddx in (-1.0, 0.0, 1.0):
            for ddy in (-1.0, 0.0, 1.0):
                _, _, n_in, n_cell, _ = place(d, X + ddx, Y + ddy)
                sure_in &= n_in
                any_in |= n_in
                same_cell &= n_cell == cell
        sure = sure_in & same_cell
        tu = np.clip(np.floor(fx), 0, fw - 1).astype(int) + sx
        tv = np.clip(np.floor(fy), 0, fh - 1).astype(int) + sy
        texel = page[tv, tu]
        # The quad drawers truncate alpha * 255; the corner-colour one rounds.
        a255 = min(255.0, max(0.0, d.get("alpha", 1.0) * 255.0))
        ab = (round(a255) if d["op"] == "general" else math.floor(a255)) / 255.0
        alpha = texel[..., 3:4] / 255.0 * ab
        src = texel[..., :3] * col
        blended = src * alpha + out * (1 - alpha)
        out = np.where(inside[..., None], blended, out)
        cls = np.where(sure, 1, np.where(any_in | (inside & ~sure), 2, cls)).astype(np.uint8)
    img = np.concatenate([np.clip(np.round(out), 0, 255).astype(np.uint8), cls[..., None]], axis=2)
    sys.stdout.buffer.write(img.tobytes())


if __name__ == "__main__":
    main()
