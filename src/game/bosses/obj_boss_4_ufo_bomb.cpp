// obj_boss_4_ufo_bomb, the saucer bomb that boss 4's monsters fire (they set nothing on it): in a random
// colour at 2.5 times its size, it sets off 20 degrees to one side of the line to the ship (to the middle of
// the bottom edge when there is no ship) and weaves about that line at 15 pixels a step, its heading pulled
// back towards the line by 1.2 degrees a step per step, leaving a fire trail. It does not follow the ship
// after its Create. It absorbs the player's shots and flies on, bursts on the ship (whose own event takes
// the harm) and is gone once outside the room.
#include "game/NebulaCode.h"
#include "game/bosses/boss_shots.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(draw_self);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(target_x);
NEBULA_VARIABLE(target_y);
NEBULA_VARIABLE(dir_point);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dir_add);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
}  // namespace

void qsl_Object_obj_boss_4_ufo_bomb_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, CallValue(self, other, fn::random_range, {2, 5}));
    frame.line = 2;
    Set(self, var::image_blend,
        CallValue(self, other, fn::make_colour_hsv, {CallValue(self, other, fn::random, {255}), 255, 255}));
    frame.line = 3;
    Set(self, var::image_speed, 0.2);
    frame.line = 4;
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) {
        Set(self, var::target_x, GetTarget(obj_player, var::x));
        Set(self, var::target_y, GetTarget(obj_player, var::y));
    } else {
        Set(self, var::target_x, Real(self, var::room_width) * 0.5);
        Set(self, var::target_y, Get(self, var::room_height));
    }
    frame.line = 11;
    Set(self, var::dir_point,
        CallValue(self, other, fn::point_direction,
                  {Get(self, var::x), Get(self, var::y), Get(self, var::target_x), Get(self, var::target_y)}));
    frame.line = 12;
    Set(self, var::dir, Real(self, var::dir_point) + CallValue(self, other, fn::choose, {-20, 20}).Real());
    frame.line = 13;
    Set(self, var::dir_add, 0);
    frame.line = 14;
    Set(self, var::direction, Get(self, var::dir));
    frame.line = 15;
    Set(self, var::speed, 15);
    frame.line = 16;
    Set(self, var::image_xscale, 2.5);
    Set(self, var::image_yscale, 2.5);
}

void qsl_Object_obj_boss_4_ufo_bomb_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double turn = Greater(Real(self, var::dir), Real(self, var::dir_point)) ? -1.2 : 1.2;
    Set(self, var::dir_add, Real(self, var::dir_add) + turn);
    frame.line = 5;
    Set(self, var::dir, Real(self, var::dir) + Real(self, var::dir_add));
    frame.line = 6;
    Set(self, var::direction, Get(self, var::dir));
    frame.line = 7;
    Set(self, var::image_angle, Get(self, var::direction));
    frame.line = 8;
    Call(self, other, fn::scr_particle_create, {0});
}

void qsl_Object_obj_boss_4_ufo_bomb_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    bosses::AbsorbPlayerShot(self, other);
}

void qsl_Object_obj_boss_4_ufo_bomb_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::Particles(self, other, 45);
    frame.line = 3;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_boss_4_ufo_bomb_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_boss_4_ufo_bomb_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_self);
}
