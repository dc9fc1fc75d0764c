// The steering, orbit and bounce patterns: the enemy is pulled towards a point (104, 105, 157), drifts after
// the ship (142), stands on a ring about the ship (100), about another enemy (144) or about the room's middle
// (160), or bounces inside the room (141, 147). Their set-ups are in scr_enemy_movement_set.cpp.
//
// Wall margins (142, 144, 141, 147): mx = sprite_width x scale / 2 from the sides, my = sprite_height x
// scale / 2 from the top and the bottom.
#include <algorithm>
#include <cmath>

#include "game/enemies/enemy_movement.h"

NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(motion_add);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(instance_number);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(ystart);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dist_spd);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(dist_timer);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(acc);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(yspd);

namespace nebula::movement {

namespace {

double Aim(CInstance* self, CInstance* other, double tx, double ty) {
    return CallValue(self, other, fn::point_direction, {Get(self, var::x), Get(self, var::y), tx, ty}).Real();
}
double RandomRange(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b}).Real();
}

struct Margins {
    double mx, my;
};
Margins MarginsOf(CInstance* self) {
    const double scale = Real(self, var::scale);
    return {Real(self, var::sprite_width) * scale / 2, Real(self, var::sprite_height) * scale / 2};
}

// A wall turns the enemy back at half its speed across it, only while it moves outwards, so one that comes
// in from outside the room is let in.
void TurnAtWalls(CInstance* self) {
    const Margins m = MarginsOf(self);
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    if (Less(Real(self, var::x), m.mx) && Less(Real(self, var::hspeed), 0))
        Set(self, var::hspeed, Real(self, var::hspeed) * -0.5);
    if (Greater(Real(self, var::x), w - m.mx) && Greater(Real(self, var::hspeed), 0))
        Set(self, var::hspeed, Real(self, var::hspeed) * -0.5);
    if (Less(Real(self, var::y), m.my) && Less(Real(self, var::vspeed), 0))
        Set(self, var::vspeed, Real(self, var::vspeed) * -0.5);
    if (Greater(Real(self, var::y), h - m.my) && Greater(Real(self, var::vspeed), 0))
        Set(self, var::vspeed, Real(self, var::vspeed) * -0.5);
}

// A pull towards the ship off by up to spread degrees, of 0.4 to 0.6, the speed held within limit.
void DriftAfterPlayer(CInstance* self, CInstance* other, double spread, double limit) {
    const double aim = Aim(self, other, GetTarget(obj_player, var::x).Real(), GetTarget(obj_player, var::y).Real());
    Call(self, other, fn::motion_add,
         {aim + RandomRange(self, other, -spread, spread), RandomRange(self, other, 0.4, 0.6)});
    Set(self, var::speed, std::clamp(Real(self, var::speed), -limit, limit));
}

}  // namespace

// 100: falls at the set-up's vspeed until below row 128, then circles the ship for good, easing 1/32 of the
// way a step to a point that runs about it at 1.5 degrees a step; the radius swings about 192 from the first
// step on; and while no homing shot is in the room, one is launched with a chance of 1 in 1000 a step.
void CircleThePlayer(CInstance* self, CInstance* other, int32_t) {
    if (Greater(Real(self, var::y), 128) && Equal(Real(self, var::rotate), 0)) {
        Set(self, var::rotate, 1);
        Set(self, var::vspeed, 0);
    }
    if (Index(Real(self, var::rotate)) > 0 && Exists(self, other, obj_player)) {
        const double dist = Real(self, var::dist), dir = Real(self, var::dir);
        Add(self, var::x,
            (GetTarget(obj_player, var::x).Real() + LengthdirX(self, other, dist, dir) - Real(self, var::x)) * 0.03125);
        Add(self, var::y,
            (GetTarget(obj_player, var::y).Real() + LengthdirY(self, other, dist, dir) - Real(self, var::y)) * 0.03125);
        Add(self, var::dir, 1.5);
    }
    Add(self, var::dist_spd, Greater(Real(self, var::dist), 192) ? -0.2 : 0.2);
    Add(self, var::dist, Real(self, var::dist_spd));
    if (!Exists(self, other, obj_weapon_follow) && Less(CallValue(self, other, fn::random, {1000}).Real(), 1)) {
        InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_weapon_follow);
    }
}

