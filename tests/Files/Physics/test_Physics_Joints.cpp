// Joints made through the joint built-ins on the program's start-up: the
// registry's ids and lifetimes, every selector on every kind, the joints
// the library would refuse, gear joints over deleted joints, and the motion
// of five joints against the reference program's raw Box2D, bit for bit.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Run/Run_Command.h"
#include "PhysicsWorldFixture.h"

namespace {

using namespace physicstest;
using physicsscene::BodyBits;
using physicsscene::Placed;

// Indices into the kinds Rig adds, so obj_anchor has to be pushed before obj_bob.
constexpr int32_t kAnchor = 0, kBob = 1;

// Static anchors and dynamic bobs (16 x 16 boxes without collision events,
// so nothing collides), placed in the order given.
physicsscene::Scene Rig(std::vector<Placed> bodies) {
    // Bodies name their kind by its position in this list, and density 0 is what makes obj_anchor
    // static. obj_bob keeps the default density.
    physicsscene::Scene s;
    s.kinds.push_back({.name = "obj_anchor", .density = 0.0f});
    s.kinds.push_back({.name = "obj_bob"});
    s.bodies = std::move(bodies);
    return s;
}

// Turns an index in the order of placement into the instance id the built-ins expect. The ids run
// on from kFirstId, so placed body 3 has id kFirstId + 3.
int32_t IdOf(int32_t placed) { return physicsscene::kFirstId + placed; }

// Debug mode's report of every refused library call, captured.
std::vector<std::wstring> g_Refused;
// A condition that holds is ignored, so the size of g_Refused is the number of failed checks since
// it was last cleared.
void RecordRefusal(bool condition, const wchar_t* text) {
    if (!condition) g_Refused.emplace_back(text);
}

// Joints are made, read and set here through the built-ins by joint id. A test reaches past them
// to PhysicsJoint_Find or the Box2D joint where it has to see the entry or the library's own
// state. The static helpers take placed indices and need StartRig to have succeeded.
class Joints : public PhysicsWorldTest {
  protected:
    // g_Refused is a global that outlives each test, so it is emptied before the next one counts
    // in it.
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        g_Refused.clear();
    }
    // The hook comes out before the base class takes the world down, so nothing is recorded during
    // the teardown and the next test starts without it.
    void TearDown() override {
        Physics_SetAssertHook(nullptr);
        PhysicsWorldTest::TearDown();
    }
    // Bodies 0-1 anchor and bob 100 px apart, 2-3 the same, 4 a second bob.
    bool StartRig() {
        // Kinds and positions as placed: 0 and 2 are static, and 1, 3 and 4 hang or swing. Each
        // test picks its pairs from these five.
        if (!Start(
                Rig({{kAnchor, 100, 100}, {kBob, 200, 100}, {kAnchor, 300, 100}, {kBob, 300, 200}, {kBob, 400, 100}})))
            return false;
        // Installed after the start, so g_Refused holds what the test's own calls cause. A test
        // that expects refusals must go through here first.
        Physics_SetAssertHook(RecordRefusal);
        return true;
    }
    // Anchors the joint at the two instances' present positions, so its length is their distance
    // at the time of the call: 100 px for bodies 0 and 1 before any frame has run. No frequency is
    // given, which leaves the joint rigid.
    static double Distance(int32_t a, int32_t b) {
        return CallBuiltin("physics_joint_distance_create", {double(IdOf(a)), double(IdOf(b)), Placed(a)->x,
                                                             Placed(a)->y, Placed(b)->x, Placed(b)->y, 0});
    }
    // Hinges b to a at a's position with limits of -45 to 45 degrees switched on, a maximum motor
    // torque of 7 and a motor speed of 1.5, but the motor itself off. Tests below rely on these
    // numbers as the values before a change.
    static double Revolute(int32_t a, int32_t b) {
        return CallBuiltin("physics_joint_revolute_create",
                           {double(IdOf(a)), double(IdOf(b)), Placed(a)->x, Placed(a)->y, -45, 45, 1, 7, 1.5, 0, 0});
    }
    // A joint id that does not exist reads as 0 and is reported, so a test that expects 0 from a
    // live joint also checks that no such report came.
    static double Value(double joint, int32_t selector) {
        return CallBuiltin("physics_joint_get_value", {joint, double(selector)});
    }
    static void Set(double joint, int32_t selector, double value) {
        CallBuiltin("physics_joint_set_value", {joint, double(selector), value});
    }
};

