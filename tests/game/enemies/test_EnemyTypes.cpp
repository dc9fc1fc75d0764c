// The 66 enemy types in the booted game, in rm_level_mode on the fake clock (EnemyWorld.h, with the movement
// patterns not running): each type's own set-up (Alarm 0) against enemy_types_model.py, which has the rows
// typed on its own, on a level with the level's bonus, on a boss level and at a larger scale; the eleven
// variant set-ups; and the types whose Step extends the parent's: their turning, obj_enemy_14's own shot,
// the return from below the room, and the volleys of the shot timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EnemyWorld.h"

NEBULA_FUNCTION(path_end);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(moveback_start);
NEBULA_VARIABLE(scale_actual);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_height);

namespace {

using enemytest::Alive;
using enemytest::Count;
using enemytest::CreateType;
using enemytest::Real;
using nebula::Get;
using nebula::Set;
using nebulatest::Game;

constexpr double kRelative = 1e-12;  // the model's exact values against the game's doubles

// enemy_types_model.py's values by name (empty, and a failure, for a name it does not give).
std::vector<double> Model(const std::string& name) {
    static std::map<std::string, std::vector<double>> values;
    if (values.empty()) {
        const RunResult run =
            RunProgram(support::Python(), support::SourceDir() + "/tests/game/enemies/enemy_types_model.py");
        EXPECT_EQ(run.code, 0) << run.out;
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string key, word;
            words >> key;
            std::vector<double>& v = values[key];
            while (words >> word) v.push_back(std::strtod(word.c_str(), nullptr));
        }
    }
    const auto it = values.find(name);
    EXPECT_NE(it, values.end()) << name;
    return it == values.end() ? std::vector<double>{} : it->second;
}

// The object index of type n (obj_enemy_<n>), from the model's table.
int32_t ObjectOf(double n) {
    const std::vector<double> index = Model("index." + std::to_string(static_cast<int>(n)));
    return index.empty() ? -1 : static_cast<int32_t>(index[0]);
}

std::vector<double> Types() { return Model("types"); }

// Keeps the enemy where it is: its path and its speeds stopped.
void Hold(CInstance* e) {
    nebula::With(nullptr, nullptr, e->id, [](CInstance* self, CInstance* other) {
        nebula::Call(self, other, fn::path_end);
        Set(self, var::speed, 0);
    });
}

// The ids of the instances of object, so that a test can tell which are new.
std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* p : Game::Instances(object)) ids.insert(p->id);
    return ids;
}
size_t CountAll() {
    size_t n = 0;
    nebula::With(nullptr, nullptr, nebula::all, [&](CInstance*, CInstance*) { ++n; });
    return n;
}
// The instances of every object an enemy's shot timer can fire.
size_t CountShots() {
    size_t n = 0;
    for (const int32_t object : {nebula::obj_bomb, nebula::obj_enemy_18_weapon, nebula::obj_bomb_explosion,
                                 nebula::obj_enemyweapon_1, nebula::obj_boss_4_ufo_bomb})
        n += Count(object);
    return n;
}

class EnemyTypes : public ::testing::Test {
  protected:
    void Start(double level, bool keepReturn = false) {
        world_.reset();  // one world at a time
        world_ = std::make_unique<enemytest::World>(keepReturn);
        ASSERT_TRUE(world_->Start(level));
    }
    // Creates the type as a stage script does and runs the frame of its set-up.
    CInstance* SetUpType(double n, double x, double y, double scale = 1) {
        CInstance* e = CreateType(ObjectOf(n), x, y, scale);
        EXPECT_NE(e, nullptr);
        world_->Frames(1);
        return e;
    }
    std::unique_ptr<enemytest::World> world_;
};

// ---------------------------------------------------------------- set-ups

