#!/usr/bin/env python3
"""Boss 7 and its shields worked out here on their own, frame by frame, from what their events and the
shared enemy set-up are said to do, in a room 1024 by 768 at 60 steps a second:

- x, y and image_angle are kept in single precision (rounded to float32 at every store), as are
  image_alpha; the other variables are doubles;
- the single-precision maths built-ins go as the engine states them: dsin and lengthdir take their
  arguments as floats, turn degrees into radians with the float nearest pi, round each step to a float,
  dsin drops results below 0.00001 and lengthdir a fractional part below 0.0001; point_direction takes
  float differences and gives a float angle in [0, 360);
- the script's comparisons allow 1e-10 and mod keeps the dividend's sign;
- a part is made one step before its set-up: its frame 1 runs Alarm 0 (the set-up) and then its Step; each
  frame runs the alarms (0, 1, 2 in turn, each lowered by 1 and its event run when it reaches 0), then the
  Step.

Usage: boss_7_model.py [-]
Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float or a
whole number. With "-", what the game drew at random is read from standard input, one list a line:
  "x_targets <v> ..." and "y_targets <v> ..." : the drift targets in the order the boss took them (the
      first from its set-up), for the entry and 600 shielded frames;
  "final <x> <y> <ship x> <ship y>" : the boss where the final phase starts (its d at 0) and the ship;
  "merge <colour a> <colour b> <t>" : merge_colour of the two;
  "beam <laser_x> <laser_y> <laser_dir>" : the strip the open beam covers.
"""
import math
import struct
import sys

EPS = 1e-10
ROOM_W, ROOM_H, ROOM_SPEED = 1024.0, 768.0, 60
PI_F = struct.unpack('<f', struct.pack('<f', math.pi))[0]
SPRITE_W, SPRITE_H, SCALE = 52, 56, 3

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


def rad(deg):
    return f32(f32(deg) * PI_F / 180.0)


def dsin(deg):
    r = f32(math.sin(rad(deg)))
    return 0.0 if abs(r) < f32(0.00001) else r


def snap_ld(v):
    whole = float(math.trunc(v))
    return whole if abs(f32(v - whole)) < f32(0.0001) else v


def lengthdir_x(length, deg):
    c = f32(math.cos(rad(deg)))
    return snap_ld(f32(c * f32(length)))


def lengthdir_y(length, deg):
    s = f32(math.sin(rad(deg)))
    return snap_ld(f32(-(s * f32(length))))


def point_direction(x1, y1, x2, y2):
    dx = f32(f32(x2) - f32(x1))
    dy = f32(f32(y2) - f32(y1))
    if dx == 0.0:
        return 270.0 if dy > 0 else (90.0 if dy < 0 else 0.0)
    a = f32(f32(math.atan2(dy, dx)) * 180.0 / PI_F)
    if a <= 0:
        return -a
    r = f32(360.0 - a)
    return 0.0 if r >= 360.0 else r


def merge_colour(a, b, t):
    """Each channel the nearest integer (ties to even) of a (1 - t) + b t, in single precision."""
    t = f32(t)
    s = f32(1.0 - t)
    c = 0
    for shift in (0, 8, 16):
        ca, cb = float((a >> shift) & 255), float((b >> shift) & 255)
        c |= (int(round(f32(f32(ca * s) + f32(cb * t)))) & 255) << shift
    return c


# ------------------------------------------------------------------ the set-up

def setup(level):
    """hp, tothp, atk, def: the base numbers times scale, and times level / 120 + 1 off the boss levels."""
    boss_level = gt(level, 0) and eq(math.fmod(level, 5), 0)
    m = SCALE if boss_level else SCALE * (level / 120 + 1)
    return 3000 * m, 3000 * m, 15 * m, 6 * m


for level in (0, 29):
    emit('setup.%d' % level, *setup(level))
W = SPRITE_W * SCALE * SCALE / 2  # sprite_width already holds the image scale
H = SPRITE_H * SCALE * SCALE / 2
emit('margins', W, H, ROOM_W - W, ROOM_H * 0.5 - H)
emit('laser_out', SPRITE_H * SCALE * 0.5 - 32)

# ------------------------------------------------------------------ the shields

# index after each of 8 alarms with shield_dir 1 from 0, and 7 with -1 from 2.
for name, start, step, n in (('shield.index.up', 0, 1, 8), ('shield.index.down', 2, -1, 7)):
    index, seq = float(start), []
    for _ in range(n):
        index = math.fmod(index + step, 3)
        seq.append(index)
    emit(name, *seq)