// Deleting joint 1 leaves only joint 2, yet the next joint gets 3. A stale id kept by a script
// therefore finds nothing instead of another joint. The registry and the world both count two
// joints at the end.
TEST_F(Joints, IdsCountFromOneAndAreNotHandedOutAgain) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    EXPECT_EQ(Distance(0, 1), 1);
    EXPECT_EQ(Distance(2, 3), 2);
    CallBuiltin("physics_joint_delete", {1});
    EXPECT_EQ(PhysicsJoint_Find(1), nullptr);
    EXPECT_EQ(Distance(0, 1), 3);
    EXPECT_EQ(PhysicsJoint_Count(), 2);
    EXPECT_EQ(World()->world->GetJointCount(), 2);
}

TEST_F(Joints, LengthOneReadsPixelsAndIsSetInMetres) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    ASSERT_FLOAT_EQ(World()->pixelToMetres, 0.1f);
    const double id = Distance(0, 1);
    // The anchors are 100 px apart, which is 10 m at 0.1 m per pixel, and the read divides by the
    // scale again.
    EXPECT_FLOAT_EQ(float(Value(id, PHYSICS_JOINT_LENGTH_1)), 100.0f);
    // The setter takes the number as metres without scaling it, so 5 reads back as 5 / 0.1 = 50
    // px. Code that writes back a value it has read would lengthen the joint tenfold at this
    // scale.
    Set(id, PHYSICS_JOINT_LENGTH_1, 5);
    EXPECT_FLOAT_EQ(float(Value(id, PHYSICS_JOINT_LENGTH_1)), 50.0f);
    // The rigid rod now holds the hanging bob 50 px from the anchor.
    Frames(60);
    // The bob started 100 px away, so it has to be pulled in by half to pass. The half pixel
    // allowed is 0.05 m of solver error.
    const float dx = Placed(1)->x - Placed(0)->x, dy = Placed(1)->y - Placed(0)->y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 50.0, 0.5);
}

