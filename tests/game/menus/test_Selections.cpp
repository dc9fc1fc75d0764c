// The level selection and the hardcore level selection in the booted game, driven by keys step by step: the
// rows, their locks and colours, the cursors with their wrap, the rooms they lead to, and the view that
// follows the cursor (against a Python model, view_glide_model.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenRecorder.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// Drives the level list and the hardcore list with key taps and checks what follows: the globals
// holding the cursor and the chosen level, the room the game ends in, and the texts and sounds
// kept by the recorder. A test sets the progress globals first, then enters the room, and looks up
// texts after the frame that draws them. For the view, a test hands the expected cursor path to a
// Python script and compares its numbers with the game's view step by step, so the real cursor
// must keep to that path.
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(mode_selected);

namespace {

using nebula::GetGlobal;
using nebula::SetGlobal;
using nebulatest::Game;
using screenrec::Drawn;
using screenrec::Text;

// The title's colour this frame: the main controller's hue at full saturation and value.
double HueColour() {
    // The hue is read at the moment of the call, so call this after the frame whose texts are
    // compared and before another frame runs.
    CInstance* controller = Game::First(nebula::obj_main_control);
    EXPECT_NE(controller, nullptr);
    const double hue = nebula::Get(controller, var::hue).Real();
    return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real();
}

// The views printed by view_glide_model.py for these cursors.
std::vector<double> ModelViews(double rowPixels, double firstRow, const std::vector<double>& cursors) {
    std::ostringstream args;
    // The script's arguments are the row height, the first row and then one cursor per step, such
    // as "48 1 1 32 32". Default stream formatting keeps six significant digits, which is enough
    // for the whole numbers passed here.
    args << support::SourceDir() << "/tests/game/menus/view_glide_model.py " << rowPixels << " " << firstRow;
    for (const double c : cursors) args << " " << c;
    const RunResult r = RunProgram(support::Python(), args.str());
    EXPECT_EQ(r.code, 0) << r.out;
    std::istringstream in(r.out);
    std::vector<double> views;
    // Reading stops at the first token that is not a number, so a short or garbled output shows up
    // in the size check below.
    for (double v; in >> v;) views.push_back(v);
    EXPECT_EQ(views.size(), cursors.size());
    return views;
}

// Names a colour in the case table without its value, because the hue's colour can only be worked
// out in the running game after the row has been drawn.
enum class Shade { kWhite, kRed, kHue };
constexpr Shade kWhite = Shade::kWhite, kRed = Shade::kRed, kHue = Shade::kHue;

class LevelSelect : public screenrec::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The indexes 0 to 30 match the values the rows can put in the level global: row 2 gives 0
        // and row 32 gives 30.
        for (int n = 0; n <= 30; ++n) SetGlobal(var::level_completed, n, 0);
        SetGlobal(var::level, -7);  // a value no row sets
    }
    // Into the room with the cursor on row.
    void Open(double row) {
        // The cursor is set before the room is entered, so the screen starts on this row and no
        // taps are needed to reach it.
        SetGlobal(var::level_selected, row);
        Enter(nebula::rm_level_select);
    }
};

