// Boss 6 in the booted game, put in rm_level_mode as the level-30 stage puts it (Boss6Parts.h), frame by frame
// from a fixed seed, against boss6_model.py: its set-up, the sway, hover and dive while shielded, the blocked
// hits, the hue, the cannons lost (the tornado hand-over, the bombs, the return), the mode changes, the last
// loss of mode 2 (the quintuple hand-over and the fan), the chase-and-ring cycle of mode 4 on the engine's own
// motion; the cannons' arms and firing; the halves; the homing bomb. scr_sound_play and scr_particle_create
// are noted on their way through.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Boss6Parts.h"
#include "BossWorld.h"

// Steps the booted game one frame at a time and holds what boss 6, its cannons, halves and bombs
// do against numbers read from boss6_model.py. A test puts a part in the room, lets its set-up
// step run, then forces hit points, mode or alarms to reach the state it wants, steps again and
// reads the instances back. What a step made is found by noting the ids before it and taking the
// difference after. The two scripts declared here are the real ones, which the noting functions
// call on to after adding to g_Sounds and g_Bursts. Those two globals outlive a single test, so
// SetUp and Empty clear them.
void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_particle_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(shield);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(follow_timer);
NEBULA_VARIABLE(shoot_time);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(text);
NEBULA_VARIABLE(font);
NEBULA_VARIABLE(colour);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(enemies_killed);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

std::vector<double> Model(const std::string& name) { return bosstest::ModelValue("boss6_model.py", name); }
// Gives NAN when the row has no entry i. NAN equals nothing and lies near nothing, so a short row
// fails the comparison that uses it instead of reading past the end.
double M(const std::string& name, size_t i = 0) {
    const std::vector<double> v = Model(name);
    return i < v.size() ? v[i] : NAN;
}

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
// Keeps ids rather than pointers, so a snapshot stays usable after some of its instances have been
// destroyed.
std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* i : Game::Instances(object)) ids.insert(i->id);
    return ids;
}
// The difference against an earlier Ids() snapshot: with 5 and 6 noted before and 5, 7 and 8 there
// now, it gives 7 and 8. An instance both made and destroyed between the two looks does not show.
// The order is that of Game::Instances, and the tests that match shot i with heading i depend on
// it.
std::vector<CInstance*> Since(int32_t object, const std::set<double>& before) {
    std::vector<CInstance*> made;
    for (CInstance* i : Game::Instances(object)) {
        if (!before.count(i->id)) made.push_back(i);
    }
    return made;
}
// The angle a less b, in -180 .. 180.
double AngleGap(double a, double b) { return std::remainder(a - b, 360.0); }

// The sounds asked for, with the object that asked; the particle bursts of kind 3.
struct Sound {
    int32_t object;
    double sound;
};
std::vector<Sound> g_Sounds;
int g_Bursts = 0;
void NoteSound(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    // Noted before the real script runs, so the list is in the order of the calls. A call without
    // a self is filed under -1.
    g_Sounds.push_back({self != nullptr ? self->objectIndex : -1, args.Real(0)});
    qsl_Script_scr_sound_play(self, other, result, argc, argv);
}
void NoteParticle(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    // Other kinds pass through uncounted; the tests on explosions rely on this number being the
    // kind 3 bursts alone.
    if (args.Real(0) == 3) ++g_Bursts;
    qsl_Script_scr_particle_create(self, other, result, argc, argv);
}
// Keeps the order of the calls. Callers use it both to compare whole sequences and, through its
// size before and after a step, to count the new sounds of one object.
std::vector<double> SoundsOf(int32_t object) {
    std::vector<double> s;
    for (const Sound& n : g_Sounds) {
        if (n.object == object) s.push_back(n.sound);
    }
    return s;
}

// gtest makes a new fixture object for each test, so world_ starts afresh each time and no
// instance carries over from one test to the next. The noted sounds and bursts are globals and do
// carry over unless cleared.
class Boss6 : public ::testing::Test {
  protected:
    // A model that gave nothing stops the test here, before the game is booted; a fatal failure in
    // SetUp keeps the test body from running. Both replacements are in place before Start, and the
    // notes are cleared after it, so sounds of the start-up are not counted.
    void SetUp() override {
        ASSERT_FALSE(bosstest::ModelValues("boss6_model.py").empty());
        world_.game().Replace("scr_sound_play", NoteSound);
        world_.game().Replace("scr_particle_create", NoteParticle);
        ASSERT_TRUE(world_.Start());
        g_Sounds.clear();
        g_Bursts = 0;
    }
    // The room emptied of everything, also of what the destroys made (halves, bombs, their shots).
    void Empty() {
        // One pass is not enough because one destroy can lead to the next: a boss leaves halves, a
        // half leaves shots and a bomb, a bomb leaves five shots.
        for (int k = 0; k < 6; ++k) world_.Clear();
        // Cleared last, since the passes above can themselves ask for sounds and bursts.
        g_Sounds.clear();
        g_Bursts = 0;
    }
    // The boss and (by choice) its first cannons, as the stage puts them: [boss, cannon -1, cannon 1].
    std::vector<CInstance*> Put(bool cannons = true) {
        // Callers index the result by position, so the order in which PutBoss lists the ids
        // matters. Entries 1 and 2 may be used only when the cannons were asked for.
        std::vector<CInstance*> parts;
        for (const double id : bosstest::PutBoss(30, bosstest::Boss6(cannons))) parts.push_back(nebula::FindInstance(id));
        return parts;
    }
    // A part of boss 6 made alone at (x, y), as its creators make it, not yet set up.
    CInstance* Make(int32_t object, double x, double y, std::vector<bosstest::Field> fields) {
        const std::vector<double> ids = bosstest::PutBoss(30, {{object, x, y, std::move(fields)}});
        return nebula::FindInstance(ids[0]);
    }
    CInstance* Cannon(double x, double y, double side) {
        return Make(nebula::obj_boss_6_cannon, x, y,
                    {{&var::side, side}, {&var::scale, 4}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 110}});
    }
    // Direction and speed are written straight after the creation, before any step, so the bomb's
    // first step already works with them. The speed may be above the bomb's own limit, which one
    // test uses to see it cut down.
    CInstance* Bomb(double x, double y, double direction, double speed) {
        const double id = nebula::InstanceCreate(nullptr, nullptr, x, y, nebula::obj_boss_6_bomb);
        nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance*) {
            Set(self, var::direction, direction);
            Set(self, var::speed, speed);
        });
        return nebula::FindInstance(id);
    }
    // A boss that never sets itself up (no alarm), so that it stands still, at (x, y) in mode.
    CInstance* StillBoss(double x, double y, double mode) {
        CInstance* b = Make(nebula::obj_boss_6, x, y, {{&var::scale, 5}, {&var::first, 1}, {&var::hue, 96}});
        // A part is put with alarm[0] at 1, which would run its set-up in the next step. At -1 the
        // alarm is off.
        b->alarm[0] = -1;
        Set(b, var::mode, mode);
        return b;
    }
    // Returns how many frames really ran. Tests compare it with the number asked for, so a game
    // that ends early fails at that line and not in some later read.
    int32_t Frames(int32_t n) { return world_.Frames(n); }
    // Only writes the hit points. The game notices the death while it runs a step, so a caller
    // must run at least one frame before it looks for the instance to be gone or for what it left
    // behind.
    void Kill(CInstance* i) { Set(i, var::hp, 0); }
    bosstest::World world_;
};