TEST_F(Joints, GearJointsNeedTwoRevoluteOrPrismaticJoints) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    // These take ids 1, 2 and 3. The gear refused next uses up no id, which is why the following
    // one is 4.
    const double r1 = Revolute(0, 1), r2 = Revolute(2, 3), d = Distance(0, 4);
    EXPECT_EQ(CallBuiltin("physics_joint_gear_create", {double(IdOf(1)), double(IdOf(3)), r1, d, 1}), -1);
    const double gear = CallBuiltin("physics_joint_gear_create", {double(IdOf(1)), double(IdOf(3)), r1, r2, 2});
    EXPECT_EQ(gear, 4);
    const CPhysicsJoint* entry = PhysicsJoint_Find(4);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, PHYSICS_JOINT_GEAR);
    // Gears over a revolute joint whose second body is static: refused.
    const double backwards =
        CallBuiltin("physics_joint_revolute_create", {double(IdOf(1)), double(IdOf(2)), 300, 100, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_GT(backwards, 0);
    EXPECT_EQ(CallBuiltin("physics_joint_gear_create", {double(IdOf(1)), double(IdOf(3)), backwards, r2, 1}), -1);
    // Two gears were refused but one failed check was recorded, so one of them was turned down
    // without reaching the hook.
    EXPECT_EQ(g_Refused.size(), 1u);
}

TEST_F(Joints, MotorsOnlyWhereTheKindHasOne) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    const double d = Distance(0, 1);
    // A distance joint has no motor: its speed reads 0 and setting it changes nothing, without a
    // report.
    EXPECT_EQ(Value(d, PHYSICS_JOINT_MOTOR_SPEED), 0);
    Set(d, PHYSICS_JOINT_MOTOR_SPEED, 3);
    EXPECT_EQ(Value(d, PHYSICS_JOINT_MOTOR_SPEED), 0);
    const double weld =
        CallBuiltin("physics_joint_weld_create", {double(IdOf(2)), double(IdOf(3)), 300, 150, 90, 0, 0, 0});
    ASSERT_GT(weld, 0);
    // The reference angle is given in degrees and read in radians with the sign turned: 90 comes
    // back as -pi/2.
    EXPECT_FLOAT_EQ(float(Value(weld, PHYSICS_JOINT_ANGLE)), -b2_pi / 2);
    CallBuiltin("physics_joint_enable_motor", {weld, 1});
    Set(weld, PHYSICS_JOINT_MOTOR_SPEED, 3);
    EXPECT_EQ(Value(weld, PHYSICS_JOINT_MOTOR_SPEED), 0);
    const double r = Revolute(0, 4);
    // The cast relies on the joint being a revolute one, which Revolute guarantees. The motor
    // state is read from the library because it starts off although a speed and torque were given.
    auto* revolute = static_cast<b2RevoluteJoint*>(PhysicsJoint_Find(int32_t(r))->joint);
    EXPECT_FALSE(revolute->IsMotorEnabled());
    // Flags are numbers: 0.6 counts as true here, while 0.4 counts as false for the limit flag in
    // SettersChangeOnlyTheirKinds.
    CallBuiltin("physics_joint_enable_motor", {r, 0.6});
    EXPECT_TRUE(revolute->IsMotorEnabled());
    // Asking a joint for something its kind lacks stays silent. The report is kept for ids without
    // a joint, such as 99.
    EXPECT_FALSE(Reported("A joint does not exist"));
    CallBuiltin("physics_joint_enable_motor", {99, 1});
    EXPECT_TRUE(Reported("A joint does not exist"));
}

TEST_F(Joints, DestroyingAnInstanceDeletesTheJointsOnItsBody) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    // The first two joints touch body 1 and must go with it. The third joins bodies 2 and 3 and
    // must stay.
    const double a = Distance(0, 1), b = Revolute(1, 4), c = Distance(2, 3);
    Command_DestroyInstance(Placed(1));
    Frames(1);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(a)), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(b)), nullptr);
    EXPECT_NE(PhysicsJoint_Find(int32_t(c)), nullptr);
    // Cleared so that the count below belongs to this single read of a deleted joint.
    g_Reports.clear();
    EXPECT_EQ(Value(a, PHYSICS_JOINT_ANCHOR_1_X), 0);
    EXPECT_EQ(ReportCount("A joint does not exist"), 1);
    EXPECT_EQ(World()->world->GetJointCount(), 1);
}

TEST_F(Joints, DeletingAJointUnderAGearDeletesTheGearFirst) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    const double r1 = Revolute(0, 1), r2 = Revolute(2, 3);
    const double gear = CallBuiltin("physics_joint_gear_create", {double(IdOf(1)), double(IdOf(3)), r1, r2, 1});
    ASSERT_GT(gear, 0);
    // A gear holds pointers to the two joints it couples, so it must be destroyed before either of
    // them. Three joints become one: r1 and the gear go, r2 stays.
    CallBuiltin("physics_joint_delete", {r1});
    EXPECT_EQ(PhysicsJoint_Find(int32_t(gear)), nullptr);
    EXPECT_EQ(World()->world->GetJointCount(), 1);
    // Steps the world after the deletion, where a gear left behind would use the destroyed joint.
    Frames(10);
    // The same through a body: its revolute joint takes the gear with it,
    // and the other revolute joint stays.
    const double r3 = Revolute(0, 1);
    const double gear2 = CallBuiltin("physics_joint_gear_create", {double(IdOf(1)), double(IdOf(3)), r3, r2, 1});
    ASSERT_GT(gear2, 0);
    Command_DestroyInstance(Placed(1));
    Frames(10);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(gear2)), nullptr);
    EXPECT_NE(PhysicsJoint_Find(int32_t(r2)), nullptr);
    EXPECT_EQ(World()->world->GetJointCount(), 1);
}

