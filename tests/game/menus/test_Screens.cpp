// The game's first screens in the booted game, driven by keys and pad states step by step: the splash
// screen's warning and timed studio screen, the main menu's cursor, confirmation box and scales, and the mode
// selection's items, locked hardcore mode, cursors and scrolling view (against a Python model,
// mode_select_model.py). What they draw is read from the texts handed to the engine's text built-ins (a
// recorder in front of each, with the colour and alpha set at the call), what they play from the sound
// built-in's calls.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Code/Code_Function.h"
#include "Files/Run/Run_Main.h"
#include "MenuInput.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(draw_get_colour);
NEBULA_FUNCTION(draw_get_alpha);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(bg_alpha);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(warning_alpha);
NEBULA_VARIABLE(warning_select);
NEBULA_VARIABLE(size_yes);
NEBULA_VARIABLE(size_no);
NEBULA_VARIABLE(mode_selected);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(view_yview);

namespace {

using menutest::Input;
using nebula::Get;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebulatest::Game;

constexpr int32_t kZ = 90, kEscape = nebula::vk_escape;
constexpr int32_t kUp = nebula::vk_up, kDown = nebula::vk_down, kLeft = nebula::vk_left, kRight = nebula::vk_right;

// ------------------------------------------------------------------ recorders

// One text handed to draw_text, draw_text_transformed or draw_text_transformed_colour.
struct Text {
    std::string text;
    double x, y, scale;
    double colour, alpha;  // draw_get_colour and draw_get_alpha at the call (the _colour form: its own)
};
std::vector<Text> g_Texts;
std::vector<double> g_Sounds;  // audio_play_sound's first argument, per call

BuiltinProc g_Engine[4] = {};
const char* const kRecorded[4] = {"draw_text", "draw_text_transformed", "draw_text_transformed_colour",
                                  "audio_play_sound"};

double Now(const nebula::Function& fn) { return nebula::CallValue(nullptr, nullptr, fn).Real(); }
std::string StringOf(const RValue& v) {
    const nebula::Value copy = nebula::Value::Copy(v);
    return copy.Text();
}

void DrawText(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
    g_Texts.push_back({StringOf(a[2]), nebula::NumberOf(a[0]), nebula::NumberOf(a[1]), 1, Now(fn::draw_get_colour),
                       Now(fn::draw_get_alpha)});
    g_Engine[0](r, s, o, argc, a);
}
void DrawTextTransformed(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
    g_Texts.push_back({StringOf(a[2]), nebula::NumberOf(a[0]), nebula::NumberOf(a[1]), nebula::NumberOf(a[3]),
                       Now(fn::draw_get_colour), Now(fn::draw_get_alpha)});
    g_Engine[1](r, s, o, argc, a);
}
void DrawTextTransformedColour(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
    g_Texts.push_back({StringOf(a[2]), nebula::NumberOf(a[0]), nebula::NumberOf(a[1]), nebula::NumberOf(a[3]),
                       nebula::NumberOf(a[6]), nebula::NumberOf(a[10])});
    g_Engine[2](r, s, o, argc, a);
}
void PlaySound(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
    g_Sounds.push_back(nebula::NumberOf(a[0]));
    g_Engine[3](r, s, o, argc, a);
}

void Record() {
    const BuiltinProc mine[4] = {DrawText, DrawTextTransformed, DrawTextTransformedColour, PlaySound};
    for (int i = 0; i < 4; ++i) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(kRecorded[i], &id)) << kRecorded[i];
        Code_Function_Get(id, nullptr, &g_Engine[i], nullptr, nullptr);
        Code_Function_Replace(kRecorded[i], mine[i]);
    }
    g_Texts.clear();
    g_Sounds.clear();
}
void StopRecording() {
    for (int i = 0; i < 4; ++i) {
        if (g_Engine[i] != nullptr) Code_Function_Replace(kRecorded[i], g_Engine[i]);
        g_Engine[i] = nullptr;
    }
}

