// The BGND seeds of the asset-block fuzz target (fuzz/Files/Runner/
// loader_corpus): blocks written by the asset writer, one whole and one whose
// entry names no page entry. The committed seeds must be what the writer makes
// now, and load (or fail to) through the program's start-up; run with
// QUILL_WRITE_SEEDS=1 to rewrite them after a change of the writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "support/LoaderSeeds.h"
#include "support/MiniWorld.h"

namespace {

assetwriter::AssetWriter Backgrounds() {
    assetwriter::AssetWriter w;
    w.AddTexture({.flags = 0, .png = {0x89, 'P', 'N', 'G'}});
    w.AddTexturePageEntry({.x = 1, .y = 2, .width = 4, .height = 3, .cropWidth = 4, .cropHeight = 3, .fullWidth = 4,
                           .fullHeight = 3, .page = 0});
    w.AddTexturePageEntry({.width = 8, .height = 8, .fullWidth = 8, .fullHeight = 8, .page = 0});
    w.AddBackground({.name = "bg_a", .transparent = 1, .preload = 1, .pageEntry = 0});
    w.AddEmptyBackgroundSlot();
    w.AddBackground({.name = "bg_b", .smooth = 1, .pageEntry = 1});
    w.AddBackground({.name = "bg_none"});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.backgrounds.push_back({.visible = true, .background = 2, .stretch = true});
    room.tiles.push_back({.background = 0, .width = 4, .height = 3});
    w.AddRoom(room);
    return w;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    seeds.emplace_back("backgrounds.win", Backgrounds().Build());
    assetwriter::AssetWriter damaged = Backgrounds();
    damaged.AddBackground({.name = "bg_bad", .rawPageOffset = 12});
    seeds.emplace_back("backgrounds_damaged.win", damaged.Build());
    return seeds;
}

TEST(BackgroundSeeds, CorpusIsTheWritersCurrentOutput) {
    ASSERT_NE(std::getenv("QUILL_TEST_SOURCE_DIR"), nullptr);
    for (auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        support::ExpectCommittedSeed(name, bytes);
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::MiniWorld world;
        const bool damaged = name.find("damaged") != std::string::npos;
        EXPECT_EQ(world.Load(bytes), !damaged) << miniworld::g_Log;
        EXPECT_EQ(Background_Number(), damaged ? 0 : 4);
        world.Stop();
    }
}

}  // namespace
