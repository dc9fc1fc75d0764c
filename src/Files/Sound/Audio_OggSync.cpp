// Sync groups: members decoded on the group's worker and mixed into one
// stream of two alternating 64 KiB halves on the group's own source.
//
// The group's format and rate come from the first member that opens; a
// member whose channel count or rate differs is left out (the mix adds
// samples one for one). A group where nothing opened stays silent. Decoders
// are closed at a stop and opened again by the next start.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/IO/Win32/LoadSave.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/Audio/Audio.h"

namespace {

// Length of one worker pass. A 64 KiB half of 16-bit stereo is 16384 frames, about 371 ms at 44100
// Hz, so many passes fit into the playing time of one half and a late pass rarely drains the
// queue.
constexpr int32_t kPeriodMs = 16;
// Counts single 16-bit values, not frames: a stereo frame takes two of them. BlockSamples gives
// the length of a half in frames.
constexpr int32_t kHalfSamples = kOggHalfBytes / 2;
// Below this gain a member is not decoded at all. It stays open, and MixAll seeks it to the
// group's position once it is audible again.
constexpr float kAudibleGain = 0.01f;

void SetInactive(CMutex* mutex, SOggChannel& ch) {
    mutex->Lock();
    ch.active = false;
    mutex->Unlock();
}

}  // namespace

// Adds samples to what dst already holds, with the gain sliding in a straight line from previous
// to current so that a volume change does not click. With previous 0, current 1 and four samples
// the gains are 0, 0.25, 0.5 and 0.75; the end value is left for the next call, which starts from
// it. bytes is a byte count, and nothing happens when it holds no whole sample.
void Audio_MixInto(int16_t* dst, const int16_t* samples, int32_t bytes, float previous, float current) {
    const int32_t n = bytes / 2;
    if (n <= 0) return;
    const float step = (current - previous) / float(n);
    for (int32_t i = 0; i < n; ++i) {
        const float g = previous + step * float(i);
        const float v = float(samples[i]) * g + float(dst[i]);
        const int32_t t = int32_t(v);  // toward zero
        // The sum is formed in 32 bits and limited before it is narrowed, since a plain cast would
        // wrap a loud peak to the opposite sign. For example, 30000 in dst plus 10000 at gain 0.5
        // is 35000 and is stored as 32767.
        dst[i] = int16_t(std::clamp(t, -32767, 32767));
    }
}

// ---------------------------------------------------------------- life of a group

bool COggSyncGroup::StartThread() {
    for (auto& ch : channels) {
        ch = std::make_unique<SOggChannel>();
        ch->Init(0, -1);
    }
    mix = std::make_unique<int16_t[]>(size_t(2 * kHalfSamples));
    qalGenSources(1, &source);
    // The source stays mute until the first start has queued real data and raises the gain to 1.
    qalSourcef(source, QAL_GAIN, 0.0f);
    qalGenBuffers(2, alBuffers);
    mutex = std::make_unique<CMutex>("OggMutex");
    // The log keeps using this mutex, so the mutex has to be created first, and Destroy releases
    // the two in the reverse order.
    log = std::make_unique<COggLog>(mutex.get());
    thread = std::make_unique<CThread>();
    // Set before the thread starts: the worker clears the flag when it quits, and a later store
    // here could overwrite that.
    running.store(true);
    if (!thread->Start(ThreadEntry, this)) {
        running.store(false);
        Audio_DebugPrintf("Error %d creating ogg thread\n", thread->lastError);
        return false;
    }
    // Set last, once everything the worker and the callers share exists. Callers test it before
    // they touch the mutex or the channels. After a failed start it stays false, while the source
    // and buffers remain until Destroy.
    created = true;
    return true;
}