// ------------------------------------------------------------------------------------------------ the boss

TEST_F(Boss6, TheBossAndItsCannonsAreSetUpOneStepAfterTheStagePutsThem) {
    const std::vector<CInstance*> parts = Put();
    ASSERT_EQ(parts.size(), 3u);
    for (CInstance* p : parts) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Real(p, var::ready), 0);
        // The alarm counts down in the first frame and runs the set-up there, which is why ready
        // is still 0 here and 1 after one frame.
        EXPECT_EQ(p->alarm[0], 1);
    }
    ASSERT_EQ(Frames(1), 1);
    const std::map<std::string, CInstance*> rows = {{"boss", parts[0]}, {"cannon", parts[1]}};
    for (const auto& [name, part] : rows) {
        SCOPED_TRACE(name);
        // The setup row holds hit points, attack and defence in that order; tothp starts equal to
        // hp.
        EXPECT_EQ(Real(part, var::hp), M(name + ".setup", 0));
        EXPECT_EQ(Real(part, var::tothp), M(name + ".setup", 0));
        EXPECT_EQ(Real(part, var::atk), M(name + ".setup", 1));
        EXPECT_EQ(Real(part, var::def), M(name + ".setup", 2));
        EXPECT_EQ(Real(part, var::ready), 1);
    }
    EXPECT_EQ(Real(parts[0], var::mode), 0);
    EXPECT_EQ(Real(parts[0], var::shield), 1);
    EXPECT_EQ(Real(parts[1], var::shoot_time), 0);
    // The cannon of side 1 starts 60 steps behind the other, so the two do not fire together.
    EXPECT_EQ(Real(parts[2], var::shoot_time), -60);
    EXPECT_EQ(Real(parts[1], var::image_xscale), 4);
    // The horizontal scale is -side * 4: side -1 gives 4 and side 1 gives -4, which mirrors the
    // sprite.
    EXPECT_EQ(Real(parts[2], var::image_xscale), -4);
}

TEST_F(Boss6, ShieldedItSwaysAboutTheCentreHoversAndDivesEvery420Steps) {
    const std::vector<CInstance*> parts = Put();
    CInstance* b = parts[0];
    const std::vector<double> xs = Model("boss.sway.x"), ys = Model("boss.sway.y");
    // 900 frames hold two whole cycles of 420, so a dive starting at frame 360 has its successor
    // at 780 inside the run.
    ASSERT_EQ(xs.size(), 900u);
    std::vector<double> dives, crossings;
    double lastX = Real(b, var::x), lastY = Real(b, var::y);
    for (size_t n = 0; n < xs.size(); ++n) {
        ASSERT_EQ(Frames(1), 1);
        const double x = Real(b, var::x), y = Real(b, var::y);
        ASSERT_NEAR(x, xs[n], 1e-4) << "frame " << n + 1;
        ASSERT_NEAR(y, ys[n], 1e-3) << "frame " << n + 1;
        // Towards the bottom line, and faster than the hover's 1/48 could go from a third of the room.
        if (y > lastY + 1e-3 && (y - lastY) > (768 - 96 - lastY) / 17) dives.push_back(static_cast<double>(n + 1));
        // A crossing is a change of sign of x - 512: 515 to 510 gives 3 * -2 = -6 and counts.
        // Landing on 512 gives 0 and counts too, and the check on lastX keeps the step that leaves
        // 512 from being counted a second time.
        if (lastX != 512 && (lastX - 512) * (x - 512) <= 0) crossings.push_back(static_cast<double>(n + 1));
        lastX = x;
        lastY = y;
        // The band allowed reaches 75 to the left of 512 and 81.25 to the right.
        EXPECT_GE(x, 437);
        EXPECT_LE(x, 593.25);
    }
    EXPECT_EQ(dives, Model("boss.dive.frames"));
    EXPECT_EQ(crossings, Model("boss.sway.crossings"));
    // Half a swing takes 50 steps, so a full one takes 100. The slack of 1 is there because a
    // crossing is only seen at whole frames.
    for (size_t k = 1; k < crossings.size(); ++k) EXPECT_NEAR(crossings[k] - crossings[k - 1], 50, 1);
    // The dives are at frames 360 to 419 of each cycle.
    ASSERT_FALSE(dives.empty());
    EXPECT_EQ(dives.front(), 360);
    // 360 + 59 = 419, so the first sixty entries are one unbroken dive with no frame missing from
    // it.
    EXPECT_EQ(dives[59], 419);
    EXPECT_EQ(Real(b, var::shield), 1);
    EXPECT_EQ(Real(b, var::hp), 7500);
}

