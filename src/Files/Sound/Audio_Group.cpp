/*
 * Keeps a table of sound groups and moves each group above 0 through Unloaded, Loading, Loaded and
 * Unloading. The table is built from the AGRP chunk, AudioGroup_AssignSounds then lists each
 * group's sounds, and a load hands a file image to the group and starts a thread that prepares
 * those sounds. The thread leaves the state alone: AudioGroup_Tick on the main thread sees that it
 * has ended and completes the load. An unload likewise just stops the voices, and the tick frees
 * the data once nothing plays or decodes it.
 */
#include "Files/Sound/Audio_Group.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Runner_Block.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Async.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Platform/Audio/Audio.h"
#include "Platform/MemoryManager.h"

namespace {

// A group's position here equals its index. The records sit behind pointers, so a loader thread's
// CAudioGroup stays at its address when the vector grows.
std::vector<std::unique_ptr<CAudioGroup>> g_groups;
// Atomic because it is set from outside and read on the loader thread in AdvanceProgress.
std::atomic<AudioGroupStepHook> g_stepHook{nullptr};

constexpr int32_t kAsyncAudioGroup = 72;

const char* StateName(int32_t state) {
    switch (state) {
        case AUDIOGROUP_LOADING:
            return "Loading...";
        case AUDIOGROUP_LOADED:
            return "Loaded";
        case AUDIOGROUP_UNLOADING:
            return "Unloading...";
        default:
            return "Unloaded";
    }
}

// State changes after construction go through here, so each one leaves a line in the debug output.
void SetState(CAudioGroup* g, int32_t state) {
    g->state = state;
    Audio_DebugPrintf("Audio group %d -> %s\n", g->index, StateName(state));
}

// A damaged AGRP chunk: on the debug console and on standard error, so a
// failed load says why also under -headless.
bool Damaged(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns false in every case, so a check can report and fail in one return statement. Text past
// 255 characters is cut.
bool Damaged(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Audio_DebugPrintf("%s", text);
    std::fputs(text, stderr);
    return false;
}

// Every entry and name of the chunk lies inside the block.
bool CheckAgrp(const AssetChunk& chunk, uint32_t* countOut) {
    // Writes countOut on success alone. AudioGroup_Load relies on this check and ignores the
    // results of its own later reads.
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return Damaged("AGRP: the group count does not fit the chunk\n");
    const AssetBlock& b = *chunk.block;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, text = 0;
        // The count takes the first 4 bytes of the chunk and the entry offsets follow, so the
        // offset of group 2 is read at 4 + 4 * 2 = 12.
        chunk.U32(4 + 4 * i, &at);
        if (at == 0) continue;  // no entry: the group has no name
        if (!b.U32(at, &text)) return Damaged("AGRP: entry %u at offset %u lies outside the block\n", i, at);
        if (text != 0 && b.String(text) == nullptr)
            return Damaged("AGRP: entry %u: the name at offset %u lies outside the block\n", i, text);
    }
    *countOut = count;
    return true;
}

// Accepts any index and answers null outside the table, so callers can pass one on unchecked.
CAudioGroup* Group(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(g_groups.size()) ? g_groups[size_t(index)].get() : nullptr;
}

// The group of a voice's sound; -1 for a voice of no group (buffer sounds,
// queues, streams and freed records).
int32_t GroupOfVoice(const CSoundVoice* v) {
    // Group indices start at 0, so -1 matches no group in the comparisons of Audio_StopGroup and
    // Audio_IsGroupIdle.
    if (v->soundId < 0 || v->soundId >= kSoundIdBufferBase) return -1;
    const CSoundAsset* a = Audio_GetSoundId(v->soundId);
    return a != nullptr ? a->group : -1;
}

// Loader thread: prepares the group's sounds in asset order.
int PrepareGroup(CThread* thread) {
    // Progress advances also for a sound that Audio_PrepareSound skips or refuses, so the count
    // still reaches soundCount and the percentage 100.
    auto* g = static_cast<CAudioGroup*>(thread->data);
    for (CSoundAsset* asset : g->sounds) {
        Audio_PrepareSound(asset, g->index);
        g->AdvanceProgress();
    }
    return 0;
}

// Nulling the pointer makes a second call harmless. The sounds' own pointers into the image are
// not touched here; the tick and the failed start in AudioGroup_LoadImage clear them first.
void FreeImage(CAudioGroup* g) {
    if (g->fileImage != nullptr) MEM_FREE(g->fileImage);
    g->fileImage = nullptr;
    g->fileLength = 0;
}

// Structure of a group file: the header, and an AUDO chunk that lies inside
// the file. The records are checked by the AUDO reader itself.
bool GroupFileShapeIsSound(const uint8_t* image, int32_t length, uint32_t* audoLength) {
    // The sum is taken in 64 bits: with 32, an AUDO length of 0xFFFFFFF8 plus 16 would wrap to 8
    // and pass. A file of 100 bytes allows an AUDO length of at most 84.
    if (image == nullptr || length < 16) return false;
    if (std::memcmp(image + 8, "AUDO", 4) != 0) return false;
    std::memcpy(audoLength, image + 12, 4);
    return *audoLength != 0 && uint64_t{16} + *audoLength <= uint64_t(uint32_t(length));
}

}  // namespace