// Ends the worker first and frees afterwards, because the worker uses the channels, the mix buffer
// and the source without a lock. Each handle is cleared as it goes, so a second call finds nothing
// left to release.
void COggSyncGroup::Destroy() {
    if (created) {
        mutex->Lock();
        quitRequest = true;
        mutex->Unlock();
        thread->Wait();
        log->Flush(-1);
        created = false;
    }
    for (auto& ch : channels) ch.reset();
    // Without a context the source and buffer names can no longer be passed to the library, so
    // they are merely forgotten below.
    if (qalcHasContext()) {
        if (source != 0) {
            // Stopping marks the whole queue as processed, which lets every buffer be taken off. A
            // buffer still attached to a source cannot be deleted.
            qalSourceStop(source);
            int32_t queued = 0;
            qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
            for (int32_t i = 0; i < queued; ++i) {
                uint32_t b = 0;
                qalSourceUnqueueBuffers(source, 1, &b);
            }
            qalDeleteSources(1, &source);
        }
        if (alBuffers[0] != 0) qalDeleteBuffers(2, alBuffers);
    }
    source = 0;
    alBuffers[0] = alBuffers[1] = 0;
    mix.reset();
    thread.reset();
    log.reset();
    mutex.reset();
}

// Raises one of the request flags, chosen by member pointer, for the worker to collect in its next
// pass. The flags are not a queue: the same request made twice before that pass counts once. A
// group without a mutex has no worker to ask, so the call does nothing.
void COggSyncGroup::Request(bool COggSyncGroup::*which) {
    if (!mutex) return;
    mutex->Lock();
    this->*which = true;
    mutex->Unlock();
}

int COggSyncGroup::ThreadEntry(CThread* t) {
    static_cast<COggSyncGroup*>(t->data)->ThreadMain();
    return 0;
}

// Frames in one half: 32768 for mono and 16384 for stereo. The lower bound of 1 avoids a division
// by zero while no format has been set.
int32_t COggSyncGroup::BlockSamples() const { return kOggHalfBytes / (2 * std::max(1, streamChannels.load())); }

// Must be called without the mutex held, because SetInactive takes it. The sound in current is
// kept, so the next start can open the member again.
void COggSyncGroup::CloseChannel(SOggChannel& ch) {
    ch.Close();
    ch.state = kOggIdle;
    ch.buffersPlayed.store(0);
    SetInactive(mutex.get(), ch);
}

// Sends the whole half even if the members decoded less; the rest is silence because the half is
// zeroed before mixing.
void COggSyncGroup::Upload(uint32_t buffer, int32_t half) {
    const int32_t format = streamChannels.load() == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16;
    qalBufferData(buffer, format, mix.get() + half * kHalfSamples, kOggHalfBytes, streamRate.load());
}

// Decodes one member's next block and adds it to the half being built. The gain used is remembered
// as the start of the next ramp, and only when something was mixed.
int32_t COggSyncGroup::DecodeMix(SOggChannel& ch) {
    const int32_t got = ch.Decode(*log, 0, loop);
    if (got > 0) {
        const float g = ch.gain.load();
        Audio_MixInto(mix.get() + currentHalf * kHalfSamples, reinterpret_cast<const int16_t*>(ch.LastHalf()), got,
                      ch.previousGain, g);
        ch.previousGain = g;
    }
    return got;
}

// Opens the members for a new start and mixes their first block into half 0. It relies on the
// caller having zeroed the mix buffer and reset streamChannels to 0, which here means that no
// member has set the format yet.
void COggSyncGroup::OpenChannels(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        SOggChannel& ch = *channels[size_t(i)];
        ch.Close();
        ch.state = kOggIdle;
        // Slots may have gaps where a member was released.
        if (ch.current == nullptr) continue;
        if (!ch.Open(*log)) {
            SetInactive(mutex.get(), ch);
            continue;
        }
        if (streamChannels.load() == 0) {
            streamChannels.store(ch.channelCount);
            streamRate.store(ch.rate);
        } else if (ch.channelCount != streamChannels.load() || ch.rate != streamRate.load()) {
            log->Log("Sync group sound %s has %d channels at %d Hz, the group %d at %d Hz: not added\n",
                     ch.current->fileName.c_str(), ch.channelCount, ch.rate, streamChannels.load(), streamRate.load());
            CloseChannel(ch);
            continue;
        }
        ch.state = kOggLooping;
        // For a stream that cannot be seeked vorbisfile returns a negative error here, which is
        // why MixAll tests for total > 0.
        ch.totalSamples = ov_pcm_total(&ch.decoder, -1);
        ch.pcmTotal.store(ch.totalSamples);
        ch.buffersPlayed.store(0);
        ch.nextHalf = 0;
        // Starting the ramp at the present gain makes the first block play at full level instead
        // of fading in.
        ch.previousGain = ch.gain.load();
        if (ch.previousGain < kAudibleGain) continue;
        if (DecodeMix(ch) <= 0) CloseChannel(ch);
    }
}

