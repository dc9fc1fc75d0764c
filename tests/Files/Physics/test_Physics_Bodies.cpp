// The bodies of instances: the body type the first binding chooses, binding
// ids, velocities given to static bodies, forces on sleeping bodies, the
// material of a binding, fixture removal, and a body's end: with its
// instance, and with a world that goes while a persistent instance is away
// in another room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Run/Run_Command.h"
#include "PhysicsWorldFixture.h"

namespace {

using namespace physicstest;
using physicsscene::Kind;
using physicsscene::Scene;

class PhysicsBodies : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        ASSERT_TRUE(Start(Plain(3))) << miniworld::g_Log;
    }
    // A template of the given density, kinematic when asked.
    static CPhysicsFixture* Template(float density, bool kinematic = false) {
        CPhysicsFixture* f = Box(0.5f, 0.5f, density);
        f->kinematic = kinematic;
        return f;
    }
};

TEST_F(PhysicsBodies, TheFirstBindingChoosesTheBodyTypeAndLaterOnesOnlyAddFixtures) {
    struct TypeCase {
        float density;
        bool kinematic;
        b2BodyType type;
    };
    const TypeCase cases[] = {
        {0.0f, false, b2_staticBody}, {0.0f, true, b2_kinematicBody}, {1.0f, true, b2_dynamicBody}};
    for (int32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        CInstance* i = Placed(n);
        ASSERT_EQ(World()->BindFixture(Template(cases[n].density, cases[n].kinematic), i, 0, 0), 0);
        EXPECT_EQ(i->physicsBody->body->GetType(), cases[n].type);
    }
    // A dynamic template bound to the kinematic body adds a fixture (its
    // offsets unused) and leaves the type.
    CPhysicsObject* o = Placed(1)->physicsBody;
    const b2Vec2 at = o->body->GetPosition();
    EXPECT_EQ(World()->BindFixture(Template(1.0f), Placed(1), 40.0f, 40.0f), 1);
    EXPECT_EQ(Placed(1)->physicsBody, o);
    EXPECT_EQ(o->body->GetType(), b2_kinematicBody);
    EXPECT_EQ(o->body->GetPosition(), at);
    EXPECT_EQ(o->offsetX, 0.0f);
    EXPECT_EQ(World()->world->GetBodyCount(), 3);
}

TEST_F(PhysicsBodies, BindingIdsCountUpAndRemovedOnesAreNotReused) {
    CInstance* i = Placed(0);
    for (int32_t id = 0; id < 3; ++id) EXPECT_EQ(World()->BindFixture(Template(1.0f), i, 0, 0), id);
    CPhysicsObject* o = i->physicsBody;
    EXPECT_TRUE(o->RemoveFixture(1));
    EXPECT_FALSE(o->RemoveFixture(1));
    EXPECT_FALSE(o->RemoveFixture(7));
    EXPECT_EQ(World()->BindFixture(Template(1.0f), i, 0, 0), 3);
    int32_t fixtures = 0;
    for (const b2Fixture* f = o->body->GetFixtureList(); f != nullptr; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 3);
}

// Removing the only fixture leaves the body and the physics object; the
// next binding adds to that body.
TEST_F(PhysicsBodies, ABodyOutlivesItsLastFixture) {
    CInstance* i = Placed(0);
    ASSERT_EQ(World()->BindFixture(Template(1.0f), i, 0, 0), 0);
    CPhysicsObject* o = i->physicsBody;
    b2Body* body = o->body;
    EXPECT_TRUE(o->RemoveFixture(0));
    EXPECT_EQ(body->GetFixtureList(), nullptr);
    Frames(2);
    EXPECT_EQ(i->physicsBody, o);
    EXPECT_EQ(World()->BindFixture(Template(1.0f), i, 0, 0), 1);
    EXPECT_EQ(o->body, body);
    EXPECT_NE(body->GetFixtureList(), nullptr);
}

TEST_F(PhysicsBodies, AStaticBodyGivenALinearVelocityBecomesKinematicButIgnoresAnAngularOne) {
    CInstance* moved = Placed(0);
    CInstance* turned = Placed(1);
    ASSERT_EQ(World()->BindFixture(Template(0.0f), moved, 0, 0), 0);
    ASSERT_EQ(World()->BindFixture(Template(0.0f), turned, 0, 0), 0);
    const float x0 = moved->x;
    Write(moved, "phy_linear_velocity_x", 30.0);  // pixels per second
    Write(turned, "phy_angular_velocity", 90.0);
    EXPECT_EQ(moved->physicsBody->body->GetType(), b2_kinematicBody);
    EXPECT_EQ(turned->physicsBody->body->GetType(), b2_staticBody);
    EXPECT_EQ(turned->physicsBody->body->GetAngularVelocity(), 0.0f);
    Frames(30);
    EXPECT_NEAR(moved->x, x0 + 30.0f, 0.01f);
    EXPECT_EQ(turned->imageAngle, 0.0f);
}

// A force on a sleeping dynamic body wakes it and acts in the frame's step;
// on a static body it does nothing at all.
TEST_F(PhysicsBodies, AForceWakesASleepingBodyAndActsInTheSameStep) {
    CInstance* i = Placed(0);
    ASSERT_EQ(World()->BindFixture(Template(1.0f), i, 0, 0), 0);
    ASSERT_EQ(World()->BindFixture(Template(0.0f), Placed(1), 0, 0), 0);
    b2Body* body = i->physicsBody->body;
    body->SetAwake(false);
    const b2Vec2 centre = body->GetWorldCenter();
    i->physicsBody->ApplyForce(centre.x, centre.y, 3.0f, 0.0f);
    EXPECT_TRUE(body->IsAwake());
    Placed(1)->physicsBody->ApplyForce(0, 0, 3.0f, 0.0f);
    Placed(1)->physicsBody->ApplyTorque(5.0f);
    EXPECT_FALSE(Placed(1)->physicsBody->body->IsAwake());
    Frames(1);
    // One step of 1/30 s: v = F / m dt.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 3.0f / body->GetMass() / 30.0f);
    // Cleared after the frame: no gravity, so the next frame keeps the speed.
    Frames(1);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 3.0f / body->GetMass() / 30.0f);
}

