// The two movement scripts of the wave enemy (obj_wave_enemy.cpp): the set-up of its wave's pattern, run
// once by the spawner with the wave controller as other, and the movement of one step. Every pattern
// drifts down by the speed multiplier first; the formations' five patterns swing, weave, sag or dive, the
// boss waves' bounce between the walls or start one of the wave paths once they have come into the room.
#include <algorithm>
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(path_start);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(move_set);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(speed_multiplier);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(yspd);
NEBULA_VARIABLE(x_spd);
NEBULA_VARIABLE(x_acc);
NEBULA_VARIABLE(acc_multiplier);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
void Add(CInstance* self, const Variable& var, double by) { Set(self, var, Real(self, var) + by); }

bool InRightHalf(CInstance* self) { return Greater(Real(self, var::x), Real(self, var::room_width) / 2); }

// Towards the centre line from the side it stands on: a left speed in the right half, else a right one.
double Inward(CInstance* self, double speed) { return InRightHalf(self) ? -speed : speed; }

// The pull back towards the centre line: the sideways speed turns by p every step.
void Spring(CInstance* self, double p) { Add(self, var::xspd, InRightHalf(self) ? -p : p); }

// The pattern's own fall, as fast as the drift grows.
void Sink(CInstance* self) { Add(self, var::y, Real(self, var::yspd) * Real(self, var::speed_multiplier)); }

// Straight down until row 96, then once along the path, relative to where it stands, over and over.
void DiveIntoPath(CInstance* self, CInstance* other, std::initializer_list<double> paths) {
    Add(self, var::y, Real(self, var::yspd));
    if (GreaterOrEqual(Real(self, var::y), 96) && !Equal(Real(self, var::yspd), 0)) {
        Set(self, var::yspd, 0);
        Value path = *paths.begin();
        if (paths.size() == 2) path = CallValue(self, other, fn::choose, {paths.begin()[0], paths.begin()[1]});
        Call(self, other, fn::path_start, {path, 4 * Real(self, var::speed_multiplier), 1, 0});
    }
}

}  // namespace

void qsl_Script_scr_wave_enemy_movement_init(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // Twice as fast from wave 75 on; with no controller the first wave's pace.
    const double wave = GetTarget(obj_wave_control, var::wave).Real();
    Set(self, var::speed_multiplier, 1 + std::min(1.0, wave / 75));
    frame.line = 2;
    const double move = Real(other, var::move_set);
    Set(self, var::move, move);
    frame.line = 3;
    if (Equal(move, 0)) {
        Set(self, var::xspd, Inward(self, 12));
        Set(self, var::yspd, 1);
    } else if (Equal(move, 1)) {
        Set(self, var::x_spd, 144);
        Set(self, var::x_acc, 0);
    } else if (Equal(move, 2)) {
        Set(self, var::yspd, 0.5);
    } else if (Equal(move, 3)) {
        Set(self, var::xspd, Inward(self, 6));
        Set(self, var::yspd, 6);
    } else if (Equal(move, 4)) {
        // The farther from the centre it starts, the steeper it bends down.
        Set(self, var::yspd, 0.5);
        const double off = std::fabs(Real(self, var::room_width) / 2 - Real(self, var::x));
        Set(self, var::acc_multiplier, 2 * std::sqrt(off / 64));
        Set(self, var::xspd, Inward(self, 4));
    } else if (Equal(move, 100)) {
        Set(self, var::xspd, 6);
        Set(self, var::yspd, 2);
    } else if (Equal(move, 101)) {
        Set(self, var::xspd, 9);
        Set(self, var::yspd, 3);
    } else if (Equal(move, 102) || Equal(move, 103) || Equal(move, 104)) {
        Set(self, var::yspd, 4);
    }
}

void qsl_Script_scr_wave_enemy_movement_step(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double mult = Real(self, var::speed_multiplier);
    Add(self, var::y, mult);
    frame.line = 2;
    const double move = Real(self, var::move);
    if (Equal(move, 0)) {
        Spring(self, 0.5);
        Add(self, var::x, Real(self, var::xspd));
        Sink(self);
    } else if (Equal(move, 1)) {
        // A swing about the creation column while it falls fast.
        Add(self, var::y, 4 * mult);
        Add(self, var::x_acc, Greater(Real(self, var::x_spd), 0) ? -1 : 1);
        Add(self, var::x_spd, Real(self, var::x_acc));
        Set(self, var::x, Real(self, var::xstart) + Real(self, var::x_spd));
    } else if (Equal(move, 2)) {
        // Faster in the first quarter of the room, slowing in the second, faster again in the third.
        const double y = Real(self, var::y), h = Real(self, var::room_height);
        if (Less(y, h * 0.25)) {
            Add(self, var::yspd, 0.25);
        } else if (Less(y, h * 0.5)) {
            Add(self, var::yspd, -0.2);
        } else if (Less(y, h * 0.75)) {
            Add(self, var::yspd, 0.25);
        }
        Sink(self);
    } else if (Equal(move, 3)) {
        Add(self, var::x, Real(self, var::xspd));
        Sink(self);
    } else if (Equal(move, 4)) {
        Add(self, var::x, Real(self, var::xspd));
        Add(self, var::y, Real(self, var::yspd));
        Add(self, var::yspd, Real(self, var::acc_multiplier) * 0.2);
    } else if (Equal(move, 100) || Equal(move, 101)) {
        Spring(self, 0.25);
        Add(self, var::x, Real(self, var::xspd));
        Sink(self);
    } else if (Equal(move, 102)) {
        DiveIntoPath(self, other, {pth_wave_1, pth_wave_2});
    } else if (Equal(move, 103)) {
        DiveIntoPath(self, other, {pth_wave_3, pth_wave_4});
    } else if (Equal(move, 104)) {
        DiveIntoPath(self, other, {pth_wave_5});
    }
}