// Adds one block of every open, audible member to the current half. The counter must still hold
// the first frame of that block, so callers advance it for this block only afterwards.
void COggSyncGroup::MixAll(int32_t n) {
    const int64_t at = counter.load();
    for (int32_t i = 0; i < n; ++i) {
        SOggChannel& ch = *channels[size_t(i)];
        if (!ch.decoderOpen) continue;
        const int64_t total = ch.totalSamples;
        // With a total of 100000 frames and blocks of 16384, the block starting at 98304 is still
        // mixed, and the next one, at 114688, closes the member.
        if (!loop && total > 0 && at >= total) {
            // Without looping a member ends once the group has passed its end;
            // wrapping the target would start it again.
            CloseChannel(ch);
            continue;
        }
        if (ch.gain.load() >= kAudibleGain) {
            ch.buffersPlayed.fetch_add(1);
            // Each member wraps by its own length while the group's counter runs on: at 114688 a
            // looping member of 100000 frames belongs at 14688. The seek is skipped when the
            // decoder is already there, and brings back members that were passed over while
            // inaudible.
            const int64_t target = total > 0 ? at % total : 0;
            if (ov_pcm_tell(&ch.decoder) != target) ov_pcm_seek(&ch.decoder, target);
            if (DecodeMix(ch) == 0) ch.state = kOggDraining;
        }
        if (ch.state == kOggDraining) CloseChannel(ch);
    }
}

