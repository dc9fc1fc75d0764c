// The game's globals and their start values: scr_init (settings, pop-up geometry, remembered menu entries and
// HUD values, with the full screen and the controls map set up at their places) and scr_stats_set (the
// statistics and the progress, which the settings screen's progress reset sets again).
#include "game/NebulaCode.h"

// Writes start values into the game's globals in one straight pass, keeping no state of its own
// apart from a constant table of titles. The start-up script fills the session and settings
// values, makes two calls on the way, derives the pop-up rectangle from the room's width, and ends
// by running the statistics script. That second script takes nothing from the first, so it can
// also run alone. No store tests for an existing value: whatever a global held before is
// overwritten.
NEBULA_FUNCTION(window_set_fullscreen);
NEBULA_FUNCTION(scr_controls_init);
NEBULA_FUNCTION(scr_stats_set);
NEBULA_VARIABLE(room_width);

NEBULA_VARIABLE(music_names);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(vsync);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(alienfx);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(POPUP_W);
NEBULA_VARIABLE(POPUP_H);
NEBULA_VARIABLE(POPUP_X2);
NEBULA_VARIABLE(POPUP_Y2);
NEBULA_VARIABLE(POPUP_X1);
NEBULA_VARIABLE(POPUP_Y1);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(mode_selected);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(music_selected);
NEBULA_VARIABLE(hpdraw);
NEBULA_VARIABLE(xpdraw);
NEBULA_VARIABLE(pitch);
NEBULA_VARIABLE(screenshake_intensity);

NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(enemy_bullets_destroyed);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(lastrank);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(lastxpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(lastxpneededbefore);
NEBULA_VARIABLE(lastxp);
NEBULA_VARIABLE(lasthp);
NEBULA_VARIABLE(lastatk);
NEBULA_VARIABLE(lastdef);
NEBULA_VARIABLE(lastrof);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(music_track);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(score_music);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(music_completed);

namespace {

// The music mode's track titles, by track.
constexpr const char* kMusicNames[] = {"Ionizer",          "Fusion Reactor",    "Midnight Run", "Substance",
                                       "Cyclone",          "Never Coming Back", "Quake",        "Volatile Substance",
                                       "Maximum Overdrive"};

}  // namespace

// Runs with an instance as self, because room_width is read through it and the nested calls
// receive it. Progress restored before this call would be lost, since the last step resets it.
void qsl_Script_scr_init(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The bound is written out and must match the table's nine titles: a tenth title would not be
    // stored, and with a title fewer the loop would read past the table's end.
    for (int i = 0; i < 9; ++i) SetGlobal(var::music_names, i, kMusicNames[i]);
    frame.line = 11;
    SetGlobal(var::main_alpha, 0);
    SetGlobal(var::powerup, 0);
    SetGlobal(var::poweruptime, 0);
    SetGlobal(var::attack, 1);
    SetGlobal(var::attacktime, 0);
    SetGlobal(var::infinite_powerup, 0);
    SetGlobal(var::clone, 0);
    SetGlobal(var::clone_time, 0);
    // scr_music_play and scr_sound_play read these two volumes at each play and pass them on as
    // the gain, so 0.5 must be in place before the first sound starts.
    SetGlobal(var::music_vol, 0.5);
    SetGlobal(var::sound_vol, 0.5);
    frame.line = 21;
    Call(self, other, fn::window_set_fullscreen, {true});
    SetGlobal(var::screenshake, 1);
    SetGlobal(var::wobble, 1);
    SetGlobal(var::vsync, 1);
    SetGlobal(var::vibration, 0);
    SetGlobal(var::alienfx, 0);
    SetGlobal(var::autofire, 0);
    frame.line = 28;
    Call(self, other, fn::scr_controls_init);
    frame.line = 29;
    // Width, height and the right and bottom edges come first, because the left and top edges are
    // computed from them by reading the globals back.
    SetGlobal(var::POPUP_W, 416);
    SetGlobal(var::POPUP_H, 96);
    // The right edge keeps 16 from the room's right side. The width is read once, here, so a later
    // room of another width does not move the rectangle.
    SetGlobal(var::POPUP_X2, Get(self, var::room_width).Real() - 16);
    SetGlobal(var::POPUP_Y2, 112);
    // In a room 1024 wide, X2 is 1008 and X1 is 1008 - 416 = 592; Y1 is 112 - 96 = 16, the same
    // gap as at the right.
    SetGlobal(var::POPUP_X1, GetGlobal(var::POPUP_X2).Real() - GetGlobal(var::POPUP_W).Real());
    SetGlobal(var::POPUP_Y1, GetGlobal(var::POPUP_Y2).Real() - GetGlobal(var::POPUP_H).Real());
    frame.line = 35;
    SetGlobal(var::selected, 0);
    SetGlobal(var::mode_selected, 0);
    SetGlobal(var::level_selected, 1);
    SetGlobal(var::hardcore_selected, 1);
    SetGlobal(var::music_selected, 0);
    SetGlobal(var::hpdraw, 87);
    SetGlobal(var::xpdraw, 0);
    SetGlobal(var::pitch, 1);
    SetGlobal(var::screenshake_intensity, 0);
    frame.line = 44;
    Call(self, other, fn::scr_stats_set);
}

// Ignores its caller and arguments, so the result is the same from scr_init and from a reset.
// Volumes, other settings and the remembered menu entries are left alone.
void qsl_Script_scr_stats_set(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::enemies_killed, 0);
    SetGlobal(var::bosses_killed, 0);
    SetGlobal(var::deaths, 0);
    SetGlobal(var::rank, 0);
    SetGlobal(var::xp, 0);
    SetGlobal(var::bullets_fired, 0);
    SetGlobal(var::damage_taken, 0);
    SetGlobal(var::damage_dealt, 0);
    SetGlobal(var::enemy_bullets_destroyed, 0);
    SetGlobal(var::powerups_grabbed, 0);
    frame.line = 11;
    // Each last value starts equal to its current partner, such as lasthp and player_hp at 100 or
    // lastxpneeded and xpneeded at 2000. Changing one start value alone would make the pair differ
    // from the outset.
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
    frame.line = 25;
    // Both bounds are inclusive: indices 0 to 30 give 31 entries here, and 0 to 10 give 11 in the
    // next loop, so 30 and 10 are themselves valid indices.
    for (int i = 0; i <= 30; ++i) SetGlobal(var::level_completed, i, 0);
    for (int i = 0; i <= 10; ++i) SetGlobal(var::hardcore_completed, i, 0);
    frame.line = 27;
    SetGlobal(var::hardcore_unlocked, 0);
    SetGlobal(var::skin, 0);
    SetGlobal(var::skin_unlocked, 0);
    SetGlobal(var::level, 0);
    SetGlobal(var::hardcore, 0);
    SetGlobal(var::music_track, 0);
    SetGlobal(var::score_endless, 0);
    SetGlobal(var::highscore_endless, 0);
    SetGlobal(var::score_wave, 0);
    SetGlobal(var::highscore_wave, 0);
    // One score serves whichever track is played, while the high scores below are kept per track.
    SetGlobal(var::score_music, 0);
    frame.line = 38;
    // Indices 0 to 8 match the nine entries of music_names, so a change in the number of titles
    // needs this bound changed too.
    for (int i = 0; i <= 8; ++i) {
        SetGlobal(var::highscore_music, i, 0);
        SetGlobal(var::music_completed, i, 0);
    }
}
