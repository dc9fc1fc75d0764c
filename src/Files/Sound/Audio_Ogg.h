// Ogg Vorbis decoding and streaming. Every compressed sound a voice plays is
// handed to the Ogg channel of the voice's source; worker threads decode it
// with Tremor (16-bit interleaved PCM) into two alternating 64 KiB halves that
// are queued on the source. The channels are grouped into blocks, one worker
// thread each: block j holds channel k for source j + 4k. The same record owns
// the sync groups (Audio_OggSync.cpp), which mix up to 32 sounds in lockstep
// on one source, and the one-shot decoders: a whole sound into one buffer and
// a sound's header values.
//
// Threads: the public operations belong to the main thread. Each block and
// each sync group has its own "OggMutex"; it guards what the tables below say
// and no other lock is ever taken while one is held.
#pragma once

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Common.h"

class CSoundAsset;
class COggSyncGroup;

constexpr int32_t kOggHalfBytes = 65536;
constexpr int32_t kOggSampleBytes = 2 * kOggHalfBytes;

// Channel states (written by the worker only).
enum : int32_t { kOggIdle = 0, kOggPlaying = 1, kOggLooping = 2, kOggDraining = 3 };

// Command bits: the main thread sets them under the mutex, the worker takes
// and clears them once a period.
enum : uint8_t {
    kOggCmdPlay = 0x01,
    kOggCmdLoop = 0x02,
    kOggCmdPauseMark = 0x04,  // kept beside a pending play; the worker ignores it
    kOggCmdStop = 0x08,
    kOggCmdSeek = 0x10,
};

// Bytes a decoder reads from: the Ogg data of a sound in memory. The position
// never leaves 0 .. length.
struct SOggMemory {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t position = 0;
};
// Tremor's callbacks over an SOggMemory datasource.
extern const ov_callbacks kOggMemoryCallbacks;

// Where a worker's messages go: a block or a sync group gathers them in its
// message buffer (under its mutex) for the main thread to print.
class COggLog {
  public:
    explicit COggLog(CMutex* mutex) : m_mutex(mutex) {}
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints the gathered text with the prefix ("(%d): ", or none when
    // prefixIndex < 0) to the debug output and empties the buffer.
    void Flush(int32_t prefixIndex);

  private:
    CMutex* m_mutex;
    char m_text[2048] = {};
    int32_t m_used = 0;
    bool m_hasMessage = false;
};

struct SOggChannel {
    SOggChannel();
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Binds the channel to an OpenAL source (0: a sync group's channel, which
    // has none) and makes its two buffers and its sample memory.
    void Init(uint32_t sourceName, int32_t sourceIdx);
    // Opens the decoder over the current sound: its file ("rb") when
    // streamed, else its bytes in memory. False after a message to log.
    bool Open(COggLog& log);
    // Closes the decoder when open.
    void Close();
    // Fills the next half with up to 64 KiB of PCM (rewinding at the end when
    // looping); the bytes decoded. Uploads them to alBuffer when it is not 0.
    int32_t Decode(COggLog& log, uint32_t alBuffer, bool loop);
    const uint8_t* LastHalf() const { return samples.get() + (nextHalf ^ 1) * kOggHalfBytes; }
    int32_t Format() const;

    // Worker side of a streaming channel (block workers only).
    void Start(COggLog& log, CMutex* mutex, bool loop, int32_t seekMs);
    void Service(COggLog& log, CMutex* mutex, bool loop);
    void Seek(COggLog& log, CMutex* mutex, int32_t ms);
    void Stop();
    void UnqueueAll();

    // Worker-owned.
    OggVorbis_File decoder{};
    bool decoderOpen = false;
    int32_t channelCount = 1;
    int32_t rate = 44100;
    std::unique_ptr<uint8_t[]> samples;  // two halves
    int32_t nextHalf = 0;
    // In a sync group the worker writes it under the mutex, so that the main
    // thread can see under the mutex which sound a worker still holds.
    CSoundAsset* current = nullptr;
    SOggMemory memory;
    int32_t state = kOggIdle;
    int32_t seekMs = 0;
    // Read by the main thread without the lock (track position): atomic.
    std::atomic<int32_t> buffersPlayed{0};

    // Made once by Init.
    uint32_t alBuffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t sourceIndex = -1;

    // Under the owner's mutex.
    bool active = false;
    uint8_t command = 0;
    // Counts the play commands given; the worker notes the count it has taken
    // and clears active only while no newer play is pending, so the flag of a
    // sound that ended never ends the play that followed it.
    uint32_t playsGiven = 0, playsTaken = 0;
    CSoundAsset* pending = nullptr;
    float startPosition = 0.0f;  // seconds of the pending play or seek

    // Sync groups only.
    float previousGain = 1.0f;
    int64_t totalSamples = 0;
    std::atomic<float> gain{1.0f};     // the sound's gain, refreshed by the main thread's tick
    std::atomic<int64_t> pcmTotal{0};  // for the debug view
};

// One worker thread and its channels.
class COggBlock {
  public:
    COggBlock() = default;
    ~COggBlock();
    // Builds the channels for sources first, first + stride, ... and starts
    // the worker. False (everything freed again) when the thread cannot start.
    bool StartThread(int32_t first, int32_t stride, int32_t count, int32_t sourceCount);
    // Ends the worker and frees the channels (main thread).
    void Quit();
    bool Created() const { return m_created; }
    SOggChannel* Channel(int32_t k) {
        return k >= 0 && k < int32_t(m_channels.size()) ? m_channels[size_t(k)].get() : nullptr;
    }
    int32_t ChannelCount() const { return int32_t(m_channels.size()); }
    int32_t FirstSource() const { return m_first; }
    CMutex* Mutex() { return m_mutex.get(); }
    COggLog* Log() { return m_log.get(); }
    // Periods the worker has completed (for tests that wait on the worker).
    uint64_t Periods() const { return m_periods.load(std::memory_order_acquire); }

