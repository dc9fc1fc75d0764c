// Start-up's wiring of the profiler and the debug overlay: what the profile
// dump names and where it writes, what the overlay reads of the mouse, the
// room and the game, and the overlay's helpers as the audio views' seam.
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Top/Quillon_Installs.h"

namespace {

std::string DataFileName() {
    const char* name = Runner_GetDataFileName();
    return name != nullptr ? name : "";
}

// Code indices: the compiled-function table's, and any code object's beyond.
int32_t CodeCount() {
    int32_t count = Code_CompiledFunctionCount();
    for (const CCode* c = g_pFirstCode; c != nullptr; c = c->next) count = std::max(count, c->index + 1);
    return count;
}

// The compiled function's name, else the name of the code object made for
// the index.
const char* CodeName(int32_t index) {
    if (const ZZNameFunction* entry = Code_GetCompiledFunction(index); entry != nullptr && entry->name != nullptr)
        return entry->name;
    for (const CCode* c = g_pFirstCode; c != nullptr; c = c->next)
        if (c->index == index) return c->name;
    return nullptr;
}

const char* BuiltinName(int32_t index) {
    if (index < 0 || index >= g_BuiltinFunctionCount) return nullptr;
    const char* name = nullptr;
    Code_Function_Get(index, &name, nullptr, nullptr, nullptr);
    return name;
}

// The save-area path of a bare name; the save area's folders are made, as
// for any file written there.
std::string SavePath(const char* name) {
    char path[4096];
    LoadSave_SavePath(path, sizeof path, name);
    const std::string full = path;
    for (size_t at = full.find('/', 1); at != std::string::npos; at = full.find('/', at + 1))
        mkdir(full.substr(0, at).c_str(), 0700);
    return full;
}

void MouseWindow(int32_t* x, int32_t* y) {
    const WindowState& ws = GR_WindowState();
    *x = ws.mouseX;
    *y = ws.mouseY;
}

bool MouseReleased() { return IO_MouseButtonReleased(1, 0); }

// The room's size, or view 0's port when the room shows its views and view 0
// is visible.
void RoomSize(int32_t* w, int32_t* h) {
    *w = *h = 0;
    const CRoom* room = Room_Current();
    if (room == nullptr) return;
    if (room->m_viewsEnabled && room->m_views[0].visible) {
        *w = room->m_views[0].wport;
        *h = room->m_views[0].hport;
    } else {
        *w = room->m_width;
        *h = room->m_height;
    }
}

bool GameInfo(const char** name, int32_t* major, int32_t* minor) {
    if (g_Game.headerOffset == 0) return false;
    *name = g_Game.displayName.c_str();
    *major = g_GameOptions.versionMajor;
    *minor = g_GameOptions.versionMinor;
    return true;
}

bool DebuggerPaused() { return g_Run.debuggerPaused; }

}  // namespace

void Quillon_InstallDebug() {
    ProfilerSources p;
    p.dataFileName = DataFileName;
    p.codeCount = CodeCount;
    p.codeName = CodeName;
    p.builtinName = BuiltinName;
    p.savePath = SavePath;
    Profiler_SetSources(p);
    DebugOverlaySources o;
    o.mouseWindow = MouseWindow;
    o.mouseReleased = MouseReleased;
    o.roomSize = RoomSize;
    o.gameInfo = GameInfo;
    o.debuggerPaused = DebuggerPaused;
    DebugOverlay_SetSources(o);
    DebugOverlay_InstallAudioSeam();
}
