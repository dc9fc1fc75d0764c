#!/usr/bin/env python3
"""Boss 4 of level 20 worked out here on its own, frame by frame, from what its events are said to do: the
saucer (its orbit and its spin), the two monsters on their circle with their cycle of modes, and the beam
and ball that charge while both monsters are in mode 2; in a room 1024 by 768 at 60 steps a second.

- x, y, image_angle and direction are kept in single precision (rounded to float32 at every store); the
  other variables are doubles;
- the script's comparisons allow 1e-10;
- a part is made one step before its set-up: its frame 1 runs its alarms (Alarm 0: the set-up) and then its
  Step, and the end steps of the beam and the ball come after every Step of that frame.

Usage: boss4_model.py
Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float or a
whole number.
"""
import math
import struct

EPS = 1e-10
ROOM_W, ROOM_H, ROOM_SPEED = 1024.0, 768.0, 60
SHIP = (300.0, 650.0)  # where the tests stand the ship, still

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


def dsin(deg):
    return math.sin(deg * math.pi / 180)


def point_direction(x1, y1, x2, y2):
    d = math.degrees(math.atan2(-(y2 - y1), x2 - x1))
    return d + 360 if d < 0 else d


def enemy_init(hp, atk, df, rof, scale):
    """scr_enemy_init on a boss level: hit points, attack and defence times scale; the rate of fire as given."""
    return hp * scale, atk * scale, df * scale, rof


# ------------------------------------------------------------------ the saucer


def moved(direction, speed):
    """A standard shot's direction and speed after its first motion step: friction 0.05 off the speed, then
    gravity 0.1 straight down added to the motion."""
    speed -= 0.05
    hs = speed * math.cos(math.radians(direction))
    vs = -speed * math.sin(math.radians(direction)) + 0.1
    return point_direction(0, 0, hs, vs), math.hypot(hs, vs)


class Saucer:
    """From its creation at the room's middle; ship: (x, y) of a still ship, or None."""

    def __init__(self, ship):
        self.ship = ship
        self.x, self.y, self.image_angle = f32(ROOM_W / 2), f32(ROOM_H / 2), 0.0
        self.alpha = 0.0
        self.rotate = 0
        self.rotate_timer = 0
        self.rotate_dir = 0.0
        self.rotate_turn = 1
        self.xfocus = ROOM_W / 2
        self.dir_change = 0.0
        self.dist_change = 0.0
        if ship:
            self.ang_to = point_direction(self.x, self.y, *ship) + 90
        else:
            self.ang_to = 90.0
        self.alarm = [1, ROOM_SPEED * 8]
        self.timer = 0
        self.shots = []  # (frame, direction) of the spiral's shots
        self.moved = []  # (direction, speed) of each after its first motion step
        self.bombs = []  # frames of the saucer bombs
        self.frame = 0

    def frame_step(self):
        self.frame += 1
        for k in range(2):
            if self.alarm[k] > 0:
                self.alarm[k] -= 1
                if self.alarm[k] == 0:
                    self.alarm[k] = -1
                    if k == 1:
                        self.rotate = 1
                        self.rotate_turn = -self.rotate_turn
        self.step()

    def step(self):
        # image_alpha is single precision too: forty steps of 0.025 fall just short of 1, so the fade-in
        # overshoots to 1.025 in step 41 and is held at 1 from step 42.
        self.alpha = f32(self.alpha + 0.025) if lt(self.alpha, 1) else 1.0
        if self.rotate > 0.5:
            xpos, ypos = ROOM_W / 2, ROOM_H / 2
            if not eq(self.x, xpos):
                self.x = f32(self.x + (xpos - self.x) / 24)
            if not eq(self.y, ypos):
                self.y = f32(self.y + (ypos - self.y) / 24)
            self.rotate_timer += 1
            t = self.rotate_timer
            if t < 60:
                self.rotate_dir += self.rotate_turn * 0.05
            elif 120 < t < 180:
                self.rotate_dir -= self.rotate_turn * 0.05
            elif t >= 180:
                self.rotate, self.rotate_timer, self.rotate_dir = 0, 0, 0.0
                self.alarm[1] = ROOM_SPEED * 8
            self.image_angle = f32(self.image_angle + self.rotate_dir)
            if gt(self.image_angle, 360):
                self.image_angle = f32(self.image_angle - 360)
            if lt(self.image_angle, -360):
                self.image_angle = f32(self.image_angle + 360)
            self.shots.append((self.frame, f32(self.image_angle - 90)))
            self.moved.append(moved(self.shots[-1][1], 16))
            return
        if self.ship:
            if lt(self.timer, 60):
                self.timer += 1
            else:
                self.timer = 0
                self.bombs.append(self.frame)
            self.xfocus = ROOM_W / 2 + (self.ship[0] - ROOM_W / 2) * 0.5
        yfocus = ROOM_H * 2 / 3
        self.dir_change = math.fmod(self.dir_change + 5, 360)
        d = dsin(self.dir_change) * 60 + 90
        dist_add = 4 * self.ship[1] / ROOM_H if self.ship else 0
        self.dist_change = math.fmod(self.dist_change + 5, 360)
        dist = dsin(self.dist_change) * 32 + ROOM_W * 0.25 + dist_add
        xpos = self.xfocus + dist * math.cos(math.radians(d))
        ypos = yfocus - dist * math.sin(math.radians(d))
        if not eq(self.x, xpos):
            self.x = f32(self.x + (xpos - self.x) / 16)
        if not eq(self.y, ypos):
            self.y = f32(self.y + (ypos - self.y) / 16)
        if self.ship:
            self.ang_to = float(round(point_direction(self.x, self.y, *self.ship) + 90))
        self.image_angle = f32(self.image_angle + dsin(self.ang_to - self.image_angle) * 8)
        if self.ang_to >= 360 - EPS:
            self.ang_to -= 360
        if self.ang_to <= EPS:
            self.ang_to += 360
        if self.image_angle >= 360 - EPS:
            self.image_angle = f32(self.image_angle - 360)
        if self.image_angle <= EPS:
            self.image_angle = f32(self.image_angle + 360)


