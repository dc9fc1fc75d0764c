// Endless mode in the booted game: the spawner's tiers over many seeded calls of scr_endless_mode against
// endless_model.py's table, the drops at multiples of 1200, the controller's first step and a restart; and
// the generated enemy (made by hand in rm_wave_mode, beside the wave 0 row its controller makes): its stats
// and sprites after its Alarm 0, its patterns against endless_model.py, its exits from the room, its death
// with sound, score, rumble and ghost, the big ones' shot and the colour that cycles through the hue's low
// 8 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../menus/CallLog.h"
#include "ModeWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// Declared so that SetUpNow can call the event's function directly, without running a frame to let
// the alarm count down.
void qsl_Object_obj_endless_enemy_Alarm_0(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                          RValue** argv);

NEBULA_FUNCTION(scr_endless_mode);
NEBULA_FUNCTION(scr_endless_enemy_init);
NEBULA_FUNCTION(scr_endless_enemy_movement_set);
NEBULA_FUNCTION(scr_endless_enemy_movement_step);
NEBULA_FUNCTION(scr_endless_enemy_step);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(room_restart);
NEBULA_VARIABLE(endless_timer);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(path_endaction);
NEBULA_VARIABLE(alarm);

namespace {

using modetest::Count;
using modetest::Real;
using modetest::World;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

// Runs endless_model.py with the given arguments and returns what it prints. A failing exit code
// is noted with EXPECT and the output is still returned, so callers assert on each read to stop
// when rows are missing.
std::string Model(const std::string& args) {
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/endless_model.py " + args);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
}

// Runs instance_destroy with each instance of the object as self. Tests count instances again
// straight after this without running a frame, so they rely on destroyed instances no longer being
// listed by Game::Instances.
void DestroyAll(int32_t object) {
    nebula::With(nullptr, nullptr, object, [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
}

// The pick-ups alive, of every kind.
std::vector<CInstance*> Pickups() {
    std::vector<CInstance*> out;
    // The result is grouped by kind in this order, not by age. The drop tests see only the kinds
    // named here: one left out would go uncounted, both as a drop and as a pick-up that blocks
    // one.
    for (int32_t o : {nebula::obj_powerup_triple_shot, nebula::obj_powerup_quintuple_shot, nebula::obj_powerup_wave,
                      nebula::obj_powerup_rotate_shot, nebula::obj_powerup_tornado, nebula::obj_powerup_double_attack,
                      nebula::obj_powerup_insanity, nebula::obj_powerup_clone, nebula::obj_powerup_health,
                      nebula::obj_powerup_split}) {
        for (CInstance* p : Game::Instances(o)) out.push_back(p);
    }
    return out;
}

// Gives each test its own started world in the endless room, with the controller at hand, one ship
// and no enemies. The tests then drive the spawner through CallAt, mostly without running frames,
// so nothing moves or leaves between two calls.
class EndlessMode : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.Seeded();
        ASSERT_TRUE(world_.Start());
        ASSERT_TRUE(world_.Enter(nebula::rm_endless_mode));
        ctl_ = World::Controller(nebula::obj_endless_control);
        ASSERT_NE(ctl_, nullptr);
        ASSERT_EQ(Count(nebula::obj_player), 1u);
        // Entering the room has already run the mode once and may have spawned an enemy, which
        // would spoil the counts.
        DestroyAll(nebula::obj_endless_enemy);
    }
    // One call of the mode that sees timer as its step counter.
    void CallAt(double timer) {
        // The script adds one to the counter before using it, so the value stored is one lower:
        // CallAt(1200) stores 1199 and the call sees 1200, when a drop is due. Afterwards the
        // counter reads exactly the timer asked for.
        Set(ctl_, var::endless_timer, timer - 1);
        nebula::Call(ctl_, ctl_, fn::scr_endless_mode);
    }
    World world_;
    CInstance* ctl_ = nullptr;
};

// ---------------------------------------------------------------------------------------------- tiers

TEST_F(EndlessMode, EachTierSpawnsAtItsRateWithItsSpeedsAndSizesAtLeast128PixelsFromTheWalls) {
    // 999 and 1000, like 1999 and 2000, are neighbours, so a tier that begins one step early or
    // late shows up.
    const std::vector<int> timers = {999, 1000, 1999, 2000, 3000, 4000, 5000, 6000, 20000};
    std::string args = "tiers";
    for (int t : timers) args += " " + std::to_string(t);
    std::istringstream table(Model(args));
    // This matters at 6000, which is 5 * 1200: every one of its calls would otherwise be due a
    // drop.
    SetGlobal(var::powerup, 1);  // no drops in the way
    constexpr int kCalls = 30000;
    for (int t : timers) {
        std::string line;
        // The model prints one row per timer in the order asked: timer, rate, lowest and highest
        // speed, pool, then the sizes. The pool is read only to get past it and has to be a single
        // word without blanks.
        ASSERT_TRUE(std::getline(table, line));
        std::istringstream row(line);
        int timer;
        double rate, low, high;
        std::string pool;
        row >> timer >> rate >> low >> high >> pool;
        ASSERT_EQ(timer, t);
        std::set<double> list;
        // A set, so a size listed several times counts once. The test compares which sizes occur,
        // not how often each one does.
        for (double s; row >> s;) list.insert(s);
        SCOPED_TRACE(t);

        int spawned = 0;
        std::set<double> sizes;
        double minSpd = 1e9, maxSpd = -1e9, minX = 1e9, maxX = -1e9;
        bool valuesOk = true;
        for (int i = 0; i < kCalls; ++i) {
            CallAt(t);
            for (CInstance* e : Game::Instances(nebula::obj_endless_enemy)) {
                ++spawned;
                const double spd = Real(e, var::spd), x = Real(e, var::x);
                minSpd = std::min(minSpd, spd);
                maxSpd = std::max(maxSpd, spd);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                sizes.insert(Real(e, var::scale));
                const double rainbow = Real(e, var::rainbow), hue = Real(e, var::hue);
                // Gathered into one flag, so a wrong value gives a single failure at the end of
                // the tier instead of one for every enemy.
                valuesOk = valuesOk && Real(e, var::y) == -128 && Real(e, var::first) == 1 &&
                           (rainbow == 0 || rainbow == 1) && hue >= 0 && hue < 255;
                // Left alive, the enemy would be counted again in each later call.
                nebula::Call(e, e, fn::instance_destroy);
            }
        }
        // Still t after 30000 calls, because CallAt sets the counter back before each one.
        EXPECT_EQ(Real(ctl_, var::endless_timer), t);
        // Within 5 % of 1/R, or four standard deviations where those are wider (R = 60: 500 expected).
        const double expected = kCalls / rate;
        // For R = 60, 5 % of 500 is 25, but four deviations are 4 * sqrt(500 * 59 / 60), about 89,
        // so 412 to 588 spawns pass. With small rates the 5 % can be the wider of the two.
        const double tolerance = std::max(0.05 * expected, 4 * std::sqrt(expected * (1 - 1 / rate)));
        EXPECT_NEAR(spawned, expected, tolerance);
        EXPECT_GE(minSpd, low);
        EXPECT_LE(maxSpd, high);
        // The speeds must also come close to both ends of the range; a constant speed somewhere in
        // the middle would pass the two checks above.
        EXPECT_LT(minSpd, low + 0.1);
        EXPECT_GT(maxSpd, high - 0.1);
        EXPECT_EQ(sizes, list);
        EXPECT_GE(minX, 128);
        EXPECT_LE(maxX, 896);
        EXPECT_TRUE(valuesOk) << "y -128, first 1, rainbow 0 or 1, hue in [0, 255)";
    }
}

// ---------------------------------------------------------------------------------------------- drops

TEST_F(EndlessMode, APickupDropsAtMultiplesOf1200WithoutAPowerUpOrAPickupFromThePoolOfTheTier) {
    SetGlobal(var::powerup, 0);
    // The timers are 1, 3 and 6 times 1200, so a drop is due at each, and each has a different
    // pool.
    const struct {
        double timer;
        std::set<double> pool;
    } cases[] = {
        {1200, {nebula::obj_powerup_triple_shot, nebula::obj_powerup_quintuple_shot}},
        {3600, {nebula::obj_powerup_quintuple_shot, nebula::obj_powerup_wave}},
        {7200, {nebula::obj_powerup_rotate_shot, nebula::obj_powerup_wave, nebula::obj_powerup_tornado}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        std::set<double> seen;
        double minX = 1e9, maxX = -1e9;
        // The kinds seen must equal the pool exactly, so there have to be enough drops for every
        // member to turn up.
        for (int i = 0; i < 300; ++i) {
            CallAt(c.timer);
            const std::vector<CInstance*> got = Pickups();
            ASSERT_EQ(got.size(), 1u);
            CInstance* p = got[0];
            seen.insert(p->objectIndex);
            EXPECT_EQ(Real(p, var::y), -64);
            EXPECT_EQ(Real(p, var::time), 10);
            EXPECT_EQ(Real(p, var::infinite_powerup), 0);
            minX = std::min(minX, Real(p, var::x));
            maxX = std::max(maxX, Real(p, var::x));
            // A pick-up still alive would hold back the next drop, and the loop would then look at
            // the same one 300 times and see a single kind.
            nebula::Call(p, p, fn::instance_destroy);
            DestroyAll(nebula::obj_endless_enemy);
        }
        EXPECT_EQ(seen, c.pool);
        EXPECT_GE(minX, 64);
        EXPECT_LE(maxX, 960);
        // The drops must also reach near both ends of 64 to 960, so that a fixed or narrow
        // position fails.
        EXPECT_LT(minX, 100);
        EXPECT_GT(maxX, 920);
    }
}

TEST_F(EndlessMode, APowerUpOrAPickupAliveAtADropLeavesTheNextChance1200StepsLater) {
    for (const char* blocker : {"power-up", "pick-up"}) {
        SCOPED_TRACE(blocker);
        // The first round ends with the pick-up dropped at 2400 still alive. It would block the
        // drop in the second round too and raise the count taken before it.
        DestroyAll(nebula::obj_powerup_parent);
        SetGlobal(var::powerup, std::string(blocker) == "power-up" ? 2 : 0);
        if (std::string(blocker) == "pick-up") nebula::InstanceCreate(nullptr, nullptr, 500, 300, nebula::obj_powerup_clone);
        // 0 in the power-up round and 1 in the pick-up round, where the blocker itself is counted.
        const size_t before = Pickups().size();
        CallAt(1200);
        EXPECT_EQ(Pickups().size(), before) << "nothing at 1200";
        // The power-up runs out and the pick-up is taken: nothing until 2400.
        SetGlobal(var::powerup, 0);
        DestroyAll(nebula::obj_powerup_parent);
        // Steps through 1201 to 2399 one at a time with nothing blocking any more, which catches a
        // drop that was only put off until the blocker went away.
        for (double t = 1201; t < 2400; ++t) {
            CallAt(t);
            ASSERT_TRUE(Pickups().empty()) << t;
        }
        CallAt(2400);
        EXPECT_EQ(Pickups().size(), 1u);
        DestroyAll(nebula::obj_endless_enemy);
    }
}

// ----------------------------------------------------------------------------------- life of the mode

TEST_F(EndlessMode, TheFirstStepSeesTimer1AndTheScoreIsKeptWholeWithTheHighScoreAndARestartKeepsTheBest) {
    // The room was entered (its Create ran the first call) and no Step has run yet.
    world_.Frames(0);
    EXPECT_EQ(Real(ctl_, var::endless_timer), 1);
    world_.Frames(1);
    EXPECT_EQ(Real(ctl_, var::endless_timer), 2);

    SetGlobal(var::highscore_endless, 100);
    // The fraction is there to show the rounding down: the score becomes 120, and the high score
    // takes that whole value rather than 120.75. The lower score of 80 set afterwards must leave
    // it at 120.
    SetGlobal(var::score_endless, 120.75);
    world_.Frames(1);
    EXPECT_EQ(GetGlobal(var::score_endless).Real(), 120);
    EXPECT_EQ(GetGlobal(var::highscore_endless).Real(), 120);
    SetGlobal(var::score_endless, 80);
    world_.Frames(1);
    EXPECT_EQ(GetGlobal(var::highscore_endless).Real(), 120);

    // No ship: the counter goes on, nothing spawns or drops, a score that grows still raises the best.
    World::KillShip();
    DestroyAll(nebula::obj_endless_enemy);
    SetGlobal(var::powerup, 0);
    // A drop is due at both timers, so the missing ship is the only thing left that can hold it
    // back; 200 calls each also give the spawner plenty of chances.
    for (double t : {1200.0, 7200.0}) {
        for (int i = 0; i < 200; ++i) CallAt(t);
    }
    EXPECT_EQ(Count(nebula::obj_endless_enemy), 0u);
    EXPECT_TRUE(Pickups().empty());
    SetGlobal(var::score_endless, 500.5);
    // Called directly and not through CallAt, so the counter goes on from 7200 by itself and
    // reaches 7201 even without a ship.
    nebula::Call(ctl_, ctl_, fn::scr_endless_mode);
    EXPECT_EQ(Real(ctl_, var::endless_timer), 7201);
    EXPECT_EQ(GetGlobal(var::highscore_endless).Real(), 500);

    nebula::Call(ctl_, ctl_, fn::room_restart);
    world_.Frames(1);
    // The restart makes a new controller, so the old pointer must not be used after the frame. The
    // new one's Create has run the mode once, hence timer 1 again.
    ctl_ = World::Controller(nebula::obj_endless_control);
    ASSERT_NE(ctl_, nullptr);
    EXPECT_EQ(Real(ctl_, var::endless_timer), 1);
    EXPECT_EQ(GetGlobal(var::score_endless).Real(), 0);
    EXPECT_EQ(GetGlobal(var::highscore_endless).Real(), 500);
    EXPECT_EQ(modetest::g_Noted.popups.back(), "Endless Mode!");
}

// ----------------------------------------------------------------------------------------- the enemy

class EndlessEnemy : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.Seeded();
        ASSERT_TRUE(world_.Start());
        // Wave mode has no endless spawner, so the only endless enemies in the room are the ones a
        // test makes.
        ASSERT_TRUE(world_.Enter(nebula::rm_wave_mode));
        ship_ = Game::First(nebula::obj_player);
        ASSERT_NE(ship_, nullptr);
    }
    // Done here so that the call log also stops when a test returns early on a failed ASSERT.
    void TearDown() override { calllog::Stop(); }
    // An enemy as the spawner leaves it, after its own Create.
    static CInstance* Spawned(double x, double y, double scale, double first = 1, double rainbow = 0, double hue = 10,
                              double spd = 3) {
        // Create has already run when InstanceCreate returns, so it cannot see the fields set
        // below. They take effect in Alarm 0, which is why tests that need stats or scale call
        // SetUpNow afterwards.
        CInstance* e = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, nebula::obj_endless_enemy));
        Set(e, var::spd, spd);
        Set(e, var::scale, scale);
        Set(e, var::first, first);
        Set(e, var::rainbow, rainbow);
        Set(e, var::hue, hue);
        return e;
    }
    // Its Alarm 0, run now.
    static void SetUpNow(CInstance* e) {
        RValue r{};
        qsl_Object_obj_endless_enemy_Alarm_0(e, e, r, 0, nullptr);
    }
    World world_;
    CInstance* ship_ = nullptr;
};

