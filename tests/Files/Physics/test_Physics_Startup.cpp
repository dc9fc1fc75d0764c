// The seams through which the program's start-up joins the physics module
// to the rest of the engine, one test each, every one booting the real
// start-up: the motion pass of a physics room, the room copy's world, the
// room loader's gravity, the phy_* variables, the debug switch's assertion
// report, the error dialog, and the shutdown that a second boot starts
// afresh from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Physics/PhysicsJoint_Class.h"
#include "PhysicsWorldFixture.h"
#include "Top/Quillon.h"
#include "Win32/QuillonM.h"

namespace {

using namespace physicstest;
using physicsscene::Kind;
using physicsscene::Scene;

class PhysicsStartup : public PhysicsWorldTest {};

// In a physics room the motion pass is the world's update: bodies move,
// speed moves nothing, and the ordinary collision pass is skipped; the same
// objects in a room without a world move and collide the ordinary way.
TEST_F(PhysicsStartup, TheMotionPassOfAPhysicsRoomIsTheWorldUpdate) {
    // Kinds: 0 a falling box; 1 a plain object with a collision event with
    // itself, placed twice overlapping.
    Scene s;
    s.kinds = {Kind{.name = "obj_box"}, Kind{.name = "obj_plain", .collidesWith = {1}, .physics = false}};
    s.bodies = {{0, 100, 100}, {1, 300, 300}, {1, 304, 300}};
    for (bool physicsRoom : {true, false}) {
        SCOPED_TRACE(physicsRoom ? "physics room" : "plain room");
        g_Collisions.clear();
        s.physicsRoom = physicsRoom;
        ASSERT_TRUE(world.Start(physicsscene::Write(s))) << miniworld::g_Log;
        ASSERT_EQ(Room_Current()->m_pPhysicsWorld != nullptr, physicsRoom);
        EXPECT_EQ(Placed(0)->physicsBody != nullptr, physicsRoom);
        Placed(2)->SetSpeed(2.0f);
        const float y0 = Placed(0)->y;
        Frames(5);
        EXPECT_EQ(Placed(0)->y > y0, physicsRoom);
        EXPECT_EQ(Placed(2)->x > 304.0f, !physicsRoom);
        EXPECT_EQ(g_Collisions.empty(), physicsRoom);
        world.Stop();
    }
}

// A pile in a room with gravity (3, 7), 0.05 metres a pixel, 40 steps a second.
Scene Tilted() {
    Scene s = physicsscene::Pile(3);
    s.gravityX = 3;
    s.gravityY = 7;
    s.scale = 0.05f;
    s.roomSpeed = 40;
    return s;
}

// The room loader makes the definition's world and gives it the room's
// gravity through the rooms' hook.
TEST_F(PhysicsStartup, TheRoomLoaderGivesTheDefinitionsWorldItsGravity) {
    ASSERT_TRUE(Start(Tilted())) << miniworld::g_Log;
    const CPhysicsWorld* definition = Room_Get(0)->m_pPhysicsWorld;
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->world->GetGravity(), b2Vec2(3, 7));
    EXPECT_EQ(definition->pixelToMetres, 0.05f);
    EXPECT_EQ(definition->updateSpeed, 40);
}

// Entering the room makes the running copy a world of its own with the
// definition's settings and gravity, holding the bodies.
TEST_F(PhysicsStartup, TheRunningCopyGetsACopyWorldThatHoldsTheBodies) {
    ASSERT_TRUE(Start(Tilted())) << miniworld::g_Log;
    const CPhysicsWorld* definition = Room_Get(0)->m_pPhysicsWorld;
    const CPhysicsWorld* copy = World();
    ASSERT_NE(copy, definition);
    EXPECT_NE(copy->world, definition->world);
    EXPECT_EQ(copy->world->GetGravity(), b2Vec2(3, 7));
    EXPECT_EQ(copy->pixelToMetres, 0.05f);
    EXPECT_EQ(copy->updateSpeed, 40);
    EXPECT_EQ(copy->iterations, 10);
    EXPECT_FALSE(copy->paused);
    EXPECT_EQ(definition->world->GetBodyCount(), 0);
    EXPECT_EQ(copy->world->GetBodyCount(), 4);
}

