// The keyboard and gamepad controls screens in the booted game, opened from the settings menu in
// rm_settings and driven by key messages and scripted pad states step by step: the captures (taken, kept,
// refused with snd_noselect, ignored), the navigation, the stick choice, the rows drawn (a recorder in front
// of the text, sprite and sound built-ins), and what leaving writes into the controls map and the save file
// (as save_text.py decodes it).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "MenuInput.h"
#include "ScreenRecorder.h"
#include "SettingsTest.h"

NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(keys);
NEBULA_VARIABLE(key_change);
NEBULA_VARIABLE(buttons);
NEBULA_VARIABLE(button_change);
NEBULA_VARIABLE(gp_move);

namespace {

using nebula::Equal;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;
using screenrec::Sprite;
using screenrec::Text;

constexpr int32_t kZ = 90, kEscape = nebula::vk_escape, kUp = nebula::vk_up, kDown = nebula::vk_down,
                  kLeft = nebula::vk_left, kRight = nebula::vk_right;

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }

double MapValue(const char* key) {
    return nebula::CallValue(nullptr, nullptr, fn::ds_map_find_value, {GetGlobal(var::controls), key}).Real();
}
void SetMapValue(const char* key, double value) {
    nebula::Call(nullptr, nullptr, fn::ds_map_replace, {GetGlobal(var::controls), key, value});
}

int32_t Refusals() {
    return static_cast<int32_t>(std::count(screenrec::g_Sounds.begin(), screenrec::g_Sounds.end(), nebula::snd_noselect));
}

// The texts drawn at height y, in drawing order.
std::vector<Text> TextsAt(double y) {
    std::vector<Text> out;
    for (const Text& t : screenrec::g_Texts) {
        if (t.y == y) out.push_back(t);
    }
    return out;
}

// The booted game in rm_settings, with the recorder in front of the drawing and sound built-ins.
class Controls : public ::testing::Test {
  protected:
    void Boot(bool pad) {
        screenrec::Remove();
        player_.reset();
        game_.reset();
        game_ = std::make_unique<Game>();
        if (pad) menutest::PadAtBoot(*game_);
        ASSERT_TRUE(game_->Start()) << Game::Log();
        ASSERT_TRUE(screenrec::Install());
        player_ = std::make_unique<menutest::Player>(*game_);
        game_->Frames(2);  // the pads found at start reported
        Enter(nebula::rm_settings);
        menu_ = Game::First(nebula::obj_settings);
        ASSERT_NE(menu_, nullptr);
    }
    void TearDown() override {
        screenrec::Remove();
        player_.reset();
        game_.reset();
    }
    void Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, screenrec::g_RoomGoto, {room});
        game_->Frames(1);
        ASSERT_EQ(Game::Room(), room);
    }
    // The settings menu's item opened: the screen it stacks on the menu.
    CInstance* Open(int32_t item, int32_t screen) {
        Set(menu_, var::selected, item);
        Tap({kZ});
        return Game::First(screen);
    }
    // The keys down for two steps (pressed in the first), then let go: four frames; what is drawn is the last
    // frame's, the sounds are those since the tap.
    void Tap(std::initializer_list<int32_t> keys) {
        screenrec::Clear();
        player_->Apply(menutest::Input{keys, 0, 0, 0});
        player_->Release(0);
        screenrec::ClearDrawn();
        game_->Frames(1);
    }
    // Pad 0's buttons down for one step (pressed in it) with the triggers, then at rest for two.
    void Press(uint16_t buttons, bool leftTrigger = false, bool rightTrigger = false) {
        screenrec::Clear();
        InputPadState s;
        s.buttons = buttons;
        s.leftTrigger = leftTrigger ? 255 : 0;
        s.rightTrigger = rightTrigger ? 255 : 0;
        InputFake_SetPad(0, true, s);
        game_->Frames(1);
        InputFake_SetPad(0, true, InputPadState{});
        game_->Frames(1);
        screenrec::ClearDrawn();
        game_->Frames(1);
    }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            screenrec::ClearDrawn();
            game_->Frames(1);
        }
    }

    std::unique_ptr<Game> game_;
    std::unique_ptr<menutest::Player> player_;
    CInstance* menu_ = nullptr;
};

// ------------------------------------------------------------------ keyboard

