// The final boss in the booted game, put in rm_level_mode as hardcore stage 10 puts it (Boss8Scene.h), frame
// by frame from a fixed seed, against boss_8_model.py (single precision where the engine keeps it): the
// set-up, the entry from below the room with its fountain, stage 1's bounce and dive with a ship and without,
// the changes at their hit points with their drops, colours, sprites, sounds and rings, the motion and the
// volleys of stages 2, 3, 4, 6 and 8, and the death's grenades. The volleys are caught as the boss's Step
// makes them: scr_enemy_step, which its Step calls right after the stage's body, is wrapped to note every
// shot made since the last call, with its fields as the volley left them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Boss8Scene.h"
#include "BossWorld.h"
#include "Files/Code/Code_Instance.h"

// The game's own two scripts, declared here so that the wrappers below can pass each call on to
// them. The boss and the other instances then go through the scripts' real effects, and the tests
// see the calls without changing them.
void qsl_Script_scr_enemy_step(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(enter_ypos);
NEBULA_VARIABLE(enter_step);
NEBULA_VARIABLE(timer_dive);
NEBULA_VARIABLE(shoot_timer);
NEBULA_VARIABLE(ang_spd);
NEBULA_VARIABLE(offset);
NEBULA_VARIABLE(sac);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(turn_dir);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

constexpr const char* kModel = "boss_8_model.py";
// A list of numbers that the model gives under a name. A single number comes as a list of one,
// which is why the tests index [0] or check the size first.
std::vector<double> Model(const std::string& name) { return bosstest::ModelValue(kModel, name); }

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
// The colour is made by the engine's own function at full saturation and value, so its rounding is
// the game's and the tests can compare image_blend exactly.
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }

// A shot as its volley left it.
struct Shot {
    // Copies of the values instead of a pointer to the instance, because a shot moves on or is
    // destroyed long before the test looks at it. The doubles hold what the engine keeps in single
    // precision, so exact comparisons need float literals: 0.05f matches a friction where 0.05
    // would not.
    int32_t object;
    double x, y, direction, speed, gravity, friction, turn_dir, blend;
};

// The frame count, the shots the boss made in each frame, its sounds, by frame.
int g_Frame = 0;
// The highest instance id seen so far. Ids grow as instances are created, so an instance above
// this one was made since the last look.
int32_t g_LastId = 0;
// Ordered by frame, so walking it gives the volleys in time order. NoteShots adds an entry just
// for a frame that had a shot, and the tests lean on that when they take shots[0] or count the
// entries; indexing a frame without shots would add an empty one.
std::map<int, std::vector<Shot>> g_Shots;
std::map<int, std::vector<double>> g_Sounds;
// global.powerup, poweruptime and infinite_powerup as the boss's last stage body left them.
std::vector<double> g_PowerUp;

// The kinds of instance that count as shots. Grenades and power-ups are left out, so the tests
// look for those in the room by their object.
bool IsShot(int32_t object) {
    return object == nebula::obj_enemyweapon_1 || object == nebula::obj_bomb || object == nebula::obj_boss_7_projectile;
}

