// The stage scripts of levels 26 to 30: the last four enemy stages, where the later enemy types come in
// long columns, rows and grids with a power-up at the start of most waves, then stage 30: boss 6 with its
// two side cannons, the ending, the win. Each wave is one case of the controller's truncated wave; the
// case after the last one that creates only sets the controller's win. Positions are reals from
// room_width (and room_height), read anew before every create; the spawn routine takes them to single
// precision and stores the fields after the creation event has run.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

NEBULA_FUNCTION(sin);
NEBULA_FUNCTION(degtorad);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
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
NEBULA_VARIABLE(side);

namespace {

using namespace nebula;
using stage::Spawn;
using stage::SpawnById;

double W(CInstance* self) { return Get(self, var::room_width).Real(); }
double H(CInstance* self) { return Get(self, var::room_height).Real(); }
double Cx(CInstance* self) { return W(self) * 0.5; }

// The room's three quarters, as the stages write them.
constexpr double kThreeQuarters = 1.33333333333333;

void Enemy(CInstance* self, CInstance* other, double x, double y, double object, double scale, double rainbow,
           double hue) {
    Spawn(self, other, x, y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}
void Enemy(CInstance* self, CInstance* other, double x, double y, double object, double scale, double rainbow,
           double hue, double spd) {
    Spawn(self, other, x, y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}, {&var::spd, spd}});
}
void Enemy(CInstance* self, CInstance* other, double x, double y, double object, double scale, double rainbow,
           double hue, double spd, double path) {
    Spawn(self, other, x, y, object,
          {{&var::scale, scale},
           {&var::first, 1},
           {&var::rainbow, rainbow},
           {&var::hue, hue},
           {&var::spd, spd},
           {&var::pth_index, path}});
}
// A power-up pickup that lasts its time.
void Pickup(CInstance* self, CInstance* other, double x, double y, double object, double seconds) {
    Spawn(self, other, x, y, object, {{&var::time, seconds}, {&var::infinite_powerup, 0}});
}

// The ascending loops of the tables: from 0 while the counter is below the bound (the engine's epsilon
// comparison, exact for these integral counters).
template <class Body>
void Loop(double bound, Body&& body) {
    for (double i = 0; Less(i, bound); i += 1) body(i);
}

int Wave(CInstance* self) {
    return static_cast<int>(std::fmax(-1, std::fmin(1e6, std::trunc(Get(self, var::wave).Real()))));
}

void Win(CInstance* self) { Set(self, var::win, 1); }

}  // namespace

