// The audio_* built-ins and the registration of every sound built-in.
//
// A built-in only reads its arguments, calls one audio operation and turns the
// answer into a script value: numbers as reals (masks as unsigned 32-bit
// values, so bit 31 reads back positive), booleans as 1 or 0, names as
// strings. The operations' own failure values and messages pass through
// unchanged. Under -noaudio every built-in but audio_stop_recording returns
// at once and leaves the result as the call bridge set it (undefined).
//
// Thread: main thread.
#include <cstdint>
#include <iterator>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"

namespace {

// Binds script function names to the engine's audio operations. Function_Sound_Register walks a
// fixed table of name, function and argument count; a script call then enters the matching F_
// function, which converts its arguments through Int, Real, Float or Flag and stores an answer
// through one of the Set helpers. Functions with nothing to answer leave the result as they found
// it. Templates cover the families whose members differ by a callee, a component or a message.
// Registration also gives the audio module the MakeMap callback, through which the listener
// queries build their ds_maps.
bool NoAudio() { return Audio_RunSettings().audioOff; }

// Releases what the result held before kind and val are overwritten, since afterwards nothing
// would tell what there was to release.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}
void SetBool(RValue& result, bool b) { SetReal(result, b ? 1.0 : 0.0); }
// A listener mask as the unsigned value it stands for.
void SetMask(RValue& result, int32_t mask) { SetReal(result, static_cast<double>(static_cast<uint32_t>(mask))); }
void SetText(RValue& result, const char* text) { ZZSetString(&result, text); }

int32_t Int(RValue* args, int n) { return ZZGetInt32(args, n); }
// Narrowed from double, so large whole numbers are rounded: 16777217 arrives as 16777216.
float Real(RValue* args, int n) { return static_cast<float>(ZZGetReal(args, n)); }
float Float(RValue* args, int n) { return ZZGetFloat(args, n); }
// A flag: true when the integer is above 0.
bool Flag(RValue* args, int n) { return ZZGetInt32(args, n) > 0; }

// The listener queries' ds_map: the entries under a new map index; -1 when
// the table gives none.
int32_t MakeMap(int32_t count, const AudioMapEntry* entries) {
    // Starts with no entries; the loop below adds them once the index has been turned into a map
    // pointer.
    const int32_t index = DsMap_CreateFromEntries(0);
    CDS_Map* map = DsMap_Get(index);
    if (map == nullptr) return -1;
    // Both real and text are passed on for each entry; numeric entries carry a null text.
    for (int32_t i = 0; i < count; ++i) map->AddEntry(entries[i].key, entries[i].real, entries[i].text);
    return index;
}

// The unnamed parameters are the two instances and the argument count. Since the bodies cannot see
// that count, they rely on the one given in kAudioFunctions to cover the highest index they read.
#define AUDIO_BUILTIN(Name) void Name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
// Must be the first statement of a body, before any argument is read. The casts keep bodies that
// use neither result nor args free of unused-parameter warnings, and the caller's semicolon
// completes the return.
#define AUDIO_GUARD \
    (void)result;   \
    (void)args;     \
    if (NoAudio()) return

// ---------------------------------------------------------------- playing and stopping

AUDIO_BUILTIN(F_AudioPlaySound) {
    AUDIO_GUARD;
    // The flag goes on as exactly 1 or 0, whatever positive integer the script gave; a negative
    // one counts as 0.
    SetReal(result, Audio_PlaySimpleSound(Int(args, 0), Real(args, 1), Flag(args, 2) ? 1 : 0));
}
AUDIO_BUILTIN(F_AudioPlaySoundAt) {
    AUDIO_GUARD;
    // Reads nine arguments, more than any other built-in here; the flag sits at index 7, just
    // before the last number.
    SetReal(result, Audio_PlaySoundAt(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                      Real(args, 5), Real(args, 6), Flag(args, 7) ? 1 : 0, Real(args, 8)));
}
AUDIO_BUILTIN(F_AudioPlaySoundOn) {
    AUDIO_GUARD;
    // Two integers come first here, so the flag is again at index 2 but the trailing number moves
    // to index 3.
    SetReal(result, Audio_PlaySound(Int(args, 0), Int(args, 1), Flag(args, 2) ? 1 : 0, Real(args, 3)));
}
AUDIO_BUILTIN(F_AudioStopSound) {
    AUDIO_GUARD;
    // Sets no result, as with the other commands here that have nothing to report.
    Audio_StopSound(Int(args, 0));
}
AUDIO_BUILTIN(F_AudioStopAll) {
    AUDIO_GUARD;
    Audio_StopAll(false);
}
AUDIO_BUILTIN(F_AudioPauseSound) {
    AUDIO_GUARD;
    Audio_PauseSound(Int(args, 0));
}
AUDIO_BUILTIN(F_AudioResumeSound) {
    AUDIO_GUARD;
    Audio_ResumeSound(Int(args, 0));
}
AUDIO_BUILTIN(F_AudioPauseAll) {
    AUDIO_GUARD;
    Audio_PauseAll();
}
AUDIO_BUILTIN(F_AudioResumeAll) {
    AUDIO_GUARD;
    Audio_ResumeAll();
}
AUDIO_BUILTIN(F_AudioIsPlaying) {
    AUDIO_GUARD;
    SetBool(result, Audio_IsPlaying(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioIsPaused) {
    AUDIO_GUARD;
    SetBool(result, Audio_IsPaused(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioExists) {
    AUDIO_GUARD;
    SetBool(result, Audio_Exists(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGetType) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetType(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGetName) {
    AUDIO_GUARD;
    const char* name = Audio_GetName(Int(args, 0));
    // The operation may answer null; the script still gets a string, the literal text
    // "<undefined>", and not an undefined value.
    SetText(result, name != nullptr ? name : "<undefined>");
}
AUDIO_BUILTIN(F_AudioSoundLength) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetSoundLength(Int(args, 0)));
}

// ---------------------------------------------------------------- gain, pitch, position, masks of sounds

AUDIO_BUILTIN(F_AudioSoundGain) {
    AUDIO_GUARD;
    // The third argument is read as an integer, so a fraction in it does not reach the operation.
    Audio_SetSoundGain(Int(args, 0), Float(args, 1), Int(args, 2));
}
AUDIO_BUILTIN(F_AudioSoundGetGain) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetSoundGain(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioSoundPitch) {
    AUDIO_GUARD;
    Audio_SetSoundPitch(Int(args, 0), Float(args, 1));
}
AUDIO_BUILTIN(F_AudioSoundGetPitch) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetSoundPitch(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioSoundSetTrackPosition) {
    AUDIO_GUARD;
    Audio_SetTrackPosition(Int(args, 0), Float(args, 1));
}
AUDIO_BUILTIN(F_AudioSoundGetTrackPosition) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetTrackPosition(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioSoundGetListenerMask) {
    AUDIO_GUARD;
    // A mask of -1, with all bits set, reaches the script as 4294967295.
    SetMask(result, Audio_GetSoundListenerMask(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioSoundSetListenerMask) {
    AUDIO_GUARD;
    Audio_SetSoundListenerMask(Int(args, 0), Int(args, 1));
}

// ---------------------------------------------------------------- emitters

AUDIO_BUILTIN(F_AudioEmitterCreate) {
    AUDIO_GUARD;
    // Answers the slot index that the other emitter built-ins take, or -1 when no emitter can be
    // made. Indices of freed emitters are handed out again.
    SetReal(result, Audio_CreateEmitter());
}
AUDIO_BUILTIN(F_AudioEmitterFree) {
    AUDIO_GUARD;
    Audio_FreeEmitter(Int(args, 0));
}
AUDIO_BUILTIN(F_AudioEmitterExists) {
    AUDIO_GUARD;
    // True only between creation and freeing: a freed emitter keeps its slot but is no longer
    // active.
    SetBool(result, Audio_EmitterExists(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioEmitterPosition) {
    AUDIO_GUARD;
    // Takes effect on the emitter's sounds at the next Audio_TickEmitters, though the get_x, get_y
    // and get_z queries see it at once.
    Audio_SetEmitterPosition(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}
AUDIO_BUILTIN(F_AudioEmitterVelocity) {
    AUDIO_GUARD;
    // Waits for the tick just as the position does.
    Audio_SetEmitterVelocity(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

// One component of the emitter's position or velocity triple.
template <void (*Get)(int32_t, float[3]), int Component>
AUDIO_BUILTIN(F_AudioEmitterComponent) {
    AUDIO_GUARD;
    float triple[3] = {0, 0, 0};
    // Get fills the whole triple and Component picks one value: with Audio_GetEmitterVelocity and
    // 1, this is audio_emitter_get_vy and answers triple[1]. A missing emitter gives 0.
    Get(Int(args, 0), triple);
    SetReal(result, triple[Component]);
}

AUDIO_BUILTIN(F_AudioEmitterGain) {
    AUDIO_GUARD;
    // A negative gain is ignored by the operation, so the emitter keeps the one it had.
    Audio_SetEmitterGain(Int(args, 0), Real(args, 1));
}
AUDIO_BUILTIN(F_AudioEmitterGetGain) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetEmitterGain(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioEmitterPitch) {
    AUDIO_GUARD;
    // Reaches the emitter's active voices during the call, multiplied by the pitch of each voice's
    // sound.
    Audio_SetEmitterPitch(Int(args, 0), Real(args, 1));
}
AUDIO_BUILTIN(F_AudioEmitterGetPitch) {
    AUDIO_GUARD;
    // Answers 1 for a missing emitter, the factor that changes nothing, while the gain query above
    // answers 0.
    SetReal(result, Audio_GetEmitterPitch(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioEmitterFalloff) {
    AUDIO_GUARD;
    // The order is reference distance, maximum distance, rolloff factor.
    Audio_SetEmitterFalloff(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}
AUDIO_BUILTIN(F_AudioEmitterGetListenerMask) {
    AUDIO_GUARD;
    // A missing emitter reads as mask 1.
    SetMask(result, Audio_GetEmitterListenerMask(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioEmitterSetListenerMask) {
    AUDIO_GUARD;
    // Applies to voices attached from now on; those already on the emitter keep their copy.
    Audio_SetEmitterListenerMask(Int(args, 0), Int(args, 1));
}
AUDIO_BUILTIN(F_AudioFalloffSetModel) {
    AUDIO_GUARD;
    // Accepts 0 to 6; other numbers print a message and change nothing.
    Audio_SetFalloffModel(Int(args, 0));
}

// ---------------------------------------------------------------- listener and master gain

AUDIO_BUILTIN(F_AudioListenerPosition) {
    AUDIO_GUARD;
    // The same operation as audio_listener_set_position with the index fixed at 0, so the
    // coordinates start at argument 0 instead of 1. The velocity and orientation pairs differ in
    // the same way.
    Audio_SetListenerPosition(0, Real(args, 0), Real(args, 1), Real(args, 2));
}
AUDIO_BUILTIN(F_AudioListenerVelocity) {
    AUDIO_GUARD;
    Audio_SetListenerVelocity(0, Real(args, 0), Real(args, 1), Real(args, 2));
}
AUDIO_BUILTIN(F_AudioListenerOrientation) {
    AUDIO_GUARD;
    // Three look-at components, then three up components.
    Audio_SetListenerOrientation(0, Real(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                 Real(args, 5));
}
AUDIO_BUILTIN(F_AudioListenerSetPosition) {
    AUDIO_GUARD;
    // An index other than 0 finds no listener and the call has no effect.
    Audio_SetListenerPosition(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}
AUDIO_BUILTIN(F_AudioListenerSetVelocity) {
    AUDIO_GUARD;
    Audio_SetListenerVelocity(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}
AUDIO_BUILTIN(F_AudioListenerSetOrientation) {
    AUDIO_GUARD;
    // Seven arguments: the listener index, then the look-at and up vectors.
    Audio_SetListenerOrientation(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                 Real(args, 5), Real(args, 6));
}
AUDIO_BUILTIN(F_AudioListenerGetData) {
    AUDIO_GUARD;
    // Answers the index of a ds_map made for this call, or -1 when there is no listener or no map.
    // Nothing here destroys the map, so that is left to the script.
    SetReal(result, Audio_GetListenerData(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGetListenerInfo) {
    AUDIO_GUARD;
    // Also makes a new map on each successful call, here with the name, mask and index; an index
    // other than 0 gives -1.
    SetReal(result, Audio_GetListenerInfo(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGetListenerCount) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetListenerCount());
}
AUDIO_BUILTIN(F_AudioGetListenerMask) {
    AUDIO_GUARD;
    // This is the default that new emitters start with, not the mask of a particular emitter or
    // sound.
    SetMask(result, Audio_GetListenerMask());
}
AUDIO_BUILTIN(F_AudioSetListenerMask) {
    AUDIO_GUARD;
    // Existing emitters are not updated, so a script that wants the new default on them must set
    // it on each one.
    Audio_SetListenerMask(Int(args, 0));
}
AUDIO_BUILTIN(F_AudioMasterGain) {
    AUDIO_GUARD;
    // Listener 0 again, with the gain as the single argument. Negative gains are raised to 0.
    Audio_SetMasterGain(0, Real(args, 0));
}
AUDIO_BUILTIN(F_AudioSetMasterGain) {
    AUDIO_GUARD;
    Audio_SetMasterGain(Int(args, 0), Real(args, 1));
}
AUDIO_BUILTIN(F_AudioGetMasterGain) {
    AUDIO_GUARD;
    // Answers the gain last stored for the listener, after that clamping; 0 when the index finds
    // none.
    SetReal(result, Audio_GetMasterGain(Int(args, 0)));
}

// ---------------------------------------------------------------- system

AUDIO_BUILTIN(F_AudioSystem) {
    AUDIO_GUARD;
    SetReal(result, Audio_IsNewSystem());
}
AUDIO_BUILTIN(F_AudioChannelNum) {
    AUDIO_GUARD;
    Audio_SetChannelCount(Int(args, 0));
}

// ---------------------------------------------------------------- audio groups

AUDIO_BUILTIN(F_AudioGroupLoad) {
    AUDIO_GUARD;
    // Reports the answer of the load call itself; audio_group_is_loaded and
    // audio_group_load_progress are separate queries.
    SetBool(result, AudioGroup_LoadGroup(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGroupUnload) {
    AUDIO_GUARD;
    SetBool(result, AudioGroup_UnloadGroup(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGroupIsLoaded) {
    AUDIO_GUARD;
    SetBool(result, AudioGroup_IsLoaded(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGroupLoadProgress) {
    AUDIO_GUARD;
    SetReal(result, AudioGroup_GetProgress(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioGroupName) {
    AUDIO_GUARD;
    const char* name = AudioGroup_GetName(Int(args, 0));
    // The same fallback text as audio_get_name, so a script can test both in one way.
    SetText(result, name != nullptr ? name : "<undefined>");
}
AUDIO_BUILTIN(F_AudioGroupStopAll) {
    AUDIO_GUARD;
    Audio_StopGroup(Int(args, 0));
}
AUDIO_BUILTIN(F_AudioGroupSetGain) {
    AUDIO_GUARD;
    // The same argument types as audio_sound_gain, with a group index in first place.
    Audio_SetGroupGain(Int(args, 0), Float(args, 1), Int(args, 2));
}

// ---------------------------------------------------------------- buffer sounds, play queues, streams

AUDIO_BUILTIN(F_AudioCreateBufferSound) {
    AUDIO_GUARD;
    // All six arguments are converted to integers, and the operation's numeric answer is passed
    // back as it is.
    SetReal(result, Audio_CreateBufferSound(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4),
                                            Int(args, 5)));
}
AUDIO_BUILTIN(F_AudioFreeBufferSound) {
    AUDIO_GUARD;
    SetReal(result, Audio_FreeBufferSound(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioCreatePlayQueue) {
    AUDIO_GUARD;
    SetReal(result, Audio_CreatePlayQueue(Int(args, 0), Int(args, 1), Int(args, 2)));
}
AUDIO_BUILTIN(F_AudioFreePlayQueue) {
    AUDIO_GUARD;
    SetReal(result, Audio_FreePlayQueue(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioQueueSound) {
    AUDIO_GUARD;
    // Only integers go in here too; whether the queue accepted the sound has to be read from the
    // returned number.
    SetReal(result, Audio_QueueBufferSound(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)));
}
AUDIO_BUILTIN(F_AudioCreateStream) {
    AUDIO_GUARD;
    // A null string is replaced below, so the operation does not have to deal with a null pointer.
    const char* file = ZZGetString(args, 0);
    SetReal(result, Audio_CreateStream(file != nullptr ? file : ""));
}
AUDIO_BUILTIN(F_AudioDestroyStream) {
    AUDIO_GUARD;
    SetReal(result, Audio_DestroyStream(Int(args, 0)));
}

// ---------------------------------------------------------------- recording

AUDIO_BUILTIN(F_AudioGetRecorderCount) {
    AUDIO_GUARD;
    // The number comes from running the enumeration at the time of the call, not from a count
    // stored here.
    SetReal(result, Audio_EnumerateRecorders());
}
AUDIO_BUILTIN(F_AudioGetRecorderInfo) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetRecorderInfo(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioStartRecording) {
    AUDIO_GUARD;
    SetReal(result, Audio_StartRecording(Int(args, 0)));
}
// The one built-in that runs under -noaudio too: the operation then says that
// no recorder records and answers -1.
AUDIO_BUILTIN(F_AudioStopRecording) { SetReal(result, Audio_StopRecording(Int(args, 0))); }

// ---------------------------------------------------------------- sync groups and debugging

AUDIO_BUILTIN(F_AudioCreateSyncGroup) {
    AUDIO_GUARD;
    // The operation gets a plain bool, so a negative argument means the same as 0.
    SetReal(result, Audio_CreateSyncGroup(Flag(args, 0)));
}
AUDIO_BUILTIN(F_AudioDestroySyncGroup) {
    AUDIO_GUARD;
    Audio_DestroySyncGroup(Int(args, 0));
    // Answers 0 even if no such group exists, as the operation's outcome is not looked at.
    SetReal(result, 0);
}
AUDIO_BUILTIN(F_AudioPlayInSyncGroup) {
    AUDIO_GUARD;
    SetReal(result, Audio_PlayInSyncGroup(Int(args, 0), Int(args, 1)));
}
// The group commands answer 0 whatever the group.
template <void (*Command)(int32_t)>
AUDIO_BUILTIN(F_AudioSyncGroupCommand) {
    AUDIO_GUARD;
    // Command is fixed at compile time, so each table entry gets a function of its own. The start,
    // stop, pause, resume and debug entries share this body because their operations have the same
    // signature; for the debug one, group -1 switches the view off.
    Command(Int(args, 0));
    SetReal(result, 0);
}
AUDIO_BUILTIN(F_AudioSyncGroupGetTrackPos) {
    AUDIO_GUARD;
    SetReal(result, Audio_GetSyncGroupTrackPos(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioSyncGroupIsPlaying) {
    AUDIO_GUARD;
    SetBool(result, Audio_IsSyncGroupPlaying(Int(args, 0)));
}
AUDIO_BUILTIN(F_AudioDebug) {
    AUDIO_GUARD;
    // Replaces the whole overlay flag word, so either setting also hides the sync group view.
    Audio_SetDebug(Flag(args, 0));
    SetReal(result, 0);
}

// ---------------------------------------------------------------- retired music built-ins

// Each only says it is retired; the arguments are not read.
template <const char* Line>
AUDIO_BUILTIN(F_AudioRetiredMusic) {
    AUDIO_GUARD;
    // The line goes through "%s" so that its text is not read as a format. Without a console
    // nothing is printed.
    if (g_pDebugConsole != nullptr) g_pDebugConsole->Output("%s", Line);
}
AUDIO_BUILTIN(F_AudioMusicIsPlaying) {
    AUDIO_GUARD;
    if (g_pDebugConsole != nullptr) g_pDebugConsole->Output("audio_music_is_playing :: deprecated function\n");
    // The other retired functions leave the result alone; this one is a query, so it still answers
    // 0, which a script reads as false.
    SetReal(result, 0);
}

// Named arrays, because a string literal cannot itself be a template argument; each one selects
// its own F_AudioRetiredMusic.
constexpr char kPlayMusic[] = "audio_play_music :: deprecated function\n";
constexpr char kStopMusic[] = "audio_stop_music :: deprecated function\n";
constexpr char kPauseMusic[] = "audio_pause_music :: deprecated function\n";
constexpr char kResumeMusic[] = "audio_resume_music :: deprecated function\n";
constexpr char kMusicGain[] = "audio_music_gain :: deprecated function\n";

#undef AUDIO_GUARD
#undef AUDIO_BUILTIN

// One row of the registration table. The table is a compile-time constant, so the names and
// functions must be constant expressions.
struct Record {
    const char* name;
    // The signature that AUDIO_BUILTIN produces; a function declared in another way would not fit
    // here.
    BuiltinProc function;
    // Must exceed the highest index that the function passes to its argument helpers:
    // audio_play_sound_at reads index 8 and so declares 9.
    int32_t argCount;
};

// The registration order is fixed: callable ids follow it.
constexpr Record kAudioFunctions[] = {
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_get_name", F_AudioGetName, 1},
    {"audio_sound_length", F_AudioSoundLength, 1},
    {"audio_sound_gain", F_AudioSoundGain, 3},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_emitter_get_x", F_AudioEmitterComponent<Audio_GetEmitterPosition, 0>, 1},
    {"audio_emitter_get_y", F_AudioEmitterComponent<Audio_GetEmitterPosition, 1>, 1},
    {"audio_emitter_get_z", F_AudioEmitterComponent<Audio_GetEmitterPosition, 2>, 1},
    {"audio_emitter_get_vx", F_AudioEmitterComponent<Audio_GetEmitterVelocity, 0>, 1},
    {"audio_emitter_get_vy", F_AudioEmitterComponent<Audio_GetEmitterVelocity, 1>, 1},
    {"audio_emitter_get_vz", F_AudioEmitterComponent<Audio_GetEmitterVelocity, 2>, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", F_AudioListenerGetData, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1},
    {"audio_system", F_AudioSystem, 0},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_group_load", F_AudioGroupLoad, 1},
    {"audio_group_unload", F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
    {"audio_group_name", F_AudioGroupName, 1},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
    {"audio_queue_sound", F_AudioQueueSound, 4},
    {"audio_create_stream", F_AudioCreateStream, 1},
    {"audio_destroy_stream", F_AudioDestroyStream, 1},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
    {"audio_start_recording", F_AudioStartRecording, 1},
    {"audio_stop_recording", F_AudioStopRecording, 1},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 2},
    {"audio_start_sync_group", F_AudioSyncGroupCommand<Audio_StartSyncGroup>, 1},
    {"audio_stop_sync_group", F_AudioSyncGroupCommand<Audio_StopSyncGroup>, 1},
    {"audio_pause_sync_group", F_AudioSyncGroupCommand<Audio_PauseSyncGroup>, 1},
    {"audio_resume_sync_group", F_AudioSyncGroupCommand<Audio_ResumeSyncGroup>, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupCommand<Audio_SetSyncGroupDebug>, 1},
    {"audio_debug", F_AudioDebug, 1},
    {"audio_play_music", F_AudioRetiredMusic<kPlayMusic>, 2},
    {"audio_stop_music", F_AudioRetiredMusic<kStopMusic>, 0},
    {"audio_pause_music", F_AudioRetiredMusic<kPauseMusic>, 0},
    {"audio_resume_music", F_AudioRetiredMusic<kResumeMusic>, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", F_AudioRetiredMusic<kMusicGain>, 2},
};
// Stops the build when a row is dropped or added by accident, which would shift the ids of what is
// registered after it. Two swapped rows would still pass, so the order needs care by hand.
static_assert(std::size(kAudioFunctions) == 93, "the audio family registers 93 built-ins");

}  // namespace

// Installs the map maker, then registers the table followed by the legacy and music families. The
// sequence of the three matters as much as the order inside the table, because ids follow
// registration.
void Function_Sound_Register() {
    // The listener queries answer ds_maps; the audio module makes them through
    // this maker, which only the script side can give it.
    Audio_SetMapMaker(MakeMap);
    // Registers in table order, one call per row, with the same last argument of 0 for all of
    // them.
    for (const Record& r : kAudioFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
    // Comes after the 93 audio rows, so a new row in the table moves the ids of this family and of
    // the music one.
    Function_Sound_RegisterLegacy();
    Function_Sound_RegisterMusic();
}