class KeyboardControls : public Controls {
  protected:
    CInstance* OpenKeyboard() { return Open(4, nebula::obj_settings_controls_keyboard); }
    // Confirm on row (1-6): the capture of keys[row - 1] waits from the next step.
    void StartCapture(CInstance* screen, int32_t row) {
        Set(screen, var::selected, row);
        Tap({kZ});
        ASSERT_EQ(Real(screen, var::key_change), row - 1);
    }
    static std::vector<double> Keys(CInstance* screen) {
        std::vector<double> out;
        for (int32_t i = 0; i < 6; ++i) out.push_back(Get(screen, var::keys, i).Real());
        return out;
    }
};

TEST_F(KeyboardControls, ACaptureTakesAFreeKeyEndsOnItsOwnAndRefusesTheRestWaitingOn) {
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    CInstance* screen = OpenKeyboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Keys(screen), (std::vector<double>{37, 39, 38, 40, 90, 27}));
    const struct {
        const char* name;
        int32_t key;
        double moveLeft;  // keys[0] after the key
        bool capturing;   // the capture still waits
        bool refused;     // snd_noselect played
    } cases[] = {
        {"Z, Shoot's key", 90, 37, true, true},
        {"the keypad's 0", 96, 37, true, true},
        {"F1", 112, 37, true, true},
        {"the comma", 188, 37, true, true},
        {"Left, the row's own key", kLeft, 37, false, false},
        {"A, free", 65, 65, false, false},
        {"A again, now its own", 65, 65, false, false},
        {"Down, Move down's", kDown, 65, true, true},
        {"the digit 7", 55, 55, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (Equal(Real(screen, var::key_change), -1)) ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 1));
        Tap({c.key});
        EXPECT_EQ(Get(screen, var::keys, 0).Real(), c.moveLeft);
        EXPECT_EQ(Real(screen, var::key_change), c.capturing ? 0 : -1);
        EXPECT_EQ(Refusals(), c.refused ? 1 : 0);
        EXPECT_EQ(Real(screen, var::selected), 1);  // the arrows moved no cursor
        EXPECT_EQ(Game::First(nebula::obj_settings_controls_keyboard), screen);
    }
    // The other five bindings never moved, and nothing reached the map before leaving.
    EXPECT_EQ(Keys(screen), (std::vector<double>{55, 39, 38, 40, 90, 27}));
    EXPECT_EQ(MapValue("kb_left"), 37);
}

TEST_F(KeyboardControls, TheSpecialKeysAreBoundAndEscapeDoesNotCancel) {
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    // The six actions on letters, so that every special key is free.
    const char* const entries[] = {"kb_left", "kb_right", "kb_up", "kb_down", "kb_shoot", "kb_pause"};
    for (int i = 0; i < 6; ++i) SetMapValue(entries[i], "QWERTY"[i]);
    CInstance* screen = OpenKeyboard();
    ASSERT_NE(screen, nullptr);
    const struct {
        const char* name;
        double key;
    } keys[] = {{"Escape", kEscape},     {"Enter", nebula::vk_enter}, {"Space", nebula::vk_space},
                {"Tab", nebula::vk_tab}, {"Backspace", nebula::vk_backspace}, {"Shift", nebula::vk_shift},
                {"Control", nebula::vk_control}, {"Left", kLeft}, {"Up", kUp}, {"Right", kRight}, {"Down", kDown}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 6));
        Tap({static_cast<int32_t>(k.key)});
        EXPECT_EQ(Get(screen, var::keys, 5).Real(), k.key);
        EXPECT_EQ(Real(screen, var::key_change), -1);
        EXPECT_EQ(Refusals(), 0);
        // (An arrow still held in the step after the capture ends moves the cursor, as a held arrow does.)
        if (k.key < kLeft || k.key > kDown) EXPECT_EQ(Real(screen, var::selected), 6);
        ASSERT_EQ(Game::First(nebula::obj_settings_controls_keyboard), screen);  // Escape left nothing
        // The row shows the key's name.
        const std::vector<Text> row = TextsAt(288 + 48 * 6);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[1].text, std::string("<") + k.name + ">");
    }
}

