// The firing table of scr_enemy_step and the enemy shots and bombs in the booted game, in rm_level_mode,
// frame by frame (EnemyWorld.h), against the model (enemy_model.py): each row's shots with their aim, speed
// and motion, random values in their ranges and the same from the same seed; the standard shot's flight and
// its end, the fast shot that cannot be shot down, the flying bomb's life, the bombs' fading, growth, fuse,
// rings and their end below the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EnemyWorld.h"

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(event_perform_object);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(gravity_direction);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(turn);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(enemy_bullets_destroyed);

namespace {

using enemytest::Alive;
using enemytest::Count;
using enemytest::Create;
using enemytest::CreateEnemy;
using enemytest::CreateShip;
using enemytest::g_Calls;
using enemytest::Model;
using enemytest::Real;
using enemytest::SetUpEnemy;
using enemytest::StepOf;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }
void Destroy(CInstance* i) { nebula::Call(i, i, fn::instance_destroy); }
void DestroyAll(int32_t object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}

// The instances of object made since the set of ids before, in the order they were made.
std::vector<CInstance*> Since(int32_t object, const std::set<double>& before) {
    std::vector<CInstance*> made;
    for (CInstance* i : Game::Instances(object)) {
        if (!before.count(i->id)) made.push_back(i);
    }
    std::sort(made.begin(), made.end(), [](const CInstance* a, const CInstance* b) { return a->id < b->id; });
    return made;
}
// Every instance in the room that is not destroyed.
size_t Everything() {
    size_t n = 0;
    InstanceRoomView* room = Instance_CurrentRoom();
    for (CInstance* p = room != nullptr && room->active != nullptr ? room->active->first : nullptr; p != nullptr;
         p = p->next)
        n += !p->MarkedOrDeactivated();
    return n;
}
// The particles of each blast recorded since the calls were cleared: those made between its sound and its
// explosion (a smoke puff of the same step is not among them).
std::vector<size_t> Blasts() {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < g_Calls.sounds.size() && i < g_Calls.particles.size(); ++i)
        sizes.push_back(g_Calls.particles[i].particlesSeen - g_Calls.sounds[i].particlesSeen);
    return sizes;
}
std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* i : Game::Instances(object)) ids.insert(i->id);
    return ids;
}
size_t Particles() { return Count(nebula::obj_particle) + Count(nebula::obj_particle_gray); }

class EnemyShots : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Start());
        enemy_ = Model("scene.enemy");
        ship_ = Model("scene.ship");
        ASSERT_EQ(enemy_.size(), 2u);
        ASSERT_EQ(ship_.size(), 2u);
    }
    // An enemy of object at the model's place, set up with its shot due now, and its step with shot: the new
    // instances of shotObject.
    std::vector<CInstance*> FireOnce(int32_t object, double shot, int32_t shotObject) {
        CInstance* e = CreateEnemy(object, enemy_[0], enemy_[1]);
        Set(e, var::direction, Model("scene.enemy_20_direction")[0]);
        ::SetUpEnemy(e, 10, 1, 1, 5);
        Set(e, var::timer, 5);
        const std::set<double> before = Ids(shotObject);
        StepOf(e, shot);
        EXPECT_EQ(Real(e, var::timer), 0);
        const std::vector<CInstance*> made = Since(shotObject, before);
        Destroy(e);
        return made;
    }
    enemytest::World world_;
    std::vector<double> enemy_, ship_;
};

// ---------------------------------------------------------------- the firing table

