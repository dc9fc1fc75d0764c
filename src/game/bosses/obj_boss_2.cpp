// obj_boss_2, the head of the snake that is the boss of level 10: it comes down the centre line at 4 pixels
// a step, drawn as a dot, and joins the figure-of-eight loop (pattern 10) once past row 128, its eight
// segments (obj_boss_2_segment) following on the same loop 16 steps apart. While any segment exists it
// refuses every hit with a blue flash; then it takes damage and rages, in four bands of its hit points,
// redder, faster, larger and harder-hitting. Its volleys of obj_boss_2_weapon come whether or not a ship is
// there, a shot every third step, with pauses that shorten as it is hurt. It drops a quintuple shot 300
// steps after its creation and every 900 after that, with a double attack one time in three while it has
// 2000 hit points or more. Its Create does not run the parent's; it draws itself at scale.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(movement);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(timer2);
NEBULA_VARIABLE(blue);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}

// One rage band: the tint's hue, the loop's speed and the size the head grows towards.
struct Band {
    double hue, spd, scale;
};
}  // namespace

void qsl_Object_obj_boss_2_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, 4 / Real(self, var::room_speed));
    frame.line = 2;
    Set(self, var::ready, 0);
    frame.line = 3;
    Set(self, var::alarm, 0, 1);
    frame.line = 4;
    Set(self, var::start, 0);
    Set(self, var::movement, 0);
    frame.line = 6;
    Set(self, var::timer, 0);
    Set(self, var::timer2, 0);
    frame.line = 8;
    Set(self, var::blue, 0);
    frame.line = 9;
    Set(self, var::alarm, 1, 300);
}

// The set-up, one step after creation, once the stage has given scale (2 on level 10: 4500 hit points).
void qsl_Object_obj_boss_2_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {2250, 12, 7, 0});  // rof 0: the shared firing stays off
}

// The pickups: a quintuple shot for 10 seconds at the head, and one time in three, while the head still has
// 2000 hit points, a double attack for 5 seconds just above it. The chance is drawn every time.
void qsl_Object_obj_boss_2_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double quintuple =
        InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_powerup_quintuple_shot);
    With(self, other, quintuple, [](CInstance* self, CInstance*) {
        Set(self, var::time, 10);
        Set(self, var::infinite_powerup, 0);
    });
    frame.line = 6;
    const double chance = CallValue(self, other, fn::random, {3}).Real();
    if (Less(chance, 1) && GreaterOrEqual(Real(self, var::hp), 2000)) {
        frame.line = 7;
        const double doubled =
            InstanceCreate(self, other, Real(self, var::x), Real(self, var::y) - 48, obj_powerup_double_attack);
        With(self, other, doubled, [](CInstance* self, CInstance*) {
            Set(self, var::time, 5);
            Set(self, var::infinite_powerup, 0);
        });
    }
    frame.line = 13;
    Set(self, var::alarm, 1, 900);
}

void qsl_Object_obj_boss_2_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The entry: down the centre line as a dot until past row 128; the loop starts in the next step, so the
    // head, like each segment, sets off from row 132.
    if (LessOrEqual(Real(self, var::start), 0.5)) {
        Set(self, var::y, Real(self, var::y) + 4);
        if (Greater(Real(self, var::y), 128)) Set(self, var::start, 1);
        Set(self, var::scale, 0.01);
    } else {
        frame.line = 7;
        if (Equal(Real(self, var::movement), 0)) {
            Call(self, other, fn::scr_enemy_movement_set, {10});
            Set(self, var::movement, 1);
        }
        frame.line = 11;
        Call(self, other, fn::scr_enemy_step, {noone});
        Call(self, other, fn::scr_enemy_movement_step);
        frame.line = 13;
        // Back to its size only while the body is there; once alone the rage sets its growth.
        if (Exists(self, other, obj_boss_2_segment)) {
            Set(self, var::scale, Real(self, var::scale) + (2 - Real(self, var::scale)) * 0.125);
        }
    }
    frame.line = 16;
    // The rage: the first band that holds, the bounds strict, so that exactly at a bound the head is in the
    // band above. Untouched, it keeps what it has (its image_xscale stays the set-up's).
    const double hp = Real(self, var::hp), tothp = Real(self, var::tothp);
    Band band{};
    bool raging = true;
    if (Less(hp, tothp * 0.25)) {
        band = {8, 8, 5};
    } else if (Less(hp, tothp * 0.5)) {
        band = {16, 6, 4};
    } else if (Less(hp, tothp / 1.33333333333333)) {
        band = {24, 4, 3};
    } else if (Less(hp, tothp)) {
        band = {32, 4, 2};
    } else {
        raging = false;
    }
    if (raging) {
        frame.line = 17;
        Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {band.hue, 255, 255}));
        Set(self, var::spd, band.spd);
        Set(self, var::scale, Real(self, var::scale) + (band.scale - Real(self, var::scale)) * 0.0625);
        frame.line = 40;
        Set(self, var::atk, std::fabs(Real(self, var::scale)) * 12);
        Set(self, var::image_xscale, Get(self, var::scale));
        Set(self, var::image_yscale, Get(self, var::scale));
    }
    frame.line = 44;
    // The volleys: a pause of hp / 10 + 30 on the clock, then 90 more with a shot every third step.
    Set(self, var::timer, Real(self, var::timer) + 0.8);
    frame.line = 45;
    if (Greater(Real(self, var::timer), Real(self, var::hp) / 10 + 30)) {
        Set(self, var::timer2, Real(self, var::timer2) + 1);
        if (Greater(Real(self, var::timer2), 2)) {
            InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_2_weapon);
            Set(self, var::timer2, 0);
        }
        Set(self, var::sprite_index, spr_boss_2_fire);
    } else {
        Set(self, var::sprite_index, spr_boss_2_normal);
    }
    frame.line = 55;
    if (Greater(Real(self, var::timer), Real(self, var::hp) / 10 + 90 + 30)) Set(self, var::timer, 0);
    frame.line = 57;
    Set(self, var::blue, Real(self, var::blue) - Real(self, var::blue) * 0.125);
}

// A bullet (other) on the head: it hurts once the head is on its loop and the last segment is gone;
// otherwise the head flashes blue and leaves the bullet to its own rule.
void qsl_Object_obj_boss_2_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Greater(std::trunc(Real(self, var::start)), 0) && !Exists(self, other, obj_boss_2_segment)) {
        Call(self, other, fn::scr_enemy_hit);
    } else {
        frame.line = 3;
        Set(self, var::blue, 1);
    }
}

// At scale in both directions (not at image_xscale), and the flash over it in blue while it shows.
void qsl_Object_obj_boss_2_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
    frame.line = 2;
    if (Greater(Real(self, var::blue), 0.025)) {
        DrawAtScale(self, other, CallValue(self, other, fn::make_colour_hsv, {144, 255, 255}), Get(self, var::blue));
    }
}