TEST_F(PhysicsStartup, ThePhysicsVariablesReadAndWriteTheBody) {
    ASSERT_TRUE(Start(Plain(1))) << miniworld::g_Log;
    CInstance* i = Placed(0);
    ASSERT_EQ(World()->BindFixture(Box(0.5f, 0.5f, 1.0f), i, 0, 0), 0);
    EXPECT_FLOAT_EQ(Read(i, "phy_position_x"), 100.0);
    EXPECT_EQ(Read(i, "phy_dynamic"), 1.0);
    EXPECT_FLOAT_EQ(Read(i, "phy_mass"), i->physicsBody->body->GetMass());
    Write(i, "phy_speed_x", 2.0);  // pixels per step at 30 steps a second
    EXPECT_FLOAT_EQ(i->physicsBody->body->GetLinearVelocity().x, 2.0f * 0.1f * 30);
    Write(i, "phy_rotation", 90.0);
    EXPECT_FLOAT_EQ(i->physicsBody->body->GetAngle(), b2_pi / 2);
    Frames(3);
    EXPECT_NEAR(i->x, 106.0f, 1e-3);
    EXPECT_NEAR(Read(i, "phy_position_xprevious"), 104.0, 1e-3);
    EXPECT_EQ(Read(i, "phy_collision_points"), 0.0);
}

// -debug on the command line (parsed before the game loads) installs the
// reporting assertion hook through the installer start-up gave the runner.
TEST_F(PhysicsStartup, DebugOnTheCommandLineInstallsTheAssertionReport) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "-debug" : "no -debug");
        g_Reports.clear();
        ASSERT_TRUE(world.Boot());
        Error_SetReportSink(Capture);
        ASSERT_TRUE(
            ParseCommandLine(debug ? std::vector<std::string>{"prog", "-debug"} : std::vector<std::string>{"prog"}));
        ASSERT_TRUE(world.Start(physicsscene::Write(Plain(1)))) << miniworld::g_Log;
        CInstance* i = Placed(0);
        ASSERT_EQ(World()->BindFixture(Box(0.5f, 0.5f, 1.0f), i, 0, 0), 0);
        Write(i, "phy_linear_damping", -1);
        ASSERT_EQ(g_Reports.size(), debug ? 1u : 0u);
        if (debug) {
            EXPECT_NE(g_Reports[0].text.find("linearDamping >= 0.0f"), std::string::npos) << g_Reports[0].text;
        }
        world.Stop();
    }
}

// A template without a shape goes to the error dialog as a fatal error,
// which ends the game.
TEST_F(PhysicsStartup, AFixtureWithoutAShapeEndsTheGameThroughTheErrorDialog) {
    Scene s = Plain(1);
    s.kinds[0].events = {{.type = EVENT_STEP, .subtype = 0, .codeIndex = 1}};
    miniworld::g_Code[1] = [](CInstance* self, CInstance*) {
        if (self->physicsBody == nullptr) World()->BindFixture(PhysicsFixture_Create(), self, 0, 0);
    };
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    EXPECT_LT(world.Frames(10), 10);
    ASSERT_NE(g_pLastError, nullptr);
    EXPECT_NE(std::string(g_pLastError->text).find("No fixture shape data present for obj_plain"), std::string::npos)
        << g_pLastError->text;
}

// The end of a pass empties the template table and the joint registry and
// silences the hook: a second boot starts the ids from 1 again.
TEST_F(PhysicsStartup, ASecondBootStartsTheTemplatesAndTheHookAfresh) {
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        g_Reports.clear();
        ASSERT_TRUE(Start(Plain(1))) << miniworld::g_Log;
        // The room entry's bodies used no template that outlives them.
        EXPECT_EQ(PhysicsFixture_Create()->fixtureId, 1);
        EXPECT_EQ(PhysicsFixture_Create()->fixtureId, 2);
        EXPECT_EQ(PhysicsJoint_Count(), 0);
        EXPECT_FALSE(Physics_Assert(false, L"b2Thing: silent"));
        EXPECT_TRUE(g_Reports.empty());
        Physics_InstallAssertHandler();
        world.Stop();
    }
}

}  // namespace
