// The voice pool and playback: choosing a voice (reuse, growth, stealing by
// priority), starting and stopping it, pausing, gain and pitch with timed
// fades, track positions and the queries on voices. Voice i always uses
// source i of the pool; voices live until the pool is rebuilt or shut down.
#include <algorithm>
#include <cmath>

#include "Files/IO/Win32/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/Audio/Audio.h"

namespace {

constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;
constexpr float kStoppingPriority = -1.0e9f;

bool IsVoiceId(int32_t id) { return id >= kSoundIdVoiceBase; }
bool IsQueueId(int32_t id) { return id >= kSoundIdQueueBase && id < kSoundIdStreamBase; }

// The gain a voice's source gets: voice x record x emitter.
float EffectiveGain(const CSoundVoice* v) {
    float g = v->gain * Audio_RecordGain(v->soundId);
    if (v->emitter != nullptr) g *= v->emitter->gain;
    return g;
}

void LogPendingError(const char* format, int32_t id) {
    if (qalGetError() != QAL_NO_ERROR) Audio_DebugPrintf(format, id);
}

// Set by Audio_AllocVoice when its last library call was the error read of a
// stolen voice's stop: a play that asks for the pending error next, with no
// library call between, would read none.
bool g_errorJustRead = false;

// The record to play for a play operation, or null after its message.
CSoundAsset* PlayableRecord(int32_t soundId) {
    CSoundAsset* record = Audio_GetSoundId(soundId);
    if (record == nullptr) {
        Audio_DebugPrintf("Error: no sound exists for soundid %d\n", soundId);
        return nullptr;
    }
    if (!AudioGroup_IsLoaded(record->group)) {
        Audio_DebugPrintf("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), record->group);
        return nullptr;
    }
    return record;
}

// Audio_FreeVoice. A voice freed for the play that takes it at once keeps
// its buffer attached: that play's start sets the one it needs (unsaid when
// it is the same sound's), and a buffer is detached from every source before
// it is deleted (Audio_DeleteBuffer).
void Release(CSoundVoice* v, bool detach) {
    v->active = false;
    v->stopping = 0;
    v->stopRequested = false;
    if (v->emitter != nullptr) v->emitter->RemoveVoice(v);
    // Only a queue's voice has buffers of its own on its source; a streamed
    // voice's belong to its Ogg channel.
    if (IsQueueId(v->soundId)) Audio_FlushQueue(v, v->soundId, true);
    if (detach) Audio_SourceSeti(v, QAL_BUFFER, 0);
}

// The hard stop of Audio_StopVoice: a streamed voice asks its channel to stop
// and waits for it; any other is stopped and released.
void HardStop(CSoundVoice* v, bool detach) {
    v->stopRequested = true;
    if (v->streamed) {
        Audio_Ogg().StopSound(v->sourceIndex);
        return;
    }
    qalSourceStop(Audio_VoiceSource(v));
    v->sourceState = QAL_STOPPED;
    if (const int32_t error = qalGetError(); error != QAL_NO_ERROR)
        Audio_DebugPrintf("Error stopping sound %d error code %d\n", v->soundId, error);
    Release(v, detach);
}

// What the reuse rules make of a voice for a new sound (streaming: it passes
// the streaming test). A source's state is the one last seen
// (CSoundVoice::sourceState), not asked of the library again.
enum class Reuse { kNo, kAsItIs, kFreed, kDetached };
Reuse ReuseOf(const CSoundVoice* v, bool streaming) {
    Reuse r;
    if (!v->active) {
        r = Reuse::kAsItIs;
    } else if (!v->streamed) {
        if (v->sourceState != QAL_STOPPED && v->sourceState != QAL_INITIAL) return Reuse::kNo;
        r = Reuse::kFreed;
    } else {
        if (!v->stopRequested || v->stopping != 0 || !streaming) return Reuse::kNo;
        r = Reuse::kDetached;
    }
    // A queue's voice is kept from other sounds while its source holds
    // buffers: asked only of a voice the rules above would give.
    if (IsQueueId(v->soundId)) {
        int32_t queued = 0;
        if (const uint32_t source = Audio_VoiceSource(v); source != 0)
            qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
        if (queued > 0) return Reuse::kNo;
    }
    return r;
}

// The voice a full pool steals for a sound: the lowest priority strictly
// below the new sound's, streamed voices only for a streaming sound; ties keep
// the earliest voice (the walk goes in list order and takes only a lower one).
struct Victim {
    float priority;
    CSoundVoice* voice = nullptr;
};
// Out of line, so that the rare new lowest is a branch: a select would chain
// every voice's comparison to the one before it.
__attribute__((noinline)) void Lower(Victim* victim, CSoundVoice* v) { *victim = {v->priority, v}; }

// Starts the prepared voice; its new instance id, or -1 (the voice stays free).
int32_t Start(CSoundAsset* record, CSoundVoice* v) {
    if (!Audio_StartVoice(record, v)) {
        if (v->emitter != nullptr) v->emitter->RemoveVoice(v);
        v->instanceId = 0;
        return -1;
    }
    Audio_GiveVoiceId(v);
    return v->instanceId;
}

template <typename F>
void ForVoicesOf(int32_t soundId, F f) {
    for (auto& v : Audio_State().voices)
        if (v->soundId == soundId) f(v);
}

}  // namespace

int32_t Audio_QuerySourceState(const CSoundVoice* v) {
    int32_t state = QAL_INITIAL;
    if (const uint32_t source = Audio_VoiceSource(v); source != 0) qalGetSourcei(source, QAL_SOURCE_STATE, &state);
    v->sourceState = state;
    return state;
}

float Audio_RecordGain(int32_t soundId) {
    if (Audio_IsOff()) return 1.0f;
    const CSoundAsset* a = Audio_GetSoundId(soundId);
    return a != nullptr ? a->gain : 1.0f;
}

void Audio_ReadyVoice(CSoundVoice* v, int32_t soundId, bool loop, float priority) {
    if (v->emitter != nullptr) v->emitter->RemoveVoice(v);
    v->soundId = soundId;
    v->loop = loop;
    v->priority = priority;
    v->pitch = 1.0f;
    v->gain = 1.0f;
    v->gainStep = 0.0f;
    v->gainStepsLeft = 0;
    v->stopping = 0;
    v->listenerMask = Audio_State().defaultListenerMask;
}

int32_t Audio_FadeSteps(int32_t milliseconds) {
    const CRoom* room = Room_Current();
    int32_t speed = room != nullptr ? room->m_speed : 30;
    if (speed <= 0) speed = 30;
    return std::max(1, milliseconds / std::max(1, 1000 / speed));
}

// ---------------------------------------------------------------- choosing and starting

CSoundVoice* Audio_AllocVoice(int32_t soundId, float priority) {
    g_errorJustRead = false;
    if (Audio_IsOff()) return nullptr;
    AudioState& st = Audio_State();
    const CSoundAsset* record = Audio_GetSoundId(soundId);
    const bool streaming = record != nullptr && record->IsStreaming();
    if (record != nullptr && record->isQueue) {
        if (CSoundVoice* v = Audio_FindSoundVoice(soundId)) return v;
    }
    // One walk of the list in order: the first voice the reuse rules give
    // and, for a full pool without one, the voice to steal.
    Victim victim{priority};
    CSoundVoice* const* voices = st.voices.data();
    const size_t n = st.voices.size();
    for (size_t i = 0; i < n; ++i) {
        CSoundVoice* v = voices[i];
        if (v->priority < victim.priority && (streaming || !v->streamed)) [[unlikely]]
            Lower(&victim, v);
        switch (ReuseOf(v, streaming)) {
            case Reuse::kNo:
                continue;
            case Reuse::kAsItIs:
                return v;
            case Reuse::kFreed:
                Release(v, false);
                return v;
            case Reuse::kDetached:
                if (v->emitter != nullptr) v->emitter->RemoveVoice(v);
                return v;
        }
    }
    if (static_cast<int32_t>(st.voices.size()) < st.voiceMax) {
        // The next voice of the block made with the sources, still as made.
        CSoundVoice* v = &st.voiceStore[st.voices.size()];
        v->sourceIndex = static_cast<int32_t>(st.voices.size());
        v->listenerMask = st.defaultListenerMask;
        st.voices.push_back(v);
        return v;
    }
    CSoundVoice* stolen = victim.voice;
    if (stolen == nullptr) return nullptr;
    HardStop(stolen, false);
    g_errorJustRead = !stolen->streamed && !IsQueueId(stolen->soundId);
    // A streamed victim stays active until its channel has ended; it no
    // longer belongs to the emitter of the sound it played.
    if (stolen->emitter != nullptr) stolen->emitter->RemoveVoice(stolen);
    return stolen;
}

bool Audio_StartVoice(CSoundAsset* record, CSoundVoice* v) {
    if (Audio_IsOff() || record == nullptr || v == nullptr) return false;
    const uint32_t source = Audio_VoiceSource(v);
    bool started = false;
    if (record->isQueue) {
        qalSourcePlay(source);
        started = true;
    } else if (record->IsStreaming()) {
        // The Ogg worker detaches the buffer and sets looping on this source.
        Audio_SourceForget(v, QAL_BUFFER);
        Audio_SourceForget(v, QAL_LOOPING);
        if (record->streamed && record->path.empty()) {
            char path[1024];
            LoadSave_BundlePath(path, sizeof path, record->fileName.c_str());
            if (path[0] != 0 && LoadSave_FileExists(path)) record->path = path;
        }
        started = Audio_Ogg().PlaySound(v->sourceIndex, record, v->loop, record->trackStart) != -1;
    } else if (static_cast<int32_t>(record->alBuffer) > 0 && source != 0) {
        // The check after the buffer is for the buffer: none when it was already set.
        if (Audio_SourceSeti(v, QAL_BUFFER, static_cast<int32_t>(record->alBuffer), true) &&
            qalGetError() != QAL_NO_ERROR)
            Audio_DebugPrintf("Error setting sample buffer\n");
        Audio_SourceSeti(v, QAL_LOOPING, v->loop ? QAL_TRUE : QAL_FALSE, true);
        if (record->trackStart > 0.0f) {
            qalSourcef(source, QAL_SEC_OFFSET, record->trackStart);
            Audio_CheckALError("set track position offset failed");
        }
        qalSourcePlay(source);
        started = true;
    }
    if (started) {
        v->sourceState = QAL_PLAYING;
        v->stopRequested = false;
        v->streamed = record->IsStreaming();
        v->active = true;
    }
    return started;
}

// ---------------------------------------------------------------- play operations

int32_t Audio_PlaySimpleSound(int32_t soundId, float priority, int32_t loopCount) {
    if (Audio_Inactive()) return -1;
    CSoundAsset* record = PlayableRecord(soundId);
    if (record == nullptr) return -1;
    CSoundVoice* v = Audio_AllocVoice(soundId, priority);
    if (v == nullptr) return -1;
    if (record->isQueue && Audio_QuerySourceState(v) == QAL_PLAYING) return -1;
    if (!g_errorJustRead || record->isQueue) LogPendingError("Error before playing sample %d\n", soundId);
    Audio_ReadyVoice(v, soundId, loopCount > 0, priority);
    Audio_SourceSetf(v, QAL_MAX_DISTANCE, 100000.0f, true);
    Audio_SourceSetf(v, QAL_GAIN, record->gain, true);
    Audio_SourceSetf(v, QAL_PITCH, record->pitch, true);
    Audio_SourceSeti(v, QAL_SOURCE_RELATIVE, QAL_TRUE, true);
    Audio_SourceSet3f(v, QAL_POSITION, 0, 0, 0, true);
    Audio_SourceSet3f(v, QAL_VELOCITY, 0, 0, 0, true);
    const int32_t id = Start(record, v);
    LogPendingError("Error playing simple sound %d\n", soundId);
    return id;
}

int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffReference, float falloffMax,
                          float falloffFactor, int32_t loopCount, float priority) {
    if (Audio_Inactive()) return -1;
    CSoundAsset* record = PlayableRecord(soundId);
    if (record == nullptr) return -1;
    CSoundVoice* v = Audio_AllocVoice(soundId, priority);
    if (v == nullptr) return -1;
    Audio_ReadyVoice(v, soundId, loopCount > 0, priority);
    if (qalGetError() != QAL_NO_ERROR) Audio_DebugPrintf("Error prior to playing sample\n");
    Audio_SourceSeti(v, QAL_SOURCE_RELATIVE, QAL_FALSE, true);
    Audio_SourceSetf(v, QAL_GAIN, record->gain, true);
    Audio_SourceSetf(v, QAL_PITCH, record->pitch, true);
    if (qalGetError() != QAL_NO_ERROR) Audio_DebugPrintf("Error setting sample buffer\n");
    Audio_SourceSetf(v, QAL_MAX_DISTANCE, falloffMax, true);
    if (qalGetError() != QAL_NO_ERROR) Audio_DebugPrintf("Error playing sample\n");
    Audio_SourceSetf(v, QAL_REFERENCE_DISTANCE, falloffReference, true);
    Audio_SourceSetf(v, QAL_ROLLOFF_FACTOR, falloffFactor, true);
    Audio_SourceSet3f(v, QAL_POSITION, x, y, z, true);
    Audio_SourceSet3f(v, QAL_VELOCITY, 0, 0, 0, true);
    if (qalGetError() != QAL_NO_ERROR) Audio_DebugPrintf("Error updating sample position\n");
    return Start(record, v);
}

