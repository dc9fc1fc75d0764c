// obj_boss_8, the final boss, the boss of hardcore stage 10: made below the room, it waits two seconds, rises
// with a sway (an entry fountain on its first rising step), centres, climbs to the top quarter and then
// fights in eight phases, each ended by its hit points falling past a fixed value (10000, 9000, 6000, 4500,
// 1500) or by its reaching the room centre:
//   1 bounces under gravity near the top, sprays sideways, dives to the ship's height and lobs a bomb;
//   2 swings like a pendulum at the top and fires fans of projectiles from its two cannons;
//   3 patrols from side to side under twin turning rings;
//   4 bounces around the whole room under fountains;
//   5 and 6 go to the centre and fly loops about it, facing the ship, with aimed bursts (and colour fans from
//     3000 hit points on);
//   7 and 8 go back to the centre and hold still there, firing a turning cross stream and spiral bursts.
// At the changes it drops pickups, recolours, swaps its sprite and fires full rings; at 4500 it takes the
// ship's power-up away. Its death leaves 15 invisible grenades that go off one after another. The Create,
// the bullets' collision and the drawing at scale are the parent's; its own Step replaces the parent's.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_FUNCTION(dcos);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(ystart);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(enter_ypos);
NEBULA_VARIABLE(enter_step);
NEBULA_VARIABLE(timer_dive);
NEBULA_VARIABLE(shoot_timer);
NEBULA_VARIABLE(ang_spd);
NEBULA_VARIABLE(offset);
NEBULA_VARIABLE(sac);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(turn_dir);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);

using namespace nebula;

namespace {

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool ShipExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue();
}
double ShipX() { return GetTarget(obj_player, var::x).Real(); }
double ShipY() { return GetTarget(obj_player, var::y).Real(); }
double RoomWidth() { return Get(nullptr, var::room_width).Real(); }
double RoomHeight() { return Get(nullptr, var::room_height).Real(); }
Value Hsv(CInstance* self, CInstance* other, const Value& hue) {
    return CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255});
}
Value RandomRange(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b});
}

// ------------------------------------------------------------------ volleys

// A volley: for i = 0 to last (both ends), one object made at (ox, oy), then setUp(i, shot, boss) sets its
// fields, the boss being other while it does.
template <class SetUp>
void Volley(CInstance* self, CInstance* other, double ox, double oy, double object, double last, SetUp&& setUp) {
    for (double i = 0; LessOrEqual(i, last); ++i) {
        const double shot = InstanceCreate(self, other, ox, oy, object);
        With(self, other, shot, [&](CInstance* s, CInstance* boss) { setUp(i, s, boss); });
    }
}

// A projectile's fields, in the order the volleys set them.
void Projectile(CInstance* s, const Value& blend, double direction, double speed, double turn) {
    Set(s, var::image_blend, blend);
    Set(s, var::direction, direction);
    Set(s, var::speed, speed);
    Set(s, var::gravity, 0);
    Set(s, var::friction, 0);
    Set(s, var::turn_dir, turn);
}
// A straight standard shot's.
void Straight(CInstance* s, double direction, double speed) {
    Set(s, var::direction, direction);
    Set(s, var::speed, speed);
    Set(s, var::gravity, 0);
    Set(s, var::friction, 0);
}

// A cannon point at distance d from the centre: the left one at image_angle - 165, the right one at - 15.
struct Point {
    double x, y;
};
Point Cannon(CInstance* self, CInstance* other, bool left, double d) {
    const double angle = Real(self, var::image_angle) + (left ? -165 : -15);
    return {Real(self, var::x) + CallValue(self, other, fn::lengthdir_x, {d, angle}).Real(),
            Real(self, var::y) + CallValue(self, other, fn::lengthdir_y, {d, angle}).Real()};
}

// Six shots from the middle of the bottom edge, 33.75 to 146.25 degrees, falling back; then the sound.
void EntryFountain(CInstance* self, CInstance* other) {
    Volley(self, other, RoomWidth() * 0.5, RoomHeight(), obj_enemyweapon_1, 5, [](double i, CInstance* s, CInstance*) {
        Set(s, var::direction, i * 22.5 + 45 - 11.25);
        Set(s, var::speed, 15);
        Set(s, var::gravity, 0.25);
    });
    Call(self, other, fn::scr_sound_play, {7});
}

