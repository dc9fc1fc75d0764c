// The game booted for the mode controllers' tests (../NebulaTest.h): play rooms entered with their own
// controllers, the scripts that these tests watch noted on their way to the game's own (scr_data_save,
// scr_level_mode, scr_hardcore_mode, scr_basic_popup_create, scr_music_play), keys and pad through the
// menu tests' player (window messages and the scripted pad 0), and small helpers.
// Where a case needs the shared step without the rest of a frame, the test runs scr_game_mode_step in the
// controller itself (StepByHand).
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "../menus/MenuInput.h"

void qsl_Script_scr_data_save(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_basic_popup_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_music_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_game_mode_step);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(lastxpneeded);

namespace modetest {

using nebulatest::Game;

// What the noted scripts saw, in order.
struct Noted {
    int saves = 0;
    int stageCalls = 0;  // scr_level_mode and scr_hardcore_mode
    std::vector<std::string> popups;
    std::vector<double> music;  // scr_music_play's track
};
inline Noted g_Noted;

inline double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
inline size_t Count(int32_t object) { return Game::Instances(object).size(); }

class World {
  public:
    // Boots (with the store when asked, with pad 0 connected from the start when asked); the stage scripts
    // are what the test gives (nothing by default, as their stubs do).
    ::testing::AssertionResult Start(nebulatest::Store store = nebulatest::Store::kAbsent, bool pad = false,
                                     const std::vector<std::string>& line = {"quillrun"}) {
        g_Noted = Noted{};
        game_ = std::make_unique<Game>(store);
        if (pad) menutest::PadAtBoot(*game_);
        if (seeded_) game_->SeedFromTheFakeClock();
        game_->Replace("scr_data_save", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            ++g_Noted.saves;
            qsl_Script_scr_data_save(s, o, r, n, a);
        });
        for (const char* stage : {"scr_level_mode", "scr_hardcore_mode"}) {
            game_->Replace(stage, [this](CInstance* s, CInstance* o, RValue&, int32_t, RValue**) {
                ++g_Noted.stageCalls;
                if (stage_) stage_(s, o);
            });
        }
        game_->Replace("scr_basic_popup_create", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            g_Noted.popups.push_back(nebula::Args(n, a).Text(0));
            qsl_Script_scr_basic_popup_create(s, o, r, n, a);
        });
        game_->Replace("scr_music_play", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            g_Noted.music.push_back(nebula::Args(n, a).Real(0));
            qsl_Script_scr_music_play(s, o, r, n, a);
        });
        if (!game_->Start(line)) return ::testing::AssertionFailure() << Game::Log();
        player_ = std::make_unique<menutest::Player>(*game_);
        game_->Frames(store == nebulatest::Store::kPresent ? 10 : 2);  // the pads and the store reported
        // No rank is earned on the way (the main controller would raise it past xpneeded).
        nebula::SetGlobal(var::xpneeded, 1e9);
        nebula::SetGlobal(var::lastxpneeded, 1e9);
        return ::testing::AssertionSuccess();
    }
    // Before Start: randomize from the fake clock alone (runs that compare state hashes).
    void Seeded() { seeded_ = true; }
    // What scr_level_mode and scr_hardcore_mode do, from now on.
    void Stage(std::function<void(CInstance*, CInstance*)> fn) { stage_ = std::move(fn); }

    // room_goto and one frame: the room has started (its controller's Create has run), none of its steps.
    ::testing::AssertionResult Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_->Frames(1);
        if (Game::Room() != room) return ::testing::AssertionFailure() << "not in room " << room;
        return ::testing::AssertionSuccess();
    }
    int32_t Frames(int32_t n) { return game_->Frames(n); }
    // Keys and pad as menutest::Player applies them: in the last frame run they read as set (pressed once).
    void Apply(const menutest::Input& in, int32_t after = 1) { player_->Apply(in, after); }
    void Release() { player_->Release(0); }

    // The room's controller (first instance of the object).
    static CInstance* Controller(int32_t object) { return Game::First(object); }
    // The shared step, run in that controller now (outside any frame).
    static void StepByHand(CInstance* c) { nebula::Call(c, c, fn::scr_game_mode_step); }

    // Every ship gone (destroyed as the death does, without the burst).
    static void KillShip() {
        nebula::With(nullptr, nullptr, nebula::obj_player,
                     [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
    }

    Game& game() { return *game_; }

  private:
    std::unique_ptr<Game> game_;
    std::unique_ptr<menutest::Player> player_;
    std::function<void(CInstance*, CInstance*)> stage_;
    bool seeded_ = false;
};

}  // namespace modetest
