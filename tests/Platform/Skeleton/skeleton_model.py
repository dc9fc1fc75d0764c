#!/usr/bin/env python3
"""A model of the skeleton kit, written from its rules alone, for the kit's
tests to compare against.

Reads one scenario as JSON on standard input:
  {"atlas": atlas text, "skeleton": skeleton text, "ops": [[op, args...], ...]}
and prints one line for every value an op reports, as the test's runner does:

  place x y flipX flipY yDown      the skeleton's place, flips and y-down mode
  setup                            bones and slots to the setup pose
  world                            world transforms: "world <bone> worldX worldY
                                   worldAngle worldScaleX worldScaleY a b c d"
  skin name                        the skin by name, then the slots' setup pose
  track t name loop | mix from to seconds | clear t | advance seconds
  apply                            the tracks over the setup pose (bones and
                                   slot colours; attachments stay): "pose <bone>
                                   x y rotation scaleX scaleY" and "slot <slot>
                                   r g b a <attachment or ->"
  vertices                         "verts <slot> x y ..." and "uvs <slot> u v ..."
                                   of region and mesh attachments
  handmade bone page region att    a region attachment made by hand: "handmade
                                   x y ..." and "handmade-uvs u v ..."
  bounds                           "box minX minY maxX maxY polygons"
  contains x y | crosses x1 y1 x2 y2   the first bounding box hit, or "-"

World transforms are worked in float32 (numpy) as 3x3 matrices; animation,
vertices and hit tests in double.
"""
import json
import math
import sys

import numpy as np

F = np.float32
DEG = F(3.1415927) / F(180)


# ---- atlas

def parse_atlas(text):
    pages, regions = [], []
    page = region = None
    in_regions = False
    for raw in text.split('\n') + ['']:
        line = raw.strip(' \t\r')
        if not line:
            page, region, in_regions = None, None, False
            continue
        if page is None:
            page = {'name': line, 'w': 0, 'h': 0}
            pages.append(page)
            continue
        if ':' not in line:
            region = {'name': line, 'page': page, 'rotate': False, 'offset': (0, 0), 'orig': None}
            regions.append(region)
            in_regions = True
            continue
        key, value = (s.strip() for s in line.split(':', 1))
        pair = lambda: tuple(int(p) for p in value.split(','))
        if not in_regions:
            if key == 'size':
                page['w'], page['h'] = pair()
            continue
        if key == 'rotate':
            region['rotate'] = value == 'true'
        elif key in ('xy', 'size', 'orig', 'offset'):
            region[key] = pair()
    for r in regions:
        w, h = r['size']
        if r['orig'] is None:
            r['orig'] = (w, h)
        pw, ph = r['page']['w'], r['page']['h']
        across, down = (h, w) if r['rotate'] else (w, h)
        x, y = r['xy']
        r['uv'] = (F(x) / F(pw), F(y) / F(ph), F(x + across) / F(pw), F(y + down) / F(ph))
    return {r['name']: r for r in reversed(regions)}


def page_uv(region, s, t):
    """Texture coordinates of the point (s, t) of the unrotated image, t down."""
    u, v, u2, v2 = (float(c) for c in region['uv'])
    if region['rotate']:
        return u + t * (u2 - u), v + (1 - s) * (v2 - v)
    return u + s * (u2 - u), v + t * (v2 - v)


# ---- curves and angles

def wrap(d):
    return (d + 180.0) % 360.0 - 180.0


def bezier(c, f):
    cx1, cy1, cx2, cy2 = c
    # x(s) = a s^3 + b s^2 + c s, solved for the root in [0, 1].
    roots = np.roots([3 * cx1 - 3 * cx2 + 1, 3 * cx2 - 6 * cx1, 3 * cx1, -f])
    real = [r.real for r in roots if abs(r.imag) < 1e-9 and -1e-9 <= r.real <= 1 + 1e-9]
    s = min(max(real[0], 0.0), 1.0)
    return 3 * (1 - s) ** 2 * s * cy1 + 3 * (1 - s) * s * s * cy2 + s ** 3


