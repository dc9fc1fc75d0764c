// Boss 2, the snake of level 10, in the booted game, its head and eight segments put in rm_level_mode as the
// level-10 stage puts them (Boss2Parts.h), frame by frame from a fixed seed, against boss2_model.py: the
// set-ups, the entry as dots and the loop on pth_movement_5 16 steps apart, the segments' growth and the
// first step a bullet hurts them, the head's refusal with its blue flash (seen through a recorder of
// draw_sprite_ext), its rage bands, its volleys with and without a ship (each shot seen through a recorder
// of scr_sound_play, which notes snd_fire even for a shot that is gone in its Create), and its pickups.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Boss2Parts.h"
#include "BossWorld.h"
#include "Files/Code/Code_Function.h"

void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Object_obj_boss_2_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**);
void qsl_Object_obj_boss_2_segment_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**);

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(event_perform);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(movement);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(timer2);
NEBULA_VARIABLE(blue);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using boss2test::Model;
using nebula::Get;
using nebula::Set;
using nebulatest::Game;

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }
double One(const std::string& name) {
    const std::vector<double> v = Model(name);
    EXPECT_FALSE(v.empty()) << name;
    return v.empty() ? -1 : v[0];
}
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
// A ship's bullet laid still on an instance, with the attack given.
double Bullet(CInstance* on, double atk) {
    const double id = nebula::InstanceCreate(nullptr, nullptr, Real(on, var::x), Real(on, var::y), nebula::obj_bullet);
    nebula::With(nullptr, nullptr, id, [atk](CInstance* self, CInstance*) { Set(self, var::atk, atk); });
    return id;
}

// The frames in which a boss 2 shot played snd_fire (its Create's first line), counted by the test.
int g_Frame = 0;
std::vector<int> g_Shots;
void NoteSound(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    if (self != nullptr && self->objectIndex == nebula::obj_boss_2_weapon && args.Real(0) == 6)
        g_Shots.push_back(g_Frame);
    qsl_Script_scr_sound_play(self, other, result, argc, argv);
}

// The head's draws of the last frames: the blend and alpha of each draw_sprite_ext it made.
BuiltinProc g_EngineDrawSpriteExt = nullptr;
struct Draw {
    double blend, alpha, xscale;
};
std::vector<Draw> g_HeadDraws;
void NoteDrawSpriteExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (self != nullptr && self->objectIndex == nebula::obj_boss_2 && argc == 9) {
        g_HeadDraws.push_back({nebula::NumberOf(args[7]), nebula::NumberOf(args[8]), nebula::NumberOf(args[4])});
    }
    g_EngineDrawSpriteExt(result, self, other, argc, args);
}

class Boss2 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(boss2test::ModelValues().empty());  // from the block as linked, before a boot
        world_.game().Replace("scr_sound_play", NoteSound);
        ASSERT_TRUE(world_.Start(110));
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find("draw_sprite_ext", &id));
        Code_Function_Get(id, nullptr, &g_EngineDrawSpriteExt, nullptr, nullptr);
        Code_Function_Replace("draw_sprite_ext", NoteDrawSpriteExt);
        g_Shots.clear();
        g_HeadDraws.clear();
        g_Frame = 0;
    }
    // The nine parts as the stage puts them, not yet set up: the head first.
    std::vector<CInstance*> Put() {
        std::vector<CInstance*> parts;
        for (const double id : bosstest::PutBoss(10, boss2test::Boss2())) parts.push_back(nebula::FindInstance(id));
        return parts;
    }
    // The head alone.
    CInstance* PutHead() { return nebula::FindInstance(bosstest::PutBoss(10, {boss2test::Boss2()[0]})[0]); }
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

