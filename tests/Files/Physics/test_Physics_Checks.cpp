// The checks that stand before every Box2D call scripts or block data
// reach. The system's Box2D keeps its assertions, so each bad input below
// ends a process that hands it to the library directly (the death tests are
// the oracle); through the engine the same input is refused: silently by
// default, reported through the assertion hook once debug mode installs its
// report, and the call is skipped (a skipped binding makes no body).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsWorldFixture.h"

namespace {

using namespace physicstest;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A small box far from the body origin: about the centre of mass its
// inertia rounds away in single precision.
const std::vector<b2Vec2> kFar{{1000, 1000}, {1000.5f, 1000}, {1000.5f, 1000.5f}, {1000, 1000.5f}};

b2PolygonShape Far() {
    b2PolygonShape s;
    s.Set(kFar.data(), int32(kFar.size()));
    return s;
}

b2CircleShape Circle() {
    b2CircleShape c;
    c.m_radius = 0.5f;
    return c;
}

struct CircleAndFar {
    b2Body* body;
    b2Fixture* circle;
    b2Fixture* far;
};

// A world of its own for the raw cases.
struct RawWorld {
    b2World world{b2Vec2(0, 10)};
    b2Body* Dynamic() {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        return world.CreateBody(&bd);
    }
    // A dynamic body (its rotation fixed first when asked) with a circle of
    // density 1 at its origin, then the far box of the given density.
    CircleAndFar WithFar(float farDensity, bool fixedRotation) {
        b2Body* b = Dynamic();
        const b2CircleShape c = Circle();
        b2Fixture* circle = b->CreateFixture(&c, 1.0f);
        b->SetFixedRotation(fixedRotation);
        const b2PolygonShape s = Far();
        return {b, circle, b->CreateFixture(&s, farDensity)};
    }
};

// CreateBody in a world of its own, of a default definition set changes.
void RawBody(void (*set)(b2BodyDef&)) {
    b2World w(b2Vec2(0, 10));
    b2BodyDef bd;
    set(bd);
    w.CreateBody(&bd);
}

void RawPolygon(const std::vector<b2Vec2>& points) {
    b2PolygonShape s;
    s.Set(points.data(), int32(points.size()));
}

// A chain (its ends' ghosts carrying the end segments on) or a loop, made
// into a fixture.
void RawChain(const std::vector<b2Vec2>& p, bool loop) {
    b2ChainShape c;
    const int32 n = int32(p.size());
    if (loop) {
        c.CreateLoop(p.data(), n);
    } else {
        c.CreateChain(p.data(), n, p.front() + (p.front() - p.back()), p.back() + (p.back() - p.front()));
    }
    RawWorld w;
    w.Dynamic()->CreateFixture(&c, 0.0f);
}

// ------------------------------------------------------------- the cases

class PhysicsChecks : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        ASSERT_TRUE(Start(Plain(1))) << miniworld::g_Log;
    }

  public:
    // For the cases' table.
    using PhysicsWorldTest::Box;
    using PhysicsWorldTest::Polygon;
    using PhysicsWorldTest::World;
    // A fresh instance without a body.
    static CInstance* Fresh() { return Room_Current()->AddInstance(200, 200, 0); }
    // A fresh instance with a dynamic circle body (binding id 0).
    static CInstance* WithCircle() {
        CInstance* i = Fresh();
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetCircleShape(0.5f);
        f->def->density = 1.0f;
        EXPECT_EQ(World()->BindFixture(f, i, 0, 0), 0);
        return i;
    }
    // Binds template to a fresh instance; true when no body was made.
    static bool BindRefused(CPhysicsFixture* f, CInstance* i = nullptr) {
        if (i == nullptr) i = Fresh();
        return World()->BindFixture(f, i, 0, 0) == -1 && i->physicsBody == nullptr;
    }
    // Writes value to a phy_* variable of a fresh dynamic circle; true when
    // what read gives of the body stayed as it was.
    template <typename Read>
    static bool WriteRefused(const char* name, double value, Read read) {
        CInstance* i = WithCircle();
        const auto before = read(i->physicsBody->body);
        Write(i, name, value);
        return read(i->physicsBody->body) == before;
    }
    static CPhysicsFixture* Chain(const std::vector<b2Vec2>& points, bool loop) {
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetChainShape(loop);
        for (const b2Vec2& p : points) f->AddPoint(p.x, p.y);
        return f;
    }
};

