// Fixture templates: the polygon test and its limits, the point arrays of
// polygons and chains, shape setters replacing each other, the template
// table, a box refusing points, and what bindings make of each shape (a
// chain binding makes two one-sided chains that stop bodies from both
// sides).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsWorldFixture.h"

namespace {

using namespace physicstest;
using physicsscene::Kind;
using physicsscene::Scene;

class PhysicsFixtures : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        ASSERT_TRUE(Start(Plain(2))) << miniworld::g_Log;
    }
    static std::string Concave(int32_t id) {
        return "ERROR: The polygon shape for fixture " + std::to_string(id) + " is concave or ordered anti-clockwise";
    }
};

struct PolygonCase {
    const char* name;
    std::vector<b2Vec2> points;
    std::vector<bool> added;  // AddPoint's answer for each point
    bool reported;            // the test's message, naming the fixture
};

TEST_F(PhysicsFixtures, PolygonPointsMustStayConvexAndClockwiseOnTheScreen) {
    const PolygonCase cases[] = {
        {"clockwise triangle", {{0, 0}, {10, 0}, {10, 10}}, {true, true, true}, false},
        {"anti-clockwise triangle", {{0, 0}, {0, 10}, {10, 10}}, {true, true, false}, true},
        {"four collinear points", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {true, true, false, false}, true},
        {"clockwise square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {true, true, true, true}, false},
        {"a point inside", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, {true, true, true, false, false}, true},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_Reports.clear();
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetPolygonShape();
        std::vector<bool> added;
        for (const b2Vec2& p : c.points) added.push_back(f->AddPoint(p.x, p.y));
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(f->pointCount, int32_t(c.points.size()));  // a failed point stays
        // Every failed test reports once.
        EXPECT_EQ(ReportCount(Concave(f->fixtureId)), std::count(added.begin(), added.end(), false));
        EXPECT_EQ(Reported(Concave(f->fixtureId)), c.reported);
        EXPECT_EQ(g_Reports.size(), size_t(ReportCount(Concave(f->fixtureId))));
    }
}

TEST_F(PhysicsFixtures, ANinthPolygonPointIsRefusedWithoutTheTestsMessage) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    // A clockwise octagon on the y-down screen.
    for (int32_t k = 0; k < 8; ++k) {
        const float a = float(k) * b2_pi / 4;
        EXPECT_TRUE(f->AddPoint(10 * std::cos(a), 10 * std::sin(a))) << k;
    }
    EXPECT_FALSE(f->AddPoint(0, 0));
    EXPECT_EQ(f->pointCount, 8);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(PhysicsFixtures, AChainTakesAnyNumberOfPointsGrowingByHalf) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetChainShape(false);
    EXPECT_EQ(f->pointCapacity, 8);
    std::vector<int32_t> capacities;
    for (int32_t k = 0; k < 20; ++k) {
        EXPECT_TRUE(f->AddPoint(float(k), float(k % 2)));
        if (capacities.empty() || capacities.back() != f->pointCapacity) capacities.push_back(f->pointCapacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27}));
    EXPECT_EQ(f->pointCount, 20);
    EXPECT_EQ(f->points[19].x, 19.0f);
}

TEST_F(PhysicsFixtures, EveryShapeSetterStartsAfresh) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    f->AddPoint(0, 0);
    f->AddPoint(1, 0);
    f->SetPolygonShape();
    EXPECT_EQ(f->pointCount, 0);
    EXPECT_EQ(f->pointCapacity, 8);
    f->AddPoint(0, 0);
    f->AddPoint(1, 0);
    f->AddPoint(1, 1);
    f->SetCircleShape(0.5f);
    EXPECT_EQ(f->pointCount, 0);
    EXPECT_EQ(f->points, nullptr);
    EXPECT_FALSE(f->AddPoint(2, 2));  // a circle takes no points
    f->def->density = 1.0f;
    ASSERT_EQ(World()->BindFixture(f, Placed(0), 0, 0), 0);
    const b2Shape* shape = Placed(0)->physicsBody->body->GetFixtureList()->GetShape();
    EXPECT_EQ(shape->GetType(), b2Shape::e_circle);
    EXPECT_EQ(shape->m_radius, 0.5f);
    // An edge keeps its two ends as its points.
    f->SetEdgeShape(0, 0, 3, 4);
    EXPECT_EQ(f->pointCount, 2);
    EXPECT_EQ(f->pointCapacity, 2);
    EXPECT_EQ(f->points[1].y, 4.0f);
    EXPECT_FALSE(f->AddPoint(5, 5));
}

