// The mode controllers in the booted game's play rooms: the set-up of every room start and restart, the
// power-up timers, the music's pitch (audio_sound_pitch noted on its way, CallLog.h), the loss with its
// countdown and the results screen's restart and back, the enemies killed in the score modes, the
// game-over text, the level and hardcore controllers' pop-ups, rank checkpoint, ends of a lost game and
// advances after a won one, and the four pause triggers. Shake and wobble are test_GameModeView.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "../menus/CallLog.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Zuzu_Functions.h"
#include "ModeWorld.h"
#include "Platform/Store/StoreApi.h"
#include "Platform/Store/test/StoreFake.h"

// Each name declared here is reached below through fn:: for a function and var:: for a variable.
// The same var:: name serves an instance's own variable (Get, Set, Real) and a global (GetGlobal,
// SetGlobal), so the call used decides which one is meant.
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(scr_pause);
NEBULA_FUNCTION(room_restart);
NEBULA_FUNCTION(part_system_exists);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(pitch);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(lose);
NEBULA_VARIABLE(stop);
NEBULA_VARIABLE(red);
NEBULA_VARIABLE(kb_pause);
NEBULA_VARIABLE(gp_pause);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(ps_main);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);

namespace {

using modetest::Count;
using modetest::g_Noted;
using modetest::Real;
using modetest::World;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

// Key codes for the input handed to Apply: the game-over text offers Z for another game and Escape
// for the menu.
constexpr int32_t kZ = 'Z', kEscape = 27;

// The game-over texts among the logged ones (the HUD draws texts of its own).
std::vector<calllog::Text> GameOverTexts() {
    std::vector<calllog::Text> out;
    for (const calllog::Text& t : calllog::Texts()) {
        // With 0 as its start position rfind can only match at the very beginning, so this is a
        // starts-with test; a HUD text that merely contains the words further on is not taken.
        if (t.text.rfind("Your score: ", 0) == 0) out.push_back(t);
    }
    return out;
}
double Map(const char* key) {
    // Looks the key up in the game's own controls map, so the expected pause bindings follow
    // whatever that map holds instead of being fixed in the test.
    return nebula::CallValue(nullptr, nullptr, fn::ds_map_find_value, {GetGlobal(var::controls), key}).Real();
}
bool ParticlesExist() {
    // Asks the engine about the id in the global, since the global alone would still hold a number
    // after the system behind it was destroyed.
    return nebula::CallValue(nullptr, nullptr, fn::part_system_exists, {GetGlobal(var::ps_main)}).IsTrue();
}
// The particle systems that exist (the game makes no more than a few).
int ParticleSystems() {
    int n = 0;
    // Probes the ids 0 to 63 one by one. A system with an id of 64 or above would go uncounted, so
    // the limit has to grow if the game ever makes that many.
    for (int i = 0; i < 64; ++i) n += nebula::CallValue(nullptr, nullptr, fn::part_system_exists, {i}).IsTrue() ? 1 : 0;
    return n;
}
// The power-up state as a game would have left it, so that the set-up's reset shows.
void LeaveAGameBehind() {
    // Each value differs from what the set-up test expects afterwards, for instance attack 2
    // against 1, pitch 0.3 against 1 and clone 1 against 0. A reset that is left out therefore
    // fails under that variable's name.
    SetGlobal(var::infinite_powerup, 1);
    SetGlobal(var::powerup, 4);
    SetGlobal(var::poweruptime, 7);
    SetGlobal(var::attack, 2);
    SetGlobal(var::attacktime, 3);
    SetGlobal(var::clone, 1);
    SetGlobal(var::clone_time, 5);
    SetGlobal(var::pitch, 0.3);
}

// Boots a new world for every test. When the boot fails, the ASSERT in SetUp keeps the test body
// from running. The call log is shared by the whole program, so TearDown stops it even when a test
// has returned early from a failed ASSERT and would have left it noting calls into the next one.
class GameMode : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(world_.Start()); }
    void TearDown() override { calllog::Stop(); }
    World world_;
};

// ---------------------------------------------------------------------------------------------- set-up