void ExpectSetUp(CInstance* e, const std::vector<double>& want) {
    ASSERT_EQ(want.size(), 8u);
    EXPECT_NEAR(Real(e, var::hp), want[0], want[0] * kRelative);
    EXPECT_NEAR(Real(e, var::tothp), want[1], want[1] * kRelative);
    EXPECT_NEAR(Real(e, var::atk), want[2], want[2] * kRelative);
    EXPECT_NEAR(Real(e, var::def), want[3], want[3] * kRelative);
    EXPECT_EQ(Real(e, var::rof), want[4]);
    if (want[5] >= 0) {
        EXPECT_EQ(Real(e, var::move), want[5]);
    }
    EXPECT_EQ(Real(e, var::ready), want[6]);
    EXPECT_NEAR(Real(e, var::timer), want[7], 1e-9);
}

struct Condition {
    const char* name;
    double level, scale;
};

class EnemyTypeSetUps : public EnemyTypes, public ::testing::WithParamInterface<Condition> {};

TEST_P(EnemyTypeSetUps, EveryTypeGetsTheModelsStatisticsAndPatternOnceOneStepAfterItsCreation) {
    const Condition c = GetParam();
    Start(c.level);
    const std::vector<double> types = Types();
    ASSERT_EQ(types.size(), 66u);
    const std::vector<double> ownStep = Model("step_starts_pattern");
    std::vector<CInstance*> made;
    for (const double n : types) {
        CInstance* e = CreateType(ObjectOf(n), 512, -64, c.scale);
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(Real(e, var::ready), 0);
        made.push_back(e);
    }
    world_->Frames(1);
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << types[i]);
        CInstance* e = made[i];
        ASSERT_TRUE(Alive(e->id));
        ExpectSetUp(e, Model(std::string("setup.") + c.name + "." + std::to_string(static_cast<int>(types[i]))));
        EXPECT_EQ(Real(e, var::moveback_start), 0);
        const bool copies = std::find(ownStep.begin(), ownStep.end(), types[i]) != ownStep.end();
        if (copies) {
            EXPECT_EQ(Real(e, var::scale_actual), c.scale);
        }
        EXPECT_LE(e->alarm[0], 0);  // spent, and never re-armed
        // A mark the set-up would overwrite, were it to run again.
        Set(e, var::tothp, 1234.5);
    }
    world_->Frames(200);
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << types[i]);
        EXPECT_EQ(Real(made[i], var::tothp), 1234.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EnemyTypeSetUps,
                         ::testing::Values(Condition{"level7", 7, 1}, Condition{"level10", 10, 1},
                                           Condition{"level7_scale2.5", 7, 2.5}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name;
                         });

TEST_F(EnemyTypes, ATypeRecreatedWithFirstOffKeepsTheCreatorsHitPointsAndStartsItsPatternAfresh) {
    Start(7);
    for (const double n : Types()) {
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << n);
        CInstance* e = CreateType(ObjectOf(n), 512, -64, 1, 0);
        ASSERT_NE(e, nullptr);
        Set(e, var::hp, 12);
        Set(e, var::tothp, 40);
        Set(e, var::moveback_start, 1);
        Set(e, var::move, 999);
        world_->Frames(1);
        const std::vector<double> want = Model("setup.kept." + std::to_string(static_cast<int>(n)));
        ExpectSetUp(e, want);
        // A type whose set-up starts no pattern keeps what the creator left.
        EXPECT_EQ(Real(e, var::move), want[5] >= 0 ? want[5] : 999);
        EXPECT_EQ(Real(e, var::moveback_start), want[5] >= 0 ? 0 : 1);
        nebula::Call(e, e, fn::instance_destroy);
        world_->Frames(1);
    }
}

