// Drawing and collision tests of skeleton sprites against the Python model
// (skeleton_sprite_model.py over the kit's skeleton_model.py): the vertices
// DrawAttachments hands the recording back end, and every collision test as
// a table over the guard's two bounding polygons, then over random
// placements, turns and scales.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Platform/Skeleton/SkeletonScenario.h"
#include "SkeletonWorld.h"
#include "support/RunProgram.h"

namespace {

using skeltest::Op;
using skelworld::SkeletonWorldTest;

// Given to the model as its fps, and equal to the speed of the test world's room, so a frame
// number means the same moment on both sides.
constexpr int32_t kFps = 30;

// A scenario of the model over the guard; ops name instances by number.
struct ModelRun {
    // Operations are only queued here, and Run hands the whole list to one Python process. The
    // model therefore keeps its instances and their state from one operation to the next, as the
    // engine objects do.
    skeltest::Scenario scenario{support::SkeletonFixture("guard.atlas"), support::SkeletonFixture("guard.json"), {}};
    std::string masks = "{}";

    std::vector<std::vector<std::string>> Run() const {
        std::string json = scenario.Json();
        // The closing brace is removed so that fps and masks can follow as further members of the
        // same object.
        json.pop_back();
        json += ",\"fps\":" + std::to_string(kFps) + ",\"masks\":" + masks + "}";
        const RunResult r = RunProgramWithInput(
            support::Python(), support::SourceDir() + "/tests/Files/Animation/skeleton_sprite_model.py", json);
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<std::vector<std::string>> out;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            out.push_back(skeltest::Split(line));
            // The tests pair results with engine values by position, so a stray line, such as an
            // error text, would shift every later pair. It is reported here with its own words.
            EXPECT_TRUE(out.back().size() > 1 && (out.back()[0] == "v" || out.back()[0] == "hit")) << line;
        }
        return out;
    }
};

// The field order is the argument order of the engine's pose and collision calls, which the brace
// initialisers in the tables rely on.
struct Pose {
    int32_t frame;
    float x, y, xs, ys, angle;
};

template <class... A>
std::string PoseOp(const char* name, int k, const Pose& p, const A&... rest) {
    // The pose comes first and the operation's own arguments follow it; k is the model's instance
    // number, counted in the order of the "new" operations.
    return Op(name, k, p.frame, p.x, p.y, p.xs, p.ys, p.angle, rest...);
}

