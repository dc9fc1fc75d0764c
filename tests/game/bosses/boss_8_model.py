#!/usr/bin/env python3
"""The final boss (obj_boss_8) worked out here on its own, frame by frame, from what its events, its volleys
and the engine's motion are said to do, in a room 1024 by 768 at 60 steps a second:

- the motion and image values that an instance keeps in single precision (x, y, speed, direction, hspeed,
  vspeed, gravity, image_angle) are rounded to float32 at every store; setting speed or a component to the
  value it holds changes nothing, any other store keeps the four consistent as the engine does (components
  snapped to a whole number within 0.0001, the direction from atan2 in degrees, sines and cosines of float32
  angles from the C library's float functions); the other variables are doubles;
- the built-ins dcos, lengthdir_x, lengthdir_y and point_direction take float32 arguments and work as the
  engine's single trigonometry does;
- the script's comparisons allow 1e-10 and mod keeps the dividend's sign;
- a frame runs the alarms (0 before 1), then the Step (the stage's body, then the death test), then the
  motion (gravity straight down, then x += hspeed, y += vspeed).

A scenario starts from a state the test also gives the boss right after its set-up frame (frame 0 here), so
the random launch of stage 0 is left out of the motion; the random parts of the volleys are printed as
nan (the test checks their ranges).

Usage: boss_8_model.py playback <file> <lead> <frames>
Writes the input recording of the scripted defeat: <lead> records with nothing held (the start-up and the
way into the play room), then <frames> records with fire (Z) held throughout and the developer's W pressed
for one step at each of W_PRESSES (counted from the first record after the lead). One 3,034-byte record a
step, laid out field by field.
       boss_8_model.py
Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float, a whole
number, or nan for a value the test checks by its range.
"""
import ctypes
import ctypes.util
import math
import struct
import sys

EPS = 1e-10
ROOM_W, ROOM_H, ROOM_SPEED = 1024.0, 768.0, 60
PI_F = struct.unpack('<f', struct.pack('<f', math.pi))[0]  # the engine's pi, the float nearest pi, widened

out = []


