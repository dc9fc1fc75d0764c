// Device textures on the recording back end: sizes and limits, "RAW " blocks,
// render-target resolves, on-demand creation and flushes, binds and swaps,
// release, failures and their log lines.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/GraphicsOptions.h"
#include "Files/Base/RunSettings.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/Png.h"

namespace {

// Each test gets a fake device and a console of its own, then checks the device textures from
// three sides: the calls the back end recorded, the bytes the fake holds for a texture, and the
// text written to the log. The mode, the console pointer, the options and the fake are global, so
// SetUp puts them in a known state and TearDown undoes what a test may have changed.
class TexturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GraphicsFake_Reset();
        ASSERT_TRUE(Graphics_CreateInterface(nullptr));
        GraphicsPresentParams p;
        p.width = 64, p.height = 48;
        ASSERT_EQ(Graphics_CreateDevice(nullptr, 0x42, p), GRAPHICS_OK);
        // 0 forces textures to be made at once, 1 forces them to be made on demand, and -1 hands
        // the choice back to the graphics options. Tests start in the immediate mode and switch as
        // they need.
        GR_D3D_OverrideTexturesOnDemand(0);
        GR_D3D_ResetTextureSwaps();
        // The console that was installed is only borrowed and goes back in TearDown, while log_
        // belongs to the fixture.
        saved_ = g_pDebugConsole;
        log_ = new TErrStreamConsole();
        g_pDebugConsole = log_;
        // Cleared last, so that the calls made while creating the device do not show up in a
        // test's counts.
        Graphics_ClearRecording();
    }
    // The textures go first, while the fake and the log console are still in place for whatever
    // their release calls or writes. Resetting the fake first would take the device side away from
    // under them.
    void TearDown() override {
        GR_D3D_TexturesShutdown();
        GR_D3D_OverrideTexturesOnDemand(-1);
        g_CommandLineOptions.compressTextures = false;
        // The global pointer is put back before the delete, so it does not point at a freed
        // console at any moment.
        g_pDebugConsole = saved_;
        delete log_;
        GraphicsFake_Reset();
    }
    // Text() can be null, and a std::string must not be built from a null pointer, so that case
    // becomes an empty string.
    std::string Log() const { return log_->Text() ? log_->Text() : ""; }
    // Picks out the recorded calls of one kind, in the order they were made. The pointers lead
    // into the recording itself, so use them before the recording is cleared or grows, and fetch
    // them again afterwards.
    static std::vector<const GraphicsCall*> Calls(GraphicsCall::Kind kind) {
        std::vector<const GraphicsCall*> out;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == kind) out.push_back(&c);
        return out;
    }
    // Gives the bytes of the largest level as the fake stores them. If the fake has no such
    // texture the result is empty, so check the size before indexing into it.
    static std::vector<uint8_t> Level0(const DeviceTexture* t) {
        GraphicsFakeTexture f;
        return GraphicsFake_Texture(t->texture, &f) ? f.level0 : std::vector<uint8_t>{};
    }
    // Counts by following the next links from the head, so a record that was released but not
    // unlinked would show up here.
    static int ListLength() {
        int n = 0;
        for (DeviceTexture* t = GR_D3D_TextureList(); t; t = t->next) ++n;
        return n;
    }

    tagIConsole* saved_ = nullptr;
    TErrStreamConsole* log_ = nullptr;
};

// A "RAW " block: header then the pixel bytes.
std::vector<uint8_t> Raw(int32_t w, int32_t h, int32_t kind, const std::vector<uint8_t>& pixels) {
    // The header is 16 bytes: the tag, then width, height and kind as 32-bit integers. Nothing
    // compares the pixel bytes with w and h, which lets tests build blocks that are too short or
    // have impossible sizes.
    std::vector<uint8_t> b(16 + pixels.size());
    std::memcpy(b.data(), "RAW ", 4);
    std::memcpy(&b[4], &w, 4);
    std::memcpy(&b[8], &h, 4);
    std::memcpy(&b[12], &kind, 4);
    std::copy(pixels.begin(), pixels.end(), b.begin() + 16);
    return b;
}

// One row of the size table: the mode, creation flags and device limit that go in, and the width
// and height the record must report. In these rows a flags value of 1 asks for a render target.
struct SizeCase {
    const char* what;
    bool onDemand;
    uint32_t flags;
    // What the fake device reports as its largest texture. 0 stands for a device that reports
    // nothing useful, and the limit used is then 8192.
    int32_t deviceMax;
    int32_t w, h;
    int32_t wantW, wantH;
};

// Without a test override the on-demand choice is the graphics options' flag
// (options.ini's CreateTexturesOnDemand).
TEST_F(TexturesTest, OnDemandFollowsTheGraphicsOptionsWithoutAnOverride) {
    // SetUp has forced the immediate mode, which would hide the option, so the override is lifted
    // first.
    GR_D3D_OverrideTexturesOnDemand(-1);
    for (bool on : {true, false}) {
        g_GraphicsOptions.createTexturesOnDemand = on;
        EXPECT_EQ(GR_D3D_TexturesOnDemand(), on);
    }
    // The option says yes and the override says no, so the result shows which of them wins.
    g_GraphicsOptions.createTexturesOnDemand = true;
    GR_D3D_OverrideTexturesOnDemand(0);
    EXPECT_FALSE(GR_D3D_TexturesOnDemand());
    // TearDown does not restore this option, so the test has to leave it off for the ones that
    // follow.
    g_GraphicsOptions.createTexturesOnDemand = false;
}