alpha, alphas, formula = 0.0, [], []
for n in range(1, 41):
    alpha = f32(alpha + (1 - alpha) / 6)
    alphas.append(alpha)
    formula.append(1 - (5 / 6) ** n)
emit('shield.alpha', *alphas)
emit('shield.alpha_formula', *formula)
emit('shield.setup', 200 * SCALE, 200 * SCALE, 6 * SCALE, 6 * SCALE)


def shield_glide(bx, by, index, direction, steps):
    """A shield at the still boss's centre gliding to its place: x, y, the place, image_angle, per step."""
    x, y, dist_step = f32(bx), f32(by), 0.0
    xs, ys, px, py, angles = [], [], [], [], []
    for _ in range(steps):
        dist_step = math.fmod(dist_step + 3, 360)
        a = index * 120 + (direction - 90)
        r = dsin(dist_step) * 8 + 128
        tx, ty = bx + lengthdir_x(r, a), by + lengthdir_y(r, a)
        x = f32(x + (tx - x) * 0.125)
        y = f32(y + (ty - y) * 0.125)
        xs.append(x), ys.append(y), px.append(tx), py.append(ty)
        angles.append(f32(point_direction(x, y, bx, by) + 180))
    return xs, ys, px, py, angles


for index in (0, 1, 2, -1, -2):
    xs, ys, px, py, angles = shield_glide(512.0, 384.0, index, 0.0, 60)
    emit('shield.glide.%d.x' % index, *xs)
    emit('shield.glide.%d.y' % index, *ys)
    emit('shield.glide.%d.px' % index, *px)
    emit('shield.glide.%d.py' % index, *py)
    emit('shield.glide.%d.angle' % index, *angles)

# ------------------------------------------------------------------ the boss

inputs = {}
for line in (sys.stdin.read().splitlines() if sys.argv[1:] == ['-'] else []):
    words = line.split()
    if words:
        inputs[words[0]] = [float(w) for w in words[1:]]


class Boss:
    """The boss from its creation at (512, -256) with no ship: entry, shields raised, shielded."""

    def __init__(self, x_targets, y_targets):
        self.x, self.y = f32(ROOM_W / 2), f32(-256)
        self.alarm = [1, -1, -1]
        self.frame = 0
        self.ready = 0
        self.xt, self.yt = list(x_targets), list(y_targets)
        self.x_retargets, self.y_retargets = [], []
        self.shield_frames, self.state2_frame, self.state1_frame = [], None, None
        self.grenades = []  # (frame, direction chosen for the first of a pair or None, x, y of both sides)

    def step(self):
        self.frame += 1
        for n in (0, 1, 2):
            if self.alarm[n] < 0:
                continue
            self.alarm[n] -= 1
            if self.alarm[n] != 0:
                continue
            self.alarm[n] = -1
            getattr(self, 'alarm%d' % n)()
        if self.ready <= 0.5:
            return
        if self.state == 0:
            if lt(self.y, 382):
                self.y = f32(self.y + (384 - self.y) / 16)
            else:
                self.y = f32(384)
                self.state = 1
                self.state1_frame = self.frame
                self.alarm[1] = 1
            self.move_x, self.move_y = self.x, self.y
        elif self.state == 2:
            self.dir_step = math.fmod(self.dir_step + 3, 360)
            self.dir = 15 * dsin(self.dir_step)
            self.angle = f32(self.angle + (self.dir - self.angle) / 4)
            if not eq(self.move_x, self.x_target):
                self.move_x += (self.x_target - self.move_x) / 20
            else:
                self.x_retargets.append(self.frame)
                self.x_target = self.xt.pop(0) if self.xt else self.x_target
            if not eq(self.move_y, self.y_target):
                self.move_y += (self.y_target - self.move_y) / 24
            else:
                self.y_retargets.append(self.frame)
                self.y_target = self.yt.pop(0) if self.yt else self.y_target
            self.y_wave_step = math.fmod(self.y_wave_step + 5, 360)
            self.x = f32(self.move_x)
            self.y = f32(self.move_y + 30 * dsin(self.y_wave_step))
            if self.alarm[2] == -1:
                self.alarm[2] = 60

    def alarm0(self):
        self.state, self.dir, self.dir_step, self.shield_index = 0, 0.0, 0.0, 0
        self.x_target, self.y_target = self.xt.pop(0), self.yt.pop(0)
        self.move_x, self.move_y = self.x, self.y
        self.y_wave_step, self.grenade_step, self.angle = 0.0, 0, 0.0
        self.ready = 1

    def alarm1(self):
        if self.shield_index < 3:
            self.shield_frames.append(self.frame)
            self.shield_index += 1
            self.alarm[1] = 20
        elif self.state < 2:
            self.state = 2
            self.state2_frame = self.frame

    def alarm2(self):
        first = self.grenade_step == 0
        self.alarm[2] = 60 if first else 6 * ROOM_SPEED
        self.grenade_step = 1 if first else 0
        out = SPRITE_W * SCALE * 0.5
        self.grenades.append((self.frame, 1 if first else 2,
                              f32(self.x + lengthdir_x(out, 225)), f32(self.y + lengthdir_y(out, 225)),
                              f32(self.x + lengthdir_x(out, 315)), f32(self.y + lengthdir_y(out, 315))))


