// Sheet misses per second: a run-time font of DejaVuSans at 24 px looks up
// characters in a cycle longer than its sheet holds, so every lookup places
// its glyph (clear the cell, load, render, copy, upload to the recording
// device). Beside it, in the same run, FT_Load_Char plus FT_Render_Glyph of
// the same characters on a face of the same size: the ratio is the sheet's
// own cost over FreeType's.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Platform/Graphics/test/GraphicsFake.h"

namespace {

constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int32_t kSize = 24;

struct Setup {
    bool ok = false;
    CFontQL* font = nullptr;
    std::vector<uint16_t> chars;  // more than the sheet's cells
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Setup& Scene() {
    static Setup s;
    static bool made = false;
    if (made) return s;
    made = true;
    GR_Window_Create(256, 256);
    if (!GR_Window_Exists() || !GR_D3D_Init(256, 256, 0)) return s;
    Runner_SetDataFileName((std::string(kFolder) + "bench.win").c_str());
    Runner_SetSavePrePend("/nonexistent-quill-bench/");
    Font_Init();
    s.font = Font_Data(Font_Add("DejaVuSans.ttf", kSize, false, false, 32, 127));
    if (s.font == nullptr || s.font->Sheet() == nullptr) return s;
    const int32_t cells = s.font->Sheet()->cellCount;
    for (int32_t i = 1; i < s.font->GlyphCount() && static_cast<int32_t>(s.chars.size()) < 2 * cells; ++i)
        if (s.font->Glyph(i)->ch != 32) s.chars.push_back(s.font->Glyph(i)->ch);
    if (FT_Init_FreeType(&s.library) != 0) return s;
    if (FT_New_Face(s.library, (std::string(kFolder) + "DejaVuSans.ttf").c_str(), 0, &s.face) != 0) return s;
    FT_Set_Char_Size(s.face, 0, kSize * 64, 0, 0);
    FT_Select_Charmap(s.face, FT_ENCODING_UNICODE);
    s.ok = static_cast<int32_t>(s.chars.size()) == 2 * cells;
    return s;
}

void BM_SheetMiss(benchmark::State& state) {
    Setup& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no font");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.font->FindGlyph(s.chars[i]));
        if (++i == s.chars.size()) {
            i = 0;
            Graphics_ClearRecording();  // the recording keeps every upload's bytes
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetMiss);

void BM_FreeTypeLoadAndRender(benchmark::State& state) {
    Setup& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no font");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        FT_Load_Char(s.face, s.chars[i], FT_LOAD_DEFAULT);
        FT_Render_Glyph(s.face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(s.face->glyph->bitmap.buffer);
        if (++i == s.chars.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeTypeLoadAndRender);

}  // namespace

BENCHMARK_MAIN();
