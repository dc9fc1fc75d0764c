#!/usr/bin/python3
"""Image files for the sprite loaders, made by PIL, and what each load must
give, computed by PIL and numpy.

  sprite_files_oracle.py files SAVE GAME EXPECT
      writes PNG, GIF and JPEG files into the save area SAVE and the game
      folder GAME, and into EXPECT a file "cases.txt" with one line a case:
        <file> <frames> <transparent> <frame count> <width> <height>
        <left> <top> <right> <bottom> <masks 0/1> <tolerance>
      and for case n, frame f: "n.f.rgba" (width * height * 4 bytes R, G, B,
      A: PIL's crop of the strip, alpha 0 where the key colour is removed)
      and, with masks, "n.f.mask" (width * height bytes, 1 where numpy finds
      a pixel other than the bottom-left colour).
  sprite_files_oracle.py serve DIR
      writes the files the URL test serves: "ring.png", "ring.gif",
      "junk.png" (bytes that are no image), "empty.png" (no bytes), and
      "ring.rgba" (the ring's pixels as PIL decodes them, 12 x 12, RGBA).
  sprite_files_oracle.py unpack IN OUT
      IN holds masks as the SPRT writer packed them: per mask int32 width,
      int32 height, then height rows of (width + 7) / 8 bytes; OUT gets each
      mask as numpy.unpackbits of its rows cut to the width, one byte a pixel.
"""
import os
import struct
import sys

import numpy as np
from PIL import Image

KEY = (0, 128, 255)