TEST_F(Boss6, WhileShieldedAHitOnlyFlashesAndWithTheShieldDownItHurts) {
    const std::vector<CInstance*> parts = Put();
    CInstance* b = parts[0];
    ASSERT_EQ(Frames(60), 60);
    for (int k = 0; k < 3; ++k) {
        // Made exactly on the boss, so the next step finds the two touching. The attack of 500
        // would cost it hit points if the shield did not stop the hit.
        const double id = nebula::InstanceCreate(nullptr, nullptr, Real(b, var::x), Real(b, var::y), nebula::obj_bullet);
        nebula::With(nullptr, nullptr, id, [](CInstance* self, CInstance*) { Set(self, var::atk, 500); });
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(nebula::FindInstance(id), nullptr) << "the bullet is gone";
        EXPECT_EQ(Real(b, var::hp), 7500);
        EXPECT_EQ(Real(b, var::mode), 0);
        // A flash set to 1 and faded once reads 0.875, so the limit of 0.8 accepts a flash of this
        // very step, before or after its first fade.
        EXPECT_GT(Real(b, var::white), 0.8);
    }
    // The flash fades by an eighth a step.
    double white = Real(b, var::white);
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(Frames(1), 1);
        // Compared with the value read back one step before, not with a power of 0.875, so
        // rounding does not add up over the five steps.
        EXPECT_NEAR(Real(b, var::white), white * 0.875, 1e-12);
        white = Real(b, var::white);
    }
    // The cannons gone, the same bullet costs the boss hit points.
    Kill(parts[1]);
    Kill(parts[2]);
    // Two frames are needed: the cannons die in the first, and the boss finds none left in the
    // second and drops its shield.
    ASSERT_EQ(Frames(2), 2);
    ASSERT_EQ(Real(b, var::shield), 0);
    const double id = nebula::InstanceCreate(nullptr, nullptr, Real(b, var::x), Real(b, var::y), nebula::obj_bullet);
    nebula::With(nullptr, nullptr, id, [](CInstance* self, CInstance*) { Set(self, var::atk, 500); });
    ASSERT_EQ(Frames(1), 1);
    EXPECT_LT(Real(b, var::hp), 7500);
}

TEST_F(Boss6, ItsHueFallsWithItsHitPointsWhileShieldedAndIs8Otherwise) {
    const std::vector<double> hps = Model("boss.hue.hp"), hues = Model("boss.hue.shielded");
    ASSERT_EQ(hps.size(), 5u);
    for (size_t k = 0; k < hps.size(); ++k) {
        for (const bool shielded : {true, false}) {
            SCOPED_TRACE("hp " + std::to_string(hps[k]) + (shielded ? " shielded" : " unshielded"));
            Empty();
            // The shield follows from the cannons being there, so leaving them out is what makes
            // the unshielded boss.
            CInstance* b = Put(shielded)[0];
            ASSERT_EQ(Frames(1), 1);
            b->alarm[1] = -1;  // no cannons coming back
            // Written only after the set-up frame, because the set-up fills in hp itself and would
            // overwrite the value.
            Set(b, var::hp, hps[k]);
            Set(b, var::mode, 0);
            ASSERT_EQ(Frames(1), 1);
            EXPECT_EQ(Real(b, var::shield), shielded ? 1 : 0);
            EXPECT_NEAR(Real(b, var::hue), shielded ? hues[k] : 8, 1e-9);
        }
    }
}

TEST_F(Boss6, BothCannonsLostGiveTheTornadoFiveBombsAndTheCannonsBack180StepsLater) {
    const std::vector<CInstance*> parts = Put();
    CInstance* b = parts[0];
    CInstance* ship = bosstest::Ship(200, 700);
    ASSERT_NE(ship, nullptr);
    // Starts from no power-up, so that the 4 read later can only have come from the hand-over.
    nebula::SetGlobal(var::powerup, 0);
    ASSERT_EQ(Frames(30), 30);
    // One cannon lost changes nothing.
    Kill(parts[1]);
    ASSERT_EQ(Frames(60), 60);
    EXPECT_EQ(Game::Instances(nebula::obj_boss_6_cannon).size(), 1u);
    EXPECT_EQ(Real(b, var::shield), 1);
    // An alarm at -1 is off: the return of the cannons is not started while one of them is still
    // alive.
    EXPECT_EQ(b->alarm[1], -1);
    EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), 0);
    EXPECT_TRUE(Game::Instances(nebula::obj_basic_popup).empty());
    // The second: the shield drops on the first step with no cannon.
    Kill(parts[2]);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_TRUE(Game::Instances(nebula::obj_boss_6_cannon).empty());
    // The boss still counts as shielded at the end of the frame in which the last cannon dies; it
    // takes its next step to see that none is left.
    EXPECT_EQ(Real(b, var::shield), 1);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::shield), 0);
    // Read in the frame that set it, so it still shows the full 180.
    EXPECT_EQ(b->alarm[1], 180);
    EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), 4);
    EXPECT_EQ(nebula::GetGlobal(var::poweruptime).Real(), 3);
    const std::vector<CInstance*> popups = Game::Instances(nebula::obj_basic_popup);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_STREQ(Get(popups[0], var::text).Text(), "Tornado Shotgun!");
    EXPECT_EQ(Real(popups[0], var::font), 3);
    EXPECT_EQ(Real(popups[0], var::colour), 4235519);
    // Five bombs at the ship's column, at alarm[1] 150, 120, 90, 60 and 30, while the boss only hovers.
    std::vector<double> bombAlarms;
    // After n frames alarm[1] stands at 180 - n, so the first bomb, at 150, comes with n = 30. The
    // loop stops after 179 frames with the alarm at 1, and the one frame after it brings the
    // cannons back.
    for (int n = 1; n < 180; ++n) {
        // Noted anew before each frame, so a bomb is looked at once, in the frame that made it,
        // while its speed is still close to the one it was given.
        const std::set<double> before = Ids(nebula::obj_bomb);
        ASSERT_EQ(Frames(1), 1);
        for (CInstance* bomb : Since(nebula::obj_bomb, before)) {
            bombAlarms.push_back(b->alarm[1]);
            // Made at the boss after its sway (the boss does not move again in the frame), heading for the
            // ship's column in 48 steps; the bomb's own friction may have taken a little off since.
            const double expected = (Real(ship, var::x) - Real(b, var::x)) / 48;
            // The slack is 2 percent plus 0.05. With the ship at 200 and the boss at 512 the speed
            // expected is -312 / 48 = -6.5, and the slack 0.13 + 0.05 = 0.18.
            EXPECT_NEAR(Real(bomb, var::hspeed), expected, std::fabs(expected) * 0.02 + 0.05);
            // The product is positive only when both have the same sign, so the bomb must head for
            // the ship's side of the boss.
            EXPECT_GT(Real(bomb, var::hspeed) * expected, 0);
        }
        EXPECT_EQ(Real(b, var::shield), 0);
        EXPECT_TRUE(Game::Instances(nebula::obj_boss_6_cannon).empty());
    }
    EXPECT_EQ(bombAlarms, (std::vector<double>{150, 120, 90, 60, 30}));
    // 180 steps after the drop the cannons are back and the shield is up.
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Game::Instances(nebula::obj_boss_6_cannon).size(), 2u);
    EXPECT_EQ(Real(b, var::shield), 1);
}

