// obj_boss_1, the boss of level 5: one creature that sweeps from wall to wall near the top of the room (pattern
// 5), drops bombs through the shared firing, quickens in three phases as its hit points fall, and rams the
// ship when the ship passes below it, once it has waited hp + 60 steps since it last touched the ship. It
// drops a quintuple-shot pickup 600 steps after its creation and every 1200 steps after that. Its Create
// does not run the parent's; the parent's collision with the bullets and its drawing are inherited.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(make_colour_rgb);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(attacktimer);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
}  // namespace

void qsl_Object_obj_boss_1_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::ready, 0);
    frame.line = 2;
    Set(self, var::alarm, 0, 1);
    frame.line = 3;
    Set(self, var::alarm, 1, 600);
    frame.line = 4;
    Set(self, var::attacktimer, 0);
    frame.line = 5;
    Set(self, var::stage, 0);
}

// The set-up, one step after creation, once the creator has given scale.
void qsl_Object_obj_boss_1_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {200, 4, 3, 150});
    frame.line = 2;
    Call(self, other, fn::scr_enemy_movement_set, {5});
}

// The pickup: always the quintuple shot (a choice of one), for 10 seconds, not endless.
void qsl_Object_obj_boss_1_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double object = CallValue(self, other, fn::choose, {obj_powerup_quintuple_shot}).Real();
    const double drop = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), object);
    With(self, other, drop, [](CInstance* self, CInstance*) {
        Set(self, var::time, 10);
        Set(self, var::infinite_powerup, 0);
    });
    frame.line = 6;
    Set(self, var::alarm, 1, 1200);
}

void qsl_Object_obj_boss_1_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, (Real(self, var::stage) + 2) / Real(self, var::room_speed));
    frame.line = 2;
    // On top of the shared firing's one a step: the bombs come twice and three times as often.
    Set(self, var::timer, Real(self, var::timer) + Real(self, var::stage));
    frame.line = 3;
    Call(self, other, fn::scr_enemy_step, {obj_bomb});
    frame.line = 4;
    Call(self, other, fn::scr_enemy_movement_step);
    frame.line = 5;
    const double hp = Real(self, var::hp);
    if (Less(Real(self, var::attacktimer), hp + 60)) {
        Set(self, var::attacktimer, Real(self, var::attacktimer) + 1);
    } else {
        Set(self, var::attacktimer, hp + 60);
    }
    frame.line = 9;
    // The phase and its tint, in place of the hue colour the shared step gave; the bounds are strict.
    const double tothp = Real(self, var::tothp);
    if (Less(hp, tothp / 3)) {
        Set(self, var::stage, 2);
        Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {8, 255, 255}));
    } else if (Less(hp, tothp / 1.5)) {
        Set(self, var::stage, 1);
        Set(self, var::image_blend, CallValue(self, other, fn::make_colour_rgb, {255, 128, 255}));
    } else {
        Set(self, var::stage, 0);
        Set(self, var::image_blend, CallValue(self, other, fn::make_colour_rgb, {255, 255, 255}));
    }
    frame.line = 20;
    // The ram: the ship strictly within 80 pixels across (not scaled) and the wait over; else back to row 128.
    bool ram = false;
    if (Exists(self, other, obj_player)) {
        const double px = GetTarget(obj_player, var::x).Real(), x = Real(self, var::x);
        ram = Less(px, x + 80) && Greater(px, x - 80) &&
              GreaterOrEqual(Real(self, var::attacktimer), Real(self, var::hp) + 60);
    }
    const double y = Real(self, var::y);
    if (ram) {
        Call(self, other, fn::scr_particle_create, {6});
        Set(self, var::y, y + (GetTarget(obj_player, var::y).Real() + 32 - y) / 12);
    } else {
        Set(self, var::y, y + (128 - y) * 0.0625);
    }
}

// The touch of the ship (whose own event takes the harm): the wait for the next ram starts again.
void qsl_Object_obj_boss_1_Collision_89(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::attacktimer, 0);
}
