// Music mode in the booted game on track 3 with a generated 12-second Ogg (MusicWorld.h), with the local
// store service on the test's own database: the track's length at Room Start, the end checks at their
// half-second ticks against the play position that the audio back end's log and the fake clock give
// (music_model.py picks the tick), the ship's death at full hit points, the track marked as played to its
// end, the leaderboard screen of the track 90 frames later with the track's best on the service's board
// "musicmode_4" and its rows asked of that board, then Escape to the track selection or Z for the track
// again; a lost ship ends the game the same way without the mark, and the enemies that die with it add
// nothing. No game-over text is drawn at any time. Then the music enemy, against music_model.py: the kill
// by size, the rumble, the hit by attack and defence, a bullet over an enemy still above the room, the
// weapons, the colour and the bottom edge; and the boards of the first and the last track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../menus/CallLog.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Main.h"
#include "MusicWorld.h"
#include "Platform/Audio/test/AudioFake.h"
#include "Platform/Store/test/StoreFake.h"
#include "support/SourceTree.h"
#include "support/SqliteOracle.h"

NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(ds_list_size);
NEBULA_FUNCTION(ds_list_find_value);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_length);
NEBULA_VARIABLE(music_completed);
NEBULA_VARIABLE(score_music);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(weapon);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(track);
NEBULA_VARIABLE(stop);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(steam_score);
NEBULA_VARIABLE(scores_loaded);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(direction);

void qsl_Object_obj_music_enemy_1_Step_0(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                         RValue** argv);
void qsl_Object_obj_music_control_Alarm_0(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                          RValue** argv);

namespace {

using modetest::Count;
using modetest::Real;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;
using nebulatest::Store;

constexpr int32_t kZ = 'Z', kEscape = 27;
constexpr const char* kBoard = "musicmode_4";  // track 3, counted from 1
constexpr const char* kPlayer = "(SELECT 76561197960265728 + account_id FROM user)";

std::vector<std::string> Model(const std::string& args) {
    const RunResult r = RunProgram(support::Python(),
                                   support::SourceDir() + "/tests/game/player_and_modes/music_model.py " + args);
    EXPECT_EQ(r.code, 0) << r.out;
    std::istringstream in(r.out);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Sql(musictest::World& world, const std::string& query) {
    return support::Sql(world.game().folder() + "/store.db", query);
}
// The player's entry on the board, "" for none.
std::string Entry(musictest::World& world, const std::string& board) {
    const std::string app = std::to_string(StoreFake_AppId());
    return Sql(world, "SELECT score FROM leaderboard_entries WHERE steam_id = " + std::string(kPlayer) +
                          " AND leaderboard_id = (SELECT id FROM leaderboards WHERE app_id = " + app + " AND name = '" +
                          board + "')");
}

// The fake clock time at which the back end started the source of the playing track (from its log); 0 and a
// failure when it started none.
uint64_t TrackStart() {
    const CSoundVoice* v = Audio_FindVoice(static_cast<int32_t>(GetGlobal(var::music).Real()));
    EXPECT_NE(v, nullptr);
    if (v == nullptr) return 0;
    const uint32_t source = Audio_VoiceSource(v);
    uint64_t start = 0;
    int plays = 0;
    for (const AudioFakePlay& p : AudioFake_Plays()) {
        if (p.source == source) {
            start = p.timeUs;
            ++plays;
        }
    }
    EXPECT_GE(plays, 1);
    return start;
}

bool GameOverTextDrawn() {
    for (const calllog::Text& t : calllog::Texts()) {
        if (t.text.rfind("Your score: ", 0) == 0 || t.text.find("to play again") != std::string::npos) return true;
    }
    return false;
}

CInstance* Enemy(double x, double y, double scale, double hp) {
    CInstance* e = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, nebula::obj_music_enemy_1));
    if (e == nullptr) return nullptr;
    Set(e, var::sprite_index, nebula::spr_enemy_5);
    Set(e, var::scale, scale);
    Set(e, var::hp, hp);
    Set(e, var::atk, 5);
    Set(e, var::def, 0);
    Set(e, var::rof, 0);
    Set(e, var::weapon, 0);
    return e;
}

