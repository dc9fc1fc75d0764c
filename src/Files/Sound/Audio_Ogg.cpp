// The streaming channels, their block workers and the one-shot decoders.
// Sync groups are in Audio_OggSync.cpp, the debug views in Audio_Debug.cpp.
#include "Files/Sound/Audio_Ogg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/IO/Win32/LoadSave.h"
#include "Files/Sound/Audio_Internal.h"
#include "Platform/Audio/Audio.h"
#include "Platform/MemoryManager.h"

namespace {

// Source s belongs to block s % 4 as channel s / 4, so source 9 is channel 2 of block 1.
// StartThread, GetBlock, FindChannel and the play and stop calls must all agree on this mapping.
constexpr int32_t kBlockStride = 4;
constexpr int32_t kPeriodMs = 16;
// Largest whole-sound decode: a damaged header can claim any length, and the
// buffer upload takes a 32-bit size.
constexpr int64_t kMaxDecodedBytes = int64_t{256} << 20;

// The result counts bytes, which equals the item count for items of size 1. A size times count
// that overflows reads nothing.
size_t MemRead(void* ptr, size_t size, size_t count, void* source) {
    auto* m = static_cast<SOggMemory*>(source);
    size_t want = 0;
    if (m == nullptr || m->data == nullptr || __builtin_mul_overflow(size, count, &want)) return 0;
    // Not negative, because reads and seeks keep the position within 0 .. length. With 10 bytes
    // left and 4096 wanted, 10 are copied and the next call returns 0, which the decoder takes as
    // the end of the data.
    const size_t left = size_t(m->length - m->position);
    const size_t n = std::min(left, want);
    if (n > 0) std::memcpy(ptr, m->data + m->position, n);
    m->position += int32_t(n);
    return n;
}

// A target before the start fails and moves nothing, while one past the end fails but leaves the
// position at the end. With length 100 and position 90, SEEK_CUR by 20 gives 110, so the position
// becomes 100 and the result is -1.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<SOggMemory*>(source);
    if (m == nullptr) return -1;
    int64_t base;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = m->position;
            break;
        case SEEK_END:
            base = m->length;
            break;
        default:
            return -1;
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, int64_t(offset), &target)) return -1;
    if (target < 0) return -1;  // the position stays where it was
    if (target > m->length) {
        m->position = m->length;
        return -1;
    }
    m->position = int32_t(target);
    return 0;
}

// ov_clear calls this; the bytes belong to whoever filled the SOggMemory, so nothing is released
// here.
int MemClose(void*) { return 0; }

long MemTell(void* source) {
    auto* m = static_cast<SOggMemory*>(source);
    return m != nullptr ? long(m->position) : -1;
}

std::atomic<OggWorkerHook> g_workerHook{nullptr};

// The worker's end of a channel's sound: active drops unless a play command
// came after the one the worker took.
void SetInactive(CMutex* mutex, SOggChannel* ch) {
    // The hook runs before the lock is taken, so it can issue a new play for the same channel; the
    // count check below then sees that play.
    if (OggWorkerHook hook = g_workerHook.load()) hook(ch->sourceIndex);
    mutex->Lock();
    // If the worker took play 1 and the main thread has since given play 2, the counts differ and
    // active stays set for the second sound.
    if (ch->playsTaken == ch->playsGiven) ch->active = false;
    mutex->Unlock();
}

// Opens a decoder for the one-shot readers (main thread): over the file of a
// streamed sound, else over the bytes. False when it cannot be opened.
bool OpenOneShot(const CSoundAsset* record, OggVorbis_File* vf, SOggMemory* memory) {
    if (record->streamed) {
        FILE* f = std::fopen(record->path.c_str(), "rb");
        if (f == nullptr) return false;
        // When ov_open fails the file still belongs to the caller and must be closed here; after a
        // success the decoder owns it and ov_clear closes it.
        if (ov_open(f, vf, nullptr, 0) < 0) {
            std::fclose(f);
            return false;
        }
        return true;
    }
    if (record->oggData == nullptr || record->oggLength <= 0) return false;
    *memory = {record->oggData, record->oggLength, 0};
    // The decoder keeps the memory pointer, so the caller's SOggMemory must live until ov_clear.
    return ov_open_callbacks(memory, vf, nullptr, 0, kOggMemoryCallbacks) >= 0;
}

}  // namespace