TEST_F(EnemyShots, EachRowOfTheStandardShotFiresItsCountAimSpeedAndMotion) {
    CreateShip(ship_[0], ship_[1]);
    using namespace nebula;
    const struct {
        const char* name;
        int32_t object;
    } rows[] = {{"obj_enemy_8", obj_enemy_8},   {"obj_enemy_10", obj_enemy_10}, {"obj_enemy_20", obj_enemy_20},
                {"obj_enemy_22", obj_enemy_22}, {"obj_enemy_28", obj_enemy_28}, {"obj_enemy_29", obj_enemy_29},
                {"obj_enemy_36", obj_enemy_36}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string key = std::string("fire.") + row.name;
        const std::vector<CInstance*> shots = FireOnce(row.object, obj_enemyweapon_1, obj_enemyweapon_1);
        ASSERT_EQ(shots.size(), static_cast<size_t>(Model(key + ".count")[0]));
        const std::vector<double> motion = Model(key + ".motion");
        for (size_t i = 0; i < shots.size(); ++i) {
            SCOPED_TRACE(i);
            CInstance* s = shots[i];
            EXPECT_EQ(Real(s, var::x), enemy_[0]);
            EXPECT_EQ(Real(s, var::y), enemy_[1]);
            if (row.object == obj_enemy_10) {
                const std::vector<double> range = Model(key + ".direction_range");
                EXPECT_GE(Real(s, var::direction), range[0]);
                EXPECT_LE(Real(s, var::direction), range[1]);
            } else {
                EXPECT_FLOAT_EQ(Real(s, var::direction), Model(key + ".direction")[i]);
            }
            if (row.object == obj_enemy_20) {
                EXPECT_GE(Real(s, var::speed), 8);
                EXPECT_LE(Real(s, var::speed), 10);
            } else {
                EXPECT_EQ(Real(s, var::speed), Model(key + ".speed")[0]);
            }
            EXPECT_FLOAT_EQ(Real(s, var::gravity), motion[0]);
            EXPECT_FLOAT_EQ(Real(s, var::friction), motion[1]);
            EXPECT_FLOAT_EQ(Real(s, var::gravity_direction), motion[2]);
            // The shot's own Create values stand where the row names none.
            EXPECT_GE(Real(s, var::atk), 3);
            EXPECT_LE(Real(s, var::atk), 5);
            EXPECT_GE(Real(s, var::image_angle), 0);
            EXPECT_LT(Real(s, var::image_angle), 360);
            EXPECT_GE(Real(s, var::hue), 0);
            EXPECT_LT(Real(s, var::hue), 256);
            EXPECT_GE(Real(s, var::scale), 1.5);
            EXPECT_LE(Real(s, var::scale), 2.5);
            EXPECT_GE(Real(s, var::turn), -8);
            EXPECT_LE(Real(s, var::turn), 8);
        }
        DestroyAll(obj_enemyweapon_1);
        world_.Frames(1);
    }
}

TEST_F(EnemyShots, TheOtherShotObjectsFireOneEachAndTheRestNothingWhileTheTimerIsReset) {
    CreateShip(ship_[0], ship_[1]);
    using namespace nebula;
    // A bomb, only sideways.
    std::vector<CInstance*> bombs = FireOnce(obj_enemy_9, obj_bomb, obj_bomb);
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_FLOAT_EQ(Real(bombs[0], var::hspeed), Model("fire.obj_bomb.hspeed")[0]);
    EXPECT_EQ(Real(bombs[0], var::vspeed), 0);
    EXPECT_EQ(Real(bombs[0], var::gravity), 0.25);
    EXPECT_FLOAT_EQ(Real(bombs[0], var::friction), 0.05);
    EXPECT_EQ(Real(bombs[0], var::image_alpha), 0);
    EXPECT_GE(Real(bombs[0], var::atk), 20);
    EXPECT_LE(Real(bombs[0], var::atk), 30);
    // The fast shot, aimed, with the sprite of obj_enemy_19, orange.
    std::vector<CInstance*> fast = FireOnce(obj_enemy_16, obj_enemy_18_weapon, obj_enemy_18_weapon);
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_FLOAT_EQ(Real(fast[0], var::direction), Model("fire.obj_enemy_18_weapon.direction")[0]);
    EXPECT_EQ(Real(fast[0], var::speed), 12);
    EXPECT_EQ(Real(fast[0], var::sprite_index), spr_enemy_19);
    EXPECT_EQ(Real(fast[0], var::image_blend), Hsv(20));
    EXPECT_FLOAT_EQ(Real(fast[0], var::image_speed), 0.2);
    EXPECT_GE(Real(fast[0], var::atk), 1);
    EXPECT_LE(Real(fast[0], var::atk), 3.5);
    // The growing bomb, still, on its fuse.
    std::vector<CInstance*> growing = FireOnce(obj_enemy_25, obj_bomb_explosion, obj_bomb_explosion);
    ASSERT_EQ(growing.size(), 1u);
    EXPECT_EQ(Real(growing[0], var::speed), 0);
    EXPECT_FLOAT_EQ(Real(growing[0], var::image_xscale), 0.01);
    EXPECT_EQ(growing[0]->alarm[0], 60);
    // The saucer's bomb, with what its own Create gives it.
    EXPECT_EQ(FireOnce(obj_boss_4_ufo, obj_boss_4_ufo_bomb, obj_boss_4_ufo_bomb).size(), 1u);
    // The standard shot from an object without a row, no shot, another object: nothing made but the enemy
    // (FireOnce checks that the timer is reset).
    for (const double shot :
         {static_cast<double>(obj_enemyweapon_1), static_cast<double>(noone), static_cast<double>(obj_particle)}) {
        SCOPED_TRACE(shot);
        const size_t before = Everything();
        FireOnce(shot == obj_enemyweapon_1 ? obj_enemy_1 : obj_enemy_8, shot, obj_enemyweapon_1);
        EXPECT_EQ(Everything(), before);  // the enemy made and destroyed
    }
}