// ------------------------------------------------------------------------------------- the end of a game

struct EndCase {
    const char* name;
    bool byTrack;  // the track played to its end; else the ship lost at frame kLossAt
    int32_t key;
    int32_t room;  // after the key
};

constexpr int32_t kLossAt = 200;

class MusicEnd : public ::testing::TestWithParam<EndCase> {
  protected:
    void TearDown() override { calllog::Stop(); }
    musictest::World world_;
};

TEST_P(MusicEnd, TheEndSavesOpensTheTracksBoard90FramesLaterWithItsBestAndEscapeOrZLeave) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(world_.StartMusic(12, Store::kPresent));
    const std::string app = std::to_string(StoreFake_AppId());
    ASSERT_EQ(Sql(world_, "INSERT OR IGNORE INTO leaderboards (app_id, name, sort_method, display_type) VALUES (" +
                              app + ", '" + kBoard + "', 2, 1)"),
              "");
    SetGlobal(var::highscore_music, musictest::kTrack, 15);
    SetGlobal(var::music_completed, musictest::kTrack, 0);
    const double deaths = GetGlobal(var::deaths).Real();

    calllog::Start({"draw_text", "audio_sound_get_track_position", "audio_stop_sound", "steam_upload_score",
                    "steam_download_scores_around_user"});
    ASSERT_TRUE(world_.EnterMusic());
    CInstance* ctl = modetest::World::Controller(nebula::obj_music_control);
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(Real(ctl, var::stop), 0);
    EXPECT_EQ(GetGlobal(var::score_music).Real(), 0);
    const RunResult sox = RunProgram("sox", "--i -D '" + world_.folder() + "/" + musictest::kTrackFile + "'");
    EXPECT_NEAR(std::strtod(sox.out.c_str(), nullptr), 12, 1e-3) << sox.out;
    EXPECT_NEAR(Real(ctl, var::music_length), 12, 1e-3) << "from Room Start";
    const uint64_t start = TrackStart();
    const double fullHp = Real(Game::First(nebula::obj_player), var::hp);

    // The run: a kill worth 20 at frame 30 (beating the best of 15), then the end by the track or the loss.
    std::vector<int32_t> checks;        // frames of the end checks
    std::vector<uint64_t> checkTimes;   // the fake clock in them
    std::vector<double> positions;      // what each check found
    int32_t stoppedAt = -1, shipGoneAt = -1, boardAt = -1;
    bool text = false;
    std::vector<CInstance*> dying;
    for (int32_t frame = 1; frame <= 900 && boardAt < 0; ++frame) {
        if (frame == 30) {
            ASSERT_NE(Enemy(512, 200, 2, 0), nullptr);
        }
        if (!c.byTrack && frame == kLossAt) {
            // Two enemies alive when the ship goes: they die with it, for nothing.
            for (double x : {300.0, 700.0}) dying.push_back(Enemy(x, 200, 2, 50));
            Set(Game::First(nebula::obj_player), var::hp, -1);
        }
        CInstance* ship = Game::First(nebula::obj_player);
        const double hpBefore = ship != nullptr ? Real(ship, var::hp) : -1;
        const size_t calls = calllog::g_Calls.size();
        ASSERT_EQ(world_.Frames(1), 1);
        const uint64_t now = miniworld::g_Now;  // the frame's wait comes first: its events run at this time
        for (size_t k = calls; k < calllog::g_Calls.size(); ++k) {
            const calllog::Call& call = calllog::g_Calls[k];
            if (call.name == "audio_sound_get_track_position") {
                checks.push_back(frame);
                checkTimes.push_back(now);
                positions.push_back(call.result);
            }
            if (call.name == "audio_stop_sound" && stoppedAt < 0) {
                stoppedAt = frame;
                EXPECT_EQ(call.N(0), GetGlobal(var::music).Real());
                EXPECT_EQ(hpBefore, fullHp) << "the ship had its full hit points";
            }
        }
        text = text || GameOverTextDrawn();
        std::erase_if(calllog::g_Calls, [](const calllog::Call& call) { return call.name == "draw_text"; });
        if (shipGoneAt < 0 && Count(nebula::obj_player) == 0) shipGoneAt = frame;
        if (Count(nebula::obj_highscores) > 0) boardAt = frame;
        if (frame == 31) {
            EXPECT_EQ(GetGlobal(var::score_music).Real(), 20);
        }
    }
    EXPECT_FALSE(text) << "no game-over text in music mode";
    EXPECT_EQ(GetGlobal(var::highscore_music, musictest::kTrack).Real(), 20);

    // The end checks: one second in, then every half second while the track is not in its last second.
    ASSERT_FALSE(checks.empty());
    for (size_t k = 0; k < checks.size(); ++k) {
        EXPECT_EQ(checks[k], 60 + 30 * static_cast<int32_t>(k)) << k;
        // The position is the time since the back end started the source, while the ship lives (the pitch
        // then falls to 0 and the track slows to a stop).
        if (c.byTrack || checks[k] < kLossAt) {
            const double since = (static_cast<double>(checkTimes[k]) - static_cast<double>(start)) / 1e6;
            EXPECT_NEAR(positions[k], since, 2e-3) << k;
        }
    }
    std::string ticks;
    for (uint64_t t : checkTimes) ticks += " " + std::to_string(t);
    const std::vector<std::string> model = Model("end 12 " + std::to_string(start) + ticks);
    ASSERT_EQ(model.size(), 2u);
    std::printf("%zu end checks, the last at frame %d found %.6f s\n", checks.size(), checks.back(), positions.back());
    if (c.byTrack) {
        ASSERT_EQ(std::stoi(model[0]), static_cast<int>(checks.size()) - 1) << "the last check is the model's";
        EXPECT_GE(positions.back(), 11 - 1e-10);
        EXPECT_LT(positions[positions.size() - 2], 11);
        EXPECT_EQ(stoppedAt, checks.back());
        EXPECT_EQ(shipGoneAt, stoppedAt) << "the ship dies in its Step after the check";
        EXPECT_EQ(GetGlobal(var::music_completed, musictest::kTrack).Real(), 1);
    } else {
        EXPECT_EQ(std::stoi(model[0]), -1) << "every check before the loss found the track going on";
        EXPECT_EQ(shipGoneAt, kLossAt);
        EXPECT_EQ(stoppedAt, -1);
        EXPECT_EQ(GetGlobal(var::music_completed, musictest::kTrack).Real(), 0);
        EXPECT_EQ(Count(nebula::obj_music_enemy_1), 0u) << "the enemies died with the ship";
        EXPECT_EQ(GetGlobal(var::score_music).Real(), 20) << "for nothing";
    }
    EXPECT_EQ(GetGlobal(var::deaths).Real(), deaths + 1);
    EXPECT_EQ(boardAt, shipGoneAt + 90);

    // The board of the track: mode 2 and track 3, the best uploaded to "musicmode_4", its rows asked there.
    CInstance* board = Game::First(nebula::obj_highscores);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(Real(board, var::mode), 2);
    EXPECT_EQ(Real(board, var::track), musictest::kTrack);
    world_.Frames(30);
    const std::vector<calllog::Call> uploads = calllog::Of("steam_upload_score");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].T(0), kBoard);
    EXPECT_EQ(uploads[0].N(1), 20);
    EXPECT_EQ(Entry(world_, kBoard), "20\n");
    const std::vector<calllog::Call> asked = calllog::Of("steam_download_scores_around_user");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].T(0), kBoard);
    EXPECT_EQ(Real(board, var::scores_loaded), 1);
    const nebula::Value list = Get(board, var::steam_score);
    ASSERT_EQ(nebula::CallValue(nullptr, nullptr, fn::ds_list_size, {list}).Real(), 1);
    EXPECT_EQ(nebula::CallValue(nullptr, nullptr, fn::ds_list_find_value, {list, 0}).Text(), std::string("20"));

    // Leaving: Escape to the track selection, Z the track again from its start.
    const size_t plays = AudioFake_Plays().size();
    world_.Press(c.key);
    EXPECT_EQ(Game::Room(), c.room);
    if (c.room == nebula::rm_music_mode) {
        ASSERT_TRUE(world_.workers().Sync());
        CInstance* fresh = modetest::World::Controller(nebula::obj_music_control);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(Real(fresh, var::stop), 0);
        EXPECT_EQ(GetGlobal(var::score_music).Real(), 0);
        EXPECT_NEAR(Real(fresh, var::music_length), 12, 1e-3);
        EXPECT_EQ(Count(nebula::obj_player), 1u);
        EXPECT_GT(AudioFake_Plays().size(), plays) << "the track plays again";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, MusicEnd,
                         ::testing::Values(EndCase{"TheTrackPlayedToItsEndThenEscape", true, kEscape,
                                                   nebula::rm_music_select},
                                           EndCase{"TheShipLostThenZ", false, kZ, nebula::rm_music_mode}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------- the enemy
// (and the boards of the first and the last track)

class MusicEnemy : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world_.StartMusic());
        ASSERT_TRUE(world_.EnterMusic());
        ctl_ = modetest::World::Controller(nebula::obj_music_control);
        ASSERT_NE(ctl_, nullptr);
        Set(ctl_, var::alarm, 1, 100000);  // no end check in these cases
        ship_ = Game::First(nebula::obj_player);
        ASSERT_NE(ship_, nullptr);
        world_.Frames(1);
    }
    void TearDown() override { calllog::Stop(); }
    static double Number(int32_t object) {
        return nebula::CallValue(nullptr, nullptr, fn::instance_number, {object}).Real();
    }
    musictest::World world_;
    CInstance* ctl_ = nullptr;
    CInstance* ship_ = nullptr;
};

