// State shared by the sources of the audio system (Audio_Main, Audio_Voice,
// Audio_Emitter). Not for use outside Files/Sound.
#pragma once

#include <memory>
#include <vector>

#include "Files/Sound/Audio_Main.h"

// What the engine last set on one source of the pool (Audio_Source.cpp).
struct SourceRecord {
    uint32_t known = 0;  // a bit per slot whose value below holds
    float f[7][3] = {};  // gain, pitch, max and reference distance, rolloff, position, velocity
    int32_t i[3] = {};   // relative, looping, buffer
};

struct AudioState {
    bool newSystem = false;  // selected at Audio_Init and not switched off
    bool deviceOff = false;  // no output device opened
    std::unique_ptr<CAudioListener> listener;
    std::vector<uint32_t> sources;            // the source pool
    std::vector<SourceRecord> sourceRecords;  // beside sources
    int32_t voiceMax = 127;
    // The voice list in list order. The voices live in one block made with
    // the sources (voiceMax of them), so that a scan of the pool reads memory
    // in order; the list grows into it.
    std::vector<CSoundVoice*> voices;
    std::unique_ptr<CSoundVoice[]> voiceStore;
    // Beside voiceStore, by store index: what choosing a voice reads of each
    // voice, kept by Audio_NoteVoice whenever a field it follows is set.
    // voiceReuse: kReuseForSound / kReuseForStream when the reuse rules of
    // the voice's state give it to such a sound (a queue's voice is then
    // still asked whether its source holds buffers). voiceStealKey: the
    // priority a sound that does not stream may steal the voice at (+inf for
    // a streamed voice, which only a streaming sound steals); voicePriority:
    // the priority a streaming sound steals at.
    std::vector<uint8_t> voiceReuse;
    std::vector<float> voiceStealKey, voicePriority;
    std::vector<uint64_t> voiceChanged;  // g_voiceNotes.changed
    // Where to look first for a voice instance id: the list position of the
    // voice last given an id, by id modulo the table's size (a power of two).
    // Only a hint: Audio_FindVoice checks the voice it names.
    std::vector<int32_t> idHints;
    std::vector<std::unique_ptr<CAudioEmitter>> emitters;  // null slots not yet built
    std::vector<std::unique_ptr<CSoundAsset>> assets;
    std::vector<std::unique_ptr<char[]>> names;  // beside assets; null for a hole
    std::vector<std::unique_ptr<CSoundAsset>> bufferSounds, playQueues, streams;
    int32_t nextVoiceId = kFirstVoiceInstanceId;
    int32_t defaultListenerMask = 1;
    bool channelCapLogged = false;  // a channel count past the device's was logged
};

inline AudioState& Audio_State() {
    static AudioState state;
    return state;
}

// Audio off, or the new system not selected: the play operations' test.
inline bool Audio_Inactive() { return Audio_IsOff() || !Audio_State().newSystem; }

// The source name of a voice (0 when it has none).
inline uint32_t Audio_VoiceSource(const CSoundVoice* v) {
    const AudioState& st = Audio_State();
    if (v == nullptr || v->sourceIndex < 0 || v->sourceIndex >= static_cast<int32_t>(st.sources.size())) return 0;
    return st.sources[size_t(v->sourceIndex)];
}
constexpr uint8_t kReuseForSound = 1, kReuseForStream = 2;
// A new block of count voices as made, with their summary.
void Audio_MakeVoiceStore(int32_t count);
// No voices: the block and its summary freed.
void Audio_DropVoiceStore();
// Gives the voice the next voice instance id.
void Audio_GiveVoiceId(CSoundVoice* voice);
// Readies a voice chosen for a play of soundId: whatever the sound before it
// left there (its emitter, pitch, gain or fade, soft stop, listener mask) is
// reset, so each play form starts from the same state; the emitter form then
// attaches it. The instance id is taken only once the start has worked, so
// a failed start hands out no id.
void Audio_ReadyVoice(CSoundVoice* voice, int32_t soundId, bool loop, float priority);
// Property sets on a voice's source (nothing without one), noted in its
// record. With onlyChanges the library is told only a value that differs
// from the one noted: the play forms, which set every property each play.
// Each answers whether the library was told.
bool Audio_SourceSetf(const CSoundVoice* voice, int32_t param, float value, bool onlyChanges = false);
bool Audio_SourceSet3f(const CSoundVoice* voice, int32_t param, float x, float y, float z, bool onlyChanges = false);
bool Audio_SourceSeti(const CSoundVoice* voice, int32_t param, int32_t value, bool onlyChanges = false);
// What was noted for param no longer holds: something else changed it (a
// queue of buffers, the Ogg worker).
void Audio_SourceForget(const CSoundVoice* voice, int32_t param);
// Every record unknown, one per source of the pool (after it was made).
void Audio_ResetSourceRecords();
// The state of the voice's source asked of the library, kept as the voice's
// state last seen (QAL_INITIAL when it has no source).
int32_t Audio_QuerySourceState(const CSoundVoice* voice);
// The record's gain, 1 without a record.
float Audio_RecordGain(int32_t soundId);
// A ds_map through the installed maker; -1 without one.
int32_t Audio_MakeMap(int32_t count, const AudioMapEntry* entries);
// Emitter pass of the tick.
void Audio_TickEmitters();
