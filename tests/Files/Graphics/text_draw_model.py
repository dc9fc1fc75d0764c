#!/usr/bin/python3
"""Float32 model of text drawn with a box font (the default font's kind):
lines split at "#", the line step (sin, cos) * yscale * separation, the
vertical alignment along it, the horizontal alignment d = -width * xscale
(* 0.5 centred) placed at (x + d cos, y - d sin), the pen stepping
advance * xscale along (cos, -sin) at any angle, and each glyph's corners
  TL (gx - b, gy - b)          TR (gx + W c - b, gy - W s - b)
  BR (gx + W c + H s + b, gy - W s + H c + b)   BL (gx + H s + b, gy + H c + b)
(axis-aligned below |angle| 0.001), with texture coordinates from the box
grown by the border b, over a 256 x 128 sheet. Colour forms: corners merged
per channel (round half to even of a (1 - t) + b t in single precision) at
t = p / T, p the advances before the glyph and T the line's width.

Reads JSON on stdin: {"boxes": [[code, x, y, w, h], ...], "border": b,
"line_height": n, "draws": [{"text", "x", "y", "sep", "xscale", "yscale",
"angle", "halign", "valign", "colours": [c1, c2, c3, c4] or absent}]}.
Prints one line per vertex: "x y u v" (as %.9g) or, with colours,
"x y u v colour" (a script colour 0xBBGGRR in decimal), six per glyph in
the order TL, TR, BR, BR, BL, TL."""
import json
import math
import sys

import numpy as np

f = np.float32


def merge(c1, c2, t):
    out = 0
    for shift in (0, 8, 16):
        a, b = f((c1 >> shift) & 0xFF), f((c2 >> shift) & 0xFF)
        v = a * (f(1) - t) + b * t
        out |= (int(np.rint(v)) & 0xFF) << shift
    return out


def main():
    job = json.load(sys.stdin)
    boxes = {c: (x, y, w, h) for c, x, y, w, h in job["boxes"]}
    b = f(job["border"])
    us, vs = f(1) / f(256), f(1) / f(128)
    out = []
    for d in job["draws"]:
        lines = d["text"].split("#")
        sep = d["sep"] if d["sep"] >= 0 else job["line_height"]
        xs, ys, angle = f(d["xscale"]), f(d["yscale"]), f(d["angle"])
        theta = angle * f(3.1415927) / f(180)
        s, c = f(math.sin(float(theta))), f(math.cos(float(theta)))
        ax, ay = s * ys * f(sep), c * ys * f(sep)
        x, y = f(d["x"]), f(d["y"])
        n = f(len(lines))
        if d["valign"] == 1:
            x, y = x - n * ax * f(0.5), y - n * ay * f(0.5)
        elif d["valign"] == 2:
            x, y = x - n * ax, y - n * ay
        # The glyphs' own rotation uses the font's factor pi / 180.
        ga = angle * (f(3.1415927) / f(180))
        gs, gc = f(math.sin(float(ga))), f(math.cos(float(ga)))
        rotated = abs(float(angle)) >= 0.001
        for line in lines:
            glyphs = [boxes[ord(ch)] for ch in line if ord(ch) in boxes]
            width = sum(g[2] for g in glyphs)
            if glyphs:
                dd = f(0)
                if d["halign"] == 1:
                    dd = f(-width) * xs * f(0.5)
                elif d["halign"] == 2:
                    dd = f(-width) * xs
                px, py = x + dd * c, y - dd * s
                p = 0
                for gxp, gyp, gw, gh in glyphs:
                    W, H = f(gw) * xs, f(gh) * ys
                    if rotated:
                        gx, gy = px, py  # offset 0
                        tl = (gx - b, gy - b)
                        tr = (gx + W * gc - b, gy - W * gs - b)
                        br = (gx + W * gc + H * gs + b, gy - W * gs + H * gc + b)
                        bl = (gx + H * gs + b, gy + H * gc + b)
                    else:
                        gx = px
                        tl, tr = (gx - b, py - b), (gx + W + b, py - b)
                        br, bl = (gx + W + b, py + H + b), (gx - b, py + H + b)
                    u0, u1 = (f(gxp) - b) * us, (f(gxp) + f(gw) + b) * us
                    v0, v1 = (f(gyp) - b) * vs, (f(gyp) + f(gh) + b) * vs
                    corners = [(tl, u0, v0), (tr, u1, v0), (br, u1, v1), (br, u1, v1), (bl, u0, v1), (tl, u0, v0)]
                    cols = None
                    if "colours" in d:
                        c1, c2, c3, c4 = d["colours"]
                        T = f(width)
                        t0 = f(p) / T if width else f(0)
                        t1 = f(p + gw) / T if width else f(0)
                        ctl, ctr = merge(c1, c2, t0), merge(c1, c2, t1)
                        cbr, cbl = merge(c4, c3, t1), merge(c4, c3, t0)
                        cols = [ctl, ctr, cbr, cbr, cbl, ctl]
                    for i, ((vx, vy), u, v) in enumerate(corners):
                        if cols is None:
                            out.append("%.9g %.9g %.9g %.9g" % (vx, vy, u, v))
                        else:
                            out.append("%.9g %.9g %.9g %.9g %d" % (vx, vy, u, v, cols[i]))
                    # The pen steps along the angle even where the corners
                    # are drawn axis-aligned.
                    adv = f(gw) * xs
                    px, py = px + adv * gc, py - adv * gs
                    p += gw
            x, y = x + ax, y + ay
    print("\n".join(out))


if __name__ == "__main__":
    main()
