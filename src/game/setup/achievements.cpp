// The store's achievements: the two scripts over the store built-ins, which act only once the store and its
// statistics are ready, and the checker obj_achievements, which tests the conditions of 19 achievements
// every step and unlocks each one whose condition holds.
//
// obj_achievements keeps one flag per achievement ("already unlocked", 0 or 1), read from the store at every
// room start. A flag read while the store is not ready (no value) counts as not set, so the unlock is tried
// again after each room start. An unlock tried while the store is not ready does nothing, yet the flag
// becomes 1 until the next room start.
#include <iterator>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(steam_set_achievement);
NEBULA_FUNCTION(steam_get_achievement);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(scr_achievement_unlock);
NEBULA_FUNCTION(scr_achievement_is_unlocked);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(steam_stats);
NEBULA_VARIABLE(ach_serialkiller);
NEBULA_VARIABLE(ach_necromancer);
NEBULA_VARIABLE(ach_skins);
NEBULA_VARIABLE(ach_fail);
NEBULA_VARIABLE(ach_tutorial);
NEBULA_VARIABLE(ach_triggerhappy);
NEBULA_VARIABLE(ach_onemillion);
NEBULA_VARIABLE(ach_resistance);
NEBULA_VARIABLE(ach_overpowered);
NEBULA_VARIABLE(ach_endless);
NEBULA_VARIABLE(ach_silence);
NEBULA_VARIABLE(ach_amateur);
NEBULA_VARIABLE(ach_canttouch);
NEBULA_VARIABLE(ach_horizontal);
NEBULA_VARIABLE(ach_dontmove);
NEBULA_VARIABLE(ach_danger);
NEBULA_VARIABLE(ach_wave);
NEBULA_VARIABLE(ach_levelmode);
NEBULA_VARIABLE(ach_hardcoremode);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(enemy_bullets_destroyed);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(hit);
NEBULA_VARIABLE(touched);
NEBULA_VARIABLE(horizontal);
NEBULA_VARIABLE(move_timer);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(win);

namespace {

using nebula::Value;

struct Achievement {
    const char* name;
    const nebula::Variable* flag;
};
// The checked achievements in the order of their flags (the room start reads them in this order).
const Achievement kAchievements[] = {
    {"ach_serialkiller", &var::ach_serialkiller}, {"ach_necromancer", &var::ach_necromancer},
    {"ach_skins", &var::ach_skins},               {"ach_fail", &var::ach_fail},
    {"ach_tutorial", &var::ach_tutorial},         {"ach_triggerhappy", &var::ach_triggerhappy},
    {"ach_onemillion", &var::ach_onemillion},     {"ach_resistance", &var::ach_resistance},
    {"ach_overpowered", &var::ach_overpowered},   {"ach_endless", &var::ach_endless},
    {"ach_silence", &var::ach_silence},           {"ach_amateur", &var::ach_amateur},
    {"ach_canttouch", &var::ach_canttouch},       {"ach_horizontal", &var::ach_horizontal},
    {"ach_dontmove", &var::ach_dontmove},         {"ach_danger", &var::ach_danger},
    {"ach_wave", &var::ach_wave},                 {"ach_levelmode", &var::ach_levelmode},
    {"ach_hardcoremode", &var::ach_hardcoremode},
};

// The comparisons of the checks: at least n, above 0 and 0 within the engine's epsilon.
constexpr double kEpsilon = 1e-10;
bool AtLeast(double v, double n) { return v - n >= -kEpsilon; }
bool AboveZero(double v) { return v > kEpsilon; }
bool IsZero(double v) { return v <= kEpsilon && v >= -kEpsilon; }

bool StoreReady() {
    return nebula::Index(nebula::GetGlobal(var::steam_api).Real()) >= 1 &&
           nebula::Index(nebula::GetGlobal(var::steam_stats).Real()) >= 1;
}

double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }
double Global(const nebula::Variable& var, double index) { return nebula::GetGlobal(var, index).Real(); }
// The first active instance of object's variable (0 when there is none).
double First(double object, const nebula::Variable& var) { return nebula::GetTarget(object, var).Real(); }

class Checker {
  public:
    Checker(CInstance* self, CInstance* other) : self_(self), other_(other) {}

    bool Exists(double object) const {
        return nebula::CallValue(self_, other_, fn::instance_exists, {object}).IsTrue();
    }
    // A controller that exists and is won: its win truncated to an integer is above 0.
    bool Won(double object) const { return Exists(object) && nebula::Index(First(object, var::win)) > 0; }
    // The same with a win above 0.5 (the "ach_danger" checks).
    bool WonAboveHalf(double object) const { return Exists(object) && nebula::Greater(First(object, var::win), 0.5); }

    // Unlocks the achievement unless its flag is set; the flag is then set.
    void Unlock(const char* name, const nebula::Variable& flag) const {
        if (nebula::Get(self_, flag).IsTrue()) return;
        nebula::Call(self_, other_, fn::scr_achievement_unlock, {name});
        nebula::Set(self_, flag, 1);
    }

