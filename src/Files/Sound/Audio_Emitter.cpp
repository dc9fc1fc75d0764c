// Emitters, the one listener ("default", index 0) and the distance model.
// Emitter positions reach their voices' sources in the tick; falloff and pitch
// changes reach them at once.
#include <algorithm>
#include <cstring>

#include "Files/Sound/Audio_Internal.h"
#include "Platform/Audio/Audio.h"

namespace {

// Keeps the emitters and the listener as plain state and passes that state on to the sound
// sources. Script-facing functions look an object up by index, do nothing or answer a default when
// it is missing, and otherwise store the new value. Emitter position and velocity then wait for
// Audio_TickEmitters, and the listener's position, velocity and orientation wait for
// CAudioListener::Apply, while falloff, pitch and master gain go out during the call. An emitter
// and its voices point at each other, and AddVoice, RemoveVoice and the tick maintain both links.
// The emitter array grows by this many slots at a time.
constexpr int32_t kEmitterGrowth = 8;

// Answers null for an index out of range, an empty slot or when the new system is not in use. It
// does not look at active, so a freed emitter is still found; callers that care must test that
// themselves.
CAudioEmitter* Emitter(int32_t index) {
    AudioState& st = Audio_State();
    if (!st.newSystem || index < 0 || index >= static_cast<int32_t>(st.emitters.size())) return nullptr;
    return st.emitters[size_t(index)].get();
}

// Index 0 can give null too, when the state holds no listener.
CAudioListener* Listener(int32_t index) { return index == 0 ? Audio_State().listener.get() : nullptr; }

void Set3(float* v, float x, float y, float z) { v[0] = x, v[1] = y, v[2] = z; }

}  // namespace

CAudioEmitter::CAudioEmitter() : listenerMask(Audio_State().defaultListenerMask) {}

// Empties the voice list without touching the voices' own emitter pointers, so it suits an emitter
// that has no voices attached.
void CAudioEmitter::Reset() {
    Set3(position, 0, 0, 0);
    Set3(velocity, 0, 0, 0);
    active = false;
    falloffReference = 100.0f;
    falloffMax = 100000.0f;
    falloffFactor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listenerMask = Audio_State().defaultListenerMask;
    voices.clear();
}

