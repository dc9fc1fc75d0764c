/*
 * Plays the game's sounds and music through OpenAL-style buffers and sources for samples, and
 * through the MP3_* functions for music. Sounds live in a table of CSound objects; each loads its
 * audio into an entry of a separate handle table, which owns the hardware record. For packed
 * sounds Sound_Init must come first, then Wave_Init, which attaches the audio data, then
 * Sound_Prepare, which loads those marked for preloading. The front end picks music by the ending
 * of the file name and otherwise goes by handle. SoundTick moves volume fades forward, so a volume
 * change takes effect there.
 */
#include "Files/Sound/Sound_Main.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Error.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Audio/SoundImage.h"
#include "Platform/MemoryManager.h"

namespace {
// Created by the first Audio_Startup and reused by later ones. Shutting down ends the device but
// keeps this object, so a non-null pointer does not mean that a device is open.
std::unique_ptr<SoundHardware> g_hardware;

// The handle table: entries are handed out by Sound_AllocHandle and given
// back by Sound_ReleaseHandle.
std::vector<SoundHandleEntry> g_handles;

// Music state. The current music name is a copy, so a CSound deleted while
// its music plays leaves nothing dangling.
std::string g_currentMusic;
// Kept beside the name because an empty name could otherwise match a sound that has no file name.
bool g_hasCurrentMusic = false;
// The music fade adds the step to the volume once per tick until no steps are left. These values
// belong to the player and not to a file, so the volume carries over to the next track.
float g_musicVolume = 1.0f;
float g_musicStep = 0.0f;
int32_t g_musicStepsLeft = 0;

// The legacy sound table: objects and names kept in step, one slot per index.
std::vector<CSound*> g_sounds;
// Each name is a new[] copy owned by this table. Only ResizeTable may change the size, so that
// both vectors keep the same length and one index fits both.
std::vector<char*> g_soundNames;

char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Owned texts from File_GetName and File_GetExtension (memory-manager blocks)
// become the CSound's own new[] copies.
char* TakeText(char* managed) {
    // Null becomes an empty text, so the result is never null. The managed block is freed after
    // the copy and must not be used by the caller again.
    char* copy = CopyText(managed != nullptr ? managed : "");
    MEM_FREE(managed);
    return copy;
}

// Case matters: "a.MP3" does not end with ".mp3". The length test comes first so that the
// comparison cannot start before the text.
bool EndsWith(const char* text, const char* ending) {
    const size_t n = std::strlen(text), m = std::strlen(ending);
    return n >= m && std::memcmp(text + n - m, ending, m) == 0;
}


// The result points into the vector and must not be kept over Sound_AllocHandle, which may grow
// the table and move its entries.
SoundHandleEntry* Entry(int32_t handle) {
    return handle >= 0 && handle < static_cast<int32_t>(g_handles.size()) ? &g_handles[size_t(handle)] : nullptr;
}

// Deletes a hardware sound's sources and buffer (while a context exists to
// own them) and the record.
void FreeHardware(HardwareSound* sound) {
    if (sound == nullptr) return;
    // The sources go before the buffer, because OpenAL refuses to delete a buffer that is still
    // attached to a source. The closing qalGetError clears whatever error this left, so that it is
    // not reported against a later call.
    if (qalcHasContext()) {
        for (uint32_t source : sound->sources) {
            if (source == 0) continue;
            qalSourceStop(source);
            qalDeleteSources(1, &source);
        }
        if (sound->buffer != 0) qalDeleteBuffers(1, &sound->buffer);
        qalGetError();
    }
    delete sound;
}

// Empties the handle table; every CSound's handle becomes -1 so the next use
// loads it again on the new device.
void FreeHandleTable() {
    // Resetting the CSound handles matters as much as freeing the entries: an old number would
    // soon name a slot given to another sound, and releasing it would cut that one off.
    for (SoundHandleEntry& e : g_handles) FreeHardware(e.hardware);
    g_handles.clear();
    for (CSound* s : g_sounds)
        if (s != nullptr) s->handle = -1;
}

// The speed is used as a divisor for fades, so a missing room or a speed of 0 or less falls back
// to 30.
int32_t RoomSpeed() {
    const CRoom* room = Room_Current();
    const int32_t speed = room != nullptr ? room->m_speed : 30;
    return speed > 0 ? speed : 30;
}

// A run that ends the process without the end-of-run step (-headless exits
// after the first room) still closes the device, so the library does not
// complain of an open device at exit.
void CloseAtExit() { Audio_Shutdown(); }
}  // namespace

