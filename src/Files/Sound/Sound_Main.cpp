#include "Files/Sound/Sound_Main.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Files/Sound/Audio_Internal.h"
#include "Platform/Audio/Audio.h"

namespace {
std::unique_ptr<SoundHardware> g_hardware;

// A run that ends the process without the end-of-run step (-headless exits
// after the first room) still closes the device, so the library does not
// complain of an open device at exit.
void CloseAtExit() { Audio_Shutdown(); }
}  // namespace

void SoundHardware_CheckErrors() {
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR) Audio_DebugPrintf("AL Error : %08x(%d)\n", e, e);
    if (const int32_t e = qalutGetError(); e != QALUT_ERROR_NO_ERROR)
        Audio_DebugPrintf("ALUT Error : %s\n", qalutGetErrorString(e));
}

void SoundHardware::Init() {
    if (Audio_IsOff()) return;
    initialised = true;
    musicFile[0] = 0;
    if (!qalutInit()) {
        const int32_t e = qalutGetError();
        std::fprintf(stderr, "No audio output device could be opened (%s); running without audio\n",
                     qalutGetErrorString(e));
        Audio_State().deviceOff = true;
        initialised = false;
        return;
    }
    static const bool registered = std::atexit(CloseAtExit) == 0;
    (void)registered;
    SoundHardware_CheckErrors();
}

void SoundHardware::Quit() {
    if (!initialised) return;
    Audio_Quit();
    qalutExit();
    initialised = false;
}

void SoundHardware::Tick() {
    if (Audio_IsOff()) return;
    Audio_CheckALError("SoundHardware::Tick");
}

SoundHardware* Sound_Hardware() { return g_hardware.get(); }

bool Audio_Startup() {
    // A device missing at an earlier start-up may be present now.
    Audio_State().deviceOff = false;
    if (!g_hardware) g_hardware = std::make_unique<SoundHardware>();
    g_hardware->masterVolume = 1.0f;
    g_hardware->Init();
    Audio_Init(g_hardware.get());
    return true;
}

void SoundTick() {
    if (Audio_IsOff()) return;
    if (g_hardware) g_hardware->Tick();
    Audio_Tick();
}

bool Audio_Shutdown() {
    if (g_hardware) g_hardware->Quit();
    return true;
}

void SoundHardware_Quit() { Audio_Shutdown(); }

void SoundFrontEnd_Init() {}
bool Sound_Prepare() { return true; }
void Sound_FreeAll() {}