TEST_F(EnemyTypes, TheVariantSetUpsTakeTheirRateTheirSideAndTheirTimerFromWhereTheyStand) {
    Start(1);
    const struct {
        int n, x, y;
    } kCases[] = {{16, 512, -192}, {16, 512, -64}, {20, 512, -64},  {20, 511, -64},
                  {25, 512, -64},  {28, 512, -64}, {30, 1024, -64}, {30, 0, -64}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << c.n << " at " << c.x << ", " << c.y);
        const std::vector<double> want =
            Model("variant." + std::to_string(c.n) + "." + std::to_string(c.x) + "." + std::to_string(c.y));
        ASSERT_EQ(want.size(), 3u);
        CInstance* e = SetUpType(c.n, c.x, c.y);
        EXPECT_EQ(Real(e, var::rof), want[0]);
        if (want[1] >= 0) {
            EXPECT_EQ(Real(e, var::move), want[1]);
        }
        EXPECT_EQ(Real(e, var::timer), want[2]);
        nebula::Call(e, e, fn::instance_destroy);
        world_->Frames(1);
    }
    // The Part's own figures, beside the model's.
    EXPECT_EQ(Model("variant.16.512.-192")[0], 192);
    EXPECT_EQ(Model("variant.20.512.-64")[1], 111);
    EXPECT_EQ(Model("variant.20.511.-64")[1], 110);
    EXPECT_EQ(Model("variant.25.512.-64")[2], 128);
    EXPECT_EQ(Model("variant.28.512.-64")[2], 32);
    EXPECT_EQ(Model("variant.30.1024.-64")[2], 120);
}

const double kShots[] = {nebula::noone,
                         nebula::obj_bomb,
                         nebula::obj_enemy_18_weapon,
                         nebula::obj_bomb_explosion,
                         nebula::obj_enemyweapon_1,
                         nebula::obj_boss_4_ufo_bomb};

TEST_F(EnemyTypes, ATypeOfRateZeroNeverMovesItsTimerThroughTheSharedStepWhateverItsShot) {
    Start(1);
    enemytest::CreateShip(512, 680);
    for (const double n : Types()) {
        const std::vector<double> want = Model("setup.level7." + std::to_string(static_cast<int>(n)));
        if (want[4] != 0) continue;
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << n);
        CInstance* e = SetUpType(n, 300, 200);
        Set(e, var::timer, 7);
        const size_t before = CountAll();
        for (const double shot : kShots) {
            for (int k = 0; k < 3; ++k) enemytest::StepOf(e, shot);
        }
        EXPECT_EQ(Real(e, var::timer), 7);
        EXPECT_EQ(CountAll(), before);
        nebula::Call(e, e, fn::instance_destroy);
        world_->Frames(1);
    }
}

TEST_F(EnemyTypes, Type31CountsToSixtyAndResetsWithoutCreatingAnything) {
    Start(1);
    enemytest::CreateShip(512, 680);
    CInstance* e = SetUpType(31, 300, 200);
    Hold(e);
    std::vector<double> seen = {Real(e, var::timer)};
    for (int s = 1; s <= 130; ++s) {
        world_->Frames(1);
        seen.push_back(Real(e, var::timer));
    }
    // The set-up's own step counted 1; 60 is reached in the 60th step and the 61st resets it.
    for (int s = 0; s <= 130; ++s) EXPECT_EQ(seen[static_cast<size_t>(s)], (s + 1) % 61) << "step " << s;
    EXPECT_EQ(CountShots(), 0u);
}

// ---------------------------------------------------------------- steps

TEST_F(EnemyTypes, Types8And21FaceTheShipAndType32KeepsItsAngleWithoutOne) {
    Start(1);
    for (const double n : {8.0, 21.0, 32.0}) {
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << n);
        CInstance* e = SetUpType(n, 512, 200);
        Hold(e);
        Set(e, var::x, 512);
        Set(e, var::y, 200);
        Set(e, var::image_angle, 33);
        world_->Frames(3);
        EXPECT_FLOAT_EQ(Real(e, var::image_angle), 33);  // no ship: as it was
        CInstance* ship = enemytest::CreateShip(512, 600);
        world_->Frames(1);
        EXPECT_EQ(Real(e, var::image_angle), Model("face.below")[0]);
        EXPECT_EQ(Model("face.below")[0], 360);
        ship->SetPosition(800, 200);
        world_->Frames(1);
        EXPECT_EQ(Real(e, var::image_angle), Model("face.right")[0]);
        EXPECT_EQ(Model("face.right")[0], 90);
        nebula::Call(ship, ship, fn::instance_destroy);
        world_->Frames(2);
        EXPECT_EQ(Real(e, var::image_angle), 90);  // the ship gone: the last angle stays
        nebula::Call(e, e, fn::instance_destroy);
        world_->Frames(1);
    }
}