void SoundHardware_CheckErrors() {
    // Reading an error also clears it, so calling this after each step ties a message to the step
    // that caused it.
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR) Audio_DebugPrintf("AL Error : %08x(%d)\n", e, e);
    if (const int32_t e = qalutGetError(); e != QALUT_ERROR_NO_ERROR)
        Audio_DebugPrintf("ALUT Error : %s\n", qalutGetErrorString(e));
}

void SoundHardware::Init() {
    if (Audio_IsOff()) return;
    SoundPlatform_Init();
    initialised = true;
    musicFile[0] = 0;
    if (!qalutInit()) {
        const int32_t e = qalutGetError();
        std::fprintf(stderr, "No audio output device could be opened (%s); running without audio\n",
                     qalutGetErrorString(e));
        // A missing device does not end the game: it is marked as off, and with initialised false
        // again a later Quit has nothing to undo.
        Audio_State().deviceOff = true;
        initialised = false;
        return;
    }
    // The static makes the registration happen once, however often the audio is started again.
    static const bool registered = std::atexit(CloseAtExit) == 0;
    (void)registered;
    SoundHardware_CheckErrors();
}

void SoundHardware::Quit() {
    // Makes a second call do nothing, which matters because CloseAtExit may run after a normal
    // shutdown.
    if (!initialised) return;
    Audio_Quit();
    // The sources and buffers go while their context still exists.
    FreeHandleTable();
    qalutExit();
    SoundPlatform_Quit();
    initialised = false;
}

void SoundHardware::Tick() {
    if (Audio_IsOff()) return;
    Audio_CheckALError("SoundHardware::Tick");
    MP3_Tick();
    for (SoundHandleEntry& e : g_handles) {
        HardwareSound* h = e.hardware;
        if (!e.inUse || h == nullptr || h->gainStepsLeft <= 0) continue;
        // Rounding or a target outside the range could carry the gain past its limits, so it is
        // held between 0 and 1 after each step.
        h->gain += h->gainStep;
        if (h->gain < 0.0f) h->gain = 0.0f;
        if (h->gain > 1.0f) h->gain = 1.0f;
        --h->gainStepsLeft;
        for (uint32_t source : h->sources) {
            int32_t state = 0;
            qalGetSourcei(source, QAL_SOURCE_STATE, &state);
            SoundHardware_CheckErrors();
            // Sources that are not playing are skipped; Play sets the current gain itself when it
            // starts one.
            if (state != QAL_PLAYING) continue;
            qalSourcef(source, QAL_GAIN, h->gain * masterVolume);
            SoundHardware_CheckErrors();
        }
    }
    if (g_musicStepsLeft > 0) {
        // The music fade runs even when no track is open: g_musicVolume still moves, and
        // MP3_SetVolume returns without sending anything.
        --g_musicStepsLeft;
        g_musicVolume += g_musicStep;
        MP3_SetVolume(g_musicVolume);
    }
}

