// Physics settings in the asset block: a room whose world scale is not a
// positive number, or an object whose physics values or points are not
// numbers, fails the load with its loader's damaged message (no world is
// made from them). The loader fuzz target's physics seeds are these blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsWorldFixture.h"
#include "support/LoaderSeeds.h"

namespace {

using physicsscene::Kind;
using physicsscene::Scene;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Scene OneBox() {
    Scene s;
    s.kinds = {Kind{.name = "obj_box"}};
    s.bodies = {{0, 100, 100}};
    return s;
}

struct LoadCase {
    const char* name;
    Scene scene;
    const char* message;  // in the debug console; null: the block loads
    const char* seed;     // the loader fuzz target's seed of it, or null
};

std::vector<LoadCase> Cases() {
    std::vector<LoadCase> cases;
    auto with = [](auto change) {
        Scene s = OneBox();
        change(s);
        return s;
    };
    cases.push_back({"a sound physics room", OneBox(), nullptr, "physics.win"});
    for (float scale : {0.0f, -0.1f, kNaN, kInf}) {
        cases.push_back({"scale", with([scale](Scene& s) { s.scale = scale; }),
                         "Room 0 (rm_physics) is damaged: its physics scale",
                         scale != scale ? "physics_scale_nan.win" : nullptr});
    }
    // A room without a world never reads its scale.
    cases.push_back({"scale 0 without a world", with([](Scene& s) {
                         s.scale = 0.0f;
                         s.physicsRoom = false;
                     }),
                     nullptr, nullptr});
    cases.push_back(
        {"density", with([](Scene& s) { s.kinds[0].density = kNaN; }), "Damaged Chunk OBJT", "physics_object_nan.win"});
    cases.push_back(
        {"restitution", with([](Scene& s) { s.kinds[0].restitution = kInf; }), "Damaged Chunk OBJT", nullptr});
    cases.push_back({"friction", with([](Scene& s) { s.kinds[0].friction = -kInf; }), "Damaged Chunk OBJT", nullptr});
    cases.push_back(
        {"linear damping", with([](Scene& s) { s.kinds[0].linearDamping = kNaN; }), "Damaged Chunk OBJT", nullptr});
    cases.push_back(
        {"angular damping", with([](Scene& s) { s.kinds[0].angularDamping = kInf; }), "Damaged Chunk OBJT", nullptr});
    cases.push_back({"a point", with([](Scene& s) {
                         s.kinds[0].points = {{-8, -8}, {8, -8}, {8, kNaN}, {-8, 8}};
                     }),
                     "Damaged Chunk OBJT", "physics_points_nan.win"});
    return cases;
}

TEST(PhysicsLoad, NonFiniteScalesValuesAndPointsFailTheLoadWithTheLoadersMessage) {
    ASSERT_NE(std::getenv("QUILL_TEST_SOURCE_DIR"), nullptr);
    for (const LoadCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.scene.scale));
        const std::vector<uint8_t> block = physicsscene::Write(c.scene).Build();
        if (c.seed != nullptr) support::ExpectCommittedSeed(c.seed, block);
        miniworld::MiniWorld world;
        const bool loaded = world.Load(block);
        EXPECT_EQ(loaded, c.message == nullptr) << miniworld::g_Log;
        if (c.message != nullptr) EXPECT_NE(miniworld::g_Log.find(c.message), std::string::npos) << miniworld::g_Log;
        world.Stop();
    }
}

}  // namespace