// Forces add up over the frame's sub-steps and are cleared once after them.
TEST_F(PhysicsBodies, AForceActsInEverySubStepOfTheFrame) {
    World()->updateSpeed = 60;  // two sub-steps of 1/60 s a frame
    CInstance* i = Placed(0);
    ASSERT_EQ(World()->BindFixture(Template(1.0f), i, 0, 0), 0);
    b2Body* body = i->physicsBody->body;
    const b2Vec2 centre = body->GetWorldCenter();
    i->physicsBody->ApplyForce(centre.x, centre.y, 3.0f, 0.0f);
    Frames(1);
    const float dv = 3.0f / body->GetMass() / 60.0f;
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, dv + dv);
    Frames(1);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, dv + dv);
}

TEST_F(PhysicsBodies, TheMaterialOfABindingIsReadAndWrittenByItsId) {
    CInstance* i = Placed(0);
    ASSERT_EQ(World()->BindFixture(Template(1.0f), i, 0, 0), 0);
    CPhysicsObject* o = i->physicsBody;
    const float mass = o->body->GetMass();
    o->SetFriction(0, 0.9f);
    o->SetRestitution(0, 0.4f);
    o->SetDensity(0, 3.0f);
    EXPECT_FLOAT_EQ(o->GetFriction(0), 0.9f);
    EXPECT_FLOAT_EQ(o->GetRestitution(0), 0.4f);
    EXPECT_FLOAT_EQ(o->GetDensity(0), 3.0f);
    EXPECT_FLOAT_EQ(o->body->GetMass(), 3.0f * mass);
    // An unknown id reads 0 and changes nothing.
    o->SetFriction(5, 0.1f);
    o->SetDensity(5, 9.0f);
    EXPECT_EQ(o->GetFriction(5), 0.0f);
    EXPECT_EQ(o->GetDensity(5), 0.0f);
    EXPECT_EQ(o->GetRestitution(-1), 0.0f);
    EXPECT_FLOAT_EQ(o->body->GetMass(), 3.0f * mass);
}

TEST_F(PhysicsBodies, ADestroyedInstanceTakesItsBodyOutOfTheWorld) {
    for (int32_t n = 0; n < 3; ++n) ASSERT_EQ(World()->BindFixture(Template(1.0f), Placed(n), 0, 0), 0);
    ASSERT_EQ(World()->world->GetBodyCount(), 3);
    Command_DestroyInstance(Placed(1));
    Frames(1);
    EXPECT_EQ(Placed(1), nullptr);
    EXPECT_EQ(World()->world->GetBodyCount(), 2);
}

// A world that goes before the instances whose bodies it holds (a world
// that is not the current room's among them) takes their physics objects:
// the instances end later without touching the freed world.
TEST_F(PhysicsBodies, AWorldThatGoesFirstTakesThePhysicsObjectsOfItsBodies) {
    auto* other = new CPhysicsWorld(0.1f, 30);
    for (int32_t n = 0; n < 2; ++n) ASSERT_EQ(other->BindFixture(Template(1.0f), Placed(n), 0, 0), 0);
    ASSERT_EQ(World()->BindFixture(Template(1.0f), Placed(2), 0, 0), 0);
    CPhysicsObject* kept = Placed(2)->physicsBody;
    delete other;
    EXPECT_EQ(Placed(0)->physicsBody, nullptr);
    EXPECT_EQ(Placed(1)->physicsBody, nullptr);
    EXPECT_EQ(Placed(2)->physicsBody, kept);
    Command_DestroyInstance(Placed(0));
    Frames(2);
    EXPECT_EQ(Placed(0), nullptr);
    // A body made afresh goes in the current world.
    ASSERT_EQ(World()->BindFixture(Template(1.0f), Placed(1), 0, 0), 0);
    EXPECT_EQ(Placed(1)->physicsBody->world, World());
    EXPECT_EQ(World()->world->GetBodyCount(), 2);
}

// A persistent instance with a body in a room that restarts: the old copy's
// world goes with it, and the instance comes back with one body, in the
// new copy's world.
TEST_F(PhysicsBodies, APersistentInstanceThroughARoomRestartKeepsOneBodyInTheNewWorld) {
    world.Stop();
    Scene s;
    s.kinds = {Kind{.name = "obj_floor", .halfWidth = 300, .density = 0.0f},
               Kind{.name = "obj_box", .persistent = true}};
    s.bodies = {{0, 320, 400}, {1, 320, 300}, {1, 360, 300}};
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    Frames(20);
    Command_RoomRestart();
    Frames(2);
    ASSERT_EQ(Room_CurrentIndex(), 0);
    EXPECT_NE(World(), nullptr);
    // Two boxes, one floor: each carried box took over its new instance
    // (whose body was rebuilt in the new world), nothing is left behind.
    EXPECT_EQ(World()->world->GetBodyCount(), 3);
    for (int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        ASSERT_NE(Placed(n), nullptr);
        ASSERT_NE(Placed(n)->physicsBody, nullptr);
        EXPECT_EQ(Placed(n)->physicsBody->world, World());
        EXPECT_EQ(Physics_InstanceOf(Placed(n)->physicsBody->body), Placed(n));
    }
    Frames(20);
    world.Stop();
}

}  // namespace
