// The pause menu in the booted game's play rooms, opened by scr_pause in the room's mode controller (as the
// controller's Step will call it) and driven by keys and pad states step by step: one menu at most, the
// frozen play, the music's gain and pitch in the audio layer's trace (the pitch against a Python model,
// pause_pitch_model.py), the view's angle, the exit question, the rooms Exit leads to with the rank back at
// its checkpoint, the bindings Resume refreshes, and the settings menu stacked on it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SettingsTest.h"

NEBULA_FUNCTION(scr_pause);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(lose);
NEBULA_VARIABLE(kb_pause);
NEBULA_VARIABLE(gp_pause);
NEBULA_VARIABLE(kb_shoot);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(pitch);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(warning_select);
NEBULA_VARIABLE(warning_alpha);
NEBULA_VARIABLE(original_angle);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(lastrank);
NEBULA_VARIABLE(lastxp);
NEBULA_VARIABLE(lasthp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(lastxpneeded);

namespace {

using menutest::Input;
using menutest::kDown;
using menutest::kEscape;
using menutest::kLeft;
using menutest::kRight;
using menutest::kUp;
using menutest::kZ;
using menutest::Text;
using menutest::TextRecorder;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }

// The gains a trace gives the music's source, against want (printed in single precision with six digits).
void ExpectGains(const std::string& trace, const std::vector<double>& want) {
    const std::vector<double> got = menutest::Traced(trace, "GAIN");
    ASSERT_EQ(got.size(), want.size()) << trace;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

class Pause : public menutest::SettingsTest {
  protected:
    // The level room without its stage: what moves there is the test's own.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Boot(false, nebulatest::Store::kAbsent, [](nebulatest::Game& game) {
            game.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
        }));
    }
    // scr_pause in the controller of the current room.
    void CallPause() {
        CInstance* c = Controller();
        ASSERT_NE(c, nullptr);
        nebula::Call(c, c, fn::scr_pause);
    }
    // An instance of an object without events (so nothing but its motion runs) at (100, 100), moving.
    CInstance* Mover() {
        CInstance* m = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 100, 100, nebula::obj_tutorial));
        if (m != nullptr) {
            Set(m, var::hspeed, 2);
            Set(m, var::vspeed, 1);
        }
        return m;
    }
    // The menu's exit question opened: "Exit" then confirm.
    void Ask(CInstance* pause) {
        Set(pause, var::selected, 2);
        Tap({kZ});
        ASSERT_EQ(Real(pause, var::warning), 1);
    }
};

TEST_F(Pause, ScrPauseOpensOneMenuAtMostAndNoneOnceTheGameIsDecided) {
    const struct {
        const char* name;
        double win, lose;
        bool ending;
        size_t menus;
    } cases[] = {
        {"twice in one step", 0, 0, false, 1},
        {"won", 1, 0, false, 0},
        {"lost", 0, 1, false, 0},
        {"won at 0.5 (not true)", 0.5, 0, false, 1},
        {"the ending running", 0, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(nebula::rm_level_mode);
        CInstance* controller = Controller();
        ASSERT_NE(controller, nullptr);
        Set(controller, var::win, c.win);
        Set(controller, var::lose, c.lose);
        if (c.ending) nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_ending);
        nebula::Call(controller, controller, fn::scr_pause);
        nebula::Call(controller, controller, fn::scr_pause);
        EXPECT_EQ(Game::Instances(nebula::obj_pause).size(), c.menus);
        Frames(2);
        EXPECT_EQ(Game::Instances(nebula::obj_pause).size(), c.menus);
        // The one menu freezes the controller; it is the only one.
        EXPECT_EQ(Game::First(nebula::obj_level_control) == nullptr, c.menus == 1);
    }
}

TEST_F(Pause, ThePlayStandsStillUnderTheMenuAndCarriesOnAfterResume) {
    Enter(nebula::rm_level_mode);
    CInstance* mover = Mover();
    ASSERT_NE(mover, nullptr);
    Frames(1);
    ASSERT_EQ(mover->x, 102);
    ASSERT_EQ(mover->y, 101);
    const size_t stars = Game::Instances(nebula::obj_background_particle).size();
    ASSERT_GT(stars, 0u);
    CallPause();
    for (int n = 0; n < 300; ++n) {
        game_->Frames(1);
        ASSERT_EQ(mover->x, 102) << n;
        ASSERT_EQ(mover->y, 101) << n;
    }
    EXPECT_EQ(Game::First(nebula::obj_tutorial), nullptr);
    EXPECT_EQ(Game::First(nebula::obj_level_control), nullptr);
    // The stars, the main controller and the lighting controller keep running (the panel applet removed
    // itself at creation: no panel bridge beside the program).
    EXPECT_EQ(Game::Instances(nebula::obj_background_particle).size(), stars);
    EXPECT_NE(Game::First(nebula::obj_main_control), nullptr);
    EXPECT_NE(Game::First(nebula::obj_alienfx), nullptr);
    // "Resume": the menu goes, and the play moves on from where it stood.
    CInstance* pause = Game::First(nebula::obj_pause);
    ASSERT_NE(pause, nullptr);
    Tap({kZ});
    EXPECT_TRUE(Game::Instances(nebula::obj_pause).empty());
    EXPECT_EQ(Game::First(nebula::obj_tutorial), mover);
    EXPECT_NE(Game::First(nebula::obj_level_control), nullptr);
    EXPECT_GT(mover->x, 102);
    const double x = mover->x;
    Frames(1);
    EXPECT_EQ(mover->x, x + 2);
}