// Rounding comes before the limit. A width of 2049 goes up to 4096 and is then cut to 3000, which
// leaves a size that is not a power of two. On-demand textures and render targets skip the
// rounding but not the limit, so 20000 x 9 becomes 8192 x 9. Sizes of zero or less become 1, and
// 8192 stays the ceiling even when the device offers 16384.
TEST_F(TexturesTest, SizesRoundToPowersOfTwoExceptOnDemandAndForRenderTargets) {
    const SizeCase cases[] = {
        {"immediate", false, 0, 8192, 100, 50, 128, 64},
        {"on demand", true, 0, 8192, 100, 50, 100, 50},
        {"render target", false, 1, 8192, 100, 50, 100, 50},
        {"render target on demand", true, 1, 8192, 100, 50, 100, 50},
        {"past the limit", false, 0, 8192, 20000, 3, 8192, 4},
        {"device says 0", false, 0, 0, 20000, 1, 8192, 1},
        {"small limit", false, 0, 4096, 5000, 3, 4096, 4},
        {"limit not a power of two", false, 0, 3000, 2049, 2, 3000, 2},
        {"exact size past the limit", true, 0, 8192, 20000, 9, 8192, 9},
        {"render target past the limit", false, 1, 4096, 5000, 100, 4096, 100},
        {"device above what the size fields hold", true, 0, 16384, 12000, 1, 8192, 1},
        {"zero and negative sizes", false, 0, 8192, 0, -5, 1, 1},
    };
    for (const SizeCase& c : cases) {
        GraphicsFake_SetMaxTextureSize(c.deviceMax);
        GR_D3D_OverrideTexturesOnDemand(c.onDemand ? 1 : 0);
        DeviceTexture* t = GR_D3D_CreateTexture(c.w, c.h, 0, c.flags, 6);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->Width(), c.wantW) << c.what;
        EXPECT_EQ(t->Height(), c.wantH) << c.what;
        EXPECT_EQ(t->MipLevels(), 1) << c.what;
        // On demand, creation makes just the record, for render targets too. Otherwise the device
        // texture exists as soon as the call returns.
        EXPECT_EQ(t->texture != 0, !c.onDemand) << c.what;
        GR_D3D_ReleaseTexture(t);
    }
    GraphicsFake_SetMaxTextureSize(0);
    EXPECT_EQ(GR_D3D_GetMaxTextureSize(), 8192);
    GraphicsFake_SetMaxTextureSize(2048);
    EXPECT_EQ(GR_D3D_GetMaxTextureSize(), 2048);
}

TEST_F(TexturesTest, ImmediateTextureIsMadeAtItsRoundedSizeWithAZeroedSystemCopy) {
    DeviceTexture* t = GR_D3D_CreateTexture(100, 50, 0, 0, 6);
    ASSERT_NE(t, nullptr);
    const auto made = Calls(GraphicsCall::kCreateTexture);
    ASSERT_EQ(made.size(), 1u);
    // For a creation call the third and fourth rect entries hold the width and height, here the
    // rounded 128 x 64 and not the requested 100 x 50.
    EXPECT_EQ(made[0]->rect[2], 128);
    EXPECT_EQ(made[0]->rect[3], 64);
    EXPECT_EQ(made[0]->b, uint32_t{GFMT_A8R8G8B8});
    ASSERT_NE(t->systemCopy, nullptr);
    // The system copy starts on a 16-byte boundary, so whatever allocates it has to keep that
    // alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t->systemCopy) % 16, 0u);
    // The copy covers the rounded size: 128 * 64 * 4 = 32768 bytes. It must be zeroed to its end,
    // because an image smaller than the texture leaves the columns and rows past it untouched.
    // ASSERT stops at the first wrong byte instead of reporting thousands.
    for (int i = 0; i < 128 * 64 * 4; ++i) ASSERT_EQ(t->systemCopy[i], 0) << i;
    EXPECT_EQ(GR_D3D_TextureList(), t);
    EXPECT_TRUE(t->flags & kTexturePoolDefault);
    EXPECT_FALSE(t->flags & kTexturePoolManaged);
}

TEST_F(TexturesTest, ListKeepsNewestFirstAndReleaseUnlinksFromTheMiddle) {
    DeviceTexture* a = GR_D3D_CreateTexture(4, 4, 0, 0, 6);
    DeviceTexture* b = GR_D3D_CreateTexture(4, 4, 0, 0, 6);
    DeviceTexture* c = GR_D3D_CreateTexture(4, 4, 0, 0, 6);
    EXPECT_EQ(GR_D3D_TextureList(), c);
    EXPECT_EQ(c->next, b);
    // The middle record is the case where the neighbour's link must be rewritten: c has to point
    // to a afterwards. The live texture count shows that the device side went as well.
    GR_D3D_ReleaseTexture(b);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(ListLength(), 2);
    EXPECT_EQ(GraphicsFake_LiveTextures(), 2);
    // Releasing null is allowed and leaves the list alone.
    GR_D3D_ReleaseTexture(nullptr);
    EXPECT_EQ(ListLength(), 2);
}

// The block stores red, green, blue, alpha and the texture wants blue first, so bytes 11 22 33 44
// must arrive as 33 22 11 44. Both modes have to give the same bytes.
TEST_F(TexturesTest, RawKind0UploadsBGRAAndLeavesTheBlockAsItWas) {
    const std::vector<uint8_t> px = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const std::vector<uint8_t> block = Raw(2, 1, 0, px);
    for (bool onDemand : {false, true}) {
        GR_D3D_OverrideTexturesOnDemand(onDemand ? 1 : 0);
        std::vector<uint8_t> data = block;
        // The same buffer is loaded twice. Had the first load swapped the bytes in place, the
        // second would swap them back and upload the wrong order.
        for (int load = 0; load < 2; ++load) {
            TextureInfo info;
            DeviceTexture* t = GR_D3D_CreateTextureFromFile(data.data(), int32_t(data.size()), &info, 0, 0);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(data, block) << "the block is never converted in place";
            GR_D3D_SetTexture(0, t);  // on demand: made here
            const std::vector<uint8_t> level = Level0(t);
            // 2 x 1 pixels at 4 bytes each are 8 bytes. The check guards the begin() + 8 below
            // when no texture was made.
            ASSERT_GE(level.size(), 8u);
            const std::vector<uint8_t> want = {0x33, 0x22, 0x11, 0x44, 0x77, 0x66, 0x55, 0x88};
            EXPECT_EQ(std::vector<uint8_t>(level.begin(), level.begin() + 8), want)
                << "on demand " << onDemand << " load " << load;
            EXPECT_EQ(t->format, 6);
            EXPECT_EQ(info.width, t->Width());
            EXPECT_EQ(info.depth, 32);
            EXPECT_EQ(info.format, 6);
            EXPECT_EQ(info.imageKind, 6);
            EXPECT_EQ(info.resourceKind, -1);
            GR_D3D_ReleaseTexture(t);
        }
    }
}

