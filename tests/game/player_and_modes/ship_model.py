#!/usr/bin/env python3
"""The ship's numbers worked out here on their own, and the input recordings that drive it.

  ship_model.py
      Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float
      (a round trip to the same double) or a whole number:
        steer.<case>.<field>  hspeed, vspeed, x, y, image_angle after each step of the case, from the ship's
                              creation at (512, 640): the fly-in, banking, the four steering rules and the
                              room bounds, with the values the engine keeps in single precision (positions,
                              speeds, angles) rounded to float32 as it stores them;
        fire.<case>           the volleys of each step of the case (1 fired, 0 not): the rate of fire and
                              which control fires;
        volley.*              the running angles of the rotating, insanity and wave patterns;
        weave.<case>          a tornado bullet's direction after each of its steps;
        skin.<n> / bullet.*   colours as red, green, blue from colorsys;
        flyoff.vspeed/.x      the won level's fly-off from x 200: vspeed and x after each of 130 Steps.
  ship_model.py playback <case> <lead> <file>
      Writes the input recording of the case: <lead> records with nothing held (the steps before the test
      creates the ship), then one record a step, laid out field by field with struct as the engine reads
      them (3,034 bytes a record). The gamepad's part of a case is not in the recording: the test sets the
      scripted pad for each step from the same case (ship_model.py pads <case>).
  ship_model.py pads <case>
      Prints the pad tokens of each step of the case, one line a step ("-" for none).
  ship_model.py scene <file> <steps>
      Writes the recording of the ship's scene, one record a frame from the boot's first: the player flies
      round the room in turns of the four arrow keys and their diagonals, holding Z but for a few pauses,
      and keeps still with Z held over frames 560 to 610 (the screenshot is taken at frame 600).

Comparisons follow the game's rules: reals equal within 1e-10, a < b when b - a > 1e-10.
"""
import colorsys
import math
import struct
import sys

EPS = 1e-10
RECORD = 3034
KEYS = {'left': 37, 'up': 38, 'right': 39, 'down': 40, 'z': 90}
PAD_TOKENS = {'sl', 'sr', 'su', 'sd', 'rl', 'rr', 'ru', 'rd', 'pl', 'pr', 'pu', 'pd', 'fire'}
ROOM_W, ROOM_H = 1024, 768
SPRITE_W, SPRITE_H = 44, 32
FLY_IN = 26  # steps of the fly-in: control comes on the 27th


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def less(a, b):
    return b - a > EPS


def greater(a, b):
    return a - b > EPS


def equal(a, b):
    return abs(a - b) <= EPS


# ---------------------------------------------------------------- the cases
# Each case: its options and its steps as (count, tokens) from the ship's first step on. Tokens are keys
# (left, right, up, down, z), the mouse's left button (mouse), and the pad's (sl/sr/su/sd the left stick,
# rl/rr/ru/rd the right stick, pl/pr/pu/pd the d-pad, fire its gp_shoot button).

def case(steps, gamepad=False, gp_move=0, rof=0, autofire=False, goup_from=None, win=False):
    return {'steps': steps, 'gamepad': gamepad, 'gp_move': gp_move, 'rof': rof, 'autofire': autofire,
            'goup_from': goup_from, 'win': win}


