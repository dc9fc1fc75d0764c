// The global built-in variables in a game started through the program's own
// start-up: the names resolve as the loader resolves a game's references,
// and reads and writes reach the run state, the current room, the game
// header and the error report, with their events and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Date.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Top/Quillon.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"

namespace {

using valuetest::Real;
using valuetest::Str;

// The event code, the report handler and the report sink are captureless lambdas, so what they
// record has to live at namespace scope. These values outlive a test, which is why SetUp resets
// them.
std::vector<std::string> g_fatal;
int g_noMoreLives = 0;
int g_noMoreHealth = 0;
// One entry per no-more-lives run, in the order the runs happened: the instance's id when self and
// other are the same instance, otherwise -1.
std::vector<int32_t> g_livesSelves;

// These slots tie two tables together: SetUp puts a function at the slot in g_Code, and Start
// gives the same number as codeIndex to an event of the object. Changing one side alone would run
// the wrong code or none.
constexpr int32_t kCodeNoMoreLives = 1;
constexpr int32_t kCodeNoMoreHealth = 2;
constexpr int32_t kCodeStep = 3;
// Microseconds each step event takes on the world's clock.
uint64_t g_stepTime = 0;

// Each test calls Start once, before any read or write, because the names need a loaded game with
// a current room. Id turns a name into its id, and GetReal, GetText and Set go through that id
// with no instance, as these names belong to no instance.
class GlobalVariablesInAGame : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fatal.clear();
        g_noMoreLives = g_noMoreHealth = 0;
        g_livesSelves.clear();
        miniworld::g_Link = miniworld::Link{};
        // The whole table is cleared before the three slots are filled, so no function from an
        // earlier test stays reachable.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Code[kCodeNoMoreLives] = [](CInstance* self, CInstance* other) {
            ++g_noMoreLives;
            g_livesSelves.push_back(self != nullptr && self == other ? self->id : -1);
        };
        miniworld::g_Code[kCodeNoMoreHealth] = [](CInstance*, CInstance*) { ++g_noMoreHealth; };
        g_stepTime = 0;
        // g_stepTime is read when the event runs, not when the slot is filled, so a test can
        // change the cost of a step between frames.
        miniworld::g_Code[kCodeStep] = [](CInstance*, CInstance*) { miniworld::MiniWorld::Spend(g_stepTime); };
    }
    // The world stops first, while the report handler is still in place. The error and console
    // settings belong to the process rather than to the fixture, so they are put back here for the
    // next test.
    void TearDown() override {
        world.Stop();
        ZZError_SetReportHandler(nullptr);
        Error_ClearEndedOnError();
        Console_SetQuiet(false);
        Error_SetSilent(false);
    }

    // A game of one room holding `instances` instances of an object with the
    // no-more-lives and no-more-health events, and a second, empty room.
    void Start(int instances = 1) {
        assetwriter::AssetWriter w;
        w.header().displayName = "Nebula Test";
        w.header().gameId = 777;
        w.header().debugFlag = 0;
        const int32_t object = w.AddObject(
            {.name = "obj_ship",
             .events = {{.type = EVENT_OTHER, .subtype = OTHER_NO_MORE_LIVES, .codeIndex = kCodeNoMoreLives},
                        {.type = EVENT_OTHER, .subtype = OTHER_NO_MORE_HEALTH, .codeIndex = kCodeNoMoreHealth},
                        {.type = EVENT_STEP, .subtype = 0, .codeIndex = kCodeStep}}});
        assetwriter::Room room = miniworld::EmptyRoom("rm_first");
        room.caption = "First";
        // The instances stand at x = 0, 10, 20 and so on, all of the same object, so one event
        // reaches each of them.
        for (int i = 0; i < instances; ++i) room.instances.push_back({.x = 10 * i, .y = 0, .object = object});
        w.AddRoom(room);
        w.AddRoom(miniworld::EmptyRoom("rm_second"));
        ASSERT_TRUE(world.Boot());
        Error_SetSilent(true);
        Console_SetQuiet(true);
        // Installed before world.Start, so that a fatal report during loading is recorded too. The
        // handler returns, so the code that raised the report carries on and a test can look at
        // the state afterwards.
        ZZError_SetReportHandler([](const char* text) { g_fatal.emplace_back(text); });
        ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
        ASSERT_NE(Room_Current(), nullptr);
    }

    // The id the loader gives a game's reference to name.
    static int32_t Id(const char* name) {
        // A negative id means the name was not found. An id at or above VARIABLE_BUILTIN_LIMIT
        // means it resolved to something other than a built-in, which would make the test read the
        // wrong variable.
        const int32_t id = Code_Variable_Lookup(name);
        EXPECT_GE(id, 0) << name;
        EXPECT_LT(id, VARIABLE_BUILTIN_LIMIT) << name << " is not a built-in";
        return id;
    }
    // ARRAY_INDEX_NONE stands for the plain name without brackets, which is not the same as index
    // 0: instance_id tells the two apart, while background_x treats them alike.
    static double GetReal(const char* name, int32_t index = ARRAY_INDEX_NONE) {
        RValue out;
        EXPECT_TRUE(Variable_GetValue(nullptr, Id(name), index, &out)) << name;
        EXPECT_EQ(out.Kind(), KIND_REAL) << name;
        const double d = out.val;
        out.Free();
        return d;
    }
    static std::string GetText(const char* name) {
        RValue out;
        EXPECT_TRUE(Variable_GetValue(nullptr, Id(name), ARRAY_INDEX_NONE, &out)) << name;
        EXPECT_EQ(out.Kind(), KIND_STRING) << name;
        // The text is copied before out is freed, since the pointer belongs to out. A null pointer
        // becomes a visible placeholder, so it cannot pass for an empty string.
        std::string text = out.GetString() != nullptr ? out.GetString() : "<no text>";
        out.Free();
        return text;
    }
    // Hands back the result of Variable_SetValue instead of checking it, because some tests expect
    // a refusal. The value is released here whether or not the write was accepted.
    static bool Set(const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE) {
        const bool ok = Variable_SetValue(nullptr, Id(name), index, &value);
        value.Free();
        return ok;
    }

    miniworld::MiniWorld world;
};