  private:
    static int ThreadEntry(CThread* thread);
    void ThreadMain();

    std::vector<std::unique_ptr<SOggChannel>> m_channels;
    std::vector<uint8_t> m_commandCopies;
    std::unique_ptr<CMutex> m_mutex;
    std::unique_ptr<COggLog> m_log;
    std::unique_ptr<CThread> m_thread;
    bool m_quit = false;  // under the mutex
    bool m_created = false;
    int32_t m_first = 0;
    std::atomic<uint64_t> m_periods{0};
};

// Up to 32 sounds decoded on one worker and mixed, each at its gain, into
// one stream on one source. Muted members (gain below 0.01) are not decoded
// and are put back at the group's position when audible again.
class COggSyncGroup {
  public:
    static constexpr int32_t kCapacity = 32;

    explicit COggSyncGroup(bool loopFlag) : loop(loopFlag) {}
    ~COggSyncGroup() { Destroy(); }
    // The channels, mixing buffer, source (gain 0), buffers and the worker.
    bool StartThread();
    // Ends the worker, prints its pending messages and frees everything.
    void Destroy();
    // Main thread: the request bytes, under the mutex.
    void Request(bool COggSyncGroup::*which);
    SOggChannel* Channel(int32_t i) {
        return i >= 0 && i < kCapacity && channels[size_t(i)] ? channels[size_t(i)].get() : nullptr;
    }
    uint64_t Periods() const { return m_periods.load(std::memory_order_acquire); }

    std::unique_ptr<CMutex> mutex;
    std::unique_ptr<COggLog> log;
    std::unique_ptr<CThread> thread;
    bool created = false;
    std::unique_ptr<SOggChannel> channels[kCapacity];
    // Main thread: the record of each added slot; null once it left the group.
    CSoundAsset* members[kCapacity] = {};
    int32_t soundsAdded = 0;  // main thread
    std::atomic<int64_t> position{0}, counter{0};
    std::atomic<int32_t> underruns{0};
    std::atomic<bool> running{false};
    std::atomic<bool> playing{false};  // written by the main thread only
    // Requests, under the mutex.
    bool startRequest = false, stopRequest = false, pauseRequest = false, resumeRequest = false, quitRequest = false;
    const bool loop;
    std::unique_ptr<int16_t[]> mix;  // two halves of 32768 samples
    uint32_t alBuffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t currentHalf = 0;
    // The stream's format, from the first member that opened; 0 until one did.
    std::atomic<int32_t> streamChannels{0}, streamRate{0};

  private:
    static int ThreadEntry(CThread* thread);
    void ThreadMain();
    void OpenChannels(int32_t n);
    void CloseChannel(SOggChannel& ch);
    void MixAll(int32_t n);
    int32_t DecodeMix(SOggChannel& ch);
    void Upload(uint32_t buffer, int32_t half);
    int32_t BlockSamples() const;

    uint8_t m_commandCopies[kCapacity] = {};
    std::atomic<uint64_t> m_periods{0};
};

// Adds samples x a gain ramped linearly from previous to current over the
// block into dst, truncating toward zero and saturating to +-32767.
void Audio_MixInto(int16_t* dst, const int16_t* samples, int32_t bytes, float previous, float current);
// Main thread, from COggAudio::Tick: the gains the groups mix at.
void Audio_TickSyncGroups();

class COggAudio {
  public:
    // Four blocks for the sources, none with a thread yet.
    void Init(int32_t sources, int32_t blocks);
    // Ends every worker, frees the channels and destroys every sync group.
    void Quit();
    // Prints the workers' messages and frees the voices whose channel ended;
    // refreshes the gains the sync groups mix at.
    void Tick();
    // Starts the record on the source's channel (or, with a sync group index,
    // adds it to that group): the channel index (the slot), or -1.
    int32_t PlaySound(int32_t sourceIndex, CSoundAsset* record, bool loop, float trackStart, int32_t listenerMask = 1,
                      int32_t syncGroup = -1);
    void StopSound(int32_t sourceIndex);
    void PauseSound(int32_t sourceIndex);
    void ResumeSound(int32_t sourceIndex);
    void SetTrackPosition(int32_t sourceIndex, float seconds);
    // Fills length, sample rate, channels and total samples; false when the
    // Ogg data cannot be found or opened (nothing changes then).
    bool ReadInfo(CSoundAsset* record);
    // The whole sound decoded into a new buffer; 0 when decoding failed.
    uint32_t DecompressOgg(CSoundAsset* record);
    // The same over bytes (name only for the messages).
    uint32_t DecompressOggData(const uint8_t* data, int32_t length, const char* name);
    // The channel of a source once its block's thread runs, else null.
    SOggChannel* FindChannel(int32_t sourceIndex);

