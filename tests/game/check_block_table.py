#!/usr/bin/env python3
"""Checks Nebula Raid's data.win against values typed from the game's Parts (not from its manifests).

Usage: check_block_table.py <data.win>
Prints each fault and exits 1 when there is any.
"""
import sys

from nebula_block import Block

faults = []


def expect(what, got, want):
    if got != want:
        faults.append('%s: %r, expected %r' % (what, got, want))


NO_PARENT = -100

# object index: (name, parent, depth, persistent, sprite or None)
OBJECTS = {
    0: ('obj_init', None, 0, 0, None),
    1: ('obj_enemy_parent', None, -50, 0, None),
    2: ('obj_enemy_moveback', None, -1000, 0, None),
    3: ('obj_boss_1', 'obj_enemy_parent', -50, 0, 'spr_boss_1'),
    4: ('obj_boss_2', 'obj_enemy_parent', -50, 0, 'spr_enemy_10'),
    5: ('obj_boss_2_segment', 'obj_enemy_parent', -49, 0, 'spr_boss_2_segment'),
    6: ('obj_boss_3', 'obj_enemy_parent', -50, 0, 'spr_boss_3'),
    7: ('obj_boss_3_head', 'obj_enemy_parent', -49, 0, 'spr_boss_3_head'),
    8: ('obj_boss_4_ufo', 'obj_enemy_parent', -61, 0, 'spr_boss_4_ufo'),
    9: ('obj_boss_4_monster', 'obj_enemy_parent', -62, 0, 'spr_boss_4_monster'),
    10: ('obj_boss_5', 'obj_enemy_parent', -61, 0, 'spr_boss_5'),
    11: ('obj_boss_5_segment', 'obj_enemy_parent', -61, 0, 'spr_boss_5_segment'),
    12: ('obj_boss_6', 'obj_enemy_parent', -61, 0, 'spr_boss_6'),
    13: ('obj_boss_6_half', 'obj_enemy_parent', -50, 0, 'spr_boss_6_half'),
    14: ('obj_boss_6_cannon', 'obj_enemy_parent', -50, 0, 'spr_boss_6_cannon'),
    15: ('obj_enemy_1', 'obj_enemy_parent', -50, 0, 'spr_enemy_1'),
    27: ('obj_enemy_13', 'obj_enemy_parent', 0, 0, 'spr_enemy_13'),
    33: ('obj_enemy_19', 'obj_enemy_parent', -49, 0, 'spr_enemy_19'),
    50: ('obj_enemy_36', 'obj_enemy_parent', -50, 0, 'spr_enemy_36'),
    51: ('obj_endless_enemy', 'obj_enemy_parent', -49, 0, None),
    52: ('obj_wave_enemy', 'obj_enemy_parent', -49, 0, None),
    53: ('obj_boss_7', 'obj_enemy_parent', -61, 0, 'spr_boss_7'),
    54: ('obj_boss_7_shield', 'obj_enemy_parent', 0, 0, 'spr_boss_7_shield'),
    55: ('obj_boss_8', 'obj_enemy_parent', 0, 0, 'spr_boss_8_1'),
    56: ('obj_enemy_37', 'obj_enemy_parent', -50, 0, 'spr_enemy_37'),
    84: ('obj_enemy_65', 'obj_enemy_parent', -50, 0, 'spr_enemy_65'),
    85: ('obj_enemy_67', 'obj_enemy_parent', -50, 0, 'spr_enemy_67'),
    86: ('obj_music_enemy_1', 'obj_enemy_parent', -49, 0, None),
    87: ('obj_game_control_parent', None, 0, 0, None),
    88: ('obj_pause', None, 0, 0, None),
    89: ('obj_player', None, -100, 0, None),
    90: ('obj_death', None, -300, 1, None),
    91: ('obj_screenshake_instance', None, -300, 1, None),
    93: ('obj_level_control', 'obj_game_control_parent', -100000, 0, None),
    94: ('obj_tutorial', None, 0, 0, None),
    95: ('obj_ending', None, 0, 0, None),
    96: ('obj_hardcore_control', 'obj_game_control_parent', -100000, 0, None),
    97: ('obj_endless_control', 'obj_game_control_parent', -100000, 0, None),
    98: ('obj_wave_control', 'obj_game_control_parent', -100000, 0, None),
    99: ('obj_coop_init', None, 0, 0, None),
    100: ('obj_coop_control', 'obj_game_control_parent', -100000, 0, None),
    101: ('obj_music_control', 'obj_game_control_parent', -100000, 0, None),
    102: ('obj_splash_screen', None, 0, 0, None),
    103: ('obj_menu', None, 0, 0, None),
    104: ('obj_mode_select', None, 0, 0, None),
    105: ('obj_level_select', None, 0, 0, None),
    106: ('obj_hardcore_select', None, 0, 0, None),
    117: ('obj_statistics', None, 0, 0, None),
    121: ('obj_credits', None, 0, 0, None),
    122: ('obj_background_particle', None, 1000, 1, 'spr_background_particle'),
    123: ('obj_ending_effect', None, 0, 0, 'spr_enemyweapon_1'),
    124: ('obj_invader_gore', None, -185, 0, 'spr_invader_gore'),
    125: ('obj_particle', None, -180, 0, 'spr_particle'),
    126: ('obj_particle_gray', None, -180, 0, 'spr_particle'),
    127: ('obj_particle_gray_effect', None, -170, 0, 'spr_particle'),
    128: ('obj_player_effect', None, -99, 0, None),
    129: ('obj_main_control', None, -1000000, 1, None),
    130: ('obj_achievements', None, 0, 1, None),
    131: ('obj_alienfx', None, 0, 1, None),
    132: ('obj_logitech', None, 0, 1, None),
    133: ('obj_load_scores', None, 0, 1, None),
    136: ('obj_powerup_parent', None, 0, 0, None),
    137: ('obj_powerup_triple_shot', 'obj_powerup_parent', 0, 0, 'spr_powerup_triple_shot'),
    146: ('obj_powerup_split', 'obj_powerup_parent', 0, 0, 'spr_powerup_split'),
    147: ('obj_enemyweapon_parent', None, -50, 0, None),
    148: ('obj_player_attack_parent', None, -90, 0, None),
    149: ('obj_bomb', 'obj_enemyweapon_parent', -90, 0, 'spr_bomb'),
    150: ('obj_bomb_explosion', 'obj_enemyweapon_parent', -90, 0, 'spr_bomb'),
    151: ('obj_boss_2_weapon', 'obj_enemyweapon_parent', -60, 0, 'spr_boss_2_segment'),
    152: ('obj_boss_4_monster_laser', 'obj_enemyweapon_parent', -61, 0, 'spr_laser'),
    153: ('obj_boss_4_ufo_bomb', 'obj_enemyweapon_parent', -60, 0, 'spr_enemyweapon_1'),
    154: ('obj_boss_5_weapon', 'obj_enemyweapon_parent', -60, 0, 'spr_boss_5_weapon'),
    155: ('obj_weapon_follow', 'obj_enemyweapon_parent', -60, 0, 'spr_enemy_19'),
    156: ('obj_bullet', 'obj_player_attack_parent', -90, 0, 'spr_bullet'),
    157: ('obj_enemy_18_weapon', 'obj_enemyweapon_parent', -60, 0, None),
    158: ('obj_enemyweapon_1', 'obj_enemyweapon_parent', 0, 0, 'spr_enemyweapon_1'),
    159: ('obj_flying_bomb', 'obj_enemyweapon_parent', -90, 0, 'spr_flying_bomb'),
    160: ('obj_boss_6_bomb', 'obj_enemyweapon_parent', None, 0, None),
    162: ('obj_boss_7_grenade', 'obj_enemyweapon_parent', 0, 0, 'spr_boss_7_grenade'),
    164: ('obj_boss_7_arrow', 'obj_enemyweapon_parent', 0, 0, 'spr_boss_7_arrow'),
}
# Every enemy type: obj_enemy_<n> at its index, child of obj_enemy_parent, with spr_enemy_<n>.
ENEMY_INDEX = {n: 14 + n for n in range(1, 37)}
ENEMY_INDEX.update({n: 19 + n for n in range(37, 66)})
ENEMY_INDEX[67] = 85
# Objects the Parts name without an index; they must be somewhere among the free slots.
UNINDEXED = ['obj_basic_popup', 'obj_boss_7_projectile', 'obj_enemy_list', 'obj_extras', 'obj_hardcore_enemy_list',
             'obj_highscore_select', 'obj_highscores', 'obj_hud_draw', 'obj_laser_ball', 'obj_popup', 'obj_settings',
             'obj_settings_audio', 'obj_settings_controls_gamepad', 'obj_settings_controls_keyboard',
             'obj_settings_other', 'obj_settings_screen']
