// The audio system over the Platform/Audio layer: sound assets and the id
// space that names them, the voice pool and playback, emitters and the
// listener, and the system's start-up, per-frame tick and shutdown.
//
// Ids (SoundId): 0 .. asset count - 1 sound assets; 100000 + i buffer sounds,
// 200000 + i play queues, 300000 + i streams; 400000 and above voice instances
// (handed out from 400001 upwards, one per started voice).
//
// Thread: main thread only, except where a function says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Audio/Audio.h"

struct AssetBlock;
struct AssetChunk;
class CAudioEmitter;

constexpr int32_t kSoundIdBufferBase = 100000;
constexpr int32_t kSoundIdQueueBase = 200000;
constexpr int32_t kSoundIdStreamBase = 300000;
constexpr int32_t kSoundIdVoiceBase = 400000;
constexpr int32_t kFirstVoiceInstanceId = 400001;
constexpr int32_t kSondEntrySize = 36;

// ---------------------------------------------------------------- run settings and seams

// What the command line says about audio. Start-up sets it after every parse;
// the default is audio on, no debug view.
struct AudioRunSettings {
    bool audioOff = false;    // -noaudio
    bool audioDebug = false;  // -audiodebug: the audio source list overlay
};
void Audio_SetRunSettings(const AudioRunSettings& settings);
const AudioRunSettings& Audio_RunSettings();
// True under -noaudio and when no output device could be opened: every
// operation then answers its empty result.
bool Audio_IsOff();

// Where the system's log lines go (the debug console). Null restores the
// default, standard output.
using AudioOutputFn = void (*)(const char* text);
void Audio_SetDebugOutput(AudioOutputFn fn);
void Audio_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The ds_map maker for the listener queries: (count, entries) -> map index.
// Null (the default): no map can be made and the queries answer -1.
struct AudioMapEntry {
    const char* key;
    double real;
    const char* text;  // non-null: a string value
};
using AudioMapMakerFn = int32_t (*)(int32_t count, const AudioMapEntry* entries);
void Audio_SetMapMaker(AudioMapMakerFn fn);

// ---------------------------------------------------------------- records

class CSoundVoice;

class CSoundAsset {
  public:
    CSoundAsset() = default;
    virtual ~CSoundAsset() = default;
    CSoundAsset(const CSoundAsset&) = delete;
    CSoundAsset& operator=(const CSoundAsset&) = delete;

    // Fills the record from a SOND entry at entryOffset (already checked).
    void LoadFromEntry(const AssetBlock& block, uint32_t entryOffset);
    // Frees the file name, the path and the OpenAL buffer (when a context is
    // current).
    void Free();
    // The streaming test: such a sound plays through the Ogg channels.
    bool IsStreaming() const { return streamed || compressed; }

    std::string fileName;
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* data = nullptr;  // AUDO record {u32 length, bytes}; not owned
    int32_t bufferIndex = -1;
    int32_t audoIndex = 0;
    uint32_t alBuffer = 0xFFFFFFFFu;  // "none"
    float gainStep = 0.0f;
    int32_t gainStepsLeft = 0;
    bool streamed = false, compressed = false, decodeOnLoad = false;
    const uint8_t* oggData = nullptr;  // not owned
    int32_t oggLength = 0;
    std::string path;  // kind 100: the resolved path; empty until resolved
    float length = 0.0f;
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float trackStart = 0.0f;
    int32_t group = 0;
    int32_t queueBufferType = 0, queueChannels = 0;
    CSoundVoice* queueVoice = nullptr;
    bool isQueue = false;
};

// The pool keeps a compact summary of what choosing a voice reads of each
// voice (Audio_Voice.cpp), so that a play reads a few lines, not one a voice.
// A voice's summary is brought up to date before the next choice once one of
// the fields it comes from was set; these are the pool's voice block and the
// bits that say which voices changed.
struct VoiceNotes {
    uintptr_t base = 0;            // the block's first voice
    size_t count = 0;              // voices in the block
    uint64_t* changed = nullptr;   // a bit per voice of the block
};
extern VoiceNotes g_voiceNotes;
// Told that a field of the voice whose 64-byte line holds `field` was set;
// nothing for a voice outside the pool.
inline void Audio_NoteVoice(const void* field) {
    const size_t i = (reinterpret_cast<uintptr_t>(field) - g_voiceNotes.base) / 64;
    if (i < g_voiceNotes.count) g_voiceNotes.changed[i / 64] |= uint64_t{1} << (i % 64);
}