// The texts drawn in the last frame, and the first one of text among them (null when none).
const Text* Drawn(const std::string& text) {
    for (const Text& t : g_Texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the fixture

class Screens : public ::testing::Test {
  protected:
    // Without a pad the game starts in keyboard mode; with one in slot 0 it starts in gamepad mode with that
    // pad active (and goes back to it when told of the pad while in keyboard mode).
    explicit Screens(bool pad = false) : pad_(pad) {}
    void SetUp() override {
        if (pad_) menutest::PadAtBoot(game_);
        ASSERT_TRUE(game_.Start()) << Game::Log();
        Record();
        game_.Frames(2);  // the pads found at start reported
        ASSERT_EQ(GetGlobal(var::gamepad_mode).IsTrue(), pad_);
    }
    void TearDown() override { StopRecording(); }
    // room_goto and one frame: the room has started, none of its steps has run.
    void Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_.Frames(1);
        ASSERT_EQ(Game::Room(), room);
    }
    // The input for two steps (pressed in the first), then let go: four frames, the screen's step seeing the
    // press in the second. The texts are those of the last frame.
    void Tap(const Input& in) {
        player_.Apply(in);
        player_.Release(0);
        g_Texts.clear();
        game_.Frames(1);
    }
    void Tap(std::initializer_list<int32_t> keys) { Tap(Input{keys, 0, 0, 0}); }
    // n frames, the texts being those of the last.
    int32_t Frames(int32_t n) {
        int32_t run = 0;
        for (int32_t i = 0; i < n; ++i) {
            g_Texts.clear();
            run += game_.Frames(1);
        }
        return run;
    }
    static CInstance* Screen(int32_t object) { return Game::First(object); }
    static double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }

    bool pad_;
    Game game_;
    menutest::Player player_{game_};
};

// ----------------------------------------------------------------- the splash

class Splash : public Screens {
  protected:
    explicit Splash(bool pad = false) : Screens(pad) {}
    void SetUp() override {
        Screens::SetUp();
        Enter(nebula::rm_splash_screen);
        splash_ = Screen(nebula::obj_splash_screen);
        ASSERT_NE(splash_, nullptr);
    }
    CInstance* splash_ = nullptr;
};

TEST_F(Splash, WithoutInputTheWarningStaysAndTheTimerDoesNotRun) {
    EXPECT_EQ(Frames(1000), 1000);
    ASSERT_EQ(Game::Room(), nebula::rm_splash_screen);
    EXPECT_EQ(Real(splash_, var::warning), 1);
    EXPECT_EQ(Real(splash_, var::timer), 0);
    EXPECT_EQ(Real(splash_, var::bg_alpha), 1);
    EXPECT_EQ(Real(splash_, var::alpha), 1);
    EXPECT_TRUE(g_Sounds.empty());
    // The warning in the keyboard's wording.
    const Text* title = Drawn("WARNING");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 512);
    EXPECT_EQ(title->y, 208);
    EXPECT_EQ(title->scale, 2);
    EXPECT_NE(Drawn("Press Escape to quit the game immediately.####Press Z to continue."), nullptr);
    EXPECT_EQ(Drawn("Press   to quit the game immediately.####Press   to continue."), nullptr);
}

// The splash with a pad in slot 0 from the start.
class SplashWithPad : public Splash {
  protected:
    SplashWithPad() : Splash(true) {}
};

TEST_F(SplashWithPad, InGamepadModeThePadsWordingShows) {
    Frames(1);
    EXPECT_NE(Drawn("Press   to quit the game immediately.####Press   to continue."), nullptr);
    EXPECT_EQ(Drawn("Press Escape to quit the game immediately.####Press Z to continue."), nullptr);
}

