// The game booted for the ship tests (../NebulaTest.h), playing back an input recording that ship_model.py
// writes, and moved to a play room that ShipScene.h empties, with the skin taken as the main controller
// takes it. The gamepad's part of a case is the input layer's scripted pad, set before each step; pads are
// read by the engine's poll, which playback leaves to the test. Also the model's values (ship_model.py), by
// name, and small helpers to create and find instances.
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/IO/Gamepad_Class.h"
#include "Platform/Input/test/InputFake.h"
#include "ShipScene.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(object_index);

void qsl_Script_scr_basic_popup_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

namespace shiptest {

using nebula::Value;
using nebulatest::Game;

inline std::string ModelScript() { return support::SourceDir() + "/tests/game/player_and_modes/ship_model.py"; }

// ----------------------------------------------------------------- the model

// ship_model.py's values by name; empty when it could not run.
inline const std::map<std::string, std::vector<double>>& Model() {
    static std::map<std::string, std::vector<double>> values;
    if (!values.empty()) return values;
    const RunResult run = RunProgram(support::Python(), ModelScript());
    EXPECT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        std::vector<double>& v = values[name];
        while (words >> word) v.push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}
inline std::vector<double> Model(const std::string& name) {
    const auto& all = Model();
    const auto it = all.find(name);
    EXPECT_NE(it, all.end()) << name;
    return it == all.end() ? std::vector<double>{} : it->second;
}

// The recording of a case (its lead of kLead records first), in the test's temporary folder. That folder is
// every test program's: the process id in the name keeps programs that run at once (ctest -j) from writing
// over a recording another is still playing back.
inline std::string Recording(const std::string& name) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_ship_" + name + ".rec";
    const RunResult run = RunProgram(support::Python(), ModelScript() + " playback " + name + " " +
                                                            std::to_string(shipscene::kLead) + " " + path);
    EXPECT_EQ(run.code, 0) << run.out;
    return path;
}
inline std::string SceneRecording(int32_t frames) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_ship_scene.rec";
    const RunResult run = RunProgram(support::Python(), ModelScript() + " scene " + path + " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    return path;
}

// The pad tokens of each step of a case.
inline std::vector<std::vector<std::string>> Pads(const std::string& name) {
    const RunResult run = RunProgram(support::Python(), ModelScript() + " pads " + name);
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::vector<std::string>> steps;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) {
            if (w != "-") tokens.push_back(w);
        }
        steps.push_back(tokens);
    }
    return steps;
}

// The scripted pad 0 as the tokens say: sticks full over, the d-pad and gp_face1 (the fire binding).
inline InputPadState PadState(const std::vector<std::string>& tokens) {
    InputPadState s;
    auto has = [&](const char* t) { return std::find(tokens.begin(), tokens.end(), t) != tokens.end(); };
    s.thumbLX = static_cast<int16_t>(has("sl") ? -32768 : has("sr") ? 32767 : 0);
    s.thumbLY = static_cast<int16_t>(has("sd") ? -32768 : has("su") ? 32767 : 0);  // up is positive on the pad
    s.thumbRX = static_cast<int16_t>(has("rl") ? -32768 : has("rr") ? 32767 : 0);
    s.thumbRY = static_cast<int16_t>(has("rd") ? -32768 : has("ru") ? 32767 : 0);
    if (has("pu")) s.buttons |= 0x0001;
    if (has("pd")) s.buttons |= 0x0002;
    if (has("pl")) s.buttons |= 0x0004;
    if (has("pr")) s.buttons |= 0x0008;
    if (has("fire")) s.buttons |= 0x1000;
    return s;
}

// ----------------------------------------------------------------- the world

// Whether the instance is one of the six mode controllers.
inline bool IsModeController(CInstance* self) {
    const double object = nebula::Get(self, var::object_index).Real();
    for (const int32_t c : {nebula::obj_level_control, nebula::obj_hardcore_control, nebula::obj_endless_control,
                            nebula::obj_wave_control, nebula::obj_coop_control, nebula::obj_music_control}) {
        if (nebula::Equal(object, c)) return true;
    }
    return false;
}

class World {
  public:
    Game& game() { return game_; }

    // Boots playing back recording (none: no input), enters room and builds the scene's start there; false
    // when the game did not get there.
    // With pad, the scripted pad 0 is connected from the boot on (so that its arrival is behind the game
    // before the ship flies).
    ::testing::AssertionResult Start(const std::string& recording = "", double room = nebula::rm_endless_mode,
                                     bool pad = false) {
        if (pad) game_.AtBoot([] { InputFake_SetPad(0, true); });
        // The mode controllers stand by: no game is set up, no mode step runs and no mode name pops up, in the
        // room's own controller's first frame or in one a test makes (the ship plays alone in its emptied room).
        for (const char* script : {"scr_game_mode_init", "scr_game_mode_step", "scr_endless_mode_init",
                                   "scr_endless_mode"}) {
            game_.Replace(script, [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
        }
        game_.Replace("scr_basic_popup_create", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            if (!IsModeController(s)) qsl_Script_scr_basic_popup_create(s, o, r, n, a);
        });
        std::vector<std::string> line = {"quillrun"};
        if (!recording.empty()) line.insert(line.end(), {"-playback", recording});
        if (!game_.Start(line)) return ::testing::AssertionFailure() << Game::Log();
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        frames_ = game_.Frames(1);
        if (Game::Room() != room) return ::testing::AssertionFailure() << "not in room " << room;
        ship_ = shipscene::Build();
        if (ship_ < 0) return ::testing::AssertionFailure() << "no ship";
        return ::testing::AssertionSuccess();
    }
    int32_t Frames(int32_t n) {
        const int32_t ran = game_.Frames(n);
        frames_ += ran;
        return ran;
    }
    // The scripted pad 0, connected, as the next step reads it; gamepad mode on it, or the keyboard's.
    void Pad(const InputPadState& state, bool gamepadMode) {
        InputFake_SetPad(0, true, state);
        Gamepad_Poll();
        nebula::SetGlobal(var::gamepad_mode, gamepadMode ? 1 : 0);
        nebula::SetGlobal(var::gamepad_id, gamepadMode ? 0 : -1);
    }
    CInstance* ship() const { return nebula::FindInstance(ship_); }
    int32_t frames() const { return frames_; }

  private:
    Game game_;
    double ship_ = -1;
    int32_t frames_ = 0;
};

inline double Real(CInstance* i, const nebula::Variable& var) { return nebula::Get(i, var).Real(); }
// Whether the instance of that id is still in the room (not destroyed).
inline bool Alive(double id) {
    const CInstance* p = nebula::FindInstance(id);
    return p != nullptr && !p->marked;
}
inline size_t Count(int32_t object) { return Game::Instances(object).size(); }

}  // namespace shiptest
