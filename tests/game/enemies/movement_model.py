#!/usr/bin/env python3
"""The movement patterns' set-ups and the steps of the swing, glide, hop and boss patterns, worked out here on
their own, frame by frame, in float64 with the game's 1e-10 tolerance and math.fmod's remainder (the sign of
the dividend). What the engine keeps in single precision is rounded to float32 as it stores it: the built-in
instance variables (x, y, xstart, hspeed, vspeed, image_angle, image_index, path_speed) and its single
trigonometry (sin and cos read a float and give a float, a magnitude below 0.00001 being 0; lengthdir_x/y and
point_direction work in floats throughout). degtorad multiplies by the float nearest pi in double.

A frame, as the engine runs it for an obj_enemy_1 set up by hand: the animation advances image_index by
image_speed (2/60 in float) and wraps it at the sprite's 2 frames; the Step runs the pattern's step; the
motion pass adds hspeed and vspeed to the position. Nothing else moves these enemies (the return from below
the room is left out of these runs).

Prints one line per record, words separated by spaces:
  case <name> <pattern> <x> <y>          a start: obj_enemy_1 created at (x, y)
  pre <name> <var> <value> ...            set by the creator before the set-up (level is global.level)
  first <name> <pattern>                  a set-up run before the pattern's own
  post <name> <var> <value> ...           set after the set-up
  player <name> <x> <y>                   a ship standing there (flown in, no input)
  body <name> <x> <y> <stage> <gone>      an obj_boss_3 there; destroyed after frame <gone> (-1: never)
  vars <name> <var> ...                   the variables compared, after x y image_angle image_index
  at <name> <frame> <value> ...           their values after that many frames (0: right after the set-up);
                                          nan where the path moves the enemy (pattern 19 on its path)
  scene_player <x> <y>                    the scene's ship (standing, as above)
  scene <name> <pattern> <x> <y>          the scene's enemies, one per swing, glide and hop pattern
  scene_at <name> <frame> <x> <y>
"""
import math
import struct

EPS = 1e-10
W, H = 1024.0, 768.0
PI_F = struct.unpack('<f', struct.pack('<f', math.pi))[0]
SNAP = None  # set below, once f32 exists
FRAMES = (0, 1, 2, 10, 100, 600)

out = []


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


SNAP = f32(0.00001)
LD_SNAP = f32(0.0001)


def emit(*words):
    out.append(' '.join(w if isinstance(w, str) else repr(float(w)) for w in words))


def lt(a, b):
    return b - a > EPS


def gt(a, b):
    return a - b > EPS


def eq(a, b):
    return abs(a - b) <= EPS


def degtorad(d):
    return d * PI_F / 180.0


def single(fn, x):
    r = f32(fn(f32(x)))
    return 0.0 if abs(r) < SNAP else r


def sin_deg(d):
    return single(math.sin, degtorad(d))


def cos_deg(d):
    return single(math.cos, degtorad(d))


def snap_ld(v):
    whole = float(math.trunc(v))
    return whole if abs(f32(v - whole)) < LD_SNAP else v


def lengthdir_x(length, direction):
    r = f32(f32(direction) * PI_F / 180.0)
    c = f32(math.cos(r))
    return snap_ld(f32(c * f32(length)))


def lengthdir_y(length, direction):
    r = f32(f32(direction) * PI_F / 180.0)
    s = f32(math.sin(r))
    return snap_ld(f32(-(s * f32(length))))


def point_direction(x1, y1, x2, y2):
    x1, y1, x2, y2 = f32(x1), f32(y1), f32(x2), f32(y2)
    dx, dy = f32(x2 - x1), f32(y2 - y1)
    if dx == 0:
        return 270.0 if dy > 0 else 90.0 if dy < 0 else 0.0
    a = f32(f32(math.atan2(dy, dx)) * 180.0 / PI_F)
    if a <= 0:
        return -a
    r = f32(360.0 - a)
    return 0.0 if r >= 360.0 else r