// The steps in which new instances of object appeared, counted from the set-up's own (step 1, run before
// this), up to step last; each new one is handed to seen.
template <class Seen>
std::vector<int> StepsWithNew(enemytest::World& world, int32_t object, int last, Seen&& seen) {
    std::set<double> known = Ids(object);
    std::vector<int> steps;
    for (int s = 2; s <= last; ++s) {
        world.Frames(1);
        bool any = false;
        for (CInstance* p : Game::Instances(object)) {
            if (known.insert(p->id).second) {
                any = true;
                seen(p);
            }
        }
        if (any) steps.push_back(s);
    }
    return steps;
}

TEST_F(EnemyTypes, Type14TurnsAtARightAngleToTheCentreAndFiresAlongItEvery120StepsWithOrWithoutAShip) {
    for (const bool ship : {false, true}) {
        SCOPED_TRACE(ship ? "with a ship" : "without a ship");
        Start(1);
        if (ship) enemytest::CreateShip(900, 680);
        CInstance* e = SetUpType(14, 512, 600);
        Set(e, var::vspeed, 0);
        Set(e, var::y, 600);
        int shots = 0;
        // The set-up arms alarm 1 (pattern 102) in the alarm pass, which counts it down once in that same
        // pass: each shot comes in the last of its 120 steps, the set-up's own counted as the first.
        const std::vector<int> steps = StepsWithNew(*world_, nebula::obj_enemyweapon_1, 400, [&](CInstance* shot) {
            ++shots;
            // Along the sprite: 0, to the right, at 16 less the friction its own Create gave it (one motion
            // pass has run since), without gravity.
            EXPECT_EQ(Real(shot, var::direction), 0);
            EXPECT_FLOAT_EQ(Real(shot, var::speed), 16 - 0.05f);
            EXPECT_EQ(Real(shot, var::gravity), 0);
        });
        EXPECT_EQ(Real(e, var::image_angle), Model("centre.below")[0]);
        EXPECT_EQ(Model("centre.below")[0], 0);
        const std::vector<double> want = Model("alarm1.steps");
        EXPECT_EQ(std::vector<double>(steps.begin(), steps.end()), want);
        EXPECT_EQ(shots, 3);
        // Left of the centre, the sprite turns a quarter round.
        Set(e, var::x, 200);
        Set(e, var::y, 384);
        world_->Frames(1);
        EXPECT_FLOAT_EQ(Real(e, var::image_angle), Model("centre.left")[0]);
    }
}

TEST_F(EnemyTypes, Type17EasesAQuarterOfThePlainDifferenceTowardsItsHeading) {
    Start(1);
    CInstance* e = SetUpType(17, 512, 200);
    const auto run = [&](double direction, size_t steps) {
        std::vector<double> seen;
        for (size_t k = 0; k < steps; ++k) {
            Hold(e);
            Set(e, var::direction, direction);
            world_->Frames(1);
            seen.push_back(Real(e, var::image_angle));
        }
        return seen;
    };
    Set(e, var::image_angle, 0);
    EXPECT_EQ(run(270, 2), Model("ease.down"));
    EXPECT_EQ(Model("ease.down"), (std::vector<double>{90, 157.5}));
    Set(e, var::image_angle, 0);
    EXPECT_EQ(run(359, 40), Model("ease.359"));
    const std::vector<double> back = run(1, 40);
    EXPECT_EQ(back, Model("ease.1"));
    // From near 449 back to near 91: down through the whole circle, never forwards to 451.
    ASSERT_FALSE(back.empty());
    for (size_t k = 1; k < back.size(); ++k) EXPECT_LT(back[k], back[k - 1]);
    EXPECT_LT(back.back(), 92);
}