const ov_callbacks kOggMemoryCallbacks = {MemRead, MemSeek, MemClose, MemTell};

// ---------------------------------------------------------------- worker messages

void COggLog::Log(const char* format, ...) {
    // The line is formatted on the stack before the lock is taken, and anything past 255
    // characters is cut.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    const int32_t n = int32_t(std::strlen(line));
    m_mutex->Lock();
    // One byte is held back for the terminator. With m_used at 2040 there is room for 7
    // characters, and the rest of the line is dropped until the next Flush empties the buffer.
    const int32_t room = int32_t(sizeof m_text) - 1 - m_used;
    const int32_t take = std::min(n, room);
    if (take > 0) {
        std::memcpy(m_text + m_used, line, size_t(take));
        m_used += take;
        m_text[m_used] = 0;
    }
    m_hasMessage = true;
    m_mutex->Unlock();
}

// The text is copied and the buffer reset under the lock, but printing waits until it is released,
// so a worker calling Log is not held up by the debug output.
void COggLog::Flush(int32_t prefixIndex) {
    std::string text;
    m_mutex->Lock();
    if (m_hasMessage) text.assign(m_text, size_t(m_used));
    const bool had = m_hasMessage;
    m_used = 0;
    m_text[0] = 0;
    m_hasMessage = false;
    m_mutex->Unlock();
    if (!had) return;
    if (prefixIndex >= 0) {
        Audio_DebugPrintf("(%d): %s", prefixIndex, text.c_str());
    } else {
        Audio_DebugPrintf("%s", text.c_str());
    }
}

// ---------------------------------------------------------------- channels

SOggChannel::SOggChannel() = default;

SOggChannel::~SOggChannel() {
    Close();
    // A nonzero first name means Init generated both buffers. Without a context there is nothing
    // to delete them from, so the call is skipped.
    if (alBuffers[0] != 0 && qalcHasContext()) qalDeleteBuffers(2, alBuffers);
}

void SOggChannel::Init(uint32_t sourceName, int32_t sourceIdx) {
    source = sourceName;
    sourceIndex = sourceIdx;
    if (sourceName != 0) {
        Audio_CheckALError("SOggChannel before alGenBuffers");
        qalGenBuffers(2, alBuffers);
        Audio_CheckALError("SOggChannel alGenBuffers");
    }
    // A channel without a source needs this memory too: its PCM is read back from here instead of
    // being uploaded.
    samples = std::make_unique<uint8_t[]>(kOggSampleBytes);
}

// Expects the decoder to be closed, since it is overwritten without a check; Start's caller has
// run Stop on a busy channel first. On every failure the decoder is left closed.
bool SOggChannel::Open(COggLog& log) {
    if (current == nullptr) return false;
    if (current->streamed) {
        FILE* f = std::fopen(current->path.c_str(), "rb");
        if (f == nullptr) {
            log.Log("Could not open Ogg file %s\n", current->path.c_str());
            return false;
        }
        if (const int e = ov_open(f, &decoder, nullptr, 0); e < 0) {
            std::fclose(f);
            log.Log("ov_open error %d\n", e);
            return false;
        }
    } else {
        memory = {current->oggData, current->oggLength, 0};
        if (const int e = ov_open_callbacks(&memory, &decoder, nullptr, 0, kOggMemoryCallbacks); e < 0) {
            log.Log("ov_open_callbacks error %d\n", e);
            return false;
        }
    }
    // Set before the format check, because Close does nothing while this is false and a rejected
    // stream would otherwise keep its decoder and file open.
    decoderOpen = true;
    const vorbis_info* vi = ov_info(&decoder, -1);
    if (vi == nullptr || vi->channels < 1 || vi->channels > 2 || vi->rate <= 0) {
        // Buffers are uploaded as mono or stereo only.
        log.Log("Ogg stream of %s has %d channels; only mono and stereo can play\n", current->fileName.c_str(),
                vi != nullptr ? vi->channels : 0);
        Close();
        return false;
    }
    channelCount = vi->channels;
    rate = int32_t(vi->rate);
    return true;
}

