// The sound start-up, the per-frame sound tick and the shutdown, which drive
// the legacy sound hardware and the new audio system (Audio_Main) together,
// and the legacy hardware object over the Platform/Audio layer. The legacy
// sound table, its handles, front end and music player come with the legacy
// sound module; until then their steps here have nothing to do.
//
// Thread: main thread.
#pragma once

#include <cstdint>

#include "Files/Sound/Audio_Main.h"

class SoundHardware {
  public:
    // Opens the default output device and makes its context current. Without
    // a device it says so once on standard error and audio stays off for the
    // run, as under -noaudio.
    void Init();
    // Ends the new system and closes the device; nothing unless initialised.
    void Quit();
    // The legacy hardware's per-frame step.
    void Tick();

    float masterVolume = 1.0f;
    bool initialised = false;
    char musicFile[256] = {};
};

// Reads and logs the library's and freealut's pending errors.
void SoundHardware_CheckErrors();

// Start-up: the hardware, then the new system (true; a missing device only
// turns audio off).
bool Audio_Startup();
// Once per frame before the game step: nothing under -noaudio.
void SoundTick();
// End of the run: the hardware's Quit. True.
bool Audio_Shutdown();
// The same step under the name the end-of-run code calls.
void SoundHardware_Quit();
// The global hardware object; null before the first start-up.
SoundHardware* Sound_Hardware();

// Legacy sound table steps (the table is empty until the legacy module).
void SoundFrontEnd_Init();
bool Sound_Prepare();
void Sound_FreeAll();
// The sound built-ins' registration, one table in a fixed order (callable
// ids follow it): the audio_* names, then the legacy sound_* names
// (Function_Sound_RegisterLegacy), then the cd_* names and MCI_command
// (Function_Sound_RegisterMusic).
void Function_Sound_Register();
void Function_Sound_RegisterLegacy();
void Function_Sound_RegisterMusic();
