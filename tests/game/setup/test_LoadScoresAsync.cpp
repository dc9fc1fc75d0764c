// The score loader's answers as the engine delivers them: posted as finished store results (event 69 with
// the answer map as async_load, the map freed after the event) and taken by the asynchronous pass in
// whatever room is current while the loader lives, then dropped once it has expired after its 900 steps.
#include <gtest/gtest.h>

#include <string>

#include "../NebulaTest.h"
#include "Files/Object/Object_Async.h"

NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(endless_score_get);
NEBULA_VARIABLE(wave_score_get);
NEBULA_VARIABLE(music_score_get);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);

namespace {

using nebula::CallValue;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebula::Value;
using nebulatest::Game;

// A store result for request id holding one board entry of score, posted for the next asynchronous pass.
void Post(double id, double score) {
    const Value map = CallValue(nullptr, nullptr, fn::ds_map_create);
    CallValue(nullptr, nullptr, fn::ds_map_add, {map, "id", id});
    const std::string entries =
        "{\"entries\": [{\"name\": \"Pilot\", \"score\": " + std::to_string(score) + ", \"rank\": 1}]}";
    CallValue(nullptr, nullptr, fn::ds_map_add, {map, "entries", entries});
    Async_PostMapEvent(static_cast<int32_t>(map.Real()), 69);
}

TEST(LoadScoresAsync, AnswersAreTakenInAnyRoomWhileTheLoaderLivesAndDroppedOnceItHasExpired) {
    Game game;
    ASSERT_TRUE(game.Start()) << Game::Log();
    game.Frames(5);
    SetGlobal(var::highscore_endless, 0);
    SetGlobal(var::highscore_wave, 0);
    CInstance* loader =
        nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_load_scores));
    ASSERT_NE(loader, nullptr);
    nebula::Set(loader, var::endless_score_get, 101);
    nebula::Set(loader, var::wave_score_get, 102);
    for (int i = 0; i < 9; ++i) nebula::Set(loader, var::music_score_get, i, 110 + i);

    // In another room, shortly before the loader expires: taken.
    CallValue(nullptr, nullptr, fn::room_goto, {nebula::rm_menu});
    game.Frames(869);
    ASSERT_EQ(Game::Room(), nebula::rm_menu);
    ASSERT_EQ(Game::Instances(nebula::obj_load_scores).size(), 1u);
    Post(101, 4200);
    game.Frames(1);
    EXPECT_EQ(GetGlobal(var::highscore_endless).Real(), 4200);

    // Past step 900 the loader is gone; a later answer changes nothing.
    game.Frames(60);
    ASSERT_TRUE(Game::Instances(nebula::obj_load_scores).empty());
    Post(102, 3000);
    game.Frames(2);
    EXPECT_EQ(GetGlobal(var::highscore_wave).Real(), 0);
    EXPECT_EQ(AsyncRequests_Count(), 0) << "the late answer was delivered and freed";
}

}  // namespace