// Every kind, every selector: the kinds that have a value give it, every
// other selector reads 0.
TEST_F(Joints, EverySelectorOnEveryKind) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    const double a = IdOf(0), b = IdOf(1);
    struct KindCase {
        const char* create;
        std::vector<double> args;
        // Selectors with a value (beyond 0-6, which every kind has) and the
        // value each reads right after creation; NaN: any finite value.
        std::vector<std::pair<int32_t, double>> values;
    };
    // NaN marks a value that is not fixed by the arguments. It never equals itself, so it has to
    // be recognised with isnan.
    const double any = std::nan("");
    // Lengths are expected in pixels: the pulley's ground anchors sit 50 px above both bodies, so
    // selectors 15 and 16 read 50. Friction takes force then torque, 4 and 8, which appear as
    // selectors 24 and 23. The prismatic row is made with limits but lists no 19 to 21, so these
    // must read 0 for that kind.
    const KindCase cases[] = {
        {"physics_joint_revolute_create",
         {a, b, 100, 100, -30, 60, 1, 7, 1.5, 1, 0},
         {{7, 1.5}, {8, 0}, {9, any}, {10, 7}, {19, -30}, {20, 60}, {21, 1}}},
        {"physics_joint_prismatic_create",
         {a, b, 200, 100, 1, 0, -20, 40, 1, 9, 2.5, 1, 0},
         {{7, 2.5}, {11, 0}, {12, 0}, {13, any}, {14, 9}}},
        {"physics_joint_distance_create", {a, b, 100, 100, 200, 100, 0}, {{15, 100}, {17, 0}, {18, 0}}},
        {"physics_joint_pulley_create", {a, b, 100, 50, 200, 50, 0, 0, 0, 0, 1, 0}, {{15, 50}, {16, 50}}},
        {"physics_joint_wheel_create",
         {a, b, 200, 100, 0, 1, 1, 6, 4, 2, 0.5, 0},
         {{7, 4}, {9, any}, {10, 6}, {11, 0}, {12, 0}, {17, 0.5}, {18, 2}}},
        {"physics_joint_weld_create", {a, b, 150, 100, 30, 3, 0.25, 0}, {{8, -30 * M_PI / 180}, {17, 0.25}, {18, 3}}},
        {"physics_joint_friction_create", {a, b, 150, 100, 4, 8, 0}, {{23, 8}, {24, 4}}},
        {"physics_joint_rope_create", {a, b, 100, 100, 200, 100, 140, 0}, {{22, 140}}},
    };
    // Each joint is read before any frame runs, so the values are those of creation, and it is
    // deleted before the next is made on the same two bodies.
    for (const KindCase& k : cases) {
        const double id = CallBuiltin(k.create, k.args);
        ASSERT_GT(id, 0) << k.create << " " << miniworld::g_Log;
        // In every row the third argument is the x of the first anchor, which selector 0 gives
        // back in pixels.
        EXPECT_FLOAT_EQ(float(Value(id, 0)), float(k.args[2])) << k.create;
        // Goes two past 24, the highest selector in the table, so unknown selectors are shown to
        // read 0 as well.
        for (int32_t s = 0; s <= 26; ++s) {
            const double v = Value(id, s);
            if (s <= 6) {
                EXPECT_TRUE(std::isfinite(v)) << k.create << " selector " << s;
                continue;
            }
            double want = 0;
            bool anyValue = false;
            // A selector the row does not list leaves want at 0, so it is checked to read 0. For a
            // listed NaN, want is NaN too, and anyValue keeps it out of the comparison.
            for (const auto& [selector, value] : k.values) {
                if (selector != s) continue;
                anyValue = std::isnan(value);
                want = value;
            }
            if (anyValue) {
                EXPECT_TRUE(std::isfinite(v)) << k.create << " selector " << s;
            } else {
                // Values pass through floats and through conversions between degrees, radians,
                // pixels and metres, so they are compared within a small tolerance.
                EXPECT_NEAR(v, want, 1e-4) << k.create << " selector " << s;
            }
        }
        CallBuiltin("physics_joint_delete", {id});
    }
    // The gear has only the values every kind has.
    const double r1 = Revolute(0, 1), r2 = Revolute(2, 3);
    const double gear = CallBuiltin("physics_joint_gear_create", {b, double(IdOf(3)), r1, r2, 1});
    ASSERT_GT(gear, 0);
    for (int32_t s = 7; s <= 24; ++s) EXPECT_EQ(Value(gear, s), 0) << "gear selector " << s;
    EXPECT_FALSE(Reported("A joint does not exist"));
}

