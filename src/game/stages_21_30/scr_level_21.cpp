// Stage 21 of level mode: five waves of formations and three pickups, no boss; the sixth call sets the
// controller's win. Every value is a constant apart from c, the room's centre line, read anew before each
// create. The formations are made row by row from the top, so each diamond fills in from its upper tip:
//   wave 0  a diamond of rings 0-2 centred on (c, -144), after the clone pickup;
//   wave 1  a diamond of rings 0-3 centred on (c, -192);
//   wave 2  the left flank (c-320, -144), wave 1's diamond with rainbow 1, then the right flank, the left's
//           order with every x offset negated;
//   wave 3  two pickups, two large obj_enemy_28, two obj_enemy_18 and a column of fifteen obj_enemy_19 from
//           the bottom up;
//   wave 4  the left obj_enemy_26, three obj_enemy_17 from the top down, the right obj_enemy_26.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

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

double C(CInstance* self) { return Get(self, var::room_width).Real() * 0.5; }

// The controller's wave truncated toward zero; -1 (no case) for anything outside the cases' range.
int Case(CInstance* self) {
    const double w = std::trunc(Get(self, var::wave).Real());
    return std::isfinite(w) && w >= 0 && w <= 5 ? static_cast<int>(w) : -1;
}

// One enemy with scale, first 1, rainbow and hue, at (c + dx, y).
struct Point {
    double object;
    double dx, y;
    double hue;
};

void Enemy(CInstance* self, CInstance* other, const Point& p, double scale, double rainbow) {
    Spawn(self, other, C(self) + p.dx, p.y, p.object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, p.hue}});
}

void Pickup(CInstance* self, CInstance* other, double object, double dx, double y, double time) {
    Spawn(self, other, C(self) + dx, y, object, {{&var::time, time}, {&var::infinite_powerup, 0}});
}

// A path-following enemy of wave 3: spd 5 first, pth_movement_14 last.
void Pathed(CInstance* self, CInstance* other, double object, double dx, double y, double scale, double hue) {
    Spawn(self, other, C(self) + dx, y, object,
          {{&var::spd, 5},
           {&var::scale, scale},
           {&var::first, 1},
           {&var::rainbow, 1},
           {&var::hue, hue},
           {&var::pth_index, pth_movement_14}});
}

// The formations, one line per row of points, in creation order. Wave 0's diamond, rows from the top, each
// left to right: obj_enemy_3 on the outer ring, obj_enemy_35 inside; hue 16 + 16 * (2 - ring).
// clang-format off
constexpr Point kSmallDiamond[] = {
    {obj_enemy_3, 0, -240, 16},
    {obj_enemy_3, -48, -192, 16}, {obj_enemy_35, 0, -192, 32}, {obj_enemy_3, 48, -192, 16},
    {obj_enemy_3, -96, -144, 16}, {obj_enemy_35, -48, -144, 32}, {obj_enemy_35, 0, -144, 48},
        {obj_enemy_35, 48, -144, 32}, {obj_enemy_3, 96, -144, 16},
    {obj_enemy_3, -48, -96, 16}, {obj_enemy_35, 0, -96, 32}, {obj_enemy_3, 48, -96, 16},
    {obj_enemy_3, 0, -48, 16},
};

// Wave 1's diamond (and wave 2's centre), rows from the top, each left to right: obj_enemy_3 on the outer
// ring, obj_enemy_35 inside; hue 144 + 16 * (3 - ring).
constexpr Point kLargeDiamond[] = {
    {obj_enemy_3, 0, -336, 144},
    {obj_enemy_3, -48, -288, 144}, {obj_enemy_35, 0, -288, 160}, {obj_enemy_3, 48, -288, 144},
    {obj_enemy_3, -96, -240, 144}, {obj_enemy_35, -48, -240, 160}, {obj_enemy_35, 0, -240, 176},
        {obj_enemy_35, 48, -240, 160}, {obj_enemy_3, 96, -240, 144},
    {obj_enemy_3, -144, -192, 144}, {obj_enemy_35, -96, -192, 160}, {obj_enemy_35, -48, -192, 176},
        {obj_enemy_35, 0, -192, 192}, {obj_enemy_35, 48, -192, 176}, {obj_enemy_35, 96, -192, 160},
        {obj_enemy_3, 144, -192, 144},
    {obj_enemy_3, -96, -144, 144}, {obj_enemy_35, -48, -144, 160}, {obj_enemy_35, 0, -144, 176},
        {obj_enemy_35, 48, -144, 160}, {obj_enemy_3, 96, -144, 144},
    {obj_enemy_3, -48, -96, 144}, {obj_enemy_35, 0, -96, 160}, {obj_enemy_3, 48, -96, 144},
    {obj_enemy_3, 0, -48, 144},
};

