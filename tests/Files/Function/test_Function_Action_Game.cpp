// The room, timing, timeline, game, information, resource and question
// actions in a game booted by the program's start-up: the room requests and
// their fatal errors at the ends, alarms, sleeping with a presented frame,
// a saved game loaded back, the dialogs' scripted answers, replacements
// from files that Debian's tools make (PIL, sox) keeping their flags, a
// script run with five values.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ActionWorld.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/IniFile.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

using actionworld::Act;
using actionworld::Ask;
using fntest::Real;
using fntest::Str;

// Fixture for the room, time, dialog, resource and question actions. It adds a temporary save area
// to ActionWorld for the saved game and the replacement files.
class GameActions : public actionworld::ActionWorld {
  protected:
    // As a member it is made before SetUp runs and goes away after TearDown, so the folder is
    // there for the whole life of the booted game.
    support::TempSaveArea saveArea_;
};

// An action that changes room leaves a request in New_Room, and the room itself changes when a
// frame runs. The test reads the request after each action and lets a frame carry it out once, to
// get from the first room to the second.
TEST_F(GameActions, RoomRequestsAndTheirFatalErrorsAtTheEnds) {
    EXPECT_EQ(Ask(actor_, "action_if_previous_room"), 0);
    EXPECT_EQ(Ask(actor_, "action_if_next_room"), 1);
    InEvent([](CInstance* self) { Act(self, "action_previous_room").Free(); });
    ASSERT_EQ(actionworld::g_Reports.size(), 1u);
    EXPECT_EQ(actionworld::g_Reports[0].text, "Moving to previous room before the first room.");
    EXPECT_TRUE(actionworld::g_Reports[0].fatal);
    EXPECT_EQ(New_Room, ROOM_REQUEST_ABORT);
    // The fatal error has left an abort request behind. It is withdrawn here, and again further
    // down, so that the frame run later does not act on it.
    New_Room = ROOM_REQUEST_NONE;
    actionworld::g_Reports.clear();
    InEvent([](CInstance* self) { Act(self, "action_next_room").Free(); });
    EXPECT_EQ(New_Room, actionworld::kSecondRoom);
    // Up to here the move was just requested; this frame carries it out, and the current room
    // index follows.
    world_.Frames(1);
    EXPECT_EQ(Room_CurrentIndex(), actionworld::kSecondRoom);
    // From here on the calls pass no instance, as the room has changed since actor_ was obtained.
    // These actions do not need one.
    EXPECT_EQ(Ask(nullptr, "action_if_previous_room"), 1);
    EXPECT_EQ(Ask(nullptr, "action_if_next_room"), 0);
    Act(nullptr, "action_next_room").Free();
    ASSERT_EQ(actionworld::g_Reports.size(), 1u);
    EXPECT_EQ(actionworld::g_Reports[0].text, "Moving to next room after the last room.");
    EXPECT_TRUE(actionworld::g_Reports[0].fatal);
    EXPECT_EQ(New_Room, ROOM_REQUEST_ABORT);
    New_Room = ROOM_REQUEST_NONE;
    actionworld::g_Reports.clear();
    // No frame runs from here to the end, so the current room stays the second one while each new
    // request replaces the one before it in New_Room.
    Act(nullptr, "action_previous_room").Free();
    EXPECT_EQ(New_Room, actionworld::kFirstRoom);
    Act(nullptr, "action_another_room", {Real(actionworld::kSecondRoom)}).Free();
    EXPECT_EQ(New_Room, actionworld::kSecondRoom);
    Act(nullptr, "action_current_room").Free();
    EXPECT_EQ(New_Room, actionworld::kSecondRoom);
    Act(nullptr, "action_end_game").Free();
    EXPECT_EQ(New_Room, ROOM_REQUEST_END_GAME);
    Act(nullptr, "action_restart_game").Free();
    EXPECT_EQ(New_Room, ROOM_REQUEST_RESTART);
    // Withdraws the restart request, so that nothing is left pending when the world is taken down.
    New_Room = ROOM_REQUEST_NONE;
    EXPECT_TRUE(actionworld::g_Reports.empty());
}