TEST_F(EndlessEnemy, AfterAlarm0TheStatsScaleWithSizeOnlyWhenFirstTheSpritesComeFromThe46AndEveryPatternComes) {
    const std::set<double> named = [] {
        using namespace nebula;
        std::set<double> s;
        for (int32_t sp : {spr_enemy_1,  spr_enemy_2,        spr_enemy_3,        spr_enemy_4,     spr_enemy_5,
                           spr_enemy_6,  spr_enemy_7,        spr_enemy_8,        spr_enemy_9,     spr_enemy_10,
                           spr_enemy_11, spr_enemy_12,       spr_enemy_13,       spr_enemy_14,    spr_enemy_15,
                           spr_enemy_16, spr_enemy_17,       spr_enemy_18,       spr_enemy_19,    spr_enemy_20,
                           spr_enemy_21, spr_enemy_22,       spr_enemy_23,       spr_enemy_24,    spr_enemy_25,
                           spr_enemy_26, spr_enemy_27,       spr_enemy_28,       spr_enemy_29,    spr_enemy_30,
                           spr_enemy_31, spr_enemy_32,       spr_enemy_33,       spr_enemy_34,    spr_enemy_35,
                           spr_enemy_36, spr_boss_1,         spr_boss_2_normal,  spr_boss_2_segment, spr_boss_3,
                           spr_boss_3_head, spr_boss_4_ufo,  spr_boss_4_monster, spr_boss_5,      spr_boss_5_segment,
                           spr_boss_6})
            s.insert(sp);
        return s;
    }();
    // Guards the list itself: a name dropped or entered twice would make the set smaller than 46.
    ASSERT_EQ(named.size(), 46u);
    std::set<double> sprites, patterns;
    for (double s : {1, 2, 3, 4}) {
        SCOPED_TRACE(s);
        std::map<int, int> bands;  // hp / s in 50-100, 100-150, 150-200
        // Four sizes with 350 enemies each make 1400 in all, about 30 for each of the 46 sprites
        // and 87 for each of the 16 patterns if drawn evenly, so a missing one is hardly chance.
        for (int i = 0; i < 350; ++i) {
            CInstance* e = Spawned(300, -128, s);
            EXPECT_EQ(Real(e, var::start), 0);
            EXPECT_EQ(Real(e, var::ready), 0);
            EXPECT_EQ(Get(e, var::alarm, 0).Real(), 1);
            // Read before SetUpNow, because the sprite is already chosen in Create.
            sprites.insert(Real(e, var::sprite_index));
            SetUpNow(e);
            const double hp = Real(e, var::hp);
            ASSERT_GE(hp, 50 * s);
            ASSERT_LE(hp, 200 * s);
            ASSERT_EQ(Real(e, var::tothp), hp);
            ASSERT_GE(Real(e, var::atk), 7 * s);
            ASSERT_LE(Real(e, var::atk), 9 * s);
            ASSERT_GE(Real(e, var::def), 4 * s);
            ASSERT_LE(Real(e, var::def), 6 * s);
            ASSERT_EQ(Real(e, var::image_xscale), s);
            ASSERT_EQ(Real(e, var::image_yscale), s);
            ASSERT_EQ(Real(e, var::ready), 1);
            ASSERT_EQ(Real(e, var::start), 1);
            // An enemy of size 2 with hp 260 has 130 per size, and (130 - 50) / 50 = 1.6 puts it
            // in band 1. The top value of 200 gives exactly 3, which min brings back into band 2.
            ++bands[std::min(2, static_cast<int>((hp / s - 50) / 50))];
            patterns.insert(Real(e, var::move));
            nebula::Call(e, e, fn::instance_destroy);
        }
        // 5 in 7, 1 in 7 (with the top of the first band's draw), 1 in 7.
        EXPECT_NEAR(bands[0], 250, 40);
        // A seventh of 350 is 50 with a standard deviation of about 6.5, so the margin of 25 is
        // nearly four deviations.
        EXPECT_NEAR(bands[1], 50, 25);
        EXPECT_NEAR(bands[2], 50, 25);
    }
    for (double sp : sprites) EXPECT_EQ(named.count(sp), 1u) << sp;
    // With each sprite found among the 46 above, 46 different ones mean that every one of them
    // came up.
    EXPECT_EQ(sprites.size(), 46u);
    EXPECT_EQ(patterns.size(), 16u);
    EXPECT_EQ(*patterns.begin(), 0);
    EXPECT_EQ(*patterns.rbegin(), 15);

    // first 0: the image at scale, no stats.
    CInstance* e = Spawned(300, -128, 3, 0);
    SetUpNow(e);
    EXPECT_EQ(Real(e, var::image_xscale), 3);
    EXPECT_EQ(Real(e, var::hp), 0);
    EXPECT_EQ(Real(e, var::atk), 0);
    EXPECT_EQ(Real(e, var::ready), 0);
    EXPECT_EQ(Real(e, var::start), 0);
}