// Row 1 is "Back", row 2 the tutorial and row n + 2 level n. A level opens when the one before it
// is completed, and level 1 needs nothing: row 5 is level 3, refused while level 2 is not
// completed. A level's own completion does not open it, as the level 7 case shows. An expected
// level of -7 means the choice left the global untouched.
TEST_F(LevelSelect, RowsLocksAndChoices) {
    const int32_t stay = nebula::rm_level_select, play = nebula::rm_level_mode;
    const struct {
        const char* name;
        double row;
        std::vector<int> completed;  // levels completed
        const char* label;           // the row's text
        Shade colour;
        bool completedShown;
        int32_t room;  // after select
        double level;  // after select
        bool refused;  // snd_noselect played
    } cases[] = {
        {"a locked level is red and only refused", 5, {}, "Level 3", kRed, false, stay, -7, true},
        {"the tutorial with nothing completed", 2, {}, "Tutorial", kWhite, false, play, 0, false},
        {"level 1 with nothing completed", 3, {}, "Level 1", kWhite, false, play, 1, false},
        {"level 1 completed: still white", 3, {1}, "Level 1", kWhite, true, play, 1, false},
        {"completed without the one before: red, \"Completed\", refused",
         9,
         {7},
         "Level 7",
         kRed,
         true,
         stay,
         -7,
         true},
        {"unlocked by the one before", 6, {3}, "Level 4", kWhite, false, play, 4, false},
        {"a boss level unlocked: the hue", 7, {4}, "Level 5", kHue, false, play, 5, false},
        {"a boss level locked: red", 32, {28}, "Level 30", kRed, false, stay, -7, true},
        {"the last level", 32, {29, 30}, "Level 30", kHue, true, play, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one running game, so the completions of the case before are cleared
        // first; a leftover one could unlock a row or add a "Completed".
        for (int n = 0; n <= 30; ++n) SetGlobal(var::level_completed, n, 0);
        for (const int n : c.completed) SetGlobal(var::level_completed, n, 1);
        SetGlobal(var::level, -7);
        Open(c.row);
        Frames(1);
        const Text* t = Drawn(c.label);
        ASSERT_NE(t, nullptr);
        const double want = c.colour == kRed ? nebula::c_red : c.colour == kHue ? HueColour() : nebula::c_white;
        EXPECT_EQ(t->colour, want);
        // The tutorial stands apart from the formula: row 2 would give 384 but is drawn at 352.
        // Row 3 gives 2 * 48 + 336 = 432 and row 32 gives 1824.
        const double y = c.row == 2 ? 352 : (c.row - 1) * 48 + 336;
        EXPECT_EQ(t->y, y);
        if (c.row >= 3) {
            EXPECT_EQ(t->x, 488);
            EXPECT_EQ(t->halign, nebula::fa_right);
        }
        // "Completed" beside the row when its own level is completed, whatever the one before.
        const Text* done = nullptr;
        // The row is found by its y because the text alone is not unique: with levels 29 and 30
        // completed, "Completed" stands at both 1776 and 1824.
        for (const Text& d : screenrec::g_Texts) {
            if (d.text == "Completed" && d.y == y) done = &d;
        }
        EXPECT_EQ(done != nullptr, c.completedShown);
        if (done != nullptr) {
            EXPECT_EQ(done->x, 536);
            EXPECT_EQ(done->halign, nebula::fa_left);
            EXPECT_EQ(done->colour, nebula::c_white);
        }
        Tap({kZ});
        EXPECT_EQ(Game::Room(), c.room);
        EXPECT_EQ(GetGlobal(var::level).Real(), c.level);
        // Refused: the refusal sound alone; played: no refusal (the play room makes its own sounds).
        if (c.refused) {
            // Comparing the whole list also fails when the refusal plays twice or another sound
            // joins it.
            EXPECT_EQ(screenrec::g_Sounds, std::vector<double>{nebula::snd_noselect});
        } else {
            EXPECT_EQ(std::count(screenrec::g_Sounds.begin(), screenrec::g_Sounds.end(), nebula::snd_noselect), 0);
        }
    }
}

TEST_F(LevelSelect, EveryRowStandsInItsPlaceWithTheTitle) {
    // Completing level 12 alone unlocks level 13. Level 12 itself stays red, since level 11 is not
    // completed, yet still says "Completed".
    SetGlobal(var::level_completed, 12, 1);
    Open(1);
    Frames(1);
    const Text* title = Drawn("Level Mode");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 512);
    EXPECT_EQ(title->y, 128);
    EXPECT_EQ(title->scale, 2.5);
    EXPECT_EQ(title->colour, HueColour());
    const Text* back = Drawn("Back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 512);
    EXPECT_EQ(back->y, 288);
    EXPECT_EQ(back->halign, nebula::fa_center);
    for (int n = 1; n <= 30; ++n) {
        const Text* t = Drawn("Level " + std::to_string(n));
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->y, n * 48 + 384) << n;  // level 1 at 432, level 30 at 1824
        // The two unlocked levels, 1 and 13, are not boss levels, so no row here takes the hue's
        // colour.
        const bool locked = n > 1 && n != 13;
        EXPECT_EQ(t->colour, locked ? nebula::c_red : nebula::c_white) << n;
    }
    // Only level 12's row says "Completed".
    int completed = 0;
    for (const Text& t : screenrec::g_Texts) completed += t.text == "Completed";
    EXPECT_EQ(completed, 1);
}

