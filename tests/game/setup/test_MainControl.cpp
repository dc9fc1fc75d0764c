// The main controller and the sound scripts in the booted game: the music of each room as the audio layer
// plays it (the test back end's log of source starts, the voices behind the calls), the effects and tracks of
// the two sound scripts, the hue and the view movements against a Python model, the unlock notices on
// controller instances whose win is set by hand, the pads as the input layer's scripted pads come and go,
// the two alarms, and the game end's save, rumble stop and screenshot file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/Audio/test/AudioFake.h"
#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// The tests reach scripts and engine functions as fn::name and variables as var::name, so a name
// used below in that form needs its line here. A variable's handle does not say where it lives:
// SetGlobal and GetGlobal take it for a global, nebula::Get and nebula::Set for one instance.
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(audio_is_playing);
NEBULA_FUNCTION(audio_stop_all);
NEBULA_FUNCTION(audio_get_name);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_music_play);
NEBULA_FUNCTION(scr_gamepad_vibrate_start);
NEBULA_FUNCTION(instance_create);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(event_perform);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(game_end);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(view_rot);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(music_track);
NEBULA_VARIABLE(music_length);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(lose);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(popup_sprite);
NEBULA_VARIABLE(popup_sprite_blend);
NEBULA_VARIABLE(main);
NEBULA_VARIABLE(desc);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(alarm);

namespace {

using nebula::CallValue;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebula::Value;
using nebulatest::Game;

// ------------------------------------------------------------------ helpers

// main_control_model.py's series by name.
const std::map<std::string, std::vector<double>>& Model() {
    // The Python model runs once per test process and its result is kept here, so the references
    // that tests take into the vectors stay valid. A run that gave nothing leaves the map empty,
    // and the next call tries again. A test that asks for a missing series with at() fails by
    // exception.
    static std::map<std::string, std::vector<double>> values;
    if (!values.empty()) return values;
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/setup/main_control_model.py");
    EXPECT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    // Each line of output is a series name followed by its values, split at blanks: "rock 0.1 0.2"
    // would append 0.1 and 0.2 to values["rock"].
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        while (words >> word) values[name].push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}

// Every call of audio_play_sound with its arguments and the id it answered, through the engine's own.
struct Play {
    double sound, priority, loop, id;
};
std::vector<Play> g_Plays;
BuiltinProc g_EnginePlay = nullptr;
void RecordedPlay(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    // The engine plays first, so that result already holds its answer when the call is recorded.
    // An undefined answer becomes NAN, which equals nothing, so a later comparison of ids fails
    // instead of matching by chance.
    g_EnginePlay(result, self, other, argc, args);
    g_Plays.push_back({nebula::NumberOf(args[0]), nebula::NumberOf(args[1]), nebula::NumberOf(args[2]),
                       result.Kind() == KIND_UNDEFINED ? NAN : nebula::NumberOf(result)});
}
// Call it at most once in a test, since it saves whatever function is registered at that moment as
// the one RecordedPlay passes on to and TearDown puts back. The ASSERT leaves only this helper,
// not the test. The list is global and outlives a test, hence the clear.
void RecordPlays() {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("audio_play_sound", &id));
    Code_Function_Get(id, nullptr, &g_EnginePlay, nullptr, nullptr);
    Code_Function_Replace("audio_play_sound", RecordedPlay);
    g_Plays.clear();
}

// The ten sounds that count as music for MusicPlaying. A music sound missing here would go
// unnoticed by it, while voices of effects are passed over on purpose.
constexpr int32_t kMusic[] = {nebula::snd_music_menu,          nebula::snd_music_credits,
                              nebula::snd_music_level_mode_1,  nebula::snd_music_level_mode_2,
                              nebula::snd_music_level_mode_3,  nebula::snd_music_level_mode_boss,
                              nebula::snd_music_endless_mode,  nebula::snd_music_wave_mode,
                              nebula::snd_music_hardcore_mode, nebula::snd_music_hardcore_mode_boss};

bool Playing(double sound) { return CallValue(nullptr, nullptr, fn::audio_is_playing, {sound}).IsTrue(); }
// The music sounds that sound now: their voices are active and not being stopped (a stop silences a streamed
// voice at once and its channel's thread ends it soon after; audio_is_playing still counts it meanwhile).
std::set<int32_t> MusicPlaying() {
    // A set holds each sound once, so two voices of the same track look like one here. A test that
    // must tell a kept track from a restarted one also needs the recorded plays or the voice id.
    std::set<int32_t> out;
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        const CSoundVoice* v = Audio_VoiceAt(i);
        if (v == nullptr || !v->active || v->stopping != 0 || v->stopRequested) continue;
        if (std::find(std::begin(kMusic), std::end(kMusic), v->soundId) != std::end(kMusic)) out.insert(v->soundId);
    }
    return out;
}

// Waits until every stopped voice has ended (the streaming threads end the streamed ones in their own time),
// running frames meanwhile; at most two seconds.
void SettleStoppedVoices(Game& game) {
    for (int i = 0; i < 1000; ++i) {
        bool stopping = false;
        for (int32_t k = 0; k < Audio_VoiceCount(); ++k) {
            const CSoundVoice* v = Audio_VoiceAt(k);
            stopping |= v != nullptr && v->active && (v->stopping != 0 || v->stopRequested);
        }
        if (!stopping) return;
        game.Frames(1);
        // The frames move only the game's clock. The sleep gives the streaming threads real time
        // to end their voices: 1000 rounds of 2 ms make the two seconds, to which the frames' own
        // running time is added.
        usleep(2000);
    }
    ADD_FAILURE() << "stopped voices still active";
}

class MainControl : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << Game::Log();
        controller_ = Game::First(nebula::obj_main_control);
        ASSERT_NE(controller_, nullptr);
    }
    void TearDown() override {
        // A non-null pointer is the sign that RecordPlays ran in this test. It is set back to null
        // so that the next test, if it records nothing, restores nothing.
        if (g_EnginePlay != nullptr) Code_Function_Replace("audio_play_sound", g_EnginePlay);
        g_EnginePlay = nullptr;
    }
    // room_goto and one frame: the room has started at the frame's end (its room start event has run, none
    // of its steps yet).
    void Enter(double room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_.Frames(1);
        ASSERT_EQ(Game::Room(), static_cast<int32_t>(room));
        // The room change has given the controller a new record, so the old pointer must be
        // dropped before a test uses controller_ again. Tests rely on this and use controller_
        // directly after Enter.
        Controller();
    }
    // The controller now: a room change carries a persistent instance over as a new record.
    CInstance* Controller() {
        controller_ = Game::First(nebula::obj_main_control);
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. A
        // missing controller is reported here and still handed on as null.
        EXPECT_NE(controller_, nullptr);
        return controller_;
    }
    double Real(const nebula::Variable& v) { return nebula::Get(Controller(), v).Real(); }

    Game game_;
    CInstance* controller_ = nullptr;
};