// Every value that a shot of each row takes from the random generator, in order.
std::vector<double> RandomValuesOfEveryRow(
    const std::function<std::vector<CInstance*>(int32_t, double, int32_t)>& fire) {
    using namespace nebula;
    std::vector<double> values;
    for (const int32_t o :
         {obj_enemy_8, obj_enemy_10, obj_enemy_20, obj_enemy_22, obj_enemy_28, obj_enemy_29, obj_enemy_36}) {
        for (CInstance* s : fire(o, obj_enemyweapon_1, obj_enemyweapon_1)) {
            for (const nebula::Variable* v :
                 {&var::direction, &var::speed, &var::atk, &var::image_angle, &var::hue, &var::scale, &var::turn})
                values.push_back(Real(s, *v));
        }
    }
    for (CInstance* s : fire(obj_enemy_9, obj_bomb, obj_bomb)) values.push_back(Real(s, var::atk));
    for (CInstance* s : fire(obj_enemy_16, obj_enemy_18_weapon, obj_enemy_18_weapon))
        values.push_back(Real(s, var::atk));
    return values;
}

TEST_F(EnemyShots, TheSameSeedGivesTheSameShots) {
    CreateShip(ship_[0], ship_[1]);
    auto fire = [this](int32_t o, double shot, int32_t object) { return FireOnce(o, shot, object); };
    std::vector<double> runs[2];
    for (std::vector<double>& run : runs) {
        nebula::Call(nullptr, nullptr, fn::random_set_seed, {2024});
        run = RandomValuesOfEveryRow(fire);
        DestroyAll(nebula::obj_enemyweapon_1);
        DestroyAll(nebula::obj_bomb);
        DestroyAll(nebula::obj_enemy_18_weapon);
        world_.Frames(1);
    }
    EXPECT_EQ(runs[0].size(), 56u * 7u + 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// ---------------------------------------------------------------- the standard shot

TEST_F(EnemyShots, TheStandardShotFliesStraightOnlyWhileBoss3Lives) {
    CInstance* boss = CreateEnemy(nebula::obj_boss_3, 500, 100, 4);
    CInstance* straight = Create(nebula::obj_enemyweapon_1, 300, 300);
    EXPECT_EQ(Real(straight, var::gravity), 0);
    EXPECT_EQ(Real(straight, var::friction), 0);
    Destroy(boss);
    world_.Frames(1);
    CInstance* falling = Create(nebula::obj_enemyweapon_1, 300, 300);
    EXPECT_FLOAT_EQ(Real(falling, var::gravity), 0.1);
    EXPECT_FLOAT_EQ(Real(falling, var::friction), 0.05);
    EXPECT_EQ(Real(falling, var::gravity_direction), 270);
}

TEST_F(EnemyShots, TheStandardShotCyclesItsHueFlickersSpinsAndTrails) {
    CInstance* s = Create(nebula::obj_enemyweapon_1, 300, 300);
    for (int step = 0; step < 20; ++step) {
        const double hue = Real(s, var::hue), angle = Real(s, var::image_angle), turn = Real(s, var::turn);
        g_Calls.Clear();
        world_.Frames(1);
        // hue + 1 .. 5, modulo 256
        const double advanced = std::fmod(Real(s, var::hue) - hue + 256, 256);
        EXPECT_GE(advanced, 1);
        EXPECT_LE(advanced, 5);
        EXPECT_LT(Real(s, var::hue), 256);
        EXPECT_EQ(Real(s, var::image_blend), Hsv(Real(s, var::hue)));
        EXPECT_GE(Real(s, var::scale), 1.5);
        EXPECT_LE(Real(s, var::scale), 2.5);
        EXPECT_FLOAT_EQ(Real(s, var::image_xscale), Real(s, var::scale));
        EXPECT_FLOAT_EQ(Real(s, var::image_yscale), Real(s, var::scale));
        EXPECT_NEAR(std::fmod(Real(s, var::image_angle) - angle - turn + 720, 360), 0, 1e-3);
        ASSERT_EQ(g_Calls.particles.size(), 1u);
        EXPECT_EQ(g_Calls.particles[0].args, std::vector<double>{0});
    }
}

TEST_F(EnemyShots, TheStandardShotIsSpentOnABulletOrTheShipAndGoesOutsideTheRoom) {
    struct Case {
        const char* what;
        int32_t target;  // what it touches, or -1: it flies out of the room
        double destroyed;
    };
    const Case cases[] = {
        {"shot down", nebula::obj_bullet, 1}, {"on the ship", nebula::obj_player, 0}, {"out of the room", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* s = Create(nebula::obj_enemyweapon_1, c.target < 0 ? 1020 : 300, 300);
        const double id = s->id;
        if (c.target == nebula::obj_player) {
            CreateShip(300, 300);
        } else if (c.target >= 0) {
            Create(c.target, 300, 300);
        } else {
            Set(s, var::speed, 0);
            Set(s, var::gravity, 0);
            Set(s, var::hspeed, 16);
            // Unturned, so that even at its largest size (scale 2.5: 10 pixels either side) its box has left
            // the room after one step; turned, its box reaches up to 14 pixels out and may still touch the
            // right edge, as the random stream has it.
            Set(s, var::image_angle, 0);
            Set(s, var::turn, 0);
        }
        const double before = GetGlobal(var::enemy_bullets_destroyed).Real();
        const size_t particles = Particles();
        g_Calls.Clear();
        world_.Frames(1);
        EXPECT_FALSE(Alive(id));
        EXPECT_EQ(GetGlobal(var::enemy_bullets_destroyed).Real(), before + c.destroyed);
        EXPECT_EQ(Particles() - particles, c.target < 0 ? 0u : 5u);
        EXPECT_EQ(g_Calls.sounds.size(), c.target < 0 ? 0u : 1u);
        if (!g_Calls.sounds.empty()) {
            EXPECT_EQ(g_Calls.sounds[0].args, std::vector<double>{3});
        }
        DestroyAll(nebula::obj_bullet);
        DestroyAll(nebula::obj_player);
        DestroyAll(nebula::obj_particle_gray);
        world_.Frames(1);
    }
}

// ---------------------------------------------------------------- the fast shot

TEST_F(EnemyShots, TenBulletsIntoTheFastShotLeaveItFlyingAndEachBurstsInItsColour) {
    CInstance* s = Create(nebula::obj_enemy_18_weapon, 300, 300);
    Set(s, var::sprite_index, nebula::spr_enemy_19);
    Set(s, var::speed, 0);
    const double id = s->id;
    const double orange = Hsv(20);
    const double before = GetGlobal(var::enemy_bullets_destroyed).Real();
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        const std::set<double> particles = Ids(nebula::obj_particle);
        const double bullet = Create(nebula::obj_bullet, 300, 300)->id;
        g_Calls.Clear();
        world_.Frames(1);
        ASSERT_TRUE(Alive(id));
        EXPECT_FALSE(Alive(bullet));
        EXPECT_EQ(g_Calls.sounds.size(), 1u);
        const std::vector<CInstance*> burst = Since(nebula::obj_particle, particles);
        EXPECT_GE(burst.size(), 15u);
        EXPECT_LE(burst.size(), 24u);
        for (CInstance* p : burst) {
            EXPECT_EQ(Real(p, var::image_blend), orange);
            EXPECT_EQ(Real(p, var::x), 300);
        }
    }
    EXPECT_EQ(GetGlobal(var::enemy_bullets_destroyed).Real(), before);
    // The ship spends it, without a sound, in fifteen particles.
    CreateShip(300, 300);
    const size_t particles = Particles();
    g_Calls.Clear();
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Particles() - particles, 15u);  // the fast shot has no step: no smoke
    EXPECT_TRUE(g_Calls.sounds.empty());
}

// ---------------------------------------------------------------- the flying bomb

TEST_F(EnemyShots, TheFlyingBombSwellsShrinksAndBurstsInItsTwentyFirstStepNeverFasterThan12) {
    CreateShip(900, 700);
    CInstance* b = Create(nebula::obj_flying_bomb, 100, 100);
    Set(b, var::direction, 330);
    Set(b, var::speed, 11.8);
    const double id = b->id;
    const std::vector<double> scales = Model("flying_bomb.scale");
    const int burst = static_cast<int>(Model("flying_bomb.burst")[0]);
    ASSERT_EQ(burst, 21);
    double fastest = 0;
    for (int n = 1; n < burst; ++n) {
        SCOPED_TRACE(n);
        world_.Frames(1);
        ASSERT_TRUE(Alive(id));
        EXPECT_FLOAT_EQ(Real(b, var::image_xscale), scales[n - 1]);
        EXPECT_FLOAT_EQ(Real(b, var::image_yscale), scales[n - 1]);
        EXPECT_NEAR(Real(b, var::image_xscale), Model("flying_bomb.formula")[n - 1], 1e-5);
        EXPECT_LE(Real(b, var::speed), 12);
        EXPECT_FLOAT_EQ(Real(b, var::image_angle), Real(b, var::direction));
        fastest = std::max(fastest, Real(b, var::speed));
    }
    EXPECT_EQ(fastest, 12);
    g_Calls.Clear();
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(g_Calls.order, "sound;particle;");
    EXPECT_EQ(Blasts(), std::vector<size_t>{32});
    EXPECT_EQ(g_Calls.sounds[0].args, std::vector<double>{1});
    EXPECT_EQ(g_Calls.particles[0].args, std::vector<double>{3});
    EXPECT_EQ(g_Calls.particles[0].id, id);
}

TEST_F(EnemyShots, TheFlyingBombBurstsTheStepAfterItsShipIsGoneTwiceInItsLastStep) {
    struct Case {
        int shipGoesAfter;  // steps
        std::vector<size_t> blasts;
        const char* order;
    };
    const Case cases[] = {{5, {48}, "sound;particle;"}, {20, {48, 32}, "sound;particle;sound;particle;"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shipGoesAfter);
        CInstance* ship = CreateShip(900, 700);
        const double id = Create(nebula::obj_flying_bomb, 100, 100)->id;
        world_.Frames(c.shipGoesAfter);
        ASSERT_TRUE(Alive(id));
        Destroy(ship);
        g_Calls.Clear();
        world_.Frames(1);
        EXPECT_FALSE(Alive(id));
        EXPECT_EQ(Blasts(), c.blasts);
        EXPECT_EQ(g_Calls.order, c.order);
    }
}

TEST_F(EnemyShots, TheFlyingBombFliesOnOutsideTheRoomAndOnlyTheShipOrItsEndStopsIt) {
    CreateShip(500, 700);
    CInstance* b = Create(nebula::obj_flying_bomb, 10, 100);
    Set(b, var::direction, 180);
    Set(b, var::speed, 11);
    const double id = b->id;
    world_.Frames(8);
    ASSERT_LT(Real(b, var::bbox_right), 0);  // wholly outside the left edge
    // Neither leaving the room nor a bullet does anything to it.
    Create(nebula::obj_bullet, Real(b, var::x), Real(b, var::y));
    world_.Frames(12);
    EXPECT_TRUE(Alive(id));
    g_Calls.Clear();
    world_.Frames(1);  // its 21st step
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Blasts(), std::vector<size_t>{32});
    // On the ship: a blast of 32.
    CInstance* on = Create(nebula::obj_flying_bomb, 500, 700);
    const double onId = on->id;
    g_Calls.Clear();
    world_.Frames(1);
    EXPECT_FALSE(Alive(onId));
    EXPECT_EQ(g_Calls.order, "sound;particle;");
    EXPECT_EQ(Blasts(), std::vector<size_t>{32});
}

