// Music mode's scripts, run by obj_music_control and its enemies: scr_music_mode_init resets the track's
// score, the controller's track length (set at Room Start once the track plays) and its end-check timer;
// scr_music_mode keeps the score whole and the track's best up to it; scr_music_enemy_movement_step is a
// music enemy's movement.
// The tracks' own spawn scripts, which scr_music_mode would run by the track's play position, are not
// written: no enemies come by themselves. The enemies' movement patterns belong to them, so the movement
// script leaves an enemy where it is.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_VARIABLE(score_music);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(music_track);
NEBULA_VARIABLE(music_length);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room_speed);

namespace {

constexpr int32_t kTracks = 9;  // highscore_music[0 .. 8]

}  // namespace

void qsl_Script_scr_music_mode_init(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::score_music, 0);
    frame.line = 2;
    Set(self, var::music_length, 0);
    frame.line = 3;
    Set(self, var::alarm, 1, Get(self, var::room_speed));  // the first end check one second in
}

void qsl_Script_scr_music_mode(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double score = std::floor(GetGlobal(var::score_music).Real());
    SetGlobal(var::score_music, score);
    frame.line = 2;
    // Only the nine tracks keep a best; a track number outside them (which no selection gives) reads none.
    const double track = GetGlobal(var::music_track).Real();
    const int32_t n = Index(track);
    if (n < 0 || n >= kTracks) return;
    if (Greater(score, GetGlobal(var::highscore_music, track).Real())) SetGlobal(var::highscore_music, track, score);
}

void qsl_Script_scr_music_enemy_movement_step(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
}
