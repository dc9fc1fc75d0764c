// obj_enemy_18_weapon, a fast shot that cannot be shot down: a player's bullet that touches it bursts in the
// shot's colour and is gone, and the shot flies on, counted in no statistic. Its creator gives it a sprite
// and usually a direction after its Create.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(draw_self);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

using namespace nebula;

void qsl_Object_obj_enemy_18_weapon_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, CallValue(self, other, fn::random_range, {1, 3.5}));
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {20, 255, 255}));  // orange
    Set(self, var::image_speed, 0.2);
    Set(self, var::speed, 12);
}

// other is the bullet: it takes the shot's colour, bursts into 15 to 24 particles of it and is destroyed.
void qsl_Object_obj_enemy_18_weapon_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {3});
    frame.line = 2;
    With(self, other, TARGET_OTHER, [](CInstance* self, CInstance* other) {
        Set(self, var::image_blend, Get(other, var::image_blend));
        const double n = std::floor(CallValue(self, other, fn::random_range, {15, 25}).Real());
        for (double i = 0; i < n; ++i) {
            const double particle =
                InstanceCreate(self, other, Get(self, var::x).Real(), Get(self, var::y).Real(), obj_particle);
            With(self, other, particle,
                 [](CInstance* self, CInstance* other) { Set(self, var::image_blend, Get(other, var::image_blend)); });
        }
        Call(self, other, fn::instance_destroy);
    });
}

// The shot is spent on the ship, without a sound.
void qsl_Object_obj_enemy_18_weapon_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::Particles(self, other, 15);
    frame.line = 3;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_enemy_18_weapon_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_enemy_18_weapon_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_self);
}
