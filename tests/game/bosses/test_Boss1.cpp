// Boss 1 in the booted game, put in rm_level_mode as the level-5 stage puts it (PutBoss.h), frame by frame
// from a fixed seed, against boss_1_3_model.py: its Create and set-up, its ease down to row 128 with no
// ship, its phases with their animation speed, tint and sweep speed, the bombs of each phase, the pickups
// every 1200 steps, and the ram on a ship the test places: out of reach at 80 pixels, in reach at 79, the
// ease towards the ship, and the wait after a touch. scr_particle_create is noted on its way through (the
// ram's after-image is its kind 6).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "BossWorld.h"

// The game's own particles, called by the recorder that stands in for them.
void qsl_Script_scr_particle_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(attacktimer);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(bosses_killed);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

std::vector<double> Model(const std::string& name) { return bosstest::ModelValue("boss_1_3_model.py", name); }

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }
std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* i : Game::Instances(object)) ids.insert(i->id);
    return ids;
}
std::vector<CInstance*> Since(int32_t object, const std::set<double>& before) {
    std::vector<CInstance*> made;
    for (CInstance* i : Game::Instances(object)) {
        if (!before.count(i->id)) made.push_back(i);
    }
    return made;
}

// The after-images of the rams: the frame each was asked for in.
int g_Frame = 0;
std::vector<int> g_Rams;
void NoteParticle(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    if (self != nullptr && self->objectIndex == nebula::obj_boss_1 && args.Real(0) == 6) g_Rams.push_back(g_Frame);
    qsl_Script_scr_particle_create(self, other, result, argc, argv);
}

class Boss1 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bosstest::ModelValues("boss_1_3_model.py").empty());
        world_.game().Replace("scr_particle_create", NoteParticle);
        ASSERT_TRUE(world_.Start());
        g_Rams.clear();
        g_Frame = 0;
    }
    // The boss put as the stage puts it, not yet set up.
    CInstance* Put() {
        const std::vector<double> ids = bosstest::PutBoss(5, bosstest::Boss1());
        return ids.size() == 1 ? nebula::FindInstance(ids[0]) : nullptr;
    }
    int32_t Frames(int32_t n) {
        int32_t ran = 0;
        for (int32_t k = 0; k < n; ++k) {
            ++g_Frame;
            ran += world_.Frames(1);
        }
        return ran;
    }
    bosstest::World world_;
};

TEST_F(Boss1, IsMadeUnreadyAndSetUpOneStepLaterAt800HitPoints) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Real(b, var::ready), 0);
    EXPECT_EQ(b->alarm[0], 1);
    EXPECT_EQ(b->alarm[1], 600);
    EXPECT_EQ(Real(b, var::attacktimer), 0);
    EXPECT_EQ(Real(b, var::stage), 0);
    EXPECT_EQ(Real(b, var::y), -64);
    ASSERT_EQ(Frames(1), 1);
    const std::vector<double> setup = Model("b1.setup");
    ASSERT_EQ(setup.size(), 5u);
    EXPECT_EQ(Real(b, var::hp), setup[0]);
    EXPECT_EQ(Real(b, var::tothp), setup[1]);
    EXPECT_EQ(Real(b, var::atk), setup[2]);
    EXPECT_EQ(Real(b, var::def), setup[3]);
    EXPECT_EQ(Real(b, var::rof), setup[4]);
    EXPECT_EQ(Real(b, var::ready), 1);
    // The sweep has started to the right at 6.
    EXPECT_EQ(Real(b, var::xspd), 6);
    EXPECT_EQ(Real(b, var::x), 512 + 6);
}

TEST_F(Boss1, WithNoShipItEasesDownToRow128AndStaysThereNeverRamming) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    const std::vector<double> ys = Model("b1.y");
    ASSERT_EQ(ys.size(), 240u);
    for (size_t n = 0; n < ys.size(); ++n) {
        ASSERT_EQ(Frames(1), 1);
        EXPECT_NEAR(Real(b, var::y), ys[n], 1e-4) << "frame " << n + 1;
    }
    for (int n = 0; n < 700; ++n) {
        ASSERT_EQ(Frames(1), 1);
        EXPECT_NEAR(Real(b, var::y), 128, 1e-4);
        if (HasFailure()) break;
    }
    // Ready to ram long since, but with no ship to ram.
    EXPECT_EQ(Real(b, var::attacktimer), 860);
    EXPECT_TRUE(g_Rams.empty());
}

