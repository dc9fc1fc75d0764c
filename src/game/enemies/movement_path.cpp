// The path patterns: the engine's path following moves the enemy along one of the path assets, in the motion
// pass after the Step; the step here only keeps the speed along the path, or walks the enemy into the room
// before it starts its path once. Their set-ups (which start most of the paths) are in
// scr_enemy_movement_set.cpp; 148 and 149 have no step, their set-up's speed stands.
#include <cmath>

#include "game/enemies/enemy_movement.h"

NEBULA_FUNCTION(path_start);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(ystart);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(start);

namespace nebula::movement {

namespace {

// path_start(path, speed, end action, absolute).
void StartPath(CInstance* self, CInstance* other, double path, double speed, double absolute = 0) {
    Call(self, other, fn::path_start, {path, speed, 1, absolute});
}

// Above row -32 the enemy walks in by step and does nothing else; true once it is in.
bool WalkedIn(CInstance* self, double step) {
    if (!Less(Real(self, var::y), -32)) return true;
    Add(self, var::y, step);
    return false;
}

}  // namespace

// 6, 7, 9, 10, 11 (spd as it stands), 15 (faster the deeper: 3.2 at the top of the room, 12.8 at the bottom,
// still at y -256 and backwards above it), 16, 21, 26 (a fixed spd), 24 (faster the further from the start
// column) and 30 (4, spd left alone).
void KeepPathSpeed(CInstance* self, CInstance*, int32_t pattern) {
    switch (pattern) {
        case 15:
            Set(self, var::spd, (Real(self, var::y) + 256) / 80);
            break;
        case 16:
            Set(self, var::spd, 2);
            break;
        case 21:
        case 26:
            Set(self, var::spd, 4);
            break;
        case 24:
            Set(self, var::spd, std::fabs(Real(self, var::x) - Real(self, var::xstart)) / 20 + 4);
            break;
        case 30:
            Set(self, var::path_speed, 4);
            return;
        default:
            break;
    }
    Set(self, var::path_speed, Get(self, var::spd));
}

// 102: falls at the set-up's vspeed until below row 192, then loops on pth_movement_9, started once.
void DescendThenLoop(CInstance* self, CInstance* other, int32_t) {
    if (Greater(Real(self, var::y), 192) && !Equal(Real(self, var::vspeed), 0)) {
        StartPath(self, other, pth_movement_9, 6);
        Set(self, var::vspeed, 0);
    }
}

// 110 and 111: falls at the set-up's vspeed until row -64, then sweeps the room on the absolute
// pth_movement_7 (111: pth_movement_8), which puts it on the path's first point on that row.
void DescendThenSweep(CInstance* self, CInstance* other, int32_t) {
    if (!GreaterOrEqual(Real(self, var::y), -64) || !Equal(Real(self, var::path_index), -1)) return;
    Set(self, var::vspeed, 0);
    const double path = Equal(Real(self, var::move), 111) ? pth_movement_8 : pth_movement_7;
    StartPath(self, other, path, 4, 1);
}

// 152 (pth_movement_25) and 155 (pth_movement_27): walks in at 4, starts its path once, and runs it faster
// the further it has swung from its start column.
void EnterThenLoops(CInstance* self, CInstance* other, int32_t pattern) {
    if (!WalkedIn(self, 4)) return;
    if (LessOrEqual(Real(self, var::start), 0.5)) {
        StartPath(self, other, pattern == 152 ? pth_movement_25 : pth_movement_27, 6);
        Set(self, var::start, 1);
    }
    Set(self, var::path_speed, std::fabs(Real(self, var::x) - Real(self, var::xstart)) / 100 + 6);
}

// 158: walks in at 4, then runs the diamond by its side (the left half first when it entered left of the
// centre line, otherwise the right half first), facing its way.
void EnterThenDiamond(CInstance* self, CInstance* other, int32_t) {
    if (!WalkedIn(self, 4)) return;
    if (LessOrEqual(Real(self, var::start), 0.5)) {
        const bool left = Less(Real(self, var::x), Real(self, var::room_width) * 0.5);
        StartPath(self, other, left ? pth_movement_28 : pth_movement_29, 7);
        Set(self, var::start, 1);
    }
    Set(self, var::image_angle, Real(self, var::direction) + 90);
}

// 162: walks in at 8, then starts pth_movement_30 once.
void EnterThenSwings(CInstance* self, CInstance* other, int32_t) {
    if (!WalkedIn(self, 8)) return;
    if (LessOrEqual(Real(self, var::start), 0.5)) {
        Set(self, var::start, 1);
        StartPath(self, other, pth_movement_30, 8);
    }
}

// 165: walks in from the side it was made beyond (4 a step), then crosses the room: pth_movement_31 (left to
// right) from the left, pth_movement_32 otherwise; it faces its way (turned by 180 off pth_movement_31) and
// gains a pixel a step for every 96 below its start row.
void EnterThenCross(CInstance* self, CInstance* other, int32_t) {
    const double w = Real(self, var::room_width);
    if (Less(Real(self, var::x), -64)) {
        Add(self, var::x, 4);
    } else if (LessOrEqual(Real(self, var::start), 0.5) && LessOrEqual(Real(self, var::x), w + 64)) {
        Set(self, var::start, 1);
        StartPath(self, other, pth_movement_32, 4);
    }
    if (Greater(Real(self, var::x), w + 64)) {
        Add(self, var::x, -4);
    } else if (LessOrEqual(Real(self, var::start), 0.5) && GreaterOrEqual(Real(self, var::x), -64)) {
        Set(self, var::start, 1);
        StartPath(self, other, pth_movement_31, 4);
    }
    const bool right = Equal(Real(self, var::path_index), pth_movement_31);
    Set(self, var::image_angle, Real(self, var::direction) + (right ? 0 : 180));
    Set(self, var::path_speed, 4 + (Real(self, var::y) - Real(self, var::ystart)) / 96);
}

}  // namespace nebula::movement
