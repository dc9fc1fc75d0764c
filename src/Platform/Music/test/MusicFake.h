// Music layer, test back end: what tests set and read. Media never play
// sound; each keeps its path, mode, repeat flag, volume and position. The
// drive holds a fake disc (absent until a test puts one in).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Music/MusicBackend.h"

struct MusicFakeCommand {
    std::string command;  // the text as sent (an open handed a path: its full form)
    std::string path;     // the path of such an open, else empty
};

// Empties the log, the scripted answers, the media and the disc.
void MusicFake_Reset();
const std::vector<MusicFakeCommand>& MusicFake_Log();
void MusicFake_ClearLog();
// The drive's disc; tests set present, tracks, track, position and mode.
MusicDisc& MusicFake_Disc();
// The next command of exactly this text gets this answer instead of being run.
void MusicFake_Answer(const std::string& command, uint32_t error, const std::string& reply);
// Opens of a path holding this text fail with this error (e.g. a missing file).
void MusicFake_FailOpen(const std::string& pathPart, uint32_t error);
// Every playing media reaches its end: its mode becomes "stopped".
void MusicFake_EndAll();
// Media open now; the volume (0-1000) and path of the one opened last.
int32_t MusicFake_OpenCount();
int32_t MusicFake_LastVolume();
std::string MusicFake_LastPath();
