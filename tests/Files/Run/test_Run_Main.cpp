// The frame loop over a real start-up: sleeping to the room speed, the step
// order and room requests, persistence, restart and game end.
#include "Files/Base/IniFile.h"
#include "Files/Object/Object_Event.h"
#include "Platform/Window/test/WindowFake.h"
#include "Files/IO/InputScript.h"
#include "RunFixture.h"

using namespace runtest;
using assetwriter::AssetWriter;

namespace {

// Event code indices used by the games below.
enum : int32_t {
    kCreate = 0,
    kStep = 1,
    kBeginStep = 2,
    kRoomStart = 3,
    kRoomCode = 4,
    kGameStart = 5,
    kGameEnd = 6,
    kEndStep = 7,
    kRoomEnd = 8,
};

assetwriter::Object Mover(bool persistent = false) {
    return {.name = "obj_mover",
            .persistent = persistent,
            .events = {{.type = 0, .subtype = 0, .codeIndex = kCreate},
                       {.type = 3, .subtype = 0, .codeIndex = kStep},
                       {.type = 3, .subtype = 1, .codeIndex = kBeginStep},
                       {.type = 3, .subtype = 2, .codeIndex = kEndStep},
                       {.type = 7, .subtype = 2, .codeIndex = kGameStart},
                       {.type = 7, .subtype = 3, .codeIndex = kGameEnd},
                       {.type = 7, .subtype = 4, .codeIndex = kRoomStart},
                       {.type = 7, .subtype = 5, .codeIndex = kRoomEnd}}};
}

// Two rooms of one mover each (ids 100001 and 100002).
AssetWriter TwoRooms(bool persistentObject = false, bool persistentRoom = false, int32_t speed = 30) {
    AssetWriter w;
    w.AddObject(Mover(persistentObject));
    w.AddRoom({.name = "rm_a",
               .speed = speed,
               .persistent = persistentRoom,
               .creationCode = kRoomCode,
               .instances = {{.x = 10, .y = 20, .object = 0, .id = 100001}}});
    w.AddRoom({.name = "rm_b", .speed = speed, .instances = {{.x = 50, .y = 60, .object = 0, .id = 100002}}});
    return w;
}

// Counts of each event code by name, for the order checks.
struct Counts {
    int create = 0, step = 0, beginStep = 0, endStep = 0, roomStart = 0, roomCode = 0, gameStart = 0, gameEnd = 0,
        roomEnd = 0;
};
Counts g_counts;
std::string g_trace;

void CountEverything() {
    g_counts = Counts{};
    g_trace.clear();
    g_Code[kCreate] = [](CInstance*) { ++g_counts.create, g_trace += "C"; };
    g_Code[kStep] = [](CInstance*) { ++g_counts.step, g_trace += "S"; };
    g_Code[kBeginStep] = [](CInstance*) { ++g_counts.beginStep, g_trace += "B"; };
    g_Code[kEndStep] = [](CInstance*) { ++g_counts.endStep, g_trace += "E"; };
    g_Code[kRoomStart] = [](CInstance*) { ++g_counts.roomStart, g_trace += "R"; };
    g_Code[kRoomCode] = [](CInstance*) { ++g_counts.roomCode, g_trace += "K"; };
    g_Code[kGameStart] = [](CInstance*) { ++g_counts.gameStart, g_trace += "G"; };
    g_Code[kGameEnd] = [](CInstance*) { ++g_counts.gameEnd, g_trace += "X"; };
    g_Code[kRoomEnd] = [](CInstance*) { ++g_counts.roomEnd, g_trace += "Z"; };
}

CInstance* Only() {
    InstanceRoomView* room = Instance_CurrentRoom();
    return room && room->active->count == 1 ? room->active->first : nullptr;
}

TEST_F(RunTest, StartUpLogsItsStepsInOrderAndEntersTheFirstRoom) {
    CountEverything();
    Start(TwoRooms());
    const char* steps[] = {"Zuzu Games Runner v1.0(999)[r32908]",
                           "Get Resolution\n",
                           "InitQSLFunctions\n",
                           "Fini\n",
                           "Create Window\n",
                           "Init Graphics\n",
                           "GR_D3D_Init()\n",
                           "IO Init\n",
                           "Process Messages\n",
                           "Splash!\n",
                           "Start Frame\n",
                           "Part Create Textures\n",
                           "Debug Init Remote Interface\n",
                           "VM Init\n",
                           "Create Score Form\n",
                           "Create Load Form\n",
                           "Create Error Form\n",
                           "Do The Work\n",
                           "LoadGameData()\n",
                           "PrepareGame()\n",
                           "Extension_Prepare() \n",
                           "Code_Constant_Prepare() \n",
                           "Script_Prepare() \n",
                           "TimeLine_Prepare() \n",
                           "Object_Prepare() \n",
                           "Room_Prepare() \n",
                           "Sound_Prepare() \n",
                           "InitGraphics() \n",
                           "Finished PrepareGame() \n",
                           "Run_Start\n",
                           "StartGame()\n",
                           "StartGame() - DONE\n",
                           "Entering main loop.\n"};
    size_t at = 0;
    for (const char* s : steps) {
        size_t found = g_Log.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << g_Log;
        at = found + 1;
    }
    EXPECT_TRUE(g_Run.running);
    EXPECT_EQ(Room_CurrentIndex(), 0);
    // Create events, game start, room creation code, then room start.
    EXPECT_EQ(g_trace, "CGKR");
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->id, 100001);
}

