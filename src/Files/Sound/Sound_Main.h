// The sound start-up, the per-frame sound tick and the shutdown, which drive
// the legacy sound hardware and the new audio system (Audio_Main) together,
// the legacy hardware object over the Platform/Audio layer, the handle table
// and the front end the legacy built-ins call, and the legacy sound table
// (games with the new-audio switch clear) with its CSound records.
//
// Thread: main thread.
#pragma once

#include <cstdint>

#include "Files/Sound/Audio_Main.h"

struct HardwareSound;

// The legacy sound hardware: each loaded sound is one buffer shared by four
// sources used in turn, with a timed volume fade applied by the tick.
class SoundHardware {
  public:
    // Opens the default output device and makes its context current. Without
    // a device it says so once on standard error and audio stays off for the
    // run, as under -noaudio.
    void Init();
    // Ends the new system and closes the device; nothing unless initialised.
    void Quit();
    // The legacy hardware's per-frame step: fades of the hardware sounds and
    // of the music.
    void Tick();

    // Decodes a WAV or AU file image into a new hardware sound (its buffer
    // and four sources); null, after a logged error, when it cannot.
    HardwareSound* Load(const void* image, int32_t length);
    void Play(HardwareSound* sound, bool loop);
    void Stop(HardwareSound* sound);
    bool Playing(HardwareSound* sound);
    // Fades target (a hardware sound, or kMusicMarker for the music) to
    // volume over time milliseconds, in whole ticks of the current room's
    // speed; even a time of 0 takes one tick.
    void SetVolume(HardwareSound* target, float volume, int32_t time);
    void SetMasterVolume(float volume);
    void PlayMP3(const char* fileName, bool loop);
    // As PlayMP3, from the ".mp3" file of the same name (theme.mid and
    // theme.midi both play theme.mp3).
    void PlayMIDI(const char* fileName, bool loop);
    void StopMusic();
    bool PlayingMP3();

    float masterVolume = 1.0f;
    bool initialised = false;
    char musicFile[256] = {};
};

// Stands for "the music" where SetVolume takes a hardware sound.
inline HardwareSound* const kMusicMarker = reinterpret_cast<HardwareSound*>(uintptr_t{1});

struct HardwareSound {
    uint32_t buffer = 0;
    uint32_t sources[4] = {};
    int32_t nextSource = 0;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int32_t gainStepsLeft = 0;
};

// Reads and logs the library's and freealut's pending errors.
void SoundHardware_CheckErrors();

// Start-up: the hardware, then the new system (true; a missing device only
// turns audio off).
bool Audio_Startup();
// Once per frame before the game step: nothing under -noaudio.
void SoundTick();
// End of the run: the hardware's Quit, and the new system's records dropped
// whether or not the device was started. True.
bool Audio_Shutdown();
// The same step under the name the end-of-run code calls.
void SoundHardware_Quit();
// The global hardware object; null before the first start-up.
SoundHardware* Sound_Hardware();

// The music player's calls (MP3_Play and the rest) are declared with the
// music module's section at the end of this header.

// ---------------------------------------------------------------- handles and front end
// A platform sound handle is an index into the handle table.
struct SoundHandleEntry {
    bool inUse = false;
    int32_t kind = 0;                     // the legacy kind; 3 is kept as 1 (music)
    HardwareSound* hardware = nullptr;   // null for music and when decoding failed
};
class CStream;
struct AssetBlock;
struct AssetChunk;

// The handle table (read-only view for tests and the debugger).
int32_t Sound_HandleCount();
const SoundHandleEntry* Sound_Handle(int32_t handle);
int32_t Sound_AllocHandle(int32_t kind);
// record: an AUDO record (32-bit length, then the file image), or null.
int32_t Sound_CreateFromMemory(const uint8_t* record, int32_t kind);
int32_t Sound_CreateFromStream(CStream* stream, int32_t kind);
// Gives a handle back: its hardware sound's sources and buffer are deleted
// and the entry can be handed out again. Nothing for a handle outside the
// table or not in use.
void Sound_ReleaseHandle(int32_t handle);

// Names ending in ".mp3", ".mid" or ".midi" (lower case) go to the music
// player; everything else to the hardware sound of the handle. Nothing (or
// false) under -noaudio and for a handle outside the table.
void Sound_Play(const char* fileName, int32_t handle, bool loop);
void Sound_Stop(const char* fileName, int32_t handle);
bool Sound_IsPlaying(const char* fileName, int32_t handle);
void Sound_StopAll();
void Sound_SetVolume(int32_t handle, double volume, int32_t time);
void Sound_SetGlobalVolume(float volume);

// ---------------------------------------------------------------- the legacy sound table
// One sound of the legacy table; owned by the table.
class CSound {
  public:
    CSound();
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void Clear();
    // entry: offset of a 36-byte SOND entry that lies inside the block, whose
    // text offsets hold (Sound_Init checks both first).
    bool LoadFromChunk(const AssetBlock& block, uint32_t entry);
    // False when the path names no file (the sound stays cleared).
    bool LoadFromFile(const char* fileName, int32_t kind, bool preload);
    int32_t Load();
    int32_t GetSoundHandle();
    void Unload();
    void Preload();

    int32_t kind = -1;
    char* extension = nullptr;
    char* fileName = nullptr;
    CStream* stream = nullptr;
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t handle = -1;
    const uint8_t* data = nullptr;  // the AUDO record in the asset block; not owned
    int32_t audoIndex = -1;
};

// Empties the table (before the chunks are read).
void Sound_Clear();
// The SOND and AUDO loaders with the new-audio switch clear. False, after a
// message naming the chunk and the index, for a damaged chunk.
bool Sound_Init(const AssetChunk& chunk);
bool Wave_Init(const AssetChunk& chunk);
void SoundFrontEnd_Init();
// Loads every sound whose preload flag is set (after Audio_Startup).
bool Sound_Prepare();
void Sound_FreeAll();

int32_t Sound_Count();
bool Sound_Exists(int32_t index);
CSound* Sound_Get(int32_t index);
// "<undefined>" for an index out of range or an empty slot.
const char* Sound_GetName(int32_t index);
int32_t Sound_Find(const char* name);
// The new slot's index; -1 when the file does not exist (the slot stays,
// counted but empty).
int32_t Sound_Add(const char* fileName, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);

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
