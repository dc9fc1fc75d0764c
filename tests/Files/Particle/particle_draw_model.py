#!/usr/bin/python3
"""The picture of a room frame holding instances and particle systems, as
numpy arrays: reads a scene (JSON on stdin) and writes the expected frame as
width x height RGB bytes on stdout.

Drawing order: the window is cleared to the room colour; then instances and
automatically drawn systems by depth, highest first, an instance before a
system of the same depth. A system draws its particles from the oldest to
the newest, or from the newest to the oldest when old_to_new is off:
  - a life below 1 ends the system's drawing; a particle of a missing type
    is skipped;
  - a sprite type draws frame image (animate off), image + age * frames //
    life (animate and stretch) or image + age (animate alone), modulo the
    frame count, with its origin at (x + system x, y + system y), scaled by
    scale * size;
  - otherwise a shape 0-13 draws the 64 x 64 pack entry shape + 1 as a quad
    centred on (trunc(x + system x), trunc(y + system y)) with half sizes
    32 * scale * size, turned by the angle (plus the direction when
    relative) when that is 0.01 degrees or more: a corner (dx, dy) goes to
    (px + dx cos a + dy sin a, py - dx sin a + dy cos a), u running 0 to 1
    from the left corners to the right ones and v from the top to the bottom.
Pixels are sampled at their centres (px + 0.5, py + 0.5) at the nearest
texel. A quad's colour is its texel times its vertex colour, the vertex
alpha being trunc(alpha * 255) (0 to 255); it is blended over the frame by
its alpha (normal) or added to it by its alpha (additive), and the frame is
rounded to 8 bits after every quad, as an 8-bit framebuffer keeps it.

Scene keys: width, height, colour [r, g, b]; page (PNG path of the sprite
page), frames (page rectangles [x, y, w, h] of the sprite's frames), origin
[x, y]; pack (path of the built-in texture pack: int32 count, then (size,
offset) pairs, then DDS images); instances (list of {x, y, xscale, yscale,
frame, depth}); types (list by id, null for a missing one, else {shape,
sprite (bool: draws the sprite), animate, stretch, xscale, yscale, additive,
relative}); systems (in id order: {depth, x, y, old_to_new, particles: list
of {type, age, life, x, y, direction, angle, size, colour, alpha, image}})."""
import io
import json
import math
import struct
import sys

import numpy as np
from PIL import Image


def pack_shapes(path):
    """RGBA arrays of pack entries 1 to 14 (shapes 0 to 13), decoded by PIL."""
    data = open(path, "rb").read()
    (count,) = struct.unpack_from("<i", data, 0)
    out = []
    for entry in range(1, 15):
        size, offset = struct.unpack_from("<ii", data, 4 + 8 * entry)
        img = Image.open(io.BytesIO(data[offset:offset + size]))
        out.append(np.asarray(img.convert("RGBA"), dtype=np.float64))
    assert count >= 15
    return out


def blend(frame, inside, texels, colour, alpha, additive):
    """Blends texels (N x 4) times the vertex colour over the frame pixels
    selected by inside."""
    rgb = np.array([colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF], dtype=np.float64)
    a_byte = max(0, min(255, math.trunc(alpha * 255))) if math.isfinite(alpha) else 0
    src = texels[:, :3] * rgb / 255.0
    a = (texels[:, 3] / 255.0 * a_byte / 255.0)[:, None]
    dst = frame[inside]
    out = dst + src * a if additive else src * a + dst * (1 - a)
    frame[inside] = np.floor(np.clip(out, 0, 255) + 0.5)


def sprite_quad(frame, cx, cy, page, rect, x0, y0, xs, ys, colour, alpha):
    """The page part rect with its top-left at (x0, y0), scaled by (xs, ys)."""
    px, py, w, h = rect
    u = np.floor((cx - x0) / xs).astype(np.int64)
    v = np.floor((cy - y0) / ys).astype(np.int64)
    inside = (u >= 0) & (u < w) & (v >= 0) & (v < h)
    if inside.any():
        blend(frame, inside, page[py + v[inside], px + u[inside]], colour, alpha, False)