// One shot to either side, each within 10 degrees of the horizontal.
void SideSpray(CInstance* self, CInstance* other) {
    Volley(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1, 1,
           [](double i, CInstance* s, CInstance* boss) {
               Set(s, var::direction, i * 180 + RandomRange(s, boss, -10, 10).Real());
               Set(s, var::speed, 15);
               Set(s, var::gravity, 0.25);
           });
}

// A bomb towards the point 384 above the ship, pulled down harder than its own gravity.
void BombLob(CInstance* self, CInstance* other) {
    Volley(self, other, Real(self, var::x), Real(self, var::y), obj_bomb, 0, [](double, CInstance* s, CInstance* boss) {
        Set(s, var::direction,
            CallValue(s, boss, fn::point_direction, {Get(s, var::x), Get(s, var::y), ShipX(), ShipY() - 384}));
        Set(s, var::speed, 16);
        Set(s, var::gravity, 0.375);
    });
}

// Ten projectiles over the lower half turned with the boss, from a cannon point 96 out.
void CannonFan(CInstance* self, CInstance* other, bool left) {
    const Point p = Cannon(self, other, left, 96);
    Volley(self, other, p.x, p.y, obj_boss_7_projectile, 9, [](double i, CInstance* s, CInstance* boss) {
        Projectile(s, Hsv(s, boss, 80), i * 20 + 180 + Real(boss, var::image_angle), 8, 0);
    });
}

// Nine shots 40 degrees apart at either side below the boss, the left ring first, turned by 2 offset.
void TwinRings(CInstance* self, CInstance* other) {
    const double x = Real(self, var::x), y = Real(self, var::y);
    for (const double ox : {x - 96, x + 96}) {
        Volley(self, other, ox, y + 48, obj_enemyweapon_1, 8, [](double i, CInstance* s, CInstance* boss) {
            Straight(s, Real(boss, var::offset) * 2 + i * 40, 15);
        });
    }
}

// 72 shots 5 degrees apart from (ox, oy).
void FullRing(CInstance* self, CInstance* other, double ox, double oy) {
    Volley(self, other, ox, oy, obj_enemyweapon_1, 71,
           [](double i, CInstance* s, CInstance*) { Straight(s, i * 5, 20); });
}

// Eight shots over the upper half, each turned by its own 3 degrees at most, rising and falling back.
void BounceFountain(CInstance* self, CInstance* other) {
    Volley(self, other, Real(self, var::x), Real(self, var::y) - 48, obj_enemyweapon_1, 7,
           [](double i, CInstance* s, CInstance* boss) {
               Set(s, var::direction, i * 22.5 + RandomRange(s, boss, -3, 3).Real());
               Set(s, var::speed, 12);
               Set(s, var::gravity, 0.5);
               Set(s, var::friction, 0);
           });
}

// Four shots at the ship's direction -2 ... +1 (image_angle is it plus 90), from a cannon point 144 out.
void AimedBurst(CInstance* self, CInstance* other, bool left) {
    const Point p = Cannon(self, other, left, 144);
    Volley(self, other, p.x, p.y, obj_enemyweapon_1, 3, [](double i, CInstance* s, CInstance* boss) {
        Straight(s, Real(boss, var::image_angle) - 2 - 90 + i, 20);
    });
}

// Five projectiles 45 degrees apart in random colours, from a cannon point 144 out.
void ColourFan(CInstance* self, CInstance* other, bool left) {
    const Point p = Cannon(self, other, left, 144);
    Volley(self, other, p.x, p.y, obj_boss_7_projectile, 4, [](double i, CInstance* s, CInstance* boss) {
        Projectile(s, Hsv(s, boss, CallValue(s, boss, fn::random, {255})), i * 45 + 180 + Real(boss, var::image_angle),
                   8, 0);
    });
}