TEST_F(MusicEnemy, ItsDeathScoresTenPointsAUnitOfSizeWithTheSoundBySizeOnlyWithAShip) {
    calllog::Start({"audio_play_sound"});
    const std::vector<int32_t> sounds = {nebula::snd_explosion_1, nebula::snd_explosion_2, nebula::snd_explosion_3};
    for (const double scale : {2.0, 1.5, 1.0, 3.99, 4.0, -2.0}) {
        SCOPED_TRACE(scale);
        const std::vector<std::string> m = Model("kill " + std::to_string(scale) + " 1");
        ASSERT_EQ(m.size(), 5u);
        SetGlobal(var::score_music, 100);
        SetGlobal(var::highscore_music, musictest::kTrack, 1e6);
        const double killed = GetGlobal(var::enemies_killed).Real();
        CInstance* e = Enemy(512, 300, scale, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Real(e, var::ready), 1);
        EXPECT_EQ(Real(e, var::timer), 0);
        calllog::g_Calls.clear();
        const size_t logged = AudioFake_Plays().size();
        world_.Frames(1);
        EXPECT_EQ(Number(nebula::obj_music_enemy_1), 0);
        // Kept whole by the controller's step.
        EXPECT_EQ(GetGlobal(var::score_music).Real(), std::floor(100 + std::stod(m[0])));
        EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), killed + std::stod(m[2]));
        const std::vector<calllog::Call> played = calllog::Of("audio_play_sound");
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].N(0), sounds[static_cast<size_t>(std::stoi(m[1]))]);
        EXPECT_EQ(AudioFake_Plays().size(), logged + 1) << "one source started";
        const std::vector<CInstance*> ghosts = Game::Instances(nebula::obj_death);
        ASSERT_FALSE(ghosts.empty());
        CInstance* ghost = ghosts.back();
        EXPECT_EQ(Real(ghost, var::image_xscale), static_cast<float>(scale));
        EXPECT_EQ(Real(ghost, var::sprite_index), nebula::spr_enemy_5);
    }
    // Without a ship: the death sound and nothing else.
    world_.KillShip();
    world_.Frames(1);
    const double killed = GetGlobal(var::enemies_killed).Real(), score = GetGlobal(var::score_music).Real();
    ASSERT_NE(Enemy(512, 300, 2, 5), nullptr);  // its hit points set to 0 by the lost game's step
    calllog::g_Calls.clear();
    world_.Frames(2);
    EXPECT_EQ(Number(nebula::obj_music_enemy_1), 0);
    EXPECT_EQ(GetGlobal(var::score_music).Real(), score);
    EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), killed);
    const std::vector<std::string> m = Model("kill 2 0");
    EXPECT_EQ(m[0], "0");
    ASSERT_EQ(calllog::Of("audio_play_sound").size(), 1u);
    EXPECT_EQ(calllog::Of("audio_play_sound")[0].N(0), nebula::snd_explosion_2);
}