def sample(keys, time, width, angles=False):
    """keys: [(time, values, curve)]; None before the first key."""
    if not keys or time < keys[0][0]:
        return None
    i = max(k for k in range(len(keys)) if keys[k][0] <= time)
    if i == len(keys) - 1:
        return list(keys[i][1])
    t0, a, curve = keys[i]
    t1, b, _ = keys[i + 1]
    f = (time - t0) / (t1 - t0)
    if curve == 'stepped':
        f = 0.0
    elif isinstance(curve, list):
        f = bezier(curve, f)
    return [a[k] + (wrap(b[k] - a[k]) if angles else b[k] - a[k]) * f for k in range(width)]


def colour(text):
    return [int(text[i:i + 2], 16) / 255.0 for i in range(0, 8, 2)]


# ---- the skeleton

class Model:
    def __init__(self, atlas_text, skeleton_text):
        self.regions = parse_atlas(atlas_text)
        d = json.loads(skeleton_text)
        self.bones = d['bones']
        for b in self.bones:
            b.setdefault('parent', None)
            for k, v in (('length', 0), ('x', 0), ('y', 0), ('rotation', 0), ('scaleX', 1), ('scaleY', 1)):
                b.setdefault(k, v)
        self.bone_index = {}
        for i, b in enumerate(self.bones):
            self.bone_index.setdefault(b['name'], i)
        self.slots = d.get('slots', [])
        self.slot_index = {}
        for i, s in enumerate(self.slots):
            self.slot_index.setdefault(s['name'], i)
        self.skins = d.get('skins', {})
        self.animations = {}
        for name, a in d.get('animations', {}).items():
            self.animations[name] = self.read_animation(a)
        self.x = self.y = 0.0
        self.flip_x = self.flip_y = self.y_down = False
        self.skin = None
        self.tracks = []
        self.mixes = {}
        self.setup_bones()
        self.setup_slots()

    def read_animation(self, a):
        timelines, duration = [], 0.0
        for bone, kinds in a.get('bones', {}).items():
            for kind, keys in kinds.items():
                rest = 1.0 if kind == 'scale' else 0.0
                if kind == 'rotate':
                    k = [(key['time'], [key.get('angle', 0.0)], key.get('curve')) for key in keys]
                else:
                    k = [(key['time'], [key.get('x', rest), key.get('y', rest)], key.get('curve')) for key in keys]
                timelines.append(('bone', kind, self.bone_index[bone], k))
                duration = max(duration, keys[-1]['time'] if keys else 0.0)
        for slot, kinds in a.get('slots', {}).items():
            for kind, keys in kinds.items():
                if kind == 'color':
                    k = [(key['time'], colour(key.get('color', 'FFFFFFFF')), key.get('curve')) for key in keys]
                else:
                    k = [(key['time'], key.get('name'), None) for key in keys]
                timelines.append(('slot', kind, self.slot_index[slot], k))
                duration = max(duration, keys[-1]['time'] if keys else 0.0)
        return {'timelines': timelines, 'duration': duration}

    def setup_bones(self):
        self.pose = [dict(x=b['x'], y=b['y'], rotation=b['rotation'], scaleX=b['scaleX'], scaleY=b['scaleY'])
                     for b in self.bones]

    def attachment(self, slot_index, name):
        slot = self.slots[slot_index]['name']
        for skin in (self.skin, 'default'):
            if skin is not None and name in self.skins.get(skin, {}).get(slot, {}):
                return name, self.skins[skin][slot][name]
        return None

    def setup_slots(self):
        self.slot_state = []
        for i, s in enumerate(self.slots):
            r, g, b, a = colour(s.get('color', 'FFFFFFFF'))
            name = s.get('attachment')
            self.slot_state.append(dict(c=[r, g, b, a], att=self.attachment(i, name) if name else None))

    # -- world transforms, float32

    def update_world(self):
        fx = F(-1) if self.flip_x else F(1)
        fy = F(-1) if self.flip_y != self.y_down else F(1)
        place = np.array([[fx, 0, F(self.x)], [0, fy, F(self.y)], [0, 0, 1]], dtype=F)
        self.world = []
        for i, b in enumerate(self.bones):
            p = self.pose[i]
            rad = F(p['rotation']) * DEG
            cs, sn = np.cos(rad), np.sin(rad)
            local = np.array([[cs * F(p['scaleX']), -sn * F(p['scaleY']), F(p['x'])],
                              [sn * F(p['scaleX']), cs * F(p['scaleY']), F(p['y'])],
                              [0, 0, 1]], dtype=F)
            parent = self.world[self.bone_index[b['parent']]] if b['parent'] is not None else place
            self.world.append(np.matmul(parent, local).astype(F))

    def world_lines(self):
        out = []
        for b, m in zip(self.bones, self.world):
            a, bb, c, d = (float(v) for v in (m[0, 0], m[0, 1], m[1, 0], m[1, 1]))
            angle = math.degrees(math.atan2(c, a))
            out.append(['world', b['name'], float(m[0, 2]), float(m[1, 2]), angle, math.hypot(a, c),
                        math.hypot(bb, d), a, bb, c, d])
        return out

    def to_world(self, bone, x, y):
        m = self.world[bone]
        return (float(m[0, 0]) * x + float(m[0, 1]) * y + float(m[0, 2]),
                float(m[1, 0]) * x + float(m[1, 1]) * y + float(m[1, 2]))

    # -- animation, double

    def apply_animation(self, anim, time, loop, alpha):
        if loop and anim['duration'] > 0:
            time = math.fmod(time, anim['duration'])
        for owner, kind, index, keys in anim['timelines']:
            if owner == 'bone':
                setup, p = self.bones[index], self.pose[index]
                if kind == 'rotate':
                    v = sample(keys, time, 1, angles=True)
                    if v is not None:
                        p['rotation'] += wrap(setup['rotation'] + v[0] - p['rotation']) * alpha
                    continue
                v = sample(keys, time, 2)
                if v is None:
                    continue
                if kind == 'translate':
                    p['x'] += (setup['x'] + v[0] - p['x']) * alpha
                    p['y'] += (setup['y'] + v[1] - p['y']) * alpha
                else:
                    p['scaleX'] += (setup['scaleX'] * v[0] - p['scaleX']) * alpha
                    p['scaleY'] += (setup['scaleY'] * v[1] - p['scaleY']) * alpha
            elif kind == 'attachment':
                if keys and time >= keys[0][0]:
                    name = [k for k in keys if k[0] <= time][-1][1]
                    self.slot_state[index]['att'] = self.attachment(index, name) if name else None
            else:
                v = sample(keys, time, 4)
                if v is not None:
                    c = self.slot_state[index]['c']
                    for k in range(4):
                        c[k] += (v[k] - c[k]) * alpha

    def set_track(self, t, name, loop):
        while len(self.tracks) <= t:
            self.tracks.append(None)
        entry = dict(anim=name, loop=loop, time=0.0, prev=None, mix_time=0.0, mix=0.0)
        old = self.tracks[t]
        if old is not None and self.mixes.get((old['anim'], name), 0) > 0:
            old['prev'] = None
            entry['prev'], entry['mix'] = old, self.mixes[(old['anim'], name)]
        self.tracks[t] = entry

    def advance(self, dt):
        for e in self.tracks:
            if e is None:
                continue
            e['time'] += dt
            if e['prev'] is not None:
                e['prev']['time'] += dt
                e['mix_time'] += dt
                if e['mix_time'] >= e['mix']:
                    e['prev'] = None

    def apply(self):
        self.setup_bones()
        for s, st in zip(self.slots, self.slot_state):
            st['c'] = colour(s.get('color', 'FFFFFFFF'))
        for e in self.tracks:
            if e is None:
                continue
            alpha = 1.0
            if e['prev'] is not None:
                p = e['prev']
                self.apply_animation(self.animations[p['anim']], p['time'], p['loop'], 1.0)
                alpha = min(1.0, e['mix_time'] / e['mix'])
            self.apply_animation(self.animations[e['anim']], e['time'], e['loop'], alpha)

    def pose_lines(self):
        out = [['pose', b['name'], p['x'], p['y'], p['rotation'], p['scaleX'], p['scaleY']]
               for b, p in zip(self.bones, self.pose)]
        for s, st in zip(self.slots, self.slot_state):
            out.append(['slot', s['name']] + st['c'] + [st['att'][0] if st['att'] else '-'])
        return out

    # -- attachments

    def region_corners(self, region, att):
        """Corners bottom-left, top-left, top-right, bottom-right in the bone."""
        ow, oh = region['orig']
        w, h = att.get('width', ow), att.get('height', oh)
        ox, oy = region['offset']
        rw, rh = region['size']
        sx, sy = att.get('scaleX', 1), att.get('scaleY', 1)
        # The trimmed image inside the attachment's box, in unscaled units.
        left = -w / 2 + (ox * w / ow if ow else 0)
        bottom = -h / 2 + (oy * h / oh if oh else 0)
        right = left + (rw * w / ow if ow else 0)
        top = bottom + (rh * h / oh if oh else 0)
        rad = math.radians(att.get('rotation', 0))
        cs, sn = math.cos(rad), math.sin(rad)
        out = []
        for px, py in ((left, bottom), (left, top), (right, top), (right, bottom)):
            px, py = px * sx, py * sy
            out.append((att.get('x', 0) + px * cs - py * sn, att.get('y', 0) + px * sn + py * cs))
        return out

    def region_lines(self, tag, bone, region, att):
        verts, uvs = [], []
        for (px, py), (s, t) in zip(self.region_corners(region, att), ((0, 1), (0, 0), (1, 0), (1, 1))):
            verts += self.to_world(bone, px, py)
            uvs += page_uv(region, s, t)
        return [[tag] + verts, [tag + '-uvs'] + uvs]

    def vertex_lines(self):
        out = []
        for i, (s, st) in enumerate(zip(self.slots, self.slot_state)):
            if st['att'] is None:
                continue
            name, att = st['att']
            kind = att.get('type', 'region')
            if kind == 'boundingbox':
                continue
            region = self.regions[att.get('path', name)]
            bone = self.bone_index[s['bone']]
            if kind == 'region':
                verts, uvs = self.region_lines('verts', bone, region, att)
                out += [verts[:1] + [s['name']] + verts[1:], ['uvs', s['name']] + uvs[1:]]
                continue
            ruv = att['uvs']
            n = len(ruv) // 2
            verts, uvs = [], []
            for v in range(n):
                uvs += page_uv(region, ruv[2 * v], ruv[2 * v + 1])
            if kind == 'mesh':
                for v in range(n):
                    verts += self.to_world(bone, att['vertices'][2 * v], att['vertices'][2 * v + 1])
            else:
                values, at = att['vertices'], 0
                for v in range(n):
                    count, at = int(values[at]), at + 1
                    wx = wy = 0.0
                    for _ in range(count):
                        b, x, y, w = values[at:at + 4]
                        at += 4
                        px, py = self.to_world(int(b), x, y)
                        wx, wy = wx + px * w, wy + py * w
                    verts += [wx, wy]
            out += [['verts', s['name']] + verts, ['uvs', s['name']] + uvs]
        return out

    def handmade(self, bone, page, region, att):
        r = {'page': page, 'rotate': False, 'offset': (0, 0), 'size': (region['w'], region['h']),
             'orig': (region['w'], region['h']), 'uv': (region['u'], region['v'], region['u2'], region['v2'])}
        a = dict(att, width=region['w'], height=region['h'])
        return self.region_lines('handmade', self.bone_index[bone], r, a)

    # -- bounds

    def polygons(self):
        out = []
        for s, st in zip(self.slots, self.slot_state):
            if st['att'] is None or st['att'][1].get('type') != 'boundingbox':
                continue
            v, bone = st['att'][1]['vertices'], self.bone_index[s['bone']]
            out.append((st['att'][0], [self.to_world(bone, v[i], v[i + 1]) for i in range(0, len(v), 2)]))
        return out

    def box_line(self):
        points = [p for _, poly in self.polygons() for p in poly]
        if not points:
            return ['box', 0, 0, 0, 0, 0]
        xs, ys = [F(p[0]) for p in points], [F(p[1]) for p in points]
        return ['box', min(xs), min(ys), max(xs), max(ys), len(self.polygons())]