TEST_F(Boss1, ThePhasesFollowTheHitPointsStrictlyWithTheirAnimationTintAndSweepSpeed) {
    const std::vector<double> hps = Model("b1.phase.hp"), stages = Model("b1.phase.stage"),
                              speeds = Model("b1.phase.image_speed"), blends = Model("b1.phase.blend"),
                              sweeps = Model("b1.phase.sweep");
    ASSERT_EQ(hps.size(), 5u);
    ASSERT_EQ(stages, (std::vector<double>{0, 0, 1, 1, 2}));
    for (size_t k = 0; k < hps.size(); ++k) {
        SCOPED_TRACE("hp " + std::to_string(hps[k]));
        world_.Clear();
        CInstance* b = Put();
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(Frames(1), 1);
        Set(b, var::hp, hps[k]);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(b, var::stage), stages[k]);
        EXPECT_EQ(Real(b, var::image_blend), blends[k] < 0 ? Hsv(8) : blends[k]);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_NEAR(Real(b, var::image_speed), speeds[k], 1e-7);
        // The sweep's speed at the next bounce, whichever wall it is.
        const double before = Real(b, var::xspd);
        int n = 0;
        while (Real(b, var::xspd) * before > 0 && n < 400) {
            ASSERT_EQ(Frames(1), 1);
            ++n;
        }
        ASSERT_LT(n, 400);
        EXPECT_EQ(std::fabs(Real(b, var::xspd)), sweeps[k]);
        // The tint stays the phase's, whatever the hue colour of the shared step.
        EXPECT_EQ(Real(b, var::image_blend), blends[k] < 0 ? Hsv(8) : blends[k]);
    }
}

TEST_F(Boss1, EachPhaseDropsTheBombsOfTheSharedFiringWithItsStageAdded) {
    const std::vector<double> hps = Model("b1.bombs.hp"), counts = Model("b1.bombs.count");
    ASSERT_EQ(hps.size(), 3u);
    for (size_t k = 0; k < hps.size(); ++k) {
        SCOPED_TRACE("hp " + std::to_string(hps[k]));
        world_.Clear();
        CInstance* b = Put();
        ASSERT_NE(b, nullptr);
        ASSERT_NE(bosstest::Ship(100, 700), nullptr);
        ASSERT_EQ(Frames(1), 1);
        Set(b, var::hp, hps[k]);
        const std::vector<double> expected = Model("b1.bombs." + std::to_string(static_cast<int>(hps[k])));
        std::vector<double> frames;
        for (int n = 2; n <= 1201; ++n) {
            Set(b, var::attacktimer, 0);  // no ram: the bombs alone
            const std::set<double> before = Ids(nebula::obj_bomb);
            ASSERT_EQ(Frames(1), 1);
            const std::vector<CInstance*> made = Since(nebula::obj_bomb, before);
            for (size_t m = 0; m < made.size(); ++m) frames.push_back(n);
        }
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(static_cast<double>(frames.size()), counts[k]);
    }
}

TEST_F(Boss1, DropsAQuintupleShotFor10SecondsAt600StepsAndThenEvery1200) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    const std::vector<double> expected = Model("b1.drops");
    ASSERT_EQ(expected, (std::vector<double>{600, 1800, 3000}));
    std::vector<double> frames;
    for (int n = 1; n <= 3000; ++n) {
        const std::set<double> before = Ids(nebula::obj_powerup_quintuple_shot);
        const double bx = Real(b, var::x), by = Real(b, var::y);
        ASSERT_EQ(Frames(1), 1);
        for (CInstance* p : Since(nebula::obj_powerup_quintuple_shot, before)) {
            frames.push_back(n);
            EXPECT_EQ(Real(p, var::time), 10);
            EXPECT_EQ(Real(p, var::infinite_powerup), 0);
            // Made at the boss in the alarm pass, then fallen 2 pixels in the same frame's Step.
            EXPECT_EQ(Real(p, var::x), bx);
            EXPECT_EQ(Real(p, var::y), by + 2);
        }
        // No other pickup.
        EXPECT_EQ(Game::Instances(nebula::obj_powerup_tornado).size(), 0u);
    }
    EXPECT_EQ(frames, expected);
}

