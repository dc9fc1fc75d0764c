// The firing patterns, which fire by themselves beside the shared firing by rof: the spiral turret (159), the
// bomb thrower (161), the bouncer that drops shots (164) and the bobbing gunner (167). Each shot is made at
// the enemy's position by instance_create, so its Create has run when the pattern sets its values, in a
// with-block on the shot in which other is the firing enemy. Their set-ups are in scr_enemy_movement_set.cpp.
#include "game/enemies/enemy_movement.h"

NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(timer_bomb);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(y_acc);
NEBULA_VARIABLE(hue);

namespace nebula::movement {

namespace {

double RandomRange(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b}).Real();
}
double AimAtPlayer(CInstance* self, CInstance* other) {
    return CallValue(
               self, other, fn::point_direction,
               {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)})
        .Real();
}

// A shot of object made at the enemy and set by setUp(shot, enemy).
template <class SetUp>
void Shoot(CInstance* self, CInstance* other, double object, SetUp&& setUp) {
    const double id = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), object);
    With(self, other, id, setUp);
}

// Straight, at speed: no pull and no braking, whatever the shot's Create gave it.
void Straight(CInstance* shot, double direction, double speed) {
    Set(shot, var::direction, direction);
    Set(shot, var::speed, speed);
    Set(shot, var::gravity, 0);
    Set(shot, var::friction, 0);
}

}  // namespace

// 159: eases onto the middle row by 1/16 of the gap a step; once within 4 of it (or below it) it sits on it,
// its turning speed rises towards 4 degrees a step by 1/16 of the gap, and it fires one shot a step along its
// gun, 90 degrees clockwise of its angle.
void SpiralTurret(CInstance* self, CInstance* other, int32_t) {
    const double middle = Real(self, var::room_height) * 0.5;
    if (Less(Real(self, var::y), middle - 4)) {
        Add(self, var::y, (middle - Real(self, var::y)) * 0.0625);
        return;
    }
    Set(self, var::y, middle);
    Add(self, var::spd, (4 - Real(self, var::spd)) * 0.0625);
    Add(self, var::image_angle, Real(self, var::spd));
    Shoot(self, other, obj_enemyweapon_1,
          [](CInstance* shot, CInstance* enemy) { Straight(shot, Real(enemy, var::image_angle) - 90, 10); });
}

// 161: eases onto the middle row by 1/8 of the gap a step and throws a flying bomb at the ship, within 10
// degrees, every 61 steps; without a ship the counter runs on and the bomb comes as soon as there is one.
void BombThrower(CInstance* self, CInstance* other, int32_t) {
    Add(self, var::y, (Real(self, var::room_height) * 0.5 - Real(self, var::y)) * 0.125);
    Add(self, var::timer_bomb, 1);
    if (!Greater(Real(self, var::timer_bomb), 60) || !Exists(self, other, obj_player)) return;
    Set(self, var::timer_bomb, 0);
    Shoot(self, other, obj_flying_bomb, [](CInstance* bomb, CInstance* enemy) {
        // From the bomb's own position, which is the enemy's.
        Set(bomb, var::direction, AimAtPlayer(bomb, enemy) + RandomRange(bomb, enemy, -10, 10));
        Set(bomb, var::speed, 8);
    });
}

// 164: sent back at 4 a step from half its sprite's width off each wall (the motion pass moves it), and on
// average one step in six drops a small light-blue shot within 20 degrees of straight down.
void BouncerDroppingShots(CInstance* self, CInstance* other, int32_t) {
    const double half = Real(self, var::sprite_width) * 0.5;
    if (Less(Real(self, var::x), half)) Set(self, var::hspeed, 4);
    if (Greater(Real(self, var::x), Real(self, var::room_width) - half)) Set(self, var::hspeed, -4);
    if (!Less(CallValue(self, other, fn::random, {6}).Real(), 1)) return;
    Shoot(self, other, obj_enemy_18_weapon, [](CInstance* shot, CInstance* enemy) {
        Set(shot, var::direction, RandomRange(shot, enemy, 250, 290));
        Set(shot, var::image_xscale, 0.75);
        Set(shot, var::image_yscale, 0.75);
        Set(shot, var::sprite_index, spr_enemy_56);
        Set(shot, var::image_blend, CallValue(shot, enemy, fn::make_colour_hsv, {144, 255, 255}));
    });
}

// 167: walks in above row 32, then bobs about the middle row; its ring counter runs from the first step, and
// the step after it reaches 90 fires a ring of sixty shots 6 degrees apart (91 steps apart in all); its tint
// slides from 92 down while the ring charges; with a ship it faces it and fires an aimed shot every step.
void BobbingGunner(CInstance* self, CInstance* other, int32_t) {
    if (Less(Real(self, var::y), 32)) {
        Add(self, var::y, 4);
    } else {
        Add(self, var::y_acc, Less(Real(self, var::y), Real(self, var::room_height) * 0.5) ? 0.5 : -0.5);
    }
    Add(self, var::y, Real(self, var::y_acc));
    if (Less(Real(self, var::timer), 90)) {
        Add(self, var::timer, 1);
    } else {
        Set(self, var::timer, 0);
        Call(self, other, fn::scr_sound_play, {7});
        for (int i = 0; i < 60; ++i) {
            Shoot(self, other, obj_enemyweapon_1, [i](CInstance* shot, CInstance* enemy) {
                Set(shot, var::speed, RandomRange(shot, enemy, 12, 24));
                Set(shot, var::direction, i * 6);
            });
        }
    }
    Set(self, var::hue, 92 - Real(self, var::timer));
    if (!Exists(self, other, obj_player)) return;
    Set(self, var::image_angle, AimAtPlayer(self, other) - 90);
    Shoot(self, other, obj_enemyweapon_1, [](CInstance* shot, CInstance* enemy) {
        Straight(shot, Real(enemy, var::image_angle) + RandomRange(shot, enemy, 80, 100), 12);
    });
}

}  // namespace nebula::movement
