// obj_boss_4_ufo, the first wave of level 20: a saucer that fades in at the room's middle, takes the ship's
// power-up (at its creation and again at its set-up), and then swings on an arc above the ship turning its
// underside to it and dropping saucer bombs through the shared firing, until every 8 seconds of that it goes
// back to the middle and spins for 180 steps, spraying one shot a step from its underside. It drops a pickup
// every 15 seconds. Its Create does not run the parent's; the collision with the bullets and the drawing
// are the parent's, and the shared step gives it its colour and its death.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(round);
NEBULA_FUNCTION(sin);
NEBULA_FUNCTION(degtorad);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(rotate_timer);
NEBULA_VARIABLE(rotate_dir);
NEBULA_VARIABLE(rotate_turn);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(ypos);
NEBULA_VARIABLE(xfocus);
NEBULA_VARIABLE(yfocus);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dir_change);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dist_change);
NEBULA_VARIABLE(ang_to);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(timer);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool ShipExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue();
}
double Sin(CInstance* self, CInstance* other, double degrees) {
    return CallValue(self, other, fn::sin, {CallValue(self, other, fn::degtorad, {degrees})}).Real();
}
// The ship loses the power-up in hand, endless or not.
void TakePowerUp() {
    SetGlobal(var::powerup, 0);
    SetGlobal(var::poweruptime, 0);
    SetGlobal(var::infinite_powerup, 0);
}
// The direction from the saucer to the ship + 90; with no ship, the direction of no distance (0) + 90.
double AngleToShip(CInstance* self, CInstance* other) {
    double px = Real(self, var::x), py = Real(self, var::y);
    if (ShipExists(self, other)) {
        px = GetTarget(obj_player, var::x).Real();
        py = GetTarget(obj_player, var::y).Real();
    }
    return CallValue(self, other, fn::point_direction, {Get(self, var::x), Get(self, var::y), px, py}).Real() + 90;
}
}  // namespace

void qsl_Object_obj_boss_4_ufo_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    TakePowerUp();
    frame.line = 4;
    Set(self, var::image_alpha, 0);
    Set(self, var::ready, 0);
    Set(self, var::alarm, 0, 1);
    frame.line = 7;
    Set(self, var::rotate, 0);
    Set(self, var::rotate_timer, 0);
    Set(self, var::rotate_dir, 0);
    Set(self, var::rotate_turn, 1);
    Set(self, var::xfocus, Real(self, var::room_width) / 2);
    Set(self, var::dir_change, 0);
    Set(self, var::dist_change, 0);
    Set(self, var::ang_to, AngleToShip(self, other));
    frame.line = 15;
    Set(self, var::alarm, 1, Real(self, var::room_speed) * 8);
    Set(self, var::alarm, 2, Real(self, var::room_speed) * 15);
}

void qsl_Object_obj_boss_4_ufo_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {1150, 14, 8, 60});
    frame.line = 2;
    TakePowerUp();
}

// The start of a spin, each the other way from the one before (the first clockwise).
void qsl_Object_obj_boss_4_ufo_Alarm_1(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::rotate, 1);
    frame.line = 2;
    Set(self, var::rotate_turn, -Real(self, var::rotate_turn));
}

// A pickup every 15 seconds: a wave, triple or quintuple shot for 6 to 8 seconds, not endless.
void qsl_Object_obj_boss_4_ufo_Alarm_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double object = CallValue(self, other, fn::choose,
                                    {obj_powerup_wave, obj_powerup_triple_shot, obj_powerup_quintuple_shot})
                              .Real();
    const double drop = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), object);
    With(self, other, drop, [](CInstance* self, CInstance* other) {
        Set(self, var::time, CallValue(self, other, fn::choose, {6, 7, 8}));
        Set(self, var::infinite_powerup, 0);
    });
    frame.line = 6;
    Set(self, var::alarm, 2, Real(self, var::room_speed) * 15);
}