// The game-over action numbers the boards from 1: track 0 uploads its best to "musicmode_1", track 8 to
// "musicmode_9", and the screen it opens shows that track's board.
TEST_F(MusicEnemy, TheFirstAndTheLastTrackUploadToTheBoardsNumberedOneAndNine) {
    calllog::Start({"steam_upload_score"});
    for (const double track : {0.0, 8.0}) {
        SCOPED_TRACE(track);
        SetGlobal(var::music_track, track);
        SetGlobal(var::highscore_music, track, 100 + track);
        calllog::g_Calls.clear();
        RValue r{};
        qsl_Object_obj_music_control_Alarm_0(ctl_, ctl_, r, 0, nullptr);
        const std::vector<calllog::Call> uploads = calllog::Of("steam_upload_score");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].T(0), "musicmode_" + std::to_string(static_cast<int>(track) + 1));
        EXPECT_EQ(uploads[0].N(1), 100 + track);
        CInstance* screen = Game::First(nebula::obj_highscores);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(Real(screen, var::mode), 2);
        EXPECT_EQ(Real(screen, var::track), track);
        nebula::Call(screen, screen, fn::instance_destroy);
    }
    SetGlobal(var::music_track, musictest::kTrack);
}

// In gamepad mode with vibration on, a death rumbles pad gamepad_id by its size; with either off, not.
TEST_F(MusicEnemy, ItsDeathRumblesThePadBySizeOnlyInGamepadModeWithVibrationOn) {
    calllog::Start({"gamepad_set_vibration"});
    CInstance* main = Game::First(nebula::obj_main_control);
    ASSERT_NE(main, nullptr);
    struct Case {
        double gamepadMode, vibration, scale;
        bool rumble;
    } cases[] = {{1, 1, 3, true}, {1, 1, -6, true}, {0, 1, 3, false}, {1, 0, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gamepadMode) + " " + std::to_string(c.vibration) + " " + std::to_string(c.scale));
        const std::vector<std::string> m = Model("kill " + std::to_string(c.scale) + " 1");
        ASSERT_EQ(m.size(), 5u);
        SetGlobal(var::gamepad_id, 2);
        Set(main, var::alarm, 0, -1);
        ASSERT_NE(Enemy(512, 300, c.scale, 0), nullptr);
        // The settings for the one frame of the death only: gamepad mode would read the pads.
        SetGlobal(var::gamepad_mode, c.gamepadMode);
        SetGlobal(var::vibration, c.vibration);
        calllog::g_Calls.clear();
        world_.Frames(1);
        SetGlobal(var::gamepad_mode, 0);
        const std::vector<calllog::Call> rumbles = calllog::Of("gamepad_set_vibration");
        if (!c.rumble) {
            EXPECT_TRUE(rumbles.empty());
            continue;
        }
        ASSERT_EQ(rumbles.size(), 1u);
        EXPECT_EQ(rumbles[0].N(0), 2);
        EXPECT_NEAR(rumbles[0].N(1), std::stod(m[4]), 1e-9);
        EXPECT_NEAR(rumbles[0].N(2), std::stod(m[4]), 1e-9);
        EXPECT_NEAR(Get(main, var::alarm, 0).Real(), std::stod(m[3]) - 1, 1.0) << "the rumble's length";
    }
}