// Walks the room's active instances and files the shots newer than g_LastId under the current
// frame. The new highest id is gathered in a separate variable and stored after the walk, so the
// result does not depend on the order of the list: with g_LastId 10 and a list 12, 11, raising it
// on the way would lose 11.
void NoteShots() {
    std::vector<CInstance*> made;
    InstanceRoomView* room = Instance_CurrentRoom();
    int32_t last = g_LastId;
    for (CInstance* p = room != nullptr && room->active != nullptr ? room->active->first : nullptr; p != nullptr;
         p = p->next) {
        // A shot already marked for destruction is skipped, and since the id limit still moves
        // past it, a later call will not pick it up either. A null room or an empty list leaves
        // everything as it was.
        if (p->id > g_LastId && IsShot(p->objectIndex) && !p->marked) made.push_back(p);
        last = std::max(last, p->id);
    }
    g_LastId = last;
    // Sorted by id, which is the order of creation, because the comparison with the model goes
    // shot by shot and the tests index into a fan or ring.
    std::sort(made.begin(), made.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
    for (CInstance* p : made) {
        g_Shots[g_Frame].push_back({p->objectIndex, p->x, p->y, p->direction, p->speed, p->gravity, p->friction,
                                    Real(p, var::turn_dir), Real(p, var::image_blend)});
    }
}

// Other enemies call the same script, so the object is checked before anything is noted. The
// noting comes before the real script is called: the fields are then those the stage's body gave
// the shots. The power-up globals are read at the same moment, so nothing that runs later in the
// frame can alter what the test compares.
void WrapEnemyStep(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    if (self != nullptr && self->objectIndex == nebula::obj_boss_8) {
        NoteShots();
        g_PowerUp = {nebula::GetGlobal(var::powerup).Real(), nebula::GetGlobal(var::poweruptime).Real(),
                     nebula::GetGlobal(var::infinite_powerup).Real()};
    }
    qsl_Script_scr_enemy_step(self, other, result, argc, argv);
}
// Notes the first argument, the sound, when the boss itself asks for it. Sounds of the ship, of
// explosions and of other instances pass through unnoted, so a test can compare the whole map with
// a short list.
void WrapSound(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    if (self != nullptr && self->objectIndex == nebula::obj_boss_8) g_Sounds[g_Frame].push_back(nebula::Args(argc, argv).Real(0));
    qsl_Script_scr_sound_play(self, other, result, argc, argv);
}

// A model's volley: frame, then its shots' x, y, direction (NaN for a random one), speed.
struct Volley {
    // The frame is counted as g_Frame counts it, from 1 for the first frame after the start of the
    // case.
    int frame;
    std::string name;
    std::vector<std::vector<double>> shots;
};
// Reads the count under prefix.volleys, then each volley as one flat list: the frame at index 0,
// index 1 not used here, and from index 2 four numbers for each shot. A list of 10 numbers thus
// gives shots at 2 and 6. Without a single count the result is empty, and CompareVolleys then
// fails if the boss did shoot.
std::vector<Volley> ModelVolleys(const std::string& prefix) {
    std::vector<Volley> out;
    const std::vector<double> count = Model(prefix + ".volleys");
    if (count.size() != 1) return out;
    for (int k = 0; k < static_cast<int>(count[0]); ++k) {
        const std::string key = prefix + ".volley." + std::to_string(k);
        const std::vector<double> v = Model(key);
        std::string name;
        // The model prints numbers alone, so the name of a volley arrives as character codes and
        // is put together here.
        for (const double c : Model(key + ".name")) name += static_cast<char>(c);
        Volley volley{static_cast<int>(v[0]), name, {}};
        // The condition s + 4 <= size keeps the four reads inside the list, so an incomplete group
        // at the end is dropped.
        for (size_t s = 2; s + 4 <= v.size(); s += 4) volley.shots.push_back({v[s], v[s + 1], v[s + 2], v[s + 3]});
        out.push_back(volley);
    }
    return out;
}

// The fixture ties the world, the model and the global logs together. A case places the boss with
// Put or InState, moves time with Frames or Trace, and then checks g_Shots, often through
// CompareVolleys. Time has to be moved through Frames: running world_ directly would leave g_Frame
// behind and file shots under the wrong frame.
class Boss8 : public ::testing::Test {
  protected:
    void SetUp() override {
        // Checked first, so that a model that gave nothing stops the case here instead of in a
        // comparison with empty lists.
        ASSERT_FALSE(bosstest::ModelValues(kModel).empty());
        // Both scripts are replaced before the world starts, so the boss's very first Step already
        // goes through the wrappers.
        world_.game().Replace("scr_enemy_step", WrapEnemyStep);
        world_.game().Replace("scr_sound_play", WrapSound);
        ASSERT_TRUE(world_.Start());
        Reset();
    }
    // The room emptied of what the last case left, also of what its destroys made (a bomb's explosion).
    void Reset() {
        // One pass can itself create instances through the destroy events it sets off, and the
        // next pass takes those away.
        for (int k = 0; k < 3; ++k) world_.Clear();
        g_Frame = 0;
        g_Shots.clear();
        g_Sounds.clear();
        // With the limit at 0 the NoteShots below sees every instance in the room and lifts the
        // limit to the highest id there. Any shots it finds on the way are filed under frame 0,
        // hence the second clear of g_Shots.
        g_LastId = 0;
        NoteShots();  // what is there already is not the boss's
        g_Shots.clear();
    }
    // Places the boss as the stage does, with its set-up still to come. Returns null unless
    // exactly one instance was made, so callers assert on the pointer before using it.
    CInstance* Put() {
        const std::vector<double> ids = bosstest::PutBoss(0, bosstest::Boss8());
        return ids.size() == 1 ? nebula::FindInstance(ids[0]) : nullptr;
    }
    // Brings a boss into a chosen state. Getting there takes frames, so the helper is handed this
    // fixture's own Frames and g_LastId stays up to date. The logs are emptied afterwards, which
    // makes frame 1 the first frame run from the given settings.
    CInstance* InState(const std::vector<bosstest::Setting>& settings) {
        CInstance* b = bosstest::PutBoss8InState([this](int n) { Frames(n); }, settings);
        g_Frame = 0;
        g_Shots.clear();
        g_Sounds.clear();
        return b;
    }
    // Runs the frames one at a time so that each has its own number. The count goes up before the
    // frame runs, so the first is frame 1. Returns how many frames really ran, which callers
    // compare with what they asked for.
    int32_t Frames(int32_t n) {
        int32_t ran = 0;
        for (int32_t k = 0; k < n; ++k) {
            // Shots made by others since the boss's last Step are not its own.
            const std::map<int, std::vector<Shot>> kept = g_Shots;
            // This call is made for its effect on g_LastId alone: it moves the limit past shots
            // that appeared after the boss's Step in the previous frame. Putting the kept copy
            // back then throws away what it noted. Without this, those shots would be taken for
            // the boss's next volley.
            NoteShots();
            g_Shots = kept;
            ++g_Frame;
            ran += world_.Frames(1);
        }
        return ran;
    }
    // The boss's values after each of n frames against the model's lists prefix.<field>.
    void Trace(CInstance* b, const std::string& prefix, int n,
               const std::vector<std::pair<std::string, const nebula::Variable*>>& fields) {
        // The lists are fetched and their lengths checked before the first frame, so the loop
        // cannot read past a list. Entry k belongs to the state after frame k + 1. A failed ASSERT
        // leaves just this function, at the first frame that differs; the calling test goes on
        // unless it checks for the failure.
        std::vector<std::vector<double>> expected;
        for (const auto& f : fields) {
            expected.push_back(Model(prefix + "." + f.first));
            ASSERT_EQ(expected.back().size(), static_cast<size_t>(n)) << f.first;
        }
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(Frames(1), 1);
            for (size_t j = 0; j < fields.size(); ++j) {
                ASSERT_NEAR(Real(b, *fields[j].second), expected[j][k], 1e-9)
                    << prefix << "." << fields[j].first << " frame " << k + 1;
            }
        }
    }
    // The volleys the boss made (all, or those of the objects listed) against the model's, shot by shot.
    void CompareVolleys(const std::string& prefix, int32_t object = -1) {
        // An object of -1 compares all shots; any other value limits the boss's side to that
        // object, and the model's volleys under the prefix must then hold that kind alone.
        const std::vector<Volley> expected = ModelVolleys(prefix);
        std::vector<std::pair<int, std::vector<Shot>>> seen;
        for (const auto& [frame, shots] : g_Shots) {
            std::vector<Shot> chosen;
            for (const Shot& s : shots) {
                if (object < 0 || s.object == object) chosen.push_back(s);
            }
            // Frames left with no shot after the filter are dropped, as a volley without shots
            // adds no frame on the model's side. The two lists can then be matched by position.
            if (!chosen.empty()) seen.push_back({frame, chosen});
        }
        // A frame may hold two volleys (the twin rings, a burst and a fan): flatten the model's by frame.
        std::map<int, std::vector<std::vector<double>>> byFrame;
        for (const Volley& v : expected) {
            for (const auto& s : v.shots) byFrame[v.frame].push_back(s);
        }
        std::string frames;
        for (const auto& f : seen) frames += " " + std::to_string(f.first) + ":" + std::to_string(f.second.size());
        // The list in the message gives each frame with its number of shots, for example 120:6,
        // which shows at once whether a volley is missing, extra or late.
        ASSERT_EQ(seen.size(), byFrame.size()) << prefix << ", frames:shots" << frames;
        size_t k = 0;
        for (const auto& [frame, shots] : byFrame) {
            SCOPED_TRACE(prefix + " volley at frame " + std::to_string(frame));
            // Both sides run in rising frame order, so the index k follows the map's iterator and
            // the frames must agree pair by pair.
            ASSERT_EQ(seen[k].first, frame);
            ASSERT_EQ(seen[k].second.size(), shots.size());
            for (size_t s = 0; s < shots.size(); ++s) {
                const Shot& got = seen[k].second[s];
                EXPECT_NEAR(got.x, shots[s][0], 1e-4) << s;
                EXPECT_NEAR(got.y, shots[s][1], 1e-4) << s;
                // A NaN direction marks one the game draws at random. It has no value to match, so
                // such shots are held to place and speed here and the tests check the range of
                // their angles themselves. Directions are compared as plain numbers, so 0 and 360
                // count as different.
                if (!std::isnan(shots[s][2])) {
                    EXPECT_NEAR(got.direction, shots[s][2], 1e-4) << s;
                }
                EXPECT_EQ(got.speed, shots[s][3]) << s;
            }
            ++k;
        }
    }
    bosstest::World world_;
};

