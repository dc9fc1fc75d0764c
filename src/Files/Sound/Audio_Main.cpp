// Sound assets, their loaders and ids, and the system's start-up, tick and
// shutdown. Voices are in Audio_Voice.cpp, emitters and the listener in
// Audio_Emitter.cpp.
#include "Files/Sound/Audio_Main.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Runner_Block.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Audio/SoundImage.h"

namespace {

AudioRunSettings g_settings;
AudioOutputFn g_output = nullptr;
AudioMapMakerFn g_mapMaker = nullptr;

// Flags of a SOND kind as the new system reads it.
struct KindFlags {
    // Selects the branch in Audio_PrepareSound: streamed keeps no data, decodeOnLoad decodes the
    // Ogg bytes into a buffer, and compressed alone keeps the Ogg bytes for playback.
    bool streamed, compressed, decodeOnLoad;
};
// Kinds 1 to 100 are all streamed, so 50 and 100 give the same flags; 102 stays compressed in
// memory.
KindFlags FlagsOfKind(uint32_t kind) {
    if (kind == 100 || (kind >= 1 && kind <= 99)) return {true, true, false};
    if (kind == 102) return {false, true, false};
    if (kind == 103) return {false, false, true};
    return {false, false, false};  // 101, 0 and 104 upwards
}

// Refuses a damaged chunk: the message names the chunk and the index, on the
// debug output and on standard error (it fails the load, also under -headless).
bool Damaged(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns false so that a check can report and fail in one statement; text past 511 characters is
// cut.
bool Damaged(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Audio_DebugPrintf("%s", text);
    std::fputs(text, stderr);
    return false;
}

// Offset 0 stands for no text and passes; any other offset must lead to a readable string in the
// block.
bool TextHolds(const AssetBlock& block, uint32_t offset) { return offset == 0 || block.String(offset) != nullptr; }

// The copy comes from new[] and belongs to the caller; Audio_Load puts it into a
// unique_ptr<char[]>.
char* CopyName(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// The asset's name for a report: its entry's name, else its file name.
const char* NameOf(const CSoundAsset* asset) {
    // Scans the whole asset table, which is acceptable because it is used just for messages about
    // refused sounds.
    const AudioState& st = Audio_State();
    for (size_t i = 0; i < st.assets.size(); ++i)
        if (st.assets[i].get() == asset && st.names[i]) return st.names[i].get();
    return asset->fileName.c_str();
}

// A sound id in its table, or null.
CSoundAsset* InTable(std::vector<std::unique_ptr<CSoundAsset>>& table, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(table.size()) ? table[size_t(index)].get() : nullptr;
}

}  // namespace

// Every entry offset and text offset of a SOND chunk lies inside the block.
bool Audio_CheckSondChunk(const AssetChunk& chunk) {
    // Audio_Load and LoadFromEntry ignore the results of their reads, so this check must pass
    // before either of them runs.
    uint32_t count;
    if (!chunk.OffsetList(&count)) return Damaged("SOND: the entry count does not fit the chunk\n");
    const AssetBlock& b = *chunk.block;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        chunk.U32(4 + 4 * i, &at);
        // A zero offset marks a hole: the index exists but has no sound, and Audio_Load leaves its
        // slot null.
        if (at == 0) continue;
        if (!b.Has(at, kSondEntrySize)) return Damaged("SOND: entry %u at offset %u lies outside the block\n", i, at);
        static const uint32_t kTextFields[] = {0, 8, 12};
        for (uint32_t field : kTextFields) {
            uint32_t text = 0;
            b.U32(at + field, &text);
            if (!TextHolds(b, text))
                return Damaged("SOND: entry %u: the text at offset %u lies outside the block\n", i, text);
        }
    }
    return true;
}

// Every record offset of an AUDO chunk, with its length word and its bytes,
// lies inside the block.
bool Audio_CheckAudoChunk(const AssetChunk& chunk) {
    // Audio_PrepareSound later reads length and bytes through a bare pointer with no bounds at
    // hand, so this check is what keeps those reads inside the block.
    uint32_t count;
    if (!chunk.OffsetList(&count)) return Damaged("AUDO: the record count does not fit the chunk\n");
    const AssetBlock& b = *chunk.block;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, length = 0;
        chunk.U32(4 + 4 * i, &at);
        if (at == 0) continue;
        if (!b.U32(at, &length)) return Damaged("AUDO: record %u at offset %u lies outside the block\n", i, at);
        // A record is a 4-byte length followed by its bytes: at offset 1000 with length 50, the
        // bytes 1004 to 1053 must lie in the block.
        if (!b.Has(at + 4, length)) return Damaged("AUDO: record %u: its length %u runs past the block\n", i, length);
    }
    return true;
}

