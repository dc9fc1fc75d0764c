#!/usr/bin/python3
"""Vector sprite data written with struct from the layout table, and what
loading and drawing it must give, computed here independently.

  sprite_vector_oracle.py parse OUT
      OUT/<name>.zzs for each case of CASES and OUT/parse.txt, one line a
      case: name width height left top right bottom xorig yorig precise
      frames cull items pieces fringe_edges masks; with masks OUT/<name>.mask
      (numpy decode of the runs, mask after mask).
  sprite_vector_oracle.py gradient OUT
      OUT/gradient.txt: per random stop list one line "n r0 c0 r1 c1 ..."
      (colours 0xAARRGGBB) then one line of the 256 colours at 0..255.
  sprite_vector_oracle.py bitmaps OUT
      per bitmap type t a file OUT/bitmap<t>.zzs holding one bitmap item and
      one shape filled with it, and OUT/bitmap<t>.rgba, the pixels PIL and
      numpy decode (R, G, B, A), with OUT/bitmaps.txt "t width height".
  sprite_vector_oracle.py draw OUT
      OUT/scene.zzs (solid, linear, radial and bitmap fills, a line, a clip
      layer) and OUT/scene.json, the model of the triangles a frame emits.
  sprite_vector_oracle.py raster OUT W H
      OUT/frame0.raw and OUT/frame1.raw (anti-aliasing off and on): the scene
      of "draw" rasterised by numpy over the background, R, G, B and a class
      per pixel (0 background, 1 drawn, 2 a tie not compared).
  sprite_vector_oracle.py damaged OUT
      OUT/damaged<n>.zzs, each a good file with one count or index broken,
      and OUT/damaged.txt naming them.
"""
import io
import json
import os
import random
import struct
import sys
import zlib

import numpy as np
from PIL import Image


def w(*vals):
    return b"".join(struct.pack("<i", v) for v in vals)


def f(*vals):
    return b"".join(struct.pack("<f", v) for v in vals)


def rgba(c):
    return bytes(c)


def pad4(b):
    return b + b"\0" * (-len(b) % 4)


# ---------------------------------------------------------------- writer

def fill_solid(c):
    return w(1) + rgba(c)


def fill_gradient(kind, m, stops):
    out = w(2, kind) + f(*m) + w(0, 0, 0) + w(len(stops))
    for ratio, c in stops:
        out += w(ratio) + rgba(c)
    return out


def fill_bitmap(kind, bid, m):
    return w(3, kind, bid) + f(*m) + w(0, 0, 0)


def piece(version, fill, line, fv=(), pairs=(), ft=(), lv=(), lt=(), fe=(), fo=(), le=(), lo=()):
    counts = [len(fv), len(pairs), len(ft), len(lv), len(lt)]
    if version >= 5:
        counts += [len(fe), len(fo)]
    if version >= 6:
        counts += [len(le), len(lo)]
    out = w(0x5A5A, fill, line, *counts)
    for x, y in fv:
        out += f(x, y)
    for a, b in pairs:
        out += w(a, b)
    for t in ft:
        out += w(*t)
    for x, y in lv:
        out += f(x, y)
    for t in lt:
        out += w(*t)
    if version >= 5:
        for e in fe:
            out += w(*e)
        for x, y in fo:
            out += f(x, y)
    if version >= 6:
        for e in le:
            out += w(*e)
        for x, y in lo:
            out += f(x, y)
    return out


def shape(sid, bounds, subshapes):
    out = w(1, sid) + f(*bounds) + w(len(subshapes))
    for fills, lines, pieces in subshapes:
        out += w(len(fills), len(lines), len(pieces))
        out += b"".join(fills)
        out += b"".join(rgba(c) for c in lines)
        out += b"".join(pieces)
    return out


def bitmap(bid, btype, width, height, b1=b"", b2=b"", b3=b""):
    return w(2, bid, btype, width, height, len(b1), len(b2), len(b3)) + pad4(b1 + b2 + b3)


def display(item, depth, clip=0, visible=1, mult=(256, 256, 256, 256), add=(0, 0, 0, 0), bounds=(0, 0, 0, 0),
            m=(1, 0, 0, 0, 1, 0)):
    return w(visible, item, depth, clip, *mult, *add) + f(*bounds) + f(*m) + w(0, 0, 0)


def vector_file(version, items, frames, bounds, tables=b"", masks=(), mwidth=0, mheight=0):
    if version == 4:
        out = w(len(tables))
    else:
        out = struct.pack("<I", 0x80000000 | len(tables)) + w(version)
    out += pad4(tables)
    out += w(len(items)) + b"".join(items)
    out += w(0, len(frames)) + f(*bounds) + w(len(masks), mwidth, mheight)
    for fb, disp in frames:
        out += w(len(disp)) + f(*fb) + b"".join(disp)
    for runs in masks:
        out += w(len(runs)) + pad4(bytes(runs))
    return out


