#!/usr/bin/python3
"""Makes test images with Debian's own tools and the pixels they must decode to.

Usage: make_images.py <folder>

Writes the images into the folder, each beside <name>.rgba (the expected pixels,
width x height x 4 bytes R, G, B, A, rows from the top), and a manifest.txt with
one line per image: "<decoder> <file> <width> <height> <rule>". The rule is
"exact" (every byte) or "visible" (alpha everywhere, colour where alpha > 0).

Expected pixels come from PIL's reading of the file (PNG, GIF), from djpeg
(JPEG), from the known samples written (16-bit PNG), or from the decoding rule
itself where PIL paints what this engine leaves transparent (outside a GIF's
first image, an index beyond its colour map).
"""
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

out = sys.argv[1]
manifest = []


def path(name):
    return os.path.join(out, name)


def run(args, stdin=None, stdout=None):
    subprocess.run(args, check=True, stdin=stdin, stdout=stdout)


def expect(decoder, name, width, height, rgba, rule="exact"):
    assert len(rgba) == width * height * 4, name
    with open(path(name + ".rgba"), "wb") as f:
        f.write(bytes(rgba))
    manifest.append(f"{decoder} {name} {width} {height} {rule}")


def expect_pil(decoder, name, rule="exact"):
    im = Image.open(path(name))
    im.seek(0)
    rgba = im.convert("RGBA")
    expect(decoder, name, rgba.width, rgba.height, rgba.tobytes(), rule)


def pattern(mode, w, h):
    """A deterministic picture: every pixel differs from its neighbours."""
    im = Image.new("RGBA", (w, h))
    im.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 7) % 256,
                 (x * 29 + y * 53 + 3) % 256) for y in range(h) for x in range(w)])
    return im.convert(mode) if mode != "RGBA" else im


# ---- PNG, made by PIL and by ImageMagick ---------------------------------
W, H = 13, 7
palette = [v for i in range(16) for v in ((i * 17) % 256, (i * 53) % 256, (255 - i * 9) % 256)]
indexed = Image.new("P", (W, H))
indexed.putpalette(palette)
indexed.putdata([(x + y * 3) % 16 for y in range(H) for x in range(W)])

indexed.save(path("pal_trns.png"), transparency=bytes([0, 128, 255, 7] + [255] * 12))
expect_pil("png", "pal_trns.png")
for bits in (1, 2, 4):
    small = Image.new("P", (W, H))
    small.putpalette(palette[: 3 * (1 << bits)])
    small.putdata([(x + y) % (1 << bits) for y in range(H) for x in range(W)])
    small.save(path(f"pal{bits}.png"), bits=bits)
    expect_pil("png", f"pal{bits}.png")
pattern("L", W, H).save(path("grey.png"))
expect_pil("png", "grey.png")
pattern("1", W, H).save(path("grey1.png"))
expect_pil("png", "grey1.png")
pattern("LA", W, H).save(path("greyalpha.png"))
expect_pil("png", "greyalpha.png")
pattern("RGB", W, H).save(path("rgb.png"))
expect_pil("png", "rgb.png")
pattern("RGBA", W, H).save(path("rgba.png"))
expect_pil("png", "rgba.png")
pattern("RGBA", 33, 17).save(path("src_rgba.png"))
run(["convert", path("src_rgba.png"), "-interlace", "PNG", "PNG32:" + path("im_interlaced.png")])
expect_pil("png", "im_interlaced.png")
run(["convert", path("src_rgba.png"), "-colorspace", "Gray", "-define", "png:color-type=4",
     path("im_greyalpha.png")])