BUILTINS = {'x', 'y', 'xstart', 'ystart', 'hspeed', 'vspeed', 'image_angle', 'image_index', 'path_speed'}
PATTERN_VARS = ['xspd', 'yspd', 'yacc', 'spd', 'acc', 'timer', 'timer_mov', 'timerpoint', 'xpoint', 'ypoint',
                'h_timer', 'v_timer', 'dist_timer', 'dir', 'dist', 'dist_spd', 'rotate', 'delay', 'on_path',
                'alone', 'hspd', 'xpos', 'y_spd', 'y_acc', 'x_spd', 'x_acc', 'start', 'timer_bomb']


class Enemy:
    def __init__(self, x, y):
        self.v = {'x': f32(x), 'y': f32(y), 'xstart': f32(x), 'ystart': f32(y), 'hspeed': 0.0, 'vspeed': 0.0,
                  'image_angle': 0.0, 'image_index': 0.0, 'image_speed': f32(2 / 60), 'path_speed': 0.0,
                  'path_index': -1.0, 'alarm1': -1.0, 'scale': 1.0, 'timer': 0.0, 'hp': 50.0, 'move': 0.0,
                  'moveback_start': 0.0, 'number': 0.0, 'stage': 0.0, 'pth_index': 0.0}
        self.on_path = False  # the engine's path moves it; the model stops following the position

    def __getitem__(self, k):
        return self.v.get(k, 0.0)

    def __setitem__(self, k, value):
        self.v[k] = f32(value) if k in BUILTINS else float(value)

    def add(self, k, d):
        self[k] = self[k] + d


class World:
    def __init__(self, level=0, player=None, body=None):
        self.level = level
        self.player = player  # (x, y) or None
        self.body = body      # dict(x, y, stage) or None


# ---------------------------------------------------------------- set-ups

def side(e):
    d = e['x'] - W * 0.5
    if gt(d, 0):
        return 'right'
    if eq(d, 0):
        return 'centre'
    return 'left'


def by_side(e, right, centre, left):
    return {'right': right, 'centre': centre, 'left': left}[side(e)]


def left_of_centre(e):
    return lt(e['x'], W * 0.5)


def pth(n):
    return n - 1  # pth_movement_n's index


def path_start(e, path, speed):
    e['path_index'] = path
    e['path_speed'] = speed