void qsl_Object_obj_boss_4_ufo_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Less(Real(self, var::image_alpha), 1)) {
        Set(self, var::image_alpha, Real(self, var::image_alpha) + 0.025);
    } else {
        Set(self, var::image_alpha, 1);
    }
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    frame.line = 5;
    if (Greater(Real(self, var::rotate), 0.5)) {
        // The spin: back to the middle, speeding up, holding, slowing down; a shot a step from the underside.
        // The shared step with no shot would still run its firing clock; the spin holds it where it stood.
        frame.line = 6;
        const Value timer = Get(self, var::timer);
        Call(self, other, fn::scr_enemy_step, {noone});
        Set(self, var::timer, timer);
        frame.line = 7;
        Set(self, var::xpos, w / 2);
        Set(self, var::ypos, h / 2);
        if (!Equal(Real(self, var::x), Real(self, var::xpos)))
            Set(self, var::x, Real(self, var::x) + (Real(self, var::xpos) - Real(self, var::x)) / 24);
        if (!Equal(Real(self, var::y), Real(self, var::ypos)))
            Set(self, var::y, Real(self, var::y) + (Real(self, var::ypos) - Real(self, var::y)) / 24);
        frame.line = 11;
        Set(self, var::rotate_timer, Real(self, var::rotate_timer) + 1);
        const double t = Real(self, var::rotate_timer), turn = Real(self, var::rotate_turn);
        if (Less(t, 60)) {
            Set(self, var::rotate_dir, Real(self, var::rotate_dir) + turn * 0.05);
        } else if (Greater(t, 120) && Less(t, 180)) {
            Set(self, var::rotate_dir, Real(self, var::rotate_dir) - turn * 0.05);
        } else if (GreaterOrEqual(t, 180)) {
            Set(self, var::rotate, 0);
            Set(self, var::rotate_timer, 0);
            Set(self, var::rotate_dir, 0);
            Set(self, var::alarm, 1, Real(self, var::room_speed) * 8);
        }
        frame.line = 20;
        Set(self, var::image_angle, Real(self, var::image_angle) + Real(self, var::rotate_dir));
        if (Greater(Real(self, var::image_angle), 360)) Set(self, var::image_angle, Real(self, var::image_angle) - 360);
        if (Less(Real(self, var::image_angle), -360)) Set(self, var::image_angle, Real(self, var::image_angle) + 360);
        frame.line = 23;
        Set(self, var::image_speed, 0.75);
        frame.line = 24;
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
        With(self, other, shot, [](CInstance* self, CInstance* other) {
            Set(self, var::direction, Real(other, var::image_angle) - 90);
            Set(self, var::speed, 16);
        });
        return;
    }
    // The orbit: an arc above a focus that follows the ship halfway, the underside turned to the ship.
    frame.line = 30;
    Call(self, other, fn::scr_enemy_step, {obj_boss_4_ufo_bomb});
    frame.line = 31;
    const bool ship = ShipExists(self, other);
    if (ship) Set(self, var::xfocus, w / 2 + (GetTarget(obj_player, var::x).Real() - w / 2) * 0.5);
    frame.line = 33;
    Set(self, var::yfocus, h * 2 / 3);
    frame.line = 34;
    Set(self, var::dir_change, std::fmod(Real(self, var::dir_change) + 5, 360));
    Set(self, var::dir, Sin(self, other, Real(self, var::dir_change)) * 60 + 90);
    frame.line = 36;
    double dist_add = 0;
    if (ship) dist_add = 4 * GetTarget(obj_player, var::y).Real() / h;
    frame.line = 38;
    Set(self, var::dist_change, std::fmod(Real(self, var::dist_change) + 5, 360));
    Set(self, var::dist, Sin(self, other, Real(self, var::dist_change)) * 32 + w * 0.25 + dist_add);
    frame.line = 40;
    Set(self, var::xpos, Real(self, var::xfocus) +
                             CallValue(self, other, fn::lengthdir_x, {Get(self, var::dist), Get(self, var::dir)}).Real());
    Set(self, var::ypos, Real(self, var::yfocus) +
                             CallValue(self, other, fn::lengthdir_y, {Get(self, var::dist), Get(self, var::dir)}).Real());
    frame.line = 42;
    if (!Equal(Real(self, var::x), Real(self, var::xpos)))
        Set(self, var::x, Real(self, var::x) + (Real(self, var::xpos) - Real(self, var::x)) / 16);
    if (!Equal(Real(self, var::y), Real(self, var::ypos)))
        Set(self, var::y, Real(self, var::y) + (Real(self, var::ypos) - Real(self, var::y)) / 16);
    frame.line = 46;
    if (ship) {
        Set(self, var::ang_to,
            CallValue(self, other, fn::round,
                      {CallValue(self, other, fn::point_direction,
                                 {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x),
                                  GetTarget(obj_player, var::y)})
                           .Real() +
                       90}));
    }
    frame.line = 48;
    Set(self, var::image_angle,
        Real(self, var::image_angle) +
            Sin(self, other, Real(self, var::ang_to) - Real(self, var::image_angle)) * 8);
    frame.line = 49;
    if (GreaterOrEqual(Real(self, var::ang_to), 360)) Set(self, var::ang_to, Real(self, var::ang_to) - 360);
    if (LessOrEqual(Real(self, var::ang_to), 0)) Set(self, var::ang_to, Real(self, var::ang_to) + 360);
    if (GreaterOrEqual(Real(self, var::image_angle), 360)) Set(self, var::image_angle, Real(self, var::image_angle) - 360);
    if (LessOrEqual(Real(self, var::image_angle), 0)) Set(self, var::image_angle, Real(self, var::image_angle) + 360);
    frame.line = 53;
    Set(self, var::image_speed, 0.5);
}
