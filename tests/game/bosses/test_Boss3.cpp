// Boss 3 and its eight heads in the booted game, put in rm_level_mode as the level-15 stage puts them
// (PutBoss.h), frame by frame from a fixed seed, against boss_1_3_model.py: the set-ups and the heads' first
// hues, the body's entry, rocking, rate and its turning stream, its half-way quickening and its pickups;
// the heads' refusal of hits with the white flash and its fade (the flash drawn while above 0.025, seen
// through a recorder of draw_sprite); the body's death with its endless tornado, the send-off half a second
// apart, the refusal on the way to the top and the hurt on the path; the last head's hit points, growth and
// flying bombs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "BossWorld.h"
#include "Files/Code/Code_Function.h"

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(cos);
NEBULA_FUNCTION(degtorad);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(rate);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(shoot_dir);
NEBULA_VARIABLE(v_timer);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(detached);
NEBULA_VARIABLE(on_path);
NEBULA_VARIABLE(alone);
NEBULA_VARIABLE(timer_bomb);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(bosses_killed);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

std::vector<double> Model(const std::string& name) { return bosstest::ModelValue("boss_1_3_model.py", name); }
// The first value of one; -1 (and a failure) when there is none.
double One(const std::string& name) {
    const std::vector<double> v = Model(name);
    EXPECT_FALSE(v.empty()) << name;
    return v.empty() ? -1 : v[0];
}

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
bool Alive(double id) {
    const CInstance* p = nebula::FindInstance(id);
    return p != nullptr && !p->marked;
}

// The flashes drawn: the heads that drew a plain draw_sprite in the last frames.
BuiltinProc g_EngineDrawSprite = nullptr;
std::vector<double> g_Flashes;
void NoteDrawSprite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (self != nullptr && self->objectIndex == nebula::obj_boss_3_head) g_Flashes.push_back(self->id);
    g_EngineDrawSprite(result, self, other, argc, args);
}

// A ship's bullet laid on an instance, still, with the attack given.
double Bullet(CInstance* on, double atk) {
    const double id = nebula::InstanceCreate(nullptr, nullptr, Real(on, var::x), Real(on, var::y), nebula::obj_bullet);
    nebula::With(nullptr, nullptr, id, [atk](CInstance* self, CInstance*) { Set(self, var::atk, atk); });
    return id;
}

class Boss3 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bosstest::ModelValues("boss_1_3_model.py").empty());
        ASSERT_TRUE(world_.Start());
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find("draw_sprite", &id));
        Code_Function_Get(id, nullptr, &g_EngineDrawSprite, nullptr, nullptr);
        Code_Function_Replace("draw_sprite", NoteDrawSprite);
        g_Flashes.clear();
    }
    // The body and its heads put as the stage puts them, not yet set up: the body first, then heads 2 to 9.
    std::vector<CInstance*> Put() {
        std::vector<CInstance*> parts;
        for (const double id : bosstest::PutBoss(15, bosstest::Boss3())) parts.push_back(nebula::FindInstance(id));
        return parts;
    }
    int32_t Frames(int32_t n) { return world_.Frames(n); }
    bosstest::World world_;
};

TEST_F(Boss3, BodyAndHeadsAreSetUpOneStepLaterAndTheHeadsFirstShowTheirHues32Apart) {
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(parts.size(), 9u);
    for (CInstance* p : parts) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Real(p, var::ready), 0);
        EXPECT_EQ(p->alarm[0], 1);
        EXPECT_NEAR(Real(p, var::image_speed), 2.0 / 60, 1e-7);
        EXPECT_NEAR(Real(p, var::modifier), 15.0 / 120 + 1, 1e-12);
    }
    CInstance* body = parts[0];
    EXPECT_EQ(body->alarm[1], 900);
    EXPECT_EQ(Real(body, var::rate), 18);
    EXPECT_EQ(Real(body, var::shoot_dir), 0);
    for (size_t k = 1; k < parts.size(); ++k) {
        for (const nebula::Variable* v : {&var::on_path, &var::detached, &var::alone, &var::timer_bomb, &var::white}) {
            EXPECT_EQ(Real(parts[k], *v), 0) << v->Name();
        }
    }
    ASSERT_EQ(Frames(1), 1);
    const std::vector<double> b = Model("b3.setup.body"), h = Model("b3.setup.head"), hues = Model("b3.hues");
    EXPECT_EQ(Real(body, var::hp), b[0]);
    EXPECT_EQ(Real(body, var::tothp), b[0]);
    EXPECT_EQ(Real(body, var::atk), b[1]);
    EXPECT_EQ(Real(body, var::def), b[2]);
    ASSERT_EQ(hues, (std::vector<double>{65, 97, 129, 161, 193, 225, 1, 33}));
    for (size_t k = 1; k < parts.size(); ++k) {
        SCOPED_TRACE("head " + std::to_string(k + 1));
        CInstance* head = parts[k];
        EXPECT_EQ(Real(head, var::ready), 1);
        EXPECT_EQ(Real(head, var::hp), h[0]);
        EXPECT_EQ(Real(head, var::tothp), h[0]);
        EXPECT_EQ(Real(head, var::atk), h[1]);
        EXPECT_EQ(Real(head, var::def), h[2]);
        EXPECT_EQ(Real(head, var::hue), hues[k - 1]);
        EXPECT_EQ(Real(head, var::image_blend), Hsv(hues[k - 1]));
        EXPECT_EQ(Real(head, var::image_xscale), 1);
    }
    // The hues cycle on together, 32 apart.
    ASSERT_EQ(Frames(300), 300);
    for (size_t k = 1; k < parts.size(); ++k) {
        EXPECT_EQ(Real(parts[k], var::hue), std::fmod(hues[k - 1] + 300, 256));
        EXPECT_EQ(Real(parts[k], var::image_blend), Hsv(Real(parts[k], var::hue)));
    }
}