TEST_F(SkeletonWorldTest, DrawnVerticesEqualTheModel) {
    struct Draw {
        const char* animation;  // set before the pose when not null
        Pose pose;
        int32_t colour;
        float alpha, depth;
    };
    // The cases cover mirrored scales, fractional positions, turns both ways and alpha on both
    // sides of 1. The last row names no animation, so it is still posed in "bob", set by the row
    // before it.
    const Draw draws[] = {
        {nullptr, {0, 100, 120, 1, 1, 0}, 0xFFFFFF, 1, 0},
        {nullptr, {10, 100, 120, 1, 1, 0}, 0x80C0FF, 0.5f, -20},
        {nullptr, {20, 60, 40.5f, -1.5f, 2, 30}, 0x00FF00, 1, 5},
        {nullptr, {44, 60, 40.5f, 0.75f, -1, -145}, 0xFFFFFF, 0.25f, 0},
        {"bob", {9, 12.25f, 80, 1, 1, 0}, 0x123456, 1, 0},
        {nullptr, {3, 12.25f, 80, 2, 2, 90}, 0xFFFFFF, 1.5f, 0},  // alpha above 1 saturates
    };
    // One instance serves all the rows, so the engine carries its animation along just as the
    // model's instance 0 does.
    CSkeletonInstance k(Guard());
    ModelRun model;
    model.scenario.ops.push_back(Op("new"));
    std::vector<SVertexTex> got;
    for (const Draw& d : draws) {
        if (d.animation != nullptr) {
            k.SetAnimation(d.animation);
            model.scenario.ops.push_back(Op("anim", 0, d.animation));
        }
        k.Pose(d.pose.frame, d.pose.x, d.pose.y, d.pose.xs, d.pose.ys, d.pose.angle, nullptr);
        GR_3D_SetMode(true);  // the depth counts in 3D mode only
        GR_3D_SetDepth(d.depth);
        k.DrawAttachments(d.colour, d.alpha);
        // Drawn flushes the batch and clears the recording, so each pass collects this row's
        // vertices alone and got keeps the order of the model's draw operations.
        const std::vector<SVertexTex> v = Drawn();
        got.insert(got.end(), v.begin(), v.end());
        model.scenario.ops.push_back(PoseOp("pose", 0, d.pose));
        model.scenario.ops.push_back(Op("draw", 0, d.colour, d.alpha, d.depth));
    }
    // Depth and 3D mode are global and outlive this test, so they are put back for the ones that
    // follow.
    GR_3D_SetDepth(0);
    GR_3D_SetMode(false);
    const auto want = model.Run();
    ASSERT_EQ(got.size(), want.size());
    // Checked apart from the model's count, so that two sides drawing nothing cannot agree: 6 rows
    // of 12 vertices make 72.
    ASSERT_EQ(got.size(), std::size(draws) * 12) << "a region and a two-triangle mesh per draw";
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const auto& w = want[i];
        ASSERT_EQ(w.size(), 7u);
        // Positions go through float arithmetic in the engine and may differ slightly, while the
        // depth is passed through unchanged and is compared exactly.
        EXPECT_NEAR(got[i].x, std::stod(w[1]), 2e-3);
        EXPECT_NEAR(got[i].y, std::stod(w[2]), 2e-3);
        EXPECT_EQ(got[i].z, std::stof(w[3]));
        const uint32_t wc = static_cast<uint32_t>(std::stoul(w[4]));
        // Each byte is compared alone because a rounding step of 1 in the top byte would be a
        // difference of 16777216 in the whole word.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(double((got[i].colour >> shift) & 0xFF), double((wc >> shift) & 0xFF), 1) << shift;
        EXPECT_NEAR(got[i].u, std::stod(w[5]), 1e-6);
        EXPECT_NEAR(got[i].v, std::stod(w[6]), 1e-6);
    }
}

// The box sprite's mask as the model reads it.
std::string BoxMaskJson() {
    // The size and the origin 4, 4 written below repeat those of the box sprite in GuardBlock; a
    // change there has to be made here too, or the model tests another shape.
    std::string bits;
    for (uint8_t b : skelworld::BoxMask()) bits += (bits.empty() ? "" : ",") + std::to_string(int(b));
    return "{\"box\":{\"w\":8,\"h\":8,\"ox\":4,\"oy\":4,\"bits\":[" + bits + "]}}";
}

// One collision test run on the engine and written as a model op.
struct Collision {
    std::string op;
    bool hit;
};

