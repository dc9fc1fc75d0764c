// obj_weapon_follow, the homing shot that pattern 100 launches (at most one in the room): it spins and cycles
// its colour, closes 1/32 of the way a step to the point where the ship was at its launch (its own position
// without a ship), and bursts after 90 steps, on the ship, or when a player's bullet shoots it down. Every
// ending runs its Destroy burst. The damage to the ship is the ship's own collision with enemy weapons.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(x_point);
NEBULA_VARIABLE(y_point);
NEBULA_VARIABLE(alarm);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
}  // namespace

void qsl_Object_obj_weapon_follow_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, CallValue(self, other, fn::random_range, {8, 10}));
    Set(self, var::hue, CallValue(self, other, fn::random, {256}));
    Set(self, var::image_speed, 0.2);
    Set(self, var::image_angle, CallValue(self, other, fn::random, {360}));
    frame.line = 5;
    // The target is fixed at launch.
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) {
        Set(self, var::x_point, GetTarget(obj_player, var::x));
        Set(self, var::y_point, GetTarget(obj_player, var::y));
    } else {
        Set(self, var::x_point, Get(self, var::x));
        Set(self, var::y_point, Get(self, var::y));
    }
    frame.line = 12;
    Set(self, var::alarm, 0, 90);
}

void qsl_Object_obj_weapon_follow_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {2});
    frame.line = 2;
    Call(self, other, fn::scr_particle_create, {3});
    frame.line = 3;
    enemies::Particles(self, other, 16);
}

// Its lifetime.
void qsl_Object_obj_weapon_follow_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_weapon_follow_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_angle, Real(self, var::image_angle) + 3.6);  // a turn every 100 steps
    Set(self, var::hue, Real(self, var::hue) + 1);
    frame.line = 3;
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 4;
    Set(self, var::x, Real(self, var::x) + (Real(self, var::x_point) - Real(self, var::x)) / 32);
    Set(self, var::y, Real(self, var::y) + (Real(self, var::y_point) - Real(self, var::y)) / 32);
}

// Shot down: other is the bullet, which takes the shot's colour, showers 15 to 24 particles of it and is
// used up; then the shot goes, with its own burst.
void qsl_Object_obj_weapon_follow_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {3});
    frame.line = 2;
    With(self, other, TARGET_OTHER, [](CInstance* self, CInstance* other) {
        Set(self, var::image_blend, Get(other, var::image_blend));
        const double n = std::floor(CallValue(self, other, fn::random_range, {15, 25}).Real());
        for (double i = 0; i < n; ++i) {
            const double particle = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_particle);
            With(self, other, particle,
                 [](CInstance* self, CInstance* other) { Set(self, var::image_blend, Get(other, var::image_blend)); });
        }
        Call(self, other, fn::instance_destroy);
    });
    frame.line = 12;
    Call(self, other, fn::instance_destroy);
}

// On the ship: spent (the ship's own collision deals the damage).
void qsl_Object_obj_weapon_follow_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}