// A field of a voice that the pool's summary follows: read as a T, and each
// assignment tells Audio_NoteVoice. Voices are 64-byte aligned and one line
// long, so the line of the field is the voice.
template <typename T>
class VoiceField {
  public:
    constexpr VoiceField(T value) : value_(value) {}
    VoiceField(const VoiceField&) = default;
    VoiceField& operator=(const VoiceField& other) { return *this = other.value_; }
    VoiceField& operator=(T value) {
        value_ = value;
        Audio_NoteVoice(this);
        return *this;
    }
    VoiceField& operator++() { return *this = T(value_ + 1); }
    operator T() const { return value_; }

  private:
    T value_;
};

// One cache line each.
class alignas(64) CSoundVoice {
  public:
    virtual ~CSoundVoice() = default;
    bool loop = false;
    VoiceField<bool> active = false;
    VoiceField<bool> streamed = false;
    VoiceField<bool> stopRequested = false;
    VoiceField<int32_t> stopping = 0;  // 0 none, 1 soft stop requested, 2 hard stop issued
    int32_t sourceIndex = -1;
    int32_t instanceId = 0;
    int32_t soundId = 0;
    VoiceField<float> priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int32_t gainStepsLeft = 0;
    int32_t listenerMask = 1;
    // The library state of its source as last seen (QAL_INITIAL ...): kept by
    // the audio tick, by every query the engine makes of the source and by
    // the engine's own starts, stops and pauses, so that choosing a voice
    // asks the library nothing. A source that ends by itself between two
    // ticks is seen at the next one.
    mutable VoiceField<int32_t> sourceState = QAL_INITIAL;
    CAudioEmitter* emitter = nullptr;
};
static_assert(sizeof(CSoundVoice) == 64 && alignof(CSoundVoice) == 64, "a voice fills one cache line");

class CAudioEmitter {
  public:
    CAudioEmitter();
    virtual ~CAudioEmitter() = default;
    // Every field to its default; the voice list emptied.
    void Reset();
    void AddVoice(CSoundVoice* voice);
    void RemoveVoice(CSoundVoice* voice);

    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<CSoundVoice*> voices;  // slots may be null; the voice list owns the voices
};

class CAudioListener {
  public:
    // Pushes position, velocity and orientation (when a context is current).
    void Apply();
    void SetGain(float g);

    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float orientation[6] = {0, 0, 1, 0, 1, 0};  // look-at, then up: AL_ORIENTATION's layout
    float gain = 1.0f;
};

// ---------------------------------------------------------------- assets (loading and ids)

// The loaders the chunk dispatcher calls. With the new-audio switch of the
// game options set they load the new system's records; with it clear they
// check the chunk (the legacy system shares the SOND layout) and keep nothing.
// False for a damaged chunk, after a message naming the chunk and the index;
// nothing is changed then.
// The checks every reader of these chunks runs before it changes anything:
// each entry (SOND) or record with its bytes (AUDO) lies inside the block; a
// damaged chunk is named on the debug output and on standard error.
bool Audio_CheckSondChunk(const AssetChunk& chunk);
bool Audio_CheckAudoChunk(const AssetChunk& chunk);
bool SOND_Load(const AssetChunk& chunk);
bool AUDO_Load(const AssetChunk& chunk);

// The new system's loaders. Audio_WAVs takes the AUDO chunk of the asset block
// (group 0) or of a group file, whose own block is the base of its offsets.
bool Audio_Load(const AssetChunk& chunk);
bool Audio_WAVs(const AssetChunk& chunk, int32_t group);
// Readies every loaded record for playing (after the chunks and start-up).
void Audio_Prepare();
void Audio_PrepareSound(CSoundAsset* asset, int32_t group);

CSoundAsset* Audio_GetSoundId(int32_t id);
int32_t Audio_Find(const char* name);
const char* Audio_GetName(int32_t id);
int32_t Audio_GetSoundCount();
const char* Audio_GetSoundNameByIndex(int32_t index);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
float Audio_GetSoundLength(int32_t id);
// Reads and clears the library error; logs it with the label when set.
int32_t Audio_CheckALError(const char* label = nullptr);
// Whether the new system is selected (and not switched off), 1 or 0.
int32_t Audio_IsNewSystem();

// ---------------------------------------------------------------- voices