// Four shots 90 degrees apart, turned by rotate.
void CrossStream(CInstance* self, CInstance* other) {
    Volley(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1, 3,
           [](double i, CInstance* s, CInstance* boss) { Straight(s, i * 90 + Real(boss, var::rotate), 20); });
}

// Projectiles from rotate to rotate + 360, both ends included (so the last starts where the first does), in
// steps of step degrees, turning by turn.
void SpiralBurst(CInstance* self, CInstance* other, double hue, double step, double last, double turn) {
    Volley(self, other, Real(self, var::x), Real(self, var::y), obj_boss_7_projectile, last,
           [&](double i, CInstance* s, CInstance* boss) {
               Projectile(s, Hsv(s, boss, hue), i * step + Real(boss, var::rotate), 6, turn);
           });
}

// ------------------------------------------------------------------ stages

// The motion stopped: speed, hspeed, vspeed and gravity 0.
void Halt(CInstance* self) {
    Set(self, var::speed, 0);
    Set(self, var::hspeed, 0);
    Set(self, var::vspeed, 0);
    Set(self, var::gravity, 0);
}

// v eased towards target by rate where it is farther than band, else put on it.
void Settle(CInstance* self, const Variable& v, double target, double band, double rate) {
    const double now = Real(self, v);
    if (Greater(now, target + band) || Less(now, target - band)) {
        Set(self, v, now + (target - now) * rate);
    } else {
        Set(self, v, target);
    }
}

// A speed turned back towards limit by 0.5 a step past a wall: towards -limit beyond high, +limit below low.
void Turn(CInstance* self, const Variable& v, double position, double low, double high, double limit) {
    if (Greater(position, high)) {
        const double now = Real(self, v);
        Set(self, v, Greater(now, -limit) ? now - 0.5 : -limit);
    }
    if (Less(position, low)) {
        const double now = Real(self, v);
        Set(self, v, Less(now, limit) ? now + 0.5 : limit);
    }
}

// clock + 1 up to last, then 0.
void Tick(CInstance* self, const Variable& clock, double last) {
    const double now = Real(self, clock);
    Set(self, clock, Less(now, last) ? now + 1 : 0);
}

bool Within(CInstance* self, double band) {
    const double x = Real(self, var::x), y = Real(self, var::y), cx = RoomWidth() * 0.5, cy = RoomHeight() * 0.5;
    return Less(y, cy + band) && Greater(y, cy - band) && Less(x, cx + band) && Greater(x, cx - band);
}

void Rising(CInstance* self, CInstance* other) {
    if (Equal(Real(self, var::y), Real(self, var::ystart))) EntryFountain(self, other);
    const double h = RoomHeight(), enter = Real(self, var::enter_ypos);
    if (Greater(enter, h - 40)) {
        Set(self, var::enter_ypos, enter + (h - 48 - enter) * 0.03125);
    } else {
        Set(self, var::enter_ypos, h - 48);
        Set(self, var::alarm, 1, Real(self, var::room_speed) * 1.5);
        Set(self, var::stage, -1);
    }
    Set(self, var::enter_step, std::fmod(Real(self, var::enter_step) + 4, 360));
    const double sway = CallValue(self, other, fn::dcos, {Get(self, var::enter_step)}).Real();
    const double x = Real(self, var::x);
    Set(self, var::x, x + (sway * 96 + RoomWidth() * 0.5 - x) / 12);
    const double y = Real(self, var::y);
    Set(self, var::y, y + (Real(self, var::enter_ypos) - y) / 12);
}

void Centring(CInstance* self) {
    const double x = Real(self, var::x);
    Set(self, var::x, x + (RoomWidth() * 0.5 - x) / 12);
}

void Climbing(CInstance* self, CInstance* other) {
    const double y = Real(self, var::y), h = RoomHeight();
    if (Greater(y, h * 0.25 + 2)) {
        Set(self, var::y, y + (h * 0.25 - y) * 0.0625);
        return;
    }
    const double side = CallValue(self, other, fn::choose, {-1, 1}).Real();
    Set(self, var::hspeed, side * RandomRange(self, other, 4, 8).Real());
    Set(self, var::gravity, 0.875);
    Set(self, var::vspeed, -12);
    Set(self, var::stage, 1);
}