emit('ufo.setup', *enemy_init(1150, 14, 8, 60, 2.5))
s = Saucer(SHIP)
alphas = []
for n in range(41):
    s.frame_step()
    alphas.append(s.alpha)
emit('ufo.alpha', *alphas)

for name, ship in (('ship', SHIP), ('noship', None)):
    s = Saucer(ship)
    xs, ys, angs = [], [], []
    for n in range(300):
        s.frame_step()
        xs.append(s.x)
        ys.append(s.y)
        angs.append(s.image_angle)
    emit('ufo.orbit.%s.x' % name, *xs)
    emit('ufo.orbit.%s.y' % name, *ys)
    emit('ufo.orbit.%s.angle' % name, *angs)
    emit('ufo.orbit.%s.bombs' % name, *s.bombs)

# The spins, from a saucer the test puts at the room's middle with image_angle 0 the step before the first
# spin (frame 480), and again with image_angle 0 before the second (from frame 480 + 180 + 480).
s = Saucer(SHIP)
while s.frame < 479:
    s.frame_step()
for spin in (1, 2):
    s.x, s.y, s.image_angle = f32(ROOM_W / 2), f32(ROOM_H / 2), 0.0
    first = s.frame + 1
    emit('ufo.spin%d.first' % spin, first)
    emit('ufo.spin%d.turn' % spin, -s.rotate_turn)
    dirs = {}
    before = len(s.shots)
    bombs = len(s.bombs)
    for n in range(1, 181):
        s.frame_step()
        dirs[n] = s.rotate_dir
    emit('ufo.spin%d.rotate_dir' % spin, *[dirs[n] for n in (59, 60, 120, 179, 180)])
    emit('ufo.spin%d.shots' % spin, *[d for (_, d) in s.shots[before:]])
    emit('ufo.spin%d.moved' % spin, *[d for (d, _) in s.moved[before:]])
    emit('ufo.spin%d.moved_speed' % spin, *[v for (_, v) in s.moved[before:]])
    emit('ufo.spin%d.bombs' % spin, len(s.bombs) - bombs)
    # The spin's last step (its 180th, frame first + 179) re-arms Alarm 1 for 480 steps.
    while s.frame < first + 179 + 479:
        s.frame_step()


# ------------------------------------------------------------------ the monsters, the beam and the ball


class Monster:
    def __init__(self, number):
        self.number = number
        self.x, self.y = f32(ROOM_W / 2), f32(ROOM_H / 2)
        self.xpos, self.ypos = ROOM_W / 2, ROOM_H / 2
        self.xpos_change = 10.0
        self.len = 128.0
        self.ang_spd = 2.0
        self.mode = 1
        self.alarm = [1, 600, -1, -1]
        self.ang = 0.0
        self.timer = 0.0
        self.rof = 180


