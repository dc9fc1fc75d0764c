# Prints RGB->HSV and HSV->RGB over a grid of byte colours with Python's
# colorsys, turned into bytes as the engine's colour routines do: each value
# v becomes trunc(v * 255 + 0.5) (hue: trunc(h * 255 + 0.5) of the 0..1 hue),
# limited to 0..255. Each line also carries the values before truncation, so
# the test can tell a rounding boundary from a real disagreement.
import colorsys
import math

def byte(x):
    return max(0, min(255, math.trunc(x)))

grid = [0, 1, 17, 64, 127, 128, 200, 254, 255]
for r in grid:
    for g in grid:
        for b in grid:
            h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
            raw = (h * 255 + 0.5, s * 255 + 0.5, v * 255 + 0.5)
            print("rgb", r, g, b, *[byte(x) for x in raw], *["%.9f" % x for x in raw])
for h in [0, 1, 42, 43, 85, 127, 128, 170, 212, 213, 254, 255]:
    for s in [0, 1, 128, 255]:
        for v in [0, 1, 128, 255]:
            H = h * 360 / 255
            if H == 360:
                H = 0
            r, g, b = colorsys.hsv_to_rgb(H / 360, s / 255, v / 255)
            raw = (r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)
            print("hsv", h, s, v, *[byte(x) for x in raw], *["%.9f" % x for x in raw])