TEST_F(Boss6, TheCannonsLostWithNoShipDropTheShieldButHandNothingOver) {
    const std::vector<CInstance*> parts = Put();
    nebula::SetGlobal(var::powerup, 0);
    ASSERT_EQ(Frames(1), 1);
    Kill(parts[1]);
    Kill(parts[2]);
    ASSERT_EQ(Frames(2), 2);
    EXPECT_EQ(Real(parts[0], var::shield), 0);
    EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), 0);
    EXPECT_TRUE(Game::Instances(nebula::obj_basic_popup).empty());
    // 179 steps cover the wait up to the last one before the cannons' return, the span in which
    // the five bombs fall when there is a ship.
    ASSERT_EQ(Frames(179), 179);
    EXPECT_TRUE(Game::Instances(nebula::obj_bomb).empty());
}

TEST_F(Boss6, TheModesChangeAtTheirHitPointsOnlyWhileTheShieldIsDown) {
    struct Row {
        double mode;
        bool shielded;
        double hp;
        double next;
    };
    // The limits are strict: mode 0 ends below 6000, mode 1 below 4500, mode 2 below 3000 and mode
    // 3 below 1000, so 6000 stays and 5999 goes on. The shielded rows have hit points under the
    // limit of their mode and still stay, which shows that the shield alone holds the change back.
    const Row rows[] = {{0, true, 5000, 0},  {0, false, 6000, 0}, {0, false, 5999, 1}, {1, true, 4000, 1},
                        {1, false, 4500, 1}, {1, false, 4499, 2}, {2, true, 2000, 2},  {2, false, 3000, 2},
                        {2, false, 2999, 3}, {3, false, 1000, 3}, {3, false, 999, 4},  {4, false, 10, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + (row.shielded ? " shielded" : "") + " hp " +
                     std::to_string(row.hp));
        // A cannon left over from the row before would shield the new boss.
        Empty();
        CInstance* b = Put(row.shielded)[0];
        ASSERT_EQ(Frames(1), 1);
        ASSERT_EQ(Real(b, var::shield), row.shielded ? 1 : 0);
        // Keeps the cannons from coming back during the row, which would raise the shield again.
        b->alarm[1] = -1;
        Set(b, var::mode, row.mode);
        Set(b, var::hp, row.hp);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(b, var::mode), row.next);
        ASSERT_EQ(Frames(1), 1);
        // A second frame shows that one change does not lead straight into another: 5999 is below
        // the limit of mode 0 but not below that of mode 1.
        EXPECT_EQ(Real(b, var::mode), row.next) << "one step later";
    }
}

TEST_F(Boss6, InMode2TheFinalLossGivesTheQuintupleUnlessHeldAndTheFanEitherWay) {
    // 0 is no power-up, and 2 is the quintuple itself, so the second pass has the ship already
    // holding what would be handed over.
    for (const double held : {0.0, 2.0}) {
        SCOPED_TRACE("powerup " + std::to_string(held));
        Empty();
        const std::vector<CInstance*> parts = Put();
        CInstance* b = parts[0];
        ASSERT_NE(bosstest::Ship(200, 700), nullptr);
        // Into the room first: a shot made above it would leave at once.
        ASSERT_EQ(Frames(60), 60);
        Set(b, var::mode, 2);
        nebula::SetGlobal(var::powerup, held);
        // The first pass leaves this at 1, so it must be cleared again for the second pass to show
        // that nothing was handed over.
        nebula::SetGlobal(var::infinite_powerup, 0);
        // While shielded: a shot straight down, give or take 5 degrees, every step.
        for (int n = 0; n < 20; ++n) {
            const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
            ASSERT_EQ(Frames(1), 1);
            const std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, before);
            // One shot in each of the twenty frames; the check on its heading adds half a degree
            // to the 5 of the spread.
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_NEAR(Real(shots[0], var::direction), 270, 5.5);
        }
        Kill(parts[1]);
        Kill(parts[2]);
        ASSERT_EQ(Frames(1), 1);
        // Noted after the frame in which the cannons die, so a last shot of the stream made there
        // is not taken for part of the fan.
        const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(b, var::shield), 0);
        EXPECT_EQ(b->alarm[1], -1) << "the cannons do not come back";
        const std::vector<CInstance*> fan = Since(nebula::obj_enemyweapon_1, before);
        // Headings 180, 190 and so on up to 180 + 17 * 10 = 350: the lower half circle, since 270
        // is straight down.
        ASSERT_EQ(fan.size(), 18u);
        for (size_t i = 0; i < fan.size(); ++i) {
            EXPECT_NEAR(AngleGap(Real(fan[i], var::direction), 180 + 10.0 * static_cast<double>(i)), 0, 1) << i;
            EXPECT_NEAR(Real(fan[i], var::speed), 16, 0.2);
        }
        const std::vector<CInstance*> popups = Game::Instances(nebula::obj_basic_popup);
        if (held == 2) {
            EXPECT_TRUE(popups.empty());
            EXPECT_EQ(nebula::GetGlobal(var::infinite_powerup).Real(), 0);
        } else {
            EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), 2);
            EXPECT_EQ(nebula::GetGlobal(var::infinite_powerup).Real(), 1);
            ASSERT_EQ(popups.size(), 1u);
            EXPECT_STREQ(Get(popups[0], var::text).Text(), "Quintuple Shotgun!");
            EXPECT_EQ(Real(popups[0], var::font), 3);
            EXPECT_EQ(Real(popups[0], var::colour), 16711680);
        }
        // Down for good: no stream, no fan again.
        const std::set<double> later = Ids(nebula::obj_enemyweapon_1);
        // Longer than the 180 steps the cannons need to return in the earlier modes, so a return
        // that was merely delayed would show.
        ASSERT_EQ(Frames(200), 200);
        EXPECT_TRUE(Since(nebula::obj_enemyweapon_1, later).empty());
        EXPECT_TRUE(Game::Instances(nebula::obj_boss_6_cannon).empty());
    }
}