void BounceAndDive(CInstance* self, CInstance* other) {
    const double dive = Real(self, var::timer_dive);
    if (Less(dive, 256)) {
        Set(self, var::timer_dive, dive + 1);
        const double t = dive + 1;
        if (Less(t, 192)) {
            if (Greater(Real(self, var::y), RoomHeight() / 3)) Set(self, var::vspeed, -12);
            if (Greater(t, 158) && Less(t, 162)) SideSpray(self, other);
        } else if (ShipExists(self, other)) {
            const double y = Real(self, var::y);
            Set(self, var::y, y + (ShipY() - y) / 16);
            Set(self, var::vspeed, 0);
        }
    } else {
        Set(self, var::timer_dive, 0);
        if (ShipExists(self, other)) BombLob(self, other);
    }
    const double x = Real(self, var::x);
    if (Less(x, 128) || Greater(x, RoomWidth() - 128)) Set(self, var::hspeed, -Real(self, var::hspeed));
    if (LessOrEqual(Real(self, var::hp), 10000)) {
        InstanceCreate(self, other, RoomWidth() * 0.5, -32, obj_powerup_health);
        Set(self, var::image_blend, Hsv(self, other, 80));
        Halt(self);
        Set(self, var::shoot_timer, 0);
        Set(self, var::ang_spd, 3);
        Set(self, var::stage, 2);
    }
}

void Pendulum(CInstance* self, CInstance* other) {
    const double spd = Real(self, var::ang_spd);
    Set(self, var::ang_spd, Greater(Real(self, var::image_angle), 0) ? spd - 0.15 : spd + 0.15);
    Set(self, var::image_angle, Real(self, var::image_angle) + Real(self, var::ang_spd));
    Settle(self, var::y, 124, 4, 0.125);
    Settle(self, var::x, RoomWidth() * 0.5, 4, 0.125);
    if (ShipExists(self, other)) {
        const double t = Real(self, var::shoot_timer);
        const bool fifteenth = Equal(std::fmod(t, 15), 0);
        if (GreaterOrEqual(t, 0) && Less(t, 30) && fifteenth) CannonFan(self, other, true);
        if (GreaterOrEqual(t, 60) && Less(t, 90) && fifteenth) CannonFan(self, other, false);
    }
    Tick(self, var::shoot_timer, 120);
    if (LessOrEqual(Real(self, var::hp), 9000)) {
        const double drop = InstanceCreate(self, other, RoomWidth() * 0.5, -32, obj_powerup_quintuple_shot);
        With(self, other, drop, [](CInstance* s, CInstance*) { Set(s, var::infinite_powerup, 1); });
        Set(self, var::image_blend, Hsv(self, other, 32));
        Set(self, var::image_angle, 0);
        Set(self, var::sprite_index, spr_boss_8_2);
        Set(self, var::speed, 0);
        Set(self, var::hspeed, 3);
        Set(self, var::vspeed, 0);
        Set(self, var::gravity, 0);
        Set(self, var::offset, 0);
        Set(self, var::shoot_timer, 0);
        Set(self, var::stage, 3);
    }
}

void Patrol(CInstance* self, CInstance* other) {
    Turn(self, var::hspeed, Real(self, var::x), 128, RoomWidth() - 128, 3);
    Tick(self, var::shoot_timer, 8);
    if (Equal(Real(self, var::shoot_timer), 0)) {
        Tick(self, var::offset, 12);
        TwinRings(self, other);
    }
    if (LessOrEqual(Real(self, var::hp), 6000)) {
        Set(self, var::image_blend, Hsv(self, other, 12));
        Set(self, var::speed, 0);
        Call(self, other, fn::scr_sound_play, {7});
        FullRing(self, other, Real(self, var::x), Real(self, var::y));
        Set(self, var::hspeed, Less(Real(self, var::x), RoomWidth() * 0.5) ? 6 : -6);
        Set(self, var::vspeed, 8);
        Set(self, var::gravity, 0);
        Set(self, var::offset, 0);
        Set(self, var::shoot_timer, 0);
        Set(self, var::stage, 4);
    }
}