TEST_F(Splash, ZDismissesTheWarningWithABangAndTheMenuComesAtStep161) {
    Tap({kZ});
    ASSERT_EQ(g_Sounds, std::vector<double>{nebula::snd_explosion_3});
    g_Sounds.clear();
    // The step that dismissed it counts as timer 1, and the cover began to fade in it.
    EXPECT_EQ(Real(splash_, var::warning), 0);
    double timer = Real(splash_, var::timer);
    ASSERT_EQ(timer, 3);  // the press's step, the step it was held, and the tap's last
    EXPECT_NEAR(Real(splash_, var::bg_alpha), std::pow(0.9375, 3), 1e-12);
    while (timer < 160) {
        // Escape and Z again, held from timer 100 to 110: nothing happens, the screen cannot be skipped.
        if (timer == 100) player_.Send(Input{{kEscape, kZ}, 0, 0, 0});
        if (timer == 110) player_.Send(Input{});
        ASSERT_EQ(Frames(1), 1);
        timer = Real(splash_, var::timer);
        SCOPED_TRACE(timer);
        ASSERT_EQ(Game::Room(), nebula::rm_splash_screen);
        EXPECT_NEAR(Real(splash_, var::alpha), timer <= 96 ? 1 : 1 - (timer - 96) / 64, 1e-12);
        EXPECT_NEAR(Real(splash_, var::bg_alpha), std::pow(0.9375, timer), 1e-12);
        if (timer == 50) {
            const Text* by = Drawn("A game by");
            ASSERT_NE(by, nullptr);
            EXPECT_EQ(by->y, 224);
            EXPECT_EQ(by->alpha, 1);
            EXPECT_EQ(Drawn("WARNING"), nullptr);
        }
        if (timer == 128) {
            const Text* by = Drawn("A game by");
            ASSERT_NE(by, nullptr);
            EXPECT_NEAR(by->alpha, 0.5, 1e-12);
            // The authors' line: two names joined by an ampersand, below the logo.
            ASSERT_EQ(g_Texts.size(), 2u);
            EXPECT_EQ(g_Texts[1].y, 544);
            EXPECT_NE(g_Texts[1].text.find(" & "), std::string::npos) << g_Texts[1].text;
        }
    }
    EXPECT_EQ(Real(splash_, var::alpha), 0);
    EXPECT_TRUE(g_Sounds.empty());  // no second bang
    Frames(1);                      // the step of timer 161 asks for the menu
    EXPECT_EQ(Game::Room(), nebula::rm_menu);
}

TEST_F(Splash, EscapeAndZInOneStepPlayTheSoundAndEndTheGame) {
    player_.Apply(Input{{kEscape, kZ}, 0, 0, 0}, 0);
    EXPECT_EQ(game_.Frames(5), 1);  // the game ends with the frame of the press
    EXPECT_EQ(g_Sounds, std::vector<double>{nebula::snd_explosion_3});
}

TEST_F(Splash, EscapeAloneEndsTheGameWithoutASound) {
    player_.Apply(Input{{kEscape}, 0, 0, 0}, 0);
    EXPECT_EQ(game_.Frames(5), 1);
    EXPECT_TRUE(g_Sounds.empty());
}

TEST_F(SplashWithPad, ThePadCountsInGamepadModeOnly) {
    using namespace menutest;
    // Keyboard mode: neither face button does anything.
    SetGlobal(var::gamepad_mode, 0);
    Tap(Input{{}, kFace1 | kFace2, 0, 0});
    EXPECT_EQ(Frames(10), 10);
    EXPECT_EQ(Real(splash_, var::warning), 1);
    EXPECT_TRUE(g_Sounds.empty());
    // Gamepad mode: face1 continues; face2 quits.
    SetGlobal(var::gamepad_mode, 1);
    Tap(Input{{}, kFace1, 0, 0});
    EXPECT_EQ(Real(splash_, var::warning), 0);
    EXPECT_EQ(g_Sounds, std::vector<double>{nebula::snd_explosion_3});
}

TEST_F(SplashWithPad, Face2QuitsInGamepadMode) {
    player_.Apply(Input{{}, menutest::kFace2, 0, 0}, 0);
    EXPECT_EQ(game_.Frames(5), 1);
    EXPECT_TRUE(g_Sounds.empty());
}

// --------------------------------------------------------------- the main menu

class MainMenu : public Screens {
  protected:
    void SetUp() override {
        Screens::SetUp();
        SetGlobal(var::main_alpha, 1);
        Enter(nebula::rm_menu);
        menu_ = Screen(nebula::obj_menu);
        ASSERT_NE(menu_, nullptr);
    }
    double Selected() { return GetGlobal(var::selected).Real(); }
    CInstance* menu_ = nullptr;
};

