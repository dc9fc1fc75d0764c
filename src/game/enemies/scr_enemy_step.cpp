// scr_enemy_step(shot): the per-step logic every enemy and boss runs once a step, from the parent's Step or
// its own: the death of a set-up enemy whose hp is used up, the shot timer with the firing of the shot object
// passed in (noone: none), and the colour. instance_destroy does not end the script: an enemy whose timer is
// due in its step of death still fires, and its colour is still set.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_xp_add);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(scr_gamepad_vibrate_start);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(gravity_direction);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(os_type);

namespace {

using namespace nebula;

// The bosses whose death counts in bosses_killed; every other death counts in enemies_killed.
constexpr int32_t kBosses[] = {obj_boss_1, obj_boss_2, obj_boss_3, obj_boss_5, obj_boss_6, obj_boss_7};
// The objects that keep the image_blend their own events give them.
constexpr int32_t kOwnColour[] = {obj_boss_2, obj_boss_2_segment, obj_boss_7, obj_boss_7_shield, obj_boss_8};

template <size_t N>
bool Listed(double object, const int32_t (&list)[N]) {
    for (const int32_t listed : list) {
        if (Equal(object, listed)) return true;
    }
    return false;
}

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}

// From the calling instance's position to the ship's.
double Aimed(CInstance* self, CInstance* other) {
    return CallValue(
               self, other, fn::point_direction,
               {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)})
        .Real();
}

// Sound by size, experience, the statistic, the bursts, the rumble, the fading copy, then the destroy.
void Die(CInstance* self, CInstance* other, StackTraceFrame& frame) {
    const double size = std::fabs(Real(self, var::scale));
    frame.line = 4;
    Call(self, other, fn::scr_sound_play, {LessOrEqual(size, 1.5) ? 0 : Less(size, 4) ? 1 : 2});
    frame.line = 8;
    Call(self, other, fn::scr_xp_add);
    frame.line = 9;
    const Variable& statistic =
        Listed(Real(self, var::object_index), kBosses) ? var::bosses_killed : var::enemies_killed;
    SetGlobal(statistic, GetGlobal(statistic).Real() + 1);
    frame.line = 11;
    Call(self, other, fn::scr_particle_create, {3});
    Call(self, other, fn::scr_particle_create, {1});
    frame.line = 13;
    if (GetGlobal(var::gamepad_mode).IsTrue() && !Equal(Real(self, var::os_type), os_android) &&
        GetGlobal(var::vibration).IsTrue()) {
        // A rumble of size * 3.75 steps at strength size / 12 on both motors.
        const double strength = size / 12;
        Call(self, other, fn::scr_gamepad_vibrate_start,
             {GetGlobal(var::gamepad_id), strength * 45, strength, strength});
    }
    frame.line = 15;
    const double ghost = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_death);
    With(self, other, ghost, [](CInstance* self, CInstance* other) {
        Set(self, var::sprite_index, Get(other, var::sprite_index));
        Set(self, var::image_index, Get(other, var::image_index));
        Set(self, var::image_xscale, Get(other, var::image_xscale));
        Set(self, var::image_yscale, Get(other, var::image_yscale));
        Set(self, var::image_angle, Get(other, var::image_angle));
        Set(self, var::image_speed, 0);
    });
    frame.line = 24;
    Call(self, other, fn::instance_destroy);
}

// One shot of shot created at the enemy and set up by setUp(shot, enemy) after its own Create.
template <class SetUp>
void Shoot(CInstance* self, CInstance* other, double shot, SetUp&& setUp) {
    const double id = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), shot);
    With(self, other, id, setUp);
}