// --------------------------------------------------------------- set-up and entry

TEST_F(Boss8, IsSetUpOneStepAfterItsCreationWith12000HitPointsAndDoesNothingBefore) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Real(b, var::ready), 0);
    EXPECT_EQ(b->alarm[0], 1);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::hp), 12000);
    EXPECT_EQ(Real(b, var::tothp), 12000);
    EXPECT_EQ(Real(b, var::atk), 32);
    EXPECT_EQ(Real(b, var::def), 24);
    EXPECT_EQ(Real(b, var::rof), 0);
    EXPECT_EQ(Real(b, var::ready), 1);
    EXPECT_EQ(Real(b, var::image_blend), Hsv(160));
    EXPECT_EQ(Real(b, var::stage), -3);
    EXPECT_EQ(b->alarm[1], 119);  // 120, lowered in the same alarm pass
    EXPECT_EQ(Real(b, var::enter_ypos), 1248);
    EXPECT_EQ(Real(b, var::enter_step), 0);
    EXPECT_EQ(Real(b, var::timer_dive), 0);
    EXPECT_EQ(b->spriteIndex, nebula::spr_boss_8_1);
    // Stage -3: it stands below the room.
    ASSERT_EQ(Frames(50), 50);
    // The alarm left at 119 after frame 1 runs out in frame 120, so after 51 frames the boss must
    // still be where it was created, 480 below the room's bottom edge at 768.
    EXPECT_EQ(b->x, 512);
    EXPECT_EQ(b->y, 1248);

    // With its set-up held off, the Step does nothing: not even the death at 0 hit points.
    world_.Clear();
    b = Put();
    ASSERT_NE(b, nullptr);
    // Turning alarm 0 off before the first frame keeps ready at 0. The boss then still has 0 hit
    // points, the very value that kills it once it is set up, so its survival shows that the Step
    // waits for ready.
    b->SetAlarm(0, -1);
    ASSERT_EQ(Frames(30), 30);
    EXPECT_FALSE(b->marked);
    EXPECT_EQ(Game::Instances(nebula::obj_boss_8).size(), 1u);
    EXPECT_EQ(Real(b, var::hp), 0);
    EXPECT_EQ(Real(b, var::stage), 0);
    EXPECT_EQ(b->y, 1248);
}

TEST_F(Boss8, RisesWithItsFountainCentresAndClimbsToTheLaunchAsTheModelHasIt) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    const std::vector<double> stages = Model("entry.stage"), xs = Model("entry.x"), ys = Model("entry.y"),
                              enter = Model("entry.enter_ypos"), launch = Model("entry.launch");
    ASSERT_EQ(launch, (std::vector<double>{429}));
    ASSERT_EQ(stages.size(), 429u);
    // Stops one frame before the launch. The launch draws a random horizontal speed, so frame 429
    // is run on its own below and checked against a range.
    for (int n = 1; n <= 428; ++n) {
        ASSERT_EQ(Frames(1), 1);
        ASSERT_EQ(Real(b, var::stage), stages[n - 1]) << n;
        ASSERT_NEAR(b->x, xs[n - 1], 1e-9) << n;
        ASSERT_NEAR(b->y, ys[n - 1], 1e-9) << n;
        ASSERT_NEAR(Real(b, var::enter_ypos), enter[n - 1], 1e-9) << n;
    }
    // The table of the entry: stage -2 from frame 120, -1 on the 133rd rising step with enter_ypos 720 and y
    // 731.35, 0 after 90 more frames, the launch on the 88th climbing step.
    EXPECT_EQ(stages[118], -3);
    // Index k holds the state after frame k + 1, so index 119 is frame 120. The 133rd rising step
    // is frame 120 + 132 = 252, index 251; 90 frames later is frame 342, index 341; the 88th
    // climbing step is frame 342 + 87 = 429.
    EXPECT_EQ(stages[119], -2);
    EXPECT_EQ(stages[250], -2);
    EXPECT_EQ(stages[251], -1);
    EXPECT_EQ(enter[251], 720);
    EXPECT_NEAR(ys[251], 731.35, 0.01);
    EXPECT_EQ(stages[340], -1);
    EXPECT_EQ(stages[341], 0);
    EXPECT_EQ(ys[340], ys[251]);  // the centring moves x alone
    EXPECT_EQ(stages[427], 0);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::stage), 1);
    EXPECT_EQ(b->gravity, 0.875f);
    EXPECT_GE(std::fabs(b->hspeed), 4);
    EXPECT_LE(std::fabs(b->hspeed), 8);
    EXPECT_NEAR(b->y, Model("entry.launch_y")[0], 1e-9);

    // The fountain, on the first rising step only: six shots from the middle of the bottom edge, then the sound.
    ASSERT_EQ(g_Shots.size(), 1u);
    ASSERT_EQ(g_Shots.begin()->first, 120);
    const std::vector<Shot>& fountain = g_Shots.begin()->second;
    ASSERT_EQ(fountain.size(), 6u);
    for (size_t i = 0; i < fountain.size(); ++i) {
        EXPECT_EQ(fountain[i].object, nebula::obj_enemyweapon_1);
        EXPECT_EQ(fountain[i].x, 512);
        EXPECT_EQ(fountain[i].y, 768);
        // From 33.75 to 33.75 + 5 × 22.5 = 146.25, a fan that is symmetrical about straight up at
        // 90.
        EXPECT_NEAR(fountain[i].direction, 33.75 + 22.5 * static_cast<double>(i), 1e-4);
        EXPECT_EQ(fountain[i].speed, 15);
        EXPECT_EQ(fountain[i].gravity, 0.25f);
        EXPECT_EQ(fountain[i].friction, 0.05f);  // the shot's own
    }
    CompareVolleys("entry");
    // Comparing the whole map also proves that the boss makes no other sound from its creation to
    // the launch.
    EXPECT_EQ(g_Sounds, (std::map<int, std::vector<double>>{{120, {7}}}));
}