TEST_F(KeyboardControls, LeavingByBackOrByConfirmOnBackWritesTheMapAndTheFileAndReopeningShowsThem) {
    const struct {
        const char* name;
        bool confirm;  // Z on "Back", else the back control from row 1
    } ways[] = {{"the back control", false}, {"confirm on Back", true}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        ASSERT_NO_FATAL_FAILURE(Boot(false));
        CInstance* screen = OpenKeyboard();
        ASSERT_NE(screen, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 1));
        Tap({65});
        ASSERT_EQ(Get(screen, var::keys, 0).Real(), 65);
        EXPECT_EQ(MapValue("kb_left"), 37);  // not before leaving
        if (w.confirm) {
            Tap({kUp});
            ASSERT_EQ(Real(screen, var::selected), 0);
            Tap({kZ});
        } else {
            Tap({kEscape});
        }
        EXPECT_EQ(Game::Instances(nebula::obj_settings_controls_keyboard).size(), 0u);
        EXPECT_EQ(Game::First(nebula::obj_settings), menu_);
        EXPECT_EQ(Game::Room(), nebula::rm_settings);
        EXPECT_EQ(MapValue("kb_left"), 65);
        EXPECT_EQ(MapValue("kb_shoot"), 90);
        const std::map<std::string, double> saved = menutest::SavedReals();
        ASSERT_EQ(saved.count("<error>"), 0u);
        EXPECT_EQ(saved.at("key_left"), 65);
        EXPECT_EQ(saved.at("key_right"), 39);
        EXPECT_EQ(saved.at("key_pause"), 27);
        // Reopened: the saved keys, and a code no name belongs to (a hand-edited file) as "<>".
        SetMapValue("kb_down", 46);
        screen = OpenKeyboard();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(Get(screen, var::keys, 0).Real(), 65);
        Frames(1);
        EXPECT_EQ(TextsAt(336).at(1).text, "<A>");
        EXPECT_EQ(TextsAt(480).at(1).text, "<>");
    }
}

TEST_F(KeyboardControls, TheCursorWrapsBothWays) {
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    CInstance* screen = OpenKeyboard();
    ASSERT_NE(screen, nullptr);
    const struct {
        int32_t key;
        double selected;
    } steps[] = {{kUp, 6}, {kDown, 0}, {kDown, 1}, {kUp, 0}, {kUp, 6}, {kUp, 5}};
    for (const auto& s : steps) {
        Tap({s.key});
        EXPECT_EQ(Real(screen, var::selected), s.selected);
    }
    EXPECT_EQ(Game::First(nebula::obj_settings_controls_keyboard), screen);
}

TEST_F(KeyboardControls, RowsShowTheLabelRightOfCentreAndTheKeyLeftOfItOrTheCapturePrompt) {
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    CInstance* screen = OpenKeyboard();
    ASSERT_NE(screen, nullptr);
    Frames(100);  // the scales settled
    const Text* title = screenrec::Drawn("Keyboard Controls");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 512);
    EXPECT_EQ(title->y, 128);
    EXPECT_EQ(title->scale, 2.5);
    const char* const labels[] = {"Move left:", "Move right:", "Move up:", "Move down:", "Shoot:", "Pause:"};
    const char* const names[] = {"<Left>", "<Right>", "<Up>", "<Down>", "<Z>", "<Escape>"};
    const std::vector<Text> back = TextsAt(288);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text, "Back");
    EXPECT_EQ(back[0].x, 512);
    EXPECT_EQ(back[0].halign, nebula::fa_center);
    EXPECT_EQ(back[0].scale, 2);
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const std::vector<Text> row = TextsAt(288 + 48 * i);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[0].text, labels[i - 1]);
        EXPECT_EQ(row[0].x, 504);
        EXPECT_EQ(row[0].halign, nebula::fa_right);
        EXPECT_EQ(row[1].text, names[i - 1]);
        EXPECT_EQ(row[1].x, 520);
        EXPECT_EQ(row[1].halign, nebula::fa_left);
        EXPECT_EQ(row[0].scale, 1);
        EXPECT_EQ(row[0].colour, nebula::c_white);
    }
    // Capturing row 1: the prompt, centred, in place of the row.
    ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 1));
    const std::vector<Text> row = TextsAt(336);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].text, "<Press a key>");
    EXPECT_EQ(row[0].x, 512);
    EXPECT_EQ(row[0].halign, nebula::fa_center);
    EXPECT_EQ(TextsAt(384).size(), 2u);
}

// ------------------------------------------------------------------- gamepad

// XInput's bits of the bindable buttons (the shoulder triggers are analogue), and of those that cannot be
// bound.
constexpr uint16_t kA = 0x1000, kB = 0x2000, kX = 0x4000, kY = 0x8000, kLB = 0x0100, kRB = 0x0200, kBack = 0x0020,
                   kStartBit = 0x0010, kStickL = 0x0040, kStickR = 0x0080, kPadUp = 0x0001, kPadDown = 0x0002,
                   kPadLeft = 0x0004, kPadRight = 0x0008;

