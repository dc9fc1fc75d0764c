// obj_tutorial and obj_ending in the booted game's level room, with the level controller's own events and
// the stage scripts' stubs: the tutorial's texts by bindings and waves, its fade-in against
// tutorial_ending_model.py and its Draw's pictures (on the recording device, through CallLog.h); the
// ending's timeline of alarms, fireworks, text opacity and music calls against the same model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PickupWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// Runs the booted game frame by frame and reads back the two objects' variables, the globals and
// the recorded calls. The fixture enters the level room and keeps its controller, whose wave picks
// the tutorial's text; key and button bindings go into the controls map before the frame that
// reads them. Expected curves and step numbers come from a Python script whose output Model
// parses. The call recorder is one shared log, so a test starts it for the functions it wants and
// clears or stops it between rounds, and TearDown stops it at the end.
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(audio_play_sound);
NEBULA_FUNCTION(audio_is_playing);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(draw);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(keys_move);
NEBULA_VARIABLE(key_shoot);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(text_alpha);
NEBULA_VARIABLE(timer_limit);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(xx);
NEBULA_VARIABLE(zz);

namespace {

using nebula::GetGlobal;
using nebula::SetGlobal;
using nebulatest::Game;
using pickuptest::Real;
using pickuptest::World;

// Runs the script and reads each output line as a name followed by numbers, so "a 1 2" becomes a
// with {1, 2}; a name that comes again gets its numbers appended. A failed run is reported with
// its output but does not stop here, since ASSERT cannot be used in a function that returns a
// value.
std::map<std::string, std::vector<double>> Model() {
    const RunResult run = RunProgram(support::Python(),
                                     support::SourceDir() + "/tests/game/player_and_modes/tutorial_ending_model.py");
    EXPECT_EQ(run.code, 0) << run.out;
    std::map<std::string, std::vector<double>> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        for (std::string w; words >> w;) out[name].push_back(std::strtod(w.c_str(), nullptr));
    }
    return out;
}

// Writes into the map that the global controls holds, so the binding stays in force until a later
// Bind with the same key replaces it.
void Bind(const char* key, double value) {
    nebula::Call(nullptr, nullptr, fn::ds_map_replace, {GetGlobal(var::controls), key, value});
}

// The message's lines (split at CR LF).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    // cr + 2 steps over both characters of the separator. Two separators in a row leave an empty
    // line between them: "a\r\n\r\nb" becomes a, an empty string and b. The rest after the last
    // separator is added even when empty, so the result has at least one line.
    for (size_t cr; (cr = text.find("\r\n", at)) != std::string::npos; at = cr + 2) out.push_back(text.substr(at, cr - at));
    out.push_back(text.substr(at));
    return out;
}

class TutorialEnding : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests use controller_
        // without a null check of their own.
        ASSERT_TRUE(world_.Start());
        ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
        controller_ = Game::First(nebula::obj_level_control);
        ASSERT_NE(controller_, nullptr);
    }
    // Runs after a failed ASSERT too, so a recording cut short does not go on into the next test.
    void TearDown() override { calllog::Stop(); }
    // Made at 0, 0 because the place does not count: the picture test finds the text at 512, 384
    // all the same. A test that makes several in turn destroys each one itself.
    CInstance* Tutorial() {
        return nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_tutorial));
    }
    World world_;
    CInstance* controller_ = nullptr;
};

// ---------------------------------------------------------------- the tutorial

TEST_F(TutorialEnding, TheTutorialNamesTheBoundKeysInItsFirstMessage) {
    struct Case {
        const char* name;
        double left, right, up, down, shoot;
        const char* line4;
    };
    // The short wording needs all four cursor keys in their own places: 37 left, 39 right, 38 up,
    // 40 down. With left and right swapped, or only down moved to 83 (S), the keys are named one
    // by one in the order left, right, up, down.
    const Case cases[] = {
        {"cursor keys and Z", 37, 39, 38, 40, 90, "Use the arrow keys to move and Z to shoot."},
        {"W D S A", 87, 68, 83, 65, 32, "Use W, D, S, A to move and Space to shoot."},
        {"cursor keys in another order", 39, 37, 38, 40, 90, "Use Right, Left, Up, Down to move and Z to shoot."},
        {"one cursor key off", 37, 39, 38, 83, 88, "Use Left, Right, Up, S to move and X to shoot."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind("kb_left", c.left);
        Bind("kb_right", c.right);
        Bind("kb_up", c.up);
        Bind("kb_down", c.down);
        Bind("kb_shoot", c.shoot);
        nebula::Set(controller_, var::wave, 0);
        CInstance* t = Tutorial();
        // Creation leaves the number 0 in draw; the text is put together in the first frame, so
        // the lines are read only after it.
        EXPECT_EQ(Real(t, var::draw), 0);
        EXPECT_EQ(Real(t, var::alpha), 0);
        world_.Frames(1);
        const std::vector<std::string> lines = Lines(nebula::Get(t, var::draw).Text());
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[0], "Welcome to Nebula Raid!");
        EXPECT_EQ(lines[3], c.line4);
        EXPECT_EQ(lines[5], "You can change the controls in the settings screen.");
        EXPECT_EQ(lines[7], "You can also enable auto-fire in the settings screen.");
        EXPECT_EQ(lines[10], "Kill the invader to continue.");
        for (size_t i : {1u, 2u, 4u, 6u, 8u, 9u}) EXPECT_EQ(lines[i], "") << i;
        // Without this the earlier cases' objects would live on beside the next one.
        nebula::Call(t, t, fn::instance_destroy);
    }
}