// ------------------------------------------------------------------ music

TEST_F(MainControl, EachRoomStartsItsTrackOrKeepsTheMusicThatPlays) {
    RecordPlays();
    struct Entry {
        const char* what;
        int32_t room;
        double level, hardcore;
        std::set<int32_t> playing;
        int32_t newVoices;  // music sounds started by the entry
    };
    using namespace nebula;
    // The rows run in one game and build on each other: each starts with the music the row before
    // left. Level 10 is "kept" only because level 5 has just started the boss track, and level 0
    // keeps track 5 from level 13. Moving or removing a row changes what the next ones must
    // expect.
    const Entry entries[] = {
        {"the menu starts track 1", rm_menu, 0, 0, {snd_music_menu}, 1},
        {"the mode selection keeps it", rm_mode_select, 0, 0, {snd_music_menu}, 0},
        {"the settings keep it", rm_settings, 0, 0, {snd_music_menu}, 0},
        {"the leaderboards change nothing", rm_highscores, 0, 0, {snd_music_menu}, 0},
        {"level 3: track 4", rm_level_mode, 3, 0, {snd_music_level_mode_1}, 1},
        {"level 5: the boss track 7", rm_level_mode, 5, 0, {snd_music_level_mode_boss}, 1},
        {"level 10 while the boss music plays: kept", rm_level_mode, 10, 0, {snd_music_level_mode_boss}, 0},
        {"level 13: track 5", rm_level_mode, 13, 0, {snd_music_level_mode_2}, 1},
        {"level 0 keeps the music", rm_level_mode, 0, 0, {snd_music_level_mode_2}, 0},
        {"level 23: track 6", rm_level_mode, 23, 0, {snd_music_level_mode_3}, 1},
        {"level 30: the boss track", rm_level_mode, 30, 0, {snd_music_level_mode_boss}, 1},
        {"the credits change nothing", rm_credits, 0, 0, {snd_music_level_mode_boss}, 0},
        {"hardcore 3: track 8", rm_hardcore_mode, 0, 3, {snd_music_hardcore_mode}, 1},
        {"hardcore 5: track 9", rm_hardcore_mode, 0, 5, {snd_music_hardcore_mode_boss}, 1},
        {"endless: track 3", rm_endless_mode, 0, 0, {snd_music_endless_mode}, 1},
        {"wave: track 2", rm_wave_mode, 0, 0, {snd_music_wave_mode}, 1},
        {"the level selection: the menu music again", rm_level_select, 0, 0, {snd_music_menu}, 1},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        // Both numbers are set before the room is entered, because the track is chosen during the
        // entry and Enter has already run the room start when it returns.
        SetGlobal(var::level, e.level);
        SetGlobal(var::hardcore, e.hardcore);
        g_Plays.clear();
        Enter(e.room);
        EXPECT_EQ(MusicPlaying(), e.playing);
        // The recorder takes effects as well as music, so a row with 0 also states that the entry
        // plays no sound at all, and one with 1 that the track is the only sound it starts.
        EXPECT_EQ(static_cast<int32_t>(g_Plays.size()), e.newVoices);
        for (const Play& p : g_Plays) {
            EXPECT_EQ(p.priority, 100);
            EXPECT_EQ(p.loop, 1);
            EXPECT_EQ(p.id, GetGlobal(var::music).Real());
        }
        // audio_is_playing still counts a streamed voice that is being stopped. Without this wait,
        // the track the row has just replaced could pass for playing music during the next row.
        SettleStoppedVoices(game_);
    }
}

TEST_F(MainControl, EnteringAMenuRoomStopsTheCreditsMusicButNotTheMenuMusic) {
    Enter(nebula::rm_menu);
    // The id is kept now because scr_music_play writes the id of the credits track over
    // global.music further down.
    const double menu = GetGlobal(var::music).Real();
    Enter(nebula::rm_credits);
    CallValue(controller_, controller_, fn::scr_music_play, {0});  // as the credits screen starts it
    // Starting the credits track does not stop the menu music, so both voices sound here. That is
    // the state the next room entry has to sort out.
    EXPECT_EQ(MusicPlaying(), (std::set<int32_t>{nebula::snd_music_menu, nebula::snd_music_credits}));
    RecordPlays();
    Enter(nebula::rm_extras);
    EXPECT_EQ(MusicPlaying(), std::set<int32_t>{nebula::snd_music_menu});
    EXPECT_TRUE(g_Plays.empty());
    // The sound being the same is not enough: the same voice id still playing, with no recorded
    // play, shows that the menu music ran on and was not stopped and started again.
    EXPECT_TRUE(CallValue(nullptr, nullptr, fn::audio_is_playing, {menu}).IsTrue());
}

