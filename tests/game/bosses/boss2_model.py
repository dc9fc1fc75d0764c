#!/usr/bin/env python3
"""Boss 2 (the snake of level 10: its head and eight segments) and the shots of bosses 2, 4 and 5 worked out
here on their own, frame by frame, from what their events, the shared enemy scripts and movement pattern 10
are said to do, in a room 1024 by 768 at 60 steps a second, over the path pth_movement_5 read back from the
game's own asset block:

- x, y and the path's position are kept in single precision (rounded to float32 at every store); the other
  variables are doubles; the script's comparisons allow 1e-10;
- a part is made one step before its set-up: its frame 1 runs Alarm 0 (the set-up), then its Step, then the
  motion (along its path), so "after n steps" is after frame n;
- a smooth path's polyline is the curve subdivision at its precision over the block's points; path_start
  (relative, restarting at its end) keeps the instance's place as the path's origin, and each motion pass
  moves the position on by path_speed times the point's speed / 100 over the length.

Usage: boss2_model.py <asset block>
Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float or a
whole number.
       boss2_model.py playback <file> <lead> <frames>
Writes the input recording of the scripted fight: <lead> records with nothing held (the start-up and the
way into the play room), then <frames> records with fire (Z) held throughout and nothing else. One
3,034-byte record a step, laid out field by field.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from nebula_block import Block  # noqa: E402

EPS = 1e-10
ROOM_W, ROOM_H, ROOM_SPEED = 1024.0, 768.0, 60

out = []


def emit(name, *values):
    out.append(' '.join([name] + [str(v) if isinstance(v, int) else repr(float(v)) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def lt(a, b):
    return b - a > EPS


def gt(a, b):
    return a - b > EPS


def eq(a, b):
    return abs(a - b) <= EPS


# ---------------------------------------------------------------- the input recording

RECORD = 3034
KEY_Z = 90


def held_keys(step):
    """Fire, always: the ship stays on the centre line under the middle of the loop, where every part
    passes twice a lap."""
    return {KEY_Z}


def record(keys, previous):
    down = bytearray(256)
    for k in keys:
        down[k] = 1
    pressed = bytearray(1 if down[k] and not previous[k] else 0 for k in range(256))
    released = bytearray(1 if previous[k] and not down[k] else 0 for k in range(256))
    last_key = max((k for k in range(256) if down[k]), default=0)
    data = struct.pack('<H', ord('z') if KEY_Z in keys else 0) + bytes(2050)
    data += struct.pack('<ii', last_key, last_key) + bytes(down) + bytes(released) + bytes(pressed)
    data += struct.pack('<10i', *[0] * 10) + struct.pack('<10i', *[0] * 10)
    data += bytes(30) + bytes(30) + bytes(30) + bytes(10) + bytes(10)
    data += struct.pack('<iiii', 512, 384, 512, 384)
    assert len(data) == RECORD
    return data, down


def playback(path, lead, frames):
    previous = bytearray(256)
    with open(path, 'wb') as f:
        for step in range(lead + frames):
            data, previous = record(held_keys(step - lead) if step >= lead else set(), previous)
            f.write(data)


if len(sys.argv) == 5 and sys.argv[1] == 'playback':
    playback(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    sys.exit(0)

# ---------------------------------------------------------------- the path

with open(sys.argv[1], 'rb') as f:
    BLOCK = Block(f.read())


def block_path(block, wanted):
    """(kind, closed, precision, points (x, y, speed)) of the named path."""
    for off in block.table('PATH'):
        if off and block.text(off) == wanted:
            n = block.s32(off + 16)
            pts = [tuple(block.f32(off + 20 + 12 * k + 4 * c) for c in range(3)) for k in range(n)]
            return block.s32(off + 4), block.s32(off + 8), block.s32(off + 12), pts
    raise SystemExit('no path ' + wanted)


def mid(a, b):
    return tuple(f32(f32(a[c] + b[c]) / 2) for c in range(3))


def far(a, b):
    dx, dy = f32(a[0] - b[0]), f32(a[1] - b[1])
    return f32(f32(dx * dx) + f32(dy * dy)) > 16


def subdivide(depth, p0, p1, p2, pts):
    while depth > 0:
        m = tuple(f32(f32(f32(p0[c] + f32(2 * p1[c])) + p2[c]) / 4) for c in range(3))
        if far(p1, p0):
            subdivide(depth - 1, p0, mid(p0, p1), m, pts)
        pts.append(m)
        if not far(p1, p2):
            return
        depth -= 1
        p1 = mid(p1, p2)
        p0 = m


class Polyline:
    def __init__(self, kind, closed, precision, c):
        assert kind == 1 and not closed and len(c) > 2  # the one path here: smooth and open
        pts = [c[0]]
        for i in range(1, len(c) - 1):
            subdivide(precision, mid(c[i - 1], c[i]), c[i], mid(c[i], c[i + 1]), pts)
        pts.append(c[-1])
        self.pts = pts
        self.dist = [0.0]
        length = 0.0
        for a, b in zip(pts, pts[1:]):
            dx, dy = f32(b[0] - a[0]), f32(b[1] - a[1])
            length = f32(length + f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy)))))
            self.dist.append(length)
        self.length = length

    def at(self, t):
        if not t > 0:
            return self.pts[0]
        if t >= 1:
            return self.pts[-1]
        s = self.length * t
        i = 0
        while i + 1 < len(self.pts) - 1 and self.dist[i + 1] <= s:
            i += 1
        a, b = self.pts[i], self.pts[i + 1]
        if self.dist[i + 1] == self.dist[i]:
            return a
        f = (s - self.dist[i]) / (self.dist[i + 1] - self.dist[i])
        return tuple(a[c] + (b[c] - a[c]) * f for c in range(3))


LOOP = Polyline(*block_path(BLOCK, 'pth_movement_5'))


# ---------------------------------------------------------------- the parts

HEAD, SEGMENT = 'head', 'segment'
SETUP = {HEAD: (2250, 12, 7), SEGMENT: (500, 6, 5)}
SCALE = 2.0


def band(hp, tothp):
    """The head's rage band: (hue, spd, target scale), or None untouched."""
    if lt(hp, tothp * 0.25):
        return 8, 8.0, 5.0
    if lt(hp, tothp * 0.5):
        return 16, 6.0, 4.0
    if lt(hp, tothp / 1.33333333333333):
        return 24, 4.0, 3.0
    if lt(hp, tothp):
        return 32, 4.0, 2.0
    return None