// ---------------------------------------------------------------- CAudioGroup

CAudioGroup::~CAudioGroup() {
    // The loader reads sound data out of fileImage, so the thread has to end before the image is
    // freed.
    loader.reset();  // waits for a loader still running
    FreeImage(this);
}

// The counters are reset without the mutex, which is fine only because Wait has made sure that no
// loader is running.
bool CAudioGroup::StartLoader() {
    if (!loader) loader = std::make_unique<CThread>();
    loader->Wait();  // a finished earlier load, not yet joined
    soundsPrepared = 0;
    progress = 0;
    return loader->Start(PrepareGroup, this);
}

// The percentage is a whole-number division: a group of 3 sounds reports 33, 66 and 100.
void CAudioGroup::AdvanceProgress() {
    int32_t now;
    loader->mutex->Lock();
    ++soundsPrepared;
    progress = soundCount > 0 ? soundsPrepared * 100 / soundCount : 100;
    now = progress;
    loader->mutex->Unlock();
    // Called after the unlock, so a hook that asks for the progress does not find the mutex
    // already held by its own thread.
    if (AudioGroupStepHook hook = g_stepHook.load()) hook(index, now);
}

int32_t CAudioGroup::ReadProgress() {
    if (!loader) return 0;
    loader->mutex->Lock();
    const int32_t p = progress;
    loader->mutex->Unlock();
    return p;
}

bool CAudioGroup::LoaderRunning() const { return loader && loader->running.load(); }

// ---------------------------------------------------------------- loading the table

bool AGRP_Load(const AssetChunk& chunk) {
    // The old system has no use for groups but still refuses a damaged chunk; the count is dropped
    // and no table is built.
    if (!g_GameOptions.newAudio) {
        uint32_t count;
        return CheckAgrp(chunk, &count);
    }
    return AudioGroup_Load(chunk);
}

// The whole chunk is checked before the old table is freed, which is what keeps the old table when
// the chunk is refused.
bool AudioGroup_Load(const AssetChunk& chunk) {
    Audio_DebugPrintf("AudioGroup_Load()\n");
    uint32_t count = 0;
    if (!CheckAgrp(chunk, &count)) return false;
    AudioGroupTable_Free();
    const AssetBlock& b = *chunk.block;
    for (uint32_t i = 0; i < count; ++i) {
        auto g = std::make_unique<CAudioGroup>();
        g->index = static_cast<int32_t>(i);
        uint32_t at = 0, text = 0;
        chunk.U32(4 + 4 * i, &at);
        // An entry offset of 0 still yields a record, just without a name, so later groups keep
        // the index that sounds refer to.
        if (at != 0) b.U32(at, &text);
        if (const char* s = text != 0 ? b.String(text) : nullptr) {
            const size_t n = std::strlen(s);
            // The group keeps its own copy of the name, terminator included, so it does not depend
            // on the asset block staying in memory.
            g->name = std::make_unique<char[]>(n + 1);
            std::memcpy(g->name.get(), s, n + 1);
        }
        g_groups.push_back(std::move(g));
    }
    return true;
}

