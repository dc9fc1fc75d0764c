// Paths through the program's own start-up: a PATH chunk from the asset
// writer (straight, smooth and open, smooth and closed, an empty slot) fills
// the table through the chunk dispatcher, a path's name resolves as a
// constant, an instance started on the smooth path follows the polyline
// path_model.py computes for it, shutdown empties the table; damaged chunks
// fail the load with the dispatcher's message and leave no path. The fuzz
// target's PATH seeds are what the writer makes now.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Path/Path_Main.h"
#include "PathChunk.h"
#include "PathTestSupport.h"
#include "support/LoaderSeeds.h"
#include "support/MiniWorld.h"

namespace {

using miniworld::MiniWorld;
using pathtest::Json;

// The chunk and the model's input are both built from this list, so the rider and the expected
// polyline start from the same control points.
const std::vector<std::array<float, 3>> kWave = {
    {40, 400, 100}, {160, 80, 50}, {300, 420, 100}, {440, 60, 150}, {600, 400, 100}};

// The order is the table index: an empty second entry keeps index 1 without a path, so pth_wave is
// 2 and pth_loop is 3. The expected values in the start-up test and the damage cases, which change
// entry 2, rely on these positions.
std::vector<std::optional<assetwriter::Path>> Paths() {
    return {
        assetwriter::Path{.name = "pth_line",
                          .kind = 0,
                          .closed = 0,
                          .precision = 4,
                          .points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}},
        std::nullopt,
        assetwriter::Path{.name = "pth_wave", .kind = 1, .closed = 0, .precision = 4, .points = kWave},
        assetwriter::Path{.name = "pth_loop",
                          .kind = 1,
                          .closed = 1,
                          .precision = 4,
                          .points = {{100, 100, 100}, {500, 100, 100}, {300, 400, 100}}},
        // Precisions beyond 0..8 are held to them.
        assetwriter::Path{.name = "pth_fine", .kind = 1, .closed = 0, .precision = 1000, .points = {{0, 0, 100}}},
        assetwriter::Path{.name = "pth_coarse", .kind = 0, .closed = 7, .precision = -5, .points = {}},
    };
}

// Code 0 starts the instance on pth_wave (absolute, path speed 6, stop at
// the end); code 1, its end step, notes where the step left it.
struct Sample {
    double t, x, y;
};
// Code 1 appends to this during the frames. It outlives a test, so the test that reads it clears
// it first.
std::vector<Sample> g_samples;