TEST_F(GameMode, EveryRoomStartAndRestartGivesAFreshShipHudParticlesClearedPowerUpsAndAFullSave) {
    const struct {
        const char* name;
        int32_t room, controller;
    } cases[] = {
        {"endless", nebula::rm_endless_mode, nebula::obj_endless_control},
        {"wave", nebula::rm_wave_mode, nebula::obj_wave_control},
        {"level", nebula::rm_level_mode, nebula::obj_level_control},
        {"hardcore", nebula::rm_hardcore_mode, nebula::obj_hardcore_control},
    };
    // The four modes run one after another in a single boot, so each case after the first is
    // entered from the room the previous one left. The globals are spoilt again before every
    // entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LeaveAGameBehind();
        // The counter runs on through the whole boot, so only differences from this value count: 1
        // after the entry and 2 after the restart.
        const int savesBefore = g_Noted.saves;
        ASSERT_TRUE(world_.Enter(c.room));
        CInstance* ctl = World::Controller(c.controller);
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(g_Noted.saves - savesBefore, 1);
        ASSERT_EQ(Count(nebula::obj_player), 1u);
        CInstance* ship = Game::First(nebula::obj_player);
        EXPECT_EQ(Real(ship, var::x), 512);
        EXPECT_EQ(Real(ship, var::y), 784);  // created at 640, its Create starts the fly-in below the room
        EXPECT_TRUE(Get(ship, var::start_move).IsTrue());
        EXPECT_EQ(Count(nebula::obj_hud_draw), 1u);
        const struct {
            const nebula::Variable* v;
            double want;
        } globals[] = {{&var::infinite_powerup, 0}, {&var::powerup, 0}, {&var::poweruptime, 0}, {&var::attack, 1},
                       {&var::attacktime, 0},       {&var::clone, 0},   {&var::clone_time, 0},  {&var::pitch, 1}};
        // The variable's name goes into the failure message, as the loop would otherwise not tell
        // which of the eight is wrong.
        for (const auto& g : globals) EXPECT_EQ(GetGlobal(*g.v).Real(), g.want) << g.v->Name();
        const struct {
            const nebula::Variable* v;
            double want;
        } own[] = {{&var::wave, c.room == nebula::rm_wave_mode ? 0.0 : -1.0},  // wave mode's Create starts wave 0
                   {&var::win, 0},
                   {&var::lose, 0},
                   {&var::stop, 0},
                   {&var::red, 0},
                   {&var::kb_pause, Map("kb_pause")},
                   {&var::gp_pause, Map("gp_pause")}};
        for (const auto& o : own) EXPECT_EQ(Real(ctl, *o.v), o.want) << o.v->Name();
        // The alarm is set but has not gone off yet when Enter returns. What it does belongs to a
        // later frame, which is why the rank test waits two frames for it.
        EXPECT_EQ(Get(ctl, var::alarm, 1).Real(), 1);
        EXPECT_TRUE(ParticlesExist());
        // The count to compare with after the restart. One more then would mean that the old
        // system was left behind, one less that no new one was made.
        const int systems = ParticleSystems();

        // room_restart: the old controller's Room End frees its particle system, the new start makes one.
        world_.Frames(5);
        // The restart is only requested here and takes effect when the step ends, hence the frame
        // that follows before anything is checked.
        nebula::Call(ctl, ctl, fn::room_restart);
        world_.Frames(1);
        // Looked up again because the restart replaces the controller; the earlier pointer must
        // not be used beyond this point.
        ctl = World::Controller(c.controller);
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(ParticleSystems(), systems);
        EXPECT_EQ(Count(nebula::obj_player), 1u);
        EXPECT_EQ(Count(nebula::obj_hud_draw), 1u);
        EXPECT_TRUE(ParticlesExist());
        EXPECT_EQ(g_Noted.saves - savesBefore, 2);
    }
}

// -------------------------------------------------------------------------------------------- timers