void COggSyncGroup::ThreadMain() {
    int32_t n = 0;  // channels in use
    for (;;) {
        const uint64_t began = Timing_Time();
        mutex->Lock();
        // Requests are copied and cleared under one lock, so a request made during this pass is
        // kept for the next. The slow decoding below then runs without blocking the callers.
        const bool start = startRequest, stop = stopRequest, pause = pauseRequest, resume = resumeRequest;
        const bool quit = quitRequest;
        startRequest = stopRequest = pauseRequest = resumeRequest = false;
        for (int32_t i = 0; i < kCapacity; ++i) {
            SOggChannel& ch = *channels[size_t(i)];
            m_commandCopies[i] = ch.command;
            ch.command = 0;
            // pending is not cleared, and current survives a stop, so a later start opens the same
            // sounds again. A sound added while the group plays is taken over here but is first
            // opened by the next start.
            if (ch.pending != nullptr) ch.current = ch.pending;
        }
        mutex->Unlock();
        // A member that left the group: its decoder goes before the sound.
        for (int32_t i = 0; i < kCapacity; ++i) {
            if (m_commandCopies[i] != kOggCmdStop) continue;
            SOggChannel& ch = *channels[size_t(i)];
            // current is cleared only after the decoder is closed. SyncGroupsHold reads it under
            // the mutex and so reports the sound as held until then.
            CloseChannel(ch);
            mutex->Lock();
            ch.current = nullptr;
            mutex->Unlock();
        }

        // Quit comes before the other requests, so a start collected in the same pass is dropped.
        // The source and buffers are left to Destroy, which waits for this return.
        if (quit) {
            qalSourceStop(source);
            for (auto& ch : channels)
                if (ch->state != kOggIdle || ch->decoderOpen) CloseChannel(*ch);
            running.store(false);
            return;
        }
        int32_t s = QAL_INITIAL;
        // Read once, before start and stop change the source; the tests further down have to allow
        // for the value being out of date by then.
        qalGetSourcei(source, QAL_SOURCE_STATE, &s);

        if (start) {
            qalSourceStop(source);
            int32_t queued = 0;
            qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
            for (int32_t i = 0; i < queued; ++i) {
                uint32_t b = 0;
                qalSourceUnqueueBuffers(source, 1, &b);
            }
            std::memset(mix.get(), 0, size_t(kOggSampleBytes));
            counter.store(0);
            position.store(0);
            streamChannels.store(0);
            streamRate.store(0);
            n = 0;
            // n becomes the last occupied slot plus one, so gaps below it are covered: with slots
            // 0 and 3 in use it is 4.
            for (int32_t i = 0; i < kCapacity; ++i)
                if (channels[size_t(i)]->current != nullptr) n = i + 1;
            currentHalf = 0;
            OpenChannels(n);
            if (streamChannels.load() == 0) {
                n = 0;  // nothing opened: the group stays silent
            } else {
                Upload(alBuffers[0], 0);
                currentHalf = 1;
                // OpenChannels has already mixed the block at frame 0, so the counter moves on
                // before MixAll builds the second half.
                counter.fetch_add(BlockSamples());
                position.store(counter.load());
                MixAll(n);
                Upload(alBuffers[1], 1);
                counter.fetch_add(BlockSamples());
                qalSourceQueueBuffers(source, 2, alBuffers);
                position.store(counter.load());
                qalSourcePlay(source);
                qalSourcef(source, QAL_GAIN, 1.0f);
                currentHalf = 0;
            }
        }
        if (stop) {
            qalSourceStop(source);
            int32_t queued = 0;
            qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
            for (int32_t i = 0; i < queued; ++i) {
                uint32_t b = 0;
                qalSourceUnqueueBuffers(source, 1, &b);
            }
            for (int32_t i = 0; i < n; ++i) {
                SOggChannel& ch = *channels[size_t(i)];
                ch.Close();
                ch.state = kOggIdle;
            }
            // With no channels in use, later passes skip the refill and do not take the stopped
            // source for an underrun.
            n = 0;
        }
        // The period of a start already filled both buffers.
        const bool underrun = !start && !stop && n > 0 && s == QAL_STOPPED;
        if (!start && n > 0 && (s == QAL_PLAYING || underrun)) {
            int32_t processed = 0;
            qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
            for (int32_t i = 0; i < processed; ++i) {
                uint32_t b = 0;
                qalSourceUnqueueBuffers(source, 1, &b);
                if (b == 0) break;
                const int64_t next = counter.load() + BlockSamples();
                position.store(next);
                // Mixing adds to what is there, so the old block has to be wiped first.
                std::memset(mix.get() + currentHalf * kHalfSamples, 0, size_t(kOggHalfBytes));
                MixAll(n);
                Upload(b, currentHalf);
                currentHalf ^= 1;
                counter.store(next);
                qalSourceQueueBuffers(source, 1, &b);
            }
            if (underrun) {
                // Queueing new buffers does not restart a source that has stopped by itself.
                qalSourcePlay(source);
                underruns.fetch_add(1);
            }
        }
        // While paused the source is neither playing nor stopped, so the refill above leaves its
        // queue alone and a resume goes on from the same place.
        if (pause && s == QAL_PLAYING) qalSourcePause(source);
        if (resume && s == QAL_PAUSED) qalSourcePlay(source);

        // The release order lets a thread that reads this count with acquire also see what the
        // finished pass wrote.
        m_periods.fetch_add(1, std::memory_order_release);
        const int64_t elapsedMs = int64_t(double(Timing_Time() - began) * 0.001);
        // Sleeps for what is left of the period: a pass of 5 ms is followed by 11 ms of sleep, one
        // of 16 ms or more by none.
        if (kPeriodMs - elapsedMs > 0) CThread::Sleep(int(kPeriodMs - elapsedMs));
    }
}

// ---------------------------------------------------------------- the list