TEST_F(Joints, SettersChangeOnlyTheirKinds) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    const double r = Revolute(0, 1);
    Set(r, PHYSICS_JOINT_MOTOR_SPEED, -2);
    Set(r, PHYSICS_JOINT_MAX_MOTOR_TORQUE, 11);
    // Each step keeps the lower limit below the upper one: -10 to 45 first, then -10 to 20. A
    // limit that crossed the other would be refused.
    Set(r, PHYSICS_JOINT_LOWER_LIMIT, -10);
    Set(r, PHYSICS_JOINT_UPPER_LIMIT, 20);
    Set(r, PHYSICS_JOINT_LIMIT_ENABLED, 0.4);
    // A revolute joint has no frequency, so this is ignored and reads 0 below.
    Set(r, PHYSICS_JOINT_FREQUENCY, 5);
    EXPECT_EQ(Value(r, PHYSICS_JOINT_MOTOR_SPEED), -2);
    EXPECT_EQ(Value(r, PHYSICS_JOINT_MAX_MOTOR_TORQUE), 11);
    EXPECT_NEAR(Value(r, PHYSICS_JOINT_LOWER_LIMIT), -10, 1e-4);
    EXPECT_NEAR(Value(r, PHYSICS_JOINT_UPPER_LIMIT), 20, 1e-4);
    EXPECT_EQ(Value(r, PHYSICS_JOINT_LIMIT_ENABLED), 0);
    EXPECT_EQ(Value(r, PHYSICS_JOINT_FREQUENCY), 0);

    // A spring distance joint rests at its length between 0 and FLT_MAX; a
    // rigid one holds all three lengths together.
    const double d = Distance(2, 3);
    auto* distance = static_cast<b2DistanceJoint*>(PhysicsJoint_Find(int32_t(d))->joint);
    Set(d, PHYSICS_JOINT_FREQUENCY, 2);
    Set(d, PHYSICS_JOINT_DAMPING_RATIO, 0.5);
    // The library clamps a minimum length to its linear slop, so a spring's lower bound is that
    // small value and not exactly 0.
    EXPECT_EQ(distance->GetMinLength(), b2_linearSlop);
    EXPECT_EQ(distance->GetMaxLength(), FLT_MAX);
    float stiffness = 0, damping = 0;
    // The library stores stiffness and damping, which depend on the bodies' masses, where the
    // built-in takes a frequency and a ratio. The same library function with the same inputs gives
    // the expected values, so they can be compared exactly.
    b2LinearStiffness(stiffness, damping, 2, 0.5f, distance->GetBodyA(), distance->GetBodyB());
    EXPECT_EQ(distance->GetStiffness(), stiffness);
    EXPECT_EQ(distance->GetDamping(), damping);
    Set(d, PHYSICS_JOINT_LENGTH_1, 7);
    EXPECT_EQ(distance->GetLength(), 7.0f);
    EXPECT_EQ(distance->GetMaxLength(), FLT_MAX);
    // Frequency 0 turns the spring back into a rigid rod, so the length set next pins the minimum
    // and maximum to 3 m as well, and no stiffness is left.
    Set(d, PHYSICS_JOINT_FREQUENCY, 0);
    Set(d, PHYSICS_JOINT_LENGTH_1, 3);
    EXPECT_EQ(distance->GetLength(), 3.0f);
    EXPECT_EQ(distance->GetMinLength(), 3.0f);
    EXPECT_EQ(distance->GetMaxLength(), 3.0f);
    EXPECT_EQ(distance->GetStiffness(), 0.0f);

    // A rope's maximum length is set in metres.
    const double rope =
        CallBuiltin("physics_joint_rope_create", {double(IdOf(2)), double(IdOf(4)), 300, 100, 400, 100, 150, 0});
    // Set in metres and read in pixels, as with length one: 20 / 0.1 = 200.
    Set(rope, PHYSICS_JOINT_MAX_LENGTH, 20);
    EXPECT_NEAR(Value(rope, PHYSICS_JOINT_MAX_LENGTH), 200, 1e-3);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(rope))->kind, PHYSICS_JOINT_ROPE);
    // The library's joint for a rope is a distance joint, so the joint's own type cannot tell the
    // two apart. The entry's kind is what does.
    EXPECT_EQ(PhysicsJoint_Find(int32_t(rope))->joint->GetType(), e_distanceJoint);
    EXPECT_TRUE(g_Refused.empty());
}