Collision RunCollision(CSkeletonInstance& k, CSkeletonInstance& other, int kind, const Pose& p, const float a[4],
                       const Pose& o) {
    // Each branch builds the model's text and the engine's call from the same values, so the two
    // cannot drift apart. The numbers 0 to 5 are those of the table's kind column and of i % 6 in
    // the random part.
    switch (kind) {
        case 0:
            return {PoseOp("point", 0, p, a[0], a[1]),
                    k.CollisionPoint(p.frame, p.x, p.y, p.xs, p.ys, p.angle, a[0], a[1])};
        case 1:
            return {PoseOp("line", 0, p, a[0], a[1], a[2], a[3]),
                    k.CollisionLine(p.frame, p.x, p.y, p.xs, p.ys, p.angle, a[0], a[1], a[2], a[3])};
        case 2:
            return {PoseOp("rect", 0, p, a[0], a[1], a[2], a[3]),
                    k.CollisionRectangle(p.frame, p.x, p.y, p.xs, p.ys, p.angle, a[0], a[1], a[2], a[3])};
        case 3:
            return {PoseOp("ellipse", 0, p, a[0], a[1], a[2], a[3]),
                    k.CollisionEllipse(p.frame, p.x, p.y, p.xs, p.ys, p.angle, a[0], a[1], a[2], a[3])};
        case 4: {
            // The box sprite placed at (a[0], a[1]) with o's scales and turn;
            // its instance box is generous, so the mask decides.
            const auto sx = int32_t(a[0]), sy = int32_t(a[1]);
            // With sx = 100 the box spans 88 to 112. The diamond reaches less than 4 pixels from
            // its origin, so even at the largest random scale, 2.5, it stays within 10 and the box
            // never cuts it off.
            const SpriteBox box{sx - 12, sy - 12, sx + 12, sy + 12};
            return {
                PoseOp("sprite", 0, p, "box", box.left, box.top, box.right, box.bottom, 0, sx, sy, o.xs, o.ys, o.angle),
                k.CollisionSprite(p.frame, p.x, p.y, p.xs, p.ys, p.angle, Sprite_Data(skelworld::kBox), box, 0, sx, sy,
                                  o.xs, o.ys, o.angle)};
        }
        default:
            // The 1 names the model's second instance, the counterpart of other.
            return {PoseOp("skeleton", 0, p, 1, o.frame, o.x, o.y, o.xs, o.ys, o.angle),
                    k.CollisionSkeleton(p.frame, p.x, p.y, p.xs, p.ys, p.angle, &other, o.frame, o.x, o.y, o.xs, o.ys,
                                        o.angle)};
    }
}

// What args holds depends on kind: a point or a sprite position uses the first two, a line,
// rectangle or ellipse all four, and a skeleton none. Kind 5 reads the whole of other, kind 4 only
// its scales and angle.
struct Case {
    const char* name;
    int kind;
    Pose pose;
    float args[4];
    Pose other;
    bool hit;
};

