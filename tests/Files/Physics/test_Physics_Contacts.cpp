// Contact records and the collision events they become: one record per
// touching fixture pair with a manifold per sub-step, the manifold limit, a
// sensor's one event pair, the current-contact variables (against the world
// manifolds the reference program reads from raw Box2D), and an object
// change inside a collision event (clean under AddressSanitizer).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Files/Run/Run_Command.h"
#include "PhysicsWorldFixture.h"

namespace {

using namespace physicstest;
using physicsscene::Kind;
using physicsscene::Scene;

class PhysicsContacts : public PhysicsWorldTest {};

// Two boxes touching face to face without gravity, each with a collision
// event with the other's kind.
Scene TwoBoxes() {
    Scene s;
    s.gravityY = 0;
    s.kinds = {Kind{.name = "obj_top", .collidesWith = {1}}, Kind{.name = "obj_bottom", .collidesWith = {0}}};
    s.bodies = {{0, 200, 200}, {1, 200, 216}};
    return s;
}

struct ManifoldCase {
    int32_t updateSpeed;
    uint32_t manifolds;
    int32_t warnings;
};

// One sub-step: one record, one manifold; four: one record with four; ten:
// eight kept and the two extra dropped with a warning each. The event runs
// once per instance either way, and its point count sums the manifolds'.
TEST_F(PhysicsContacts, ATouchingPairIsOneRecordWithAManifoldPerSubStep) {
    const ManifoldCase cases[] = {{30, 1, 0}, {120, 4, 0}, {300, 8, 2}};
    for (const ManifoldCase& c : cases) {
        SCOPED_TRACE(c.updateSpeed);
        g_Collisions.clear();
        g_RecordsAfterStep.clear();
        ASSERT_TRUE(Start(TwoBoxes())) << miniworld::g_Log;
        World()->updateSpeed = c.updateSpeed;
        RecordSteps();
        miniworld::g_Log.clear();
        Frames(1);
        ASSERT_FALSE(g_RecordsAfterStep.empty());
        EXPECT_EQ(g_RecordsAfterStep.back(), 1);
        ASSERT_EQ(g_Collisions.size(), 2u);
        EXPECT_EQ(CollisionsOf(0, 1), 1);
        EXPECT_EQ(CollisionsOf(1, 0), 1);
        for (const Collision& e : g_Collisions) {
            EXPECT_EQ(e.manifolds, c.manifolds);
            EXPECT_EQ(e.points, 2.0 * c.manifolds);  // face to face: two points a manifold
        }
        size_t warnings = 0;
        for (size_t at = 0;
             (at = miniworld::g_Log.find("WARNING: Too many manifolds in collision\n", at)) != std::string::npos; ++at)
            ++warnings;
        EXPECT_EQ(warnings, size_t(c.warnings));
        EXPECT_EQ(World()->contacts.Count(), 0);
        EXPECT_EQ(World()->currentContact, nullptr);
        world.Stop();
    }
}

// A sensor overlapping a box for many frames: one event pair, in the frame
// the overlap begins.
TEST_F(PhysicsContacts, ASensorGivesOneEventPairWhenTheOverlapBegins) {
    Scene s;
    s.gravityY = 0;
    s.kinds = {Kind{.name = "obj_sensor", .sensor = true, .collidesWith = {1}},
               Kind{.name = "obj_box", .collidesWith = {0}}};
    s.bodies = {{0, 200, 200}, {1, 204, 204}};
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    Frames(20);
    ASSERT_EQ(g_Collisions.size(), 2u);
    for (const Collision& e : g_Collisions) {
        EXPECT_EQ(e.frame, 1);
        EXPECT_EQ(e.points, 0.0);  // sensor manifolds carry no points
    }
    EXPECT_EQ(CollisionsOf(0, 1), 1);
    EXPECT_EQ(CollisionsOf(1, 0), 1);
}

// The point getters stop at the count; outside a collision event there is
// no current contact.
TEST_F(PhysicsContacts, TheCurrentContactEndsAtItsCountAndOutsideTheEvent) {
    Scene s = TwoBoxes();
    s.kinds[0].eventCode = 1;
    s.kinds[0].events = {{.type = EVENT_STEP, .subtype = 0, .codeIndex = 2}};
    std::vector<double> inEvent, inStep;
    miniworld::g_Code[1] = [&](CInstance* self, CInstance* other) {
        const double n = Read(self, "phy_collision_points");
        inEvent.push_back(n);
        inEvent.push_back(Read(self, "phy_collision_x", int32_t(n)));
        inEvent.push_back(Read(self, "phy_collision_y", int32_t(n)));
        inEvent.push_back(Read(self, "phy_col_normal_x", int32_t(n)));
        inEvent.push_back(Read(self, "phy_collision_x", -1 - int32_t(n)));
        // The other instance's reading of its own record works too; a third
        // instance is not part of it.
        inEvent.push_back(Read(other, "phy_collision_points"));
        inEvent.push_back(Read(Placed(2), "phy_collision_points"));
        inEvent.push_back(Read(Placed(2), "phy_collision_x", 0));
    };
    miniworld::g_Code[2] = [&](CInstance* self, CInstance*) {
        inStep.push_back(Read(self, "phy_collision_points"));
        inStep.push_back(Read(self, "phy_collision_x", 0));
    };
    s.bodies.push_back({1, 400, 400});
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    Frames(2);
    ASSERT_EQ(inEvent.size(), 16u);
    for (size_t k = 0; k < inEvent.size(); k += 8) {
        EXPECT_EQ(inEvent[k], 2.0);
        for (size_t j : {1, 2, 3, 4}) EXPECT_TRUE(std::isnan(inEvent[k + j])) << j;
        EXPECT_EQ(inEvent[k + 5], 2.0);
        EXPECT_EQ(inEvent[k + 6], 0.0);
        EXPECT_TRUE(std::isnan(inEvent[k + 7]));
    }
    ASSERT_EQ(inStep.size(), 4u);
    EXPECT_EQ(inStep[0], 0.0);
    EXPECT_TRUE(std::isnan(inStep[1]));
}

// ------------------------------------------------------- reference manifolds

// The contacts of a frame keyed like the reference's lines: frame, then the
// two body indices in contact order. Each value lists, point by point across
// the pair's manifolds of the frame (the step's own solve, then a solve of a
// time of impact), the bits of x, y, normal x and normal y in pixels.
using ContactKey = std::tuple<int32_t, int32_t, int32_t>;
using ContactPoints = std::vector<std::array<uint32_t, 4>>;

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The reference prints one line per solved manifold: contact frame a b n nx
// ny x0 y0 x1 y1, in metres.
std::map<ContactKey, ContactPoints> ReferenceContacts(const std::string& out, float scale) {
    const float inverse = 1.0f / scale;
    std::map<ContactKey, ContactPoints> contacts;
    std::istringstream lines(out);
    std::string word;
    while (lines >> word) {
        int32_t frame, a, b, n;
        uint32_t v[6];
        lines >> frame >> a >> b >> n >> std::hex;
        for (uint32_t& x : v) lines >> x;
        lines >> std::dec;
        for (int32_t p = 0; p < n; ++p)
            contacts[{frame, a, b}].push_back(
                {Bits(FromBits(v[2 + 2 * p]) * inverse), Bits(FromBits(v[3 + 2 * p]) * inverse), v[0], v[1]});
    }
    return contacts;
}

TEST_F(PhysicsContacts, PointsAndNormalsAreTheWorldManifoldsOfRawBox2D) {
    const Scene scene = physicsscene::Pile(12);
    constexpr int32_t kFrames = 45;
    const auto reference = ReferenceContacts(
        physicsscene::RunReference(PHYSICS_REFERENCE, physicsscene::ReferenceInput(scene, 30, kFrames, "contacts")),
        scene.scale);
    ASSERT_GT(reference.size(), 40u);

    std::map<ContactKey, ContactPoints> seen;
    miniworld::g_Code[0] = [&seen](CInstance* self, CInstance*) {
        const PhysicsContactRecord* r = World()->currentContact;
        ASSERT_NE(r, nullptr);
        const int32_t a = Physics_InstanceOf(r->fixtureA->GetBody())->id - physicsscene::kFirstId;
        const int32_t b = Physics_InstanceOf(r->fixtureB->GetBody())->id - physicsscene::kFirstId;
        ContactPoints& points = seen[{g_Frame, a, b}];
        points.clear();
        for (int32_t p = 0, n = int32_t(Read(self, "phy_collision_points")); p < n; ++p)
            points.push_back(
                {Bits(float(Read(self, "phy_collision_x", p))), Bits(float(Read(self, "phy_collision_y", p))),
                 Bits(float(Read(self, "phy_col_normal_x", p))), Bits(float(Read(self, "phy_col_normal_y", p)))});
    };
    ASSERT_TRUE(Start(scene)) << miniworld::g_Log;
    Frames(kFrames);

    EXPECT_EQ(seen.size(), reference.size());
    for (const auto& [key, want] : reference) {
        SCOPED_TRACE("frame " + std::to_string(std::get<0>(key)) + " bodies " + std::to_string(std::get<1>(key)) +
                     ", " + std::to_string(std::get<2>(key)));
        const auto it = seen.find(key);
        ASSERT_NE(it, seen.end());
        EXPECT_EQ(it->second, want);
    }
}

// ----------------------------------------------- changes inside the events

// Every box, at its first collision, becomes a box of another kind (its
// body rebuilt inside the event), while the other instance of the pair and
// every later record keep reading the contact: the old body's fixtures leave
// the records, the one being dispatched included, so the changed instance
// is no longer part of it and nothing reads a destroyed fixture.
TEST_F(PhysicsContacts, AnObjectChangeInsideACollisionEventLeavesNoRecordReadingFreedFixtures) {
    Scene s = physicsscene::Pile(16);
    s.kinds[1].eventCode = 1;
    s.kinds.push_back(
        {.name = "obj_changed", .halfWidth = 6, .halfHeight = 6, .collidesWith = {0, 1, 2}, .eventCode = 2});
    std::vector<double> read, changedReads;
    int32_t changes = 0, after = 0;
    auto readContact = [&read](CInstance* self) {
        const double n = Read(self, "phy_collision_points");
        read.push_back(n);
        for (int32_t p = 0; p < int32_t(n); ++p) {
            read.push_back(Read(self, "phy_collision_x", p));
            read.push_back(Read(self, "phy_col_normal_y", p));
        }
        return n;
    };
    miniworld::g_Code[1] = [&](CInstance* self, CInstance* other) {
        EXPECT_GT(readContact(self), 0.0);
        Command_ChangeInstance(self, 2, true);
        ++changes;
        changedReads.push_back(readContact(self));
        changedReads.push_back(Read(self, "phy_collision_x", 0));
        readContact(other);
    };
    miniworld::g_Code[2] = [&](CInstance* self, CInstance* other) {
        readContact(self);
        readContact(other);
        ++after;
    };
    ASSERT_TRUE(Start(s)) << miniworld::g_Log;
    Frames(90);
    EXPECT_EQ(changes, 16);
    EXPECT_GT(after, 0);
    EXPECT_FALSE(read.empty());
    ASSERT_EQ(changedReads.size(), 32u);
    for (size_t k = 0; k < changedReads.size(); k += 2) {
        EXPECT_EQ(changedReads[k], 0.0) << k / 2;
        EXPECT_TRUE(std::isnan(changedReads[k + 1])) << k / 2;
    }
    for (int32_t n = 1; n <= 16; ++n) {
        ASSERT_NE(Placed(n)->physicsBody, nullptr) << n;
        EXPECT_EQ(Placed(n)->objectIndex, 2);
    }
    EXPECT_EQ(World()->world->GetBodyCount(), 17);
}

}  // namespace