// The bytes CD AB read as the little-endian word 0xABCD. Reversing its four 4-bit fields gives
// 0xDCBA, so the top field of the file becomes the bottom one of the texture, and the other way
// round.
TEST_F(TexturesTest, RawKind1ReversesTheFourFieldsIntoA4R4G4B4) {
    const std::vector<uint8_t> block = Raw(1, 1, 1, {0xCD, 0xAB});
    TextureInfo info;
    DeviceTexture* t = GR_D3D_CreateTextureFromFile(block.data(), int32_t(block.size()), &info, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, 11);
    GraphicsFakeTexture f;
    ASSERT_TRUE(GraphicsFake_Texture(t->texture, &f));
    EXPECT_EQ(f.format, uint32_t{GFMT_A4R4G4B4});
    // One pixel in this format takes two bytes.
    ASSERT_EQ(f.level0.size(), 2u);
    EXPECT_EQ(f.level0[0] | f.level0[1] << 8, 0xDCBA);
    EXPECT_EQ(info.depth, 16);
    EXPECT_EQ(info.format, 11);
}

TEST_F(TexturesTest, RawBlocksThatDoNotHoldTheirPixelsGiveNull) {
    // This size is chosen to defeat a 32-bit check. Its square wraps to 1, so width * height * 4
    // would come out as 4, which is just what the block holds. The size check must therefore use
    // wider arithmetic or bound the sides first.
    const int32_t big = 0x7FFFFFFF;
    // The two cut-short rows miss by a single byte: 2 x 2 at 4 bytes needs 16 and has 15, and 3 x
    // 1 at 2 bytes needs 6 and has 5.
    const struct {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"kind 2", Raw(1, 1, 2, {1, 2, 3, 4})},
        {"kind -1", Raw(1, 1, -1, {1, 2, 3, 4})},
        {"short header", std::vector<uint8_t>{'R', 'A', 'W', ' ', 1, 0, 0, 0}},
        {"pixels cut short", Raw(2, 2, 0, std::vector<uint8_t>(15, 7))},
        {"16-bit pixels cut short", Raw(3, 1, 1, std::vector<uint8_t>(5, 7))},
        {"zero width", Raw(0, 1, 0, {1, 2, 3, 4})},
        {"negative height", Raw(1, -1, 0, {1, 2, 3, 4})},
        {"sizes whose product overflows", Raw(big, big, 0, {1, 2, 3, 4})},
    };
    // A bad block must be refused when the texture is created, even on demand, and not at the
    // first bind.
    for (bool onDemand : {false, true}) {
        GR_D3D_OverrideTexturesOnDemand(onDemand ? 1 : 0);
        for (const auto& c : cases) {
            TextureInfo info;
            EXPECT_EQ(GR_D3D_CreateTextureFromFile(c.data.data(), int32_t(c.data.size()), &info, 0, 0), nullptr)
                << c.what;
        }
    }
    // A refusal must leave neither a record in the list nor a texture on the device.
    EXPECT_EQ(ListLength(), 0);
    EXPECT_EQ(GraphicsFake_LiveTextures(), 0);
}

// The image is cropped and not scaled: of the 6 pixels the first 4 are kept. Each source byte
// holds its own offset, so a value in the texture tells which byte of the block it came from.
TEST_F(TexturesTest, RawBlockWiderThanTheDeviceIsCutToTheLimit) {
    GraphicsFake_SetMaxTextureSize(4);
    std::vector<uint8_t> px(6 * 1 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i);
    const std::vector<uint8_t> block = Raw(6, 1, 0, px);
    for (bool onDemand : {false, true}) {
        GR_D3D_OverrideTexturesOnDemand(onDemand ? 1 : 0);
        DeviceTexture* t = GR_D3D_CreateTextureFromFile(block.data(), int32_t(block.size()), nullptr, 0, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width(), 4);
        GR_D3D_SetTexture(0, t);
        const std::vector<uint8_t> level = Level0(t);
        // 4 x 1 pixels at 4 bytes each.
        ASSERT_EQ(level.size(), 16u);
        EXPECT_EQ(level[12], 14);  // pixel 3 swapped: bytes 12..15 of the block are 12 13 14 15
        EXPECT_EQ(level[14], 12);
        GR_D3D_ReleaseTexture(t);
    }
}