TEST_F(EndlessEnemy, TheSwingsAndTheBandsFollowTheModelFor120StepsAnd13To15OnlySink) {
    // Patterns 0 and 1 start left of the middle, right of it and exactly on it at 512, since the
    // side can change the movement.
    const struct {
        int pattern;
        double x, y;
    } cases[] = {{0, 300, -128}, {0, 700, -128}, {0, 512, -100}, {1, 200, -128}, {1, 900, -60},
                 {1, 512, -128}, {2, 400, -128}, {13, 600, -128}, {14, 130, -128}, {15, 890, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern) + " from " + std::to_string(c.x));
        std::istringstream model(Model("move " + std::to_string(c.pattern) + " " + std::to_string(c.x) + " " +
                                       std::to_string(c.y) + " 120"));
        CInstance* e = Spawned(c.x, c.y, 1);
        // Sets the pattern by hand. SetUpNow is left out on purpose, as Alarm 0 would draw a
        // random one.
        nebula::Call(e, e, fn::scr_endless_enemy_movement_set, {c.pattern});
        EXPECT_EQ(Real(e, var::move), c.pattern);
        for (int step = 1; step <= 120; ++step) {
            double mx, my;
            ASSERT_TRUE(model >> mx >> my);
            nebula::Call(e, e, fn::scr_endless_enemy_movement_step);
            // Compared exactly, without a tolerance, so the model has to print enough digits to
            // read back the same double. ASSERT stops at the first step that differs, since the
            // later ones build on it.
            ASSERT_EQ(Real(e, var::x), mx) << step;
            ASSERT_EQ(Real(e, var::y), my) << step;
        }
        // These patterns sink one pixel a step: from -128 to -8, or from 40 to 160.
        if (c.pattern >= 13) EXPECT_EQ(Real(e, var::y), c.y + 120);
        nebula::Call(e, e, fn::instance_destroy);
    }
}