FREE_SLOTS = [92] + list(range(107, 117)) + list(range(118, 121)) + [134, 135, 161, 163]

ROOMS = ['rm_init', 'rm_splash_screen', 'rm_menu', 'rm_mode_select', 'rm_level_select', 'rm_hardcore_select',
         'rm_music_select', 'rm_level_mode', 'rm_hardcore_mode', 'rm_endless_mode', 'rm_wave_mode', 'rm_coop_mode',
         'rm_music_mode', 'rm_settings', 'rm_highscores', 'rm_statistics', 'rm_extras', 'rm_credits']
ROOM_INSTANCES = {
    'rm_init': [(32, 0, 'obj_main_control'), (64, 0, 'obj_achievements'), (0, 0, 'obj_init')],
    'rm_splash_screen': [(0, 0, 'obj_splash_screen')], 'rm_menu': [(0, 0, 'obj_menu')],
    'rm_mode_select': [(0, 0, 'obj_mode_select')], 'rm_level_select': [(0, 0, 'obj_level_select')],
    'rm_hardcore_select': [(0, 0, 'obj_hardcore_select')], 'rm_music_select': [],
    'rm_level_mode': [(0, 0, 'obj_level_control')], 'rm_hardcore_mode': [(0, 0, 'obj_hardcore_control')],
    'rm_endless_mode': [(0, 0, 'obj_endless_control')], 'rm_wave_mode': [(0, 0, 'obj_wave_control')],
    'rm_coop_mode': [(0, 0, 'obj_coop_init')], 'rm_music_mode': [(0, 0, 'obj_music_control')],
    'rm_statistics': [(0, 0, 'obj_statistics')], 'rm_credits': [(0, 0, 'obj_credits')],
}