// --------------------------------------------------------------- stage 1

TEST_F(Boss8, Stage1BouncesSpraysDivesAndLobsWithAShipAndOnlyBouncesWithout) {
    for (const bool ship : {true, false}) {
        SCOPED_TRACE(ship ? "ship" : "no ship");
        world_.Clear();
        Reset();
        if (ship) {
            ASSERT_NE(bosstest::Ship(300, 650), nullptr);
        }
        CInstance* b = InState({{&var::x, 512},
                                {&var::y, 194},
                                {&var::hspeed, 6},
                                {&var::vspeed, -12},
                                {&var::stage, 1},
                                {&var::gravity, 0.875},
                                {&var::timer_dive, 0},
                                {&var::hp, 12000}});
        ASSERT_NE(b, nullptr);
        const std::string prefix = ship ? "stage1" : "stage1.noship";
        const std::vector<double> xs = Model(prefix + ".x"), hs = Model(prefix + ".hspeed");
        // 514 frames are two full rounds of 257 of the dive clock, so the second round shows that
        // the clock starts again properly.
        Trace(b, prefix, 514,
              {{"x", &var::x}, {"y", &var::y}, {"hspeed", &var::hspeed}, {"vspeed", &var::vspeed},
               {"timer_dive", &var::timer_dive}});
        CompareVolleys(prefix);
        // hspeed turns on every frame the boss stands outside 128 ... 896, twice running too.
        int turns = 0;
        // The values the frame started from. The turn is decided on the position before the
        // frame's motion: at 6 a frame from 512, frame 65 ends at 902, frame 66 finds it outside
        // 896, turns the speed to -6 and ends at 896, which counts as inside again. The loop reads
        // the model's lists, which Trace has just matched with the game.
        double before = 6, at = 512;
        for (size_t k = 0; k < xs.size(); ++k) {
            const bool outside = at < 128 || at > 896;
            if (outside) {
                EXPECT_EQ(hs[k], -before) << k;
                ++turns;
            } else {
                EXPECT_EQ(hs[k], before) << k;
            }
            before = hs[k];
            at = xs[k];
        }
        EXPECT_GT(turns, 2);
        // The sprays at timer_dive 159, 160, 161, two shots each within 10 degrees of the horizontal; the bomb
        // at 256 with the ship.
        std::vector<int> sprays, lobs;
        for (const auto& [frame, shots] : g_Shots) {
            // The first shot tells the kind of the volley: a bomb comes alone in its frame, the
            // sprays come in pairs.
            if (shots[0].object == nebula::obj_bomb) {
                ASSERT_EQ(shots.size(), 1u);
                lobs.push_back(frame);
                EXPECT_EQ(shots[0].speed, 16);
                EXPECT_EQ(shots[0].gravity, 0.375f);
                EXPECT_EQ(shots[0].friction, 0.05f);
                continue;
            }
            ASSERT_EQ(shots.size(), 2u);
            sprays.push_back(frame);
            for (size_t i = 0; i < 2; ++i) {
                const double d = shots[i].direction, centre = i == 0 ? 0 : 180;
                // The first shot goes right and the second left. The remainder brings the
                // difference into -180 to 180, so a direction of 355 is 5 away from 0 and not 355.
                const double off = std::fabs(std::remainder(d - centre, 360));
                EXPECT_LE(off, 10) << d;
                EXPECT_EQ(shots[i].speed, 15);
                EXPECT_EQ(shots[i].gravity, 0.25f);
                EXPECT_EQ(shots[i].friction, 0.05f);
            }
        }
        // The second round comes 257 frames after the first: the spray of frame 159 returns in
        // 416, and the bomb of 257 in 514, the last frame traced.
        EXPECT_EQ(sprays, (std::vector<int>{159, 160, 161, 159 + 257, 160 + 257, 161 + 257}));
        const std::vector<int> expectedLobs = ship ? std::vector<int>{257, 514} : std::vector<int>{};
        EXPECT_EQ(lobs, expectedLobs);
    }
}

// --------------------------------------------------------------- the changes