TEST_F(MainMenu, TheCursorWrapsAndBackJumpsToSaveAndQuit) {
    using namespace menutest;
    ASSERT_EQ(Selected(), 0);
    const struct {
        const char* name;
        Input in;
        double selected, warning;
    } steps[] = {
        {"up from Play", Input{{kUp}, 0, 0, 0}, 6, 0},
        {"down from Save & Quit", Input{{kDown}, 0, 0, 0}, 0, 0},
        {"down", Input{{kDown}, 0, 0, 0}, 1, 0},
        {"back: to Save & Quit, the box closed", Input{{kEscape}, 0, 0, 0}, 6, 0},
        {"down again", Input{{kDown}, 0, 0, 0}, 0, 0},
        {"back with select: the box opens", Input{{kEscape, kZ}, 0, 0, 0}, 6, 1},
        {"box open: up", Input{{kUp}, 0, 0, 0}, 6, 1},
        {"box open: down", Input{{kDown}, 0, 0, 0}, 6, 1},
        {"box open: back", Input{{kEscape}, 0, 0, 0}, 6, 1},
        {"No: the box closes and the cursor stays", Input{{kZ}, 0, 0, 0}, 6, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Tap(s.in);
        EXPECT_EQ(Selected(), s.selected);
        EXPECT_EQ(Real(menu_, var::warning), s.warning);
        EXPECT_EQ(Real(menu_, var::warning_select), 1);
        EXPECT_EQ(Game::Room(), nebula::rm_menu);
    }
}

TEST_F(MainMenu, LeftAndRightToggleTheAnswerWhichAReopenedBoxKeeps) {
    Tap({kUp});
    Tap({kZ});
    ASSERT_EQ(Real(menu_, var::warning), 1);
    const struct {
        int32_t key;
        double answer;
    } steps[] = {{kLeft, -1}, {kLeft, 1}, {kRight, -1}, {kRight, 1}, {kLeft, -1}};
    for (const auto& s : steps) {
        Tap({s.key});
        EXPECT_EQ(Real(menu_, var::warning_select), s.answer);
    }
    // The answer is not reset when the box opens: closed with "Yes" highlighted, it opens on "Yes".
    nebula::Set(menu_, var::warning, 0);
    Frames(30);
    Tap({kZ});
    ASSERT_EQ(Real(menu_, var::warning), 1);
    EXPECT_EQ(Real(menu_, var::warning_select), -1);
    Frames(60);
    EXPECT_NEAR(Real(menu_, var::size_yes), 2, 1e-6);
    EXPECT_NEAR(Real(menu_, var::size_no), 1, 1e-6);
    EXPECT_NEAR(Real(menu_, var::warning_alpha), 1, 1e-6);
    const Text* yes = Drawn("Yes");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->x, 384);
    EXPECT_EQ(yes->y, 672);
    EXPECT_NEAR(yes->scale, 2, 1e-6);
}

TEST_F(MainMenu, YesEndsTheGame) {
    Tap({kUp});
    Tap({kZ});
    Tap({kLeft});
    player_.Apply(Input{{kZ}, 0, 0, 0}, 0);
    EXPECT_EQ(game_.Frames(5), 1);
}

// "Yes" from the keyboard, in a game of its own whose save area outlives it: the game end event saves the
// whole map, as the independent reader save_text.py decodes it.
TEST(MainMenuGameEnd, YesSavesEveryKey) {
    char dir[] = "/tmp/nebula_menu_end_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string data = dir;
    {
        Game game;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        ASSERT_TRUE(game.Start()) << Game::Log();
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_menu});
        game.Frames(1);
        ASSERT_EQ(Game::Room(), nebula::rm_menu);
        menutest::Player player(game);
        for (const int32_t key : {kUp, kZ, kLeft}) {
            player.Apply(Input{{key}, 0, 0, 0});
            player.Release();
        }
        player.Apply(Input{{kZ}, 0, 0, 0}, 0);
        EXPECT_EQ(game.Frames(5), 1);
    }  // the game's end: its game end event runs
    const RunResult decoded =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/setup/save_text.py decode '" + data +
                                          "/Nebula Raid/nebularaid.dat'");
    EXPECT_EQ(decoded.code, 0) << decoded.out;
    EXPECT_EQ(std::count(decoded.out.begin(), decoded.out.end(), '\n'), 95) << decoded.out;
    EXPECT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
}

TEST_F(MainMenu, EachItemGoesToItsRoomAndTheCursorIsKeptForTheReturn) {
    const int32_t rooms[] = {nebula::rm_mode_select, nebula::rm_settings, nebula::rm_highscores,
                             nebula::rm_statistics,  nebula::rm_extras,   nebula::rm_credits};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        SetGlobal(var::selected, i);
        Tap({kZ});
        EXPECT_EQ(Game::Room(), rooms[i]);
        Enter(nebula::rm_menu);
        menu_ = Screen(nebula::obj_menu);
        EXPECT_EQ(Selected(), i);
    }
    // Back from the settings: "Settings" is the item highlighted, growing toward 3.
    SetGlobal(var::selected, 1);
    Tap({kZ});
    ASSERT_EQ(Game::Room(), nebula::rm_settings);
    Enter(nebula::rm_menu);
    menu_ = Screen(nebula::obj_menu);
    Frames(60);
    EXPECT_NEAR(Real(menu_, var::size_no), 2, 1e-6);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(Get(menu_, var::size, i).Real(), i == 1 ? 3 : 1, 1e-6) << i;
    const Text* settings = Drawn("Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_NEAR(settings->scale, 3, 1e-6);
    EXPECT_EQ(settings->y, 336);
}