void WallBounce(CInstance* self, CInstance* other) {
    Turn(self, var::hspeed, Real(self, var::x), 128, RoomWidth() - 128, 6);
    Turn(self, var::vspeed, Real(self, var::y), 128, RoomHeight() - 128, 6);
    Tick(self, var::shoot_timer, 3);
    if (Equal(Real(self, var::shoot_timer), 0)) BounceFountain(self, other);
    if (LessOrEqual(Real(self, var::hp), 4500)) {
        Set(self, var::sprite_index, spr_boss_8_3);
        Set(self, var::image_blend, Hsv(self, other, 188));
        Call(self, other, fn::scr_sound_play, {7});
        FullRing(self, other, RoomWidth() * 0.5, RoomHeight() * 0.5);
        Halt(self);
        Set(self, var::offset, 0);
        Set(self, var::shoot_timer, 0);
        // The ship's power-up ends here, also one that never runs out.
        SetGlobal(var::powerup, 0);
        SetGlobal(var::poweruptime, 0);
        SetGlobal(var::infinite_powerup, 0);
        Set(self, var::stage, 5);
    }
}

// Both axes eased by a sixteenth towards the room centre.
void TowardsCentre(CInstance* self) {
    const double x = Real(self, var::x), y = Real(self, var::y);
    Set(self, var::x, x + (RoomWidth() * 0.5 - x) * 0.0625);
    Set(self, var::y, y + (RoomHeight() * 0.5 - y) * 0.0625);
}

// The direction to the ship plus 90: the sprite's front points down at image_angle 0.
double Facing(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::point_direction, {Get(self, var::x), Get(self, var::y), ShipX(), ShipY()})
               .Real() +
           90;
}

void ToCentre(CInstance* self, CInstance* other) {
    TowardsCentre(self);
    if (ShipExists(self, other)) {
        const double angle = Real(self, var::image_angle);
        Set(self, var::image_angle, angle + (Facing(self, other) - angle) * 0.125);
    }
    if (Within(self, 8)) {
        Set(self, var::x, RoomWidth() * 0.5);
        Set(self, var::y, RoomHeight() * 0.5);
        Set(self, var::speed, 13);
        Set(self, var::sac, 0);
        Set(self, var::stage, 6);
    }
}

void Loops(CInstance* self, CInstance* other) {
    const double sac = Real(self, var::sac);
    Set(self, var::sac, Greater(Real(self, var::speed), 0) ? sac - 0.05 : sac + 0.05);
    Set(self, var::speed, Real(self, var::speed) + Real(self, var::sac));
    Set(self, var::direction, Real(self, var::direction) + 1);
    Tick(self, var::shoot_timer, 60);
    if (ShipExists(self, other)) {
        Set(self, var::image_angle, Facing(self, other));
        const double t = Real(self, var::shoot_timer);
        if (Equal(t, 30)) AimedBurst(self, other, true);
        if (Equal(t, 60)) AimedBurst(self, other, false);
        if (LessOrEqual(Real(self, var::hp), 3000)) {
            if (Equal(Real(self, var::shoot_timer), 0)) ColourFan(self, other, true);
            if (Equal(Real(self, var::shoot_timer), 30)) ColourFan(self, other, false);
        }
    }
    if (LessOrEqual(Real(self, var::hp), 1500)) {
        const double drop =
            InstanceCreate(self, other, RoomWidth() * 0.5, RoomHeight() * 0.5, obj_powerup_triple_shot);
        With(self, other, drop, [](CInstance* s, CInstance*) { Set(s, var::infinite_powerup, 1); });
        Set(self, var::image_blend, Hsv(self, other, 8));
        Call(self, other, fn::scr_sound_play, {7});
        FullRing(self, other, RoomWidth() * 0.5, RoomHeight() * 0.5);
        Halt(self);
        Set(self, var::offset, 0);
        Set(self, var::shoot_timer, 0);
        Set(self, var::rotate, 0);
        Set(self, var::stage, 7);
    }
}

