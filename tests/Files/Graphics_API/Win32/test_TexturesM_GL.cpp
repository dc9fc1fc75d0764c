// Device textures and DDS files on the gl back end under Xvfb and llvmpipe:
// ImageMagick's DDS files decode to ImageMagick's own pixels, the S3TC
// upload reads back exactly as the software decoder, "RAW " blocks upload
// swapped, and a render target drawn into resolves into its texture at bind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics_API/Image_DDS.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Graphics_API/ImageTestSupport.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

namespace {

// Gives each test its own 32 by 32 window and device with the on-demand override at 0. A failed
// assert in SetUp makes gtest skip the test body, but TearDown still runs.
class TexturesGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GR_Window_Init();
        GR_Window_Create(32, 32);
        ASSERT_TRUE(GR_Window_Exists());
        ASSERT_TRUE(GR_D3D_Init(32, 32, 0));
        GR_D3D_OverrideTexturesOnDemand(0);
    }
    void TearDown() override {
        // The program's order: the texture table (the device's white texture
        // among its entries), then any record made outside it, then the device.
        GR_Texture_Shutdown();
        GR_D3D_TexturesShutdown();
        // The on-demand test sets the override to 1, so it goes back to -1 here instead of
        // carrying over into the next test.
        GR_D3D_OverrideTexturesOnDemand(-1);
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
};

// A 13 x 9 pattern with varied colour and alpha, as R, G, B, A bytes.
std::vector<uint8_t> Pattern() {
    // 13 and 9 are not multiples of 4, so the S3TC blocks at the right and bottom edges are only
    // partly covered by the picture. Red, green and alpha fit a byte (at most 228, 224 and 240);
    // blue is masked, so x = 12, y = 8 gives 672 & 0xFF = 160.
    std::vector<uint8_t> p;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            p.insert(p.end(), {uint8_t(x * 19), uint8_t(y * 28), uint8_t((x * y * 7) & 0xFF), uint8_t(x * 20)});
    return p;
}

bool Run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// ImageMagick makes the DDS file from the pattern and decodes it back.
bool MakeWithImageMagick(const std::string& dir, const char* compression, std::vector<uint8_t>* dds,
                         std::vector<uint8_t>* decoded) {
    const std::vector<uint8_t> p = Pattern();
    imagetest::WriteFile(dir + "/in.rgba", p.data(), p.size());
    const std::string file = dir + "/" + compression + ".dds";
    // Raw rgba input has no header, so its size and depth must be given on the command line.
    if (!Run("convert -size 13x9 -depth 8 rgba:'" + dir + "/in.rgba' -define dds:compression=" + compression +
             " -define dds:mipmaps=0 '" + file + "'"))
        return false;
    if (!Run("convert '" + file + "' -depth 8 rgba:'" + dir + "/out.rgba'")) return false;
    *dds = imagetest::ReadFile(file);
    *decoded = imagetest::ReadFile(dir + "/out.rgba");
    // The decode test reads four bytes for each of the 117 pixels, so anything but 468 bytes
    // counts as a failure.
    return decoded->size() == p.size();
}

TEST_F(TexturesGLTest, ImageMagickDdsFilesDecodeToImageMagicksPixels) {
    imagetest::TempDir dir;
    for (const char* c : {"none", "dxt1", "dxt5"}) {
        std::vector<uint8_t> dds, want;
        ASSERT_TRUE(MakeWithImageMagick(dir.path(), c, &dds, &want)) << c;
        int32_t w = 0, h = 0;
        uint32_t* px = DDS_Decode(dds.data(), int64_t(dds.size()), &w, &h, false);
        ASSERT_NE(px, nullptr) << c;
        ASSERT_EQ(w, 13);
        ASSERT_EQ(h, 9);
        // Both decoders interpolate the same block colours; they may round
        // the thirds differently by one level.
        const int tolerance = std::strcmp(c, "none") == 0 ? 0 : 1;
        int worst = 0;
        for (int i = 0; i < w * h; ++i) {
            const uint32_t v = px[i];
            // The decoder's pixels are 0xAARRGGBB words and ImageMagick's are R, G, B, A bytes.
            // The word is split in that order: 0x44112233 becomes 11, 22, 33, 44.
            const int got[4] = {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), int(v >> 24)};
            for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(got[k] - int(want[size_t(i) * 4 + k])));
        }
        EXPECT_LE(worst, tolerance) << c;
        MEM_FREE(px);
    }
}