TEST_F(Boss2, HeadAndSegmentsAreMadeUnreadyAndSetUpOneStepLaterAtTheirScaledValues) {
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(parts.size(), 9u);
    CInstance* head = parts[0];
    ASSERT_NE(head, nullptr);
    // The head's own Create, not the parent's: no modifier.
    EXPECT_NEAR(Real(head, var::image_speed), 4.0 / 60, 1e-7);
    EXPECT_EQ(head->alarm[0], 1);
    EXPECT_EQ(head->alarm[1], 300);
    EXPECT_NE(Real(head, var::modifier), 10.0 / 120 + 1);
    for (const nebula::Variable* v : {&var::ready, &var::start, &var::movement, &var::timer, &var::timer2, &var::blue})
        EXPECT_EQ(Real(head, *v), 0) << v->Name();
    for (size_t k = 1; k < parts.size(); ++k) {
        ASSERT_NE(parts[k], nullptr);
        // The parent's Create, then the segment's own.
        EXPECT_NEAR(Real(parts[k], var::image_speed), 2.0 / 60, 1e-7);
        EXPECT_NEAR(Real(parts[k], var::modifier), 10.0 / 120 + 1, 1e-12);
        EXPECT_EQ(parts[k]->alarm[0], 1);
        EXPECT_EQ(parts[k]->alarm[1], -1);
        EXPECT_EQ(Real(parts[k], var::ready), 0);
        EXPECT_EQ(Real(parts[k], var::start), 0);
        EXPECT_EQ(Real(parts[k], var::movement), 0);
    }
    ASSERT_EQ(Frames(1), 1);
    const std::vector<double> h = Model("setup.head"), s = Model("setup.segment");
    ASSERT_EQ(h, (std::vector<double>{4500, 24, 14}));
    ASSERT_EQ(s, (std::vector<double>{1000, 12, 10}));
    for (size_t k = 0; k < parts.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<double>& want = k == 0 ? h : s;
        EXPECT_EQ(Real(parts[k], var::ready), 1);
        EXPECT_EQ(Real(parts[k], var::hp), want[0]);
        EXPECT_EQ(Real(parts[k], var::tothp), want[0]);
        EXPECT_EQ(Real(parts[k], var::atk), want[1]);
        EXPECT_EQ(Real(parts[k], var::def), want[2]);
        EXPECT_EQ(Real(parts[k], var::rof), 0);
        EXPECT_EQ(Real(parts[k], var::image_xscale), 2);
        // Entering: a dot, white, and the head on its plain sprite.
        EXPECT_EQ(Real(parts[k], var::scale), 0.01);
        EXPECT_EQ(Real(parts[k], var::image_blend), 16777215);
    }
    EXPECT_EQ(Real(head, var::sprite_index), nebula::spr_boss_2_normal);
}

TEST_F(Boss2, TheNinePartsComeInAsDotsAndFlyTheLoop16StepsApartAsTheModelHasIt) {
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(parts.size(), 9u);
    std::vector<std::vector<double>> mx, my, joined;
    for (size_t k = 0; k < parts.size(); ++k) {
        mx.push_back(Model("entry." + std::to_string(k) + ".x"));
        my.push_back(Model("entry." + std::to_string(k) + ".y"));
        joined.push_back(Model("entry." + std::to_string(k) + ".joined"));
        ASSERT_EQ(mx.back().size(), 600u);
        ASSERT_EQ(joined.back(), (std::vector<double>{50 + 16.0 * k, 512, 132})) << k;
    }
    for (int n = 1; n <= 600; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_EQ(Frames(1), 1);
        for (size_t k = 0; k < parts.size(); ++k) {
            CInstance* p = parts[k];
            EXPECT_NEAR(Real(p, var::x), mx[k][n - 1], 1e-3) << k;
            EXPECT_NEAR(Real(p, var::y), my[k][n - 1], 1e-3) << k;
            const bool looping = n >= joined[k][0];
            EXPECT_EQ(Real(p, var::movement), looping ? 1 : 0) << k;
            EXPECT_EQ(Real(p, var::path_index), looping ? nebula::pth_movement_5 : -1) << k;
            if (looping) {
                EXPECT_EQ(Real(p, var::path_speed), 4) << k;
            } else {
                EXPECT_EQ(Real(p, var::scale), 0.01) << k;
            }
        }
        if (HasFailure()) break;
    }
    // The head among its segments grew back to 2, and untouched it keeps the set-up's image_xscale.
    EXPECT_NEAR(Real(parts[0], var::scale), One("entry.head.scale"), 1e-12);
    EXPECT_EQ(Real(parts[0], var::image_xscale), One("entry.head.image_xscale"));
}

