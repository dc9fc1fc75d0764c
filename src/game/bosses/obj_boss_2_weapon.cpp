// obj_boss_2_weapon, the shot of boss 2's head: red, at 12 pixels a step in a straight line towards where the
// ship was when it was fired (the head sets nothing on it). With no ship in the room it is gone at once,
// after its sound. It absorbs the player's shots and flies on, bursts on the ship (whose own event takes
// the harm) and is gone once outside the room.
#include "game/NebulaCode.h"
#include "game/bosses/boss_shots.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(draw_self);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_speed);

using namespace nebula;

void qsl_Object_obj_boss_2_weapon_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {6});
    frame.line = 2;
    Set(self, var::atk, CallValue(self, other, fn::random_range, {1.5, 3}));
    frame.line = 3;
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {8, 255, 255}));
    frame.line = 4;
    Set(self, var::image_speed, 0.2);
    frame.line = 5;
    Set(self, var::speed, 12);
    frame.line = 6;
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) {
        Set(self, var::direction,
            CallValue(
                self, other, fn::point_direction,
                {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)}));
    } else {
        frame.line = 8;
        Call(self, other, fn::instance_destroy);
    }
}

void qsl_Object_obj_boss_2_weapon_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    bosses::AbsorbPlayerShot(self, other);
}

void qsl_Object_obj_boss_2_weapon_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::Particles(self, other, 15);
    frame.line = 3;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_boss_2_weapon_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_boss_2_weapon_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_self);
}
