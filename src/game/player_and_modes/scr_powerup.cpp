// The pick-ups' three scripts: their look when made, their fall and spin, and what the ship gets from one.
// A pick-up's creator (a stage script or a boss) sets its time (seconds, for the fire patterns, double
// attack and clone) and its infinite_powerup right after making it; the grab reads both from the pick-up.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_basic_popup_create);
NEBULA_FUNCTION(scr_achievement_unlock);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(add);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(win);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
bool IsInsanity(CInstance* self) { return Equal(Real(self, var::object_index), obj_powerup_insanity); }

// A won level or hardcore stage: its controller exists and has win set.
bool Won(CInstance* self, CInstance* other, double controller) {
    return CallValue(self, other, fn::instance_exists, {controller}).IsTrue() &&
           GetTarget(controller, var::win).IsTrue();
}

}  // namespace

// The insanity pick-up starts at half size and pulses; every other one grows from a dot.
void qsl_Script_scr_powerup_init(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (IsInsanity(self)) {
        Set(self, var::image_xscale, 0.5);
        Set(self, var::image_yscale, 0.5);
        Set(self, var::add, 0);
    } else {
        frame.line = 7;
        Set(self, var::image_xscale, 0.01);
        Set(self, var::image_yscale, 0.01);
    }
}

// Falls by its own steps (not the engine's speed) and is gone 64 pixels below the room.
void qsl_Script_scr_powerup_step(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!IsInsanity(self)) {
        Set(self, var::image_xscale, Real(self, var::image_xscale) + (1 - Real(self, var::image_xscale)) * 0.0625);
        Set(self, var::image_yscale, Real(self, var::image_yscale) + (1 - Real(self, var::image_yscale)) * 0.0625);
        Set(self, var::y, Real(self, var::y) + 2);
        Set(self, var::image_angle, Real(self, var::image_angle) + 4);
    } else {
        // An undamped swing of the scale about 1.
        frame.line = 8;
        if (Less(Real(self, var::image_xscale), 1))
            Set(self, var::add, Real(self, var::add) + 0.05);
        else
            Set(self, var::add, Real(self, var::add) - 0.05);
        Set(self, var::image_xscale, Real(self, var::image_xscale) + Real(self, var::add));
        Set(self, var::image_yscale, Get(self, var::image_xscale));
        Set(self, var::y, Real(self, var::y) + 3);
        Set(self, var::image_angle, Real(self, var::image_angle) + 6);
    }
    frame.line = 17;
    if (Greater(Real(self, var::y), Real(self, var::room_height) + 64)) Call(self, other, fn::instance_destroy);
}

// scr_powerup_grab(number, text, colour), in the pick-up the ship touched: number is the fire pattern, or -1
// for a pick-up that acts by its object (health, clone, double attack). The global infinite_powerup is set
// here and never cleared: a game start clears it.
void qsl_Script_scr_powerup_grab(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    const double number = args.Real(0);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {5});
    frame.line = 2;
    if (!Equal(number, -1)) {
        SetGlobal(var::powerup, number);
        if (Get(self, var::infinite_powerup).IsTrue())
            SetGlobal(var::infinite_powerup, 1);
        else
            SetGlobal(var::poweruptime, Get(self, var::time));
    }
    frame.line = 9;
    if (Equal(number, -1)) {
        const double object = Real(self, var::object_index);
        if (Equal(object, obj_powerup_health)) {
            const Value full = GetTarget(obj_player, var::tothp);
            With(self, other, obj_player, [&full](CInstance* ship, CInstance*) { Set(ship, var::hp, full); });
        } else if (Equal(object, obj_powerup_clone)) {
            SetGlobal(var::clone, 1);
            SetGlobal(var::clone_time, Get(self, var::time));
        } else if (Equal(object, obj_powerup_double_attack)) {
            SetGlobal(var::attack, 2);
            SetGlobal(var::attacktime, Get(self, var::time));
        }
    }
    frame.line = 25;
    Call(self, other, fn::scr_basic_popup_create, {Value::Copy(args[1]), fnt_big, Value::Copy(args[2])});
    frame.line = 26;
    for (int i = 0; i < 10; ++i) InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_particle);
    frame.line = 28;
    if (Won(self, other, obj_level_control)) Call(self, other, fn::scr_achievement_unlock, {"ach_useless"});
    if (Won(self, other, obj_hardcore_control)) Call(self, other, fn::scr_achievement_unlock, {"ach_useless"});
    frame.line = 32;
    SetGlobal(var::powerups_grabbed, GetGlobal(var::powerups_grabbed).Real() + 1);
    frame.line = 33;
    Call(self, other, fn::instance_destroy);
}