TEST_F(Boss8, TheChangesDropRecolourAndRingAtTheirHitPoints) {
    // One row for each change. The boss starts in the given stage with exactly the hit points that
    // end it, and the other fields say what a single frame must leave behind.
    struct Case {
        const char* name;
        double stage, hp;
        int32_t drop;  // -1 none
        double dropX, dropY, infinite;
        double hue;
        int32_t sprite;
        double next;
        int ring;  // the ring's origin: 0 none, 1 the boss, 2 the room centre
    };
    const Case cases[] = {
        {"10000", 1, 10000, nebula::obj_powerup_health, 512, -32, 0, 80, nebula::spr_boss_8_1, 2, 0},
        {"9000", 2, 9000, nebula::obj_powerup_quintuple_shot, 512, -32, 1, 32, nebula::spr_boss_8_2, 3, 0},
        {"6000", 3, 6000, -1, 0, 0, 0, 12, nebula::spr_boss_8_1, 4, 1},
        {"4500", 4, 4500, -1, 0, 0, 0, 188, nebula::spr_boss_8_3, 5, 2},
        {"1500", 6, 1500, nebula::obj_powerup_triple_shot, 512, 384, 1, 8, nebula::spr_boss_8_1, 7, 2},
    };
    // All three kinds are looked for in every case, so a wrong or additional drop fails as well as
    // a missing one.
    const int32_t drops[] = {nebula::obj_powerup_health, nebula::obj_powerup_quintuple_shot,
                             nebula::obj_powerup_triple_shot};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_.Clear();
        Reset();
        ASSERT_NE(bosstest::Ship(300, 650), nullptr);
        // The ship gets a power-up with all three values non-zero, so that keeping it and clearing
        // it give different results.
        nebula::SetGlobal(var::powerup, 4);
        nebula::SetGlobal(var::poweruptime, 300);
        nebula::SetGlobal(var::infinite_powerup, 1);
        CInstance* b = InState({{&var::x, 300}, {&var::y, 250}, {&var::stage, c.stage}, {&var::hp, c.hp}});
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(b, var::stage), c.next);
        EXPECT_EQ(Real(b, var::image_blend), Hsv(c.hue));
        EXPECT_EQ(b->spriteIndex, c.sprite);
        for (const int32_t d : drops) {
            const std::vector<CInstance*> made = Game::Instances(d);
            if (d != c.drop) {
                EXPECT_TRUE(made.empty()) << d;
                continue;
            }
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0]->x, c.dropX);
            EXPECT_EQ(made[0]->y, c.dropY);
            EXPECT_EQ(Real(made[0], var::infinite_powerup), c.infinite);
        }
        // The ring: 72 shots 5 degrees apart at speed 20, straight; with the sound.
        std::vector<Shot> ring;
        // The speed of 20 picks the ring out of whatever else the boss fired in the same frame.
        // For a change without a ring the other shots may therefore be there, but none at this
        // speed.
        for (const Shot& s : g_Shots[1]) {
            if (s.speed == 20) ring.push_back(s);
        }
        if (c.ring == 0) {
            EXPECT_TRUE(ring.empty());
            EXPECT_TRUE(g_Sounds.empty());
        } else {
            ASSERT_EQ(ring.size(), 72u);
            for (size_t i = 0; i < ring.size(); ++i) {
                // The boss was put at (300, 250), well away from the room's centre at (512, 384),
                // so the two possible origins cannot be confused.
                EXPECT_EQ(ring[i].x, c.ring == 1 ? 300 : 512);
                EXPECT_EQ(ring[i].y, c.ring == 1 ? 250 : 384);
                EXPECT_NEAR(ring[i].direction, 5.0 * static_cast<double>(i), 1e-4);
                EXPECT_EQ(ring[i].gravity, 0);
                EXPECT_EQ(ring[i].friction, 0);
            }
            EXPECT_EQ(g_Sounds, (std::map<int, std::vector<double>>{{1, {7}}}));
        }
        // The motion after the change.
        const double h = c.next == 3 ? 3 : c.next == 4 ? (300 < 512 ? 6 : -6) : 0;
        EXPECT_EQ(b->hspeed, h);
        EXPECT_EQ(b->vspeed, c.next == 4 ? 8 : 0);
        EXPECT_EQ(b->gravity, 0);
        // The ship's power-up: taken at 4500 only, one that never runs out too.
        const bool cleared = c.hp == 4500;
        const std::vector<double> expected = cleared ? std::vector<double>{0, 0, 0} : std::vector<double>{4, 300, 1};
        EXPECT_EQ(g_PowerUp, expected);
    }
}

TEST_F(Boss8, HitPointsTakenBeforeStage1ChangeStages1And2InOneFrameAndStage5LeadsToOneStepOf6) {
    // At 10000 in the climb: the launch, then one frame of stage 1 that ends in stage 2.
    CInstance* b = InState({{&var::x, 512}, {&var::y, 194}, {&var::stage, 0}, {&var::hp, 10000}});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::stage), 1);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::stage), 2);
    // The dive clock at 1 shows that the body of stage 1 ran once before the change was made.
    EXPECT_EQ(Real(b, var::timer_dive), 1);
    EXPECT_EQ(Game::Instances(nebula::obj_powerup_health).size(), 1u);
    EXPECT_EQ(b->speed, 0);

    // At 1500 before stage 5: to the centre, one step of stage 6 with its clock, then 7 and 8.
    world_.Clear();
    Reset();
    b = InState({{&var::x, 200}, {&var::y, 200}, {&var::stage, 5}, {&var::hp, 1500}});
    ASSERT_NE(b, nullptr);
    int n = 0;
    // The limit of 400 frames turns a boss that does not arrive into a failed assertion below
    // instead of an endless loop.
    while (Real(b, var::stage) == 5 && n < 400) {
        ASSERT_EQ(Frames(1), 1);
        ++n;
    }
    ASSERT_EQ(Real(b, var::stage), 6);
    EXPECT_EQ(b->speed, 13);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::stage), 7);
    EXPECT_EQ(Real(b, var::shoot_timer), 0);
    EXPECT_EQ(Game::Instances(nebula::obj_powerup_triple_shot).size(), 1u);
    n = 0;
    while (Real(b, var::stage) == 7 && n < 400) {
        ASSERT_EQ(Frames(1), 1);
        ++n;
    }
    EXPECT_EQ(Real(b, var::stage), 8);
    EXPECT_EQ(b->x, 512);
    EXPECT_EQ(b->y, 384);
}

// --------------------------------------------------------------- stages 2 to 6