TEST_F(Boss2, ASegmentIsHurtFromItsFifthStepOnTheLoopWhenItHasGrownPast09) {
    std::vector<CInstance*> parts = Put();
    CInstance* seg = parts[1];
    ASSERT_NE(seg, nullptr);
    const std::vector<double> scales = Model("segment.scales");
    const int hurtFrom = static_cast<int>(One("segment.hurt_from"));
    ASSERT_EQ(hurtFrom, 5);
    ASSERT_EQ(Frames(65), 65);  // segment 0 joins the loop in frame 66
    ASSERT_EQ(Real(seg, var::movement), 0);
    // A fresh bullet on it before each of its first steps on the loop (those that the segment, still below
    // half size, left are taken away): the hits from the fifth on.
    int first = -1;
    for (int n = 1; n <= 8; ++n) {
        const double before = Real(seg, var::hp);
        nebula::With(nullptr, nullptr, nebula::obj_bullet,
                     [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
        Bullet(seg, 50);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_NEAR(Real(seg, var::scale), scales[n - 1], 1e-12) << n;
        if (Real(seg, var::hp) < before && first < 0) first = n;
        if (n >= hurtFrom) {
            EXPECT_NEAR(Real(seg, var::hp), before - (50 - 10.0 / 5 + 0.1), 1e-9) << n;
        }
    }
    EXPECT_EQ(first, hurtFrom);
}

// The refusals, each a bullet's collision with the part performed directly (the bullet's own rule, which
// spends it on any fully shown enemy of half size, is not in the way).
TEST_F(Boss2, RefusalsTableTheHeadWithSegmentsLeftAndASegmentNotYetPast09) {
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(Frames(300), 300);  // all on the loop, grown
    CInstance* head = parts[0];
    CInstance* seg = parts[4];
    const struct {
        const char* name;
        CInstance* part;
        double scale;  // set on the part first; < 0: left as it is
        bool hurts;
    } rows[] = {
        {"head, segments left", head, -1, false},
        {"segment at 0.9", seg, 0.9, false},
        {"segment at 0.95", seg, 0.95, true},
        {"segment at 0.9 + 2e-10", seg, 0.9 + 2e-10, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.scale >= 0) Set(row.part, var::scale, row.scale);
        Set(head, var::blue, 0);
        const double bullet = Bullet(row.part, 50);
        const double hp = Real(row.part, var::hp);
        RValue result;
        if (row.part == head) {
            qsl_Object_obj_boss_2_Collision_148(head, nebula::FindInstance(bullet), result, 0, nullptr);
        } else {
            qsl_Object_obj_boss_2_segment_Collision_148(row.part, nebula::FindInstance(bullet), result, 0, nullptr);
        }
        EXPECT_EQ(Real(row.part, var::hp) < hp, row.hurts);
        EXPECT_EQ(Alive(bullet), !row.hurts);  // a hit spends the bullet; a refusal leaves it
        EXPECT_EQ(Real(head, var::blue), row.part == head ? 1 : 0);
        if (Alive(bullet)) nebula::Call(nebula::FindInstance(bullet), nullptr, fn::instance_destroy);
    }
    // The head alone but still entering refuses too; on its loop it is hurt.
    world_.Clear();
    CInstance* alone = PutHead();
    ASSERT_EQ(Frames(10), 10);
    RValue result;
    double bullet = Bullet(alone, 50);
    qsl_Object_obj_boss_2_Collision_148(alone, nebula::FindInstance(bullet), result, 0, nullptr);
    EXPECT_EQ(Real(alone, var::hp), 4500);
    EXPECT_EQ(Real(alone, var::blue), 1);
    ASSERT_EQ(Frames(50), 50);
    ASSERT_EQ(Real(alone, var::start), 1);
    bullet = Bullet(alone, 50);
    qsl_Object_obj_boss_2_Collision_148(alone, nebula::FindInstance(bullet), result, 0, nullptr);
    EXPECT_NEAR(Real(alone, var::hp), 4500 - (50 - 14.0 / 5 + 0.1), 1e-9);
    EXPECT_FALSE(Alive(bullet));
}

TEST_F(Boss2, ARefusedHitFlashesTheHeadBlueFadingByAnEighthAndDrawnWhileAbove0025) {
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(Frames(300), 300);
    CInstance* head = parts[0];
    const double hp = Real(head, var::hp);
    Bullet(head, 50);
    g_HeadDraws.clear();
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(head, var::hp), hp);
    EXPECT_EQ(Real(head, var::blue), 1);
    // Drawn at once, over the head, in hue 144 at the flash's strength and at scale.
    ASSERT_EQ(g_HeadDraws.size(), 2u);
    EXPECT_EQ(g_HeadDraws[1].blend, Hsv(144));
    EXPECT_EQ(g_HeadDraws[1].alpha, 1);
    EXPECT_EQ(g_HeadDraws[0].xscale, Real(head, var::scale));
    EXPECT_EQ(g_HeadDraws[1].xscale, Real(head, var::scale));
    const std::vector<double> blues = Model("blue");
    const size_t drawn = static_cast<size_t>(One("blue.drawn_steps"));
    ASSERT_EQ(drawn, 27u);
    for (size_t n = 0; n < blues.size() + 3; ++n) {
        g_HeadDraws.clear();
        ASSERT_EQ(Frames(1), 1);
        if (n < blues.size()) {
            EXPECT_NEAR(Real(head, var::blue), blues[n], 1e-15) << n;
        }
        ASSERT_EQ(g_HeadDraws.size(), n < drawn ? 2u : 1u) << n;
        if (n < drawn) {
            EXPECT_EQ(g_HeadDraws[1].alpha, Real(head, var::blue)) << n;
        }
    }
}

TEST_F(Boss2, TheHeadsRageBandsTintSpeedGrowthAndAttackAsTheTableWithStrictBounds) {
    const std::vector<double> hps = Model("bands.hp"), hues = Model("bands.hue"), spds = Model("bands.spd"),
                              targets = Model("bands.target"), one = Model("bands.scale1"), atks = Model("bands.atk1"),
                              later = Model("bands.scale201");
    ASSERT_EQ(hps, (std::vector<double>{4500, 3375, 3374, 2250, 2249, 1125, 1124}));
    ASSERT_EQ(hues, (std::vector<double>{-1, 32, 24, 24, 16, 16, 8}));
    ASSERT_EQ(targets, (std::vector<double>{-1, 2, 3, 3, 4, 4, 5}));
    for (size_t k = 0; k < hps.size(); ++k) {
        SCOPED_TRACE("hp " + std::to_string(hps[k]));
        world_.Clear();
        CInstance* head = PutHead();
        ASSERT_NE(head, nullptr);
        ASSERT_EQ(Frames(60), 60);
        ASSERT_EQ(Real(head, var::movement), 1);
        const double blend = Real(head, var::image_blend);
        Set(head, var::hp, hps[k]);
        if (k == 1) {
            EXPECT_NEAR(hps[k], Real(head, var::tothp) / 1.33333333333333, 1e-10);
        }
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(head, var::image_blend), hues[k] < 0 ? blend : Hsv(hues[k]));
        EXPECT_EQ(Real(head, var::spd), spds[k]);
        EXPECT_NEAR(Real(head, var::scale), one[k], 1e-12);
        EXPECT_NEAR(Real(head, var::atk), atks[k], 1e-12);
        EXPECT_NEAR(Real(head, var::image_xscale), hues[k] < 0 ? 2 : one[k], 1e-6);
        EXPECT_NEAR(Real(head, var::image_yscale), hues[k] < 0 ? 2 : one[k], 1e-6);
        ASSERT_EQ(Frames(200), 200);
        EXPECT_NEAR(Real(head, var::scale), later[k], 1e-9);
        // The loop runs at the band's speed from the step after.
        EXPECT_EQ(Real(head, var::path_speed), spds[k]);
        if (hues[k] >= 0) {
            EXPECT_NEAR(Real(head, var::atk), std::fabs(later[k]) * 12, 1e-9);
        }
    }
}