TEST_F(Boss6, FromMode3TheCannonsDieAndTheBossFollowsTheShip) {
    const std::vector<CInstance*> parts = Put();
    CInstance* b = parts[0];
    CInstance* ship = bosstest::Ship(200, 700);
    ASSERT_EQ(Frames(1), 1);
    Set(b, var::mode, 3);
    Set(b, var::hp, 2000);
    const double enemies = nebula::GetGlobal(var::enemies_killed).Real();
    const double x = Real(b, var::x);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::shield), 0);
    EXPECT_EQ(Real(b, var::hue), 8);
    // Each step closes an eighth of the gap to the ship: from 512 with the ship at 200, the boss
    // would move by 312 / 8 = 39 to 473.
    EXPECT_NEAR(Real(b, var::x), x + (Real(ship, var::x) - x) / 8, 1e-3);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_TRUE(Game::Instances(nebula::obj_boss_6_cannon).empty());
    // The cannons killed by the mode change count as enemies like those shot down, hence two more.
    EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), enemies + 2);
    // A pair coming back into mode 3 dies at once.
    b->alarm[1] = 1;
    ASSERT_EQ(Frames(1), 1);
    // The new pair is still there at the end of the frame that makes it; its death takes the steps
    // that follow.
    EXPECT_EQ(Game::Instances(nebula::obj_boss_6_cannon).size(), 2u);
    ASSERT_EQ(Frames(2), 2);
    EXPECT_TRUE(Game::Instances(nebula::obj_boss_6_cannon).empty());
}

TEST_F(Boss6, Mode4ChasesTheShipThenBrakesAndFiresTenTurningRings) {
    CInstance* b = Put(false)[0];
    const std::vector<double> shipAt = Model("mode4.ship"), xs = Model("mode4.x"), ys = Model("mode4.y");
    // Entry 0 is the boss after its set-up frame. The other 900 are two cycles of 450 steps, so
    // the second chase and the second set of rings are compared as well.
    ASSERT_EQ(xs.size(), 901u);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_NEAR(Real(b, var::x), xs[0], 1e-4);
    EXPECT_NEAR(Real(b, var::y), ys[0], 1e-4);
    b->alarm[1] = -1;
    Set(b, var::mode, 4);
    Set(b, var::hp, 900);
    CInstance* ship = bosstest::Ship(shipAt[0], shipAt[1]);
    ASSERT_NE(ship, nullptr);
    std::vector<double> ringFrames, ringTurns, bombFrames;
    for (size_t n = 1; n < xs.size(); ++n) {
        // While the boss rings, where the ship is does not count: it waits in a corner, out of the rings' way
        // as they are made, and is back for the next chase.
        const double was = Real(b, var::follow_timer);
        if (was == 299) ship->SetPosition(1000, 760);
        if (was == 0) ship->SetPosition(static_cast<float>(shipAt[0]), static_cast<float>(shipAt[1]));
        const std::set<double> shotsBefore = Ids(nebula::obj_enemyweapon_1), bombsBefore = Ids(nebula::obj_boss_6_bomb);
        ASSERT_EQ(Frames(1), 1);
        // The set-up took frame 1, so entry n belongs to frame n + 1.
        const double frame = static_cast<double>(n + 1);
        ASSERT_NEAR(Real(b, var::x), xs[n], 1e-3) << "frame " << frame;
        ASSERT_NEAR(Real(b, var::y), ys[n], 1e-3) << "frame " << frame;
        EXPECT_LE(Real(b, var::speed), 6 + 1e-5);
        const double t = Real(b, var::follow_timer);
        // The timer runs from 0 to 449 and wraps: frame 450 reads 449 and frame 451 reads 0.
        EXPECT_EQ(t, std::fmod(frame - 1, 450));
        // Shots by the ring, told apart from the five of each exploding bomb by their speed of 15.
        std::vector<CInstance*> ring;
        for (CInstance* s : Since(nebula::obj_enemyweapon_1, shotsBefore)) {
            // The slack of 0.2 takes in a small change of speed in the shot's first step and still
            // keeps a shot at 16 out.
            if (std::fabs(Real(s, var::speed) - 15) < 0.2) ring.push_back(s);
        }
        if (!ring.empty()) {
            ringFrames.push_back(frame);
            // 24 shots 15 degrees apart make the full 360.
            ASSERT_EQ(ring.size(), 24u);
            // The first shot's heading gives the turn of the whole ring, and the other shots are
            // then measured from it.
            const double turn = AngleGap(Real(ring[0], var::direction), 0);
            // Rounded to half degrees so that the lists can be compared exactly below: a measured
            // 7.4999 becomes 7.5.
            ringTurns.push_back(std::round(turn * 2) / 2);
            for (size_t i = 0; i < ring.size(); ++i)
                EXPECT_NEAR(AngleGap(Real(ring[i], var::direction), 15.0 * static_cast<double>(i) + turn), 0, 1e-3);
        }
        if (!Since(nebula::obj_boss_6_bomb, bombsBefore).empty()) {
            bombFrames.push_back(frame);
            // The timer is below 300 during the chase, and the rings take the rest of the cycle.
            EXPECT_LT(t, 300) << "bombs only while chasing";
        }
    }
    EXPECT_EQ(ringFrames, Model("mode4.ring.frames"));
    EXPECT_EQ(ringTurns, Model("mode4.ring.turn"));
    // About 1 in 30 of the 598 chasing steps; those made on the ship burst on it in the same frame, unseen.
    EXPECT_GE(bombFrames.size(), 1u);
    // One in 30 of 598 steps is about 20 bombs, so 45 leaves wide room for chance but catches a
    // bomb made in every step.
    EXPECT_LT(bombFrames.size(), 45u);
}