class GamepadControls : public Controls {
  protected:
    CInstance* OpenGamepad() { return Open(5, nebula::obj_settings_controls_gamepad); }
    void StartCapture(CInstance* screen, int32_t row) {
        Set(screen, var::selected, row);
        Tap({kZ});
        ASSERT_EQ(Real(screen, var::button_change), row - 2);
    }
    static std::vector<double> Buttons(CInstance* screen) {
        return {Get(screen, var::buttons, 0).Real(), Get(screen, var::buttons, 1).Real()};
    }
    // The sprites drawn with their top edge within the row band of y.
    static std::vector<Sprite> SpritesNear(double y) {
        std::vector<Sprite> out;
        for (const Sprite& s : screenrec::g_Sprites) {
            if (s.y > y - 40 && s.y < y + 20) out.push_back(s);
        }
        return out;
    }
};

TEST_F(GamepadControls, CapturesScanTheTenButtonsInListOrderOnTheActivePad) {
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    ASSERT_EQ(GetGlobal(var::gamepad_id).Real(), 0);
    CInstance* screen = OpenGamepad();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Buttons(screen), (std::vector<double>{nebula::gp_face1, nebula::gp_start}));
    const struct {
        const char* name;
        int32_t row;  // 2 Shoot, 3 Pause
        uint16_t buttons;
        bool lt, rt;
        double shoot, pause;
        bool capturing;
        int32_t refusals;
    } cases[] = {
        {"Shoot, X", 2, kX, false, false, nebula::gp_face3, nebula::gp_start, false, 0},
        {"Pause, X: Shoot's", 3, kX, false, false, nebula::gp_face3, nebula::gp_start, true, 1},
        {"Pause, Start: its own", 3, kStartBit, false, false, nebula::gp_face3, nebula::gp_start, false, 0},
        {"Pause, the d-pad and the stick clicks", 3, kPadUp | kPadDown | kPadLeft | kPadRight | kStickL | kStickR,
         false, false, nebula::gp_face3, nebula::gp_start, true, 0},
        {"Pause, X and Y at once: X refused, Y taken", 3, kX | kY, false, false, nebula::gp_face3, nebula::gp_face4,
         false, 1},
        {"Shoot, B and Y at once: B taken, Y not looked at", 2, kB | kY, false, false, nebula::gp_face2,
         nebula::gp_face4, false, 0},
        {"Pause, the left trigger", 3, 0, true, false, nebula::gp_face2, nebula::gp_shoulderlb, false, 0},
        {"Shoot, RB and Back: RB comes first", 2, kRB | kBack, false, false, nebula::gp_shoulderr,
         nebula::gp_shoulderlb, false, 0},
        {"Pause, the right trigger before Back", 3, kBack, false, true, nebula::gp_shoulderr, nebula::gp_shoulderrb,
         false, 0},
        {"Shoot, LB", 2, kLB, false, false, nebula::gp_shoulderl, nebula::gp_shoulderrb, false, 0},
        {"Pause, A", 3, kA, false, false, nebula::gp_shoulderl, nebula::gp_face1, false, 0},
        {"Shoot, Back", 2, kBack, false, false, nebula::gp_select, nebula::gp_face1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (Equal(Real(screen, var::button_change), -1)) ASSERT_NO_FATAL_FAILURE(StartCapture(screen, c.row));
        ASSERT_EQ(Real(screen, var::button_change), c.row - 2);
        Press(c.buttons, c.lt, c.rt);
        EXPECT_EQ(Buttons(screen), (std::vector<double>{c.shoot, c.pause}));
        EXPECT_EQ(Real(screen, var::button_change), c.capturing ? c.row - 2 : -1);
        EXPECT_EQ(Refusals(), c.refusals);
        EXPECT_EQ(Real(screen, var::selected), c.row);  // the d-pad moved no cursor
    }
}