TEST_F(Boss1, RamsAShipStrictlyWithin80PixelsOnceReadyAndWaits860StepsAfterATouch) {
    for (const std::string side : {"right", "left"}) {
        SCOPED_TRACE(side);
        world_.Clear();
        g_Rams.clear();
        CInstance* b = Put();
        ASSERT_NE(b, nullptr);
        const std::string row = "b1.ram." + side + ".";
        const std::vector<double> shipX = Model(row + "ship_x"), tries = Model(row + "tries"), ramY = Model(row + "y");
        const std::vector<double> waits = Model(row + "wait"), ready = Model(row + "attacktimer"),
                                  next = Model("b1.ram.next");
        ASSERT_EQ(waits.size(), 1u);
        ASSERT_EQ(ready.size(), 1u);
        ASSERT_EQ(next.size(), 1u);
        const int wait = static_cast<int>(waits[0]);
        ASSERT_EQ(tries, (std::vector<double>{0, 0, 1}));
        ASSERT_EQ(shipX.size(), static_cast<size_t>(wait) + 3);
        const double shipY = 400;
        CInstance* ship = bosstest::Ship(shipX[0], shipY);
        ASSERT_NE(ship, nullptr);
        // Out of reach while it gets ready; then + 80 and - 80 (no ram) and 79 on the side (a ram).
        for (size_t n = 0; n < shipX.size(); ++n) {
            SCOPED_TRACE("frame " + std::to_string(n + 1));
            ship->SetPosition(static_cast<float>(shipX[n]), static_cast<float>(shipY));
            const size_t rams = g_Rams.size();
            ASSERT_EQ(Frames(1), 1);
            EXPECT_EQ(Real(ship, var::x), shipX[n]);
            // The boss is where the model put it, so the ship was where the model had it.
            if (n >= static_cast<size_t>(wait)) {
                EXPECT_NEAR(std::fabs(shipX[n] - Real(b, var::x)), n == shipX.size() - 1 ? 79 : 80, 1e-9);
                EXPECT_EQ(g_Rams.size() - rams, tries[n - static_cast<size_t>(wait)]);
            } else {
                EXPECT_EQ(g_Rams.size(), rams);
            }
            if (n + 1 == static_cast<size_t>(wait)) {
                EXPECT_EQ(Real(b, var::attacktimer), ready[0]);
            }
        }
        ASSERT_EQ(g_Rams.size(), 1u);
        EXPECT_NEAR(Real(b, var::y), ramY[0], 1e-4);
        // The ship kept under the boss: it eases towards 32 below the ship until it touches the ship.
        size_t n = 1;
        for (; n < ramY.size(); ++n) {
            ship->SetPosition(static_cast<float>(Real(b, var::x)), static_cast<float>(shipY));
            ASSERT_EQ(Frames(1), 1);
            if (Real(b, var::attacktimer) == 0) break;  // the touch
            EXPECT_NEAR(Real(b, var::y), ramY[n], 1e-4) << n;
            EXPECT_EQ(g_Rams.size(), n + 1);
        }
        ASSERT_LT(n, ramY.size()) << "no touch";
        EXPECT_GT(Real(b, var::y), 300);
        // Still under the boss, it touches again until the boss has eased away; the next ram comes 860 steps
        // after the last touch.
        int lastTouch = g_Frame;
        const size_t rams = g_Rams.size();
        for (int k = 0; k < 2000 && g_Rams.size() == rams; ++k) {
            ship->SetPosition(static_cast<float>(Real(b, var::x)), static_cast<float>(shipY));
            ASSERT_EQ(Frames(1), 1);
            if (Real(b, var::attacktimer) == 0) lastTouch = g_Frame;
        }
        ASSERT_EQ(g_Rams.size(), rams + 1);
        EXPECT_EQ(g_Rams.back() - lastTouch, static_cast<int>(next[0]));
        // It never dies of it: the ship's defence takes the touches.
        EXPECT_EQ(Real(b, var::hp), 800);
    }
}

}  // namespace
