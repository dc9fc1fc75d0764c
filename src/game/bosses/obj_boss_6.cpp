// obj_boss_6, the boss of level 30: a shielded body that two side cannons (obj_boss_6_cannon) keep shielded.
// While a cannon lives, hits only flash it white; it sways sideways, hovers at a third of the room's height
// and dives towards the bottom once every 420 steps. When both cannons are gone the shield drops: the ship
// gets a power-up, the boss drops bombs, and 180 steps later new cannons come and the shield rises (modes 0
// and 1; in mode 2 once more, then the shield stays down). Below 3000 hit points it follows the ship and
// throws homing bombs (mode 3); below 1000 it chases the ship and stops to fire turning rings (mode 4). Its
// death splits it into two halves (obj_boss_6_half). Its Create is the parent's.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(scr_basic_popup_create);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(motion_add);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(min);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(shield);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(x_spd);
NEBULA_VARIABLE(y_timer);
NEBULA_VARIABLE(follow_timer);
NEBULA_VARIABLE(side);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(infinite_powerup);

using namespace nebula;

namespace {

constexpr double kTornadoColour = 4235519, kQuintupleColour = 16711680;
constexpr double kPopupFont = 3;  // fnt_big

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
double Random(CInstance* self, CInstance* other, double n) { return CallValue(self, other, fn::random, {n}).Real(); }
double RandomRange(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b}).Real();
}
double ToShip(CInstance* self, CInstance* other) {
    return CallValue(
               self, other, fn::point_direction,
               {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)})
        .Real();
}

// A standard shot at the boss, flying at speed along direction.
double Shot(CInstance* self, CInstance* other, double speed, double direction) {
    const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
    With(self, other, shot, [speed, direction](CInstance* self, CInstance*) {
        Set(self, var::speed, speed);
        Set(self, var::direction, direction);
    });
    return shot;
}

// A homing bomb thrown towards the ship, give or take 15 degrees, at speed.
void HomingBomb(CInstance* self, CInstance* other, double speed) {
    const double bomb = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_6_bomb);
    With(self, other, bomb, [speed](CInstance* self, CInstance* other) {
        Set(self, var::direction, ToShip(other, self) + RandomRange(self, other, -15, 15));
        Set(self, var::speed, speed);
    });
}

// Cannons lost in modes 0 and 1: the shield drops, the cannons come back in 180 steps, the ship gets the
// tornado for three seconds.
void CannonCheck(CInstance* self, CInstance* other) {
    if (Exists(self, other, obj_boss_6_cannon) || !Equal(Real(self, var::shield), 1)) return;
    Set(self, var::shield, 0);
    Set(self, var::alarm, 1, 180);
    if (Exists(self, other, obj_player)) {
        SetGlobal(var::powerup, 4);
        SetGlobal(var::poweruptime, 3);
        Call(self, other, fn::scr_basic_popup_create, {"Tornado Shotgun!", kPopupFont, kTornadoColour});
    }
}

// The half made by the split, at its fixed place.
void Half(CInstance* self, CInstance* other, double x, double y, double number) {
    const double half = InstanceCreate(self, other, x, y, obj_boss_6_half);
    With(self, other, half, [number](CInstance* self, CInstance*) {
        Set(self, var::number, number);
        Set(self, var::scale, 5);
        Set(self, var::first, 1);
        Set(self, var::rainbow, 0);
        Set(self, var::hue, 0);
    });
}

void Cannon(CInstance* self, CInstance* other, double side) {
    const double cannon = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_6_cannon);
    With(self, other, cannon, [side](CInstance* self, CInstance*) {
        Set(self, var::side, side);
        Set(self, var::scale, 4);
        Set(self, var::first, 1);
        Set(self, var::rainbow, 0);
        Set(self, var::hue, 110);
    });
}

}  // namespace

// The split: the two halves at fixed places of the room, wherever the boss died.
void qsl_Object_obj_boss_6_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    frame.line = 1;
    Half(self, other, w / 2 - 72, h / 2 - 224, 1);
    frame.line = 8;
    Half(self, other, w / 2 + 224, h / 2 - 72, -1);
}

// The cannons return, and with them the shield.
void qsl_Object_obj_boss_6_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Cannon(self, other, -1);
    frame.line = 8;
    Cannon(self, other, 1);
    frame.line = 15;
    Set(self, var::shield, 1);
}

void qsl_Object_obj_boss_6_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {1500, 15, 6, 0});
    frame.line = 2;
    Set(self, var::mode, 0);
    Set(self, var::shield, 1);
    Set(self, var::white, 0);
    Set(self, var::x_spd, 6);
    Set(self, var::y_timer, 0);
    Set(self, var::follow_timer, 0);
    frame.line = 8;
    Set(self, var::ready, 1);
}

