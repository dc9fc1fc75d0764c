// The stage scripts of level-mode stages 22 to 25. Each is called by the stage advance with the level
// controller as self, once per wave: it truncates the controller's `wave`, creates that wave's instances
// through the stage spawn routine, and the closing wave sets `win`. A wave number without a case (a negative
// one included) creates nothing and leaves `win` alone.
//
// Stage 22 is a set of long columns on the centre line, stage 23 rows and a V, stage 24 two side columns, a
// rectangle, a V of five, a path column of shrinking scale and a V of 28 beside a column; stage 25 is boss 5
// alone (the boss makes its own segments).
//
// x is taken from room_width, read again before every create whose x depends on it (c = room_width * 0.5,
// w = room_width). Loop counters are reals, as the script's locals are, so every computed position, hue and
// scale is the double the script computes.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

NEBULA_FUNCTION(abs);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(pth_index);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using namespace nebula;
using stage::Spawn;
using stage::SpawnById;

// The case a stage runs: the controller's wave truncated toward zero; -1 (no case) for a value that is no
// finite number.
double WaveOf(CInstance* self) {
    const double wave = std::trunc(Get(self, var::wave).Real());
    return std::isfinite(wave) ? wave : -1;
}

// c and w, read from the room at the moment of the create that needs them.
double C(CInstance* self) { return Get(self, var::room_width).Real() * 0.5; }
double W(CInstance* self) { return Get(self, var::room_width).Real(); }

void Win(CInstance* self) { Set(self, var::win, 1); }

// A power-up pickup with its duration in seconds, never infinite.
void Pickup(CInstance* self, CInstance* other, double x, double y, double object, double time) {
    Spawn(self, other, x, y, object, {{&var::time, time}, {&var::infinite_powerup, 0}});
}

