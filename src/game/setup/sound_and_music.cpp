// The two scripts all of the game's sound goes through: scr_sound_play(n) plays effect n once at the effects
// volume, scr_music_play(track) starts a music track at the music volume and keeps its voice in
// global.music. Both truncate their number before the look-up; a number outside the table, or an argument
// that is no number, does nothing (no sound, no gain call, music kept). A play that fails is not tested for:
// the gain goes to the failure value, which names no voice, and music takes that value.
#include <iterator>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(audio_play_sound);
NEBULA_FUNCTION(audio_sound_gain);
NEBULA_FUNCTION(choose);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(music);

namespace {

struct Effect {
    int32_t sound;  // -1: snd_hit_1 or snd_hit_3 at random
    double priority;
};
constexpr int32_t kEitherHit = -1;
constexpr Effect kEffects[] = {
    {nebula::snd_explosion_1, 90}, {nebula::snd_explosion_2, 90}, {nebula::snd_explosion_3, 90},
    {kEitherHit, 10},              {nebula::snd_hit_2, 95},       {nebula::snd_powerup, 60},
    {nebula::snd_fire, 30},        {nebula::snd_explosion_laser, 90}, {nebula::snd_noselect, 20},
};

struct Track {
    int32_t sound;
    bool loops;
};
constexpr Track kTracks[] = {
    {nebula::snd_music_credits, false},         {nebula::snd_music_menu, true},
    {nebula::snd_music_wave_mode, true},        {nebula::snd_music_endless_mode, true},
    {nebula::snd_music_level_mode_1, true},     {nebula::snd_music_level_mode_2, true},
    {nebula::snd_music_level_mode_3, true},     {nebula::snd_music_level_mode_boss, true},
    {nebula::snd_music_hardcore_mode, true},    {nebula::snd_music_hardcore_mode_boss, true},
};
constexpr double kMusicPriority = 100;

// The table row the argument names, or -1 for none.
template <size_t N>
int32_t Row(const nebula::Args& args) {
    if (!nebula::IsNumber(args[0])) return -1;
    const int32_t n = nebula::Index(args.Real(0));
    return n >= 0 && n < static_cast<int32_t>(N) ? n : -1;
}

}  // namespace

void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const int32_t n = Row<std::size(kEffects)>(args);
    if (n < 0) return;
    const Effect& e = kEffects[n];
    const Value sound = e.sound == kEitherHit ? CallValue(self, other, fn::choose, {snd_hit_1, snd_hit_3}) : Value(e.sound);
    frame.line = 2;
    const Value voice = CallValue(self, other, fn::audio_play_sound, {sound, e.priority, false});
    Call(self, other, fn::audio_sound_gain, {voice, GetGlobal(var::sound_vol), 0});
}

void qsl_Script_scr_music_play(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const int32_t n = Row<std::size(kTracks)>(args);
    if (n < 0) return;
    frame.line = 2;
    SetGlobal(var::music, CallValue(self, other, fn::audio_play_sound, {kTracks[n].sound, kMusicPriority, kTracks[n].loops}));
    frame.line = 3;
    Call(self, other, fn::audio_sound_gain, {GetGlobal(var::music), GetGlobal(var::music_vol), 0});
}