TEST_F(Boss8, Stage2SwingsAsThePendulumOfTheModelWithItsCannonFans) {
    ASSERT_NE(bosstest::Ship(300, 650), nullptr);
    // Starts in stage 1 at the hit points that end it, so frame 1 is the change and the 300 frames
    // after it are stage 2. The tests of stages 3 and 4 start one stage early in the same way.
    CInstance* b =
        InState({{&var::x, 300}, {&var::y, 400}, {&var::stage, 1}, {&var::timer_dive, 0}, {&var::hp, 10000}});
    ASSERT_NE(b, nullptr);
    Trace(b, "stage2", 301,
          {{"x", &var::x}, {"y", &var::y}, {"image_angle", &var::image_angle}, {"ang_spd", &var::ang_spd},
           {"shoot_timer", &var::shoot_timer}, {"stage", &var::stage}});
    const std::vector<double> angles = Model("stage2.image_angle");
    // The swing adds 3.15, then 3, 2.85 and 2.7: the step shrinks by 0.15 a frame while the boss
    // leans to this side. Index 1 is frame 2, the first of stage 2's own.
    EXPECT_EQ(angles[1], 3.15f);
    EXPECT_EQ(angles[2], 6.15f);
    EXPECT_EQ(angles[3], 9.0f);
    EXPECT_EQ(angles[4], 11.7f);
    CompareVolleys("stage2", nebula::obj_boss_7_projectile);
    // Fans at shoot_timer 0, 15 (left) and 60, 75 (right): frames 2, 17, 62, 77 and again 121 later.
    std::vector<int> fans;
    for (const auto& [frame, shots] : g_Shots) {
        std::vector<Shot> fan;
        for (const Shot& s : shots) {
            if (s.object == nebula::obj_boss_7_projectile) fan.push_back(s);
        }
        if (fan.empty()) continue;
        fans.push_back(frame);
        ASSERT_EQ(fan.size(), 10u);
        for (const Shot& s : fan) {
            EXPECT_EQ(s.blend, Hsv(80));
            EXPECT_EQ(s.speed, 8);
            EXPECT_EQ(s.gravity, 0);
            EXPECT_EQ(s.friction, 0);
            EXPECT_EQ(s.turn_dir, 0);
        }
    }
    // The rounds are 121 frames apart, so 2 comes again at 123 and 244, and 17 at 138 and 259. The
    // list ends there because 62 + 242 = 304 lies beyond the 301 frames traced.
    EXPECT_EQ(fans, (std::vector<int>{2, 17, 62, 77, 123, 138, 183, 198, 244, 259}));
}

TEST_F(Boss8, Stage2sCannonPointsLieAtTheBossesSidesBelowItAndWithNoShipItHoldsItsFire) {
    // image_angle brought to 0 by the first swing: (x -+ 92.73, y + 24.85), 10 projectiles at 180 ... 360.
    for (const double timer : {0.0, 60.0}) {
        world_.Clear();
        Reset();
        ASSERT_NE(bosstest::Ship(300, 650), nullptr);
        // The angle and its speed are chosen to meet at 0: the speed gains 0.15 to 3 in the first
        // swing, and -3 + 3 = 0. The cannon points can then be checked as plain offsets, without a
        // rotation.
        CInstance* b = InState({{&var::x, 512},
                                {&var::y, 124},
                                {&var::image_angle, -3},
                                {&var::stage, 2},
                                {&var::ang_spd, 2.85},
                                {&var::shoot_timer, timer},
                                {&var::hp, 12000}});
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_NEAR(b->imageAngle, 0, 1e-6);
        ASSERT_EQ(g_Shots[1].size(), 10u);
        for (size_t i = 0; i < 10; ++i) {
            const Shot& s = g_Shots[1][i];
            EXPECT_NEAR(s.x, timer == 0 ? 512 - 92.73 : 512 + 92.73, 0.01);
            EXPECT_NEAR(s.y, 124 + 24.85, 0.01);
            // The last of the ten is 180 + 9 × 20 = 360, which the engine holds as 0, hence the
            // fmod.
            EXPECT_NEAR(s.direction, std::fmod(180 + 20.0 * static_cast<double>(i), 360), 1e-4);
        }
    }
    world_.Clear();
    Reset();
    // 10000 hit points lie above the 9000 of the next change, so stage 2 lasts for the whole
    // trace. The clock is traced too: it keeps running while no shot is fired.
    CInstance* b = InState({{&var::x, 512}, {&var::y, 124}, {&var::stage, 2}, {&var::ang_spd, 3},
                            {&var::shoot_timer, 0}, {&var::hp, 10000}});
    ASSERT_NE(b, nullptr);
    Trace(b, "stage2.noship", 300,
          {{"x", &var::x}, {"y", &var::y}, {"image_angle", &var::image_angle}, {"shoot_timer", &var::shoot_timer}});
    EXPECT_TRUE(g_Shots.empty());
}

