// The enemy types with events of their own in the booted game, in rm_level_mode on the fake clock, frame by
// frame (EnemyWorld.h: the movement patterns start but do not step, the other areas' scripts are recorders),
// against enemy_events_model.py: the drop-in types' entry, harm threshold and ring volleys; the own steps of
// 20, 25, 28 and 29; the hardcore types' facing shooters, ring on hit, timed shooters, trembling Draw and ring
// renumbering. Each type is created as a stage script creates it and sets itself up in its own Alarm 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EnemyWorld.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"

// These lines name the engine functions and variables that the tests reach as fn:: and var::.
NEBULA_FUNCTION(event_perform);
NEBULA_FUNCTION(path_end);
NEBULA_FUNCTION(draw_enable_drawevent);
NEBULA_FUNCTION(point_direction);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(movement);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(scale_actual);
NEBULA_VARIABLE(pth_index);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(y_to);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(angle_speed);
NEBULA_VARIABLE(x_speed);
NEBULA_VARIABLE(timer_shoot);
NEBULA_VARIABLE(shoot_timer);
NEBULA_VARIABLE(number);

namespace {

using enemytest::Alive;
using enemytest::Count;
using enemytest::CreateType;
using enemytest::Real;
using nebula::Set;
using nebulatest::Game;

// enemy_events_model.py's values by name (empty, and a failure, for a name it does not give).
std::vector<double> Model(const std::string& name) {
    // The model program is run on the first call and its values are kept for the whole test
    // program. If a run yields no values the map stays empty, so the next call runs the program
    // again.
    static std::map<std::string, std::vector<double>> values;
    if (values.empty()) {
        const RunResult run =
            RunProgram(support::Python(), support::SourceDir() + "/tests/game/enemies/enemy_events_model.py");
        EXPECT_EQ(run.code, 0) << run.out;
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            // Each line is a name followed by its numbers. A name without numbers gets an empty
            // list, which counts as found; that is how a caller can receive no values without the
            // failure below.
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

// The first value of a model line; NaN (which fails every comparison) when the line is missing or empty,
// so a model that did not run fails the test rather than reading past an empty list.
double ModelFirst(const std::string& name) {
    const std::vector<double> v = Model(name);
    EXPECT_FALSE(v.empty()) << name;
    return v.empty() ? std::numeric_limits<double>::quiet_NaN() : v[0];
}

// The instances of object made since the last call for that object (by id, which only grows).
class NewOf {
  public:
    // The constructor calls Take and drops the result, so instances that already exist are not
    // reported. Create the NewOf just before the step under test, after any earlier shots have
    // been made.
    explicit NewOf(int32_t object) : object_(object) { Take(); }
    std::vector<CInstance*> Take() {
        std::vector<CInstance*> fresh;
        for (CInstance* p : Game::Instances(object_)) {
            if (p->id > last_) fresh.push_back(p);
        }
        // The highest id is raised after the search has finished. Raising it inside the first loop
        // would lose a new instance that is listed after another new one with a higher id.
        for (CInstance* p : fresh) last_ = std::max(last_, static_cast<double>(p->id));
        return fresh;
    }

  private:
    int32_t object_;
    double last_ = -1;
};

// Directions in [0, 360), sorted, to compare rings whatever the engine does with 360 and above.
std::vector<double> Headings(const std::vector<CInstance*>& shots) {
    std::vector<double> d;
    // Rounding to a millionth comes before the wrap, so a heading a hair under 360 becomes 0 and
    // sorts to the front, as its exact value would. Adding 360 brings in negative headings: -90
    // becomes 270.
    for (CInstance* s : shots) d.push_back(std::fmod(std::round(Real(s, var::direction) * 1e6) / 1e6 + 360, 360));
    std::sort(d.begin(), d.end());
    return d;
}
std::vector<double> RingOf(double first, int count, double apart) {
    std::vector<double> d;
    // For example, a first heading of 270 with 12 shots 30 apart gives 270, 300, 330, 0 and so on
    // up to 240, which is then sorted to match what Headings returns.
    for (int i = 0; i < count; ++i) d.push_back(std::fmod(first + i * apart, 360));
    std::sort(d.begin(), d.end());
    return d;
}

// Runs the instance's Step event once, outside the frame loop: the shots it makes are seen before any motion.
void StepNow(CInstance* e) {
    // With makes the enemy the self of the event. The Step event counts timers as usual, so a test
    // that sets a counter to 70 sees what the step from 70 to 71 does.
    nebula::With(nullptr, nullptr, e->id, [](CInstance* self, CInstance* other) {
        nebula::Call(self, other, fn::event_perform, {nebula::ev_step, nebula::ev_step_normal});
    });
}

class OwnEvents : public ::testing::Test {
  protected:
    void Start(bool keepReturn = false) {
        // The old world has to go before make_unique builds the next one, because the new object
        // is constructed before it is assigned. A test that calls Start again therefore loses
        // every instance of the world made by SetUp.
        world_.reset();  // one world at a time
        world_ = std::make_unique<enemytest::World>(keepReturn);
        ASSERT_TRUE(world_->Start(0));
    }
    void SetUp() override { Start(); }
    void StopDrawing() { nebula::Call(nullptr, nullptr, fn::draw_enable_drawevent, {0}); }
    int32_t Frames(int32_t n) { return world_->Frames(n); }
    // A drop-in on a path of its own (patterns 21 and 24 take the creator's pth_index and spd).
    CInstance* DropIn(int32_t object, double x, double y, double scale = 1) {
        // The path and speed are set right after creation, before a frame has run, so they are in
        // place when the type's Alarm 0 sets it up and when the pattern later starts.
        CInstance* e = CreateType(object, x, y, scale);
        EXPECT_NE(e, nullptr);
        if (e != nullptr) {
            Set(e, var::pth_index, nebula::pth_movement_3);
            Set(e, var::spd, 2);
        }
        return e;
    }
    // The timed shooter n's shots a step, its frame after each step (where the model sets one) and its
    // counter, over the model's steps; its shots' own values are the caller's.
    void ExpectCycle(int n, int32_t object, const nebula::Variable& counter, int32_t shotObject) {
        const std::string key = "cycle." + std::to_string(n) + ".";
        const std::vector<double> frames = Model(key + "frames"), timers = Model(key + "timers");
        ASSERT_EQ(frames.size(), timers.size());
        CInstance* e = CreateType(object, 300, 300);
        ASSERT_NE(e, nullptr);
        NewOf shots(shotObject);
        std::vector<double> firing, perStep;
        // Steps count from 1 here while the model's lists count from 0, hence k - 1. Taking the
        // new shots after every frame keeps the volleys of neighbouring steps apart, and steps
        // without a shot leave no entry in either list.
        for (size_t k = 1; k <= timers.size(); ++k) {
            Frames(1);
            const size_t made = shots.Take().size();
            if (made > 0) {
                firing.push_back(static_cast<double>(k));
                perStep.push_back(static_cast<double>(made));
            }
            EXPECT_EQ(Real(e, counter), timers[k - 1]) << k;
            // A negative frame in the model means that it sets no frame for that step, so nothing
            // is compared.
            if (frames[k - 1] >= 0) {
                EXPECT_EQ(Real(e, var::image_index), frames[k - 1]) << k;
            }
        }
        EXPECT_EQ(firing, Model(key + "firing"));
        EXPECT_EQ(perStep, Model(key + "shots"));
        // The shooter is removed so that it cannot add shots to what the caller tests next. Shots
        // still in flight may remain, which is why callers make a new NewOf afterwards.
        nebula::Call(e, e, fn::instance_destroy);
        Frames(1);
    }
    std::unique_ptr<enemytest::World> world_;
};

// ---------------------------------------------------------------- drop-ins

TEST_F(OwnEvents, DropInsEnterByTwoAStepAndStartTheirPatternInTheStepTheyPassTheLine) {
    struct Case {
        int32_t object;
        double y0, line, pattern;
    };
    // The line has to be passed, not just reached. From 126 at 2 a step the enemy is at 128 after
    // one step and still entering, and it starts at 130 in the second. From 60 with the line at 64
    // it passes 62 and 64 and starts at 66 in the third.
    const Case cases[] = {{nebula::obj_enemy_18, -64, 128, 21}, {nebula::obj_enemy_19, -64, 128, 21},
                          {nebula::obj_enemy_24, -64, 128, 24}, {nebula::obj_enemy_26, -64, 128, 26},
                          {nebula::obj_enemy_27, -64, 128, 26}, {nebula::obj_enemy_30, -64, 64, 30},
                          {nebula::obj_enemy_19, 126, 128, 21},  // at 128 exactly after one step: one more
                          {nebula::obj_enemy_30, 60, 64, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.object << " from " << c.y0);
        // The casts to int keep the decimals of to_string out of the name, giving for example
        // entry.-64.128. The model answers with the step in which the enemy starts and its y at
        // that step.
        const std::vector<double> want =
            Model("entry." + std::to_string(static_cast<int>(c.y0)) + "." + std::to_string(static_cast<int>(c.line)));
        ASSERT_EQ(want.size(), 2u);
        CInstance* e = DropIn(c.object, 300, c.y0);
        ASSERT_NE(e, nullptr);
        const double id = e->id;
        for (int step = 1; step < want[0]; ++step) {
            Frames(1);
            ASSERT_EQ(Real(e, var::start), 0) << step;
            EXPECT_EQ(Real(e, var::y), c.y0 + 2 * step);
            EXPECT_EQ(Real(e, var::scale), 0.01);
            EXPECT_EQ(Real(e, var::movement), 0);
            EXPECT_EQ(Real(e, var::move), 0);
        }
        // The loop stopped one step short of the start, so the enemy is still 2 pixels above the y
        // the model gives for it.
        EXPECT_EQ(Real(e, var::y), want[1] - 2);
        Frames(1);
        EXPECT_EQ(Real(e, var::start), 1);
        EXPECT_EQ(Real(e, var::movement), 1);
        EXPECT_EQ(Real(e, var::move), c.pattern);
        EXPECT_EQ(Real(e, var::scale), 0.01);  // it grows from the next step on
        EXPECT_EQ(Real(e, var::scale_actual), 1);
        Frames(1);
        // Growth closes an eighth of the gap to full size in each step: from 0.01 towards 1 the
        // first step adds 0.99 / 8, giving 0.13375.
        EXPECT_DOUBLE_EQ(Real(e, var::scale), 0.01 + 0.99 / 8);
        EXPECT_EQ(Real(e, var::move), c.pattern);  // started once
        nebula::Call(e, e, fn::instance_destroy);
        Frames(1);
        EXPECT_FALSE(Alive(id));
    }
    // The model's own numbers are pinned as well, so that a mistake shared by the model and the
    // game would show. From -64, 97 steps of 2 lead to 130, the first position beyond 128.
    EXPECT_EQ(Model("entry.-64.128"), (std::vector<double>{97, 130}));
    EXPECT_EQ(Model("entry.-64.64"), (std::vector<double>{65, 66}));
}

TEST_F(OwnEvents, BulletsHarmADropInOnlyOnceItHasStartedAndGrownAboveNineTenths) {
    const struct {
        double size;
        const char* name;
    } sizes[] = {{1, "harmful.1"}, {2, "harmful.2"}, {0.9, "harmful.0.9"}};
    for (const auto& [size, name] : sizes) {
        SCOPED_TRACE(size);
        // The model gives the started step in which a bullet first does harm, and the scale at
        // that step. With full size 1 the scale is about 0.898 after 17 steps and 0.911 after 18,
        // so step 18 is the first above 0.9. Full size 2 gets there in step 5. Full size 0.9
        // approaches the limit from below and never passes it, which the model reports as -1.
        const std::vector<double> want = Model(name);
        ASSERT_EQ(want.size(), 2u);
        // Started in its first step, from just above the line: started step k is frame k + 1.
        CInstance* e = DropIn(nebula::obj_enemy_19, 300, 127, size);
        ASSERT_NE(e, nullptr);
        // While entering, a bullet does nothing to it.
        Frames(1);
        ASSERT_EQ(Real(e, var::start), 1);
        // Without a harmful step the loop runs for 60 steps. No k equals -1, so the comparison
        // below then demands that none of the bullets does harm.
        const int last = want[0] > 0 ? static_cast<int>(want[0]) : 60;
        for (int k = 1; k <= last; ++k) {
            const double hp = Real(e, var::hp);
            CInstance* b = enemytest::Create(nebula::obj_bullet, Real(e, var::x), Real(e, var::y));
            ASSERT_NE(b, nullptr);
            Set(b, var::atk, 1);
            Frames(1);
            const bool harmed = Real(e, var::hp) < hp;
            EXPECT_EQ(harmed, k == want[0]) << "started step " << k << ", scale " << Real(e, var::scale);
            // A bullet that did nothing would otherwise stay on the enemy and could strike in a
            // later step, when the scale has passed the limit, together with the bullet made for
            // that step.
            for (CInstance* left : Game::Instances(nebula::obj_bullet)) nebula::Call(left, left, fn::instance_destroy);
        }
        if (want[0] > 0) {
            EXPECT_DOUBLE_EQ(Real(e, var::scale), want[1]);
        }
        nebula::Call(e, e, fn::instance_destroy);
        Frames(1);
    }
    EXPECT_EQ(ModelFirst("harmful.1"), 18);
    EXPECT_EQ(ModelFirst("harmful.2"), 5);
    EXPECT_EQ(ModelFirst("harmful.0.9"), -1);
}

TEST_F(OwnEvents, Types18And26FireTheirRingsByTheClockOfTheirStartedSteps) {
    StopDrawing();
    for (const int n : {18, 26}) {
        SCOPED_TRACE(n);
        // The list is made of triples: the started step of a ring, its number of shots, and the
        // timer at that moment.
        const std::vector<double> want = Model("rings." + std::to_string(n));
        ASSERT_EQ(want.size() % 3, 0u);
        CInstance* e = DropIn(n == 18 ? nebula::obj_enemy_18 : nebula::obj_enemy_26, 400, 127, 1);
        ASSERT_NE(e, nullptr);
        Set(e, var::hp, 1e9);
        NewOf shots(nebula::obj_enemy_18_weapon);
        // The recorded calls are cleared so that the sound count below covers this type's rings
        // and not those of the round before.
        enemytest::g_Calls.Clear();
        Frames(1);  // set-up and start
        ASSERT_EQ(Real(e, var::start), 1);
        std::vector<double> got;
        for (int k = 1; k <= 720; ++k) {
            Frames(1);
            const std::vector<CInstance*> fresh = shots.Take();
            if (fresh.empty()) continue;
            got.push_back(k);
            got.push_back(static_cast<double>(fresh.size()));
            got.push_back(Real(e, var::timer));
            // The two kinds of ring are told apart by their size. Both go full circle, 12 shots at
            // 30 degrees or 18 at 20, and the timer's value is the heading of the first shot, so
            // successive rings are turned against each other.
            const bool small = fresh.size() == 12;
            EXPECT_EQ(Headings(fresh), RingOf(Real(e, var::timer), small ? 12 : 18, small ? 30 : 20)) << k;
            for (CInstance* s : fresh) {
                EXPECT_EQ(Real(s, var::sprite_index), small ? nebula::spr_boss_2_segment : nebula::spr_enemy_19);
                EXPECT_EQ(Real(s, var::speed), 12);
            }
        }
        EXPECT_EQ(got, want);
        // One fire sound a ring.
        size_t fire = 0;
        // The comparison adds 1 for a sound call whose sole argument is snd_fire and 0 for
        // anything else.
        for (const auto& s : enemytest::g_Calls.sounds) fire += s.args == std::vector<double>{nebula::snd_fire};
        EXPECT_EQ(fire, want.size() / 3);
        nebula::Call(e, e, fn::instance_destroy);
        Frames(1);
    }
    const std::vector<double> rings18 = Model("rings.18");
    // In the first round the timer equals the step, with rings at 270, 300 and 330. The fourth
    // ring comes at step 630 with the timer at 270 again, so the clock starts over after 360
    // steps.
    ASSERT_GE(rings18.size(), 12u);
    EXPECT_EQ(std::vector<double>(rings18.begin(), rings18.begin() + 12),
              (std::vector<double>{270, 12, 270, 300, 18, 300, 330, 12, 330, 630, 12, 270}));
}

TEST_F(OwnEvents, TheVolleyClockStandsWhileEnteringAndType30FiresOnlyOnceStartedAndWithAShip) {
    CInstance* e = DropIn(nebula::obj_enemy_18, 400, -64);
    ASSERT_NE(e, nullptr);
    // Sixty steps of 2 bring it from -64 to 56, well short of its line at 128, so all of this time
    // counts as entering.
    Frames(60);
    EXPECT_EQ(Real(e, var::start), 0);
    EXPECT_EQ(Real(e, var::timer), 0);
    nebula::Call(e, e, fn::instance_destroy);

    // At the room's right edge its timer is 120 from the set-up, its rate: due, but held while entering.
    for (const bool ship : {true, false}) {
        SCOPED_TRACE(ship);
        CInstance* player = ship ? enemytest::CreateShip(512, 680) : nullptr;
        CInstance* t = DropIn(nebula::obj_enemy_30, 1024, 60);
        ASSERT_NE(t, nullptr);
        NewOf shots(nebula::obj_enemy_18_weapon);
        const std::vector<double> want = Model("entry.60.64");
        for (int step = 1; step < want[0]; ++step) {
            Frames(1);
            EXPECT_EQ(Real(t, var::timer), 120);
            EXPECT_TRUE(shots.Take().empty());
        }
        Frames(1);  // the entry ends
        EXPECT_TRUE(shots.Take().empty());
        Frames(1);  // the first started step
        // With a ship the shot that was due leaves at once and the timer starts again. Without one
        // the timer stays at 120, so the shot is still due and has not been used up.
        EXPECT_EQ(shots.Take().size(), ship ? 1u : 0u);
        EXPECT_EQ(Real(t, var::timer), ship ? 0 : 120);
        nebula::Call(t, t, fn::instance_destroy);
        if (player != nullptr) nebula::Call(player, player, fn::instance_destroy);
        Frames(1);
    }
}

TEST_F(OwnEvents, DropInsAndTheSwayingTypesAreNeverReturnedFromBelowTheRoom) {
    Start(true);  // the game's own return
    CInstance* dropIn = DropIn(nebula::obj_enemy_19, 300, 127);
    CInstance* sways = CreateType(nebula::obj_enemy_25, 600, 700);
    ASSERT_NE(dropIn, nullptr);
    ASSERT_NE(sways, nullptr);
    Frames(1);
    ASSERT_EQ(Real(dropIn, var::start), 1);
    // The ids are noted while the instances exist. After the frames below, an enemy that was
    // returned may be gone, and asking by id does not need its pointer.
    const double ids[] = {static_cast<double>(dropIn->id), static_cast<double>(sways->id)};
    // The drop-in's path is ended first, because a running path would place the enemy itself and
    // take it away from the y set below.
    nebula::With(nullptr, nullptr, dropIn->id,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::path_end); });
    Set(dropIn, var::y, 900);
    Set(sways, var::y, 900);
    // With its target height moved to 1200 the swaying enemy keeps gliding down. With its old
    // target it would climb back towards the room, and the final check that it is still below 768
    // could fail.
    Set(sways, var::y_to, 1200);
    // Beside them, a type that does come back: the return is at work.
    CInstance* falls = CreateType(nebula::obj_enemy_29, 800, 900);
    ASSERT_NE(falls, nullptr);
    const double fallsId = falls->id;
    Frames(5);
    for (const double id : ids) EXPECT_TRUE(Alive(id));
    EXPECT_FALSE(Alive(fallsId));
    EXPECT_EQ(Count(nebula::obj_enemy_moveback), 1u);
    EXPECT_GT(Real(sways, var::y), 768);
}

// ---------------------------------------------------------------- own steps

TEST_F(OwnEvents, Type20FliesAt6AndFiresOnlyWhileHeadingStrictlyDown) {
    enemytest::CreateShip(512, 680);
    // Inside the room, where its shots live.
    CInstance* e = CreateType(nebula::obj_enemy_20, 300, 300);
    ASSERT_NE(e, nullptr);
    Frames(1);  // set-up: pattern 110, sinking at 2
    EXPECT_EQ(Real(e, var::direction), 270);
    NewOf shots(nebula::obj_enemyweapon_1);
    struct Case {
        double hspeed, vspeed, pathSpeed;
        size_t shots;
    };
    // Rows grow downwards, so a positive vspeed is heading down. Straight left and straight right
    // give headings of 180 and 0, which do not count: speed 4 and no shot. Slanting down at (1, 1)
    // is 315, which does count, and gives speed 6 and one shot.
    const Case cases[] = {{-2, 0, 4, 0}, {2, 0, 4, 0}, {0, 2, 6, 1}, {1, 1, 6, 1}, {0, -2, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hspeed << ", " << c.vspeed);
        Set(e, var::hspeed, c.hspeed);
        Set(e, var::vspeed, c.vspeed);
        // The timer is put at its limit for each case, so that a missing shot is due to the
        // heading and not to the clock.
        Set(e, var::timer, 90);  // due
        Frames(1);
        EXPECT_EQ(Real(e, var::path_speed), c.pathSpeed);
        // Due either way: the timer starts again, with a shot only when heading down.
        EXPECT_EQ(Real(e, var::timer), 0);
        EXPECT_EQ(shots.Take().size(), c.shots);
        Frames(1);
        EXPECT_EQ(Real(e, var::timer), 1);
    }
}

TEST_F(OwnEvents, Types25And28GlideToTheirHeightAndSwayAboutTheirColumnWithARockingSprite) {
    StopDrawing();
    CInstance* a = CreateType(nebula::obj_enemy_25, 400, -64);
    CInstance* b = CreateType(nebula::obj_enemy_28, 400, -64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // These values are read before a frame has run, so they are already there when CreateType
    // returns.
    EXPECT_EQ(Real(a, var::y_to), ModelFirst("sway.25.y_to"));
    EXPECT_EQ(Real(b, var::y_to), ModelFirst("sway.28.y_to"));
    EXPECT_EQ(Real(a, var::image_angle), 20);
    EXPECT_EQ(Real(b, var::image_angle), 10);
    EXPECT_EQ(Real(a, var::x_speed), 8);
    int step = 0;
    for (const int k : {1, 2, 10, 100, 600}) {
        // The listed steps are counted from the start, so the frames run are the difference from
        // the last one checked: 1, 1, 8, 90 and 500.
        Frames(k - step);
        step = k;
        for (const auto& [n, e] : {std::pair{25, a}, std::pair{28, b}}) {
            SCOPED_TRACE(::testing::Message() << n << " at step " << k);
            const std::vector<double> want = Model("sway." + std::to_string(n) + "." + std::to_string(k));
            ASSERT_EQ(want.size(), 5u);
            EXPECT_EQ(Real(e, var::x), want[0]);
            EXPECT_EQ(Real(e, var::y), want[1]);
            EXPECT_EQ(Real(e, var::image_angle), want[2]);
            EXPECT_NEAR(Real(e, var::angle_speed), want[3], 1e-12);
            EXPECT_NEAR(Real(e, var::x_speed), want[4], 1e-12);
            EXPECT_EQ(Real(e, var::xstart), 400);
            // No pattern and no return.
            EXPECT_EQ(Real(e, var::move), 0);
        }
    }
    // The speeds change before they are applied. In the first step x_speed goes from 8 to 7.8 and
    // x from 400 to 407.8; angle_speed becomes -0.02 and the angle 19.98. Position and angle are
    // compared as floats because the engine's stored values have that precision, and the double
    // 407.8 would not be equal.
    EXPECT_EQ(Model("sway.25.1"),
              (std::vector<double>{static_cast<float>(407.8), -56, static_cast<float>(19.98), -0.02, 7.8}));
    EXPECT_TRUE(enemytest::g_Calls.moveback.empty());
}

TEST_F(OwnEvents, Type29FallsBySpdLeavesTheRoomAndComesBackWithItsSpd) {
    Start(true);
    CInstance* e = CreateType(nebula::obj_enemy_29, 300, -64);
    ASSERT_NE(e, nullptr);
    Set(e, var::spd, 3);
    const double id = e->id;
    // The first value is the last step in which the enemy still exists, 278 at a spd of 3, and the
    // second is its y there. One frame later the return object has taken its place.
    const std::vector<double> want = Model("fall.29");
    ASSERT_EQ(want.size(), 2u);
    Frames(static_cast<int32_t>(want[0]));
    ASSERT_TRUE(Alive(id));
    EXPECT_EQ(Real(e, var::y), want[1]);
    EXPECT_EQ(Count(nebula::obj_enemy_moveback), 0u);
    Frames(1);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Count(nebula::obj_enemy_moveback), 1u);
    // The wait ends as soon as the enemy is back. The limit of 400 frames makes a return that
    // never happens fail the next check instead of looping for ever.
    for (int i = 0; i < 400 && Count(nebula::obj_enemy_29) == 0; ++i) Frames(1);
    ASSERT_EQ(Count(nebula::obj_enemy_29), 1u);
    // What comes back is looked up afresh, since the old pointer belonged to an instance that has
    // been destroyed. Falling 6 pixels in two frames shows that the spd of 3 is in use and not
    // just stored.
    CInstance* back = Game::First(nebula::obj_enemy_29);
    EXPECT_EQ(Real(back, var::spd), 3);
    const double y = Real(back, var::y);
    Frames(2);
    EXPECT_EQ(Real(back, var::y), y + 6);
    EXPECT_EQ(ModelFirst("fall.29"), 278);
}

// ---------------------------------------------------------------- hardcore types

TEST_F(OwnEvents, Type38FiresFiveShotsOnTheFirstStepOfEachSpellOfFrame1) {
    StopDrawing();
    CInstance* e = CreateType(nebula::obj_enemy_38, 300, 300);
    ASSERT_NE(e, nullptr);
    NewOf shots(nebula::obj_enemyweapon_1);
    std::vector<double> fired;
    for (int k = 1; k <= 400; ++k) {
        Frames(1);
        const std::vector<CInstance*> fresh = shots.Take();
        if (fresh.empty()) continue;
        fired.push_back(k);
        EXPECT_EQ(fresh.size(), 5u) << k;
        // The frame number moves in fractions and never lands on exactly 1, so its whole part is
        // what tells that frame 1 is showing.
        EXPECT_EQ(std::floor(Real(e, var::image_index)), 1) << k;
    }
    EXPECT_EQ(fired, Model("frame1.38"));
    EXPECT_EQ(ModelFirst("frame1.38.exact"), 0);  // an exact 1 never comes
    EXPECT_GE(fired.size(), 6u);

    // Returned, it is set to frame 1 and fires in its first step; the shots leave within 10 degrees of
    // straight down from its own rotation, at 12.
    nebula::Call(e, e, fn::instance_destroy);
    CInstance* r = CreateType(nebula::obj_enemy_38, 600, 300);
    ASSERT_NE(r, nullptr);
    Set(r, var::image_index, 1);
    Set(r, var::image_angle, 30);
    Frames(1);
    EXPECT_EQ(shots.Take().size(), 5u);
    Frames(1);
    EXPECT_TRUE(shots.Take().empty());
    // Frame 0.5 ends the spell of frame 1 and makes the enemy ready again, so the step at 1.5
    // counts as the first of a new spell and fires.
    Set(r, var::image_index, 0.5);
    StepNow(r);
    EXPECT_TRUE(shots.Take().empty());
    Set(r, var::image_index, 1.5);
    StepNow(r);
    const std::vector<CInstance*> fresh = shots.Take();
    ASSERT_EQ(fresh.size(), 5u);
    for (CInstance* s : fresh) {
        EXPECT_GE(Real(s, var::direction), 30 - 100 - 1e-4);
        EXPECT_LE(Real(s, var::direction), 30 - 80 + 1e-4 + 360);
        // Straight down from a rotation of 30 is -60, which may be stored as 300. Taking the
        // difference modulo 360 accepts both: a shot at 295 gives 355, which is 5 degrees to one
        // side. The bounds above are a coarser check that allows either form.
        const double d = std::fmod(Real(s, var::direction) - (30 - 90) + 720, 360);
        EXPECT_TRUE(d <= 10 + 1e-4 || d >= 350 - 1e-4) << Real(s, var::direction);
        EXPECT_EQ(Real(s, var::speed), 12);
    }
}

TEST_F(OwnEvents, Types40And42FireAtTheirRatesAnd42sHueClimbsBy8) {
    StopDrawing();
    CInstance* forty = CreateType(nebula::obj_enemy_40, 300, 300);
    // The last argument is the starting hue. From 250 the first step gives 258, which wraps at 256
    // to 2.
    CInstance* fortyTwo = CreateType(nebula::obj_enemy_42, 700, 300, 1, 1, 0, 250);
    ASSERT_NE(forty, nullptr);
    ASSERT_NE(fortyTwo, nullptr);
    NewOf shots(nebula::obj_enemyweapon_1);
    int volleys40 = 0, volleys42 = 0;
    double hue = 250;
    for (int k = 1; k <= 6000; ++k) {
        Frames(1);
        int of40 = 0, of42 = 0;
        for (CInstance* s : shots.Take()) {
            // 42's shots alone fly without gravity.
            if (Real(s, var::gravity) == 0) {
                ++of42;
                EXPECT_EQ(Real(s, var::friction), 0);
                EXPECT_EQ(Real(s, var::speed), 12);
            } else {
                ++of40;
            }
        }
        if (of40 > 0) {
            ++volleys40;
            EXPECT_EQ(of40, 5) << k;
        }
        if (of42 > 0) {
            ++volleys42;
            EXPECT_EQ(of42, 1) << k;
        }
        hue = std::fmod(hue + 8, 256);
        // A wrong hue would be wrong in the steps after it too, so the assertion ends the test at
        // the first one.
        ASSERT_EQ(Real(fortyTwo, var::hue), hue) << k;
    }
    const std::vector<double> r40 = Model("rate.40"), r42 = Model("rate.42");
    ASSERT_EQ(r40.size(), 2u);
    ASSERT_EQ(r42.size(), 2u);
    // The moments of firing are random, so the number of volleys over 6000 steps is compared with
    // the model's expected count, within three times the spread that the model gives beside it.
    EXPECT_NEAR(volleys40, r40[0], 3 * r40[1]);
    EXPECT_NEAR(volleys42, r42[0], 3 * r42[1]);
}

TEST_F(OwnEvents, Type41AnswersEachTouchingBulletWithARingOfEight) {
    CInstance* e = CreateType(nebula::obj_enemy_41, 300, 300);
    ASSERT_NE(e, nullptr);
    Frames(1);
    Set(e, var::hp, 1e6);
    NewOf shots(nebula::obj_enemyweapon_1);
    const double hp = Real(e, var::hp);
    for (int i = 0; i < 3; ++i) {
        // The three bullets stand at 296, 300 and 304, so all of them touch the enemy in the same
        // step and each has to bring its own ring: 24 shots in all.
        CInstance* b = enemytest::Create(nebula::obj_bullet, 300 - 4 + 4 * i, 300);
        ASSERT_NE(b, nullptr);
        Set(b, var::atk, 5);
    }
    Frames(1);
    const std::vector<CInstance*> fresh = shots.Take();
    ASSERT_EQ(fresh.size(), 24u);
    std::vector<double> want;
    for (int r = 0; r < 3; ++r) {
        // Eight shots 45 apart, where the last one, 360, wraps to 0. Every heading occurs three
        // times, as the rings lie exactly on one another.
        for (int i = 1; i <= 8; ++i) want.push_back(std::fmod(i * 45, 360));
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Headings(fresh), want);
    for (CInstance* s : fresh) {
        EXPECT_EQ(Real(s, var::speed), 8);
        EXPECT_EQ(Real(s, var::gravity), 0);
        EXPECT_EQ(Real(s, var::friction), 0);
    }
    // The inherited collision dealt each bullet's damage.
    EXPECT_LT(Real(e, var::hp), hp);
    EXPECT_EQ(Count(nebula::obj_bullet), 0u);
    // One more frame shows that the rings belong to the hits and are not repeated afterwards.
    Frames(1);
    EXPECT_TRUE(shots.Take().empty());
}

TEST_F(OwnEvents, Type51BurstsInSteps121To150OfEachCycleOf151) {
    StopDrawing();
    enemytest::CreateShip(512, 680);
    ExpectCycle(51, nebula::obj_enemy_51, var::timer_shoot, nebula::obj_enemyweapon_1);
    const std::vector<double> firing = Model("cycle.51.firing");
    ASSERT_GE(firing.size(), 30u);
    EXPECT_EQ(firing[0], 121);
    EXPECT_EQ(firing[29], 150);
    // The spread: three side by side, 8 apart, nearly straight down at 16.
    CInstance* e = CreateType(nebula::obj_enemy_51, 300, 300);
    Frames(1);
    // A counter of 130 lies well inside the burst from 121 to 150, so a single Step fires whatever
    // the exact order of counting and testing is.
    Set(e, var::timer_shoot, 130);
    NewOf shots(nebula::obj_enemyweapon_1);
    StepNow(e);
    std::vector<CInstance*> fresh = shots.Take();
    ASSERT_EQ(fresh.size(), 3u);
    // The shots are sorted from left to right, so the loop can expect x - 8, x and x + 8 without
    // relying on the order in which they were made.
    std::sort(fresh.begin(), fresh.end(), [](CInstance* p, CInstance* q) { return Real(p, var::x) < Real(q, var::x); });
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Real(fresh[i], var::x), Real(e, var::x) - 8 + 8 * static_cast<double>(i));
        EXPECT_GE(Real(fresh[i], var::direction), 260 - 1e-4);
        EXPECT_LE(Real(fresh[i], var::direction), 280 + 1e-4);
        EXPECT_EQ(Real(fresh[i], var::speed), 16);
        EXPECT_EQ(Real(fresh[i], var::gravity), 0);
        EXPECT_EQ(Real(fresh[i], var::friction), 0);
    }
}