// The box setter makes a polygon without a point array: it refuses points
// and binds as the box.
TEST_F(PhysicsFixtures, ABoxRefusesPointsAndBindsAsTheBox) {
    CPhysicsFixture* f = Box(0.5f, 0.25f, 1.0f);
    EXPECT_FALSE(f->AddPoint(0, 0));
    EXPECT_FALSE(f->AddPoint(1, 0));
    EXPECT_EQ(f->pointCount, 0);
    EXPECT_EQ(f->points, nullptr);
    EXPECT_TRUE(g_Reports.empty());
    ASSERT_EQ(World()->BindFixture(f, Placed(0), 0, 0), 0);
    const auto* box = static_cast<const b2PolygonShape*>(Placed(0)->physicsBody->body->GetFixtureList()->GetShape());
    ASSERT_EQ(box->m_count, 4);
    EXPECT_EQ(box->m_vertices[2], b2Vec2(0.5f, 0.25f));
}

TEST_F(PhysicsFixtures, TemplateIdsStartAtOneAndAreNeverReused) {
    CPhysicsFixture* a = PhysicsFixture_Create();
    CPhysicsFixture* b = PhysicsFixture_Create();
    EXPECT_EQ(b->fixtureId, a->fixtureId + 1);
    const int32_t id = a->fixtureId;
    EXPECT_EQ(PhysicsFixture_Find(id), a);
    EXPECT_TRUE(PhysicsFixture_Delete(id));
    EXPECT_FALSE(PhysicsFixture_Delete(id));
    EXPECT_EQ(PhysicsFixture_Find(id), nullptr);
    EXPECT_EQ(PhysicsFixture_Create()->fixtureId, b->fixtureId + 1);
    // Deleting a template leaves what was bound from it.
    CPhysicsFixture* c = Box(0.5f, 0.5f, 1.0f);
    ASSERT_EQ(World()->BindFixture(c, Placed(0), 0, 0), 0);
    EXPECT_TRUE(PhysicsFixture_Delete(c->fixtureId));
    EXPECT_NE(Placed(0)->physicsBody->body->GetFixtureList(), nullptr);
}

TEST_F(PhysicsFixtures, APolygonOfOneOrTwoPointsIsAFatalErrorAtBinding) {
    for (int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        g_Reports.clear();
        std::vector<b2Vec2> points{{0, 0}, {1, 0}};
        points.resize(size_t(n));
        EXPECT_EQ(World()->BindFixture(Polygon(points, 1.0f), Placed(0), 0, 0), -1);
        ASSERT_EQ(g_Reports.size(), 1u);
        EXPECT_EQ(g_Reports[0].text, "Too few vertices in polygon shape fixture for obj_plain");
        EXPECT_TRUE(g_Reports[0].fatal);
        EXPECT_EQ(Placed(0)->physicsBody, nullptr);
    }
    EXPECT_EQ(World()->world->GetBodyCount(), 0);
}

TEST_F(PhysicsFixtures, AFixtureWithoutAShapeIsShownAsAFatalErrorAndMakesNoBody) {
    // The error dialog start-up installs would end the game; this test
    // watches the text instead.
    static std::vector<Report> shown;
    shown.clear();
    Physics_SetErrorShow([](const char* text, bool fatal) { shown.push_back({text, fatal}); });
    EXPECT_EQ(World()->BindFixture(PhysicsFixture_Create(), Placed(0), 0, 0), -1);
    Physics_SetErrorShow(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "No fixture shape data present for obj_plain\n");
    EXPECT_TRUE(shown[0].fatal);
    EXPECT_EQ(Placed(0)->physicsBody, nullptr);
}

