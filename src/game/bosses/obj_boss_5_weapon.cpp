// obj_boss_5_weapon, the shot that boss 5's segments fire away from the boss (the segment gives it speed and
// direction right after its Create): in a random colour at half its size, spinning its frames, turned at
// random, leaving a fire trail. A player's shot that hits it is absorbed, and destroys it one time in two.
// It bursts on the ship (whose own event takes the harm) and is gone once outside the room. Default drawing.
#include "game/NebulaCode.h"
#include "game/bosses/boss_shots.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);

using namespace nebula;

void qsl_Object_obj_boss_5_weapon_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, CallValue(self, other, fn::random_range, {3, 5}));
    frame.line = 2;
    Set(self, var::image_blend,
        CallValue(self, other, fn::make_colour_hsv, {CallValue(self, other, fn::random, {255}), 255, 255}));
    frame.line = 3;
    Set(self, var::image_speed, 0.75);
    frame.line = 4;
    Set(self, var::image_angle, CallValue(self, other, fn::random, {360}));
    frame.line = 5;
    Set(self, var::image_xscale, 0.5);
    Set(self, var::image_yscale, 0.5);
}

void qsl_Object_obj_boss_5_weapon_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_create, {0});
}

void qsl_Object_obj_boss_5_weapon_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    bosses::AbsorbPlayerShot(self, other);
    frame.line = 12;
    if (Less(CallValue(self, other, fn::random, {2}).Real(), 1)) Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_boss_5_weapon_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::Particles(self, other, 15);
    frame.line = 3;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_boss_5_weapon_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}