    int32_t BlockCount() const { return int32_t(m_blocks.size()); }
    COggBlock* Block(int32_t j) { return j >= 0 && j < BlockCount() ? m_blocks[size_t(j)].get() : nullptr; }
    int32_t ChannelTotal() const { return m_channelTotal; }

    // Sync groups (Audio_OggSync.cpp).
    int32_t CreateSyncGroup(bool loop);
    COggSyncGroup* SyncGroup(int32_t index);
    void DestroySyncGroup(int32_t index);
    // The record takes the group's next slot: the slot, or -1 (no group, or
    // the group full).
    int32_t AddToSyncGroup(int32_t index, CSoundAsset* record);
    int32_t SyncGroupSlots() const { return int32_t(m_syncGroups.size()); }
    // Every sync-group member whose sound belongs to the audio group leaves
    // its group: its worker closes the decoder and lets go of the sound.
    void ReleaseSyncMembers(int32_t audioGroup);
    // Whether a sync group's worker still holds, or is about to take, a sound
    // of the audio group (whose data it decodes).
    bool SyncGroupsHold(int32_t audioGroup);
    int32_t debugSyncGroup = -1;

  private:
    // The block of a source with its thread started; null when it cannot run.
    COggBlock* GetBlock(int32_t sourceIndex);

    std::vector<std::unique_ptr<COggBlock>> m_blocks;
    int32_t m_channelTotal = 0;
    int32_t m_sourceCount = 0;
    std::vector<std::unique_ptr<COggSyncGroup>> m_syncGroups;
};

COggAudio& Audio_Ogg();

// Tests: called on a block's worker with the channel's source index just
// before it clears the channel's active flag. Null (the default): nothing.
using OggWorkerHook = void (*)(int32_t sourceIndex);
void Audio_SetOggWorkerHook(OggWorkerHook hook);

// A whole sound's PCM (16-bit interleaved), owned from the memory manager.
struct OggPcm {
    OggPcm() = default;
    ~OggPcm();
    OggPcm(const OggPcm&) = delete;
    OggPcm& operator=(const OggPcm&) = delete;
    uint8_t* data = nullptr;
    int64_t bytes = 0;
    int32_t channels = 0, rate = 0;
};
// Decodes the bytes whole (DecompressOgg's work before the upload). False
// after its message when they cannot be decoded; a short read is kept.
bool Ogg_DecodeAll(const uint8_t* bytes, int32_t length, const char* name, OggPcm* out);

// ---------------------------------------------------------------- sync groups

int32_t Audio_CreateSyncGroup(bool loop);
// The slot the sound took, or -1 (audio off, no record, uncompressed, group
// not loaded, no such sync group, or the group full).
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
bool Audio_IsSyncGroupPlaying(int32_t group);
double Audio_GetSyncGroupTrackPos(int32_t group);
void Audio_DestroySyncGroup(int32_t group);

// ---------------------------------------------------------------- debug views

constexpr uint32_t kOverlayAudioSources = 0x10;
constexpr uint32_t kOverlayAudioSyncGroup = 0x20;

// The debug overlay's calls the audio views draw through. Until the overlay
// installs its own, the default keeps its own flag word and records every
// call (AudioOverlay_Recorded), with an 8-pixel-wide font.
struct AudioOverlaySeam {
    uint32_t* flags;  // DebugOverlay_Flags
    void (*printOutlined)(float x, float y, uint32_t outline, uint32_t colour, const char* text);
    void (*addRect)(float x, float y, float w, float h, uint32_t colour);
    int32_t (*textWidth)(const char* text, int32_t maxChars);
};
// Null restores the recording default.
void Audio_SetOverlaySeam(const AudioOverlaySeam* seam);
uint32_t Audio_OverlayFlags();

struct AudioOverlayCall {
    bool isText = false;
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t outline = 0, colour = 0;
    std::string text;
};
std::vector<AudioOverlayCall> AudioOverlay_Recorded();
void AudioOverlay_ClearRecorded();

void Audio_SetDebug(bool on);
void Audio_SetSyncGroupDebug(int32_t group);
void AudioDebug_Draw();
void Audio_SyncGroupDebugDraw();