// A chain binding makes the chain and its reverse under one id: setters and
// removal reach both, getters read the first; a sensor chain makes one.
TEST_F(PhysicsFixtures, AChainBindingNamesBothSidesUnderOneId) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetChainShape(false);
    for (const b2Vec2& p : {b2Vec2(-2, 0), b2Vec2(0, 0.5f), b2Vec2(2, 0)}) f->AddPoint(p.x, p.y);
    ASSERT_EQ(World()->BindFixture(f, Placed(0), 0, 0), 0);
    CPhysicsObject* o = Placed(0)->physicsBody;
    const PhysicsBinding* binding = o->FindBinding(0);
    ASSERT_NE(binding, nullptr);
    ASSERT_NE(binding->fixtures[1], nullptr);
    const auto* first = static_cast<const b2ChainShape*>(binding->fixtures[0]->GetShape());
    const auto* second = static_cast<const b2ChainShape*>(binding->fixtures[1]->GetShape());
    ASSERT_EQ(first->m_count, 3);
    ASSERT_EQ(second->m_count, 3);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(second->m_vertices[k], first->m_vertices[2 - k]) << k;
    // The ghosts carry the end segments on.
    EXPECT_EQ(first->m_prevVertex, b2Vec2(-4, -0.5f));
    EXPECT_EQ(first->m_nextVertex, b2Vec2(4, -0.5f));
    o->SetFriction(0, 0.7f);
    EXPECT_FLOAT_EQ(binding->fixtures[1]->GetFriction(), 0.7f);
    binding->fixtures[1]->SetRestitution(0.3f);
    EXPECT_FLOAT_EQ(o->GetRestitution(0), 0.0f);
    EXPECT_TRUE(o->RemoveFixture(0));
    EXPECT_EQ(o->body->GetFixtureList(), nullptr);

    f->def->isSensor = true;
    ASSERT_EQ(World()->BindFixture(f, Placed(1), 0, 0), 0);
    EXPECT_EQ(Placed(1)->physicsBody->FindBinding(0)->fixtures[1], nullptr);
    EXPECT_EQ(Placed(1)->physicsBody->body->GetFixtureList()->GetNext(), nullptr);
}

// A static chain across the room stops a box falling onto it from above
// and one rising into it from below.
TEST_F(PhysicsFixtures, AChainStopsBodiesFromBothSides) {
    world.Stop();
    Scene s;
    s.gravityY = 0;
    s.kinds = {Kind{.name = "obj_wall", .physics = false}, Kind{.name = "obj_box", .collidesWith = {0}}};
    s.bodies = {{0, 320, 240}, {1, 320, 140}, {1, 400, 340}};
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "chain");
        CInstance* wall = Placed(0);
        if (wall->physicsBody != nullptr) {
            delete wall->physicsBody;
            wall->physicsBody = nullptr;
        }
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetChainShape(loop);
        // A wide flat strip (as a loop, a thin closed band) through y = 240.
        for (const b2Vec2& p : {b2Vec2(-30, 0), b2Vec2(0, 0), b2Vec2(30, 0)}) f->AddPoint(p.x, p.y);
        if (loop) f->AddPoint(0, 0.2f);
        // The wall's object has no collision events: it takes the filter of
        // its partner, the box, which lists it.
        ASSERT_EQ(World()->BindFixture(f, wall, 0, 0), 0);
        for (int32_t n : {1, 2}) {
            CInstance* box = Placed(n);
            box->physicsBody->body->SetTransform(b2Vec2(box->xstart * 0.1f, box->ystart * 0.1f), 0);
            box->physicsBody->body->SetLinearVelocity(b2Vec2(0, n == 1 ? 20.0f : -20.0f));
            box->physicsBody->body->SetAwake(true);
        }
        Frames(30);
        EXPECT_LT(Placed(1)->y, 240.0f);
        EXPECT_GT(Placed(2)->y, 240.0f);
    }
}

}  // namespace