TEST_F(Boss6, InMode4WithNoShipTheBossStopsDeadAndItsCycleStandsStill) {
    CInstance* b = Put(false)[0];
    CInstance* ship = bosstest::Ship(300, 620);
    ASSERT_EQ(Frames(1), 1);
    b->alarm[1] = -1;
    Set(b, var::mode, 4);
    Set(b, var::hp, 900);
    ASSERT_EQ(Frames(100), 100);
    ASSERT_GT(Real(b, var::speed), 1);
    const double t = Real(b, var::follow_timer);
    // Deactivating takes the ship out of the game's sight without a death, so nothing but its
    // absence can act on the boss.
    nebula::Call(nullptr, nullptr, fn::instance_deactivate_object, {nebula::obj_player});
    (void)ship;
    ASSERT_EQ(Frames(1), 1);
    // Taken one frame after the ship is gone, when the boss has had its step to stop.
    const double x = Real(b, var::x), y = Real(b, var::y);
    ASSERT_EQ(Frames(50), 50);
    EXPECT_EQ(Real(b, var::speed), 0);
    // Compared with the value from before the ship went, so not even the step in which the boss
    // stopped was counted.
    EXPECT_EQ(Real(b, var::follow_timer), t);
    EXPECT_EQ(Real(b, var::x), x);
    EXPECT_EQ(Real(b, var::y), y);
}

// --------------------------------------------------------------------------------------------- the cannons

TEST_F(Boss6, TheCannonsArmsSwingAboutAStillBossAsTheModelHasThem) {
    const std::vector<double> at = Model("cannon.arm.boss");
    StillBoss(at[0], at[1], 0);
    for (const double side : {-1.0, 1.0}) {
        SCOPED_TRACE("side " + std::to_string(side));
        // Removes the cannon of the first side, so that the second side is measured with one
        // cannon in the room.
        for (CInstance* c : Game::Instances(nebula::obj_boss_6_cannon)) nebula::Call(c, c, fn::instance_destroy);
        CInstance* c = Cannon(at[0], at[1], side);
        const std::string row = "cannon.arm." + std::to_string(static_cast<int>(side)) + ".";
        const std::vector<double> xs = Model(row + "x"), ys = Model(row + "y"), angles = Model(row + "angle");
        ASSERT_EQ(xs.size(), 240u);
        for (size_t n = 0; n < xs.size(); ++n) {
            ASSERT_EQ(Frames(1), 1);
            ASSERT_NEAR(Real(c, var::x), xs[n], 1e-3) << "frame " << n + 1;
            ASSERT_NEAR(Real(c, var::y), ys[n], 1e-3) << "frame " << n + 1;
            ASSERT_NEAR(Real(c, var::image_angle), angles[n], 1e-4) << "frame " << n + 1;
        }
        EXPECT_EQ(Real(c, var::image_xscale), -side * 4);
        // The counter still has its starting value after 240 steps, and with the counter at rest
        // no shot is fired either.
        EXPECT_EQ(Real(c, var::shoot_time), side == 1 ? -60 : 0) << "no ship: the counter stands still";
    }
    EXPECT_TRUE(Game::Instances(nebula::obj_enemyweapon_1).empty());
}

TEST_F(Boss6, TheCannonsFireByTheBossModeFromTheirMuzzles) {
    for (const double mode : {0.0, 1.0, 2.0}) {
        for (const double side : {-1.0, 1.0}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " side " + std::to_string(side));
            Empty();
            StillBoss(512, 256, mode);
            CInstance* c = Cannon(512, 256, side);
            ASSERT_NE(bosstest::Ship(200, 740), nullptr);
            // In mode 1 the cannon fires homing bombs, in modes 0 and 2 plain shots; only
            // instances of the object chosen here are counted.
            const int32_t weapon = mode == 1 ? nebula::obj_boss_6_bomb : nebula::obj_enemyweapon_1;
            std::vector<double> frames;
            for (int n = 1; n <= 400; ++n) {
                const std::set<double> before = Ids(weapon);
                const size_t sounds = SoundsOf(nebula::obj_boss_6_cannon).size();
                ASSERT_EQ(Frames(1), 1);
                std::vector<CInstance*> made;
                // In mode 1 the bombs' own fans are not the cannon's.
                for (CInstance* s : Since(weapon, before)) {
                    // Only mode 2 drops anything here, namely shots within 0.01 of speed 16. In
                    // modes 0 and 1 everything new of the chosen kind is kept.
                    if (mode == 1 || std::fabs(Real(s, var::speed) - 16) > 0.01 || mode == 0) made.push_back(s);
                }
                if (made.empty()) continue;
                frames.push_back(n);
                // The 45 shots of mode 2 stand 8 degrees apart, 45 * 8 = 360, a full circle made
                // in one frame.
                ASSERT_EQ(made.size(), mode == 2 ? 45u : 1u) << "frame " << n;
                if (mode == 2) {
                    // The whole circle asks for one sound, not one for each shot.
                    EXPECT_EQ(SoundsOf(nebula::obj_boss_6_cannon).size(), sounds + 1);
                    for (size_t i = 0; i < made.size(); ++i)
                        EXPECT_NEAR(AngleGap(Real(made[i], var::direction), 8.0 * static_cast<double>(i)), 0, 1.5);
                }
            }
            // The casts drop the decimals that to_string writes for a double, so side -1 in mode 2
            // asks for the row cannon.fire.-1.2.
            const std::vector<double> expected =
                Model("cannon.fire." + std::to_string(static_cast<int>(side)) + "." + std::to_string(static_cast<int>(mode)));
            EXPECT_EQ(frames, expected);
            (void)c;
        }
    }
}

TEST_F(Boss6, ACannonWithNoBossEasesToTheCentreFiresNothingAndStillDiesToHits) {
    ASSERT_NE(bosstest::Ship(200, 700), nullptr);
    CInstance* c = Cannon(100, 100, -1);
    // 200 steps are enough for the easing from (100, 100) to end within a thousandth of the centre
    // at (512, 384).
    ASSERT_EQ(Frames(200), 200);
    EXPECT_NEAR(Real(c, var::x), 512, 1e-3);
    EXPECT_NEAR(Real(c, var::y), 384, 1e-3);
    // The ship is there, so it is the missing boss that holds the counter at its starting 0.
    EXPECT_EQ(Real(c, var::shoot_time), 0);
    EXPECT_TRUE(Game::Instances(nebula::obj_enemyweapon_1).empty());
    const double killed = nebula::GetGlobal(var::enemies_killed).Real();
    const double id = nebula::InstanceCreate(nullptr, nullptr, 512, 384, nebula::obj_bullet);
    // Large enough that one hit kills whatever the cannon's hit points and defence are.
    nebula::With(nullptr, nullptr, id, [](CInstance* self, CInstance*) { Set(self, var::atk, 1e6); });
    ASSERT_EQ(Frames(2), 2);
    EXPECT_TRUE(Game::Instances(nebula::obj_boss_6_cannon).empty());
    EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), killed + 1);
}

