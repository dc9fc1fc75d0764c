// Stages 11 to 15 of level mode. Each script runs with the level controller as self, picks the case of the
// controller's wave (truncated toward zero; a wave without a case does nothing) and creates that wave above
// the top edge of the room through the stage spawn routine, which stores each new instance's fields in the
// order given: spd first where an enemy has it, pth_index (a path asset's index) last. The closing case only
// sets the controller's win. Stages 11 to 14 are spawn lists; stage 15 is boss 3: its body and eight heads,
// all made on one point. x is measured from c = room_width * 0.5, read before every create.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(pth_index);
NEBULA_VARIABLE(number);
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

// c, read from the room as it is now.
double C(CInstance* self) { return Get(self, var::room_width).Real() * 0.5; }

// An enemy with spd, scale, first 1, rainbow and hue, in that order.
void Mover(CInstance* self, CInstance* other, double x, double y, double object, double spd, double scale,
           double rainbow, double hue) {
    Spawn(self, other, x, y, object,
          {{&var::spd, spd}, {&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}

// The same with the path it follows stored last.
void Pathed(CInstance* self, CInstance* other, double x, double y, double object, double spd, double scale,
            double rainbow, double hue, double path) {
    Spawn(self, other, x, y, object,
          {{&var::spd, spd},
           {&var::scale, scale},
           {&var::first, 1},
           {&var::rainbow, rainbow},
           {&var::hue, hue},
           {&var::pth_index, path}});
}

// An obj_enemy_24 on its path: no spd is stored.
void Diver(CInstance* self, CInstance* other, double x, double y, double scale, double rainbow, double hue,
           double path) {
    Spawn(
        self, other, x, y, obj_enemy_24,
        {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}, {&var::pth_index, path}});
}

// A pickup whose power-up lasts time seconds.
void Pickup(CInstance* self, CInstance* other, double x, double y, double object, double time) {
    Spawn(self, other, x, y, object, {{&var::time, time}, {&var::infinite_powerup, 0}});
}

// A pickup whose power-up never runs out: no time is stored.
void EndlessPickup(CInstance* self, CInstance* other, double x, double y, double object) {
    Spawn(self, other, x, y, object, {{&var::infinite_powerup, 1}});
}

void Close(CInstance* self) { Set(self, var::win, 1); }

// The two diagonals of obj_enemy_24 that stage 13's first three waves share: down toward the centre from the
// left on the left path, then up to the right on the right path.
void Diagonals(CInstance* self, CInstance* other, double hue, double left_path, double right_path) {
    for (int i = 0; i < 4; ++i) Diver(self, other, C(self) - 128 + 32 * i, -128 + 32 * i, 1, 0, hue, left_path);
    for (int i = 0; i < 4; ++i) Diver(self, other, C(self) + 32 + 32 * i, -32 - 32 * i, 1, 0, hue, right_path);
}

}  // namespace

void qsl_Script_scr_level_11(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            Pickup(self, other, C(self), -512, obj_powerup_quintuple_shot, 20);
            Pathed(self, other, C(self), -56, obj_enemy_18, 3, 2, 0, 8, 17);
            // Its tail: a column above it.
            for (int i = 0; i < 16; ++i) Pathed(self, other, C(self), -80 - 16 * i, obj_enemy_19, 3, 1, 0, 32, 17);
            break;
        case 1:
            frame.line = 30;
            for (int i = 0; i < 5; ++i) Mover(self, other, C(self) - 192 + 96 * i, -32, obj_enemy_17, 2, 1, 0, 192);
            break;
        case 2:
            frame.line = 40;
            for (int i = 0; i < 9; ++i) Mover(self, other, C(self) - 256 + 64 * i, -64, obj_enemy_15, 2, 1, 0, 40);
            break;
        case 3:
            frame.line = 50;
            Pickup(self, other, C(self) - 128, -256, obj_powerup_triple_shot, 15);
            Pickup(self, other, C(self) + 128, -256, obj_powerup_double_attack, 15);
            Pathed(self, other, C(self), -56, obj_enemy_18, 3, 2, 0, 144, 17);
            Pathed(self, other, C(self), -472, obj_enemy_18, 3, 2, 0, 144, 17);
            // The column between the two.
            for (int i = 0; i < 24; ++i) Pathed(self, other, C(self), -80 - 16 * i, obj_enemy_19, 3, 1, 0, 32, 17);
            break;
        case 4:
            frame.line = 90;
            // A grid of three rows of five, row by row, each from left to right.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 5; ++j)
                    Mover(self, other, C(self) - 128 + 64 * j, -64 - 64 * i, obj_enemy_16, 2, 1, 0, 112);
            break;
        case 5:
            frame.line = 104;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_12(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            EndlessPickup(self, other, C(self), -512, obj_powerup_rotate_shot);
            Pathed(self, other, C(self) - 256, -56, obj_enemy_18, 4, 2, 0, 192, 13);
            Pathed(self, other, C(self) + 256, -96, obj_enemy_18, 4, 2, 0, 112, 13);
            for (int i = 0; i < 5; ++i)
                Pathed(self, other, C(self) - 256, -80 - 16 * i, obj_enemy_19, 4, 1, 0, 176 - 16 * i, 13);
            for (int i = 0; i < 5; ++i)
                Pathed(self, other, C(self) + 256, -120 - 16 * i, obj_enemy_19, 4, 1, 0, 128 + 16 * i, 13);
            Pathed(self, other, C(self), -128, obj_enemy_17, 5, 2, 0, 32, 13);
            break;
        case 1:
            frame.line = 40;
            for (int i = 0; i < 9; ++i) Mover(self, other, C(self) - 256 + 64 * i, -64, obj_enemy_15, 5, 1, 0, 80);
            break;
        case 2:
            frame.line = 50;
            Pickup(self, other, C(self), -512, obj_powerup_double_attack, 15);
            Pathed(self, other, C(self), -56, obj_enemy_18, 4, 4, 1, 8, 12);
            for (int i = 0; i < 15; ++i) Pathed(self, other, C(self), -96 - 32 * i, obj_enemy_19, 4, 2, 0, 8, 12);
            break;
        case 3:
            frame.line = 70;
            Mover(self, other, C(self) - 64, -32, obj_enemy_16, 2, 2, 0, 176);
            Mover(self, other, C(self) + 64, -32, obj_enemy_16, 2, 2, 0, 176);
            break;
        case 4: {
            frame.line = 86;
            // Four obj_enemy_18 at the corners of a square, the lower two on the top edge itself.
            Pathed(self, other, C(self) - 128, -256, obj_enemy_18, 4, 2, 0, 144, 13);
            Pathed(self, other, C(self) - 128, 0, obj_enemy_18, 4, 2, 0, 144, 13);
            Pathed(self, other, C(self) + 128, 0, obj_enemy_18, 4, 2, 0, 144, 13);
            Pathed(self, other, C(self) + 128, -256, obj_enemy_18, 4, 2, 0, 144, 13);
            // An X inside it: one diagonal whole, then the other without the centre the first holds.
            struct Place {
                double dx, y, hue;
            };
            static constexpr Place kX[] = {
                {96, -224, 128}, {64, -192, 112}, {32, -160, 96},   {0, -128, 80},    {-32, -96, 96},
                {-64, -64, 112}, {-96, -32, 128}, {-96, -224, 128}, {-64, -192, 112}, {-32, -160, 96},
                {32, -96, 96},   {64, -64, 112},  {96, -32, 128},
            };
            for (const Place& p : kX) Pathed(self, other, C(self) + p.dx, p.y, obj_enemy_19, 4, 1, 0, p.hue, 13);
            break;
        }
        case 5:
            frame.line = 150;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_13(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            Pickup(self, other, C(self), -512, obj_powerup_quintuple_shot, 15);
            Diagonals(self, other, 16, 18, 16);
            break;
        case 1:
            frame.line = 30;
            Diagonals(self, other, 32, 20, 19);
            break;
        case 2:
            frame.line = 50;
            Diagonals(self, other, 48, 22, 21);
            break;
        case 3:
            frame.line = 70;
            Pickup(self, other, C(self), -256, obj_powerup_tornado, 25);
            Pickup(self, other, C(self), -384, obj_powerup_double_attack, 3);
            Mover(self, other, C(self), -128, obj_enemy_15, 10, 4, 1, 80);
            break;
        case 4:
            frame.line = 92;
            Mover(self, other, C(self) - 96, -64, obj_enemy_26, 4, 3, 0, 8);
            Mover(self, other, C(self) + 96, -64, obj_enemy_26, 4, 3, 0, 136);
            // Two tails of fifteen; the right one ends at hue 256.
            for (int i = 0; i < 15; ++i)
                Mover(self, other, C(self) - 96, -96 - 16 * i, obj_enemy_27, 4, 1, 0, 16 + 8 * i);
            for (int i = 0; i < 15; ++i)
                Mover(self, other, C(self) + 96, -96 - 16 * i, obj_enemy_27, 4, 1, 0, 144 + 8 * i);
            break;
        case 5:
            frame.line = 124;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_14(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            Pickup(self, other, C(self), -512, obj_powerup_wave, 20);
            Diver(self, other, C(self) - 192, -64, 1, 0, 8, 18);
            Diver(self, other, C(self) - 128, -64, 1, 0, 8, 20);
            Diver(self, other, C(self) - 64, -64, 1, 0, 248, 22);
            Diver(self, other, C(self) + 24, -64, 1, 0, 248, 21);  // c + 24, not the mirror of c - 64
            Diver(self, other, C(self) + 128, -64, 1, 0, 8, 19);
            Diver(self, other, C(self) + 192, -64, 1, 0, 8, 16);
            break;
        case 1:
            frame.line = 44;
            Diver(self, other, C(self) - 144, -64, 2, 0, 120, 18);
            Diver(self, other, C(self) - 96, -64, 2, 0, 120, 20);
            Diver(self, other, C(self) - 48, -64, 2, 0, 136, 22);
            Diver(self, other, C(self) + 48, -64, 2, 0, 136, 21);
            Diver(self, other, C(self) + 96, -64, 2, 0, 120, 19);
            Diver(self, other, C(self) + 144, -64, 2, 0, 120, 16);
            break;
        case 2:
            frame.line = 80;
            Diver(self, other, C(self) - 96, -64, 4, 1, 0, 16);
            Diver(self, other, C(self) + 96, -64, 4, 1, 0, 18);
            break;
        case 3:
            frame.line = 94;
            Pickup(self, other, C(self), -16, obj_powerup_tornado, 30);
            for (int i = 0; i < 6; ++i) Mover(self, other, C(self) - 320 + 128 * i, -48, obj_enemy_23, 10, 4, 1, 160);
            for (int i = 0; i < 16; ++i) Mover(self, other, C(self) - 240 + 32 * i, -128, obj_enemy_23, 10, 1, 0, 32);
            break;
        case 4:
            frame.line = 114;
            EndlessPickup(self, other, C(self), -64, obj_powerup_insanity);
            Mover(self, other, C(self) - 96, -80, obj_enemy_26, 2, 3, 0, 51);
            Mover(self, other, C(self) + 96, -80, obj_enemy_26, 2, 3, 0, 6);
            for (int i = 0; i < 15; ++i)
                Mover(self, other, C(self) - 96, -128 - 24 * i, obj_enemy_27, 2, 1.5, 0, 48 - 3 * i);
            for (int i = 0; i < 15; ++i)
                Mover(self, other, C(self) + 96, -128 - 24 * i, obj_enemy_27, 2, 1.5, 0, 9 + 3 * i);
            break;
        case 5:
            frame.line = 150;
            // Four heads, alternating left and right, then their four tails; the right-hand tails end at
            // hue 256.
            Pathed(self, other, C(self) - 192, -32, obj_enemy_18, 4, 2, 0, 192, 14);
            Pathed(self, other, C(self) + 192, -72, obj_enemy_18, 4, 2, 0, 112, 14);
            Pathed(self, other, C(self) - 96, -32, obj_enemy_18, 4, 2, 0, 192, 14);
            Pathed(self, other, C(self) + 96, -72, obj_enemy_18, 4, 2, 0, 112, 14);
            for (int i = 0; i < 9; ++i)
                Pathed(self, other, C(self) - 192, -56 - 16 * i, obj_enemy_19, 4, 1, 0, 176 - 16 * i, 14);
            for (int i = 0; i < 9; ++i)
                Pathed(self, other, C(self) + 192, -96 - 16 * i, obj_enemy_19, 4, 1, 0, 128 + 16 * i, 14);
            for (int i = 0; i < 9; ++i)
                Pathed(self, other, C(self) - 96, -56 - 16 * i, obj_enemy_19, 4, 1, 0, 176 - 16 * i, 14);
            for (int i = 0; i < 9; ++i)
                Pathed(self, other, C(self) + 96, -96 - 16 * i, obj_enemy_19, 4, 1, 0, 128 + 16 * i, 14);
            break;
        case 6:
            frame.line = 210;
            Close(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_15(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (WaveCase(self)) {
        case 0:
            frame.line = 4;
            Spawn(self, other, C(self), -240, obj_boss_3,
                  {{&var::scale, 4}, {&var::first, 1}, {&var::rainbow, 1}, {&var::hue, 0}});
            // The heads on the body's own point, numbered 2 to 9; a head takes its colour from its number.
            frame.line = 12;
            for (int i = 2; i < 10; ++i)
                Spawn(self, other, C(self), -240, obj_boss_3_head,
                      {{&var::scale, 1}, {&var::first, 1}, {&var::rainbow, 0}, {&var::number, static_cast<double>(i)}});
            break;
        case 1:
            frame.line = 20;
            Close(self);
            break;
        default:
            break;
    }
}