// A render target is drawn through a separate surface, and its texture sees the result only after
// a resolve. The dirty flag marks that a resolve is due, and binding the texture does it and
// clears the flag, so the second bind adds no resolve.
TEST_F(TexturesTest, RenderTargetDrawnIntoResolvesOnceAtBind) {
    DeviceTexture* t = GR_D3D_CreateTexture(100, 50, 0, 1, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->drawingSurface, 0u);
    ASSERT_NE(t->depthSurface, 0u);
    EXPECT_TRUE(t->flags & kTexturePoolDefault);
    GraphicsFakeTexture f;
    ASSERT_TRUE(GraphicsFake_Texture(t->texture, &f));
    EXPECT_EQ(f.width, 100);
    EXPECT_EQ(f.format, uint32_t{GFMT_A8R8G8B8});
    // What the surfaces do when they draw into it.
    ASSERT_TRUE(Graphics_SetRenderTarget(t->drawingSurface, t->depthSurface));
    // One known colour fills the surface, so finding it in the texture proves that the pixels were
    // copied and not merely that a call was made.
    GraphicsFake_FillSurface(t->drawingSurface, 0xFF102030u);
    t->flags |= kTextureDirty;
    // Drawing goes back to the default target before the texture is bound for sampling.
    ASSERT_TRUE(Graphics_SetRenderTarget(0, 0));
    Graphics_ClearRecording();
    GR_D3D_SetTexture(0, t);
    GR_D3D_SetTexture(0, t);
    const auto resolves = Calls(GraphicsCall::kResolve);
    ASSERT_EQ(resolves.size(), 1u);
    // For a resolve the offset field carries the source surface and the texture field the
    // destination.
    EXPECT_EQ(resolves[0]->offset, t->drawingSurface);
    EXPECT_EQ(resolves[0]->texture, t->texture);
    EXPECT_FALSE(t->flags & kTextureDirty);
    const std::vector<uint8_t> level = Level0(t);
    uint32_t first = 0;
    std::memcpy(&first, level.data(), 4);
    EXPECT_EQ(first, 0xFF102030u);
    // The resolve comes before the bind that samples it.
    const auto& rec = Graphics_Recording();
    ASSERT_GE(rec.size(), 2u);
    EXPECT_EQ(rec[0].kind, GraphicsCall::kResolve);
    EXPECT_EQ(rec[1].kind, GraphicsCall::kSetTexture);
    GR_D3D_ReleaseTexture(t);
    // Release must give back both surfaces along with the texture.
    EXPECT_EQ(GraphicsFake_LiveSurfaces(), 0);
    EXPECT_EQ(GraphicsFake_LiveTextures(), 0);
}

// No system memory is kept for such a target. The first bind makes the texture and both surfaces
// together.
TEST_F(TexturesTest, OnDemandRenderTargetHasNoSystemCopyAndIsMadeAtFirstBind) {
    GR_D3D_OverrideTexturesOnDemand(1);
    DeviceTexture* t = GR_D3D_CreateTexture(30, 20, 0, 1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->systemCopy, nullptr);
    EXPECT_EQ(t->texture, 0u);
    GR_D3D_SetTexture(0, t);
    EXPECT_NE(t->texture, 0u);
    EXPECT_NE(t->drawingSurface, 0u);
    EXPECT_NE(t->depthSurface, 0u);
}

// The immediate mode does not remake textures at bind, so a flush there must keep the device
// texture. Releasing a single record's device objects follows the same rule. The empty recording
// shows that the back end was not called at all.
TEST_F(TexturesTest, FlushOutsideOnDemandChangesNothing) {
    const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u};
    TextureInfo info;
    DeviceTexture* t = GR_D3D_CreateTextureFromPixels(px, 2, 2, &info);
    ASSERT_NE(t, nullptr);
    const uint64_t before = t->texture;
    Graphics_ClearRecording();
    GR_Texture_FlushDevice();
    GR_D3D_ReleaseDeviceObjects(t);
    EXPECT_TRUE(Graphics_Recording().empty());
    EXPECT_EQ(t->texture, before);
    EXPECT_EQ(GraphicsFake_LiveTextures(), 1);
}

// On demand, a flush drops the device textures but keeps the records, and the next bind must
// rebuild the same bytes. It is tried for both sources, a pixel array and a "RAW " block, since
// each record has to keep what it needs for the rebuild.
TEST_F(TexturesTest, OnDemandFlushThenBindRebuildsTheSamePixels) {
    GR_D3D_OverrideTexturesOnDemand(1);
    const uint32_t px[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u, 0x01020304u, 0xFFFFFFFFu};
    TextureInfo info;
    // 3 x 2 is not a power of two, and on demand the reported size stays as given.
    DeviceTexture* fromPixels = GR_D3D_CreateTextureFromPixels(px, 3, 2, &info);
    ASSERT_NE(fromPixels, nullptr);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    const std::vector<uint8_t> raw = Raw(1, 1, 0, {9, 8, 7, 6});
    DeviceTexture* fromRaw = GR_D3D_CreateTextureFromFile(raw.data(), int32_t(raw.size()), nullptr, 0, 0);
    ASSERT_NE(fromRaw, nullptr);
    EXPECT_EQ(fromRaw->texture, 0u);
    for (DeviceTexture* t : {fromPixels, fromRaw}) {
        GR_D3D_SetTexture(0, t);
        ASSERT_NE(t->texture, 0u);
        const std::vector<uint8_t> first = Level0(t);
        GR_Texture_FlushDevice();
        EXPECT_EQ(t->texture, 0u);
        // The record must still be in the list after the flush, or the bind that follows would
        // have nothing to rebuild from.
        EXPECT_EQ(GR_D3D_TextureList() != nullptr, true);
        GR_D3D_SetTexture(0, t);
        ASSERT_NE(t->texture, 0u);
        EXPECT_EQ(Level0(t), first);
    }
    // The red and blue swap is applied once: 9 8 7 6 arrives as 7 8 9 6, after the rebuild as
    // well.
    EXPECT_EQ(Level0(fromRaw), (std::vector<uint8_t>{7, 8, 9, 6}));
    GR_Texture_FlushDevice();
    // Device textures are all gone while both records remain.
    EXPECT_EQ(GraphicsFake_LiveTextures(), 0);
    EXPECT_EQ(ListLength(), 2);
}

// Besides a bind, two other calls make the device texture of an on-demand record: a prefetch, and
// a write of pixels. The written words come back unchanged, so this path does not swap channels as
// a "RAW " load does.
TEST_F(TexturesTest, PrefetchAndWriteMakeOnDemandTexturesOnlyInThatMode) {
    GR_D3D_OverrideTexturesOnDemand(1);
    DeviceTexture* t = GR_D3D_CreateTexture(8, 8, 0, 0, 6);
    EXPECT_EQ(t->texture, 0u);
    GR_D3D_PrefetchTexture(t);
    EXPECT_NE(t->texture, 0u);
    DeviceTexture* w = GR_D3D_CreateTexture(2, 1, 0, 0, 6);
    const uint32_t px[2] = {0x11223344u, 0x55667788u};
    EXPECT_TRUE(GR_D3D_WritePixels(w, 0, 2, 1, px));
    EXPECT_NE(w->texture, 0u);
    uint32_t got[2];
    std::memcpy(got, Level0(w).data(), 8);
    EXPECT_EQ(got[0], px[0]);
    EXPECT_EQ(got[1], px[1]);
}

