#!/usr/bin/python3
"""Expected image of textured primitives drawn on a texture page entry, by
the sprite drawing oracle (tests/Files/Sprite/sprite_draw_oracle.py) with one
more placement rule:
  uv        an axis-aligned quad "quad" [X0, Y0, X1, Y1] whose corners carry
            the texture coordinates (u0, v0) at the top left and (u1, v1) at
            the bottom right ("uv"), u and v running over the entry's stored
            rectangle "rect" [x, y, crop width, crop height]: a pixel centre
            inside takes its u, v by linear interpolation, and frame pixel
            (u * crop width, v * crop height) is sampled (white, alpha 1).
The input and output are that oracle's; the other rules stay available."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Sprite"))
import sprite_draw_oracle as sprites  # noqa: E402

EDGE_TIE = sprites.EDGE_TIE
TEXEL_TIE = sprites.TEXEL_TIE
sprite_place = sprites.place


def place(d, X, Y):
    if d["op"] != "uv":
        return sprite_place(d, X, Y)
    cw, ch = d["rect"][2], d["rect"][3]
    x0, y0, x1, y1 = d["quad"]
    u0, v0, u1, v1 = d["uv"]
    qx, qy = (X - x0) / (x1 - x0), (Y - y0) / (y1 - y0)
    inside = (qx >= 0) & (qx < 1) & (qy >= 0) & (qy < 1)
    fx, fy = (u0 + qx * (u1 - u0)) * cw, (v0 + qy * (v1 - v0)) * ch
    near = (np.minimum(abs(X - x0), abs(X - x1)) < EDGE_TIE) & (Y > y0 - 1) & (Y < y1 + 1)
    near |= (np.minimum(abs(Y - y0), abs(Y - y1)) < EDGE_TIE) & (X > x0 - 1) & (X < x1 + 1)
    texel = lambda f: np.abs(f - np.round(f)) < TEXEL_TIE
    tie = near | (inside & (texel(fx) | texel(fy)))
    col = np.broadcast_to(sprites.colour_of(0xFFFFFF), X.shape + (3,))
    return fx, fy, inside, tie, col


sprites.place = place

if __name__ == "__main__":
    sprites.main()