// ---------------------------------------------------------------------------------------------- the halves

TEST_F(Boss6, TheBossSplitsIntoTwoHalvesAtFixedPlacesWhereverItDies) {
    // Two pairs in one row: x and y of the first half, then x and y of the second.
    const std::vector<double> places = Model("half.places");
    ASSERT_EQ(places.size(), 4u);
    for (const double where : {100.0, 900.0}) {
        SCOPED_TRACE("boss at x " + std::to_string(where));
        Empty();
        CInstance* b = Put(false)[0];
        ASSERT_EQ(Frames(1), 1);
        b->alarm[1] = -1;
        Set(b, var::x, where);
        // The boss dies at (100, 50) and then at (900, 450), so halves placed relative to it would
        // land elsewhere in at least one of the passes.
        Set(b, var::y, where / 2);
        Set(b, var::mode, 3);
        const double bosses = nebula::GetGlobal(var::bosses_killed).Real();
        Kill(b);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_TRUE(Game::Instances(nebula::obj_boss_6).empty());
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), bosses + 1);
        const std::vector<CInstance*> halves = Game::Instances(nebula::obj_boss_6_half);
        ASSERT_EQ(halves.size(), 2u);
        // Checked in the frame of the boss's death, before the halves have taken a step that could
        // move them. Their set-up values are read one frame later.
        EXPECT_EQ(Real(halves[0], var::x), places[0]);
        EXPECT_EQ(Real(halves[0], var::y), places[1]);
        EXPECT_EQ(Real(halves[0], var::number), 1);
        EXPECT_EQ(Real(halves[1], var::x), places[2]);
        EXPECT_EQ(Real(halves[1], var::y), places[3]);
        EXPECT_EQ(Real(halves[1], var::number), -1);
        ASSERT_EQ(Frames(1), 1);
        for (CInstance* h : halves) {
            EXPECT_EQ(Real(h, var::hp), M("half.setup", 0));
            EXPECT_EQ(Real(h, var::tothp), M("half.setup", 0));
            EXPECT_EQ(Real(h, var::atk), M("half.setup", 1));
            EXPECT_EQ(Real(h, var::def), M("half.setup", 2));
            EXPECT_EQ(Real(h, var::scale), 5);
        }
        EXPECT_EQ(Real(halves[0], var::image_xscale), 5);
        // The horizontal scale is number * 5, so the half numbered -1 is the mirror image of the
        // other.
        EXPECT_EQ(Real(halves[1], var::image_xscale), -5);
    }
}

TEST_F(Boss6, EachHalfBurstsAtItsDeathAndTheOtherCirclesAtUpTo10FromItsNextStep) {
    CInstance* b = Put(false)[0];
    ASSERT_NE(bosstest::Ship(100, 740), nullptr);
    ASSERT_EQ(Frames(1), 1);
    b->alarm[1] = -1;
    Kill(b);
    // The boss dies in the first frame and the halves are set up in the second.
    ASSERT_EQ(Frames(2), 2);
    std::vector<CInstance*> halves = Game::Instances(nebula::obj_boss_6_half);
    ASSERT_EQ(halves.size(), 2u);
    // Together: pulled to the centre with no cap, flickering through thirteen hues.
    const std::set<double> palette = {8, 16, 64, 80, 96, 136, 144, 160, 176, 192, 208, 224, 240};
    std::set<double> hues;
    for (int n = 0; n < 120; ++n) {
        ASSERT_EQ(Frames(1), 1);
        for (CInstance* h : halves) {
            // A hue of 0 is left out of the collection, so it is not held against the list of
            // thirteen.
            if (Real(h, var::hue) != 0) hues.insert(Real(h, var::hue));
        }
    }
    for (const double h : hues) EXPECT_TRUE(palette.count(h)) << h;
    // 120 frames of two halves give up to 240 readings. More than eight different hues show that
    // the flicker really runs through the list and does not stay on a few.
    EXPECT_GT(hues.size(), 8u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "the first death" : "the second death");
        CInstance* dying = halves[static_cast<size_t>(k)];
        // Noted just before the death, so that what the halves fired in the 120 or 200 frames
        // before is not counted in the burst.
        const std::set<double> shots = Ids(nebula::obj_enemyweapon_1), bombs = Ids(nebula::obj_boss_6_bomb);
        g_Sounds.clear();
        const double killed = nebula::GetGlobal(var::enemies_killed).Real();
        Kill(dying);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), killed + 1);
        const std::vector<double> sounds = SoundsOf(nebula::obj_boss_6_half);
        ASSERT_GE(sounds.size(), 3u);
        // Only the last three are compared, because the half may have asked for other sounds
        // earlier in the same frame.
        EXPECT_EQ(std::vector<double>(sounds.end() - 3, sounds.end()), (std::vector<double>{1, 2, 7}));
        const std::vector<CInstance*> burst = Since(nebula::obj_enemyweapon_1, shots);
        const std::vector<double> directions = Model("half.burst");
        // An exact count: a ring fired by the surviving half in the same frame would push it over
        // 120.
        ASSERT_EQ(burst.size(), 120u) << "and no ring of the survivor in the same step";
        for (size_t i = 0; i < burst.size(); ++i) {
            EXPECT_NEAR(AngleGap(Real(burst[i], var::direction), directions[i]), 0, 1.5) << i;
        }
        EXPECT_EQ(Since(nebula::obj_boss_6_bomb, bombs).size(), 1u);
        // After the second death no half is left to follow.
        if (k == 1) break;
        // The survivor circles at up to 10 from its next step.
        CInstance* other = halves[1];
        double fastest = 0;
        for (int n = 0; n < 200; ++n) {
            ASSERT_EQ(Frames(1), 1);
            EXPECT_LE(Real(other, var::speed), 10 + 1e-5);
            fastest = std::max(fastest, Real(other, var::speed));
            // Written back after each frame, so that lost hit points do not build up over the 200
            // steps and end the survivor before its speed has been measured.
            Set(other, var::hp, 3750);
        }
        // The check inside the loop gives only the upper limit. This one shows that the half
        // really gets to 10.
        EXPECT_NEAR(fastest, 10, 1e-5);
    }
    EXPECT_TRUE(Game::Instances(nebula::obj_boss_6_half).empty());
}

