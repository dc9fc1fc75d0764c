// The swing patterns: the enemy carries its own velocity (xspd, yspd, or a spring offset) and each step pulls
// it a fixed amount towards a line before moving, or sways along a sine. Their set-ups are in
// scr_enemy_movement_set.cpp.
#include <cmath>

#include "game/enemies/enemy_movement.h"

NEBULA_FUNCTION(point_direction);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(yspd);
NEBULA_VARIABLE(yacc);
NEBULA_VARIABLE(hspd);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(x_spd);
NEBULA_VARIABLE(x_acc);
NEBULA_VARIABLE(y_spd);
NEBULA_VARIABLE(y_acc);

namespace nebula::movement {

// 1, 2 and 137: pulled by a towards the centre line (an enemy on it to the right), then moved.
void CentreLineSwing(CInstance* self, CInstance*, int32_t pattern) {
    const double a = pattern == 1 ? 0.5 : pattern == 2 ? 0.75 : 1;
    if (Greater(Real(self, var::x), Real(self, var::room_width) * 0.5)) {
        Add(self, var::xspd, -a);
    } else {
        Add(self, var::xspd, a);
    }
    Add(self, var::x, Real(self, var::xspd));
    Add(self, var::y, Real(self, var::yspd));
}

// 4: sped up above the quarter line, braked below it down to the half line, pulled on below that, and left
// at its speed below three quarters (the divisor is that decimal, not 4/3).
void UpperHalfBob(CInstance* self, CInstance*, int32_t) {
    const double y = Real(self, var::y), h = Real(self, var::room_height);
    if (Less(y, h * 0.25)) {
        Add(self, var::yspd, 0.5);
    } else if (Less(y, h * 0.5)) {
        Add(self, var::yspd, -0.5);
    } else if (Less(y, h / 1.33333333333333)) {
        Add(self, var::yspd, 0.5);
    }
    Add(self, var::y, Real(self, var::yspd));
}

// 138: swings about its start column, tilted with its sideways speed, and bobs with a vertical acceleration
// that itself grows while it rises (the animation held on its first frame) and shrinks otherwise.
void StartColumnSwing(CInstance* self, CInstance*, int32_t) {
    const double x = Real(self, var::x), xstart = Real(self, var::xstart);
    if (Greater(x, xstart)) {
        Add(self, var::xspd, -0.05);
    } else if (Less(x, xstart)) {
        Add(self, var::xspd, 0.05);
    }
    Add(self, var::x, Real(self, var::xspd));
    Set(self, var::image_angle, Real(self, var::xspd) * 6);
    if (Less(Real(self, var::yspd), 0)) {
        Add(self, var::yacc, 0.02);
        Set(self, var::image_index, 0);
    } else {
        Add(self, var::yacc, -0.01);
    }
    Add(self, var::yspd, Real(self, var::yacc));
    Add(self, var::y, Real(self, var::yspd));
}

// 139 and 143: walks in at 4 a step until below row 64, then swings about the room's middle (row r).
void CentreSwingAfterEntry(CInstance* self, CInstance*, int32_t pattern) {
    const double a = pattern == 139 ? 0.25 : 0.3;
    const double r = pattern == 139 ? 256 : 400;
    if (!Greater(Real(self, var::y), 64)) {
        Add(self, var::y, 4);
        return;
    }
    const double x = Real(self, var::x), centre = Real(self, var::room_width) * 0.5;
    if (Greater(x, centre)) {
        Add(self, var::xspd, -a);
    } else if (Less(x, centre)) {
        Add(self, var::xspd, a);
    }
    Add(self, var::x, Real(self, var::xspd));
    Set(self, var::image_angle, Real(self, var::xspd) * 3);
    const double y = Real(self, var::y);
    if (Greater(y, r)) {
        Add(self, var::yspd, -1);
    } else if (Less(y, r)) {
        Add(self, var::yspd, 1);
    }
    Add(self, var::y, Real(self, var::yspd));
}

// 145: walks in above row 32, then springs on both axes towards the room's middle.
void MiddleSpring(CInstance* self, CInstance*, int32_t) {
    if (Less(Real(self, var::y), 32)) {
        Add(self, var::y, 4);
        return;
    }
    Add(self, var::xspd, Less(Real(self, var::x), Real(self, var::room_width) * 0.5) ? 0.1 : -0.1);
    Add(self, var::x, Real(self, var::xspd));
    Add(self, var::yspd, Less(Real(self, var::y), Real(self, var::room_height) * 0.5) ? 0.1 : -0.1);
    Add(self, var::y, Real(self, var::yspd));
}

// 146: turned back at 32 either side of its start column; the motion pass moves it by hspeed and vspeed.
void StartColumnTurns(CInstance* self, CInstance*, int32_t) {
    const double x = Real(self, var::x), xstart = Real(self, var::xstart);
    if (Less(x, xstart - 32)) {
        Set(self, var::hspeed, 3);
    } else if (Greater(x, xstart + 32)) {
        Set(self, var::hspeed, -3);
    }
}

// 113: sways 48 either side of its start column along a sine of the sway angle, whose remainder keeps its
// sign (a negative hspd runs it between 0 and -360); the fall is the set-up's vspeed.
void SineSway(CInstance* self, CInstance* other, int32_t) {
    Set(self, var::xpos, std::fmod(Real(self, var::xpos) + Real(self, var::hspd), 360));
    Set(self, var::x, Real(self, var::xstart) + SinDeg(self, other, Real(self, var::xpos)) * 48);
}

// 134: a spring offset swings between about +96 and -96, and the enemy eases 1/24 of the way a step to the
// point 256 above the ship, moved by that offset; without a ship the spring still runs.
void HoverAbovePlayer(CInstance* self, CInstance* other, int32_t) {
    Add(self, var::y_acc, Greater(Real(self, var::y_spd), 0) ? -1 : 1);
    Add(self, var::y_spd, Real(self, var::y_acc));
    if (!Exists(self, other, obj_player)) return;
    const double px = GetTarget(obj_player, var::x).Real(), py = GetTarget(obj_player, var::y).Real();
    Add(self, var::x, (px - Real(self, var::x)) / 24);
    Add(self, var::y, (py - 256 - Real(self, var::y_spd) - Real(self, var::y)) / 24);
}

// 136: eases to the middle row, faces the ship (keeping its last angle without one) and swings on a spring
// about 144 either side of its start column.
void MiddleRowFacingPlayer(CInstance* self, CInstance* other, int32_t) {
    Add(self, var::y, (Real(self, var::room_height) * 0.5 - Real(self, var::y)) / 24);
    if (Exists(self, other, obj_player)) {
        const double aim = CallValue(self, other, fn::point_direction,
                                     {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x),
                                      GetTarget(obj_player, var::y)})
                               .Real();
        Set(self, var::image_angle, aim + 90);
    }
    Add(self, var::x_acc, Greater(Real(self, var::x_spd), 0) ? -1 : 1);
    Add(self, var::x_spd, Real(self, var::x_acc));
    Set(self, var::x, Real(self, var::xstart) + Real(self, var::x_spd));
}

}  // namespace nebula::movement