bool AudioGroup_TableHasGroups() { return !g_groups.empty(); }
int32_t AudioGroup_Count() { return static_cast<int32_t>(g_groups.size()); }
CAudioGroup* AudioGroup_Get(int32_t index) { return Group(index); }

// Counts first, then reserves and lists, starting from zero so that a repeated call does not list
// a sound twice. The lists borrow pointers from the asset table and must be rebuilt when that
// table is. A sound whose group lies outside the table is listed nowhere.
void AudioGroup_AssignSounds() {
    if (g_groups.empty()) return;
    auto& assets = Audio_State().assets;
    for (auto& g : g_groups) {
        g->soundCount = 0;
        g->soundsListed = 0;
        g->sounds.clear();
    }
    for (auto& a : assets)
        if (CAudioGroup* g = a ? Group(a->group) : nullptr) ++g->soundCount;
    for (auto& g : g_groups) g->sounds.reserve(size_t(g->soundCount));
    for (auto& a : assets) {
        CAudioGroup* g = a ? Group(a->group) : nullptr;
        if (g == nullptr) continue;
        g->sounds.push_back(a.get());
        ++g->soundsListed;
    }
}

// ---------------------------------------------------------------- load and unload

bool AudioGroup_LoadGroup(int32_t index) {
    // The test index > 0 turns group 0 away, since its data comes with the asset block and not
    // from a group file.
    CAudioGroup* g = index > 0 ? Group(index) : nullptr;
    if (g == nullptr || g->soundCount <= 0) return false;
    if (g->state != AUDIOGROUP_UNLOADED) return false;
    char file[128];
    std::snprintf(file, sizeof file, "audiogroup%d.dat", index);
    int32_t length = 0;
    uint8_t* image = LoadSave_ReadBundleFile(file, &length);
    if (image == nullptr) {
        Audio_DebugPrintf("Failed to load %s\n", file);
        return false;
    }
    // Ownership of the image passes on here, whether or not the load succeeds.
    return AudioGroup_LoadImage(index, image, length, file);
}

// Takes over the image on every path: it is either freed here or kept as the group's fileImage.
bool AudioGroup_LoadImage(int32_t index, uint8_t* image, int32_t length, const char* file) {
    CAudioGroup* g = index > 0 ? Group(index) : nullptr;
    if (g == nullptr || g->soundCount <= 0 || g->state != AUDIOGROUP_UNLOADED) {
        if (image != nullptr) MEM_FREE(image);
        return false;
    }
    uint32_t audoLength = 0;
    // The block starts at the file's first byte and the chunk at 16, because record offsets count
    // from the start of the file. The cast of length is harmless, as the shape check refuses
    // anything below 16 before the block is used.
    const AssetBlock block{image, static_cast<uint32_t>(length)};
    // The AUDO reader checks every record against the file before it points
    // any sound into it, so a refused file leaves the sounds as they were.
    if (!GroupFileShapeIsSound(image, length, &audoLength) || !Audio_WAVs(AssetChunk{&block, 16, audoLength}, index)) {
        Audio_DebugPrintf("Format error loading %s\n", file);
        if (image != nullptr) MEM_FREE(image);
        return false;
    }
    // Audio_WAVs has already pointed the sounds into the image, so from here the group must hold
    // on to it until those pointers are cleared.
    g->fileImage = image;
    g->fileLength = length;
    SetState(g, AUDIOGROUP_LOADING);
    if (!g->StartLoader()) {
        Audio_DebugPrintf("Failed to load %s\n", file);
        // No loader ran, so data is the one field to undo; buffers and Ogg fields have not been
        // touched by this load.
        for (CSoundAsset* a : g->sounds) a->data = nullptr;
        FreeImage(g);
        SetState(g, AUDIOGROUP_UNLOADED);
        return false;
    }
    return true;
}

// Frees nothing itself, since soft-stopped voices may still be using the data. Requiring Loaded
// also means that the loader thread has been joined already.
bool AudioGroup_UnloadGroup(int32_t index) {
    CAudioGroup* g = index > 0 ? Group(index) : nullptr;
    if (g == nullptr || g->state != AUDIOGROUP_LOADED) return false;
    SetState(g, AUDIOGROUP_UNLOADING);
    Audio_StopGroup(index);
    Audio_Ogg().ReleaseSyncMembers(index);
    return true;
}

