// The booted game for the settings and pause tests: a boot per test (with or without a pad in slot 0 from
// the start, the store absent or present), the screens entered as the player reaches them (rm_settings from
// the main menu, or a play room paused through its controller and the pause menu's "Settings"), taps of keys
// and pad buttons, the texts drawn (TextRecorder.h), the save file as save_text.py decodes it, and the audio
// layer's call trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "MenuInput.h"
#include "Platform/Audio/test/AudioFake.h"
#include "TextRecorder.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace menutest {

// The references this header uses (the test files declare their own through NEBULA_VARIABLE).
namespace ref {
static nebula::Variable gamepad_mode{"gamepad_mode"};
static nebula::Variable selected{"selected"};
static nebula::Function room_goto{"room_goto"};
static nebula::Function scr_pause{"scr_pause"};
}  // namespace ref

constexpr int32_t kZ = 90, kEscape = nebula::vk_escape;
constexpr int32_t kUp = nebula::vk_up, kDown = nebula::vk_down, kLeft = nebula::vk_left, kRight = nebula::vk_right;
constexpr uint16_t kStart = 0x0010;  // XInput's Start bit

// The 20 settings and bindings keys of the save file (what scr_data_save(true) writes).
inline const std::vector<std::string>& SettingsKeys() {
    static const std::vector<std::string> keys = {
        "music_vol", "sound_vol",  "full",      "screenshake", "wobble",   "vsync",    "autofire",
        "vibration", "alienfx",    "control_type", "key_left", "key_right", "key_up",  "key_down",
        "key_shoot", "key_pause",  "gp_move",   "gp_shoot",    "gp_pause", "mouse_shoot"};
    return keys;
}

// The reals of the save file, key -> value, as save_text.py decodes them ("<error>" for a line it refuses).
inline std::map<std::string, double> SavedReals() {
    const RunResult r = RunProgram(support::Python(), support::SourceDir() + "/tests/game/setup/save_text.py decode '" +
                                                          nebulatest::Game::SaveArea() + "nebularaid.dat'");
    std::map<std::string, double> out;
    if (r.code != 0) {
        ADD_FAILURE() << "save_text.py decode: " << r.out;
        out["<error>"] = r.code;
        return out;
    }
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        out[line.substr(0, a)] = std::strtod(line.c_str() + b + 1, nullptr);
    }
    return out;
}

// The audio layer's call trace since it was switched on, which switching it off clears; it is off after.
inline std::string StopTrace() {
    std::string trace = AudioFake_Trace();
    AudioFake_SetTrace(false);
    return trace;
}
// The values of a trace's lines "Sourcef <source> <param> <value>" for param (GAIN, PITCH).
inline std::vector<double> Traced(const std::string& trace, const std::string& param) {
    std::vector<double> out;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string call, name;
        unsigned source = 0;
        double v = 0;
        if (words >> call >> source >> name >> v && call == "Sourcef" && name == param) out.push_back(v);
    }
    return out;
}

class SettingsTest : public ::testing::Test {
  protected:
    // A boot of its own: a pad in slot 0 from the start (gamepad mode) or none, the store absent or present;
    // before makes the boot's replacements. Start-up has ended when it returns.
    void Boot(bool pad = false, nebulatest::Store store = nebulatest::Store::kAbsent,
              const std::function<void(nebulatest::Game&)>& before = nullptr) {
        TextRecorder::Stop();
        player_.reset();
        game_.reset();
        game_ = std::make_unique<nebulatest::Game>(store);
        if (pad) PadAtBoot(*game_);
        if (before) before(*game_);
        ASSERT_TRUE(game_->Start()) << nebulatest::Game::Log();
        TextRecorder::Start();
        player_ = std::make_unique<Player>(*game_);
        game_->Frames(store == nebulatest::Store::kPresent ? 10 : 2);  // the pads and the store reported
        ASSERT_EQ(nebula::GetGlobal(ref::gamepad_mode).IsTrue(), pad);
    }
    void TearDown() override {
        TextRecorder::Stop();
        AudioFake_SetTrace(false);
        player_.reset();
        game_.reset();
    }

    // room_goto and one frame: the room has started, none of its steps has run.
    void Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, ref::room_goto, {room});
        game_->Frames(1);
        ASSERT_EQ(nebulatest::Game::Room(), room);
    }
    // The input for two steps (pressed in the first), then let go: the screens' step sees the press in the
    // second of four frames; the texts are those of the last.
    void Tap(const Input& in) {
        player_->Apply(in);
        player_->Release(0);
        TextRecorder::Clear();
        game_->Frames(1);
    }
    void Tap(std::initializer_list<int32_t> keys) { Tap(Input{keys, 0, 0, 0}); }
    void Taps(std::initializer_list<int32_t> keys) {
        for (const int32_t k : keys) Tap({k});
    }
    // n frames, the texts being those of the last.
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            TextRecorder::Clear();
            game_->Frames(1);
        }
    }

    // The settings menu in rm_settings, reached as from the main menu.
    CInstance* SettingsRoom() {
        Enter(nebula::rm_settings);
        return nebulatest::Game::First(nebula::obj_settings);
    }
    // rm_level_mode paused through its controller (scr_pause in it, as its Step will call it): the pause menu.
    CInstance* Paused(int32_t room = nebula::rm_level_mode) {
        Enter(room);
        CInstance* controller = Controller();
        if (controller == nullptr) return nullptr;
        nebula::Call(controller, controller, ref::scr_pause);
        Frames(1);
        return nebulatest::Game::First(nebula::obj_pause);
    }
    // The settings menu over a paused game: the pause menu's "Settings".
    CInstance* SettingsOverAPause() {
        CInstance* pause = Paused();
        if (pause == nullptr) return nullptr;
        Taps({kDown, kZ});
        return nebulatest::Game::First(nebula::obj_settings);
    }
    // Item `item` of the settings menu chosen: the screen it opens.
    CInstance* Open(CInstance* settings, int32_t item, int32_t screen) {
        nebula::Set(settings, ref::selected, item);
        Tap({kZ});
        return nebulatest::Game::First(screen);
    }
    // The mode controller of the current play room, whatever the mode.
    static CInstance* Controller() {
        for (const int32_t c : {nebula::obj_level_control, nebula::obj_hardcore_control, nebula::obj_endless_control,
                                nebula::obj_wave_control}) {
            if (CInstance* i = nebulatest::Game::First(c)) return i;
        }
        return nullptr;
    }
    static std::vector<std::string> TextsAt(const std::vector<double>& ys) {
        std::vector<std::string> out;
        for (const double y : ys) {
            const Text* t = TextRecorder::At(y);
            out.push_back(t != nullptr ? t->text : "<none>");
        }
        return out;
    }
    // The texts of the list's lines, at 288 + 48 i, i from 0 to n - 1.
    static std::vector<std::string> Lines(int32_t n) {
        std::vector<double> ys;
        for (int32_t i = 0; i < n; ++i) ys.push_back(288 + 48 * i);
        return TextsAt(ys);
    }

    std::unique_ptr<nebulatest::Game> game_;
    std::unique_ptr<Player> player_;
};

}  // namespace menutest