if 'x_targets' in inputs and 'y_targets' in inputs:
    b = Boss(inputs['x_targets'], inputs['y_targets'])
    xs, ys, angles = [], [], []
    while b.state2_frame is None or b.frame < b.state2_frame + 600:
        b.step()
        xs.append(b.x), ys.append(b.y), angles.append(b.angle if b.ready else 0.0)
        if b.frame > 5000:
            break
    emit('entry.state1', b.state1_frame)
    emit('entry.shields', *b.shield_frames)
    emit('entry.state2', b.state2_frame)
    emit('run.x', *xs)
    emit('run.y', *ys)
    emit('run.angle', *angles)
    emit('run.x_retargets', *b.x_retargets)
    emit('run.y_retargets', *b.y_retargets)
    emit('run.grenade.frames', *[g[0] for g in b.grenades])
    emit('run.grenade.which', *[g[1] for g in b.grenades])
    for k, name in ((2, 'x225'), (3, 'y225'), (4, 'x315'), (5, 'y315')):
        emit('run.grenade.' + name, *[g[k] for g in b.grenades])

if 'final' in inputs:
    x, y, sx, sy = inputs['final']
    x, y, d, timer = f32(x), f32(y), 0.0, 0
    xs, ys, angles, walls, fans, aims, flips = [], [], [], [], [], [], []
    for frame in range(1, 961):
        timer += 1
        if timer >= 480:
            timer = 0
            flips.append(frame)
        if timer >= 240:
            if eq(math.fmod(timer, 40), 0):
                fans.append(frame)
                aims.append(point_direction(x, y, sx, sy))
            d = math.fmod(d + 1, 360)
            y = f32(y + (160 - y) / 16)
            x = f32(x + (ROOM_W * 0.5 + 448 * dsin(d) - x) / 16)
        else:
            y = f32(y + (160 - y) / 16)
            x = f32(x + (ROOM_W * 0.5 - x) / 16)
            if eq(math.fmod(timer, 60), 0):
                walls.append(frame)
        xs.append(x), ys.append(y), angles.append(f32(point_direction(x, y, sx, sy) + 90))
    emit('final.x', *xs)
    emit('final.y', *ys)
    emit('final.angle', *angles)
    emit('final.walls', *walls)
    emit('final.fans', *fans)
    emit('final.aims', *aims)
    emit('final.flips', *flips)

if 'merge' in inputs:
    a, b, t = inputs['merge']
    emit('merge', merge_colour(int(a), int(b), t))

if 'beam' in inputs:
    # spr_boss_7_laser, 1 by 32 with its origin at (0, 16), drawn at (laser_x, laser_y) scaled 1280 along and
    # laser_w / laser_w_max (1 at full width) times 0.8 to 1.2 across, turned by laser_dir: the local x axis
    # goes to (cos, -sin) on the screen (y down), the local y axis to (sin, cos).
    bx, by, direction = inputs['beam']
    a = math.radians(direction)
    emit('beam.strip', bx, by, math.cos(a), -math.sin(a), 1 * 1280, 16 * 0.8, 16 * 1.2)

# The arrow walls by k: the heights of the arrows.
for k, runs in enumerate(([(8, 9)], [(8, 18)], [(8, 6), (296, 6)], [(224, 9)])):
    emit('wall.%d' % k, *[first + 24 * i for first, count in runs for i in range(count)])
# The death's grenades: alarm[0] taken to the nearest whole step.
emit('death.alarms', *[int(round((i / -2.5 + 8) * i + 10)) for i in range(10)])

print('\n'.join(out))
