#!/usr/bin/python3
"""Single-precision model of particle updates and of the quads a shape
particle is drawn as, from birth values and type settings alone.

An update ages every particle by one step and removes those whose age has
reached their life, keeping the order of the rest; then each survivor moves
and changes its look:
  speed += speed increment (not below 0); direction += direction increment;
  angle += orientation increment;
  with gravity g at direction G: vx = speed cos(direction) + g cos(G),
  vy = -speed sin(direction) - g sin(G); speed = |(vx, vy)|; direction =
  the angle of (vx, -vy) in [0, 360) (vx = 0: 270 for vy > 0, 90 for vy < 0,
  kept when both are 0);
  d = direction + direction wiggle * wave(age + 3 random, 24, 6),
  s = speed + speed wiggle * wave(age + 4 random, 20, 5),
  x += s cos(d), y -= s sin(d);
  size += size increment (not below 0); two colours blend c1 to c2 by
  age / life, three colours c1 to c2 to c3 by 2 age / life; the alpha runs
  from alpha 1 to alpha 2 to alpha 3 by c = 2 age / life.
wave(k, P, D) = w - 1 with w = (k mod P) / D, folded to 4 - w above 2.
A drawn quad: centre (trunc(x + system x), trunc(y + system y)), half sizes
32 * scale * (size + size wiggle * wave(age + random, 16, 4)), turned by the
angle (plus the direction when relative) plus orientation wiggle *
wave(age + 2 random, 16, 4) unless that is below 0.01 degrees; corners
top-left, top-right, bottom-right, bottom-left; vertex colour ARGB with the
alpha byte trunc(alpha * 255) limited to 0..255.

Every operation is rounded to single precision as it happens; cosines,
sines and the arc tangent are taken in double precision of the single
values and rounded once.

Reads JSON on stdin: {"updates", "system": [x, y], "types": [...],
"particles": [...]} (fields below). Writes, after each update, one line per
live particle: update, index, age, x, y, speed, direction, angle, size,
colour, alpha, then the four corners' x and y and the vertex colour."""
import json
import math
import sys

import numpy as np

F = np.float32
RAD = math.pi / 180.0


def cosd(d):
    return F(math.cos(float(d) * RAD))


def sind(d):
    return F(math.sin(float(d) * RAD))


def wave(k, period, divisor):
    w = F(k % period) / F(divisor)
    if w > F(2):
        w = F(4) - w
    return w - F(1)


def merge(a, b, t):
    s = F(1) - t
    out = 0
    for shift in (0, 8, 16):
        ca, cb = F((a >> shift) & 0xFF), F((b >> shift) & 0xFF)
        out |= (int(np.rint(ca * s + cb * t)) & 0xFF) << shift
    return out


class Type:
    def __init__(self, j):
        self.speed_increment, self.speed_wiggle = F(j["speed"][0]), F(j["speed"][1])
        self.direction_increment, self.direction_wiggle = F(j["direction"][0]), F(j["direction"][1])
        self.gravity, self.gravity_direction = F(j["gravity"][0]), F(j["gravity"][1])
        self.orientation_increment, self.orientation_wiggle = F(j["orientation"][0]), F(j["orientation"][1])
        self.relative = j["relative"]
        self.size_increment, self.size_wiggle = F(j["size"][0]), F(j["size"][1])
        self.xscale, self.yscale = F(j["scale"][0]), F(j["scale"][1])
        self.mode = j["mode"]
        self.colours = j["colours"]
        self.alphas = [F(a) for a in j["alphas"]]


class Particle:
    def __init__(self, j):
        self.type = j["type"]
        self.age = 0
        self.life = j["life"]
        self.x, self.y = F(j["x"]), F(j["y"])
        self.speed, self.direction, self.angle = F(j["speed"]), F(j["direction"]), F(j["angle"])
        self.colour = j["colour"]
        self.alpha, self.size = F(j["alpha"]), F(j["size"])
        self.random = j["random"]


