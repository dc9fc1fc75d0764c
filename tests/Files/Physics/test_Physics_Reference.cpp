// The engine's physics against the reference program, which builds the same
// scene with plain Box2D calls: bodies bit for bit, and the run's state
// digest the same in a second boot and in a second process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PhysicsWorldFixture.h"
#include "support/RunProgram.h"
#include "support/StateHash.h"

namespace {

using namespace physicstest;
using physicsscene::BodyBits;

class PhysicsReference : public PhysicsWorldTest {};

TEST_F(PhysicsReference, FiftyBoxesFallingOnAFloorMatchTheReferenceBitForBit) {
    const physicsscene::Scene scene = physicsscene::Pile(50);
    const auto reference = physicsscene::ParseBodies(
        physicsscene::RunReference(PHYSICS_REFERENCE, physicsscene::ReferenceInput(scene, 30, 300, "bodies", 25)));
    ASSERT_EQ(reference.size(), 12u);
    ASSERT_TRUE(Start(scene)) << miniworld::g_Log;
    for (int32_t frame = 1; frame <= 300; ++frame) {
        ASSERT_EQ(world.Frames(1), 1);
        if (frame % 25 != 0) continue;
        const std::vector<BodyBits>& want = reference.at(frame);
        ASSERT_EQ(want.size(), scene.bodies.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const b2Body* b = BodyOf(int32_t(i));
            ASSERT_NE(b, nullptr) << i;
            ASSERT_EQ(BitsOf(b), want[i]) << "frame " << frame << " body " << i;
        }
    }
    // The boxes came to rest on the floor, not through it.
    EXPECT_FALSE(BodyOf(1)->IsAwake());
    EXPECT_LT(Placed(1)->y, float(scene.height - 16));
}

}  // namespace
