// Stages 16 to 20 of level mode. Stages 16 to 19 are spawn lists; stage 20 is boss 4's stage: the saucer at
// the room's centre, then its two monsters on the same point. Each script runs the case of the controller's
// wave (its whole part) and returns; the closing case only sets the controller's win. Every create reads
// room_width first (stage 20 also room_height) and stores the new instance's fields in the order given here,
// through the stage spawn routine. Loops keep their counter for one call only.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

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
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using namespace nebula;
using stage::Spawn;

// The room's centre line, read anew for each create.
double C(CInstance* self) { return Get(self, var::room_width).Real() * 0.5; }

// The case number: the controller's wave truncated toward zero; -1 (no case) for a value outside 0 to 64 or
// not finite, which no stage has a case for, so that a wave far outside cannot overflow the conversion.
int Case(CInstance* self) {
    const double w = std::trunc(Get(self, var::wave).Real());
    return std::isfinite(w) && w >= 0 && w <= 64 ? static_cast<int>(w) : -1;
}

// An enemy with the four fields every enemy gets: scale, first 1, rainbow, hue.
void Enemy(CInstance* self, CInstance* other, double object, double dx, double y, double scale, double rainbow,
           double hue) {
    Spawn(self, other, C(self) + dx, y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}

// A path-following enemy: spd first and pth_index last around the four fields.
void Pathed(CInstance* self, CInstance* other, double object, double dx, double y, double spd, double scale,
            double rainbow, double hue, double path) {
    Spawn(self, other, C(self) + dx, y, object,
          {{&var::spd, spd},
           {&var::scale, scale},
           {&var::first, 1},
           {&var::rainbow, rainbow},
           {&var::hue, hue},
           {&var::pth_index, path}});
}

// A power-up pickup: time, then infinite_powerup 0.
void Pickup(CInstance* self, CInstance* other, double object, double dx, double y, double time) {
    Spawn(self, other, C(self) + dx, y, object, {{&var::time, time}, {&var::infinite_powerup, 0}});
}

// obj_enemy_29 stores its spd after the four fields.
void Enemy29(CInstance* self, CInstance* other, double dx, double y, double hue, double spd) {
    Spawn(self, other, C(self) + dx, y, obj_enemy_29,
          {{&var::scale, 1}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, hue}, {&var::spd, spd}});
}

void Win(CInstance* self) { Set(self, var::win, 1); }

// Stage 17's wing of six obj_enemy_24, left or right of the centre, each with its own path.
void Wing24(CInstance* self, CInstance* other, double hue, double left_path, double right_path) {
    static constexpr double kLeft[6][2] = {{-64, -192}, {-96, -160}, {-128, -128}, {-96, -96}, {-64, -64}, {-32, -32}};
    static constexpr double kRight[6][2] = {{32, -32}, {64, -64}, {96, -96}, {128, -128}, {96, -160}, {64, -192}};
    for (const auto& p : kLeft)
        Spawn(
            self, other, C(self) + p[0], p[1], obj_enemy_24,
            {{&var::scale, 1.5}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, hue}, {&var::pth_index, left_path}});
    for (const auto& p : kRight)
        Spawn(self, other, C(self) + p[0], p[1], obj_enemy_24,
              {{&var::scale, 1.5},
               {&var::first, 1},
               {&var::rainbow, 0},
               {&var::hue, hue},
               {&var::pth_index, right_path}});
}

}  // namespace