def move(p, t):
    p.speed = p.speed + t.speed_increment
    if p.speed < F(0):
        p.speed = F(0)
    p.direction = p.direction + t.direction_increment
    p.angle = p.angle + t.orientation_increment
    if t.gravity != F(0):
        g = t.gravity
        vx = p.speed * cosd(p.direction) + g * cosd(t.gravity_direction)
        vy = -p.speed * sind(p.direction) - g * sind(t.gravity_direction)
        p.speed = np.sqrt(vx * vx + vy * vy)
        if vx != F(0):
            a = F(math.atan2(float(vy), float(vx)) / RAD)
            d = -a if a <= F(0) else F(360) - a
            d = d - np.floor(d / F(360)) * F(360)
            p.direction = d
        elif vy > F(0):
            p.direction = F(270)
        elif vy < F(0):
            p.direction = F(90)
    d = p.direction + t.direction_wiggle * wave(p.age + 3 * p.random, 24, 6)
    s = p.speed + t.speed_wiggle * wave(p.age + 4 * p.random, 20, 5)
    p.x = p.x + s * cosd(d)
    p.y = p.y - s * sind(d)


def look(p, t):
    p.size = p.size + t.size_increment
    if p.size < F(0):
        p.size = F(0)
    age, life = F(p.age), F(p.life)
    c1, c2, c3 = t.colours
    if t.mode == 1:
        p.colour = merge(c1, c2, min(age / life, F(1)))
    elif t.mode == 2:
        f = min(F(2) * age / life, F(2))
        p.colour = merge(c1, c2, f) if f < F(1) else merge(c2, c3, f - F(1))
    a1, a2, a3 = t.alphas
    c = F(2) * age / life
    p.alpha = (F(1) - c) * a1 + c * a2 if c < F(1) else (F(2) - c) * a2 + (c - F(1)) * a3


def corners(p, t, sx, sy):
    size = p.size + t.size_wiggle * wave(p.age + p.random, 16, 4)
    angle = p.angle
    if t.relative:
        angle = angle + p.direction
    angle = angle + t.orientation_wiggle * wave(p.age + 2 * p.random, 16, 4)
    px, py = np.trunc(p.x + sx), np.trunc(p.y + sy)
    hx, hy = F(32) * t.xscale * size, F(32) * t.yscale * size
    out = []
    for dx, dy in ((-hx, -hy), (hx, -hy), (hx, hy), (-hx, hy)):
        if abs(angle) >= F(0.01):
            c, s = cosd(angle), sind(angle)
            out.append((px + dx * c + dy * s, py - dx * s + dy * c))
        else:
            out.append((px + dx, py + dy))
    return out


def vertex_colour(colour, alpha):
    a = alpha * F(255)
    byte = 255 if a > F(255) else (int(a) if a > F(0) else 0)
    return byte << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16) & 0xFF


def main():
    job = json.load(sys.stdin)
    types = [Type(t) for t in job["types"]]
    particles = [Particle(p) for p in job["particles"]]
    sx, sy = F(job["system"][0]), F(job["system"][1])
    out = sys.stdout
    for u in range(1, job["updates"] + 1):
        for p in particles:
            p.age += 1
        particles = [p for p in particles if p.age < p.life]
        for p in particles:
            move(p, types[p.type])
            look(p, types[p.type])
        for i, p in enumerate(particles):
            quad = corners(p, types[p.type], sx, sy)
            values = [p.x, p.y, p.speed, p.direction, p.angle, p.size]
            out.write("%d %d %d %s %d %.9g %s %d\n" % (
                u, i, p.age, " ".join("%.9g" % float(v) for v in values), p.colour, float(p.alpha),
                " ".join("%.9g %.9g" % (float(x), float(y)) for x, y in quad), vertex_colour(p.colour, p.alpha)))


if __name__ == "__main__":
    main()