SOUNDS = ['snd_music_menu', 'snd_music_credits', 'snd_music_level_mode_1', 'snd_music_level_mode_2',
          'snd_music_level_mode_3', 'snd_music_level_mode_boss', 'snd_music_endless_mode', 'snd_music_wave_mode',
          'snd_music_hardcore_mode', 'snd_music_hardcore_mode_boss', 'snd_explosion_laser', 'snd_explosion_1',
          'snd_explosion_2', 'snd_explosion_3', 'snd_fire', 'snd_hit_1', 'snd_hit_2', 'snd_hit_3', 'snd_noselect',
          'snd_powerup']

FONTS = [('fnt_small', 6), ('fnt_small_normal', 9), ('fnt_normal', 12), ('fnt_big', 14)]

# name: (width, height, origin, frames); None where a Part leaves it open.
SPRITES = {
    'spr_logo_game': (503, 120, (251, 60), 32), 'spr_logo_pw': (256, 256, (128, 128), 1),
    'spr_infinity': (34, 20, (17, 10), 2), 'spr_popup_error': (48, 48, (24, 24), None),
    'spr_player_normal': (44, 32, (22, 16), None), 'spr_skin5': (44, 32, (22, 16), None),
    'spr_bullet': (4, 8, (2, 4), 1), 'spr_particle': (16, 16, (8, 8), None),
    'spr_invader_gore': (16, 16, (8, 8), 10), 'spr_enemyweapon_1': (8, 8, (4, 4), 1),
    'spr_beam': (2560, 96, (1280, 48), None), 'spr_gamepad_face1': (24, 24, (0, 0), None),
    'spr_gamepad_shoulder': (46, 24, (0, 0), None), 'spr_gamepad_trigger': (28, 36, (0, 0), None),
    'spr_gamepad_select': (44, 18, (0, 0), None), 'spr_gamepad_start': (46, 18, (0, 0), None),
    'spr_gamepad_stick': (32, 32, (0, 0), 2), 'spr_background_particle': (6, 6, (3, 3), 4),
    'spr_flying_bomb': (32, 32, (16, 16), 2), 'spr_bomb': (32, 32, (16, 16), 2),
    'spr_enemy_19': (32, 32, (16, 16), 2), 'spr_enemy_56': (28, 28, (14, 14), 2),
    'spr_enemy_38': (40, 40, (20, 20), 2), 'spr_enemy_41': (40, 32, (20, 16), 4), 'spr_enemy_51': (56, 44, (28, 22), 2),
    'spr_boss_1': (32, 32, (16, 16), 2), 'spr_boss_2_normal': (32, 48, (16, 24), None),
    'spr_boss_2_segment': (32, 32, (16, 16), 2), 'spr_boss_3': (40, 40, (20, 20), 4),
    'spr_boss_3_head': (32, 32, (16, 16), 4), 'spr_boss_4_ufo': (64, 28, (32, 14), 8),
    'spr_boss_4_monster': (36, 24, (18, 12), 2), 'spr_boss_5': (48, 64, (24, 32), 2),
    'spr_boss_5_segment': (36, 24, (18, 12), 2), 'spr_boss_6': (68, 48, (34, 24), 2),
    'spr_boss_6_half': (36, 48, (18, 24), 2), 'spr_boss_6_cannon': (20, 40, (0, 0), 1),
    'spr_boss_7': (52, 56, (26, 36), 4), 'spr_boss_7_laser': (1, 32, (0, 16), None),
    'spr_boss_8_1': (64, 48, (32, 24), None), 'spr_boss_8_3': (80, 64, (40, 32), None),
    'spr_laser': (288, 16, (144, 8), 1), 'spr_laser_ball': (36, 36, (18, 18), 1),
    'spr_powerup_triple_shot': (48, 48, (24, 24), 1), 'spr_powerup_split': (48, 48, (24, 24), 1),
}