// ---------------------------------------------------------------- settings and seams

void Audio_SetRunSettings(const AudioRunSettings& settings) { g_settings = settings; }
const AudioRunSettings& Audio_RunSettings() { return g_settings; }
// Off either by the run settings or because no output device opened; both make the system behave
// alike.
bool Audio_IsOff() { return g_settings.audioOff || Audio_State().deviceOff; }
void Audio_SetDebugOutput(AudioOutputFn fn) { g_output = fn; }
void Audio_SetMapMaker(AudioMapMakerFn fn) { g_mapMaker = fn; }

// Audio_PrepareSound can call this on a group's loader thread, so an installed output function may
// be called from there too. Text past 1023 characters is cut.
void Audio_DebugPrintf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_output != nullptr) {
        g_output(text);
    } else {
        std::fputs(text, stdout);
    }
}

int32_t Audio_MakeMap(int32_t count, const AudioMapEntry* entries) {
    return g_mapMaker != nullptr ? g_mapMaker(count, entries) : -1;
}

// ---------------------------------------------------------------- records

void CSoundAsset::LoadFromEntry(const AssetBlock& block, uint32_t at) {
    // Fills every field from the entry or with a start value. The entry must have passed
    // Audio_CheckSondChunk, as the reads are not tested. The name at offset 0 is left to
    // Audio_Load, which keeps names beside the assets.
    uint32_t kind = 0, fileText = 0;
    float volume = 1.0f;
    int32_t groupIndex = 0, audo = -1;
    block.U32(at + 4, &kind);
    block.U32(at + 12, &fileText);
    block.F32(at + 20, &volume);
    block.S32(at + 28, &groupIndex);
    block.S32(at + 32, &audo);
    const char* file = fileText != 0 ? block.String(fileText) : nullptr;
    fileName = file != nullptr ? file : "";
    gain = volume;
    pitch = 1.0f;
    audoIndex = audo;
    group = groupIndex;
    // 0 means no buffer yet, and the sound plays as silence; 0xFFFFFFFF is the mark of a freed
    // one.
    alBuffer = 0;
    gainStep = 0.0f;
    gainStepsLeft = 0;
    // Stays null until Audio_WAVs finds the sound's record, and Audio_PrepareSound skips the sound
    // until then.
    data = nullptr;
    // A negative length means not measured yet; Audio_GetSoundLength works it out on demand and
    // keeps it.
    length = -1.0f;
    sampleRate = 0;
    totalSamples = 0;
    channels = 1;
    trackStart = 0.0f;
    const KindFlags f = FlagsOfKind(kind);
    streamed = f.streamed;
    compressed = f.compressed;
    decodeOnLoad = f.decodeOnLoad;
    oggData = nullptr;
    oggLength = 0;
    path.clear();
}