HardwareSound* SoundHardware::Load(const void* image, int32_t length) {
    if (Audio_IsOff() || image == nullptr || length <= 0) return nullptr;
    char why[192];
    // The image is checked before the decoder sees it; a refused one costs nothing but a line in
    // the log.
    if (!SoundImage_Check(image, length, why, sizeof why)) {
        Audio_DebugPrintf("ALUT error on load: sound refused: %s\n", why);
        return nullptr;
    }
    // The decoder and the audio library keep separate error states, so both are asked, and a
    // buffer that was made in spite of an error is deleted before returning.
    const uint32_t buffer = qalutCreateBufferFromFileImage(image, length);
    if (const int32_t e = qalutGetError(); e != QALUT_ERROR_NO_ERROR) {
        Audio_DebugPrintf("ALUT error on load %08x(%d) : %s\n", e, e, qalutGetErrorString(e));
        if (buffer != 0) qalDeleteBuffers(1, &buffer);
        return nullptr;
    }
    if (const int32_t e = qalGetError(); e != QAL_NO_ERROR || buffer == 0) {
        Audio_DebugPrintf("AL error on load %08x(%d)\n", e, e);
        if (buffer != 0) qalDeleteBuffers(1, &buffer);
        return nullptr;
    }
    auto* sound = new HardwareSound();
    sound->buffer = buffer;
    // Four sources share the one buffer, so the same sound can overlap itself up to four times.
    // The record belongs to the handle entry that receives it and is freed by FreeHardware.
    qalGenSources(4, sound->sources);
    SoundHardware_CheckErrors();
    for (uint32_t source : sound->sources) {
        qalSourcei(source, QAL_BUFFER, static_cast<int32_t>(buffer));
        SoundHardware_CheckErrors();
    }
    return sound;
}

void SoundHardware::Play(HardwareSound* sound, bool loop) {
    if (Audio_IsOff() || sound == nullptr || sound == kMusicMarker) return;
    const uint32_t source = sound->sources[sound->nextSource];
    // The mask makes the index run 0, 1, 2, 3, 0, so a fifth play takes the source of the first
    // again, even if that is still sounding.
    sound->nextSource = (sound->nextSource + 1) & 3;
    qalSourcef(source, QAL_GAIN, sound->gain * masterVolume);
    SoundHardware_CheckErrors();
    qalSourcei(source, QAL_LOOPING, loop ? QAL_TRUE : QAL_FALSE);
    SoundHardware_CheckErrors();
    qalSourcePlay(source);
    SoundHardware_CheckErrors();
}

void SoundHardware::Stop(HardwareSound* sound) {
    if (Audio_IsOff() || sound == nullptr || sound == kMusicMarker) return;
    for (uint32_t source : sound->sources) {
        qalSourceStop(source);
        SoundHardware_CheckErrors();
    }
}

bool SoundHardware::Playing(HardwareSound* sound) {
    if (Audio_IsOff() || sound == nullptr || sound == kMusicMarker) return false;
    for (uint32_t source : sound->sources) {
        int32_t state = 0;
        qalGetSourcei(source, QAL_SOURCE_STATE, &state);
        if (state == QAL_PLAYING) return true;
    }
    return false;
}

void SoundHardware::SetVolume(HardwareSound* target, float volume, int32_t time) {
    if (Audio_IsOff() || target == nullptr) return;
    // At room speed 30 a tick counts as 1000 / 30 = 33 ms, so a time of 1000 gives 30 steps, and
    // going from 1.0 to 0.25 moves by -0.025 a tick. Both lower limits of 1 prevent a division by
    // zero, for speeds above 1000 and for a time of 0. The gain itself is not changed here; a time
    // of 0 is reached at the next Tick.
    const int32_t tickMs = std::max(1, 1000 / RoomSpeed());
    const int32_t steps = std::max(1, time / tickMs);
    // The marker stands for the music player and is no real record, so it has to be handled before
    // target is read through.
    if (target == kMusicMarker) {
        g_musicStep = (volume - g_musicVolume) / static_cast<float>(steps);
        g_musicStepsLeft = steps;
        return;
    }
    target->gainStep = (volume - target->gain) / static_cast<float>(steps);
    target->gainStepsLeft = steps;
}

// Only stored here: a sample picks it up at its next Play or fade step, and the music volume does
// not use it.
void SoundHardware::SetMasterVolume(float volume) { masterVolume = volume; }

void SoundHardware::PlayMP3(const char* fileName, bool loop) {
    if (Audio_IsOff() || fileName == nullptr) return;
    // The name is refused before the current music is stopped, so a bad request leaves that
    // playing.
    if (std::strlen(fileName) >= sizeof musicFile) {
        Audio_DebugPrintf("music file name too long (%zu characters, at most %zu): not played\n",
                          std::strlen(fileName), sizeof musicFile - 1);
        return;
    }
    // A non-empty musicFile means that a track was started. It has to be stopped first, because
    // MP3_Play moves on to a new alias without closing the old one.
    if (musicFile[0] != 0) StopMusic();
    std::strcpy(musicFile, fileName);
    MP3_Play(musicFile, loop, g_musicVolume);
}

