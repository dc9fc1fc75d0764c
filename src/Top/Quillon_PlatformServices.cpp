#include "Top/Quillon_PlatformServices.h"

#include "Files/Base/IniFile.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Function/Zuzu_Functions.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Object/Object_Async.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/Window/Window.h"
#include "Top/Quillon.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

// The runner ends this game from the next frame and runs the next one, with
// its own save prefix, returning to exitGame when it ends.
void RequestGameSwitch(const char* gamePath, const char* savePrefix, const char* exitGame) {
    GameSwitchRequest request;
    request.gamePath = gamePath;
    request.saveDirectory = savePrefix;
    request.returnPath = exitGame;
    Runner_RequestGameSwitch(request);
    Command_GameEnd();
}

const char* ConfigName() { return g_Game.configName.empty() ? nullptr : g_Game.configName.c_str(); }
const char* LastError() { return g_pLastError != nullptr ? g_pLastError->text : nullptr; }

// Once a frame in the asynchronous pass: the openers that ended are reaped,
// then the queued script callbacks run.
void ServicePump() {
    Platform_AsyncTick();
    Zuzu_ProcessScriptCallbacks();
}

// The window layer's box, captioned as the dialogs are.
int ShowMessageBox(const char* text) {
    const char* caption = Dialog_GetCaption();
    return Window_MessageBox(text, caption != nullptr ? caption : "", true) ? 1 : 0;
}

}  // namespace

void Quillon_InstallPlatformServices() {
    ZuzuServiceHooks hooks;
    hooks.setReleaseMode = SetReleaseMode;
    hooks.requestGameSwitch = RequestGameSwitch;
    hooks.firstRun = Runner_IsFirstPass;
    hooks.launchArguments = Runner_GetLaunchArgument;
    hooks.configName = ConfigName;
    hooks.lastError = LastError;
    Zuzu_SetServiceHooks(hooks);
    AsyncPumps pumps = Async_GetPumps();
    pumps.callbacks = ServicePump;
    Async_SetPumps(pumps);
    GR_D3D_SetBackBufferReport(Platform_SetBackBufferSize);
    if (IniFile_ShowMessageHook() == nullptr) IniFile_SetDialogHooks(nullptr, ShowMessageBox);
}
