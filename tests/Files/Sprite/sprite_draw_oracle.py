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
class (0 outside every drawing, 1 inside one, 2 a tie: a pixel centre on an
edge of a drawing, or a sample on the boundary between two texels or on a
tile seam, where rasterisation or sampling may go either way). Ties are
exact up to the device's precision: EDGE_TIE pixels for an edge (vertex
positions are snapped to a sub-pixel grid) and TEXEL_TIE texels for a
sample. Every other pixel, edge pixels included, has one right value."""
import json
import math
import sys

import numpy as np
from PIL import Image

# How close to an edge (screen pixels) or a texel boundary (texels) a sample
# must be for the device's rounding to decide it either way.
EDGE_TIE = 1.0 / 64
TEXEL_TIE = 1.0 / 256


def turn_back(X, Y, x, y, degrees):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    dx, dy = X - x, Y - y
    return ca * dx - sa * dy, sa * dx + ca * dy


def colour_of(c):
    return np.array([c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF], np.float64) / 255.0


def place(d, X, Y):
    """Frame coordinates (fx, fy), an inside mask, a tie mask and the vertex
    colour (RGB, 0..1, per pixel) for one drawing."""
    fw, fh = d["rect"][2], d["rect"][3]
    ox, oy = d["origin"]
    op = d["op"]
    lo_x, lo_y, hi_x, hi_y = 0.0, 0.0, fw, fh
    # Screen pixels per frame unit across the edges of each axis (the maps
    # have no shear, except pos, whose edges are measured along its normals);
    # a tiled axis has no edges.
    kx, ky = 1.0, 1.0
    edges_x, edges_y = True, True
    if op == "draw":
        px, py = turn_back(X, Y, d["x"], d["y"], d["angle"])
        fx, fy = px / d["xscale"] + ox, py / d["yscale"] + oy
        kx, ky = abs(d["xscale"]), abs(d["yscale"])
    elif op == "simple":
        fx, fy = X - (d["x"] - ox), Y - (d["y"] - oy)
    elif op == "stretched":
        fx, fy = (X - d["x"]) * fw / d["w"], (Y - d["y"]) * fh / d["h"]
        kx, ky = d["w"] / fw, d["h"] / fh
    elif op in ("part", "general"):
        px, py = turn_back(X, Y, d["x"], d["y"], d.get("angle", 0.0))
        fx, fy = d["left"] + px / d["xscale"], d["top"] + py / d["yscale"]
        lo_x, lo_y = d["left"], d["top"]
        hi_x, hi_y = min(fw, d["left"] + d["w"]), min(fh, d["top"] + d["h"])
        kx, ky = abs(d["xscale"]), abs(d["yscale"])
    elif op == "pos":
        p = np.array(d["points"], np.float64).reshape(4, 2)
        e1, e2 = p[1] - p[0], p[3] - p[0]
        det = e1[0] * e2[1] - e1[1] * e2[0]
        rx, ry = X - p[0][0], Y - p[0][1]
        u = (rx * e2[1] - ry * e2[0]) / det
        v = (e1[0] * ry - e1[1] * rx) / det
        fx, fy = u * fw, v * fh
        kx, ky = abs(det) / math.hypot(*e2) / fw, abs(det) / math.hypot(*e1) / fh
    elif op == "tiled":
        # The page-entry tiler places tiles from (x, y) itself: no origin.
        fx, fy = (X - d["x"]) / d["xscale"], (Y - d["y"]) / d["yscale"]
        kx, ky = d["xscale"], d["yscale"]
        if d["across"]:
            fx = np.mod(fx, fw)
            edges_x = False
        if d["down"]:
            fy = np.mod(fy, fh)
            edges_y = False
    else:
        raise ValueError(op)
    inside = (fx >= lo_x) & (fx < hi_x) & (fy >= lo_y) & (fy < hi_y)
    # A pixel centre on an edge (the edge's own span, reached from either
    # side), or a sample on a texel boundary or tile seam inside.
    near_x = np.minimum(abs(fx - lo_x), abs(fx - hi_x)) * kx < EDGE_TIE
    near_y = np.minimum(abs(fy - lo_y), abs(fy - hi_y)) * ky < EDGE_TIE
    span_x = (fx > lo_x - EDGE_TIE / kx) & (fx < hi_x + EDGE_TIE / kx)
    span_y = (fy > lo_y - EDGE_TIE / ky) & (fy < hi_y + EDGE_TIE / ky)
    tie = (edges_x & near_x & span_y) | (edges_y & near_y & span_x)
    texel = lambda f: np.abs(f - np.round(f)) < TEXEL_TIE
    tie |= inside & (texel(fx) | texel(fy))
    if op == "general":
        u = np.clip((fx - lo_x) / (hi_x - lo_x), 0, 1)[..., None]
        v = np.clip((fy - lo_y) / (hi_y - lo_y), 0, 1)[..., None]
        tl, tr, br, bl = (colour_of(c) for c in d["colours"])
        upper = tl * (1 - u) + tr * (u - v) + br * v
        lower = tl * (1 - v) + bl * (v - u) + br * u
        col = np.where(u >= v, upper, lower)
    else:
        col = np.broadcast_to(colour_of(d.get("colour", 0xFFFFFF)), X.shape + (3,))
    return fx, fy, inside, tie, col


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
        fx, fy, inside, tie, col = place(d, X, Y)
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
        cls = np.where(tie, 2, np.where(inside, 1, cls)).astype(np.uint8)
    img = np.concatenate([np.clip(np.round(out), 0, 255).astype(np.uint8), cls[..., None]], axis=2)
    sys.stdout.buffer.write(img.tobytes())


if __name__ == "__main__":
    main()
