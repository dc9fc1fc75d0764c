// The developer's key handler scr_cheats and the nine scripts it drives: progress unlocked and locked,
// screenshots, free experience, enemies or the player killed, the rank and the music scores reset, and a
// vibration test. Nothing in the game calls scr_cheats; none of them saves.
#include <string>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(keyboard_check_pressed);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(file_exists);
NEBULA_FUNCTION(screen_save);
NEBULA_FUNCTION(scr_unlock_all);
NEBULA_FUNCTION(scr_lock_all);
NEBULA_FUNCTION(scr_lock_skin);
NEBULA_FUNCTION(scr_take_screenshot);
NEBULA_FUNCTION(scr_free_xp);
NEBULA_FUNCTION(scr_kill);
NEBULA_FUNCTION(scr_die);
NEBULA_FUNCTION(scr_reset_player);
NEBULA_FUNCTION(scr_reset_scores);
NEBULA_FUNCTION(scr_gamepad_vibrate_start);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(lastrank);
NEBULA_VARIABLE(lastxp);
NEBULA_VARIABLE(lastxpneeded);
NEBULA_VARIABLE(lastxpneededbefore);
NEBULA_VARIABLE(lasthp);
NEBULA_VARIABLE(lastatk);
NEBULA_VARIABLE(lastdef);
NEBULA_VARIABLE(lastrof);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);

namespace {

bool Pressed(CInstance* self, CInstance* other, int32_t key) {
    return nebula::CallValue(self, other, fn::keyboard_check_pressed, {key}).IsTrue();
}

// Every completion flag of level mode (0-30) and hardcore mode (0-10) set to flag.
void SetCompletion(double flag) {
    for (int i = 0; i <= 30; ++i) nebula::SetGlobal(var::level_completed, i, flag);
    for (int i = 0; i <= 10; ++i) nebula::SetGlobal(var::hardcore_completed, i, flag);
}

}  // namespace

// scr_cheats(): each key that went down this step runs its action, in the order of the tests below.
void qsl_Script_scr_cheats(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Pressed(self, other, 'U')) Call(self, other, fn::scr_unlock_all);
    frame.line = 3;
    if (Pressed(self, other, 'L')) Call(self, other, fn::scr_lock_all);
    frame.line = 5;
    if (Pressed(self, other, 'X') ||
        CallValue(self, other, fn::gamepad_button_check_pressed, {GetGlobal(var::gamepad_id), gp_shoulderrb}).IsTrue())
        Call(self, other, fn::scr_take_screenshot);
    frame.line = 7;
    if (Pressed(self, other, 'I')) Call(self, other, fn::scr_free_xp, {1000});
    frame.line = 9;
    if (Pressed(self, other, 'C')) Call(self, other, fn::scr_kill);
    frame.line = 11;
    if (Pressed(self, other, 'P')) Call(self, other, fn::scr_die);
    frame.line = 13;
    if (Pressed(self, other, 'R')) Call(self, other, fn::scr_reset_player);
    frame.line = 15;
    if (Pressed(self, other, 'K')) Call(self, other, fn::scr_lock_skin);
    frame.line = 17;
    if (Pressed(self, other, 'V') && Index(GetGlobal(var::gamepad_mode).Real()) > 0)
        Call(self, other, fn::scr_gamepad_vibrate_start, {GetGlobal(var::gamepad_id), 90, 1, 1});
    frame.line = 19;
    if (Pressed(self, other, 'M')) Call(self, other, fn::scr_reset_scores);
    frame.line = 21;
    if (Pressed(self, other, 'W') && CallValue(self, other, fn::instance_exists, {obj_boss_8}).IsTrue())
        SetTarget(obj_boss_8, var::hp, GetTarget(obj_boss_8, var::hp).Real() - 1000);
}

// scr_unlock_all(): every level and hardcore level completed and every skin unlocked; hardcore mode itself
// stays as it is.
void qsl_Script_scr_unlock_all(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    SetCompletion(1);
    SetGlobal(var::skin_unlocked, 5);
}

// scr_lock_all(): no level completed, no skin unlocked, the first skin chosen.
void qsl_Script_scr_lock_all(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    SetCompletion(0);
    SetGlobal(var::skin_unlocked, 0);
    SetGlobal(var::skin, 0);
}

// scr_lock_skin(): no skin unlocked, the first skin chosen.
void qsl_Script_scr_lock_skin(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    SetGlobal(var::skin_unlocked, 0);
    SetGlobal(var::skin, 0);
}

// scr_take_screenshot(): the screen saved as the first free name of 0.png, 1.png, 2.png ...
void qsl_Script_scr_take_screenshot(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    int n = 0;
    while (CallValue(self, other, fn::file_exists, {std::to_string(n) + ".png"}).IsTrue()) ++n;
    frame.line = 4;
    Call(self, other, fn::screen_save, {std::to_string(n) + ".png"});
}

// scr_free_xp(x): x more experience.
void qsl_Script_scr_free_xp(CInstance*, CInstance*, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    SetGlobal(var::xp, GetGlobal(var::xp) + Value::Copy(args[0]));
}

// scr_kill(): every enemy (obj_enemy_parent and its children) at 0 hit points.
void qsl_Script_scr_kill(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    With(self, other, obj_enemy_parent, [](CInstance* self, CInstance*) { Set(self, var::hp, 0); });
}

// scr_die(): every ship at 0 hit points.
void qsl_Script_scr_die(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) SetTarget(obj_player, var::hp, 0);
}

// scr_reset_player(): rank, experience and the checkpoint back to a new player's, and every ship at full
// hit points.
void qsl_Script_scr_reset_player(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::lastrank, 0);
    SetGlobal(var::xpneeded, 2000);
    SetGlobal(var::lastxpneeded, 2000);
    SetGlobal(var::xpneededbefore, 0);
    SetGlobal(var::lastxpneededbefore, 0);
    SetGlobal(var::lastxp, 0);
    SetGlobal(var::lasthp, 100);
    SetGlobal(var::lastatk, 3);
    SetGlobal(var::lastdef, 3);
    SetGlobal(var::lastrof, 3);
    SetGlobal(var::player_hp, 100);
    SetGlobal(var::player_atk, 3);
    SetGlobal(var::player_def, 3);
    SetGlobal(var::player_rof, 3);
    SetGlobal(var::rank, 0);
    SetGlobal(var::xp, 0);
    frame.line = 17;
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) SetTarget(obj_player, var::hp, 100);
}

// scr_reset_scores(): the music mode's high scores at 0; the endless and wave high scores stay.
void qsl_Script_scr_reset_scores(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    for (int i = 0; i <= 8; ++i) SetGlobal(var::highscore_music, i, 0);
}
