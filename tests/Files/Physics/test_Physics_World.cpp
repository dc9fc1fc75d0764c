// The world update of a physics room, booted through the program's start-up:
// the sub-steps of a frame, what a zero update or room speed leaves out, a
// paused world, free fall, the write-back of bodies into instances and the
// placing of a new body, and the collision categories that turn collision
// events into filter bits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Path/Path_Main.h"
#include "PhysicsWorldFixture.h"

namespace {

using namespace physicstest;
using physicsscene::Kind;
using physicsscene::Scene;

class PhysicsWorld : public PhysicsWorldTest {};

Scene Pile(int32_t boxes) { return physicsscene::Pile(boxes); }

// --------------------------------------------------------------- sub-steps

struct SubSteps {
    int32_t updateSpeed, roomSpeed;
    std::vector<double> steps;  // seconds
};

TEST_F(PhysicsWorld, AFrameAdvancesOneRoomStepInSubStepsOfTheUpdateSpeed) {
    const SubSteps cases[] = {
        {60, 30, {1.0 / 60, 1.0 / 60}}, {30, 60, {1.0 / 60}}, {45, 30, {1.0 / 45, 1.0 / 90}},
        {20, 30, {1.0 / 30}},           {30, 30, {1.0 / 30}}, {0, 30, {}},
    };
    ASSERT_TRUE(Start(Pile(1))) << miniworld::g_Log;
    RecordSteps();
    for (const SubSteps& c : cases) {
        SCOPED_TRACE(std::to_string(c.updateSpeed) + " at room speed " + std::to_string(c.roomSpeed));
        World()->updateSpeed = c.updateSpeed;
        Room_Current()->m_speed = c.roomSpeed;
        g_Steps.clear();
        Frames(1);
        ASSERT_EQ(g_Steps.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_FLOAT_EQ(g_Steps[i], float(c.steps[i])) << i;
    }
}

// Without steps the instances are still placed at their bodies.
TEST_F(PhysicsWorld, UpdateSpeedZeroMakesNoStepButPlacesTheInstances) {
    ASSERT_TRUE(Start(Pile(1))) << miniworld::g_Log;
    RecordSteps();
    World()->updateSpeed = 0;
    CInstance* box = Placed(1);
    const b2Vec2 body = BodyOf(1)->GetPosition();
    box->x += 50.0f;
    box->y -= 20.0f;
    Frames(3);
    EXPECT_TRUE(g_Steps.empty());
    EXPECT_EQ(BodyOf(1)->GetPosition(), body);
    EXPECT_FLOAT_EQ(box->x, body.x / World()->pixelToMetres);
    EXPECT_FLOAT_EQ(box->y, body.y / World()->pixelToMetres);
}

// A path that runs right along y = 200 from x = 100 to x = 500.
int32_t RightwardPath() {
    const int32_t index = Path_Add();
    Path_Data(index)->AddPoint(100, 200, 100);
    Path_Data(index)->AddPoint(500, 200, 100);
    return index;
}

// Kinds: 0 a static box, 1 a kinematic box, 2 a dynamic box, 3 a floor with
// 4 a box resting on it that has collision events with the floor.
Scene PathScene() {
    Scene s;
    s.gravityY = 10;
    s.kinds = {Kind{.name = "obj_static", .density = 0.0f},
               Kind{.name = "obj_kinematic", .density = 0.0f, .kinematic = true}, Kind{.name = "obj_dynamic"},
               Kind{.name = "obj_floor", .halfWidth = 100, .density = 0.0f},
               Kind{.name = "obj_box", .collidesWith = {3}}};
    s.bodies = {{0, 100, 200}, {1, 100, 200}, {2, 100, 100}, {3, 320, 400}, {4, 320, 384}};
    return s;
}

TEST_F(PhysicsWorld, RoomSpeedZeroDoesNothingNotEvenThePathPush) {
    ASSERT_TRUE(Start(PathScene())) << miniworld::g_Log;
    RecordSteps();
    Placed(0)->StartPath(RightwardPath(), 4.0f, 1.0f, 0.0f, false, 0);
    Placed(2)->x = 123.0f;
    World()->Update(0, true);
    World()->Update(-5, true);
    EXPECT_TRUE(g_Steps.empty());
    EXPECT_FLOAT_EQ(Placed(0)->pathPosition, 0.0f);
    EXPECT_FLOAT_EQ(Placed(2)->x, 123.0f);
    EXPECT_TRUE(g_Collisions.empty());
}

// Paused: no step and no events, but static and kinematic bodies on paths
// follow their instances, while a dynamic body stays where it was.
TEST_F(PhysicsWorld, APausedWorldSendsNoEventsButPathsStillMoveStaticAndKinematicBodies) {
    ASSERT_TRUE(Start(PathScene())) << miniworld::g_Log;
    Frames(3);
    ASSERT_GT(CollisionsOf(4, 3), 0) << "the resting box touches the floor while the world runs";
    RecordSteps();
    World()->paused = true;
    g_Collisions.clear();
    const int32_t path = RightwardPath();
    for (int32_t n : {0, 1, 2}) Placed(n)->StartPath(path, 4.0f, 1.0f, 0.0f, false, 0);
    const b2Vec2 dynamicBody = BodyOf(2)->GetPosition();
    Frames(10);
    EXPECT_TRUE(g_Steps.empty());
    EXPECT_TRUE(g_Collisions.empty());
    const float scale = World()->pixelToMetres;
    for (int32_t n : {0, 1}) {
        SCOPED_TRACE(n);
        EXPECT_GT(Placed(n)->x, 130.0f);  // 10 steps of 4 pixels along the path
        EXPECT_FLOAT_EQ(BodyOf(n)->GetPosition().x, Placed(n)->x * scale);
        EXPECT_FLOAT_EQ(BodyOf(n)->GetPosition().y, Placed(n)->y * scale);
    }
    EXPECT_TRUE(BodyOf(1)->IsAwake());  // the library keeps static bodies asleep
    EXPECT_GT(Placed(2)->x, 130.0f);
    EXPECT_EQ(BodyOf(2)->GetPosition(), dynamicBody);
    // A paused world writes nothing back: a script's x stays.
    Placed(4)->x = 10.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(Placed(4)->x, 10.0f);
}

// --------------------------------------------------------------- falling

// Box2D integrates velocity before position, so n steps of dt from rest move
// a body by g dt^2 (1 + 2 + ... + n).
TEST_F(PhysicsWorld, ABoxFromRestFallsByTheSumOfItsSteps) {
    Scene s;
    s.gravityY = 10;
    s.kinds = {Kind{.name = "obj_box"}};
    s.bodies = {{0, 320, 40}};
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    const double scale = World()->pixelToMetres;
    const double y0 = BodyOf(0)->GetPosition().y;
    const double dt = 1.0 / 30;
    for (int32_t n = 1; n <= 40; ++n) {
        Frames(1);
        const double want = y0 + 10.0 * dt * dt * n * (n + 1) / 2;
        ASSERT_NEAR(BodyOf(0)->GetPosition().y, want, 1e-5 * want) << n;
        ASSERT_NEAR(Placed(0)->y, want / scale, 1e-4 * want / scale) << n;
        ASSERT_FLOAT_EQ(BodyOf(0)->GetPosition().x, float(320 * scale));
    }
}

// ------------------------------------------------------- write-back, binding

TEST_F(PhysicsWorld, TheWriteBackTurnsTheInstancesOffsetWithItsBody) {
    ASSERT_TRUE(Start(Plain(1))) << miniworld::g_Log;
    CInstance* i = Placed(0);
    ASSERT_EQ(World()->BindFixture(Box(1.0f, 1.0f, 1.0f), i, 10.0f, 0.0f), 0);
    b2Body* body = i->physicsBody->body;
    body->SetTransform(b2Vec2(4.0f, 6.0f), b2_pi / 2);
    Frames(1);
    const float scale = World()->pixelToMetres;
    EXPECT_NEAR(i->x, body->GetPosition().x / scale + 0.0f, 1e-4);
    EXPECT_NEAR(i->y, body->GetPosition().y / scale + 10.0f, 1e-4);
    EXPECT_FLOAT_EQ(i->imageAngle, -90.0f);
}

TEST_F(PhysicsWorld, BindingPlacesTheBodySoTheTurnedOffsetLeadsToTheInstance) {
    ASSERT_TRUE(Start(Plain(1))) << miniworld::g_Log;
    CInstance* i = Placed(0);
    i->x = 100.0f;
    i->y = 100.0f;
    i->SetImageAngle(90.0f);
    ASSERT_EQ(World()->BindFixture(Box(1.0f, 1.0f, 0.0f), i, 10.0f, 0.0f), 0);
    const float scale = World()->pixelToMetres;
    const b2Body* body = i->physicsBody->body;
    EXPECT_NEAR(body->GetPosition().x, 100.0f * scale, 1e-5);
    EXPECT_NEAR(body->GetPosition().y, 110.0f * scale, 1e-5);
    EXPECT_FLOAT_EQ(body->GetAngle(), -b2_pi / 2);
    // The next write-back puts the instance back where it was.
    Frames(1);
    EXPECT_NEAR(i->x, 100.0f, 1e-3);
    EXPECT_NEAR(i->y, 100.0f, 1e-3);
}

// A script's x lasts for the rest of the step events and is replaced by the
// same frame's write-back; without a body, speed moves nothing.
TEST_F(PhysicsWorld, AStepEventsXLastsUntilTheWriteBackAndSpeedWithoutABodyDoesNothing) {
    Scene s = Plain(1);
    s.kinds.push_back({.name = "obj_body",
                       .density = 0.0f,
                       .events = {{.type = EVENT_STEP, .subtype = 0, .codeIndex = 1},
                                  {.type = EVENT_STEP, .subtype = 2, .codeIndex = 2}}});
    s.bodies.push_back({1, 300, 300});
    std::vector<float> seenInStep, seenAtEnd;
    miniworld::g_Code[1] = [&](CInstance* self, CInstance*) {
        self->x = 500.0f;
        seenInStep.push_back(self->x);
    };
    miniworld::g_Code[2] = [&](CInstance* self, CInstance*) { seenAtEnd.push_back(self->x); };
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    CInstance* plain = Placed(0);
    plain->SetSpeed(5.0f);
    const float x0 = plain->x, y0 = plain->y;
    Frames(3);
    EXPECT_EQ(seenInStep, std::vector<float>(3, 500.0f));
    EXPECT_EQ(seenAtEnd, std::vector<float>(3, 300.0f));
    EXPECT_FLOAT_EQ(plain->x, x0);
    EXPECT_FLOAT_EQ(plain->y, y0);
}

// ------------------------------------------------------------- categories

const PhysicsFilter& FilterOf(const CInstance* i) {
    return *reinterpret_cast<const PhysicsFilter*>(i->physicsBody->body->GetFixtureList()->GetUserData().pointer);
}

// A floor (kind 0) and 32 kinds of boxes, each with a collision event with
// the floor: the floor and 31 boxes take the 32 categories, the 32nd box
// kind finds none, reports it at each binding and falls through the floor.
TEST_F(PhysicsWorld, ThirtyTwoObjectsTakeACategoryEachAndTheNextCollidesWithNothing) {
    Scene s;
    s.width = 1400;
    s.kinds.push_back({.name = "obj_floor", .halfWidth = 700, .density = 0.0f});
    for (int32_t k = 1; k <= 32; ++k) s.kinds.push_back({.name = "obj_box" + std::to_string(k), .collidesWith = {0}});
    s.bodies.push_back({0, 700, 400});
    for (int32_t k = 1; k <= 32; ++k) s.bodies.push_back({k, 40 * k, 370});
    s.bodies.push_back({32, 1340, 370});
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    EXPECT_EQ(ReportCount("Unable to assign a collision category for object obj_box32.\nConsider using parenting"), 2);
    EXPECT_EQ(ReportCount("Unable to assign a collision category"), 2);
    for (int32_t n = 0; n < 32; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Placed(n)->physicsBody->category, n);
        EXPECT_EQ(FilterOf(Placed(n)).category, 1u << n);
    }
    // The floor's mask lists every box category; each box's, the floor's.
    EXPECT_EQ(FilterOf(Placed(0)).mask, 0xFFFFFFFEu);
    EXPECT_EQ(FilterOf(Placed(1)).mask, 1u);
    for (int32_t n : {32, 33}) {
        EXPECT_EQ(Placed(n)->physicsBody->category, -1);
        EXPECT_EQ(FilterOf(Placed(n)).category, 0u);
        EXPECT_EQ(FilterOf(Placed(n)).mask, 0u);
    }
    Frames(60);
    EXPECT_LT(Placed(31)->y, 400.0f);  // on the floor
    EXPECT_GT(Placed(32)->y, 500.0f);  // through it
}

// Kinds: 0 floor; 1 parent with an event with the floor; 2 child of 1 that
// inherits it (as many partners: shares); 3 child of 1 with an event with
// itself too (one more: a category of its own); 4 no events at all.
TEST_F(PhysicsWorld, AChildSharesItsParentsCategoryOnlyWithAsManyPartners) {
    Scene s;
    s.kinds = {Kind{.name = "obj_floor", .halfWidth = 300, .density = 0.0f},
               Kind{.name = "obj_parent", .collidesWith = {0}}, Kind{.name = "obj_child", .parent = 1},
               Kind{.name = "obj_child_more", .collidesWith = {3}, .parent = 1}, Kind{.name = "obj_loner"}};
    s.bodies = {{0, 320, 400}, {1, 100, 300}, {2, 200, 300}, {3, 300, 300}, {4, 400, 300}};
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    const int32_t parent = Placed(1)->physicsBody->category;
    EXPECT_GE(parent, 0);
    EXPECT_EQ(Placed(2)->physicsBody->category, parent);
    EXPECT_NE(Placed(3)->physicsBody->category, parent);
    EXPECT_GE(Placed(3)->physicsBody->category, 0);
    EXPECT_EQ(Placed(4)->physicsBody->category, -1);
    EXPECT_EQ(FilterOf(Placed(4)).category, 0u);
    EXPECT_EQ(FilterOf(Placed(4)).mask, 0u);
    // The child's own event with itself is in its mask, and the floor's
    // mask holds both categories.
    const uint32_t more = 1u << Placed(3)->physicsBody->category;
    EXPECT_NE(FilterOf(Placed(3)).mask & more, 0u);
    EXPECT_EQ(FilterOf(Placed(0)).mask, (1u << parent) | more);
    EXPECT_TRUE(g_Reports.empty()) << g_Reports[0].text;
}

// The groups over the 32-bit filter: fixtures of one negative group never
// collide, even when their objects have collision events with each other;
// one positive group collides without any.
TEST_F(PhysicsWorld, ASharedGroupDecidesBeforeTheCategories) {
    Scene s;
    s.kinds = {Kind{.name = "obj_floor", .halfWidth = 300, .density = 0.0f, .group = -1, .collidesWith = {1, 2}},
               Kind{.name = "obj_apart", .group = -1, .collidesWith = {0}},
               Kind{.name = "obj_box", .collidesWith = {0}}, Kind{.name = "obj_grouped", .group = 3},
               Kind{.name = "obj_ledge", .density = 0.0f, .group = 3}};
    s.bodies = {{0, 320, 400}, {1, 200, 370}, {2, 300, 370}, {4, 500, 300}, {3, 500, 270}};
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    Frames(60);
    EXPECT_GT(Placed(1)->y, 450.0f);  // through the floor
    EXPECT_LT(Placed(2)->y, 400.0f);  // on it
    EXPECT_LT(Placed(4)->y, 300.0f);  // on the ledge, without events
    EXPECT_EQ(Placed(3)->physicsBody->category, -1);
    EXPECT_EQ(CollisionsOf(1, 0), 0);
    EXPECT_GT(CollisionsOf(2, 0), 0);
}

}  // namespace