void SOggChannel::Close() {
    if (!decoderOpen) return;
    ov_clear(&decoder);
    decoderOpen = false;
}

int32_t SOggChannel::Format() const { return channelCount == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16; }

// Fills one half by repeated reads, since ov_read may return far less than it is asked for. A full
// half of 16-bit stereo at 44100 Hz is 65536 / 4 = 16384 frames, about 371 ms, so two queued
// halves give the worker roughly 743 ms of slack.
int32_t SOggChannel::Decode(COggLog& log, uint32_t alBuffer, bool loop) {
    uint8_t* half = samples.get() + nextHalf * kOggHalfBytes;
    int32_t filled = 0;
    bool justRewound = false;
    while (decoderOpen && filled < kOggHalfBytes) {
        int bitstream = 0;
        const long r = ov_read(&decoder, reinterpret_cast<char*>(half + filled), kOggHalfBytes - filled, &bitstream);
        if (r < 0) {
            log.Log("ov_read error: %d\n", int(r));
            // The half is switched on this path as well, so LastHalf refers to the half this call
            // wrote to whatever the outcome. Bytes already decoded into it are given up, because
            // the result is 0.
            nextHalf ^= 1;
            return 0;
        }
        if (r == 0) {
            // A stream with nothing after a rewind would spin here for ever.
            if (!loop || justRewound) break;
            // Looping is done here by going back to byte 0 and filling the rest of the same half,
            // so the end and the start of the sound meet without a gap inside one buffer.
            if (const int e = ov_raw_seek(&decoder, 0); e != 0) {
                log.Log("ov_raw_seek error %d\n", e);
                break;
            }
            justRewound = true;
            continue;
        }
        justRewound = false;
        filled += int32_t(r);
    }
    // A last, partly filled half is uploaded at its true length, so no stale bytes from an earlier
    // round are heard. With alBuffer 0 the PCM just stays in the half.
    if (filled > 0 && alBuffer != 0) qalBufferData(alBuffer, Format(), half, filled, rate);
    nextHalf ^= 1;
    return filled;
}

// The source must be stopped first: OpenAL only unqueues buffers that are processed, and stopping
// marks the whole queue as processed.
void SOggChannel::UnqueueAll() {
    int32_t queued = 0;
    qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t b = 0;
        qalSourceUnqueueBuffers(source, 1, &b);
    }
}

// Does not touch active. Callers that end the sound follow it with SetInactive, while a play that
// replaces the old sound goes straight on to Start.
void SOggChannel::Stop() {
    if (state == kOggIdle) return;
    qalSourceStop(source);
    UnqueueAll();
    Close();
    state = kOggIdle;
    buffersPlayed.store(0);
}

void SOggChannel::Start(COggLog& log, CMutex* mutex, bool loop, int32_t seek) {
    if (!Open(log)) {
        state = kOggIdle;
        // Tick frees a voice only once active has dropped, so a sound that cannot open has to
        // report its end here or its voice would stay taken.
        SetInactive(mutex, this);
        return;
    }
    state = loop ? kOggLooping : kOggPlaying;
    buffersPlayed.store(0);
    // A source that holds a static buffer refuses queued ones, so whatever was attached before is
    // detached first.
    qalSourcei(source, QAL_BUFFER, 0);
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR) log.Log("AL Error %x detaching buffer", e);
    // OpenAL's own looping would repeat the queue and never report a buffer as processed, which
    // would starve Service. Loops are made in Decode instead.
    qalSourcei(source, QAL_LOOPING, QAL_FALSE);
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR) log.Log("AL Error %x set looping to false", e);
    // Tremor's ov_time_seek takes milliseconds, not seconds.
    if (seek > 0) ov_time_seek(&decoder, seek);
    nextHalf = 0;
    if (Decode(log, alBuffers[0], loop) <= 0) {
        Stop();
        SetInactive(mutex, this);
        return;
    }
    const int32_t second = Decode(log, alBuffers[1], loop);
    // A sound that fits in one half leaves nothing for the second buffer, so only the first is
    // queued.
    qalSourceQueueBuffers(source, second > 0 ? 2 : 1, alBuffers);
    qalSourcePlay(source);
}