// An enemy with the four fields every stage stores, stored in a with-block on it.
void Enemy(CInstance* self, CInstance* other, double x, double y, double object, double scale, double rainbow,
           double hue) {
    Spawn(self, other, x, y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}

// The same four fields, stored by writes through the new instance's id (stage 24's loops).
void EnemyById(CInstance* self, CInstance* other, double x, double y, double object, double scale, double rainbow,
               double hue) {
    SpawnById(self, other, x, y, object,
              {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}

// Stage 22's column of 23 obj_enemy_14 below its wave's obj_enemy_10, made the same way in waves 2 and 3.
void Stage22Column(CInstance* self, CInstance* other) {
    for (double i = 0; i < 23; i++) Enemy(self, other, C(self), -64 - 32 * i, obj_enemy_14, 1, 1, 64);
}

}  // namespace

void qsl_Script_scr_level_22(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double wave = WaveOf(self);
    if (wave == 0) {
        frame.line = 4;
        Pickup(self, other, C(self), -256, obj_powerup_triple_shot, 20);
        frame.line = 10;
        for (double i = 0; i < 30; i++) Enemy(self, other, C(self), -32 - 32 * i, obj_enemy_7, 1, 1, 8 + 8 * i);
    } else if (wave == 1) {
        frame.line = 22;
        Pickup(self, other, C(self), -256, obj_powerup_tornado, 7);
        // Four repeats of obj_enemy_7, obj_enemy_8 (scale 3), obj_enemy_7 up the centre line, the hue 64
        // further each time; the first obj_enemy_7 is of scale 2 and the last repeat has no closing one.
        Enemy(self, other, C(self), -32, obj_enemy_7, 2, 1, 16);
        Enemy(self, other, C(self), -128, obj_enemy_8, 3, 1, 16);
        Enemy(self, other, C(self), -224, obj_enemy_7, 1, 1, 16);
        Enemy(self, other, C(self), -288, obj_enemy_7, 1, 1, 80);
        Enemy(self, other, C(self), -384, obj_enemy_8, 3, 1, 80);
        Enemy(self, other, C(self), -480, obj_enemy_7, 1, 1, 80);
        Enemy(self, other, C(self), -544, obj_enemy_7, 1, 1, 144);
        Enemy(self, other, C(self), -640, obj_enemy_8, 3, 1, 144);
        Enemy(self, other, C(self), -736, obj_enemy_7, 1, 1, 144);
        Enemy(self, other, C(self), -800, obj_enemy_7, 1, 1, 208);
        Enemy(self, other, C(self), -896, obj_enemy_8, 3, 1, 208);
    } else if (wave == 2) {
        frame.line = 64;
        Pickup(self, other, C(self), -512, obj_powerup_triple_shot, 7);
        Enemy(self, other, C(self), -32, obj_enemy_10, 2, 1, 0);
        Stage22Column(self, other);
    } else if (wave == 3) {
        frame.line = 84;
        Pickup(self, other, C(self), -512, obj_powerup_quintuple_shot, 15);
        Enemy(self, other, C(self), -32, obj_enemy_10, 3, 1, 0);
        Stage22Column(self, other);
        // The obj_enemy_7 column over the same points and seven more above.
        for (double i = 0; i < 30; i++) Enemy(self, other, C(self), -64 - 32 * i, obj_enemy_7, 1, 1, 192);
    } else if (wave == 4) {
        frame.line = 112;
        Win(self);
    }
}

void qsl_Script_scr_level_23(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double wave = WaveOf(self);
    if (wave == 0) {
        frame.line = 4;
        Enemy(self, other, C(self), -64, obj_enemy_10, 2, 1, 144);
        Enemy(self, other, C(self) - 96, -64, obj_enemy_10, 1, 1, 16);
        Enemy(self, other, C(self) + 96, -64, obj_enemy_10, 1, 1, 16);
    } else if (wave == 1) {
        frame.line = 28;
        Pickup(self, other, C(self), -32, obj_powerup_triple_shot, 30);
        for (double i = 0; i < 7; i++) Enemy(self, other, C(self) - 192 + 64 * i, -64, obj_enemy_12, 1, 0, 64);
        for (double i = 0; i < 5; i++) Enemy(self, other, C(self) - 160 + 80 * i, -128, obj_enemy_12, 2, 0, 144);
    } else if (wave == 2) {
        frame.line = 56;
        // Two rows of thirteen, the lower one first, each from left to right.
        for (double i = 0; i < 2; i++) {
            for (double j = 0; j < 13; j++)
                Enemy(self, other, C(self) - 288 + 48 * j, -64 - 64 * i, obj_enemy_12, 1, 1, 64 + 128 * i);
        }
    } else if (wave == 3) {
        frame.line = 74;
        // A V of five from left to right, its point at (c, -32).
        Enemy(self, other, C(self) - 64, -128, obj_enemy_8, 1, 1, 32);
        Enemy(self, other, C(self) - 32, -64, obj_enemy_8, 1, 1, 64);
        Enemy(self, other, C(self), -32, obj_enemy_8, 1, 1, 96);
        Enemy(self, other, C(self) + 32, -96, obj_enemy_8, 1, 1, 128);
        Enemy(self, other, C(self) + 64, -160, obj_enemy_8, 1, 1, 160);
    } else if (wave == 4) {
        frame.line = 112;
        Pickup(self, other, C(self), -32, obj_powerup_double_attack, 15);
        Enemy(self, other, C(self), -32, obj_enemy_7, 4, 1, 24);
        for (double i = 0; i < 16; i++) Enemy(self, other, C(self), -128 - 32 * i, obj_enemy_7, 1, 1, 32 + 8 * i);
    } else if (wave == 5) {
        frame.line = 136;
        Win(self);
    }
}

void qsl_Script_scr_level_24(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double wave = WaveOf(self);
    if (wave == 0) {
        frame.line = 4;
        Pickup(self, other, C(self), -256, obj_powerup_triple_shot, 20);
        // The left column stands at an absolute x, whatever the room's width.
        for (double i = 0; i < 15; i++) EnemyById(self, other, 96, -64 - 48 * i, obj_enemy_20, 1, 0, 175 - 5 * i);
    } else if (wave == 1) {
        frame.line = 20;
        // The right column stands 96 from the right edge; its last four hues are negative and stored so.
        for (double i = 0; i < 20; i++)
            EnemyById(self, other, W(self) - 96, -64 - 48 * i, obj_enemy_20, 1, 0, 75 - 5 * i);
    } else if (wave == 2) {
        frame.line = 34;
        // A row of four of scale 2 between the corners of a rectangle 320 by 128 around (c, -160).
        const auto corner = [&](double x, double y) {
            Spawn(self, other, x, y, obj_enemy_9,
                  {{&var::spd, 3}, {&var::scale, 1}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 150}});
        };
        corner(C(self) - 160, -224);
        corner(C(self) + 160, -224);
        for (double i = 0; i < 4; i++) {
            SpawnById(self, other, C(self) - 240 + 160 * i, -160, obj_enemy_9,
                      {{&var::spd, 3}, {&var::scale, 2}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 40}});
        }
        corner(C(self) - 160, -96);
        corner(C(self) + 160, -96);
    } else if (wave == 3) {
        frame.line = 82;
        // A V of five with its point at (c, -64): abs(2 - i) once for the height, once more for the hue.
        for (double i = 0; i < 5; i++) {
            const double x = C(self) - 256 + 128 * i;
            const double y = -64 - 128 * CallValue(self, other, fn::abs, {2 - i}).Real();
            const double hue = 25 * CallValue(self, other, fn::abs, {2 - i}).Real();
            EnemyById(self, other, x, y, obj_enemy_13, 1, 0, hue);
        }
    } else if (wave == 4) {
        frame.line = 96;
        // obj_enemy_18 heads a column of obj_enemy_19 on pth_movement_10 (path index 9); the column shrinks
        // by a tenth per enemy while its hue rises by 15.
        Spawn(self, other, C(self), -120, obj_enemy_18,
              {{&var::spd, 4},
               {&var::scale, 3},
               {&var::first, 1},
               {&var::rainbow, 1},
               {&var::hue, 0},
               {&var::pth_index, 9}});
        for (double i = 0; i < 15; i++) {
            const double scale = i * (-0.1) + 2.5;
            SpawnById(self, other, C(self), -144 - 24 * i, obj_enemy_19,
                      {{&var::spd, 4},
                       {&var::scale, scale},
                       {&var::first, 1},
                       {&var::rainbow, 0},
                       {&var::hue, 15 * i},
                       {&var::pth_index, 9}});
        }
    } else if (wave == 5) {
        frame.line = 130;
        // An infinite triple shot: no time is stored, the power-up never runs out.
        Spawn(self, other, C(self), -256, obj_powerup_triple_shot, {{&var::infinite_powerup, 1}});
        Enemy(self, other, C(self), -32, obj_enemy_31, 1, 1, 8);
        Enemy(self, other, C(self), -64, obj_enemy_34, 2, 1, 136);
        for (double i = 0; i < 30; i++) Enemy(self, other, C(self), -32 - 32 * i, obj_enemy_7, 1, 1, 8 + 8 * i);
        // The V: its left arm from the upper left down to (c-32, -64), its right arm from (c+32, -64) up.
        for (double i = 0; i < 14; i++)
            Enemy(self, other, C(self) - 448 + 32 * i, -480 + 32 * i, obj_enemy_31, 1, 1, 8);
        for (double i = 0; i < 14; i++) Enemy(self, other, C(self) + 32 + 32 * i, -64 - 32 * i, obj_enemy_31, 1, 1, 8);
    } else if (wave == 6) {
        frame.line = 168;
        Win(self);
    }
}

// The boss stage of boss 5: the boss alone; the closing wave comes once it and every enemy are gone.
void qsl_Script_scr_level_25(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double wave = WaveOf(self);
    if (wave == 0) {
        frame.line = 4;
        Enemy(self, other, C(self), -64, obj_boss_5, 2, 0, 144);
    } else if (wave == 1) {
        frame.line = 12;
        Win(self);
    }
}
