// The enemy types whose Step replaces the parent's: obj_enemy_20 flies its path faster and fires only while
// heading down; obj_enemy_25 and obj_enemy_28 glide down to their hovering height and sway about their
// creation column, their sprites rocking like a pendulum; obj_enemy_29 falls at spd and comes back from the
// top after leaving the room. Each runs scr_enemy_step once a step for its death, colour and shots.
// direction, image_angle, x and y are the engine's single-precision built-ins. Main thread only.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(event_inherited);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_moveback);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(y_to);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(angle_speed);
NEBULA_VARIABLE(x_speed);
NEBULA_VARIABLE(spd);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// The parent's Create, then the hovering height below the creation row and the pendulum's start.
void CreateSwayer(StackTraceFrame& frame, CInstance* self, CInstance* other, double drop, double angle) {
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    Set(self, var::y_to, Real(self, var::y) + drop);
    Set(self, var::image_angle, angle);
    Set(self, var::angle_speed, 0);
    Set(self, var::x_speed, 8);
}

// The shared step with its shot, the pendulum about angle 0, the glide to y_to, and the sway about xstart.
void StepSwayer(StackTraceFrame& frame, CInstance* self, CInstance* other, double shot) {
    frame.line = 1;
    Call(self, other, fn::scr_enemy_step, {shot});
    frame.line = 2;
    const double turn = Real(self, var::angle_speed) + (Less(Real(self, var::image_angle), 0) ? 0.02 : -0.02);
    Set(self, var::angle_speed, turn);
    Set(self, var::image_angle, Real(self, var::image_angle) + turn);
    frame.line = 4;
    const double y = Real(self, var::y);
    Set(self, var::y, y + (Real(self, var::y_to) - y) / 24);
    frame.line = 5;
    const double pull = Less(Real(self, var::x), Real(self, var::xstart)) ? 0.2 : -0.2;
    Set(self, var::x_speed, Real(self, var::x_speed) + pull);
    Set(self, var::x, Real(self, var::x) + Real(self, var::x_speed));
}

}  // namespace

// Heading down is strictly between 180 and 360: straight left or right counts as not.
void qsl_Object_obj_enemy_20_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_movement_step);
    frame.line = 2;
    const double heading = Real(self, var::direction);
    if (Greater(heading, 180) && Less(heading, 360)) {
        Set(self, var::path_speed, 6);
        Call(self, other, fn::scr_enemy_step, {obj_enemyweapon_1});
    } else {
        frame.line = 5;
        Set(self, var::path_speed, 4);
        Call(self, other, fn::scr_enemy_step, {noone});
    }
}

void qsl_Object_obj_enemy_25_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateSwayer(frame, self, other, 192, 20);
}

void qsl_Object_obj_enemy_25_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepSwayer(frame, self, other, obj_bomb_explosion);
}

void qsl_Object_obj_enemy_28_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateSwayer(frame, self, other, 256, 10);
}

void qsl_Object_obj_enemy_28_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepSwayer(frame, self, other, obj_enemyweapon_1);
}

void qsl_Object_obj_enemy_29_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_step, {obj_enemyweapon_1});
    frame.line = 2;
    Call(self, other, fn::scr_enemy_moveback);
    frame.line = 3;
    Set(self, var::y, Real(self, var::y) + Real(self, var::spd));
}