// ------------------------------------------------------------------------------------------------ the bomb

TEST_F(Boss6, TheBombSwellsShrinksAndExplodesInItsTwentyFirstStepNeverFasterThan12) {
    ASSERT_NE(bosstest::Ship(100, 740), nullptr);
    // Starts at 28, well above the limit of 12, so the very first step has to cut the speed down
    // for the loop below to pass.
    CInstance* bomb = Bomb(512, 384, 90, 28);
    // Kept apart because the pointer must not be used once the bomb is gone; looking up the id
    // then gives null.
    const double id = bomb->id;
    const std::vector<double> scales = Model("bomb.scale");
    ASSERT_EQ(scales.size(), 21u);
    EXPECT_EQ(M("bomb.explodes"), 21);
    // The attack is checked as a range, from 20 to 30, and not as one value.
    EXPECT_GE(Real(bomb, var::atk), 20);
    EXPECT_LE(Real(bomb, var::atk), 30);
    EXPECT_EQ(Real(bomb, var::scale), 3);
    // Twenty steps in which the bomb must still be there; the 21st is run separately below, once
    // the shots before it have been noted.
    for (size_t n = 0; n < 20; ++n) {
        ASSERT_EQ(Frames(1), 1);
        ASSERT_NE(nebula::FindInstance(id), nullptr) << "step " << n + 1;
        EXPECT_NEAR(Real(bomb, var::image_xscale), scales[n], 1e-6) << "step " << n + 1;
        EXPECT_NEAR(Real(bomb, var::image_yscale), scales[n], 1e-6);
        EXPECT_LE(Real(bomb, var::speed), 12 + 1e-5);
        EXPECT_EQ(Real(bomb, var::image_angle), Real(bomb, var::direction));
    }
    // Fixed points of the model's own curve: 1.45 after step 1, the peak of 3.25 after steps 9 and
    // 10, then down to 0.5 after step 20. They would catch a model and a game that had changed
    // together.
    EXPECT_NEAR(scales[0], 1.45, 1e-6);
    EXPECT_NEAR(scales[8], 3.25, 1e-6);
    EXPECT_NEAR(scales[9], 3.25, 1e-6);
    EXPECT_NEAR(scales[19], 0.5, 1e-6);
    const std::set<double> shots = Ids(nebula::obj_enemyweapon_1);
    // Read before the last step, since the fan is measured from this heading and the bomb does not
    // outlive that step.
    const double direction = Real(bomb, var::direction);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(nebula::FindInstance(id), nullptr);
    const std::vector<CInstance*> fan = Since(nebula::obj_enemyweapon_1, shots);
    ASSERT_EQ(fan.size(), 5u);
    const std::vector<double> offsets = Model("bomb.fan");
    // Each heading is the bomb's last one (it does not turn in the step it explodes before its angle is set
    // again) plus the fan's offset, less what one step of the shot's own gravity turned it.
    for (size_t i = 0; i < fan.size(); ++i) {
        EXPECT_NEAR(AngleGap(Real(fan[i], var::direction), direction + offsets[i]), 0, 2) << i;
        EXPECT_NEAR(Real(fan[i], var::speed), 16, 0.2);
    }
}

TEST_F(Boss6, TheBombsExplosionsAreOnePerBombWithTheirPieces) {
    struct Case {
        const char* name;
        int pieces;
    };
    // A bomb with no ship: 48 pieces in step 1; a touch: 32; the ship lost in the step the bomb shrinks away:
    // one explosion of 48, not a second of 32.
    for (const Case& c : {Case{"no ship", 48}, Case{"touch", 32}, Case{"doubled", 48}}) {
        SCOPED_TRACE(c.name);
        Empty();
        const std::string name = c.name;
        CInstance* ship = nullptr;
        CInstance* bomb = nullptr;
        double atk = 0;
        if (name == "no ship") {
            bomb = Bomb(512, 300, 270, 9);
        } else if (name == "touch") {
            ship = bosstest::Ship(512, 600);
            // With no defence the damage equals the bomb's attack, and 1000 hit points let the
            // ship outlive it, so the loss can be read exactly.
            Set(ship, var::def, 0);
            Set(ship, var::hp, 1000);
            bomb = Bomb(512, 600, 90, 0);
            // Read now because the bomb will be gone when the damage is checked. An attack of 25
            // would leave the ship at 975.
            atk = Real(bomb, var::atk);
        } else {
            ship = bosstest::Ship(100, 740);
            bomb = Bomb(512, 384, 90, 9);
            // The bomb explodes in its 21st step, so after 20 it is in the last frame before.
            // Taking the ship away now gives it both reasons to explode in the same step.
            ASSERT_EQ(Frames(20), 20);
            ASSERT_NE(nebula::FindInstance(bomb->id), nullptr);
            nebula::Call(nullptr, nullptr, fn::instance_deactivate_object, {nebula::obj_player});
        }
        const double id = bomb->id;
        const std::set<double> before1 = Ids(nebula::obj_particle), before2 = Ids(nebula::obj_particle_gray),
                               shots = Ids(nebula::obj_enemyweapon_1),
                               shakes = Ids(nebula::obj_screenshake_instance);
        // Cleared after the case has been prepared, so the counts below belong to the single frame
        // that follows.
        g_Sounds.clear();
        g_Bursts = 0;
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(nebula::FindInstance(id), nullptr);
        const size_t pieces =
            Since(nebula::obj_particle, before1).size() + Since(nebula::obj_particle_gray, before2).size();
        // One smoke puff may come before the explosion.
        EXPECT_GE(pieces, static_cast<size_t>(c.pieces));
        EXPECT_LE(pieces, static_cast<size_t>(c.pieces) + 1);
        // One sound in the whole list means one explosion, even in the case with two reasons for
        // it. The burst, the screen shake and the five shots are counted to the same end.
        EXPECT_EQ(SoundsOf(nebula::obj_boss_6_bomb), (std::vector<double>{1}));
        EXPECT_EQ(g_Bursts, 1);
        EXPECT_EQ(Since(nebula::obj_screenshake_instance, shakes).size(), 1u);
        EXPECT_EQ(Since(nebula::obj_enemyweapon_1, shots).size(), 5u);
        if (name == "touch") {
            EXPECT_NEAR(Real(ship, var::hp), 1000 - atk, 1e-9) << "the damage from atk";
        }
    }
}

}  // namespace