def segment_hue(hp, tothp):
    if lt(hp, tothp * 0.25):
        return 8
    if lt(hp, tothp * 0.5):
        return 16
    if lt(hp, tothp / 1.33333333333333):
        return 24
    return None


class Part:
    """A head or a segment from its creation at (x, y) with scale 2 on level 10."""

    def __init__(self, kind, x, y):
        self.kind = kind
        self.x, self.y = f32(x), f32(y)
        self.frame = 0
        self.start = self.movement = 0
        self.scale = SCALE
        self.image_xscale = 1.0
        self.spd = 0.0
        self.on_path = False
        self.pos = 0.0
        self.path_speed = 0.0
        self.ox = self.oy = 0.0
        self.joined = None  # (frame, x, y) where the loop started
        self.hue = None  # the blend's hue, None while unchanged
        self.atk = 0.0
        # the head's
        self.timer = self.timer2 = 0.0
        self.fire = False
        self.shots = []  # frames of the shots
        self.blue = 0.0

    def frame_(self, segments_exist=False):
        self.frame += 1
        if self.frame == 1:
            hp, atk, df = SETUP[self.kind]
            self.hp = self.tothp = hp * SCALE
            self.atk, self.df = atk * SCALE, df * SCALE
            self.timer = 0.0
            self.image_xscale = SCALE
        # entry, then the loop
        if self.start <= 0.5:
            self.y = f32(self.y + 4)
            if gt(self.y, 128):
                self.start = 1
            self.scale = 0.01
        else:
            if self.movement == 0:
                self.on_path, self.pos, self.ox, self.oy = True, 0.0, self.x, self.y
                self.path_speed = f32(4)
                self.spd = 4.0
                self.movement = 1
                self.joined = (self.frame, self.x, self.y)
            if self.kind == SEGMENT:
                self.scale += (2 - self.scale) * 0.125
            self.path_speed = f32(self.spd)  # pattern 10's step
            if self.kind == HEAD and segments_exist:
                self.scale += (2 - self.scale) * 0.125
        if self.kind == SEGMENT:
            hue = segment_hue(self.hp, self.tothp)
            if hue is not None:
                self.hue = hue
        else:
            b = band(self.hp, self.tothp)
            if b is not None:
                self.hue, self.spd = b[0], b[1]
                self.scale += (b[2] - self.scale) * 0.0625
                self.atk = abs(self.scale) * 12
                self.image_xscale = self.scale
            self.timer += 0.8
            if gt(self.timer, self.hp / 10 + 30):
                self.timer2 += 1
                if gt(self.timer2, 2):
                    self.shots.append(self.frame)
                    self.timer2 = 0.0
                self.fire = True
            else:
                self.fire = False
            if gt(self.timer, self.hp / 10 + 90 + 30):
                self.timer = 0.0
            self.blue -= self.blue * 0.125
        self.motion()

    def motion(self):
        if not self.on_path:
            return
        ps = LOOP.at(self.pos)[2]
        self.pos = f32(self.pos + self.path_speed * (ps / 100.0) / LOOP.length)
        if (self.pos >= 1 or self.pos <= 0) and self.path_speed != 0:
            self.pos = f32(self.pos + 1) if self.pos <= 0 else f32(self.pos - 1)
        x0, y0, _ = LOOP.at(0)
        px, py, _ = LOOP.at(self.pos)
        self.x, self.y = f32(px - x0 + self.ox), f32(py - y0 + self.oy)