TEST_F(EndlessEnemy, Patterns3To12StartTheirPathAtSpdRelativeWithEndAction0Or1) {
    using namespace nebula;
    // Patterns 6 and 12 come up more than once because their path depends on the starting side. 6
    // takes the path of 3 from the left and that of 4 from the right; for 12 the middle, 512,
    // counts as right.
    const struct {
        int pattern;
        double x;
        int32_t path;
        double endAction;
    } cases[] = {{3, 300, pth_movement_1, 0},   {4, 700, pth_movement_2, 0},   {5, 300, pth_movement_3, 0},
                 {5, 700, pth_movement_4, 0},   {6, 300, pth_movement_1, 0},   {6, 700, pth_movement_2, 0},
                 {7, 400, pth_movement_5, 1},   {8, 400, pth_movement_11, 1},  {9, 400, pth_movement_18, 1},
                 {10, 400, pth_movement_13, 1}, {11, 400, pth_movement_14, 1}, {12, 300, pth_movement_19, 1},
                 {12, 700, pth_movement_17, 1}, {12, 512, pth_movement_17, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern) + " from " + std::to_string(c.x));
        // A speed other than Spawned's default of 3 shows that path_speed really comes from spd.
        CInstance* e = Spawned(c.x, -128, 1, 1, 0, 10, 5.5);
        Call(e, e, fn::scr_endless_enemy_movement_set, {c.pattern});
        EXPECT_EQ(modetest::Real(e, var::path_index), c.path);
        EXPECT_EQ(modetest::Real(e, var::path_speed), 5.5);
        EXPECT_EQ(modetest::Real(e, var::path_endaction), c.endAction);
        EXPECT_EQ(modetest::Real(e, var::x), c.x) << "followed from where it stands";
        Call(e, e, fn::instance_destroy);
    }
}