TEST_F(RunTest, FramesSleepAwayTheRestOfTheRoomSpeedBudget) {
    CountEverything();
    Start(TwoRooms(false, false, 30));
    uint64_t stepCost = 10000;
    g_Code[kStep] = [&](CInstance*) { Spend(stepCost); };
    Run_TestRunFrames(1);  // the first frame starts the schedule
    for (uint64_t cost : {10000u, 50000u, 0u}) {
        stepCost = cost;
        Run_TestRunFrames(1);  // its step costs stepCost ...
        g_Slept = 0;
        Run_TestRunFrames(1);  // ... and this frame sleeps what is left
        const int64_t expected = cost >= 33333 ? 0 : 33333 - static_cast<int64_t>(cost);
        EXPECT_NEAR(g_Run.lastWait, expected, 2) << "step of " << cost << " us";
        EXPECT_NEAR(g_Slept, expected, 2);
    }
    // Without frame sync nothing sleeps.
    g_Run.frameSync = false;
    g_Slept = 0;
    Run_TestRunFrames(3);
    EXPECT_EQ(g_Slept, 0);
}

TEST_F(RunTest, ARoomSpeedBelowOneIsRepaired) {
    CountEverything();
    Start(TwoRooms(false, false, 0));
    EXPECT_EQ(Run_Frame(), 1);
    EXPECT_EQ(Room_Current()->m_speed, 1);
}

TEST_F(RunTest, ARoomRequestInAPassSkipsTheRestOfTheStepAndChangesAtTheFrameEnd) {
    CountEverything();
    Start(TwoRooms());
    Run_TestRunFrames(1);
    EXPECT_EQ(g_trace, "CGKRBSE");
    g_trace.clear();
    Graphics_ClearRecording();
    g_Code[kBeginStep] = [](CInstance*) {
        g_trace += "B";
        if (Room_CurrentIndex() == 0) Command_RoomGoto(1);
    };
    Run_TestRunFrames(1);
    // Begin step, then room end of the old room, create and room start of
    // the new; no step or end step ran.
    EXPECT_EQ(g_trace, "BZCR");
    EXPECT_EQ(Room_CurrentIndex(), 1);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->id, 100002);
    // The frame of the request presented nothing.
    const auto& calls = Graphics_Recording();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, GraphicsCall::kEndFrame);
    EXPECT_FALSE(calls.back().present);
    Graphics_ClearRecording();
    Run_TestRunFrames(1);
    EXPECT_TRUE(Graphics_Recording().back().present);
}

TEST_F(RunTest, AnInstanceCreatedDuringAPassTakesNoPartInIt) {
    CountEverything();
    Start(TwoRooms());
    int created = 0;
    g_Code[kStep] = [&](CInstance* self) {
        ++g_counts.step;
        if (created++ == 0) Room_Current()->AddInstance(self->x, self->y, 0);
    };
    Run_TestRunFrames(1);
    EXPECT_EQ(g_counts.step, 1);  // the new one had no step this step
    g_counts = Counts{};
    Run_TestRunFrames(1);
    EXPECT_EQ(g_counts.beginStep, 2);
    EXPECT_EQ(g_counts.step, 2);
}

TEST_F(RunTest, MotionAddsTheSpeedsEveryStep) {
    CountEverything();
    Start(TwoRooms());
    Only()->hspeed = 2.0f;
    Only()->vspeed = -1.0f;
    Run_TestRunFrames(3);
    EXPECT_FLOAT_EQ(Only()->x, 16.0f);
    EXPECT_FLOAT_EQ(Only()->y, 17.0f);
    EXPECT_FLOAT_EQ(Only()->xprevious, 14.0f);
}