void CSoundAsset::Free() {
    fileName.clear();
    path.clear();
    // Without a context there is no library state to delete from. The mark set below makes a
    // second Free do nothing.
    if (alBuffer != 0 && alBuffer != 0xFFFFFFFFu && qalcHasContext()) qalDeleteBuffers(1, &alBuffer);
    alBuffer = 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- loaders

bool SOND_Load(const AssetChunk& chunk) {
    // The old system does not use these records, but a damaged chunk still fails the load.
    // AUDO_Load follows the same rule.
    if (!g_GameOptions.newAudio) return Audio_CheckSondChunk(chunk);
    return Audio_Load(chunk);
}

bool AUDO_Load(const AssetChunk& chunk) {
    if (!g_GameOptions.newAudio) return Audio_CheckAudoChunk(chunk);
    // The asset block's own AUDO chunk holds the data of group 0.
    return Audio_WAVs(chunk, 0);
}

// The check comes before the tables are cleared, so a refused chunk leaves the existing sounds in
// place.
bool Audio_Load(const AssetChunk& chunk) {
    Audio_DebugPrintf("Audio_Load()\n");
    if (!Audio_CheckSondChunk(chunk)) return false;
    AudioState& st = Audio_State();
    uint32_t count = 0;
    chunk.OffsetList(&count);
    st.assets.clear();
    st.names.clear();
    // Both tables get a slot per entry, holes included, so a sound's id is its entry index in the
    // chunk.
    st.assets.resize(count);
    st.names.resize(count);
    const AssetBlock& b = *chunk.block;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        chunk.U32(4 + 4 * i, &at);
        if (at == 0) continue;
        auto asset = std::make_unique<CSoundAsset>();
        asset->LoadFromEntry(b, at);
        uint32_t nameText = 0;
        b.U32(at, &nameText);
        // An entry without a name gets an empty string, which keeps it apart from a hole, whose
        // name pointer is null.
        st.names[i].reset(CopyName(nameText != 0 ? b.String(nameText) : ""));
        st.assets[i] = std::move(asset);
    }
    return true;
}

// Points sounds at their records without copying, so the block must stay in memory as long as the
// sounds use it. The sounds must be loaded already, and so must the AGRP table: with an empty
// table every sound is moved to group 0.
bool Audio_WAVs(const AssetChunk& chunk, int32_t group) {
    Audio_DebugPrintf("Audio_WAVs()\n");
    if (!Audio_CheckAudoChunk(chunk)) return false;
    uint32_t count = 0;
    chunk.OffsetList(&count);
    const bool noGroups = !AudioGroup_TableHasGroups();
    for (auto& asset : Audio_State().assets) {
        if (!asset) continue;
        if (noGroups) asset->group = 0;
        // Other groups keep their pointers, so loading one group file does not disturb sounds that
        // are already in use.
        if (asset->group != group) continue;
        uint32_t at = 0;
        // An audoIndex outside the chunk leaves at as 0, so the sound ends up without data instead
        // of failing the load.
        if (asset->audoIndex >= 0 && uint32_t(asset->audoIndex) < count)
            chunk.U32(4 + 4 * uint32_t(asset->audoIndex), &at);
        // Points at the record's length word, not at its first sound byte.
        asset->data = at != 0 ? chunk.block->base + at : nullptr;
    }
    return true;
}

// Lists the groups' sounds first, since a later group load works from those lists. The loop visits
// every asset, but Audio_PrepareSound turns away those outside group 0.
void Audio_Prepare() {
    if (Audio_Inactive()) return;
    AudioGroup_AssignSounds();
    for (auto& asset : Audio_State().assets)
        if (asset) Audio_PrepareSound(asset.get(), 0);
}

// Turns a sound's record into something playable. Runs on the main thread for group 0 and on a
// loader thread for other groups, so it writes to no asset but the one it is given.
void Audio_PrepareSound(CSoundAsset* asset, int32_t group) {
    if (Audio_IsOff() || asset == nullptr || asset->data == nullptr) return;
    if (!AudioGroup_TableHasGroups()) {
        asset->group = 0;
    } else if (asset->group != group) {
        // A sound of another group is left alone; its own group's loader prepares it.
        return;
    }
    uint32_t length;
    // Copied bytewise because a record need not be aligned for a 32-bit read.
    std::memcpy(&length, asset->data, 4);
    const uint8_t* bytes = asset->data + 4;
    if (asset->streamed) {
        // A streamed sound takes neither buffer nor Ogg bytes from the record.
        asset->path.clear();
    } else if (asset->decodeOnLoad) {
        // The Ogg fields are set before the call because DecompressOgg is handed nothing but the
        // asset.
        asset->oggData = bytes;
        asset->oggLength = static_cast<int32_t>(length);
        asset->alBuffer = Audio_Ogg().DecompressOgg(asset);
    } else if (asset->compressed) {
        // The bytes are not copied, so the block or group image must outlive every use of the
        // sound.
        asset->oggData = bytes;
        asset->oggLength = static_cast<int32_t>(length);
    } else {
        // A refused image keeps the asset's buffer (0 after loading), so it
        // plays as silence; the report says which sound and why.
        char why[192];
        // The size is passed on as a signed 32-bit number, and a larger one would turn negative in
        // that cast.
        if (length > uint32_t{INT32_MAX}) {
            Audio_DebugPrintf("Audio: sound %s refused: its %u bytes are more than a sound image may hold\n",
                              NameOf(asset), length);
            return;
        }
        if (!SoundImage_Check(bytes, length, why, sizeof why)) {
            Audio_DebugPrintf("Audio: sound %s refused: %s\n", NameOf(asset), why);
            return;
        }
        const uint32_t buffer = qalutCreateBufferFromFileImage(bytes, static_cast<int32_t>(length));
        // Both errors are fetched whatever the first one says, so neither is left over to be
        // blamed on the next sound.
        const int32_t alutError = qalutGetError();
        const int32_t alError = qalGetError();
        if (alutError == QALUT_ERROR_NO_ERROR && alError == QAL_NO_ERROR) {
            asset->alBuffer = buffer;
        } else if (alutError != QALUT_ERROR_NO_ERROR) {
            Audio_DebugPrintf("Audio: sound %s refused: %s\n", NameOf(asset), qalutGetErrorString(alutError));
        } else {
            Audio_DebugPrintf("Audio: sound %s refused: OpenAL error %d\n", NameOf(asset), alError);
        }
    }
}