bool AudioGroup_IsLoaded(int32_t index) {
    if (index == 0) return true;
    const CAudioGroup* g = Group(index);
    return g != nullptr && g->state == AUDIOGROUP_LOADED;
}

// Can answer 100 while the group is still Loading, because the change to Loaded waits for the next
// AudioGroup_Tick. AudioGroup_IsLoaded is the test for a finished load.
int32_t AudioGroup_GetProgress(int32_t index) {
    if (index == 0) return 100;
    CAudioGroup* g = Group(index);
    if (g == nullptr) return 0;
    if (g->state == AUDIOGROUP_LOADED) return 100;
    if (g->state == AUDIOGROUP_LOADING) return g->ReadProgress();
    return 0;
}

// The name belongs to the group, so the pointer holds only until the table is freed.
const char* AudioGroup_GetName(int32_t index) {
    const CAudioGroup* g = Group(index);
    return g != nullptr && g->name ? g->name.get() : "<undefined>";
}

// Starts at 1 because group 0 takes no part in loading and unloading. Each group is polled without
// blocking, and one that is not ready is tried again at the next tick.
void AudioGroup_Tick() {
    for (size_t i = 1; i < g_groups.size(); ++i) {
        CAudioGroup* g = g_groups[i].get();
        if (g->state == AUDIOGROUP_UNLOADING) {
            if (!Audio_IsGroupIdle(g->index)) continue;
            for (CSoundAsset* a : g->sounds) {
                // Resetting alBuffer to kNoAudioBuffer afterwards keeps a later unload or Free
                // from deleting the same buffer twice.
                if (a->alBuffer != 0 && a->alBuffer != kNoAudioBuffer) Audio_DeleteBuffer(a->alBuffer);
                a->alBuffer = kNoAudioBuffer;
                a->data = nullptr;
                a->oggData = nullptr;
                a->oggLength = 0;
            }
            // Comes after the loop, so no sound still points into the image when it is freed.
            FreeImage(g);
            SetState(g, AUDIOGROUP_UNLOADED);
        } else if (g->state == AUDIOGROUP_LOADING) {
            if (!g->loader || g->loader->running.load()) continue;
            // The thread's work is over, so this joins it without a long wait; after that the main
            // thread may use the fields the loader wrote.
            g->loader->Wait();
            SetState(g, AUDIOGROUP_LOADED);
            // The event is posted after the change to Loaded, so whoever handles it finds
            // AudioGroup_IsLoaded true.
            const int32_t map =
                DsMap_CreateFromEntries(2, "type", 0.0, "audiogroup_load", "group_id", static_cast<double>(g->index),
                                        static_cast<const char*>(nullptr));
            Async_PostMapEvent(map, kAsyncAudioGroup);
        }
    }
}

void AudioGroupTable_Free() {
    // Each record waits for its loader before the images go.
    g_groups.clear();
}

// ---------------------------------------------------------------- voices of a group

void Audio_SetGroupGain(int32_t index, float gain, int32_t milliseconds) {
    // Group 0 passes even with an empty table, because without a table the sounds are all in group
    // 0.
    if (index != 0 && Group(index) == nullptr) return;
    const auto& assets = Audio_State().assets;
    for (size_t i = 0; i < assets.size(); ++i)
        if (assets[i] && assets[i]->group == index) Audio_SetSoundGain(static_cast<int32_t>(i), gain, milliseconds);
}

void Audio_StopGroup(int32_t index) {
    for (auto& v : Audio_State().voices)
        if (v->active && GroupOfVoice(v) == index) Audio_StopVoice(v, false);
}

bool Audio_IsGroupIdle(int32_t index) {
    for (auto& v : Audio_State().voices)
        if (v->active && GroupOfVoice(v) == index) return false;
    // A quiet voice list is not enough: a sync group's worker may still be decoding from the
    // group's data.
    return !Audio_Ogg().SyncGroupsHold(index);
}

void AudioGroup_SetLoaderStepHook(AudioGroupStepHook hook) { g_stepHook.store(hook); }