// The arguments are the steps and then the alarm's number. Under the flag, alarm 2 goes from 7 to
// 7 + 5 = 12, while alarm 3 is stopped at -1 and must become 5, not -1 + 5 = 4.
TEST_F(GameActions, AlarmsAddOnlyToARunningAlarmUnderTheRelativeFlag) {
    actor_->SetAlarm(2, 7);
    actor_->SetAlarm(3, -1);
    InEvent([](CInstance* self) {
        Act(self, "action_set_relative", {Real(1)}).Free();
        Act(self, "action_set_alarm", {Real(5), Real(2)}).Free();
        Act(self, "action_set_alarm", {Real(5), Real(3)}).Free();
        Act(self, "action_set_alarm", {Real(5), Real(12)}).Free();  // no such alarm
        // The flag is lowered before the last call, so alarm 0 is set to 9 outright.
        Act(self, "action_set_relative", {Real(0)}).Free();
        Act(self, "action_set_alarm", {Real(9), Real(0)}).Free();
    });
    EXPECT_EQ(actor_->GetAlarm(2), 12);
    EXPECT_EQ(actor_->GetAlarm(3), 5);
    EXPECT_EQ(actor_->GetAlarm(0), 9);
}

TEST_F(GameActions, SleepWaitsOnTheClockAndWithRedrawPresentsAFrame) {
    // Counts the frames presented since the recording was last cleared.
    const auto presents = [] {
        int n = 0;
        for (const GraphicsCall& c : Graphics_Recording()) n += c.kind == GraphicsCall::kPresent;
        return n;
    };
    Graphics_ClearRecording();
    // The test clock runs in microseconds, so a sleep of 25 ms must move it by at least 25000. The
    // upper limit of 40000 leaves room for some overshoot but not for a second sleep.
    uint64_t before = miniworld::g_Now;
    Act(actor_, "action_sleep", {Real(25), Real(0)}).Free();
    EXPECT_GE(miniworld::g_Now - before, 25000u);
    EXPECT_LT(miniworld::g_Now - before, 40000u);
    EXPECT_EQ(presents(), 0);
    before = miniworld::g_Now;
    Act(actor_, "action_sleep", {Real(10.5), Real(1)}).Free();
    // The half millisecond counts: 10.5 ms is 10500 on the clock, where a length cut to whole
    // milliseconds could stop at 10000.
    EXPECT_GE(miniworld::g_Now - before, 10500u);
    EXPECT_EQ(presents(), 1);
    // Nonsense lengths wait nothing and do not crash.
    before = miniworld::g_Now;
    for (double ms : {-5.0, std::nan("")}) Act(actor_, "action_sleep", {Real(ms), Real(0)}).Free();
    // The limit covers both calls together: less than one millisecond may pass for the negative
    // length and the NaN.
    EXPECT_LT(miniworld::g_Now - before, 1000u);
}

// Checks the actions through the instance's timeline fields, with no frame in between, so the
// position changes by the actions alone.
TEST_F(GameActions, TimelineFields) {
    InEvent([](CInstance* self) { Act(self, "action_set_timeline", {Real(1), Real(4)}).Free(); });
    EXPECT_EQ(actor_->timelineIndex, 1);
    EXPECT_FLOAT_EQ(actor_->timelinePosition, 4);
    EXPECT_TRUE(actor_->timelineRunning);
    InEvent([](CInstance* self) {
        Act(self, "action_set_relative", {Real(1)}).Free();
        // Relative to the values already there: the position goes from 4 to 4 + 2 = 6, and the
        // speed from its starting 1 to 1.5.
        Act(self, "action_set_timeline_position", {Real(2)}).Free();
        Act(self, "action_set_timeline_speed", {Real(0.5)}).Free();
        Act(self, "action_set_relative", {Real(0)}).Free();
    });
    EXPECT_FLOAT_EQ(actor_->timelinePosition, 6);
    EXPECT_FLOAT_EQ(actor_->timelineSpeed, 1.5);
    Act(actor_, "action_timeline_pause").Free();
    EXPECT_FALSE(actor_->timelineRunning);
    Act(actor_, "action_timeline_start").Free();
    EXPECT_TRUE(actor_->timelineRunning);
    Act(actor_, "action_timeline_stop").Free();
    EXPECT_FALSE(actor_->timelineRunning);
    // Stop also rewinds to the start, on top of halting the timeline as pause does.
    EXPECT_FLOAT_EQ(actor_->timelinePosition, 0);
    // Both settings are cut to whole numbers and compared with one value each: it runs when hold
    // comes to 0 and loops when loop comes to 1. So 0.7 still runs and 1.9 still loops, while 2
    // does neither.
    const struct {
        double hold, loop;
        bool running, looping;
    } kSets[] = {{0, 1, true, true}, {1, 0, false, false}, {2, 2, false, false}, {0.7, 1.9, true, true}};
    for (const auto& s : kSets) {
        Act(actor_, "action_timeline_set", {Real(0), Real(3.5), Real(s.hold), Real(s.loop)}).Free();
        EXPECT_EQ(actor_->timelineIndex, 0);
        EXPECT_FLOAT_EQ(actor_->timelinePosition, 3.5);
        EXPECT_EQ(actor_->timelineRunning, s.running) << s.hold;
        EXPECT_EQ(actor_->timelineLoop, s.looping) << s.loop;
    }
}

