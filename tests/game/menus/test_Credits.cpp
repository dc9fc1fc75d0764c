// The credits in the booted game: the text's layout (checked by credits_text.py), the year of its notice
// under a clock override, the scroll and the end of the screen, and the credits track's fade step by step
// against credits_model.py, through the gains the screen sets and the audio layer's log of its source.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/Audio/test/AudioFake.h"
#include "ScreenRecorder.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_FUNCTION(scr_music_play);
NEBULA_FUNCTION(audio_is_playing);
NEBULA_FUNCTION(audio_sound_pitch);
NEBULA_VARIABLE(scroll);
NEBULA_VARIABLE(volume);
NEBULA_VARIABLE(limit);
NEBULA_VARIABLE(credit_text);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(selected);

namespace {

using nebula::Get;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebulatest::Game;

// current_year as the test sets it, in front of the engine's getter.
int g_Year = 0;
bool FixedYear(CInstance*, int32_t, RValue* out) {
    out->kind = KIND_REAL;
    out->val = g_Year;
    return true;
}

class Credits : public screenrec::ScreenTest {
  protected:
    CInstance* Screen() { return Game::First(nebula::obj_credits); }
    double Real(const nebula::Variable& v) { return Get(Screen(), v).Real(); }
};

TEST_F(Credits, TheTextHasItsSeventyLinesAndTheYearOfTheNotice) {
    const int32_t slot = Variable_BuiltIn_Find("current_year");
    ASSERT_GE(slot, 0);
    const BuiltinGetter engine = g_BuiltinVariables[slot].getter;
    const struct {
        int year;
        const char* text;
    } cases[] = {{2014, "2015"}, {2015, "2015"}, {2016, "2015-2016"}, {2031, "2015-2031"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        g_Year = c.year;
        g_BuiltinVariables[slot].getter = FixedYear;
        Enter(nebula::rm_credits);
        g_BuiltinVariables[slot].getter = engine;
        ASSERT_NE(Screen(), nullptr);
        const std::string text = Get(Screen(), var::credit_text).Text();
        const std::string path = game_.folder() + "/credits.txt";
        std::ofstream(path, std::ios::binary) << text;
        const RunResult r = RunProgram(
            support::Python(), support::SourceDir() + "/tests/game/menus/credits_text.py '" + path + "' " + c.text);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out, "ok\n");
        std::remove(path.c_str());
        Enter(nebula::rm_menu);
    }
}

TEST_F(Credits, ItStartsBelowTheRoomAndScrollsHalfAPixelAStepWhateverTheInput) {
    Enter(nebula::rm_credits);
    EXPECT_EQ(Real(var::scroll), 800);
    EXPECT_EQ(Real(var::limit), 1344);
    EXPECT_EQ(Real(var::volume), 1);
    EXPECT_NEAR(Real(var::image_speed), 0.3, 1e-6);  // kept in single precision
    int32_t steps = 0;
    for (const int32_t key : {kZ, kUp, kDown, kLeft, kRight}) {
        SCOPED_TRACE(key);
        Tap({key});
        steps += 4;
        EXPECT_EQ(Game::Room(), nebula::rm_credits);
        EXPECT_EQ(Real(var::scroll), 800 - 0.5 * steps);
    }
    EXPECT_TRUE(screenrec::g_Sounds.empty());
    // The drawing: the logo at scroll + 48, the text from scroll + 84, the closing line at scroll + 1280.
    const double scroll = Real(var::scroll);
    ASSERT_EQ(screenrec::g_Sprites.size(), 1u);
    EXPECT_EQ(screenrec::g_Sprites[0].sprite, nebula::spr_logo_game);
    EXPECT_EQ(screenrec::g_Sprites[0].x, 512);
    EXPECT_EQ(screenrec::g_Sprites[0].y, scroll + 48);
    const screenrec::Text* block = screenrec::Drawn(Get(Screen(), var::credit_text).Text());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->y, scroll + 84);
    EXPECT_EQ(block->colour, nebula::c_white);
    const screenrec::Text* thanks = screenrec::Drawn("Thanks for playing!");
    ASSERT_NE(thanks, nullptr);
    EXPECT_EQ(thanks->y, scroll + 1280);
    EXPECT_EQ(thanks->scale, 2);
}

TEST_F(Credits, BackLeavesAtOnceAndTheMenuFadesInFromTransparent) {
    Enter(nebula::rm_credits);
    Frames(10);
    SetGlobal(var::main_alpha, 1);
    player_.Apply(menutest::Input{{kEscape}, 0, 0, 0}, 0);
    game_.Frames(1);  // the step that reads back asks for the menu; the room ends with the frame
    ASSERT_EQ(Game::Room(), nebula::rm_menu);
    // The main menu's first step has eased it a thirty-second of the way from 0.
    EXPECT_LT(GetGlobal(var::main_alpha).Real(), 0.05);
}

