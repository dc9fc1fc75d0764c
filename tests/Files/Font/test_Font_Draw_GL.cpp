// Font quads on the gl back end under Xvfb and llvmpipe: a run-time font of
// DejaVuSans and the default font on the pack's glyph sheet, drawn in white
// over black at half-pixel positions, so that every pixel of a glyph's quad
// takes one texel whole (the quad from 10.5 puts texel 0 in pixel 10). Each pixel of a run-time glyph equals its cell's
// coverage on the sheet (within 1); nothing is drawn outside the quads.
//
// The frame drawn is written as font_draw_gl_actual.png in the working
// folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"

namespace {

constexpr int32_t W = 256, H = 160;

const uint16_t* U(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

TEST(FontDrawGL, GlyphPixelsAreTheirTexels) {
    ASSERT_TRUE(support::OpenGlDevice(W, H));
    GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
    GR_Draw_ResetColourAndAlpha();
    Runner_SetDataFileName("/usr/share/fonts/truetype/dejavu/font.win");
    Runner_SetSavePrePend("/nonexistent-quill-font-test/");
    Font_Init();
    CFontQL* f = Font_Data(Font_Add("DejaVuSans.ttf", 24, false, false, 32, 127));
    ASSERT_NE(f->Sheet(), nullptr);
    GR_D3D_RegisterBuiltinTextures();
    DeviceTexture* pack = GR_D3D_CreateBuiltinTexture(15);
    ASSERT_NE(pack, nullptr);
    const int32_t packId = GR_Texture_Wrap(pack, 256, 128);
    CFontQL* debug = Font_CreateDefault(packId);

    Start_Frame();
    GR_SetBlendMode(0);
    GR_SetTextureInterpolation(false);
    GR_Draw_Clear(0xFF000000u);
    const std::u16string text = u"Quill Ag\u0416";
    const float x0 = 10.5f, y0 = 20.5f;
    f->Draw(x0, y0, U(text), 0xFFFFFF, 1);
    debug->Draw(10.5f, 100.5f, U(u"Hello, fonts! 0123"), 0xFFFFFF, 1);
    std::vector<uint32_t> px;
    ASSERT_TRUE(support::EndFrameReadBack(W, H, &px));
    ASSERT_EQ(px.size(), size_t(W) * H);
    support::WriteFramePng("font_draw_gl_actual.png", px, W, H);

    // The run-time glyphs: pixel (pen + offset + i, y0 + j) is texel
    // (glyph x + i, glyph y + j) of the sheet, white at its coverage.
    const DeviceTexture* sheet = f->Sheet()->texture;
    std::vector<bool> covered(px.size(), false);
    int pen = static_cast<int>(x0), wrong = 0, ink = 0;
    for (char16_t c : text) {
        const FontGlyph* g = f->FindGlyph(c);
        ASSERT_NE(g, nullptr);
        for (int j = 0; j < g->height; ++j)
            for (int i = 0; i < g->width; ++i) {
                const int X = pen + g->offset + i, Y = static_cast<int>(y0) + j;
                if (X < 0 || X >= W || Y >= H) continue;
                const uint8_t a = sheet->systemCopy[(size_t(g->y + j) * sheet->Width() + g->x + i) * 4 + 3];
                const uint32_t p = px[size_t(Y) * W + X];
                covered[size_t(Y) * W + X] = true;
                for (int s : {0, 8, 16}) wrong += std::abs(int((p >> s) & 0xFF) - a) > 1;
                ink += a > 128;
            }
        pen += g->advance;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(ink, 100);
    // Nothing outside the run-time glyphs above the default font's line.
    int stray = 0;
    for (int Y = 0; Y < 90; ++Y)
        for (int X = 0; X < W; ++X)
            if (!covered[size_t(Y) * W + X] && (px[size_t(Y) * W + X] & 0xFFFFFF) != 0) ++stray;
    EXPECT_EQ(stray, 0);
    // The default font's line: ink inside its band, black around it.
    int debugInk = 0, debugStray = 0;
    for (int Y = 90; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const bool lit = (px[size_t(Y) * W + X] & 0xFF) > 128;
            if (Y >= 100 && Y < 116)
                debugInk += lit;
            else
                debugStray += (px[size_t(Y) * W + X] & 0xFFFFFF) != 0;
        }
    EXPECT_GT(debugInk, 100);
    EXPECT_EQ(debugStray, 0);

    delete debug;
    Font_Init();
    GR_Texture_FreeAll();
    GR_TPE_ClearRegistry();
    GR_Batch_SetTextureBinder(nullptr);
    GR_D3D_Finish();
    GR_Window_Destroy();
    Runner_SetDataFileName(nullptr);
    Runner_SetSavePrePend(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
