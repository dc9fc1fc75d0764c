// Sounds made at run time: buffer sounds over the PCM of data buffers, play
// queues whose one voice plays buffer sounds in turn, and streams of Ogg
// files. Each is a CSoundAsset in its own table of Audio_State and plays
// through the ordinary play operations.
#include <algorithm>
#include <cstdio>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Platform/Audio/Audio.h"

namespace {

AudioBufferAccess g_buffers;

constexpr int32_t kAsyncAudioPlayback = 74;
constexpr int32_t kMinRate = 1000, kMaxRate = 48000;
constexpr int32_t kPathChars = 2048;

using Table = std::vector<std::unique_ptr<CSoundAsset>>;

// Streams destroyed while a voice may still stream them: the Ogg channel
// reads the record until its worker has stopped, so the record is kept until
// no active voice has the id any more.
struct Retired {
    int32_t id;
    std::unique_ptr<CSoundAsset> record;
};
std::vector<Retired> g_retiredStreams;

bool IsQueueId(int32_t id) { return id >= kSoundIdQueueBase && id < kSoundIdStreamBase; }

// The first empty slot, after growing the table by `grow` slots when none is
// empty.
size_t FreeSlot(Table& table, size_t grow) {
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    const size_t slot = table.size();
    table.resize(table.size() + grow);
    return slot;
}

CSoundAsset* Slot(Table& table, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(table.size()) ? table[size_t(index)].get() : nullptr;
}

void ScriptError(const char* text) { Error_ReportNonFatal(text); }

int32_t AlFormat(int32_t dataType, int32_t channels) {
    const bool stereo = channels == 1;
    if (dataType == buffer_u8) return stereo ? QAL_FORMAT_STEREO8 : QAL_FORMAT_MONO8;
    return stereo ? QAL_FORMAT_STEREO16 : QAL_FORMAT_MONO16;
}

// Frees a record's library buffer (detached first) and the record.
void DropRecord(std::unique_ptr<CSoundAsset>& record) {
    if (!record) return;
    if (record->alBuffer != 0 && record->alBuffer != kNoAudioBuffer) Audio_DeleteBuffer(record->alBuffer);
    record->alBuffer = kNoAudioBuffer;
    record->Free();
    record.reset();
}

void PostPlayback(int32_t queueId, int32_t bufferIndex, bool shutdown) {
    const int32_t map =
        DsMap_CreateFromEntries(3, "queue_id", static_cast<double>(queueId), static_cast<const char*>(nullptr),
                                "buffer_id", static_cast<double>(bufferIndex), static_cast<const char*>(nullptr),
                                "queue_shutdown", shutdown ? 1.0 : 0.0, static_cast<const char*>(nullptr));
    Async_PostMapEvent(map, kAsyncAudioPlayback);
}

// The queue's kept voice, when it still belongs to the queue: a voice the pool
// handed to another sound once the queue had run dry is forgotten, so nothing
// is queued onto, or stopped on, another sound's source.
CSoundVoice* QueueVoice(CSoundAsset* queue, int32_t queueId) {
    CSoundVoice* v = queue->queueVoice;
    if (v != nullptr && v->soundId != queueId) queue->queueVoice = v = nullptr;
    return v;
}

// A voice readied for a queue, as a simple sound is, but not started.
CSoundVoice* TakeQueueVoice(CSoundAsset* queue, int32_t queueId) {
    CSoundVoice* v = Audio_AllocVoice(queueId, 10.0f);
    if (v == nullptr) return nullptr;
    // A reused voice may still hold the static buffer of its last sound.
    Audio_SourceSeti(v, QAL_BUFFER, 0, true);
    Audio_ReadyVoice(v, queueId, false, 10.0f);
    Audio_GiveVoiceId(v);
    Audio_SourceSetf(v, QAL_MAX_DISTANCE, 100000.0f);
    Audio_SourceSetf(v, QAL_GAIN, queue->gain);
    Audio_SourceSetf(v, QAL_PITCH, queue->pitch);
    Audio_SourceSeti(v, QAL_SOURCE_RELATIVE, QAL_TRUE);
    Audio_SourceSet3f(v, QAL_POSITION, 0, 0, 0);
    Audio_SourceSet3f(v, QAL_VELOCITY, 0, 0, 0);
    queue->queueVoice = v;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- library buffers and data buffers

void Audio_DeleteBuffer(uint32_t buffer) {
    if (buffer == 0 || buffer == kNoAudioBuffer || !qalcHasContext()) return;
    const auto& sources = Audio_State().sources;
    for (size_t i = 0; i < sources.size(); ++i) {
        const uint32_t source = sources[i];
        int32_t held = 0;
        qalGetSourcei(source, QAL_BUFFER, &held);
        if (static_cast<uint32_t>(held) != buffer) continue;
        int32_t state = QAL_INITIAL;
        qalGetSourcei(source, QAL_SOURCE_STATE, &state);
        if (state == QAL_PLAYING || state == QAL_PAUSED) {
            qalSourceStop(source);
            state = QAL_STOPPED;
        }
        if (const CSoundVoice* v = Audio_VoiceAt(static_cast<int32_t>(i))) {
            v->sourceState = state;
            Audio_SourceSeti(v, QAL_BUFFER, 0);
        } else {
            qalSourcei(source, QAL_BUFFER, 0);
        }
    }
    qalDeleteBuffers(1, &buffer);
    Audio_CheckALError("Audio_DeleteBuffer");
}

void Audio_SetBufferAccess(const AudioBufferAccess& access) { g_buffers = access; }

IBuffer* Audio_FindDataBuffer(int32_t index) { return g_buffers.find != nullptr ? g_buffers.find(index) : nullptr; }

int32_t Audio_CreateDataBuffer(int32_t size, int32_t type, int32_t alignment) {
    return g_buffers.create != nullptr ? g_buffers.create(size, type, alignment) : -1;
}

// ---------------------------------------------------------------- buffer sounds

int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t dataType, int32_t sampleRate, int32_t offset,
                                int32_t length, int32_t channels) {
    if (Audio_Inactive()) return -1;
    if (dataType != buffer_u8 && dataType != buffer_s16) {
        ScriptError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    IBuffer* data = Audio_FindDataBuffer(bufferIndex);
    if (data == nullptr) {
        Audio_DebugPrintf("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferIndex);
        return -1;
    }
    if (data->usedSize <= 0) {
        Audio_DebugPrintf("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferIndex);
        return -1;
    }
    const int32_t rate = std::clamp(sampleRate, kMinRate, kMaxRate);
    if (channels < 0 || channels > 2) {
        ScriptError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (offset < 0) offset = 0;
    // A negative length is as short as a buffer can be; the end is worked
    // out in 64 bits so no sum wraps past the check.
    if (length < 0 || int64_t{offset} + int64_t{length} > int64_t{data->usedSize}) {
        Audio_DebugPrintf(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d", offset,
            length);
        return -1;
    }
    if (length == 0) length = data->usedSize - offset;

    Table& table = Audio_State().bufferSounds;
    const size_t slot = FreeSlot(table, 16);
    auto record = std::make_unique<CSoundAsset>();
    uint32_t buffer = 0;
    qalGenBuffers(1, &buffer);
    Audio_CheckALError("Audio_CreateBufferSound(1)");
    qalBufferData(buffer, AlFormat(dataType, channels), data->GetData() + offset, length, rate);
    Audio_CheckALError("Audio_CreateBufferSound(2)");
    const int32_t channelCount = channels == 1 ? 2 : 1;
    const int32_t sampleBytes = dataType == buffer_u8 ? 1 : 2;
    record->alBuffer = buffer != 0 ? buffer : kNoAudioBuffer;
    record->channels = channelCount;
    record->sampleRate = rate;
    record->length = float(double(length) / (double(rate) * channelCount * sampleBytes));
    record->bufferIndex = bufferIndex;
    ++data->inUseCount;
    table[slot] = std::move(record);
    return kSoundIdBufferBase + static_cast<int32_t>(slot);
}

int32_t Audio_FreeBufferSound(int32_t id) {
    Table& table = Audio_State().bufferSounds;
    const int32_t slot = id - kSoundIdBufferBase;
    if (id < kSoundIdBufferBase || id >= kSoundIdQueueBase || Slot(table, slot) == nullptr) return 0;
    for (auto& v : Audio_State().voices)
        if (v->soundId == id) Audio_StopVoice(v, true);
    std::unique_ptr<CSoundAsset>& record = table[size_t(slot)];
    if (IBuffer* data = Audio_FindDataBuffer(record->bufferIndex); data != nullptr && data->inUseCount > 0)
        --data->inUseCount;
    DropRecord(record);
    return 1;
}

// ---------------------------------------------------------------- play queues

int32_t Audio_CreatePlayQueue(int32_t dataType, int32_t sampleRate, int32_t channels) {
    if (Audio_Inactive()) return -1;
    if (channels < 0 || channels > 2) {
        ScriptError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    const int32_t rate = std::clamp(sampleRate, kMinRate, kMaxRate);
    if (dataType != buffer_u8 && dataType != buffer_s16) {
        ScriptError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    Table& table = Audio_State().playQueues;
    const size_t slot = FreeSlot(table, 1);
    auto record = std::make_unique<CSoundAsset>();
    record->alBuffer = 0;
    record->channels = 1;
    record->length = 0.0f;
    record->sampleRate = rate;
    record->queueBufferType = dataType;
    record->queueChannels = channels;
    record->isQueue = true;
    table[slot] = std::move(record);
    const int32_t id = kSoundIdQueueBase + static_cast<int32_t>(slot);
    Audio_DebugPrintf("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueBufferSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length) {
    if (Audio_Inactive()) return -1;
    CSoundAsset* queue = IsQueueId(queueId) ? Audio_GetSoundId(queueId) : nullptr;
    if (queue == nullptr) {
        Audio_DebugPrintf("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    const int32_t soundId = Audio_CreateBufferSound(bufferIndex, queue->queueBufferType, queue->sampleRate, offset,
                                                    length, queue->queueChannels);
    CSoundAsset* sound = soundId >= 0 ? Audio_GetSoundId(soundId) : nullptr;
    if (sound == nullptr) {
        Audio_DebugPrintf("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    CSoundVoice* v = QueueVoice(queue, queueId);
    if (v == nullptr) v = TakeQueueVoice(queue, queueId);
    if (v == nullptr) {
        // Nothing will play it: the buffer sound goes again, so its data
        // buffer is not held for ever.
        Audio_FreeBufferSound(soundId);
        return -1;
    }
    if (sound->alBuffer != 0 && sound->alBuffer != kNoAudioBuffer) {
        const uint32_t source = Audio_VoiceSource(v);
        qalSourceQueueBuffers(source, 1, &sound->alBuffer);
        Audio_SourceForget(v, QAL_BUFFER);
        if (qalGetError() != QAL_NO_ERROR)
            Audio_DebugPrintf("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        Audio_SourceSeti(v, QAL_LOOPING, QAL_FALSE);
    }
    if (qalGetError() != QAL_NO_ERROR)
        Audio_DebugPrintf("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return v->instanceId;
}

void Audio_FlushQueue(CSoundVoice* voice, int32_t soundId, bool shutdown) {
    if (voice == nullptr) return;
    const uint32_t source = Audio_VoiceSource(voice);
    if (source == 0) return;
    int32_t processed = 0;
    qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
    Table& sounds = Audio_State().bufferSounds;
    for (int32_t n = 0; n < processed; ++n) {
        uint32_t buffer = 0;
        qalSourceUnqueueBuffers(source, 1, &buffer);
        if (qalGetError() != QAL_NO_ERROR) break;
        int32_t bufferIndex = -1;
        for (size_t i = 0; i < sounds.size(); ++i) {
            if (!sounds[i] || sounds[i]->alBuffer != buffer) continue;
            bufferIndex = sounds[i]->bufferIndex;
            Audio_FreeBufferSound(kSoundIdBufferBase + static_cast<int32_t>(i));
            break;
        }
        if (IsQueueId(voice->soundId)) PostPlayback(soundId, bufferIndex, shutdown);
    }
}

namespace {
// Hands every buffer still queued on the queue's voice back with
// "queue_shutdown" 1, stops the voice and parts the queue from it.
void ShutQueueVoice(CSoundAsset* queue, int32_t queueId) {
    CSoundVoice* v = QueueVoice(queue, queueId);
    if (v == nullptr) return;
    const uint32_t source = Audio_VoiceSource(v);
    // A started and stopped source counts every queued buffer as processed,
    // so each one is reported.
    qalSourcePlay(source);
    qalSourceStop(source);
    Audio_FlushQueue(v, queueId, true);
    Audio_StopVoice(v, true);
    // The slot (and so the id) may be taken by a new queue: the voice is no
    // longer this queue's.
    v->soundId = -1;
    v->active = false;
    queue->queueVoice = nullptr;
}
}  // namespace

int32_t Audio_FreePlayQueue(int32_t queueId) {
    Table& table = Audio_State().playQueues;
    const int32_t slot = queueId - kSoundIdQueueBase;
    CSoundAsset* queue = IsQueueId(queueId) ? Slot(table, slot) : nullptr;
    if (queue == nullptr) return 0;
    ShutQueueVoice(queue, queueId);
    DropRecord(table[size_t(slot)]);
    return 1;
}

void Audio_ReleaseQueueVoices() {
    Table& table = Audio_State().playQueues;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i]) ShutQueueVoice(table[i].get(), kSoundIdQueueBase + static_cast<int32_t>(i));
}

void Audio_TickPlayQueues() {
    Table& table = Audio_State().playQueues;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) continue;
        const int32_t id = kSoundIdQueueBase + static_cast<int32_t>(i);
        Audio_FlushQueue(Audio_FindSoundVoice(id), id, false);
    }
    // Retired streams whose voices have all ended.
    std::erase_if(g_retiredStreams, [](Retired& r) {
        for (auto& v : Audio_State().voices)
            if (v->active && v->soundId == r.id) return false;
        DropRecord(r.record);
        return true;
    });
}

// ---------------------------------------------------------------- streams

int32_t Audio_CreateStream(const char* fileName) {
    if (Audio_Inactive()) return -1;
    if (fileName == nullptr) fileName = "";
    char path[kPathChars];
    path[0] = 0;
    if (LoadSave_SaveFileExists(fileName)) LoadSave_SavePath(path, sizeof path, fileName);
    if ((path[0] == 0 || !LoadSave_FileExists(path)) && LoadSave_BundleFileExists(fileName))
        LoadSave_BundlePath(path, sizeof path, fileName);
    if (path[0] == 0 || !LoadSave_FileExists(path)) {
        Audio_DebugPrintf("audio_create_stream : could not file file '%s'\n", fileName);
        return -1;
    }
    Table& table = Audio_State().streams;
    const size_t slot = FreeSlot(table, 1);
    auto record = std::make_unique<CSoundAsset>();
    record->streamed = true;
    record->compressed = true;
    record->alBuffer = 0;
    record->channels = 1;
    record->length = -1.0f;  // unknown until the Ogg header is read
    record->fileName = path;
    record->path = path;
    table[slot] = std::move(record);
    const int32_t id = kSoundIdStreamBase + static_cast<int32_t>(slot);
    Audio_DebugPrintf("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id) {
    if (id < kSoundIdStreamBase || id >= kSoundIdVoiceBase) {
        Audio_DebugPrintf("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    Table& table = Audio_State().streams;
    const int32_t slot = id - kSoundIdStreamBase;
    if (Slot(table, slot) == nullptr) return -1;
    bool streaming = false;
    for (auto& v : Audio_State().voices) {
        if (v->soundId != id) continue;
        Audio_StopVoice(v, true);
        streaming = streaming || v->active;
    }
    if (streaming) {
        g_retiredStreams.push_back({id, std::move(table[size_t(slot)])});
    } else {
        DropRecord(table[size_t(slot)]);
    }
    return 1;
}

void Audio_FreeRuntimeSounds() {
    AudioState& st = Audio_State();
    // At shutdown nothing is reported: each queue's source lets go of its
    // buffers, so the voices' stop that follows finds none processed.
    for (size_t i = 0; i < st.playQueues.size(); ++i) {
        CSoundAsset* queue = st.playQueues[i].get();
        if (queue == nullptr) continue;
        if (CSoundVoice* v = QueueVoice(queue, kSoundIdQueueBase + static_cast<int32_t>(i))) {
            const uint32_t source = Audio_VoiceSource(v);
            qalSourceStop(source);
            Audio_SourceSeti(v, QAL_BUFFER, 0);
            v->soundId = -1;
            v->active = false;
        }
        DropRecord(st.playQueues[i]);
    }
    for (size_t i = 0; i < st.bufferSounds.size(); ++i)
        if (st.bufferSounds[i]) Audio_FreeBufferSound(kSoundIdBufferBase + static_cast<int32_t>(i));
    for (auto& s : st.streams) DropRecord(s);
    for (Retired& r : g_retiredStreams) DropRecord(r.record);
    g_retiredStreams.clear();
    Audio_CheckALError("Audio_FreeRuntimeSounds");
}