void SoundHardware::PlayMIDI(const char* fileName, bool loop) {
    if (Audio_IsOff() || fileName == nullptr) return;
    // The whole ".mid" or ".midi" ending becomes ".mp3".
    std::string name = fileName;
    // "song.midi" is cut at the last dot and becomes "song.mp3". A name without a dot just gets
    // the ending added.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    name += ".mp3";
    if (name.size() >= sizeof musicFile) {
        Audio_DebugPrintf("music file name too long (%zu characters, at most %zu): not played\n", name.size(),
                          sizeof musicFile - 1);
        return;
    }
    if (musicFile[0] != 0) StopMusic();
    std::strcpy(musicFile, name.c_str());
    MP3_Play(musicFile, loop, g_musicVolume);
}

void SoundHardware::StopMusic() {
    if (Audio_IsOff()) return;
    musicFile[0] = 0;
    MP3_Stop();
}

bool SoundHardware::PlayingMP3() {
    if (Audio_IsOff()) return false;
    return MP3_IsPlaying();
}

SoundHardware* Sound_Hardware() { return g_hardware.get(); }

bool Audio_Startup() {
    // A device missing at an earlier start-up may be present now.
    Audio_State().deviceOff = false;
    // The object is made once and kept, then started again on each call. The result is true even
    // without a device, since the game can run silently.
    if (!g_hardware) g_hardware = std::make_unique<SoundHardware>();
    g_hardware->masterVolume = 1.0f;
    g_hardware->Init();
    FreeHandleTable();
    g_hasCurrentMusic = false;
    g_musicVolume = 1.0f;
    g_musicStepsLeft = 0;
    Audio_Init(g_hardware.get());
    return true;
}

void SoundTick() {
    ProfilerSite site(PROFILE_PHASE, 17);
    if (Audio_IsOff()) return;
    // The fades move before the newer audio layer gets its tick.
    if (g_hardware) g_hardware->Tick();
    Audio_Tick();
}

bool Audio_Shutdown() {
    if (g_hardware) g_hardware->Quit();
    // Without a started device (a load that failed before the sounds were
    // prepared) the hardware quit above ends nothing; the records the sound
    // loaders made are dropped all the same.
    Audio_Quit();
    return true;
}

void SoundHardware_Quit() { Audio_Shutdown(); }

// ---------------------------------------------------------------- handles

int32_t Sound_HandleCount() { return static_cast<int32_t>(g_handles.size()); }
const SoundHandleEntry* Sound_Handle(int32_t handle) { return Entry(handle); }

int32_t Sound_AllocHandle(int32_t kind) {
    // The lowest free slot is reused before the table grows: with 0 and 2 in use, the next handle
    // is 1. Kind 3 is stored as 1, the kind that Sound_SetVolume treats as music.
    size_t index = 0;
    while (index < g_handles.size() && g_handles[index].inUse) ++index;
    if (index == g_handles.size()) g_handles.emplace_back();
    SoundHandleEntry& e = g_handles[index];
    e.inUse = true;
    e.kind = kind == 3 ? 1 : kind;
    e.hardware = nullptr;
    return static_cast<int32_t>(index);
}

int32_t Sound_CreateFromMemory(const uint8_t* record, int32_t kind) {
    const int32_t handle = Sound_AllocHandle(kind);
    SoundHandleEntry& e = g_handles[size_t(handle)];
    if (e.kind != 1 && record != nullptr && g_hardware) {
        // The record starts with a 4-byte length followed by the sound image. memcpy is used
        // because the record need not lie on a 4-byte boundary.
        uint32_t length;
        std::memcpy(&length, record, 4);
        if (length <= INT32_MAX) e.hardware = g_hardware->Load(record + 4, static_cast<int32_t>(length));
    }
    // The handle is valid even if nothing was loaded. Its hardware is then null, which Play, Stop
    // and Playing accept and ignore.
    return handle;
}

