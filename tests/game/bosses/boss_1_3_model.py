#!/usr/bin/env python3
"""Boss 1 and boss 3 with its heads worked out here on their own, frame by frame, from what their events, the
shared enemy scripts and their movement patterns are said to do, in a room 1024 by 768 at 60 steps a second:

- x, y, image_speed and image_angle are kept in single precision (rounded to float32 at every store); the
  other variables are doubles;
- the script's comparisons allow 1e-10 and mod keeps the dividend's sign;
- a part is made one step before its set-up: its frame 1 runs Alarm 0 (the set-up) and then its Step, so
  "after n steps" is after frame n.

Usage: boss_1_3_model.py
Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float or a
whole number.
       boss_1_3_model.py fight3 <frame>
Prints the frames in which boss 3's heads are sent off when the body dies in <frame>.
       boss_1_3_model.py playback <file> <lead> <frames>
Writes the input recording of the scripted fights: <lead> records with nothing held (the start-up and the
way into the play room), then <frames> records with fire (Z) held throughout while the ship sways: a second
still, a second to the left, a second still, a second to the right, and so on. One 3,034-byte record a
step, laid out field by field.
"""
import math
import struct
import sys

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


def rgb(r, g, b):
    """make_colour_rgb: red in the low byte."""
    return r | (g << 8) | (b << 16)


# ------------------------------------------------------------------ boss 1

B1_HP, B1_ATK, B1_DEF, B1_ROF, B1_SCALE = 200, 4, 3, 150, 4
B1_HALF = 32 * B1_SCALE * 0.5  # sprite_width at image_xscale 4


def b1_phase(hp, tothp):
    """stage, and the blend as make_colour_rgb gives it (None: the hue 8 of make_colour_hsv)."""
    if lt(hp, tothp / 3):
        return 2, None
    if lt(hp, tothp / 1.5):
        return 1, rgb(255, 128, 255)
    return 0, rgb(255, 255, 255)


class Boss1:
    """The boss from its creation at (512, -64): each frame runs the alarms, then the Step."""

    def __init__(self):
        self.x, self.y = f32(ROOM_W / 2), f32(-64)
        self.alarm = [1, 600]
        self.ready = 0
        self.stage = 0
        self.attacktimer = 0.0
        self.timer = 0.0
        self.hp = self.tothp = 0.0
        self.xspd = 0.0
        self.pattern = 0
        self.frame = 0
        self.drops = []  # the frames of the pickups
        self.bombs = []  # the frames of the bombs
        self.rams = []  # the frames in which it rammed

    def frame_(self, ship=None):
        """One frame; ship is (x, y) or None."""
        self.frame += 1
        for n in (0, 1):
            if self.alarm[n] < 0:
                continue
            self.alarm[n] -= 1
            if self.alarm[n] != 0:
                continue
            self.alarm[n] = -1
            if n == 0:
                self.hp = self.tothp = float(B1_HP * B1_SCALE)  # a boss level: no modifier
                self.timer, self.ready = 0.0, 1
                self.pattern, self.xspd = 5, 6.0
            else:
                self.drops.append(self.frame)
                self.alarm[1] = 1200
        # 1-2: animation speed, the extra timer
        self.image_speed = f32((self.stage + 2) / ROOM_SPEED)
        self.timer += self.stage
        # 3: the shared step's firing (its colour is replaced below)
        if self.ready and ship is not None and not eq(B1_ROF, 0):
            if lt(self.timer, B1_ROF):
                self.timer += 1
            else:
                self.timer = 0.0
                self.bombs.append(self.frame)
        # 4: pattern 5
        if self.pattern == 5:
            if lt(self.x, B1_HALF) and lt(self.xspd, 2 * self.stage + 6):
                self.xspd = 2.0 * self.stage + 6
            elif gt(self.x, ROOM_W - B1_HALF) and gt(self.xspd, -2 * self.stage - 6):
                self.xspd = -2.0 * self.stage - 6
            self.x = f32(self.x + self.xspd)
        # 5: ram readiness
        if lt(self.attacktimer, self.hp + 60):
            self.attacktimer += 1
        else:
            self.attacktimer = self.hp + 60
        # 6: phase
        self.stage, self.blend = b1_phase(self.hp, self.tothp)
        # 7: the ram or the ease to row 128
        if (ship is not None and lt(ship[0], self.x + 80) and gt(ship[0], self.x - 80) and
                not lt(self.attacktimer, self.hp + 60)):
            self.rams.append(self.frame)
            self.y = f32(self.y + (ship[1] + 32 - self.y) / 12)
        else:
            self.y = f32(self.y + (128 - self.y) * 0.0625)


b = Boss1()
ys = []
for _ in range(240):
    b.frame_()
    ys.append(b.y)
emit('b1.setup', b.hp, b.tothp, B1_ATK * B1_SCALE, B1_DEF * B1_SCALE, B1_ROF)
emit('b1.y', *ys)