TEST_F(GameActions, ASavedGameLoadsBack) {
    g_Run.score = 77;
    actor_->SetPosition(123, 45);
    Act(actor_, "action_save_game", {Str("actions.sav")}).Free();
    // The score and position are changed after saving, so the checks can pass only if loading
    // brings the old values back.
    g_Run.score = 1;
    actor_->SetPosition(5, 5);
    Act(actor_, "action_load_game", {Str("actions.sav")}).Free();
    // The load is a request like a room change; the frame carries it out.
    world_.Frames(1);
    EXPECT_EQ(g_Run.score, 77);
    // Looked up afresh, because loading replaces the instances and actor_ can no longer be relied
    // on.
    CInstance* actor = FirstOf(actionworld::kActor);
    ASSERT_NE(actor, nullptr);
    EXPECT_FLOAT_EQ(actor->x, 123);
    EXPECT_FLOAT_EQ(actor->y, 45);
}

// ------------------------------------------------------------ information

std::vector<std::string> g_Shown;  // the texts ShowMessage was given

TEST_F(GameActions, MessageAndQuestionGoThroughTheDialogsAndClearTheInput) {
    g_Shown.clear();
    // The hook takes the place of the message dialog and keeps its text. It is a plain function
    // pointer, so the lambda cannot capture anything and writes to a global list.
    IniFile_SetDialogHooks(nullptr, [](const char* text) {
        g_Shown.emplace_back(text);
        return 1;
    });
    // Text typed before a dialog must not be left over for the game afterwards, so the string is
    // filled here and must be empty once the action returns.
    IO_SetKeyboardString("typed");
    InEvent([](CInstance* self) { Act(self, "action_message", {Str("one#two")}).Free(); });
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    Act(actor_, "action_message", {Real(2.5)}).Free();
    // The hook is taken out before the questions, which are answered through the window fake's
    // scripted dialogs.
    IniFile_SetDialogHooks(nullptr, nullptr);
    EXPECT_EQ(g_Shown, (std::vector<std::string>{"one\rtwo", "2.50"}));
    for (bool yes : {true, false}) {
        // The answer has to be lined up before the action runs, as the question waits for it. The
        // button chosen comes back as 1 or 0.
        WindowFake_ScriptDialog(WindowDialogAnswer{yes, "", ""});
        IO_SetKeyboardString("typed");
        EXPECT_EQ(Ask(actor_, "action_if_question", {Str("sure?#really")}), yes ? 1 : 0);
        EXPECT_EQ(WindowFake_Dialogs().back().request.text, "sure?\rreally");
        EXPECT_EQ(WindowFake_Dialogs().back().request.kind, WINDOW_DIALOG_QUESTION);
        EXPECT_STREQ(IO_GetKeyboardString(), "");
    }
    IO_SetKeyboardString("typed");
    Act(actor_, "action_show_info").Free();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_TRUE(actionworld::g_Reports.empty());
    // show_video's settings: full screen, or the main window when not.
    for (bool full : {true, false}) {
        IO_SetKeyboardString("typed");
        Act(actor_, "action_show_video", {Str("intro.avi"), Real(full), Real(0)}).Free();
        EXPECT_EQ(Interaction_Splash().fullScreen, full);
        // The two settings are opposites: a video that is not full screen plays in the main
        // window.
        EXPECT_EQ(Interaction_Splash().main, !full);
        EXPECT_STREQ(IO_GetKeyboardString(), "");
    }
}

// A PNG of w x h made by PIL; empty when it could not be made.
std::string PilPng(const std::string& path, int w, int h) {
    // PIL does not make folders when saving, so the path's parent has to exist first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The script is wrapped in double quotes for the command line and uses single quotes inside,
    // so a path containing either kind of quote would break it.
    const std::string script = "from PIL import Image; Image.new('RGBA', (" + std::to_string(w) + ", " +
                               std::to_string(h) + "), (200, 40, 10, 255)).save('" + path + "')";
    const RunResult run = RunProgram(support::Python(), "-c \"" + script + "\"");
    return run.code == 0 ? path : "";
}

