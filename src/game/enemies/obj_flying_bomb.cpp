// obj_flying_bomb, a short-lived bomb that homes in on the ship: its drawing scale starts at 1 and changes by
// add, which starts at 0.5 and drops by 0.05 before each use, so after n steps it is
// 1 + 0.5 n - 0.025 n (n + 1): it swells to 3.25 and shrinks, and bursts in its 21st step at the latest. It
// bursts at once when the ship is gone, and on touching it. Bullets that touch it are removed by their own
// event; leaving the room does nothing to it.
#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(motion_add);
NEBULA_FUNCTION(min);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(add);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

using namespace nebula;

namespace {

constexpr double kPull = 0.5;       // towards the ship, pixels per step per step
constexpr double kTopSpeed = 12;    // pixels per step
constexpr double kSmallest = 0.05;  // a drawing scale below this bursts

// The burst: a blast of n particles, and the bomb is gone (the step goes on).
void Burst(CInstance* self, CInstance* other, int n) {
    enemies::Blast(self, other, n);
    Call(self, other, fn::instance_destroy);
}

}  // namespace

void qsl_Object_obj_flying_bomb_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, CallValue(self, other, fn::random_range, {20, 30}));
    Set(self, var::image_speed, 2 / Get(self, var::room_speed).Real());
    Set(self, var::add, 0.5);
}

void qsl_Object_obj_flying_bomb_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::add, Get(self, var::add).Real() - 0.05);
    Set(self, var::image_xscale, Get(self, var::image_xscale).Real() + Get(self, var::add).Real());
    Set(self, var::image_yscale, Get(self, var::image_yscale).Real() + Get(self, var::add).Real());
    frame.line = 4;
    enemies::Smoke(self, other);
    frame.line = 9;
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) {
        const Value aim = CallValue(
            self, other, fn::point_direction,
            {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)});
        Call(self, other, fn::motion_add, {aim, kPull});
        Set(self, var::speed, CallValue(self, other, fn::min, {Get(self, var::speed), kTopSpeed}));
    } else {
        Burst(self, other, 48);  // its ship is gone
    }
    frame.line = 15;
    Set(self, var::image_angle, Get(self, var::direction));
    frame.line = 16;
    // Both bursts may happen in one step: the first does not end it.
    if (Less(Get(self, var::image_xscale).Real(), kSmallest)) Burst(self, other, 32);
}

void qsl_Object_obj_flying_bomb_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Burst(self, other, 32);
}

void qsl_Object_obj_flying_bomb_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_draw_self_blend);
}