void qsl_Script_scr_level_16(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Case(self)) {
        case 0:
            for (int i = 0; i < 3; ++i) Enemy(self, other, obj_enemy_30, -64 + 64 * i, -64, 1, 0, 192);
            break;
        case 1:
            Enemy(self, other, obj_enemy_30, -128, -64, 1, 0, 160);
            Enemy(self, other, obj_enemy_30, 0, -64, 2, 0, 8);
            Enemy(self, other, obj_enemy_30, 128, -64, 1, 0, 160);
            break;
        case 2:
            Pickup(self, other, obj_powerup_quintuple_shot, 0, -256, 25);
            Enemy(self, other, obj_enemy_30, -108, -64, 1, 0, 168);
            Enemy(self, other, obj_enemy_30, -192, -64, 2, 0, 152);
            Enemy(self, other, obj_enemy_30, 0, -64, 3, 0, 136);
            Enemy(self, other, obj_enemy_30, 192, -64, 2, 0, 152);
            Enemy(self, other, obj_enemy_30, 108, -64, 1, 0, 168);
            break;
        case 3:
            // A row of fifteen whose hue falls by 8 a step, through 0 into negative values (kept signed).
            for (int i = 0; i <= 14; ++i) Enemy(self, other, obj_enemy_1, -336 + 48 * i, -112, 1, 0, 64 - 8 * i);
            Pathed(self, other, obj_enemy_18, -384, -56, 4, 2, 0, 8, pth_movement_14);
            Pathed(self, other, obj_enemy_18, 384, -56, 4, 2, 0, 8, pth_movement_14);
            for (int i = 0; i <= 5; ++i)
                Pathed(self, other, obj_enemy_19, -384, -80 - 16 * i, 4, 1, 0, 12 + 4 * i, pth_movement_14);
            for (int i = 0; i <= 5; ++i)
                Pathed(self, other, obj_enemy_19, 384, -80 - 16 * i, 4, 1, 0, 12 + 4 * i, pth_movement_14);
            break;
        case 4:
            Pickup(self, other, obj_powerup_tornado, 0, -320, 30);
            Pathed(self, other, obj_enemy_18, 256, -88, 4, 3, 0, 8, pth_movement_14);
            Pathed(self, other, obj_enemy_18, 0, -88, 4, 3, 0, 8, pth_movement_14);
            Pathed(self, other, obj_enemy_18, -256, -88, 4, 3, 0, 8, pth_movement_14);
            // Three columns from right to left; the inner counter starts again for each column.
            for (int i = 0; i <= 2; ++i)
                for (int j = 0; j <= 9; ++j)
                    Pathed(self, other, obj_enemy_19, 256 - 256 * i, -120 - 24 * j, 4, 1.5, 0, 12 + 4 * j,
                           pth_movement_14);
            break;
        case 5:
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_17(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Case(self)) {
        case 0:
            for (int i = 0; i <= 3; ++i) Enemy(self, other, obj_enemy_25, -192 + 128 * i, -64, 1, 0, 12);
            break;
        case 1:
            Pickup(self, other, obj_powerup_triple_shot, 0, -192, 10);
            Enemy(self, other, obj_enemy_25, 0, -32, 2, 0, 48);
            for (int i = 0; i <= 2; ++i)
                Enemy(self, other, obj_enemy_25, -64 - 64 * i, -96 - 32 * i, 1, 0, 36 - 12 * i);
            for (int i = 0; i <= 2; ++i) Enemy(self, other, obj_enemy_25, 64 + 64 * i, -96 - 32 * i, 1, 0, 36 - 12 * i);
            break;
        case 2:
            Pickup(self, other, obj_powerup_rotate_shot, 0, -256, 45);
            Wing24(self, other, 224, pth_movement_19, pth_movement_17);
            break;
        case 3:
            Wing24(self, other, 192, pth_movement_21, pth_movement_20);
            break;
        case 4:
            Wing24(self, other, 160, pth_movement_23, pth_movement_22);
            break;
        case 5:
            // These two pickups store infinite_powerup before time.
            Spawn(self, other, C(self) - 256, -576, obj_powerup_quintuple_shot,
                  {{&var::infinite_powerup, 0}, {&var::time, 30}});
            Spawn(self, other, C(self) + 256, -576, obj_powerup_clone, {{&var::infinite_powerup, 0}, {&var::time, 30}});
            Pathed(self, other, obj_enemy_18, 0, -56, 7, 4, 1, 0, pth_movement_14);
            for (int i = 0; i <= 14; ++i)
                Pathed(self, other, obj_enemy_19, 0, -96 - 32 * i, 7, 2, 1, 8 + 8 * i, pth_movement_14);
            Enemy(self, other, obj_enemy_25, -320, -32, 1, 0, 96);
            Enemy(self, other, obj_enemy_25, -192, -32, 1, 0, 96);
            Enemy(self, other, obj_enemy_25, 192, -32, 1, 0, 96);
            Enemy(self, other, obj_enemy_25, 320, -32, 1, 0, 96);
            break;
        case 6:
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_18(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Case(self)) {
        case 0:
            Enemy(self, other, obj_enemy_28, -128, -64, 1, 0, 224);
            Enemy(self, other, obj_enemy_28, 0, -64, 1, 0, 192);
            Enemy(self, other, obj_enemy_28, 128, -64, 1, 0, 224);
            break;
        case 1:
            Pickup(self, other, obj_powerup_tornado, 0, -128, 60);
            Enemy(self, other, obj_enemy_28, -288, -64, 2, 0, 112);
            Enemy(self, other, obj_enemy_28, 288, -64, 2, 0, 112);
            for (int i = 0; i <= 10; ++i) Enemy29(self, other, -240 + 48 * i, -64, 184 - 4 * i, 3);
            break;
        case 2:
            Enemy(self, other, obj_enemy_28, -288, -64, 2, 0, 112);
            Enemy(self, other, obj_enemy_28, 0, -64, 3, 0, 224);
            Enemy(self, other, obj_enemy_28, 288, -64, 2, 0, 112);
            break;
        case 3:
            // An obj_enemy_28 and an obj_enemy_29 on one point, then a row of obj_enemy_29 on each side.
            Enemy(self, other, obj_enemy_28, 0, -64, 3, 0, 144);
            Enemy29(self, other, 0, -64, 144, 5);
            for (int i = 0; i <= 4; ++i) Enemy29(self, other, -240 + 48 * i, -64, 40 - 8 * i, 5);
            for (int i = 0; i <= 4; ++i) Enemy29(self, other, 48 + 48 * i, -64, 8 + 8 * i, 5);
            break;
        case 4:
            Enemy(self, other, obj_enemy_28, -320, -128, 2, 0, 112);
            Enemy(self, other, obj_enemy_28, -160, -96, 2, 0, 168);
            Enemy(self, other, obj_enemy_28, 0, -64, 2, 0, 224);
            Enemy(self, other, obj_enemy_28, 160, -96, 2, 0, 168);
            Enemy(self, other, obj_enemy_28, 320, -128, 2, 0, 112);
            break;
        case 5:
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_19(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Case(self)) {
        case 0:
            Enemy(self, other, obj_enemy_22, -384, -64, 1, 0, 8);
            Enemy(self, other, obj_enemy_22, -64, -64, 1, 0, 16);
            Enemy(self, other, obj_enemy_22, 0, -64, 1, 0, 24);
            Enemy(self, other, obj_enemy_22, 64, -64, 1, 0, 16);
            Enemy(self, other, obj_enemy_22, 384, -64, 1, 0, 8);
            break;
        case 1:
            Pickup(self, other, obj_powerup_wave, 0, -128, 30);
            Enemy(self, other, obj_enemy_22, -128, -96, 3, 0, 240);
            Enemy(self, other, obj_enemy_22, 128, -96, 3, 0, 240);
            break;
        case 2:
            Enemy(self, other, obj_enemy_22, -384, -64, 1, 0, 248);
            Enemy(self, other, obj_enemy_28, -128, -64, 1, 0, 240);
            Enemy(self, other, obj_enemy_28, 0, -64, 1, 0, 232);
            Enemy(self, other, obj_enemy_28, 128, -64, 1, 0, 240);
            Enemy(self, other, obj_enemy_22, 384, -64, 1, 0, 248);
            break;
        case 3:
            // From right to left.
            for (int i = 0; i <= 4; ++i)
                Pathed(self, other, obj_enemy_17, 128 - 64 * i, -128, 5, 1, 0, 240, pth_movement_14);
            break;
        case 4:
            Pickup(self, other, obj_powerup_quintuple_shot, -256, -192, 10);
            Pickup(self, other, obj_powerup_clone, 256, -192, 10);
            Pickup(self, other, obj_powerup_double_attack, 0, -32, 10);
            Enemy(self, other, obj_enemy_22, 0, -192, 6, 0, 224);
            break;
        case 5:
            Win(self);
            break;
        default:
            break;
    }
}

// Boss 4: the saucer, then, once it and every other enemy are gone, its two monsters on one point, numbered
// 1 and 2. Both parts stand at the room's centre, (c, m): room_width is read first, then room_height.
void qsl_Script_scr_level_20(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Case(self)) {
        case 0: {
            const double c = C(self);
            const double m = Get(self, var::room_height).Real() * 0.5;
            Spawn(self, other, c, m, obj_boss_4_ufo,
                  {{&var::scale, 2.5}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 6}});
            break;
        }
        case 1:
            for (int i = 0; i <= 1; ++i) {
                const double c = C(self);
                const double m = Get(self, var::room_height).Real() * 0.5;
                Spawn(
                    self, other, c, m, obj_boss_4_monster,
                    {{&var::scale, 2}, {&var::first, 1}, {&var::rainbow, 0}, {&var::number, i + 1.0}, {&var::hue, 6}});
            }
            break;
        case 2:
            Win(self);
            break;
        default:
            break;
    }
}