struct CheckCase {
    const char* name;
    const char* condition;          // part of the reported text
    std::function<void()> raw;      // the input handed to Box2D itself; null when it does not assert there
    std::function<bool()> refused;  // the same through the engine: true when the call was skipped
};

std::vector<CheckCase> Cases() {
    using T = PhysicsChecks;
    return {
        {"a binding at a position beyond a float", "bd->position.IsValid()",
         [] { RawBody([](b2BodyDef& bd) { bd.position.Set(kInf, 0); }); },
         [] {
             CInstance* i = T::Fresh();
             Write(i, "x", 1e300);
             return T::BindRefused(T::Box(0.5f, 0.5f, 1.0f), i);
         }},
        {"a binding at an angle beyond a float", "b2IsValid(bd->angle)",
         [] { RawBody([](b2BodyDef& bd) { bd.angle = kInf; }); },
         [] {
             CInstance* i = T::Fresh();
             Write(i, "image_angle", 1e300);
             return T::BindRefused(T::Box(0.5f, 0.5f, 1.0f), i);
         }},
        {"a template with negative linear damping", "bd->linearDamping >= 0.0f",
         [] { RawBody([](b2BodyDef& bd) { bd.linearDamping = -1; }); },
         [] {
             CPhysicsFixture* f = T::Box(0.5f, 0.5f, 1.0f);
             f->linearDamping = -1;
             return T::BindRefused(f);
         }},
        {"a template with negative angular damping", "bd->angularDamping >= 0.0f",
         [] { RawBody([](b2BodyDef& bd) { bd.angularDamping = -0.5f; }); },
         [] {
             CPhysicsFixture* f = T::Box(0.5f, 0.5f, 1.0f);
             f->angularDamping = -0.5f;
             return T::BindRefused(f);
         }},
        {"polygon points that weld into two", "3 points stay apart after welding",
         [] {
             RawPolygon({{0, 0}, {0.001f, 0}, {0, 0.001f}});
         },
         [] {
             return T::BindRefused(T::Polygon({{0, 0}, {0.001f, 0}, {0, 0.001f}}, 1.0f));
         }},
        {"collinear polygon points", "the convex hull has 3 points",
         [] {
             RawPolygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
         },
         [] {
             CPhysicsFixture* f = T::Polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.0f);
             g_Reports.clear();  // the points' own test failed too
             return T::BindRefused(f);
         }},
        {"a polygon without area", "area > b2_epsilon",
         [] {
             RawPolygon({{0, 0}, {1, 0}, {0.5f, 1e-7f}});
         },
         [] {
             return T::BindRefused(T::Polygon({{0, 0}, {1, 0}, {0.5f, 1e-7f}}, 1.0f));
         }},
        {"a polygon without points", "3 <= count && count <= b2_maxPolygonVertices",
         [] {
             RawWorld w;
             const b2PolygonShape empty;
             w.Dynamic()->CreateFixture(&empty, 1.0f);
         },
         [] { return T::BindRefused(T::Polygon({}, 1.0f)); }},
        {"a box of no size with a density", "b2PolygonShape::ComputeMass: area > b2_epsilon",
         [] {
             RawWorld w;
             b2PolygonShape box;
             box.SetAsBox(0.0f, 0.0f);
             w.Dynamic()->CreateFixture(&box, 1.0f);
         },
         [] { return T::BindRefused(T::Box(0.0f, 0.0f, 1.0f)); }},
        {"a chain of one point", "count >= 2",
         [] {
             RawChain({{0, 0}}, false);
         },
         [] {
             return T::BindRefused(T::Chain({{0, 0}}, false));
         }},
        {"a loop of two points", "count >= 3",
         [] {
             RawChain({{0, 0}, {1, 0}}, true);
         },
         [] {
             return T::BindRefused(T::Chain({{0, 0}, {1, 0}}, true));
         }},
        {"chain points closer than the slop", "b2DistanceSquared(vertices[i-1], vertices[i])",
         [] {
             RawChain({{0, 0}, {0.001f, 0}, {1, 0}}, false);
         },
         [] {
             return T::BindRefused(T::Chain({{0, 0}, {0.001f, 0}, {1, 0}}, false));
         }},
        {"a loop ending on its start", "b2DistanceSquared(vertices[count-1], vertices[0])",
         [] {
             RawChain({{0, 0}, {1, 0}, {1, 1}, {0.001f, 0}}, true);
         },
         [] {
             return T::BindRefused(T::Chain({{0, 0}, {1, 0}, {1, 1}, {0.001f, 0}}, true));
         }},
        {"a dynamic polygon far from its origin", "b2Body::ResetMassData: m_I > 0.0f",
         [] {
             RawWorld w;
             const b2PolygonShape s = Far();
             w.Dynamic()->CreateFixture(&s, 1.0f);
         },
         [] { return T::BindRefused(T::Polygon(kFar, 1.0f)); }},
        {"mass data with its inertia inside the centre", "b2Body::SetMassData: m_I > 0.0f",
         [] {
             RawWorld w;
             b2Body* b = w.Dynamic();
             const b2MassData d{1.0f, b2Vec2(10, 0), 1.0f};
             b->SetMassData(&d);
         },
         [] {
             CPhysicsObject* o = T::WithCircle()->physicsBody;
             const float mass = o->body->GetMass();
             o->SetMassData(1.0f, 10.0f, 0.0f, 1.0f);
             return o->body->GetMass() == mass;
         }},
        {"rotation freed for a body whose mass is far away", "b2Body::ResetMassData: m_I > 0.0f",
         [] {
             RawWorld w;
             const CircleAndFar b = w.WithFar(1.0f, true);
             b.body->DestroyFixture(b.circle);
             b.body->SetFixedRotation(false);
         },
         [] {
             CInstance* i = T::WithCircle();
             Write(i, "phy_fixed_rotation", 1);
             EXPECT_EQ(T::World()->BindFixture(T::Polygon(kFar, 1.0f), i, 0, 0), 1);
             EXPECT_TRUE(i->physicsBody->RemoveFixture(0));
             Write(i, "phy_fixed_rotation", 0);
             return i->physicsBody->body->IsFixedRotation();
         }},
        {"the fixture that kept the inertia removed", "b2Body::ResetMassData: m_I > 0.0f",
         [] {
             RawWorld w;
             const CircleAndFar b = w.WithFar(1.0f, false);
             b.body->DestroyFixture(b.circle);
         },
         [] {
             CInstance* i = T::WithCircle();
             EXPECT_EQ(T::World()->BindFixture(T::Polygon(kFar, 1.0f), i, 0, 0), 1);
             return !i->physicsBody->RemoveFixture(0) && i->physicsBody->FindBinding(0) != nullptr;
         }},
        {"density given to a fixture far away", "b2Body::ResetMassData: m_I > 0.0f",
         [] {
             RawWorld w;
             const CircleAndFar b = w.WithFar(0.0f, false);
             b.circle->SetDensity(0.0f);
             b.body->ResetMassData();
             b.far->SetDensity(1.0f);
             b.body->ResetMassData();
         },
         [] {
             CInstance* i = T::WithCircle();
             EXPECT_EQ(T::World()->BindFixture(T::Polygon(kFar, 0.0f), i, 0, 0), 1);
             i->physicsBody->SetDensity(0, 0.0f);
             i->physicsBody->SetDensity(1, 1.0f);
             return i->physicsBody->GetDensity(1) == 0.0f;
         }},
        {"a negative density", "b2IsValid(density) && density >= 0.0f", nullptr,
         [] {
             CPhysicsObject* o = T::WithCircle()->physicsBody;
             o->SetDensity(0, -2.0f);
             return o->GetDensity(0) == 1.0f;
         }},
        {"a position beyond a float", "position.IsValid()", nullptr,
         [] { return T::WriteRefused("phy_position_x", 1e300, [](const b2Body* b) { return b->GetPosition(); }); }},
        {"a rotation beyond a float", "b2IsValid(angle)", nullptr,
         [] { return T::WriteRefused("phy_rotation", 1e300, [](const b2Body* b) { return b->GetAngle(); }); }},
        {"a velocity beyond a float", "v.IsValid()", nullptr,
         [] {
             return T::WriteRefused("phy_linear_velocity_y", 1e300,
                                    [](const b2Body* b) { return b->GetLinearVelocity(); });
         }},
        {"an angular velocity beyond a float", "b2IsValid(w)", nullptr,
         [] {
             return T::WriteRefused("phy_angular_velocity", 1e300,
                                    [](const b2Body* b) { return b->GetAngularVelocity(); });
         }},
        {"negative linear damping", "linearDamping >= 0.0f", nullptr,
         [] {
             return T::WriteRefused("phy_linear_damping", -1, [](const b2Body* b) { return b->GetLinearDamping(); });
         }},
        {"negative angular damping", "angularDamping >= 0.0f", nullptr,
         [] {
             return T::WriteRefused("phy_angular_damping", -3, [](const b2Body* b) { return b->GetAngularDamping(); });
         }},
        {"a gravity that is not a number", "gravity.IsValid()", nullptr,
         [] {
             const b2Vec2 g = T::World()->world->GetGravity();
             Physics_SetWorldGravity(T::World(), kNaN, 3.0f);
             return T::World()->world->GetGravity() == g;
         }},
    };
}

