// The score loader obj_load_scores: the local high scores of endless mode, wave mode and the nine music
// tracks brought back from the player's own entries on the store's leaderboards. It asks for eleven
// downloads at once (the user's own entry, 0 around the user), takes the answers in whatever room is current
// as the store's event delivers them, and destroys itself after fifteen seconds.
//
// A board's score only raises a local high score: a best score made offline, above the board's, is kept.
// Each answer's decoded map is destroyed once, which frees its list and entries with it; a download whose
// text does not decode (json_decode below 0, or a map holding only "default") changes nothing.
//
// Instance variables: endless_score_get, wave_score_get (request ids), music_score_get[0..8] (the request ids
// of the boards "musicmode_1" to "musicmode_9").
#include <algorithm>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(steam_download_scores_around_user);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_exists);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(ds_list_size);
NEBULA_FUNCTION(ds_list_find_value);
NEBULA_FUNCTION(json_decode);
NEBULA_FUNCTION(real);
NEBULA_VARIABLE(endless_score_get);
NEBULA_VARIABLE(wave_score_get);
NEBULA_VARIABLE(music_score_get);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(async_load);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(highscore_music);

namespace {

constexpr int kTracks = 9;
constexpr double kLifeSeconds = 15;

}  // namespace

void qsl_Object_obj_load_scores_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::endless_score_get, CallValue(self, other, fn::steam_download_scores_around_user, {"endlessmode", 0, 0}));
    frame.line = 2;
    Set(self, var::wave_score_get, CallValue(self, other, fn::steam_download_scores_around_user, {"wavemode", 0, 0}));
    frame.line = 3;
    for (int i = 0; i < kTracks; ++i) {
        const Value board = Value("musicmode_") + CallValue(self, other, fn::string, {i + 1});
        Set(self, var::music_score_get, i, CallValue(self, other, fn::steam_download_scores_around_user, {board, 0, 0}));
    }
    frame.line = 5;
    Set(self, var::alarm, 0, Get(self, var::room_speed).Real() * kLifeSeconds);
}

// Time is up: later answers are dropped.
void qsl_Object_obj_load_scores_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::Call(self, other, fn::instance_destroy);
}

// A store result: an answer to one of the eleven downloads raises its high score to the board's.
void qsl_Object_obj_load_scores_Other_69(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const Value map = Get(self, var::async_load);
    const Value id = CallValue(self, other, fn::ds_map_find_value, {map, "id"});
    if (!id.IsNumber()) return;
    // The global of the matched request (index -1: not an array), in the order the requests are compared.
    const Variable* target = nullptr;
    int index = -1;
    if (Equal(id.Real(), Get(self, var::endless_score_get).Real())) {
        target = &var::highscore_endless;
    } else if (Equal(id.Real(), Get(self, var::wave_score_get).Real())) {
        target = &var::highscore_wave;
    } else {
        for (int i = 0; i < kTracks && target == nullptr; ++i) {
            if (Equal(id.Real(), Get(self, var::music_score_get, i).Real())) {
                target = &var::highscore_music;
                index = i;
            }
        }
    }
    if (target == nullptr) return;
    frame.line = 8;
    const Value text = CallValue(self, other, fn::ds_map_find_value, {map, "entries"});
    const Value decoded = CallValue(self, other, fn::json_decode, {text});
    if (Less(decoded.Real(), 0)) return;
    frame.line = 10;
    if (!CallValue(self, other, fn::ds_map_exists, {decoded, "default"}).IsTrue()) {
        const Value list = CallValue(self, other, fn::ds_map_find_value, {decoded, "entries"});
        if (list.IsNumber() && Greater(CallValue(self, other, fn::ds_list_size, {list}).Real(), 0)) {
            frame.line = 13;
            const Value entry = CallValue(self, other, fn::ds_list_find_value, {list, 0});
            const double score =
                CallValue(self, other, fn::real, {CallValue(self, other, fn::ds_map_find_value, {entry, "score"})}).Real();
            const double local = (index < 0 ? GetGlobal(*target) : GetGlobal(*target, index)).Real();
            const double kept = std::max(local, score);
            if (index < 0) {
                SetGlobal(*target, kept);
            } else {
                SetGlobal(*target, index, kept);
            }
        }
    }
    frame.line = 20;
    Call(self, other, fn::ds_map_destroy, {decoded});
}
