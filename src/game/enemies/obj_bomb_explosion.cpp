// obj_bomb_explosion, a bomb that grows from nothing on a one-second fuse and falls: the fuse breaks it into
// a ring of 12 shots that cannot be shot down, the ship into a ring of 24. Below the room it goes without a
// ring, as obj_bomb does (through its Outside Room event, or its step after leaving through a side edge).
#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(alarm);

using namespace nebula;

namespace {

constexpr double kFuse = 60;  // steps: one second at 60 steps a second

// The blast and its ring of n, and the bomb is gone.
void Explode(CInstance* self, CInstance* other, int ring) {
    enemies::Blast(self, other, 32);
    enemies::Ring(self, other, ring);
    Call(self, other, fn::instance_destroy);
}

}  // namespace

void qsl_Object_obj_bomb_explosion_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::gravity, 0.25);
    Set(self, var::friction, 0.05);
    Set(self, var::atk, CallValue(self, other, fn::random_range, {20, 30}));
    frame.line = 4;
    Set(self, var::image_xscale, 0.01);
    Set(self, var::image_yscale, 0.01);
    Set(self, var::image_speed, 4 / Get(self, var::room_speed).Real());
    frame.line = 7;
    Set(self, var::alarm, 0, kFuse);
}

// The fuse.
void qsl_Object_obj_bomb_explosion_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Explode(self, other, 12);
}

void qsl_Object_obj_bomb_explosion_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_angle, Get(self, var::direction));
    frame.line = 2;
    // Towards full size, a twelfth of the gap a step (about 0.995 when the fuse ends).
    Set(self, var::image_xscale, Get(self, var::image_xscale).Real() + (1 - Get(self, var::image_xscale).Real()) / 12);
    Set(self, var::image_yscale, Get(self, var::image_yscale).Real() + (1 - Get(self, var::image_yscale).Real()) / 12);
    frame.line = 4;
    enemies::Smoke(self, other);
    frame.line = 9;
    enemies::DestroyWhenGoneBelow(self, other);
}

void qsl_Object_obj_bomb_explosion_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Explode(self, other, 24);
}

void qsl_Object_obj_bomb_explosion_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::DestroyBelow(self, other);
}

void qsl_Object_obj_bomb_explosion_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_draw_self_blend);
}
