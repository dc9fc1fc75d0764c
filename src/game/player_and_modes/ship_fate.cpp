// The ship's damage, death, won-level completion and fly-off (ship_fate.h), and its two collision events:
// enemy and boss shots, and enemy and boss bodies.
#include "game/player_and_modes/ship_fate.h"

#include <cmath>

#include "game/player_and_modes/play_rooms.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(collision_line);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(round);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(scr_level_completed);
NEBULA_FUNCTION(scr_hardcore_completed);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(hit);
NEBULA_VARIABLE(hit_end);
NEBULA_VARIABLE(red);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(laser);
NEBULA_VARIABLE(laser_w);
NEBULA_VARIABLE(goup);
NEBULA_VARIABLE(completed);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
// Whether a controller of that object exists and its win is set.
bool Won(CInstance* self, CInstance* other, double controller) {
    return Exists(self, other, controller) && GetTarget(controller, var::win).IsTrue();
}

// The hit: sound, the flash for flash steps, and the red flash of the room's controller (none outside the
// play rooms, and none when the controller is missing).
void Hit(CInstance* self, CInstance* other, double flash) {
    Call(self, other, fn::scr_sound_play, {4});
    Set(self, var::hit, 1);
    Set(self, var::hit_end, flash);
    const double controller = player::ControllerOf(Real(self, var::room));
    if (controller >= 0) With(self, other, controller, [](CInstance* c, CInstance*) { Set(c, var::red, 0.5); });
}
// Hit points lost, not clamped at 0, and counted in the statistics.
void Lose(CInstance* self, double damage) {
    Set(self, var::hp, Real(self, var::hp) - damage);
    SetGlobal(var::damage_taken, GetGlobal(var::damage_taken).Real() + damage);
}

}  // namespace

namespace nebula::player {

void Die(CInstance* self, CInstance* other) {
    Call(self, other, fn::scr_sound_play, {0});
    SetGlobal(var::deaths, GetGlobal(var::deaths).Real() + 1);
    Call(self, other, fn::scr_particle_create, {3});
    Call(self, other, fn::scr_particle_create, {1});
    const double x = Real(self, var::x), y = Real(self, var::y);
    const double size = Real(self, var::sprite_width) + Real(self, var::sprite_height);
    const double sparks = std::trunc(size * std::fabs(Real(self, var::scale)));
    for (double i = 0; i < sparks; ++i) {
        const double spark = InstanceCreate(self, other, x, y, obj_particle);
        With(self, other, spark, [](CInstance* s, CInstance* ship) { Set(s, var::image_blend, Get(ship, var::image_blend)); });
    }
    const double debris = CallValue(self, other, fn::round, {size / 10}).Real() +
                          CallValue(self, other, fn::choose, {-1, 0, 1}).Real();
    for (double i = 0; i < debris; ++i) {
        const double piece = InstanceCreate(self, other, x, y, obj_invader_gore);
        With(self, other, piece, [](CInstance* p, CInstance* ship) {
            Set(p, var::image_blend, Get(ship, var::image_blend));
            Set(p, var::image_xscale, Get(ship, var::scale));
            Set(p, var::image_yscale, Get(ship, var::scale));
        });
    }
    const double ghost = InstanceCreate(self, other, x, y, obj_death);
    With(self, other, ghost, [](CInstance* g, CInstance* ship) {
        for (const Variable* v : {&var::sprite_index, &var::image_index, &var::image_angle}) Set(g, *v, Get(ship, *v));
        Set(g, var::image_xscale, Get(ship, var::scale));
        Set(g, var::image_yscale, Get(ship, var::scale));
        Set(g, var::image_speed, 0);
    });
    Call(self, other, fn::instance_destroy);
}

void LaserCheck(CInstance* self, CInstance* other) {
    if (!Exists(self, other, obj_boss_7)) return;
    if (!GreaterOrEqual(GetTarget(obj_boss_7, var::laser).Real(), 1)) return;
    if (!Greater(GetTarget(obj_boss_7, var::laser_w).Real(), 4)) return;
    if (!Equal(Real(self, var::hit), 0)) return;
    // The beam: 1280 pixels from the boss, a quarter turn clockwise of its angle.
    bool over = false;
    With(self, other, obj_boss_7, [&](CInstance* boss, CInstance* ship) {
        const double bx = Real(boss, var::x), by = Real(boss, var::y);
        const double angle = Real(boss, var::image_angle) - 90;
        const double ex = bx + CallValue(boss, ship, fn::lengthdir_x, {1280, angle}).Real();
        const double ey = by + CallValue(boss, ship, fn::lengthdir_y, {1280, angle}).Real();
        over = CallValue(boss, ship, fn::collision_line, {bx, by, ex, ey, obj_player, false, false}).Real() >= 0;
        return false;  // the first boss only, as obj_boss_7.x reads it
    });
    if (!over) return;
    const double cost = GetTarget(obj_boss_7, var::laser_w).Real() * 0.03125 + 2;
    Hit(self, other, 5);
    Lose(self, cost);
}

void Complete(CInstance* self, CInstance* other, double controller) {
    if (!Equal(Real(self, var::completed), 0)) return;
    Call(self, other, Equal(controller, obj_level_control) ? fn::scr_level_completed : fn::scr_hardcore_completed);
    Set(self, var::completed, 1);
}

void FlyOff(CInstance* self, CInstance*) {
    if (Equal(Real(self, var::goup), 0)) {
        Set(self, var::vspeed, 0);
        Set(self, var::goup, 1);
    }
    if (!Equal(Real(self, var::goup), 1)) return;
    double vspeed = Real(self, var::vspeed) - 0.1;
    if (Less(vspeed, -12)) vspeed = -12;
    Set(self, var::vspeed, vspeed);
    Set(self, var::x, Real(self, var::x) + (Real(self, var::room_width) * 0.5 - Real(self, var::x)) * 0.0625);
    const double view = Get(self, var::view_angle, 0).Real();
    Set(self, var::view_angle, 0, view - view * 0.125);
    Set(self, var::hspeed, Real(self, var::hspeed) - Real(self, var::hspeed) * 0.125);
}

}  // namespace nebula::player

// A shot touches the ship: it costs atk less a fifth of the defence, unless that is negative, the ending is
// on or the level is won. Shots are never blocked by the flash; the shot's own event decides its fate.
void qsl_Object_obj_player_Collision_147(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Exists(self, other, obj_ending)) return;
    frame.line = 2;
    if (Won(self, other, obj_level_control) || Won(self, other, obj_hardcore_control)) return;
    frame.line = 4;
    const double damage = Real(other, var::atk) - Real(self, var::def) / 5;
    if (Less(damage, 0)) return;
    Hit(self, other, 4);
    Lose(self, damage);
}

// An enemy or boss body touches the ship: unless the ship is flashing or the enemy not ready, it sounds,
// flashes and protects the ship for 30 steps, and costs atk less a fifth of the defence when that is not
// negative.
void qsl_Object_obj_player_Collision_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Exists(self, other, obj_ending)) return;
    frame.line = 2;
    if (Equal(Real(self, var::hit), 1) || Less(Real(other, var::ready), 1)) return;
    frame.line = 3;
    Hit(self, other, 30);
    frame.line = 6;
    const double damage = Real(other, var::atk) - Real(self, var::def) / 5;
    if (!Less(damage, 0)) Lose(self, damage);
}
