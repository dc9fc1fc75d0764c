// The ship's volleys, its bullets and the skins in the booted game, in rm_endless_mode (ShipWorld.h): each
// fire pattern with and without the clone read back after one End Step, the running angles against
// ship_model.py, the bullet's colour table, its flight, weave and the two collisions, and the skin scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "ShipWorld.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(rotation);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(turn);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(direction_point);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(start_move);

namespace {

using shiptest::Alive;
using shiptest::Model;
using shiptest::Real;
using shiptest::World;

constexpr double kTolerance = 1e-4;  // single-precision directions, speeds and positions

// Values copied out of a bullet instance, so that a volley can still be examined once its bullets
// are destroyed. The field order is the one Volley() fills in by position.
struct Shot {
    double x, y, direction, speed, angle, yscale, atk;
};

// The world with the ship flown in and under control, no input.
class ShipVolleys : public ::testing::Test {
  protected:
    // A fatal failure in here makes gtest skip the test body, so the tests use ship_ without
    // checking it again. The 27 frames carry the ship through its fly-in; start_move at 0 confirms
    // that it has ended.
    void SetUp() override {
        ASSERT_TRUE(world_.Start());
        ship_ = world_.ship();
        ASSERT_NE(ship_, nullptr);
        world_.Frames(27);
        ASSERT_EQ(nebula::Get(ship_, var::start_move).Real(), 0);
    }
    // Runs instance_destroy with each bullet in turn as self, the way the game's own scripts would
    // call it.
    void ClearBullets() {
        nebula::With(nullptr, nullptr, nebula::obj_bullet,
                     [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    }
    // One frame with auto-fire on: the bullets of its volley, in the order they were made.
    std::vector<Shot> Volley() {
        // Bullets left from an earlier volley or made by hand would be counted as part of this
        // one.
        ClearBullets();
        // Auto-fire is on for a single frame and off again before anything is read, so frames a
        // test runs later add no shots of their own.
        nebula::SetGlobal(var::autofire, 1);
        world_.Frames(1);
        nebula::SetGlobal(var::autofire, 0);
        std::vector<CInstance*> made = nebulatest::Game::Instances(nebula::obj_bullet);
        // Sorting by id gives the order of creation, whatever order Instances() lists them in. The
        // pattern test depends on it: the ship's shots come first and the clone's after them, each
        // matched to its interval by index.
        std::sort(made.begin(), made.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
        std::vector<Shot> shots;
        for (CInstance* b : made) {
            shots.push_back({Real(b, var::x), Real(b, var::y), Real(b, var::direction), Real(b, var::speed),
                             Real(b, var::image_angle), Real(b, var::image_yscale), Real(b, var::atk)});
        }
        return shots;
    }
    World world_;
    // Borrowed from world_, which holds the game the instance lives in; the fixture does not free
    // it.
    CInstance* ship_ = nullptr;
};

// d within [low, high] taken round the circle (directions are kept in [0, 360)).
bool Within(double d, double low, double high) {
    // The inner fmod can be negative, so 360 is added and the remainder taken again, which gives
    // the way from low up to d in [0, 360). For d = 2 in 355 .. 365: 2 - 355 = -353, which becomes
    // 7, and 7 <= 10 holds.
    const double from = std::fmod(std::fmod(d - low, 360) + 360, 360);
    // The second half takes a d just under low, whose distance wraps to nearly 360: 89.99995
    // against a low of 90 gives 359.99995. Patterns 3 and 6 need this, as their intervals have no
    // width and rounding can fall on either side.
    return from <= high - low + kTolerance || from >= 360 - kTolerance;
}

// Bounds, both ends included. For directions they are not brought into [0, 360), so low may be
// negative or high above 360; Within() takes care of that.
struct Interval {
    double low, high;
};

// The direction interval of each shot of pattern p for the ship (clone false) or the clone, with a the ship's
// image_angle and the running values after the volley's own step.
std::vector<Interval> Directions(int p, double a, bool clone, double rotation, double dir) {
    // Filled in the order the shots are made, since the test compares shot i with interval i.
    std::vector<Interval> out;
    // The clone mirrors the ship's turn. With a = -6, pattern 0 gives 79 .. 89 for the ship and 91
    // .. 101 for the clone.
    const double s = clone ? -a : a;
    // A fan of n shots given in tens of degrees, each free to stray w degrees either way.
    // shotgun(8, 1, 3, 5) has its centres at 80, 90 and 100; with s = -6 the first becomes 74 and
    // its interval 69 .. 79.
    auto shotgun = [&](double first, double step, int n, double w) {
        for (int i = 0; i < n; ++i) out.push_back({s + 10 * (first + step * i) - w, s + 10 * (first + step * i) + w});
    };
    switch (p) {
        case 0: out.push_back({s + 85, s + 95}); break;
        case 1: shotgun(8, 1, 3, 5); break;
        case 2: shotgun(8, 0.5, 5, 2.5); break;
        case 3:
            // A full ring of exact directions, 45 apart. Neither the ship's turn nor the clone
            // changes it: both fire the same ring.
            for (int i = 0; i < 8; ++i) out.push_back({45.0 * i + rotation, 45.0 * i + rotation});
            break;
        case 4:
            // Centres from 75 to 105 in steps of 5, with 5 degrees of spread. The ship's turn is
            // left out on purpose: these shots do not lean with it.
            for (int i = 0; i < 7; ++i) out.push_back({10 * (7.5 + 0.5 * i) - 5, 10 * (7.5 + 0.5 * i) + 5});
            break;
        case 5:
            // All five shots share one centre, the running dir, and differ only by their spread.
            // The clone uses the same dir, not a mirrored one.
            for (int i = 0; i < 5; ++i) out.push_back({dir - 2.5, dir + 2.5});
            break;
        case 6:
            for (int i = 0; i < 16; ++i) {
                // The ring of 16 turns the opposite way for the clone: at rotation 10 the ship's
                // second shot goes to 32.5 and the clone's to 12.5.
                const double d = clone ? 22.5 * i - rotation : 22.5 * i + rotation;
                out.push_back({d, d});
            }
            break;
        case 8:
            // Eight pairs, the left shot made before the right, with 85 .. 95 left open between
            // them. Swapping the two lines would set each shot against the other side's interval.
            for (int i = 0; i < 8; ++i) {
                out.push_back({95, 115});
                out.push_back({65, 85});
            }
            break;
        // Pattern 7 ends here with no intervals, which matches its count of 0 in the test.
        default: break;
    }
    return out;
}

// Speed range in pixels per step. The default serves patterns 6 and 8; pattern 7 reaches it too,
// but has no shots to hold against it.
Interval Speeds(int p) {
    switch (p) {
        case 0: return {22.5, 27.5};
        case 1: return {25, 30};
        case 2: return {27.5, 32.5};
        case 3: return {35, 40};
        case 4:
        case 5: return {30, 35};
        default: return {35, 45};
    }
}

TEST_F(ShipVolleys, EachPatternFiresItsCountDirectionsSpeedsAndTheClonesMirroredShots) {
    // Shots per volley without the clone, indexed by the powerup number; the entry for 7 is 0
    // because that pattern fires nothing.
    const int counts[] = {1, 3, 5, 8, 7, 5, 16, 0, 16};
    for (int p = 0; p <= 8; ++p) {
        for (const bool clone : {false, true}) {
            for (const double attack : {1.0, 2.0}) {
                SCOPED_TRACE(::testing::Message() << "powerup " << p << (clone ? ", clone" : "") << ", attack " << attack);
                nebula::SetGlobal(var::powerup, p);
                nebula::SetGlobal(var::clone, clone ? 1 : 0);
                nebula::SetGlobal(var::attack, attack);
                // Turned a little, so that a shot turned with the ship shows it.
                nebula::Set(ship_, var::hspeed, 3);
                // bullets_fired is a running total over the whole loop, so only its growth during
                // this volley is compared.
                const double fired = nebula::GetGlobal(var::bullets_fired).Real();
                const std::vector<Shot> shots = Volley();
                const double a = Real(ship_, var::image_angle);
                // The directions below are worked out from this angle. Were it 0, the clone's
                // mirrored intervals would be the same as the ship's in patterns 0 to 2, and a
                // missing mirror would go unseen.
                ASSERT_FLOAT_EQ(a, -6);
                const size_t n = static_cast<size_t>(counts[p]);
                ASSERT_EQ(shots.size(), clone ? 2 * n : n);
                EXPECT_EQ(nebula::GetGlobal(var::bullets_fired).Real() - fired, static_cast<double>(shots.size()));
                // The muzzle lies 22 pixels from the ship along its facing. At a = -6 that is 22 *
                // cos(84°), about 2.3 pixels to the right. Only x follows the turn: y is expected
                // 8 above the ship at any angle.
                const double xs = Real(ship_, var::x) + 22 * std::cos((a + 90) * M_PI / 180);
                // Read after the volley, because the ship advances these values in the same step
                // that fires and the shots use the advanced ones.
                const double rotation = Real(ship_, var::rotation), dir = Real(ship_, var::dir);
                const std::vector<Interval> ours = Directions(p, a, false, rotation, dir);
                const std::vector<Interval> twins = Directions(p, a, true, rotation, dir);
                const Interval speeds = Speeds(p);
                for (size_t i = 0; i < shots.size(); ++i) {
                    SCOPED_TRACE(i);
                    const Shot& s = shots[i];
                    // The first n shots are the ship's, the next n the clone's, so shot n + k is
                    // held against the clone's interval k.
                    const bool twin = i >= n;
                    const Interval d = twin ? twins[i - n] : ours[i];
                    EXPECT_TRUE(Within(s.direction, d.low, d.high)) << s.direction << " not in " << d.low << " .. " << d.high;
                    EXPECT_GE(s.speed, speeds.low - kTolerance);
                    EXPECT_LE(s.speed, speeds.high + kTolerance);
                    // The clone's shots start at the mirror image of the muzzle in a room 1024
                    // wide: 514.3 becomes 509.7.
                    EXPECT_NEAR(s.x, twin ? 1024 - xs : xs, 1e-3);
                    EXPECT_FLOAT_EQ(s.y, Real(ship_, var::y) - 8);
                    // The streak's angle is 0 for a shot straight up. It is not wrapped, so a
                    // direction of 0 gives -90 and not 270.
                    EXPECT_FLOAT_EQ(s.angle, static_cast<float>(s.direction - 90));
                    EXPECT_FLOAT_EQ(s.yscale, static_cast<float>(s.speed / 8));  // as long as one step's flight
                    EXPECT_EQ(s.atk, 15 * attack);
                }
            }
        }
    }
}

TEST_F(ShipVolleys, APatternOutsideTheTableFiresNothingButResetsTheTimer) {
    // 7 lies inside the range of patterns but has no shots; 2.5 shows that a fraction is not cut
    // down to pattern 2.
    for (const double p : {7.0, 9.0, -1.0, 2.5}) {
        SCOPED_TRACE(p);
        nebula::SetGlobal(var::powerup, p);
        nebula::Set(ship_, var::rof, 2);
        // Starts away from 0, so that the 0 read at the end can only come from the reset.
        nebula::Set(ship_, var::timer, 5);
        const double fired = nebula::GetGlobal(var::bullets_fired).Real();
        EXPECT_TRUE(Volley().empty());
        EXPECT_EQ(nebula::GetGlobal(var::bullets_fired).Real(), fired);
        EXPECT_EQ(Real(ship_, var::timer), 0);
    }
}

TEST_F(ShipVolleys, TheRunningAnglesFollowTheModelAndSurviveAChangeOfPattern) {
    struct Case {
        const char* name;
        std::vector<int> patterns;
    };
    // Each name completes a key of ship_model.py's output, so a name and its list of patterns have
    // to change together with the model. The last case mixes in pattern 6, which turns the same
    // rotation, and pattern 1, which is no ring.
    const Case cases[] = {{"rotating10", std::vector<int>(10, 3)},
                          {"insanity10", std::vector<int>(10, 6)},
                          {"changes", {3, 3, 3, 6, 1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one ship, and each model value counts from a rotation of 0.
        nebula::Set(ship_, var::rotation, 0);
        for (const int p : c.patterns) {
            nebula::SetGlobal(var::powerup, p);
            Volley();
        }
        // Compared without a tolerance: the model has to reach the same double, so rounding that
        // builds up differently over the volleys shows as a failure.
        EXPECT_EQ(Real(ship_, var::rotation), Model(std::string("volley.rotation.") + c.name).at(0));
    }
    // The starting point of the model's wave; dir and turn are set by hand so that earlier volleys
    // have no part in the result.
    nebula::Set(ship_, var::dir, 67.5);
    nebula::Set(ship_, var::turn, 0);
    nebula::SetGlobal(var::powerup, 5);
    for (int i = 0; i < 10; ++i) Volley();
    const std::vector<double> wave = Model("volley.wave10");
    ASSERT_EQ(wave.size(), 2u);
    EXPECT_EQ(Real(ship_, var::dir), wave[0]);
    EXPECT_EQ(Real(ship_, var::turn), wave[1]);
    // Another pattern leaves them as they are.
    nebula::SetGlobal(var::powerup, 0);
    Volley();
    EXPECT_EQ(Real(ship_, var::dir), wave[0]);
    EXPECT_EQ(Real(ship_, var::turn), wave[1]);
}

// ---------------------------------------------------------------- the bullet

struct Rgb {
    int r, g, b;
};
// Unpacks a colour number that holds red in its lowest byte, then green, then blue: 64894 is
// 0xFD7E, which gives (126, 253, 0). The number must not be negative, as the conversion to
// unsigned is undefined then; the -1 of a missing skin is compared as it is instead.
Rgb Channels(double colour) {
    const uint32_t c = static_cast<uint32_t>(colour);
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}
// Allows one unit in each channel for rounding between the model and the game. The size is
// asserted first because the elements are indexed without a check.
void ExpectColour(double colour, const std::vector<double>& rgb) {
    ASSERT_EQ(rgb.size(), 3u);
    const Rgb c = Channels(colour);
    EXPECT_NEAR(c.r, rgb[0], 1);
    EXPECT_NEAR(c.g, rgb[1], 1);
    EXPECT_NEAR(c.b, rgb[2], 1);
}

TEST_F(ShipVolleys, TheBulletsColourIsTheFirstRowThatHolds) {
    // Makes a bullet under the given globals and reads its colour at once, with no frame run. The
    // colour is therefore the one chosen at creation, and the globals have to be set before the
    // bullet exists.
    auto make = [](double powerup, double attack, double sprite) {
        nebula::SetGlobal(var::powerup, powerup);
        nebula::SetGlobal(var::attack, attack);
        nebula::SetGlobal(var::player_sprite, sprite);
        return Real(nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 100, 100, nebula::obj_bullet)),
                    var::image_blend);
    };
    using namespace nebula;
    struct Case {
        const char* model;
        double sprite;
    };
    const Case skins[] = {{"bullet.skin0", spr_player_normal}, {"bullet.skin1", spr_skin1}, {"bullet.skin2", spr_skin2},
                          {"bullet.skin3", spr_skin3},         {"bullet.skin4", spr_skin4}};
    for (const Case& c : skins) {
        SCOPED_TRACE(c.model);
        ExpectColour(make(0, 1, c.sprite), Model(c.model));
    }
    // The last skin's hue is opposite the main controller's.
    SetTarget(obj_main_control, var::hue, 40);
    // The hue of 40 set above is part of the model's key, so the two must be changed together.
    ExpectColour(make(0, 1, spr_skin5), Model("bullet.skin5_hue40"));
    // Double attack over every skin; any other sprite leaves the bullet white.
    ExpectColour(make(0, 2, spr_skin3), Model("bullet.attack"));
    // Neither a sprite that is no skin nor -1 matches a row, so the blend stays white.
    EXPECT_EQ(make(0, 1, spr_bullet), c_white);
    EXPECT_EQ(make(0, 1, -1), c_white);
    // Insanity over double attack: a random bright hue for each bullet.
    std::vector<double> seen;
    for (int i = 0; i < 8; ++i) {
        const double colour = make(6, 2, spr_skin3);
        const Rgb c = Channels(colour);
        // A pure hue at full saturation and brightness has one channel at 255 and one at 0. The
        // double attack and the skin passed in are both overruled here.
        EXPECT_EQ(std::max({c.r, c.g, c.b}), 255);
        EXPECT_EQ(std::min({c.r, c.g, c.b}), 0);
        seen.push_back(colour);
    }
    // unique() only drops equal neighbours, hence the sort. Six different colours out of eight are
    // enough, which leaves room for a chance repeat.
    std::sort(seen.begin(), seen.end());
    EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 6);
}

TEST_F(ShipVolleys, ABulletFiredStraightUpIsGoneInTheFirstStepThatFindsItAboveMinus64) {
    nebula::SetGlobal(var::powerup, 0);
    const double id = nebula::InstanceCreate(nullptr, nullptr, 512, 300, nebula::obj_bullet);
    CInstance* b = nebula::FindInstance(id);
    nebula::Set(b, var::direction, 90);
    nebula::Set(b, var::speed, 25);
    // Set at creation from the ship, which faces straight up here, and not from the direction
    // given by hand above.
    EXPECT_EQ(Real(b, var::direction_point), 90);  // the ship's facing at firing
    double last = 300;
    int steps = 0;
    // The limit of 100 steps ends the test with a failure, not a hang, if the bullet stays alive.
    while (Alive(id) && steps < 100) {
        // Read before the frame, since the instance may be gone after it. The values run 300, 275,
        // ... -50, -75: the step that finds -50 lets the bullet live, and the one that finds -75
        // ends it.
        last = Real(b, var::y);
        world_.Frames(1);
        ++steps;
        if (Alive(id)) {
            EXPECT_GE(last, -64) << "alive although its step found " << last;
        }
    }
    EXPECT_FALSE(Alive(id));
    EXPECT_LT(last, -64);          // the step that found it there
    EXPECT_GE(last + 25, -64);     // and the one before found it inside the margin
    EXPECT_LT(last + 25, 0);       // already past the room's edge, which does not end it
}

TEST_F(ShipVolleys, UnderTheTornadoABulletWeavesAboutTheShipsFacingAndFliesStraightWhenItEnds) {
    for (const char* name : {"from70", "from95", "from110", "ends_after6"}) {
        SCOPED_TRACE(name);
        const std::vector<double> m = Model(std::string("weave.") + name);
        // One starting direction, the step at which the tornado ends, and the direction after each
        // of 12 steps: 14 values in all.
        ASSERT_EQ(m.size(), 14u);
        nebula::SetGlobal(var::powerup, 4);
        const double id = nebula::InstanceCreate(nullptr, nullptr, 512, 700, nebula::obj_bullet);
        CInstance* b = nebula::FindInstance(id);
        nebula::Set(b, var::direction, m[0]);
        // Twelve steps of 20 carry it at most 240 pixels from (512, 700), so it stays inside the
        // room however it weaves.
        nebula::Set(b, var::speed, 20);
        for (size_t step = 0; step < 12; ++step) {
            // Switched before the frame is run, so the step with this number already flies without
            // the tornado. A number outside 0 .. 11 leaves it on throughout.
            if (static_cast<double>(step) == m[1]) nebula::SetGlobal(var::powerup, 0);
            world_.Frames(1);
            ASSERT_TRUE(Alive(id));
            EXPECT_DOUBLE_EQ(Real(b, var::direction), m[2 + step]) << step;
            EXPECT_FLOAT_EQ(Real(b, var::image_angle), static_cast<float>(m[2 + step] - 90)) << step;
        }
        nebula::Call(b, nullptr, fn::instance_destroy);
    }
}

TEST_F(ShipVolleys, AnEnemyShotAlwaysSpendsTheBulletAnEnemyOnlyWhenFullyShownAndHalfSize) {
    // The shot: both are gone (the shot by its own event).
    {
        // Made on the same spot as the bullet below, so that the two overlap in the very first
        // frame.
        const double shot = nebula::InstanceCreate(nullptr, nullptr, 300, 300, nebula::obj_enemyweapon_1);
        const double bullet = nebula::InstanceCreate(nullptr, nullptr, 300, 300, nebula::obj_bullet);
        world_.Frames(1);
        EXPECT_FALSE(Alive(bullet));
        EXPECT_FALSE(Alive(shot));
    }
    // An enemy not set up, whose own event counts no hit: the bullet's event alone decides.
    struct Case {
        double alpha, scale;
        bool spent;
    };
    // Both limits are tried from either side: alpha has to be 1, with 0.99 too little, and scale
    // at least 0.5, with 0.4 too little. The last case shows that a large scale does not make up
    // for a low alpha.
    const Case cases[] = {{1, 1, true}, {1, 0.5, true}, {0.99, 1, false}, {1, 0.4, false}, {0.5, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << ", scale " << c.scale);
        const double enemy = nebula::InstanceCreate(nullptr, nullptr, 600, 300, nebula::obj_enemy_1);
        nebula::With(nullptr, nullptr, enemy, [&](CInstance* self, CInstance*) {
            self->SetAlarm(0, -1);  // its type's set-up never comes
            nebula::Set(self, var::scale, c.scale);
            nebula::Set(self, var::first, 1);
            nebula::Set(self, var::image_alpha, c.alpha);
        });
        const double bullet = nebula::InstanceCreate(nullptr, nullptr, 600, 300, nebula::obj_bullet);
        world_.Frames(1);
        // Confirms that the enemy was still not set up during the frame; otherwise its own event
        // could have had a part in the outcome.
        ASSERT_EQ(Real(nebula::FindInstance(enemy), var::ready), 0);
        EXPECT_EQ(Alive(bullet), !c.spent);
        EXPECT_TRUE(Alive(enemy));
        // The next case uses the same spot, where an enemy or bullet left over would collide with
        // its pair.
        for (const double id : {enemy, bullet}) {
            if (Alive(id)) nebula::Call(nebula::FindInstance(id), nullptr, fn::instance_destroy);
        }
    }
}

// ---------------------------------------------------------------- skins

TEST(ShipSkins, EachSkinHasItsSpriteAndColourAndAnyOtherNumberNone) {
    World world;
    ASSERT_TRUE(world.Start());
    using namespace nebula;
    const double sprites[] = {spr_player_normal, spr_skin1, spr_skin2, spr_skin3, spr_skin4, spr_skin5};
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CallValue(nullptr, nullptr, fn::scr_skin_get_sprite, {n}).Real(), sprites[n]);
        ExpectColour(CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {n}).Real(),
                     Model("skin." + std::to_string(n)));
    }
    struct Case {
        double skin, sprite;
        int colourOf;  // -1: none
    };
    // Fractions are cut, not rounded: 2.7 is skin 2 and 5.99 is skin 5. Numbers outside 0 .. 5
    // give -1 for both the sprite and the colour.
    const Case others[] = {{6, -1, -1}, {-1, -1, -1}, {2.7, spr_skin2, 2}, {100, -1, -1}, {5.99, spr_skin5, 5}};
    for (const Case& c : others) {
        SCOPED_TRACE(c.skin);
        EXPECT_EQ(CallValue(nullptr, nullptr, fn::scr_skin_get_sprite, {c.skin}).Real(), c.sprite);
        const double colour = CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {c.skin}).Real();
        if (c.colourOf < 0) {
            EXPECT_EQ(colour, -1);
        } else {
            ExpectColour(colour, Model("skin." + std::to_string(c.colourOf)));
        }
    }
}

// The main controller keeps the skin globals from global.skin every step; without its Step in the block
// there is nothing to watch yet.
TEST(ShipSkins, AChosenSkinIsTheShipsSpriteFromTheNextStep) {
    World world;
    ASSERT_TRUE(world.Start());
    const CObject* main = Object_Get(nebula::obj_main_control);
    ASSERT_NE(main, nullptr);
    // The count is tested first, so entries[0] is only looked at when the list has an entry.
    if (main->m_events[3].count == 0 || main->m_events[3].entries[0] == nullptr)
        GTEST_SKIP() << "obj_main_control has no Step in the block";
    // Only the number of the skin is set; the sprite and colour globals read below must have been
    // derived from it within the one frame.
    nebula::SetGlobal(var::skin, 3);
    world.Frames(1);
    EXPECT_EQ(nebula::GetGlobal(var::player_sprite).Real(), nebula::spr_skin3);
    ExpectColour(nebula::GetGlobal(var::player_colour).Real(), Model("skin.3"));
}

}  // namespace