def setup(e, world, pattern):
    e['moveback_start'] = 0
    e['move'] = pattern
    p = int(pattern)
    if p == 1:
        e['xspd'] = by_side(e, -12, 6, 12)
        e['yspd'] = 1
    elif p == 2:
        e['xspd'] = by_side(e, -18, 9, 18)
        e['yspd'] = 1
    elif p in (3, 32):
        e['timerpoint'] = 0
        e['xpoint'] = e['x']
        e['ypoint'] = e['y']
        if p == 32:
            e['timer_mov'] = 0
    elif p == 4:
        e['yspd'] = 0
    elif p == 5:
        e['xspd'] = 6
    elif p == 6:
        path_start(e, pth(1), 1)
        e['spd'] = 3
    elif p == 7:
        path_start(e, pth(2), 1)
        e['spd'] = 3
    elif p == 9:
        path_start(e, pth(3) if left_of_centre(e) else pth(4), 1)
    elif p == 10:
        path_start(e, pth(5), 4)
        e['spd'] = 4
    elif p == 11:
        path_start(e, pth(1) if left_of_centre(e) else pth(2), 1)
    elif p == 15:
        path_start(e, pth(11), 8)
        e['spd'] = 8
    elif p == 16:
        path_start(e, pth(16), 2)
    elif p == 17:
        e['spd'] = e['h_timer'] = e['v_timer'] = 0
    elif p in (18, 144):
        e['timer'] = e['dist_timer'] = e['spd'] = e['dir'] = 0
        e['dist'] = 96
    elif p == 19:
        e['delay'] = (e['number'] - 1) * 2
        e['on_path'] = 0
    elif p == 20:
        e['path_index'] = -1
        e['alone'] = 1
        e['hp'] = 1000
    elif p == 21:
        path_start(e, e['pth_index'], e['spd'])
    elif p == 24:
        path_start(e, e['pth_index'], 5)
    elif p == 26:
        path_start(e, pth(19) if left_of_centre(e) else pth(17), 3)
    elif p == 30:
        path_start(e, pth(12), 4)
    elif p == 100:
        e['vspeed'] = 4
        e['rotate'] = e['dir'] = e['dist_spd'] = 0
        e['dist'] = 288
    elif p == 102:
        e['vspeed'] = 4
        e['alarm1'] = 120
    elif p == 103:
        e['xpoint'] = e['xstart'] - 96
        e['vspeed'] = 4
    elif p == 106:
        e['vspeed'] = 1
    elif p == 107:
        e['xpoint'] = e['xstart'] - 160
        e['vspeed'] = 1
    elif p in (110, 111):
        e['vspeed'] = 2
    elif p == 113:
        offset = W * 0.5 - e['x']
        if eq(world.level, 24):
            e['vspeed'] = 6
            e['hspd'] = offset * 4.5 / 256
        else:
            e['vspeed'] = abs(offset) / 256 + 3
            e['hspd'] = offset * 3 / 256
        e['xpos'] = 0
    elif p == 134:
        e['y_spd'] = 96
        e['y_acc'] = 0
    elif p == 136:
        e['x_spd'] = 144
        e['x_acc'] = 0
    elif p == 137:
        e['xspd'] = by_side(e, -18, 0, 18)
        e['yspd'] = by_side(e, 2, 9, 2)
    elif p == 138:
        e['yacc'] = 0
        e['yspd'] = 4
        e['xspd'] = by_side(e, 2, 0, -2)
    elif p == 139:
        e['yspd'] = 0
        e['xspd'] = 12
    elif p == 141:
        d = e['x'] - W * 0.5
        e['yspd'] = 3
        e['xspd'] = 3 * (1 if d > 0 else -1 if d < 0 else 0)
    elif p == 143:
        e['yspd'] = 0
        e['xspd'] = by_side(e, -16, 0, 16)
    elif p == 145:
        e['xspd'] = e['yspd'] = 0
    elif p == 146:
        e['vspeed'] = 3
        s = side(e)
        if s == 'left':
            e['hspeed'] = 3
        elif s == 'right':
            e['hspeed'] = -3
    elif p == 147:
        e['yspd'] = e['xspd'] = 4
    elif p == 148:
        path_start(e, pth(24), 4)
    elif p == 149:
        path_start(e, pth(26), 5)
    elif p in (152, 155, 158, 162, 165):
        e['start'] = 0
    elif p == 153:
        e['xspd'] = 2 if left_of_centre(e) else -2
    elif p == 159:
        e['spd'] = 0
    elif p == 160:
        e['spd'] = 2
        e['acc'] = 0
    elif p == 161:
        e['timer_bomb'] = 0
    elif p == 164:
        e['hspeed'] = 4 if left_of_centre(e) else -4
        e['vspeed'] = 1
    elif p == 167:
        e['timer'] = 0
        e['y_acc'] = 0


# ---------------------------------------------------------------- steps