TEST_F(MusicEnemy, AHitCostsAttackLessAFifthOfDefencePlus001OrJust001AndNothingWhileAboveTheRoom) {
    calllog::Start({"audio_play_sound"});
    struct Case {
        double atk, def;
    } cases[] = {{0, 0}, {10, 25}, {15, 6}, {1, 25}, {1.01, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.atk) + " against " + std::to_string(c.def));
        const std::vector<std::string> m =
            Model("hit " + std::to_string(c.atk) + " " + std::to_string(c.def) + " 100 10");
        ASSERT_EQ(m.size(), 2u);
        CInstance* e = Enemy(400, 300, 1, 100);
        Set(e, var::def, c.def);
        Set(e, var::hue, 40);
        const double bulletId = nebula::InstanceCreate(nullptr, nullptr, 400, 300, nebula::obj_bullet);
        CInstance* bullet = nebula::FindInstance(bulletId);
        ASSERT_NE(bullet, nullptr);
        Set(bullet, var::atk, c.atk);
        Set(bullet, var::speed, 0);
        SetGlobal(var::damage_dealt, 10);
        calllog::g_Calls.clear();
        world_.Frames(1);
        EXPECT_NEAR(Real(e, var::hp), std::stod(m[0]), 1e-9);
        EXPECT_NEAR(GetGlobal(var::damage_dealt).Real(), std::stod(m[1]), 1e-9);
        EXPECT_EQ(nebula::FindInstance(bulletId), nullptr) << "the bullet is spent";  // and freed with the frame
        EXPECT_EQ(calllog::Of("audio_play_sound").size(), 1u);  // the hit
        nebula::Call(e, e, fn::instance_destroy);
    }
    EXPECT_EQ(Model("hit 0 0 100 10"), (std::vector<std::string>{"99.99", "10"}));
    EXPECT_EQ(Model("hit 10 25 100 10"), (std::vector<std::string>{"94.99", "15.01"}));

    // Entirely above the room (16 pixels of the 32-pixel sprite's half below y = -20 still above 0): the
    // enemy's event lets the bullet fly on. A fully shown enemy spends the bullet by the bullet's own event,
    // so this one is fading in; a fully shown one is unhurt but takes the bullet.
    for (const double alpha : {0.5, 1.0}) {
        SCOPED_TRACE(alpha);
        CInstance* e = Enemy(400, -20, 1, 100);
        Set(e, var::image_alpha, alpha);
        const double bulletId = nebula::InstanceCreate(nullptr, nullptr, 400, -20, nebula::obj_bullet);
        CInstance* bullet = nebula::FindInstance(bulletId);
        ASSERT_NE(bullet, nullptr);
        Set(bullet, var::atk, 50);
        Set(bullet, var::direction, 90);
        Set(bullet, var::speed, 4);
        SetGlobal(var::damage_dealt, 10);
        calllog::g_Calls.clear();
        world_.Frames(1);
        EXPECT_EQ(Real(e, var::hp), 100);
        EXPECT_EQ(GetGlobal(var::damage_dealt).Real(), 10);
        EXPECT_TRUE(calllog::Of("audio_play_sound").empty()) << "no hit sound";
        if (alpha < 1) {
            ASSERT_EQ(nebula::FindInstance(bulletId), bullet) << "it flies on";
            EXPECT_LT(Real(bullet, var::y), -20);
            nebula::Call(bullet, bullet, fn::instance_destroy);
        } else {
            EXPECT_EQ(nebula::FindInstance(bulletId), nullptr) << "the bullet is spent";
        }
        nebula::Call(e, e, fn::instance_destroy);
    }
    // Just inside: y + 16 * scale is 0 at y = -16 with scale 1, no longer above.
    CInstance* e = Enemy(400, -16, 1, 100);
    CInstance* bullet = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 400, -16, nebula::obj_bullet));
    Set(bullet, var::atk, 50);
    Set(bullet, var::speed, 0);
    world_.Frames(1);
    EXPECT_NEAR(Real(e, var::hp), 100 - 50.01, 1e-9);
}

