// The frame loop: the run state, frame timing and sleeping to the room speed,
// the order of one game step with its event passes and the pending changes
// applied between them, and entering and leaving rooms (persistent rooms and
// instances, restart and game end).
//
// Thread: main thread only. Times are microseconds of Timing_Time.
#pragma once

#include <cstdint>

class CRoom;
struct RefCountedString;

// The pending room request.
constexpr int32_t ROOM_REQUEST_NONE = -1;
constexpr int32_t ROOM_REQUEST_END_GAME = -100;
constexpr int32_t ROOM_REQUEST_RESTART = -200;
constexpr int32_t ROOM_REQUEST_LOAD_GAME = -300;
constexpr int32_t ROOM_REQUEST_ABORT = -400;  // after a fatal error, or a game switch

extern int32_t New_Room;

// The run state that the built-in variables read and write.
struct RunState {
    bool running = false;
    bool debuggerPaused = false;
    bool frameSync = true;  // sleep to the room speed; the debugger may turn it off
    bool drawEventEnabled = true;
    double score = 0;
    int32_t lives = -1;
    double health = 100;
    bool showScore = true;
    bool showLives = false;
    bool showHealth = false;
    RefCountedString* captionScore = nullptr;  // one reference each, held here
    RefCountedString* captionLives = nullptr;
    RefCountedString* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t transitionKind = 0;
    int32_t viewCurrent = 0;
    int64_t stepCounter = 0;
    int32_t gameId = 0;
    int32_t windowWidth = -1;
    int32_t windowHeight = -1;
    // Timing.
    uint64_t lastStepTime = 0;
    uint64_t deltaTime = 0;
    uint64_t frameStart = 0;  // scheduled start of the next frame
    uint64_t fpsStart = 0;
    int32_t framesCounted = 0;
    int32_t fps = 0;
    // Last frame's wait, for tests and the debugger's view (microseconds).
    int64_t lastWait = 0;
};
extern RunState g_Run;

void Run_Init();
void Run_Start();
// False when the game could not start (see the failure log).
bool StartGame();
void Run_EnterMainLoop();
int32_t Run_Frame();
void DoAStep();
void UpdateActiveLists();
bool HandleInstanceMovement(bool anyOnPath);
void Run_StartRoom(int32_t room, bool gameStart);
void Run_EndRoom(bool gameEnd);
void Run_GotoRoom(int32_t room);
void Run_EndGame();
void Run_LoadGame();
void Run_Free();
// Marks the activation lists for ApplyActivation after the running pass.
void Run_SetActivationChanged();

// What the loop calls elsewhere and that tests may watch or replace. Null
// members do nothing.
struct RunHooks {
    // Extension init and final functions; null: success.
    bool (*extensionInit)() = nullptr;
    bool (*extensionFinal)() = nullptr;
    // Game load of the -300 request (the saved-game module). Null: nothing.
    void (*loadGame)() = nullptr;
    // Under -headless the process ends after the first room's creation code;
    // tests replace the exit. Null: std::exit(0).
    void (*headlessExit)() = nullptr;
    // Whether the game window is the active window (freeze while inactive).
    bool (*windowActive)() = nullptr;
    // The remote debugger's poll at the end of every frame, paused or not.
    void (*frameEnd)() = nullptr;
    // The debugger's start-up wait: true holds the first room back (the
    // debugger enters it when it first resumes the game).
    bool (*holdFirstRoom)() = nullptr;
};
extern RunHooks g_RunHooks;

// ---------------------------------------------------------------- test interface

// Runs up to frames frames as the program's loop does (key-state copy, frame,
// message pump), stopping early when the running flag drops. The clock is
// Timing_SetClock's; with a replaced clock and a timer-wait hook the sleeps
// cost no real time. Returns the frames run.
int32_t Run_TestRunFrames(int32_t frames);