TEST_F(RunTest, APersistentInstanceKeepsItsIdAndStateAcrossRooms) {
    CountEverything();
    AssetWriter w;
    w.AddObject(Mover(true));
    w.AddObject({.name = "obj_plain"});
    w.AddRoom({.name = "rm_a", .instances = {{.x = 10, .y = 20, .object = 0, .id = 100001}}});
    // rm_b holds an instance with the same id: it takes over the carried state.
    w.AddRoom(
        {.name = "rm_b",
         .instances = {{.x = 1, .y = 2, .object = 0, .id = 100001}, {.x = 3, .y = 4, .object = 1, .id = 100002}}});
    w.AddRoom({.name = "rm_c", .instances = {{.x = 5, .y = 6, .object = 1, .id = 100003}}});
    Start(w);
    CInstance* mover = Only();
    ASSERT_NE(mover, nullptr);
    mover->direction = 123.0f;
    mover->SetAlarm(3, 77);
    mover->SetPosition(31.0f, 32.0f);

    Command_RoomGoto(1);
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), 1);
    CInstance* inB = InstanceIdMap().Find(100001);
    ASSERT_NE(inB, nullptr);
    EXPECT_EQ(Room_Current()->m_active.count, 2);  // taken over, not duplicated
    EXPECT_FLOAT_EQ(inB->x, 31.0f);
    EXPECT_FLOAT_EQ(inB->direction, 123.0f);
    EXPECT_EQ(inB->GetAlarm(3), 77);
    EXPECT_EQ(g_counts.create, 1);  // rm_a's mover only: the carried one gets none in rm_b

    Command_RoomGoto(2);
    Run_TestRunFrames(1);
    CInstance* inC = InstanceIdMap().Find(100001);
    ASSERT_NE(inC, nullptr);
    EXPECT_EQ(Room_Current()->m_active.count, 2);  // a new instance made for it
    EXPECT_FLOAT_EQ(inC->direction, 123.0f);
    EXPECT_EQ(InstanceIdMap().Find(100002), nullptr);  // rm_b is not persistent
}

TEST_F(RunTest, EnteringAPersistentRoomAgainRunsOnlyRoomStart) {
    CountEverything();
    Start(TwoRooms(false, true));
    CInstance* first = Only();
    first->direction = 45.0f;
    EXPECT_EQ(g_counts.create, 1);
    EXPECT_EQ(g_counts.roomCode, 1);
    EXPECT_EQ(g_counts.roomStart, 1);
    Command_RoomGoto(1);
    Run_TestRunFrames(1);
    EXPECT_EQ(InstanceIdMap().Find(100001), nullptr);  // kept, but out of the id map
    Command_RoomGoto(0);
    Run_TestRunFrames(1);
    EXPECT_EQ(g_counts.create, 2);    // only rm_b's
    EXPECT_EQ(g_counts.roomCode, 1);  // not again
    EXPECT_EQ(g_counts.roomStart, 3);
    EXPECT_EQ(InstanceIdMap().Find(100001), first);
    EXPECT_FLOAT_EQ(first->direction, 45.0f);
}

TEST_F(RunTest, RestartRunsStartGameAgainOverAFreshFirstRoom) {
    CountEverything();
    Start(TwoRooms(false, true));
    Command_RoomGoto(1);
    Run_TestRunFrames(1);
    g_trace.clear();
    Command_GameRestart();
    Run_TestRunFrames(1);
    EXPECT_EQ(Count(g_Log, "StartGame()\n"), 2u);
    EXPECT_EQ(Count(g_Log, "StartGame() - DONE\n"), 2u);
    // No step event runs while the request is pending; room end and game
    // end in rm_b, then the first room afresh (its kept copy is gone):
    // create, game start, room code, room start.
    EXPECT_EQ(g_trace, "ZXCGKR");
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_TRUE(g_Run.running);
    EXPECT_EQ(g_Run.stepCounter, 0);
}

TEST_F(RunTest, GameEndLeavesTheLoopAndShutsDown) {
    CountEverything();
    Start(TwoRooms());
    g_Code[kStep] = [](CInstance*) {
        if (g_Run.stepCounter == 4) Command_GameEnd();
    };
    EXPECT_EQ(Run_TestRunFrames(100), 5);
    EXPECT_FALSE(g_Run.running);
    EXPECT_EQ(g_counts.endStep, 4);  // the last step ended at the request
    Stop();
    EXPECT_EQ(g_counts.gameEnd, 1);
    EXPECT_EQ(g_counts.roomEnd, 1);
    EXPECT_EQ(InstanceIdMap().count, 0);
    EXPECT_EQ(Room_Current(), nullptr);
}

