// The engine commands on the pending room request: room changes, game end and
// restart. Built-ins and the action library call these so each request
// behaves the same whichever way a game makes it; the frame loop acts on the
// request after the running pass.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// Copies text into the one shared message buffer and appends n in decimal;
// the result is overwritten by the next call.
const char* Command_MessageNumber(const char* text, int32_t n);

void Command_RoomGoto(int32_t room);
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();
void Command_GameEnd();
void Command_GameRestart();

// Registers game_end, game_restart, room_goto, room_goto_next,
// room_goto_previous and room_restart with the built-in registry.
void Command_RegisterRoomFunctions();