assetwriter::AssetWriter Game() {
    // Every slot is emptied before two are filled, so code set by an earlier test cannot run in
    // this game. The indices 0 and 1 below must match the codeIndex values of obj_rider's events.
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Code[0] = [](CInstance* self, CInstance*) {
        self->StartPath(Path_Find("pth_wave"), 6, 1, 0, false, 0);
    };
    miniworld::g_Code[1] = [](CInstance* self, CInstance*) {
        g_samples.push_back({self->pathPosition, self->x, self->y});
    };
    assetwriter::AssetWriter w;
    w.header().projectName = "Paths";
    assetwriter::SetPathChunk(w, Paths());
    const int32_t rider =
        w.AddObject({.name = "obj_rider",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 3, .subtype = 2, .codeIndex = 1}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    // The point (10, 10) lies off the wave, whose control points start at x = 40, so a rider that
    // never joined the path would miss the modelled positions.
    room.instances.push_back({.x = 10, .y = 10, .object = rider});
    w.AddRoom(room);
    return w;
}

TEST(PathBoot, StartUpLoadsTheTableAndAnInstanceFollowsTheSmoothPath) {
    g_samples.clear();
    MiniWorld world;
    ASSERT_TRUE(world.Start(Game())) << miniworld::g_Log;
    ASSERT_EQ(Path_Number(), 6);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    // These arrays run parallel to the slots of Paths(). The null name marks the empty slot, whose
    // other values are placeholders that the loop skips. The written precisions 1000 and -5 are
    // expected as 8 and 0, and the written closed value 7 as true.
    const char* names[] = {"pth_line", nullptr, "pth_wave", "pth_loop", "pth_fine", "pth_coarse"};
    const int32_t kinds[] = {0, 0, 1, 1, 1, 0}, precisions[] = {4, 0, 4, 4, 8, 0};
    const bool closed[] = {false, false, false, true, false, true};
    const auto written = Paths();
    for (int32_t i = 0; i < 6; ++i) {
        // The empty slot must be skipped before written[i] is dereferenced, since it holds no
        // path.
        if (names[i] == nullptr) continue;
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Path_Find(names[i]), i);
        EXPECT_STREQ(Path_Name(i), names[i]);
        const CPath* p = Path_Data(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetKind(), kinds[i]);
        EXPECT_EQ(p->GetPrecision(), precisions[i]);
        EXPECT_EQ(p->GetClosed(), closed[i]);
        ASSERT_EQ(p->GetCount(), static_cast<int32_t>(written[i]->points.size()));
        for (int32_t k = 0; k < p->GetCount(); ++k) {
            // Coordinates and speeds are compared exactly: they are small whole numbers that a
            // float holds without rounding.
            EXPECT_EQ(p->GetPoint(k).x, written[i]->points[k][0]);
            EXPECT_EQ(p->GetPoint(k).y, written[i]->points[k][1]);
            EXPECT_EQ(p->GetPoint(k).speed, written[i]->points[k][2]);
        }
    }
    EXPECT_FLOAT_EQ(Path_Data(0)->GetLength(), 200);
    // A closed smooth path has one curve per control point. At precision 4 each gives 15 points,
    // and one more closes the loop: 3 * 15 + 1 = 46.
    EXPECT_EQ(Path_Data(3)->GetComputedCount(), 3 * 15 + 1);

    // Names resolve as constants, before the game's own constants.
    RValue resolved;
    ASSERT_TRUE(Code_Constant_Resolve("pth_loop", &resolved));
    EXPECT_EQ(resolved.val, 3);
    ASSERT_TRUE(Code_Constant_Resolve("pth_wave", &resolved));
    EXPECT_EQ(resolved.val, 2);

    // The rider follows the wave: where each step left it is the modelled
    // polyline at its path position.
    world.Frames(80);
    // Without enough samples the comparison loop below would pass while checking little or
    // nothing; the next check makes sure the rider really moved along the path.
    ASSERT_GT(g_samples.size(), 60u);
    EXPECT_GT(g_samples.back().t, 0.3);
    Json in;
    in.Raw("{\"closed\": false, \"points\": [");
    for (size_t i = 0; i < kWave.size(); ++i) in.Item(i).Numbers({kWave[i][0], kWave[i][1], kWave[i][2]});
    in.Raw("], \"ts\": [");
    // The positions go out in sample order, and the loop below reads one x, y pair back for each,
    // in the same order.
    for (size_t i = 0; i < g_samples.size(); ++i) in.Item(i).Number(g_samples[i].t);
    in.Raw("]}");
    std::istringstream out(pathtest::RunModel("follow", in.Text()));
    for (const Sample& s : g_samples) {
        // If the model fails or its output runs short, these stay at 0, far from the wave's x
        // values, so the sample fails instead of being skipped.
        double x = 0, y = 0;
        out >> x >> y;
        EXPECT_NEAR(s.x, x, 0.01) << "t " << s.t;
        EXPECT_NEAR(s.y, y, 0.01) << "t " << s.t;
    }

    world.Stop();
    EXPECT_EQ(Path_Number(), 0);
    miniworld::g_Code.clear();
}

// A PATH chunk the writer cannot describe: its words as given, those at the
// indices in `relative` counted from the chunk's first byte.
assetwriter::ChunkWriterFn Words(std::vector<uint32_t> words, std::vector<size_t> relative) {
    return [words = std::move(words), relative = std::move(relative)](assetwriter::ChunkContext& ctx) {
        // The chunk's place in the image is known only when the writer runs, so relative words are
        // resolved here. With words {1, 8, 0, 0} and relative {1}, the second word becomes start +
        // 8, the offset of the third word.
        const uint32_t start = ctx.image.Pos();
        for (size_t i = 0; i < words.size(); ++i) {
            const bool shifted = std::find(relative.begin(), relative.end(), i) != relative.end();
            ctx.image.PutU32(shifted ? start + words[i] : words[i]);
        }
    };
}