// The length of the track's file as sox reads it, in seconds.
double SoxLength(const std::string& path) {
    const RunResult r = RunProgram("sox", "--i -D '" + path + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    return std::strtod(r.out.c_str(), nullptr);
}

TEST_F(MainControl, TheMusicModeStopsAllThenPlaysItsTrackAndGivesTheControllersItsLength) {
    using namespace nebula;
    struct Case {
        double track;
        int32_t sound;  // -1: none
    };
    // Read with the track table of TracksPlayAtPriority100 below: music_track 0 to 3 give tracks 4
    // to 7, 4 gives 3, 5 gives 2, and 6 and 7 give 8 and 9. The values 9 and -1, outside the list
    // of eight, end at the boss track, while 8 plays nothing.
    const Case cases[] = {{0, snd_music_level_mode_1},   {1, snd_music_level_mode_2},   {2, snd_music_level_mode_3},
                          {3, snd_music_level_mode_boss}, {4, snd_music_endless_mode},    {5, snd_music_wave_mode},
                          {6, snd_music_hardcore_mode},   {7, snd_music_hardcore_mode_boss}, {8, -1},
                          {9, snd_music_level_mode_boss}, {-1, snd_music_level_mode_boss}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        // Going back to the menu leaves the music room, so that each case enters it anew with its
        // own music_track.
        Enter(rm_menu);
        SetGlobal(var::music_track, c.track);
        Enter(rm_music_mode);
        if (c.sound < 0) {
            EXPECT_TRUE(MusicPlaying().empty());  // track 10 is none of scr_music_play's
            continue;
        }
        EXPECT_EQ(MusicPlaying(), std::set<int32_t>{c.sound});
        const std::vector<CInstance*> controls = Game::Instances(obj_music_control);
        ASSERT_EQ(controls.size(), 1u);
        // The file is found by the sound's own name. No separator is added, so the game directory
        // has to end in one.
        const std::string file = std::string(GetGameDirectory()) + CallValue(nullptr, nullptr, fn::audio_get_name, {c.sound}).Text() + ".ogg";
        EXPECT_NEAR(nebula::Get(controls[0], var::music_length).Real(), SoxLength(file), 1e-3);
    }
}

// ------------------------------------------------------------------ the sound scripts

TEST_F(MainControl, EffectsPlayTheirSoundOnceAtTheirPriorityAndTheEffectsVolume) {
    using namespace nebula;
    SetGlobal(var::sound_vol, 0.35);
    RecordPlays();
    struct Effect {
        double n;
        int32_t sound;
        double priority;
    };
    // Fractions are cut toward zero: 8.9 plays effect 8, 2.5 plays 2, and -0.5 plays 0, where
    // rounding down would give -1 and no sound. Effect 3 is left out because it picks between two
    // sounds and has a test of its own.
    const Effect effects[] = {{0, snd_explosion_1, 90}, {1, snd_explosion_2, 90},    {2, snd_explosion_3, 90},
                              {4, snd_hit_2, 95},       {5, snd_powerup, 60},        {6, snd_fire, 30},
                              {7, snd_explosion_laser, 90}, {8, snd_noselect, 20},   {8.9, snd_noselect, 20},
                              {2.5, snd_explosion_3, 90},   {-0.5, snd_explosion_1, 90}};
    for (const Effect& e : effects) {
        SCOPED_TRACE(e.n);
        g_Plays.clear();
        // The back end's log goes on growing through the test, so the play is judged by its growth
        // of exactly one source.
        const size_t logged = AudioFake_Plays().size();
        CallValue(controller_, controller_, fn::scr_sound_play, {e.n});
        ASSERT_EQ(g_Plays.size(), 1u);
        EXPECT_EQ(g_Plays[0].sound, e.sound);
        EXPECT_EQ(g_Plays[0].priority, e.priority);
        EXPECT_EQ(g_Plays[0].loop, 0);
        EXPECT_EQ(AudioFake_Plays().size(), logged + 1);  // one source started
        // The id the script function answered leads to the engine's voice. This checks what the
        // voice really plays with, beyond the arguments it was asked for.
        const CSoundVoice* v = Audio_FindVoice(static_cast<int32_t>(g_Plays[0].id));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->soundId, e.sound);
        EXPECT_FLOAT_EQ(v->priority, static_cast<float>(e.priority));
        EXPECT_FLOAT_EQ(v->gain, 0.35f);  // at once
        EXPECT_FALSE(v->loop);
    }
}

TEST_F(MainControl, EffectThreeIsEitherHitAtEqualChanceAndNumbersOutsideTheTablesPlayNothing) {
    using namespace nebula;
    RecordPlays();
    int hit1 = 0, hit3 = 0;
    for (int i = 0; i < 1000; ++i) {
        g_Plays.clear();
        CallValue(controller_, controller_, fn::scr_sound_play, {3});
        ASSERT_EQ(g_Plays.size(), 1u);
        EXPECT_EQ(g_Plays[0].priority, 10);
        hit1 += g_Plays[0].sound == snd_hit_1;
        hit3 += g_Plays[0].sound == snd_hit_3;
        // Stops everything after each hundred plays (i = 99, 199 and so on), so that the voices of
        // a thousand plays do not pile up.
        if (i % 100 == 99) CallValue(nullptr, nullptr, fn::audio_stop_all);
    }
    EXPECT_EQ(hit1 + hit3, 1000);
    // For 1000 even draws the standard deviation is about 16, so the margin of 50 is a little over
    // three of them. Both counts are checked, though the sum of 1000 already ties one to the
    // other.
    EXPECT_NEAR(hit1, 500, 50);
    EXPECT_NEAR(hit3, 500, 50);

    // Nothing at all: no play, no source, and music keeps its voice.
    Enter(rm_menu);
    const Value music = GetGlobal(var::music);
    g_Plays.clear();
    const size_t logged = AudioFake_Plays().size();
    // 9 is the first number past the last effect, and 9.5 is cut to it. The text "1" plays nothing
    // although the number 1 would, so the kind of the value counts as well as its size.
    for (const Value& n : {Value(9), Value(-1), Value(9.5), Value("1"), Value()})
        CallValue(controller_, controller_, fn::scr_sound_play, {n});
    // The same for tracks, whose table goes one further: 9 is the last track and 10 the first
    // number without one.
    for (const Value& n : {Value(10), Value(-1), Value(11.5), Value("2"), Value()})
        CallValue(controller_, controller_, fn::scr_music_play, {n});
    EXPECT_TRUE(g_Plays.empty());
    EXPECT_EQ(AudioFake_Plays().size(), logged);
    // A number without a track leaves global.music as it was. This differs from a play that was
    // tried and failed, which writes -1 there.
    EXPECT_TRUE(nebula::Equal(GetGlobal(var::music), music));
}

TEST_F(MainControl, TracksPlayAtPriority100AndTheMusicVolumeAndTheCreditsTrackEndsButKeepsItsId) {
    using namespace nebula;
    SetGlobal(var::music_vol, 0.6);
    RecordPlays();
    for (int track = 0; track <= 9; ++track) {
        SCOPED_TRACE(track);
        CallValue(nullptr, nullptr, fn::audio_stop_all);
        g_Plays.clear();
        // The added 0.7 shows that tracks are cut to whole numbers like effects: 9.7 must still
        // play track 9, where rounding would give 10 and silence.
        CallValue(controller_, controller_, fn::scr_music_play, {track + 0.7});
        ASSERT_EQ(g_Plays.size(), 1u);
        const int32_t sounds[] = {snd_music_credits,      snd_music_menu,         snd_music_wave_mode,
                                  snd_music_endless_mode, snd_music_level_mode_1, snd_music_level_mode_2,
                                  snd_music_level_mode_3, snd_music_level_mode_boss, snd_music_hardcore_mode,
                                  snd_music_hardcore_mode_boss};
        EXPECT_EQ(g_Plays[0].sound, sounds[track]);
        EXPECT_EQ(g_Plays[0].priority, 100);
        // Track 0, the credits, is the only one of the ten that does not loop, which is why it
        // alone can end by itself in the second half of the test.
        EXPECT_EQ(g_Plays[0].loop, track == 0 ? 0 : 1);
        EXPECT_EQ(GetGlobal(var::music).Real(), g_Plays[0].id);
        const CSoundVoice* v = Audio_FindVoice(static_cast<int32_t>(g_Plays[0].id));
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->gain, 0.6f);
    }
    CallValue(nullptr, nullptr, fn::audio_stop_all);
    CallValue(controller_, controller_, fn::scr_music_play, {0});
    const double credits = GetGlobal(var::music).Real();
    ASSERT_TRUE(Playing(credits));
    game_.Frames(60 * 8);  // past the track's six seconds
    // The streaming worker ends the track in its own (real) time: frames on the fake clock can outrun it.
    for (int i = 0; i < 1000 && Playing(credits); ++i) {
        game_.Frames(1);
        usleep(2000);
    }
    EXPECT_FALSE(Playing(credits));
    // The id outlives its voice, so a value in global.music does not mean that music sounds. Code
    // that wants to know has to ask audio_is_playing.
    EXPECT_EQ(GetGlobal(var::music).Real(), credits);
}

