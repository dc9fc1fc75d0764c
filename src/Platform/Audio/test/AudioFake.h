// Audio layer, test back end: a model of the sound library driven by the
// engine clock (Timing_Time). A playing source uses up its buffer, or its
// queue buffer by buffer, at the buffer's frequency times the source's pitch,
// then stops or loops; queued buffers it has finished become processed in
// order (none while the source loops, as the library reports it). WAV and AU
// images are decoded for their format and length (the samples themselves are
// not kept). Every start of a source is logged. The device gives
// kAudioMonoSources sources in all: asking for more fails, as with the library.
//
// Threads: all calls, these included, are safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One start of a source (qalSourcePlay that found a buffer to play).
struct AudioFakePlay {
    uint32_t source = 0;
    uint32_t buffer = 0;  // the static buffer, else the first queued one
    float gain = 0, pitch = 0;
    float x = 0, y = 0, z = 0;
    bool relative = false;
    // Listener position pushes so far: the engine's audio tick pushes the
    // listener once per tick, so this counts ticks.
    int64_t tick = 0;
    uint64_t timeUs = 0;  // Timing_Time at the start
};

// What a source holds now (after advancing it to the current time).
struct AudioFakeSource {
    bool exists = false;
    int32_t state = 0;  // QAL_INITIAL ...
    uint32_t buffer = 0;
    int32_t queued = 0, processed = 0;
    bool looping = false, relative = false;
    float gain = 1, pitch = 1;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float referenceDistance = 1, maxDistance = 3.4e38f, rolloff = 1;
    double seconds = 0;  // play position in the current buffer
};

void AudioFake_Reset();
// False: qalutInit fails as with no sound card.
void AudioFake_SetDeviceAvailable(bool available);
std::vector<AudioFakePlay> AudioFake_Plays();
void AudioFake_ClearPlays();
AudioFakeSource AudioFake_Source(uint32_t source);
int32_t AudioFake_LiveSources();
int32_t AudioFake_LiveBuffers();
int32_t AudioFake_DistanceModel();
float AudioFake_ListenerGain();
// Times qalutInit succeeded / qalutExit closed a device.
int32_t AudioFake_InitCount();
int32_t AudioFake_ExitCount();

// The call trace: while on, every call that changes state or asks for errors
// appends one line ("Listener3f POSITION", "Sourcef 3 GAIN 0.5", "GetError",
// "SourcePlay 3", ...).
void AudioFake_SetTrace(bool on);
std::string AudioFake_Trace();

// Scripted capture devices: the name appears in the capture device list and,
// once started, delivers the frames (16-bit mono) at its frequency as the
// engine clock runs.
void AudioFake_AddCaptureDevice(const std::string& name, std::vector<int16_t> frames);