TEST_F(Boss2, ASegmentTurnsOrangeToRedByItsHitPointsAndUntouchedKeepsItsBlend) {
    const std::vector<double> hps = Model("segment.bands.hp"), hues = Model("segment.bands.hue");
    ASSERT_EQ(hues, (std::vector<double>{-1, -1, 24, 24, 16, 16, 8}));
    std::vector<CInstance*> parts = Put();
    ASSERT_EQ(Frames(300), 300);
    for (size_t k = 0; k < hps.size(); ++k) {
        SCOPED_TRACE("hp " + std::to_string(hps[k]));
        CInstance* seg = parts[1 + k];
        EXPECT_EQ(Real(seg, var::image_blend), 16777215);
        Set(seg, var::hp, hps[k]);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(seg, var::image_blend), hues[k] < 0 ? 16777215 : Hsv(hues[k]));
    }
}

TEST_F(Boss2, TheVolleysComeAsTheModelHasThemWithOrWithoutAShip) {
    for (const double hp : {4500.0, 1124.0}) {
        for (const bool ship : {false, true}) {
            SCOPED_TRACE(std::to_string(hp) + (ship ? " with a ship" : " without a ship"));
            world_.Clear();
            g_Shots.clear();
            g_Frame = 0;
            CInstance* head = PutHead();
            ASSERT_NE(head, nullptr);
            if (ship) ASSERT_NE(bosstest::Ship(512, 700), nullptr);
            const std::string row = "volley." + std::to_string(static_cast<int>(hp));
            const std::vector<double> shots = Model(row + ".shots"), fire = Model(row + ".fire");
            std::vector<int> fireFrames, made;
            for (int n = 1; n <= 1200; ++n) {
                const std::set<double> before = Ids(nebula::obj_boss_2_weapon);
                ASSERT_EQ(Frames(1), 1);
                if (n == 1) Set(head, var::hp, hp);
                if (Real(head, var::sprite_index) == nebula::spr_boss_2_fire) {
                    fireFrames.push_back(n);
                } else {
                    EXPECT_EQ(Real(head, var::sprite_index), nebula::spr_boss_2_normal) << n;
                }
                for (CInstance* s : Since(nebula::obj_boss_2_weapon, before)) {
                    made.push_back(n);
                    EXPECT_EQ(Real(s, var::speed), 12);
                }
            }
            EXPECT_EQ(std::vector<double>(g_Shots.begin(), g_Shots.end()), shots);
            EXPECT_EQ(std::vector<double>(fireFrames.begin(), fireFrames.end()), fire);
            if (ship) {
                EXPECT_EQ(made, g_Shots);
            } else {
                EXPECT_TRUE(made.empty());
                EXPECT_TRUE(Game::Instances(nebula::obj_boss_2_weapon).empty());
            }
        }
    }
    // The Part's own number: at 4500 the first volley after (450 + 30) / 0.8 = 600 steps, its first shot on
    // its third step.
    EXPECT_EQ(One("volley.first_pause"), 600);
    EXPECT_EQ(Model("volley.4500.fire")[0], 601);
    EXPECT_EQ(Model("volley.4500.shots")[0], 603);
}