// Each change is applied to a finished Game() writer and puts another PATH chunk in place of the
// good one.
struct Damage {
    const char* what;
    std::function<void(assetwriter::AssetWriter&)> apply;
};

// The fuzz seed test takes the first case for paths_damaged.win, so putting another case in front
// changes the bytes that seed is compared with.
std::vector<Damage> Damages() {
    // Starts from a fresh Paths() and alters only pth_wave, entry 2, so the other entries stay
    // well formed. The callback is captured by value because the returned function outlives this
    // call.
    auto paths = [](std::function<void(assetwriter::Path&)> change) {
        return [change](assetwriter::AssetWriter& w) {
            auto p = Paths();
            change(*p[2]);
            assetwriter::SetPathChunk(w, p);
        };
    };
    // In the wrapping case, 0x15555556 points of three 4-byte floats take 2^32 + 8 bytes, which is
    // just 8 in 32-bit arithmetic; a size check done in 32 bits would let the count through.
    return {
        {"more points than the chunk holds", paths([](assetwriter::Path& p) { p.rawPointCount = 1000; })},
        {"a negative point count", paths([](assetwriter::Path& p) { p.rawPointCount = -1; })},
        {"a point count that wraps", paths([](assetwriter::Path& p) { p.rawPointCount = 0x15555556; })},
        {"a name past the block", paths([](assetwriter::Path& p) { p.rawNameOffset = 0x7FFFFFF0; })},
        {"a name inside no string", paths([](assetwriter::Path& p) { p.rawNameOffset = 9; })},
        {"an entry past the block",
         [](assetwriter::AssetWriter& w) {
             // This offset is so close to the top of the 32-bit range that adding 16 or more to it
             // wraps round to a small number.
             w.SetChunkWriter("PATH", Words({1, 0xFFFFFFF0}, {}));
         }},
        {"an entry outside the chunk",
         [](assetwriter::AssetWriter& w) {
             // With no relative index, the 8 stays an offset from the start of the image, not from
             // the start of the chunk.
             w.SetChunkWriter("PATH", Words({1, 8}, {}));
         }},
        {"an entry cut by the chunk's end",
         [](assetwriter::AssetWriter& w) {
             // The entry offset is good here, but only two words, 8 bytes, follow it before the
             // chunk ends.
             w.SetChunkWriter("PATH", Words({1, 8, 0, 0}, {1}));
         }},
        {"more entries than the chunk holds",
         [](assetwriter::AssetWriter& w) {
             w.SetChunkWriter("PATH", Words({1000, 0}, {}));
         }},
        {"a chunk without its count",
         [](assetwriter::AssetWriter& w) {
             // Two bytes are too few for the 32-bit count itself, so this case needs a raw chunk
             // instead of whole words.
             w.AddRawChunk("PATH", {1, 0});
         }},
    };
}

TEST(PathBoot, DamagedChunksFailTheLoadWithTheDispatchersMessage) {
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.what);
        // A new writer for each case keeps one damage from carrying over into the next.
        assetwriter::AssetWriter w = Game();
        d.apply(w);
        MiniWorld world;
        EXPECT_FALSE(world.Load(w.Build()));
        EXPECT_NE(miniworld::g_Log.find("Damaged Chunk PATH"), std::string::npos) << miniworld::g_Log;
        EXPECT_EQ(Path_Number(), 0);
        world.Stop();
    }
    miniworld::g_Code.clear();
}

TEST(PathBoot, FuzzSeedsAreTheWritersCurrentOutput) {
    ASSERT_NE(std::getenv("QUILL_TEST_SOURCE_DIR"), nullptr);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    seeds.emplace_back("paths.win", Game().Build());
    assetwriter::AssetWriter damaged = Game();
    Damages()[0].apply(damaged);
    seeds.emplace_back("paths_damaged.win", damaged.Build());
    for (auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        support::ExpectCommittedSeed(name, bytes);
        MiniWorld world;
        // The file name decides the expected result: the good seed must load all six slots, the
        // damaged one must fail and leave the table empty.
        const bool ok = name.find("damaged") == std::string::npos;
        EXPECT_EQ(world.Load(bytes), ok) << miniworld::g_Log;
        EXPECT_EQ(Path_Number(), ok ? 6 : 0);
        world.Stop();
    }
    miniworld::g_Code.clear();
}

}  // namespace