TEST_F(EnemyTypes, Types9_22And32ComeBackFromTheTopAfterLeavingAtTheBottomAndTheOthersDoNot) {
    Start(1, true);
    const double below = 768 + 1;
    for (const double n : {9.0, 22.0, 32.0, 8.0, 10.0, 14.0, 16.0, 17.0, 21.0, 34.0, 36.0}) {
        const bool returns = n == 9 || n == 22 || n == 32;
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << n);
        CInstance* e = SetUpType(n, 300, -64);
        const double id = e->id;
        Hold(e);
        Set(e, var::vspeed, 0);
        Set(e, var::y, below);
        bool marker = false;
        CInstance* back = nullptr;
        for (int s = 0; s < 160 && back == nullptr; ++s) {
            world_->Frames(1);
            marker = marker || Count(nebula::obj_enemy_moveback) > 0;
            for (CInstance* p : Game::Instances(ObjectOf(n))) {
                if (p->id != id) back = p;
            }
        }
        EXPECT_EQ(marker, returns);
        EXPECT_EQ(Alive(id), !returns);
        if (returns) {
            ASSERT_NE(back, nullptr);
            EXPECT_FLOAT_EQ(Real(back, var::x), 300);
            EXPECT_FLOAT_EQ(Real(back, var::y), -64);
            world_->Frames(1);
            EXPECT_EQ(Real(back, var::ready), 1);  // its own set-up again
            nebula::Call(back, back, fn::instance_destroy);
        } else {
            EXPECT_EQ(back, nullptr);
            nebula::Call(e, e, fn::instance_destroy);
        }
        world_->Frames(1);
    }
}

TEST_F(EnemyTypes, EachFiringTypeFiresOneVolleyEveryRatePlusOneStepsWhileTheShipIsThere) {
    const struct {
        int n;
        int32_t shot;
    } kFiring[] = {{8, nebula::obj_enemyweapon_1},    {9, nebula::obj_bomb},           {10, nebula::obj_enemyweapon_1},
                   {21, nebula::obj_enemy_18_weapon}, {22, nebula::obj_enemyweapon_1}, {34, nebula::obj_bomb},
                   {36, nebula::obj_enemyweapon_1}};
    for (const auto& f : kFiring) {
        SCOPED_TRACE(::testing::Message() << "obj_enemy_" << f.n);
        Start(1);
        enemytest::CreateShip(512, 680);
        CInstance* e = SetUpType(f.n, 400, 200);
        Hold(e);
        const std::vector<double> want = Model("volleys." + std::to_string(f.n));
        ASSERT_EQ(want.size(), 2u);
        size_t shots = 0;
        // The first 300 steps: the set-up's own counted the first, and fired nothing (no rof here is 0).
        EXPECT_EQ(Count(f.shot), 0u);
        const std::vector<int> steps = StepsWithNew(*world_, f.shot, 300, [&](CInstance*) { ++shots; });
        EXPECT_EQ(steps.size(), static_cast<size_t>(want[0]));
        EXPECT_EQ(shots, static_cast<size_t>(want[0] * want[1]));
        ASSERT_TRUE(Alive(e->id));
    }
    // The figures: rof 30, 90, 15, 150, 120, 90, 20.
    const std::vector<double> counts = {Model("volleys.8")[0],  Model("volleys.9")[0],  Model("volleys.10")[0],
                                        Model("volleys.21")[0], Model("volleys.22")[0], Model("volleys.34")[0],
                                        Model("volleys.36")[0]};
    EXPECT_EQ(counts, (std::vector<double>{9, 3, 18, 1, 2, 3, 14}));
}

}  // namespace
