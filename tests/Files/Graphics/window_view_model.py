# Reference for mapping a window point through a turned view and back, in
# float64 with numpy: a window point becomes an application-surface point
# (surface size over an 800x600 client, then the view scale), a port offset,
# a room offset scaled by room size over port size, and is turned about the
# room rectangle's centre against the view angle (degrees, counter-clockwise
# on a y-down screen, with the single-precision pi). The way back scales the
# room offset to port pixels and turns it about the port's centre with the
# angle. Rounding: truncation toward zero for the pixel steps, nearest with
# halves to even for the results.
#
# Prints one line per case:
#   case portX portY portW portH roomX roomY roomW roomH angle surfW surfH
#        scaleX scaleY x y -> roomOutX roomOutY backX backY
# (without the arrow); every float is one a float32 holds exactly.
import math
import random

import numpy as np

CLIENT_W, CLIENT_H = 800, 600
PI = float(np.float32(3.1415927))


def f32(v):
    return float(np.float32(v))


def turn(deg):
    # Counter-clockwise as seen on a y-down screen.
    a = deg * PI / 180.0
    return np.array([[math.cos(a), math.sin(a)], [-math.sin(a), math.cos(a)]])


def nearest(v):
    return int(round(v))  # halves to even


def map_mouse(c, x, y):
    fx0 = c["surfW"] / CLIENT_W
    fy0 = c["surfH"] / CLIENT_H
    px = math.trunc(fx0 / c["scaleX"] * x) - math.trunc(c["portX"])
    py = math.trunc(fy0 / c["scaleY"] * y) - math.trunc(c["portY"])
    off = np.array([px * c["roomW"] / c["portW"], py * c["roomH"] / c["portH"]])
    half = np.array([c["roomW"] / 2, c["roomH"] / 2])
    origin = np.array([c["roomX"], c["roomY"]])
    if abs(c["angle"]) < 0.01:
        p = origin + off
    else:
        p = origin + half + turn(-c["angle"]) @ (off - half)
    return nearest(p[0]), nearest(p[1])


def map_to_window(c, rx, ry):
    off = np.array([(rx - c["roomX"]) * c["portW"] / c["roomW"], (ry - c["roomY"]) * c["portH"] / c["roomH"]])
    half = np.array([c["portW"] / 2, c["portH"] / 2])
    origin = np.array([c["portX"], c["portY"]])
    if abs(c["angle"]) < 0.01:
        p = origin + off
    else:
        p = origin + half + turn(c["angle"]) @ (off - half)
    return nearest(p[0]), nearest(p[1])


def main():
    rng = random.Random(4106)
    contexts = [(800, 600, 1.0, 1.0), (400, 300, 1.0, 1.0), (1600, 1200, 2.0, 2.0), (800, 600, 0.5, 2.0)]
    for i in range(72):
        surfW, surfH, sx, sy = contexts[i % len(contexts)]
        pw = rng.randrange(60, 400)
        ph = pw if i % 3 else rng.randrange(60, 300)  # most views square in scale, some not
        room_scale = rng.choice([0.5, 1.0, 1.5, 2.0])
        c = {
            "portX": f32(rng.randrange(0, 300) + (0.5 if i % 5 == 0 else 0.0)),
            "portY": f32(rng.randrange(0, 200)),
            "portW": f32(pw),
            "portH": f32(ph),
            "roomX": f32(rng.randrange(-200, 2000)),
            "roomY": f32(rng.randrange(-200, 2000)),
            "roomW": f32(pw * room_scale),
            "roomH": f32(ph * room_scale if i % 4 else ph * room_scale * 1.25),
            "angle": f32(0.0 if i % 9 == 0 else rng.randrange(-3600, 3600) / 10.0),
            "surfW": surfW,
            "surfH": surfH,
            "scaleX": f32(sx),
            "scaleY": f32(sy),
        }
        x = rng.randrange(-50, 850)
        y = rng.randrange(-50, 650)
        rx, ry = map_mouse(c, x, y)
        bx, by = map_to_window(c, rx, ry)
        fields = [c[k] for k in ("portX", "portY", "portW", "portH", "roomX", "roomY", "roomW", "roomH", "angle")]
        print("case", " ".join("%.9g" % v for v in fields), surfW, surfH, "%.9g %.9g" % (c["scaleX"], c["scaleY"]),
              x, y, rx, ry, bx, by)


main()