// ---------------------------------------------------------------- ids and queries

CSoundAsset* Audio_GetSoundId(int32_t id) {
    // The ranges are tested from the highest base down, so each test needs only a lower bound.
    // Voice ids give null: callers first turn those into a sound id through Audio_FindVoice.
    AudioState& st = Audio_State();
    if (id >= kSoundIdVoiceBase) return nullptr;
    if (id >= kSoundIdStreamBase) return InTable(st.streams, id - kSoundIdStreamBase);
    if (id >= kSoundIdQueueBase) return InTable(st.playQueues, id - kSoundIdQueueBase);
    if (id >= kSoundIdBufferBase) return InTable(st.bufferSounds, id - kSoundIdBufferBase);
    return InTable(st.assets, id);
}

// The scan goes on after a match, so of two sounds with the same name the one with the higher id
// is returned.
int32_t Audio_Find(const char* name) {
    if (name == nullptr) return -1;
    const AudioState& st = Audio_State();
    int32_t found = -1;
    for (size_t i = 0; i < st.names.size(); ++i)
        if (st.names[i] && std::strcmp(st.names[i].get(), name) == 0) found = static_cast<int32_t>(i);
    return found;
}

const char* Audio_GetName(int32_t id) {
    static const char kUndefined[] = "<undefined>";
    if (Audio_Inactive()) return kUndefined;
    // A voice id is answered with the name of the sound it plays; an unknown voice becomes -1 and
    // ends as undefined.
    if (id >= kSoundIdVoiceBase) {
        const CSoundVoice* v = Audio_FindVoice(id);
        id = v != nullptr ? v->soundId : -1;
    }
    const AudioState& st = Audio_State();
    if (id >= 0 && id < static_cast<int32_t>(st.names.size()) && st.names[size_t(id)])
        return st.names[size_t(id)].get();
    return kUndefined;
}

// Counts holes as well, so it is a bound for indices and not the number of sounds present.
int32_t Audio_GetSoundCount() { return static_cast<int32_t>(Audio_State().names.size()); }

// Answers null for a hole or an index out of range, where Audio_GetName would give its placeholder
// text.
const char* Audio_GetSoundNameByIndex(int32_t index) {
    const AudioState& st = Audio_State();
    return index >= 0 && index < static_cast<int32_t>(st.names.size()) ? st.names[size_t(index)].get() : nullptr;
}

// Below the voice ids only the asset table is consulted; ids of buffer sounds, queues and streams
// are not looked up in their tables.
bool Audio_Exists(int32_t id) {
    if (Audio_IsOff()) return false;
    if (id >= kSoundIdVoiceBase) return Audio_IsVoiceAlive(Audio_FindVoice(id));
    const AudioState& st = Audio_State();
    return id >= 0 && id < static_cast<int32_t>(st.assets.size()) && st.assets[size_t(id)] != nullptr;
}