// What the library would abort on is refused through the assertion hook: a
// create answers -1 and makes nothing, a setter leaves the value.
TEST_F(Joints, TheLibrarysRefusalsLeaveEverythingAsItWas) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    const double a = IdOf(0), b = IdOf(1), c = IdOf(3);
    struct Refusal {
        const char* create;
        std::vector<double> args;
    };
    // In order: one body joined to itself, a pulley ratio no larger than the float epsilon, a
    // negative ratio, a lower limit above the upper one, and three numbers beyond the range of a
    // float, about 3.4e38, as an anchor, a frequency and a motor speed.
    const Refusal creates[] = {
        {"physics_joint_distance_create", {b, b, 100, 100, 200, 100, 0}},
        {"physics_joint_pulley_create", {a, b, 100, 50, 200, 50, 0, 0, 0, 0, FLT_EPSILON, 0}},
        {"physics_joint_pulley_create", {a, b, 100, 50, 200, 50, 0, 0, 0, 0, -1, 0}},
        {"physics_joint_prismatic_create", {a, b, 200, 100, 1, 0, 40, -20, 1, 9, 2.5, 1, 0}},
        {"physics_joint_revolute_create", {a, b, 1e300, 100, 0, 0, 0, 0, 0, 0, 0}},
        {"physics_joint_weld_create", {a, c, 150, 100, 30, 1e39, 0.25, 0}},
        {"physics_joint_wheel_create", {a, b, 200, 100, 0, 1, 1, 6, -1e40, 2, 0.5, 0}},
    };
    for (const Refusal& r : creates) {
        g_Refused.clear();
        EXPECT_EQ(CallBuiltin(r.create, r.args), -1) << r.create;
        // Exactly one failed check for each create: a refused create does not run on into further
        // checks.
        EXPECT_EQ(g_Refused.size(), 1u) << r.create;
    }
    EXPECT_EQ(World()->world->GetJointCount(), 0);
    EXPECT_EQ(PhysicsJoint_Count(), 0);

    const double revolute = Revolute(0, 1);
    const double friction = CallBuiltin("physics_joint_friction_create", {double(IdOf(2)), c, 300, 150, 4, 8, 0});
    struct Setter {
        double joint;
        int32_t selector;
        double value;
        double before;
    };
    // The last column is the value from creation, which must survive. 50 would lie above the upper
    // limit of 45, and -50 below the lower limit of -45. Since no row takes effect, the order of
    // the rows does not matter.
    const Setter setters[] = {
        {revolute, PHYSICS_JOINT_LOWER_LIMIT, 50, -45},    {revolute, PHYSICS_JOINT_UPPER_LIMIT, -50, 45},
        {friction, PHYSICS_JOINT_MAX_TORQUE, -1, 8},       {friction, PHYSICS_JOINT_MAX_FORCE, -0.5, 4},
        {revolute, PHYSICS_JOINT_MOTOR_SPEED, 1e300, 1.5},
    };
    for (const Setter& s : setters) {
        g_Refused.clear();
        Set(s.joint, s.selector, s.value);
        EXPECT_NEAR(Value(s.joint, s.selector), s.before, 1e-4) << "selector " << s.selector;
        EXPECT_EQ(g_Refused.size(), 1u) << "selector " << s.selector;
    }
    // The world must still step with both joints after the refused changes.
    Frames(5);
}

