/*
 * Connects the remote debugger to the running game. Quillon_InstallDebugger hands over small
 * functions that read or change the run state, the room and the input, and puts the debugger's
 * poll into the frame loop. Quillon_StartDebugger then turns the command-line options into
 * settings and opens the server.
 */
#include "Top/Quillon_Debugger.h"

#include <sys/stat.h>

#include <string>

#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Top/Quillon.h"

namespace {

// The login file's name in the save area.
constexpr char kTokenFile[] = "debugger.login";

void SetRunPaused(bool paused) { g_Run.debuggerPaused = paused; }
void SetFrameSync(bool on) { g_Run.frameSync = on; }
// Only files the request; the room is not changed inside this call.
void RequestRestart() { New_Room = ROOM_REQUEST_RESTART; }

// The game start the wait held back: the first room, entered as the start.
void StartFirstRoom() {
    const int32_t first = Room_First();
    // A game with no usable first room is left as it is.
    if (first < 0 || !Room_Exists(first)) return;
    New_Room = first;
    Run_StartRoom(first, true);
    // Starting the first room can itself ask for another room. An index of 0 or more is entered at
    // once, this time not as the game start; one such change is followed here.
    if (New_Room >= 0) {
        Run_EndRoom(false);
        Run_StartRoom(New_Room, false);
    }
}

bool LeftButtonDown() { return IO_MouseButtonDown(1, 0); }

int32_t InstanceAtMouse() {
    CRoom* room = Room_Current();
    if (room == nullptr) return -1;
    int32_t x = 0, y = 0;
    GR_Window_MouseRoom(&x, &y, 0);
    // The first hit in list order wins, whatever its depth; marked and deactivated instances are
    // passed over.
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        if (i->marked || i->deactivated) continue;
        if (i->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true)) return i->id;
    }
    return -1;
}

std::string TokenPath() {
    char path[4096];
    LoadSave_SavePath(path, sizeof path, kTokenFile);
    const std::string full = path;
    // Starting at 1 skips the leading slash: "/a/b/debugger.login" makes "/a", then "/a/b", but
    // not the file. Parents must come first, and mkdir on a folder that exists simply fails.
    for (size_t at = full.find('/', 1); at != std::string::npos; at = full.find('/', at + 1))
        mkdir(full.substr(0, at).c_str(), 0700);
    return full;
}

}  // namespace

void Quillon_InstallDebugger() {
    DebuggerSources s;
    s.setRunPaused = SetRunPaused;
    s.setFrameSync = SetFrameSync;
    s.bringWindowToFront = GR_Window_BringToFront;
    s.requestRestart = RequestRestart;
    s.startFirstRoom = StartFirstRoom;
    s.fpsReal = DebugOverlay_Fps;
    s.leftButtonDown = LeftButtonDown;
    s.instanceAtMouse = InstanceAtMouse;
    Debug_SetSources(s);
    g_RunHooks.frameEnd = TickDebugger;
    g_RunHooks.holdFirstRoom = Debug_HoldFirstRoom;
    InteractionDebugHooks dialogs;
    dialogs.isConnected = Debug_IsConnected;
    dialogs.startServiceThread = Debug_StartServiceThread;
    dialogs.stopServiceThread = Debug_StopServiceThread;
    Interaction_SetDebugHooks(dialogs);
}

bool Quillon_StartDebugger() {
    const CommandLineOptions& o = g_CommandLineOptions;
    // Port 0 means no debugger was asked for, which counts as success.
    if (o.debuggerPort == 0) return true;
    DebuggerSettings settings;
    settings.port = o.debuggerPort;
    // With no address given the server binds to loopback, reachable from this machine only.
    settings.address = o.debuggerAddress.empty() ? "127.0.0.1" : o.debuggerAddress;
    settings.waitAtStart = o.debuggerWait;
    settings.pingPort = o.debuggerPingPort;
    settings.tokenFile = TokenPath();
    return Debug_InitRemoteInterface(settings);
}