// The source rows are packed 3 wide while the texture is 4 wide, so each row must be placed by the
// texture's own width. At 2 bytes a pixel row 1 begins at byte 8 and holds the fourth source
// value. Copying both rows as one run would put that value at byte 6.
TEST_F(TexturesTest, SixteenBitWritesKeepRowsApartByTheTextureWidth) {
    DeviceTexture* t = GR_D3D_CreateTexture(3, 2, 0, 0, 11);  // made 4 x 2
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Width(), 4);
    const uint16_t px[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(GR_D3D_WritePixels(t, 0, 3, 2, px));
    const std::vector<uint8_t> level = Level0(t);
    // 4 x 2 pixels at 2 bytes each.
    ASSERT_EQ(level.size(), 16u);
    EXPECT_EQ(level[8], 4);  // row 1 starts at the texture's second row
    EXPECT_EQ(level[6], 0);  // the column past the image stays empty
}

TEST_F(TexturesTest, UpdateRectClipsAndNeedsASystemCopy) {
    DeviceTexture* t = GR_D3D_CreateTexture(8, 8, 0, 0, 6);
    Graphics_ClearRecording();
    // The origin is clipped and the size shrinks with it: x runs from -2 to 3 and y from -3 to 3,
    // so the upload is 3 x 3 at 0, 0.
    EXPECT_TRUE(GR_D3D_UpdateTextureRect(t, -2, -3, 5, 6));
    auto ups = Calls(GraphicsCall::kUploadTexture);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0]->rect[0], 0);
    EXPECT_EQ(ups[0]->rect[1], 0);
    EXPECT_EQ(ups[0]->rect[2], 3);
    EXPECT_EQ(ups[0]->rect[3], 3);
    EXPECT_FALSE(ups[0]->bad);
    Graphics_ClearRecording();
    // The far edge is clipped too: from 6 only 2 columns are left of the 8.
    EXPECT_TRUE(GR_D3D_UpdateTextureRect(t, 6, 6, 10, 10));
    ups = Calls(GraphicsCall::kUploadTexture);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0]->rect[2], 2);
    Graphics_ClearRecording();
    // A rectangle wholly outside counts as success but must not reach the device as an upload.
    EXPECT_TRUE(GR_D3D_UpdateTextureRect(t, 9, 0, 4, 4));  // empty after clipping
    EXPECT_TRUE(Calls(GraphicsCall::kUploadTexture).empty());
    // A bare record has no system copy to upload from, so the call reports failure.
    DeviceTexture bare;
    EXPECT_FALSE(GR_D3D_UpdateTextureRect(&bare, 0, 0, 1, 1));
}

// The swap count compares each bind with the one before it, whatever the stage. The binds a, a, b,
// a count as 3: the repeated a adds nothing, but the last a counts although stage 0 still held it.
TEST_F(TexturesTest, BindsCountSwapsAndIgnoreBadStagesAndAMissingDevice) {
    DeviceTexture* a = GR_D3D_CreateTexture(4, 4, 0, 0, 6);
    DeviceTexture* b = GR_D3D_CreateTexture(4, 4, 0, 0, 6);
    Graphics_ClearRecording();
    GR_D3D_SetTexture(0, a);
    GR_D3D_SetTexture(0, a);
    GR_D3D_SetTexture(1, b);
    GR_D3D_SetTexture(0, a);
    EXPECT_EQ(GR_D3D_GetTextureSwaps(), 3);
    GR_D3D_SetTexture(0, nullptr);
    const auto binds = Calls(GraphicsCall::kSetTexture);
    // Four textures and the null bind. The repeated bind still reaches the device, so the count
    // measures changes and does not filter calls.
    ASSERT_EQ(binds.size(), 5u);
    // The a field of a bind holds the stage.
    EXPECT_EQ(binds[2]->a, 1u);
    EXPECT_EQ(binds[2]->texture, b->texture);
    EXPECT_EQ(binds[4]->texture, 0u);
    Graphics_ClearRecording();
    // Stages outside the valid range are ignored before anything is sent, at both ends.
    GR_D3D_SetTexture(9, a);
    GR_D3D_SetTexture(-1, a);
    EXPECT_TRUE(Graphics_Recording().empty());
    // With the device gone a bind must do nothing, even for a record that is still alive.
    Graphics_ReleaseDevice();
    Graphics_ClearRecording();
    GR_D3D_SetTexture(0, a);
    EXPECT_TRUE(Graphics_Recording().empty());
}

// The callback takes just the record, so what it saw goes into globals, and the test that uses
// them resets the count first.
DeviceTexture* g_forgotten[4];
int g_forgetCount = 0;
void Forget(DeviceTexture* t) {
    // The count goes on past the array's end while the store stops there, so too many calls show
    // up as a wrong count and not as a write out of bounds.
    if (g_forgetCount < 4) g_forgotten[g_forgetCount] = t;
    ++g_forgetCount;
}

