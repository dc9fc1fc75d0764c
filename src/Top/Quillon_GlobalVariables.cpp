#include <ctime>

#include "Files/Debug/DebugOverlay.h"
#include "Files/Function/Function_Date.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Global.h"
#include "Top/Quillon.h"
#include "Top/Quillon_Installs.h"
#include "Top/Quillon_Startup.h"

namespace {

// mouse_x and mouse_y: the pointer device through the views.
void MouseRoomPosition(int32_t device, double* x, double* y) {
    int32_t rx = 0, ry = 0;
    GR_Window_MouseRoom(&rx, &ry, device);
    *x = rx;
    *y = ry;
}

// fps_real: worked out by the debug overlay at the end of every frame's
// scene, shown or not.
double RealFps() { return DebugOverlay_Fps(); }

}  // namespace

GlobalVariableSources Quillon_GlobalVariableSources() {
    GlobalVariableSources s;
    s.score = &g_Run.score;
    s.lives = &g_Run.lives;
    s.health = &g_Run.health;
    s.showScore = &g_Run.showScore;
    s.showLives = &g_Run.showLives;
    s.showHealth = &g_Run.showHealth;
    s.captionScore = &g_Run.captionScore;
    s.captionLives = &g_Run.captionLives;
    s.captionHealth = &g_Run.captionHealth;
    s.cursorSprite = &g_Run.cursorSprite;
    s.transitionKind = &g_Run.transitionKind;
    s.viewCurrent = &GR_AppSurface().currentView;
    s.applicationSurface = GR_AppSurface_Id;
    s.fps = &g_Run.fps;
    s.roomGoto = Command_RoomGoto;
    s.headerDebugFlag = &g_Game.debugFlag;
    s.gameId = &g_Game.gameId;
    s.displayName = &g_Game.displayName;
    s.errorOccurred = &g_ErrorOccurred;
    s.lastError = &g_pLastError;
    s.mouseRoomPosition = MouseRoomPosition;
    s.realFps = RealFps;
    // current_year ... current_second: the date module's current time, local
    // or universal as date_set_timezone last chose.
    s.currentDate = [](std::tm* out) { *out = *Date_CurrentTm(); };
    return s;
}
