// Saved games (format version 851): the whole run state (run globals, global
// variables, every running room copy with its instances and tiles, the
// virtual keys) written into a buffer or a file in the save area, and a load
// queue that the frame loop applies at the start of the next step.
//
// A load reads and checks the whole saved game before it changes anything:
// a damaged, cut or foreign buffer is reported on the debug console and
// leaves the running game as it was. Rooms with a physics world are not
// saved (their bodies have no saved form): the save is refused before
// anything is written.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t SAVE_GAME_VERSION = 851;

// game_save: false when a room has a physics world, the name is refused or
// the file cannot be written (each reported).
bool Game_Save(const char* name);
// game_save_buffer: the sections at the buffer's position; false when no
// buffer has that index or a room has a physics world.
bool Game_SaveBuffer(int32_t index);
// game_load: queues the file's bytes (from the save area, else the game
// folder). Warns and queues nothing for a null name, a missing file, or a
// file load already pending.
void Game_Load(const char* name);
// game_load_buffer: queues the buffer by index, read from its position when
// the load applies (refused then if the buffer is gone).
bool Game_LoadBuffer(int32_t index);
// Applies the queued load; false when nothing was pending or it was refused.
bool Game_ApplyQueuedLoad();
// Forgets a pending load (run start and end), deleting a file load's buffer.
void Game_ClearQueuedLoad();

// The sections, for tests and the fuzzer: all four written at the buffer's
// position; false when refused (a physics room), with nothing written.
bool Game_SaveSections(IBuffer* buffer);
// Checks the whole saved game at the buffer's position and only then
// applies it. False, with the reason on the debug console and nothing
// changed, when it is refused.
bool Game_LoadSections(IBuffer* buffer);

// Installs game_save, game_load, game_save_buffer and game_load_buffer over
// their stand-ins; start-up calls it after the instance built-ins.
void Function_SaveGame_Register();