TEST_F(EndlessEnemy, OutsideTheRoomItWaitsAboveTheTopDownToRow160AndGoesPastTheOtherMargins) {
    // The starts lie in pairs around the limits: -159 stays and -170 goes, 790 stays and 805 goes,
    // 1050 stays and 1060 goes. Two frames of drift add only a pixel or two to y, too little to
    // carry a case across.
    const struct {
        double x, y;
        bool gone;
    } cases[] = {{400, -128, false}, {400, -159, false}, {400, -170, true}, {400, 790, false},
                 {400, 805, true},   {1050, 300, false}, {1060, 300, true}, {-40, 300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        CInstance* e = Spawned(c.x, c.y, 1);
        // If Alarm 0 ran during the frames below, it could replace the pattern set by hand.
        e->SetAlarm(0, -1);
        Set(e, var::move, 13);  // the drift of 1 a step alone
        // The id is kept because the instance may be gone after the frames and the pointer with
        // it. Looking it up again gives null or an instance marked for removal, and both count as
        // gone.
        const double id = e->id;
        world_.Frames(2);
        const CInstance* p = nebula::FindInstance(id);
        EXPECT_EQ(p == nullptr || p->marked, c.gone);
        DestroyAll(nebula::obj_endless_enemy);
        world_.Frames(1);
    }
}

TEST_F(EndlessEnemy, ADeathSoundsBySizeScoresItsWorthWithAShipRumblesAndLeavesAFrozenGhost) {
    calllog::Start({"audio_play_sound", "gamepad_set_vibration"});
    // The case without the ship has to come last, because KillShip leaves the room without one for
    // the rest of the test. Vibration is on throughout, so gamepad_mode alone decides whether a
    // rumble is expected.
    const struct {
        double scale;
        int32_t sound;
        bool ship, gamepad;
    } cases[] = {
        {1, nebula::snd_explosion_1, true, false}, {2, nebula::snd_explosion_2, true, false},
        {3, nebula::snd_explosion_2, true, false}, {4, nebula::snd_explosion_3, true, true},
        {2, nebula::snd_explosion_2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.ship ? " with the ship" : " without"));
        if (!c.ship) World::KillShip();
        SetGlobal(var::gamepad_mode, c.gamepad ? 1 : 0);
        SetGlobal(var::vibration, 1);
        SetGlobal(var::gamepad_id, 0);
        // Switched off first, so the 15 expected below can only have been set by this death.
        nebula::SetTarget(nebula::obj_main_control, var::alarm, 0, -1);
        CInstance* e = Spawned(400, 300, c.scale);
        SetUpNow(e);
        Set(e, var::move, 13);
        // Not the first image, so a ghost that simply starts at image 0 is told apart from one
        // that copies the enemy's.
        Set(e, var::image_index, 1);
        // Worked out before the step that kills it. An enemy with tothp 100, atk 8 and def 5 is
        // worth 100 + 40 + 50 = 190.
        const double worth =
            std::floor(Real(e, var::tothp) + 5 * Real(e, var::atk) + 10 * Real(e, var::def));
        SetGlobal(var::score_endless, 1000);
        const double killed = GetGlobal(var::enemies_killed).Real();
        const size_t ghosts = Count(nebula::obj_death);
        Set(e, var::hp, 0);
        // Cleared right before the step, so that sounds[0] is this enemy's and not one logged
        // earlier, such as while the ship was being removed.
        calllog::g_Calls.clear();
        nebula::Call(e, e, fn::scr_endless_enemy_step);
        // Only marked, not yet freed, so its sprite can still be read below to compare with the
        // ghost's.
        EXPECT_TRUE(e->marked);
        const std::vector<calllog::Call> sounds = calllog::Of("audio_play_sound");
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds[0].N(0), c.sound);
        EXPECT_EQ(GetGlobal(var::score_endless).Real(), c.ship ? 1000 + worth : 1000);
        EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), c.ship ? killed + 1 : killed);
        ASSERT_EQ(Count(nebula::obj_death), ghosts + 1);
        // Ghosts of earlier cases may still be there; the last in the list is taken as the new
        // one.
        CInstance* ghost = Game::Instances(nebula::obj_death).back();
        EXPECT_EQ(Real(ghost, var::sprite_index), Real(e, var::sprite_index));
        EXPECT_EQ(Real(ghost, var::image_index), 1);
        EXPECT_EQ(Real(ghost, var::image_xscale), c.scale);
        EXPECT_EQ(Real(ghost, var::image_yscale), c.scale);
        EXPECT_EQ(Real(ghost, var::image_speed), 0);
        const std::vector<calllog::Call> rumble = calllog::Of("gamepad_set_vibration");
        if (c.gamepad) {
            ASSERT_EQ(rumble.size(), 1u);
            EXPECT_DOUBLE_EQ(rumble[0].N(1), 1.0 / 3);
            EXPECT_DOUBLE_EQ(rumble[0].N(2), 1.0 / 3);
            EXPECT_DOUBLE_EQ(nebula::GetTarget(nebula::obj_main_control, var::alarm, 0).Real(), 15);
        } else {
            EXPECT_TRUE(rumble.empty());
        }
        world_.Frames(1);
    }
    SetGlobal(var::gamepad_mode, 0);
}

