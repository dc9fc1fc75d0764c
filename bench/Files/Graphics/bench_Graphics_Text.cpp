// Glyphs per second of text drawing on the recording device (which keeps no
// vertex bytes here): 250 lines of 40 characters a frame through
// GR_Text_Draw with the default font and with a run-time font whose glyphs
// are all in its sheet already, beside the same quads (six textured vertices
// a glyph) copied straight into GR_AllocVerts, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Top/Quillon_Startup.h"

namespace {

constexpr int32_t kLines = 250;
constexpr int32_t kGlyphsPerLine = 40;
constexpr const char* kLine = "The quick brown fox jumps over 12 lazy d";
static_assert(sizeof("The quick brown fox jumps over 12 lazy d") == kGlyphsPerLine + 1);

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(256, 256);
        made = GR_Window_Exists() && GR_D3D_Init(256, 256, 0);
        GraphicsFake_KeepVertexBytes(false);
        GR_D3D_RegisterBuiltinTextures();
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        Font_Init();
        GR_Text_SetFontOps(Quillon_TextFontOps());
    }
    return made;
}

// The cached run-time font: DejaVuSans at 16 px, every glyph of the line
// placed once before timing. -1 when the font file is missing.
int32_t RuntimeFont() {
    static int32_t font = -2;
    if (font == -2) {
        font = -1;
        const char* dir = "/usr/share/fonts/truetype/dejavu";
        if (access((std::string(dir) + "/DejaVuSans.ttf").c_str(), R_OK) == 0) {
            Runner_SetDataFileName((std::string(dir) + "/data.win").c_str());
            font = Font_Add("DejaVuSans.ttf", 16, false, false, 32, 127);
            if (!Font_Exists(font) || Font_Data(font)->GlyphCount() == 0) font = -1;
        }
    }
    return font;
}

void DrawFrames(benchmark::State& state, int32_t font) {
    GR_Text_SetFont(font);
    // Warm: the default font made, a run-time font's glyphs placed.
    Start_Frame();
    GR_Text_Draw(0, 0, kLine, -1, -1);
    GraphicsFlush();
    End_Frame(false);
    for (auto _ : state) {
        Start_Frame();
        for (int32_t i = 0; i < kLines; ++i) GR_Text_Draw(0, static_cast<float>(i), kLine, -1, -1);
        GraphicsFlush();
        End_Frame(false);
        Graphics_ClearRecording();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine);
    GR_Text_SetFont(-1);
}

void BM_TextDefaultFont(benchmark::State& state) {
    if (!Device()) return state.SkipWithError("no device");
    DrawFrames(state, -1);
}

void BM_TextRuntimeFontCached(benchmark::State& state) {
    if (!Device()) return state.SkipWithError("no device");
    const int32_t font = RuntimeFont();
    if (font < 0) return state.SkipWithError("DejaVuSans.ttf is not installed");
    DrawFrames(state, font);
}

// The baseline: the glyph quads written once, then copied six vertices at a
// time into the batcher, on the default font's texture.
void BM_SameQuadsThroughGR_AllocVerts(benchmark::State& state) {
    if (!Device()) return state.SkipWithError("no device");
    GR_Text_CreateDefaultFont();
    DeviceTexture* texture = GR_Texture_GetDeviceTexture(GR_Text_DefaultTexture());
    std::vector<SVertexTex> quads(static_cast<size_t>(kGlyphsPerLine) * 6,
                                  SVertexTex{1, 2, 0, 0xFFFFFFFFu, 0.25f, 0.5f});
    for (auto _ : state) {
        Start_Frame();
        for (int32_t i = 0; i < kLines; ++i)
            for (int32_t g = 0; g < kGlyphsPerLine; ++g) {
                void* p = GR_AllocVerts(PR_TRIANGLELIST, texture, 24, 6);
                if (p) std::memcpy(p, &quads[static_cast<size_t>(g) * 6], 6 * sizeof(SVertexTex));
            }
        GraphicsFlush();
        End_Frame(false);
        Graphics_ClearRecording();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine);
}

}  // namespace

BENCHMARK(BM_TextDefaultFont)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRuntimeFontCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameQuadsThroughGR_AllocVerts)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