def shape_quad(frame, cx, cy, tex, px, py, hx, hy, angle, colour, alpha, additive):
    """A 64 x 64 texture over the quad centred on (px, py), turned by angle
    degrees; a pixel maps back to the quad's own axes by the inverse turn."""
    X, Y = cx - px, cy - py
    if abs(angle) >= 0.01:
        a = math.radians(angle)
        c, s = math.cos(a), math.sin(a)
        dx, dy = X * c - Y * s, X * s + Y * c
    else:
        dx, dy = X, Y
    u = np.floor((dx + hx) / (2 * hx) * 64).astype(np.int64)
    v = np.floor((dy + hy) / (2 * hy) * 64).astype(np.int64)
    inside = (u >= 0) & (u < 64) & (v >= 0) & (v < 64)
    if inside.any():
        blend(frame, inside, tex[v[inside], u[inside]], colour, alpha, additive)


def f32(x):
    return float(np.float32(x))


def draw_system(frame, cx, cy, scene, shapes, page, system):
    particles = system["particles"]
    order = particles if system["old_to_new"] else particles[::-1]
    frames = scene["frames"]
    ox, oy = scene["origin"]
    for p in order:
        if p["life"] < 1:
            return
        t = scene["types"][p["type"]] if 0 <= p["type"] < len(scene["types"]) else None
        if t is None:
            continue
        angle = f32(p["angle"] + (p["direction"] if t["relative"] else 0))
        size = p["size"]
        x, y = f32(p["x"] + system["x"]), f32(p["y"] + system["y"])
        if t["sprite"]:
            n = len(frames)
            f = p["image"]
            if t["animate"]:
                f += p["age"] * n // p["life"] if t["stretch"] else p["age"]
            xs, ys = f32(t["xscale"] * size), f32(t["yscale"] * size)
            sprite_quad(frame, cx, cy, page, frames[f % n], x - ox * xs, y - oy * ys, xs, ys, p["colour"], p["alpha"])
            continue
        if not 0 <= t["shape"] <= 13:
            return
        hx, hy = f32(32 * t["xscale"] * size), f32(32 * t["yscale"] * size)
        shape_quad(frame, cx, cy, shapes[t["shape"]], math.trunc(x), math.trunc(y), hx, hy, angle, p["colour"],
                   p["alpha"], t["additive"])


def main():
    scene = json.load(sys.stdin)
    width, height = scene["width"], scene["height"]
    page = np.asarray(Image.open(scene["page"]).convert("RGBA"), dtype=np.float64)
    shapes = pack_shapes(scene["pack"])
    gy, gx = np.mgrid[0:height, 0:width].astype(np.float64)
    cx, cy = gx + 0.5, gy + 0.5
    frame = np.empty((height, width, 3), dtype=np.float64)
    frame[:] = scene["colour"]
    # Highest depth first; at equal depths the instance goes first.
    items = [(-i["depth"], 0, n, "i", i) for n, i in enumerate(scene["instances"])]
    items += [(-s["depth"], 1, n, "s", s) for n, s in enumerate(scene["systems"])]
    items.sort(key=lambda it: it[:3])
    ox, oy = scene["origin"]
    for _, _, _, kind, it in items:
        if kind == "i":
            xs, ys = it["xscale"], it["yscale"]
            rect = scene["frames"][it["frame"] % len(scene["frames"])]
            sprite_quad(frame, cx, cy, page, rect, it["x"] - ox * xs, it["y"] - oy * ys, xs, ys, 0xFFFFFF, 1.0)
        else:
            draw_system(frame, cx, cy, scene, shapes, page, it)
    sys.stdout.buffer.write(frame.astype(np.uint8).tobytes())


if __name__ == "__main__":
    main()