void qsl_Object_obj_boss_6_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 2;
    Call(self, other, fn::scr_enemy_step, {noone});
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    frame.line = 3;
    if (LessOrEqual(Real(self, var::mode), 2)) {
        // The sway about the room's centre.
        const double dx = Greater(Real(self, var::x), w * 0.5) ? -0.25 : 0.25;
        Set(self, var::x_spd, Real(self, var::x_spd) + dx);
        Set(self, var::x, Real(self, var::x) + Real(self, var::x_spd));
        frame.line = 8;
        if (Equal(Real(self, var::shield), 0)) {
            // Unshielded: a hover, and a bomb at the ship's column every 30 steps of the return countdown.
            Set(self, var::y_timer, 0);
            const double y = Real(self, var::y);
            Set(self, var::y, y + (h / 3 - y) / 48);
            if (Equal(std::fmod(Get(self, var::alarm, 1).Real(), 30), 0) && Exists(self, other, obj_player)) {
                const double bomb = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_bomb);
                With(self, other, bomb, [](CInstance* self, CInstance*) {
                    Set(self, var::hspeed, (GetTarget(obj_player, var::x).Real() - Real(self, var::x)) / 48);
                });
            }
        } else {
            // Shielded: 360 steps of hovering, then a 60-step dive towards the bottom.
            frame.line = 17;
            Set(self, var::y_timer, Real(self, var::y_timer) + 1);
            const double t = Real(self, var::y_timer), y = Real(self, var::y);
            if (Less(t, 360)) {
                Set(self, var::y, y + (h / 3 - y) / 48);
            } else if (Less(t, 420)) {
                Set(self, var::y, y + (h - 96 - y) / 16);
            } else {
                Set(self, var::y_timer, 0);
            }
        }
    } else {
        // From mode 3 on the shield is down for good and any cannon still there dies.
        frame.line = 26;
        Set(self, var::shield, 0);
        With(self, other, obj_boss_6_cannon, [](CInstance* self, CInstance*) { Set(self, var::hp, 0); });
    }
    frame.line = 30;
    if (Greater(Real(self, var::shield), 0.5)) {
        const double tothp = Real(self, var::tothp);
        Set(self, var::hue, 96 - (tothp - Real(self, var::hp)) / tothp * 72);
    } else {
        Set(self, var::hue, 8);
    }
    frame.line = 34;
    Set(self, var::white, Real(self, var::white) - Real(self, var::white) * 0.125);
    frame.line = 35;
    const double mode = Real(self, var::mode);
    if (Equal(mode, 0) || Equal(mode, 1)) {
        CannonCheck(self, other);
        const double below = Equal(mode, 0) ? 6000 : 4500;
        if (Equal(Real(self, var::shield), 0) && Less(Real(self, var::hp), below)) Set(self, var::mode, mode + 1);
    } else if (Equal(mode, 2)) {
        frame.line = 50;
        const bool cannons = Exists(self, other, obj_boss_6_cannon);
        if (!cannons && Equal(Real(self, var::shield), 1)) {
            // The final loss: no countdown, the cannons stay away.
            Set(self, var::shield, 0);
            if (Exists(self, other, obj_player) && !Equal(GetGlobal(var::powerup).Real(), 2)) {
                SetGlobal(var::powerup, 2);
                SetGlobal(var::infinite_powerup, 1);
                Call(self, other, fn::scr_basic_popup_create, {"Quintuple Shotgun!", kPopupFont, kQuintupleColour});
            }
            for (double i = 180; LessOrEqual(i, 350); i += 10) Shot(self, other, 16, i);
        }
        frame.line = 62;
        if (cannons && Equal(Real(self, var::shield), 1))
            Shot(self, other, 16, RandomRange(self, other, 265, 275));
        frame.line = 65;
        if (Equal(Real(self, var::shield), 0) && Less(Real(self, var::hp), 3000)) Set(self, var::mode, 3);
    } else if (Equal(mode, 3)) {
        frame.line = 70;
        if (Exists(self, other, obj_player)) {
            const double x = Real(self, var::x);
            Set(self, var::x, x + (GetTarget(obj_player, var::x).Real() - x) / 8);
            if (Less(Random(self, other, 45), 1)) HomingBomb(self, other, 20);
        }
        frame.line = 78;
        if (Less(Real(self, var::hp), 1000)) Set(self, var::mode, 4);
    } else if (Equal(mode, 4)) {
        frame.line = 81;
        if (Exists(self, other, obj_player)) {
            Set(self, var::follow_timer, Real(self, var::follow_timer) + 1);
            const double t = Real(self, var::follow_timer);
            if (Less(t, 300)) {
                // The chase.
                Call(self, other, fn::motion_add, {ToShip(self, other), 0.5});
                Set(self, var::speed, CallValue(self, other, fn::min, {Get(self, var::speed), 6}));
                if (Less(Random(self, other, 30), 1)) HomingBomb(self, other, 28);
            } else if (Less(t, 450)) {
                // The brake, and a ring every 15 steps, each turned 7.5 degrees on.
                Set(self, var::speed, Real(self, var::speed) - Real(self, var::speed) * 0.125);
                if (Equal(std::fmod(t, 15), 0)) {
                    for (double i = 0; LessOrEqual(i, 345); i += 15) {
                        const double shot = Shot(self, other, 15, i + (t - 300) * 0.5);
                        With(self, other, shot, [](CInstance* self, CInstance*) { Set(self, var::gravity, 0); });
                    }
                }
            } else {
                Set(self, var::follow_timer, 0);
            }
        } else {
            Set(self, var::speed, 0);
        }
    }
}

// A player's shot (other): while shielded it only flashes the boss, the shot's own event removes it.
void qsl_Object_obj_boss_6_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Greater(Real(self, var::shield), 0.5)) {
        Set(self, var::white, 1);
    } else {
        Call(self, other, fn::scr_enemy_hit);
    }
}

// At scale, then the same frame in white on top while a blocked hit's flash lasts.
void qsl_Object_obj_boss_6_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
    frame.line = 2;
    if (Greater(Real(self, var::white), 0.025)) {
        DrawAtScale(self, other, c_white, Get(self, var::white));
    }
}
