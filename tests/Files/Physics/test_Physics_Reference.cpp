// The engine's physics against the reference program, which builds the same
// scene with plain Box2D calls: bodies bit for bit, and the run's state
// digest the same in a second boot and in a second process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PhysicsWorldFixture.h"
#include "support/RunProgram.h"
#include "support/StateHash.h"

namespace {

using namespace physicstest;
using physicsscene::BodyBits;

class PhysicsReference : public PhysicsWorldTest {
  public:
    bool StartPile() { return Start(physicsscene::Pile(50)); }
    void RunFrames(int32_t n) { Frames(n); }
};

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

// The digest of the pile after 300 frames of this boot.
uint64_t PileDigest(PhysicsReference& test) {
    if (!test.StartPile()) return 0;
    test.RunFrames(300);
    return miniworld::StateHash();
}

// Run alone (the digest test starts this program again for it): prints the
// digest of its own boot.
TEST_F(PhysicsReference, PrintsThePilesDigestForASecondProcess) {
    if (std::getenv("QUILL_PHYSICS_DIGEST") == nullptr) GTEST_SKIP() << "run by the digest test";
    std::printf("digest %016llx\n", static_cast<unsigned long long>(PileDigest(*this)));
}

TEST_F(PhysicsReference, ThePileGivesOneDigestTwiceInAProcessAndInAnother) {
    const uint64_t first = PileDigest(*this);
    ASSERT_NE(first, 0u) << miniworld::g_Log;
    world.Stop();
    EXPECT_EQ(PileDigest(*this), first);
    const RunResult other = RunProgram("QUILL_PHYSICS_DIGEST=1 /proc/" + std::to_string(getpid()) + "/exe",
                                       "--gtest_filter=PhysicsReference.PrintsThePilesDigestForASecondProcess");
    ASSERT_EQ(other.code, 0) << other.out;
    char want[32];
    std::snprintf(want, sizeof want, "digest %016llx\n", static_cast<unsigned long long>(first));
    EXPECT_NE(other.out.find(want), std::string::npos) << other.out.substr(0, 2000);
}

}  // namespace