TEST_F(TexturesGLTest, S3tcUploadReadsBackAsTheSoftwareDecoder) {
    ASSERT_TRUE(Graphics_SupportsS3TC()) << "llvmpipe offers S3TC";
    imagetest::TempDir dir;
    for (const char* c : {"dxt1", "dxt5", "none"}) {
        std::vector<uint8_t> dds, im;
        ASSERT_TRUE(MakeWithImageMagick(dir.path(), c, &dds, &im)) << c;
        TextureInfo info;
        DeviceTexture* t = GR_D3D_CreateTextureFromFile(dds.data(), int32_t(dds.size()), &info, 0, 0);
        ASSERT_NE(t, nullptr) << c;
        // Nothing has been bound yet: with the override at 0, the device texture must exist as
        // soon as creation returns.
        ASSERT_NE(t->texture, 0u) << c;
        EXPECT_EQ(info.width, 13);
        EXPECT_EQ(info.height, 9);
        int32_t w = 0, h = 0;
        std::vector<uint32_t> device;
        ASSERT_TRUE(Graphics_ReadTexture(t->texture, &w, &h, &device));
        int32_t sw = 0, sh = 0;
        uint32_t* soft = DDS_Decode(dds.data(), int64_t(dds.size()), &sw, &sh, false);
        ASSERT_NE(soft, nullptr);
        ASSERT_EQ(w, sw);
        ASSERT_EQ(h, sh);
        // Equality is exact, with no rounding allowance as in the ImageMagick comparison, so a
        // one-level difference between device and software decoding fails.
        for (int i = 0; i < w * h; ++i) ASSERT_EQ(device[size_t(i)], soft[i]) << c << " pixel " << i;
        MEM_FREE(soft);
        GR_D3D_ReleaseTexture(t);
    }
}

TEST_F(TexturesGLTest, RawBlockUploadsSwappedOnTheDevice) {
    std::vector<uint8_t> block(16);
    const int32_t head[4] = {0, 1, 1, 0};
    std::memcpy(block.data(), head, 16);
    // Puts the tag over the zero in head[0]; the other three header values stay, and one four-byte
    // pixel follows the 16 bytes.
    std::memcpy(block.data(), "RAW ", 4);
    block.insert(block.end(), {0x11, 0x22, 0x33, 0x44});
    // Both passes load the same buffer, so a load that left the block altered would show as a
    // different colour the second time.
    for (int load = 0; load < 2; ++load) {
        DeviceTexture* t = GR_D3D_CreateTextureFromFile(block.data(), int32_t(block.size()), nullptr, 0, 0);
        ASSERT_NE(t, nullptr);
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(Graphics_ReadTexture(t->texture, &w, &h, &px));
        // The first and third bytes trade places, 11 22 33 44 to 33 22 11 44, which reads as
        // 0x44112233 on a little-endian machine. Unswapped it would be 0x44332211.
        EXPECT_EQ(px[0], 0x44112233u) << "bytes 33 22 11 44, load " << load;
        GR_D3D_ReleaseTexture(t);
    }
}

TEST_F(TexturesGLTest, RenderTargetDrawnIntoResolvesAtBind) {
    DeviceTexture* t = GR_D3D_CreateTexture(20, 10, 0, 1, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(Graphics_SetRenderTarget(t->drawingSurface, t->depthSurface));
    Graphics_Clear(GCLEAR_TARGET | GCLEAR_ZBUFFER, 0xFF336699u, 1, 0);
    // The clear went straight to the device layer, so the test itself marks the texture as drawn
    // into; the bind below must clear the mark.
    t->flags |= kTextureDirty;
    ASSERT_TRUE(Graphics_SetRenderTarget(0, 0));
    GR_D3D_SetTexture(0, t);
    EXPECT_FALSE(t->flags & kTextureDirty);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(Graphics_ReadTexture(t->texture, &w, &h, &px));
    ASSERT_EQ(w, 20);
    ASSERT_EQ(h, 10);
    EXPECT_EQ(px[0], 0xFF336699u);
    EXPECT_EQ(px[size_t(w * h - 1)], 0xFF336699u);
}

TEST_F(TexturesGLTest, OnDemandFlushThenBindRebuildsTheSamePixels) {
    GR_D3D_OverrideTexturesOnDemand(1);
    const uint32_t src[6] = {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u, 0xFFFFFFFFu, 0x01020304u, 0xFEDCBA98u};
    DeviceTexture* t = GR_D3D_CreateTextureFromPixels(src, 3, 2, nullptr);
    ASSERT_NE(t, nullptr);
    // With textures on demand, the bind comes before the read so that there is a device texture to
    // read.
    GR_D3D_SetTexture(0, t);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> first, again;
    ASSERT_TRUE(Graphics_ReadTexture(t->texture, &w, &h, &first));
    // The flush drops the device texture but leaves the record, from which the next bind must
    // rebuild the same pixels.
    GR_Texture_FlushDevice();
    EXPECT_EQ(t->texture, 0u);
    GR_D3D_SetTexture(0, t);
    ASSERT_TRUE(Graphics_ReadTexture(t->texture, &w, &h, &again));
    EXPECT_EQ(first, again);
    // Only the first row is compared with the source, because it lies at the start of the
    // read-back whatever the row width there is.
    EXPECT_EQ(std::vector<uint32_t>(first.begin(), first.begin() + 3), std::vector<uint32_t>(src, src + 3));
}

}  // namespace