def emit(name, *values):
    def text(v):
        if v is None:
            return 'nan'
        return str(v) if isinstance(v, int) else repr(float(v))
    out.append(' '.join([name] + [text(v) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


_libm = ctypes.CDLL(ctypes.util.find_library('m') or 'libm.so.6')
for _name in ('cosf', 'sinf', 'sqrtf'):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]


def cosf(v):
    return _libm.cosf(v)


def sinf(v):
    return _libm.sinf(v)


def lt(a, b):
    return b - a > EPS


def gt(a, b):
    return a - b > EPS


def le(a, b):
    return not gt(a, b)


def eq(a, b):
    return abs(a - b) <= EPS


def snap(v):
    """A float within 0.0001 of a whole number becomes it."""
    n = float(round(v))
    return n if abs(f32(v - n)) < f32(0.0001) else v


# ------------------------------------------------------------ built-ins

def deg_to_rad_f(d):
    return f32(f32(d) * PI_F / 180.0)


def rad_to_deg_f(r):
    return f32(r * 180.0 / PI_F)


def dcos(d):
    r = f32(math.cos(deg_to_rad_f(d)))
    return 0.0 if abs(r) < f32(0.00001) else r


def _snap_lengthdir(v):
    whole = float(math.trunc(v))
    return whole if abs(f32(v - whole)) < f32(0.0001) else v


def lengthdir_x(length, d):
    c = f32(math.cos(deg_to_rad_f(d)))
    return _snap_lengthdir(f32(c * f32(length)))


def lengthdir_y(length, d):
    s = f32(math.sin(deg_to_rad_f(d)))
    return _snap_lengthdir(f32(-(s * f32(length))))


def point_direction(x1, y1, x2, y2):
    x1, y1, x2, y2 = f32(x1), f32(y1), f32(x2), f32(y2)
    dx, dy = f32(x2 - x1), f32(y2 - y1)
    if dx == 0:
        return 270.0 if dy > 0 else 90.0 if dy < 0 else 0.0
    a = rad_to_deg_f(f32(math.atan2(dy, dx)))
    if a <= 0:
        return -a
    r = f32(360.0 - a)
    return 0.0 if r >= 360.0 else r


# ------------------------------------------------------------ motion

class Motion:
    """An instance's motion values as the engine keeps them."""

    def __init__(self, x, y):
        self.x, self.y = f32(x), f32(y)
        self.speed = self.direction = self.hspeed = self.vspeed = self.gravity = 0.0

    def _components(self):
        rad = f32(self.direction * (PI_F / 180.0))
        self.hspeed = snap(f32(cosf(rad) * self.speed))
        self.vspeed = snap(f32(sinf(rad) * -self.speed))

    def _polar(self):
        h, v = self.hspeed, self.vspeed
        if h == 0:
            d = 270.0 if v > 0 else 90.0 if v < 0 else 0.0
        else:
            a = f32(math.atan2(v, h) * (180.0 / PI_F))
            d = f32(360.0 - a) if a > 0 else -a
        self.direction = f32(math.fmod(snap(d), 360.0))
        self.speed = snap(f32(math.sqrt(f32(f32(h * h) + f32(v * v)))))

    def set_direction(self, d):
        d = f32(d)
        while d < 0:
            d = f32(d + 360)
        while d > 360:
            d = f32(d - 360)
        self.direction = f32(math.fmod(d, 360))
        self._components()

    def set_speed(self, s):
        s = f32(s)
        if s != self.speed:
            self.speed = s
            self._components()

    def set_hspeed(self, v):
        v = f32(v)
        if v != self.hspeed:
            self.hspeed = v
            self._polar()

    def set_vspeed(self, v):
        v = f32(v)
        if v != self.vspeed:
            self.vspeed = v
            self._polar()

    def move(self):
        """Gravity along 270 (straight down), then the position."""
        if self.gravity != 0:
            rad = f32(270.0 * (PI_F / 180.0))
            self.hspeed = f32(self.hspeed + f32(cosf(rad) * self.gravity))
            self.vspeed = f32(self.vspeed - f32(sinf(rad) * self.gravity))
            self._polar()
        self.x = f32(self.x + self.hspeed)
        self.y = f32(self.y + self.vspeed)


def stored_direction(d):
    m = Motion(0, 0)
    m.set_direction(d)
    return m.direction


# ------------------------------------------------------------ the boss

class Boss(Motion):
    """The boss from its creation at (x, y): frame 1 runs its set-up."""

    def __init__(self, x=ROOM_W * 0.5, y=ROOM_H + 480, ship=None):
        Motion.__init__(self, x, y)
        self.ystart = self.y
        self.ship = ship  # (x, y) or None
        self.alarm = [1, -1]
        self.ready = 0
        self.frame = 0
        self.hp = 0.0
        self.stage = 0.0
        self.image_angle = 0.0
        self.sprite = 'spr_boss_8_1'
        self.blend = None
        self.enter_ypos = self.enter_step = self.timer_dive = 0.0
        self.shoot_timer = self.ang_spd = self.offset = self.sac = self.rotate = 0.0
        self.volleys = []  # (frame, name, shots): shots as (x, y, direction, speed) or None for a random one
        self.drops = []  # (frame, object, x, y)
        self.sounds = []  # frames of scr_sound_play(7)
        self.cleared = []  # frames in which the power-up globals were cleared
        self.dead = None

    # -- volleys

    def volley(self, name, ox, oy, last, direction, speed):
        shots = []
        for i in range(last + 1):
            d = direction(i)
            shots.append((f32(ox), f32(oy), None if d is None else stored_direction(d), speed))
        self.volleys.append((self.frame, name, shots))

    def cannon(self, left, d):
        angle = self.image_angle + (-165 if left else -15)
        return self.x + lengthdir_x(d, angle), self.y + lengthdir_y(d, angle)

    def full_ring(self, ox, oy):
        self.volley('full ring', ox, oy, 71, lambda i: i * 5, 20)

    # -- the stages

    def halt(self):
        self.set_speed(0)
        self.set_hspeed(0)
        self.set_vspeed(0)
        self.gravity = 0.0

    def settle(self, attr, target, band, rate):
        now = getattr(self, attr)
        if gt(now, target + band) or lt(now, target - band):
            setattr(self, attr, f32(now + (target - now) * rate))
        else:
            setattr(self, attr, f32(target))

    def turn(self, comp, position, low, high, limit):
        setter = self.set_hspeed if comp == 'h' else self.set_vspeed
        if gt(position, high):
            now = self.hspeed if comp == 'h' else self.vspeed
            setter(now - 0.5 if gt(now, -limit) else -limit)
        if lt(position, low):
            now = self.hspeed if comp == 'h' else self.vspeed
            setter(now + 0.5 if lt(now, limit) else limit)

    def facing(self):
        return point_direction(self.x, self.y, self.ship[0], self.ship[1]) + 90

    def within(self, band):
        cx, cy = ROOM_W * 0.5, ROOM_H * 0.5
        return lt(self.y, cy + band) and gt(self.y, cy - band) and lt(self.x, cx + band) and gt(self.x, cx - band)

    def step(self):
        s = self.stage
        if eq(s, -2):
            if eq(self.y, self.ystart):
                self.volley('entry fountain', ROOM_W * 0.5, ROOM_H, 5, lambda i: i * 22.5 + 45 - 11.25, 15)
                self.sounds.append(self.frame)
            if gt(self.enter_ypos, ROOM_H - 40):
                self.enter_ypos += (ROOM_H - 48 - self.enter_ypos) * 0.03125
            else:
                self.enter_ypos = ROOM_H - 48
                self.alarm[1] = round(ROOM_SPEED * 1.5)
                self.stage = -1.0
            self.enter_step = math.fmod(self.enter_step + 4, 360)
            self.x = f32(self.x + (dcos(self.enter_step) * 96 + ROOM_W * 0.5 - self.x) / 12)
            self.y = f32(self.y + (self.enter_ypos - self.y) / 12)
        elif eq(s, -1):
            self.x = f32(self.x + (ROOM_W * 0.5 - self.x) / 12)
        elif eq(s, 0):
            if gt(self.y, ROOM_H * 0.25 + 2):
                self.y = f32(self.y + (ROOM_H * 0.25 - self.y) * 0.0625)
            else:
                self.launched = self.frame
                self.stage = 1.0  # the random launch: the model's motion stops here
        elif eq(s, 1):
            if lt(self.timer_dive, 256):
                self.timer_dive += 1
                if lt(self.timer_dive, 192):
                    if gt(self.y, ROOM_H / 3):
                        self.set_vspeed(-12)
                    if gt(self.timer_dive, 158) and lt(self.timer_dive, 162):
                        self.volley('side spray', self.x, self.y, 1, lambda i: None, 15)
                elif self.ship is not None:
                    self.y = f32(self.y + (self.ship[1] - self.y) / 16)
                    self.set_vspeed(0)
            else:
                self.timer_dive = 0.0
                if self.ship is not None:
                    sx, sy = self.ship
                    self.volley('bomb lob', self.x, self.y, 0,
                                lambda i: point_direction(self.x, self.y, sx, sy - 384), 16)
            if lt(self.x, 128) or gt(self.x, ROOM_W - 128):
                self.set_hspeed(-self.hspeed)
            if le(self.hp, 10000):
                self.drops.append((self.frame, 'obj_powerup_health', ROOM_W * 0.5, -32))
                self.blend = 80
                self.halt()
                self.shoot_timer, self.ang_spd, self.stage = 0.0, 3.0, 2.0
        elif eq(s, 2):
            self.ang_spd = self.ang_spd - 0.15 if gt(self.image_angle, 0) else self.ang_spd + 0.15
            self.image_angle = f32(self.image_angle + self.ang_spd)
            self.settle('y', 124, 4, 0.125)
            self.settle('x', ROOM_W * 0.5, 4, 0.125)
            if self.ship is not None:
                t = self.shoot_timer
                fifteenth = eq(math.fmod(t, 15), 0)
                for left, start in ((True, 0), (False, 60)):
                    if not lt(t, start) and lt(t, start + 30) and fifteenth:
                        ox, oy = self.cannon(left, 96)
                        angle = self.image_angle
                        self.volley('cannon fan ' + ('left' if left else 'right'), ox, oy, 9,
                                    lambda i: i * 20 + 180 + angle, 8)
            self.shoot_timer = self.shoot_timer + 1 if lt(self.shoot_timer, 120) else 0.0
            if le(self.hp, 9000):
                self.drops.append((self.frame, 'obj_powerup_quintuple_shot', ROOM_W * 0.5, -32))
                self.blend, self.image_angle, self.sprite = 32, 0.0, 'spr_boss_8_2'
                self.set_speed(0)
                self.set_hspeed(3)
                self.set_vspeed(0)
                self.gravity = 0.0
                self.offset, self.shoot_timer, self.stage = 0.0, 0.0, 3.0
        elif eq(s, 3):
            self.turn('h', self.x, 128, ROOM_W - 128, 3)
            self.shoot_timer = self.shoot_timer + 1 if lt(self.shoot_timer, 8) else 0.0
            if eq(self.shoot_timer, 0):
                self.offset = self.offset + 1 if lt(self.offset, 12) else 0.0
                for ox in (self.x - 96, self.x + 96):
                    self.volley('twin ring', ox, self.y + 48, 8, lambda i: self.offset * 2 + i * 40, 15)
            if le(self.hp, 6000):
                self.blend = 12
                self.set_speed(0)
                self.sounds.append(self.frame)
                self.full_ring(self.x, self.y)
                self.set_hspeed(6 if lt(self.x, ROOM_W * 0.5) else -6)
                self.set_vspeed(8)
                self.gravity = 0.0
                self.offset, self.shoot_timer, self.stage = 0.0, 0.0, 4.0
        elif eq(s, 4):
            self.turn('h', self.x, 128, ROOM_W - 128, 6)
            self.turn('v', self.y, 128, ROOM_H - 128, 6)
            self.shoot_timer = self.shoot_timer + 1 if lt(self.shoot_timer, 3) else 0.0
            if eq(self.shoot_timer, 0):
                self.volley('bounce fountain', self.x, self.y - 48, 7, lambda i: None, 12)
            if le(self.hp, 4500):
                self.sprite, self.blend = 'spr_boss_8_3', 188
                self.sounds.append(self.frame)
                self.full_ring(ROOM_W * 0.5, ROOM_H * 0.5)
                self.halt()
                self.offset, self.shoot_timer = 0.0, 0.0
                self.cleared.append(self.frame)
                self.stage = 5.0
        elif eq(s, 5):
            self.x = f32(self.x + (ROOM_W * 0.5 - self.x) * 0.0625)
            self.y = f32(self.y + (ROOM_H * 0.5 - self.y) * 0.0625)
            if self.ship is not None:
                self.image_angle = f32(self.image_angle + (self.facing() - self.image_angle) * 0.125)
            if self.within(8):
                self.x, self.y = f32(ROOM_W * 0.5), f32(ROOM_H * 0.5)
                self.set_speed(13)
                self.sac, self.stage = 0.0, 6.0
        elif eq(s, 6):
            self.sac = self.sac - 0.05 if gt(self.speed, 0) else self.sac + 0.05
            self.set_speed(self.speed + self.sac)
            self.set_direction(self.direction + 1)
            self.shoot_timer = self.shoot_timer + 1 if lt(self.shoot_timer, 60) else 0.0
            if self.ship is not None:
                self.image_angle = f32(self.facing())
                angle = self.image_angle
                for left, when in ((True, 30), (False, 60)):
                    if eq(self.shoot_timer, when):
                        ox, oy = self.cannon(left, 144)
                        self.volley('aimed burst ' + ('left' if left else 'right'), ox, oy, 3,
                                    lambda i: angle - 2 - 90 + i, 20)
                if le(self.hp, 3000):
                    for left, when in ((True, 0), (False, 30)):
                        if eq(self.shoot_timer, when):
                            ox, oy = self.cannon(left, 144)
                            self.volley('colour fan ' + ('left' if left else 'right'), ox, oy, 4,
                                        lambda i: i * 45 + 180 + angle, 8)
            if le(self.hp, 1500):
                self.drops.append((self.frame, 'obj_powerup_triple_shot', ROOM_W * 0.5, ROOM_H * 0.5))
                self.blend = 8
                self.sounds.append(self.frame)
                self.full_ring(ROOM_W * 0.5, ROOM_H * 0.5)
                self.halt()
                self.offset = self.shoot_timer = self.rotate = 0.0
                self.stage = 7.0
        elif eq(s, 7):
            self.x = f32(self.x + (ROOM_W * 0.5 - self.x) * 0.0625)
            self.y = f32(self.y + (ROOM_H * 0.5 - self.y) * 0.0625)
            self.image_angle = f32(self.image_angle - self.image_angle * 0.0625)
            if self.within(2):
                self.x, self.y = f32(ROOM_W * 0.5), f32(ROOM_H * 0.5)
                self.stage = 8.0
        elif eq(s, 8):
            self.image_angle = f32(self.image_angle - self.image_angle * 0.0625)
            self.rotate += 0.5
            self.shoot_timer = self.shoot_timer + 1 if lt(self.shoot_timer, 240) else 0.0
            r = self.rotate
            self.volley('cross stream', self.x, self.y, 3, lambda i: i * 90 + r, 20)
            t = self.shoot_timer
            if lt(t, 60) and eq(math.fmod(t, 10), 0):
                self.volley('spiral burst 1', self.x, self.y, 4, lambda i: i * 90 + r, 6)
            elif lt(t, 120) and eq(math.fmod(t, 5), 0):
                self.volley('spiral burst 2', self.x, self.y, 2, lambda i: i * 180 + r, 6)
            elif lt(t, 180) and eq(math.fmod(t, 30), 0):
                self.volley('spiral burst 3', self.x, self.y, 12, lambda i: i * 30 + r, 6)

    def frame_(self):
        self.frame += 1
        for n in (0, 1):
            if self.alarm[n] < 0:
                continue
            self.alarm[n] -= 1
            if self.alarm[n] != 0:
                continue
            self.alarm[n] = -1
            if n == 0:
                self.hp = 3000.0 * 4  # scale 4 at global.level 0: the multiplier is the scale
                self.ready = 1
                self.blend = 160
                self.stage = -3.0
                self.alarm[1] = ROOM_SPEED * 2
                self.enter_ypos, self.enter_step, self.timer_dive = self.ystart, 0.0, 0.0
            else:
                self.stage += 1
        if self.ready:
            self.step()
            if le(self.hp, 0) and self.dead is None:
                self.dead = self.frame
        self.move()


def from_state(ship, **state):
    """A boss set up in frame 0, then given state by the test (motion values through their setters, in the
    order hspeed, vspeed, speed, direction, gravity; the rest as they are), and its alarm 1 cleared."""
    b = Boss(ship=ship)
    b.frame_()
    b.frame = 0
    b.alarm[1] = -1
    for key in ('x', 'y'):
        if key in state:
            setattr(b, key, f32(state.pop(key)))
    for key, setter in (('hspeed', b.set_hspeed), ('vspeed', b.set_vspeed), ('speed', b.set_speed),
                        ('direction', b.set_direction)):
        if key in state:
            setter(state.pop(key))
    for key, value in state.items():
        setattr(b, key, f32(value) if key in ('gravity', 'image_angle') else float(value))
    return b


def emit_volleys(prefix, b, names=None):
    """Each volley as '<prefix>.volley.<k>' frame, count, then per shot x y direction speed."""
    k = 0
    for frame, name, shots in b.volleys:
        if names is not None and not any(name.startswith(n) for n in names):
            continue
        flat = []
        for shot in shots:
            flat.extend(shot)
        emit('%s.volley.%d' % (prefix, k), frame, len(shots), *flat)
        emit('%s.volley.%d.name' % (prefix, k), *[ord(c) for c in name])
        k += 1
    emit('%s.volleys' % prefix, k)


def trace(prefix, b, frames, fields):
    rows = {f: [] for f in fields}
    for _ in range(frames):
        b.frame_()
        for f in fields:
            rows[f].append(getattr(b, f))
    for f in fields:
        emit('%s.%s' % (prefix, f), *rows[f])


# ------------------------------------------------------------ the entry

b = Boss()
stages, xs, ys, enter = [], [], [], []
while True:
    b.frame_()
    stages.append(b.stage)
    xs.append(b.x)
    ys.append(b.y)
    enter.append(b.enter_ypos)
    if getattr(b, 'launched', None):
        break
emit('entry.stage', *stages)
emit('entry.x', *xs)
emit('entry.y', *ys[:-1])  # the launch frame's y: as it moved up at 12 less the first gravity
emit('entry.launch_y', f32(ys[-2] + f32(-12 + 0.875)))
emit('entry.enter_ypos', *enter)
emit('entry.launch', b.launched)
emit_volleys('entry', b)
emit('entry.sounds', *b.sounds)

# ------------------------------------------------------------ stage 1, with a ship and without

SHIP = (300.0, 650.0)
for name, ship in (('stage1', SHIP), ('stage1.noship', None)):
    b = from_state(ship, stage=1, x=512, y=194, hspeed=6, vspeed=-12, gravity=0.875, timer_dive=0, hp=12000)
    trace(name, b, 514, ('x', 'y', 'hspeed', 'vspeed', 'timer_dive'))
    emit_volleys(name, b)

# ------------------------------------------------------------ the changes' drops and the motion of 2, 3, 4, 6

b = from_state(SHIP, stage=1, x=300, y=400, timer_dive=0, hp=10000)
trace('stage2', b, 301, ('x', 'y', 'image_angle', 'ang_spd', 'shoot_timer', 'stage'))
emit_volleys('stage2', b)
emit('stage2.drops', *[f for f, _, _, _ in b.drops])

b = from_state(None, stage=2, x=512, y=124, hp=10000, ang_spd=3, shoot_timer=0)
trace('stage2.noship', b, 300, ('x', 'y', 'image_angle', 'shoot_timer'))
emit_volleys('stage2.noship', b)

b = from_state(SHIP, stage=2, x=700, y=124, ang_spd=3, shoot_timer=0, hp=9000)
trace('stage3', b, 301, ('x', 'y', 'hspeed', 'speed', 'direction', 'shoot_timer', 'offset', 'stage'))
emit_volleys('stage3', b, ['twin ring'])

b = from_state(SHIP, stage=3, x=300, y=200, hspeed=3, hp=6000)
trace('stage4', b, 301, ('x', 'y', 'hspeed', 'vspeed', 'speed', 'direction', 'shoot_timer', 'stage'))
emit_volleys('stage4', b)

for name, hp in (('stage6', 4500), ('stage6.colour', 3000)):
    b = from_state(SHIP, stage=4, x=300, y=600, hspeed=6, vspeed=-6, hp=hp)
    n = 0
    while not eq(b.stage, 6) and n < 400:
        b.frame_()
        n += 1
    emit(name + '.centre', n, b.direction)
    start = b.frame
    trace(name, b, 300, ('x', 'y', 'speed', 'direction', 'hspeed', 'vspeed', 'image_angle', 'sac', 'shoot_timer'))
    b.volleys = [(f - start, nm, s) for f, nm, s in b.volleys if f > start]
    emit_volleys(name, b)

# ------------------------------------------------------------ stage 8's schedule, two cycles

b = from_state(None, stage=8, x=512, y=384, shoot_timer=0, rotate=0, hp=1000)
counts = {}
for _ in range(241 * 2):
    b.frame_()
schedule = []
for frame, name, shots in b.volleys:
    counts[name] = counts.get(name, 0) + len(shots)
    if name.startswith('spiral'):
        schedule.extend([frame, int(name[-1]), len(shots)])
emit('stage8.counts', counts['cross stream'], counts['spiral burst 1'], counts['spiral burst 2'],
     counts['spiral burst 3'])
emit('stage8.spirals', *schedule)
emit_volleys('stage8', b)

# ------------------------------------------------------------ the death's grenades

emit('death.alarms', *[int(round((8 - i / 2.5) * i + 10)) for i in range(15)])

# ------------------------------------------------------------ the scripted defeat's input

RECORD = 3034
KEY_W, KEY_Z = 87, 90
# Each W takes 1000 hit points: 12000 -> 10000 in stage 1, 9000 in 2, 6000 in 3, 4000 in 4, 3000 to 1000 in
# 6, and the rest in 8 (the ship's shots take their share in between), 20 steps apart where the ship is
# under fire, so that a still ship at rank 30 lives through it.
W_PRESSES = [440, 460, 480, 500, 520, 540, 560, 580, 660, 700, 740, 850]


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
    presses = set(W_PRESSES)
    with open(path, 'wb') as f:
        for step in range(lead + frames):
            keys = set()
            if step >= lead:
                keys = {KEY_Z} | ({KEY_W} if step - lead + 1 in presses else set())
            data, previous = record(keys, previous)
            f.write(data)


if len(sys.argv) == 5 and sys.argv[1] == 'playback':
    playback(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
else:
    print('\n'.join(out))
