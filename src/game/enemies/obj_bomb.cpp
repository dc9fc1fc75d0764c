// obj_bomb, a bomb that fades in and falls under gravity, drifting towards the side its creator aimed it at,
// and bursts on the ship. It goes when it is wholly outside the room below its bottom edge: through the
// engine's Outside Room event when it leaves through the bottom, and through its own step when it left
// through a side edge first (the event runs only on the crossing, while y was still inside the room, so
// without the step such a bomb would fall on outside the room until the room ends).
#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(direction);

using namespace nebula;

void qsl_Object_obj_bomb_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::gravity, 0.25);  // along the default gravity_direction, 270: down
    Set(self, var::friction, 0.05);
    Set(self, var::atk, CallValue(self, other, fn::random_range, {20, 30}));
    Set(self, var::image_speed, 4 / Get(self, var::room_speed).Real());
    Set(self, var::image_alpha, 0);
}

void qsl_Object_obj_bomb_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double alpha = Get(self, var::image_alpha).Real();
    Set(self, var::image_alpha, alpha + (1 - alpha) * 0.25);  // 0.25, 0.4375, 0.578 ...
    frame.line = 2;
    Set(self, var::image_angle, Get(self, var::direction));
    frame.line = 3;
    enemies::Smoke(self, other);
    frame.line = 8;
    enemies::DestroyWhenGoneBelow(self, other);
}

void qsl_Object_obj_bomb_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::Blast(self, other, 32);
    frame.line = 5;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_bomb_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::DestroyBelow(self, other);
}

void qsl_Object_obj_bomb_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_draw_self_blend);
}
