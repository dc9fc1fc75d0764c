#!/usr/bin/env python3
"""A numpy model of the device's 3D drawing: fixed-function lighting per
vertex, culling, depth test, flat or smooth shading, texturing and linear
table fog, rasterised the way the device rasterises.

Vertices go through world x view x projection (row vectors, D3D layout);
screen x = (x/w + 1) W/2, y = (1 - y/w) H/2, depth z/w; a pixel (x, y) is
sampled at the whole coordinates (x, y) and is inside a triangle when every
edge function is positive, or zero on a top or left edge. Lighting, as the
device does it while the lighting state is on: the normal through the
inverse transpose of world x view (not renormalised), lights taken to eye
space with the view; a directional light adds max(N.L, 0) x its colour, a
point light the same / (1 + d/range) within its range; the colour is
clamp(ambient + vertex colour x sum of the lights), with the vertex alpha.
Flat shading takes the first vertex of each strip triangle. Colours and
texture coordinates are interpolated perspective-correctly; textures are
point-sampled, wrapping or clamped. Fog: linear between start and end of the
eye depth, also interpolated perspective-correctly. Culling removes the
triangles that are counter-clockwise on the screen (odd strip triangles
counted with their first two vertices exchanged). Depth: less or equal.

stdin: JSON {"w", "h", "background": [r, g, b], "ambient": [r, g, b] (0..1),
"lights": [{"type": "directional", "direction": [x, y, z], "colour": [r, g, b]}
or {"type": "point", "position": [x, y, z], "range": r, "colour": [...]}],
"fog": null or {"start", "end", "colour": [r, g, b]}, "texture": null or
{"w", "h", "texels": [[r, g, b] rows]}, "draws": [{"kind", "vertices":
[[x, y, z, nx, ny, nz, argb, u, v]], "world", "view", "projection" (16 each),
"lit", "flat", "zenable", "zwrite", "cull", "textured", "wrap"}]}.
stdout: h lines of w pixels rrggbb, then h lines of w characters, 1 where the
pixel's sample lies within 1/64 pixel of a drawn triangle's edge (where the
device's snapped vertices may decide otherwise), else 0.
"""
import json
import sys

import numpy as np

EDGE = 1.0 / 64


def triangles(kind, n):
    """(i0, i1, i2, provoking, winding order) of each triangle."""
    out = []
    if kind == 4:
        for i in range(0, n - n % 3, 3):
            out.append(((i, i + 1, i + 2), i, (i, i + 1, i + 2)))
    elif kind == 5:
        for i in range(n - 2):
            wind = (i, i + 1, i + 2) if i % 2 == 0 else (i + 1, i, i + 2)
            out.append(((i, i + 1, i + 2), i, wind))
    elif kind == 6:
        for i in range(1, n - 1):
            out.append(((0, i, i + 1), i, (0, i, i + 1)))
    return out


def light_vertices(d, scene, pos, nrm, col):
    world = np.array(d["world"], dtype=np.float64).reshape(4, 4)
    view = np.array(d["view"], dtype=np.float64).reshape(4, 4)
    wv = world @ view
    hom = np.hstack([pos, np.ones((len(pos), 1))])
    eye = (hom @ wv)[:, :3]
    m3 = wv[:3, :3]
    try:
        inv = np.linalg.inv(m3)
    except np.linalg.LinAlgError:
        inv = np.zeros((3, 3))
    n = nrm @ inv.T  # column form: inv @ n
    total = np.zeros((len(pos), 3))
    for light in scene["lights"]:
        c = np.array(light["colour"], dtype=np.float64)
        if light["type"] == "directional":
            direction = np.array(light["direction"], dtype=np.float64) @ view[:3, :3]
            length = np.linalg.norm(direction)
            if length == 0:
                continue
            l = -direction / length
            total += np.maximum(n @ l, 0)[:, None] * c
        else:
            p = np.append(np.array(light["position"], dtype=np.float64), 1) @ view
            dv = p[:3] - eye
            dist = np.linalg.norm(dv, axis=1)
            rng = light["range"]
            a1 = 1.0 / rng if rng > 0 else 0.0
            ok = (dist <= rng) & (dist > 0)
            safe = np.where(dist > 0, dist, 1)
            ndl = np.maximum(np.sum(n * dv, axis=1) / safe, 0)
            total += np.where(ok, ndl / (1 + a1 * dist), 0)[:, None] * c
    amb = np.array(scene["ambient"], dtype=np.float64)
    rgb = np.clip(amb + col[:, :3] * total, 0, 1)
    return np.hstack([rgb, col[:, 3:4]]), eye