TEST(SoundScripts, AFailedPlayLeavesMinusOneInMusicAndWithoutAudioMusicIsUndefinedAndTheGameRunsOn) {
    {
        Game game;
        // The device has to be missing before the engine opens its audio, so this is set in the
        // boot hook and not after Start. The block ends this game before the second one starts.
        game.AtBoot([] { AudioFake_SetDeviceAvailable(false); });
        ASSERT_TRUE(game.Start()) << Game::Log();
        game.Frames(1);
        CInstance* c = Game::First(nebula::obj_main_control);
        ASSERT_NE(c, nullptr);
        CallValue(c, c, fn::scr_music_play, {1});
        EXPECT_EQ(GetGlobal(var::music).Real(), -1);
        // The kind is checked too, because the two silent cases differ in it: without a device
        // global.music is the number -1, with -noaudio it is undefined.
        EXPECT_EQ(GetGlobal(var::music).Kind(), static_cast<uint32_t>(KIND_REAL));
        CallValue(c, c, fn::scr_sound_play, {5});  // the gain on -1 changes nothing
        // Frames answers the number of frames it ran, so getting back all 60 shows that the game
        // did not stop on the way.
        EXPECT_EQ(game.Frames(60), 60);
    }
    {
        Game game;
        ASSERT_TRUE(game.Start({"quillrun", "-noaudio"})) << Game::Log();
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_menu});
        EXPECT_EQ(game.Frames(120), 120);
        EXPECT_EQ(Game::Room(), nebula::rm_menu);
        EXPECT_TRUE(GetGlobal(var::music).IsUndefined());
    }
}

// ------------------------------------------------------------------ hue and views

TEST_F(MainControl, TheHueRunsOneAStepModulo256) {
    // From its creation in rm_init, before the store wait ends (the frame of a room change runs no step).
    game_.Frames(200);
    EXPECT_EQ(Real(var::hue), 200);
    // 300 steps in the menu from 0.
    Enter(nebula::rm_menu);
    nebula::Set(Controller(), var::hue, 0);
    game_.Frames(300);
    // 300 steps from 0 pass 255 once: 300 - 256 = 44.
    EXPECT_EQ(Real(var::hue), 44);
}