TEST_F(GameActions, ReplacementsKeepTheResourcesFlags) {
    // In the save area, named as a game names it.
    ASSERT_FALSE(PilPng(std::string(GetSavePrePend()) + "strip.png", 30, 10).empty());
    // The bare name is what the action is given; it is found because the file was written under
    // the save folder's prefix.
    const std::string png = "strip.png";
    CSprite* sprite = Sprite_Data(gfxgame::kPlain);
    ASSERT_NE(sprite, nullptr);
    // The flags are set by hand before the replacement, so the checks below compare against known
    // values.
    sprite->preciseCollision = false;
    sprite->smooth = true;
    const int32_t xorig = sprite->xOrigin, yorig = sprite->yOrigin;
    // The last argument is the number of frames in the strip: 30 pixels cut into 3 give frames 10
    // wide and 10 high.
    Act(actor_, "action_replace_sprite", {Real(gfxgame::kPlain), Str(png), Real(3)}).Free();
    EXPECT_TRUE(actionworld::g_Reports.empty());
    // Fetched again, as the replacement may have put another object behind the index.
    sprite = Sprite_Data(gfxgame::kPlain);
    EXPECT_EQ(sprite->frameCount, 3);
    EXPECT_EQ(sprite->width, 10);
    EXPECT_EQ(sprite->height, 10);
    EXPECT_FALSE(sprite->preciseCollision);
    EXPECT_TRUE(sprite->smooth);
    EXPECT_TRUE(sprite->transparent);
    EXPECT_EQ(sprite->xOrigin, xorig);
    EXPECT_EQ(sprite->yOrigin, yorig);

    const CBackground* back = Background_Data(gfxgame::kPageBackground);
    // Copied into locals now, because the old object may be gone once the background is replaced.
    const bool transparent = back->GetTransparent(), smooth = back->GetSmooth(), preload = back->GetPreload();
    Act(actor_, "action_replace_background", {Real(gfxgame::kPageBackground), Str(png)}).Free();
    back = Background_Data(gfxgame::kPageBackground);
    // A background is not cut into frames, so the same strip keeps its full width of 30.
    EXPECT_EQ(back->GetWidth(), 30);
    EXPECT_EQ(back->GetTransparent(), transparent);
    EXPECT_EQ(back->GetSmooth(), smooth);
    EXPECT_EQ(back->GetPreload(), preload);

    const std::string wav = saveArea_.root() + "/beep.wav";
    ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 16 '" + wav + "' synth 0.1 sine 440").c_str()), 0);
    // Added as kind 1 with preload off. The replacement action is given neither, so finding both
    // unchanged below means they came from the old sound.
    const int32_t sound = Sound_Add(wav.c_str(), 1, false);
    ASSERT_GE(sound, 0);
    Act(actor_, "action_replace_sound", {Real(sound), Str(wav)}).Free();
    ASSERT_NE(Sound_Get(sound), nullptr);
    EXPECT_EQ(Sound_Get(sound)->kind, 1);
    EXPECT_FALSE(Sound_Get(sound)->preload);
    EXPECT_TRUE(actionworld::g_Reports.empty());

    // The misses, each with its one report.
    const std::string missing = "none.png";
    // Each row has one thing wrong: either the index names no resource and the file is there, or
    // the resource exists and the file does not. That ties each report to its cause.
    const struct {
        const char* action;
        double index;
        std::string file;
        const char* report;
    } kMisses[] = {
        {"action_replace_sprite", 99, png, "Trying to replace non-existing resource."},
        {"action_replace_sprite", gfxgame::kPlain, missing, "File does not exist."},
        {"action_replace_background", gfxgame::kEmptyBackground, png, "Trying to replace non-existing resource."},
        {"action_replace_background", gfxgame::kPageBackground, missing, "File does not exist."},
        {"action_replace_sound", 50, wav, "Trying to replace non-existing resource."},
        {"action_replace_sound", double(sound), missing, "File does not exist."},
    };
    for (const auto& m : kMisses) {
        actionworld::g_Reports.clear();
        Act(actor_, m.action, {Real(m.index), Str(m.file), Real(1)}).Free();
        ASSERT_EQ(actionworld::g_Reports.size(), 1u) << m.action << " " << m.index;
        EXPECT_EQ(actionworld::g_Reports[0].text, m.report);
    }
    // The failed attempts leave the earlier replacement standing, with its three frames.
    EXPECT_EQ(Sprite_Data(gfxgame::kPlain)->frameCount, 3);
}

// ------------------------------------------------------------ questions