int32_t Sound_CreateFromStream(CStream* stream, int32_t kind) {
    const int32_t handle = Sound_AllocHandle(kind);
    SoundHandleEntry& e = g_handles[size_t(handle)];
    // A stream holds the bare image without a length in front, so its own size is used.
    if (e.kind != 1 && stream != nullptr && g_hardware && stream->GetSize() > 0 && stream->GetSize() <= INT32_MAX)
        e.hardware = g_hardware->Load(stream->GetData(), static_cast<int32_t>(stream->GetSize()));
    return handle;
}

void Sound_ReleaseHandle(int32_t handle) {
    SoundHandleEntry* e = Entry(handle);
    if (e == nullptr || !e->inUse) return;
    // The slot is reset but the table does not shrink, so the numbers of other handles stay valid.
    FreeHardware(e->hardware);
    *e = SoundHandleEntry{};
}

// ---------------------------------------------------------------- front end

void Sound_Play(const char* fileName, int32_t handle, bool loop) {
    if (Audio_IsOff() || !g_hardware) return;
    const char* name = fileName != nullptr ? fileName : "";
    // For music the handle is ignored. The name is remembered as the caller gave it, so a ".mid"
    // sound is later found under that name although an ".mp3" file plays.
    if (EndsWith(name, ".mp3")) {
        g_currentMusic = name;
        g_hasCurrentMusic = true;
        g_hardware->PlayMP3(name, loop);
    } else if (EndsWith(name, ".mid") || EndsWith(name, ".midi")) {
        g_currentMusic = name;
        g_hasCurrentMusic = true;
        g_hardware->PlayMIDI(name, loop);
    } else if (SoundHandleEntry* e = Entry(handle); e != nullptr) {
        g_hardware->Play(e->hardware, loop);
    }
}

void Sound_Stop(const char* fileName, int32_t handle) {
    if (Audio_IsOff() || !g_hardware) return;
    const char* name = fileName != nullptr ? fileName : "";
    // The music name is compared first, so a sound that plays as music is stopped through the
    // player and not through its handle.
    if (g_hasCurrentMusic && g_currentMusic == name) {
        g_hardware->StopMusic();
        g_hasCurrentMusic = false;
        g_currentMusic.clear();
    } else if (SoundHandleEntry* e = Entry(handle); e != nullptr) {
        g_hardware->Stop(e->hardware);
    }
}

bool Sound_IsPlaying(const char* fileName, int32_t handle) {
    if (Audio_IsOff() || !g_hardware) return false;
    const char* name = fileName != nullptr ? fileName : "";
    if (g_hasCurrentMusic && g_currentMusic == name) return g_hardware->PlayingMP3();
    SoundHandleEntry* e = Entry(handle);
    return e != nullptr && g_hardware->Playing(e->hardware);
}

void Sound_StopAll() {
    if (Audio_IsOff() || !g_hardware) return;
    for (SoundHandleEntry& e : g_handles) g_hardware->Stop(e.hardware);
    g_hardware->StopMusic();
}

void Sound_SetVolume(int32_t handle, double volume, int32_t time) {
    SoundHandleEntry* e = Entry(handle);
    if (e == nullptr || !g_hardware) return;
    // Kind 1 has no hardware record, so its volume goes to the music player and affects whatever
    // track is playing.
    g_hardware->SetVolume(e->kind == 1 ? kMusicMarker : e->hardware, static_cast<float>(volume), time);
}

void Sound_SetGlobalVolume(float volume) {
    if (g_hardware) g_hardware->SetMasterVolume(volume);
}

// ---------------------------------------------------------------- CSound

CSound::CSound() { Clear(); }
CSound::~CSound() { Clear(); }

// Runs from the constructor too, so the owned pointers and the handle need their initial values
// before the constructor's body. The data pointer is left alone, as it is not owned.
void CSound::Clear() {
    kind = -1;
    delete[] extension;
    extension = nullptr;
    delete[] fileName;
    fileName = nullptr;
    volume = 1.0;
    effects = 0;
    pan = 0.0;
    preload = true;
    delete stream;
    stream = nullptr;
    Unload();
}