TEST_F(GlobalVariablesInAGame, NamesResolveToTheBuiltInsAndReachTheRunState) {
    Start();
    // Start-up's own values, read through the names.
    EXPECT_EQ(GetReal("score"), 0);
    // Lives start below zero, so a test that wants the no-more-lives event has to write a positive
    // number first.
    EXPECT_EQ(GetReal("lives"), -1);
    EXPECT_EQ(GetReal("health"), 100);
    EXPECT_EQ(GetReal("show_score"), 1);
    EXPECT_EQ(GetReal("show_lives"), 0);
    EXPECT_EQ(GetText("caption_lives"), "Lives: ");
    EXPECT_EQ(GetText("caption_health"), "Health: ");
    EXPECT_EQ(GetReal("cursor_sprite"), -1);
    EXPECT_EQ(GetText("game_display_name"), "Nebula Test");
    EXPECT_EQ(GetText("game_project_name"), "Game");
    EXPECT_EQ(GetReal("game_id"), 777);
    // Start wrote a debugFlag of 0 into the header and the name is expected to give 1, so the name
    // does not simply repeat the header's number.
    EXPECT_EQ(GetReal("debug_mode"), 1);
    EXPECT_EQ(GetReal("room"), Room_CurrentIndex());
    // Rooms are numbered in the order Start added them: rm_first is 0 and rm_second is 1.
    EXPECT_EQ(GetReal("room_first"), 0);
    EXPECT_EQ(GetReal("room_last"), 1);
    EXPECT_EQ(GetText("room_caption"), "First");
    EXPECT_EQ(GetReal("room_speed"), 30);

    // Writes land in the run state the frame loop and saved games use.
    EXPECT_TRUE(Set("score", Str("1250")));
    EXPECT_EQ(g_Run.score, 1250);
    EXPECT_TRUE(Set("caption_score", Real(9)));
    ASSERT_NE(g_Run.captionScore, nullptr);
    EXPECT_STREQ(g_Run.captionScore->text, "9");
    EXPECT_TRUE(Set("show_health", Real(1)));
    EXPECT_TRUE(g_Run.showHealth);
    EXPECT_TRUE(Set("cursor_sprite", Real(2)));
    EXPECT_EQ(g_Run.cursorSprite, 2);

    // A room write is a request for after the running pass.
    EXPECT_TRUE(Set("room", Real(1.4)));
    EXPECT_EQ(New_Room, 1);
    EXPECT_EQ(Room_CurrentIndex(), 0);
    world.Frames(1);
    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(GetReal("room"), 1);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(GlobalVariablesInAGame, LosingTheLastLifeRunsItsEventOnce) {
    Start();
    struct Step {
        double lives;
        int events;  // no-more-lives events run so far
    };
    // The rows build on each other, as each starts from the lives the row before left. The event
    // is due only when the stored number goes from above 0 to 0 or below. Lives are rounded to
    // whole numbers with halves going to the even one, so 0.4 and 0.5 become 0 while 1.5 becomes
    // 2.
    const Step steps[] = {
        {3, 0},              // from -1: not above 0 before
        {0, 1},              // 3 -> 0
        {0, 1},              // the same again
        {-5, 1},             // already at or below 0
        {2, 1},              // back above 0
        {0.4, 2},            // rounds to 0
        {1, 2},   {1.5, 2},  // rounds to 2: still alive
        {0.5, 3},            // rounds to 0
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(Set("lives", Real(s.lives)));
        EXPECT_EQ(g_noMoreLives, s.events) << "lives = " << s.lives;
    }
    EXPECT_EQ(g_Run.lives, 0);
    EXPECT_EQ(g_noMoreHealth, 0);
}

TEST_F(GlobalVariablesInAGame, TheEventRunsOnEveryInstanceAsSelfAndOther) {
    Start(3);
    // The first write lifts lives above the starting -1, and the second then crosses to 0. That
    // single crossing runs the event once for each of the three instances.
    Set("lives", Real(1));
    Set("lives", Real(0));
    EXPECT_EQ(g_noMoreLives, 3);
    std::vector<int32_t> ids;
    for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) ids.push_back(p->id);
    // Comparing whole lists checks the order as well: the event visits the instances in the order
    // of the room's active list. A run whose self and other differed would have left -1 here.
    EXPECT_EQ(g_livesSelves, ids);
}