TEST_F(OwnEvents, Type52FiresAtTheShipFrom60AndKeepsItsCycleAndFramesWithoutOne) {
    StopDrawing();
    // No ship: no shots, but the counter and the frames as ever.
    {
        const std::string key = "cycle.52.";
        const std::vector<double> frames = Model(key + "frames"), timers = Model(key + "timers");
        CInstance* e = CreateType(nebula::obj_enemy_52, 300, 300);
        ASSERT_NE(e, nullptr);
        NewOf shots(nebula::obj_enemyweapon_1);
        for (size_t k = 1; k <= timers.size(); ++k) {
            Frames(1);
            EXPECT_TRUE(shots.Take().empty()) << k;
            EXPECT_EQ(Real(e, var::shoot_timer), timers[k - 1]) << k;
            if (frames[k - 1] >= 0) {
                EXPECT_EQ(Real(e, var::image_index), frames[k - 1]) << k;
            }
        }
        nebula::Call(e, e, fn::instance_destroy);
        Frames(1);
    }
    // The ship stands at 450, away from the enemy's column of 300, so a shot aimed at it cannot be
    // mistaken for one that simply goes straight down.
    CInstance* ship = enemytest::CreateShip(450, 680);
    ASSERT_NE(ship, nullptr);
    ExpectCycle(52, nebula::obj_enemy_52, var::shoot_timer, nebula::obj_enemyweapon_1);
    EXPECT_EQ(ModelFirst("cycle.52.firing"), 60);
    CInstance* e = CreateType(nebula::obj_enemy_52, 300, 300);
    Frames(1);
    Set(e, var::shoot_timer, 70);
    NewOf shots(nebula::obj_enemyweapon_1);
    StepNow(e);
    const std::vector<CInstance*> fresh = shots.Take();
    ASSERT_EQ(fresh.size(), 1u);
    const double aim =
        nebula::CallValue(nullptr, nullptr, fn::point_direction, {Real(e, var::x), Real(e, var::y), 450, 680}).Real();
    // The engine keeps a direction as a float, so the angle worked out in double precision has to
    // be narrowed in the same way before the two can be equal.
    EXPECT_EQ(Real(fresh[0], var::direction), static_cast<double>(static_cast<float>(aim)));
    EXPECT_EQ(Real(fresh[0], var::speed), 8);
    EXPECT_EQ(Real(fresh[0], var::gravity), 0);
    EXPECT_EQ(Real(fresh[0], var::friction), 0);
}