int32_t COggAudio::CreateSyncGroup(bool loop) {
    auto group = std::make_unique<COggSyncGroup>(loop);
    group->StartThread();
    Audio_CheckALError("Audio_CreateSyncGroup");
    for (size_t i = 0; i < m_syncGroups.size(); ++i) {
        if (!m_syncGroups[i]) {
            m_syncGroups[i] = std::move(group);
            return int32_t(i);
        }
    }
    if (m_syncGroups.size() == m_syncGroups.capacity()) m_syncGroups.reserve(m_syncGroups.size() + 8);
    m_syncGroups.push_back(std::move(group));
    return int32_t(m_syncGroups.size()) - 1;
}

COggSyncGroup* COggAudio::SyncGroup(int32_t index) {
    return index >= 0 && index < int32_t(m_syncGroups.size()) ? m_syncGroups[size_t(index)].get() : nullptr;
}

void COggAudio::DestroySyncGroup(int32_t index) {
    if (SyncGroup(index) == nullptr) return;
    m_syncGroups[size_t(index)].reset();  // the destructor ends the worker
}

// Copies the sounds' gains to the channels, where the worker picks them up as the target of the
// next ramp. The gains are atomic, so no lock is taken.
void Audio_TickSyncGroups() {
    COggAudio& ogg = Audio_Ogg();
    for (int32_t g = 0; g < ogg.SyncGroupSlots(); ++g) {
        COggSyncGroup* group = ogg.SyncGroup(g);
        if (group == nullptr || !group->created) continue;
        // soundsAdded also counts sounds refused for lack of room, so it can exceed the number of
        // slots.
        const int32_t added = std::min(group->soundsAdded, COggSyncGroup::kCapacity);
        for (int32_t i = 0; i < added; ++i)
            if (const CSoundAsset* a = group->members[i]) group->channels[size_t(i)]->gain.store(a->gain);
    }
}

// ---------------------------------------------------------------- entry points

int32_t Audio_CreateSyncGroup(bool loop) {
    if (Audio_Inactive()) return -1;
    return Audio_Ogg().CreateSyncGroup(loop);
}