// The model's pitch per step: (double, single).
std::vector<std::pair<double, double>> PitchModel(double start, int steps) {
    const RunResult r =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/menus/pause_pitch_model.py " +
                                          std::to_string(start) + " " + std::to_string(steps));
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(r.out);
    for (double d, f; lines >> d >> f;) out.emplace_back(d, f);
    return out;
}

TEST_F(Pause, TheMusicDropsToAQuarterItsPitchEasesBackAndResumeRestoresTheGain) {
    Enter(nebula::rm_menu);  // the menu music starts
    Enter(nebula::rm_level_mode);
    SetGlobal(var::music_vol, 0.8);
    Frames(1);
    SetGlobal(var::pitch, 0.375);  // as 0.375 prints for the model: exact (after the controller's step)
    AudioFake_SetTrace(true);
    CallPause();
    const std::string opened = menutest::StopTrace();
    ExpectGains(opened, {0.2});
    // The pitch, step by step, as the model has it; the gain stays at a quarter meanwhile.
    const std::vector<std::pair<double, double>> model = PitchModel(0.375, 40);
    ASSERT_EQ(model.size(), 40u);
    AudioFake_SetTrace(true);
    for (int n = 0; n < 40; ++n) {
        game_->Frames(1);
        ASSERT_EQ(GetGlobal(var::pitch).Real(), model[static_cast<size_t>(n)].first) << n;
    }
    const std::string paused = menutest::StopTrace();
    const std::vector<double> pitches = menutest::Traced(paused, "PITCH");
    ASSERT_EQ(pitches.size(), 40u) << paused;
    for (size_t n = 0; n < 40; ++n) EXPECT_NEAR(pitches[n], model[n].second, 1e-6) << n;
    for (const double g : menutest::Traced(paused, "GAIN")) EXPECT_NEAR(g, 0.2, 1e-6);
    // "Resume": the full gain in the step of the confirm.
    AudioFake_SetTrace(true);
    player_->Apply(Input{{kZ}, 0, 0, 0});
    const std::vector<double> resumed = menutest::Traced(menutest::StopTrace(), "GAIN");
    ASSERT_FALSE(resumed.empty());
    EXPECT_NEAR(resumed.back(), 0.8, 1e-6);
    EXPECT_NEAR(resumed.front(), 0.2, 1e-6);
    EXPECT_TRUE(Game::Instances(nebula::obj_pause).empty());
}

TEST_F(Pause, TheViewStandsStraightWhileTheMenuIsOpenAndItsAngleComesBackAtDestroy) {
    Enter(nebula::rm_level_mode);
    nebula::Set(nullptr, var::view_angle, 0, 7.5);
    CallPause();
    CInstance* pause = Game::First(nebula::obj_pause);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(Real(pause, var::original_angle), 7.5);
    Frames(10);
    EXPECT_EQ(Get(nullptr, var::view_angle, 0).Real(), 0);
    Tap({kZ});
    ASSERT_TRUE(Game::Instances(nebula::obj_pause).empty());
    // Back at the Destroy, then eased by an eighth in each of the controller's two steps since (the ship
    // still, so the wobble and its easing back alike).
    EXPECT_NEAR(Get(nullptr, var::view_angle, 0).Real(), 7.5 * 0.875 * 0.875, 1e-5);
}