def step(e, world, p):
    if p in (1, 2, 137):
        a = {1: 0.5, 2: 0.75, 137: 1.0}[p]
        e.add('xspd', -a if gt(e['x'], W * 0.5) else a)
        e.add('x', e['xspd'])
        e.add('y', e['yspd'])
    elif p == 4:
        y = e['y']
        if lt(y, H * 0.25):
            e.add('yspd', 0.5)
        elif lt(y, H * 0.5):
            e.add('yspd', -0.5)
        elif lt(y, H / 1.33333333333333):
            e.add('yspd', 0.5)
        e.add('y', e['yspd'])
    elif p == 138:
        if gt(e['x'], e['xstart']):
            e.add('xspd', -0.05)
        elif lt(e['x'], e['xstart']):
            e.add('xspd', 0.05)
        e.add('x', e['xspd'])
        e['image_angle'] = e['xspd'] * 6
        if lt(e['yspd'], 0):
            e.add('yacc', 0.02)
            e['image_index'] = 0
        else:
            e.add('yacc', -0.01)
        e.add('yspd', e['yacc'])
        e.add('y', e['yspd'])
    elif p in (139, 143):
        a, r = (0.25, 256) if p == 139 else (0.3, 400)
        if not gt(e['y'], 64):
            e.add('y', 4)
            return
        if gt(e['x'], W * 0.5):
            e.add('xspd', -a)
        elif lt(e['x'], W * 0.5):
            e.add('xspd', a)
        e.add('x', e['xspd'])
        e['image_angle'] = e['xspd'] * 3
        if gt(e['y'], r):
            e.add('yspd', -1)
        elif lt(e['y'], r):
            e.add('yspd', 1)
        e.add('y', e['yspd'])
    elif p == 145:
        if lt(e['y'], 32):
            e.add('y', 4)
            return
        e.add('xspd', 0.1 if lt(e['x'], W * 0.5) else -0.1)
        e.add('x', e['xspd'])
        e.add('yspd', 0.1 if lt(e['y'], H * 0.5) else -0.1)
        e.add('y', e['yspd'])
    elif p == 146:
        if lt(e['x'], e['xstart'] - 32):
            e['hspeed'] = 3
        elif gt(e['x'], e['xstart'] + 32):
            e['hspeed'] = -3
    elif p == 113:
        e['xpos'] = math.fmod(e['xpos'] + e['hspd'], 360)
        e['x'] = e['xstart'] + sin_deg(e['xpos']) * 48
    elif p == 134:
        e.add('y_acc', -1 if gt(e['y_spd'], 0) else 1)
        e.add('y_spd', e['y_acc'])
        if world.player:
            px, py = world.player
            e.add('x', (px - e['x']) / 24)
            e.add('y', (py - 256 - e['y_spd'] - e['y']) / 24)
    elif p == 136:
        e.add('y', (H * 0.5 - e['y']) / 24)
        if world.player:
            e['image_angle'] = point_direction(e['x'], e['y'], *world.player) + 90
        e.add('x_acc', -1 if gt(e['x_spd'], 0) else 1)
        e.add('x_spd', e['x_acc'])
        e['x'] = e['xstart'] + e['x_spd']
    elif p in (3, 32):
        c = 'timer' if p == 3 else 'timer_mov'
        if lt(e[c], 15 * e['scale']):
            e.add(c, 1)
            e.add('ypoint', 8)
            return
        xp, yp = e['xpoint'], e['ypoint']
        if lt(xp, e['x']):
            e.add('x', -8)
        elif gt(xp, e['x']):
            e.add('x', 8)
        e.add('y', (yp - e['y']) / 12)
        x, y = e['x'], e['y']
        if lt(xp - 4, x) and lt(x, xp + 4) and lt(yp - 4, y) and lt(y, yp + 4):
            e['x'] = xp
            e['y'] = yp
            e[c] = 0
            if lt(e['x'], W * 0.5):
                e['xpoint'] = W - xp
            elif gt(e['x'], W * 0.5):
                e['xpoint'] = abs(xp - W)
            else:
                e['xpoint'] = W * 0.5
    elif p in (103, 107):
        d, w = (8, 96) if p == 103 else (12, 160)
        xp = e['xpoint']
        e.add('x', (xp - e['x']) / d)
        if lt(abs(e['x'] - xp), 4):
            e['x'] = xp
            e['xpoint'] = e['xstart'] + w if lt(xp, e['xstart']) else e['xstart'] - w
    elif p == 106:
        if gt(e['y'], H / 1.33333333333333):
            e['vspeed'] = -1
        if lt(e['y'], H * 0.25):
            e['vspeed'] = 1
    elif p == 151:
        e.add('y', (128 - e['y']) * 0.125)
        if world.player:
            e.add('x', (world.player[0] - e['x']) / 8)
    elif p == 153:
        e.add('x', e['xspd'])
        band = math.fmod(math.floor(e['y'] / 96), 2)
        if gt(band, 0.5):
            e.add('y', 2)
            e['image_index'] = 0
        else:
            e.add('y', 6)
            e['image_index'] = 1
    elif p == 156:
        if lt(e['y'], H * 0.5 - 4):
            e.add('y', (H * 0.5 - e['y']) * 0.125)
        else:
            e['y'] = H * 0.5
    elif p in (23, 154):
        e.add('y', 1 if p == 23 else 4)
    elif p == 5:
        half = f32(32 * f32(e['scale'])) * 0.5  # sprite_width of spr_enemy_1 at image_xscale = scale
        stage, xspd = e['stage'], e['xspd']
        if lt(e['x'], half) and lt(xspd, 2 * stage + 6):
            e['xspd'] = 2 * stage + 6
        elif gt(e['x'], W - half) and gt(xspd, -2 * stage - 6):
            e['xspd'] = -2 * stage - 6
        e.add('x', e['xspd'])
    elif p == 17:
        if eq(e['stage'], 0):
            if lt(e['y'], H * 0.5 - 240):
                e.add('y', (H * 0.5 - e['y']) * 0.0078125)
            else:
                e['stage'] = 1
        stage, spd = e['stage'], e['spd']
        if eq(stage, 1):
            e['spd'] = spd + (0.6 - spd) * 0.015625 if lt(spd, 0.6) else 0.6
        elif eq(stage, 1.5):
            e['spd'] = spd + (0.75 - spd) * 0.015625 if lt(spd, 0.85) else 0.85
        if eq(stage, 1) or eq(stage, 1.5):
            e['h_timer'] = math.fmod(e['h_timer'] + e['spd'], 360)
            e['v_timer'] = math.fmod(e['v_timer'] + e['spd'] * 5, 360)
            e['x'] = W * 0.5 + (W / 3.5) * sin_deg(e['h_timer'])
            e['y'] = H * 0.5 - 240 * cos_deg(e['v_timer'])
    elif p == 18:
        b = world.body
        if b is None:
            return
        angle = e['number'] * 45 + e['dir']
        e['x'] = b['x'] + lengthdir_x(e['dist'], angle)
        e['y'] = b['y'] + lengthdir_y(e['dist'], angle)
        e['timer'] = math.fmod(e['timer'] + 0.5, 360)
        e['dist_timer'] = math.fmod(e['dist_timer'] + 2, 360)
        e['spd'] = sin_deg(e['timer']) * 4 * b['stage']
        e.add('dir', e['spd'])
        e['dist'] = cos_deg(e['dist_timer']) * 32 + 128
    elif p == 19:
        if gt(e['on_path'], 0.5):
            return
        cx = W * 0.5
        x, y = e['x'], e['y']
        if lt(cx - 8, x) and lt(x, cx + 8) and lt(56, y) and lt(y, 72):
            e['on_path'] = 1
            e['x'] = cx
            e['y'] = 64
            e['path_index'] = pth(6)
            e['path_speed'] = 10
            e.on_path = True
            return
        d = max(e['delay'], 1.0)
        e.add('x', (cx - x) / d)
        e.add('y', (64 - y) / d)
    elif p == 20:
        if not gt(e['alone'], 0.5):
            return
        e.add('scale', (4 - e['scale']) * 0.0625)
        if world.player:
            e.add('dir', 3)
            e['dist'] = 256
            px, py = world.player
            e.add('x', (px + lengthdir_x(e['dist'], e['dir']) - e['x']) * 0.125)
            e.add('y', (py + lengthdir_y(e['dist'], e['dir']) - e['y']) * 0.125)


