#include "Files/Run/Run_Main.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Files/IO/IO_Main.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Object_Async.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Passes.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/MemoryManager.h"

int32_t New_Room = ROOM_REQUEST_NONE;
RunState g_Run;
RunHooks g_RunHooks;

namespace {

// Persistent instances between the room left and the room entered (owned).
std::vector<CInstance*> g_carry;
bool g_activationChanged = false;
// The instances of one application of the pending depth list (kept to save
// an allocation per pass).
std::vector<CInstance*> g_depthScratch;

void SetCaption(RefCountedString** slot, const char* text) {
    RefCountedString::Release(*slot);
    *slot = text ? new RefCountedString(text) : nullptr;
}

void ResetWindowState() {
    g_Run.windowWidth = -1;
    g_Run.windowHeight = -1;
}

void DeleteMarked() {
    if (CRoom* room = Room_Current()) room->RemoveDestroyed();
}

void RunCode(CCode* code, CInstance* self, CInstance* other) {
    if (code == nullptr) return;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    Code_Execute(self, other, code, &result, 0);
    result.Free();
}

void FreeCarry() {
    for (CInstance* i : g_carry) delete i;
    g_carry.clear();
}

// Deletes the current room's copy and every kept copy. The room module
// deletes a copy when a room that is not persistent is left, so each kept
// copy is entered and left as not persistent.
void DeleteAllCopies() {
    if (CRoom* current = Room_Current()) {
        current->m_persistent = false;
        Room_Leave();
    }
    for (int32_t i = 0; i < Room_Count(); ++i) {
        if (CRoom* copy = Room_RunningCopy(i)) {
            bool fresh = false;
            if (!Room_MakeCurrent(i, &fresh)) continue;
            copy->m_persistent = false;
            Room_Leave();
        }
    }
}

// A carried instance joins the room being entered: an instance with its id
// takes over its state, else a new one is made for it.
void MergeCarried(CRoom* room) {
    for (CInstance* carried : g_carry) {
        CInstance* target = nullptr;
        for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
            if (i->id == carried->id) {
                target = i;
                break;
            }
        }
        if (target != nullptr) {
            target->CopyFrom(carried, true);
            target->RebuildPhysicsBody(room->View());
        } else {
            target = new CInstance(carried->x, carried->y, carried->id, carried->objectIndex, false);
            target->CopyFrom(carried, true);
            room->m_active.InsertByDepth(target);
            Instance_EnterIdMap(target);
            Layer_AttachInstance(target);
        }
        target->skipCreateAtRoomStart = true;
    }
    FreeCarry();
}

}  // namespace

void Run_SetActivationChanged() { g_activationChanged = true; }

void Run_Init() {
    RunState fresh;
    fresh.captionScore = g_Run.captionScore;
    fresh.captionLives = g_Run.captionLives;
    fresh.captionHealth = g_Run.captionHealth;
    g_Run = fresh;
    SetCaption(&g_Run.captionScore, "Score: '");
    SetCaption(&g_Run.captionLives, "Lives: ");
    SetCaption(&g_Run.captionHealth, "Health: ");
    New_Room = ROOM_REQUEST_NONE;
    Event_SetRoomRequest(&New_Room);
    ResetWindowState();
}

namespace {
// The debugger holds the first room back: the game starts paused, in no room.
bool g_firstRoomHeld = false;
}  // namespace

void Run_EnterMainLoop() {
    g_Run.frameStart = Timing_Time();
    g_Run.fpsStart = g_Run.frameStart;
    g_Run.fps = 0;
    g_Run.framesCounted = 0;
    ProcessMessages();
    g_pDebugConsole->Output("**********************************.\n");
    g_pDebugConsole->Output("Entering main loop.\n");
    g_pDebugConsole->Output("**********************************.\n");
    g_Run.lastStepTime = Timing_Time();
}

void Run_Start() {
    // Before the game starts, so that a -headless run, which ends in the
    // first room's start, still writes its dump.
    if (!g_CommandLineOptions.profileDumpFile.empty())
        CProfiler::Init(g_CommandLineOptions.profileDumpFile.c_str(), g_CommandLineOptions.profileDumpInterval);
    if (!g_Run.running) {
        g_Run.running = true;
        if (!StartGame()) {
            g_Run.running = false;
            return;
        }
    }
    g_Run.running = true;
    if (!g_firstRoomHeld) g_Run.debuggerPaused = false;
    Run_EnterMainLoop();
}

