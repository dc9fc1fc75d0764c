// Vector sprites through the program's start-up on the recording device: a
// SPRT kind-1 entry carrying sprite_vector_oracle.py's scene loads and draws
// through the renderer start-up installs, tiles the area it is given, and a
// damaged entry fails the load as a damaged chunk; ".zzs" files come in
// through sprite_add from the save area, then the game folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "SpriteChunk.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "support/MiniWorld.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

using miniworld::MiniWorld;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Oracle {
    std::string dir;
    explicit Oracle(const char* command) {
        char templ[] = "/tmp/quill_vector_boot_XXXXXX";
        if (mkdtemp(templ) == nullptr) return;
        dir = templ;
        const std::string cmd = support::Python() + " " + support::SourceDir() +
                                "/tests/Files/Sprite/sprite_vector_oracle.py " + command + " " + dir;
        if (std::system(cmd.c_str()) != 0) dir.clear();
    }
    ~Oracle() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::vector<uint8_t> Bytes(const std::string& name) const { return ReadBytes(dir + "/" + name); }
};

// The vertices the device drew since the last clear, per draw.
std::vector<size_t> DrawnVertexCounts() {
    GraphicsFlush();
    std::vector<size_t> out;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw && c.stride != 0) out.push_back(c.bytes.size() / c.stride);
    Graphics_ClearRecording();
    return out;
}

assetwriter::AssetWriter Game(const std::vector<uint8_t>& vectorData) {
    assetwriter::AssetWriter w;
    assetwriter::Sprite v{.name = "spr_scene", .width = 1, .height = 1, .precise = 0, .xOrigin = 10, .yOrigin = 8};
    v.bboxLeft = 2, v.bboxTop = 3, v.bboxRight = 4, v.bboxBottom = 5;
    v.specialKind = SPRITE_KIND_VECTOR;
    v.specialData = vectorData;
    assetwriter::SetSpriteChunks(w, {v}, {});
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

class VectorBootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        ASSERT_FALSE(draw_.dir.empty());
    }
    void TearDown() override { world_.Stop(); }

    support::TempSaveArea save_;
    Oracle draw_{"draw"};
    MiniWorld world_;
};

TEST_F(VectorBootTest, ASpriteEntryOfKindOneLoadsDrawsAndTiles) {
    ASSERT_TRUE(world_.Start(Game(draw_.Bytes("scene.zzs")))) << miniworld::g_Log;
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->kind, SPRITE_KIND_VECTOR);
    ASSERT_NE(s->vector, nullptr);
    EXPECT_EQ(s->frameCount, 1);
    // Precise off: the entry's box and origin stay; the size is the header's.
    EXPECT_EQ((std::vector<int32_t>{s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom}),
              (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(s->xOrigin, 10);
    EXPECT_EQ(s->width, 120);
    EXPECT_EQ(s->height, 120);
    EXPECT_GE(s->vector->items[3].texture, 0);

    // Drawn through the renderer start-up installed: the scene's seven
    // batches (sprite_vector_oracle.py's model, checked vertex by vertex on
    // the recording device by test_sprite_vector).
    Graphics_ClearRecording();
    Start_Frame();
    s->Draw(0, 100, 90, 1.5f, 0.75f, 30, 0xC0FFFF, 0.8f);
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<size_t>{12, 6, 3, 6, 6, 3, 6}));

    // Tiled over 300 x 130 from (7, 9): 120 x 120 tiles, ceil(area / tile)
    // + 1 columns and rows, each the frame's 42 vertices.
    s->DrawTiled(0, 7, 9, 1, 1, 1, 1, 0, 0, 300, 130, 0xFFFFFF, 1);
    size_t vertices = 0;
    for (size_t n : DrawnVertexCounts()) vertices += n;
    const size_t tiles = size_t(std::ceil(300.0 / 120) + 1) * size_t(std::ceil(130.0 / 120) + 1);
    EXPECT_EQ(vertices, tiles * 42);
    End_Frame(false);
}

TEST_F(VectorBootTest, ADamagedEntryFailsTheLoadAsADamagedChunk) {
    Oracle damaged("damaged");
    ASSERT_FALSE(damaged.dir.empty());
    for (const char* name : {"triangle_index", "items", "truncated_head"}) {
        SCOPED_TRACE(name);
        // The entry's data runs to the chunk's end: a truncated file is
        // damaged even though the block goes on.
        EXPECT_FALSE(world_.Start(Game(damaged.Bytes(std::string("damaged_") + name + ".zzs"))));
        EXPECT_NE(miniworld::g_Log.find("Damaged Chunk SPRT"), std::string::npos) << miniworld::g_Log;
        world_.Stop();
    }
}

TEST_F(VectorBootTest, SpriteAddReadsZzsFilesFromTheSaveAreaThenTheGameFolder) {
    ASSERT_TRUE(world_.Start(Game(draw_.Bytes("scene.zzs")))) << miniworld::g_Log;
    Oracle parse("parse");
    Oracle damaged("damaged");
    char savePath[1024], bundlePath[1024];
    LoadSave_SavePath(savePath, sizeof savePath, "ship.zzs");
    LoadSave_BundlePath(bundlePath, sizeof bundlePath, "ship.ZZS");
    const std::string saveDir = std::string(savePath).substr(0, std::string(savePath).rfind('/'));
    std::system(("mkdir -p '" + saveDir + "'").c_str());
    auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    };
    // The game folder alone: the masked sprite.
    write(bundlePath, parse.Bytes("masked.zzs"));
    const int32_t fromGame = Sprite_Add("ship.ZZS", 1, false, true, false, true, 7, 5);
    ASSERT_EQ(fromGame, 1);
    EXPECT_EQ(Sprite_Data(fromGame)->kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(Sprite_Data(fromGame)->MaskCount(), 3);
    EXPECT_TRUE(Sprite_Data(fromGame)->preciseCollision);
    // The save area first: the scene, without masks (precise 0).
    write(savePath, draw_.Bytes("scene.zzs"));
    const int32_t fromSave = Sprite_Add("ship.zzs", 1, true, true, false, true, 10, 8);
    ASSERT_EQ(fromSave, 2);
    const CSprite* s = Sprite_Data(fromSave);
    EXPECT_EQ(s->kind, SPRITE_KIND_VECTOR);
    EXPECT_FALSE(s->preciseCollision);
    EXPECT_FALSE(s->MasksPresent());
    EXPECT_EQ(s->xOrigin, 10);
    EXPECT_EQ(s->yOrigin, 8);
    Graphics_ClearRecording();
    Start_Frame();
    s->Draw(0, 100, 90, 1.5f, 0.75f, 30, 0xC0FFFF, 0.8f);
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<size_t>{12, 6, 3, 6, 6, 3, 6}));
    End_Frame(false);
    // A damaged file: -1 and the slot is gone; the next add takes its index.
    write(savePath, damaged.Bytes("damaged_fringe_index.zzs"));
    EXPECT_EQ(Sprite_Add("ship.zzs", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), 3);
    std::remove(savePath);
    std::remove(bundlePath);
    EXPECT_EQ(Sprite_Add("ship.zzs", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), 3);
}

}  // namespace