TEST_F(GamepadControls, YAndItsOwnButtonAtOnceRefusesYFirstAndTheKeyboardNeverEndsACapture) {
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    CInstance* screen = OpenGamepad();
    ASSERT_NE(screen, nullptr);
    // Shoot has A, Pause Start: on Pause, A (refused) and Start (its own) go down together.
    ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 3));
    Press(kA | kStartBit);
    EXPECT_EQ(Refusals(), 1);
    EXPECT_EQ(Real(screen, var::button_change), -1);
    EXPECT_EQ(Buttons(screen), (std::vector<double>{nebula::gp_face1, nebula::gp_start}));
    // While capturing, Escape, Z and the arrows neither leave, confirm, move nor end the capture.
    ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 2));
    for (const int32_t key : {kEscape, kZ, kUp, kDown, 65}) {
        SCOPED_TRACE(key);
        Tap({key});
        EXPECT_EQ(Game::First(nebula::obj_settings_controls_gamepad), screen);
        EXPECT_EQ(Real(screen, var::button_change), 0);
        EXPECT_EQ(Real(screen, var::selected), 2);
        EXPECT_EQ(Refusals(), 0);
    }
}

TEST_F(GamepadControls, APadThatIsGoneEndsTheCaptureWithTheBindingKept) {
    const struct {
        const char* name;
        bool unplug;  // the pad taken out, else only gamepad_id -1
    } cases[] = {{"the pad unplugged", true}, {"no active pad", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Boot(true));
        CInstance* screen = OpenGamepad();
        ASSERT_NE(screen, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 2));
        if (c.unplug) {
            InputFake_SetPad(0, false);
        } else {
            SetGlobal(var::gamepad_id, -1);
        }
        Frames(3);
        EXPECT_EQ(Real(screen, var::button_change), -1);
        EXPECT_EQ(Buttons(screen), (std::vector<double>{nebula::gp_face1, nebula::gp_start}));
        EXPECT_EQ(Refusals(), 0);
        // Browsing again: the keyboard leaves, saving the bindings as they were.
        Tap({kEscape});
        EXPECT_EQ(Game::First(nebula::obj_settings), menu_);
        EXPECT_EQ(MapValue("gp_shoot"), nebula::gp_face1);
    }
}

TEST_F(GamepadControls, TheStickChangesOnMoveOnlyWithoutWrappingAndConfirmThereDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    CInstance* screen = OpenGamepad();
    ASSERT_NE(screen, nullptr);
    const struct {
        int32_t key;
        double selected, move;
    } steps[] = {
        {kRight, 0, 0},  // not on "Move"
        {kDown, 1, 0}, {kRight, 1, 1}, {kRight, 1, 1}, {kLeft, 1, 0}, {kLeft, 1, 0}, {kRight, 1, 1},
        {kZ, 1, 1},  // confirm on "Move": no capture, no leaving
        {kDown, 2, 1}, {kLeft, 2, 1},  // not on "Move"
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(n++);
        Tap({s.key});
        EXPECT_EQ(Real(screen, var::selected), s.selected);
        EXPECT_EQ(Real(screen, var::gp_move), s.move);
        EXPECT_EQ(Real(screen, var::button_change), -1);
        ASSERT_EQ(Game::First(nebula::obj_settings_controls_gamepad), screen);
    }
}

TEST_F(GamepadControls, LeavingWritesTheThreeEntriesAndSaves) {
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    CInstance* screen = OpenGamepad();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 2));
    Press(kX);
    Set(screen, var::selected, 1);
    Tap({kRight});
    ASSERT_EQ(Real(screen, var::gp_move), 1);
    EXPECT_EQ(MapValue("gp_shoot"), nebula::gp_face1);  // not before leaving
    Set(screen, var::selected, 0);
    Press(kA);  // the pad's confirm on "Back"
    EXPECT_EQ(Game::Instances(nebula::obj_settings_controls_gamepad).size(), 0u);
    EXPECT_EQ(Game::First(nebula::obj_settings), menu_);
    EXPECT_EQ(MapValue("gp_shoot"), nebula::gp_face3);
    EXPECT_EQ(MapValue("gp_pause"), nebula::gp_start);
    EXPECT_EQ(MapValue("gp_move"), 1);
    const std::map<std::string, double> saved = menutest::SavedReals();
    ASSERT_EQ(saved.count("<error>"), 0u);
    EXPECT_EQ(saved.at("gp_shoot"), 32771);
    EXPECT_EQ(saved.at("gp_pause"), 32778);
    EXPECT_EQ(saved.at("gp_move"), 1);
    EXPECT_EQ(saved.at("key_left"), 37);
}

