#!/usr/bin/env python3
"""An independent model of boss 5 of level 25 and its sixteen segments, written from the formulas of their
behaviour alone: the positions and clocks, which draw no random numbers, frame by frame from the boss's put at
(512, -64) with scale 2 in a 1024 x 768 room. x and y are kept in single precision (rounded to float32 at
every store), every other value is a double. Each frame runs the alarms that are due, then the Steps in
creation order (the boss, then the segments as it made them, in pairs from the outside in, left first).
Prints "<name> <value> ..." lines for test_Boss5.cpp."""
import math
import struct

W, H = 1024.0, 768.0


def f32(v):
    """x and y are kept in single precision: rounded to float32 at every store."""
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def ease(v, t, f):
    return v + (t - v) * f


class Seg:
    def __init__(self, x, i, number):
        self.x, self.y = x, 176.0
        self.scale = 1.75 - i / 13.5
        self.hue = 144 - 4 * i
        self.number = number
        self.ready = False
        self.alarm = 15
        self.alpha = 0.0

    def place(self):
        self.hp = 150 * self.scale
        self.timer = abs(W * 0.5 - self.x) * 0.125
        self.placed_timer = self.timer
        if self.x < W * 0.5:
            self.y = f32(self.y + math.pow(abs(W * 0.25 - self.x), math.sqrt(2)) * 0.0625)
        else:
            self.y = f32(self.y + math.pow(abs(W / 1.33333333333333 - self.x), math.sqrt(2)) * 0.0625)
        self.placed_y = self.y
        self.distance = abs(self.y - 192)
        self.y_spd = 0.0
        self.mode = 0
        self.timer_fire = 0
        self.rotate_dir = 0
        self.offset = 0
        self.ready = True


class World:
    def __init__(self):
        self.bx, self.by = W / 2, -64.0
        self.hp = 3200.0
        self.mode = 0
        self.y_spd = 0.0
        self.ready = False
        self.alarm = 1
        self.segs = []
        self.frame = 0
        self.made_at = None
        self.mode_at = {}
        self.fires = []  # per frame: the numbers of the segments that fired a ring shot

    def step(self):
        self.frame += 1
        if not self.ready:
            self.alarm -= 1
            if self.alarm == 0:
                self.ready = True
        for s in self.segs:
            if not s.ready:
                s.alarm -= 1
                if s.alarm == 0:
                    s.place()
        self.boss_step()
        fired = []
        for s in self.segs:
            if self.seg_step(s):
                fired.append(s.number)
        self.fires.append(fired)

    def boss_step(self):
        if not self.ready:
            return
        if self.mode == 2 and self.hp < 2400:
            self.mode, self.dist, self.dir = 3, 208.0, 0.0
            for s in self.segs:
                s.mode, s.dist, s.dir, s.timer_fire = 1, 192.0, 0.0, abs(s.number * 10)
        m = self.mode
        if m == 0:
            self.by = f32(ease(self.by, 192, 1 / 16))
            if self.by > 188:
                self.by = f32(192.0)
                for i in range(9, 1, -1):
                    self.segs.append(Seg(self.bx - 52 * i, i, 2 - i))
                    self.segs.append(Seg(self.bx + 52 * i, i, i - 1))
                self.mode = 1
                self.made_at = self.frame
        elif m == 1:
            self.by = f32(ease(self.by, 271, 0.5))
            if self.by > 270:
                self.mode = 2
                self.mode_at[2] = self.frame
        elif m == 2:
            self.y_spd += -0.246875 if self.by > 192 else 0.246875
            self.by = f32(self.by + self.y_spd)
        elif m == 3:
            r = math.radians(self.dir)
            self.bx = f32(ease(self.bx, W / 2 + self.dist * math.cos(r), 1 / 16))
            self.by = f32(ease(self.by, H / 2 - self.dist * math.sin(r), 1 / 16))
            self.dir += 2

    def seg_step(self, s):
        if not s.ready:
            return False
        if s.timer > 0:
            s.timer -= 1
        else:
            s.alpha = ease(s.alpha, 1, 0.125)
        if s.mode == 0:
            if self.hp >= 2600:
                a = s.distance / 320
                s.y_spd += -a if s.y > 192 else a
                s.y = f32(s.y + s.y_spd)
            else:
                s.offset = -144 if s.number <= 0 else 96
                s.rotate_dir += 3
                r = s.offset + s.number * 48
                t = s.rotate_dir * 3.14159265358979 / 180
                s.x = f32(ease(s.x, self.bx + r * math.cos(t), 0.125))
                s.y = f32(ease(s.y, self.by - r * math.sin(t), 0.125))
        else:
            a = math.radians(s.dir + s.number * 22.5)
            s.x = f32(ease(s.x, self.bx + s.dist * math.cos(a), 0.125))
            s.y = f32(ease(s.y, self.by - s.dist * math.sin(a), 0.125))
            s.dir += 1
            s.timer_fire += 1
            if s.timer_fire > 70:
                if s.timer_fire > 80:
                    s.timer_fire = 0
                return True
        return False