TEST_F(Boss8, Stage3PatrolsUnderTwinRingsTurningTwoDegreesEachVolley) {
    ASSERT_NE(bosstest::Ship(300, 650), nullptr);
    CInstance* b = InState({{&var::x, 700}, {&var::y, 124}, {&var::stage, 2}, {&var::ang_spd, 3},
                            {&var::shoot_timer, 0}, {&var::hp, 9000}});
    ASSERT_NE(b, nullptr);
    Trace(b, "stage3", 301,
          {{"x", &var::x}, {"y", &var::y}, {"hspeed", &var::hspeed}, {"speed", &var::speed},
           {"direction", &var::direction}, {"shoot_timer", &var::shoot_timer}, {"offset", &var::offset},
           {"stage", &var::stage}});
    CompareVolleys("stage3", nebula::obj_enemyweapon_1);
    // The first rings: left then right, 9 + 9, from 2 degrees in steps of 40; each next volley 2 further.
    std::vector<std::vector<Shot>> rings;
    for (const auto& [frame, shots] : g_Shots) {
        // Frame 1 belongs to the change, so the rings are counted from frame 2.
        if (frame > 1) rings.push_back(shots);
    }
    ASSERT_GE(rings.size(), 3u);
    for (size_t v = 0; v < 3; ++v) {
        ASSERT_EQ(rings[v].size(), 18u);
        for (size_t i = 0; i < 18; ++i) {
            // Each of the first nine shots must start left of the second ring. For the second nine
            // the bound of 1e9 makes the check pass, so one loop serves both rings.
            EXPECT_LT(rings[v][i].x, i < 9 ? rings[v][9].x : 1e9);
            // The i % 9 gives both rings the same angles: the first volley has 2, 42 ... 322, the
            // third starts at 6.
            EXPECT_NEAR(rings[v][i].direction, 2.0 * static_cast<double>(v + 1) + 40.0 * static_cast<double>(i % 9), 1e-4);
            EXPECT_EQ(rings[v][i].speed, 15);
            EXPECT_EQ(rings[v][i].gravity, 0);
            EXPECT_EQ(rings[v][i].friction, 0);
        }
    }
    // The smooth turn at the right wall: 2.5, 2 ... -3 and held.
    const std::vector<double> hs = Model("stage3.hspeed");
    const auto first = std::find(hs.begin(), hs.end(), 2.5);
    ASSERT_NE(first, hs.end());
    // Steps of 0.5 are exact in floating point, so the speeds can be compared with equality. The
    // twelfth value, 2.5 - 11 × 0.5, is the first at -3.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(*(first + k), std::max(2.5 - 0.5 * k, -3.0));
}

TEST_F(Boss8, Stage4BouncesAroundTheRoomWithAFountainOfEightEveryFourFrames) {
    ASSERT_NE(bosstest::Ship(300, 650), nullptr);
    CInstance* b = InState({{&var::x, 300}, {&var::y, 200}, {&var::hspeed, 3}, {&var::stage, 3}, {&var::hp, 6000}});
    ASSERT_NE(b, nullptr);
    Trace(b, "stage4", 301,
          {{"x", &var::x}, {"y", &var::y}, {"hspeed", &var::hspeed}, {"vspeed", &var::vspeed}, {"speed", &var::speed},
           {"direction", &var::direction}, {"shoot_timer", &var::shoot_timer}, {"stage", &var::stage}});
    CompareVolleys("stage4");
    int fountains = 0;
    for (const auto& [frame, shots] : g_Shots) {
        if (frame == 1) continue;  // the ring of the change
        ++fountains;
        // Frame 1 is the change, so the fountains fall in frames 5, 9 ... 301, which makes 300 / 4
        // = 75 of them.
        EXPECT_EQ((frame - 1) % 4, 0) << frame;
        ASSERT_EQ(shots.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            // Each of the eight has a place 22.5 apart from 0 to 157.5 and strays up to 3 from it
            // at random. The remainder matters for the first, which may come out as 358. The 1e-4
            // allows for single precision.
            EXPECT_LE(std::fabs(std::remainder(shots[i].direction - 22.5 * static_cast<double>(i), 360)), 3 + 1e-4);
            EXPECT_EQ(shots[i].speed, 12);
            EXPECT_EQ(shots[i].gravity, 0.5f);
            EXPECT_EQ(shots[i].friction, 0);
        }
    }
    EXPECT_EQ(fountains, 75);
}

TEST_F(Boss8, Stage6FliesLoopsAboutTheCentreWithAimedBurstsAndColourFansFrom3000) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "3000" : "4500");
        world_.Clear();
        Reset();
        ASSERT_NE(bosstest::Ship(300, 650), nullptr);
        const std::string prefix = colour ? "stage6.colour" : "stage6";
        CInstance* b = InState({{&var::x, 300}, {&var::y, 600}, {&var::hspeed, 6}, {&var::vspeed, -6},
                                {&var::stage, 4}, {&var::hp, colour ? 3000.0 : 4500.0}});
        ASSERT_NE(b, nullptr);
        const std::vector<double> centre = Model(prefix + ".centre");
        ASSERT_EQ(centre.size(), 2u);
        // The model gives the number of frames until the boss reaches the centre, then its
        // direction there. The logs are emptied after that, so that frame 1 is the first frame of
        // stage 6 and the frame number follows its clock.
        ASSERT_EQ(Frames(static_cast<int>(centre[0])), static_cast<int>(centre[0]));
        ASSERT_EQ(Real(b, var::stage), 6);
        EXPECT_EQ(b->direction, centre[1]);  // kept from stage 4: the halt wrote components already 0
        g_Frame = 0;
        g_Shots.clear();
        Trace(b, prefix, 300,
              {{"x", &var::x}, {"y", &var::y}, {"speed", &var::speed}, {"direction", &var::direction},
               {"hspeed", &var::hspeed}, {"vspeed", &var::vspeed}, {"image_angle", &var::image_angle},
               {"sac", &var::sac}, {"shoot_timer", &var::shoot_timer}});
        const std::vector<double> speeds = Model(prefix + ".speed");
        // In single precision: 12.95, then the float next below 12.85, then 12.7.
        EXPECT_EQ(speeds[0], 12.95f);
        // The speed falls by 0.05, 0.1 and 0.15 in turn. Rounding each subtraction to single
        // precision lands one float below 12.85f here, so the test asks for that exact neighbour.
        EXPECT_EQ(speeds[1], std::nextafter(12.85f, 0.0f));
        EXPECT_EQ(speeds[2], 12.7f);
        CompareVolleys(prefix);
        // Bursts at shoot_timer 30 and 60 (4 straight shots at 20); colour fans at 0 and 30 (5 projectiles).
        for (const auto& [frame, shots] : g_Shots) {
            // The clock runs from 0 to 60, so a round has 61 frames and t is its value in this
            // frame. The loop sees only frames with shots; a missing volley is caught by
            // CompareVolleys above.
            const int t = frame % 61;
            std::vector<Shot> burst, fan;
            for (const Shot& s : shots) (s.object == nebula::obj_boss_7_projectile ? fan : burst).push_back(s);
            EXPECT_EQ(burst.size(), t == 30 || t == 60 ? 4u : 0u) << frame;
            EXPECT_EQ(fan.size(), colour && (t == 0 || t == 30) ? 5u : 0u) << frame;
            for (const Shot& s : fan) {
                EXPECT_EQ(s.speed, 8);
                EXPECT_EQ(s.turn_dir, 0);
            }
        }
    }
    // With no ship: neither bursts nor fans; the clock runs.
    world_.Clear();
    Reset();
    CInstance* b = InState({{&var::x, 512}, {&var::y, 384}, {&var::speed, 13}, {&var::stage, 6}, {&var::hp, 2000}});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Frames(130), 130);
    EXPECT_TRUE(g_Shots.empty());
    // Two rounds take 122 frames, so the clock must stand at 8.
    EXPECT_EQ(Real(b, var::shoot_timer), 130 % 61);
}