bool StartGame() {
    g_pDebugConsole->Output("StartGame()\n");
    ObjectLists_Build();
    g_Run.transitionKind = 0;
    g_Run.lives = -1;
    g_Run.cursorSprite = -1;
    g_Run.stepCounter = 0;
    g_Run.score = 0;
    if (!Extension_RunInitFunctions()) return false;
    GR_Window_SetCursor(g_GameOptions.showCursor ? 0 : -1);
    // The game options name no interpolation setting yet; the window keeps
    // the interpolation it has.
    DeleteAllCopies();
    FreeCarry();
    // An empty room order would leave nothing to enter: refuse to start.
    const int32_t first = Room_First();
    if (first < 0 || !Room_Exists(first)) {
        g_pDebugConsole->Output("No room to start the game in: the room order is empty or names no room\n");
        return false;
    }
    g_firstRoomHeld = g_RunHooks.holdFirstRoom != nullptr && g_RunHooks.holdFirstRoom();
    if (g_firstRoomHeld) {
        g_pDebugConsole->Output("StartGame() - DONE\n");
        return true;
    }
    New_Room = first;
    Run_StartRoom(first, true);
    if (New_Room >= 0) {
        Run_EndRoom(false);
        Run_StartRoom(New_Room, false);
    }
    g_pDebugConsole->Output("StartGame() - DONE\n");
    g_pDebugConsole->Output("%s", MemoryManager::DumpText().c_str());
    return true;
}

namespace {
// Ends the profiler's frame on every way out of Run_Frame.
struct ProfiledFrame {
    ProfiledFrame() { CProfiler::BeginFrame(); }
    ~ProfiledFrame() { CProfiler::EndFrame(); }
};
}  // namespace

int32_t Run_Frame() {
    const ProfiledFrame profiled;
    uint64_t now = Timing_Time();
    if (now < g_Run.frameStart) g_Run.frameStart = now;
    int32_t speed = 60;
    if (CRoom* room = Room_Current()) {
        if (room->m_speed < 1) room->m_speed = 1;
        speed = room->m_speed;
    }
    int64_t elapsed = static_cast<int64_t>(now - g_Run.frameStart);
    if (ProfilingActive) elapsed -= static_cast<int64_t>(ProfilerOverhead);
    int64_t wait = 1000000 / speed - elapsed;
    if (wait < 0) wait = 0;
    if (static_cast<float>(wait) > 1000000.0f) wait = 1000000;
    g_Run.lastWait = wait;
    if (g_Run.frameSync) {
        const ProfilerSite site(PROFILE_PHASE, 20);
        Timing_Sleep(wait);
    }
    if (!g_Run.running) return 60;

    g_Run.frameStart = now + static_cast<uint64_t>(wait);
    if (g_Run.frameStart < g_Run.fpsStart) g_Run.fpsStart = g_Run.frameStart;
    if (g_Run.frameStart / 1000000 > g_Run.fpsStart / 1000000) {
        g_Run.fps = g_Run.framesCounted;
        g_Run.framesCounted = 0;
        g_Run.fpsStart = g_Run.frameStart;
    }
    ++g_Run.framesCounted;

    SoundTick();
    if (!g_Run.debuggerPaused) {
        if (g_ResizeCountdown > 1) {
            GR_ApplyPendingWindowSize();
            --g_ResizeCountdown;
        } else if (g_ResizeCountdown == 1) {
            GR_D3D_ResetDevice();
            g_ResizeCountdown = 0;
        }
        Start_Frame();
        if (ProfilingActive) CProfiler::BeginStep();
        DoAStep();
        if (ProfilingActive) CProfiler::EndStep();
        IO_DrawVirtualKeys();
        End_Frame(New_Room < 0 && g_Run.drawEventEnabled);
        if (Runner_RestartRequested()) New_Room = ROOM_REQUEST_ABORT;
        switch (New_Room) {
            case ROOM_REQUEST_ABORT:
            case ROOM_REQUEST_END_GAME:
                g_Run.running = false;
                return 60;
            case ROOM_REQUEST_LOAD_GAME:
                Run_LoadGame();
                break;
            case ROOM_REQUEST_RESTART:
                Run_EndGame();
                Gamepad_ReportConnected();
                if (!StartGame()) g_Run.running = false;
                break;
            case ROOM_REQUEST_NONE:
                break;
            default:
                if (New_Room >= 0) Run_GotoRoom(New_Room);
                break;
        }
    }
    if (g_RunHooks.frameEnd != nullptr) g_RunHooks.frameEnd();
    CRoom* room = Room_Current();
    return room != nullptr && room->m_speed >= 1 ? room->m_speed : 60;
}

