#!/usr/bin/python3
"""The gradient image's formulas, written out literally in double precision.

Prints one line per case: "w h colour1 colour2 kind : <pixel words>", the
pixel words 0xAARRGGBB in hex, rows from the top. Colours are script colours
0x00BBGGRR; a size below 1 is drawn as 1 x 1 black.
"""


def merge(c1, c2, t):
    out = 0
    for shift in (0, 8, 16):
        a, b = (c1 >> shift) & 0xFF, (c2 >> shift) & 0xFF
        out |= (round(a * (1.0 - t) + b * t) & 0xFF) << shift  # round(): halves to even
    return out


def gradient(width, height, c1, c2, kind):
    w, h = max(width, 1), max(height, 1)
    img = [[0] * w for _ in range(h)]  # colours; 0 is black
    if width >= 1 and height >= 1:
        half_min = min(w, h) / 2
        if kind == 3:
            img = [[c1] * w for _ in range(h)]
            k = 0
            while k < half_min:
                c = merge(c1, c2, k / half_min)
                for y in range(k, h - k):
                    for x in range(k, w - k):
                        dx, dy = x - w / 2, y - h / 2
                        a, b = (w - 2 * k) / 2, (h - 2 * k) / 2
                        if dx * dx / (a * a) + dy * dy / (b * b) <= 1:
                            img[y][x] = c
                k += 1
        elif kind in (0, 1, 2, 4, 5):
            for y in range(h):
                for x in range(w):
                    if kind == 0:
                        t = x / w
                    elif kind == 1:
                        t = y / h
                    elif kind == 2:
                        t = min(x, w - 1 - x, y, h - 1 - y) / half_min
                    elif kind == 4:
                        t = min(x, w - 1 - x) / (w / 2)
                    else:
                        t = min(y, h - 1 - y) / (h / 2)
                    img[y][x] = merge(c1, c2, t)
    words = []
    for row in img:
        for c in row:
            words.append(0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16) & 0xFF)
    return w, h, words


sizes = [(1, 1), (6, 1), (4, 3), (7, 5), (10, 10), (9, 4), (3, 8), (16, 11), (33, 20), (0, 5), (-2, -2)]
colours = [(0x000000, 0x0000FF), (0x123456, 0xFEDCBA), (0x7F00FF00, 0x01020304), (0xFFFFFF, 0x000000)]
for width, height in sizes:
    for c1, c2 in colours:
        for kind in range(-1, 7):
            w, h, words = gradient(width, height, c1, c2, kind)
            print(width, height, c1, c2, kind, ":", " ".join(f"{v:08X}" for v in words))