TEST_F(GlobalVariablesInAGame, HealthAtOrBelowZeroRunsItsEventOnlyFromAbove) {
    Start();
    struct Step {
        double health;
        int events;
    };
    // Health is kept as written, without rounding, so 0.001 counts as above 0 and the step to
    // -0.001 runs the event a second time. With the rounding used for lives, that pair would run
    // nothing. The first row starts from 100.
    const Step steps[] = {{50, 0}, {0, 1}, {-5, 1}, {0, 1}, {0.001, 1}, {-0.001, 2}, {10, 2}, {-10, 3}};
    for (const Step& s : steps) {
        EXPECT_TRUE(Set("health", Real(s.health)));
        EXPECT_EQ(g_noMoreHealth, s.events) << "health = " << s.health;
        EXPECT_EQ(g_Run.health, s.health);
    }
    EXPECT_EQ(g_noMoreLives, 0);
}

TEST_F(GlobalVariablesInAGame, NoEventRunsWhileARoomChangeIsPending) {
    Start();
    Set("lives", Real(2));
    // The request stays pending because no frame runs in this test. Lives then go from 2 to 0,
    // which would otherwise run the event; the number is still stored, and only the event is held
    // back.
    Set("room", Real(1));
    Set("lives", Real(0));
    EXPECT_EQ(g_noMoreLives, 0);
    EXPECT_EQ(g_Run.lives, 0);
}