TEST_F(MainControl, TheMainMenuFadesInAndRocksItsViewAsTheModelAndOtherMenusStraightenIt) {
    Enter(nebula::rm_menu);
    // Fade, phase and angle all start from 0, as the model's series do, so that element n of a
    // series belongs to the frame n + 1 of the loop.
    SetGlobal(var::main_alpha, 0);
    nebula::Set(controller_, var::view_rot, 0);
    nebula::Set(controller_, var::view_angle, 0, 0);
    const std::vector<double>& rock = Model().at("rock");
    const std::vector<double>& alpha = Model().at("alpha");
    ASSERT_EQ(rock.size(), 720u);
    for (size_t n = 0; n < rock.size(); ++n) {
        game_.Frames(1);
        ASSERT_NEAR(nebula::Get(controller_, var::view_angle, 0).Real(), rock[n], 1e-5) << n + 1;
        if (n < alpha.size()) {
            ASSERT_NEAR(GetGlobal(var::main_alpha).Real(), alpha[n], 1e-12) << n + 1;
            // The closed form of the fade, as a check on the model itself: each step covers a 32nd
            // of what is left to 1. The first gives 1/32 = 0.03125, the second 1 - (31/32)^2,
            // about 0.0615, and 1 is approached without a jump.
            ASSERT_NEAR(GetGlobal(var::main_alpha).Real(), 1 - std::pow(31.0 / 32.0, n + 1), 1e-12) << n + 1;
        }
    }
    // The phase moves one degree a step, so 720 steps are two whole turns and bring it back to
    // where it began.
    EXPECT_EQ(Real(var::view_rot), 0);  // 720 degrees round

    // The settings straighten it by a 24th a step, with the phase back at 0; main_alpha stays.
    Enter(nebula::rm_settings);
    const double kept = GetGlobal(var::main_alpha).Real();
    // The angle is set after the entry, because a room start writes the rocking angle over it, as
    // ARoomStartSetsTheViewToTheRockingPhase shows.
    nebula::Set(controller_, var::view_angle, 0, 3);
    const std::vector<double>& straight = Model().at("straight");
    for (size_t n = 0; n < straight.size(); ++n) {
        game_.Frames(1);
        ASSERT_NEAR(nebula::Get(controller_, var::view_angle, 0).Real(), straight[n], 1e-6) << n + 1;
    }
    EXPECT_EQ(Real(var::view_rot), 0);
    EXPECT_EQ(GetGlobal(var::main_alpha).Real(), kept);

    // The rooms of play leave the view alone (their own controller, which tilts it, taken out).
    Enter(nebula::rm_level_mode);
    nebula::With(nullptr, nullptr, nebula::obj_game_control_parent,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    // Set only once the play controllers are gone. With them alive a changed angle would not tell
    // whether they or the main controller had moved it.
    nebula::Set(controller_, var::view_angle, 0, 2);
    game_.Frames(10);
    EXPECT_FLOAT_EQ(nebula::Get(controller_, var::view_angle, 0).Real(), 2);
}

TEST_F(MainControl, ARoomStartSetsTheViewToTheRockingPhase) {
    Enter(nebula::rm_menu);
    game_.Frames(30);  // view_rot 30 after the 30 end steps in the menu
    // The frame of the room change runs no step, so 30 frames give exactly 30 degrees.
    ASSERT_EQ(Real(var::view_rot), 30);
    Enter(nebula::rm_music_select);  // neither rocked nor straightened: the room start's angle stays
    // The phase survives the room change and the angle is worked out from it again: 4 * sin(30
    // degrees) = 2.
    EXPECT_NEAR(nebula::Get(controller_, var::view_angle, 0).Real(), 4 * std::sin(30 * std::numbers::pi / 180), 1e-6);
}

// ------------------------------------------------------------------ unlocks

struct Notice {
    double sprite, hue;
    std::string title, text;
    // The y of the notice after its first step. In the expected rows a notice that comes alone is
    // at 112 and a second one at 208, 96 further down.
    double bottom;
};
// The notices alive, oldest first.
std::vector<Notice> Notices() {
    std::vector<Notice> out;
    for (CInstance* p : Game::Instances(nebula::obj_popup)) {
        out.push_back({nebula::Get(p, var::popup_sprite).Real(), nebula::Get(p, var::popup_sprite_blend).Real(),
                       nebula::Get(p, var::main).Text(), nebula::Get(p, var::desc).Text(), nebula::Get(p, var::y).Real()});
    }
    return out;
}
// The expected colour comes from the engine's own conversion at full saturation and value, so a
// row needs to name only the hue.
double Hsv(double h) { return CallValue(nullptr, nullptr, fn::make_colour_hsv, {h, 255, 255}).Real(); }
void ClearNotices() {
    nebula::With(nullptr, nullptr, nebula::obj_popup,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}

TEST_F(MainControl, UnlocksShowTheirNoticesOnceAndTheSkinCountOnlyGrows) {
    using namespace nebula;
    struct Won {
        int32_t room;  // rm_level_mode or rm_hardcore_mode: its controller's win is set
        double level;  // global.level, or global.hardcore in hardcore mode
        double win;
        double rank;  // with level 30 completed when 30
        double skins, hardcoreUnlocked;  // before
        std::vector<Notice> notices;
        double skinsAfter, hardcoreAfter;
    };
    // The enemy lists carry 208 because they come second, after the skin won in the same step.
    const Notice pink{spr_skin1, Hsv(224), "New skin!", "Unlocked pink skin", 112};
    const Notice blue{spr_skin2, Hsv(136), "New skin!", "Unlocked blue skin", 112};
    const Notice red{spr_skin3, Hsv(5), "New skin!", "Unlocked red skin", 112};
    const Notice list{spr_enemy_1, Hsv(112), "Enemy list!", "Unlocked enemy list", 208};
    const Notice purple{spr_skin5, Hsv(176), "New skin!", "Unlocked purple skin", 112};
    const Notice hardList{spr_enemy_37, Hsv(80), "Hardcore enemy list!", "Unlocked Hardcore enemy list", 208};
    const Notice orange{spr_skin4, Hsv(32), "New skin!", "Unlocked orange skin", 112};
    const Notice mode{spr_enemy_43, Hsv(4), "Hardcore Mode!", "Unlocked Hardcore Mode", 112};
    // The hardcore mode notice is expected both ways: alone at 112 when the orange skin is not
    // given, and at 208 below the orange one.
    Notice modeSecond = mode;
    modeSecond.bottom = 208;
    // skin_unlocked acts as a highest number, not as a set: pink is 1, blue 2, red 3, orange 4 and
    // purple 5. A skin is given only when its number is above the present one. Level 20 first
    // therefore goes straight to 2 and shuts out pink, and hardcore 10 goes from 3 to 5, after
    // which rank 30 gives no orange.
    const std::vector<std::pair<const char*, std::vector<Won>>> sequences = {
        {"level 10, then 20: pink, then blue",
         {{rm_level_mode, 10, 1, 0, 0, 0, {pink}, 1, 0}, {rm_level_mode, 20, 1, 0, 1, 0, {blue}, 2, 0}}},
        {"20 first: only blue, and a later 10 adds nothing",
         {{rm_level_mode, 20, 1, 0, 0, 0, {blue}, 2, 0}, {rm_level_mode, 10, 1, 0, 2, 0, {}, 2, 0}}},
        {"level 30: red and the enemy list in one step", {{rm_level_mode, 30, 1, 0, 2, 0, {red, list}, 3, 0}}},
        {"a win below 1 does not count", {{rm_level_mode, 10, 0.9, 0, 0, 0, {}, 0, 0}}},
        {"a level that gives no skin", {{rm_level_mode, 15, 1, 0, 0, 0, {}, 0, 0}}},
        {"hardcore 10: purple and the hardcore list",
         {{rm_hardcore_mode, 10, 1, 0, 3, 0, {purple, hardList}, 5, 0}}},
        {"hardcore 10 with skin_unlocked 5: nothing", {{rm_hardcore_mode, 10, 1, 0, 5, 0, {}, 5, 0}}},
        {"rank 30 with level 30 done: orange and hardcore mode",
         {{rm_level_mode, 0, 0, 30, 3, 0, {orange, modeSecond}, 4, 1}}},
        {"rank 30 with skin_unlocked 5: only hardcore mode", {{rm_level_mode, 0, 0, 30, 5, 0, {mode}, 5, 1}}},
        {"rank 30 with everything unlocked: nothing", {{rm_level_mode, 0, 0, 30, 5, 1, {}, 5, 1}}},
    };
    for (const auto& [what, steps] : sequences) {
        SCOPED_TRACE(what);
        for (size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE(k);
            const Won& w = steps[k];
            // Everything that could unlock something is cleared before the entry, so that the
            // frame Enter runs cannot use up a notice or raise the counts left by the step before.
            SetGlobal(var::rank, 0);
            SetGlobal(var::level_completed, 30, 0);
            SetGlobal(var::level, 0);
            SetGlobal(var::hardcore, 0);
            Enter(w.room);
            // Popups left from before would be counted and would push the new ones down from 112,
            // so they go before the step is set up.
            ClearNotices();
            SetGlobal(var::skin_unlocked, w.skins);
            SetGlobal(var::hardcore_unlocked, w.hardcoreUnlocked);
            SetGlobal(var::rank, w.rank);
            SetGlobal(var::level_completed, 30, w.rank == 30 ? 1 : 0);
            if (w.room == rm_level_mode) {
                SetGlobal(var::level, w.level);
                // The win is written on the room's own controller, the level controller here and
                // the hardcore one below. The rank rows use level mode with level 0 and win 0, so
                // that only the rank can unlock something.
                nebula::Set(Game::First(obj_level_control), var::win, w.win);
            } else {
                SetGlobal(var::hardcore, w.level);
                nebula::Set(Game::First(obj_hardcore_control), var::win, w.win);
            }
            game_.Frames(1);
            const std::vector<Notice> got = Notices();
            // ASSERT, because the loop below indexes both lists by the same i. A wrong count ends
            // the whole test, so the sequences after it are not run.
            ASSERT_EQ(got.size(), w.notices.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].sprite, w.notices[i].sprite) << i;
                EXPECT_EQ(got[i].hue, w.notices[i].hue) << i;
                EXPECT_EQ(got[i].title, w.notices[i].title) << i;
                EXPECT_EQ(got[i].text, w.notices[i].text) << i;
                EXPECT_EQ(got[i].bottom, w.notices[i].bottom) << i;
            }
            EXPECT_EQ(GetGlobal(var::skin_unlocked).Real(), w.skinsAfter);
            EXPECT_EQ(GetGlobal(var::hardcore_unlocked).Real(), w.hardcoreAfter);
            // Once: the next steps, with the win still set, add nothing.
            game_.Frames(2);
            // The win and the rank still hold after two more steps. An unchanged number of notices
            // shows that the raised skin_unlocked and hardcore_unlocked keep them from being
            // announced again.
            EXPECT_EQ(Notices().size(), w.notices.size());
        }
    }
}

