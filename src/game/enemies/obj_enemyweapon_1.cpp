// obj_enemyweapon_1, the standard glowing enemy shot: it falls and slows (except while boss 3 lives), spins,
// flickers in size, cycles its hue and leaves a trail; a player's bullet shoots it down, and it is spent on
// the ship or on leaving the room. Its creator gives it direction and speed after its Create and may
// override the motion values.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(turn);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(enemy_bullets_destroyed);

namespace {

using namespace nebula;

Value Random(CInstance* self, CInstance* other, double n) { return CallValue(self, other, fn::random, {n}); }
Value RandomRange(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b});
}

// The hit on a bullet or the ship: a sound, five particles, and the shot is gone.
void Spent(CInstance* self, CInstance* other) {
    Call(self, other, fn::scr_sound_play, {3});
    enemies::Particles(self, other, 5);
}

}  // namespace

void qsl_Object_obj_enemyweapon_1_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // While boss 3 lives its shots fly straight without slowing.
    if (!CallValue(self, other, fn::instance_exists, {obj_boss_3}).IsTrue()) {
        Set(self, var::gravity, 0.1);  // along the default gravity_direction, 270: down
        Set(self, var::friction, 0.05);
    }
    frame.line = 6;
    Set(self, var::atk, RandomRange(self, other, 3, 5));
    Set(self, var::image_angle, Random(self, other, 360));
    Set(self, var::hue, Random(self, other, 256));
    Set(self, var::scale, RandomRange(self, other, 1.5, 2.5));
    Set(self, var::turn, RandomRange(self, other, -8, 8));
}

void qsl_Object_obj_enemyweapon_1_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::hue, std::fmod(Get(self, var::hue).Real() + RandomRange(self, other, 1, 5).Real(), 256));
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 3;
    Set(self, var::scale, RandomRange(self, other, 1.5, 2.5));  // a new size every step: it flickers
    Set(self, var::image_xscale, Get(self, var::scale));
    Set(self, var::image_yscale, Get(self, var::scale));
    frame.line = 6;
    Call(self, other, fn::scr_particle_create, {0});
    frame.line = 7;
    Set(self, var::image_angle, Get(self, var::image_angle).Real() + Get(self, var::turn).Real());
}

// Shot down by a player's bullet (the bullet's own event removes it).
void qsl_Object_obj_enemyweapon_1_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Spent(self, other);
    frame.line = 4;
    SetGlobal(var::enemy_bullets_destroyed, GetGlobal(var::enemy_bullets_destroyed).Real() + 1);
    frame.line = 5;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_enemyweapon_1_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Spent(self, other);
    frame.line = 4;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_enemyweapon_1_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_enemyweapon_1_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_draw_self_blend);
}