// Links both ways and copies the emitter's listener mask to the voice. The first slot that is null
// or holds an inactive voice is taken over, so the list grows only when every entry is in use.
void CAudioEmitter::AddVoice(CSoundVoice* voice) {
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (CSoundVoice*& slot : voices) {
        if (slot == nullptr || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

void CAudioEmitter::RemoveVoice(CSoundVoice* voice) {
    auto it = std::find(voices.begin(), voices.end(), voice);
    // Nulled, not erased, so the other entries keep their places; loops over voices must therefore
    // expect null.
    if (it != voices.end()) *it = nullptr;
    voice->emitter = nullptr;
}

// Sends the stored vectors to the audio library, and does nothing without a context. The error is
// read after each call so that the message can name the property that failed.
void CAudioListener::Apply() {
    if (!qalcHasContext()) return;
    qalListener3f(QAL_POSITION, position[0], position[1], position[2]);
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR)
        Audio_DebugPrintf("Error setting listener position %d\n", e);
    qalListener3f(QAL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR)
        Audio_DebugPrintf("Error setting listener velocity %d\n", e);
    qalListenerfv(QAL_ORIENTATION, orientation);
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR)
        Audio_DebugPrintf("Error setting listener orientation %d\n", e);
}

// Unlike the vectors, the gain is sent at once; the stored copy is what Audio_GetMasterGain
// answers.
void CAudioListener::SetGain(float g) {
    gain = g;
    qalListenerf(QAL_GAIN, g);
}

CAudioListener* Audio_Listener() { return Audio_State().listener.get(); }

// ---------------------------------------------------------------- listener

void Audio_SetListenerPosition(int32_t index, float x, float y, float z) {
    if (CAudioListener* l = Listener(index)) Set3(l->position, x, y, z);
}

void Audio_SetListenerVelocity(int32_t index, float x, float y, float z) {
    if (CAudioListener* l = Listener(index)) Set3(l->velocity, x, y, z);
}

void Audio_SetListenerOrientation(int32_t index, float lx, float ly, float lz, float ux, float uy, float uz) {
    if (CAudioListener* l = Listener(index)) {
        // Look-at vector first, then up, in the order that Apply hands to QAL_ORIENTATION and that
        // Audio_GetListenerData reads back.
        const float o[6] = {lx, ly, lz, ux, uy, uz};
        std::memcpy(l->orientation, o, sizeof o);
    }
}

int32_t Audio_GetListenerData(int32_t index) {
    const CAudioListener* l = Listener(index);
    if (l == nullptr) return -1;
    // A null text marks a numeric entry. The count passed below must match the number of rows
    // here.
    const AudioMapEntry entries[] = {
        {"x", l->position[0], nullptr},           {"y", l->position[1], nullptr},
        {"z", l->position[2], nullptr},           {"vx", l->velocity[0], nullptr},
        {"vy", l->velocity[1], nullptr},          {"vz", l->velocity[2], nullptr},
        {"lookat_x", l->orientation[0], nullptr}, {"lookat_y", l->orientation[1], nullptr},
        {"lookat_z", l->orientation[2], nullptr}, {"up_x", l->orientation[3], nullptr},
        {"up_y", l->orientation[4], nullptr},     {"up_z", l->orientation[5], nullptr},
    };
    return Audio_MakeMap(12, entries);
}

void Audio_SetMasterGain(int32_t index, float gain) {
    if (Audio_Inactive()) return;
    // A negative gain becomes 0 here, whereas Audio_SetEmitterGain ignores one and keeps the old
    // value.
    if (CAudioListener* l = Listener(index)) l->SetGain(gain < 0.0f ? 0.0f : gain);
}

float Audio_GetMasterGain(int32_t index) {
    const CAudioListener* l = Listener(index);
    return l != nullptr ? l->gain : 0.0f;
}

int32_t Audio_GetListenerMask() { return Audio_State().defaultListenerMask; }
// Emitters copy the default when they are constructed or reset, so existing ones keep the mask
// they have.
void Audio_SetListenerMask(int32_t mask) { Audio_State().defaultListenerMask = mask; }

int32_t Audio_GetListenerInfo(int32_t index) {
    if (index != 0) return -1;
    // Constant answers: neither the listener object nor the default mask is read.
    const AudioMapEntry entries[] = {{"name", 0, "default"}, {"mask", 1, nullptr}, {"index", 0, nullptr}};
    return Audio_MakeMap(3, entries);
}

int32_t Audio_GetListenerCount() { return 1; }

void Audio_SetFalloffModel(int32_t model) {
    if (Audio_IsOff()) return;
    // Indexed by the script's model number, so the order matters: model 4 selects
    // QAL_LINEAR_DISTANCE_CLAMPED. An unknown number leaves the current model in force.
    static const int32_t kModels[] = {QAL_NONE,
                                      QAL_INVERSE_DISTANCE,
                                      QAL_INVERSE_DISTANCE_CLAMPED,
                                      QAL_LINEAR_DISTANCE,
                                      QAL_LINEAR_DISTANCE_CLAMPED,
                                      QAL_EXPONENT_DISTANCE,
                                      QAL_EXPONENT_DISTANCE_CLAMPED};
    if (model < 0 || model > 6) {
        Audio_DebugPrintf("Attempting to set audio falloff to unknown model\n");
        return;
    }
    qalDistanceModel(kModels[model]);
}

// ---------------------------------------------------------------- emitters

int32_t Audio_CreateEmitter() {
    AudioState& st = Audio_State();
    if (Audio_Inactive()) return -1;
    for (size_t i = 0; i < st.emitters.size(); ++i) {
        if (!st.emitters[i]) st.emitters[i] = std::make_unique<CAudioEmitter>();
        if (!st.emitters[i]->active) {
            st.emitters[i]->active = true;
            return static_cast<int32_t>(i);
        }
    }
    const size_t first = st.emitters.size();
    // Growing moves the owning pointers but not the emitters, so the emitter pointers held by
    // voices stay valid.
    st.emitters.resize(first + kEmitterGrowth);
    st.emitters[first] = std::make_unique<CAudioEmitter>();
    st.emitters[first]->Reset();
    st.emitters[first]->active = true;
    return static_cast<int32_t>(first);
}

// Stops the voices that are active, not already stopping and have a source, then marks the slot
// reusable. The object itself stays in the array.
void Audio_FreeEmitter(int32_t index) {
    CAudioEmitter* e = Emitter(index);
    if (e == nullptr) return;
    for (CSoundVoice* v : e->voices)
        if (v != nullptr && v->active && v->stopping == 0 && Audio_VoiceSource(v) != 0) Audio_StopSound(v->instanceId);
    e->active = false;
}

bool Audio_EmitterExists(int32_t index) {
    if (Audio_IsOff()) return false;
    const CAudioEmitter* e = Emitter(index);
    return e != nullptr && e->active;
}

void Audio_SetEmitterPosition(int32_t index, float x, float y, float z) {
    if (CAudioEmitter* e = Emitter(index)) Set3(e->position, x, y, z);
}

void Audio_SetEmitterVelocity(int32_t index, float x, float y, float z) {
    if (CAudioEmitter* e = Emitter(index)) Set3(e->velocity, x, y, z);
}

void Audio_GetEmitterPosition(int32_t index, float out[3]) {
    const CAudioEmitter* e = Emitter(index);
    // Writes all three components in either case, so a missing emitter reads as the origin.
    for (int i = 0; i < 3; ++i) out[i] = e != nullptr ? e->position[i] : 0.0f;
}

void Audio_GetEmitterVelocity(int32_t index, float out[3]) {
    const CAudioEmitter* e = Emitter(index);
    for (int i = 0; i < 3; ++i) out[i] = e != nullptr ? e->velocity[i] : 0.0f;
}

// Stores the values and updates the living voices in the same call. The error is read once per
// voice, after its three settings.
void Audio_SetEmitterFalloff(int32_t index, float reference, float maximum, float factor) {
    CAudioEmitter* e = Emitter(index);
    if (e == nullptr) return;
    e->falloffReference = reference;
    e->falloffMax = maximum;
    e->falloffFactor = factor;
    for (CSoundVoice* v : e->voices) {
        if (!Audio_IsVoiceAlive(v)) continue;
        Audio_SourceSetf(v, QAL_MAX_DISTANCE, maximum);
        Audio_SourceSetf(v, QAL_REFERENCE_DISTANCE, reference);
        Audio_SourceSetf(v, QAL_ROLLOFF_FACTOR, factor);
        if (qalGetError() != QAL_NO_ERROR) Audio_DebugPrintf("Error updating emitter\n");
    }
}

void Audio_SetEmitterGain(int32_t index, float gain) {
    CAudioEmitter* e = Emitter(index);
    // Negative values and NaN fail this test and leave the old gain. No source is touched here.
    if (e != nullptr && gain >= 0.0f) e->gain = gain;
}

float Audio_GetEmitterGain(int32_t index) {
    const CAudioEmitter* e = Emitter(index);
    return e != nullptr ? e->gain : 0.0f;
}

void Audio_SetEmitterPitch(int32_t index, float pitch) {
    CAudioEmitter* e = Emitter(index);
    // Written as a negated comparison so that NaN is rejected along with negative values.
    if (e == nullptr || !(pitch >= 0.0f)) return;
    e->pitch = pitch;
    for (CSoundVoice* v : e->voices) {
        if (v == nullptr || !v->active || v->stopping != 0) continue;
        const CSoundAsset* a = Audio_GetSoundId(v->soundId);
        // The source gets the product of both pitches: a sound at 1.5 on an emitter at 2 plays at
        // 3. The sound's own pitch is left unchanged.
        if (a != nullptr) Audio_SourceSetf(v, QAL_PITCH, a->pitch * pitch);
    }
}

float Audio_GetEmitterPitch(int32_t index) {
    const CAudioEmitter* e = Emitter(index);
    return e != nullptr ? e->pitch : 1.0f;
}

void Audio_SetEmitterListenerMask(int32_t index, int32_t mask) {
    // Voices took their copy in AddVoice, so those already attached keep the earlier mask.
    if (CAudioEmitter* e = Emitter(index)) e->listenerMask = mask;
}

int32_t Audio_GetEmitterListenerMask(int32_t index) {
    const CAudioEmitter* e = Emitter(index);
    return e != nullptr ? e->listenerMask : 1;
}

// Counts slots, including empty and inactive ones, so it is an upper bound for indices and not the
// number of live emitters.
int32_t Audio_EmitterSlotCount() { return static_cast<int32_t>(Audio_State().emitters.size()); }

void Audio_TickEmitters() {
    for (auto& e : Audio_State().emitters) {
        if (!e || !e->active) continue;
        // By reference, because a voice that has ended is removed by nulling its slot in place;
        // AddVoice can then reuse that slot.
        for (CSoundVoice*& v : e->voices) {
            if (v == nullptr) continue;
            if (Audio_IsVoiceAlive(v)) {
                Audio_SourceSet3f(v, QAL_POSITION, e->position[0], e->position[1], e->position[2]);
                Audio_SourceSet3f(v, QAL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
                if (qalGetError() != QAL_NO_ERROR) Audio_DebugPrintf("Error updating emitter\n");
            } else {
                // Clears the voice's state and its link back before the slot is nulled, since v is
                // the last way to reach it here.
                v->active = false;
                v->stopping = 0;
                v->stopRequested = false;
                v->emitter = nullptr;
                v = nullptr;
            }
        }
    }
}