TEST_F(Boss3, TheBodyEntersRocksWithItsClockAndItsRateSettlesInTurnsOf10And975) {
    std::vector<CInstance*> parts = Put();
    CInstance* body = parts[0];
    ASSERT_NE(body, nullptr);
    const std::vector<double> ys = Model("b3.body.y"), rates = Model("b3.rate"), steps = Model("b3.rate.steps");
    const int stage1 = static_cast<int>(One("b3.body.stage1"));
    ASSERT_EQ(rates, (std::vector<double>{10.25, 10, 9.75, 10}));
    for (int n = 1; n <= 600; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_EQ(Frames(1), 1);
        EXPECT_NEAR(Real(body, var::y), ys[static_cast<size_t>(n - 1)], 1e-3);
        EXPECT_EQ(Real(body, var::stage), n < stage1 ? 0 : 1);
        const double rock =
            nebula::CallValue(nullptr, nullptr, fn::cos,
                              {nebula::CallValue(nullptr, nullptr, fn::degtorad, {Real(body, var::v_timer)})})
                .Real();
        EXPECT_NEAR(Real(body, var::image_angle), rock * 22.5, 1e-4);
        for (size_t k = 0; k < steps.size(); ++k) {
            if (n == steps[k]) {
                EXPECT_EQ(Real(body, var::rate), rates[k]);
            }
        }
        if (n > 32) {
            EXPECT_TRUE(Real(body, var::rate) == 10 || Real(body, var::rate) == 9.75);
        }
        if (HasFailure()) break;
    }
    EXPECT_NEAR(Real(body, var::v_timer), One("b3.body.v_timer.600"), 1e-9);
    // No ship: no stream.
    EXPECT_EQ(Game::Instances(nebula::obj_enemyweapon_1).size(), 0u);
}

TEST_F(Boss3, WithAShipTheStreamTurnsAsTheModelHasItEachShotAt8To10) {
    std::vector<CInstance*> parts = Put();
    CInstance* body = parts[0];
    ASSERT_NE(body, nullptr);
    ASSERT_NE(bosstest::Ship(512, 700), nullptr);
    const std::vector<double> frames = Model("b3.stream.frames"), dirs = Model("b3.stream.shoot_dir"),
                              directions = Model("b3.stream.direction");
    ASSERT_GT(frames.size(), 50u);
    // A shot resets the body's timer (the shared firing is off and leaves it alone). Shots made above the
    // room go at once by their own rule; those in the room fly off in the stream's direction.
    std::vector<double> seenFrames, seenDirs;
    std::set<double> speeds;
    size_t seenShots = 0;
    for (int n = 1; n <= 600; ++n) {
        const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
        ASSERT_EQ(Frames(1), 1);
        const std::vector<CInstance*> made = Since(nebula::obj_enemyweapon_1, before);
        ASSERT_LE(made.size(), 1u);
        if (Real(body, var::timer) == 0) {
            seenFrames.push_back(n);
            seenDirs.push_back(Real(body, var::shoot_dir));
        } else {
            EXPECT_TRUE(made.empty()) << n;
        }
        for (CInstance* s : made) {
            ++seenShots;
            EXPECT_NEAR(Real(s, var::direction), std::fmod(Real(body, var::shoot_dir), 360), 1e-3) << n;
            if (seenFrames.size() <= directions.size()) {
                EXPECT_NEAR(Real(s, var::direction), directions[seenFrames.size() - 1], 1e-3) << n;
            }
            const double speed = Real(s, var::speed);
            EXPECT_GE(speed, 8);
            EXPECT_LT(speed, 10);
            speeds.insert(speed);
        }
    }
    EXPECT_GT(seenShots, frames.size() / 2);
    EXPECT_EQ(seenFrames, frames);
    EXPECT_EQ(seenDirs, dirs);
    EXPECT_GT(speeds.size(), seenShots / 2);  // random speeds, not one
}