TEST_F(MainControl, ARankUpWithAShipIsAnnounced) {
    Enter(nebula::rm_level_mode);
    ClearNotices();
    SetGlobal(var::rank, 4);
    SetGlobal(var::xp, 1e9);
    SetGlobal(var::xpneeded, 10);
    // The ship is made last, when xp is already far above xpneeded, so the next step finds the
    // whole condition at once: rank 4 with enough xp becomes rank 5.
    nebula::InstanceCreate(nullptr, nullptr, 512, 600, nebula::obj_player);
    game_.Frames(1);
    const std::vector<Notice> got = Notices();
    // At least one, since only the first notice is judged here and others may follow it in the
    // same step.
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].sprite, nebula::spr_rank_up);
    EXPECT_EQ(got[0].title, "Rank up!");
    EXPECT_EQ(got[0].text, "Rank: 5");
    EXPECT_EQ(got[0].hue, Hsv(48));
}

// ------------------------------------------------------------------ pads

class MainControlPads : public MainControl {
  protected:
    // The pads of the slots present, from the next step: a pad plugged in or out makes the window system
    // tell the window that its devices changed, and the engine posts "gamepad discovered" or "gamepad lost".
    void Pads(const std::vector<int>& present) {
        // The list is the complete state: a slot not named in it is unplugged, so Pads({}) removes
        // every pad and Pads({1}) after Pads({1, 2}) removes only pad 2.
        for (int i = 0; i < 4; ++i)
            InputFake_SetPad(i, std::find(present.begin(), present.end(), i) != present.end(), InputPadState{});
        WindowFake_PushMessage(WM_DEVICECHANGE, 0, 0);
        game_.Frames(2);
    }
    // The system event performed on the controller with a map of these entries (value kinds as given).
    void SystemEvent(const std::vector<std::pair<const char*, Value>>& entries) {
        const Value map = CallValue(nullptr, nullptr, fn::ds_map_create);
        for (const auto& [key, value] : entries) CallValue(nullptr, nullptr, fn::ds_map_add, {map, key, value});
        // The event reads its map through the global g_AsyncLoad, as in a real delivery. The
        // previous value is put back afterwards, and the map can be destroyed at once because
        // event_perform has finished the event when it returns.
        const int32_t held = g_AsyncLoad;
        g_AsyncLoad = static_cast<int32_t>(map.Real());
        CallValue(controller_, controller_, fn::event_perform, {nebula::ev_other, 75});
        g_AsyncLoad = held;
        CallValue(nullptr, nullptr, fn::ds_map_destroy, {map});
    }
};

TEST_F(MainControlPads, ALostActivePadGivesTheKeyboardAndALaterPadIsPickedUp) {
    ASSERT_EQ(GetGlobal(var::gamepad_id).Real(), -1);
    Pads({1});
    EXPECT_EQ(GetGlobal(var::gamepad_mode).Real(), 1);
    EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), 1);
    // Another pad comes and goes: the active one stays.
    Pads({1, 2});
    Pads({1});
    EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), 1);
    EXPECT_EQ(GetGlobal(var::gamepad_mode).Real(), 1);
    // The active one goes: the keyboard.
    Pads({});
    EXPECT_EQ(GetGlobal(var::gamepad_mode).Real(), 0);
    EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), -1);
    // Two come: the first connected is taken.
    Pads({3, 2});
    EXPECT_EQ(GetGlobal(var::gamepad_mode).Real(), 1);
    // The order in the list does not matter. Pads sets the slots from 0 to 3, and of the two
    // connected ones the lower index, 2, is taken.
    EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), 2);
}

TEST_F(MainControlPads, SystemEventsWithoutTheirKeysOrWithANumberForTheTypeAreIgnored) {
    Pads({0});
    ASSERT_EQ(GetGlobal(var::gamepad_id).Real(), 0);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, Value>> entries;
        double mode, id;
    };
    // The rows share one state and depend on their order. The first five must leave pad 0 active,
    // the sixth takes it away, and the last works only because the game is then on the keyboard
    // while slot 0 is still plugged in, so that the search finds it again.
    const Case cases[] = {
        {"no pad_index", {{"event_type", Value("gamepad lost")}}, 1, 0},
        {"no event_type", {{"pad_index", Value(0)}}, 1, 0},
        {"a number as the type", {{"event_type", Value(1)}, {"pad_index", Value(0)}}, 1, 0},
        {"the text the gamepad layer does not post", {{"event_type", Value("pad lost")}, {"pad_index", Value(0)}}, 1, 0},
        {"another pad lost", {{"event_type", Value("gamepad lost")}, {"pad_index", Value(1)}}, 1, 0},
        {"the active pad lost", {{"event_type", Value("gamepad lost")}, {"pad_index", Value(0)}}, 0, -1},
        {"a pad discovered in keyboard mode", {{"event_type", Value("gamepad discovered")}, {"pad_index", Value(0)}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemEvent(c.entries);
        EXPECT_EQ(GetGlobal(var::gamepad_mode).Real(), c.mode);
        EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), c.id);
    }
}

// ------------------------------------------------------------------ hints