def frame(e, world):
    # the animation pass
    e['image_index'] = e['image_index'] + e['image_speed']
    if float(math.trunc(e['image_index'])) >= 2:
        e['image_index'] = e['image_index'] - 2
    elif e['image_index'] < 0:
        e['image_index'] = e['image_index'] + 2
    # the Step
    step(e, world, int(e['move']))
    # the motion pass (a path, once running, moves the enemy itself)
    if not e.on_path:
        e['x'] = e['x'] + e['hspeed']
        e['y'] = e['y'] + e['vspeed']


# ---------------------------------------------------------------- the cases

STEP_VARS = {
    1: ['xspd', 'yspd'], 2: ['xspd', 'yspd'], 137: ['xspd', 'yspd'], 4: ['yspd'],
    138: ['xspd', 'yspd', 'yacc'], 139: ['xspd', 'yspd'], 143: ['xspd', 'yspd'], 145: ['xspd', 'yspd'],
    146: ['hspeed', 'vspeed'], 113: ['xpos', 'hspd', 'vspeed'], 134: ['y_spd', 'y_acc'], 136: ['x_spd', 'x_acc'],
    3: ['timer', 'timerpoint', 'xpoint', 'ypoint'], 32: ['timer_mov', 'timerpoint', 'xpoint', 'ypoint'],
    103: ['xpoint', 'vspeed'], 107: ['xpoint', 'vspeed'], 106: ['vspeed'], 151: [], 153: ['xspd'], 156: [],
    23: [], 154: [], 5: ['xspd', 'stage'], 17: ['spd', 'h_timer', 'v_timer', 'stage'],
    18: ['timer', 'dist_timer', 'spd', 'dir', 'dist'], 19: ['delay', 'on_path', 'path_index'],
    20: ['scale', 'dir', 'dist', 'alone', 'hp', 'path_index'],
}

