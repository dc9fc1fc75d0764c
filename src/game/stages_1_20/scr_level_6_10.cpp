// Stages 6 to 10 of level mode. Each script runs with the level controller as self, picks the case of the
// controller's wave (truncated toward zero; a wave without a case does nothing) and creates that wave above
// the top edge of the room through the stage spawn routine, which stores each new instance's fields in the
// order given. The closing case only sets the controller's win. Stages 6 to 9 are plain spawn lists; stage 10
// is boss 2: its head with a column of eight segments above it. x is measured from c = room_width * 0.5 or
// from w = room_width, read before every create.
#include <cmath>
#include <initializer_list>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

NEBULA_FUNCTION(power);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

using namespace nebula;
using nebula::stage::Spawn;

namespace {

// The case number: the controller's wave truncated toward zero, or -1 (no case) for a value no case can have.
int WaveCase(CInstance* self) {
    const double w = std::trunc(Get(self, var::wave).Real());
    return w >= 0 && w <= 100 ? static_cast<int>(w) : -1;
}

// c and w, read from the room as it is now.
double C(CInstance* self) { return Get(self, var::room_width).Real() * 0.5; }
double W(CInstance* self) { return Get(self, var::room_width).Real(); }

// An enemy or boss part with scale, first 1, rainbow and hue stored in that order.
void Enemy(CInstance* self, CInstance* other, double x, double y, double object, double scale, double rainbow,
           double hue) {
    Spawn(self, other, x, y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}

// The same with spd stored first.
void Mover(CInstance* self, CInstance* other, double x, double y, double object, double spd, double scale,
           double rainbow, double hue) {
    Spawn(self, other, x, y, object,
          {{&var::spd, spd}, {&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}

// A pickup whose power-up lasts time seconds.
void Pickup(CInstance* self, CInstance* other, double x, double y, double object, double time) {
    Spawn(self, other, x, y, object, {{&var::time, time}, {&var::infinite_powerup, 0}});
}

double Power(CInstance* self, CInstance* other, double base, double exponent) {
    return CallValue(self, other, fn::power, {base, exponent}).Real();
}

void Close(CInstance* self) { Set(self, var::win, 1); }

}  // namespace

void qsl_Script_scr_level_6(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            for (int i = 0; i < 3; ++i) Enemy(self, other, C(self) - 64 + 64 * i, -64, obj_enemy_5, 1, 0, 16);
            break;
        case 1:
            frame.line = 12;
            for (int i = 0; i < 5; ++i) Enemy(self, other, C(self) - 128 + 64 * i, -64, obj_enemy_5, 1, 0, 16);
            break;
        case 2:
            frame.line = 20;
            for (int i = 0; i < 7; ++i) Enemy(self, other, C(self), -64 - 32 * i, obj_enemy_5, 1, 0, 16 + 16 * i);
            break;
        case 3:
            frame.line = 28;
            Pickup(self, other, C(self), -256, obj_powerup_triple_shot, 30);
            Enemy(self, other, 64, -64, obj_enemy_4, 1, 0, 32);
            Enemy(self, other, W(self) - 64, -64, obj_enemy_4, 1, 0, 32);
            // The narrowing shape: five at -256, three at -224, a column of five on the centre line.
            Enemy(self, other, C(self) - 128, -256, obj_enemy_5, 1, 0, 32);
            Enemy(self, other, C(self) - 64, -256, obj_enemy_5, 1, 0, 16);
            Enemy(self, other, C(self), -256, obj_enemy_5, 1, 0, 8);
            Enemy(self, other, C(self) + 64, -256, obj_enemy_5, 1, 0, 16);
            Enemy(self, other, C(self) + 128, -256, obj_enemy_5, 1, 0, 32);
            Enemy(self, other, C(self) - 64, -224, obj_enemy_5, 1, 0, 16);
            Enemy(self, other, C(self), -224, obj_enemy_5, 1, 0, 8);
            Enemy(self, other, C(self) + 64, -224, obj_enemy_5, 1, 0, 16);
            for (const double y : {-192.0, -160.0, -128.0, -96.0, -64.0})
                Enemy(self, other, C(self), y, obj_enemy_5, 1, 0, 8);
            break;
        case 4:
            frame.line = 80;
            Enemy(self, other, C(self), -64, obj_enemy_5, 3, 0, 32);
            Enemy(self, other, C(self) - 128, -64, obj_enemy_5, 2, 0, 8);
            Enemy(self, other, C(self) + 128, -64, obj_enemy_5, 2, 0, 8);
            break;
        case 5:
            frame.line = 100;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_7(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    // The row of five obj_enemy_3 that waves 0 and 1 share: darker toward the sides.
    const auto row_of_five = [&] {
        Enemy(self, other, C(self), -64, obj_enemy_3, 1, 0, 192);
        Enemy(self, other, C(self) - 64, -64, obj_enemy_3, 1, 0, 160);
        Enemy(self, other, C(self) + 64, -64, obj_enemy_3, 1, 0, 160);
        Enemy(self, other, C(self) - 128, -64, obj_enemy_3, 1, 0, 128);
        Enemy(self, other, C(self) + 128, -64, obj_enemy_3, 1, 0, 128);
    };
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            row_of_five();
            break;
        case 1:
            frame.line = 24;
            Enemy(self, other, 64, -64, obj_enemy_4, 2, 0, 64);
            Enemy(self, other, W(self) - 64, -64, obj_enemy_4, 2, 0, 64);
            row_of_five();
            break;
        case 2:
            frame.line = 52;
            // A power-up that never runs out: no time is stored.
            Spawn(self, other, C(self), -256, obj_powerup_quintuple_shot, {{&var::infinite_powerup, 1}});
            for (int i = 0; i < 7; ++i) Enemy(self, other, C(self) - 120 + 40 * i, -256, obj_enemy_6, 1, 0, 8);
            Enemy(self, other, C(self) - 60, -176, obj_enemy_6, 2, 0, 192);
            Enemy(self, other, C(self) + 60, -176, obj_enemy_6, 2, 0, 192);
            Enemy(self, other, C(self), -96, obj_enemy_6, 1, 0, 96);
            Enemy(self, other, C(self), -64, obj_enemy_6, 1, 0, 64);
            // Four rows of three, made after the singles although they lie between y -224 and -128.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 3; ++j)
                    Enemy(self, other, C(self) - 120 + 120 * j, -224 + 32 * i, obj_enemy_6, 1, 0, 224 - 32 * i);
            break;
        case 3:
            frame.line = 90;
            for (int i = 0; i < 3; ++i)
                Enemy(self, other, C(self) - 256 + 256 * i, -96, obj_enemy_4, 4, 1, i == 1 ? 8 : 32);
            break;
        case 4:
            frame.line = 100;
            Enemy(self, other, C(self), -64, obj_enemy_6, 4, 1, 128);
            break;
        case 5:
            frame.line = 108;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_8(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            Mover(self, other, C(self) - 128, -64, obj_enemy_9, 4, 1, 0, 16);
            Mover(self, other, C(self) + 128, -64, obj_enemy_9, 4, 1, 0, 16);
            break;
        case 1:
            frame.line = 22;
            // Each side, left first, at 256, 128 and 64 from the centre, the hue halving with the offset.
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 3; ++j) {
                    const double x = C(self) + (2 * i - 1) * 256 / Power(self, other, 2, j);
                    const double hue = 32 / Power(self, other, 2, j);
                    Mover(self, other, x, -64, obj_enemy_9, 4, 1, 0, hue);
                }
            break;
        case 2:
            frame.line = 40;
            Mover(self, other, C(self) - 256, -64, obj_enemy_9, 6, 2, 0, 32);
            Mover(self, other, C(self) + 256, -64, obj_enemy_9, 6, 2, 0, 32);
            break;
        case 3:
            frame.line = 58;
            Pickup(self, other, C(self), -64, obj_powerup_quintuple_shot, 15);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 4; ++j)
                    Mover(self, other, C(self) + (2 * i - 1) * (256 - 64 * j), -64, obj_enemy_9, 8, 1, 0, 8 + 8 * j);
            break;
        case 4:
            frame.line = 82;
            Mover(self, other, C(self) + 128, -64, obj_enemy_9, 4, 3, 0, 48);
            Mover(self, other, C(self) - 128, -64, obj_enemy_9, 4, 3, 0, 48);
            break;
        case 5:
            frame.line = 100;
            Mover(self, other, C(self) + 128, -64, obj_enemy_9, 6, 4, 1, 96);
            Mover(self, other, C(self) - 128, -64, obj_enemy_9, 6, 4, 1, 96);
            break;
        case 6:
            frame.line = 118;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_9(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    // Row j of side i: the right-hand side ((i + 2) mod 2 = 1) stands 32 pixels lower than the left.
    const auto row_y = [](int i, int j) { return 64.0 * j + 32 * std::fmod(i + 2.0, 2.0) - 224; };
    // Two blocks of three rows of three, left first, each row from the outermost place in.
    const auto blocks = [&](double spd, double hue_top, double hue_step) {
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    Mover(self, other, C(self) + (2 * i - 1) * (128 - 32 * k), row_y(i, j), obj_enemy_11, spd, 1, 0,
                          hue_top - hue_step * j);
    };
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 3; ++j)
                    Mover(self, other, C(self) + (2 * i - 1) * 128, row_y(i, j), obj_enemy_11, 5, 1, 0, 32 - 8 * j);
            break;
        case 1:
            frame.line = 24;
            Pickup(self, other, C(self), -224, obj_powerup_triple_shot, 15);
            blocks(5, 32, 8);
            break;
        case 2:
            frame.line = 50;
            Mover(self, other, C(self) + 128, -64, obj_enemy_11, 3, 2, 0, 16);
            Mover(self, other, C(self) - 128, -64, obj_enemy_11, 3, 2, 0, 16);
            break;
        case 3:
            frame.line = 68;
            Pickup(self, other, C(self), -224, obj_powerup_quintuple_shot, 30);
            blocks(7, 224, 16);
            break;
        case 4:
            frame.line = 94;
            Pickup(self, other, C(self), -64, obj_powerup_double_attack, 10);
            Mover(self, other, C(self) + 128, -64, obj_enemy_11, 1, 4, 1, 16);
            Mover(self, other, C(self) - 128, -64, obj_enemy_11, 1, 4, 1, 16);
            break;
        case 5:
            frame.line = 116;
            Mover(self, other, C(self), -64, obj_enemy_11, 1, 6, 1, 160);
            break;
        case 6:
            frame.line = 126;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_10(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            Mover(self, other, C(self), -64, obj_boss_2, 2, 2, 0, 0);
            // The column above the head, the segment next to it first; no segment is numbered.
            frame.line = 14;
            for (int i = 0; i < 8; ++i) Mover(self, other, C(self), -128 - 64 * i, obj_boss_2_segment, 2, 2, 0, 0);
            break;
        case 1:
            frame.line = 26;
            Close(self);
            break;
        default:
            break;
    }
}