TEST_F(GameMode, ThePowerUpTimersRunOutBySecondsAndStandStillUnderThePauseMenu) {
    // At 60 steps a second, 3 s end at step 180, 2 s at 120 and 1 s at 60. A 0 in the last three
    // columns means the effect was off from the start.
    const struct {
        const char* name;
        double infinite, poweruptime, attacktime, clonetime;
        bool paused;
        int powerupEnds, attackEnds, cloneEnds;  // the step after which each effect is off; -1 never
    } cases[] = {
        {"a power-up of 3 s", 0, 3, 0, 0, false, 180, 0, 0},
        {"infinite, double attack 2 s, clone 1 s", 1, 3, 2, 1, false, -1, 120, 60},
        {"under the pause menu", 0, 3, 2, 1, true, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
        CInstance* ctl = World::Controller(nebula::obj_level_control);
        ASSERT_NE(ctl, nullptr);
        SetGlobal(var::infinite_powerup, c.infinite);
        // The power-up is on in all three cases, so its end has no "off from the start" form as
        // the other two have.
        SetGlobal(var::powerup, 3);
        SetGlobal(var::poweruptime, c.poweruptime);
        // The resting values differ: attack is off at 1, clone at 0. The checks in the loop below
        // look for these same values.
        SetGlobal(var::attack, c.attacktime > 0 ? 2 : 1);
        SetGlobal(var::attacktime, c.attacktime);
        SetGlobal(var::clone, c.clonetime > 0 ? 1 : 0);
        SetGlobal(var::clone_time, c.clonetime);
        // Opens the menu with the controller as the caller, after the timers are set, so that not
        // even one step of them can pass unpaused.
        if (c.paused) nebula::Call(ctl, ctl, fn::scr_pause);
        // -1 stands for "still on" and 0 for "never was on". An effect that starts at 0 is not
        // looked at again in the loop, because only negative values are replaced.
        int powerupEnds = -1, attackEnds = c.attacktime > 0 ? -1 : 0, cloneEnds = c.clonetime > 0 ? -1 : 0;
        // 240 steps are a second more than the longest timer, so a -1 left after the loop shows an
        // effect that really did not end.
        for (int step = 1; step <= 240; ++step) {
            world_.Frames(1);
            // The test for a negative value keeps the first step at which the effect is off;
            // without it each later step would overwrite the number.
            if (powerupEnds < 0 && nebula::Equal(GetGlobal(var::powerup).Real(), 0)) powerupEnds = step;
            if (attackEnds < 0 && nebula::Equal(GetGlobal(var::attack).Real(), 1)) attackEnds = step;
            if (cloneEnds < 0 && nebula::Equal(GetGlobal(var::clone).Real(), 0)) cloneEnds = step;
        }
        for (const auto& [got, want, name] :
             {std::tuple{powerupEnds, c.powerupEnds, "powerup"}, std::tuple{attackEnds, c.attackEnds, "attack"},
              std::tuple{cloneEnds, c.cloneEnds, "clone"}}) {
            // Expectations of 0 and -1 are states and must match exactly. A step number may be off
            // by one: for 180, the values 179, 180 and 181 pass.
            if (want <= 0) {
                EXPECT_EQ(got, want) << name;
            } else {
                EXPECT_NEAR(got, want, 1) << name;
            }
        }
        if (c.paused) {
            // The remaining times must be exactly the ones set above, so a pause that let even
            // part of a second pass is noticed.
            EXPECT_EQ(GetGlobal(var::poweruptime).Real(), 3);
            EXPECT_EQ(GetGlobal(var::attacktime).Real(), 2);
            EXPECT_EQ(GetGlobal(var::clone_time).Real(), 1);
        } else if (c.infinite > 0.5) {
            // With the infinite power-up its time is not used up at all, while the attack and
            // clone timers of the same case have run out as usual.
            EXPECT_EQ(GetGlobal(var::poweruptime).Real(), 3);
            EXPECT_EQ(GetGlobal(var::powerup).Real(), 3);
        }
        // Out of the pause menu for the next case.
        nebula::With(nullptr, nullptr, nebula::obj_pause,
                     [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
    }
}

// --------------------------------------------------------------------------------------------- pitch

TEST_F(GameMode, ThePitchFallsBy0025FromTheStepAfterTheLossToNoneAfter40AndRisesBy005OnANewShip) {
    ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
    // The log is started only after these frames, so that its first entry belongs to the first
    // step without a ship.
    world_.Frames(30);
    calllog::Start({"audio_sound_pitch"});
    World::KillShip();
    world_.Frames(50);
    std::vector<double> pitches;
    // Argument 0 of audio_sound_pitch is the sound and argument 1 the pitch.
    for (const calllog::Call& c : calllog::Of("audio_sound_pitch")) pitches.push_back(c.N(1));
    // One call a step, 50 in all. It is an ASSERT because the loop below indexes the vector up to
    // 49.
    ASSERT_EQ(pitches.size(), 50u);
    // The first step without a ship applies the pitch from before its change.
    for (size_t i = 0; i < 50; ++i)
        EXPECT_NEAR(pitches[i], std::max(0.0, 1 - 0.025 * static_cast<double>(i)), 1e-9) << i;
    // Compared exactly: the fall must stop at 0 itself and neither go below it nor hang at a
    // rounding remainder in the ten steps after the 40th.
    EXPECT_EQ(GetGlobal(var::pitch).Real(), 0);
    // A new ship: back up by 0.05 a step.
    calllog::g_Calls.clear();
    nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player);
    // 22 steps show both the rise and its end. Entry 0 is still 0, entry 1 is 0.05, entry 20
    // reaches 1 and entry 21 has to stay there.
    world_.Frames(22);
    pitches.clear();
    for (const calllog::Call& c : calllog::Of("audio_sound_pitch")) pitches.push_back(c.N(1));
    ASSERT_EQ(pitches.size(), 22u);
    for (size_t i = 0; i < 22; ++i) EXPECT_NEAR(pitches[i], std::min(1.0, 0.05 * static_cast<double>(i)), 1e-9) << i;
}

// ---------------------------------------------------------------------------------------------- loss

TEST_F(GameMode, TheStepWithoutAShipStartsTheCountdownOnceAndHonoursNoPauseKey) {
    ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
    world_.Frames(30);
    CInstance* ctl = World::Controller(nebula::obj_level_control);
    ASSERT_NE(ctl, nullptr);
    // Taken from the controller, so the test presses the key that is really bound to pause.
    const int32_t pauseKey = static_cast<int32_t>(Real(ctl, var::kb_pause));
    // The key reads as pressed in the step that is the first without a ship.
    world_.Apply({{pauseKey}, 0, 0, 0}, 0);
    // The ship is still there and no step has seen it missing, so the loss must come from the next
    // frame and not from the key.
    EXPECT_EQ(Real(ctl, var::lose), 0);
    World::KillShip();
    world_.Frames(1);
    EXPECT_EQ(Real(ctl, var::lose), 1);
    EXPECT_EQ(Real(ctl, var::stop), 1);
    // The step that finds the ship gone sets the alarm, and counting starts with the following
    // frame. That is why it still reads a full 90 here.
    EXPECT_EQ(Get(ctl, var::alarm, 0).Real(), 90);
    // The pause key reads as pressed in this very step, yet the loss wins and no menu opens.
    EXPECT_EQ(Count(nebula::obj_pause), 0u);
    // The countdown is not started again: it runs down.
    world_.Frames(10);
    // 90 less 10 frames. If every step without a ship set the alarm anew, it would never get down
    // to 80.
    EXPECT_EQ(Get(ctl, var::alarm, 0).Real(), 80);
    world_.Release();
    EXPECT_EQ(Count(nebula::obj_pause), 0u);
}

TEST_F(GameMode, TheScoreModesKillEveryEnemyOnALossAndLevelModeLeavesThem) {
    const struct {
        const char* name;
        int32_t room, controller;
        bool killed;
    } cases[] = {
        {"endless", nebula::rm_endless_mode, nebula::obj_endless_control, true},
        {"wave", nebula::rm_wave_mode, nebula::obj_wave_control, true},
        {"level", nebula::rm_level_mode, nebula::obj_level_control, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(world_.Enter(c.room));
        CInstance* ctl = World::Controller(c.controller);
        ASSERT_NE(ctl, nullptr);
        // The ship goes first, so each hand-made controller step below is already one without a
        // ship.
        World::KillShip();
        std::vector<CInstance*> enemies;
        for (int i = 0; i < 3; ++i) {
            CInstance* e = nebula::FindInstance(
                nebula::InstanceCreate(nullptr, nullptr, 200 + 200 * i, -300, nebula::obj_enemy_1));
            ASSERT_NE(e, nullptr);
            // An alarm at -1 is off, so the enemy's Alarm 0 cannot run during the test.
            e->SetAlarm(0, -1);
            // Different values, 50, 51 and 52, show in level mode that each enemy keeps its own
            // hp.
            Set(e, var::hp, 50 + i);
            enemies.push_back(e);
        }
        // Three rounds, because the kill has to be repeated in every step after the loss and not
        // only in the one that notices it.
        for (int step = 0; step < 3; ++step) {
            // What the controller's step leaves, before the enemies' own step would take the dead ones out.
            World::StepByHand(ctl);
            for (size_t i = 0; i < enemies.size(); ++i) {
                // In the first round the enemies still have their hp from creation, and from the
                // second round on the 40 given at the end of the round before.
                const double before = step == 0 ? 50.0 + static_cast<double>(i) : 40.0;
                EXPECT_EQ(Real(enemies[i], var::hp), c.killed ? 0.0 : before) << i;
            }
            // Brings the enemies back to life for the next round; left at 0, they could not show
            // whether the controller kills them again.
            for (CInstance* e : enemies) Set(e, var::hp, 40);
        }
        EXPECT_EQ(Real(ctl, var::lose), 1);
    }
}

TEST_F(GameMode, TheGameOverTextShowsInTheScoreModesFromTheFrameAfterTheShipIsGone) {
    const struct {
        const char* name;
        int32_t room;
        bool gamepad;
        std::string text;  // "" for none
    } cases[] = {
        {"endless, keyboard", nebula::rm_endless_mode, false,
         "Your score: 1234##Best score: 5678###Press Z to play again.##Press Escape to return to the menu."},
        {"wave, gamepad", nebula::rm_wave_mode, true,
         "Your score: 12##Best score: 99###Press   to play again.##Press   to return to the menu."},
        {"level", nebula::rm_level_mode, false, ""},
        {"hardcore", nebula::rm_hardcore_mode, false, ""},
    };
    // The state setters are noted along with the drawing, since the font and vertical alignment of
    // a text can only be found from the calls that came before it.
    calllog::Start({"draw_text", "draw_sprite", "draw_set_halign", "draw_set_valign", "draw_set_font"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(world_.Enter(c.room));
        // After the mode's set-up, which starts its score at 0.
        SetGlobal(var::score_endless, 1234);
        SetGlobal(var::highscore_endless, 5678);
        SetGlobal(var::score_wave, 12);
        SetGlobal(var::highscore_wave, 99);
        // The checks before the loss need a living ship, so one is made if the room has none at
        // this point.
        if (Count(nebula::obj_player) == 0) nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player);
        SetGlobal(var::gamepad_mode, c.gamepad ? 1 : 0);
        // Drops what was drawn while the room was entered; the next three frames must then be free
        // of the text and of button sprites.
        calllog::g_Calls.clear();
        world_.Frames(3);
        EXPECT_TRUE(GameOverTexts().empty());
        EXPECT_TRUE(calllog::Of("draw_sprite").empty());
        World::KillShip();
        calllog::g_Calls.clear();
        world_.Frames(1);
        const std::vector<calllog::Text> texts = GameOverTexts();
        // Level and hardcore mode end here, as there is no text whose place or style could be
        // checked.
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].x, 512);
        EXPECT_EQ(texts[0].y, 192);
        EXPECT_EQ(texts[0].colour, nebula::c_white);
        EXPECT_EQ(texts[0].halign, 1);
        // The vertical alignment and the font in force at the text.
        double valign = -1, font = -1;
        // Goes through the calls in order and remembers the latest setting of each kind. It stops
        // at the game-over text, so settings made for later drawing do not count.
        for (const calllog::Call& call : calllog::g_Calls) {
            if (call.name == "draw_set_valign") valign = call.N(0);
            if (call.name == "draw_set_font") font = call.N(0);
            if (call.name == "draw_text" && call.T(2) == c.text) break;
        }
        EXPECT_EQ(valign, 1);
        EXPECT_EQ(font, nebula::fnt_big);
        const std::vector<calllog::Call> sprites = calllog::Of("draw_sprite");
        if (c.gamepad) {
            // With a pad the text has gaps where the key names would be, and one button sprite
            // belongs to each line. In draw_sprite argument 0 is the sprite and arguments 2 and 3
            // its position.
            ASSERT_EQ(sprites.size(), 2u);
            EXPECT_EQ(sprites[0].N(0), nebula::spr_gamepad_face1);
            EXPECT_EQ(sprites[0].N(2), 416);
            EXPECT_EQ(sprites[0].N(3), 208);
            EXPECT_EQ(sprites[1].N(0), nebula::spr_gamepad_face2);
            EXPECT_EQ(sprites[1].N(2), 340);
            EXPECT_EQ(sprites[1].N(3), 248);
        } else {
            EXPECT_TRUE(sprites.empty());
        }
        // The numbers follow the globals while it shows.
        SetGlobal(var::score_endless, 1300);
        calllog::g_Calls.clear();
        world_.Frames(1);
        // Only the endless text reads this global. In wave mode the change has no effect on the
        // text, so nothing is asked of it there.
        if (c.room == nebula::rm_endless_mode) {
            ASSERT_EQ(GameOverTexts().size(), 1u);
            EXPECT_EQ(GameOverTexts()[0].text.rfind("Your score: 1300##", 0), 0u);
        }
        SetGlobal(var::score_endless, 1234);
    }
    SetGlobal(var::gamepad_mode, 0);
}

TEST_F(GameMode, SelectAndBackDoNothingDuringTheCountdownAndRestartOrLeaveOnTheResultsScreen) {
    ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
    world_.Frames(30);
    CInstance* ctl = World::Controller(nebula::obj_level_control);
    ASSERT_NE(ctl, nullptr);
    World::KillShip();
    world_.Frames(5);
    const int saves = g_Noted.saves;  // one more for every start of the room
    // Z and Escape during the countdown.
    world_.Apply({{kZ}, 0, 0, 0});
    world_.Release();
    world_.Apply({{kEscape}, 0, 0, 0});
    world_.Release();
    world_.Frames(1);
    // The room alone proves little, since a restart leaves it the same. The unchanged number of
    // saves is what rules a restart out.
    EXPECT_EQ(Game::Room(), nebula::rm_level_mode);
    EXPECT_EQ(g_Noted.saves, saves);

    // With the results screen: Z restarts the room.
    ASSERT_GE(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_highscores), 0);
    world_.Apply({{kZ}, 0, 0, 0});
    world_.Release();
    world_.Frames(1);
    EXPECT_EQ(Game::Room(), nebula::rm_level_mode);
    // One more save is the sign of the restart; the new ship and the vanished results screen
    // confirm that the room was built afresh.
    EXPECT_EQ(g_Noted.saves, saves + 1);
    EXPECT_EQ(Count(nebula::obj_player), 1u);
    EXPECT_EQ(Count(nebula::obj_highscores), 0u);

    // Both in one step: both requests, select's first.
    World::KillShip();
    world_.Frames(2);
    ASSERT_GE(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_highscores), 0);
    // Only these two functions are noted, so the log holds the two requests and nothing else, in
    // the order they were made.
    calllog::Start({"room_restart", "room_goto"});
    world_.Apply({{kZ, kEscape}, 0, 0, 0});
    ASSERT_EQ(calllog::g_Calls.size(), 2u);
    EXPECT_EQ(calllog::g_Calls[0].name, "room_restart");
    EXPECT_EQ(calllog::g_Calls[1].name, "room_goto");
    EXPECT_EQ(calllog::g_Calls[1].N(0), nebula::rm_mode_select);
    calllog::Stop();
    world_.Release();
    world_.Frames(1);

    // Escape goes to the mode selection.
    if (Game::Room() != nebula::rm_level_mode) {
        ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
    }
    World::KillShip();
    world_.Frames(2);
    ASSERT_GE(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_highscores), 0);
    world_.Apply({{kEscape}, 0, 0, 0});
    world_.Release();
    world_.Frames(1);
    EXPECT_EQ(Game::Room(), nebula::rm_mode_select);
}

