// The glide and hop patterns: the enemy is moved directly (x and y, or vspeed) towards target points and
// rows, by a fixed step or a fraction of the remaining distance. Their set-ups are in
// scr_enemy_movement_set.cpp.
#include <cmath>

#include "game/enemies/enemy_movement.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(timer_mov);
NEBULA_VARIABLE(xpoint);
NEBULA_VARIABLE(ypoint);
NEBULA_VARIABLE(xspd);

namespace nebula::movement {

// 3 (counter timer) and 32 (counter timer_mov, since its user fires through timer): waits 15 x scale steps
// while the target row sinks 8 a step, then glides to the target, 8 a step across and 1/12 of the height
// down; on arrival (within 4 on both axes) it snaps onto it, and the next target column is the mirror image
// across the centre line. On the right the mirror is |xpoint - room_width|, so an enemy that began beyond
// the right edge comes back inside.
void Hop(CInstance* self, CInstance*, int32_t pattern) {
    const Variable& counter = pattern == 3 ? var::timer : var::timer_mov;
    if (Less(Real(self, counter), 15 * Real(self, var::scale))) {
        Add(self, counter, 1);
        Add(self, var::ypoint, 8);
        return;
    }
    const double xpoint = Real(self, var::xpoint), ypoint = Real(self, var::ypoint);
    if (Less(xpoint, Real(self, var::x))) {
        Add(self, var::x, -8);
    } else if (Greater(xpoint, Real(self, var::x))) {
        Add(self, var::x, 8);
    }
    Add(self, var::y, (ypoint - Real(self, var::y)) / 12);
    const double x = Real(self, var::x), y = Real(self, var::y);
    const bool arrived = Less(xpoint - 4, x) && Less(x, xpoint + 4) && Less(ypoint - 4, y) && Less(y, ypoint + 4);
    if (!arrived) return;
    Set(self, var::x, xpoint);
    Set(self, var::y, ypoint);
    Set(self, counter, 0);
    const double w = Real(self, var::room_width), at = Real(self, var::x);
    if (Less(at, w * 0.5)) {
        Set(self, var::xpoint, w - xpoint);
    } else if (Greater(at, w * 0.5)) {
        Set(self, var::xpoint, std::fabs(xpoint - w));
    } else {
        Set(self, var::xpoint, w * 0.5);
    }
}

// 103 (1/8 of the gap a step, 96 either side) and 107 (1/12, 160): glides to and fro about the start
// column, switching targets once within 4 of the one it heads for; the fall is the set-up's vspeed.
void StartColumnGlide(CInstance* self, CInstance*, int32_t pattern) {
    const double d = pattern == 103 ? 8 : 12;
    const double w = pattern == 103 ? 96 : 160;
    const double xpoint = Real(self, var::xpoint);
    Add(self, var::x, (xpoint - Real(self, var::x)) / d);
    if (!Less(std::fabs(Real(self, var::x) - xpoint), 4)) return;
    Set(self, var::x, xpoint);
    const double xstart = Real(self, var::xstart);
    Set(self, var::xpoint, Less(xpoint, xstart) ? xstart + w : xstart - w);
}

// 106: turned up below three quarters of the room's height (that decimal divisor, not 4/3) and down above
// its quarter line; the motion pass moves it by vspeed.
void QuarterLineTurns(CInstance* self, CInstance*, int32_t) {
    const double h = Real(self, var::room_height);
    if (Greater(Real(self, var::y), h / 1.33333333333333)) Set(self, var::vspeed, -1);
    if (Less(Real(self, var::y), h * 0.25)) Set(self, var::vspeed, 1);
}

// 151: eases to row 128 by 1/8 of the gap a step and follows the ship's column by 1/8 of the gap.
void HoldRowFollowPlayer(CInstance* self, CInstance* other, int32_t) {
    Add(self, var::y, (128 - Real(self, var::y)) * 0.125);
    if (Exists(self, other, obj_player)) {
        Add(self, var::x, (GetTarget(obj_player, var::x).Real() - Real(self, var::x)) / 8);
    }
}

// 153: drifts by xspd and falls 2 a step with frame 0 in the odd bands of 96 rows, 6 with frame 1 in the even
// ones. Above the room the band's remainder is 0 or -1, so every band there counts as even.
void FallInBands(CInstance* self, CInstance*, int32_t) {
    Add(self, var::x, Real(self, var::xspd));
    const double band = std::fmod(std::floor(Real(self, var::y) / 96), 2);
    if (Greater(band, 0.5)) {
        Add(self, var::y, 2);
        Set(self, var::image_index, 0);
    } else {
        Add(self, var::y, 6);
        Set(self, var::image_index, 1);
    }
}

// 156: eases down to the middle row by 1/8 of the gap, and is put on it once within 4 above it (or below it).
void SettleOnMiddleRow(CInstance* self, CInstance*, int32_t) {
    const double middle = Real(self, var::room_height) * 0.5;
    if (Less(Real(self, var::y), middle - 4)) {
        Add(self, var::y, (middle - Real(self, var::y)) * 0.125);
    } else {
        Set(self, var::y, middle);
    }
}

// 23 falls 1 a step, 154 falls 4.
void PlainFall(CInstance* self, CInstance*, int32_t pattern) { Add(self, var::y, pattern == 23 ? 1 : 4); }

}  // namespace nebula::movement