void BackToCentre(CInstance* self) {
    TowardsCentre(self);
    Set(self, var::image_angle, Real(self, var::image_angle) - Real(self, var::image_angle) * 0.0625);
    if (Within(self, 2)) {
        Set(self, var::x, RoomWidth() * 0.5);
        Set(self, var::y, RoomHeight() * 0.5);
        Set(self, var::stage, 8);
    }
}

void Spin(CInstance* self, CInstance* other) {
    Set(self, var::image_angle, Real(self, var::image_angle) - Real(self, var::image_angle) * 0.0625);
    Set(self, var::rotate, Real(self, var::rotate) + 0.5);
    Tick(self, var::shoot_timer, 240);
    CrossStream(self, other);
    const double t = Real(self, var::shoot_timer);
    if (Less(t, 60) && Equal(std::fmod(t, 10), 0)) {
        SpiralBurst(self, other, 32, 90, 4, 2);
    } else if (Less(t, 120) && Equal(std::fmod(t, 5), 0)) {
        SpiralBurst(self, other, 192, 180, 2, 4);
    } else if (Less(t, 180) && Equal(std::fmod(t, 30), 0)) {
        SpiralBurst(self, other, 80, 30, 12, -1);
    }
}

}  // namespace

// The set-up, one step after creation, once the stage has given scale, first, rainbow and hue.
void qsl_Object_obj_boss_8_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {3000, 8, 6, 0});  // rof 0: the shared firing stays off
    frame.line = 2;
    Set(self, var::ready, 1);
    frame.line = 3;
    Set(self, var::image_blend, Hsv(self, other, 160));
    frame.line = 4;
    Set(self, var::stage, -3);
    frame.line = 5;
    Set(self, var::alarm, 1, Real(self, var::room_speed) * 2);
    frame.line = 6;
    Set(self, var::enter_ypos, Get(self, var::ystart));
    frame.line = 7;
    Set(self, var::enter_step, 0);
    frame.line = 8;
    Set(self, var::timer_dive, 0);
}

// The end of the wait below the room, and of the centring.
void qsl_Object_obj_boss_8_Alarm_1(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::stage, Real(self, var::stage) + 1);
}

// The phase machine: stage read once and its body run (-3, and any other value, has none), then the shared
// step, which handles the death; nothing at all before the set-up.
void qsl_Object_obj_boss_8_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 3;
    const double stage = Real(self, var::stage);
    if (Equal(stage, -2)) {
        Rising(self, other);
    } else if (Equal(stage, -1)) {
        Centring(self);
    } else if (Equal(stage, 0)) {
        Climbing(self, other);
    } else if (Equal(stage, 1)) {
        BounceAndDive(self, other);
    } else if (Equal(stage, 2)) {
        Pendulum(self, other);
    } else if (Equal(stage, 3)) {
        Patrol(self, other);
    } else if (Equal(stage, 4)) {
        WallBounce(self, other);
    } else if (Equal(stage, 5)) {
        ToCentre(self, other);
    } else if (Equal(stage, 6)) {
        Loops(self, other);
    } else if (Equal(stage, 7)) {
        BackToCentre(self);
    } else if (Equal(stage, 8)) {
        Spin(self, other);
    }
    frame.line = 200;
    Call(self, other, fn::scr_enemy_step, {noone});
}

// Fifteen invisible grenades about the boss, each on a fuse of its own: (8 - i / 2.5) * i + 10 steps,
// stored rounded. The y offset is drawn before the x one, as the call's arguments are evaluated.
void qsl_Object_obj_boss_8_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (double i = 0; Less(i, 15); ++i) {
        const double dy = RandomRange(self, other, -64, 64).Real();
        const double dx = RandomRange(self, other, -64, 64).Real();
        const double grenade =
            InstanceCreate(self, other, Real(self, var::x) + dx, Real(self, var::y) + dy, obj_boss_7_grenade);
        With(self, other, grenade, [i](CInstance* s, CInstance*) {
            Set(s, var::image_alpha, 0);
            Set(s, var::alarm, 0, (8 - i / 2.5) * i + 10);
        });
    }
}