TEST_F(MainMenu, ItemsStand48PixelsApartAndFadeInWithMainAlpha) {
    Frames(1);
    const char* const items[] = {"Play", "Settings", "Leaderboards", "Statistics", "Extras", "Credits", "Save & Quit"};
    for (int i = 0; i < 7; ++i) {
        const Text* t = Drawn(items[i]);
        ASSERT_NE(t, nullptr) << items[i];
        EXPECT_EQ(t->x, 512);
        EXPECT_EQ(t->y, 288 + 48 * i);
        EXPECT_EQ(t->colour, nebula::c_white);
        EXPECT_EQ(t->alpha, 1);
    }
    // "Play" grows a quarter of the way toward 3 a step.
    Enter(nebula::rm_menu);
    CInstance* fresh = Screen(nebula::obj_menu);
    double want = 1;
    for (int n = 0; n < 12; ++n) {
        Frames(1);
        want += (3 - want) * 0.25;
        EXPECT_NEAR(Get(fresh, var::size, 0).Real(), want, 1e-12) << n;
    }
    // From transparent the menu fades in as the main controller raises main_alpha (the draw alpha is kept in
    // 256 levels, rounded down).
    SetGlobal(var::main_alpha, 0);
    double last = 0;
    for (int n = 0; n < 100; ++n) {
        Frames(1);
        const Text* t = Drawn("Play");
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->alpha, last) << n;
        EXPECT_NEAR(t->alpha, GetGlobal(var::main_alpha).Real(), 1.0 / 255 + 1e-6) << n;
        last = t->alpha;
    }
    EXPECT_GT(last, 0.9);
    EXPECT_LT(last, 1);
}

// ------------------------------------------------------------ the mode selection

class ModeSelect : public Screens {
  protected:
    void SetUp() override {
        Screens::SetUp();
        Enter(nebula::rm_mode_select);
        modes_ = Screen(nebula::obj_mode_select);
        ASSERT_NE(modes_, nullptr);
    }
    void Reenter() {
        Enter(nebula::rm_mode_select);
        modes_ = Screen(nebula::obj_mode_select);
        ASSERT_NE(modes_, nullptr);
    }
    double Cursor() { return GetGlobal(var::mode_selected).Real(); }
    CInstance* modes_ = nullptr;
};

TEST_F(ModeSelect, LockedHardcoreIsRedAndOnlyRefuses) {
    SetGlobal(var::hardcore_unlocked, 0);
    SetGlobal(var::mode_selected, 2);
    Frames(40);
    const Text* item = Drawn("???");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->colour, nebula::c_red);
    EXPECT_EQ(Drawn("Hardcore Mode"), nullptr);
    const Text* description = Drawn("Beat Level Mode and reach rank 30 to unlock!");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->colour, nebula::c_red);
    EXPECT_NEAR(description->scale, 0.9, 1e-4);
    // The items after it are white again.
    EXPECT_EQ(Drawn("Endless Mode")->colour, nebula::c_white);
    EXPECT_EQ(Drawn("Fight endless hordes of enemies and get the highest score!"), nullptr);
    g_Sounds.clear();
    Tap({kZ});
    EXPECT_EQ(g_Sounds, std::vector<double>{nebula::snd_noselect});
    EXPECT_EQ(Game::Room(), nebula::rm_mode_select);
    EXPECT_EQ(Cursor(), 2);
}