// Wave 2's left flank, centred on (c-320, -144): the obj_enemy_28 on the top tip, the row at -192 from left
// to right, the rows at -144 and -96 from right to left, the obj_enemy_28 on the bottom tip; obj_enemy_1
// hues are 16 + 16 * (2 - ring).
constexpr Point kLeftFlank[] = {
    {obj_enemy_28, -320, -240, 216},
    {obj_enemy_1, -368, -192, 16}, {obj_enemy_1, -320, -192, 32}, {obj_enemy_1, -272, -192, 16},
    {obj_enemy_1, -224, -144, 16}, {obj_enemy_1, -272, -144, 32}, {obj_enemy_1, -320, -144, 48},
        {obj_enemy_1, -368, -144, 32}, {obj_enemy_1, -416, -144, 16},
    {obj_enemy_1, -272, -96, 16}, {obj_enemy_1, -320, -96, 32}, {obj_enemy_1, -368, -96, 16},
    {obj_enemy_28, -320, -48, 216},
};

// Wave 3's column of obj_enemy_19 at x c, from the bottom up: (y, hue).
constexpr double kColumn[][2] = {
    {-96, 8}, {-128, 16}, {-160, 24}, {-192, 32}, {-224, 40}, {-256, 48}, {-288, 56}, {-320, 64},
    {-352, 72}, {-384, 80}, {-416, 88}, {-448, 96}, {-480, 104}, {-512, 112}, {-544, 120},
};
// clang-format on

}  // namespace

void qsl_Script_scr_level_21(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Case(self)) {
        case 0:
            Pickup(self, other, obj_powerup_clone, 0, -256, 60);
            for (const Point& p : kSmallDiamond) Enemy(self, other, p, 1, 0);
            break;
        case 1:
            for (const Point& p : kLargeDiamond) Enemy(self, other, p, 1, 0);
            break;
        case 2:
            for (const Point& p : kLeftFlank) Enemy(self, other, p, 1, 1);
            for (const Point& p : kLargeDiamond) Enemy(self, other, p, 1, 1);
            for (const Point& p : kLeftFlank) Enemy(self, other, {p.object, -p.dx, p.y, p.hue}, 1, 1);
            break;
        case 3:
            Pickup(self, other, obj_powerup_quintuple_shot, 256, -256, 15);
            Pickup(self, other, obj_powerup_double_attack, -256, -256, 5);
            Enemy(self, other, {obj_enemy_28, 256, -64, 0}, 4, 1);
            Enemy(self, other, {obj_enemy_28, -256, -64, 128}, 4, 1);
            Pathed(self, other, obj_enemy_18, -48, -48, 3, 0);
            Pathed(self, other, obj_enemy_18, 48, -48, 3, 0);
            for (const auto& [y, hue] : kColumn) Pathed(self, other, obj_enemy_19, 0, y, 2, hue);
            break;
        case 4:
            Enemy(self, other, {obj_enemy_26, -192, -32, 144}, 2, 1);
            Enemy(self, other, {obj_enemy_17, 0, -192, 128}, 2, 1);
            Enemy(self, other, {obj_enemy_17, 0, -112, 64}, 2, 1);
            Enemy(self, other, {obj_enemy_17, 0, -32, 0}, 2, 1);
            Enemy(self, other, {obj_enemy_26, 192, -32, 144}, 2, 1);
            break;
        case 5:
            Set(self, var::win, 1);
            break;
        default:
            break;
    }
}