// ---------------------------------------------------------------------------------- level and hardcore

TEST_F(GameMode, TheLevelAndHardcoreStartsShowTheirPopUps) {
    const struct {
        const char* name;
        int32_t room;
        // The hardcore case has level 5 and hardcore 3, so a pop-up made from the wrong global
        // would read 5 instead of 3.
        double level, hardcore;
        std::vector<std::string> popups;
    } cases[] = {
        {"level 1", nebula::rm_level_mode, 1, 1, {"Level 1!"}},
        {"the tutorial", nebula::rm_level_mode, 0, 1, {}},
        {"level 27", nebula::rm_level_mode, 27, 1, {"Level 27!"}},
        {"hardcore 3", nebula::rm_hardcore_mode, 5, 3, {"Hardcore 3!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobal(var::level, c.level);
        SetGlobal(var::hardcore, c.hardcore);
        // Cleared before the room is entered, because the pop-up and the first stage call already
        // happen in the controller's Create.
        g_Noted.popups.clear();
        g_Noted.stageCalls = 0;
        ASSERT_TRUE(world_.Enter(c.room));
        EXPECT_EQ(g_Noted.popups, c.popups);
        EXPECT_EQ(g_Noted.stageCalls, 1);  // the stage script in the Create, after the set-up
        world_.Frames(3);
        EXPECT_EQ(g_Noted.stageCalls, 4);  // and in every Step after scr_game_mode_step
        EXPECT_EQ(Count(nebula::obj_basic_popup), c.popups.size());
    }
}

TEST_F(GameMode, ALostLevelGivesBackTheRankOfItsFirstStartEveryTime) {
    SetGlobal(var::level, 7);
    SetGlobal(var::xp, 4000);
    SetGlobal(var::rank, 6);
    ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
    world_.Frames(2);  // Alarm 1: the checkpoint
    // The first attempt raises xp to 4500 and the second to 5000. Both must fall back to 4000, so
    // the checkpoint has to hold after a restart as well.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        SetGlobal(var::xp, 4000 + 500 * (attempt + 1));  // gained in this attempt
        const int saves = g_Noted.saves;
        World::KillShip();
        world_.Frames(90);  // the step without a ship, then 89 of the countdown
        // Frame 1 sets the alarm to 90 and the next 89 bring it to 1, so nothing may have
        // restarted after 90 frames. Frame 91 takes it to 0.
        EXPECT_EQ(g_Noted.saves, saves);
        world_.Frames(1);  // Alarm 0
        ASSERT_EQ(Game::Room(), nebula::rm_level_mode);
        EXPECT_EQ(g_Noted.saves, saves + 1);  // the restarted level's start
        EXPECT_EQ(GetGlobal(var::xp).Real(), 4000);
        EXPECT_EQ(GetGlobal(var::rank).Real(), 6);
        EXPECT_EQ(GetGlobal(var::level).Real(), 7);
        // Lets the restarted room's Alarm 1 go by before the next attempt raises xp, in the same
        // order as at the first start.
        world_.Frames(2);
    }
}

TEST_F(GameMode, ALostHardcoreStageLeavesForTheSelectionThatFitsWhatWasEverWon) {
    const struct {
        const char* name;
        double completed10;
        int32_t room;
        double hardcoreAfter;
    } cases[] = {
        {"stage 10 never won", 0, nebula::rm_mode_select, 1},
        {"stage 10 won once", 1, nebula::rm_hardcore_select, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobal(var::hardcore, 6);
        // Index 10 of the array, the entry for the last stage, decides where a loss leads. Without
        // that win the run is over and hardcore goes back to 1; with it the stage stays at 6.
        SetGlobal(var::hardcore_completed, 10, c.completed10);
        SetGlobal(var::xp, 4000);
        ASSERT_TRUE(world_.Enter(nebula::rm_hardcore_mode));
        world_.Frames(2);
        SetGlobal(var::xp, 4800);
        World::KillShip();
        world_.Frames(90);
        // The same timing as in level mode: still in the room after 90 frames, gone with the 91st.
        EXPECT_EQ(Game::Room(), nebula::rm_hardcore_mode);
        world_.Frames(1);
        EXPECT_EQ(Game::Room(), c.room);
        EXPECT_EQ(GetGlobal(var::hardcore).Real(), c.hardcoreAfter);
        EXPECT_EQ(GetGlobal(var::xp).Real(), 4800);  // no checkpoint in hardcore mode
    }
}

TEST_F(GameMode, AWonStageAdvancesOnceTheShipIsAboveTheTop) {
    // Level 30 and hardcore 10 are the last stages: they lead to the credits with the stage set to
    // 0 and the selection to 1. The others go up by one and stay in their room, for example 4 to
    // 5.
    const struct {
        const char* name;
        int32_t room, controller;
        double stage;
        int32_t roomAfter;
        double stageAfter, selectedAfter;
        bool credits;
    } cases[] = {
        {"level 4", nebula::rm_level_mode, nebula::obj_level_control, 4, nebula::rm_level_mode, 5, 5, false},
        {"level 30", nebula::rm_level_mode, nebula::obj_level_control, 30, nebula::rm_credits, 0, 1, false},
        {"hardcore 2", nebula::rm_hardcore_mode, nebula::obj_hardcore_control, 2, nebula::rm_hardcore_mode, 3, 3,
         false},
        {"hardcore 10", nebula::rm_hardcore_mode, nebula::obj_hardcore_control, 10, nebula::rm_credits, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Chooses between the level and the hardcore globals, so that one body serves both modes.
        const bool level = c.room == nebula::rm_level_mode;
        SetGlobal(level ? var::level : var::hardcore, c.stage);
        SetGlobal(level ? var::level_selected : var::hardcore_selected, c.stage);
        ASSERT_TRUE(world_.Enter(c.room));
        world_.Frames(30);
        CInstance* ctl = World::Controller(c.controller);
        ASSERT_NE(ctl, nullptr);
        const int saves = g_Noted.saves;
        // Forgets the music asked for on entering the room; what is noted from here on belongs to
        // the advance.
        g_Noted.music.clear();
        Set(ctl, var::win, 1);
        // The ship flies off; the step that finds it above y = 16 moves on.
        int steps = 0;
        // A move to the credits shows as a change of room, a next stage only as one more save
        // because the room stays the same. The limit of 400 steps lets a ship that never leaves
        // fail the checks below instead of looping for ever.
        while (steps < 400 && Game::Room() == c.room && g_Noted.saves == saves) {
            world_.Frames(1);
            ++steps;
        }
        const int restarts = g_Noted.saves - saves;
        EXPECT_EQ(Game::Room(), c.roomAfter);
        EXPECT_EQ(GetGlobal(level ? var::level : var::hardcore).Real(), c.stageAfter);
        EXPECT_EQ(GetGlobal(level ? var::level_selected : var::hardcore_selected).Real(), c.selectedAfter);
        if (c.roomAfter == nebula::rm_credits) {
            EXPECT_EQ(g_Noted.music, std::vector<double>{0});
        } else {
            EXPECT_EQ(restarts, 1);
            // No credits track (the main controller's room start picks the level's music).
            EXPECT_EQ(std::count(g_Noted.music.begin(), g_Noted.music.end(), 0.0), 0);
            // More frames after the restart, in which a win flag that outlived it would ask for
            // another one.
            world_.Frames(5);
            EXPECT_EQ(g_Noted.saves - saves, 1);  // one restart only
            // The next stage runs: a new controller with a new ship.
            EXPECT_EQ(Real(World::Controller(c.controller), var::win), 0);
            EXPECT_EQ(Count(nebula::obj_player), 1u);
        }
    }
}

// --------------------------------------------------------------------------------------------- pause

TEST(GameModePause, EachTriggerOpensOneMenuAndNoneOpensWhileTheLevelIsWon) {
    // No fixture here, because the boot depends on the trigger: the store is present only for the
    // overlay and the pad only for its button. Each of the eight combinations gets a world of its
    // own.
    enum class Trigger { kPad, kKey, kOverlay, kFocus };
    const struct {
        const char* name;
        Trigger trigger;
    } triggers[] = {{"the pad's pause button", Trigger::kPad},
                    {"the pause key", Trigger::kKey},
                    {"the store's overlay", Trigger::kOverlay},
                    {"a focus loss", Trigger::kFocus}};
    for (const auto& t : triggers) {
        for (const bool won : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (won ? ", won" : ""));
            World world;
            const bool store = t.trigger == Trigger::kOverlay;
            ASSERT_TRUE(world.Start(store ? nebulatest::Store::kPresent : nebulatest::Store::kAbsent,
                                    t.trigger == Trigger::kPad));
            if (store) {
                // Without the store's interface in the game the overlay callback could not open a
                // menu, so this is settled before the trigger is tried.
                ASSERT_TRUE(GetGlobal(var::steam_api).IsTrue());
            }
            ASSERT_TRUE(world.Enter(nebula::rm_level_mode));
            world.Frames(30);
            CInstance* ctl = World::Controller(nebula::obj_level_control);
            ASSERT_NE(ctl, nullptr);
            // The win is set before the trigger, so the step that sees the trigger already sees a
            // won level.
            if (won) Set(ctl, var::win, 1);
            ASSERT_EQ(Count(nebula::obj_pause), 0u);
            switch (t.trigger) {
                case Trigger::kPad: {
                    ASSERT_TRUE(GetGlobal(var::gamepad_mode).IsTrue());
                    const double button = Real(ctl, var::gp_pause);
                    // The controller holds a button constant while Apply takes a bit mask, and
                    // only gp_start is translated. With another binding bits stays 0 and the
                    // ASSERT names the button, where the case would otherwise fail as if pausing
                    // were broken.
                    uint16_t bits = 0;
                    if (nebula::Equal(button, nebula::gp_start)) bits = 0x0010;
                    ASSERT_NE(bits, 0) << "gp_pause is " << button;
                    world.Apply({{}, bits, 0, 0});
                    break;
                }
                case Trigger::kKey:
                    world.Apply({{static_cast<int32_t>(Real(ctl, var::kb_pause))}, 0, 0, 0});
                    break;
                case Trigger::kOverlay: {
                    // The value 1 says that the overlay has opened. The post only queues the
                    // message, and the game takes it up in the frame run after it.
                    const GameOverlayActivated_t open{1};
                    StoreFake_Post(GameOverlayActivated_t::kCallbackId, &open, sizeof open, false);
                    world.Frames(1);
                    break;
                }
                case Trigger::kFocus:
                    Platform_SignalPauseEvent();
                    world.Frames(2);
                    break;
            }
            // Exactly one menu, so a trigger that opened a second one in the same or the next step
            // would fail too.
            EXPECT_EQ(Count(nebula::obj_pause), won ? 0u : 1u);
            world.Release();
        }
    }
}

}  // namespace