TEST_F(GamepadControls, RowsShowTheButtonPicturesTheStickAndItsArrows) {
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    CInstance* screen = OpenGamepad();
    ASSERT_NE(screen, nullptr);
    Set(screen, var::selected, 1);
    Frames(100);  // the scales settled
    const Text* title = screenrec::Drawn("Gamepad Controls");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->y, 128);
    EXPECT_EQ(title->scale, 2.5);
    EXPECT_EQ(TextsAt(288).at(0).text, "Back");
    // Move, highlighted, on the left stick: "Move:" at scale 2, the stick's sub-image 0, " >" after it.
    std::vector<Text> move = TextsAt(344);
    ASSERT_EQ(move.size(), 2u);
    EXPECT_EQ(move[0].text, "Move:");
    EXPECT_EQ(move[0].x, 504);
    EXPECT_EQ(move[0].halign, nebula::fa_right);
    EXPECT_EQ(move[0].scale, 2);
    EXPECT_EQ(move[1].text, " >");
    EXPECT_EQ(move[1].x, 520 + 32 * 2);
    EXPECT_EQ(move[1].halign, nebula::fa_left);
    std::vector<Sprite> stick = SpritesNear(344);
    ASSERT_EQ(stick.size(), 1u);
    EXPECT_EQ(stick[0].sprite, nebula::spr_gamepad_stick);
    EXPECT_EQ(stick[0].image, 0);
    EXPECT_EQ(stick[0].x, 520);
    EXPECT_EQ(stick[0].y, 344 - 16 * 2);
    EXPECT_EQ(stick[0].scale, 2);
    // The right stick: "< Move:", sub-image 1, no arrow behind.
    Tap({kRight});
    move = TextsAt(344);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].text, "< Move:");
    stick = SpritesNear(344);
    ASSERT_EQ(stick.size(), 1u);
    EXPECT_EQ(stick[0].image, 1);
    // Shoot and Pause at scale 1: A's and Start's pictures, their middles on the row.
    const struct {
        double y;
        const char* label;
        int32_t sprite;
        double height;
    } rows[] = {{400, "Shoot:", nebula::spr_gamepad_face1, 24}, {456, "Pause:", nebula::spr_gamepad_start, 18}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        const std::vector<Text> t = TextsAt(r.y);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].text, r.label);
        EXPECT_EQ(t[0].x, 504);
        EXPECT_EQ(t[0].halign, nebula::fa_right);
        const std::vector<Sprite> s = SpritesNear(r.y);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].sprite, r.sprite);
        EXPECT_EQ(s[0].image, 0);
        EXPECT_EQ(s[0].x, 520);
        EXPECT_EQ(s[0].y, r.y - r.height * 0.5);
        EXPECT_EQ(s[0].alpha, 1);
        EXPECT_EQ(s[0].colour, nebula::c_white);
    }
    // The pictures of the shoulder buttons and triggers: sub-images 0 left and 1 right.
    const struct {
        double button;
        int32_t sprite;
        double image;
    } pictures[] = {{nebula::gp_shoulderl, nebula::spr_gamepad_shoulder, 0},
                    {nebula::gp_shoulderr, nebula::spr_gamepad_shoulder, 1},
                    {nebula::gp_shoulderlb, nebula::spr_gamepad_trigger, 0},
                    {nebula::gp_shoulderrb, nebula::spr_gamepad_trigger, 1},
                    {nebula::gp_face2, nebula::spr_gamepad_face2, 0},
                    {nebula::gp_face4, nebula::spr_gamepad_face4, 0},
                    {nebula::gp_select, nebula::spr_gamepad_select, 0}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.button);
        Set(screen, var::buttons, 0, p.button);
        Frames(1);
        const std::vector<Sprite> s = SpritesNear(400);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].sprite, p.sprite);
        EXPECT_EQ(s[0].image, p.image);
    }
    // A value that is none of the ten (a hand-edited file): the label alone.
    Tap({kEscape});
    SetMapValue("gp_pause", nebula::gp_padu);
    screen = Open(5, nebula::obj_settings_controls_gamepad);
    ASSERT_NE(screen, nullptr);
    Frames(1);
    EXPECT_EQ(TextsAt(456).at(0).text, "Pause:");
    EXPECT_TRUE(SpritesNear(456).empty());
    // Capturing Shoot: the prompt, centred, in place of label and picture.
    ASSERT_NO_FATAL_FAILURE(StartCapture(screen, 2));
    const std::vector<Text> prompt = TextsAt(400);
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_EQ(prompt[0].text, "<Press a button>");
    EXPECT_EQ(prompt[0].x, 512);
    EXPECT_TRUE(SpritesNear(400).empty());
}

}  // namespace