def fmt(v):
    return repr(float(v))


def out(name, values):
    print(name, " ".join(fmt(v) for v in values))


def main():
    w = World()
    while w.made_at is None:
        w.step()
    out("made_at", [w.made_at])
    for _ in range(15):
        w.step()
    out("placed_at", [w.frame])
    for k, s in enumerate(w.segs):
        out("seg.%d" % k, [s.number, s.x, s.scale, s.hue, s.placed_y, s.distance, s.placed_timer])
    # From put: run to mode 2, then 400 frames of bobbing for the boss and every segment.
    w = World()
    while 2 not in w.mode_at:
        w.step()
    out("mode1_at", [w.made_at])
    out("mode2_at", [w.mode_at[2]])
    boss_y, seg_y = [], [[] for _ in range(16)]
    for _ in range(400):
        w.step()
        boss_y.append(w.by)
        for k, s in enumerate(w.segs):
            seg_y[k].append(s.y)
    out("bob.boss_y", boss_y)
    for k in range(16):
        out("bob.seg_y.%d" % k, seg_y[k])
    # The bar: hp 2599 from the frame after mode 2 began plus 100; 60 frames later, each segment's x, y.
    w = World()
    while 2 not in w.mode_at:
        w.step()
    for _ in range(100):
        w.step()
    w.hp = 2599
    for _ in range(60):
        w.step()
    out("bar.boss", [w.bx, w.by])
    out("bar.x", [s.x for s in w.segs])
    out("bar.y", [s.y for s in w.segs])
    out("bar.rotate_dir", [w.segs[0].rotate_dir])
    # The ring: hp 2399 at the same point; the frames (counted from the ring's first) on which each segment
    # fires over 243 frames, and the positions after 120.
    w = World()
    while 2 not in w.mode_at:
        w.step()
    for _ in range(100):
        w.step()
    w.hp = 2399
    start = w.frame + 1
    for _ in range(243):
        w.step()
        if w.frame == start + 119:
            out("ring.x", [s.x for s in w.segs])
            out("ring.y", [s.y for s in w.segs])
            out("ring.boss", [w.bx, w.by])
    for k, s in enumerate(w.segs):
        out("ring.fires.%d" % k, [f - start for f in range(start, start + 243) if s.number in w.fires[f - 1]])
    # Mode 4's clock: the length of a cycle (frames between bursts) at a fixed hp.
    for hp in (2400, 1, 0):
        t, n, bursts = 0.0, 0, []
        while len(bursts) < 3:
            n += 1
            t += 1 + (2400 - hp) / 2400
            if t > 90:
                t = 0
                bursts.append(n)
        out("final.cycle.%d" % hp, [bursts[2] - bursts[1]])


main()