// The standard glowing shot, by the firing enemy's object; any other object fires nothing.
void FireEnemyWeapon1(CInstance* self, CInstance* other) {
    const double object = Real(self, var::object_index);
    const auto straight = [](CInstance* s) {
        Set(s, var::gravity, 0);
        Set(s, var::friction, 0);
    };
    if (Equal(object, obj_enemy_8)) {
        Shoot(self, other, obj_enemyweapon_1, [](CInstance* s, CInstance* o) {
            Set(s, var::direction, Aimed(s, o));
            Set(s, var::speed, 8);
        });
    } else if (Equal(object, obj_enemy_10)) {
        Shoot(self, other, obj_enemyweapon_1, [&](CInstance* s, CInstance* o) {
            Set(s, var::direction, Aimed(s, o) + CallValue(s, o, fn::random_range, {-15, 15}).Real());
            Set(s, var::speed, 14);
            straight(s);
        });
    } else if (Equal(object, obj_enemy_20)) {
        Shoot(self, other, obj_enemyweapon_1, [](CInstance* s, CInstance* o) {
            Set(s, var::direction, Get(o, var::direction));
            Set(s, var::speed, CallValue(s, o, fn::random_range, {8, 10}));
            Set(s, var::gravity, 0.25);
            Set(s, var::gravity_direction, 270);
        });
    } else if (Equal(object, obj_enemy_22)) {
        for (int i = 0; i < 3; ++i) {
            Shoot(self, other, obj_enemyweapon_1, [&](CInstance* s, CInstance* o) {
                Set(s, var::direction, Aimed(s, o) - 1 + i);
                Set(s, var::speed, 12);
                straight(s);
            });
        }
    } else if (Equal(object, obj_enemy_28)) {
        for (int i = 0; i < 40; ++i) {  // a full ring
            Shoot(self, other, obj_enemyweapon_1, [i](CInstance* s, CInstance*) {
                Set(s, var::direction, 9 * i);
                Set(s, var::speed, 8);
            });
        }
    } else if (Equal(object, obj_enemy_29)) {
        Shoot(self, other, obj_enemyweapon_1, [](CInstance* s, CInstance*) {
            Set(s, var::direction, 270);  // straight down
            Set(s, var::speed, 8);
        });
    } else if (Equal(object, obj_enemy_36)) {
        // A fan that falls towards the ship.
        for (int i = 0; i < 9; ++i) {
            Shoot(self, other, obj_enemyweapon_1, [i](CInstance* s, CInstance* o) {
                Set(s, var::direction, Aimed(s, o) - 45 + 10 * i);
                Set(s, var::speed, 12);
                Set(s, var::gravity, 2);
                Set(s, var::gravity_direction, Aimed(s, o));
                Set(s, var::friction, 0);
            });
        }
    }
}

void Fire(CInstance* self, CInstance* other, double shot) {
    if (Equal(shot, obj_bomb)) {
        // Only sideways: it drops in a curve towards the ship's side.
        Shoot(self, other, shot, [](CInstance* s, CInstance*) {
            Set(s, var::hspeed, (GetTarget(obj_player, var::x).Real() - Real(s, var::x)) / 48);
        });
    } else if (Equal(shot, obj_enemy_18_weapon)) {
        Shoot(self, other, shot, [](CInstance* s, CInstance* o) {
            Set(s, var::direction, Aimed(s, o));
            Set(s, var::sprite_index, spr_enemy_19);
        });
    } else if (Equal(shot, obj_bomb_explosion) || Equal(shot, obj_boss_4_ufo_bomb)) {
        // With the values of its own Create.
        InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), shot);
    } else if (Equal(shot, obj_enemyweapon_1)) {
        FireEnemyWeapon1(self, other);
    }
}

}  // namespace

void qsl_Script_scr_enemy_step(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    const double shot = args.Real(0);
    frame.line = 1;
    if (Get(self, var::ready).IsTrue()) {
        frame.line = 2;
        if (LessOrEqual(Real(self, var::hp), 0)) Die(self, other, frame);
        frame.line = 26;
        // While the ship is absent the timer stands; a whole rof fires once every rof + 1 steps.
        const double rof = Real(self, var::rof);
        if (Exists(self, other, obj_player) && !Equal(rof, 0)) {
            const double timer = Real(self, var::timer);
            if (Less(timer, rof)) {
                Set(self, var::timer, timer + 1);
            } else {
                Set(self, var::timer, 0);
                frame.line = 31;
                Fire(self, other, shot);
            }
        }
    }
    frame.line = 36;
    if (Get(self, var::rainbow).IsTrue()) Set(self, var::hue, std::fmod(Real(self, var::hue) + 1, 256));
    frame.line = 38;
    if (!Listed(Real(self, var::object_index), kOwnColour)) {
        Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    }
}
