// obj_boss_7_projectile, a shot that turns and speeds up without limit: each step it turns by half its
// turn_dir (degrees) and gains 0.1 of speed, pointing where it flies, so one from a grenade's ring (speed 2,
// turn_dir +-2) flies at 2 + 0.1 t after t steps and turns a degree a step. Its creator gives it direction,
// speed, turn_dir and colour after its Create. It bursts on the ship and is gone once outside the room.
// Default drawing.
#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(turn_dir);
NEBULA_VARIABLE(image_angle);

using namespace nebula;

void qsl_Object_obj_boss_7_projectile_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::direction, 0);
    Set(self, var::speed, 0);
    Set(self, var::atk, 8);
}

void qsl_Object_obj_boss_7_projectile_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::direction, Get(self, var::direction).Real() + Get(self, var::turn_dir).Real() * 0.5);
    Set(self, var::speed, Get(self, var::speed).Real() + 0.1);
    Set(self, var::image_angle, Get(self, var::direction));
}

// Spent on the ship (whose own event has taken the damage), without a sound.
void qsl_Object_obj_boss_7_projectile_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::Particles(self, other, 15);
    frame.line = 3;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_boss_7_projectile_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}