// Code that remembers bound records registers a callback, and a release calls it so that no stale
// pointer is kept. This walks through registering twice, both modes, removal, and the order in
// which a render target's objects are released.
TEST_F(TexturesTest, ReleaseForgetsTheRecordWhereverItIsBoundFirst) {
    g_forgetCount = 0;
    GR_D3D_AddTextureForget(Forget);
    GR_D3D_AddTextureForget(Forget);  // kept once
    DeviceTexture* t = GR_D3D_CreateTexture(4, 4, 0, 1, 0);
    GR_D3D_ReleaseDeviceObjects(t);  // not on demand: nothing at all
    EXPECT_EQ(g_forgetCount, 0);
    // One call after two registrations shows that the duplicate was not stored.
    GR_D3D_ReleaseTexture(t);
    EXPECT_EQ(g_forgetCount, 1);
    EXPECT_EQ(g_forgotten[0], t);
    GR_D3D_OverrideTexturesOnDemand(1);
    DeviceTexture* d = GR_D3D_CreateTexture(4, 4, 0, 0, 6);
    // The callback runs even though there is no device texture to release, so it may not rely on
    // one being there.
    GR_D3D_ReleaseDeviceObjects(d);  // no texture yet: still unbound
    EXPECT_EQ(g_forgetCount, 2);
    // After removal the count must stay at 2, although this release would otherwise call back.
    GR_D3D_RemoveTextureForget(Forget);
    GR_D3D_ReleaseTexture(d);
    EXPECT_EQ(g_forgetCount, 2);
    // Release order of a render target: drawing surface, depth surface, texture.
    GR_D3D_OverrideTexturesOnDemand(0);
    DeviceTexture* rt = GR_D3D_CreateTexture(4, 4, 0, 1, 0);
    // The handles are copied first because the record must not be read once it has been released.
    const uint64_t draw = rt->drawingSurface, depth = rt->depthSurface, tex = rt->texture;
    Graphics_ClearRecording();
    GR_D3D_ReleaseTexture(rt);
    const auto& rec = Graphics_Recording();
    // Exactly three calls: the release sends nothing to the device beyond the three objects.
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].texture, draw);
    EXPECT_EQ(rec[1].texture, depth);
    EXPECT_EQ(rec[2].texture, tex);
}

// An immediate creation that fails gives null and leaves no record. On demand the record already
// exists by the time the device refuses, so it stays, binds as no texture and is tried again
// later. Each path logs a line of its own.
TEST_F(TexturesTest, RefusedCreationsAreLoggedWithTheirCode) {
    GraphicsFake_FailTextures(1);
    EXPECT_EQ(GR_D3D_CreateTexture(16, 16, 0, 0, 6), nullptr);
    // Compared as a whole, so any extra line in the log fails the test.
    EXPECT_EQ(Log(), "CreateTexture failed - 8876086a\n");
    EXPECT_EQ(ListLength(), 0);
    const int32_t live = GraphicsFake_LiveTextures();
    GR_D3D_OverrideTexturesOnDemand(1);
    DeviceTexture* t = GR_D3D_CreateTexture(16, 16, 0, 0, 6);
    // The failure is set up after the record is created, since on demand the device is first asked
    // at the bind.
    GraphicsFake_FailTextures(1);
    GR_D3D_SetTexture(0, t);
    EXPECT_NE(Log().find("SetupD3DTexture failed - 8876086a\n"), std::string::npos) << Log();
    EXPECT_EQ(t->texture, 0u);
    const auto binds = Calls(GraphicsCall::kSetTexture);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0]->texture, 0u);  // binds as no texture
    GR_D3D_SetTexture(0, t);           // a later bind tries again
    EXPECT_NE(t->texture, 0u);
    EXPECT_EQ(GraphicsFake_LiveTextures(), live + 1);
}

// On demand, creation reads no more than the header to learn the size, so a file without any
// pixels is enough here. The width bytes 0 0 1 44 are big-endian: 256 + 44 = 300.
TEST_F(TexturesTest, OnDemandPngTakesItsSizeFromTheHeader) {
    GR_D3D_OverrideTexturesOnDemand(1);
    // Signature, then an IHDR of 300 x 7, 8-bit RGBA, with zlib's CRC.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0,    0,   1,   44,  0,    0,    0,    7,    8, 6, 0, 0,  0};
    // A PNG chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes, starting
    // at offset 12.
    const uLong crc = crc32(0, png.data() + 12, 17);
    // PNG stores numbers with the highest byte first.
    for (int i = 3; i >= 0; --i) png.push_back(uint8_t(crc >> (8 * i)));
    // The start of the image data, where a header read stops.
    const uint8_t idat[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    png.insert(png.end(), idat, idat + 8);
    // This chunk is empty, so its CRC covers the four type letters alone.
    const uLong idatCrc = crc32(0, idat + 4, 4);
    for (int i = 3; i >= 0; --i) png.push_back(uint8_t(idatCrc >> (8 * i)));
    TextureInfo info;
    DeviceTexture* t = GR_D3D_CreateTextureFromFile(png.data(), int32_t(png.size()), &info, 0, 0);
    // A plain if in place of an assertion, so that a failure can print what the console said.
    if (t && t->Width() == 300) {
        EXPECT_EQ(t->Height(), 7);
        EXPECT_EQ(t->format, 6);
        EXPECT_EQ(info.width, 300);
        EXPECT_EQ(info.depth, 32);
        // The record keeps the caller's pointer and not a copy, so the file's bytes must stay
        // alive for as long as the record may read them.
        EXPECT_EQ(t->source, png.data());
    } else {
        ADD_FAILURE() << "the PNG header was not read: " << Log();
    }
    // A valid signature followed by nonsense is still taken for a PNG. The result is a 1 x 1
    // record and a logged error, where a file of an unreadable kind gives null.
    std::vector<uint8_t> broken = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    DeviceTexture* b = GR_D3D_CreateTextureFromFile(broken.data(), int32_t(broken.size()), &info, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), 1);
    EXPECT_EQ(b->Height(), 1);
    EXPECT_NE(Log().find("an error occured"), std::string::npos);
}

