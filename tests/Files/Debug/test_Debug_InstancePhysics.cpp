// The instance record's physics block (offsets 224-292) against the Box2D
// body itself: flags, type, angles in degrees, mass, the inertia about the
// body's origin, and the scaled values as the phy_* variables read them; all
// zero without a body.
#include <cmath>

#include "../Physics/PhysicsWorldFixture.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_NetworkInterface.h"

namespace {

using namespace physicstest;

class InstancePhysics : public PhysicsWorldTest {};

// Returns just the bytes written, up to seekPos, as a copy that outlives the buffer. It is a
// snapshot: later changes to the body need a new call.
std::vector<uint8_t> Record(CInstance* inst) {
    Buffer_Standard b(0, buffer_grow, 1);
    Debug_WriteInstance(&b, inst);
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.seekPos);
}
// Copies the value out, so the offset needs no alignment. A read past the end gives zero, which is
// why the tests assert the record's size before they expect zeros.
template <typename T>
T At(const std::vector<uint8_t>& r, size_t offset) {
    T v{};
    if (offset + sizeof v <= r.size()) std::memcpy(&v, r.data() + offset, sizeof v);
    return v;
}

TEST_F(InstancePhysics, TheBlockReadsTheBodyAndIsZeroWithoutOne) {
    ASSERT_TRUE(Start(Plain(2))) << miniworld::g_Log;
    CInstance* bare = Placed(1);
    ASSERT_NE(bare, nullptr);
    const std::vector<uint8_t> none = Record(bare);
    ASSERT_GE(none.size(), 320u);
    // Eighteen 32-bit words, from 224 up to and including 292.
    for (size_t o = 224; o < 296; o += 4) EXPECT_EQ(At<uint32_t>(none, o), 0u) << o;

    CInstance* inst = Placed(0);
    CPhysicsFixture* box = Box(0.5f, 0.25f, 2.0f);
    ASSERT_EQ(World()->BindFixture(box, inst, 0, 0), 0);
    b2Body* body = inst->physicsBody->body;
    body->SetTransform(body->GetPosition(), 0.5f);
    body->SetLinearVelocity(b2Vec2(3.0f, -1.5f));
    body->SetAngularVelocity(0.25f);
    body->SetBullet(true);
    b2MassData mass;
    body->GetMassData(&mass);
    // Moving the centre of mass off the origin makes the two inertias differ by mass * (0.01 +
    // 0.04), so a value taken about the centre would not pass for one about the origin.
    mass.center = b2Vec2(0.1f, 0.2f);
    body->SetMassData(&mass);
    const std::vector<uint8_t> r = Record(inst);
    ASSERT_GE(r.size(), 320u);
    EXPECT_EQ(At<uint32_t>(r, 224), 1u) << "active";
    EXPECT_EQ(At<uint32_t>(r, 228), 0u) << "fixed rotation";
    // 0.25 radians a second is about 14.32 degrees.
    EXPECT_FLOAT_EQ(At<float>(r, 232), 0.25f * 180.0f / 3.14159265f);
    EXPECT_EQ(At<uint32_t>(r, 264), 1u) << "bullet";
    EXPECT_EQ(At<uint32_t>(r, 276), 1u) << "dynamic";
    EXPECT_EQ(At<uint32_t>(r, 280), 0u) << "kinematic";
    EXPECT_FLOAT_EQ(At<float>(r, 260), 0.5f * 180.0f / 3.14159265f) << "rotation";
    // Box2D's own inertia is about the body's origin.
    EXPECT_NEAR(At<float>(r, 284), body->GetInertia(), 1e-4f);
    EXPECT_FLOAT_EQ(At<float>(r, 288), body->GetMass());
    EXPECT_EQ(At<uint32_t>(r, 292), body->IsAwake() ? 0u : 1u) << "sleeping";
    // The scaled eight are the variables' own readings.
    const char* scaled[] = {"phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
                            "phy_position_x",        "phy_position_y"};
    // The six names follow the record's order, four bytes apart: phy_speed_x, at index 2, is read
    // from 244.
    for (size_t i = 0; i < std::size(scaled); ++i)
        EXPECT_FLOAT_EQ(At<float>(r, 236 + 4 * i), static_cast<float>(Read(inst, scaled[i]))) << scaled[i];
    EXPECT_FLOAT_EQ(At<float>(r, 268), static_cast<float>(Read(inst, "phy_com_x")));
    EXPECT_FLOAT_EQ(At<float>(r, 272), static_cast<float>(Read(inst, "phy_com_y")));
    // Guards the comparisons above, which would also hold if both sides read zero.
    EXPECT_NE(At<float>(r, 236), 0.0f) << "a velocity was given";
    // Sleep comes last because Box2D clears a body's velocities when it is put to sleep.
    body->SetAwake(false);
    EXPECT_EQ(At<uint32_t>(Record(inst), 292), 1u);
}

}  // namespace