// Each answers the new voice instance id, or -1 when nothing plays: audio
// off, no record, its group not loaded, no voice free, or a start that failed.
int32_t Audio_PlaySimpleSound(int32_t soundId, float priority, int32_t loopCount);
int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffReference, float falloffMax,
                          float falloffFactor, int32_t loopCount, float priority);
int32_t Audio_PlaySound(int32_t emitter, int32_t soundId, int32_t loopCount, float priority);

CSoundVoice* Audio_AllocVoice(int32_t soundId, float priority);
bool Audio_StartVoice(CSoundAsset* record, CSoundVoice* voice);
void Audio_StopVoice(CSoundVoice* voice, bool immediate);
void Audio_StopSound(int32_t id);
// Called without an argument by the end of the game: every voice at once.
void Audio_StopAll(bool immediate = true);
void Audio_FreeVoice(CSoundVoice* voice);
void Audio_PauseVoice(CSoundVoice* voice);
void Audio_ResumeVoice(CSoundVoice* voice);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
CSoundVoice* Audio_FindVoice(int32_t instanceId);
CSoundVoice* Audio_FindSoundVoice(int32_t soundId);
bool Audio_IsVoiceAlive(const CSoundVoice* voice);
bool Audio_IsVoicePaused(const CSoundVoice* voice);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);

void Audio_SetSoundGain(int32_t id, float gain, int32_t milliseconds);
float Audio_GetSoundGain(int32_t id);
void Audio_SetVoiceGain(CSoundVoice* voice, float gain, int32_t milliseconds);
void Audio_ApplyVoiceGain(CSoundVoice* voice);
void Audio_ApplyAssetGain(int32_t soundId);
float Audio_GetAssetGain(int32_t id);
void Audio_SetSoundPitch(int32_t id, float pitch);
float Audio_GetSoundPitch(int32_t id);
void Audio_SetTrackPosition(int32_t id, float seconds);
float Audio_GetTrackPosition(int32_t id);
int32_t Audio_GetSoundListenerMask(int32_t voiceId);
void Audio_SetSoundListenerMask(int32_t voiceId, int32_t mask);
// Ticks of a fade of the given length at the current room speed.
int32_t Audio_FadeSteps(int32_t milliseconds);
// Processed buffers of a play queue back to its owner: each is unqueued, its
// buffer sound freed and, for a queue's voice, reported as event 74.
void Audio_FlushQueue(CSoundVoice* voice, int32_t soundId, bool shutdown);

// The voice list and the source pool, for the debug views and the tests.
int32_t Audio_VoiceCount();
CSoundVoice* Audio_VoiceAt(int32_t index);
int32_t Audio_SourceCount();
uint32_t Audio_SourceName(int32_t index);

// ---------------------------------------------------------------- emitters and listener

void Audio_SetListenerPosition(int32_t index, float x, float y, float z);
void Audio_SetListenerVelocity(int32_t index, float x, float y, float z);
void Audio_SetListenerOrientation(int32_t index, float lx, float ly, float lz, float ux, float uy, float uz);
int32_t Audio_GetListenerData(int32_t index);
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);
int32_t Audio_GetListenerMask();
void Audio_SetListenerMask(int32_t mask);
int32_t Audio_GetListenerInfo(int32_t index);
int32_t Audio_GetListenerCount();
void Audio_SetFalloffModel(int32_t model);
CAudioListener* Audio_Listener();

int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t index);
bool Audio_EmitterExists(int32_t index);
void Audio_SetEmitterPosition(int32_t index, float x, float y, float z);
void Audio_SetEmitterVelocity(int32_t index, float x, float y, float z);
// out receives x, y, z ((0, 0, 0) for an invalid index).
void Audio_GetEmitterPosition(int32_t index, float out[3]);
void Audio_GetEmitterVelocity(int32_t index, float out[3]);
void Audio_SetEmitterFalloff(int32_t index, float reference, float maximum, float factor);
void Audio_SetEmitterGain(int32_t index, float gain);
float Audio_GetEmitterGain(int32_t index);
void Audio_SetEmitterPitch(int32_t index, float pitch);
float Audio_GetEmitterPitch(int32_t index);
void Audio_SetEmitterListenerMask(int32_t index, int32_t mask);
int32_t Audio_GetEmitterListenerMask(int32_t index);
// Slots of the emitter table (built or not).
int32_t Audio_EmitterSlotCount();

// ---------------------------------------------------------------- start-up, tick and shutdown