// Refills each buffer the source has finished and puts it back on the queue, then looks at the
// source state to tell an ended sound from one that ran dry. A paused source is neither, so it is
// left alone.
void SOggChannel::Service(COggLog& log, CMutex* mutex, bool loop) {
    int32_t processed = 0;
    qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t b = 0;
        qalSourceUnqueueBuffers(source, 1, &b);
        if (b == 0) break;
        buffersPlayed.fetch_add(1);
        if (Decode(log, b, loop) <= 0) {
            // The empty buffer is not queued again, but those still on the queue play out. The
            // channel ends below only when the source has stopped as well.
            state = kOggDraining;
        } else {
            qalSourceQueueBuffers(source, 1, &b);
        }
    }
    int32_t s = QAL_INITIAL;
    qalGetSourcei(source, QAL_SOURCE_STATE, &s);
    if (s != QAL_STOPPED) return;
    if (state == kOggDraining) {
        Stop();
        SetInactive(mutex, this);
    } else {
        qalSourcePlay(source);  // ran dry before the worker came round
    }
}

// Drops the queued audio, moves the decoder and fills both halves afresh, since the queued buffers
// still hold sound from the old position. An idle channel has no open decoder, so the request is
// ignored.
void SOggChannel::Seek(COggLog& log, CMutex* mutex, int32_t ms) {
    if (state == kOggIdle) return;
    int32_t s = QAL_INITIAL;
    qalGetSourcei(source, QAL_SOURCE_STATE, &s);
    // Noted before the stop, which would erase it; the source is started again below and then
    // paused once more, so a seek does not resume a paused sound.
    const bool paused = s == QAL_PAUSED;
    qalSourceStop(source);
    UnqueueAll();
    buffersPlayed.store(0);
    ov_time_seek(&decoder, ms);
    nextHalf = 0;
    const bool loop = state == kOggLooping;
    if (Decode(log, alBuffers[0], loop) <= 0) {
        Stop();
        SetInactive(mutex, this);
        return;
    }
    const int32_t second = Decode(log, alBuffers[1], loop);
    qalSourceQueueBuffers(source, second > 0 ? 2 : 1, alBuffers);
    qalSourcePlay(source);
    qalSourcei(source, QAL_SAMPLE_OFFSET, 0);
    if (paused) qalSourcePause(source);
}

// ---------------------------------------------------------------- blocks

COggBlock::~COggBlock() { Quit(); }

bool COggBlock::StartThread(int32_t first, int32_t stride, int32_t count, int32_t sourceCount) {
    m_first = first;
    m_channels.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto ch = std::make_unique<SOggChannel>();
        // With first 1 and stride 4 the channels serve sources 1, 5, 9 and so on. With 10 sources,
        // block 2 gets 2, 6 and 10, and since 10 is outside the pool its last channel has no
        // source.
        const int32_t s = first + stride * i;
        // A source index past the pool (a count that is no multiple of the
        // stride) gets no source and never receives a command.
        if (s < sourceCount) {
            ch->Init(Audio_SourceName(s), s);
        } else {
            ch->Init(0, s);
        }
        m_channels.push_back(std::move(ch));
    }
    // The copies, the mutex and the log must exist before the thread starts, because ThreadMain
    // uses them at once without checking.
    m_commandCopies.assign(size_t(count), 0);
    m_mutex = std::make_unique<CMutex>("OggMutex");
    m_log = std::make_unique<COggLog>(m_mutex.get());
    m_quit = false;
    m_thread = std::make_unique<CThread>();
    // On failure m_created stays false, so the next GetBlock for this block tries to start the
    // thread again.
    if (!m_thread->Start(ThreadEntry, this)) {
        Audio_DebugPrintf("Error %d creating ogg thread\n", m_thread->lastError);
        m_thread.reset();
        m_channels.clear();
        m_commandCopies.clear();
        m_log.reset();
        m_mutex.reset();
        return false;
    }
    m_created = true;
    return true;
}

// Does nothing unless a worker was started, so Init, COggAudio::Quit and the destructor can each
// call it.
void COggBlock::Quit() {
    if (!m_created) return;
    m_mutex->Lock();
    m_quit = true;
    m_mutex->Unlock();
    // The mutex has to be free by now, as the worker needs it to read m_quit. Only after the wait
    // can the channels be freed, and only then has the worker written its last message for the
    // flush.
    m_thread->Wait();
    m_log->Flush(m_first);
    m_thread.reset();
    m_channels.clear();
    m_commandCopies.clear();
    m_log.reset();
    m_mutex.reset();
    m_created = false;
}