// ---------------------------------------------------------------- the bombs

TEST_F(EnemyShots, TheBombFadesInAndIsPastNineTenthsFirstInItsNinthStep) {
    CInstance* b = Create(nebula::obj_bomb, 300, 100);
    EXPECT_EQ(Real(b, var::image_alpha), 0);
    const std::vector<double> alpha = Model("bomb.alpha");
    for (size_t n = 1; n <= alpha.size(); ++n) {
        const double heading = Real(b, var::direction);  // before the step's motion
        world_.Frames(1);
        EXPECT_FLOAT_EQ(Real(b, var::image_alpha), alpha[n - 1]) << n;
        EXPECT_EQ(Real(b, var::image_alpha) > 0.9, n >= 9) << n;
        EXPECT_EQ(Real(b, var::image_angle), heading) << n;
    }
}

TEST_F(EnemyShots, BulletsThatTouchABombLeaveItWhole) {
    for (const int32_t bomb : {nebula::obj_bomb, nebula::obj_bomb_explosion, nebula::obj_flying_bomb}) {
        SCOPED_TRACE(bomb);
        CreateShip(900, 700);
        CInstance* b = Create(bomb, 300, 300);
        Set(b, var::image_xscale, 1);
        Set(b, var::image_yscale, 1);
        const double id = b->id;
        const double before = GetGlobal(var::enemy_bullets_destroyed).Real();
        Create(nebula::obj_bullet, 300, 300);
        g_Calls.Clear();
        world_.Frames(1);
        EXPECT_TRUE(Alive(id));
        EXPECT_TRUE(g_Calls.sounds.empty());
        EXPECT_EQ(GetGlobal(var::enemy_bullets_destroyed).Real(), before);
        Destroy(b);
        DestroyAll(nebula::obj_bullet);
        DestroyAll(nebula::obj_player);
        world_.Frames(1);
    }
}

