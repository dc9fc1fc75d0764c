// The developer's key handler scr_cheats in the booted game, as a table of key presses injected through the
// window's messages: each key's action on the globals and instances, the screenshots that pngcheck reads,
// and the vibration test only in gamepad mode.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/test/WindowFake.h"
#include "SetupTest.h"

NEBULA_FUNCTION(scr_cheats);
NEBULA_FUNCTION(scr_gamepad_vibrate_stop);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(lastrank);
NEBULA_VARIABLE(lastxp);
NEBULA_VARIABLE(lastxpneeded);
NEBULA_VARIABLE(lastxpneededbefore);
NEBULA_VARIABLE(lasthp);
NEBULA_VARIABLE(lastatk);
NEBULA_VARIABLE(lastdef);
NEBULA_VARIABLE(lastrof);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gamepad_mode);

namespace {

using nebula::GetGlobal;
using nebula::SetGlobal;

double G(const nebula::Variable& v) { return GetGlobal(v).Real(); }
double G(const nebula::Variable& v, int i) { return GetGlobal(v, i).Real(); }

// What scr_gamepad_vibrate_start was given, call by call.
std::vector<std::vector<double>> g_Vibrations;

class DeveloperScripts : public setuptest::SetupGame {
  protected:
    void BeforeStart(nebulatest::Game& game) override {
        g_Vibrations.clear();
        game.Replace("scr_gamepad_vibrate_start", [](CInstance*, CInstance*, RValue&, int32_t argc, RValue** argv) {
            const nebula::Args args(argc, argv);
            std::vector<double> call;
            for (int32_t i = 0; i < args.Count(); ++i) call.push_back(args.Real(i));
            g_Vibrations.push_back(call);
        });
    }
    void SetUp() override {
        Boot();
        StartValues();
    }
    // key goes down (a window message, delivered at the end of a frame; the next frame's input update makes
    // it pressed in that step), and scr_cheats runs as a step would; then the key goes up again.
    void Press(int32_t key) {
        WindowFake_PushMessage(WM_KEYDOWN, static_cast<uintptr_t>(key), 1);
        game_->Frames(2);
        Run(fn::scr_cheats);
        WindowFake_PushMessage(WM_KEYUP, static_cast<uintptr_t>(key), static_cast<intptr_t>(1u | 3u << 30));
        game_->Frames(2);
    }
    CInstance* Make(int32_t object, double hitPoints) {
        CInstance* p = nebula::FindInstance(nebula::InstanceCreate(init_, init_, 100, 100, object));
        nebula::Set(p, var::hp, hitPoints);
        return p;
    }
    // Every completion flag of level mode (0-30) and hardcore mode (0-10) is v.
    static bool AllCompletion(double v) {
        for (int i = 0; i <= 30; ++i) {
            if (G(var::level_completed, i) != v) return false;
        }
        for (int i = 0; i <= 10; ++i) {
            if (G(var::hardcore_completed, i) != v) return false;
        }
        return true;
    }
};

TEST_F(DeveloperScripts, EachKeyRunsItsActionAndNoOther) {
    CInstance* enemy = Make(nebula::obj_enemy_1, 50);
    enemy->SetAlarm(0, -1);  // never set up, so that it stays whatever its hp
    CInstance* boss = Make(nebula::obj_boss_1, 800);
    boss->SetAlarm(0, -1);  // likewise: set up, it would die of the 0 hit points that C gives it
    CInstance* ship = Make(nebula::obj_player, 70);
    const struct {
        const char* name;
        int32_t key;
        std::function<void()> before;
        std::function<void()> check;
    } kCases[] = {
        {"U unlocks every level and skin", 'U',
         [] {
             SetGlobal(var::hardcore_unlocked, 0);
             SetGlobal(var::skin, 2);
         },
         [] {
             EXPECT_TRUE(AllCompletion(1));
             EXPECT_EQ(G(var::skin_unlocked), 5);
             EXPECT_EQ(G(var::hardcore_unlocked), 0);
             EXPECT_EQ(G(var::skin), 2);
         }},
        {"L locks them all and the skin", 'L',
         [] {
             SetGlobal(var::skin, 3);
             SetGlobal(var::skin_unlocked, 4);
         },
         [] {
             EXPECT_TRUE(AllCompletion(0));
             EXPECT_EQ(G(var::skin_unlocked), 0);
             EXPECT_EQ(G(var::skin), 0);
         }},
        {"K locks the skins only", 'K',
         [] {
             SetGlobal(var::level_completed, 4, 1);
             SetGlobal(var::skin, 3);
             SetGlobal(var::skin_unlocked, 4);
         },
         [] {
             EXPECT_EQ(G(var::level_completed, 4), 1);
             EXPECT_EQ(G(var::skin_unlocked), 0);
             EXPECT_EQ(G(var::skin), 0);
         }},
        {"I gives 1000 experience", 'I', [] { SetGlobal(var::xp, 250.5); }, [] { EXPECT_EQ(G(var::xp), 1250.5); }},
        {"C kills every enemy", 'C', [] {},
         [&] {
             EXPECT_EQ(nebula::Get(enemy, var::hp).Real(), 0);
             EXPECT_EQ(nebula::Get(boss, var::hp).Real(), 0);
             EXPECT_EQ(nebula::Get(ship, var::hp).Real(), 70);
         }},
        {"P kills the ship", 'P', [&] { nebula::Set(enemy, var::hp, 50); },
         [&] {
             EXPECT_EQ(nebula::Get(ship, var::hp).Real(), 0);
             EXPECT_EQ(nebula::Get(enemy, var::hp).Real(), 50);
         }},
        {"R resets the player", 'R',
         [&] {
             for (const nebula::Variable* v :
                  {&var::lastrank, &var::xpneeded, &var::lastxpneeded, &var::xpneededbefore, &var::lastxpneededbefore,
                   &var::lastxp, &var::lasthp, &var::lastatk, &var::lastdef, &var::lastrof, &var::player_hp,
                   &var::player_atk, &var::player_def, &var::player_rof, &var::rank, &var::xp})
                 SetGlobal(*v, 77);
         },
         [&] {
             const std::pair<const nebula::Variable*, double> kWant[] = {
                 {&var::lastrank, 0},
                 {&var::xpneeded, 2000},
                 {&var::lastxpneeded, 2000},
                 {&var::xpneededbefore, 0},
                 {&var::lastxpneededbefore, 0},
                 {&var::lastxp, 0},
                 {&var::lasthp, 100},
                 {&var::lastatk, 3},
                 {&var::lastdef, 3},
                 {&var::lastrof, 3},
                 {&var::player_hp, 100},
                 {&var::player_atk, 3},
                 {&var::player_def, 3},
                 {&var::player_rof, 3},
                 {&var::rank, 0},
                 {&var::xp, 0},
             };
             for (const auto& [v, want] : kWant) EXPECT_EQ(G(*v), want) << v->Name();
             EXPECT_EQ(nebula::Get(ship, var::hp).Real(), 100);
         }},
        {"M clears the music scores only", 'M',
         [] {
             for (int i = 0; i <= 8; ++i) SetGlobal(var::highscore_music, i, 1000 + i);
             SetGlobal(var::highscore_endless, 5000);
             SetGlobal(var::highscore_wave, 6000);
         },
         [] {
             for (int i = 0; i <= 8; ++i) EXPECT_EQ(G(var::highscore_music, i), 0) << i;
             EXPECT_EQ(G(var::highscore_endless), 5000);
             EXPECT_EQ(G(var::highscore_wave), 6000);
         }},
        {"V does nothing in keyboard mode", 'V', [] { SetGlobal(var::gamepad_mode, 0.9); },
         [] { EXPECT_TRUE(g_Vibrations.empty()); }},
        {"V vibrates in gamepad mode", 'V',
         [] {
             SetGlobal(var::gamepad_mode, 1);
             SetGlobal(var::gamepad_id, 2);
         },
         [] {
             EXPECT_EQ(g_Vibrations, (std::vector<std::vector<double>>{{2, 90, 1, 1}}));
         }},
        // Without one, the write to every obj_boss_8 would be the fatal "no instance" error.
        {"W without a boss 8 does nothing", 'W', [] {},
         [] { EXPECT_EQ(nebulatest::Game::First(nebula::obj_boss_8), nullptr); }},
        {"a key of no action", 'Q', [] { SetGlobal(var::xp, 5); }, [] { EXPECT_EQ(G(var::xp), 5); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        c.before();
        Press(c.key);
        c.check();
    }
}

TEST_F(DeveloperScripts, WWritesTheFirstBossHitPointsLessAThousandIntoEveryBoss) {
    CInstance* first = Make(nebula::obj_boss_8, 5000);
    CInstance* second = Make(nebula::obj_boss_8, 3000);
    CInstance* other = Make(nebula::obj_boss_7, 3000);
    ASSERT_EQ(nebulatest::Game::First(nebula::obj_boss_8), first);
    Press('W');
    EXPECT_EQ(nebula::Get(first, var::hp).Real(), 4000);
    EXPECT_EQ(nebula::Get(second, var::hp).Real(), 4000);
    EXPECT_EQ(nebula::Get(other, var::hp).Real(), 3000);
    Press('W');
    EXPECT_EQ(nebula::Get(second, var::hp).Real(), 3000);
}

TEST_F(DeveloperScripts, XSavesTheScreenAsTheFirstFreeNumberedPng) {
    Press('X');
    Press('X');
    for (const char* name : {"0.png", "1.png"}) {
        SCOPED_TRACE(name);
        const std::string path = SavePath(name);
        ASSERT_TRUE(setuptest::Exists(path)) << nebulatest::Game::Log();
        const std::string check = CaptureOutput("pngcheck " + setuptest::Quote(path) + " 2>&1");
        EXPECT_EQ(check.rfind("OK: ", 0), 0u) << check;
    }
    EXPECT_FALSE(setuptest::Exists(SavePath("2.png")));
}

// The screenshot's other input: the pad's lower right shoulder (the right trigger) on the active pad.
TEST_F(DeveloperScripts, TheRightTriggerOfTheActivePadSavesTheScreenToo) {
    InputFake_SetPad(0, true);
    WindowFake_PushMessage(WM_DEVICECHANGE, 7, 0);  // the scan that finds it
    game_->Frames(2);
    SetGlobal(var::gamepad_id, 0);
    Run(fn::scr_cheats);
    EXPECT_FALSE(setuptest::Exists(SavePath("0.png")));
    InputPadState pulled;
    pulled.rightTrigger = 255;
    InputFake_SetPad(0, true, pulled);
    game_->Frames(1);
    Run(fn::scr_cheats);
    EXPECT_TRUE(setuptest::Exists(SavePath("0.png")));
    // Held, it is not pressed again.
    game_->Frames(1);
    Run(fn::scr_cheats);
    EXPECT_FALSE(setuptest::Exists(SavePath("1.png")));
}

// V through the real vibration script: the pad that start-up made active rumbles at full strength, and
// nothing does once the game is back in keyboard mode.
class DeveloperVibration : public DeveloperScripts {
  protected:
    void BeforeStart(nebulatest::Game& game) override {
        game.AtBoot([] { InputFake_SetPad(0, true); });
    }
};

TEST_F(DeveloperVibration, VRumblesTheActivePadOnlyInGamepadMode) {
    ASSERT_EQ(G(var::gamepad_mode), 1);
    ASSERT_EQ(G(var::gamepad_id), 0);
    // The motors' settings that the pad was sent, the strongest of them.
    const auto strongest = [] {
        uint16_t most = 0;
        for (const InputFakeRumble& r : InputFake_Rumbles()) {
            EXPECT_EQ(r.index, 0);
            most = std::max({most, r.left, r.right});
        }
        return most;
    };
    InputFake_Rumbles().clear();
    Press('V');
    EXPECT_EQ(strongest(), 65535);
    EXPECT_EQ(InputFake_Rumbles().back().left, 65535);
    EXPECT_EQ(InputFake_Rumbles().back().right, 65535);
    Run(fn::scr_gamepad_vibrate_stop, {0});
    game_->Frames(1);
    SetGlobal(var::gamepad_mode, 0);
    InputFake_Rumbles().clear();
    Press('V');
    EXPECT_EQ(strongest(), 0);
}

}  // namespace