TEST_F(EndlessEnemy, Size3ShootsAboutOnceIn30StepsTowardsTheShipSideAndSize2Never) {
    for (double s : {2.0, 3.0}) {
        SCOPED_TRACE(s);
        DestroyAll(nebula::obj_enemyweapon_1);
        CInstance* e = Spawned(200, 300, s);
        SetUpNow(e);
        // Pattern 13 only sinks, so x stays at 200, and no frame runs to move the ship. Every shot
        // therefore has the same sideways speed: with the ship at 512 it would be (512 - 200) / 48
        // = 6.5.
        Set(e, var::move, 13);
        const double shipX = Real(ship_, var::x);
        int shots = 0;
        for (int i = 0; i < 3000; ++i) {
            nebula::Call(e, e, fn::scr_endless_enemy_step);
            for (CInstance* shot : Game::Instances(nebula::obj_enemyweapon_1)) {
                ++shots;
                EXPECT_DOUBLE_EQ(Real(shot, var::hspeed), (shipX - 200) / 48);
                EXPECT_GE(Real(shot, var::vspeed), 8);
                EXPECT_LE(Real(shot, var::vspeed), 10);
                // Removed at once so that each shot is counted only once.
                nebula::Call(shot, shot, fn::instance_destroy);
            }
        }
        if (s < 3) {
            EXPECT_EQ(shots, 0);
        } else {
            // One in 30 over 3000 steps gives 100 with a deviation of about 10, so 40 is roughly
            // four deviations.
            EXPECT_NEAR(shots, 100, 40);
        }
        nebula::Call(e, e, fn::instance_destroy);
    }
}