bool CSound::LoadFromChunk(const AssetBlock& block, uint32_t entry) {
    Clear();
    // The locals receive raw words from the block and are converted below. The word at the start
    // of the entry, the name, is read by Sound_Init. No audio is loaded here: audoIndex is kept
    // for Wave_Init to resolve.
    uint32_t extensionText = 0, fileText = 0, effectFlags = 0, preloadWord = 0;
    float volumeValue = 1.0f, panValue = 0.0f;
    block.S32(entry + 4, &kind);
    block.U32(entry + 8, &extensionText);
    block.U32(entry + 12, &fileText);
    block.U32(entry + 16, &effectFlags);
    block.F32(entry + 20, &volumeValue);
    block.F32(entry + 24, &panValue);
    block.U32(entry + 28, &preloadWord);
    block.S32(entry + 32, &audoIndex);
    extension = CopyText(extensionText != 0 ? block.String(extensionText) : nullptr);
    fileName = CopyText(fileText != 0 ? block.String(fileText) : nullptr);
    effects = static_cast<int32_t>(effectFlags);
    volume = volumeValue;
    pan = panValue;
    preload = preloadWord != 0;
    return true;
}

bool CSound::LoadFromFile(const char* path, int32_t soundKind, bool preloadFlag) {
    Clear();
    if (path == nullptr || !File_Exists(path)) return false;
    extension = TakeText(File_GetExtension(path));
    fileName = TakeText(File_GetName(path));
    // The file stays in memory with the sound, so Load can run again after an Unload or a restart
    // of the device. The result tells whether the file was there, not whether its audio could be
    // decoded.
    stream = new CStream();
    stream->LoadFile(path, 0);
    kind = soundKind;
    preload = preloadFlag;
    if (preload) Load();
    return true;
}

int32_t CSound::Load() {
    // A reload gives the earlier handle back first, so its sources are not lost.
    Unload();
    // Compressed music needs a handle but no hardware record, as it is played by file name. Kind 0
    // is left out of this and goes on to be loaded as a sample.
    if (kind != 0 && extension != nullptr && std::strncmp(extension, ".mp3", 4) == 0) {
        handle = Sound_CreateFromMemory(nullptr, kind);
        return handle;
    }
    if (kind >= 0 && kind != 3) {
        // With neither packed data nor a stream the handle stays -1, so GetSoundHandle will try
        // again at its next call. If both are present the packed data wins.
        if (stream == nullptr && data == nullptr) return handle;
        handle = data != nullptr ? Sound_CreateFromMemory(data, kind) : Sound_CreateFromStream(stream, kind);
    } else if (kind == 3) {
        handle = Sound_CreateFromMemory(nullptr, 3);
    }
    // The new record has to be told the sound's own volume; it arrives as a fade of one step at
    // the next tick.
    if (handle >= 0) Sound_SetVolume(handle, volume, 0);
    return handle;
}

int32_t CSound::GetSoundHandle() {
    // Sounds not marked for preloading are loaded here, at first use.
    if (handle < 0) Load();
    return handle;
}

void CSound::Unload() {
    if (handle >= 0) Sound_ReleaseHandle(handle);
    handle = -1;
}

void CSound::Preload() {
    if (preload) Load();
}

// ---------------------------------------------------------------- the table

namespace {
void ResizeTable(size_t count) {
    // Surplus objects are deleted before the vectors shrink, and their destructors release their
    // handles. New slots start as null, which the rest of the code reads as an empty place.
    for (size_t i = count; i < g_sounds.size(); ++i) {
        delete g_sounds[i];
        delete[] g_soundNames[i];
    }
    g_sounds.resize(count, nullptr);
    g_soundNames.resize(count, nullptr);
}

}  // namespace

void Sound_Clear() { ResizeTable(0); }