void qsl_Script_scr_level_26(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0:
            frame.line = 3;
            // Side enemies from both edges, in pairs from the bottom quarter up.
            Enemy(self, other, -32, H(self) / kThreeQuarters, obj_enemy_21, 1, 0, 232);
            Enemy(self, other, W(self) + 32, H(self) / kThreeQuarters, obj_enemy_21, 1, 0, 232);
            Enemy(self, other, -32, H(self) * 0.5, obj_enemy_21, 1, 0, 136);
            Enemy(self, other, W(self) + 32, H(self) * 0.5, obj_enemy_21, 1, 0, 136);
            Enemy(self, other, -32, H(self) * 0.25, obj_enemy_21, 1, 0, 40);
            Enemy(self, other, W(self) + 32, H(self) * 0.25, obj_enemy_21, 1, 0, 40);
            break;
        case 1:
            frame.line = 40;
            Enemy(self, other, -32, H(self) / kThreeQuarters, obj_enemy_21, 1, 0, 8);
            Enemy(self, other, -32, H(self) * 0.5, obj_enemy_21, 1, 0, 72);
            Enemy(self, other, -32, H(self) * 0.25, obj_enemy_21, 1, 0, 136);
            Enemy(self, other, W(self) / kThreeQuarters, -32, obj_enemy_31, 1, 0, 8);
            Enemy(self, other, Cx(self), -32, obj_enemy_31, 1, 0, 200);
            Enemy(self, other, W(self) * 0.25, -32, obj_enemy_31, 1, 0, 136);
            break;
        case 2:
            frame.line = 77;
            Pickup(self, other, Cx(self), -32, obj_powerup_double_attack, 15);
            // A column down the right side whose hues swing around 125 with the loop: each instance's
            // values go through its id.
            Loop(10, [&](double i) {
                const double x = W(self) - 96;
                const double angle = CallValue(self, other, fn::degtorad, {i * 360 / 10}).Real();
                const double hue = 125 + 75 * CallValue(self, other, fn::sin, {angle}).Real();
                SpawnById(self, other, x, -64 - 48 * i, obj_enemy_20,
                          {{&var::scale, 1}, {&var::first, 1}, {&var::rainbow, 1}, {&var::hue, hue}});
            });
            Enemy(self, other, W(self) / kThreeQuarters, -64, obj_enemy_31, 2, 0, 8);
            Enemy(self, other, Cx(self), -64, obj_enemy_31, 2, 0, 8);
            Enemy(self, other, W(self) * 0.25, -64, obj_enemy_31, 2, 0, 8);
            break;
        case 3:
            frame.line = 110;
            Pickup(self, other, Cx(self), -32, obj_powerup_tornado, 20);
            Loop(8, [&](double i) { Enemy(self, other, Cx(self), -64 - 64 * i, obj_enemy_8, 2, 1, 16 + 16 * i); });
            break;
        case 4:
            frame.line = 126;
            Loop(15, [&](double i) { Enemy(self, other, Cx(self), -64 - 64 * i, obj_enemy_8, 2, 1, 16 + 16 * i); });
            break;
        case 5:
            frame.line = 136;
            Enemy(self, other, Cx(self) - 64, -128, obj_enemy_10, 4, 0, 144);
            Enemy(self, other, Cx(self) + 64, -128, obj_enemy_10, 4, 0, 144);
            Loop(23, [&](double i) { Enemy(self, other, Cx(self), -64 - 32 * i, obj_enemy_14, 1, 1, 64); });
            break;
        case 6:
            frame.line = 157;
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_27(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0:
            frame.line = 3;
            Pickup(self, other, Cx(self), -32, obj_powerup_quintuple_shot, 5);
            Enemy(self, other, Cx(self), -80, obj_enemy_33, 4, 0, 8);
            // A row of nine with a different middle one.
            Loop(9, [&](double i) {
                Enemy(self, other, Cx(self) - 256 + 64 * i, -192, obj_enemy_32, 1, 0, Equal(i, 4) ? 136 : 8);
            });
            break;
        case 1:
            frame.line = 28;
            Pickup(self, other, Cx(self), -32, obj_powerup_triple_shot, 10);
            Loop(3, [&](double i) { Enemy(self, other, Cx(self) - 96 + 96 * i, -144, obj_enemy_35, 2, 0, 64); });
            Enemy(self, other, Cx(self), -72, obj_enemy_32, 2, 0, 136);
            Enemy(self, other, Cx(self) - 256, -72, obj_enemy_9, 1, 0, 224, 4);
            Enemy(self, other, Cx(self) + 256, -72, obj_enemy_9, 1, 0, 224, 4);
            break;
        case 2: {
            frame.line = 58;
            const double dx[] = {-384, -256, -128, 128, 256, 384};
            const double hues[] = {32, 64, 96, 96, 64, 32};
            for (int n = 0; n < 6; ++n) Enemy(self, other, Cx(self) + dx[n], -256, obj_enemy_9, 3, 1, hues[n], 3);
            for (const double d : {-192, -96, 96, 192}) Enemy(self, other, Cx(self) + d, -128, obj_enemy_35, 2, 1, 64);
            break;
        }
        case 3:
            frame.line = 122;
            Pickup(self, other, Cx(self), -32, obj_powerup_rotate_shot, 30);
            Enemy(self, other, Cx(self), -64, obj_enemy_10, 3, 0, 192);
            // Two columns of eight, each darker toward the bottom.
            Loop(2, [&](double i) {
                Loop(8, [&](double j) {
                    Enemy(self, other, Cx(self) - 192 + 384 * i, -512 + 64 * j, obj_enemy_32, 2, 0, 164 - 4 * j);
                });
            });
            break;
        case 4: {
            frame.line = 146;
            // Two stairs of growing size toward the big one in the middle, then a column of thirty.
            const double leftX[] = {-320, -288, -224, -128}, leftY[] = {-224, -192, -160, -128};
            for (int n = 0; n < 4; ++n) Enemy(self, other, Cx(self) + leftX[n], leftY[n], obj_enemy_31, n + 1, 0, 8);
            Enemy(self, other, Cx(self), -128, obj_enemy_10, 5, 0, 248);
            const double rightX[] = {128, 224, 288, 320}, rightY[] = {-128, -160, -192, -224};
            for (int n = 0; n < 4; ++n) Enemy(self, other, Cx(self) + rightX[n], rightY[n], obj_enemy_31, 4 - n, 0, 8);
            Loop(30, [&](double i) { Enemy(self, other, Cx(self), -32 - 32 * i, obj_enemy_7, 1, 1, 8 + 8 * i); });
            break;
        }
        case 5:
            frame.line = 213;
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_28(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0:
            frame.line = 3;
            Enemy(self, other, Cx(self), -64, obj_enemy_34, 4, 1, 8);
            break;
        case 1:
            frame.line = 12;
            Pickup(self, other, Cx(self), -32, obj_powerup_tornado, 8);
            Loop(25, [&](double i) { Enemy(self, other, Cx(self) - 480 + 40 * i, -64, obj_enemy_33, 1, 1, 8); });
            break;
        case 2:
            frame.line = 28;
            Pickup(self, other, Cx(self), -32, obj_powerup_rotate_shot, 10);
            Enemy(self, other, Cx(self), -96, obj_enemy_26, 4, 1, 144, 5);
            // The body behind the head, a segment every 16 pixels.
            Loop(25, [&](double i) { Enemy(self, other, Cx(self), -128 - 16 * i, obj_enemy_27, 1, 0, 144, 5); });
            break;
        case 3: {
            frame.line = 53;
            Pickup(self, other, Cx(self), -32, obj_powerup_double_attack, 10);
            Enemy(self, other, Cx(self), -56, obj_enemy_18, 2, 0, 8, 6, 17);
            Loop(16,
                 [&](double i) { Enemy(self, other, Cx(self), -80 - 16 * i, obj_enemy_19, 1, 0, 16 + 16 * i, 6, 17); });
            // Pairs from the middle outward, each a little higher.
            const double dx[] = {-128, 128, -192, 192, -256, 256, -320, 320};
            for (int n = 0; n < 8; ++n)
                Enemy(self, other, Cx(self) + dx[n], -128 - 16 * (n / 2), obj_enemy_9, 1, 0, 224, 4);
            break;
        }
        case 4:
            frame.line = 131;
            Pickup(self, other, Cx(self), -32, obj_powerup_quintuple_shot, 15);
            Enemy(self, other, Cx(self), -128, obj_enemy_36, 4, 0, 192);
            break;
        case 5:
            frame.line = 147;
            Win(self);
            break;
        default:
            break;
    }
}

namespace {

// The hue of each column of stage 29's rows of nineteen: the middle column (c = 9) stands out.
constexpr double kRowHue[19] = {16, 24, 32, 24, 16, 8, 16, 24, 32, 80, 32, 24, 16, 8, 16, 24, 32, 24, 16};

void RowOf19(CInstance* self, CInstance* other, double y, double hueOffset) {
    for (double c = 0; Less(c, 19); c += 1)
        Enemy(self, other, Cx(self) - 432 + 48 * c, y, obj_enemy_13, 1, 0, hueOffset + kRowHue[static_cast<int>(c)]);
}

}  // namespace

void qsl_Script_scr_level_29(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0: {
            frame.line = 3;
            const double dx[] = {0, -384, -256, -128, 128, 256, 384};
            const double hues[] = {144, 128, 144, 160, 160, 144, 128};
            for (int n = 0; n < 7; ++n)
                Enemy(self, other, Cx(self) + dx[n], -64, obj_enemy_13, n == 0 ? 2 : 1, 0, hues[n]);
            break;
        }
        case 1:
            frame.line = 66;
            Pickup(self, other, Cx(self), -320, obj_powerup_triple_shot, 10);
            Enemy(self, other, Cx(self), -32, obj_enemy_31, 4, 1, 144);
            // Every other one of the column cycles its hue.
            Loop(23,
                 [&](double i) { Enemy(self, other, Cx(self), -64 - 32 * i, obj_enemy_14, 1, std::fmod(i, 2), 240); });
            for (int n = 0; n < 8; ++n)
                Enemy(self, other, Cx(self) + (n % 2 == 0 ? -384 : 384), -64 - 64 * (n / 2), obj_enemy_13, 1, 0, 80);
            break;
        case 2:
            frame.line = 136;
            RowOf19(self, other, -64, 0);
            break;
        case 3:
            frame.line = 158;
            Spawn(self, other, Cx(self), -32, obj_powerup_rotate_shot, {{&var::infinite_powerup, 1}});
            // Five rows of nineteen, the highest first, each row's hues 8 higher than the one below it.
            for (double k = 5; Greater(k, 0); k -= 1) RowOf19(self, other, -64 - 64 * k, 8 * k);
            break;
        case 4: {
            frame.line = 185;
            Enemy(self, other, Cx(self), -64, obj_enemy_34, 4, 0, 152);
            const double hues[] = {8, 16, 24, 32, 24, 16};
            for (double n = 0; Less(n, 30); n += 1)
                Enemy(self, other, Cx(self), -32 - 32 * n, obj_enemy_7, 1, 1, hues[static_cast<int>(std::fmod(n, 6))]);
            break;
        }
        case 5:
            frame.line = 213;
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_30(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0:
            frame.line = 3;
            // Boss 6 and its two cannons at one point; each cannon takes its side from its first set-up on.
            Enemy(self, other, Cx(self), -128, obj_boss_6, 5, 0, 96);
            for (const double side : {-1, 1}) {
                Spawn(self, other, Cx(self), -128, obj_boss_6_cannon,
                      {{&var::scale, 4}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 110}, {&var::side, side}});
            }
            break;
        case 1:
            frame.line = 26;
            // The ending holds the advance until it destroys itself.
            Spawn(self, other, 0, 0, obj_ending);
            break;
        case 2:
            frame.line = 29;
            Win(self);
            break;
        default:
            break;
    }
}