// Entered from the main menu the credits track is not playing: the screen sets no gain, and the menu's
// music plays on.
TEST_F(Credits, FromTheMainMenuNoGainIsSet) {
    SetGlobal(var::main_alpha, 1);
    SetGlobal(var::selected, 5);
    Enter(nebula::rm_menu);
    if (!nebula::CallValue(nullptr, nullptr, fn::audio_is_playing, {nebula::snd_music_menu}).IsTrue())
        GTEST_SKIP() << "no music files beside this build's test programs";
    Tap({kZ});
    ASSERT_EQ(Game::Room(), nebula::rm_credits);
    screenrec::g_Gains.clear();
    for (int i = 0; i < 300; ++i) {
        game_.Frames(1);
        ASSERT_TRUE(screenrec::g_Gains.empty()) << i;
    }
    EXPECT_TRUE(nebula::CallValue(nullptr, nullptr, fn::audio_is_playing, {nebula::snd_music_menu}).IsTrue());
    EXPECT_FALSE(nebula::CallValue(nullptr, nullptr, fn::audio_is_playing, {nebula::snd_music_credits}).IsTrue());
}

// After the ending: the credits track plays, and the screen fades it over its last 384 steps.
TEST_F(Credits, TheTrackFadesAtTheEndAsTheModel) {
    const RunResult model = RunProgram(support::Python(), support::SourceDir() + "/tests/game/menus/credits_model.py");
    ASSERT_EQ(model.code, 0) << model.out;
    int menuStep = 0, fadeStep = 0, negativeSteps = 0;
    double lastFactor = 0;
    ASSERT_EQ(std::sscanf(model.out.c_str(), "%d %d %d %lf", &menuStep, &fadeStep, &negativeSteps, &lastFactor), 4);
    ASSERT_EQ(menuStep, 4289);
    ASSERT_EQ(fadeStep, 3905);
    ASSERT_EQ(negativeSteps, 51);
    ASSERT_NEAR(lastFactor, 0.997, 1e-12);

    const double musicVol = 0.8;
    SetGlobal(var::music_vol, musicVol);
    // As the ending does it: the track started, then the room entered. The placeholder track lasts six
    // seconds; played at a twentieth of its pitch it outlasts the screen.
    AudioFake_ClearPlays();
    nebula::Call(nullptr, nullptr, fn::scr_music_play, {0});
    const double voice = GetGlobal(var::music).Real();
    nebula::Call(nullptr, nullptr, fn::audio_sound_pitch, {voice, 0.05});
    if (voice < 0) GTEST_SKIP() << "no music files beside this build's test programs";
    // The stream's first buffers come from its decoding thread: wait for the source to start.
    for (int i = 0; i < 600 && AudioFake_Plays().empty(); ++i) game_.Frames(1);
    const std::vector<AudioFakePlay> plays = AudioFake_Plays();
    ASSERT_EQ(plays.size(), 1u);
    Enter(nebula::rm_credits);
    const uint32_t source = plays[0].source;
    CInstance* screen = Screen();
    ASSERT_NE(screen, nullptr);

    int firstFade = 0, negative = 0;
    float heard = AudioFake_Source(source).gain;
    for (int step = 1; step <= menuStep; ++step) {
        SCOPED_TRACE(step);
        screenrec::g_Gains.clear();
        ASSERT_EQ(game_.Frames(1), 1);
        ASSERT_EQ(Game::Room(), step < menuStep ? nebula::rm_credits : nebula::rm_menu);
        // One gain a step, applied at once, on the track's voice (in the last, the menu's music follows).
        if (step < menuStep) {
            ASSERT_EQ(screenrec::g_Gains.size(), 1u);
        }
        ASSERT_GE(screenrec::g_Gains.size(), 1u);
        const screenrec::Gain g = screenrec::g_Gains[0];
        EXPECT_EQ(g.voice, voice);
        EXPECT_EQ(g.milliseconds, 0);
        if (step == menuStep) {
            EXPECT_NEAR(g.gain, musicVol * 0.997, 1e-12);
            break;
        }
        const double volume = Get(screen, var::volume).Real();
        EXPECT_NEAR(g.gain, musicVol * volume, 1e-12);
        if (firstFade == 0 && volume < 1) firstFade = step;
        // A negative gain leaves the source as it was; any other is what it plays at.
        const float now = AudioFake_Source(source).gain;
        if (volume < 0) {
            ++negative;
            EXPECT_EQ(now, heard);
        } else {
            EXPECT_NEAR(now, musicVol * volume, 1e-6);
        }
        heard = now;
    }
    EXPECT_EQ(firstFade, fadeStep);
    EXPECT_EQ(negative, negativeSteps);
}

}  // namespace