CASES = {
    # steering after the fly-in
    'right': case([(FLY_IN, ''), (20, 'right')]),
    'release': case([(FLY_IN, ''), (20, 'right'), (12, '')]),
    'reversal': case([(FLY_IN, ''), (20, 'right'), (3, 'left')]),
    'both_axes': case([(FLY_IN, ''), (12, 'left right up down')]),
    'diagonal': case([(FLY_IN, ''), (15, 'left up'), (15, 'down')]),
    # the keyboard over the pad in gamepad mode, and the stick gp_move chooses
    'pad_keys_win': case([(FLY_IN, ''), (10, 'sr pr left sd pd up'), (10, 'sr pd')], gamepad=True),
    'pad_right_stick': case([(FLY_IN, ''), (10, 'rr ru'), (10, 'sl')], gamepad=True, gp_move=1),
    'pad_no_stick': case([(FLY_IN, ''), (10, 'sr rd'), (10, 'pr pu')], gamepad=True, gp_move=2),
    'keys_without_gamepad_mode': case([(FLY_IN, ''), (10, 'sr pr'), (10, 'right')]),
    # the room bounds
    'bound_left': case([(FLY_IN, ''), (120, 'left')]),
    'bound_right': case([(FLY_IN, ''), (120, 'right')]),
    'bound_bottom': case([(FLY_IN, ''), (120, 'down')]),
    'bound_top': case([(FLY_IN, ''), (120, 'up')]),
    'bound_top_won': case([(FLY_IN, ''), (120, 'up')], win=True),
    # the rate of fire and which control fires
    'rof0': case([(FLY_IN + 6, 'z')]),
    'rof3': case([(FLY_IN + 14, 'z')], rof=3),
    'release_keeps_timer': case([(FLY_IN, ''), (2, 'z'), (5, ''), (4, 'z')], rof=3),
    'autofire': case([(FLY_IN + 5, '')], autofire=True),
    'autofire_goup': case([(FLY_IN + 5, '')], autofire=True, goup_from=FLY_IN + 3),
    'z_in_gamepad_mode': case([(FLY_IN, ''), (4, 'z')], gamepad=True),
    'pad_fire': case([(FLY_IN, ''), (4, 'fire'), (2, ''), (3, 'fire z')], gamepad=True),
    'pad_fire_keyboard_mode': case([(FLY_IN, ''), (4, 'fire')]),
    'mouse_never_fires': case([(FLY_IN, ''), (6, 'mouse')]),
}


def expand(c):
    out = []
    for count, tokens in c['steps']:
        out += [set(tokens.split())] * count
    return out


# ---------------------------------------------------------------- the ship

def axis_input(c, held):
    """hor, ver of one step: the pad in gamepad mode (stick by gp_move, then the d-pad), then the keys."""
    hor = ver = 0
    if c['gamepad']:
        stick = {0: 's', 1: 'r'}.get(c['gp_move'])
        if stick is not None:
            hor = -1 if stick + 'l' in held else 1 if stick + 'r' in held else 0
            ver = -1 if stick + 'u' in held else 1 if stick + 'd' in held else 0
        if 'pl' in held:
            hor = -1
        if 'pr' in held:
            hor = 1
        if 'pu' in held:
            ver = -1
        if 'pd' in held:
            ver = 1
    if 'left' in held:
        hor = -1
    if 'right' in held:
        hor = 1
    if 'up' in held:
        ver = -1
    if 'down' in held:
        ver = 1
    return hor, ver


def steer(speed, direction):
    if less(direction, 0):
        speed = f32(speed - 0.67)
    elif less(speed, -0.67):
        speed = f32(speed + 0.67)
    if greater(direction, 0):
        speed = f32(speed + 0.67)
    elif greater(speed, 0.67):
        speed = f32(speed - 0.67)
    return speed


def fire_held(c, held, goup):
    if goup:
        return False
    if c['gamepad'] and ('fire' in held or c['autofire']):
        return True
    return 'z' in held or c['autofire']