// --------------------------------------------------------------- stage 8 and the death

TEST_F(Boss8, Stage8FiresTheCrossStreamEveryStepAndTheSpiralsOnTheirScheduleEachCycle) {
    CInstance* b = InState({{&var::x, 512}, {&var::y, 384}, {&var::stage, 8}, {&var::shoot_timer, 0},
                            {&var::rotate, 0}, {&var::hp, 1000}});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Frames(241 * 2), 241 * 2);
    int cross = 0, projectiles = 0;
    std::vector<double> schedule;
    for (const auto& [frame, shots] : g_Shots) {
        int p = 0;
        for (const Shot& s : shots) {
            if (s.object == nebula::obj_enemyweapon_1) {
                ++cross;
                EXPECT_EQ(s.speed, 20);
            } else {
                ++p;
                EXPECT_EQ(s.speed, 6);
            }
        }
        if (p > 0) {
            // The spiral is told by the turn of the last shot in the frame, as its projectiles are
            // made after the cross stream's shots. A turn of 2 is the first spiral, 4 the second
            // and anything else the third.
            const double turn = shots.back().turn_dir;
            // Three numbers for each frame with a spiral: the frame, which spiral, how many
            // projectiles. Kept flat so that the whole schedule compares with the model's list in
            // one step.
            schedule.insert(schedule.end(), {static_cast<double>(frame), turn == 2 ? 1.0 : turn == 4 ? 2.0 : 3.0,
                                             static_cast<double>(p)});
            const double hue = turn == 2 ? 32 : turn == 4 ? 192 : 80;
            for (const Shot& s : shots) {
                if (s.object == nebula::obj_boss_7_projectile) {
                    EXPECT_EQ(s.blend, Hsv(hue));
                }
            }
        }
        projectiles += p;
    }
    const std::vector<double> counts = Model("stage8.counts");
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(cross, counts[0]);
    EXPECT_EQ(projectiles, counts[1] + counts[2] + counts[3]);
    // Four shots a step over a cycle of 241 steps make 964, and two cycles were run. The model's
    // counts cover both cycles too, which is why they are halved below.
    EXPECT_EQ(cross, 964 * 2);
    EXPECT_EQ(counts[1] / 2, 30);
    EXPECT_EQ(counts[2] / 2, 54);
    EXPECT_EQ(counts[3] / 2, 26);
    EXPECT_EQ(schedule, Model("stage8.spirals"));
    CompareVolleys("stage8");
}

TEST_F(Boss8, ItsDeathLeavesFifteenInvisibleGrenadesGoingOffOneAfterAnotherAndNothingElse) {
    CInstance* b = InState({{&var::x, 512}, {&var::y, 384}, {&var::stage, 8}, {&var::hp, 1}});
    ASSERT_NE(b, nullptr);
    // The boss first lives through a few ordinary frames at 1 hit point, so the grenades found
    // later come from the drop to 0.
    ASSERT_EQ(Frames(3), 3);
    Set(b, var::hp, 0);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_TRUE(Game::Instances(nebula::obj_boss_8).empty());
    std::vector<CInstance*> grenades = Game::Instances(nebula::obj_boss_7_grenade);
    ASSERT_EQ(grenades.size(), 15u);
    // The order of creation, to match the model's list of fuses. That order is not the order of
    // the explosions: the fuses climb to 50 and fall back to 44, so some grenades share a frame.
    std::sort(grenades.begin(), grenades.end(), [](CInstance* a, CInstance* c) { return a->id < c->id; });
    const std::vector<double> alarms = Model("death.alarms");
    EXPECT_EQ(alarms, (std::vector<double>{10, 18, 24, 30, 36, 40, 44, 46, 48, 50, 50, 50, 48, 46, 44}));
    std::map<int32_t, int> fuse;
    for (size_t i = 0; i < grenades.size(); ++i) {
        // Made at the boss +- 64 (before the frame's motion moved it: a grenade's own Create leaves it still).
        EXPECT_LE(std::fabs(grenades[i]->x - 512), 64);
        EXPECT_LE(std::fabs(grenades[i]->y - 384), 64);
        EXPECT_EQ(Real(grenades[i], var::image_alpha), 0);
        EXPECT_EQ(grenades[i]->alarm[0], alarms[i]) << i;  // made after this frame's alarm pass
        fuse[grenades[i]->id] = static_cast<int>(alarms[i]);
    }
    for (const int32_t d : {nebula::obj_powerup_health, nebula::obj_powerup_quintuple_shot,
                            nebula::obj_powerup_triple_shot}) {
        EXPECT_TRUE(Game::Instances(d).empty());
    }
    // They go off at their fuses: the frame each is gone in, counted from the death.
    std::map<int32_t, int> gone;
    // 60 frames outlast the longest fuse of 50, so a grenade still there at the end has failed to
    // go off.
    for (int n = 1; n <= 60; ++n) {
        ASSERT_EQ(Frames(1), 1);
        for (const auto& [id, f] : fuse) {
            CInstance* g = nebula::FindInstance(id);
            // A grenade counts as gone when it is marked or can no longer be found. The check on
            // the map keeps the first such frame, since the condition stays true in the frames
            // that follow.
            if ((g == nullptr || g->marked) && !gone.count(id)) gone[id] = n;
        }
    }
    ASSERT_EQ(gone.size(), 15u);
    for (const auto& [id, f] : fuse) EXPECT_EQ(gone[id], f) << id;
}

}  // namespace