TEST_F(ModeSelect, EachItemGoesToItsRoom) {
    const struct {
        const char* name;
        double cursor, unlocked, completed10;
        int32_t room;
    } cases[] = {
        {"Back", 0, 0, 0, nebula::rm_menu},
        {"Level Mode", 1, 0, 0, nebula::rm_level_select},
        {"hardcore unlocked, level 10 not completed", 2, 1, 0, nebula::rm_hardcore_mode},
        {"hardcore unlocked, level 10 completed", 2, 1, 1, nebula::rm_hardcore_select},
        {"Endless Mode", 3, 0, 0, nebula::rm_endless_mode},
        {"Wave Mode", 4, 0, 0, nebula::rm_wave_mode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reenter();
        SetGlobal(var::hardcore_unlocked, c.unlocked);
        SetGlobal(var::hardcore_completed, 10, c.completed10);
        SetGlobal(var::hardcore, 7);
        SetGlobal(var::mode_selected, c.cursor);
        g_Sounds.clear();
        Tap({kZ});
        EXPECT_EQ(Game::Room(), c.room);
        EXPECT_TRUE(g_Sounds.empty() || c.room != nebula::rm_mode_select);
        EXPECT_EQ(GetGlobal(var::hardcore).Real(), c.room == nebula::rm_hardcore_mode ? 1 : 7);
        EXPECT_EQ(Cursor(), c.cursor);  // kept for the return
    }
    // Unlocked hardcore mode reads as such, in white.
    Reenter();
    SetGlobal(var::hardcore_unlocked, 1);
    SetGlobal(var::mode_selected, 2);
    Frames(40);
    ASSERT_NE(Drawn("Hardcore Mode"), nullptr);
    EXPECT_EQ(Drawn("Hardcore Mode")->colour, nebula::c_white);
    ASSERT_NE(Drawn("Beat 10 ultra-hard levels with only one life!"), nullptr);
    EXPECT_EQ(Drawn("???"), nullptr);
}

TEST_F(ModeSelect, TheCursorWrapsBackResetsItAndEveryVisitResetsTheLevelCursors) {
    Tap({kUp});
    EXPECT_EQ(Cursor(), 4);  // "Wave Mode"
    Tap({kDown});
    EXPECT_EQ(Cursor(), 0);
    Tap({kDown});
    Tap({kDown});
    EXPECT_EQ(Cursor(), 2);
    // Back: the cursor to "Back" and the menu.
    Tap({kEscape});
    EXPECT_EQ(Cursor(), 0);
    EXPECT_EQ(Game::Room(), nebula::rm_menu);
    // Select and back in one step: the later request, the menu.
    Reenter();
    SetGlobal(var::mode_selected, 3);
    Tap({kEscape, kZ});
    EXPECT_EQ(Game::Room(), nebula::rm_menu);
    EXPECT_EQ(Cursor(), 0);
    // Each visit sets both level cursors to their first row.
    SetGlobal(var::level_selected, 12);
    SetGlobal(var::hardcore_selected, 5);
    Reenter();
    EXPECT_EQ(GetGlobal(var::level_selected).Real(), 1);
    EXPECT_EQ(GetGlobal(var::hardcore_selected).Real(), 1);
}

// The model's rows, one a step.
std::vector<std::vector<double>> Model(const std::vector<int>& cursors) {
    std::string args = support::SourceDir() + "/tests/game/menus/mode_select_model.py";
    for (const int c : cursors) args += " " + std::to_string(c);
    const RunResult run = RunProgram(support::Python(), args);
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<double> row;
        double v;
        while (words >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(ModeSelect, TheViewAndTheItemsMoveAsTheModel) {
    SetGlobal(var::hardcore_unlocked, 1);
    Reenter();
    ASSERT_EQ(Cursor(), 0);
    ASSERT_EQ(Get(modes_, var::view_yview, 0).Real(), 0);
    // Down, down, down, down, up, up, each held for a step then let go for some, frame by frame; the game's
    // rows are read after each frame and the cursor series goes to the model.
    const char* const items[] = {"Back", "Level Mode", "Hardcore Mode", "Endless Mode", "Wave Mode"};
    const char* const descriptions[] = {
        "Complete levels, fight bosses and rank up!", "Beat 10 ultra-hard levels with only one life!",
        "Fight endless hordes of enemies and get the highest score!", "Survive never-ending waves of invaders!"};
    const int32_t presses[] = {kDown, kDown, kDown, kDown, kUp, kUp};
    std::vector<int> cursors;
    std::vector<std::vector<double>> rows;
    const auto frame = [&] {
        g_Texts.clear();
        game_.Frames(1);
        cursors.push_back(static_cast<int>(Cursor()));
        std::vector<double> row{Get(modes_, var::view_yview, 0).Real()};
        for (const char* item : items) {
            const Text* t = Drawn(item);
            row.push_back(t != nullptr ? t->y : -1);
            row.push_back(t != nullptr ? t->scale : -1);
        }
        for (const char* d : descriptions) {
            const Text* t = Drawn(d);
            row.push_back(t != nullptr ? t->y : 0);
            row.push_back(t != nullptr ? t->scale : 0);
        }
        rows.push_back(row);
    };
    for (const int32_t key : presses) {
        player_.Send(Input{{key}, 0, 0, 0});
        frame();  // delivers the key
        player_.Send(Input{});
        for (int i = 0; i < 24; ++i) frame();  // the first sees it down and pressed
    }
    for (int i = 0; i < 60; ++i) frame();
    ASSERT_EQ(cursors.back(), 2);
    const std::vector<std::vector<double>> model = Model(cursors);
    ASSERT_EQ(model.size(), rows.size());
    for (size_t s = 0; s < rows.size(); ++s) {
        ASSERT_EQ(model[s].size(), rows[s].size());
        for (size_t k = 0; k < rows[s].size(); ++k)
            // The view is kept in single precision.
            ASSERT_NEAR(rows[s][k], model[s][k], k == 0 ? 1e-4 : 1e-9) << "step " << s + 1 << " value " << k;
    }
    // Settling on "Hardcore Mode": the view near 64, the items below it moved down by 32.
    EXPECT_NEAR(rows.back()[0], 64, 0.5);
    EXPECT_NEAR(rows.back()[1 + 2 * 3], 432 + 32, 1e-6);
}

TEST_F(ModeSelect, TheTitleTakesTheMainControllersHue) {
    Frames(1);
    const Text* title = Drawn("Select Game Mode");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 512);
    EXPECT_EQ(title->y, 128);
    EXPECT_EQ(title->scale, 2.5);
    CInstance* controller = Game::First(nebula::obj_main_control);
    ASSERT_NE(controller, nullptr);
    const double hue = Get(controller, var::hue).Real();
    const double want = nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real();
    EXPECT_EQ(title->colour, want);
}

// ---------------------------------------------------------------- the recorded run

struct Played {
    uint64_t hash = 0;
    int32_t frames = 0;
    int32_t room = -1;
    double selected = -1, answer = 0;
};

// The run of write_menu_playback.py's recording in a boot of its own (a fresh save area, the store absent,
// randomize seeded from the fake clock): up to 1000 frames, fewer when the game ends.
Played PlayMenuRun(const std::string& recording) {
    Game game(nebulatest::Store::kAbsent);
    game.SeedFromTheFakeClock();
    Played r;
    if (!game.Start({"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return r;
    }
    int32_t frames = 0;
    // The menu's state is read before each frame, the room and the state hash after it.
    while (frames < 1000) {
        if (CInstance* menu = Game::First(nebula::obj_menu)) {
            r.selected = GetGlobal(var::selected).Real();
            r.answer = Get(menu, var::warning_select).Real();
        }
        const int32_t run = game.Frames(1);
        frames += run;
        r.room = Game::Room();
        r.hash = miniworld::StateHash();
        if (run == 0 || !g_Run.running) break;
    }
    r.frames = frames;
    return r;
}

// The golden run through the first screens: the state after the frame that ends the game. A change in what
// these screens or the engine do with the recording changes this value; the commit that changes it says why.
// To update: run this test and take the value the failure prints.
constexpr uint64_t kMenuRunGolden = 0x5dbcb4bdd9bbe759;

TEST(MenuRun, TheRecordedRunEndsOnYesWithTheGoldenStateTwice) {
    const std::string recording = testing::TempDir() + std::to_string(getpid()) + "_nebula_menu_run.rec";
    const RunResult w =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/menus/write_menu_playback.py " + recording);
    ASSERT_EQ(w.code, 0) << w.out;
    const Played first = PlayMenuRun(recording);
    const Played second = PlayMenuRun(recording);
    EXPECT_EQ(first.room, nebula::rm_menu);
    EXPECT_EQ(first.selected, 6);  // "Save & Quit"
    EXPECT_EQ(first.answer, -1);   // "Yes"
    EXPECT_LT(first.frames, 1000);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.hash, kMenuRunGolden) << "state hash after the last frame: 0x" << std::hex << first.hash;
}

}  // namespace
