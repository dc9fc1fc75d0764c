// The game booted for the pick-up, tutorial and ending tests (../NebulaTest.h): the play rooms entered with
// their own controllers, the floating texts (text, font, colour) noted on their way to scr_basic_popup_create,
// and a ship of the test's own, still, at a place the test gives. Built-ins the tests watch go through
// ../menus/CallLog.h (the sound as audio_play_sound, the store's steam_set_achievement, the music calls).
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "../menus/CallLog.h"

void qsl_Script_scr_basic_popup_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(lastxpneeded);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(player_colour);
NEBULA_VARIABLE(start_move);

namespace pickuptest {

using nebulatest::Game;

struct Popup {
    std::string text;
    double font, colour;
};
inline std::vector<Popup> g_Popups;

inline double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
inline size_t Count(int32_t object) { return Game::Instances(object).size(); }

class World {
  public:
    ::testing::AssertionResult Start(nebulatest::Store store = nebulatest::Store::kAbsent,
                                     const std::vector<std::string>& line = {"quillrun"}, bool seeded = false) {
        g_Popups.clear();
        game_.reset();  // one boot at a time
        game_ = std::make_unique<Game>(store);
        if (seeded) game_->SeedFromTheFakeClock();
        for (const std::string& script : idle_)
            game_->Replace(script, [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
        game_->Replace("scr_basic_popup_create", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            const nebula::Args args(n, a);
            g_Popups.push_back({args.Text(0), args.Real(1), args.Real(2)});
            qsl_Script_scr_basic_popup_create(s, o, r, n, a);
        });
        if (!game_->Start(line)) return ::testing::AssertionFailure() << Game::Log();
        game_->Frames(store == nebulatest::Store::kPresent ? 10 : 2);  // the store's statistics arrive
        // No rank is earned on the way, and not the tutorial's level.
        nebula::SetGlobal(var::xpneeded, 1e9);
        nebula::SetGlobal(var::lastxpneeded, 1e9);
        nebula::SetGlobal(var::level, 1);
        return ::testing::AssertionSuccess();
    }
    // Scripts that do nothing from the next Start on (a room's own spawner, when a test wants only its pickups).
    void Idle(std::vector<std::string> scripts) { idle_ = std::move(scripts); }
    // room_goto and one frame: the room's controller has made its start, none of its steps ran.
    ::testing::AssertionResult Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_->Frames(1);
        if (Game::Room() != room) return ::testing::AssertionFailure() << "not in room " << room;
        return ::testing::AssertionSuccess();
    }
    int32_t Frames(int32_t n) { return game_->Frames(n); }

    // In place of any ship, one still at (x, y), flown in already, with the skin the main controller keeps.
    static CInstance* Ship(double x = 512, double y = 600) {
        nebula::With(nullptr, nullptr, nebula::obj_player,
                     [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
        const nebula::Value skin = nebula::GetGlobal(var::skin);
        nebula::SetGlobal(var::player_sprite, nebula::CallValue(nullptr, nullptr, fn::scr_skin_get_sprite, {skin}));
        nebula::SetGlobal(var::player_colour, nebula::CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {skin}));
        CInstance* ship = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, nebula::obj_player));
        ship->SetPosition(static_cast<float>(x), static_cast<float>(y));
        nebula::Set(ship, var::start_move, 0);
        return ship;
    }
    Game& game() { return *game_; }

  private:
    std::unique_ptr<Game> game_;
    std::vector<std::string> idle_;
};

}  // namespace pickuptest
