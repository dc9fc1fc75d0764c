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

// ---------------------------------------------------------------------------
// MCI music and CD audio (Sound_MCI.cpp), over the Platform/Music layer.
//
// The music player plays one file at a time under the alias MediaFile<n>.
// Command failures are logged on the debug console and the sequence goes on.
// Names too long for the player (a file name over kMusicNameMax characters,
// a path over kMusicPathMax) are refused with a logged error, never cut.

constexpr int kMusicNameMax = 255;
constexpr int kMusicPathMax = 1023;
constexpr int kMCICommandMax = 1023;  // MCI_command text
constexpr int kMCIReplyMax = 255;     // MCI_command reply

// Opens the file (a name beginning with '\' or '/' as it is, else in the game
// folder), plays it, looping when asked, at musicVolume (the sound hardware's
// music volume, 1.0 at start).
void MP3_Play(const char* fileName, bool loop, float musicVolume = 1.0f);
// Seeks to the start, stops and closes the open music (also one that reached
// its end); nothing when none is open.
void MP3_Stop();
// Playing or paused (case ignored in the device's reply).
bool MP3_IsActive();
// Playing only.
bool MP3_IsPlaying();
// volume x 1000, truncated, as the device volume; nothing when no music.
void MP3_SetVolume(float volume);
void MP3_Tick();
// The alias number of the open music; 0 when none.
int32_t MP3_AliasNumber();
// Start and end of the library's process-wide state around the hardware.
void SoundPlatform_Init();
void SoundPlatform_Quit();

// The CD player. Absent disc: queries give 0 or false, commands do nothing.
void CDAudio_Init();
bool CDAudio_IsPresent();
int32_t CDAudio_GetTrackCount();
bool CDAudio_IsPlaying();
bool CDAudio_IsPaused();
int32_t CDAudio_GetTrack();
int32_t CDAudio_GetTrackPosition();
int32_t CDAudio_GetLength();
int32_t CDAudio_GetTrackLength(int32_t track);
int32_t CDAudio_GetPosition();
void CDAudio_Play(int32_t first, int32_t last);
void CDAudio_Stop();
void CDAudio_Pause();
void CDAudio_Resume();
void CDAudio_SetPosition(int32_t milliseconds);
void CDAudio_SetTrackPosition(int32_t milliseconds);
void CDAudio_OpenDoor();
void CDAudio_CloseDoor();