// The table is checked twice, against the hand-worked answers and later against the model, which
// shows that the model itself can be relied on for the random cases.
TEST_F(SkeletonWorldTest, CollisionsAsATableThenAgainstTheModel) {
    // Upright at (100, 100) the torso's box covers x 92..108, y 68..100; the
    // arm's box leaves (100, 76) towards +x turned 20 degrees clockwise on
    // screen (y down).
    const Pose up{0, 100, 100, 1, 1, 0};
    // Fills the column for kinds that do not read it.
    const Pose none{0, 0, 0, 1, 1, 0};
    const Case table[] = {
        {"point inside the torso", 0, up, {100, 90}, none, true},
        {"point beside it", 0, up, {90, 90}, none, false},
        {"point on the arm", 0, up, {115, 79}, none, true},
        {"line across the torso", 1, up, {80, 90, 120, 90}, none, true},
        {"line missing", 1, up, {80, 110, 120, 110}, none, false},
        {"rectangle over an edge", 2, up, {104, 85, 130, 95}, none, true},
        {"rectangle around everything", 2, up, {0, 200, 300, 0}, none, false},
        {"rectangle inside the torso", 2, up, {95, 85, 105, 95}, none, false},
        {"ellipse over the torso, plain", 3, up, {90, 80, 110, 100}, none, true},
        {"ellipse beside it, plain", 3, up, {60, 80, 80, 100}, none, false},
        {"ellipse over the torso, turned", 3, {0, 100, 100, 1, 1, 30}, {90, 80, 110, 100}, none, true},
        {"ellipse of radius 0 through the centre", 3, up, {100, 60, 100, 110}, none, true},
        {"ellipse of radius 0 beside it", 3, up, {91, 60, 91, 110}, none, false},
        {"sprite on the torso", 4, up, {100, 90}, Pose{0, 0, 0, 1, 1, 0}, true},
        {"sprite beside it", 4, up, {80, 90}, Pose{0, 0, 0, 1, 1, 0}, false},
        {"sprite scaled 0", 4, up, {100, 90}, Pose{0, 0, 0, 0, 1, 0}, false},
        {"skeletons overlapping", 5, up, {}, Pose{5, 110, 95, 1, 1, 10}, true},
        {"skeletons apart", 5, up, {}, Pose{5, 300, 95, 1, 1, 10}, false},
    };
    CSkeletonInstance k(Guard()), other(Guard(skelworld::kGuard2));
    ModelRun model;
    model.masks = BoxMaskJson();
    // Two "new" operations create the model's instances 0 and 1, matching k and other. They print
    // no result, so the model's lines start with the first collision.
    model.scenario.ops = {Op("new"), Op("new")};
    // Both lists grow by one with each collision operation, which keeps got, names and the model's
    // lines on the same index.
    std::vector<bool> got;
    std::vector<std::string> names;
    for (const Case& c : table) {
        const Collision r = RunCollision(k, other, c.kind, c.pose, c.args, c.other);
        model.scenario.ops.push_back(r.op);
        got.push_back(r.hit);
        names.push_back(c.name);
        // Rectangles: only the diagonal and the edges count, so one lying
        // wholly inside a polygon, or around all of them, does not collide.
        EXPECT_EQ(r.hit, c.hit) << c.name;
    }
    // Random placements, turns and scales of every kind.
    std::mt19937 rng(5105);
    // The ranges keep both shapes near each other, so that hits and misses are both common.
    std::uniform_real_distribution<float> at(40, 160), turn(-180, 180), scale(0.5f, 2.5f), size(0, 40);
    std::uniform_int_distribution<int> frame(0, 60), sign(0, 3);
    for (int i = 0; i < 240; ++i) {
        // 240 rounds give each of the six kinds 40 tries.
        const int kind = i % 6;
        // One draw in four turns the sign, mirroring a scale or making the second corner lie
        // before the first.
        auto s = [&](float v) { return sign(rng) == 0 ? -v : v; };
        // Values in braces are evaluated from left to right, so the random numbers are used in a
        // fixed order; as plain function arguments their order would be open.
        const Pose p{frame(rng), at(rng), at(rng), s(scale(rng)), s(scale(rng)), turn(rng)};
        const Pose plain{frame(rng), std::round(at(rng)), std::round(at(rng)), 1, 1, 0};
        // Half of the ellipses get an unscaled, unturned pose at whole coordinates: i = 3, 15, 27
        // and so on, while i = 9, 21 keep the random one.
        const Pose& mine = kind == 3 && i % 12 == 3 ? plain : p;
        const float x = at(rng), y = at(rng);
        const float args[4] = {x, y, x + s(size(rng)), y + s(size(rng))};
        // Ellipses get their corners sorted; lines and rectangles keep them as drawn, so reversed
        // corners are tested as well.
        const float ordered[4] = {std::min(args[0], args[2]), std::min(args[1], args[3]), std::max(args[0], args[2]),
                                  std::max(args[1], args[3])};
        // Drawn in every round, even for kinds that ignore it, so the placements of later rounds
        // do not depend on the kind.
        const Pose o{frame(rng), at(rng), at(rng), s(scale(rng)), s(scale(rng)), turn(rng)};
        const Collision r = RunCollision(k, other, kind, mine, kind == 3 ? ordered : args, o);
        model.scenario.ops.push_back(r.op);
        got.push_back(r.hit);
        names.push_back("random " + std::to_string(i) + " kind " + std::to_string(kind));
    }
    const auto want = model.Run();
    ASSERT_EQ(want.size(), got.size());
    int hits = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], want[i][1] == "1") << names[i];
        hits += got[i];
    }
    // Of the 258 results, 18 from the table and 240 random, between 41 and 217 must be hits. A
    // test that nearly always gave one answer would otherwise agree with the model and prove
    // little.
    EXPECT_GT(hits, 40) << "the random placements hit often enough to mean something";
    EXPECT_LT(hits, int(got.size()) - 40);
}

}  // namespace