// The ring's shots in the order they were made: each heading 360 / n * i, at 12, green, of spr_boss_2_segment.
void ExpectRing(const std::vector<CInstance*>& ring, size_t n) {
    ASSERT_EQ(ring.size(), n);
    const std::vector<double> model = Model("ring." + std::to_string(n));
    for (size_t i = 0; i < ring.size(); ++i) {
        EXPECT_EQ(Real(ring[i], var::direction), model[i]) << i;
        EXPECT_EQ(Real(ring[i], var::speed), 12) << i;
        EXPECT_EQ(Real(ring[i], var::sprite_index), nebula::spr_boss_2_segment) << i;
        EXPECT_EQ(Real(ring[i], var::image_blend), Hsv(96)) << i;
    }
}

TEST_F(EnemyShots, TheGrowingBombBreaksIntoTwelveOnItsFuseAndTwentyFourOnTheShip) {
    const std::vector<double> grown = Model("bomb_explosion.scale");
    // Grown a twelfth of the gap a step, the fuse ends in its 60th step: a blast and a ring of 12.
    CInstance* ship = CreateShip(900, 700);
    CInstance* b = Create(nebula::obj_bomb_explosion, 300, 100);
    double id = b->id;
    for (int n = 1; n < 60; ++n) {
        world_.Frames(1);
        ASSERT_TRUE(Alive(id)) << n;
        EXPECT_FLOAT_EQ(Real(b, var::image_xscale), grown[n - 1]) << n;
        EXPECT_FLOAT_EQ(Real(b, var::image_yscale), grown[n - 1]) << n;
    }
    std::set<double> before = Ids(nebula::obj_enemy_18_weapon);
    g_Calls.Clear();
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(g_Calls.order, "sound;particle;");
    EXPECT_EQ(Blasts(), std::vector<size_t>{32});
    ExpectRing(Since(nebula::obj_enemy_18_weapon, before), 12);
    DestroyAll(nebula::obj_enemy_18_weapon);

    // Onto the ship in its 30th step: a blast and a ring of 24, and no fuse. The ring's shots lie on the
    // ship, and the collision pass's later pair of the fast shot and the ship may spend them at once (15
    // particles each): the ring is what lives on and what was spent.
    b = Create(nebula::obj_bomb_explosion, 300, 100);
    id = b->id;
    world_.Frames(29);
    Set(ship, var::x, Real(b, var::x));
    Set(ship, var::y, Real(b, var::y));
    before = Ids(nebula::obj_enemy_18_weapon);
    const size_t particles = Particles();
    g_Calls.Clear();
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(g_Calls.order, "sound;particle;");
    EXPECT_EQ(Blasts(), std::vector<size_t>{32});
    const size_t spent = (Particles() - particles - 32) / 15;  // a smoke puff of its step aside
    EXPECT_EQ(Since(nebula::obj_enemy_18_weapon, before).size() + spent, 24u);
    before = Ids(nebula::obj_enemy_18_weapon);
    world_.Frames(40);
    EXPECT_TRUE(Since(nebula::obj_enemy_18_weapon, before).empty());
    // The ring of the touch itself, with the ship away from it.
    Set(ship, var::x, 900);
    Set(ship, var::y, 700);
    DestroyAll(nebula::obj_enemy_18_weapon);
    const double touched = Create(nebula::obj_bomb_explosion, 300, 100)->id;
    before = Ids(nebula::obj_enemy_18_weapon);
    nebula::With(nullptr, nullptr, touched, [](CInstance* self, CInstance* other) {
        nebula::Call(self, other, fn::event_perform_object, {nebula::obj_bomb_explosion, 4, nebula::obj_player});
    });
    ExpectRing(Since(nebula::obj_enemy_18_weapon, before), 24);
}