TEST_F(Pause, TheQuestionOpensOnNoLeftAndRightToggleAndBackOnlyMovesToExit) {
    Enter(nebula::rm_level_mode);
    CallPause();
    CInstance* pause = Game::First(nebula::obj_pause);
    ASSERT_NE(pause, nullptr);
    // The cursor wraps: up from "Resume" is "Exit", down from "Exit" is "Resume"; back moves to "Exit".
    Tap({kUp});
    EXPECT_EQ(Real(pause, var::selected), 2);
    Tap({kDown});
    EXPECT_EQ(Real(pause, var::selected), 0);
    Tap({kEscape});
    EXPECT_EQ(Real(pause, var::selected), 2);
    EXPECT_EQ(Real(pause, var::warning), 0);
    Tap({kZ});
    ASSERT_EQ(Real(pause, var::warning), 1);
    const struct {
        const char* name;
        int32_t key;
        double answer;
    } steps[] = {
        {"opens on No", 0, 1}, {"up", kUp, 1},     {"down", kDown, 1},   {"left", kLeft, -1},
        {"left again", kLeft, 1}, {"right", kRight, -1}, {"right again", kRight, 1}, {"back", kEscape, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.key != 0) Tap({s.key});
        EXPECT_EQ(Real(pause, var::warning_select), s.answer);
        EXPECT_EQ(Real(pause, var::warning), 1);
        EXPECT_EQ(Real(pause, var::selected), 2);
        EXPECT_EQ(Game::Room(), nebula::rm_level_mode);
    }
    // "No" closes it; opened again it asks with "No" once more.
    Tap({kZ});
    EXPECT_EQ(Real(pause, var::warning), 0);
    Tap({kLeft});
    Tap({kZ});
    EXPECT_EQ(Real(pause, var::warning), 1);
    EXPECT_EQ(Real(pause, var::warning_select), 1);
    EXPECT_EQ(Game::First(nebula::obj_pause), pause);
}

TEST_F(Pause, TheMenuDrawsItsTextsInPlaceWithTheQuestionOfTheMode) {
    const struct {
        int32_t room;
        const char* tail;
    } cases[] = {
        {nebula::rm_level_mode, "the current level?##Any unsaved progress will be lost."},
        {nebula::rm_hardcore_mode, "the current level?##Any unsaved progress will be lost."},
        {nebula::rm_endless_mode, "Endless Mode?##Your score will not be submitted to the leaderboards."},
        {nebula::rm_wave_mode, "Wave Mode?##Your score will not be submitted to the leaderboards."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        CInstance* pause = Paused(c.room);
        ASSERT_NE(pause, nullptr);
        Frames(1);
        const Text* paused = TextRecorder::Drawn("Paused");
        ASSERT_NE(paused, nullptr);
        EXPECT_EQ(paused->x, 512);
        EXPECT_EQ(paused->y, 288);
        EXPECT_EQ(paused->scale, 2.5);
        EXPECT_EQ(TextsAt({368, 432, 496}), (std::vector<std::string>{"Resume", "Settings", "Exit"}));
        const Text* question = TextRecorder::Drawn(std::string("Are you sure you want to exit ") + c.tail);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->y, 592);
        EXPECT_EQ(question->alpha, 0);
        const Text* yes = TextRecorder::Drawn("Yes");
        const Text* no = TextRecorder::Drawn("No");
        ASSERT_NE(yes, nullptr);
        ASSERT_NE(no, nullptr);
        EXPECT_EQ(yes->x, 384);
        EXPECT_EQ(yes->y, 656);
        EXPECT_EQ(no->x, 640);
        EXPECT_EQ(no->y, 656);
        // "Resume" grows toward 3 a quarter of the way a step.
        Frames(60);
        EXPECT_NEAR(TextRecorder::Drawn("Resume")->scale, 3, 1e-6);
        // With the question open, it shows: at full opacity once eased.
        ASSERT_NO_FATAL_FAILURE(Ask(pause));
        Frames(60);
        question = TextRecorder::Drawn(std::string("Are you sure you want to exit ") + c.tail);
        ASSERT_NE(question, nullptr);
        EXPECT_NEAR(question->alpha, 1, 1.0 / 255 + 1e-6);
        EXPECT_NEAR(TextRecorder::Drawn("No")->scale, 2, 1e-6);
    }
}

TEST_F(Pause, ExitLeadsToTheSelectionOfTheModeWithTheRankBackAtItsCheckpoint) {
    const struct {
        const char* name;
        int32_t from;
        double completed10;
        int32_t to;
    } cases[] = {
        {"endless", nebula::rm_endless_mode, 0, nebula::rm_mode_select},
        {"wave", nebula::rm_wave_mode, 0, nebula::rm_mode_select},
        {"level", nebula::rm_level_mode, 0, nebula::rm_level_select},
        {"hardcore, level 10 done", nebula::rm_hardcore_mode, 1, nebula::rm_hardcore_select},
        {"hardcore, level 10 not done", nebula::rm_hardcore_mode, 0, nebula::rm_mode_select},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobal(var::hardcore_completed, 10, c.completed10);
        SetGlobal(var::rank, 9);
        SetGlobal(var::xp, 12345);
        SetGlobal(var::player_hp, 180);
        SetGlobal(var::lastrank, 7);
        SetGlobal(var::lastxp, 10000);
        SetGlobal(var::lasthp, 160);
        SetGlobal(var::xpneeded, 20000);  // no rank earned on the way: the main controller would raise it
        SetGlobal(var::lastxpneeded, 20000);
        CInstance* pause = Paused(c.from);
        ASSERT_NE(pause, nullptr);
        ASSERT_NO_FATAL_FAILURE(Ask(pause));
        Tap({kLeft});
        Tap({kZ});
        EXPECT_EQ(Game::Room(), c.to);
        EXPECT_TRUE(Game::Instances(nebula::obj_pause).empty());
        EXPECT_EQ(GetGlobal(var::rank).Real(), 7);
        EXPECT_EQ(GetGlobal(var::xp).Real(), 10000);
        EXPECT_EQ(GetGlobal(var::player_hp).Real(), 160);
        EXPECT_EQ(GetGlobal(var::xpneeded).Real(), 20000);
    }
}