def main():
    scene = json.load(sys.stdin)
    w, h = scene["w"], scene["h"]
    frame = np.zeros((h, w, 3), dtype=np.float64)
    frame[:, :] = np.array(scene["background"], dtype=np.float64) / 255
    depth = np.ones((h, w))
    edge = np.zeros((h, w), dtype=bool)
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    tex = scene.get("texture")
    texels = np.array(tex["texels"], dtype=np.float64) / 255 if tex else None
    fog = scene.get("fog")
    for d in scene["draws"]:
        v = np.array(d["vertices"], dtype=np.float64)
        if len(v) == 0:
            continue
        pos, nrm = v[:, 0:3], v[:, 3:6]
        argb = v[:, 6].astype(np.int64)
        col = np.stack([(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, (argb >> 24) & 255], axis=1) / 255.0
        if d["lit"]:
            col, eye = light_vertices(d, scene, pos, nrm, col)
        world = np.array(d["world"], dtype=np.float64).reshape(4, 4)
        view = np.array(d["view"], dtype=np.float64).reshape(4, 4)
        proj = np.array(d["projection"], dtype=np.float64).reshape(4, 4)
        hom = np.hstack([pos, np.ones((len(pos), 1))])
        eye = (hom @ world @ view)[:, :3]
        clip = hom @ world @ view @ proj
        cw = clip[:, 3]
        sx = (clip[:, 0] / cw + 1) * w / 2
        sy = (1 - clip[:, 1] / cw) * h / 2
        sz = clip[:, 2] / cw
        for idx, provoking, wind in triangles(d["kind"], len(v)):
            a, b, c = wind
            area = (sx[b] - sx[a]) * (sy[c] - sy[a]) - (sy[b] - sy[a]) * (sx[c] - sx[a])
            if area == 0:
                continue
            if d["cull"] and area < 0:
                continue
            order = list(idx)
            p = [(sx[i], sy[i]) for i in order]
            ar = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0])
            if ar < 0:
                order[1], order[2] = order[2], order[1]
                p[1], p[2] = p[2], p[1]
                ar = -ar
            # The triangle's bounding box (one pixel more for the edge mask).
            bx0 = max(int(np.floor(min(q[0] for q in p))) - 1, 0)
            bx1 = min(int(np.ceil(max(q[0] for q in p))) + 2, w)
            by0 = max(int(np.floor(min(q[1] for q in p))) - 1, 0)
            by1 = min(int(np.ceil(max(q[1] for q in p))) + 2, h)
            if bx0 >= bx1 or by0 >= by1:
                continue
            X, Y = xs[by0:by1, bx0:bx1], ys[by0:by1, bx0:bx1]
            inside = np.ones(X.shape, dtype=bool)
            near = np.zeros(X.shape, dtype=bool)
            e = []
            for k in range(3):
                p0, p1 = p[k], p[(k + 1) % 3]
                dx, dy = p1[0] - p0[0], p1[1] - p0[1]
                f = dx * (Y - p0[1]) - dy * (X - p0[0])
                top_left = dy < 0 or (dy == 0 and dx > 0)
                inside &= (f > 0) | ((f == 0) & top_left)
                near |= np.abs(f) <= EDGE * np.hypot(dx, dy)
                e.append(f)
            edge[by0:by1, bx0:bx1] |= near
            if not inside.any():
                continue
            # e[k] is the edge from vertex k to k+1: the weight of vertex k+2.
            bary = [e[1] / ar, e[2] / ar, e[0] / ar]
            z = sum(bary[k] * sz[order[k]] for k in range(3))
            dbox = depth[by0:by1, bx0:bx1]
            passed = inside & (z <= dbox) if d["zenable"] else inside
            if not passed.any():
                continue
            # Perspective-correct weights.
            pw = [bary[k] / cw[order[k]] for k in range(3)]
            s = pw[0] + pw[1] + pw[2]
            pw = [x / s for x in pw]
            if d["flat"]:
                colour = np.broadcast_to(col[provoking][:3], X.shape + (3,)).copy()
            else:
                colour = sum(pw[k][:, :, None] * col[order[k]][:3] for k in range(3))
            if d["textured"] and texels is not None:
                u = sum(pw[k] * v[order[k], 7] for k in range(3))
                t = sum(pw[k] * v[order[k], 8] for k in range(3))
                ui = np.floor(u * tex["w"]).astype(np.int64)
                vi = np.floor(t * tex["h"]).astype(np.int64)
                if d["wrap"]:
                    ui, vi = ui % tex["w"], vi % tex["h"]
                else:
                    ui, vi = np.clip(ui, 0, tex["w"] - 1), np.clip(vi, 0, tex["h"] - 1)
                colour = colour * texels[vi, ui]
            if fog:
                ez = sum(pw[k] * eye[order[k], 2] for k in range(3))
                f = np.clip((fog["end"] - ez) / (fog["end"] - fog["start"]), 0, 1)[:, :, None]
                fc = np.array(fog["colour"], dtype=np.float64) / 255
                colour = fc + (colour - fc) * f
            fbox = frame[by0:by1, bx0:bx1]
            fbox[passed] = colour[passed]
            if d["zwrite"] and d["zenable"]:
                dbox[passed] = z[passed]
    out = np.clip(np.floor(frame * 255 + 0.5), 0, 255).astype(np.int64)
    for row in out:
        print("".join("%02x%02x%02x" % tuple(px) for px in row))
    for row in edge:
        print("".join("1" if x else "0" for x in row))


if __name__ == "__main__":
    main()