def run_ship(c):
    """The ship's state after each step, and the volleys of each step."""
    x, y = f32(512), f32(ROOM_H + 16)
    hs = vs = angle = 0.0
    start_move = True
    timer = 0
    states, volleys = [], []
    for step, held in enumerate(expand(c), start=1):
        goup = c['goup_from'] is not None and step > c['goup_from']
        fired = 0
        # Step
        flying_in = False
        if start_move:
            if greater(y, 640):
                y = f32(y - abs(y - 635) * 0.125)
                flying_in = True
            else:
                start_move = False
        if not flying_in:
            angle = f32(hs * -2)
            hor, ver = axis_input(c, held)
            hs, vs = steer(hs, hor), steer(vs, ver)
            if less(abs(hs), 1.33) and equal(hor, 0):
                hs = 0.0
            if less(abs(vs), 1.33) and equal(ver, 0):
                vs = 0.0
            hs, vs = f32(min(8, max(-8, hs))), f32(min(8, max(-8, vs)))
        # the engine's motion
        x, y = f32(x + hs), f32(y + vs)
        # End Step
        if not start_move:
            left, right = math.floor(SPRITE_W * 0.5), ROOM_W - math.ceil(SPRITE_W * 0.5)
            top, bottom = math.floor(SPRITE_H * 0.5), ROOM_H - math.ceil(SPRITE_H * 0.5)
            if less(x, left):
                hs, x = 0.0, f32(left)
            if greater(x, right):
                hs, x = 0.0, f32(right)
            if greater(y, bottom):
                vs, y = 0.0, f32(bottom)
            if not c['win'] and less(y, top):
                vs, y = 0.0, f32(top)
            if fire_held(c, held, goup):
                if less(timer, c['rof']):
                    timer += 1
                else:
                    fired = 1
                    timer = 0
        states.append((hs, vs, x, y, angle))
        volleys.append(fired)
    return states, volleys


# ---------------------------------------------------------------- the volleys' running angles

def rotation_after(patterns):
    """rotation after one volley of each pattern in turn (3 adds 10, 6 adds 7.5, the others nothing)."""
    rotation = 0.0
    for p in patterns:
        rotation += {3: 10, 6: 7.5}.get(p, 0)
    return rotation


def wave_after(volleys):
    direction, turn = 67.5, 0.0
    for _ in range(volleys):
        if greater(direction, 90):
            turn -= 3
        elif less(direction, 90):
            turn += 3
        direction += turn
    return direction, turn


# ---------------------------------------------------------------- the tornado weave

def wrap(d):
    """The engine's direction setter: into [0, 360)."""
    d = f32(d)
    while d < 0:
        d = f32(d + 360)
    while d > 360:
        d = f32(d - 360)
    return f32(math.fmod(d, 360))


def weave(start, point, steps, tornado_steps):
    """A bullet's direction after each of its steps; the weave runs in the first tornado_steps of them."""
    direction, add, out = wrap(start), 0.0, []
    for step in range(steps):
        if step < tornado_steps:
            if direction - point >= -EPS:
                add -= 2
            else:
                add += 2
            direction = wrap(direction + add)
        out.append(direction)
    return out


WEAVES = {'from70': (70, 12, 12), 'from95': (95, 12, 12), 'from110': (110, 12, 12), 'ends_after6': (72, 12, 6)}


# ---------------------------------------------------------------- colours

def hsv(h, s=255, v=255):
    r, g, b = colorsys.hsv_to_rgb(h / 255, s / 255, v / 255)
    return round(r * 255), round(g * 255), round(b * 255)


SKIN_COLOURS = [(126, 253, 0), hsv(224), hsv(136), hsv(5), hsv(32), hsv(176)]
BULLET_COLOURS = {'attack': hsv(2), 'skin0': (255, 238, 138), 'skin1': hsv(144), 'skin2': hsv(20),
                  'skin3': hsv(96), 'skin4': hsv(224), 'skin5_hue40': hsv(40 + 128)}


# ---------------------------------------------------------------- the fly-off

def fly_off(x, steps):
    """The won level's fly-off from a ship standing at x: the first Step stops it and sets goup, and that
    Step and every later one climb 0.1 faster up to 12 and close a sixteenth of the distance to the room's
    centre; vspeed and x are kept in single precision. The ship has no hspeed, so only vspeed moves it, and
    x changes by the drift alone. Returns vspeed and x after each Step."""
    vspeed, x = 0.0, f32(x)
    out_v, out_x = [], []
    for _ in range(steps):
        vspeed = f32(vspeed - 0.1)
        if less(vspeed, -12):
            vspeed = -12.0
        x = f32(x + (ROOM_W * 0.5 - x) * 0.0625)
        out_v.append(vspeed)
        out_x.append(x)
    return out_v, out_x


# ---------------------------------------------------------------- output

def emit(out, name, values):
    out.append(' '.join([name] + [str(v) if isinstance(v, int) else repr(float(v)) for v in values]))