def f32(p):
    return (float(F(p[0])), float(F(p[1])))


def contains(poly, x, y):
    """Even-odd: crossings of the ray from (x, y) towards +x."""
    inside = False
    for k in range(len(poly)):
        (ax, ay), (bx, by) = f32(poly[k]), f32(poly[k - 1])
        lo, hi = min(ay, by), max(ay, by)
        if lo <= y < hi and lo != hi:
            if x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
    return inside


def crosses(poly, x1, y1, x2, y2):
    def cross(ax, ay, bx, by):
        return ax * by - ay * bx
    rx, ry = x2 - x1, y2 - y1
    for k in range(len(poly)):
        (ax, ay), (bx, by) = f32(poly[k - 1]), f32(poly[k])
        sx, sy = bx - ax, by - ay
        denom = cross(rx, ry, sx, sy)
        qx, qy = ax - x1, ay - y1
        if denom != 0:
            t, u = cross(qx, qy, sx, sy) / denom, cross(qx, qy, rx, ry) / denom
            if 0 <= t <= 1 and 0 <= u <= 1:
                return True
        elif cross(qx, qy, rx, ry) == 0:
            length = rx * rx + ry * ry
            if length == 0:
                continue
            t0 = (qx * rx + qy * ry) / length
            t1 = t0 + (sx * rx + sy * ry) / length
            if max(t0, t1) >= 0 and min(t0, t1) <= 1:
                return True
    return False