int32_t Audio_PlaySound(int32_t emitterIndex, int32_t soundId, int32_t loopCount, float priority) {
    if (Audio_Inactive()) return -1;
    LogPendingError("Error prior to playing sample 2 %d\n", soundId);
    AudioState& st = Audio_State();
    if (emitterIndex < 0 || emitterIndex >= static_cast<int32_t>(st.emitters.size())) return -1;
    CAudioEmitter* e = st.emitters[size_t(emitterIndex)].get();
    if (e == nullptr || !e->active) {
        Audio_DebugPrintf("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    CSoundAsset* record = PlayableRecord(soundId);
    if (record == nullptr) return -1;
    CSoundVoice* v = Audio_AllocVoice(soundId, priority);
    if (v == nullptr) return -1;
    Audio_ReadyVoice(v, soundId, loopCount > 0, priority);
    e->AddVoice(v);
    LogPendingError("Error prior to playing sample %d\n", soundId);
    Audio_SourceSeti(v, QAL_SOURCE_RELATIVE, QAL_FALSE, true);
    Audio_SourceSetf(v, QAL_MAX_DISTANCE, e->falloffMax, true);
    Audio_SourceSetf(v, QAL_GAIN, record->gain * e->gain, true);
    Audio_SourceSetf(v, QAL_PITCH, e->pitch * record->pitch, true);
    Audio_SourceSetf(v, QAL_REFERENCE_DISTANCE, e->falloffReference, true);
    Audio_SourceSetf(v, QAL_ROLLOFF_FACTOR, e->falloffFactor, true);
    Audio_SourceSet3f(v, QAL_POSITION, e->position[0], e->position[1], e->position[2], true);
    Audio_SourceSet3f(v, QAL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2], true);
    const int32_t id = Start(record, v);
    LogPendingError("Error playing sample %d\n", soundId);
    return id;
}

// ---------------------------------------------------------------- stopping and pausing

void Audio_StopVoice(CSoundVoice* v, bool immediate) {
    if (Audio_IsOff() || v == nullptr || (!v->active && !IsQueueId(v->soundId))) return;
    if (!immediate) {
        if (v->stopping != 0) return;
        v->stopping = 1;
        v->gain = 0.0f;
        v->priority = kStoppingPriority;
        Audio_SourceSetf(v, QAL_GAIN, 0.0f);
        return;
    }
    HardStop(v, true);
}

void Audio_FreeVoice(CSoundVoice* v) {
    if (v != nullptr) Release(v, true);
}

void Audio_StopSound(int32_t id) {
    if (Audio_Inactive()) return;
    if (IsVoiceId(id)) return Audio_StopVoice(Audio_FindVoice(id), false);
    ForVoicesOf(id, [](CSoundVoice* v) {
        if (!v->stopRequested) Audio_StopVoice(v, false);
    });
}

void Audio_StopAll(bool immediate) {
    for (CSoundVoice* v : Audio_State().voices) Audio_StopVoice(v, immediate);
}

void Audio_PauseVoice(CSoundVoice* v) {
    if (Audio_IsOff() || v == nullptr || !v->active) return;
    if (Audio_GetSoundId(v->soundId) == nullptr) return;
    if (v->streamed) return Audio_Ogg().PauseSound(v->sourceIndex);
    const uint32_t source = Audio_VoiceSource(v);
    if (Audio_QuerySourceState(v) != QAL_PLAYING) return;
    qalSourcePause(source);
    v->sourceState = QAL_PAUSED;
    if (const int32_t error = qalGetError(); error != QAL_NO_ERROR)
        Audio_DebugPrintf("Error pausing sound %d error code %d\n", v->soundId, error);
}

void Audio_ResumeVoice(CSoundVoice* v) {
    if (Audio_IsOff() || v == nullptr || !v->active) return;
    if (Audio_GetSoundId(v->soundId) == nullptr) return;
    if (v->streamed) return Audio_Ogg().ResumeSound(v->sourceIndex);
    const uint32_t source = Audio_VoiceSource(v);
    if (Audio_QuerySourceState(v) != QAL_PAUSED) return;
    qalSourcePlay(source);
    v->sourceState = QAL_PLAYING;
    if (const int32_t error = qalGetError(); error != QAL_NO_ERROR)
        Audio_DebugPrintf("Error resuming sound %d error code %d\n", v->soundId, error);
}

void Audio_PauseSound(int32_t id) {
    if (Audio_Inactive()) return;
    if (IsVoiceId(id)) return Audio_PauseVoice(Audio_FindVoice(id));
    ForVoicesOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t id) {
    if (Audio_Inactive()) return;
    if (IsVoiceId(id)) return Audio_ResumeVoice(Audio_FindVoice(id));
    ForVoicesOf(id, Audio_ResumeVoice);
}

void Audio_PauseAll() {
    if (Audio_Inactive()) return;
    for (auto& v : Audio_State().voices)
        if (v->active) Audio_PauseVoice(v);
}

void Audio_ResumeAll() {
    if (Audio_Inactive()) return;
    for (auto& v : Audio_State().voices)
        if (v->active) Audio_ResumeVoice(v);
}

// ---------------------------------------------------------------- queries

void Audio_GiveVoiceId(CSoundVoice* v) {
    AudioState& st = Audio_State();
    v->instanceId = st.nextVoiceId++;
    if (!st.idHints.empty()) st.idHints[size_t(uint32_t(v->instanceId)) & (st.idHints.size() - 1)] = v->sourceIndex;
}

CSoundVoice* Audio_FindVoice(int32_t instanceId) {
    const AudioState& st = Audio_State();
    if (!st.idHints.empty()) {
        const int32_t at = st.idHints[size_t(uint32_t(instanceId)) & (st.idHints.size() - 1)];
        if (at >= 0 && at < static_cast<int32_t>(st.voices.size()) && st.voices[size_t(at)]->instanceId == instanceId) {
            CSoundVoice* v = st.voices[size_t(at)];
            return v->active && v->stopping == 0 ? v : nullptr;
        }
    }
    // Not where the hint says: an id that no longer names a voice, mostly.
    for (auto& v : st.voices)
        if (v->instanceId == instanceId && v->active && v->stopping == 0) return v;
    return nullptr;
}

CSoundVoice* Audio_FindSoundVoice(int32_t soundId) {
    for (auto& v : Audio_State().voices)
        if (v->stopping == 0 && v->soundId == soundId) return v;
    return nullptr;
}

bool Audio_IsVoiceAlive(const CSoundVoice* v) {
    if (v == nullptr || !v->active) return false;
    if (v->streamed) return true;
    const int32_t state = Audio_QuerySourceState(v);
    return state == QAL_PLAYING || state == QAL_PAUSED;
}

bool Audio_IsVoicePaused(const CSoundVoice* v) {
    return v != nullptr && v->active && Audio_QuerySourceState(v) == QAL_PAUSED;
}

bool Audio_IsPlaying(int32_t id) {
    if (Audio_Inactive()) return false;
    if (IsVoiceId(id)) return Audio_IsVoiceAlive(Audio_FindVoice(id));
    for (auto& v : Audio_State().voices)
        if (v->soundId == id && Audio_IsVoiceAlive(v)) return true;
    return false;
}

bool Audio_IsPaused(int32_t id) {
    if (Audio_Inactive()) return false;
    if (IsVoiceId(id)) return Audio_IsVoicePaused(Audio_FindVoice(id));
    for (auto& v : Audio_State().voices)
        if (v->soundId == id && Audio_IsVoicePaused(v)) return true;
    return false;
}

int32_t Audio_VoiceCount() { return static_cast<int32_t>(Audio_State().voices.size()); }
CSoundVoice* Audio_VoiceAt(int32_t index) {
    auto& voices = Audio_State().voices;
    return index >= 0 && index < static_cast<int32_t>(voices.size()) ? voices[size_t(index)] : nullptr;
}
int32_t Audio_SourceCount() { return static_cast<int32_t>(Audio_State().sources.size()); }
uint32_t Audio_SourceName(int32_t index) {
    auto& sources = Audio_State().sources;
    return index >= 0 && index < static_cast<int32_t>(sources.size()) ? sources[size_t(index)] : 0;
}

// ---------------------------------------------------------------- gain and pitch

void Audio_ApplyVoiceGain(CSoundVoice* v) {
    if (v == nullptr || !v->active || v->stopping != 0) return;
    Audio_SourceSetf(v, QAL_GAIN, EffectiveGain(v));
}

void Audio_ApplyAssetGain(int32_t soundId) { ForVoicesOf(soundId, Audio_ApplyVoiceGain); }

namespace {

// A gain change on a voice or a sound asset (both keep gain, gainStep and
// gainStepsLeft): a fade of milliseconds > 0 is spread over the ticks that
// follow; otherwise the gain is set at once, and true says it must now be
// applied to the sources.
template <class T>
bool ChangeGain(T* x, float gain, int32_t milliseconds) {
    if (milliseconds > 0) {
        const int32_t steps = Audio_FadeSteps(milliseconds);
        x->gainStep = (gain - x->gain) / float(steps);
        x->gainStepsLeft = steps;
        return false;
    }
    if (gain == x->gain && x->gainStepsLeft == 0) return false;
    x->gain = gain;
    x->gainStepsLeft = 0;
    x->gainStep = 0.0f;
    return true;
}

}  // namespace

void Audio_SetVoiceGain(CSoundVoice* v, float gain, int32_t milliseconds) {
    if (v != nullptr && ChangeGain(v, gain, milliseconds)) Audio_ApplyVoiceGain(v);
}

void Audio_SetSoundGain(int32_t id, float gain, int32_t milliseconds) {
    if (Audio_Inactive()) return;
    if (IsVoiceId(id)) return Audio_SetVoiceGain(Audio_FindVoice(id), gain, milliseconds);
    CSoundAsset* a = Audio_GetSoundId(id);
    if (a != nullptr && ChangeGain(a, gain, milliseconds)) Audio_ApplyAssetGain(id);
}

float Audio_GetSoundGain(int32_t id) {
    if (Audio_Inactive()) return 0.0f;
    if (IsVoiceId(id)) {
        const CSoundVoice* v = Audio_FindVoice(id);
        return v != nullptr ? v->gain : 0.0f;
    }
    const CSoundAsset* a = Audio_GetSoundId(id);
    return a != nullptr ? a->gain : 0.0f;
}

float Audio_GetAssetGain(int32_t id) {
    const CSoundAsset* a = Audio_GetSoundId(id);
    return a != nullptr ? a->gain : 1.0f;
}

void Audio_SetSoundPitch(int32_t id, float pitch) {
    if (Audio_Inactive()) return;
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    if (IsVoiceId(id)) {
        CSoundVoice* v = Audio_FindVoice(id);
        if (v == nullptr) return;
        v->pitch = pitch;
        Audio_SourceSetf(v, QAL_PITCH, pitch);
        return;
    }
    CSoundAsset* a = Audio_GetSoundId(id);
    if (a == nullptr) return;
    a->pitch = pitch;
    ForVoicesOf(id, [pitch](CSoundVoice* v) {
        if (!v->active || v->stopping != 0) return;
        Audio_SourceSetf(v, QAL_PITCH, v->emitter != nullptr ? pitch * v->emitter->pitch : pitch);
    });
}

float Audio_GetSoundPitch(int32_t id) {
    if (Audio_Inactive()) return 1.0f;
    if (IsVoiceId(id)) {
        const CSoundVoice* v = Audio_FindVoice(id);
        return v != nullptr ? v->pitch : 1.0f;
    }
    const CSoundAsset* a = Audio_GetSoundId(id);
    return a != nullptr ? a->pitch : 1.0f;
}

// ---------------------------------------------------------------- track position and masks

void Audio_SetTrackPosition(int32_t id, float seconds) {
    if (Audio_Inactive()) return;
    if (seconds < 0.0f) seconds = 0.0f;
    if (IsVoiceId(id)) {
        CSoundVoice* v = Audio_FindVoice(id);
        if (v == nullptr) return;
        if (v->streamed) return Audio_Ogg().SetTrackPosition(v->sourceIndex, seconds);
        if (Audio_IsVoiceAlive(v)) {
            qalSourcef(Audio_VoiceSource(v), QAL_SEC_OFFSET, seconds);
            Audio_CheckALError("Set track position failed");
        }
        return;
    }
    if (IsQueueId(id)) {
        Audio_DebugPrintf("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    CSoundAsset* a = Audio_GetSoundId(id);
    if (a != nullptr && seconds < Audio_GetSoundLength(id)) a->trackStart = seconds;
}

float Audio_GetTrackPosition(int32_t id) {
    if (Audio_Inactive()) return 0.0f;
    const CSoundVoice* v = nullptr;
    if (IsVoiceId(id)) {
        v = Audio_FindVoice(id);
    } else if (IsQueueId(id)) {
        v = Audio_FindSoundVoice(id);
    } else {
        const CSoundAsset* a = Audio_GetSoundId(id);
        return a != nullptr ? a->trackStart : 0.0f;
    }
    if (v == nullptr) return 0.0f;
    const uint32_t source = Audio_VoiceSource(v);
    if (!v->streamed) {
        float offset = 0.0f;
        qalGetSourcef(source, QAL_SEC_OFFSET, &offset);
        return offset;
    }
    if (v->stopRequested) return 0.0f;
    CSoundAsset* a = Audio_GetSoundId(v->soundId);
    if (a == nullptr) return 0.0f;
    if (a->sampleRate == 0) Audio_Ogg().ReadInfo(a);
    int32_t sampleOffset = 0;
    qalGetSourcei(source, QAL_SAMPLE_OFFSET, &sampleOffset);
    Audio_CheckALError("Audio_GetTrackPos");
    const SOggChannel* channel = Audio_Ogg().FindChannel(v->sourceIndex);
    if (channel == nullptr || a->sampleRate == 0) return 0.0f;
    const int32_t perBuffer = 65536 / (2 * std::max(1, a->channels));
    float position =
        float(perBuffer * channel->buffersPlayed + sampleOffset) / float(a->sampleRate) + channel->startPosition;
    if (a->length > 0.0f && position > a->length) position = v->loop ? std::fmod(position, a->length) : a->length;
    return position;
}

int32_t Audio_GetSoundListenerMask(int32_t voiceId) {
    const CSoundVoice* v = Audio_Inactive() ? nullptr : Audio_FindVoice(voiceId);
    return v != nullptr ? v->listenerMask : 1;
}

void Audio_SetSoundListenerMask(int32_t voiceId, int32_t mask) {
    if (Audio_Inactive()) return;
    if (CSoundVoice* v = Audio_FindVoice(voiceId)) v->listenerMask = mask;
}
