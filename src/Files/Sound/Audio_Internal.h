// State shared by the sources of the audio system (Audio_Main, Audio_Voice,
// Audio_Emitter). Not for use outside Files/Sound.
#pragma once

#include <memory>
#include <vector>

#include "Files/Sound/Audio_Main.h"

struct AudioState {
    bool newSystem = false;  // selected at Audio_Init and not switched off
    bool deviceOff = false;  // no output device opened
    std::unique_ptr<CAudioListener> listener;
    std::vector<uint32_t> sources;  // the source pool
    int32_t voiceMax = 127;
    std::vector<std::unique_ptr<CSoundVoice>> voices;
    std::vector<std::unique_ptr<CAudioEmitter>> emitters;  // null slots not yet built
    std::vector<std::unique_ptr<CSoundAsset>> assets;
    std::vector<std::unique_ptr<char[]>> names;  // beside assets; null for a hole
    std::vector<std::unique_ptr<CSoundAsset>> bufferSounds, playQueues, streams;
    int32_t nextVoiceId = kFirstVoiceInstanceId;
    int32_t defaultListenerMask = 1;
    bool channelCapLogged = false;  // a channel count past the device's was logged
};

AudioState& Audio_State();

// Audio off, or the new system not selected: the play operations' test.
inline bool Audio_Inactive() { return Audio_IsOff() || !Audio_State().newSystem; }

// The source name of a voice (0 when it has none).
uint32_t Audio_VoiceSource(const CSoundVoice* voice);
// Readies a voice chosen for a play of soundId: whatever the sound before it
// left there (its emitter, pitch, gain or fade, soft stop, listener mask) is
// reset, so each play form starts from the same state; the emitter form then
// attaches it. The instance id is taken only once the start has worked, so
// a failed start hands out no id.
void Audio_ReadyVoice(CSoundVoice* voice, int32_t soundId, bool loop, float priority);
// The record's gain, 1 without a record.
float Audio_RecordGain(int32_t soundId);
// A ds_map through the installed maker; -1 without one.
int32_t Audio_MakeMap(int32_t count, const AudioMapEntry* entries);
// Emitter pass of the tick.
void Audio_TickEmitters();