TEST_F(OwnEvents, Type53ThrowsTwoBombsAt75And105EveryCycleOf76) {
    StopDrawing();
    ExpectCycle(53, nebula::obj_enemy_53, var::shoot_timer, nebula::obj_bomb);
    EXPECT_EQ(Model("cycle.53.firing"), (std::vector<double>{76, 152, 228}));
    CInstance* e = CreateType(nebula::obj_enemy_53, 300, 300);
    Frames(1);
    // The step from 75 completes the cycle of 76: the bombs leave and the counter is back at 0
    // when the step ends.
    Set(e, var::shoot_timer, 75);
    NewOf bombs(nebula::obj_bomb);
    StepNow(e);
    const std::vector<CInstance*> fresh = bombs.Take();
    EXPECT_EQ(Headings(fresh), (std::vector<double>{75, 105}));
    for (CInstance* b : fresh) {
        EXPECT_EQ(Real(b, var::speed), 9);
        EXPECT_EQ(Real(b, var::gravity), 0.25);  // the bomb's own
    }
    EXPECT_EQ(Real(e, var::shoot_timer), 0);
}

TEST_F(OwnEvents, Type55FiresTwoFallingShotsAStepFrom75For51StepsOfIts125) {
    StopDrawing();
    ExpectCycle(55, nebula::obj_enemy_55, var::shoot_timer, nebula::obj_enemyweapon_1);
    const std::vector<double> firing = Model("cycle.55.firing");
    ASSERT_GE(firing.size(), 51u);
    EXPECT_EQ(firing[0], 75);
    EXPECT_EQ(firing[50], 125);
    CInstance* e = CreateType(nebula::obj_enemy_55, 300, 300);
    Frames(1);
    Set(e, var::shoot_timer, 80);
    NewOf shots(nebula::obj_enemyweapon_1);
    StepNow(e);
    std::vector<CInstance*> fresh = shots.Take();
    ASSERT_EQ(fresh.size(), 2u);
    // Sorting by id gives the order of creation, which decides the range a shot is held to. The
    // first lies between 215 and 235 and the second between 305 and 325, so the two are centred 45
    // degrees to either side of straight down.
    std::sort(fresh.begin(), fresh.end(), [](CInstance* p, CInstance* q) { return p->id < q->id; });
    const double low[] = {215, 305};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_GE(Real(fresh[i], var::direction), low[i] - 1e-4);
        EXPECT_LE(Real(fresh[i], var::direction), low[i] + 20 + 1e-4);
        EXPECT_GE(Real(fresh[i], var::speed), 9 - 1e-4);
        EXPECT_LE(Real(fresh[i], var::speed), 11 + 1e-4);
        EXPECT_GE(Real(fresh[i], var::gravity), 0.4 - 1e-6);
        EXPECT_LE(Real(fresh[i], var::gravity), 0.6 + 1e-6);
        EXPECT_FLOAT_EQ(Real(fresh[i], var::friction), 0.05);  // the shot's own
    }
}