// 104 (the middle of its start row, at most 7), 105 (the middle of its start column, 7) and 157 (the room's
// middle, 10): a pull of 0.25 a step towards the point, like a body under a spring without loss.
void SteerToPoint(CInstance* self, CInstance* other, int32_t pattern) {
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    double px = w * 0.5, py = h * 0.5, s = 10;
    if (pattern == 104) {
        py = Real(self, var::ystart);
        s = 7;
    } else if (pattern == 105) {
        px = Real(self, var::xstart);
        s = 7;
    }
    Call(self, other, fn::motion_add, {Aim(self, other, px, py), 0.25});
    Set(self, var::speed, std::min(Real(self, var::speed), s));
}

// 142: drifts after the ship, turned by the walls.
void DriftBouncing(CInstance* self, CInstance* other, int32_t) {
    if (Exists(self, other, obj_player)) {
        DriftAfterPlayer(self, other, 5, 12);
        Set(self, var::image_angle, Real(self, var::direction) + 90);
    }
    TurnAtWalls(self);
}

// 144: on the ring about the first obj_enemy_47 (36 degrees apart by number) from the previous step's dir and
// dist, then the clocks advance; once no obj_enemy_47 is left it drifts after the ship like 142, spinning at
// its own rate, and takes its ring place again as soon as one exists.
void RingAboutEnemy47(CInstance* self, CInstance* other, int32_t) {
    if (Exists(self, other, obj_enemy_47)) {
        const double angle = Real(self, var::number) * 36 + Real(self, var::dir);
        const double dist = Real(self, var::dist);
        Set(self, var::x, GetTarget(obj_enemy_47, var::x).Real() + LengthdirX(self, other, dist, angle));
        Set(self, var::y, GetTarget(obj_enemy_47, var::y).Real() + LengthdirY(self, other, dist, angle));
        Set(self, var::timer, std::fmod(Real(self, var::timer) + 1, 360));
        Set(self, var::dist_timer, std::fmod(Real(self, var::dist_timer) + 1, 360));
        Set(self, var::spd, SinDeg(self, other, Real(self, var::timer)) * 3);
        Add(self, var::dir, Real(self, var::spd));
        Set(self, var::dist, CosDeg(self, other, Real(self, var::dist_timer)) * 16 + 128);
        return;
    }
    if (Exists(self, other, obj_player)) {
        DriftAfterPlayer(self, other, 70, 8);
        Add(self, var::image_angle, (Real(self, var::number) + 0.5) * 2);
    }
    TurnAtWalls(self);
}

// 141 (3 a step on each axis) and 147 (4): sent back whenever beyond a wall, then moved.
void BounceInRoom(CInstance* self, CInstance*, int32_t pattern) {
    const double v = pattern == 141 ? 3 : 4;
    const Margins m = MarginsOf(self);
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    if (Less(Real(self, var::x), m.mx)) Set(self, var::xspd, v);
    if (Greater(Real(self, var::x), w - m.mx)) Set(self, var::xspd, -v);
    if (Less(Real(self, var::y), m.my)) Set(self, var::yspd, v);
    if (Greater(Real(self, var::y), h - m.my)) Set(self, var::yspd, -v);
    Add(self, var::x, Real(self, var::xspd));
    Add(self, var::y, Real(self, var::yspd));
}

// 160: a spring value swings between 2 and about -1.6; each obj_enemy_60 keeps its angle on a ring about the
// room's middle spaced by the number of them alive, the ring breathing with the spring, and eases 1/8 of the
// way a step onto its place.
void RingFormation(CInstance* self, CInstance* other, int32_t) {
    Add(self, var::acc, Greater(Real(self, var::spd), 0) ? -0.1 : 0.1);
    Add(self, var::spd, Real(self, var::acc));
    const double count = CallValue(self, other, fn::instance_number, {obj_enemy_60}).Real();
    const double a = Real(self, var::number) * (360 / count);
    const double r = Real(self, var::spd) * 16 + 128;
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    Add(self, var::x, (w * 0.5 + LengthdirX(self, other, r, a) - Real(self, var::x)) * 0.125);
    Add(self, var::y, (h * 0.5 + LengthdirY(self, other, r, a) - Real(self, var::y)) * 0.125);
}

}  // namespace nebula::movement