TEST_F(RunTest, AnEmptyRoomOrderRefusesToStart) {
    CountEverything();
    AssetWriter w;
    w.AddObject(Mover());
    w.AddRoom({.name = "rm_a"});
    w.header().roomOrder = std::vector<uint32_t>{};
    Start(w);
    EXPECT_NE(g_Log.find("No room to start the game in"), std::string::npos) << g_Log;
    EXPECT_FALSE(g_Run.running);
    EXPECT_EQ(g_Log.find("StartGame() - DONE"), std::string::npos);
    EXPECT_EQ(g_Log.find("Entering main loop."), std::string::npos);
}

TEST_F(RunTest, AFailingExtensionFinalFunctionStillCleansUpForTheRestart) {
    CountEverything();
    Start(TwoRooms(false, true));
    Command_RoomGoto(1);
    Run_TestRunFrames(1);
    g_ExtensionResults.final = false;
    Command_GameRestart();
    Run_TestRunFrames(1);
    EXPECT_NE(g_Log.find("Extension final functions failed at game end"), std::string::npos);
    // The kept copy of rm_a went with the clean-up: the restart makes it
    // again with one instance, and rm_b's instance is gone.
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_EQ(Room_Current()->m_active.count, 1);
    EXPECT_EQ(g_counts.roomCode, 2);
    EXPECT_EQ(InstanceIdMap().Find(100002), nullptr);
    EXPECT_EQ(InstanceIdMap().count, 1);
}

TEST_F(RunTest, AFailingPreparationShowsItsMessageAndEntersNoRoom) {
    CountEverything();
    static std::string shown;
    shown.clear();
    IniFile_SetDialogHooks(nullptr, [](const char* text) {
        shown = text;
        return 0;
    });
    g_ExtensionResults.prepare = false;
    Start(TwoRooms());
    IniFile_SetDialogHooks(nullptr, nullptr);
    EXPECT_EQ(shown, "Failed to prepare extension packages.");
    EXPECT_EQ(g_Log.find("Code_Constant_Prepare()"), std::string::npos);
    EXPECT_FALSE(g_Run.running);
    EXPECT_EQ(Room_Current(), nullptr);
    EXPECT_EQ(g_counts.create, 0);
}

TEST_F(RunTest, AFailingExtensionInitStopsTheStart) {
    CountEverything();
    g_ExtensionResults.init = false;
    Start(TwoRooms());
    EXPECT_FALSE(g_Run.running);
    EXPECT_EQ(g_counts.create, 0);
}

TEST_F(RunTest, HeadlessEndsAfterTheFirstRoomsCreationCode) {
    CountEverything();
    g_CommandLineOptions.headless = true;
    static bool exited;
    exited = false;
    g_RunHooks.headlessExit = [] {
        exited = true;
        EXPECT_EQ(g_trace, "CGK");  // room start has not run
    };
    Start(TwoRooms());
    EXPECT_TRUE(exited);
}

TEST_F(RunTest, InjectedKeysReachTheKeyboardPasses) {
    CountEverything();
    AssetWriter w;
    w.AddObject({.name = "obj_keys",
                 .events = {{.type = 9, .subtype = 65, .codeIndex = kGameStart},
                            {.type = 5, .subtype = 65, .codeIndex = kStep}}});
    w.AddRoom({.name = "rm_a", .instances = {{.x = 0, .y = 0, .object = 0}}});
    Start(w);
    // Messages delivered before a frame reach its step (after the first,
    // which takes over the step copy).
    Run_TestRunFrames(1);
    inputscript::KeyDown(65);
    inputscript::Pump();
    Run_TestRunFrames(1);
    Run_TestRunFrames(1);
    inputscript::KeyUp(65);
    inputscript::Pump();
    Run_TestRunFrames(1);
    EXPECT_EQ(g_counts.gameStart, 1);  // the key press event
    EXPECT_EQ(g_counts.step, 2);       // the keyboard event while held
}

}  // namespace

// ------------------------------------------------ the running room, read live