PLAYER = (480.0, 680.0)

# name, pattern, x, y, creator's values, values after the set-up, player, body
TRAJECTORIES = [
    ('p1_left', 1, 200, -32, {}, {}, True, None),
    ('p1_right', 1, 800, -32, {}, {}, True, None),
    ('p1_centre', 1, 512, -32, {}, {}, True, None),
    ('p2_left', 2, 150, -32, {}, {}, True, None),
    ('p2_right', 2, 880, -16, {}, {}, True, None),
    ('p137_right', 137, 900, -32, {}, {}, True, None),
    ('p137_centre', 137, 512, -32, {}, {}, True, None),
    ('p4_above', 4, 300, -64, {}, {}, True, None),
    ('p4_quarter', 4, 300, 192, {}, {}, True, None),
    ('p4_below_three_quarters', 4, 300, 620, {}, {}, True, None),
    ('p138_left', 138, 300, 100, {}, {}, True, None),
    ('p138_right', 138, 700, 80, {}, {}, True, None),
    ('p138_centre', 138, 512, 120, {}, {}, True, None),
    ('p139_from_above', 139, 300, -64, {}, {}, True, None),
    ('p143_left', 143, 200, -32, {}, {}, True, None),
    ('p143_right', 143, 900, 0, {}, {}, True, None),
    ('p145', 145, 200, -40, {}, {}, True, None),
    ('p146_left', 146, 300, -32, {}, {}, True, None),
    ('p146_right', 146, 700, -32, {}, {}, True, None),
    ('p146_centre', 146, 512, -32, {}, {}, True, None),
    ('p113_level24', 113, 256, -32, {'level': 24}, {}, True, None),
    ('p113_level23', 113, 256, -32, {'level': 23}, {}, True, None),
    ('p113_right', 113, 800, -32, {'level': 5}, {}, True, None),
    ('p113_centre', 113, 512, -32, {'level': 3}, {}, True, None),
    ('p134', 134, 300, -32, {}, {}, True, None),
    ('p134_no_player', 134, 300, -32, {}, {}, False, None),
    ('p136', 136, 700, -32, {}, {}, True, None),
    ('p136_no_player', 136, 700, -32, {}, {}, False, None),
    ('p3_scale1', 3, 300, 64, {}, {}, True, None),
    ('p3_scale2', 3, 300, 64, {'scale': 2}, {}, True, None),
    ('p3_centre', 3, 512, 64, {}, {}, True, None),
    ('p3_beyond_right', 3, 1100, 64, {}, {}, True, None),
    ('p32', 32, 200, 48, {}, {}, True, None),
    ('p103', 103, 500, -32, {}, {}, True, None),
    ('p107', 107, 400, -32, {}, {}, True, None),
    ('p106_above', 106, 300, -32, {}, {}, True, None),
    ('p106_below', 106, 300, 700, {}, {}, True, None),
    ('p151', 151, 200, -32, {}, {}, True, None),
    ('p153_above', 153, 300, -64, {}, {}, True, None),
    ('p153_at_96', 153, 700, 96, {}, {}, True, None),
    ('p153_at_95_9', 153, 700, 95.9, {}, {}, True, None),
    ('p156_above', 156, 400, -32, {}, {}, True, None),
    ('p156_below', 156, 400, 500, {}, {}, True, None),
    ('p23', 23, 400, -32, {}, {}, True, None),
    ('p154', 154, 420, -32, {}, {}, True, None),
    ('p5_stage2', 5, 512, 300, {'stage': 2}, {}, True, None),
    ('p5_beyond_left_moving_away', 5, 10, 300, {'stage': 1}, {'xspd': 8}, True, None),
    ('p17', 17, 512, -128, {'stage': 0}, {}, True, None),
    ('p17_stage2', 17, 400, 200, {'stage': 2}, {}, True, None),
    ('p17_stage1_5', 17, 512, 144, {'stage': 1.5}, {'spd': 0.6}, True, None),
    ('p18', 18, 512, 300, {'number': 3}, {}, True, {'x': 512, 'y': 300, 'stage': 1, 'gone': -1}),
    ('p18_body_entering', 18, 512, 200, {'number': 0}, {}, True, {'x': 400, 'y': 200, 'stage': 0, 'gone': -1}),
    ('p18_body_gone', 18, 600, 300, {'number': 5}, {}, True, {'x': 600, 'y': 260, 'stage': 1, 'gone': 50}),
    ('p19_delay2', 19, 200, 500, {'number': 2}, {}, True, None),
    ('p19_delay16', 19, 900, 600, {'number': 9}, {}, True, None),
    ('p19_number1', 19, 300, 400, {'number': 1}, {}, True, None),
    ('p20', 20, 300, 300, {}, {}, True, None),
    ('p20_no_player', 20, 300, 300, {}, {}, False, None),
]