TEST_F(Pause, ResumeRefreshesTheBindingsAndThePadsStartResumesEvenWhileAskingWithoutThem) {
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    const struct {
        const char* name;
        bool start, asking;
        bool refreshed;
    } cases[] = {
        {"Resume", false, false, true},
        {"Start", true, false, false},
        {"Start while asking", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(nebula::rm_level_mode);
        CInstance* controller = Controller();
        ASSERT_NE(controller, nullptr);
        Set(controller, var::kb_pause, -1);
        Set(controller, var::gp_pause, -1);
        CInstance* ship = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player));
        ASSERT_NE(ship, nullptr);
        const double shoot = Real(ship, var::kb_shoot);
        nebula::Call(controller, controller, fn::scr_pause);
        CInstance* pause = Game::First(nebula::obj_pause);
        ASSERT_NE(pause, nullptr);
        // The settings changed the bindings meanwhile.
        const nebula::Value map = GetGlobal(var::controls);
        nebula::Call(nullptr, nullptr, fn::ds_map_replace, {map, "kb_shoot", 88});
        nebula::Call(nullptr, nullptr, fn::ds_map_replace, {map, "kb_pause", 80});
        if (c.asking) ASSERT_NO_FATAL_FAILURE(Ask(pause));
        if (c.start) {
            Tap(Input{{}, menutest::kStart, 0, 0});
        } else {
            Set(pause, var::selected, 0);
            Tap({kZ});
        }
        EXPECT_TRUE(Game::Instances(nebula::obj_pause).empty());
        EXPECT_EQ(Game::First(nebula::obj_level_control), controller);
        EXPECT_EQ(Game::Room(), nebula::rm_level_mode);
        EXPECT_EQ(Real(ship, var::kb_shoot), c.refreshed ? 88 : shoot);
        EXPECT_EQ(Real(controller, var::kb_pause), c.refreshed ? 80 : -1);
        EXPECT_EQ(Real(controller, var::gp_pause), c.refreshed ? nebula::gp_start : -1);
        nebula::Call(nullptr, nullptr, fn::ds_map_replace, {map, "kb_shoot", shoot});
        nebula::Call(nullptr, nullptr, fn::ds_map_replace, {map, "kb_pause", nebula::vk_escape});
    }
}

TEST_F(Pause, SettingsAndBackReturnToThePauseMenuWhereItWas) {
    Enter(nebula::rm_level_mode);
    CallPause();
    CInstance* pause = Game::First(nebula::obj_pause);
    ASSERT_NE(pause, nullptr);
    Tap({kDown});
    Frames(30);
    ASSERT_NEAR(Get(pause, var::size, 1).Real(), 3, 1e-3);
    Tap({kZ});
    CInstance* settings = Game::First(nebula::obj_settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(Game::First(nebula::obj_pause), nullptr);
    EXPECT_EQ(Get(pause, var::size, 1).Real(), 1);  // set to 1 after this step's easing
    Frames(10);
    EXPECT_EQ(TextRecorder::Drawn("Paused"), nullptr);
    ASSERT_NE(TextRecorder::Drawn("Settings"), nullptr);
    EXPECT_EQ(TextRecorder::Drawn("Settings")->y, 128);
    Tap({kEscape});
    EXPECT_EQ(Game::First(nebula::obj_settings), nullptr);
    EXPECT_EQ(Game::First(nebula::obj_pause), pause);
    EXPECT_EQ(Real(pause, var::selected), 1);
    EXPECT_EQ(Real(pause, var::warning), 0);
    EXPECT_EQ(Get(pause, var::size, 1).Real(), 1.875);  // growing again from 1 toward 3: two steps since the return
    EXPECT_EQ(Game::First(nebula::obj_level_control), nullptr);  // the play still frozen
    ASSERT_NE(TextRecorder::Drawn("Paused"), nullptr);
}

}  // namespace