class Fight:
    """The two monsters from their creation, with the beam and its balls."""

    def __init__(self, ship):
        self.ship = ship
        self.monsters = [Monster(1), Monster(2)]
        self.frame = 0
        self.bombs = []  # (frame, number)
        self.drops = []  # (frame, number)
        self.beam = None  # hue, or None
        self.beams_made = []
        self.ball = None  # [alarm, hue]
        self.balls_made = []
        self.bursts = []

    def alarm(self, m, k):
        # One alarm of one monster; the engine runs alarm 0 of every instance, then alarm 1 of every
        # instance, and so on, so an alarm set by a lower one is counted down in the same frame.
        if True:
            if m.alarm[k] > 0:
                m.alarm[k] -= 1
                if m.alarm[k] == 0:
                    m.alarm[k] = -1
                    if k == 0:
                        m.ang = (m.number - 1) * 180.0
                        m.timer = (m.number - 1) * 90.0
                    elif k == 1:
                        m.mode, m.alarm[2] = 2, 300
                    elif k == 2:
                        m.mode, m.alarm[3] = 3, 120
                        if len(self.monsters) == 1 or m.number == 1:
                            self.drops.append((self.frame, m.number))
                    else:
                        m.mode, m.xpos, m.ypos, m.xpos_change = 1, ROOM_W / 2, ROOM_H / 2, 10.0
                        m.timer = (m.number - 1) * 90.0
                        m.alarm[1] = 600

    def step(self, m):
        m.ang += m.ang_spd
        a = m.ang * 3.14159265358979 / 180
        m.x = f32(m.xpos + m.len * math.cos(a))
        m.y = f32(m.ypos - m.len * math.sin(a))
        m.xpos = min(max(m.xpos, 160), 864)
        if m.mode == 1:
            m.ang_spd += (2 - m.ang_spd) * 0.03125
            m.xpos_change += -0.2 if gt(m.xpos, ROOM_W / 2) else 0.2
            m.xpos += m.xpos_change
            if lt(m.timer, m.rof):
                m.timer += 1
            else:
                m.timer = 0
                self.bombs.append((self.frame, m.number))
        elif m.mode == 2:
            m.ang_spd += (6 - m.ang_spd) * 0.03125
            if self.ship:
                m.xpos += (self.ship[0] - m.xpos) / 16
            if len(self.monsters) == 2 and self.beam is None:
                self.beam = 0
                self.beams_made.append(self.frame)
        else:
            m.xpos += (ROOM_W / 2 - m.xpos) * 0.03125
            m.ang_spd += (2 - m.ang_spd) * 0.03125

    def end_steps(self):
        first = self.monsters[0]
        if self.beam is not None:
            if len(self.monsters) != 2:
                self.beam = None
            else:
                self.beam += 2
                if first.mode != 2:
                    self.beam = None
                if self.ball is None:
                    self.ball = [99, 0]
                    self.balls_made.append(self.frame)
                    return  # a ball made in an end step runs its first end step in the next frame
        if self.ball is not None:
            if len(self.monsters) != 2 or first.mode != 2:
                self.ball = None

    def frame_step(self):
        self.frame += 1
        for k in range(4):
            for m in self.monsters:
                self.alarm(m, k)
            if k == 0 and self.ball is not None:
                self.ball[0] -= 1
                if self.ball[0] == 0:
                    self.bursts.append(self.frame)
                    self.ball = None
        if False:
            self.ball[0] -= 1
            if self.ball[0] == 0:
                self.bursts.append(self.frame)
                self.ball = None
        for m in self.monsters:
            self.step(m)
        self.end_steps()


emit('monster.setup', *enemy_init(1000, 6, 8, 180, 2))
for name, ship in (('ship', SHIP), ('noship', None)):
    f = Fight(ship)
    xs, ys, xposs, modes = [[], []], [[], []], [], []
    for n in range(1020):
        f.frame_step()
        for k in range(2):
            xs[k].append(f.monsters[k].x)
            ys[k].append(f.monsters[k].y)
        xposs.append(f.monsters[0].xpos)
        modes.append(f.monsters[0].mode)
    for k in range(2):
        emit('monster.%s.x%d' % (name, k + 1), *xs[k])
        emit('monster.%s.y%d' % (name, k + 1), *ys[k])
    emit('monster.%s.modes' % name, *[n + 1 for n in range(1, 1020) if modes[n] != modes[n - 1]])
    emit('monster.%s.first_bombs' % name, *[fr for (fr, num) in f.bombs[:2]])
    emit('monster.%s.first_bomb_numbers' % name, *[num for (fr, num) in f.bombs[:2]])
    emit('monster.%s.xpos_min' % name, min(xposs))
    emit('monster.%s.xpos_max' % name, max(xposs))
    emit('monster.%s.drops' % name, *[fr for (fr, num) in f.drops])
    emit('monster.%s.drop_numbers' % name, *[num for (fr, num) in f.drops])
    emit('laser.%s.beams' % name, *f.beams_made)
    emit('laser.%s.balls' % name, *f.balls_made)
    emit('laser.%s.bursts' % name, *f.bursts)

print('\n'.join(out))