// A joint belongs to the world that made it: deleting it by id destroys it
// there, and that world's destruction takes its entries with it, current or
// not.
TEST_F(Joints, AJointGoesWithItsOwnWorld) {
    ASSERT_TRUE(StartRig()) << miniworld::g_Log;
    // Its scale of 0.05 differs from the room's 0.1, so a length converted with the wrong world's
    // scale shows up.
    auto* other = new CPhysicsWorld(0.05f, 60);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* ba = other->world->CreateBody(&def);
    def.position.Set(1, 0);
    b2Body* bb = other->world->CreateBody(&def);
    CPhysicsObject a(other, ba, -1, 0, 0), b(other, bb, -1, 0, 0);
    // The anchors at 0 and 20 px are 0 and 1 m at this world's scale, which is where the two
    // bodies stand, so each joint is 1 m long.
    const int32_t kept = other->CreateDistanceJoint(&a, &b, 0, 0, 20, 0, false);
    const int32_t deleted = other->CreateDistanceJoint(&a, &b, 0, 0, 20, 0, false);
    ASSERT_GT(kept, 0);
    // Bodies of two worlds make no joint, nor joints of two worlds a gear.
    EXPECT_EQ(other->CreateDistanceJoint(&a, Placed(1)->physicsBody, 0, 0, 20, 0, false), -1);
    EXPECT_EQ(World()->CreateDistanceJoint(Placed(0)->physicsBody, &b, 0, 0, 20, 0, false), -1);
    const double here = Revolute(0, 1);
    const int32_t there = other->CreateRevoluteJoint(&a, &b, 0, 0, 0, 0, false, 0, 0, false, false);
    EXPECT_EQ(World()->CreateGearJoint(Placed(1)->physicsBody, Placed(3)->physicsBody, PhysicsJoint_Find(int32_t(here)),
                                       PhysicsJoint_Find(there), 1),
              -1);
    // Three creates answered -1 above, but two failed checks were recorded, so one was refused
    // without reaching the hook.
    EXPECT_EQ(g_Refused.size(), 2u);
    // Lengths read in the current room's world: 1 m at its scale of 0.1.
    EXPECT_NEAR(Value(deleted, PHYSICS_JOINT_LENGTH_1), 10, 1e-4);
    CallBuiltin("physics_joint_delete", {double(deleted)});
    // The other world had kept, deleted and there, and loses one of the three. The room's world
    // keeps its single revolute joint.
    EXPECT_EQ(other->world->GetJointCount(), 2);
    EXPECT_EQ(World()->world->GetJointCount(), 1);
    // The world goes first, as a room's does: the objects lose their bodies.
    a.body = b.body = nullptr;
    // Takes the entries of kept and there with it, and leaves the room's revolute joint as the one
    // still registered. The objects a and b outlive the world and are destroyed at the end of the
    // test.
    delete other;
    EXPECT_EQ(PhysicsJoint_Find(kept), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(there), nullptr);
    EXPECT_EQ(PhysicsJoint_Count(), 1);
}

// ------------------------------------------------------------ motion

struct MotionCase {
    const char* builtin;
    std::vector<double> args;                        // instance arguments as placed indices
    std::string reference;                           // the reference's joint line
    std::vector<std::pair<int32_t, double>> then{};  // set_value selectors after creation
};