int32_t Audio_PlayInSyncGroup(int32_t groupIndex, int32_t soundId) {
    if (Audio_Inactive()) return -1;
    CSoundAsset* record = Audio_GetSoundId(soundId);
    if (record == nullptr) {
        Audio_DebugPrintf("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!record->streamed && !record->compressed) {
        Audio_DebugPrintf("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroup_IsLoaded(record->group)) {
        Audio_DebugPrintf("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), record->group);
        return -1;
    }
    return Audio_Ogg().AddToSyncGroup(groupIndex, record);
}

int32_t COggAudio::AddToSyncGroup(int32_t groupIndex, CSoundAsset* record) {
    COggSyncGroup* group = SyncGroup(groupIndex);
    if (group == nullptr || !group->created || record == nullptr) return -1;
    // The file path is looked up on first use, before the worker can see the record through
    // pending.
    if (record->streamed && record->path.empty()) {
        char path[1024];
        LoadSave_BundlePath(path, sizeof path, record->fileName.c_str());
        if (path[0] != 0 && LoadSave_FileExists(path)) record->path = path;
    }
    // Slots are handed out in order and not reused after a release, so a group takes at most
    // kCapacity sounds in its lifetime.
    const int32_t slot = group->soundsAdded++;
    if (slot >= COggSyncGroup::kCapacity) {
        Audio_DebugPrintf("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    SOggChannel& ch = *group->channels[size_t(slot)];
    group->members[slot] = record;
    ch.gain.store(record->gain);
    group->mutex->Lock();
    ch.pending = record;
    ch.command = kOggCmdPlay;
    ch.startPosition = 0.0f;
    ch.active = true;
    ch.buffersPlayed.store(0);
    group->mutex->Unlock();
    return slot;
}

// Only asks for the release: the worker closes the decoders in its next pass. The sound data must
// stay until SyncGroupsHold returns false for this audio group.
void COggAudio::ReleaseSyncMembers(int32_t audioGroup) {
    for (auto& group : m_syncGroups) {
        if (!group || !group->created) continue;
        const int32_t added = std::min(group->soundsAdded, COggSyncGroup::kCapacity);
        for (int32_t i = 0; i < added; ++i) {
            CSoundAsset* a = group->members[i];
            if (a == nullptr || a->group != audioGroup) continue;
            // Cleared first so that the gain tick no longer reads the sound.
            group->members[i] = nullptr;
            SOggChannel& ch = *group->channels[size_t(i)];
            group->mutex->Lock();
            // pending and the command change under one lock. If pending were still set after the
            // worker handled the stop, its next pass would take the sound up again.
            ch.pending = nullptr;
            ch.command = kOggCmdStop;
            group->mutex->Unlock();
        }
    }
}

bool COggAudio::SyncGroupsHold(int32_t audioGroup) {
    for (auto& group : m_syncGroups) {
        if (!group || !group->created) continue;
        bool held = false;
        group->mutex->Lock();
        for (auto& ch : group->channels) {
            // current comes first because a released member has no pending left while its decoder
            // may still be open; pending covers a sound the worker has not taken over yet.
            const CSoundAsset* a = ch->current != nullptr ? ch->current : ch->pending;
            if (a != nullptr && a->group == audioGroup) held = true;
        }
        group->mutex->Unlock();
        if (held) return true;
    }
    return false;
}

namespace {
COggSyncGroup* LiveGroup(int32_t index) {
    if (Audio_Inactive()) return nullptr;
    COggSyncGroup* g = Audio_Ogg().SyncGroup(index);
    return g != nullptr && g->created ? g : nullptr;
}
}  // namespace

void Audio_StartSyncGroup(int32_t index) {
    COggSyncGroup* g = LiveGroup(index);
    if (g == nullptr || g->soundsAdded == 0) return;
    // Brings the gains up to date so that the first block is mixed at the present volume.
    Audio_TickSyncGroups();
    g->playing.store(true);
    g->Request(&COggSyncGroup::startRequest);
}

void Audio_StopSyncGroup(int32_t index) {
    COggSyncGroup* g = LiveGroup(index);
    if (g == nullptr) return;
    g->playing.store(false);
    g->Request(&COggSyncGroup::stopRequest);
}

void Audio_PauseSyncGroup(int32_t index) {
    if (COggSyncGroup* g = LiveGroup(index)) g->Request(&COggSyncGroup::pauseRequest);
}

void Audio_ResumeSyncGroup(int32_t index) {
    if (COggSyncGroup* g = LiveGroup(index)) g->Request(&COggSyncGroup::resumeRequest);
}

bool Audio_IsSyncGroupPlaying(int32_t index) {
    const COggSyncGroup* g = LiveGroup(index);
    // Follows the start and stop requests rather than the source, so a paused group still counts
    // as playing.
    return g != nullptr && g->playing.load();
}

double Audio_GetSyncGroupTrackPos(int32_t index) {
    COggSyncGroup* g = Audio_Inactive() ? nullptr : Audio_Ogg().SyncGroup(index);
    if (g == nullptr) return -1.0;
    int32_t rate = g->streamRate.load();
    // No rate is known before a member has opened, so the first member's own rate is used, and
    // 44100 if that is unknown too. This also keeps the division below from dividing by zero.
    if (rate <= 0) {
        CSoundAsset* first = g->members[0];
        if (first != nullptr && first->sampleRate == 0) Audio_Ogg().ReadInfo(first);
        rate = first != nullptr && first->sampleRate > 0 ? first->sampleRate : 44100;
    }
    int32_t offset = 0;
    if (g->source != 0) qalGetSourcei(g->source, QAL_SAMPLE_OFFSET, &offset);
    return double(int64_t(offset) + g->position.load()) / double(rate);
}

void Audio_DestroySyncGroup(int32_t index) {
    if (Audio_Inactive()) return;
    COggAudio& ogg = Audio_Ogg();
    ogg.DestroySyncGroup(index);
    // The next group created may get this index, and the debug selection must not carry over to
    // it.
    if (ogg.debugSyncGroup == index) ogg.debugSyncGroup = -1;
}