// Answers 1 for a streamed sound, 0 for any other and -1 when the id leads to no sound.
int32_t Audio_GetType(int32_t id) {
    if (Audio_IsOff()) return -1;
    if (id >= kSoundIdVoiceBase) {
        const CSoundVoice* v = Audio_FindVoice(id);
        if (v == nullptr) return -1;
        id = v->soundId;
    }
    const CSoundAsset* a = Audio_GetSoundId(id);
    return a == nullptr ? -1 : a->streamed ? 1 : 0;
}

// Answers in seconds, or -1 when the length cannot be known. A voice id is first replaced by the
// id of its sound, and a length once found is kept in the asset.
float Audio_GetSoundLength(int32_t id) {
    if (Audio_IsOff()) return -1.0f;
    if (id >= kSoundIdVoiceBase) {
        const CSoundVoice* v = Audio_FindVoice(id);
        if (v == nullptr) return -1.0f;
        id = v->soundId;
    }
    CSoundAsset* a = Audio_GetSoundId(id);
    if (a == nullptr) return -1.0f;
    if (a->length >= 0.0f) return a->length;
    if (a->IsStreaming()) {
        // The answer is whatever length the asset holds after the call, still negative if none was
        // stored.
        Audio_Ogg().ReadInfo(a);
        return a->length;
    }
    if (a->alBuffer == 0xFFFFFFFFu) return -1.0f;
    int32_t size = 0, bits = 0, channels = 0, frequency = 0;
    qalGetBufferi(a->alBuffer, QAL_SIZE, &size);
    qalGetBufferi(a->alBuffer, QAL_BITS, &bits);
    qalGetBufferi(a->alBuffer, QAL_CHANNELS, &channels);
    qalGetBufferi(a->alBuffer, QAL_FREQUENCY, &frequency);
    // Besides library errors this keeps the divisions below from a zero divisor: fewer than 8 bits
    // would make bits / 8 equal 0.
    if (qalGetError() != QAL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
    // For 176400 bytes in 2 channels of 16 bits this gives 176400 / 2 / 2 = 44100 samples, which
    // at 44100 Hz is 1 second.
    const uint32_t samples = uint32_t(size) / uint32_t(channels) / (uint32_t(bits) / 8);
    a->length = float(samples) / float(frequency);
    return a->length;
}

// Fetching the error also clears it, as in OpenAL, so a call placed before a step keeps older
// errors from being blamed on that step.
int32_t Audio_CheckALError(const char* label) {
    const int32_t error = qalGetError();
    if (error != QAL_NO_ERROR) {
        if (label != nullptr) {
            Audio_DebugPrintf("OpenAL error: %d (%s)\n", error, label);
        } else {
            Audio_DebugPrintf("OpenAL error: %d\n", error);
        }
    }
    return error;
}

int32_t Audio_IsNewSystem() { return Audio_State().newSystem ? 1 : 0; }

// ---------------------------------------------------------------- start-up, tick, shutdown

void Audio_Init(SoundHardware*) {
    // Leaving newSystem false is what makes the tick do nothing and Audio_Quit take its short
    // path.
    AudioState& st = Audio_State();
    if (Audio_IsOff()) {
        st.newSystem = false;
        return;
    }
    st.newSystem = g_GameOptions.newAudio;
    if (!st.newSystem) return;
    st.nextVoiceId = kFirstVoiceInstanceId;
    if (!st.listener) st.listener = std::make_unique<CAudioListener>();
    // At the default voiceMax of 127 this asks for 128 sources; Audio_CreateSources then sets
    // voiceMax to the number made.
    Audio_CreateSources(st.voiceMax + 1);
    qalDistanceModel(QAL_INVERSE_DISTANCE);
    CAudioListener& l = *st.listener;
    l.position[0] = l.position[1] = l.position[2] = 0.0f;
    // The first three numbers are the direction the listener faces, here +z, and the last three
    // its up direction, here +y.
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    std::memcpy(l.orientation, orientation, sizeof orientation);
    Audio_CheckALError("Audio_Init");
}

// Builds the sources, the voice store, the id hints and the Ogg side to one size. It overwrites
// st.sources, so an earlier pool must have been deleted before the call. After an error all of
// these are built for a count of 0.
bool Audio_CreateSources(int32_t n) {
    AudioState& st = Audio_State();
    std::vector<uint32_t> names(size_t(std::max(0, n)), 0);
    qalGenSources(n, names.data());
    const int32_t error = qalGetError();
    if (error != QAL_NO_ERROR) {
        Audio_DebugPrintf("Error creating audio sources %d\n", error);
        names.clear();  // the library made none: no pool of names that are not sources
    }
    st.sources = std::move(names);
    const int32_t made = static_cast<int32_t>(st.sources.size());
    st.voices.clear();
    st.voices.reserve(size_t(made));
    Audio_MakeVoiceStore(made);
    // Four slots per voice, rounded up to a power of two: 128 voices give 512 slots, 100 voices
    // also 512, and an empty pool gives 4.
    st.idHints.assign(std::bit_ceil(size_t(std::max(1, made)) * 4), -1);
    Audio_ResetSourceRecords();
    // Sized to the pool, and ended by the Quit in DropPool before another pool is made.
    Audio_Ogg().Init(made, 4);
    st.voiceMax = made;
    Audio_CheckALError("Audio_CreateSources");
    return error == QAL_NO_ERROR;
}

// Finishes group loads and unloads first, then steps the record fades before the voices, so a
// voice's gain is worked out from this tick's record gain.
void Audio_Tick() {
    AudioState& st = Audio_State();
    if (!st.newSystem) return;
    AudioGroup_Tick();
    if (st.listener) st.listener->Apply();
    Audio_CheckALError("Audio_Tick Start");
    Audio_Ogg().Tick();
    // Record fades (streams are not faded).
    for (auto* table : {&st.assets, &st.bufferSounds, &st.playQueues}) {
        for (auto& record : *table) {
            if (!record || record->gainStepsLeft <= 0) continue;
            // The clamp keeps rounding in the steps from carrying the gain out of 0 to 1;
            // gainStepsLeft decides when the fade ends.
            record->gain = std::min(1.0f, std::max(0.0f, record->gain + record->gainStep));
            --record->gainStepsLeft;
        }
    }
    const size_t count = st.voices.size();
    for (size_t i = 0; i < count; ++i) {
        CSoundVoice* v = st.voices[i];
        if (!v->active) continue;
        // What the next plays choose by (a streamed voice's channel ends it).
        if (!v->streamed) Audio_QuerySourceState(v);
        // A count of ticks, not a flag: a voice found at 1 goes to 2 and is stopped for good, and
        // one still active beyond that is set back to 0. The continue leaves a stopping voice's
        // gain alone.
        if (v->stopping != 0) {
            ++v->stopping;
            if (v->stopping == 2) {
                Audio_StopVoice(v, true);
            } else if (v->stopping > 2) {
                v->stopping = 0;
            }
            continue;
        }
        if (v->gainStepsLeft > 0) {
            v->gain = std::min(1.0f, std::max(0.0f, v->gain + v->gainStep));
            --v->gainStepsLeft;
        }
        // The gains multiply: a voice at 0.5, its sound at 0.8 and its emitter at 0.5 give 0.2 at
        // the source.
        float g = v->gain * Audio_RecordGain(v->soundId);
        if (v->emitter != nullptr) g *= v->emitter->gain;
        // Passes no onlyChanges, so the library is told the gain each tick even when it has not
        // changed.
        Audio_SourceSetf(v, QAL_GAIN, g);
    }
    Audio_TickEmitters();
    Audio_TickRecorders();
    Audio_TickPlayQueues();
    Audio_CheckALError("Audio_Tick End");
}

namespace {
// The mono sources the output device gives in all; 0 when it cannot say.
int32_t DeviceSourceLimit() {
    // Without a current device the limit stays 0, which Audio_SetChannelCount takes as no known
    // limit.
    const uintptr_t device = qalcGetContextsDevice();
    int32_t limit = 0;
    if (device != 0) qalcGetIntegerv(device, QALC_MONO_SOURCES, 1, &limit);
    return limit;
}
// Stops everything and deletes the source pool and the voices.
void DropPool() {
    // Ends playback and the Ogg side while the sources still exist. The sources themselves go in
    // DeleteSources, which must come after this, and the caller drops the voices.
    Audio_StopAll(true);
    Audio_Ogg().Quit();
}
void DeleteSources() {
    AudioState& st = Audio_State();
    // Takes the buffers off the sources first, because OpenAL refuses to delete a buffer that a
    // source still holds.
    for (uint32_t s : st.sources) qalSourcei(s, QAL_BUFFER, 0);
    if (!st.sources.empty()) qalDeleteSources(static_cast<int32_t>(st.sources.size()), st.sources.data());
    st.sources.clear();
    st.sourceRecords.clear();
}
}  // namespace

// Replaces the whole pool, so every playing sound ends when the count really changes. The request
// is raised to at least 2 and then cut to the device's limit: 300 on a device with 256 sources
// becomes 256, and if the pool already has 256 nothing happens.
void Audio_SetChannelCount(int32_t n) {
    AudioState& st = Audio_State();
    if (!st.newSystem) return;
    if (n < 2) n = 2;
    const int32_t limit = DeviceSourceLimit();
    if (limit > 0 && n > limit) {
        // Logged once per start-up, so a game that keeps asking for too many channels does not
        // fill the output.
        if (!st.channelCapLogged)
            Audio_DebugPrintf("Audio channel count %d is more than the %d sources the device gives: using %d\n", n,
                              limit, limit);
        st.channelCapLogged = true;
        n = limit;
    }
    const int32_t previous = static_cast<int32_t>(st.sources.size());
    if (n == previous) return;
    Audio_DebugPrintf("Audio setting channel count to %d\n", n);
    // Nothing may point at a voice once the voices are deleted: the queues
    // hand their buffers back and take a fresh voice at their next play.
    Audio_ReleaseQueueVoices();
    // Voices and Ogg decoding end before the sources are deleted, and the voice list is emptied
    // before the store it points into is dropped.
    DropPool();
    DeleteSources();
    st.voices.clear();
    Audio_DropVoiceStore();
    st.idHints.clear();
    // Emitters hold plain pointers to voices, which would dangle once the store is gone.
    for (auto& e : st.emitters)
        if (e) e->voices.clear();
    // Sources held elsewhere (legacy sounds, music, another program's use of
    // the device) can leave too few for n: the pool it had is made again.
    if (!Audio_CreateSources(n) && previous > 0) {
        Audio_DebugPrintf("Audio keeping %d channels\n", previous);
        Audio_CreateSources(previous);
    }
}

void Audio_Quit() {
    AudioState& st = Audio_State();
    // newSystem false means that there is no pool, so only the loaders' records have to go.
    if (!st.newSystem) {
        // The system never started (audio off, no device, or a load that
        // failed before the sounds were prepared), but the SOND, AUDO and
        // AGRP loaders may have run: their records point into the block that
        // the pass frees next, so none may outlive it. None holds a buffer.
        AudioGroupTable_Free();
        for (auto& a : st.assets)
            if (a) a->Free();
        st.assets.clear();
        st.names.clear();
        return;
    }
    // Runs first, while the voices and sources that these sounds may be playing on still exist.
    Audio_FreeRuntimeSounds();
    DropPool();
    // Must follow DropPool: voices and decoders may be reading the group images until then.
    AudioGroupTable_Free();
    for (auto& e : st.emitters)
        if (e) std::fill(e->voices.begin(), e->voices.end(), nullptr);
    // Comes before the assets are freed, so that their buffers are no longer attached to a source
    // when Free deletes them.
    DeleteSources();
    for (auto& a : st.assets)
        if (a) a->Free();
    st.assets.clear();
    st.voices.clear();
    Audio_DropVoiceStore();
    st.idHints.clear();
    st.names.clear();
    st.bufferSounds.clear();
    st.playQueues.clear();
    st.streams.clear();
    // A later start-up in the same process starts from the same state.
    st.emitters.clear();
    // Together with the lines below this restores the values AudioState is constructed with,
    // including the voiceMax from which Audio_Init sizes the pool.
    st.listener.reset();
    st.defaultListenerMask = 1;
    st.voiceMax = 127;
    st.channelCapLogged = false;
    // From here the tick returns at once, and another Audio_Quit takes the short path over tables
    // that are already empty.
    st.newSystem = false;
}