namespace {

enum : int32_t { kViewStep = 9, kOutsideView0 = 10, kUserEvent0 = 11 };

// One room of 640 x 480 with views on and view 0 over all of it; one
// instance of no sprite at (100, 100) with a step event and Outside View 0.
AssetWriter ViewedRoom() {
    AssetWriter w;
    w.AddObject({.name = "obj_watch",
                 .events = {{.type = 3, .subtype = 0, .codeIndex = kViewStep},
                            {.type = 7, .subtype = 40, .codeIndex = kOutsideView0},
                            {.type = 7, .subtype = 10, .codeIndex = kUserEvent0}}});
    w.AddRoom({.name = "rm_view",
               .viewsEnabled = true,
               .views = {{.visible = true, .xview = 0, .yview = 0, .wview = 640, .hview = 480}},
               .instances = {{.x = 100, .y = 100, .object = 0, .id = 100001}}});
    w.AddRoom({.name = "rm_next"});
    return w;
}

}  // namespace

TEST_F(RunTest, AViewMovedDuringAStepChangesOutsideViewInThatStep) {
    std::vector<int64_t> outsideAt;  // the step counter at each Outside View 0
    bool move = false;
    g_Code[kViewStep] = [&](CInstance*) {
        if (move) Room_Current()->m_views[0].xview = 1000.0f;  // view_xview[0] = 1000
    };
    g_Code[kOutsideView0] = [&](CInstance*) { outsideAt.push_back(g_Run.stepCounter); };
    Start(ViewedRoom());
    Run_TestRunFrames(2);
    EXPECT_TRUE(outsideAt.empty()) << "inside the view";
    move = true;
    const int64_t step = g_Run.stepCounter;
    Run_TestRunFrames(1);
    EXPECT_EQ(outsideAt, std::vector<int64_t>{step}) << "the step that moved the view";
    // Back over the instance: the event stops at once too.
    g_Code[kViewStep] = [](CInstance*) { Room_Current()->m_views[0].xview = 0.0f; };
    Run_TestRunFrames(1);
    EXPECT_EQ(outsideAt.size(), 1u);
    // Views switched off during a step: no view events in that step.
    g_Code[kViewStep] = [](CInstance*) {
        Room_Current()->m_views[0].xview = 1000.0f;
        Room_Current()->m_viewsEnabled = false;
    };
    Run_TestRunFrames(1);
    EXPECT_EQ(outsideAt.size(), 1u);
}

TEST_F(RunTest, TheRoomChangeFilterReadsTheRoomsPersistenceAsItIsNow) {
    // After room_goto in a step, an "other" event still runs for an instance
    // of a persistent room: the room made persistent during this very step.
    int userEvents = 0;
    bool makePersistent = false;
    g_Code[kViewStep] = [&](CInstance* self) {
        if (Room_CurrentIndex() != 0) return;
        Room_Current()->m_persistent = makePersistent;  // room_persistent = ...
        Command_RoomGoto(1);
        PerformEventForInstance(self, self, 7, 10);  // event_user(0)
    };
    g_Code[kUserEvent0] = [&](CInstance*) { ++userEvents; };
    Start(ViewedRoom());
    Run_TestRunFrames(1);
    EXPECT_EQ(userEvents, 0) << "not persistent: filtered while the change is pending";
    EXPECT_EQ(Room_CurrentIndex(), 1);
    Command_RoomGoto(0);
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), 0);
    makePersistent = true;
    Run_TestRunFrames(1);
    EXPECT_EQ(userEvents, 1);
}

TEST_F(RunTest, PendingDepthChangesKeepTheOneAtATimeOrderForEqualDepths) {
    // obj_a (depth 0) changes in its step event: 100001 and 100004 into obj_b
    // (depth 0), 100002 into obj_c (depth 10). Applied between the passes in
    // the order the changes were made, each goes after every instance of its
    // depth: 100003 stays first.
    AssetWriter w;
    w.AddObject({.name = "obj_a", .events = {{.type = 3, .subtype = 0, .codeIndex = kStep}}});
    w.AddObject({.name = "obj_b"});
    w.AddObject({.name = "obj_c", .depth = 10});
    w.AddRoom({.name = "rm",
               .instances = {{.object = 0, .id = 100001},
                             {.object = 0, .id = 100002},
                             {.object = 0, .id = 100003},
                             {.object = 0, .id = 100004}}});
    g_Code[kStep] = [](CInstance* self) {
        if (self->id == 100001 || self->id == 100004) self->ChangeObject(1);
        if (self->id == 100002) self->ChangeObject(2);
    };
    Start(w);
    Run_TestRunFrames(1);
    std::vector<int32_t> ids;
    for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) ids.push_back(p->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{100003, 100001, 100004, 100002}));
    EXPECT_EQ(Instance_PendingDepthChanges().count, 0);
}