void UpdateActiveLists() {
    ProfilerSite site(PROFILE_PHASE, 7);
    CList<CInstance>& changes = Instance_PendingObjectChanges();
    for (int32_t i = 0; i < changes.count; ++i) changes.items[i]->ApplyObjectChange();
    changes.count = 0;
    CList<CInstance>& depths = Instance_PendingDepthChanges();
    CRoom* room = Room_Current();
    if (depths.count > 0 && room != nullptr) {
        // Every listed instance leaves the list, then all go back as if
        // inserted one by one in list order, in one merging walk.
        std::vector<CInstance*>& moved = g_depthScratch;
        moved.clear();
        for (int32_t i = 0; i < depths.count; ++i) {
            CInstance* p = depths.items[i];
            if (p->deactivated) continue;
            room->m_active.Remove(p);
            moved.push_back(p);
        }
        room->m_active.InsertAllByDepth(moved.data(), static_cast<int32_t>(moved.size()));
    }
    depths.count = 0;
    if (g_activationChanged) {
        if (room != nullptr) room->ApplyActivation();
        g_activationChanged = false;
    }
}

bool HandleInstanceMovement(bool anyOnPath) {
    ProfilerSite site(PROFILE_PHASE, 5);
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    // A room with a world moves its instances by the world alone (paths
    // still advance inside the update), and has no ordinary collision pass.
    if (room->m_pPhysicsWorld != nullptr) {
        room->m_pPhysicsWorld->Update(room->m_speed, anyOnPath);
        return true;
    }
    const uint64_t stamp = Event_TakePassStamp();
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        i->ApplyFrictionGravity();
        if (i->StepPath() && i->passStamp <= stamp)
            PerformEventForObject(i, i, i->objectIndex, EVENT_OTHER, OTHER_END_OF_PATH);
        i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
    }
    return false;
}

namespace {

// Animation: image_index advances by image_speed and wraps at the image
// count with Animation End. Returns whether any instance runs a timeline
// (first) or follows a path (second) through the out parameters.
void AdvanceAnimation(bool* anyTimeline, bool* anyPath) {
    *anyTimeline = *anyPath = false;
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        i->xprevious = i->x;
        i->yprevious = i->y;
        i->pathPositionPrevious = i->pathPosition;
        i->imageIndex += i->imageSpeed;
        const int32_t count = i->GetImageNumber();
        if (count > 0) {
            const float whole = static_cast<float>(static_cast<int64_t>(i->imageIndex));
            if (whole >= static_cast<float>(count)) {
                i->imageIndex -= static_cast<float>(count);
                PerformEventForObject(i, i, i->objectIndex, EVENT_OTHER, OTHER_ANIMATION_END);
            } else if (i->imageIndex < 0.0f) {
                i->imageIndex += static_cast<float>(count);
                PerformEventForObject(i, i, i->objectIndex, EVENT_OTHER, OTHER_ANIMATION_END);
            }
        }
        if (i->timelineRunning && i->timelineIndex >= 0) *anyTimeline = true;
        if (i->pathIndex >= 0) *anyPath = true;
    }
}

bool g_physicsStepped = false;
bool g_anyPath = false;

void PassBeginStep() { HandleStep(1); }
void PassNetwork() {
    Network_Poll();
    Steam_StoreStatsTick();
}
void PassTimeLine() { HandleTimeLines(); }
void PassStep() { HandleStep(0); }
void PassMotion() { g_physicsStepped = HandleInstanceMovement(g_anyPath); }
void PassCollision() {
    if (!g_physicsStepped) HandleCollision();
}
void PassEndStep() { HandleStep(2); }

// The event passes of a step, in order; pending changes are applied after
// each and a room request ends the step.
constexpr void (*kPasses[])() = {PassBeginStep,  PassNetwork,   PassTimeLine, HandleAlarm, HandleKeyboard,
                                 HandleJoystick, HandleMouse,   PassStep,     PassMotion,  HandleOther,
                                 HandleAsync,    PassCollision, PassEndStep};

}  // namespace

void DoAStep() {
    const uint64_t now = Timing_Time();
    g_Run.deltaTime = now - g_Run.lastStepTime;
    g_Run.lastStepTime = now;

    ZZCollectGarbage();
    Game_ApplyQueuedLoad();
    {
        const TimingMarkerSite marker(0xFF00FF00u, "IO&Zuzu");
        IO_Update();
        Zuzu_Functions_Tick();
    }
    if (g_GameOptions.freezeWhileInactive && g_RunHooks.windowActive && !g_RunHooks.windowActive()) return;

    {
        const TimingMarkerSite marker(0xFF0000FFu, "Update");
        bool anyTimeline;
        AdvanceAnimation(&anyTimeline, &g_anyPath);
        g_physicsStepped = false;
        for (void (*pass)() : kPasses) {
            pass();
            UpdateActiveLists();
            if (New_Room != ROOM_REQUEST_NONE) return;
        }
        ParticleSystem_UpdateAll();
    }
    const TimingMarkerSite marker(0xFF00FFFFu, "Draw");
    DeleteMarked();
    if (g_Run.drawEventEnabled) {
        DrawRoom();
        UpdateActiveLists();
    }
    if (CRoom* room = Room_Current()) room->ScrollBackgrounds();
    UpdateActiveLists();
    ++g_Run.stepCounter;
}