TEST_F(TutorialEnding, TheTutorialsMessageFollowsTheWaveAndAnUnknownWaveKeepsTheLastOne) {
    CInstance* t = Tutorial();
    // One object goes through the rows, so their order matters: 5 sets the last text, and 7 and
    // -1, which have none of their own, must still show it.
    const std::vector<std::pair<double, std::string>> waves = {
        {1, "Well done!\r\n\r\n\r\nIn the lower left corner you can see your HP and XP.\r\n\r\nHits decrease your HP "
            "(green).\r\n\r\nKills increase your XP (orange).\r\n\r\n\r\nKill the invader to continue."},
        {2, "When the XP bar is full, you go up one rank.\r\n\r\nThis will make you stronger and increase your firing "
            "rate.\r\n\r\nCheck your current statistics through the main menu.\r\n\r\n\r\nKill the invader to continue."},
        {3, "Now pick up this powerup!\r\n\r\n\r\nKill the invaders to continue."},
        {4, "Kill the invader to finish the tutorial."},
        {5, "Congratulations!###You are ready."},
        {7, "Congratulations!###You are ready."},
        {-1, "Congratulations!###You are ready."},
    };
    for (const auto& [wave, text] : waves) {
        nebula::Set(controller_, var::wave, wave);
        world_.Frames(1);
        EXPECT_EQ(std::string(nebula::Get(t, var::draw).Text()), text) << "wave " << wave;
    }
    // Gamepad mode's first message leaves two gaps for the pictures.
    SetGlobal(var::gamepad_mode, 1);
    // The wave goes back from -1 to 0 on the same object, so the first message must be built anew
    // and not only when the object is made.
    nebula::Set(controller_, var::wave, 0);
    world_.Frames(1);
    EXPECT_EQ(Lines(nebula::Get(t, var::draw).Text())[3], "Use   to move and   to shoot.");
}

TEST_F(TutorialEnding, TheTutorialFadesInAsTheModelSaysPassing95InStep95AndWhole96) {
    // For a name that the script did not print, [] gives an empty list, which the size check
    // catches.
    const std::vector<double> model = Model()["tutorial.alpha"];
    ASSERT_EQ(model.size(), 100u);
    CInstance* t = Tutorial();
    for (int step = 1; step <= 100; ++step) {
        world_.Frames(1);
        // Compared exactly, so the model has to round as the game does down to the last bit. Step
        // n lies at index n - 1.
        ASSERT_EQ(Real(t, var::alpha), model[static_cast<size_t>(step - 1)]) << "step " << step;
        if (step == 94) EXPECT_LT(Real(t, var::alpha), 0.95);
        // Once the opacity is past 0.95, the next step takes it to exactly 1.
        if (step == 95) {
            EXPECT_GT(Real(t, var::alpha), 0.95);
            EXPECT_LT(Real(t, var::alpha), 1);
        }
        if (step == 96) EXPECT_EQ(Real(t, var::alpha), 1);
    }
    // The stage script's reset for a new wave: a fade from nothing again.
    nebula::Set(t, var::alpha, 0);
    world_.Frames(1);
    // Only alpha was set back, so the fade must depend on alpha alone: a hidden count of steps
    // would give a later value here.
    EXPECT_EQ(Real(t, var::alpha), model[0]);
}