expect_pil("png", "im_greyalpha.png")
run(["convert", path("src_rgba.png"), "-alpha", "off", "-interlace", "PNG", "PNG24:" + path("im_rgb_interlaced.png")])
expect_pil("png", "im_rgb_interlaced.png")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png16(name, w, h, colour_type, samples):
    """A 16-bit PNG written by hand from the given samples (one row after another)."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour_type]
    raw = b""
    for y in range(h):
        row = samples[y * w * channels:(y + 1) * w * channels]
        raw += b"\0" + b"".join(struct.pack(">H", s) for s in row)
    data = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 16, colour_type, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))
    with open(path(name), "wb") as f:
        f.write(data)


w16, h16 = 5, 3
rgba16 = [(i * 7919 + c * 4099) % 65536 for i in range(w16 * h16) for c in range(4)]
write_png16("rgba16.png", w16, h16, 6, rgba16)
expect("png", "rgba16.png", w16, h16, [s >> 8 for s in rgba16])
grey16 = [(i * 40503) % 65536 for i in range(w16 * h16)]
write_png16("grey16.png", w16, h16, 0, grey16)
expect("png", "grey16.png", w16, h16, [v for s in grey16 for v in (s >> 8, s >> 8, s >> 8, 255)])

# ---- JPEG, cjpeg over netpbm images; djpeg gives the expected pixels -------


def read_pnm(data):
    """(width, height, channels, pixel bytes) of a binary PGM or PPM."""
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(int(data[start:pos]))
    pos += 1
    channels = 1 if data[:2] == b"P5" else 3
    return fields[0], fields[1], channels, data[pos:]


def jpeg_case(name, pnm_cmd, cjpeg_args=()):
    pnm = subprocess.run(pnm_cmd, check=True, stdout=subprocess.PIPE).stdout
    jpg = subprocess.run(["cjpeg", *cjpeg_args], input=pnm, check=True, stdout=subprocess.PIPE).stdout
    with open(path(name), "wb") as f:
        f.write(jpg)
    decoded = subprocess.run(["djpeg", "-pnm"], input=jpg, check=True, stdout=subprocess.PIPE).stdout
    w, h, channels, pixels = read_pnm(decoded)
    rgba = []
    for i in range(w * h):
        px = pixels[i * channels:(i + 1) * channels]
        rgba += [px[0]] * 3 + [255] if channels == 1 else list(px) + [255]
    expect("jpeg", name, w, h, rgba)


jpeg_case("grey.jpg", ["pgmramp", "-diagonal", "37", "21"])
jpeg_case("rgb.jpg", ["ppmpat", "-gingham2", "37", "21"])
jpeg_case("rgb_progressive.jpg", ["ppmpat", "-gingham3", "29", "18"], ["-progressive", "-quality", "60"])
jpeg_case("grey40.jpg", ["pgmmake", "0.25", "8", "8"])
jpeg_case("rgb_arith.jpg", ["ppmpat", "-gingham2", "37", "21"], ["-arithmetic"])
jpeg_case("rgb_arith_progressive.jpg", ["ppmpat", "-gingham3", "29", "18"], ["-arithmetic", "-progressive"])

# ---- GIF, built with gifbuild from text -----------------------------------
SCREEN_MAP = """screen map
\trgb 010 020 030 is a
\trgb 200 100 050 is b
\trgb 000 255 000 is c
\trgb 009 008 007 is d
end
"""


def gifbuild(name, text):
    with open(path(name + ".txt"), "w") as f:
        f.write(text)
    with open(path(name + ".txt")) as src, open(path(name), "wb") as dst:
        run(["gifbuild"], stdin=src, stdout=dst)


def expect_gif_rect(name, left, top, w, h):
    """PIL's first frame inside the first image; transparent outside it."""
    im = Image.open(path(name))
    rgba = im.convert("RGBA")
    px = list(rgba.getdata())
    out_px = []
    for y in range(rgba.height):
        for x in range(rgba.width):
            inside = left <= x < left + w and top <= y < top + h
            out_px += list(px[y * rgba.width + x]) if inside else [0, 0, 0, 0]
    expect("gif", name, rgba.width, rgba.height, out_px, "visible")


gifbuild("plain.gif", "screen width 6\nscreen height 3\nscreen colors 4\n" + SCREEN_MAP +
         "image # 1\nimage bits 6 by 3\nabcdab\nbcdabc\ncdabcd\n")
expect_gif_rect("plain.gif", 0, 0, 6, 3)
gifbuild("gcb.gif", "screen width 6\nscreen height 3\nscreen colors 4\n" + SCREEN_MAP +
         "graphics control\n\tdisposal mode 0\n\ttransparent index 2\nend\n"
         "image # 1\nimage bits 6 by 3\nabcdab\nbcdabc\ncdabcd\n")
expect_gif_rect("gcb.gif", 0, 0, 6, 3)
# A control block naming index 2 with its transparency bit (bit 0) clear.
gifbuild("gcb_clear.gif", "screen width 6\nscreen height 3\nscreen colors 4\n" + SCREEN_MAP +
         "extension f9\n\\000\\000\\000\\002\nend\n"
         "image # 1\nimage bits 6 by 3\nabcdab\nbcdabc\ncdabcd\n")