# ---------------------------------------------------------------- parse

SQUARE = [(0, 0), (400, 0), (400, 400), (0, 400)]
SQUARE_TRIS = [(0, 1, 2), (0, 2, 3)]
SQUARE_EDGES = [(0, 1), (1, 2), (2, 3), (3, 0)]
SQUARE_OFFSETS = [(-1, -1), (1, -1), (1, 1), (-1, 1)]


def square_shape(version, sid=1, colour=(255, 0, 0, 255)):
    p = piece(version, 0, 0, fv=SQUARE, pairs=[(0, 1)], ft=SQUARE_TRIS, lv=SQUARE, lt=SQUARE_TRIS,
              fe=SQUARE_EDGES, fo=SQUARE_OFFSETS, le=SQUARE_EDGES[:2], lo=SQUARE_OFFSETS)
    return shape(sid, (0, 0, 400, 400), [([fill_solid(colour)], [(0, 0, 255, 255)], [p, p])])


def runs_for(mask):
    """Encodes a flat 0/1 mask as runs of at most 128."""
    out = []
    i = 0
    while i < len(mask):
        v = mask[i]
        n = 1
        while i + n < len(mask) and mask[i + n] == v and n < 128:
            n += 1
        out.append((v << 7) | (n - 1))
        i += n
    return out


def decode_runs(runs, size):
    arr = np.zeros(size, np.uint8)
    at = 0
    for b in runs:
        n = (b & 0x7F) + 1
        arr[at:min(size, at + n)] = b >> 7
        at += n
        if at >= size:
            break
    return arr


def parse_cases():
    rng = random.Random(55)
    cases = []
    frames2 = [((0, 400, 0, 400), [display(0, 1)]), ((0, 400, 0, 400), [display(0, 1), display(0, 2)])]
    # version 4: 12 bytes of tables; no fringe counts.
    cases.append(("v4", vector_file(4, [square_shape(4)], frames2, (-100, 1230, 40, 810), tables=bytes(range(12))),
                  dict(masks=None)))
    cases.append(("v5", vector_file(5, [square_shape(5)], frames2, (20, 1000, 60, 600)), dict(masks=None)))
    cases.append(("v6", vector_file(6, [square_shape(6)], frames2, (0, 640, 0, 480), tables=b"\x01\x02\x03\x04\x05"),
                  dict(masks=None)))
    mw, mh = 13, 7
    m1 = [rng.randint(0, 1) for _ in range(mw * mh)]
    m2 = [1] * (mw * mh)
    r1 = runs_for(m1)
    r2 = runs_for(m2) + [0x85, 0x85]  # runs past the end stop there
    r3 = [0xFF]  # shorter than the mask: the rest stays 0
    cases.append(("masked", vector_file(6, [square_shape(6)], frames2, (-20, 300, -40, 140), masks=[r1, r2, r3],
                                        mwidth=mw, mheight=mh), dict(masks=[r1, r2, r3], mw=mw, mh=mh)))
    return cases


def do_parse(out):
    lines = []
    for name, data, info in parse_cases():
        open(os.path.join(out, name + ".zzs"), "wb").write(data)
        # Read the header back with struct from where the writer put it.
        hb = header_of(data)
        left, right, top, bottom = [struct.unpack("<f", struct.pack("<f", v * 0.05))[0] for v in hb]
        trunc = lambda v: int(v)
        masks = info["masks"]
        if masks:
            width, height, precise = info["mw"], info["mh"], 1
            with open(os.path.join(out, name + ".mask"), "wb") as fo:
                for r in masks:
                    fo.write(decode_runs(r, width * height).tobytes())
        else:
            width, height, precise = trunc(right), trunc(bottom), 0
        box = [trunc(left), trunc(top), trunc(right), trunc(bottom)]
        xo, yo = 7, 5
        corners = [(box[0], box[1]), (box[2], box[1]), (box[0], box[3]), (box[2], box[3])]
        cull = int(max(np.float32(np.sqrt(np.float32((x - xo) ** 2 + (y - yo) ** 2))) for x, y in corners))
        version = 4 if name == "v4" else 5 if name == "v5" else 6
        fringe = {4: 0, 5: 4, 6: 6}[version]
        lines.append(f"{name} {width} {height} {box[0]} {box[1]} {box[2]} {box[3]} {xo} {yo} {precise} 2 {cull} "
                     f"1 2 {fringe} {len(masks) if masks else 0}")
    open(os.path.join(out, "parse.txt"), "w").write("\n".join(lines) + "\n")