TEST_F(EndlessEnemy, TheRainbowHueGrowsWithoutBoundAndTheColourCyclesThroughItsLow8Bits) {
    CInstance* e = Spawned(400, 300, 1, 1, 1, 250);
    SetUpNow(e);
    CInstance* still = Spawned(600, 300, 1, 1, 0, 40);
    SetUpNow(still);
    // The hue runs from 251 to 550 and passes 256 and 512, so the colour wraps twice.
    for (int i = 1; i <= 300; ++i) {
        nebula::Call(e, e, fn::scr_endless_enemy_step);
        nebula::Call(still, still, fn::scr_endless_enemy_step);
        ASSERT_EQ(Real(e, var::hue), 250 + i);
        // At step 6 the hue is 256 and the colour uses 0, while the hue variable itself keeps
        // growing.
        const double wrapped = std::fmod(250 + i, 256);
        ASSERT_EQ(Real(e, var::image_blend),
                  nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {wrapped, 255, 255}).Real())
            << i;
    }
    // Without rainbow the same number of steps leaves the hue alone, and the colour is still made
    // from it.
    EXPECT_EQ(Real(still, var::hue), 40);
    EXPECT_EQ(Real(still, var::image_blend),
              nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {40, 255, 255}).Real());
}

}  // namespace