// One textured vertex of the batcher (x, y, z, ARGB colour, u, v), and the centre of each quad drawn since
// the recording was cleared that is at least 8 pixels wide: the background's specks are smaller, and one that
// drifts within half a pixel of the enemy's centre would be taken for a second enemy.
struct Vertex {
    // The fields have to match the batcher's bytes in order and size, since vertices are copied
    // straight out of the recording. The size of the struct, 24 bytes, also selects the draws that
    // DrawnCentres looks at.
    float x, y, z;
    uint32_t colour;
    float u, v;
};
std::vector<std::pair<float, float>> DrawnCentres() {
    // Quads still waiting in the batch are not in the recording yet, so they are flushed before it
    // is read.
    GraphicsFlush();
    std::vector<std::pair<float, float>> centres;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw || c.stride != sizeof(Vertex)) continue;
        // A quad is two triangles, that is six vertices or 144 bytes. The condition stops before
        // an incomplete group at the end of a draw.
        for (size_t at = 0; at + 6 * sizeof(Vertex) <= c.bytes.size(); at += 6 * sizeof(Vertex)) {
            // The box starts inside out, so the first vertex replaces all four sides. Halfway
            // between its sides is the quad's centre, also when the sprite is rotated.
            float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
            for (int k = 0; k < 6; ++k) {
                Vertex v;
                std::memcpy(&v, &c.bytes[at + k * sizeof(Vertex)], sizeof v);
                l = std::min(l, v.x);
                t = std::min(t, v.y);
                r = std::max(r, v.x);
                b = std::max(b, v.y);
            }
            if (r - l >= 8) centres.emplace_back((l + r) / 2, (t + b) / 2);
        }
    }
    return centres;
}

