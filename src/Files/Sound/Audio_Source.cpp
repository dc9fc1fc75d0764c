// The properties the engine last set on each source of the pool. Nothing but
// the engine sets them on these sources (the Ogg worker only queues buffers,
// detaches the static one and clears looping, which a streamed start forgets
// here), so the record holds what the source holds. A play sets every
// property of its form: with the record it tells the library only what
// changed since the sound before.
#include <cstring>

#include "Files/Sound/Audio_Internal.h"
#include "Platform/Audio/Audio.h"

namespace {

// Slots of the record: float and vector properties, then integer ones.
enum Slot : int32_t {
    kGain,
    kPitch,
    kMaxDistance,
    kReferenceDistance,
    kRolloff,
    kPosition,
    kVelocity,
    kRelative,
    kLooping,
    kBuffer,
    kNoSlot,
};

Slot SlotOf(int32_t param) {
    switch (param) {
        case QAL_GAIN:
            return kGain;
        case QAL_PITCH:
            return kPitch;
        case QAL_MAX_DISTANCE:
            return kMaxDistance;
        case QAL_REFERENCE_DISTANCE:
            return kReferenceDistance;
        case QAL_ROLLOFF_FACTOR:
            return kRolloff;
        case QAL_POSITION:
            return kPosition;
        case QAL_VELOCITY:
            return kVelocity;
        case QAL_SOURCE_RELATIVE:
            return kRelative;
        case QAL_LOOPING:
            return kLooping;
        case QAL_BUFFER:
            return kBuffer;
        default:
            return kNoSlot;
    }
}

// The record of the voice's source, null when the voice has none.
SourceRecord* RecordOf(const CSoundVoice* v) {
    auto& records = Audio_State().sourceRecords;
    if (v == nullptr || v->sourceIndex < 0 || v->sourceIndex >= static_cast<int32_t>(records.size())) return nullptr;
    return &records[size_t(v->sourceIndex)];
}

// True when the library must be told: the slot is unknown or holds another
// value. The record then holds the new value.
bool Note(SourceRecord* r, Slot slot, const float* values, int32_t count) {
    if (r == nullptr || slot == kNoSlot) return true;
    const uint32_t bit = 1u << slot;
    const bool same = (r->known & bit) != 0 && std::memcmp(r->f[slot], values, sizeof(float) * size_t(count)) == 0;
    std::memcpy(r->f[slot], values, sizeof(float) * size_t(count));
    r->known |= bit;
    return !same;
}

bool NoteInt(SourceRecord* r, Slot slot, int32_t value) {
    if (r == nullptr || slot == kNoSlot) return true;
    const uint32_t bit = 1u << slot;
    const bool same = (r->known & bit) != 0 && r->i[slot - kRelative] == value;
    r->i[slot - kRelative] = value;
    r->known |= bit;
    return !same;
}

}  // namespace

void Audio_ResetSourceRecords() {
    AudioState& st = Audio_State();
    st.sourceRecords.assign(st.sources.size(), SourceRecord{});
}

bool Audio_SourceSetf(const CSoundVoice* v, int32_t param, float value, bool onlyChanges) {
    const uint32_t source = Audio_VoiceSource(v);
    if (source == 0) return false;
    if (!Note(RecordOf(v), SlotOf(param), &value, 1) && onlyChanges) return false;
    qalSourcef(source, param, value);
    return true;
}

bool Audio_SourceSet3f(const CSoundVoice* v, int32_t param, float x, float y, float z, bool onlyChanges) {
    const uint32_t source = Audio_VoiceSource(v);
    if (source == 0) return false;
    const float xyz[3] = {x, y, z};
    if (!Note(RecordOf(v), SlotOf(param), xyz, 3) && onlyChanges) return false;
    qalSource3f(source, param, x, y, z);
    return true;
}

bool Audio_SourceSeti(const CSoundVoice* v, int32_t param, int32_t value, bool onlyChanges) {
    const uint32_t source = Audio_VoiceSource(v);
    if (source == 0) return false;
    if (!NoteInt(RecordOf(v), SlotOf(param), value) && onlyChanges) return false;
    qalSourcei(source, param, value);
    return true;
}

void Audio_SourceForget(const CSoundVoice* v, int32_t param) {
    SourceRecord* r = RecordOf(v);
    const Slot slot = SlotOf(param);
    if (r != nullptr && slot != kNoSlot) r->known &= ~(1u << slot);
}
