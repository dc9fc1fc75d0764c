// Audio groups: sets of sound assets whose data stays out of memory until the
// game asks for it. Group 0 is the asset block's own AUDO chunk, prepared at
// start and always loaded. Group n > 0 keeps its data in "audiogroup<n>.dat"
// in the game folder: loading reads that file, a loader thread turns its
// sounds into library buffers, and the tick after the thread ended makes the
// group Loaded and posts the asynchronous event 72. Unloading soft-stops the
// group's voices, takes its sounds out of their sync groups, and frees the
// buffers and the file image once no voice and no sync group's worker uses
// them any more.
//
// The table is built by the AGRP loader; without an AGRP chunk (or with a
// count of 0) it stays empty and every sound belongs to group 0.
//
// Group file: "FORM", u32 (ignored), "AUDO", u32 AUDO length (above 0), then
// the AUDO data whose record offsets count from the first byte of the file.
//
// Thread: main thread, except the loader (see CAudioGroup).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AssetChunk;
class CSoundAsset;
class CThread;

enum AudioGroupState : int32_t {
    AUDIOGROUP_UNLOADED = 0,
    AUDIOGROUP_LOADING = 1,
    AUDIOGROUP_LOADED = 2,
    AUDIOGROUP_UNLOADING = 3,
};

// One group. The loader thread touches only the group's own sounds (their
// buffer and Ogg fields) and the two progress counters, which are read and
// written under the loader's mutex; everything else belongs to the main
// thread, which leaves the group's sounds alone while it is Loading.
class CAudioGroup {
  public:
    CAudioGroup() = default;
    ~CAudioGroup();
    CAudioGroup(const CAudioGroup&) = delete;
    CAudioGroup& operator=(const CAudioGroup&) = delete;

    // Starts the loader over the group's sounds; the thread object is made
    // with the first load and reused. False when no thread could be started.
    bool StartLoader();
    // Loader thread: one more sound prepared.
    void AdvanceProgress();
    // The percentage under the loader's mutex (0 without a loader).
    int32_t ReadProgress();
    bool LoaderRunning() const;

    int32_t state = AUDIOGROUP_UNLOADED;
    int32_t index = 0;
    int32_t soundCount = 0;
    int32_t soundsListed = 0;
    int32_t soundsPrepared = 0;    // guarded by the loader's mutex
    int32_t progress = 0;          // guarded by the loader's mutex
    uint8_t* fileImage = nullptr;  // owned (memory-manager block) while Loading or Loaded
    int32_t fileLength = 0;
    std::unique_ptr<char[]> name;  // null: the AGRP entry had no name
    std::unique_ptr<CThread> loader;
    std::vector<CSoundAsset*> sounds;  // the group's assets in asset order; not owned
};

// The new system's AGRP loader (AGRP_Load in Audio_Main.h calls it): logs
// "AudioGroup_Load()\n" and builds the table. False for a damaged chunk,
// after a message on the debug console and standard error; the table is then
// left as it was.
bool AudioGroup_Load(const AssetChunk& chunk);

// Whether the table holds any group.
bool AudioGroup_TableHasGroups();
int32_t AudioGroup_Count();
// The group at index, null outside the table.
CAudioGroup* AudioGroup_Get(int32_t index);
// Counts and lists each group's sounds (from Audio_Prepare).
void AudioGroup_AssignSounds();

// True when a load started. False for group 0, an index outside the table, a
// group without sounds or one not Unloaded (without a message); a missing
// file logs "Failed to load %s\n", a malformed one "Format error loading
// %s\n" (the group stays Unloaded in both cases).
bool AudioGroup_LoadGroup(int32_t index);
// The same over a group file already in memory (a memory-manager block the
// call takes over; file names it in messages). The fuzz target's entry.
bool AudioGroup_LoadImage(int32_t index, uint8_t* image, int32_t length, const char* file);
// True when unloading started (the group was Loaded and is not group 0): the
// group's voices are soft-stopped and its sounds leave their sync groups; the
// data goes at the first tick where the group is idle.
bool AudioGroup_UnloadGroup(int32_t index);
bool AudioGroup_IsLoaded(int32_t index);
// 100 for group 0 and a Loaded group, the loader's percentage while Loading,
// else 0.
int32_t AudioGroup_GetProgress(int32_t index);
// The group's name; "<undefined>" outside the table or without a name.
const char* AudioGroup_GetName(int32_t index);
// Finishes unloads and loads (event 72); once per audio tick.
void AudioGroup_Tick();
// Audio_Quit: waits for every loader, frees images, names and lists, then the
// table.
void AudioGroupTable_Free();

// Gain (or a fade over milliseconds) on every sound of the group.
void Audio_SetGroupGain(int32_t index, float gain, int32_t milliseconds);
// Soft stop of every active voice playing a sound of the group.
void Audio_StopGroup(int32_t index);
// True when no active voice plays a sound of the group and no sync group's
// worker holds one (its data would be freed under the decoder).
bool Audio_IsGroupIdle(int32_t index);

// Tests: called on the loader thread after each sound's progress step with
// the group index and the new percentage. Null (the default): nothing.
using AudioGroupStepHook = void (*)(int32_t group, int32_t progress);
void AudioGroup_SetLoaderStepHook(AudioGroupStepHook hook);