def run(name, pattern, x, y, pre, post, player, body, first=None, frames=FRAMES, vars_=None):
    world = World(pre.get('level', 0), PLAYER if player else None, dict(body) if body else None)
    e = Enemy(x, y)
    for k, v in pre.items():
        if k != 'level':
            e[k] = v
    # scr_enemy_init(50, 5, 2, 0) after the creator's values: the shot timer restarts, and the hit points are
    # scaled by size and, off the boss levels, by the level's modifier
    e['timer'] = 0
    level = world.level
    boss_level = gt(level, 0) and eq(math.fmod(level, 5), 0)
    e['hp'] = 50 * e['scale'] * (1 if boss_level else level / 120 + 1)
    if first is not None:
        setup(e, world, first)
    setup(e, world, pattern)
    for k, v in post.items():
        e[k] = v
    emit('case', name, str(pattern), x, y)
    if pre:
        emit('pre', name, *[w for k, v in pre.items() for w in (k, v)])
    if first is not None:
        emit('first', name, str(first))
    if post:
        emit('post', name, *[w for k, v in post.items() for w in (k, v)])
    if player:
        emit('player', name, *PLAYER)
    if body:
        emit('body', name, body['x'], body['y'], body['stage'], body['gone'])
    names = vars_ if vars_ is not None else STEP_VARS[int(pattern)]
    emit('vars', name, *names)

    def record(n):
        pos = [math.nan, math.nan] if e.on_path else [e['x'], e['y']]
        emit('at', name, str(n), *pos, e['image_angle'], e['image_index'], *[e[k] for k in names])

    if 0 in frames:
        record(0)
    for n in range(1, max(frames) + 1):
        frame(e, world)
        if world.body is not None and world.body['gone'] == n:
            world.body = None
        if n in frames:
            record(n)


for case in TRAJECTORIES:
    run(*case)

# ---------------------------------------------------------------- the set-up table