// The controller's draw_sprite and draw_text calls, through the engine's own.
struct Drawn {
    std::string what;  // a sprite's number, or a text
    double x, y;
    // Comparing whole lists also compares their order, so a hint set has to be drawn in the order
    // the test lists it, sprites before texts.
    bool operator==(const Drawn&) const = default;
};
std::vector<Drawn> g_Drawn;
BuiltinProc g_EngineSprite = nullptr, g_EngineText = nullptr;
// Other objects draw with the same two functions in the same frame. Only calls made by the main
// controller are hints, so the recorders pass the rest on and leave them out.
bool ByController(CInstance* self) { return self != nullptr && self->objectIndex == nebula::obj_main_control; }
void RecordedSprite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    g_EngineSprite(result, self, other, argc, args);
    // draw_sprite takes sprite, subimage, x and y, so the position is in arguments 2 and 3. The
    // subimage is not recorded. draw_text below takes x and y first and the text third.
    if (ByController(self))
        g_Drawn.push_back({std::to_string(nebula::Index(nebula::NumberOf(args[0]))), nebula::NumberOf(args[2]),
                           nebula::NumberOf(args[3])});
}
void RecordedText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    g_EngineText(result, self, other, argc, args);
    if (ByController(self)) {
        const nebula::Value text = nebula::Value::Copy(args[2]);
        g_Drawn.push_back({text.Text(), nebula::NumberOf(args[0]), nebula::NumberOf(args[1])});
    }
}
BuiltinProc Swap(const char* name, BuiltinProc with) {
    int32_t id = -1;
    BuiltinProc engine = nullptr;
    // An unknown name gives null and replaces nothing, which SetUp then reports.
    if (!Code_Function_Find(name, &id)) return nullptr;
    Code_Function_Get(id, nullptr, &engine, nullptr, nullptr);
    Code_Function_Replace(name, with);
    return engine;
}

class MainControlHints : public MainControl {
  protected:
    void SetUp() override {
        // The base has to start the game before the drawing functions are looked up and swapped.
        // TearDown goes the other way round: the drawing functions are put back first, then the
        // base does its part.
        MainControl::SetUp();
        g_EngineSprite = Swap("draw_sprite", RecordedSprite);
        g_EngineText = Swap("draw_text", RecordedText);
        ASSERT_NE(g_EngineSprite, nullptr);
        ASSERT_NE(g_EngineText, nullptr);
    }
    void TearDown() override {
        if (g_EngineSprite != nullptr) Code_Function_Replace("draw_sprite", g_EngineSprite);
        if (g_EngineText != nullptr) Code_Function_Replace("draw_text", g_EngineText);
        MainControl::TearDown();
    }
    // What one frame of the controller's GUI layer draws.
    std::vector<Drawn> OneFrame() {
        g_Drawn.clear();
        game_.Frames(1);
        return g_Drawn;
    }
};

TEST_F(MainControlHints, EachScreenHasItsHintSetAndTheKeyboardTextReplacesAnySet) {
    using namespace nebula;
    constexpr double W = 1024, H = 768;
    // Positions are counted from the lower right corner of the 1024 by 768 GUI layer, and texts
    // share one x: text(t, 16) is expected at 1008, 752.
    const auto sprite = [](int32_t s, double dx, double dy) { return Drawn{std::to_string(s), W - dx, H - dy}; };
    const auto text = [](const char* t, double dy) { return Drawn{t, W - 16, H - dy}; };
    // A set with a second hint is not just the first one with a line added: the select hint moves
    // up by 40 to make room, its stick from 70 to 110 above the bottom edge and its text from 48
    // to 88.
    const std::vector<Drawn> select = {sprite(spr_gamepad_stick, 127, 70), sprite(spr_gamepad_face1, 38, 66),
                                       text("Use    and   ", 48), text("to select.", 16)};
    const std::vector<Drawn> selectBack = {sprite(spr_gamepad_stick, 127, 110), sprite(spr_gamepad_face1, 38, 106),
                                           sprite(spr_gamepad_face2, 182, 36),   text("Use    and   ", 88),
                                           text("to select.", 56),               text("Use    to go back.", 16)};
    const std::vector<Drawn> viewBack = {sprite(spr_gamepad_stick, 151, 78), sprite(spr_gamepad_face2, 182, 36),
                                         text("Use    to view.", 56), text("Use    to go back.", 16)};
    const std::vector<Drawn> back = {sprite(spr_gamepad_face2, 182, 36), text("Use    to go back.", 16)};
    const std::vector<Drawn> none;
    const std::vector<Drawn> keys = {text("Use the arrow keys#and Z to select.", 16)};
    struct Screen {
        const char* what;
        int32_t room;
        int32_t opened;  // an object made in the room, or -1
        const std::vector<Drawn>& pad;
    };
    // The same object does not bring the same hint everywhere: a pause shows the select set in
    // level mode and nothing in hardcore mode.
    const Screen screens[] = {
        {"main menu", rm_menu, -1, select},
        {"mode selection", rm_mode_select, -1, selectBack},
        {"level selection", rm_level_select, -1, selectBack},
        {"settings", rm_settings, -1, selectBack},
        {"statistics", rm_statistics, -1, selectBack},
        {"extras", rm_extras, -1, selectBack},
        {"extras with an enemy list", rm_extras, obj_enemy_list, viewBack},
        {"leaderboards", rm_highscores, -1, viewBack},
        {"level mode", rm_level_mode, -1, none},
        {"level mode paused", rm_level_mode, obj_pause, select},
        {"endless mode in the settings", rm_endless_mode, obj_settings_audio, selectBack},
        {"wave mode in the key settings", rm_wave_mode, obj_settings_controls_keyboard, back},
        {"wave mode in the pad settings", rm_wave_mode, obj_settings_controls_gamepad, back},
        {"hardcore selection", rm_hardcore_select, -1, none},
        {"track selection", rm_music_select, -1, none},
        {"hardcore mode paused", rm_hardcore_mode, obj_pause, none},
        {"credits", rm_credits, -1, none},
    };
    for (const Screen& sc : screens) {
        SCOPED_TRACE(sc.what);
        Enter(sc.room);
        if (sc.opened >= 0) nebula::InstanceCreate(nullptr, nullptr, 0, 0, sc.opened);
        // The mode is switched by hand with no pad plugged in, so the choice between pad and
        // keyboard hints is tested on the mode alone.
        SetGlobal(var::gamepad_mode, 1);
        EXPECT_EQ(OneFrame(), sc.pad);
        SetGlobal(var::gamepad_mode, 0);
        // The keyboard has a single text for every set, but it appears only on screens that have a
        // pad set. A screen without one stays empty in both modes.
        EXPECT_EQ(OneFrame(), sc.pad.empty() ? none : keys);
    }
}