int COggBlock::ThreadEntry(CThread* thread) {
    static_cast<COggBlock*>(thread->data)->ThreadMain();
    return 0;
}

// Each period takes all pending commands under one lock and carries them out after releasing it,
// so the main thread does not wait for decoding or file reads.
void COggBlock::ThreadMain() {
    COggLog& log = *m_log;
    CMutex* mutex = m_mutex.get();
    const size_t n = m_channels.size();
    for (;;) {
        const uint64_t began = Timing_Time();
        mutex->Lock();
        const bool quit = m_quit;
        for (size_t k = 0; k < n; ++k) {
            SOggChannel& ch = *m_channels[k];
            m_commandCopies[k] = ch.command;
            // Taken together with the command, so a play given after this moment leaves playsGiven
            // ahead and SetInactive keeps its hands off that play.
            ch.playsTaken = ch.playsGiven;
            if (ch.command != 0) {
                ch.current = ch.pending;
                // 1.5 seconds becomes 1500 ms. The copy lets the later steps work without the lock
                // while the main thread sets a new position.
                ch.seekMs = int32_t(ch.startPosition * 1000.0f);
            }
            ch.command = 0;
        }
        mutex->Unlock();
        if (quit) {
            // Commands copied in this last round are not carried out; sounding channels are
            // stopped and marked inactive. The lock was released above because SetInactive takes
            // it itself.
            for (auto& ch : m_channels) {
                if (ch->state == kOggIdle) continue;
                ch->Stop();
                SetInactive(mutex, ch.get());
            }
            return;
        }
        for (size_t k = 0; k < n; ++k) {
            SOggChannel& ch = *m_channels[k];
            const uint8_t c = m_commandCopies[k];
            if (c == 0 && ch.state == kOggIdle) continue;
            // A new play on a busy channel also ends the old sound first, which closes its decoder
            // before Start opens the next one.
            if (((c & kOggCmdPlay) != 0 || c == kOggCmdStop) && ch.state != kOggIdle) ch.Stop();
            // A stop ends the channel also when its play never started.
            if (c == kOggCmdStop) SetInactive(mutex, &ch);
            if ((c & kOggCmdPlay) != 0) {
                // Together with a play, the seek bit only sets the starting point; alone, it moves
                // the sound that is already playing.
                ch.Start(log, mutex, (c & kOggCmdLoop) != 0, (c & kOggCmdSeek) != 0 ? ch.seekMs : 0);
            } else if ((c & kOggCmdSeek) != 0) {
                ch.Seek(log, mutex, ch.seekMs);
            }
            if (ch.state != kOggIdle) ch.Service(log, mutex, ch.state == kOggLooping);
        }
        // Counted after the channels were serviced. The release pairs with the acquire in Periods,
        // so a thread that sees the new count also sees this period's work.
        m_periods.fetch_add(1, std::memory_order_release);
        const int64_t elapsedMs = int64_t(double(Timing_Time() - began) * 0.001);
        // Only the rest of the period is slept: 5 ms of work leaves 11 ms, and 20 ms of work
        // starts the next round at once.
        if (kPeriodMs - elapsedMs > 0) CThread::Sleep(int(kPeriodMs - elapsedMs));
    }
}

// ---------------------------------------------------------------- the record

void COggAudio::Init(int32_t sources, int32_t blocks) {
    for (auto& b : m_blocks) b->Quit();
    m_blocks.clear();
    if (blocks <= 0) blocks = kBlockStride;
    blocks = kBlockStride;  // the source-to-block mapping is fixed at four
    m_sourceCount = std::max(0, sources);
    // Rounded up to a multiple of four so that every block has equally many channels: 10 sources
    // give 4 * (13 / 4) = 12, three for each block.
    m_channelTotal = blocks * ((m_sourceCount + blocks - 1) / blocks);
    for (int32_t j = 0; j < blocks; ++j) m_blocks.push_back(std::make_unique<COggBlock>());
}