TEST_F(LevelSelect, UpFromBackGoesToLevel30AndTheViewGlidesThereAsTheModel) {
    Open(1);
    // The tap: its first step before the press, the press in the second, then 400 steps without input.
    std::vector<double> cursors = {1};
    cursors.resize(402, 32);
    // The model gets the cursor path expected of the game, before the game has taken a step.
    const std::vector<double> model = ModelViews(48, 1, cursors);
    ASSERT_EQ(model.size(), cursors.size());
    std::vector<double> views;
    player_.Send(menutest::Input{{kUp}, 0, 0, 0});
    for (size_t i = 0; i < cursors.size(); ++i) {
        // The key is released before the third step. The cursor check in the loop then shows that
        // one press moves the cursor once, from 1 to 32, and that it stays there.
        if (i == 2) player_.Send(menutest::Input{});
        game_.Frames(1);
        views.push_back(nebula::Get(nullptr, var::view_yview, 0).Real());
        // A cursor off the expected path ends the test, since the model's views would then
        // describe a different movement.
        ASSERT_EQ(GetGlobal(var::level_selected).Real(), cursors[i]) << i;
    }
    for (size_t i = 0; i < views.size(); ++i) EXPECT_NEAR(views[i], model[i], 1e-9) << "step " << i + 1;
    // The resting view is the cursor's distance from the first row: (32 - 1) * 48 = 1488.
    EXPECT_NEAR(views.back(), 1488, 0.01);  // single precision: the last sixteenths vanish
    // Down from level 30 comes back to "Back".
    Tap({kDown});
    EXPECT_EQ(GetGlobal(var::level_selected).Real(), 1);
}

// room_goto's calls with the level cursor at the call (the mode selection resets it when it starts).
std::vector<std::pair<double, double>> g_Gotos;  // room, level_selected
// Holds the engine's own room_goto. The test fills it before it installs RecordedGoto, which calls
// through it.
BuiltinProc g_EngineGoto = nullptr;
// The cursor is noted before the call is passed on; the arguments go through unchanged, so the
// room still changes as usual.
void RecordedGoto(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
    g_Gotos.emplace_back(nebula::NumberOf(a[0]), GetGlobal(var::level_selected).Real());
    g_EngineGoto(r, s, o, argc, a);
}

TEST_F(LevelSelect, BackLeavesFromAnyRowKeepingTheCursor) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("room_goto", &id));
    Code_Function_Get(id, nullptr, &g_EngineGoto, nullptr, nullptr);
    for (const double row : {1.0, 2.0, 17.0, 32.0}) {
        SCOPED_TRACE(row);
        Open(row);
        g_Gotos.clear();
        // The recorder is in place only for the tap, so nothing that Open does to enter the room
        // is counted. The engine's function is put back right after, ready for the next row.
        Code_Function_Replace("room_goto", RecordedGoto);
        Tap({kEscape});
        Code_Function_Replace("room_goto", g_EngineGoto);
        EXPECT_EQ(Game::Room(), nebula::rm_mode_select);
        ASSERT_EQ(g_Gotos.size(), 1u);
        EXPECT_EQ(g_Gotos[0], std::make_pair(double{nebula::rm_mode_select}, row));
        EXPECT_EQ(std::count(screenrec::g_Sounds.begin(), screenrec::g_Sounds.end(), nebula::snd_noselect), 0);
    }
}

TEST_F(LevelSelect, TheHighlightedRowGrowsToTwoAndTheOthersReturnToOne) {
    Open(4);
    // The frames give the scales time to settle to within 1e-9 of 2 and 1. Row 4 is "Level 2", the
    // text looked up below.
    Frames(90);
    CInstance* screen = Game::First(nebula::obj_level_select);
    ASSERT_NE(screen, nullptr);
    for (int r = 1; r <= 32; ++r) EXPECT_NEAR(nebula::Get(screen, var::size, r).Real(), r == 4 ? 2 : 1, 1e-9) << r;
    const Text* t = Drawn("Level 2");
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->scale, 2, 1e-9);
}

