#include "Files/Run/Run_Command.h"

#include <cstdio>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Code/Code_Error.h"

namespace {
char g_message[1024];
}  // namespace

const char* Command_MessageNumber(const char* text, int32_t n) {
    std::snprintf(g_message, sizeof g_message, "%s%d", text ? text : "", n);
    return g_message;
}

void Command_RoomGoto(int32_t room) {
    New_Room = room;
    g_Run.transitionKind = 0;
    if (!Room_Exists(room)) {
        Error_ReportFatal(Command_MessageNumber("Unexisting room number: ", room));
        New_Room = ROOM_REQUEST_ABORT;
    }
}

void Command_RoomGotoPrevious() {
    if (Room_CurrentIndex() == Room_First()) {
        Error_ReportFatal("Moving to previous room before the first room.");
        New_Room = ROOM_REQUEST_ABORT;
        return;
    }
    Command_RoomGoto(Room_Previous(Room_CurrentIndex()));
}

void Command_RoomGotoNext() {
    if (Room_CurrentIndex() == Room_Last()) {
        Error_ReportFatal("Moving to next room after the last room.");
        New_Room = ROOM_REQUEST_ABORT;
        return;
    }
    Command_RoomGoto(Room_Next(Room_CurrentIndex()));
}

void Command_RoomRestart() { Command_RoomGoto(Room_CurrentIndex()); }
void Command_GameEnd() { New_Room = ROOM_REQUEST_END_GAME; }
void Command_GameRestart() { New_Room = ROOM_REQUEST_RESTART; }

namespace {

void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GameEnd(); }
void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GameRestart(); }
void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc >= 1) Command_RoomGoto(ZZGetInt32(args, 0));
}
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoNext(); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoPrevious(); }
void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomRestart(); }

}  // namespace

void Command_RegisterRoomFunctions() {
    Code_Function_Register("game_end", F_GameEnd, 0, 1);
    Code_Function_Register("game_restart", F_GameRestart, 0, 1);
    Code_Function_Register("room_goto", F_RoomGoto, 1, 1);
    Code_Function_Register("room_goto_previous", F_RoomGotoPrevious, 0, 1);
    Code_Function_Register("room_goto_next", F_RoomGotoNext, 0, 1);
    Code_Function_Register("room_restart", F_RoomRestart, 0, 1);
}