TEST_F(OwnEvents, Type51StandsStillUntilItsCounterReaches30AndTremblesBy3At120) {
    // Drawing stays on in this test, because the trembling shows only in the drawn quads and not
    // in the enemy's x and y.
    CInstance* e = CreateType(nebula::obj_enemy_51, 400, 300);
    ASSERT_NE(e, nullptr);
    Frames(1);
    for (const int t : {0, 29, 30, 60, 120, 150}) {
        SCOPED_TRACE(t);
        const double a = Model("tremble." + std::to_string(t))[0];
        std::set<std::pair<float, float>> offsets;
        for (int i = 0; i < 12; ++i) {
            Set(e, var::timer_shoot, t - 1);  // the Step counts it to t
            // Clearing before the frame leaves exactly one frame's quads in the recording;
            // otherwise the enemy would be found once for every frame since the last clearing.
            Graphics_ClearRecording();
            Frames(1);
            ASSERT_EQ(Real(e, var::timer_shoot), t);
            const float sx = static_cast<float>(Real(e, var::x)), sy = static_cast<float>(Real(e, var::y));
            int found = 0;
            for (const auto& [cx, cy] : DrawnCentres()) {
                // Quads further from the enemy than its trembling allows, plus half a pixel,
                // belong to something else. Exactly one must remain, so an enemy that is not
                // drawn, or is drawn too far off, fails the count below.
                if (std::fabs(cx - sx) > a + 0.5f || std::fabs(cy - sy) > a + 0.5f) continue;
                ++found;
                offsets.insert({cx - sx, cy - sy});
            }
            EXPECT_EQ(found, 1);
        }
        // Each way by a, chosen at random: over twelve frames both signs come up.
        std::set<std::pair<float, float>> want;
        for (const float dx : {-1.0f, 1.0f}) {
            for (const float dy : {-1.0f, 1.0f}) want.insert({dx * static_cast<float>(a), dy * static_cast<float>(a)});
        }
        for (const auto& o : offsets) {
            EXPECT_NEAR(std::fabs(o.first), a, 1e-3);
            EXPECT_NEAR(std::fabs(o.second), a, 1e-3);
        }
        if (a > 0) {
            EXPECT_GE(offsets.size(), 2u);
        }
    }
    EXPECT_EQ(ModelFirst("tremble.29"), 0);
    EXPECT_EQ(ModelFirst("tremble.120"), 3);
}