TEST_F(Boss3, PastHalfItsHitPointsTheBodyLoopsFaster) {
    for (const double hp : {750.0, 749.0}) {
        SCOPED_TRACE(hp);
        world_.Clear();
        CInstance* body = Put()[0];
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(Frames(static_cast<int>(One("b3.body.stage1"))), static_cast<int>(One("b3.body.stage1")));
        ASSERT_EQ(Real(body, var::stage), 1);
        Set(body, var::hp, hp);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(body, var::stage), hp < 750 ? 1.5 : 1);
    }
}

TEST_F(Boss3, TheBodyDropsAPickupEvery15Seconds) {
    CInstance* body = Put()[0];
    ASSERT_NE(body, nullptr);
    std::vector<int> frames;
    for (int n = 1; n <= 1800; ++n) {
        const std::set<double> q = Ids(nebula::obj_powerup_quintuple_shot), t = Ids(nebula::obj_powerup_tornado);
        ASSERT_EQ(Frames(1), 1);
        std::vector<CInstance*> made = Since(nebula::obj_powerup_quintuple_shot, q);
        for (CInstance* p : Since(nebula::obj_powerup_tornado, t)) made.push_back(p);
        for (CInstance* p : made) {
            frames.push_back(n);
            const double time = Real(p, var::time);
            EXPECT_TRUE(time == 6 || time == 7 || time == 8) << time;
            EXPECT_EQ(Real(p, var::infinite_powerup), 0);
        }
    }
    EXPECT_EQ(frames, (std::vector<int>{900, 1800}));
}

TEST_F(Boss3, WhileTheBodyLivesAHeadRefusesABulletAndFlashesWhiteFadingByAnEighth) {
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(Frames(200), 200);
    CInstance* head = parts[3];
    ASSERT_NE(head, nullptr);
    const double hp = Real(head, var::hp);
    const double bullet = Bullet(head, 50);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_FALSE(Alive(bullet));  // spent on the head, fully shown
    EXPECT_EQ(Real(head, var::hp), hp);
    EXPECT_EQ(Real(head, var::white), 1);
    // The others saw nothing.
    for (size_t k = 1; k < parts.size(); ++k) {
        if (parts[k] != head) {
            EXPECT_EQ(Real(parts[k], var::white), 0);
        }
    }
    const std::vector<double> whites = Model("b3.white");
    const size_t drawn = static_cast<size_t>(One("b3.white.drawn_steps"));
    ASSERT_EQ(drawn, 27u);
    for (size_t n = 0; n < whites.size() + 5; ++n) {
        g_Flashes.clear();
        ASSERT_EQ(Frames(1), 1);
        if (n < whites.size()) {
            EXPECT_NEAR(Real(head, var::white), whites[n], 1e-15) << n;
        }
        // Drawn while above 0.025, by this head only.
        EXPECT_EQ(g_Flashes, n < drawn ? std::vector<double>{static_cast<double>(head->id)} : std::vector<double>{})
            << n;
    }
    EXPECT_EQ(Real(head, var::hp), hp);
}

TEST_F(Boss3, TheBodysDeathGivesAnEndlessTornadoAtTheShipAndSendsTheHeadsOffHalfASecondApart) {
    std::vector<CInstance*> parts = Put();
    CInstance* ship = bosstest::Ship(300, 650);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(Frames(200), 200);
    CInstance* body = parts[0];
    const double bodyId = body->id;
    const double killed = nebula::GetGlobal(var::bosses_killed).Real();
    Set(body, var::hp, 0);
    const std::set<double> before = Ids(nebula::obj_powerup_tornado);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_FALSE(Alive(bodyId));
    EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), killed + 1);
    const std::vector<CInstance*> tornado = Since(nebula::obj_powerup_tornado, before);
    ASSERT_EQ(tornado.size(), 1u);
    EXPECT_EQ(Real(tornado[0], var::infinite_powerup), 1);
    EXPECT_EQ(Real(tornado[0], var::x), Real(ship, var::x));
    EXPECT_EQ(Real(tornado[0], var::y), Real(ship, var::y));
    // Each head's alarm 1 in the step it is sent off: 30 steps a number from head 2.
    const std::vector<double> sendoff = Model("b3.sendoff");
    std::vector<double> alarms(8, -1);
    for (int n = 0; n < 3 && std::count(alarms.begin(), alarms.end(), -1) > 0; ++n) {
        for (size_t k = 1; k < parts.size(); ++k) {
            if (alarms[k - 1] < 0 && Real(parts[k], var::detached) == 1) alarms[k - 1] = parts[k]->alarm[1];
        }
        if (std::count(alarms.begin(), alarms.end(), -1) > 0) {
            ASSERT_EQ(Frames(1), 1);
        }
    }
    EXPECT_EQ(alarms, sendoff);
    // Head 9 waits 240 steps: on its way it still refuses.
    CInstance* last = parts[8];
    ASSERT_EQ(Frames(60), 60);
    EXPECT_EQ(Real(last, var::detached), 1);
    EXPECT_EQ(Real(last, var::on_path), 0);
    const double hp = Real(last, var::hp);
    Bullet(last, 50);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(last, var::hp), hp);
    EXPECT_EQ(Real(last, var::white), 1);
    // Head 2 is on the path by now, and a bullet hurts it.
    CInstance* first = parts[1];
    EXPECT_EQ(Real(first, var::on_path), 1);
    const double firstHp = Real(first, var::hp);
    Bullet(first, 50);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_LT(Real(first, var::hp), firstHp);
}

