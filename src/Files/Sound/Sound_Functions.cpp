// The legacy sound_* built-ins. With the new-audio switch of the game
// options set the legacy table is empty and the built-ins do nothing, except
// the three 3D ones below, which still look their sound up (and so report it
// missing). The resource rows that reach the legacy table (sound_add and the
// rest) are the resource built-ins'.
#include <cstdint>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"

namespace {

void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

bool NoAudio() { return Audio_RunSettings().audioOff; }
bool Skipped() { return g_GameOptions.newAudio || NoAudio(); }

// The sound of the first argument, loaded into the platform; null (after the
// non-fatal report) when the slot holds none.
CSound* Looked(const RValue* args) {
    CSound* sound = Sound_Get(ZZGetInt32(args, 0));
    if (sound == nullptr) {
        Error_ReportNonFatal("Sound does not exist.");
        return nullptr;
    }
    sound->GetSoundHandle();
    return sound;
}

// The built-ins whose platform call is empty here: they read their index,
// report a missing sound and load the sound, and act on nothing else.
void F_SoundLookupOnly(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (Skipped()) return;
    Looked(args);
}

// The 3D velocity, distance and cone built-ins test only the no-audio flag.
void F_Sound3DLookup(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (NoAudio()) return;
    Looked(args);
}

void PlayLooped(const RValue* args, bool loop) {
    if (Skipped()) return;
    CSound* s = Looked(args);
    if (s == nullptr) return;
    Sound_Play(s->fileName, s->handle, loop);
    Sound_SetVolume(s->handle, s->volume, 1);
}

void F_SoundPlay(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { PlayLooped(args, false); }
void F_SoundLoop(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { PlayLooped(args, true); }

void F_SoundStop(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    if (Skipped()) return;
    CSound* s = Sound_Get(index);
    if (s == nullptr) {
        Error_ReportNonFatal("Sound does not exist.");
        return;
    }
    Sound_Stop(s->fileName, s->GetSoundHandle());
}

void F_SoundIsPlaying(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (Skipped()) return;
    CSound* s = Sound_Get(ZZGetInt32(args, 0));
    if (s == nullptr) {
        SetReal(result, 0);
        return;
    }
    SetReal(result, Sound_IsPlaying(s->fileName, s->GetSoundHandle()) ? 1 : 0);
}

void F_SoundVolume(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (Skipped()) return;
    CSound* s = Looked(args);
    if (s == nullptr) return;
    s->volume = ZZGetReal(args, 1);
    Sound_SetVolume(s->handle, s->volume, 1);
}

void F_SoundFade(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (Skipped()) return;
    CSound* s = Looked(args);
    if (s == nullptr) return;
    const double volume = ZZGetReal(args, 1);
    Sound_SetVolume(s->handle, volume, ZZGetInt32(args, 2));
}

void F_SoundStopAll(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    if (Skipped()) return;
    Sound_StopAll();
}

void F_SoundGlobalVolume(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (Skipped()) return;
    Sound_SetGlobalVolume(ZZGetFloat(args, 0));
}

// Tempo and search directory: the platform calls are empty; the argument is
// still read as its kind.
void F_SoundBackgroundTempo(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (Skipped()) return;
    (void)ZZGetReal(args, 0);
}
void F_SoundSetSearchDirectory(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (Skipped()) return;
    (void)ZZGetString(args, 0);
}

struct Record {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// Callable ids follow this order.
const Record kLegacy[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundLookupOnly, 2},
    {"sound_effect_set", F_SoundLookupOnly, 2},
    {"sound_effect_chorus", F_SoundLookupOnly, 8},
    {"sound_effect_compressor", F_SoundLookupOnly, 7},
    {"sound_effect_echo", F_SoundLookupOnly, 6},
    {"sound_effect_flanger", F_SoundLookupOnly, 8},
    {"sound_effect_gargle", F_SoundLookupOnly, 3},
    {"sound_effect_equalizer", F_SoundLookupOnly, 4},
    {"sound_effect_reverb", F_SoundLookupOnly, 5},
    {"sound_3d_set_sound_position", F_SoundLookupOnly, 4},
    {"sound_3d_set_sound_velocity", F_Sound3DLookup, 4},
    {"sound_3d_set_sound_distance", F_Sound3DLookup, 3},
    {"sound_3d_set_sound_cone", F_Sound3DLookup, 7},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_background_tempo", F_SoundBackgroundTempo, 1},
    {"sound_set_search_directory", F_SoundSetSearchDirectory, 1},
};

}  // namespace

void Function_Sound_RegisterLegacy() {
    for (const Record& r : kLegacy) Code_Function_Register(r.name, r.function, r.argCount, 1);
}
