// The game booted for the co-op tests (../NebulaTest.h) with three scripted pads connected from the start
// (so the game is in gamepad mode on pad 0), the saves, the pop-ups and each ship's firing attempts
// (scr_player_check_powerup, by the ship's id) noted on their way to the game's own scripts, the room
// entered with room_goto, and the keys sent through the window's messages as the menu tests' player sends
// them. Outside a playback the engine polls the pads at each frame's start; in a playback it does not, and
// PlaybackFrame polls them itself.
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "../menus/MenuInput.h"
#include "Files/IO/Gamepad_Class.h"
#include "Platform/Input/test/InputFake.h"

void qsl_Script_scr_data_save(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_basic_popup_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_player_check_powerup(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                         RValue** argv);

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(id);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(lastxpneeded);

namespace cooptest {

using nebulatest::Game;

constexpr int kPads = 3;
constexpr int32_t kZ = 'Z', kEscape = 27, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// What the noted scripts saw.
struct Noted {
    int saves = 0;
    std::vector<std::string> popups;
    std::map<double, int> attempts;  // firing attempts by ship id
};
inline Noted g_Noted;

inline double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
inline size_t Count(int32_t object) { return Game::Instances(object).size(); }

// A pad's state: buttons (menutest's bits) and the left stick, -1..1 (y up, as the pad reports it).
inline InputPadState PadState(uint16_t buttons, double stickX = 0, double stickY = 0) {
    InputPadState s;
    s.buttons = buttons;
    s.thumbLX = static_cast<int16_t>(stickX * 32767);
    s.thumbLY = static_cast<int16_t>(stickY * 32767);
    return s;
}
using Pads = std::map<int, InputPadState>;  // pads not named are at rest

class World {
  public:
    ::testing::AssertionResult Start(const std::vector<std::string>& line = {"quillrun"}, bool seeded = false) {
        g_Noted = Noted{};
        game_ = std::make_unique<Game>();
        game_->AtBoot([] {
            for (int i = 0; i < kPads; ++i) InputFake_SetPad(i, true);
        });
        if (seeded) game_->SeedFromTheFakeClock();
        game_->Replace("scr_data_save", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            ++g_Noted.saves;
            qsl_Script_scr_data_save(s, o, r, n, a);
        });
        game_->Replace("scr_basic_popup_create", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            g_Noted.popups.push_back(nebula::Args(n, a).Text(0));
            qsl_Script_scr_basic_popup_create(s, o, r, n, a);
        });
        game_->Replace("scr_player_check_powerup", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            ++g_Noted.attempts[Real(s, var::id)];
            qsl_Script_scr_player_check_powerup(s, o, r, n, a);
        });
        if (!game_->Start(line)) return ::testing::AssertionFailure() << Game::Log();
        keys_ = std::make_unique<menutest::Player>(*game_);
        game_->Frames(2);  // the pads reported
        // No rank is earned on the way (the main controller would raise it past xpneeded).
        nebula::SetGlobal(var::xpneeded, 1e9);
        nebula::SetGlobal(var::lastxpneeded, 1e9);
        return ::testing::AssertionSuccess();
    }

    // room_goto and one frame: the room has started, none of its steps has run.
    ::testing::AssertionResult Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_->Frames(1);
        if (Game::Room() != room) return ::testing::AssertionFailure() << "not in room " << room;
        return ::testing::AssertionSuccess();
    }
    int32_t Frames(int32_t n) { return game_->Frames(n); }

    // The keys held and the pads as given from the next step on, for steps steps: the key messages go out,
    // one frame runs (still on the old input), the pads are set, and the steps run. In the first of them what
    // went down reads as pressed.
    void Hold(const std::set<int32_t>& keys, const Pads& pads, int32_t steps = 1) {
        keys_->Send(menutest::Input{keys});
        game_->Frames(1);
        SetPads(pads);
        game_->Frames(steps);
    }
    // One press of all of these together, read in one step, then everything let go.
    void Press(const std::set<int32_t>& keys, const Pads& pads = {}) {
        Hold(keys, pads);
        Hold({}, {});
    }
    static void SetPads(const Pads& pads) {
        for (int i = 0; i < kPads; ++i) {
            const auto it = pads.find(i);
            InputFake_SetPad(i, true, it == pads.end() ? InputPadState{} : it->second);
        }
    }
    // In a playback (which reads no pads of its own): the pads as given, polled, and one frame.
    int32_t PlaybackFrame(const Pads& pads) {
        SetPads(pads);
        Gamepad_Poll();
        return game_->Frames(1);
    }

    Game& game() { return *game_; }

  private:
    std::unique_ptr<Game> game_;
    std::unique_ptr<menutest::Player> keys_;
};

}  // namespace cooptest