TEST_F(GlobalVariablesInAGame, RoomSpeedRefusesValuesThatRoundBelowOne) {
    Start();
    struct Case {
        RValue value;
        bool accepted;
        int32_t speed;  // afterwards
    };
    // The rows build on each other: a refused value leaves the speed of the row before. 0.4 rounds
    // to 0 and is refused, so 30 stays; 0.6 rounds to 1. Halves go to the even number, so 2.5
    // gives 2, 0.5 gives 0 and is refused, and 1.5 gives 2. Text that is no number is refused as
    // well.
    Case cases[] = {
        {Real(0.4), false, 30}, {Real(0.6), true, 1}, {Real(0), false, 1},   {Real(-3), false, 1},
        {Str("abc"), false, 1}, {Real(60), true, 60}, {Str("45"), true, 45}, {Real(2.5), true, 2},
        {Real(0.5), false, 2},  {Real(1.5), true, 2},
    };
    const char* const kMessage = "Trying to set the room speed to a value <= 0.";
    for (Case& c : cases) {
        // Cleared for each row, so that error_occurred shows the outcome of this write and not of
        // an earlier refusal.
        g_ErrorOccurred = false;
        EXPECT_EQ(Set("room_speed", c.value), c.accepted) << valuetest::Text(c.value);
        EXPECT_EQ(Room_Current()->m_speed, c.speed) << valuetest::Text(c.value);
        EXPECT_EQ(GetReal("room_speed"), c.speed);
        // The refusal goes through the error report: error_occurred and
        // error_last show it.
        EXPECT_EQ(GetReal("error_occurred"), c.accepted ? 0 : 1) << valuetest::Text(c.value);
        if (!c.accepted) {
            EXPECT_NE(GetText("error_last").find(kMessage), std::string::npos);
        }
        c.value.Free();
    }
    // The refusals were reported but were not fatal, so the handler installed by Start was not
    // called.
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(GlobalVariablesInAGame, RoomFieldsConvertAsTheirKindsAsk) {
    Start();
    CRoom* room = Room_Current();
    // Halves round to the even number: 800.5 becomes 800, and the text "601.5" is parsed first and
    // becomes 602.
    EXPECT_TRUE(Set("room_width", Real(800.5)));
    EXPECT_EQ(room->m_width, 800);
    EXPECT_TRUE(Set("room_height", Str("601.5")));
    EXPECT_EQ(room->m_height, 602);
    // A yes-or-no field turns true only above 0.5; exactly 0.5 still counts as false.
    EXPECT_TRUE(Set("room_persistent", Real(0.5)));
    EXPECT_FALSE(room->m_persistent);
    EXPECT_TRUE(Set("room_persistent", Real(0.6)));
    EXPECT_TRUE(room->m_persistent);
    // Both spellings reach the same room field: the value is written through one and read through
    // the other.
    EXPECT_TRUE(Set("background_colour", Real(0xFF8040)));
    EXPECT_EQ(GetReal("background_color"), 0xFF8040);
    // The field is a signed integer, so these bits hold -1. The read has to widen them as
    // unsigned, or the script would see a negative colour.
    room->m_colour = static_cast<int32_t>(0xFFFFFFFFu);
    EXPECT_EQ(GetReal("background_colour"), 4294967295.0);  // read as unsigned
    EXPECT_TRUE(Set("background_showcolour", Real(0)));
    EXPECT_FALSE(room->m_showColour);

    EXPECT_TRUE(Set("room_caption", Str("Stage 1")));
    EXPECT_STREQ(room->m_pCaption, "Stage 1");
    EXPECT_EQ(GetText("room_caption"), "Stage 1");
    EXPECT_TRUE(Set("room_caption", Real(3)));  // any other value clears it
    // A cleared caption is a null pointer in the room, yet the name still reads as an empty text
    // rather than as undefined.
    EXPECT_EQ(room->m_pCaption, nullptr);
    EXPECT_EQ(GetText("room_caption"), "");
}

TEST_F(GlobalVariablesInAGame, BackgroundAndViewIndicesOutsideZeroToSevenMeanZero) {
    Start();
    CRoom* room = Room_Current();
    struct Case {
        int32_t index;
        int32_t slot;
    };
    for (const Case c : {Case{3, 3}, Case{7, 7}, Case{8, 0}, Case{9, 0}, Case{-1, 0}, Case{ARRAY_INDEX_NONE, 0}}) {
        // Several rows share slot 0, so the slot is cleared first. The value written also contains
        // the index, so a write that landed elsewhere cannot be hidden by what an earlier row
        // left. For index 9 the value is 21.5, and it must appear in slot 0.
        room->m_backgrounds[c.slot].x = 0;
        EXPECT_TRUE(Set("background_x", Real(12.5 + c.index), c.index));
        EXPECT_EQ(room->m_backgrounds[c.slot].x, static_cast<float>(12.5 + c.index)) << c.index;
        EXPECT_EQ(GetReal("background_x", c.index), static_cast<float>(12.5 + c.index)) << c.index;
        // The view's port is a whole number, so 4.5 is stored as 4, while the background position
        // above keeps its fraction as a float.
        EXPECT_TRUE(Set("view_xport", Real(4.5), c.index));
        EXPECT_EQ(room->m_views[c.slot].xport, 4) << c.index;
        EXPECT_TRUE(Set("view_visible", Real(1), c.index));
        EXPECT_TRUE(room->m_views[c.slot].visible) << c.index;
    }
    EXPECT_TRUE(Set("background_index", Real(2.5), 1));
    EXPECT_EQ(room->m_backgrounds[1].index, 2);
    EXPECT_TRUE(Set("background_alpha", Real(0.25), 2));
    EXPECT_EQ(room->m_backgrounds[2].alpha, 0.25f);
    EXPECT_TRUE(Set("background_htiled", Real(0.4), 2));
    EXPECT_FALSE(room->m_backgrounds[2].htiled);
    EXPECT_TRUE(Set("view_angle", Real(33.3), 5));
    // The field is a float, so the expected value is the float nearest 33.3 and not the double.
    EXPECT_EQ(room->m_views[5].angle, 33.3f);
    EXPECT_TRUE(Set("view_object", Real(100001), 5));
    EXPECT_EQ(room->m_views[5].object, 100001);
    EXPECT_TRUE(Set("view_enabled", Real(1)));
    EXPECT_TRUE(room->m_viewsEnabled);
    // No background resource behind index 2: its size reads 0.
    EXPECT_EQ(GetReal("background_width", 1), 0);
    EXPECT_EQ(GetReal("background_height", 1), 0);
}

TEST_F(GlobalVariablesInAGame, AWriteOfAKindThatIsNoNumberChangesNothing) {
    Start();
    // The type error is fatal; when it returns (here the test's report
    // handler) the numeric name keeps the value it had.
    struct Row {
        const char* name;
        int32_t index;
        double before;
    };
    // Each row first stores a valid value and then tries the refused kinds against it. The names
    // cover run state, room fields, indexed slots and the error flag, which are written in
    // different places but must refuse alike.
    const Row rows[] = {
        {"score", ARRAY_INDEX_NONE, 1250},
        {"lives", ARRAY_INDEX_NONE, 3},
        {"health", ARRAY_INDEX_NONE, 42.5},
        {"room_width", ARRAY_INDEX_NONE, 700},
        {"room_speed", ARRAY_INDEX_NONE, 45},
        {"room_persistent", ARRAY_INDEX_NONE, 1},
        {"background_color", ARRAY_INDEX_NONE, 0x123456},
        {"background_x", 2, 7.5},
        {"view_wport", 3, 320},
        {"view_enabled", ARRAY_INDEX_NONE, 1},
        {"show_lives", ARRAY_INDEX_NONE, 1},
        {"cursor_sprite", ARRAY_INDEX_NONE, 2},
        {"keyboard_key", ARRAY_INDEX_NONE, 65},
        {"error_occurred", ARRAY_INDEX_NONE, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(Set(r.name, Real(r.before), r.index));
        for (uint32_t kind : {KIND_UNDEFINED, KIND_ARRAY, KIND_PTR}) {
            RValue refused = valuetest::OfKind(KIND_UNDEFINED);
            if (kind == KIND_ARRAY) {
                // An array value needs real storage, so it is made by storing one element. For the
                // other two kinds it is enough to change the kind tag on an undefined value.
                const RValue element = Real(1);
                ZZSetIndexed(&refused, &element, 0);
            } else {
                refused.kind = kind;
            }
            // Cleared before each write, so that the count of one below means exactly one report
            // per refused write.
            g_fatal.clear();
            EXPECT_FALSE(Set(r.name, refused, r.index)) << kind;
            refused.Free();
            ASSERT_EQ(g_fatal.size(), 1u) << kind;
            // rfind with position 0 matches only at the start of the text, so the message has to
            // begin with the variable's name.
            EXPECT_EQ(g_fatal[0].rfind(r.name, 0), 0u) << g_fatal[0];
            EXPECT_EQ(GetReal(r.name, r.index), r.before) << kind;
        }
    }
}

TEST_F(GlobalVariablesInAGame, FpsRealIsTheLastDisplayedFramesRate) {
    Start();
    // Each row's frames take that long inside their scene; fps_real follows
    // the last one.
    struct Row {
        uint64_t stepMicroseconds;
        double fps;
    };
    // The rate is one million divided by the microseconds of a frame: 20000 gives 50, 8000 gives
    // 125 and 40000 gives 25. The room holds one instance, so the step event spends that time once
    // per frame.
    for (const Row r : {Row{20000, 50}, Row{8000, 125}, Row{40000, 25}}) {
        g_stepTime = r.stepMicroseconds;
        ASSERT_EQ(world.Frames(2), 2);
        // The tolerance is a thousandth of the expected rate, for example 0.05 at 50 frames per
        // second.
        EXPECT_NEAR(GetReal("fps_real"), r.fps, r.fps * 1e-3) << r.stepMicroseconds;
    }
}

// The date as the `date` command gives it (year, month, day, weekday, hour,
// minute), local or universal.
std::vector<int> DateFields(bool utc) {
    const std::string out = CaptureOutput(std::string("date ") + (utc ? "-u " : "") + "'+%Y %m %d %w %H %M'");
    // Fields that cannot be parsed stay -1, which no date part can equal, so a failed command
    // shows up as a mismatch. The %d conversion reads base ten, so a padded "08" gives 8.
    std::vector<int> fields(6, -1);
    std::sscanf(out.c_str(), "%d %d %d %d %d %d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                &fields[5]);
    return fields;
}

TEST_F(GlobalVariablesInAGame, TheCurrentDateFollowsTheTimeZoneSetting) {
    // A zone 5:45 ahead of universal time, so hour and minute both differ.
    const char* savedZone = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards savedZone is
    // compared with null only, to tell whether the variable was set at all.
    const std::string saved = savedZone != nullptr ? savedZone : "";
    // In this notation a minus sign means ahead of universal time. The variable is set in the
    // environment, so the `date` command started by DateFields inherits the same zone.
    setenv("TZ", "QRT-5:45", 1);
    tzset();
    Start();
    // The order must match the fields in DateFields, as the two lists are compared position by
    // position.
    const char* const kNames[] = {"current_year",    "current_month", "current_day",
                                  "current_weekday", "current_hour",  "current_minute"};
    for (bool zone : {false, true}) {
        SCOPED_TRACE(zone ? "universal time" : "local time");
        Date_SetLocal(!zone);
        // Read between two runs of `date`, which a minute may pass.
        const std::vector<int> before = DateFields(zone);
        std::vector<int> read;
        for (const char* name : kNames) read.push_back(static_cast<int>(GetReal(name)));
        const std::vector<int> after = DateFields(zone);
        EXPECT_TRUE(read == before || read == after)
            << testing::PrintToString(read) << " " << testing::PrintToString(before);
        const double second = GetReal("current_second");
        EXPECT_GE(second, 0);
        // 60 is allowed for a leap second.
        EXPECT_LE(second, 60);
    }
    Date_SetLocal(true);
    // A variable that was not set has to be removed again, since an unset zone and an empty one
    // mean different things to the C library. The final tzset makes the library take up the
    // restored value.
    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(GlobalVariablesInAGame, EventActionAndArgumentRelativeAreTheRunningActions) {
    Start();
    // Compiled code runs one action per event: its number is 1, as the error
    // report says, and no action has switched the relative flag on.
    EXPECT_EQ(GetReal("event_action"), 1);
    EXPECT_EQ(GetReal("argument_relative"), 0);
    // What an action runner sets, both names read, and the report names the
    // same action.
    Error_SetEventContext(EVENT_STEP, 0, "obj_ship");  // as event dispatch sets it
    // The stored index counts from 0 while event_action and the report count from 1, so 2 is read
    // as action 3.
    Error_SetActionIndex(2);
    Variable_SetActionRelative(true);
    EXPECT_EQ(GetReal("event_action"), 3);
    EXPECT_EQ(GetReal("argument_relative"), 1);
    Error_Report("checked", false);
    // The line break in the searched text ends the number, so a longer number that merely starts
    // with 3 does not match.
    EXPECT_NE(GetText("error_last").find("action number 3\n"), std::string::npos) << GetText("error_last");
    // TearDown does not reset the action index or the relative flag, so the test puts them back
    // itself and checks that both names follow.
    Error_SetActionIndex(0);
    Variable_SetActionRelative(false);
    EXPECT_EQ(GetReal("event_action"), 1);
    EXPECT_EQ(GetReal("argument_relative"), 0);
}

TEST_F(GlobalVariablesInAGame, InstanceIdCountsAlongTheRoomsList) {
    Start(3);
    const int32_t count = static_cast<int32_t>(GetReal("instance_count"));
    ASSERT_EQ(count, 3);
    int32_t n = 0;
    for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next, ++n) {
        EXPECT_EQ(GetReal("instance_id", n), p->id) << n;
    }
    // Valid indices run from 0 to count - 1. The first index past the end, a negative one and the
    // plain name all give -4, unlike the background and view names, which fall back to slot 0.
    EXPECT_EQ(GetReal("instance_id", count), -4);
    EXPECT_EQ(GetReal("instance_id", -1), -4);
    EXPECT_EQ(GetReal("instance_id"), -4);  // the plain name is no index
}

TEST_F(GlobalVariablesInAGame, ARoomThatDoesNotExistIsTheRoomRequestsFatalError) {
    Start();
    // This sink takes the place of Error_Report and also receives reports that are not fatal, so
    // it filters by the flag. It is global and TearDown leaves it alone, which is why the test
    // restores it at the end.
    Error_SetReportSink([](const char* text, bool fatal) {
        if (fatal) g_fatal.emplace_back(text);
    });
    // The write itself still succeeds; the failure shows in New_Room, which holds the abort
    // request instead of 7.
    EXPECT_TRUE(Set("room", Real(7)));
    EXPECT_EQ(New_Room, ROOM_REQUEST_ABORT);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "Unexisting room number: 7");
    Error_SetReportSink(Error_Report);
}

TEST_F(GlobalVariablesInAGame, TheFoldersAreThoseOfTheRun) {
    Start();
    EXPECT_EQ(GetText("temp_directory"), File_GetTempDirectory());
    EXPECT_EQ(GetText("game_save_id"), GetSavePrePend());
    const std::string program = GetText("program_directory");
    ASSERT_FALSE(program.empty());
    // program_directory has no slash at the end, whereas working_directory does, so the slash is
    // added before the two are compared.
    EXPECT_NE(program.back(), '/');
    // The loader named the folder of the data file (the program's own for a
    // linked game) while it loaded, before anything read it, and logged it
    // there.
    const std::string folder = program + "/";
    const std::string& log = miniworld::g_Log;
    // The line break is part of the search, so the logged folder has to match to its very end and
    // not just at its start.
    const std::string line = "####!!!!$$$$$$ pwd - " + folder + "\n";
    const size_t pwd = log.find(line);
    ASSERT_NE(pwd, std::string::npos) << log;
    EXPECT_LT(log.find("RunnerLoadGame: "), pwd);
    EXPECT_LT(pwd, log.find("Reading File "));
    EXPECT_EQ(GetText("working_directory"), folder);
    // The search resumes after the line already found, so a second setting of the folder anywhere
    // later in the log would fail the test.
    EXPECT_EQ(log.find("pwd - ", pwd + line.size()), std::string::npos) << "set once";
}

}  // namespace