void Run_EndRoom(bool gameEnd) {
    Layers_Clear();
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    DeleteMarked();
    const int32_t held = New_Room;
    New_Room = ROOM_REQUEST_NONE;
    PerformEventAll(EVENT_OTHER, OTHER_ROOM_END);
    DeleteMarked();
    if (gameEnd) {
        PerformEventAll(EVENT_OTHER, OTHER_GAME_END);
        DeleteMarked();
    }
    New_Room = held;
    IO_ClearVirtualKeys();

    FreeCarry();
    g_carry.reserve(10);
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        if (i->marked || i->deactivated || !i->persistent) continue;
        auto* copy = new CInstance(i->x, i->y, i->id, i->objectIndex, false);
        copy->CopyFrom(i, false);
        g_carry.push_back(copy);
        i->marked = true;
    }
    DeleteMarked();
    // A persistent room keeps its copy with its instances out of their
    // objects' lists, their layers and the id map; any other copy goes.
    Room_Leave();
    g_activationChanged = false;
}

void Run_StartRoom(int32_t index, bool gameStart) {
    New_Room = ROOM_REQUEST_NONE;
    if (gameStart) IO_Clear();
    Effect_Clear();
    bool fresh = false;
    if (!Room_MakeCurrent(index, &fresh)) {
        Error_ReportFatal(Command_MessageNumber("Unexisting room number: ", index));
        New_Room = ROOM_REQUEST_ABORT;
        return;
    }
    CRoom* room = Room_Current();
    GR_SetScreenSizeFromViews();

    MergeCarried(room);

    if (fresh) {
        // The room's own instances, not the id map's first of each id (see
        // m_createdInstances).
        for (CInstance* inst : room->m_createdInstances) {
            if (inst->skipCreateAtRoomStart) {
                inst->skipCreateAtRoomStart = false;
                continue;
            }
            if (inst->marked) continue;
            PerformEventForObject(inst, inst, inst->objectIndex, EVENT_CREATE, 0);
            RunCode(inst->creationCode, inst, inst);
        }
        room->m_createdIds.clear();
        room->m_createdInstances.clear();
    }
    DeleteMarked();
    if (gameStart) {
        PerformEventAll(EVENT_OTHER, OTHER_GAME_START);
        DeleteMarked();
    }
    if (fresh) {
        if (room->m_creationCode != nullptr) {
            // Without the script object layer's global object, the code runs
            // on a temporary instance of no object, in no list.
            CInstance temporary(0.0f, 0.0f, 0, -1, false);
            RunCode(room->m_creationCode.get(), &temporary, &temporary);
        }
        if (g_CommandLineOptions.headless) {
            if (g_RunHooks.headlessExit) {
                g_RunHooks.headlessExit();
            } else {
                std::exit(0);
            }
        }
    }
    PerformEventAll(EVENT_OTHER, OTHER_ROOM_START);
    DeleteMarked();
}

void Run_GotoRoom(int32_t room) {
    Run_EndRoom(false);
    Run_StartRoom(room, false);
}

void Run_EndGame() {
    Run_EndRoom(true);
    DeleteAllCopies();
    FreeCarry();
    // A failing final function is reported, and the clean-up goes on so that
    // a restart does not begin over the old game's state.
    if (!Extension_RunFinalFunctions()) g_pDebugConsole->Output("Extension final functions failed at game end\n");
    GR_Window_SetCursor(0);
    Audio_StopAll();
    GR_Text_Reset();
    RenderStateCache_Init();
    VertexFormat_Reset();
    ZZCollectGarbage();
}

void Run_LoadGame() {
    New_Room = ROOM_REQUEST_NONE;
    IO_Clear();
    if (g_RunHooks.loadGame) g_RunHooks.loadGame();
}

void Run_Free() {
    SetCaption(&g_Run.captionScore, nullptr);
    SetCaption(&g_Run.captionLives, nullptr);
    SetCaption(&g_Run.captionHealth, nullptr);
    ResetWindowState();
    g_Run.gameId = 0;
    DeleteAllCopies();
    FreeCarry();
    Runner_FreeScriptObjects();
}

int32_t Run_TestRunFrames(int32_t frames) {
    int32_t run = 0;
    while (run < frames && g_Run.running) {
        std::memcpy(g_KeyStatePrevious, g_KeyStateBlock, sizeof g_KeyStateBlock);
        Run_Frame();
        ProcessMessages();
        ++run;
    }
    return run;
}