void COggAudio::Quit() {
    for (auto& b : m_blocks) b->Quit();
    // m_sourceCount keeps its value, but with no blocks GetBlock and FindChannel return null for
    // any source.
    m_blocks.clear();
    m_channelTotal = 0;
    for (int32_t i = 0; i < int32_t(m_syncGroups.size()); ++i) DestroySyncGroup(i);
    m_syncGroups.clear();
    debugSyncGroup = -1;
}

// Starts the block's thread on first use, so blocks whose sources never get a request cost no
// thread.
COggBlock* COggAudio::GetBlock(int32_t sourceIndex) {
    if (sourceIndex < 0 || sourceIndex >= m_sourceCount || m_blocks.empty()) return nullptr;
    const int32_t j = sourceIndex % kBlockStride;
    COggBlock* b = m_blocks[size_t(j)].get();
    if (!b->Created() && !b->StartThread(j, kBlockStride, m_channelTotal / kBlockStride, m_sourceCount)) return nullptr;
    return b;
}

// Unlike GetBlock this never starts a thread, so a mere query has no side effect.
SOggChannel* COggAudio::FindChannel(int32_t sourceIndex) {
    if (sourceIndex < 0 || sourceIndex >= m_sourceCount || m_blocks.empty()) return nullptr;
    COggBlock* b = m_blocks[size_t(sourceIndex % kBlockStride)].get();
    return b->Created() ? b->Channel(sourceIndex / kBlockStride) : nullptr;
}

int32_t COggAudio::PlaySound(int32_t sourceIndex, CSoundAsset* record, bool loop, float trackStart, int32_t,
                             int32_t syncGroup) {
    if (record == nullptr) return -1;
    if (record->streamed && record->path.empty()) {
        Audio_DebugPrintf("COggAudio::PlaySound- could not find audio file for sound %s\n", record->fileName.c_str());
        return -1;
    }
    // The group has its own source and loop setting, so the source index, loop flag and start
    // position are ignored on this path.
    if (syncGroup != -1) return AddToSyncGroup(syncGroup, record);
    COggBlock* b = GetBlock(sourceIndex);
    if (b == nullptr) return -1;
    const int32_t k = sourceIndex / kBlockStride;
    SOggChannel* ch = b->Channel(k);
    if (ch == nullptr || ch->source == 0) return -1;
    uint8_t command = kOggCmdPlay | (loop ? kOggCmdLoop : 0);
    if (trackStart > 0.0f) {
        command |= kOggCmdSeek;
    } else {
        trackStart = 0.0f;
    }
    b->Mutex()->Lock();
    // Replaces any command the worker has not taken yet, so a stop followed by a play within one
    // period ends up as the play alone.
    ch->command = command;
    ch->startPosition = trackStart;
    ch->pending = record;
    // Raised here rather than by the worker; otherwise a Tick that came before the worker's next
    // period would free the new voice.
    ch->active = true;
    ++ch->playsGiven;
    ch->buffersPlayed.store(0);
    b->Mutex()->Unlock();
    return k;
}

// Cancels a play that is still pending by overwriting it. The channel stays active until the
// worker has taken the stop, and the voice is freed by a later Tick.
void COggAudio::StopSound(int32_t sourceIndex) {
    COggBlock* b = GetBlock(sourceIndex);
    SOggChannel* ch = b != nullptr ? b->Channel(sourceIndex / kBlockStride) : nullptr;
    if (ch == nullptr || ch->source == 0) return;
    b->Mutex()->Lock();
    ch->command = kOggCmdStop;
    b->Mutex()->Unlock();
}

void COggAudio::SetTrackPosition(int32_t sourceIndex, float seconds) {
    COggBlock* b = GetBlock(sourceIndex);
    SOggChannel* ch = b != nullptr ? b->Channel(sourceIndex / kBlockStride) : nullptr;
    if (ch == nullptr || ch->source == 0) return;
    b->Mutex()->Lock();
    // The bit is added instead of replacing the command, so a pending play survives and begins at
    // the new position.
    ch->command |= kOggCmdSeek;
    ch->startPosition = seconds;
    b->Mutex()->Unlock();
}