TEST_F(Boss2, ItDropsAQuintupleShotAt300StepsAndEvery900AndADoubleAttackOnlyWhileAt2000OrMore) {
    CInstance* head = PutHead();
    ASSERT_NE(head, nullptr);
    const std::vector<double> expected = Model("drops");
    ASSERT_EQ(expected, (std::vector<double>{300, 1200, 2100}));
    std::vector<double> frames;
    for (int n = 1; n <= 2100; ++n) {
        const std::set<double> q = Ids(nebula::obj_powerup_quintuple_shot), d = Ids(nebula::obj_powerup_double_attack);
        const double hx = Real(head, var::x), hy = Real(head, var::y);
        ASSERT_EQ(Frames(1), 1);
        for (CInstance* p : Since(nebula::obj_powerup_quintuple_shot, q)) {
            frames.push_back(n);
            EXPECT_EQ(Real(p, var::time), 10);
            EXPECT_EQ(Real(p, var::infinite_powerup), 0);
            // Made at the head in the alarm pass, then fallen 2 pixels in the same frame's Step.
            EXPECT_EQ(Real(p, var::x), hx);
            EXPECT_EQ(Real(p, var::y), hy + 2);
        }
        for (CInstance* p : Since(nebula::obj_powerup_double_attack, d)) {
            EXPECT_EQ(frames.empty() ? -1 : frames.back(), n);
            EXPECT_EQ(Real(p, var::time), 5);
            EXPECT_EQ(Real(p, var::infinite_powerup), 0);
            EXPECT_EQ(Real(p, var::x), hx);
            EXPECT_EQ(Real(p, var::y), hy - 48);
        }
    }
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(head->alarm[1], 900);

    // The drop itself, 600 times at 2000 hit points and 600 at 1999: about a third, and never.
    for (const double hp : {2000.0, 1999.0}) {
        SCOPED_TRACE(hp);
        Set(head, var::hp, hp);
        const size_t quintuples = Game::Instances(nebula::obj_powerup_quintuple_shot).size();
        const size_t doubles = Game::Instances(nebula::obj_powerup_double_attack).size();
        for (int k = 0; k < 600; ++k) nebula::Call(head, head, fn::event_perform, {2, 1});
        EXPECT_EQ(Game::Instances(nebula::obj_powerup_quintuple_shot).size() - quintuples, 600u);
        const size_t made = Game::Instances(nebula::obj_powerup_double_attack).size() - doubles;
        if (hp >= 2000) {
            EXPECT_GT(made, 150u);  // 200 expected, 11.5 one standard deviation
            EXPECT_LT(made, 250u);
        } else {
            EXPECT_EQ(made, 0u);
        }
        EXPECT_EQ(head->alarm[1], 900);
    }
}

}  // namespace