TEST_F(MusicEnemy, ItFiresItsWeaponEveryRofPlusOneStepsAsInWaveModeAndAnyOtherWeaponIsNone) {
    Set(ship_, var::x, 700);
    const struct {
        const char* name;
        double weapon;
        int32_t shot;
        size_t count;
    } cases[] = {{"bomb", nebula::obj_bomb, nebula::obj_bomb, 1},
                 {"ring", nebula::obj_enemyweapon_1, nebula::obj_enemyweapon_1, 18},
                 {"boss bomb", nebula::obj_boss_6_bomb, nebula::obj_boss_6_bomb, 1},
                 {"other", 5, -1, 0},
                 {"the ship's bullet", nebula::obj_bullet, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* e = Enemy(300, 100, 1, 100);
        Set(e, var::rof, 2);
        Set(e, var::weapon, c.weapon);
        const double shots = Number(nebula::obj_enemyweapon_parent), bullets = Number(nebula::obj_bullet);
        // Its Step alone, outside a frame, so that the shots are seen as made.
        RValue r{};
        qsl_Object_obj_music_enemy_1_Step_0(e, e, r, 0, nullptr);
        qsl_Object_obj_music_enemy_1_Step_0(e, e, r, 0, nullptr);
        EXPECT_EQ(Number(nebula::obj_enemyweapon_parent), shots) << "none in the first rof steps";
        qsl_Object_obj_music_enemy_1_Step_0(e, e, r, 0, nullptr);  // the third fires
        EXPECT_EQ(Real(e, var::timer), 0);
        EXPECT_EQ(Number(nebula::obj_bullet), bullets);
        if (c.shot < 0) {
            EXPECT_EQ(Number(nebula::obj_enemyweapon_parent), shots);
        } else {
            const std::vector<CInstance*> made = Game::Instances(c.shot);
            ASSERT_EQ(made.size(), c.count);
            std::set<double> directions;
            for (CInstance* s : made) {
                directions.insert(std::round(Real(s, var::direction) * 1e6) / 1e6);
                if (c.shot == nebula::obj_enemyweapon_1) {
                    EXPECT_FLOAT_EQ(Real(s, var::speed), 16);
                }
                if (c.shot == nebula::obj_bomb) {
                    EXPECT_FLOAT_EQ(Real(s, var::hspeed), (700.0 - 300) / 48);
                }
                if (c.shot == nebula::obj_boss_6_bomb) {
                    const double aim =
                        nebula::CallValue(nullptr, nullptr, fn::point_direction, {300, 100, 700, Real(ship_, var::y)})
                            .Real();
                    EXPECT_LE(std::fabs(Real(s, var::direction) - aim), 15 + 1e-3);
                    EXPECT_FLOAT_EQ(Real(s, var::speed), 20);
                }
            }
            if (c.shot == nebula::obj_enemyweapon_1) {
                std::set<double> ring;
                for (int d = 0; d < 360; d += 20) ring.insert(d);
                EXPECT_EQ(directions, ring);
            }
            for (CInstance* s : made) nebula::Call(s, s, fn::instance_destroy);
        }
        nebula::Call(e, e, fn::instance_destroy);
        world_.Frames(1);
    }
}

TEST_F(MusicEnemy, ItCyclesItsHueWhenRainbowAndGoesBelowTheRoomWithoutSoundOrScore) {
    calllog::Start({"audio_play_sound"});
    CInstance* e = Enemy(512, 300, 2, 100);
    Set(e, var::rainbow, 1);
    Set(e, var::hue, 255);
    world_.Frames(1);
    EXPECT_EQ(Real(e, var::hue), 0);
    CInstance* plain = Enemy(300, 300, 2, 100);
    Set(plain, var::hue, 255);
    world_.Frames(1);
    EXPECT_EQ(Real(plain, var::hue), 255);
    EXPECT_EQ(Real(e, var::hue), 1);
    nebula::Call(plain, plain, fn::instance_destroy);

    // Below the room by half its scaled height (image_yscale, 1 here): 768 + 16.
    Set(e, var::y, 784);
    world_.Frames(1);
    ASSERT_EQ(Count(nebula::obj_music_enemy_1), 1u) << "still in the room";
    const double score = GetGlobal(var::score_music).Real(), killed = GetGlobal(var::enemies_killed).Real();
    calllog::g_Calls.clear();
    Set(e, var::y, 784.5);
    world_.Frames(1);
    EXPECT_EQ(Count(nebula::obj_music_enemy_1), 0u);
    EXPECT_EQ(GetGlobal(var::score_music).Real(), score);
    EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), killed);
    EXPECT_TRUE(calllog::Of("audio_play_sound").empty());
    EXPECT_EQ(Count(nebula::obj_death), 0u);
}

}  // namespace