// Acts on the source directly instead of going through the worker. Service leaves a paused source
// as it is, so its queue simply waits.
void COggAudio::PauseSound(int32_t sourceIndex) {
    COggBlock* b = GetBlock(sourceIndex);
    SOggChannel* ch = b != nullptr ? b->Channel(sourceIndex / kBlockStride) : nullptr;
    if (ch == nullptr || ch->source == 0) return;
    int32_t s = QAL_INITIAL;
    qalGetSourcei(ch->source, QAL_SOURCE_STATE, &s);
    if (s == QAL_PLAYING) {
        qalSourcePause(ch->source);
        return;
    }
    if (s == QAL_PAUSED) return;
    b->Mutex()->Lock();
    if ((ch->command & kOggCmdPlay) != 0) ch->command |= kOggCmdPauseMark;
    b->Mutex()->Unlock();
}

void COggAudio::ResumeSound(int32_t sourceIndex) {
    COggBlock* b = GetBlock(sourceIndex);
    SOggChannel* ch = b != nullptr ? b->Channel(sourceIndex / kBlockStride) : nullptr;
    if (ch == nullptr || ch->source == 0) return;
    int32_t s = QAL_INITIAL;
    qalGetSourcei(ch->source, QAL_SOURCE_STATE, &s);
    if (s == QAL_PAUSED) {
        // Playing a paused source continues from where it stopped, so neither the decoder nor the
        // queue has to change.
        qalSourcePlay(ch->source);
        return;
    }
    if (s == QAL_PLAYING) return;
    b->Mutex()->Lock();
    if ((ch->command & kOggCmdPlay) != 0) ch->command &= uint8_t(~kOggCmdPauseMark);
    b->Mutex()->Unlock();
}

void COggAudio::Tick() {
    const int32_t voices = Audio_VoiceCount();
    for (auto& owned : m_blocks) {
        COggBlock* b = owned.get();
        if (!b->Created()) continue;
        b->Log()->Flush(b->FirstSource());
        for (int32_t k = 0; k < b->ChannelCount(); ++k) {
            SOggChannel* ch = b->Channel(k);
            // Source indices rise with k, so no later channel of this block can have a voice
            // either.
            if (ch->sourceIndex >= voices) break;
            CSoundVoice* v = Audio_VoiceAt(ch->sourceIndex);
            if (v == nullptr || !v->active || !v->streamed) continue;
            b->Mutex()->Lock();
            const bool live = ch->active;
            b->Mutex()->Unlock();
            // Called after the mutex is released, in keeping with the rule that no other lock is
            // taken while this one is held.
            if (!live) Audio_FreeVoice(v);
        }
    }
    Audio_TickSyncGroups();
}

// ---------------------------------------------------------------- one-shot decoders

bool COggAudio::ReadInfo(CSoundAsset* record) {
    if (record == nullptr) return false;
    if (record->streamed && record->path.empty()) {
        char path[1024];
        LoadSave_BundlePath(path, sizeof path, record->fileName.c_str());
        if (path[0] == 0 || !LoadSave_FileExists(path)) {
            Audio_DebugPrintf("can't find file for %s at %s\n", record->fileName.c_str(), path);
            return false;
        }
        // Kept in the record, because PlaySound refuses a streamed sound without a path.
        record->path = path;
    }
    OggVorbis_File vf{};
    SOggMemory memory;
    if (!OpenOneShot(record, &vf, &memory)) return false;
    const vorbis_info* vi = ov_info(&vf, -1);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (vi == nullptr || vi->rate <= 0) {
        ov_clear(&vf);
        return false;
    }
    // The total counts samples per channel, so 441000 at 44100 Hz is 10 seconds whether mono or
    // stereo. OV_EINVAL means the length is unknown, and 0 stands for that.
    record->length = total == OV_EINVAL ? 0.0f : float(double(total) / double(vi->rate));
    record->sampleRate = int32_t(vi->rate);
    record->channels = vi->channels;
    record->totalSamples = total;
    ov_clear(&vf);
    return true;
}

uint32_t COggAudio::DecompressOgg(CSoundAsset* record) {
    if (record == nullptr || record->oggData == nullptr || record->oggLength <= 0) return 0;
    return DecompressOggData(record->oggData, record->oggLength, record->fileName.c_str());
}