def snake():
    """The nine parts as the level-10 stage makes them: the head at (512, -64), segment i at
    (512, -128 - 64 i)."""
    return [Part(HEAD, ROOM_W / 2, -64)] + [Part(SEGMENT, ROOM_W / 2, -128 - 64 * i) for i in range(8)]


# The set-up: hp = tothp, atk, def at scale 2.
for kind in (HEAD, SEGMENT):
    hp, atk, df = SETUP[kind]
    emit('setup.' + kind, hp * SCALE, atk * SCALE, df * SCALE)

# The entry and the loop of all nine over 600 frames: where each joined the loop, and x, y every frame.
ENTRY_FRAMES = 600
parts = snake()
xs, ys = [[] for _ in parts], [[] for _ in parts]
for _ in range(ENTRY_FRAMES):
    for k, p in enumerate(parts):
        p.frame_(segments_exist=True)
        xs[k].append(p.x)
        ys[k].append(p.y)
for k, p in enumerate(parts):
    emit('entry.%d.joined' % k, *p.joined)
    emit('entry.%d.x' % k, *xs[k])
    emit('entry.%d.y' % k, *ys[k])
emit('loop.length', LOOP.length)
# A segment's scale in the steps from the one in which it joined the loop; the first step in which it is
# past 0.9 (and a bullet hurts it).
seg = Part(SEGMENT, ROOM_W / 2, -128)
scales = []
while len(scales) < 12:
    seg.frame_()
    if seg.joined is not None:
        scales.append(seg.scale)
emit('segment.scales', *scales)
emit('segment.hurt_from', next(n for n, v in enumerate(scales, 1) if v > 0.9 + EPS))
# The head among its segments: its scale back at 2 within 1e-9 after the 600 frames, image_xscale the
# set-up's.
emit('entry.head.scale', parts[0].scale)
emit('entry.head.image_xscale', parts[0].image_xscale)

