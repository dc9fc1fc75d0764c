// The loader fuzz target's seed corpus: blocks written by the asset writer.
// The committed seeds must be what the writer makes now and must load; run
// with QUILL_WRITE_SEEDS=1 to rewrite them after a change of the writer.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "LoadFixture.h"
#include "support/LoaderSeeds.h"

using namespace loadtest;
using assetwriter::AssetWriter;

namespace {

std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    {
        AssetWriter w;
        w.options().constants = {{"VersionMajor", "1"}, {"VersionMinor", "2"}};
        w.AddScript({.name = "scr_a", .codeIndex = 0});
        w.AddEmptyScriptSlot();
        w.AddScript({.name = "scr_b", .codeIndex = 1});
        w.AddObject({.name = "obj_a",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 2}, {.type = 4, .subtype = 1, .codeIndex = 3}}});
        w.AddObject({.name = "obj_b", .parent = 0, .events = {{.type = 3, .subtype = 0, .codeIndex = 4}}});
        w.AddEmptyObjectSlot();
        w.AddTimeline({.name = "tl_a", .moments = {{.step = 5, .codeIndex = 5}, {.step = 9, .codeIndex = 6}}});
        w.AddRoom({.name = "rm_a"});
        w.AddTexture({.flags = 1, .png = {0x89, 'P', 'N', 'G'}});
        w.AddTexturePageEntry({.width = 4, .page = 0});
        w.AddTexturePageEntry({.width = 4, .page = 3});
        seeds.emplace_back("full.win", w.Build());
    }
    {
        AssetWriter w;
        w.header().bytecodeVersion = 8;
        w.options().oldForm = true;
        w.AddObject({.name = "obj_p",
                     .physics = {.enabled = true, .points = {{0, 0}, {4, 4}}},
                     .events = {{.type = 8, .subtype = 0, .codeIndex = 7}}});
        w.AddRoom({.name = "rm_a"});
        seeds.emplace_back("version8.win", w.Build());
    }
    {
        AssetWriter w;
        w.AddRawChunk("DAFL", {});
        w.AddRawChunk("ZZZZ", {1, 2, 3, 4});
        seeds.emplace_back("unknown.win", w.Build());
    }
    return seeds;
}

using SeedTest = LoaderTest;

TEST_F(SeedTest, CorpusIsTheWritersCurrentOutput) {
    ASSERT_NE(std::getenv("QUILL_TEST_SOURCE_DIR"), nullptr);
    for (auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        support::ExpectCommittedSeed(name, bytes);
        EXPECT_EQ(Load(bytes), name != "unknown.win");
    }
}

}  // namespace
