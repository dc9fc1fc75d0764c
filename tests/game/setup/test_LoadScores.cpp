// The score loader obj_load_scores in the booted game: its eleven downloads and its life of fifteen seconds
// with the store absent, and the answers it takes, performed on it as the store's event delivers them (a map
// with "id" and "entries") with its request ids set by hand: a board's score raises the local high score
// and never lowers it, a music board sets its own element only, and empty, failed or foreign answers change
// nothing. Each answer's decoded map goes with its list and entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Async.h"

NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(ds_exists);
NEBULA_FUNCTION(event_perform);
NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(endless_score_get);
NEBULA_VARIABLE(wave_score_get);
NEBULA_VARIABLE(music_score_get);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(highscore_music);

namespace {

using nebula::CallValue;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebula::Value;
using nebulatest::Game;

// Every steam_download_scores_around_user call: board, range, answer.
struct Download {
    std::string board;
    double from, to, answer;
};
std::vector<Download> g_Downloads;
BuiltinProc g_EngineDownload = nullptr;
void RecordedDownload(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    g_EngineDownload(result, self, other, argc, args);
    g_Downloads.push_back({args[0].Kind() == KIND_STRING ? Value::Copy(args[0]).Text() : "?", nebula::NumberOf(args[1]),
                           nebula::NumberOf(args[2]), nebula::NumberOf(result)});
}

class LoadScores : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << Game::Log();
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find("steam_download_scores_around_user", &id));
        Code_Function_Get(id, nullptr, &g_EngineDownload, nullptr, nullptr);
        Code_Function_Replace("steam_download_scores_around_user", RecordedDownload);
        g_Downloads.clear();
    }
    void TearDown() override {
        if (g_EngineDownload != nullptr) Code_Function_Replace("steam_download_scores_around_user", g_EngineDownload);
        g_EngineDownload = nullptr;
    }
    CInstance* Loader() {
        return nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_load_scores));
    }
    // The store's event on the loader with an answer map of these entries; the decoded map's id (the one
    // json_decode gave) is found by the map the answer leaves out.
    void Answer(CInstance* loader, const Value& id, const Value& entries) {
        const Value map = CallValue(nullptr, nullptr, fn::ds_map_create);
        CallValue(nullptr, nullptr, fn::ds_map_add, {map, "id", id});
        CallValue(nullptr, nullptr, fn::ds_map_add, {map, "entries", entries});
        const int32_t held = g_AsyncLoad;
        g_AsyncLoad = static_cast<int32_t>(map.Real());
        CallValue(loader, loader, fn::event_perform, {nebula::ev_other, 69});
        g_AsyncLoad = held;
        CallValue(nullptr, nullptr, fn::ds_map_destroy, {map});
    }
    Game game_;
};

TEST_F(LoadScores, WithTheStoreAbsentItAsksElevenBoardsAndGoesAfterFifteenSeconds) {
    // In the menu, where no room change takes a step away from its count.
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_menu});
    game_.Frames(1);
    ASSERT_EQ(Game::Room(), nebula::rm_menu);
    CInstance* loader = Loader();
    ASSERT_NE(loader, nullptr);
    const double id = loader->id;
    std::vector<std::string> boards = {"endlessmode", "wavemode"};
    for (int i = 1; i <= 9; ++i) boards.push_back("musicmode_" + std::to_string(i));
    ASSERT_EQ(g_Downloads.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(g_Downloads[i].board, boards[i]);
        EXPECT_EQ(g_Downloads[i].from, 0);
        EXPECT_EQ(g_Downloads[i].to, 0);
        EXPECT_EQ(g_Downloads[i].answer, -1);  // no store
    }
    EXPECT_EQ(nebula::Get(loader, var::endless_score_get).Real(), -1);
    EXPECT_EQ(nebula::Get(loader, var::music_score_get, 8).Real(), -1);
    EXPECT_EQ(loader->alarm[0], 900);
    game_.Frames(899);
    EXPECT_EQ(Game::Instances(nebula::obj_load_scores).size(), 1u);
    game_.Frames(1);
    EXPECT_TRUE(Game::Instances(nebula::obj_load_scores).empty());
    EXPECT_EQ(nebula::FindInstance(id), nullptr);
}

TEST_F(LoadScores, ABoardsScoreRaisesItsLocalHighScoreOnlyAndStrangeAnswersChangeNothing) {
    CInstance* loader = Loader();
    ASSERT_NE(loader, nullptr);
    nebula::Set(loader, var::endless_score_get, 101);
    nebula::Set(loader, var::wave_score_get, 102);
    for (int i = 0; i < 9; ++i) nebula::Set(loader, var::music_score_get, i, 110 + i);
    const auto board = [](double score) {
        return Value("{\"entries\": [{\"name\": \"Pilot\", \"score\": " + std::to_string(score) + ", \"rank\": 3}]}");
    };
    struct Case {
        const char* what;
        double id;
        Value entries;
        double endless, wave, music3, music4;  // after
    };
    SetGlobal(var::highscore_endless, 7000);
    SetGlobal(var::highscore_wave, 0);
    for (int i = 0; i < 9; ++i) SetGlobal(var::highscore_music, i, 0);
    const Value empty("{\"entries\": []}");
    const Case cases[] = {
        {"a board below the local best: kept", 101, board(5000), 7000, 0, 0, 0},
        {"a board above nothing: taken", 102, board(3000), 7000, 3000, 0, 0},
        {"the fourth music board: its element only", 113, board(1234), 7000, 3000, 1234, 0},
        {"above the local best: taken", 101, board(9000), 9000, 3000, 1234, 0},
        {"an empty list", 114, empty, 9000, 3000, 1234, 0},
        {"a failed download", 114, Value("Download failed"), 9000, 3000, 1234, 0},
        {"no text at all", 114, Value(5), 9000, 3000, 1234, 0},
        {"another request's result", 500, board(99999), 9000, 3000, 1234, 0},
        {"a music board", 114, board(50), 9000, 3000, 1234, 50},
    };
    const double probe = CallValue(nullptr, nullptr, fn::ds_map_create).Real();  // the maps made after it
    CallValue(nullptr, nullptr, fn::ds_map_destroy, {probe});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(loader, c.id, c.entries);
        EXPECT_EQ(GetGlobal(var::highscore_endless).Real(), c.endless);
        EXPECT_EQ(GetGlobal(var::highscore_wave).Real(), c.wave);
        EXPECT_EQ(GetGlobal(var::highscore_music, 3).Real(), c.music3);
        EXPECT_EQ(GetGlobal(var::highscore_music, 4).Real(), c.music4);
        for (int i : {0, 1, 2, 5, 6, 7, 8}) EXPECT_EQ(GetGlobal(var::highscore_music, i).Real(), 0) << i;
        // No map of the answer is left: the decoded one went with its list and entries.
        for (double m = probe; m < probe + 40; ++m)
            EXPECT_FALSE(CallValue(nullptr, nullptr, fn::ds_exists, {m, nebula::ds_type_map}).IsTrue()) << m;
    }
}

}  // namespace