// -------------------------------------------------------------- hardcore levels

class HardcoreSelect : public screenrec::ScreenTest {};

TEST_F(HardcoreSelect, FromTheModeSelectionItStartsOnBackAndEveryLevelCanBeChosen) {
    SetGlobal(var::hardcore_unlocked, 1);
    SetGlobal(var::hardcore_completed, 10, 1);
    // Starting from 6 makes the reset visible: the cursor must be on 1 after entering from the
    // mode selection.
    SetGlobal(var::hardcore_selected, 6);
    SetGlobal(var::mode_selected, 2);
    Enter(nebula::rm_mode_select);
    Tap({kZ});
    ASSERT_EQ(Game::Room(), nebula::rm_hardcore_select);
    EXPECT_EQ(GetGlobal(var::hardcore_selected).Real(), 1);
    Frames(1);
    const Text* title = Drawn("Hardcore Mode");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->y, 128);
    EXPECT_EQ(title->colour, HueColour());
    for (int n = 1; n <= 10; ++n) {
        const Text* t = Drawn("Hardcore " + std::to_string(n));
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->x, 512);
        // This list has no tutorial row, so level n is row n + 1 and the levels start one place
        // higher than in the level selection.
        EXPECT_EQ(t->y, n * 48 + 336) << n;  // level 1 at 384, level 10 at 816
        EXPECT_EQ(t->colour, n % 5 == 0 ? HueColour() : nebula::c_white) << n;
    }
    // Up from "Back": "Hardcore 10"; down again: "Back".
    Tap({kUp});
    EXPECT_EQ(GetGlobal(var::hardcore_selected).Real(), 11);
    Tap({kDown});
    EXPECT_EQ(GetGlobal(var::hardcore_selected).Real(), 1);
    // Seven rows down: "Hardcore 7", which starts hardcore play at level 7.
    for (int i = 0; i < 7; ++i) Tap({kDown});
    EXPECT_EQ(GetGlobal(var::hardcore_selected).Real(), 8);
    Tap({kZ});
    EXPECT_EQ(Game::Room(), nebula::rm_hardcore_mode);
    EXPECT_EQ(GetGlobal(var::hardcore).Real(), 7);
    EXPECT_EQ(std::count(screenrec::g_Sounds.begin(), screenrec::g_Sounds.end(), nebula::snd_noselect), 0);
}

TEST_F(HardcoreSelect, BackAndTheBackRowLeaveForTheModeSelection) {
    for (const bool row : {false, true}) {
        SCOPED_TRACE(row);
        // One pass confirms on the "Back" row, the other presses Escape on row 4, which is
        // "Hardcore 3". Neither may choose a level, so hardcore keeps its -7.
        SetGlobal(var::hardcore_selected, row ? 1 : 4);
        SetGlobal(var::hardcore, -7);
        Enter(nebula::rm_hardcore_select);
        Tap({row ? kZ : kEscape});
        EXPECT_EQ(Game::Room(), nebula::rm_mode_select);
        EXPECT_EQ(GetGlobal(var::hardcore).Real(), -7);
    }
}

TEST_F(HardcoreSelect, TheViewFollowsTheCursorAsTheModel) {
    SetGlobal(var::hardcore_selected, 1);
    Enter(nebula::rm_hardcore_select);
    std::vector<double> cursors = {1};
    // Step 0 is still on row 1 and the other 199 are on row 11, "Hardcore 10", reached by wrapping
    // up from "Back".
    cursors.resize(200, 11);
    const std::vector<double> model = ModelViews(48, 1, cursors);
    player_.Send(menutest::Input{{kUp}, 0, 0, 0});
    for (size_t i = 0; i < cursors.size(); ++i) {
        if (i == 2) player_.Send(menutest::Input{});
        game_.Frames(1);
        ASSERT_EQ(GetGlobal(var::hardcore_selected).Real(), cursors[i]) << i;
        EXPECT_NEAR(nebula::Get(nullptr, var::view_yview, 0).Real(), model[i], 1e-9) << "step " << i + 1;
    }
}

}  // namespace