SCRIPTS_10_19 = ['scr_cheats', 'scr_unlock_all', 'scr_lock_all', 'scr_lock_skin', 'scr_take_screenshot', 'scr_free_xp',
                 'scr_kill', 'scr_die', 'scr_reset_player', 'scr_reset_scores']

EXTENSIONS = [('AlienFX_InitializeDLL', 0), ('AlienFX_LoadedDLL', 0), ('AlienFX_FreeDLL', 0),
              ('AlienFX_Initialize', 0), ('AlienFX_Release', 0), ('AlienFX_Reset', 0), ('AlienFX_Update', 0),
              ('AlienFX_Light', 2), ('GArx_InitializeDLL', 0), ('GArx_LoadedDLL', 0), ('GArx_FreeDLL', 0),
              ('GArx_Initialize', 2), ('GArx_AddFileAs', 3), ('GArx_SetIndex', 1), ('GArx_SetTagPropertyById', 3),
              ('GArx_SetTagContentById', 2), ('GArx_SetTagsPropertyByClass', 3), ('GArx_SetTagsContentByClass', 2),
              ('GArx_GetLastError', 0), ('GArx_Shutdown', 0)]


def main(path):
    with open(path, 'rb') as f:
        b = Block(f.read())
    h = b.header()
    for key, want in (('version', 15), ('config', 'Default'), ('width', 1024), ('height', 768), ('features', 4),
                      ('length', 204), ('order', list(range(18)))):
        expect('GEN8 ' + key, h[key], want)
    expect('GEN8 info flag 0x1000', h['info'] & 0x1000, 0x1000)
    if h['store'] <= 0:
        faults.append('GEN8 store id %d is not positive' % h['store'])
    expect('OPTN new audio', (b.option_flags() or 0) & 0x4, 0x4)

    objects = b.objects()
    sprites = b.sprites()
    sprite_index = {s['name']: i for i, s in enumerate(sprites) if s}
    object_index = {o['name']: i for i, o in enumerate(objects) if o}
    expect('object slots', len(objects), 165)
    for i, (name, parent, depth, persistent, sprite) in OBJECTS.items():
        o = objects[i] if i < len(objects) else None
        if o is None:
            faults.append('object %d (%s) missing' % (i, name))
            continue
        expect('object %d name' % i, o['name'], name)
        expect('%s parent' % name, o['parent'], object_index.get(parent, NO_PARENT) if parent else NO_PARENT)
        if depth is not None:
            expect('%s depth' % name, o['depth'], depth)
        expect('%s persistent' % name, o['persistent'], persistent)
        if sprite is not None or i in (0, 1, 87, 89, 129):
            expect('%s sprite' % name, o['sprite'], sprite_index.get(sprite, -1) if sprite else -1)
    for n, i in ENEMY_INDEX.items():
        o = objects[i]
        expect('enemy type %d' % n, (o['name'], o['parent'], o['sprite']),
               ('obj_enemy_%d' % n, 1, sprite_index.get('spr_enemy_%d' % n)))
    for name in UNINDEXED:
        if object_index.get(name) not in FREE_SLOTS:
            faults.append('%s is not in a free slot (%r)' % (name, object_index.get(name)))

    rooms = b.rooms()
    expect('room names', [r['name'] for r in rooms], ROOMS)
    for r in rooms:
        expect('%s size, speed, persistence, colour' % r['name'],
               (r['width'], r['height'], r['speed'], r['persistent'], r['colour'], r['show']), (1024, 768, 60, 0, 0, 1))
        expect('%s views enabled' % r['name'], r['views_enabled'], 1)
        expect('%s view 0' % r['name'], r['views'][0][:9] if r['views'] else None,
               (1, 0, 0, 1024, 768, 0, 0, 1024, 768))
        if r['name'] in ROOM_INSTANCES:
            expect('%s instances' % r['name'], [(x, y, objects[o]['name']) for x, y, o in r['instances']],
                   ROOM_INSTANCES[r['name']])

    sounds = b.sounds()
    audio = b.audio()
    expect('sound names', [s['name'] for s in sounds], SOUNDS)
    for i, s in enumerate(sounds):
        if i < 10:
            expect('%s' % s['name'], (s['kind'], s['extension'], s['file'], s['audio'], s['group']),
                   (100, '.mp3', s['name'] + '.ogg', -1, 0))
        else:
            expect('%s' % s['name'], (s['kind'], s['extension'], s['audio'], s['group']), (101, '.wav', i - 10, 0))
            if not 0.77 - 1e-6 <= s['volume'] <= 1.0 + 1e-6:
                faults.append('%s volume %g outside 0.77-1.0' % (s['name'], s['volume']))
    expect('AUDO records', len(audio), 10)
    expect('AGRP', b.chunks.get('AGRP', (0, 0))[1] in (0, 4), True)

    fonts = b.fonts()
    expect('fonts', [(f['name'], f['size'], f['face'], f['first'], f['last']) for f in fonts],
           [(n, s, 'DejaVu Sans Mono', 32, 126) for n, s in FONTS])
    if fonts and fonts[2]['height'] > 17:
        faults.append('fnt_normal line height %d above 17' % fonts[2]['height'])

    expect('sprite 18', sprites[18]['name'] if len(sprites) > 18 else None, 'spr_enemy_1')
    for name, (w, hh, origin, frames) in SPRITES.items():
        s = sprites[sprite_index[name]] if name in sprite_index else None
        if s is None:
            faults.append('sprite %s missing' % name)
            continue
        expect('%s size and origin' % name, (s['width'], s['height'], s['origin']), (w, hh, origin))
        if frames is not None:
            expect('%s frames' % name, s['frames'], frames)
        for p in s['pages']:
            if p[8:10] != [w, hh]:
                faults.append('%s frame full size %r' % (name, p[8:10]))
    expect('powerup box', sprites[sprite_index['spr_powerup_split']]['box'], (4, 4, 43, 43))
    for n in list(range(1, 66)) + [67]:
        if 'spr_enemy_%d' % n not in sprite_index:
            faults.append('spr_enemy_%d missing' % n)

    paths = b.paths()
    expect('paths 0-31', [p['name'] for p in paths[:32]], ['pth_movement_%d' % i for i in range(1, 33)])
    expect('wave and arrow paths', sorted(p['name'] for p in paths[32:]),
           sorted(['pth_wave_%d' % i for i in range(1, 6)] + ['pth_boss_7_arrow_l', 'pth_boss_7_arrow_r']))
    for p in paths:
        expect('%s precision' % p['name'], p['precision'], 4)
    arrows = [p for p in paths if p['name'].startswith('pth_boss_7_arrow')]
    expect('arrow paths', [(p['kind'], p['closed'], p['points']) for p in arrows], [(1, 0, 6), (1, 0, 6)])

    scripts = b.scripts()
    expect('scripts 10-19', scripts[10:20], SCRIPTS_10_19)

    ext = b.extensions()
    expect('EXTN functions', [(e['name'], e['id'], e['args']) for e in ext],
           [(n, i + 1, a) for i, (n, a) in enumerate(EXTENSIONS)])
    expect('EXTN call types and results', {(e['call'], e['return']) for e in ext}, {(12, 2)})
    expect('EXTN files', sorted({(e['package'], e['file']) for e in ext}),
           [('AlienFX', 'lightbridge.dll'), ('LogitechGArx', 'arxbridge.dll')])

    for fault in faults:
        print(fault)
    print('%d objects, %d sprites, %d rooms, %d sounds, %d fonts, %d paths, %d scripts, %d extension functions: %s'
          % (len([o for o in objects if o]), len([s for s in sprites if s]), len(rooms), len(sounds), len(fonts),
             len(paths), len(scripts), len(ext), 'faults' if faults else 'as the Parts give them'))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