TEST_F(TutorialEnding, InGamepadModeOnlyTheFirstMessageDrawsTheStickAndTheFireButtonOfTheTable) {
    struct Case {
        double gpMove, gpShoot, wave, gamepadMode;
        int pictures;  // draw_sprite calls: 0, 1 (stick alone) or 2
        double buttonSprite, buttonFrame, stickFrame;
    };
    // The stick's frame goes by gp_move, where 3 gives frame 0 as 0 does. The last two rows lose
    // both pictures, one by its wave and one by its mode.
    const Case cases[] = {
        {0, nebula::gp_shoulderr, 0, 1, 2, nebula::spr_gamepad_shoulder, 1, 0},
        {1, nebula::gp_face1, 0, 1, 2, nebula::spr_gamepad_face1, 0, 1},
        {3, nebula::gp_shoulderrb, 0, 1, 2, nebula::spr_gamepad_trigger, 1, 0},
        {0, nebula::gp_start, 0, 1, 2, nebula::spr_gamepad_start, 0, 0},
        {0, 32779, 0, 1, 1, -1, -1, 0},  // a button outside the ten: no picture of it
        {0, nebula::gp_face2, 1, 1, 0, -1, -1, 0},
        {0, nebula::gp_face2, 0, 0, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("gp_shoot " + std::to_string(c.gpShoot) + " wave " + std::to_string(c.wave));
        Bind("gp_move", c.gpMove);
        Bind("gp_shoot", c.gpShoot);
        SetGlobal(var::gamepad_mode, c.gamepadMode);
        nebula::Set(controller_, var::wave, c.wave);
        CInstance* t = Tutorial();
        // Started after the object is made and followed by one frame, so the counts below are
        // those of a single Draw.
        calllog::Start({"draw_sprite", "draw_text", "draw_set_alpha", "draw_set_font", "draw_set_halign"});
        world_.Frames(1);
        std::vector<calllog::Call> sprites = calllog::Of("draw_sprite");
        // An ASSERT, because sprites[0] and sprites[1] are read next. It also demands that nothing
        // else in the room calls draw_sprite in this frame.
        ASSERT_EQ(sprites.size(), static_cast<size_t>(c.pictures));
        if (c.pictures >= 1) {
            EXPECT_EQ(sprites[0].N(0), nebula::spr_gamepad_stick);
            EXPECT_EQ(sprites[0].N(1), c.stickFrame);
            EXPECT_EQ(sprites[0].N(2), 336);
            EXPECT_EQ(sprites[0].N(3), 332);
        }
        if (c.pictures == 2) {
            EXPECT_EQ(sprites[1].N(0), c.buttonSprite);
            EXPECT_EQ(sprites[1].N(1), c.buttonFrame);
            EXPECT_EQ(sprites[1].N(2), 564);
            EXPECT_EQ(sprites[1].N(3), 336);
        }
        // The text at the view's centre in fnt_normal, middle aligned, at the message's opacity, white.
        const std::vector<calllog::Text> texts = calllog::Texts();
        const calllog::Text* text = calllog::Find(texts, nebula::Get(t, var::draw).Text());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->x, 512);
        EXPECT_EQ(text->y, 384);
        EXPECT_EQ(text->halign, nebula::fa_center);
        EXPECT_EQ(text->colour, nebula::c_white);
        const std::vector<calllog::Call> fonts = calllog::Of("draw_set_font");
        // Anything else drawn in the frame may set a font too, so it is enough that fnt_normal is
        // among them.
        EXPECT_NE(std::find_if(fonts.begin(), fonts.end(), [](const calllog::Call& f) { return f.N(0) == nebula::fnt_normal; }),
                  fonts.end());
        const std::vector<calllog::Call> alphas = calllog::Of("draw_set_alpha");
        // One call sets the message's opacity and another sets it back. The last must be 1, or
        // whatever is drawn afterwards would be faded as well.
        ASSERT_GE(alphas.size(), 2u);
        EXPECT_EQ(alphas.back().N(0), 1) << "alpha back to 1";
        calllog::Stop();
        nebula::Call(t, t, fn::instance_destroy);
    }
}

// ---------------------------------------------------------------- the ending