// A bomb of object at (x, y) with hspeed; the steps it lived, its y in each of them (after the step's
// motion), and whether it had been wholly outside the room before y passed room_height.
struct Fall {
    std::vector<double> y, top;
    int lived = 0;
    bool outsideFirst = false;
};
Fall Drop(enemytest::World& world, int32_t object, double x, double y, double hspeed) {
    CInstance* b = Create(object, x, y);
    Set(b, var::image_xscale, 1);
    Set(b, var::image_yscale, 1);
    Set(b, var::hspeed, hspeed);
    const double id = b->id;
    Fall f;
    for (int n = 1; n <= 200; ++n) {
        world.Frames(1);
        if (!Alive(id)) break;
        ++f.lived;
        f.y.push_back(Real(b, var::y));
        f.top.push_back(Real(b, var::bbox_top));
        if (Real(b, var::bbox_left) > 1024 && Real(b, var::y) <= 768) f.outsideFirst = true;
    }
    return f;
}

TEST_F(EnemyShots, ABombGoesWhenItIsWhollyOutsideTheRoomBelowItsBottomEdge) {
    CreateShip(100, 100);
    for (const int32_t object : {nebula::obj_bomb, nebula::obj_bomb_explosion}) {
        SCOPED_TRACE(object);
        // Through the bottom: on the crossing, in the step whose motion took its box below the room.
        const Fall bottom = Drop(world_, object, 500, 740, 0);
        ASSERT_GT(bottom.lived, 0);
        ASSERT_LT(bottom.lived, 60);  // before the growing bomb's fuse
        EXPECT_LE(bottom.top.back(), 768);
        // Out of the right edge first, still inside the room's height: it lives on outside and goes in the
        // first step that finds it below room_height.
        const Fall side = Drop(world_, object, 1010, 730, object == nebula::obj_bomb ? 4 : 6);
        ASSERT_GT(side.lived, 1);
        ASSERT_LT(side.lived, 60);
        EXPECT_TRUE(side.outsideFirst);
        EXPECT_GT(side.y.back(), 768);
        EXPECT_LE(side.y[side.y.size() - 2], 768);
    }
    // The growing bomb below the room before its fuse: no ring.
    EXPECT_EQ(Count(nebula::obj_enemy_18_weapon), 0u);
}

}  // namespace