# The phases: hp set by the test after the first frame; the stage, image_speed and blend after the next
# frame, and the sweep's speed at the next bounce (when the stage has held since).
PHASE_HP = [800, 800 * 2 / 3, 533, 800 / 3, 266]
emit('b1.phase.hp', *PHASE_HP)
stages, speeds, blends, sweeps = [], [], [], []
for hp in PHASE_HP:
    stage, blend = b1_phase(hp, 800)
    stages.append(stage)
    speeds.append(f32((stage + 2) / ROOM_SPEED))  # shown from the frame after the one that set the stage
    blends.append(-1 if blend is None else blend)
    sweeps.append(2 * stage + 6)
emit('b1.phase.stage', *stages)
emit('b1.phase.image_speed', *speeds)
emit('b1.phase.blend', *blends)
emit('b1.phase.sweep', *sweeps)

# Bombs over 1200 frames from the frame after the set-up, the ship present from the start and the ram kept
# off (the test holds attacktimer at 0), with hp set before frame 2.
BOMB_FRAMES = 1200
counts = []
for hp in (800, 533, 266):
    b = Boss1()
    b.frame_(ship=(100, 700))
    b.hp = float(hp)
    for _ in range(BOMB_FRAMES):
        b.attacktimer = 0.0
        b.frame_(ship=(100, 700))
    counts.append(len([f for f in b.bombs if f > 1]))
    emit('b1.bombs.%d' % hp, *[f for f in b.bombs if f > 1])
emit('b1.bombs.hp', 800, 533, 266)
emit('b1.bombs.count', *counts)

# The pickups over 3000 frames.
b = Boss1()
for _ in range(3000):
    b.frame_()
emit('b1.drops', *b.drops)

# The ram, on a ship the test places before each frame: out of reach (the boss's x + 300, or - 300 on the
# right half) for the first RAM_WAIT frames, then at exactly + 80 and - 80 (no ram), then at + 79 (a ram),
# then at the boss's own x at row RAM_Y until the test sees the touch.
RAM_WAIT, RAM_Y, RAM_STEPS = 900, 400.0, 40


def predicted_x(boss):
    """The boss's x after the next frame's sweep."""
    x, xspd = boss.x, boss.xspd
    if lt(x, B1_HALF) and lt(xspd, 2 * boss.stage + 6):
        xspd = 2.0 * boss.stage + 6
    elif gt(x, ROOM_W - B1_HALF) and gt(xspd, -2 * boss.stage - 6):
        xspd = -2.0 * boss.stage - 6
    return f32(x + xspd)


def ram(last_dx):
    """The scenario with last_dx (79 or -79) for the third try: the ship's x before each frame, the boss's
    attacktimer after the wait, whether each try rammed, and the boss's y from the first ram on."""
    b = Boss1()
    ship_x = []

    def out_of_reach():
        nx = predicted_x(b)
        sx = nx + 300 if nx < ROOM_W / 2 else nx - 300
        ship_x.append(sx)
        b.frame_(ship=(sx, RAM_Y))

    for _ in range(RAM_WAIT):
        out_of_reach()
    # Mid-room for the three tries: wait (out of reach) until the boss's next x is within [200, 824].
    while not 200 <= predicted_x(b) <= 824:
        out_of_reach()
    wait, attacktimer = len(ship_x), b.attacktimer
    tries = []
    for dx in (80, -80, last_dx):
        sx = predicted_x(b) + dx
        ship_x.append(sx)
        rams = len(b.rams)
        b.frame_(ship=(sx, RAM_Y))
        tries.append(1 if len(b.rams) > rams else 0)
    ram_y = [b.y]
    for _ in range(RAM_STEPS):
        b.frame_(ship=(predicted_x(b), RAM_Y))
        ram_y.append(b.y)
    return wait, attacktimer, ship_x, tries, ram_y


for side, dx in (('right', 79), ('left', -79)):
    wait, attacktimer, ship_x, tries, ram_y = ram(dx)
    emit('b1.ram.%s.wait' % side, wait)
    emit('b1.ram.%s.attacktimer' % side, attacktimer)
    emit('b1.ram.%s.tries' % side, *tries)
    emit('b1.ram.%s.ship_x' % side, *ship_x)
    emit('b1.ram.%s.y' % side, *ram_y)  # from the frame of the first ram on, the ship at the boss's x
emit('b1.ram.next', 800 + 60)  # frames from a touch to the next ram at 800 hit points

# ------------------------------------------------------------------ boss 3

emit('b3.setup.body', 375 * 4, 20 * 4, 5 * 4)
emit('b3.setup.head', 500 * 1, 7 * 1, 6 * 1)
emit('b3.hues', *[math.fmod(round(n * 256 * 0.125) + 1, 256) for n in range(2, 10)])


