// The parts of the Music layer that differ between its back ends: media
// playback and the CD drive. The command interpreter (MusicInterpreter.cpp,
// shared by both back ends) parses the text and calls these.
//
// Thread: main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A CD in a drive, as the interpreter drives it. Positions in milliseconds.
struct MusicDisc {
    bool present = false;
    std::vector<int32_t> trackLengths;  // milliseconds; track n is [n - 1]
    int32_t track = 1;                  // current track, from 1
    int32_t position = 0;               // within the current track
    std::string mode = "stopped";       // "playing", "paused", "stopped", "open"
    bool doorOpen = false;
};

namespace musicbackend {

// Called with each command before it runs (path: the file of an open handed
// in apart from its text, else empty). The test back end records it.
void Record(const std::string& command, const std::string& path);
// A scripted answer for the command, when the back end has one.
bool Scripted(const std::string& command, uint32_t* error, std::string* reply);

// Media. Handles are positive; an error code from Open leaves none open.
uint32_t Open(const std::string& path, int32_t* handle);
void Close(int32_t handle);
void Play(int32_t handle, bool repeat);
void Pause(int32_t handle);
void Resume(int32_t handle);
void Stop(int32_t handle);
void Seek(int32_t handle, int64_t milliseconds);  // also stops
// "playing", "paused" or "stopped".
const char* Mode(int32_t handle);
void SetVolume(int32_t handle, int32_t volume);  // 0-1000
int64_t Position(int32_t handle);
int64_t Length(int32_t handle);

// The drive; null when the machine has none (every cdaudio command fails).
MusicDisc* Drive();

}  // namespace musicbackend
