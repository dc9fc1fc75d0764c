#!/usr/bin/env python3
"""The room renderer's picture of a frame, as numpy arrays: reads a scene
(JSON on stdin, a texture page PNG it names) and writes the expected frame as
width x height RGB bytes on stdout.

The model is the renderer's drawing order written out independently:
  for each visible view: clear its port to the room colour; then the
  backgrounds that are not foregrounds in slot order (tiled from their
  position over the view area); then instances, tiles and particle systems by
  depth, highest first (the instance list is ascending by depth and is walked
  from its tail; at equal depths an instance goes before a tile); then the
  foregrounds.
Quads are axis-aligned and sampled at the nearest texel (no interpolation);
a window pixel (px, py) of a port samples the room at its centre,
  x = view x + (px + 0.5 - port x) * view width / port width.
Textures are opaque, so a later quad replaces an earlier one.

Scene keys: width, height, colour [r, g, b], page (PNG path), views (list of
{view: [x, y, w, h], port: [x, y, w, h]}), backgrounds (list of {rect: page
[x, y, w, h], x, y, htiled, vtiled, foreground}), instances (list of {rect,
origin: [x, y], x, y, xscale, yscale, depth}, in the room's creation order),
tiles (list of {rect: page part [x, y, w, h], x, y, depth})."""
import json
import sys

import numpy as np
from PIL import Image


def quad(frame, rx, ry, page, rect, x0, y0, xs, ys):
    """Paints the page part rect placed with its top-left at (x0, y0) and
    scaled by (xs, ys) wherever the sample points (rx, ry) fall inside."""
    px, py, w, h = rect
    u = np.floor((rx - x0) / xs).astype(np.int64)
    v = np.floor((ry - y0) / ys).astype(np.int64)
    inside = (u >= 0) & (u < w) & (v >= 0) & (v < h)
    if not inside.any():
        return
    texels = page[py + np.clip(v, 0, h - 1), px + np.clip(u, 0, w - 1)]
    frame[inside] = texels[inside]


def tiled(frame, rx, ry, page, b, area):
    """A background tiled from (x, y) over the view area, per axis."""
    _, _, w, h = b["rect"]
    left, top, aw, ah = area
    xs = [b["x"]]
    ys = [b["y"]]
    if b["htiled"]:
        first = b["x"] - w * np.ceil((b["x"] - left) / w)
        xs = list(np.arange(first, left + aw + w, w))
    if b["vtiled"]:
        first = b["y"] - h * np.ceil((b["y"] - top) / h)
        ys = list(np.arange(first, top + ah + h, h))
    for ty in ys:
        for tx in xs:
            quad(frame, rx, ry, page, b["rect"], tx, ty, 1, 1)


def main():
    scene = json.load(sys.stdin)
    width, height = scene["width"], scene["height"]
    page = np.asarray(Image.open(scene["page"]).convert("RGB"), dtype=np.uint8)
    out = np.zeros((height, width, 3), dtype=np.uint8)
    # Highest depth first; instances are walked from the list's tail, so of
    # equal depths the one created later comes first; instances before tiles.
    items = [("i", -n, inst) for n, inst in enumerate(scene["instances"])]
    items += [("t", n, t) for n, t in enumerate(scene["tiles"])]
    items.sort(key=lambda it: (-it[2]["depth"], 0 if it[0] == "i" else 1, it[1]))
    for view in scene["views"]:
        vx, vy, vw, vh = view["view"]
        qx, qy, qw, qh = view["port"]
        gy, gx = np.mgrid[0:qh, 0:qw].astype(np.float64)
        rx = vx + (gx + 0.5) * vw / qw
        ry = vy + (gy + 0.5) * vh / qh
        frame = np.empty((qh, qw, 3), dtype=np.uint8)
        frame[:] = scene["colour"]
        area = (vx, vy, vw, vh)
        for b in scene["backgrounds"]:
            if not b["foreground"]:
                tiled(frame, rx, ry, page, b, area)
        for kind, _, it in items:
            if kind == "i":
                ox, oy = it["origin"]
                quad(frame, rx, ry, page, it["rect"], it["x"] - ox * it["xscale"], it["y"] - oy * it["yscale"],
                     it["xscale"], it["yscale"])
            else:
                quad(frame, rx, ry, page, it["rect"], it["x"], it["y"], 1, 1)
        for b in scene["backgrounds"]:
            if b["foreground"]:
                tiled(frame, rx, ry, page, b, area)
        out[qy:qy + qh, qx:qx + qw] = frame
    sys.stdout.buffer.write(out.tobytes())


if __name__ == "__main__":
    main()