// The two modes differ here and callers have to handle both: on demand the result is null, while
// the immediate mode returns a record whose texture is 0 and which binds as no texture.
TEST_F(TexturesTest, GarbageFilesGiveNullOnDemandAndARecordWithoutTextureOtherwise) {
    const std::vector<uint8_t> garbage = {'D', 'D', 'S', ' ', 1, 2, 3, 4, 5, 6, 7, 8};
    GR_D3D_OverrideTexturesOnDemand(1);
    EXPECT_EQ(GR_D3D_CreateTextureFromFile(garbage.data(), int32_t(garbage.size()), nullptr, 0, 0), nullptr);
    GR_D3D_OverrideTexturesOnDemand(0);
    DeviceTexture* t = GR_D3D_CreateTextureFromFile(garbage.data(), int32_t(garbage.size()), nullptr, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texture, 0u);
    Graphics_ClearRecording();
    GR_D3D_SetTexture(0, t);
    const auto binds = Calls(GraphicsCall::kSetTexture);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0]->texture, 0u);
    // Without data, or with a size of 0, there is no record even in the immediate mode.
    EXPECT_EQ(GR_D3D_CreateTextureFromFile(nullptr, 10, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GR_D3D_CreateTextureFromFile(garbage.data(), 0, nullptr, 0, 0), nullptr);
}

// A texture image that is not made is never dropped in silence: the debug
// console names what the image is and why it is refused, made at once or on
// demand.
TEST_F(TexturesTest, RefusedTextureImagesSayWhy) {
    // Builds a 4 x 4 DDS file: the 4-byte tag, a 124-byte header and zeroed pixels. The arguments
    // are the fields that the refusals depend on, so each case spoils one thing and leaves the
    // rest plain.
    auto dds = [](uint32_t pfFlags, uint32_t fourCC, uint32_t bits, uint32_t caps2, size_t pixelBytes) {
        std::vector<uint8_t> b(128 + pixelBytes, 0);
        auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
        std::memcpy(b.data(), "DDS ", 4);
        put(4, 124), put(8, 0x1007), put(12, 4), put(16, 4), put(76, 32), put(80, pfFlags), put(84, fourCC);
        put(88, bits), put(92, 0xFF0000), put(96, 0xFF00), put(100, 0xFF), put(112, caps2);
        return b;
    };
    // The four-letter codes as little-endian words: the bytes of 0x30315844 in memory are 44 58 31
    // 30, which spell DX10.
    const uint32_t dx10 = 0x30315844u, dxt1 = 0x31545844u;
    // A proper image whose only fault is its width of 80, past the limit of 64 set below.
    const std::vector<uint8_t> wide = support::EncodePng(std::vector<uint8_t>(80 * 1 * 4, 0x80), 80, 1);
    // The numbers in the messages follow from the data. A 4 x 4 DXT1 level is one 8-byte block and
    // the file has 4 bytes. The "RAW " block of 31 bytes is its 16-byte header and 15 of the 16
    // bytes needed.
    const struct {
        std::vector<uint8_t> data;
        const char* said;
    } cases[] = {
        {dds(0x4, dx10, 0, 0, 64), "Texture image refused: DDS the pixel format \"DX10\", which is not supported\n"},
        {dds(0x4, dxt1, 0, 0x200, 64), "Texture image refused: DDS a cube map, which is not supported\n"},
        {dds(0x40, 0, 16, 0, 64), "Texture image refused: DDS 16-bit pixels, which are not supported\n"},
        {dds(0x4, dxt1, 0, 0, 4),
         "Texture image refused: DDS its first level of 4 x 4 needs 8 bytes and the file has 4 after its header\n"},
        {{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
         "Texture image refused: not a format textures are made from (PNG, JPEG, BMP, DDS or \"RAW \"); it starts 47 "
         "49 46 38\n"},
        {Raw(1, 1, 2, {1, 2, 3, 4}), "Texture image refused: a \"RAW \" block of kind 2 (only 0 and 1 are made)\n"},
        {Raw(2, 2, 0, std::vector<uint8_t>(15, 7)),
         "Texture image refused: a \"RAW \" block of 2 x 2 whose pixels the block's 31 bytes do not hold\n"},
        {wide, "Texture image refused: 80 x 1 is larger than the device's largest texture (64)\n"},
    };
    GraphicsFake_SetMaxTextureSize(64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // The device-size refusal comes when the device texture is made: at
        // once, or at the first bind on demand.
        for (int onDemand : {0, 1}) {
            GR_D3D_OverrideTexturesOnDemand(onDemand);
            // The search starts where the log ended before this load, so the same message from the
            // earlier mode cannot satisfy it.
            const size_t before = Log().size();
            DeviceTexture* t = GR_D3D_CreateTextureFromFile(c.data.data(), int32_t(c.data.size()), nullptr, 0, 0);
            // t may be null here, which binds no texture. For the wide image on demand this bind
            // is what brings out the refusal.
            GR_D3D_SetTexture(0, t);
            EXPECT_NE(Log().find(c.said, before), std::string::npos) << onDemand << "\n" << Log();
            if (t != nullptr) GR_D3D_ReleaseTexture(t);
        }
    }
}

// A DDS keeps its own size in the immediate mode too: 3 stays 3 and is not rounded to 4. The chain
// from 3 x 2 has two levels, 3 x 2 and 1 x 1.
TEST_F(TexturesTest, UncompressedDdsIsMadeAtItsOwnSizeWithAMipChain) {
    // 3 x 2 A8R8G8B8 DDS built here.
    std::vector<uint8_t> dds(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&dds[at], &v, 4); };
    std::memcpy(dds.data(), "DDS ", 4);
    put(4, 124), put(8, 0x100F), put(12, 2), put(16, 3), put(76, 32), put(80, 0x41), put(88, 32);
    put(92, 0xFF0000), put(96, 0xFF00), put(100, 0xFF), put(104, 0xFF000000u);
    // Every pixel gets a different value, so a shifted or swapped row would be noticed.
    for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t v = 0x10203040u + i;
        dds.insert(dds.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    }
    TextureInfo info;
    DeviceTexture* t = GR_D3D_CreateTextureFromFile(dds.data(), int32_t(dds.size()), &info, 0, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->texture, 0u);
    EXPECT_EQ(t->Width(), 3);
    EXPECT_EQ(t->Height(), 2);
    EXPECT_EQ(t->MipLevels(), 2);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.imageKind, 4);
    // The info describes the file, which has one level, while the texture made from it has two,
    // the second generated by the device.
    EXPECT_EQ(info.mipLevels, 1);
    EXPECT_EQ(Calls(GraphicsCall::kGenerateMipmaps).size(), 1u);
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Graphics_ReadTexture(t->texture, &w, &h, &px));
    // Row 1, column 2 is index 1 * 3 + 2 = 5, the last pixel written: 0x10203040 + 5.
    EXPECT_EQ(px[5], 0x10203045u);
}