def values():
    out = []
    for name, c in CASES.items():
        states, volleys = run_ship(c)
        for k, field in enumerate(('hspeed', 'vspeed', 'x', 'y', 'image_angle')):
            emit(out, 'steer.%s.%s' % (name, field), [s[k] for s in states])
        emit(out, 'fire.%s' % name, volleys)
        emit(out, 'options.%s' % name,
             [int(c['gamepad']), c['gp_move'], c['rof'], int(c['autofire']),
              -1 if c['goup_from'] is None else c['goup_from'], int(c['win'])])
    emit(out, 'volley.rotation.rotating10', [rotation_after([3] * 10)])
    emit(out, 'volley.rotation.insanity10', [rotation_after([6] * 10)])
    emit(out, 'volley.rotation.changes', [rotation_after([3, 3, 3, 6, 1, 3])])
    emit(out, 'volley.wave10', wave_after(10))
    for name, (start, steps, tornado) in WEAVES.items():
        emit(out, 'weave.%s' % name, [start, tornado] + weave(start, 90, steps, tornado))
    flyoff_v, flyoff_x = fly_off(200, 130)
    emit(out, 'flyoff.vspeed', flyoff_v)
    emit(out, 'flyoff.x', flyoff_x)
    for n, colour in enumerate(SKIN_COLOURS):
        emit(out, 'skin.%d' % n, list(colour))
    for name, colour in BULLET_COLOURS.items():
        emit(out, 'bullet.%s' % name, list(colour))
    print('\n'.join(out))


def record(held, previous):
    down = bytearray(256)
    for token in held:
        if token in KEYS:
            down[KEYS[token]] = 1
    pressed = bytearray(1 if down[k] and not previous[k] else 0 for k in range(256))
    released = bytearray(1 if previous[k] and not down[k] else 0 for k in range(256))
    last_key = max((k for k in range(256) if down[k]), default=0)
    button = 1 if 'mouse' in held else 0
    out = struct.pack('<H', ord('z') if 'z' in held else 0) + bytes(2050)
    out += struct.pack('<ii', last_key, last_key) + bytes(down) + bytes(released) + bytes(pressed)
    out += struct.pack('<10i', button, *[0] * 9) + struct.pack('<10i', button, *[0] * 9)
    buttons = bytearray(30)
    buttons[0] = button
    out += bytes(buttons) + bytes(30) + bytes(30) + bytes(10) + bytes(10)
    out += struct.pack('<iiii', 512, 384, 512, 384)
    assert len(out) == RECORD
    return out, down


def playback(steps, lead, path):
    previous = bytearray(256)
    with open(path, 'wb') as f:
        for held in [set()] * lead + steps:
            data, previous = record(held, previous)
            f.write(data)


def scene_held(frame):
    """What the player holds in frame n (1 the boot's first) of the scene."""
    if 560 <= frame <= 610:
        return {'z'}
    moves = [('left',), ('left', 'up'), ('up',), ('right',), ('right', 'down'), ('down',), ('right', 'up'),
             ('left', 'down')]
    held = set(moves[(frame // 45) % len(moves)]) if (frame // 15) % 4 != 3 else set()
    if 200 <= frame % 300 < 230:
        return held  # fire released a while
    return held | {'z'}


def scene(path, steps):
    previous = bytearray(256)
    with open(path, 'wb') as f:
        for frame in range(1, steps + 1):
            data, previous = record(scene_held(frame), previous)
            f.write(data)


def main(argv):
    if len(argv) == 1:
        values()
    elif argv[1] == 'playback' and len(argv) == 5:
        playback(expand(CASES[argv[2]]), int(argv[3]), argv[4])
    elif argv[1] == 'scene' and len(argv) == 4:
        scene(argv[2], int(argv[3]))
    elif argv[1] == 'pads' and len(argv) == 3:
        for held in expand(CASES[argv[2]]):
            print(' '.join(sorted(held & PAD_TOKENS)) or '-')
    else:
        sys.exit('usage: ship_model.py [playback <case> <lead> <file> | pads <case> | scene <file> <steps>]')


if __name__ == '__main__':
    main(sys.argv)