expect_gif_rect("gcb_clear.gif", 0, 0, 6, 3)
gifbuild("local.gif", "screen width 5\nscreen height 2\nscreen colors 4\n" + SCREEN_MAP +
         "image # 1\nimage map\n\trgb 255 255 255 is w\n\trgb 001 002 003 is x\n\trgb 090 080 070 is y\n"
         "\trgb 011 012 013 is z\nend\nimage bits 5 by 2\nwxyzw\nzyxwx\n")
expect_gif_rect("local.gif", 0, 0, 5, 2)
gifbuild("small.gif", "screen width 8\nscreen height 6\nscreen colors 4\n" + SCREEN_MAP +
         "graphics control\n\tdisposal mode 0\n\ttransparent index 3\nend\n"
         "image # 1\nimage left 2\nimage top 3\nimage bits 3 by 2\nabc\ncdb\n")
expect_gif_rect("small.gif", 2, 3, 3, 2)
# The first image placed partly beyond the screen's right and bottom edges.
gifbuild("overhang.gif", "screen width 4\nscreen height 3\nscreen colors 4\n" + SCREEN_MAP +
         "image # 1\nimage left 2\nimage top 1\nimage bits 3 by 3\nabc\ncdb\nbbd\n")
rgba = [0] * (4 * 3 * 4)
for y, row in enumerate(["abc", "cdb"]):
    for x, key in enumerate(row[:2]):
        colour = {"a": (10, 20, 30), "b": (200, 100, 50), "c": (0, 255, 0), "d": (9, 8, 7)}[key]
        i = ((1 + y) * 4 + 2 + x) * 4
        rgba[i:i + 4] = [*colour, 255]
expect("gif", "overhang.gif", 4, 3, rgba, "visible")
gifbuild("interlaced.gif", "screen width 3\nscreen height 9\nscreen colors 4\n" + SCREEN_MAP +
         "image # 1\nimage interlaced\nimage bits 3 by 9\nabc\nbcd\ncda\ndab\naaa\nbbb\nccc\nddd\nabd\n")
expect_gif_rect("interlaced.gif", 0, 0, 3, 9)


def lzw_literal_codes(indices, min_code_size=2):
    """LZW data that sends each index as a literal, with a clear code after
    every two, so the code width never grows."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    codes = [clear]
    for i, v in enumerate(indices):
        if i and i % 2 == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    bits, nbits, data = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return bytes([min_code_size]) + blocks + b"\0"


# A 2-colour global map and a raster using indices 0-3: 2 and 3 lie beyond it.
raster = [0, 1, 2, 3, 1, 0]
gif = (b"GIF89a" + struct.pack("<HHBBB", 3, 2, 0x80, 0, 0) + bytes([10, 20, 30, 40, 50, 60]) +
       b"," + struct.pack("<HHHHB", 0, 0, 3, 2, 0) + lzw_literal_codes(raster) + b";")
with open(path("beyond_map.gif"), "wb") as f:
    f.write(gif)
expect("gif", "beyond_map.gif", 3, 2,
       [10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 0, 0, 0, 0, 0, 40, 50, 60, 255, 10, 20, 30, 255], "visible")
# No colour map at all: every pixel transparent.
gif = (b"GIF89a" + struct.pack("<HHBBB", 3, 2, 0, 0, 0) +
       b"," + struct.pack("<HHHHB", 0, 0, 3, 2, 0) + lzw_literal_codes(raster) + b";")
with open(path("no_map.gif"), "wb") as f:
    f.write(gif)
expect("gif", "no_map.gif", 3, 2, [0] * 24, "visible")

# ---- Dense images near what a file of their size can hold ------------------
# The decoders refuse an image larger than its file's data could code; these
# come as close to each format's bound as the tools get and still decode.
# Deflate at its best (about 1028 bytes a byte here against the bound 1032):
Image.new("RGBA", (1024, 1024)).save(path("zeros.png"), optimize=True)
expect_pil("png", "zeros.png")
# One bit an 8 x 8 block in a progressive JPEG's first DC scan (the bound):
jpeg_case("black_progressive.jpg", ["ppmmake", "black", "512", "512"], ["-progressive"])
# Arithmetic coding has no such bound: these hold two to ten times the pixels
# a Huffman-coded file of their size could.
jpeg_case("gingham_arith.jpg", ["ppmpat", "-gingham2", "1024", "768"], ["-arithmetic"])
jpeg_case("black_arith_progressive.jpg", ["ppmmake", "black", "1024", "768"], ["-arithmetic", "-progressive"])
# One colour over a whole screen, LZW's longest strings:
Image.new("P", (1024, 1024)).save(path("one_colour.gif"))
expect_pil("gif", "one_colour.gif", "visible")

with open(path("manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