TEST_F(TutorialEnding, TheEndingsTimelineOfMusicFireworksTextAndItsEndIsTheModels) {
    const auto model = Model();
    const std::vector<double> fireworks = model.at("ending.fireworks");
    const std::vector<double> textAlpha = model.at("ending.text_alpha");
    std::vector<double> gains = model.at("ending.gain");
    // The last number of ending.gain is the step of the first stop and not a step of the fade. It
    // is taken off so that gains holds fading steps alone.
    const double firstStop = gains.back();
    gains.pop_back();
    ASSERT_EQ(fireworks.size(), 24u);
    ASSERT_EQ(firstStop, 167);

    SetGlobal(var::music_vol, 0.8);
    // A real looping sound gives the ending something to fade. The gain calls carry this handle,
    // while the stop calls carry the sound's own index.
    const double music =
        nebula::CallValue(nullptr, nullptr, fn::audio_play_sound, {nebula::snd_music_level_mode_boss, 10, true}).Real();
    SetGlobal(var::music, music);
    calllog::Start({"audio_sound_gain", "audio_stop_sound", "instance_create"});
    const double id = nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_ending);
    CInstance* ending = nebula::FindInstance(id);
    std::vector<double> seenFireworks;
    double limit = Real(ending, var::timer_limit);
    const int32_t objects[] = {nebula::obj_particle, nebula::obj_particle_gray, nebula::obj_ending_effect};
    for (int32_t step = 1; step <= 774; ++step) {
        // Cleared before each frame, so the counts below belong to one step. The first pass also
        // drops the call that made the ending.
        calllog::g_Calls.clear();
        world_.Frames(1);
        SCOPED_TRACE("step " + std::to_string(step));
        if (step == 774) {
            // Looked up by id, because the pointer must not be read once the instance is gone; the
            // break skips the checks that would do so.
            EXPECT_EQ(nebula::FindInstance(id), nullptr) << "gone";
            break;
        }
        ASSERT_NE(nebula::FindInstance(id), nullptr);
        // The music: gain by the fade from step 120, then stopped and set back every step from 167.
        std::vector<calllog::Call> gain;
        // Gain calls on other sounds are left out.
        for (const calllog::Call& c : calllog::Of("audio_sound_gain"))
            if (c.N(0) == music) gain.push_back(c);
        const std::vector<calllog::Call> stops = calllog::Of("audio_stop_sound");
        if (step < 120) {
            EXPECT_TRUE(gain.empty());
            EXPECT_TRUE(stops.empty());
            EXPECT_EQ(Real(ending, var::start), 0);
            EXPECT_EQ(Real(ending, var::text_alpha), 0);
        } else if (step < firstStop) {
            ASSERT_EQ(gain.size(), 1u);
            EXPECT_NE(std::find(gains.begin(), gains.end(), step), gains.end());
            // The fade is a share of music_vol: 0.8 * 0.9375 = 0.75.
            if (step == 120) EXPECT_DOUBLE_EQ(gain[0].N(1), 0.8 * 0.9375);
            EXPECT_EQ(gain[0].N(2), 0);
            EXPECT_TRUE(stops.empty());
        } else {
            ASSERT_EQ(stops.size(), 2u);
            EXPECT_EQ(stops[0].N(0), nebula::snd_music_level_mode_boss);
            EXPECT_EQ(stops[1].N(0), nebula::snd_music_hardcore_mode_boss);
            ASSERT_EQ(gain.size(), 1u);
            // The gain returns to music_vol, so the faded value is not left behind after the stop.
            EXPECT_EQ(gain[0].N(1), 0.8);
            if (step == firstStop + 1) {
                EXPECT_FALSE(nebula::CallValue(nullptr, nullptr, fn::audio_is_playing, {music}).IsTrue());
            }
        }
        // A firework: the limit three lower, 24 of each of the three objects made at one point.
        const double nowLimit = Real(ending, var::timer_limit);
        // A changed limit is how a firework is noticed; 24 of them lower it by 72 in all.
        if (nowLimit != limit) {
            EXPECT_EQ(nowLimit, limit - 3);
            limit = nowLimit;
            seenFireworks.push_back(step);
            const double xx = Real(ending, var::xx), zz = Real(ending, var::zz);
            EXPECT_TRUE(xx >= 0 && xx < 1024 && zz >= 0 && zz < 768) << xx << ", " << zz;
            for (const int32_t o : objects) {
                int made = 0;
                // The recorded arguments are x, y and object. The point is compared exactly, since
                // it must be the very xx and zz that the ending keeps.
                for (const calllog::Call& c : calllog::Of("instance_create"))
                    made += c.N(2) == o && c.N(0) == xx && c.N(1) == zz ? 1 : 0;
                EXPECT_EQ(made, 24) << "object " << o;
            }
        }
        if (step == 673) EXPECT_EQ(Real(ending, var::text_alpha), textAlpha[0]);
        if (step == 773) EXPECT_EQ(Real(ending, var::text_alpha), textAlpha[1]);
    }
    // The whole list is compared, so a missing, extra or shifted firework fails even if its own
    // checks passed.
    EXPECT_EQ(seenFireworks, fireworks);
}

}  // namespace