# The bands: the head alone (no segments) on its loop after 60 frames, hp set, then one frame and 200 more.
BAND_HP = [4500, 3375, 3374, 2250, 2249, 1125, 1124]
emit('bands.hp', *BAND_HP)
hues, spds, targets, one, later, atks = [], [], [], [], [], []
for hp in BAND_HP:
    head = Part(HEAD, ROOM_W / 2, -64)
    for _ in range(60):
        head.frame_()
    head.hp = float(hp)
    head.frame_()
    b = band(head.hp, head.tothp)
    hues.append(-1 if b is None else b[0])
    spds.append(head.spd)
    targets.append(-1 if b is None else b[2])
    one.append(head.scale)
    atks.append(head.atk)
    for _ in range(200):
        head.frame_()
    later.append(head.scale)
emit('bands.hue', *hues)
emit('bands.spd', *spds)
emit('bands.target', *targets)
emit('bands.scale1', *one)
emit('bands.atk1', *atks)
emit('bands.scale201', *later)

# The segments' colour by hit points (tothp 1000), each set on a segment on the loop before a frame.
SEGMENT_HP = [1000, 750, 749, 500, 499, 250, 249]
emit('segment.bands.hp', *SEGMENT_HP)
emit('segment.bands.hue', *[-1 if segment_hue(hp, 1000.0) is None else segment_hue(hp, 1000.0) for hp in SEGMENT_HP])

# The volleys of the head alone over 1200 frames, untouched (4500) and at 1124 (set after the set-up's
# frame): the shots' frames, and the frames that show spr_boss_2_fire.
for hp in (4500, 1124):
    head = Part(HEAD, ROOM_W / 2, -64)
    fire = []
    for n in range(1, 1201):
        head.frame_()
        if n == 1:
            head.hp = float(hp)
        if head.fire:
            fire.append(n)
    emit('volley.%d.shots' % hp, *head.shots)
    emit('volley.%d.fire' % hp, *fire)
emit('volley.first_pause', (4500 / 10 + 30) / 0.8)

# The drops: alarm[1] from 300 at the Create, then 900.
emit('drops', *[300 + 900 * k for k in range(3)])

# The blue flash of a refused hit: 1, less an eighth a step; drawn while above 0.025.
blue, blues = 1.0, []
while True:
    blue -= blue * 0.125
    blues.append(blue)
    if not gt(blue, 0.025):
        break
emit('blue', *blues)
emit('blue.drawn_steps', len(blues) - 1)

# ---------------------------------------------------------------- the shots

# The saucer bomb: the offsets dir - dir_point after each of its first 24 steps, from +20 and from -20.
for side, start in (('plus', 20.0), ('minus', -20.0)):
    dp = 33.0  # any aim: the offsets do not depend on it
    d, add, offsets = dp + start, 0.0, []
    for _ in range(48):
        add += -1.2 if gt(d, dp) else 1.2
        d += add
        offsets.append(d - dp)
    emit('bomb.%s.offsets' % side, *offsets)


def point_direction(x1, y1, x2, y2):
    return math.degrees(math.atan2(-(y2 - y1), x2 - x1)) % 360


# A bomb from (300, 100) with no ship aims at (512, 768); its place after each of 24 steps at 15 a step
# (single precision drift aside).
BOMB_START = (300.0, 100.0)
emit('bomb.start', *BOMB_START)
emit('bomb.noship.dir_point', point_direction(BOMB_START[0], BOMB_START[1], ROOM_W * 0.5, ROOM_H))
# A boss 2 shot from (512, 200) at a ship at (700, 650): its direction and its place after 10 frames.
SHOT_START, SHIP = (512.0, 200.0), (700.0, 650.0)
emit('shot.start', *SHOT_START)
emit('shot.ship', *SHIP)
direction = point_direction(SHOT_START[0], SHOT_START[1], SHIP[0], SHIP[1])
emit('shot.direction', direction)
emit('shot.after10', SHOT_START[0] + 120 * math.cos(math.radians(direction)),
     SHOT_START[1] - 120 * math.sin(math.radians(direction)))
# Touch bursts.
emit('touch.pieces', 15, 45, 15)
# Boss 5's shot against 400 player shots: one chance in two to go, so 200 expected, 40 about 4 sigma.
emit('boss5.survive', 400 * 0.5, 4 * math.sqrt(400 * 0.25))

print('\n'.join(out))