def header_of(data):
    """The header bounds, found by walking the file as the table says."""
    at = 0
    (h,) = struct.unpack_from("<I", data, at)
    at += 4
    version = 4
    if h & 0x80000000:
        h &= 0x7FFFFFFF
        (version,) = struct.unpack_from("<i", data, at)
        at += 4
    at += (h + 3) & ~3
    (n,) = struct.unpack_from("<i", data, at)
    at += 4
    for _ in range(n):
        kind, _id = struct.unpack_from("<ii", data, at)
        at += 8
        if kind == 1:
            at += 16
            (s,) = struct.unpack_from("<i", data, at)
            at += 4
            for _ in range(s):
                nf, nl, np_ = struct.unpack_from("<iii", data, at)
                at += 12
                for _ in range(nf):
                    (t,) = struct.unpack_from("<i", data, at)
                    at += 4
                    if t == 1:
                        at += 4
                    elif t == 2:
                        at += 4 + 24 + 12
                        (g,) = struct.unpack_from("<i", data, at)
                        at += 4 + 8 * g
                    elif t == 3:
                        at += 8 + 24 + 12
                at += 4 * nl
                ncount = 5 + (2 if version >= 5 else 0) + (2 if version >= 6 else 0)
                for _ in range(np_):
                    c = struct.unpack_from("<" + "i" * ncount, data, at + 12)
                    at += 12 + 4 * ncount
                    sizes = [8, 8, 12, 8, 12, 8, 8, 8, 8]
                    at += sum(a * b for a, b in zip(c, sizes))
        elif kind == 2:
            l1, l2, l3 = struct.unpack_from("<iii", data, at + 12)
            at += 24 + ((l1 + l2 + l3 + 3) & ~3)
    return struct.unpack_from("<ffff", data, at + 8)


# ---------------------------------------------------------------- gradients

