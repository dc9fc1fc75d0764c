// obj_boss_7_grenade, boss 7's ticking grenade: it slides from its throw, bouncing off the room's edges and
// losing 0.05 of speed a step; every half second it fires a ring of six standard shots, each ring turned 2
// degrees on from the last; its animation starts still and quickens by 0.001 a step, and 50 steps after it
// reaches 0.1 the grenade explodes, unless its creator set the moment itself (alarm 0 before its first
// step). Touching the ship sets it off at once. The explosion is sound 2, a beam burst in a random colour and
// a ring of 8 to 12 projectiles that all turn one way. Its creator gives it direction and speed (a throw),
// or alarm 0 and alpha (the bosses' death), right after its Create. Default drawing.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(floor);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(irandom_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(shoot_dir);
NEBULA_VARIABLE(turn_dir);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
}  // namespace

void qsl_Object_obj_boss_7_grenade_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, 0);
    frame.line = 2;
    Set(self, var::scale, 2);
    Set(self, var::image_xscale, Get(self, var::scale));
    Set(self, var::image_yscale, Get(self, var::scale));
    frame.line = 5;
    Set(self, var::atk, 15);
    frame.line = 6;
    // A whole number of degrees, 0 to 359: the base of the first ring, less its 2.
    Set(self, var::shoot_dir, CallValue(self, other, fn::floor, {CallValue(self, other, fn::random, {360})}));
    frame.line = 7;
    Set(self, var::alarm, 1, 5);
}

// The bounces look at the position only: a grenade still beyond an edge a step after it bounced bounces back
// again, and one lying still changes nothing by negating a speed of 0. The last slowing may leave the speed a
// hair below 0, where it stays.
void qsl_Object_obj_boss_7_grenade_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double halfWidth = Real(self, var::sprite_width) * 0.5;
    if (Less(Real(self, var::x) - halfWidth, 0) || Greater(Real(self, var::x), Real(self, var::room_width) - halfWidth))
        Set(self, var::hspeed, -Real(self, var::hspeed));
    frame.line = 3;
    const double halfHeight = Real(self, var::sprite_height) * 0.5;
    if (Less(Real(self, var::y) - halfHeight, 0) ||
        Greater(Real(self, var::y), Real(self, var::room_height) - halfHeight))
        Set(self, var::vspeed, -Real(self, var::vspeed));
    frame.line = 5;
    if (Greater(Real(self, var::speed), 0)) Set(self, var::speed, Real(self, var::speed) - 0.05);
    frame.line = 7;
    // The ticking: the fuse is lit once, when the animation has reached full speed, unless already running.
    if (Less(Real(self, var::image_speed), 0.1)) {
        Set(self, var::image_speed, Real(self, var::image_speed) + 0.001);
    } else if (Equal(Get(self, var::alarm, 0).Real(), -1)) {
        Set(self, var::alarm, 0, 50);
    }
}

// The fuse's end.
void qsl_Object_obj_boss_7_grenade_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

// A ring of six standard shots, 60 degrees apart, flying straight at 12 (the shot's friction stays); the
// ring turns 2 degrees on each time.
void qsl_Object_obj_boss_7_grenade_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::shoot_dir, std::fmod(Real(self, var::shoot_dir) + 2, 360));
    frame.line = 2;
    for (double i = 0; Less(i, 6); ++i) {
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
        With(self, other, shot, [i](CInstance* self, CInstance* other) {
            Set(self, var::direction, i * 360 / 6 + Real(other, var::shoot_dir));
            Set(self, var::gravity, 0);
            Set(self, var::speed, 12);
        });
    }
    frame.line = 10;
    Set(self, var::alarm, 1, Real(self, var::room_speed) * 0.5);
}

// The explosion, however the grenade ends: the burst takes the colour chosen here, and so do the projectiles.
void qsl_Object_obj_boss_7_grenade_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {2});
    frame.line = 2;
    Set(self, var::image_blend,
        CallValue(self, other, fn::make_colour_hsv, {CallValue(self, other, fn::random, {255}), 255, 255}));
    frame.line = 3;
    Call(self, other, fn::scr_particle_create, {3});
    frame.line = 4;
    const double turn = CallValue(self, other, fn::choose, {-2, 2}).Real();
    const double n = CallValue(self, other, fn::irandom_range, {8, 12}).Real();
    frame.line = 6;
    for (double i = 0; Less(i, n); ++i) {
        const double projectile =
            InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_7_projectile);
        With(self, other, projectile, [i, n, turn](CInstance* self, CInstance* other) {
            Set(self, var::direction, i * 360 / n);
            Set(self, var::turn_dir, turn);
            Set(self, var::speed, 2);
            Set(self, var::image_blend, Get(other, var::image_blend));
        });
    }
}

// On the ship (whose own event has taken the damage first): the explosion there and then.
void qsl_Object_obj_boss_7_grenade_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}