def run(scenario):
    m = Model(scenario['atlas'], scenario['skeleton'])
    lines = []
    for op in scenario['ops']:
        kind, args = op[0], op[1:]
        if kind == 'place':
            m.x, m.y, m.flip_x, m.flip_y, m.y_down = args[0], args[1], bool(args[2]), bool(args[3]), bool(args[4])
        elif kind == 'setup':
            m.setup_bones()
            m.setup_slots()
        elif kind == 'world':
            m.update_world()
            lines += m.world_lines()
        elif kind == 'skin':
            if args[0] in m.skins:
                m.skin = args[0]
            m.setup_slots()
        elif kind == 'track':
            m.set_track(args[0], args[1], bool(args[2]))
        elif kind == 'mix':
            m.mixes[(args[0], args[1])] = args[2]
        elif kind == 'clear':
            if args[0] < len(m.tracks):
                m.tracks[args[0]] = None
        elif kind == 'advance':
            m.advance(args[0])
        elif kind == 'apply':
            m.apply()
            lines += m.pose_lines()
        elif kind == 'vertices':
            lines += m.vertex_lines()
        elif kind == 'handmade':
            lines += m.handmade(*args)
        elif kind == 'bounds':
            lines.append(m.box_line())
        elif kind == 'contains':
            hit = [name for name, poly in m.polygons() if contains(poly, args[0], args[1])]
            lines.append(['contains', hit[0] if hit else '-'])
        elif kind == 'crosses':
            hit = [name for name, poly in m.polygons() if crosses(poly, *args)]
            lines.append(['crosses', hit[0] if hit else '-'])
        else:
            raise SystemExit('unknown op ' + kind)
    for line in lines:
        print(' '.join(repr(float(v)) if not isinstance(v, str) else v for v in line))


if __name__ == '__main__':
    run(json.load(sys.stdin))