    void PlayerBlock() const {
        using namespace nebula;
        const double level = Global(var::level);
        if (Greater(First(obj_player, var::hit), 0.5)) SetTarget(obj_player, var::touched, 1);
        const bool touched = Greater(First(obj_player, var::touched), 0.5);
        if (Won(obj_level_control) && !touched && !IsZero(level)) Unlock("ach_canttouch", var::ach_canttouch);
        if (Won(obj_hardcore_control) && !touched) Unlock("ach_canttouch", var::ach_canttouch);
        if (!IsZero(First(obj_player, var::vspeed))) SetTarget(obj_player, var::horizontal, 0);
        const int32_t horizontal = Index(First(obj_player, var::horizontal));
        if (Won(obj_level_control) && horizontal >= 1 && !IsZero(level)) Unlock("ach_horizontal", var::ach_horizontal);
        if (Won(obj_hardcore_control) && horizontal > 0) Unlock("ach_horizontal", var::ach_horizontal);
        if (AtLeast(First(obj_player, var::move_timer), 0)) {
            const double timer = First(obj_player, var::move_timer) + 1;
            SetTarget(obj_player, var::move_timer, timer);
            if (AtLeast(timer, Get(self_, var::room_speed).Real() * 60)) {
                Unlock("ach_dontmove", var::ach_dontmove);
                SetTarget(obj_player, var::move_timer, -1);
            }
            if (!IsZero(First(obj_player, var::hspeed)) || !IsZero(First(obj_player, var::vspeed)))
                SetTarget(obj_player, var::move_timer, 0);
        }
        const double health = First(obj_player, var::hp) / First(obj_player, var::tothp) * 100 - 10;
        if (WonAboveHalf(obj_level_control) && health < -2e-10) Unlock("ach_danger", var::ach_danger);
        if (WonAboveHalf(obj_hardcore_control) && health < -2e-10) Unlock("ach_danger", var::ach_danger);
    }

    void Step() const {
        using namespace nebula;
        if (AtLeast(Global(var::enemies_killed), 1000)) Unlock("ach_serialkiller", var::ach_serialkiller);
        if (AtLeast(Global(var::enemies_killed), 2000)) Unlock("ach_necromancer", var::ach_necromancer);
        if (AtLeast(Global(var::deaths), 50)) Unlock("ach_fail", var::ach_fail);
        if (AtLeast(Global(var::bullets_fired), 500000)) Unlock("ach_triggerhappy", var::ach_triggerhappy);
        if (AtLeast(Global(var::bullets_fired), 1000000)) Unlock("ach_onemillion", var::ach_onemillion);
        if (AtLeast(Global(var::enemy_bullets_destroyed), 2500)) Unlock("ach_resistance", var::ach_resistance);
        if (AtLeast(Global(var::powerups_grabbed), 100)) Unlock("ach_overpowered", var::ach_overpowered);
        if (AboveZero(Global(var::level_completed, 0))) Unlock("ach_tutorial", var::ach_tutorial);
        if (AboveZero(Global(var::skin_unlocked))) Unlock("ach_skins", var::ach_skins);
        if (Global(var::highscore_endless) - 250000 > kEpsilon || Global(var::score_endless) - 250000 > kEpsilon)
            Unlock("ach_endless", var::ach_endless);
        const double room = Get(self_, var::room).Real();
        const bool playRoom = Equal(room, rm_level_mode) || Equal(room, rm_endless_mode) ||
                              Equal(room, rm_wave_mode) || Equal(room, rm_coop_mode);
        if (IsZero(Global(var::music_vol)) && IsZero(Global(var::sound_vol)) && playRoom)
            Unlock("ach_silence", var::ach_silence);
        if (!Exists(obj_player) && IsZero(Global(var::level)) && Equal(room, rm_level_mode))
            Unlock("ach_amateur", var::ach_amateur);
        if (Exists(obj_player) && !Exists(obj_pause)) PlayerBlock();
        if (Global(var::highscore_wave) - 250000 > kEpsilon || Global(var::score_wave) - 250000 > kEpsilon)
            Unlock("ach_wave", var::ach_wave);
        if (AboveZero(Global(var::level_completed, 30))) Unlock("ach_levelmode", var::ach_levelmode);
        if (AboveZero(Global(var::hardcore_completed, 10))) Unlock("ach_hardcoremode", var::ach_hardcoremode);
    }

  private:
    CInstance* self_;
    CInstance* other_;
};

}  // namespace

// scr_achievement_unlock(name): the store sets it, once the store and its statistics are ready; before,
// nothing (and nothing is kept for later).
void qsl_Script_scr_achievement_unlock(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    if (StoreReady()) Call(self, other, fn::steam_set_achievement, {Value::Copy(args[0])});
}

// scr_achievement_is_unlocked(name): the store's answer once it is ready; before, no value.
void qsl_Script_scr_achievement_is_unlocked(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                            RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    if (StoreReady()) Return(result, CallValue(self, other, fn::steam_get_achievement, {Value::Copy(args[0])}));
}

void qsl_Object_obj_achievements_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (const Achievement& a : kAchievements) nebula::Set(self, *a.flag, 0);
}

// Room start: the flags as the store has them; no value (store not ready) counts as not set.
void qsl_Object_obj_achievements_Other_4(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (const Achievement& a : kAchievements) {
        const nebula::Value v = nebula::CallValue(self, other, fn::scr_achievement_is_unlocked, {a.name});
        nebula::Set(self, *a.flag, v.IsUndefined() ? nebula::Value(0) : v);
    }
}

void qsl_Object_obj_achievements_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Checker(self, other).Step();
}