TEST_F(OwnEvents, Type60ClosesUpItsRingWhenAMemberDies) {
    std::vector<CInstance*> ring;
    for (int i = 0; i < 4; ++i) {
        CInstance* e = CreateType(nebula::obj_enemy_60, 200 + 100 * i, 300);
        ASSERT_NE(e, nullptr);
        Set(e, var::number, i);
        ring.push_back(e);
    }
    Frames(1);
    // A multiset keeps equal numbers apart, so two members that ended up with the same number
    // would show up here.
    const auto numbers = [] {
        std::multiset<double> n;
        for (CInstance* p : Game::Instances(nebula::obj_enemy_60)) n.insert(Real(p, var::number));
        return n;
    };
    EXPECT_EQ(numbers(), (std::multiset<double>{0, 1, 2, 3}));
    // Number 1 dies: number 3 takes its place.
    nebula::Call(ring[1], ring[1], fn::instance_destroy);
    // The number is read before another frame runs, so the change has to happen while number 1 is
    // being destroyed. Moving the highest member into the gap keeps the numbers running from 0
    // without a hole.
    EXPECT_EQ(Real(ring[3], var::number), 1);
    Frames(1);
    EXPECT_EQ(numbers(), (std::multiset<double>{0, 1, 2}));
    // The highest dies: nobody moves.
    nebula::Call(ring[2], ring[2], fn::instance_destroy);
    Frames(1);
    EXPECT_EQ(numbers(), (std::multiset<double>{0, 1}));
    EXPECT_EQ(Real(ring[0], var::number), 0);
    EXPECT_EQ(Real(ring[3], var::number), 1);
}

}  // namespace