def colour_at(stops, p):
    p = max(0, min(255, p))
    if p < stops[0][0]:
        return stops[0][1]
    i = 1
    while i < len(stops) and stops[i][0] < p:
        i += 1
    if i >= len(stops):
        return stops[-1][1]
    (ra, ca), (rb, cb) = stops[i - 1], stops[i]
    d = 0 if ra == rb else (p - ra) * 256 // (rb - ra)
    out = 0
    for s in (0, 8, 16, 24):
        a, b = (ca >> s) & 0xFF, (cb >> s) & 0xFF
        out |= (((a * (256 - d)) >> 8) + (d * b // 256) & 0xFF) << s
    return out


def do_gradient(out):
    rng = random.Random(5104)
    lists = [[(0, 0xFF000000), (255, 0xFFFFFFFF)], [(0, 0x80FF0000), (128, 0xFF00FF00), (128, 0x400000FF),
                                                   (255, 0x00FFFFFF)]]
    for _ in range(8):
        n = rng.randint(1, 6)
        ratios = sorted(rng.randint(0, 255) for _ in range(n))
        lists.append([(r, rng.getrandbits(32)) for r in ratios])
    with open(os.path.join(out, "gradient.txt"), "w") as fo:
        for stops in lists:
            fo.write(str(len(stops)) + " " + " ".join(f"{r} {c}" for r, c in stops) + "\n")
            fo.write(" ".join(str(colour_at(stops, p)) for p in range(256)) + "\n")


# ---------------------------------------------------------------- bitmaps

def test_image(width, height, alpha=True):
    yy, xx = np.mgrid[0:height, 0:width]
    px = np.zeros((height, width, 4), np.uint8)
    px[..., 0] = (xx * 255 // max(1, width - 1)).astype(np.uint8)
    px[..., 1] = (yy * 255 // max(1, height - 1)).astype(np.uint8)
    px[..., 2] = ((xx + yy) * 7 % 256).astype(np.uint8)
    px[..., 3] = ((xx * 37 + yy * 11) % 256).astype(np.uint8) if alpha else 255
    return px


def jpeg_bytes(px):
    buf = io.BytesIO()
    Image.fromarray(px[..., :3], "RGB").save(buf, "JPEG", quality=95)
    return buf.getvalue()


def split_tables(jpg):
    """The JPEG cut before its first start-of-frame marker: the tables, then
    the rest."""
    at = 2
    while at < len(jpg):
        assert jpg[at] == 0xFF
        marker = jpg[at + 1]
        (length,) = struct.unpack(">H", jpg[at + 2:at + 4])
        if marker in (0xC0, 0xC1, 0xC2):
            return jpg[:at], jpg[at:]
        at += 2 + length
    raise ValueError("no frame")


def decoded(data):
    return np.array(Image.open(io.BytesIO(data)).convert("RGBA"))


def bitmap_cases():
    W, H = 11, 6
    px = test_image(W, H)
    jpg = jpeg_bytes(px)
    tables, rest = split_tables(jpg)
    cases = []
    jpix = decoded(jpg)
    cases.append((0, W, H, dict(b1=rest), tables, jpix))
    cases.append((1, W, H, dict(b1=jpg), b"", jpix))
    a = px[..., 3].copy()
    j2 = jpix.copy()
    j2[..., 3] = a
    cases.append((2, W, H, dict(b1=jpg, b2=zlib.compress(a.tobytes())), b"", j2))
    buf = io.BytesIO()
    Image.fromarray(px, "RGBA").save(buf, "PNG")
    cases.append((3, W, H, dict(b1=buf.getvalue()), b"", decoded(buf.getvalue())))
    pal = Image.fromarray(px[..., :3], "RGB").quantize(colors=16)
    buf = io.BytesIO()
    pal.save(buf, "GIF")
    cases.append((4, W, H, dict(b1=buf.getvalue()), b"", decoded(buf.getvalue())))
    # Palette images: 8-bit indices in rows padded to 4, a palette of RGBA;
    # indices beyond the palette are transparent.
    rng = np.random.default_rng(8)
    palette = rng.integers(0, 256, (20, 4), dtype=np.uint8)
    idx = rng.integers(0, 24, (H, W), dtype=np.uint8)
    rows = b"".join(pad4(idx[y].tobytes()) for y in range(H))
    want = np.zeros((H, W, 4), np.uint8)
    inside = idx < 20
    want[inside] = palette[idx[inside]]
    for t in (5, 8):
        cases.append((t, W, H, dict(b1=rows, b3=palette.tobytes()), b"", want))
    for t in (6, 7, 9):
        cases.append((t, W, H, dict(b1=px.tobytes()), b"", px))
    return cases


def do_bitmaps(out):
    lines = []
    for t, W, H, blocks, tables, want in bitmap_cases():
        item = bitmap(9, t, W, H, blocks.get("b1", b""), blocks.get("b2", b""), blocks.get("b3", b""))
        sq = piece(6, 0, -1, fv=SQUARE, ft=SQUARE_TRIS)
        sh = shape(1, (0, 0, 400, 400), [([fill_bitmap(1, 9, (20, 0, 0, 0, 20, 0))], [], [sq])])
        data = vector_file(6, [item, sh], [((0, 400, 0, 400), [display(1, 1)])], (0, 400, 0, 400), tables=tables)
        open(os.path.join(out, f"bitmap{t}.zzs"), "wb").write(data)
        open(os.path.join(out, f"bitmap{t}.rgba"), "wb").write(want.astype(np.uint8).tobytes())
        lines.append(f"{t} {want.shape[1]} {want.shape[0]}")
    open(os.path.join(out, "bitmaps.txt"), "w").write("\n".join(lines) + "\n")


# ---------------------------------------------------------------- draw

# The gradient square (-16384..16384) over the 600-twip squares, and the
# 4 x 4 bitmap over them.
GRAD_M = (32768 / 600, 0, -16384, 0, 32768 / 600, -16384)
BMP_M = (1 / 150, 0, 0, 0, 1 / 150, 0)


def ring_square(x0, y0, size):
    return [(x0, y0), (x0 + size, y0), (x0 + size, y0 + size), (x0, y0 + size)]


def scene_items():
    """Shapes in twips: 0 solid red square with fringes and a blue line; 1 a
    linear gradient square; 2 a radial gradient square; 3 a bitmap (4x4 RGBA
    direct pixels); 4 a bitmap-filled square; 5 the clip shape (a triangle)."""
    v = 6
    red = piece(v, 0, 0, fv=ring_square(0, 0, 600), ft=SQUARE_TRIS, lv=ring_square(0, 620, 600)[:4],
                lt=SQUARE_TRIS, fe=SQUARE_EDGES, fo=SQUARE_OFFSETS)
    solid = shape(1, (0, 0, 600, 600), [([fill_solid((230, 40, 30, 255))], [(20, 60, 240, 255)], [red])])
    lin = shape(2, (0, 0, 600, 600), [([fill_gradient(0, GRAD_M,
                                                      [(0, (255, 255, 0, 255)), (255, (0, 128, 255, 255))])],
                                       [], [piece(v, 0, -1, fv=ring_square(0, 0, 600), ft=SQUARE_TRIS)])])
    rad = shape(3, (0, 0, 600, 600), [([fill_gradient(1, GRAD_M,
                                                      [(0, (255, 255, 255, 255)), (255, (120, 0, 160, 255))])],
                                       [], [piece(v, 0, -1, fv=ring_square(0, 0, 600), ft=SQUARE_TRIS)])])
    bpx = np.array([[[255 * ((x + y) % 2), 80 * x, 60 * y, 255] for x in range(4)] for y in range(4)], np.uint8)
    bmp = bitmap(77, 6, 4, 4, bpx.tobytes())
    bfill = shape(5, (0, 0, 600, 600), [([fill_bitmap(1, 77, BMP_M)], [],
                                         [piece(v, 0, -1, fv=ring_square(0, 0, 600), ft=SQUARE_TRIS)])])
    clip = shape(6, (0, 0, 900, 900), [([fill_solid((0, 0, 0, 255))], [],
                                        [piece(v, 0, -1, fv=[(0, 0), (900, 0), (0, 900)], ft=[(0, 1, 2)])])])
    return [solid, lin, rad, bmp, bfill, clip], bpx


def scene_display():
    return [
        display(0, 1, m=(1, 0, 0, 0, 1, 0)),
        display(1, 2, m=(1, 0, 800, 0, 1, 0), mult=(256, 200, 256, 256), add=(10, 0, 0, 0)),
        display(5, 3, clip=5, m=(1, 0, 1600, 0, 1, 0)),
        display(2, 4, m=(1, 0, 1600, 0, 1, 0)),
        display(4, 5, m=(1, 0, 1600, 0, 1, 800)),
        display(4, 6, m=(1, 0, 0, 0, 1, 1400)),
    ]


# The drawing call of the draw tests: frame 0 with origin (10, 8), at (100, 90)
# scaled 1.5 x 0.75, turned 30 degrees, colour 0xC0FFFF (B, G, R), alpha 0.8.
CALL = dict(xorig=10, yorig=8, x=100, y=90, xscale=1.5, yscale=0.75, angle=30, colour=0xC0FFFF, alpha=0.8)


def sprite_matrix(c):
    """Row-vector 3x3 affine: translate, scale, rotate, translate."""
    def t(x, y):
        return np.array([[1, 0, 0], [0, 1, 0], [x, y, 1]], np.float64)

    a = np.float32(c["angle"]) * np.float32(3.1415927) / np.float32(180)
    cs, sn = float(np.cos(a)), float(np.sin(a))
    rot = np.array([[cs, -sn, 0], [sn, cs, 0], [0, 0, 1]], np.float64)
    sc = np.array([[0.05 * c["xscale"], 0, 0], [0, 0.05 * c["yscale"], 0], [0, 0, 1]], np.float64)
    return t(-c["xorig"] / 0.05, -c["yorig"] / 0.05) @ sc @ rot @ t(c["x"], c["y"])


def affine(m6):
    m00, m01, m02, m10, m11, m12 = m6
    return np.array([[m00, m10, 0], [m01, m11, 0], [m02, m12, 1]], np.float64)


def chan(c, k):
    return (c >> (8 * k)) & 0xFF


def solid_colour(c, d, mult, add):
    out = 0
    for k in range(4):
        t = (chan(c, k) * chan(d, k)) >> 8
        out |= max(0, min(255, ((mult[k] * t) >> 8) + add[k])) << (8 * k)
    return out


def textured_colour(d, mult, add):
    out = 0
    for k in range(4):
        out |= max(0, min(255, ((chan(d, k) * mult[k]) >> 8) + add[k])) << (8 * k)
    return out


def argb(c):
    r, g, b, a = c
    return a << 24 | r << 16 | g << 8 | b


def scene_model(aa):
    """The triangles one frame emits, in order: per segment its fill kind
    and its vertices [x, y, colour, u, v]."""
    c = CALL
    a = int(np.float32(c["alpha"]) * np.float32(255))
    col = c["colour"]
    draw = a << 24 | (col & 0xFF) << 16 | (col & 0xFF00) | (col >> 16) & 0xFF
    fringe = draw & 0xFFFFFF
    S = sprite_matrix(c)
    items, _ = scene_items()
    red = (230, 40, 30, 255)
    blue = (20, 60, 240, 255)
    black = (0, 0, 0, 255)
    sq = ring_square(0, 0, 600)
    line_sq = ring_square(0, 620, 600)[:4]
    grad_m = GRAD_M
    shapes = {
        0: [("solid", red, sq, SQUARE_TRIS, SQUARE_EDGES, SQUARE_OFFSETS), ("solid", blue, line_sq, SQUARE_TRIS,
                                                                         [], [])],
        1: [("linear", grad_m, sq, SQUARE_TRIS, [], [])],
        2: [("radial", grad_m, sq, SQUARE_TRIS, [], [])],
        4: [("bitmap", BMP_M, sq, SQUARE_TRIS, [], [])],
        5: [("solid", black, [(0, 0), (900, 0), (0, 900)], [(0, 1, 2)], [], [])],
    }
    disp = [
        (0, 1, 0, (1, 0, 0, 0, 1, 0), (256, 256, 256, 256), (0, 0, 0, 0)),
        (1, 2, 0, (1, 0, 800, 0, 1, 0), (256, 200, 256, 256), (10, 0, 0, 0)),
        (5, 3, 5, (1, 0, 1600, 0, 1, 0), (256,) * 4, (0,) * 4),
        (2, 4, 0, (1, 0, 1600, 0, 1, 0), (256,) * 4, (0,) * 4),
        (4, 5, 0, (1, 0, 1600, 0, 1, 800), (256,) * 4, (0,) * 4),
        (4, 6, 0, (1, 0, 0, 0, 1, 1400), (256,) * 4, (0,) * 4),
    ]
    segments = []

    def render(item, m6, mult_rgba, add_rgba, fringes):
        # The data's R, G, B, A as B, G, R, A (channel k = bits 8k of ARGB).
        mult = (mult_rgba[2], mult_rgba[1], mult_rgba[0], mult_rgba[3])
        add = (add_rgba[2], add_rgba[1], add_rgba[0], add_rgba[3])
        M = affine(m6) @ S
        L = max(np.hypot(M[0, 0], M[0, 1]), np.hypot(M[1, 0], M[1, 1]))
        factor = 1.0 / (L / 2) if L > 0 else 1.0
        for kind, style, verts, tris, edges, offsets in shapes[item]:
            pos = [np.array([x, y, 1.0]) @ M for x, y in verts]
            if kind == "solid":
                inner, outer = solid_colour(argb(style), draw, mult, add), solid_colour(argb(style), fringe, mult, add)
            else:
                inner, outer = textured_colour(draw, mult, add), textured_colour(fringe, mult, add)

            def uv(i):
                x, y = verts[i]
                if kind in ("linear", "radial"):
                    g = affine(style)
                    p = np.array([x, y, 1.0]) @ g
                    return p[0] / 32768 + 0.5, p[1] / 32768 + 0.5
                if kind == "bitmap":
                    p = np.array([x, y, 1.0]) @ affine(style)
                    return p[0] / 4, p[1] / 4
                return 0.0, 0.0

            out = []
            if fringes and edges:
                fpos = [pos[i] + np.array([offsets[i][0] * factor, offsets[i][1] * factor, 0.0]) @ M * [1, 1, 0]
                        for i in range(len(verts))]
                for i, j in edges:
                    for idx, outer_v in ((i, False), (j, False), (i, True), (i, True), (j, False), (j, True)):
                        p = fpos[idx] if outer_v else pos[idx]
                        out.append([p[0], p[1], outer if outer_v else inner, *uv(idx)])
            for t in tris:
                for idx in t:
                    out.append([pos[idx][0], pos[idx][1], inner, *uv(idx)])
            segments.append({"kind": kind, "verts": out})

    clips = []
    for item, depth, clip, m6, mult, add in disp:
        for cl in [cl for cl in clips if cl[2] < depth]:
            render(cl[0], cl[3], cl[4], cl[5], False)
            clips.remove(cl)
        if clip > 0:
            render(item, m6, mult, add, False)
            clips.append((item, depth, clip, m6, mult, add))
        else:
            render(item, m6, mult, add, aa)
    for cl in reversed(clips):
        render(cl[0], cl[3], cl[4], cl[5], False)
    return segments


def do_draw(out):
    items, bpx = scene_items()
    data = vector_file(6, items, [((0, 2400, 0, 2400), scene_display())], (0, 2400, 0, 2400))
    open(os.path.join(out, "scene.zzs"), "wb").write(data)
    with open(os.path.join(out, "scene.txt"), "w") as fo:
        for aa in (0, 1):
            segs = scene_model(aa == 1)
            fo.write(f"{len(segs)}\n")
            for sgm in segs:
                fo.write(f"{sgm['kind']} {len(sgm['verts'])}\n")
                for v in sgm["verts"]:
                    fo.write(f"{v[0]:.6f} {v[1]:.6f} {v[2]} {v[3]:.7f} {v[4]:.7f}\n")


BACKGROUND = (16, 24, 40)
EDGE_TIE = 0.02   # pixels: a centre this near an edge may fall either way
TEXEL_TIE = 0.02  # texels: a sample this near a texel boundary likewise


def gradient_texture(kind, stops):
    stops = [(r, argb(c)) for r, c in stops]
    if kind == 0:
        return np.array([[colour_at(stops, i) for i in range(256)]], np.uint32)
    out = np.zeros((64, 64), np.uint32)
    for i in range(64):
        for j in range(64):
            d = np.float32(np.sqrt(np.float32((j - 31) ** 2 + (i - 31) ** 2))) / np.float32(31) * np.float32(255)
            out[i, j] = colour_at(stops, int(np.float32(d)))
    return out


def rgba_of(words):
    """0xAARRGGBB words as float R, G, B, A arrays."""
    w = words.astype(np.uint64)
    return np.stack([(w >> 16) & 255, (w >> 8) & 255, w & 255, (w >> 24) & 255], -1).astype(np.float64)


def do_raster(out):
    """OUT/frame<aa>.raw: the scene drawn (CALL) over BACKGROUND in a
    W x H frame by numpy, R, G, B and a class per pixel (0 background,
    1 drawn, 2 a tie not compared)."""
    width, height = int(sys.argv[3]), int(sys.argv[4])
    _, bpx = scene_items()
    textures = {
        "linear": gradient_texture(0, [(0, (255, 255, 0, 255)), (255, (0, 128, 255, 255))]),
        "radial": gradient_texture(1, [(0, (255, 255, 255, 255)), (255, (120, 0, 160, 255))]),
        "bitmap": (bpx[..., 3].astype(np.uint32) << 24 | bpx[..., 0].astype(np.uint32) << 16 |
                   bpx[..., 1].astype(np.uint32) << 8 | bpx[..., 2].astype(np.uint32)),
    }
    Y, X = np.mgrid[0:height, 0:width].astype(np.float64) + 0.5
    for aa in (0, 1):
        frame = np.zeros((height, width, 3), np.float64)
        frame[:, :] = BACKGROUND
        cls = np.zeros((height, width), np.uint8)
        stencil = np.zeros((height, width), np.int32)
        segs = scene_model(aa == 1)
        # Segments 0 and 1 are item 0's fill and line; segment 3 pushes the
        # clip, 6 removes it (depth 3 clips depths 4 and 5).
        for n, sgm in enumerate(segs):
            verts = sgm["verts"]
            for t in range(0, len(verts), 3):
                (x0, y0, c0, u0, v0), (x1, y1, c1, u1, v1), (x2, y2, c2, u2, v2) = verts[t:t + 3]
                area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
                if area == 0:
                    continue
                e0 = ((x1 - X) * (y2 - Y) - (x2 - X) * (y1 - Y)) / area
                e1 = ((x2 - X) * (y0 - Y) - (x0 - X) * (y2 - Y)) / area
                e2 = 1 - e0 - e1
                inside = (e0 > 0) & (e1 > 0) & (e2 > 0)
                # Distance of the centre to each edge, in pixels.
                near = np.zeros_like(inside)
                for (ax, ay), (bx, by), e in (((x1, y1), (x2, y2), e0), ((x2, y2), (x0, y0), e1),
                                              ((x0, y0), (x1, y1), e2)):
                    length = np.hypot(bx - ax, by - ay)
                    dist = np.abs(e * area) / length
                    near |= (dist < EDGE_TIE) & (e0 > -0.1) & (e1 > -0.1) & (e2 > -0.1)
                if n == 3 or n == 6:
                    if n == 3:
                        stencil[inside] += 1
                    else:
                        stencil[inside] -= 1
                    cls[near] = 2
                    continue
                draw = inside
                if n in (4, 5):
                    draw = inside & (stencil == 1)
                cols = rgba_of(np.array([c0, c1, c2], np.uint32))
                col = (e0[..., None] * cols[0] + e1[..., None] * cols[1] + e2[..., None] * cols[2])
                kind = sgm["kind"]
                if kind != "solid":
                    tex = textures[kind]
                    th, tw = tex.shape
                    u = e0 * u0 + e1 * u1 + e2 * u2
                    v = e0 * v0 + e1 * v1 + e2 * v2
                    tu, tv = u * tw, v * th
                    tie = ((np.abs(tu - np.round(tu)) < TEXEL_TIE) & (tw > 1)) | (
                        (np.abs(tv - np.round(tv)) < TEXEL_TIE) & (th > 1))
                    cls[draw & tie] = 2
                    texel = rgba_of(tex[np.clip(np.floor(tv), 0, th - 1).astype(int),
                                        np.clip(np.floor(tu), 0, tw - 1).astype(int)])
                    col = texel * col / 255
                a = col[..., 3:4] / 255
                frame = np.where(draw[..., None], col[..., :3] * a + frame * (1 - a), frame)
                cls[draw & (cls != 2)] = 1
                cls[near] = 2
        img = np.concatenate([np.clip(np.round(frame), 0, 255).astype(np.uint8), cls[..., None]], -1)
        open(os.path.join(out, f"frame{aa}.raw"), "wb").write(img.tobytes())


# ---------------------------------------------------------------- damaged

def do_damaged(out):
    v = 6
    disp = [((0, 400, 0, 400), [display(0, 1)])]
    box = (0, 400, 0, 400)

    def with_piece(**kw):
        args = dict(fill=0, line=0, fv=SQUARE, ft=SQUARE_TRIS, lv=SQUARE, lt=SQUARE_TRIS, fe=SQUARE_EDGES,
                    fo=SQUARE_OFFSETS)
        args.update(kw)
        fill, line = args.pop("fill"), args.pop("line")
        p = piece(v, fill, line, **args)
        return vector_file(v, [shape(1, (0, 0, 400, 400), [([fill_solid((1, 2, 3, 255))], [(4, 5, 6, 255)], [p])])],
                           disp, box)

    def raw_shape(body):
        return vector_file(v, [w(1, 1) + f(0, 0, 1, 1) + body], disp, box)

    good = with_piece()
    head_at = good.index(w(0) + w(1) + f(*box))  # the header's skipped word and frame count
    cases = {
        "items": good[:8] + w(0x7FFFFFFF) + good[12:],
        "subshapes": raw_shape(w(100000)),
        "styles": raw_shape(w(1) + w(0x40000000, 0, 0)),
        "negative_pieces": raw_shape(w(1) + w(0, 0, -3)),
        "vertices": raw_shape(w(1) + w(0, 0, 1) + w(0, -1, -1, 0x10000000, 0, 0, 0, 0, 0, 0, 0, 0)),
        "triangles_product": raw_shape(w(1) + w(0, 0, 1) + w(0, -1, -1, 3, 0, 0x20000000, 0, 0, 0, 0, 0, 0)),
        "fill_index": with_piece(fill=1),
        "fill_index_negative": with_piece(fill=-2),
        "line_index": with_piece(line=5),
        "triangle_index": with_piece(ft=[(0, 1, 4)]),
        "line_triangle_index": with_piece(lt=[(0, 1, 9)]),
        "pair_index": with_piece(pairs=[(0, 9)]),
        "fringe_index": with_piece(fe=[(0, 3)], fo=SQUARE_OFFSETS[:2]),
        "line_fringe_index": with_piece(le=[(0, 7)], lo=SQUARE_OFFSETS),
        "stop_count": vector_file(v, [shape(1, (0, 0, 1, 1), [([w(2, 0) + f(1, 0, 0, 0, 1, 0) + w(0, 0, 0) +
                                                                 w(0x10000000)], [], [])])], disp, box),
        "stop_ratio": vector_file(v, [shape(1, (0, 0, 1, 1), [([fill_gradient(0, (1, 0, 0, 0, 1, 0),
                                                                              [(0, (1, 1, 1, 1)),
                                                                               (300, (2, 2, 2, 2))])], [], [])])],
                                  disp, box),
        "colours": raw_shape(w(1) + w(0, 0x40000000, 0)),
        "bitmap_blocks": vector_file(v, [w(2, 9, 6, 4, 4, 0x7FFFFFF0, 0x7FFFFFF0, 16)], disp, box),
        "frames": good[:head_at] + w(0, 0x7FFFFFFF) + good[head_at + 8:],
        "display_items": good[:head_at + 36] + w(0x01000000) + good[head_at + 40:],
        "mask_count": vector_file(v, [square_shape(v)], disp, box, masks=[[0x81]], mwidth=2, mheight=2)[:-4] +
        w(3) + w(1) + b"\x81\0\0\0",
        "mask_size": vector_file(v, [square_shape(v)], disp, box, masks=[[0x81]], mwidth=20000, mheight=2),
        "mask_pixels": vector_file(v, [square_shape(v)], disp, box, masks=[[0x81]], mwidth=16384, mheight=16384),
        # Each mask within the limit, all five together beyond it.
        "mask_total": vector_file(v, [square_shape(v)], disp, box, masks=[[0x81]] * 5, mwidth=8192, mheight=2048),
        "mask_bytes": vector_file(v, [square_shape(v)], disp, box, masks=[[0x81]], mwidth=2, mheight=2)[:-8] +
        w(0x7FFFFFFF) + b"\x81\0\0\0",
        "tables": struct.pack("<I", 0x80000000 | 0x7FFFFFF0) + w(6) + b"\0" * 16,
        "truncated": good[:len(good) - 9],
        "truncated_head": struct.pack("<I", 0x80000004),
        "empty": b"",
    }
    # The mask count word sits before the width and height; "mask_count"
    # rewrites the last mask block's length so that three are announced in
    # the header below.
    mc = cases["mask_count"]
    at = mc.rindex(w(1, 2, 2))
    cases["mask_count"] = mc[:at] + w(3, 2, 2) + mc[at + 12:]
    names = []
    for name, data in cases.items():
        open(os.path.join(out, f"damaged_{name}.zzs"), "wb").write(data)
        names.append(name)
    open(os.path.join(out, "good.zzs"), "wb").write(good)
    open(os.path.join(out, "damaged.txt"), "w").write("\n".join(names) + "\n")


def main():
    cmd, out = sys.argv[1], sys.argv[2]
    {"parse": do_parse, "gradient": do_gradient, "bitmaps": do_bitmaps, "draw": do_draw, "raster": do_raster,
     "damaged": do_damaged}[cmd](out)


if __name__ == "__main__":
    main()