// The option is accepted and mentioned in the log, but the texture's format does not change.
// Starting up twice must not repeat the message.
TEST_F(TexturesTest, CompressTexturesIsLoggedOnceAndUploadsStayUncompressed) {
    g_CommandLineOptions.compressTextures = true;
    GR_D3D_TexturesInit();
    GR_D3D_TexturesInit();
    const std::string log = Log();
    const size_t first = log.find("-compresstextures");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("-compresstextures", first + 1), std::string::npos);
    DeviceTexture* t = GR_D3D_CreateTexture(4, 4, 0, 0, 5);
    GraphicsFakeTexture f;
    ASSERT_TRUE(GraphicsFake_Texture(t->texture, &f));
    EXPECT_EQ(f.format, uint32_t{GFMT_A8R8G8B8});
}

// Setting the pool replaces the earlier choice and leaves the other flags alone. Value 1 takes bit
// 0x08 out of 0x1F and gives 0x17, value 0 leaves only the default pool's bit of the two, and 7
// leaves neither.
TEST_F(TexturesTest, PoolFlagsAndBlending) {
    DeviceTexture t;
    t.flags = 0x1F;
    GR_D3D_SetPoolFlags(&t, 1);
    EXPECT_EQ(t.flags, 0x17u);
    GR_D3D_SetPoolFlags(&t, 0);
    EXPECT_EQ(t.flags & (kTexturePoolDefault | kTexturePoolManaged), uint32_t{kTexturePoolDefault});
    GR_D3D_SetPoolFlags(&t, 7);
    EXPECT_EQ(t.flags & (kTexturePoolDefault | kTexturePoolManaged), 0u);
    for (bool on : {true, false}) {
        Graphics_ClearRecording();
        GR_D3D_SetTextureBlending(on);
        uint32_t colourOp = 0, alphaOp = 0;
        // The loop keeps the last value recorded for each operation, which is the one the device
        // ends up with.
        for (const GraphicsCall* c : Calls(GraphicsCall::kTextureStage)) {
            if (c->b == GTSS_COLOROP) colourOp = c->c;
            if (c->b == GTSS_ALPHAOP) alphaOp = c->c;
        }
        EXPECT_EQ(colourOp, on ? uint32_t{GTOP_MODULATE} : uint32_t{GTOP_SELECTARG1});
        EXPECT_EQ(alphaOp, colourOp);
    }
}

// Three fields share one 32-bit word, each stored as its value minus one: 13 bits of width, 13 of
// height and 6 of levels. That is why 8192 is the largest side and 64 the most levels, and why
// together they set all the bits.
TEST_F(TexturesTest, SizeFieldsHoldTheirBits) {
    DeviceTexture t;
    t.SetSize(8192, 8192, 64);
    EXPECT_EQ(t.size, 0xFFFFFFFFu);
    // Values out of range are clamped before packing: 100000 to 8192, and -3 and 0 to 1. Otherwise
    // they would spill into the neighbouring fields.
    t.SetSize(100000, -3, 0);
    EXPECT_EQ(t.Width(), 8192);
    EXPECT_EQ(t.Height(), 1);
    EXPECT_EQ(t.MipLevels(), 1);
    t.SetSize(100, 50, 3);
    EXPECT_EQ(t.size, 99u | 49u << 13 | 2u << 26);
}

}  // namespace

namespace {

// A 24-bit BMP of 2 x 2, rows bottom-up and padded to 4 bytes, built here.
std::vector<uint8_t> Bmp24() {
    // The 14-byte file header and the 40-byte info header make 54. A row of 2 pixels is 6 bytes,
    // padded to 8, so the file has 54 + 16 = 70 bytes.
    std::vector<uint8_t> f(54 + 8 * 2, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B', f[1] = 'M';
    // In order: file size, offset of the pixels, size of the info header, width and height. A
    // positive height means the bottom row is stored first.
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, 2), put32(22, 2);
    f[26] = 1, f[28] = 24;
    const uint8_t bottom[8] = {1, 2, 3, 4, 5, 6, 0, 0}, top[8] = {10, 20, 30, 40, 50, 60, 0, 0};
    std::memcpy(&f[54], bottom, 8);
    std::memcpy(&f[62], top, 8);
    return f;
}

// The rows must come out turned over, with the file's second row as the texture's first. The
// format has no alpha, so each pixel gets 0xFF.
TEST_F(TexturesTest, BmpIsMadeAtItsOwnSizeTopRowFirst) {
    const std::vector<uint8_t> bmp = Bmp24();
    TextureInfo info;
    DeviceTexture* t = GR_D3D_CreateTextureFromFile(bmp.data(), int32_t(bmp.size()), &info, 0, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->texture, 0u);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.imageKind, 0);
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Graphics_ReadTexture(t->texture, &w, &h, &px));
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], 0xFF1E140Au);  // file bytes B, G, R = 10, 20, 30
    EXPECT_EQ(px[1], 0xFF3C3228u);
    EXPECT_EQ(px[2], 0xFF030201u);
    EXPECT_EQ(px[3], 0xFF060504u);
    // Cut short: the loader refuses it, so the record has no texture.
    const std::vector<uint8_t> cut(bmp.begin(), bmp.end() - 6);
    // Without its last 6 bytes the file has 64, so the row that starts at byte 62 has only 2 of
    // its 8. The immediate mode still returns a record, as it does for other unreadable files.
    DeviceTexture* c = GR_D3D_CreateTextureFromFile(cut.data(), int32_t(cut.size()), nullptr, 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->texture, 0u);
}

}  // namespace