OggPcm::~OggPcm() {
    if (data != nullptr) MemoryManager::Free(data);
}

// Sizes the output from the stream's claimed length and then reads until it is full or the data
// ends. Channels and rate are set before decoding, and bytes tells how much of data was really
// filled.
bool Ogg_DecodeAll(const uint8_t* bytes, int32_t length, const char* name, OggPcm* out) {
    if (bytes == nullptr || length <= 0 || out == nullptr) return false;
    if (name == nullptr) name = "";
    SOggMemory memory{bytes, length, 0};
    OggVorbis_File vf{};
    if (const int e = ov_open_callbacks(&memory, &vf, nullptr, 0, kOggMemoryCallbacks); e < 0) {
        Audio_DebugPrintf("Error %d opening ogg stream for %s\n", e, name);
        return false;
    }
    const vorbis_info* vi = ov_info(&vf, -1);
    if (vi == nullptr || vi->channels < 1 || vi->channels > 2 || vi->rate <= 0) {
        Audio_DebugPrintf("Ogg stream of %s has %d channels; only mono and stereo can play\n", name,
                          vi != nullptr ? vi->channels : 0);
        ov_clear(&vf);
        return false;
    }
    const int32_t frameBytes = vi->channels == 1 ? 2 : 4;
    out->channels = vi->channels;
    out->rate = int32_t(vi->rate);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    // Dividing the limit instead of multiplying the total keeps a huge claimed length from
    // overflowing. Ten seconds of stereo at 44100 Hz is 441000 * 4 = 1764000 bytes; stereo is
    // refused above 67108864 frames.
    const int64_t expected = total > 0 && total <= kMaxDecodedBytes / frameBytes ? total * frameBytes : -1;
    if (expected <= 0) {
        Audio_DebugPrintf("ERROR: failed to allocate buffer of %lld bytes for sound %s\n",
                          static_cast<long long>(total < 0 ? total : total * frameBytes), name);
        ov_clear(&vf);
        return false;
    }
    out->data = static_cast<uint8_t*>(MemoryManager::Alloc(expected, __FILE__, __LINE__));
    int64_t got = 0;
    while (got < expected) {
        int bitstream = 0;
        // Each request is capped at 1 MiB and at the space left, so it fits ov_read's int and
        // never writes past the buffer.
        const int chunk = int(std::min<int64_t>(expected - got, 1 << 20));
        const long r = ov_read(&vf, reinterpret_cast<char*>(out->data + got), chunk, &bitstream);
        if (r < 0) {
            Audio_DebugPrintf("ov_read error: %d\n", int(r));
            break;
        }
        if (r == 0) break;
        got += r;
    }
    if (got != expected)
        Audio_DebugPrintf("Ogg unexpected decompressed size: %d (expected: %d)\n", int(got), int(expected));
    // After an error or an early end this is less than the allocation; the bytes beyond it were
    // never written and must not be used.
    out->bytes = got;
    ov_clear(&vf);
    return true;
}

uint32_t COggAudio::DecompressOggData(const uint8_t* data, int32_t length, const char* name) {
    if (data == nullptr || length <= 0) return 0;
    Audio_DebugPrintf("Decoding ogg %s ...\n", name != nullptr ? name : "");
    OggPcm pcm;
    if (!Ogg_DecodeAll(data, length, name, &pcm)) return 0;
    // Nothing decoded is a failure, not a silent sound.
    if (pcm.bytes <= 0) return 0;
    uint32_t buffer = 0;
    qalGenBuffers(1, &buffer);
    // The size fits 32 bits because Ogg_DecodeAll allows at most 256 MiB. OpenAL copies the
    // samples, so pcm can free them on return; the buffer name is then the caller's to delete.
    qalBufferData(buffer, pcm.channels == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16, pcm.data, int32_t(pcm.bytes),
                  pcm.rate);
    Audio_CheckALError("DecompressOgg: alBufferData");
    return buffer;
}

void Audio_SetOggWorkerHook(OggWorkerHook hook) { g_workerHook.store(hook); }

COggAudio& Audio_Ogg() {
    // Never destroyed: the hardware's exit handler, registered before the
    // first use, still quits it during the process's end.
    static COggAudio* ogg = new COggAudio;
    return *ogg;
}