class Body:
    """The body from its creation at (512, -240): its course (pattern 17), rocking, rate, and stream."""

    def __init__(self):
        self.x, self.y = f32(ROOM_W / 2), f32(-240)
        self.stage = 0.0
        self.spd = self.h_timer = self.v_timer = 0.0
        self.rate, self.timer, self.shoot_dir = 18.0, 0.0, 0.0
        self.frame = 0
        self.shots = []  # (frame, shoot_dir)

    def frame_(self, ship):
        self.frame += 1
        if self.frame == 1:
            self.timer = 0.0  # the set-up
        # pattern 17
        h = ROOM_H
        if eq(self.stage, 0):
            if lt(self.y, h * 0.5 - 240):
                self.y = f32(self.y + (h * 0.5 - self.y) * 0.0078125)
            else:
                self.stage = 1.0
        if eq(self.stage, 1):
            self.spd = self.spd + (0.6 - self.spd) * 0.015625 if lt(self.spd, 0.6) else 0.6
        elif eq(self.stage, 1.5):
            self.spd = self.spd + (0.75 - self.spd) * 0.015625 if lt(self.spd, 0.85) else 0.85
        if eq(self.stage, 1) or eq(self.stage, 1.5):
            self.h_timer = math.fmod(self.h_timer + self.spd, 360)
            self.v_timer = math.fmod(self.v_timer + self.spd * 5, 360)
            self.x = f32(ROOM_W * 0.5 + (ROOM_W / 3.5) * math.sin(math.radians(self.h_timer)))
            self.y = f32(ROOM_H * 0.5 - 240 * math.cos(math.radians(self.v_timer)))
        self.image_angle = f32(math.cos(math.radians(self.v_timer)) * 22.5)
        self.rate = self.rate + 0.25 if lt(self.rate, 10) else self.rate - 0.25
        self.timer += 1
        self.shoot_dir += 2
        if gt(self.timer, self.rate) and ship:
            self.timer = 0.0
            self.shots.append((self.frame, self.shoot_dir))


body = Body()
rates = {}
entry_y, stage_frame = [], None
for _ in range(600):
    body.frame_(ship=True)
    rates[body.frame] = body.rate
    entry_y.append(body.y)
    if stage_frame is None and body.stage == 1:
        stage_frame = body.frame
emit('b3.rate.steps', 31, 32, 33, 34)
emit('b3.rate', *[rates[n] for n in (31, 32, 33, 34)])
emit('b3.stream.frames', *[f for f, _ in body.shots])
emit('b3.stream.shoot_dir', *[d for _, d in body.shots])
emit('b3.stream.direction', *[f32(math.fmod(d, 360)) for _, d in body.shots])
emit('b3.body.y', *entry_y)
emit('b3.body.stage1', stage_frame)
emit('b3.body.v_timer.600', body.v_timer)

# The flash of a refused hit: white from 1, less an eighth a step; drawn while above 0.025.
white, whites = 1.0, []
while True:
    white -= white * 0.125
    whites.append(white)
    if not gt(white, 0.025):
        break
emit('b3.white', *whites)
emit('b3.white.drawn_steps', len(whites) - 1)  # steps after the hit that still draw the flash

# The send-off after the body's death: alarm[1] by number.
emit('b3.sendoff', *[(n - 1) * ROOM_SPEED * 0.5 for n in range(2, 10)])

# The last head: its scale from 1 grows by 1/16 of the gap to 4 from the step after the one that made it
# the last; the frames until it first passes 2, and its first bomb (timer_bomb counting from that frame,
# a bomb once it is past 80), a ship present and no bomb in the air.
scale, n = 1.0, 0
while not gt(scale, 2):
    scale += (4 - scale) * 0.0625
    n += 1
emit('b3.last.grow_frames', n)
emit('b3.last.first_bomb', n + 80)

# What the fight's statistics count: the body's death is a boss's (bosses_killed), a head's an enemy's
# (enemies_killed), each once, in the frame of the death.
emit('b3.kills.body', 1, 0)  # bosses_killed, enemies_killed
emit('b3.kills.head', 0, 1)



RECORD = 3034
KEY_LEFT, KEY_RIGHT, KEY_Z = 37, 39, 90


def held_keys(step):
    keys = {KEY_Z}
    phase = (step // ROOM_SPEED) % 4
    if phase == 1:
        keys.add(KEY_LEFT)
    elif phase == 3:
        keys.add(KEY_RIGHT)
    return keys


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


def fight3(death):
    """The events of boss 3's fight that follow from the body's death in frame death: the frame in which
    each head (number 2-9) is sent off to the top (its Alarm 1, set in the frame of the death, fires), and
    the frames from the last head's turn (alone) to its scale passing 2 and to its first bomb."""
    sendoff = [death + int((n - 1) * ROOM_SPEED * 0.5) for n in range(2, 10)]
    print(' '.join(['b3.fight.sendoff'] + [str(f) for f in sendoff]))


if len(sys.argv) == 5 and sys.argv[1] == 'playback':
    playback(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
elif len(sys.argv) == 3 and sys.argv[1] == 'fight3':
    fight3(int(sys.argv[2]))
else:
    print('\n'.join(out))