TEST(PhysicsChecksOracle, EveryBadInputEndsAProcessThatHandsItToBox2D) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const CheckCase& c : Cases()) {
        if (!c.raw) continue;
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.raw(), "Assertion");
    }
}

TEST_F(PhysicsChecks, TheEngineRefusesEachSilentlyUnlessDebugModeReportsIt) {
    for (bool debug : {false, true}) {
        if (debug) Physics_InstallAssertHandler();
        for (const CheckCase& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + (debug ? " in debug mode" : ""));
            g_Reports.clear();
            EXPECT_TRUE(c.refused());
            if (!debug) {
                EXPECT_TRUE(g_Reports.empty()) << g_Reports[0].text;
                continue;
            }
            ASSERT_EQ(g_Reports.size(), 1u);
            EXPECT_NE(g_Reports[0].text.find(c.condition), std::string::npos) << g_Reports[0].text;
            EXPECT_FALSE(g_Reports[0].fatal);
        }
    }
    // The world goes on stepping what it holds.
    Frames(5);
}

// The report is the hook's "%ls %s": the wide condition text, a space and
// the (empty) suffix.
TEST_F(PhysicsChecks, TheDebugReportIsTheConditionAndTheHooksSuffix) {
    Physics_InstallAssertHandler();
    EXPECT_TRUE(Physics_Assert(true, L"never shown"));
    EXPECT_TRUE(g_Reports.empty());
    EXPECT_FALSE(Physics_Assert(false, L"b2Thing: x > 0"));
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "b2Thing: x > 0 ");
    Physics_SetAssertHook(nullptr);
    EXPECT_FALSE(Physics_Assert(false, L"silent again"));
    EXPECT_EQ(g_Reports.size(), 1u);
}

}  // namespace