TEST_F(Boss3, WithNoShipTheTornadoDropsWhereTheBodyWas) {
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(Frames(200), 200);
    CInstance* body = parts[0];
    Set(body, var::hp, 0);
    const double x = Real(body, var::x), y = Real(body, var::y);
    ASSERT_EQ(Frames(1), 1);
    const std::vector<CInstance*> tornado = Game::Instances(nebula::obj_powerup_tornado);
    ASSERT_EQ(tornado.size(), 1u);
    EXPECT_EQ(Real(tornado[0], var::infinite_powerup), 1);
    // Where the body was in its last step (its death comes first in that step, before it moved).
    EXPECT_EQ(Real(tornado[0], var::x), x);
    EXPECT_EQ(Real(tornado[0], var::y), y);
}

TEST_F(Boss3, TheLastHeadHas1000HitPointsGrowsPast2AndThrowsFlyingBombsOneAtATime) {
    std::vector<CInstance*> parts = Put();
    ASSERT_NE(bosstest::Ship(512, 600), nullptr);
    ASSERT_EQ(Frames(200), 200);
    Set(parts[0], var::hp, 0);
    // All eight sent off and on the path (head 9 leaves 240 steps after the body's death); seven of them
    // shot down there, head 6 left.
    ASSERT_EQ(Frames(400), 400);
    for (size_t k = 1; k < parts.size(); ++k) {
        ASSERT_EQ(Real(parts[k], var::on_path), 1) << k;
        ASSERT_EQ(parts[k]->alarm[1], -1);
    }
    for (size_t k = 1; k < parts.size(); ++k) {
        if (k != 4) Set(parts[k], var::hp, 0);
    }
    CInstance* head = parts[4];
    int frame = 0;
    while (Real(head, var::alone) == 0 && frame < 5) {
        ASSERT_EQ(Frames(1), 1);
        ++frame;
    }
    ASSERT_EQ(Real(head, var::alone), 1);
    ASSERT_EQ(Game::Instances(nebula::obj_boss_3_head).size(), 1u);
    EXPECT_EQ(Real(head, var::hp), 1000);
    const int grow = static_cast<int>(One("b3.last.grow_frames"));
    const int firstBomb = static_cast<int>(One("b3.last.first_bomb"));
    std::vector<int> bombs;
    int passed2 = -1;
    for (int n = 1; n <= 900; ++n) {
        const bool inTheAir = !Game::Instances(nebula::obj_flying_bomb).empty();
        const std::set<double> before = Ids(nebula::obj_flying_bomb);
        ASSERT_EQ(Frames(1), 1);
        if (passed2 < 0 && Real(head, var::scale) > 2) passed2 = n;
        const std::vector<CInstance*> made = Since(nebula::obj_flying_bomb, before);
        ASSERT_LE(made.size(), 1u);
        if (!made.empty()) {
            EXPECT_FALSE(inTheAir) << n;
            EXPECT_EQ(Real(made[0], var::speed), 6);
            EXPECT_EQ(Real(head, var::timer_bomb), 0);
            if (!bombs.empty()) {
                EXPECT_GT(n - bombs.back(), 80);
            }
            bombs.push_back(n);
        }
    }
    EXPECT_EQ(passed2, grow);
    ASSERT_GE(bombs.size(), 2u);
    EXPECT_EQ(bombs[0], firstBomb);
    EXPECT_NEAR(Real(head, var::scale), 4, 1e-6);
    EXPECT_EQ(Real(head, var::hp), 1000);  // the ship does not fire here
}

}  // namespace