TEST_F(MainControlHints, ALostPadGivesTheKeyboardTextFromTheNextFrame) {
    using namespace nebula;
    Enter(rm_mode_select);
    for (int i = 0; i < 4; ++i) InputFake_SetPad(i, i == 0, InputPadState{});
    WindowFake_PushMessage(WM_DEVICECHANGE, 0, 0);
    game_.Frames(2);
    ASSERT_EQ(GetGlobal(var::gamepad_id).Real(), 0);
    // Three sprites and three texts make the six.
    EXPECT_EQ(OneFrame().size(), 6u);  // the select-and-back set
    InputFake_SetPad(0, false, InputPadState{});
    WindowFake_PushMessage(WM_DEVICECHANGE, 0, 0);
    // Stops at the first frame that finds the keyboard in use, after three at the latest, so that
    // OneFrame below records the frame directly after the change.
    for (int frame = 0; frame < 3 && GetGlobal(var::gamepad_mode).IsTrue(); ++frame) game_.Frames(1);
    ASSERT_EQ(GetGlobal(var::gamepad_mode).Real(), 0);
    EXPECT_EQ(OneFrame(), (std::vector<Drawn>{{"Use the arrow keys#and Z to select.", 1008, 752}}));
}

TEST_F(MainControlPads, ARumbleOf30StepsStopsThe30thStepAfterItStarted) {
    Pads({0});
    // Drops what was sent to the motors while the pad was being connected, so that the first
    // entries seen belong to this rumble.
    InputFake_Rumbles().clear();
    CallValue(controller_, controller_, fn::scr_gamepad_vibrate_start, {0, 30, 1, 1});
    // The motors take what the game asks at the next frame's pad update.
    int startedAt = -1, stoppedAt = -1;
    for (int frame = 1; frame <= 40 && stoppedAt < 0; ++frame) {
        game_.Frames(1);
        for (const InputFakeRumble& r : InputFake_Rumbles()) {
            if (r.index != 0) continue;
            // Both motors at full strength, 1, arrive as 65535. A zero counts as the stop only
            // once the start has been seen, so an earlier reset of the motors is not mistaken for
            // it.
            if (r.left == 65535 && r.right == 65535 && startedAt < 0) startedAt = frame;
            if (r.left == 0 && r.right == 0 && startedAt > 0 && stoppedAt < 0) stoppedAt = frame;
        }
        // Emptied after each frame, so that an entry is dated by the frame it came in and not
        // found again in the next.
        InputFake_Rumbles().clear();
    }
    EXPECT_EQ(startedAt, 1);
    // Started in frame 1, the rumble has to stop in frame 31, well within the 40 frames of the
    // loop. If no stop came, stoppedAt would still be -1 and the difference -2.
    EXPECT_EQ(stoppedAt - startedAt, 30);
}

TEST_F(MainControl, TheTickReArmsInMenuRoomsAndWhileAnEndlessOrWaveRunIsLost) {
    using namespace nebula;
    Enter(rm_menu);
    EXPECT_GE(controller_->alarm[1], 0);  // armed at 6 by the room start
    EXPECT_LE(controller_->alarm[1], 6);
    // Twenty steps are more than three rounds of a 6-step alarm, so one that was not armed again
    // would show up as a negative value on the way.
    for (int i = 0; i < 20; ++i) {
        game_.Frames(1);
        EXPECT_GE(controller_->alarm[1], 0) << i;
    }
    struct Case {
        int32_t room, control;
        double lose;
        bool rearmed;
    };
    // A run counts as lost at 1, not at 0.9 or 0.5, and the level mode row shows that even a full
    // loss re-arms nothing there.
    const Case cases[] = {{rm_endless_mode, obj_endless_control, 0, false}, {rm_endless_mode, obj_endless_control, 1, true},
                          {rm_endless_mode, obj_endless_control, 0.9, false}, {rm_wave_mode, obj_wave_control, 1, true},
                          {rm_wave_mode, obj_wave_control, 0.5, false}, {rm_level_mode, obj_level_control, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.room << " lose " << c.lose);
        Enter(c.room);
        nebula::Set(Game::First(c.control), var::lose, c.lose);
        // With 1 left, the alarm goes off in the next step, so the case does not depend on how far
        // the room start's own countdown has come.
        nebula::Set(controller_, var::alarm, 1, 1);
        game_.Frames(2);  // the alarm goes off, and a re-armed one counts down from 6
        EXPECT_EQ(controller_->alarm[1] > 0, c.rearmed) << controller_->alarm[1];
    }
}

// ------------------------------------------------------------------ game end

TEST(MainControlGameEnd, TheGameEndSavesEveryKeyStopsTheMotorsAndRemovesTheScreenshot) {
    char dir[] = "/tmp/nebula_end_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string data = dir;
    {
        Game game;
        // Set after the Game object exists and before Start, so that the running game already uses
        // this folder. The save can then be read after the game is gone.
        setenv("XDG_DATA_HOME", data.c_str(), 1);  // a save area that outlives the game's folder
        game.AtBoot([] { InputFake_SetPad(0, true); });
        ASSERT_TRUE(game.Start()) << Game::Log();
        game.Frames(2);
        // The pad has to be the active one, or the rumble stop at the end would have nothing to
        // act on.
        ASSERT_EQ(GetGlobal(var::gamepad_mode).Real(), 1);
        const std::string shot = Game::SaveArea() + "scr_steam.tmp";
        ASSERT_EQ(std::system(("mkdir -p '" + Game::SaveArea() + "' && echo x > '" + shot + "'").c_str()), 0);
        // From here on an entry comes from the ending game, so the zero looked for below cannot be
        // an older one.
        InputFake_Rumbles().clear();
        nebula::Call(nullptr, nullptr, fn::game_end);
        game.Frames(1);
    }  // the game ends: its game end event runs
    const std::string area = data + "/Nebula Raid/";
    struct stat st;
    // A failing stat means that the screenshot is gone. The decoded save in the same folder shows
    // that the path itself is right.
    EXPECT_NE(stat((area + "scr_steam.tmp").c_str(), &st), 0);
    const std::string decoded = CaptureOutput(support::Python() + " " + support::SourceDir() +
                                              "/tests/game/setup/save_text.py decode '" + area + "nebularaid.dat'");
    // The decoder's lines are counted, so a save that is missing or cut short shows up as fewer
    // than 95.
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), '\n'), 95) << decoded;
    bool stopped = false;
    for (const InputFakeRumble& r : InputFake_Rumbles()) stopped |= r.index == 0 && r.left == 0 && r.right == 0;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
}

}  // namespace