class SoundHardware;
void Audio_Init(SoundHardware* hardware);
// False when the library could not make n sources; the pool is then empty.
bool Audio_CreateSources(int32_t n);
void Audio_Tick();
void Audio_SetChannelCount(int32_t n);
// Stops and frees everything the system made. When it never started, it
// still frees the sound records and the audio-group table the loaders made,
// which point into the asset block. Safe to call again.
void Audio_Quit();

// ---------------------------------------------------------------- audio groups

// The AGRP chunk for the dispatcher: u32 count, count u32 offsets (from the
// block's first byte) of entries, each a u32 offset of the group's name text
// (0: none). With the new system selected it builds the group table
// (Audio_Group.h); otherwise it only checks the chunk. False for a damaged
// chunk, after a message naming it.
bool AGRP_Load(const AssetChunk& chunk);

// ---------------------------------------------------------------- buffer sounds, play queues, streams

class IBuffer;

// The "none" value of a record's library buffer.
constexpr uint32_t kNoAudioBuffer = 0xFFFFFFFFu;

// Detaches a library buffer from every source of the pool that still holds
// it (stopping a source that plays it), then deletes it: the library refuses
// to delete a buffer in use.
void Audio_DeleteBuffer(uint32_t buffer);

// The data buffers the audio system reads and makes, by buffer index.
// Start-up installs the buffer table; without it (the default) no data buffer
// is found and none can be made.
struct AudioBufferAccess {
    // The buffer at index, null when none.
    IBuffer* (*find)(int32_t index) = nullptr;
    // A new buffer (size bytes, a buffer type, an alignment); its index, or
    // -1.
    int32_t (*create)(int32_t size, int32_t type, int32_t alignment) = nullptr;
};
void Audio_SetBufferAccess(const AudioBufferAccess& access);
IBuffer* Audio_FindDataBuffer(int32_t index);
// A new data buffer through the table; -1 without one.
int32_t Audio_CreateDataBuffer(int32_t size, int32_t type, int32_t alignment);

// Raw PCM of a data buffer as a sound: data type 1 (u8) or 4 (s16), channels
// 0 mono, 1 stereo, 2 3D (mono). The data buffer's in-use count stays raised
// while the sound exists. The id (100000 + slot) or -1.
int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t dataType, int32_t sampleRate, int32_t offset,
                                int32_t length, int32_t channels);
// 1 when a buffer sound was freed (its voices stopped at once), else 0.
int32_t Audio_FreeBufferSound(int32_t id);
// A sound whose one voice plays queued buffer sounds in turn, reporting each
// finished one through event 74. The id (200000 + slot) or -1.
int32_t Audio_CreatePlayQueue(int32_t dataType, int32_t sampleRate, int32_t channels);
// The queue's voice instance id, or -1.
int32_t Audio_QueueBufferSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length);
// 1 when a queue was freed (its remaining buffers reported with
// "queue_shutdown" 1), else 0.
int32_t Audio_FreePlayQueue(int32_t queueId);
// An Ogg Vorbis file of the save area or the game folder as a streamed
// sound; the id (300000 + slot) or -1.
int32_t Audio_CreateStream(const char* fileName);
// 1, or -1 for an id that names no stream.
int32_t Audio_DestroyStream(int32_t id);
// Before a rebuild of the pool: each queue's buffers, played or not, are
// handed back (event 74 with "queue_shutdown" 1) and the queue forgets its
// voice.
void Audio_ReleaseQueueVoices();
// Tick step: the processed buffers of every queue back to their owner; the
// records of destroyed streams go once no voice streams them.
void Audio_TickPlayQueues();
// Audio_Quit: every buffer sound, queue and stream freed (the data buffers'
// in-use counts lowered).
void Audio_FreeRuntimeSounds();

// ---------------------------------------------------------------- recording

// Capture at 16000 Hz, mono, signed 16-bit. Recorder indices are positions in
// the recorder list; device indices positions in the capture-device list.
constexpr int32_t kRecordSampleRate = 16000;

// Rebuilds the capture-device list from the library; the device count.
int32_t Audio_EnumerateRecorders();
// A new ds_map describing the device, or -1 after a message.
int32_t Audio_GetRecorderInfo(int32_t deviceIndex);
// A recorder index, or -1 after a message.
int32_t Audio_StartRecording(int32_t deviceIndex);
// 0, or -1 when the slot holds no recording recorder.
int32_t Audio_StopRecording(int32_t recorderIndex);
// Tick step: what each recorder captured, once more than a tenth of a second
// waits, in a new data buffer with event 73.
void Audio_TickRecorders();