TEST_F(Joints, FiveJointsMoveAsRawBox2DBitForBit) {
    // Five separate pairs, an anchor at each even index and its bob right after it. Each case uses
    // its own pair, so the five joints share no body.
    const physicsscene::Scene scene = Rig({{kAnchor, 100, 100},
                                           {kBob, 160, 100},
                                           {kAnchor, 300, 100},
                                           {kBob, 340, 140},
                                           {kAnchor, 450, 100},
                                           {kBob, 450, 160},
                                           {kAnchor, 100, 300},
                                           {kBob, 140, 300},
                                           {kAnchor, 300, 300},
                                           {kBob, 340, 300}});
    // The reference line repeats the built-in's arguments without the last one. The distance line
    // ends in a frequency of 2 and a ratio of 0.5 instead, which the built-in does not take, so
    // they are set after creation.
    const MotionCase cases[] = {
        {"physics_joint_revolute_create", {0, 1, 100, 100, 0, 0, 0, 0, 0, 0, 0}, "revolute 0 1 100 100 0 0 0 0 0 0"},
        {"physics_joint_rope_create", {2, 3, 300, 100, 340, 140, 120, 0}, "rope 2 3 300 100 340 140 120"},
        {"physics_joint_distance_create",
         {4, 5, 450, 100, 450, 160, 0},
         "distance 4 5 450 100 450 160 2 0.5",
         {{PHYSICS_JOINT_FREQUENCY, 2}, {PHYSICS_JOINT_DAMPING_RATIO, 0.5}}},
        {"physics_joint_wheel_create",
         {6, 7, 140, 300, 0, 1, 1, 10, 5, 4, 0.75, 0},
         "wheel 6 7 140 300 0 1 1 10 5 4 0.75"},
        {"physics_joint_prismatic_create",
         {8, 9, 340, 300, 1, 0, -50, 50, 1, 100, 2, 1, 0},
         "prismatic 8 9 340 300 1 0 -50 50 1 100 2 1"},
    };
    std::string input = physicsscene::ReferenceInput(scene, 30, 120, "bodies", 10);
    // The joints are appended in the order in which the loop below creates them. Keep the two
    // orders the same, since the order of constraints can change the last bits of a result.
    for (const MotionCase& c : cases) input += "joint " + c.reference + "\n";
    const auto reference = physicsscene::ParseBodies(physicsscene::RunReference(PHYSICS_REFERENCE, input));
    // 120 frames with the bodies given every 10th frame make 12 entries.
    ASSERT_EQ(reference.size(), 12u);

    ASSERT_TRUE(Start(scene)) << miniworld::g_Log;
    for (const MotionCase& c : cases) {
        // The table is constant and holds placed indices, so a copy gets the real instance ids in
        // its first two arguments.
        std::vector<double> args = c.args;
        args[0] = IdOf(int32_t(args[0]));
        args[1] = IdOf(int32_t(args[1]));
        const double id = CallBuiltin(c.builtin, args);
        ASSERT_GT(id, 0) << c.builtin;
        for (const auto& [selector, value] : c.then) Set(id, selector, value);
    }
    for (int32_t frame = 1; frame <= 120; ++frame) {
        Frames(1);
        // The reference has entries for every 10th frame only, so the frames between are stepped
        // but not compared.
        if (frame % 10 != 0) continue;
        const std::vector<BodyBits>& want = reference.at(frame);
        ASSERT_EQ(want.size(), scene.bodies.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(BitsOf(BodyOf(int32_t(i))), want[i]) << "frame " << frame << " body " << i;
    }
    // Each joint moved its bob: the pendulum swung down, the slider slid.
    EXPECT_GT(Placed(1)->y, 100.0f);
    // The slider's motor runs at a positive speed along the axis (1, 0), so its bob must end to
    // the right of its start at x = 340.
    EXPECT_GT(Placed(9)->x, 340.0f);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(g_Reports.empty()) << g_Reports.front().text;
}

}  // namespace