# Every row of the pattern table (left, centre and right where it has sides), from pattern variables that
# all hold a sentinel, moveback_start 1 and hspeed, vspeed 0.25: the set-up changes only its own row's.
SENTINELS = {k: 1234.5 for k in PATTERN_VARS}
SENTINELS.update({'moveback_start': 1, 'hspeed': 0.25, 'vspeed': 0.25})
SETUP_VARS = ['move', 'moveback_start', 'hspeed', 'vspeed', 'path_index', 'path_speed', 'alarm1', 'hp'] + PATTERN_VARS
SIDED = {1, 2, 9, 11, 26, 137, 138, 141, 143, 146, 153, 164}
ROWS = [1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21, 23, 24, 26, 30, 32, 100, 102, 103, 104, 105, 106,
        107, 110, 111, 113, 134, 136, 137, 138, 139, 141, 142, 143, 144, 145, 146, 147, 148, 149, 151, 152, 153, 154,
        155, 156, 157, 158, 159, 160, 161, 162, 164, 165, 167]
for p in ROWS:
    places = [('left', 200), ('centre', 512), ('right', 800)] if p in SIDED else [('at', 300)]
    for where, x in places:
        pre = dict(SENTINELS)
        if p == 19:
            pre['number'] = 2
        if p in (21, 24):
            pre['pth_index'] = 13
            pre['spd'] = 4.5
        run('setup_%d_%s' % (p, where), p, x, 200, pre, {}, False, None, frames=(0,), vars_=SETUP_VARS)
# The edge rows: the centre line in floats (512 - 2e-10 is stored as 512), the first float left of it, level
# 24 against 23 for 113, a fraction, numbers without a set-up, and a set-up after another (20 ends 10's path).
EDGE = [
    ('setup_1_hair_left', 1, 512 - 2e-10, {}, None),
    ('setup_1_first_float_left', 1, float(struct.unpack('<f', struct.pack('<I', 0x43FFFFFF))[0]), {}, None),
    ('setup_113_level24', 113, 256, {'level': 24}, None),
    ('setup_113_level23', 113, 256, {'level': 23}, None),
    ('setup_19_number2', 19, 300, {'number': 2}, None),
    ('setup_6_7', 6.7, 300, {}, None),
    ('setup_8', 8, 300, {}, None),
    ('setup_12', 12, 300, {}, None),
    ('setup_20_after_10', 20, 300, {}, 10),
    ('setup_146_centre_fresh', 146, 512, {}, None),
]
for name, p, x, pre, first in EDGE:
    full = dict(SENTINELS) if name != 'setup_146_centre_fresh' else {}
    full.update(pre)
    run(name, p, x, 200, full, {}, False, None, first=first, frames=(0,), vars_=SETUP_VARS)

# ---------------------------------------------------------------- the scene

# One enemy per swing, glide and hop pattern, with a ship at PLAYER; positions after the frames the scene
# test and its drawing look at.
SCENE = [
    ('s1', 1, 120, -32), ('s2', 2, 900, -40), ('s4', 4, 60, -64), ('s113', 113, 330, -48), ('s134', 134, 700, -32),
    ('s136', 136, 800, -48), ('s137', 137, 980, -32), ('s138', 138, 180, 120), ('s139', 139, 400, -64),
    ('s143', 143, 620, -40), ('s145', 145, 860, -40), ('s146', 146, 260, -32), ('s3', 3, 120, 96),
    ('s32', 32, 940, 64), ('s103', 103, 500, -32), ('s106', 106, 40, -32), ('s107', 107, 760, -32),
    ('s151', 151, 560, -32), ('s153', 153, 300, -64), ('s154', 154, 440, -32), ('s156', 156, 160, -32),
    ('s23', 23, 980, -32),
]
SCENE_FRAMES = (60, 100, 101, 300, 400, 600)
emit('scene_player', *PLAYER)
for name, p, x, y in SCENE:
    world = World(0, PLAYER)
    e = Enemy(x, y)
    setup(e, world, p)
    emit('scene', name, str(p), x, y)
    for n in range(1, max(SCENE_FRAMES) + 1):
        frame(e, world)
        if n in SCENE_FRAMES:
            emit('scene_at', name, str(n), e['x'], e['y'])

print('\n'.join(out))