bool Sound_Init(const AssetChunk& chunk) {
    Audio_DebugPrintf("Sound_Init()\n");
    const AssetBlock& b = *chunk.block;
    // Every entry is checked before the table changes, so a damaged chunk
    // leaves it as it was.
    if (!Audio_CheckSondChunk(chunk)) return false;
    uint32_t count = 0;
    chunk.OffsetList(&count);
    // Shrinking to 0 first frees the old sounds in the slots that the new table will use as well.
    ResizeTable(0);
    ResizeTable(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        // The offsets follow a 4-byte count, so entry 2 is read at 4 + 4 * 2 = 12. A zero offset
        // leaves the slot empty but keeps the indices of later sounds.
        chunk.U32(4 + 4 * i, &at);
        if (at == 0) continue;
        auto* sound = new CSound();
        sound->LoadFromChunk(b, at);
        g_sounds[i] = sound;
        uint32_t nameText = 0;
        b.U32(at, &nameText);
        g_soundNames[i] = CopyText(nameText != 0 ? b.String(nameText) : nullptr);
    }
    return true;
}

bool Wave_Init(const AssetChunk& chunk) {
    Audio_DebugPrintf("Wave_Init()\n");
    const AssetBlock& b = *chunk.block;
    if (!Audio_CheckAudoChunk(chunk)) return false;
    uint32_t count = 0;
    chunk.OffsetList(&count);
    for (CSound* sound : g_sounds) {
        if (sound == nullptr) continue;
        uint32_t at = 0;
        // An index outside the list leaves the offset at 0, and the sound then gets no data.
        if (sound->audoIndex >= 0 && uint32_t(sound->audoIndex) < count) chunk.U32(4 + 4 * uint32_t(sound->audoIndex), &at);
        // Points into the asset block without a copy, so the block has to stay in memory as long
        // as the sound may be loaded.
        sound->data = at != 0 ? b.base + at : nullptr;
    }
    return true;
}

void SoundFrontEnd_Init() {}

bool Sound_Prepare() {
    for (CSound* sound : g_sounds)
        if (sound != nullptr && sound->preload) sound->Load();
    return true;
}

void Sound_FreeAll() {
    for (CSound*& sound : g_sounds) {
        // Each slot is nulled after the delete, so that ResizeTable does not delete the object
        // again while it frees the names.
        delete sound;
        sound = nullptr;
    }
    ResizeTable(0);
}

int32_t Sound_Count() { return static_cast<int32_t>(g_sounds.size()); }

CSound* Sound_Get(int32_t index) {
    return index >= 0 && index < Sound_Count() ? g_sounds[size_t(index)] : nullptr;
}

bool Sound_Exists(int32_t index) { return Sound_Get(index) != nullptr; }

const char* Sound_GetName(int32_t index) {
    if (Sound_Get(index) == nullptr || g_soundNames[size_t(index)] == nullptr) return "<undefined>";
    return g_soundNames[size_t(index)];
}

// Returns the lowest matching index. Empty slots are skipped even if a name is still stored for
// them, as after a failed Sound_Add.
int32_t Sound_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_sounds.size(); ++i)
        if (g_sounds[i] != nullptr && g_soundNames[i] != nullptr && std::strcmp(g_soundNames[i], name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t Sound_Add(const char* fileName, int32_t kind, bool preload) {
    const size_t index = g_sounds.size();
    ResizeTable(index + 1);
    // The name is the path exactly as given, so Sound_Find needs that same text.
    g_soundNames[index] = CopyText(fileName != nullptr ? fileName : "");
    auto* sound = new CSound();
    if (!sound->LoadFromFile(fileName, kind, preload)) {
        // The slot stays counted but empty: a missing file is no sound.
        delete sound;
        return -1;
    }
    g_sounds[index] = sound;
    return static_cast<int32_t>(index);
}

bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload) {
    if (index < 0 || index >= Sound_Count()) return false;
    delete g_sounds[size_t(index)];
    auto* sound = new CSound();
    // The new object is stored before loading, so after a failure the slot holds an empty sound
    // and not the old one. The stored name is unchanged in both cases.
    g_sounds[size_t(index)] = sound;
    return sound->LoadFromFile(fileName, kind, preload);
}

bool Sound_Delete(int32_t index) {
    if (Sound_Get(index) == nullptr) return false;
    delete g_sounds[size_t(index)];
    // The slot is emptied but not removed, so the other sounds keep their indices; Sound_Add puts
    // new ones at the end.
    g_sounds[size_t(index)] = nullptr;
    delete[] g_soundNames[size_t(index)];
    g_soundNames[size_t(index)] = nullptr;
    return true;
}