def strip_image(width, height, seed, frames=3):
    """A strip on the key colour with blobs of other colours kept 2 pixels
    inside every frame's edges (so the box is not the frame), one blob
    pixel one step away from the key (it must stay opaque)."""
    rng = np.random.default_rng(seed)
    px = np.zeros((height, width, 3), np.uint8)
    px[:, :] = KEY
    fw = width // frames
    for f in range(frames):
        for _ in range(fw // 5):
            w, h = int(rng.integers(1, 5)), int(rng.integers(1, 3))
            x = f * fw + int(rng.integers(2, fw - 2 - w))
            y = int(rng.integers(1, height - 2 - h))
            px[y:y + h, x:x + w] = rng.integers(0, 256, 3, dtype=np.uint8)
    px[2, 7] = (KEY[0], KEY[1], KEY[2] - 1)
    return px


def frames_of(rgba, frames):
    """PIL's crops of the strip into frames as the loader cuts it."""
    im = Image.fromarray(rgba, "RGBA")
    count = min(max(frames, 1), im.width)
    fw = im.width // count
    return [np.asarray(im.crop((i * fw, 0, i * fw + fw, im.height))) for i in range(count)]


def expect(out, cases, name, frames, transparent, rgba, tolerance=0):
    """One case: what loading rgba (as PIL decoded the file) must give."""
    n = len(cases)
    rgba = rgba.copy()
    key = rgba[-1, 0, :3]
    solid = None
    if transparent:
        solid = np.any(rgba[:, :, :3] != key, axis=2)
        rgba[:, :, 3] = np.where(solid, 255, 0)
    else:
        pass  # alpha kept as the file has it
    crops = frames_of(rgba, frames)
    fw, fh = crops[0].shape[1], crops[0].shape[0]
    if transparent:
        masks = [c[:, :, 3] != 0 for c in crops]
        union = np.any(np.stack(masks), axis=0)
        ys, xs = np.nonzero(union)
        box = (xs.min(), ys.min(), xs.max(), ys.max())
    else:
        masks = []
        box = (0, 0, fw - 1, fh - 1)
    for f, c in enumerate(crops):
        with open(os.path.join(out, f"{n}.{f}.rgba"), "wb") as fp:
            fp.write(np.ascontiguousarray(c).tobytes())
        if masks:
            with open(os.path.join(out, f"{n}.{f}.mask"), "wb") as fp:
                fp.write(masks[f].astype(np.uint8).tobytes())
    cases.append(f"{name} {frames} {int(transparent)} {len(crops)} {fw} {fh} "
                 f"{box[0]} {box[1]} {box[2]} {box[3]} {int(bool(masks))} {tolerance}")


def decoded(path):
    return np.asarray(Image.open(path).convert("RGBA"))


def make_files(save, game, out):
    cases = []
    # A 100-wide PNG strip: 3 frames of 33 (the last column dropped); 0 and
    # -1 frames give one; transparent on and off.
    strip = strip_image(100, 7, 1)
    Image.fromarray(strip, "RGB").save(os.path.join(game, "strip.png"))
    for frames in (3, 0, -1):
        expect(out, cases, "strip.png", frames, True, decoded(os.path.join(game, "strip.png")))
    expect(out, cases, "strip.png", 3, False, decoded(os.path.join(game, "strip.png")))

    # Alpha that the loader keeps when transparent is off.
    rng = np.random.default_rng(2)
    alpha = rng.integers(0, 256, (10, 40, 4), dtype=np.uint8)
    Image.fromarray(alpha, "RGBA").save(os.path.join(game, "alpha.png"))
    expect(out, cases, "alpha.png", 2, False, decoded(os.path.join(game, "alpha.png")))

    # A palette GIF strip, and the same GIF under a PNG name: the signature
    # decides, not the name.
    gif = Image.fromarray(strip_image(100, 9, 3), "RGB").quantize(colors=16, method=Image.Quantize.MEDIANCUT)
    gif.save(os.path.join(game, "strip.gif"))
    gif.save(os.path.join(save, "gif_named.png"), format="GIF")
    expect(out, cases, "strip.gif", 3, True, decoded(os.path.join(game, "strip.gif")))
    expect(out, cases, "gif_named.png", 2, False, decoded(os.path.join(save, "gif_named.png")))

    # A JPEG, transparent off: PIL's decoding within a small tolerance.
    yy, xx = np.mgrid[0:20, 0:60]
    photo = np.stack([xx * 4, yy * 12, 255 - xx * 3], axis=2).astype(np.uint8)
    Image.fromarray(photo, "RGB").save(os.path.join(game, "photo.jpg"), quality=92)
    expect(out, cases, "photo.jpg", 3, False, decoded(os.path.join(game, "photo.jpg")), tolerance=2)

    # The save area first: "where.png" is in both folders.
    Image.fromarray(strip_image(30, 8, 4, 1), "RGB").save(os.path.join(save, "where.png"))
    Image.fromarray(strip_image(20, 8, 5, 1), "RGB").save(os.path.join(game, "where.png"))
    expect(out, cases, "where.png", 1, True, decoded(os.path.join(save, "where.png")))

    with open(os.path.join(game, "garbage.png"), "wb") as fp:
        fp.write(bytes(range(7, 200)))
    with open(os.path.join(game, "image.JSON"), "w") as fp:
        fp.write('{"skeleton": {}}\n')
    with open(os.path.join(out, "cases.txt"), "w") as fp:
        fp.write("\n".join(cases) + "\n")


def ring(size=12):
    yy, xx = np.mgrid[0:size, 0:size]
    d = np.hypot(xx - size / 2 + 0.5, yy - size / 2 + 0.5)
    px = np.zeros((size, size, 3), np.uint8)
    px[:, :] = KEY
    px[(d < size / 2) & (d >= size / 2 - 3)] = (200, 40, 10)
    return px


def make_served(folder):
    im = Image.fromarray(ring(), "RGB")
    im.save(os.path.join(folder, "ring.png"))
    im.save(os.path.join(folder, "ring.gif"))
    with open(os.path.join(folder, "ring.rgba"), "wb") as fp:
        fp.write(decoded(os.path.join(folder, "ring.png")).tobytes())
    with open(os.path.join(folder, "junk.png"), "wb") as fp:
        fp.write(b"\x89PNG but nothing after" * 3)
    open(os.path.join(folder, "empty.png"), "wb").close()


def unpack(src, dst):
    data = open(src, "rb").read()
    out = bytearray()
    at = 0
    while at < len(data):
        w, h = struct.unpack_from("<ii", data, at)
        at += 8
        row = (w + 7) // 8
        rows = np.frombuffer(data, np.uint8, row * h, at).reshape(h, row)
        at += row * h
        out += np.unpackbits(rows, axis=1)[:, :w].tobytes()
    open(dst, "wb").write(bytes(out))


if __name__ == "__main__":
    if sys.argv[1] == "files":
        make_files(*sys.argv[2:5])
    elif sys.argv[1] == "serve":
        make_served(sys.argv[2])
    elif sys.argv[1] == "unpack":
        unpack(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + sys.argv[1])