TEST_F(GameActions, ScriptsRunWithFiveValuesAndAMissingOneIsReported) {
    // The first value is the script's index; the other five become its arguments, in order. The
    // script's own result comes back through the action, and the caller has to free it.
    RValue r = Act(actor_, "action_execute_script", {Real(0), Real(1), Real(2), Real(3), Real(4), Real(5)});
    EXPECT_EQ(fntest::TextOf(r), "done");
    r.Free();
    EXPECT_EQ(actionworld::g_ScriptArgs, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(actionworld::g_Reports.empty());
    Act(actor_, "action_execute_script", {Real(7), Real(1), Real(2), Real(3), Real(4), Real(5)}).Free();
    ASSERT_EQ(actionworld::g_Reports.size(), 1u);
    EXPECT_EQ(actionworld::g_Reports[0].text, "Trying to execute non-existing script.");
    // action_if hands back its argument as it is.
    RValue copy = Act(actor_, "action_if", {Str("kept")});
    EXPECT_EQ(fntest::TextOf(copy), "kept");
    copy.Free();
}

TEST_F(GameActions, InheritedRunsTheParentsEvent) {
    CInstance* child = Command_CreateInstance(actionworld::kChild, 400, 400);
    ASSERT_NE(child, nullptr);
    // The event is run on the child, so the parent's counter can reach 1 only if the child's event
    // passes it on.
    PerformEventForInstance(child, child, EVENT_OTHER, actionworld::kUserEvent1);
    EXPECT_EQ(actionworld::g_Counts.parentUser1, 1);
    // Outside an event there is nothing to inherit.
    Act(child, "action_inherited").Free();
    EXPECT_EQ(actionworld::g_Counts.parentUser1, 1);
}

// The third argument means opposite things in the two place questions. For action_if_empty, 1
// takes all instances into account and 0 the solid ones; for action_if_collision it is 0 for all
// and 1 for solid. The plain instance at (400, 300) shows the difference, as the wall blocks
// either way.
TEST_F(GameActions, PlaceQuestionsReadTheirThirdArgumentEachTheirWay) {
    // A solid wall at (300, 300) and a plain (not solid) instance at (400, 300).
    Command_CreateInstance(actionworld::kWall, 300, 300);
    Command_CreateInstance(gfxgame::kPlainObject, 400, 300);
    const struct {
        const char* action;
        double x, y, objects;
        double answer;
    } kCases[] = {
        {"action_if_empty", 300, 300, 1, 0},     {"action_if_empty", 300, 300, 0, 0},
        {"action_if_empty", 400, 300, 1, 0},     {"action_if_empty", 400, 300, 0, 1},
        {"action_if_empty", 500, 400, 1, 1},     {"action_if_collision", 300, 300, 1, 1},
        {"action_if_collision", 300, 300, 0, 1}, {"action_if_collision", 400, 300, 1, 0},
        {"action_if_collision", 400, 300, 0, 1}, {"action_if_collision", 500, 400, 0, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Ask(actor_, c.action, {Real(c.x), Real(c.y), Real(c.objects)}), c.answer)
            << c.action << " " << c.x << " " << c.objects;
        Variable_SetActionRelative(true);  // the actor stands at (100, 100)
        // The same spot written relative to the actor: 300 - 100 = 200 is moved back to 300, so
        // the answer must not change.
        EXPECT_EQ(Ask(actor_, c.action, {Real(c.x - 100), Real(c.y - 100), Real(c.objects)}), c.answer);
        Variable_SetActionRelative(false);
    }
    EXPECT_EQ(Ask(actor_, "action_if_object", {Real(actionworld::kWall), Real(300), Real(300)}), 1);
    EXPECT_EQ(Ask(actor_, "action_if_object", {Real(actionworld::kWall), Real(400), Real(300)}), 0);
    // Counting: one wall.
    EXPECT_EQ(Ask(actor_, "action_if_number", {Real(actionworld::kWall), Real(1), Real(0)}), 1);
    // The last argument picks the comparison, with the count on the left: 0 is equal, 1 is less
    // than, 2 is greater than. With one wall, 1 < 2 and 1 > 0 hold, and 1 > 1 does not.
    EXPECT_EQ(Ask(actor_, "action_if_number", {Real(actionworld::kWall), Real(2), Real(1)}), 1);
    EXPECT_EQ(Ask(actor_, "action_if_number", {Real(actionworld::kWall), Real(0), Real(2)}), 1);
    EXPECT_EQ(Ask(actor_, "action_if_number", {Real(actionworld::kWall), Real(1), Real(2)}), 0);
    // No button is down at first.
    EXPECT_EQ(Ask(actor_, "action_if_mouse", {Real(0)}), 1);
    // Button 0 asks whether no button is down, so it answers 1 while button 1 answers 0.
    EXPECT_EQ(Ask(actor_, "action_if_mouse", {Real(1)}), 0);
}

}  // namespace
