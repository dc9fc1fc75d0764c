/*
 * Times nested markers within a frame and draws them, with the frame rate and an info panel, over
 * the picture. Timing_BeginMarker and Timing_EndMarker fill the fixed table in g_T, whose entry 0
 * is a root marker spanning the frame. DebugOverlay_EndFrame closes that root, works out the rate,
 * lets a mouse release change the flags kept in g_CommandLineOptions, then draws what those flags
 * ask for. Drawing happens between DebugOverlay_BeginDraw, which saves render state in g_O and
 * sets up pixel coordinates, and DebugOverlay_EndDraw, which puts it back.
 */
#include "Files/Debug/DebugOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Sound/Audio_Ogg.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRootColour = 0xFF000080u;
constexpr int32_t kFlagInfo = 1, kFlagBars = 2, kFlagMenu = 8, kFlagAudio = 16, kFlagSyncGroup = 32;
constexpr int32_t kFontWidth = 256, kFontHeight = 128;

// Markers lie in the order they were opened, and open points into that same array, so a Timing
// must not be copied while markers are open.
struct Timing {
    TimingMarker markers[kTimingMaxMarkers];
    int32_t count = 0;
    TimingMarker* open[kTimingMaxDepth] = {};
    int32_t depth = 0;
    // Opens refused (table or stack full) whose closes are still to come:
    // each such close is swallowed so it cannot end an outer marker.
    int32_t refusedOpen = 0;
    int32_t refused = 0;  // refused this frame (tests)
    uint64_t frameStart = 0;
    bool frameStarted = false;
    int32_t drawCallsAtReset = 0;
};
Timing g_T;

struct Overlay {
    float lineHeight = 15.0f;
    float fps = 0.0f;
    // Minimum and maximum start at opposite ends of the int range so that the first counted frame
    // replaces both; until then DebugOverlay_Stats returns these start values.
    int32_t minimum = 2147483647;
    int32_t maximum = -2147483647 - 1;
    int32_t average = 30;
    int32_t frames = 0;
    int32_t mx = 0, my = 0;
    int32_t tapStep = 0;
    // Saved by BeginDraw.
    uint32_t states[4] = {};
    Matrix projection{}, view{};
    DeviceTexture* font = nullptr;
};
Overlay g_O;
// Callbacks into the rest of the program. Each may be null and is tested before it is called.
DebugOverlaySources g_sources;

// Entry i pairs with g_O.states[i]. Another state needs both array sizes and the loop bounds of 4
// raised.
constexpr int32_t kSavedStates[4] = {RS_ZENABLE, RS_CULLMODE, RS_LIGHTING, RS_FOGENABLE};

// The tap sequences on the window's 10 x 10 grid: {cell x, cell y,
// tolerance}. They open only the info panel and its menu of two toggles.
struct TapStep {
    int8_t x, y, tolerance;
};
// Clockwise round the corners from the top left, then across the diagonal and back. HandleInput
// passes the lengths 7 and 8 as literals, so they must change with these tables.
constexpr TapStep kTapPanel[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {0, 0, 1}, {9, 9, 1}, {0, 0, 1}};
constexpr TapStep kTapMenu[8] = {{0, 9, 1}, {9, 9, 1}, {9, 0, 1}, {0, 0, 1},
                                 {4, 4, 1}, {0, 9, 1}, {9, 0, 1}, {4, 4, 1}};

int32_t& Flags() { return g_CommandLineOptions.debugOverlayFlags; }

// 0xAABBGGRR to 0xAARRGGBB and back: the first and third bytes swapped.
constexpr uint32_t Swap(uint32_t c) { return (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16; }

// A box is four bytes: left, top, width and height in texels of the font texture. Null for a
// character outside the font's range.
const uint8_t* Glyph(int32_t c) {
    if (c < kDefaultFontFirst || c > kDefaultFontLast) return nullptr;
    return Font_DefaultBoxes() + 4 * (c - kDefaultFontFirst);
}

DeviceTexture* FontTexture() {
    if (GR_Text_DefaultTexture() < 0) GR_Text_CreateDefaultFont();
    return GR_Text_DefaultTexture() >= 0 ? GR_Texture_GetDeviceTexture(GR_Text_DefaultTexture()) : nullptr;
}

void Vertex(SVertex* v, float x, float y, float z, uint32_t colour) { *v = SVertex{x, y, z, colour}; }

// All bars share one strip from y 10 to 20. The depth test is off, so a nested marker, opened
// later and drawn later, covers its parent.
void DrawTimingBars() {
    if (g_sources.debuggerPaused != nullptr && g_sources.debuggerPaused()) return;
    const int32_t width = GR_Window_GetWidth();
    const float w = static_cast<float>(width);
    if (g_T.count > 0) {
        auto* v = static_cast<SVertex*>(GR_AllocVerts(PR_TRIANGLELIST, nullptr, sizeof(SVertex), g_T.count * 6));
        for (int32_t i = 0; v != nullptr && i < g_T.count; ++i, v += 6) {
            const TimingMarker& m = g_T.markers[i];
            // The window's width stands for one frame budget: at 1280 pixels, a marker starting
            // half a budget into the frame begins at x 640, and a frame over budget runs off the
            // right edge.
            const float x0 = static_cast<float>(m.start - g_T.frameStart) / kFrameBudgetUs * w;
            const float x1 = static_cast<float>(m.end - g_T.frameStart) / kFrameBudgetUs * w;
            // Marker colours are 0xAARRGGBB as Swap reads them: the root's 0xFF000080 becomes
            // 0xFF800000 in the vertex.
            const uint32_t c = Swap(m.colour);
            Vertex(v + 0, x0, 10, 0.5f, c);
            Vertex(v + 1, x1, 10, 0.5f, c);
            Vertex(v + 2, x1, 20, 0.5f, c);
            Vertex(v + 3, x1, 20, 0.5f, c);
            Vertex(v + 4, x0, 20, 0.5f, c);
            Vertex(v + 5, x0, 10, 0.5f, c);
        }
    }
    auto* t = static_cast<SVertex*>(GR_AllocVerts(PR_LINELIST, nullptr, sizeof(SVertex), 10));
    // Ticks at the quarters of the budget. The division drops the remainder: at 1366 pixels the
    // quarter is 341 and the last tick stands at 1364.
    const int32_t quarter = width / 4;
    for (int32_t i = 0; t != nullptr && i < 5; ++i, t += 2) {
        const float x = static_cast<float>(quarter * i);
        Vertex(t, x, 8, 0.4f, kWhite);
        Vertex(t + 1, x, 20, 0.4f, kWhite);
    }
}

void DrawInfo() {
    const int32_t width = GR_Window_GetWidth();
    DebugOverlay_AddRect(0, 0, static_cast<float>(width), 100, 0xC0000000u);
    const bool marker = g_sources.loaderMarker != nullptr && g_sources.loaderMarker();
    DebugOverlay_PrintCentred(40, width, kWhite, "Zuzu Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                              marker ? '*' : ' ');
    const char* name = nullptr;
    int32_t major = 0, minor = 0;
    if (g_sources.gameInfo != nullptr && g_sources.gameInfo(&name, &major, &minor))
        DebugOverlay_PrintCentred(54, width, kWhite, "Game : %s v%d.%d", name != nullptr ? name : "", major, minor);
    // HandleInput tests fixed rectangles for this label and the two menu lines below, so moving a
    // label means moving its rectangle there too.
    DebugOverlay_Print(static_cast<float>(width - 80), 80, kWhite, "CLOSE");
    if (Flags() & kFlagMenu) {
        DebugOverlay_Print(10, 10, kWhite, "%s", (Flags() & kFlagBars) ? "FPS : ON" : "FPS : OFF");
        DebugOverlay_Print(10, 30, kWhite, "%s", (Flags() & kFlagAudio) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

// Advances *step along the sequence for a release at the overlay mouse;
// true when the sequence completes.
bool MatchTapStep(int32_t* step, const TapStep* sequence, int32_t length) {
    const int32_t w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    // A zero size puts the mouse outside the grid.
    if (w <= 0 || h <= 0) return false;
    // Pixel to cell: at a width of 1000, x 950 gives cell 9, while x 1000 gives 10 and is refused
    // below.
    const int32_t gx = static_cast<int32_t>(static_cast<float>(g_O.mx) / static_cast<float>(w) * 10.0f);
    const int32_t gy = static_cast<int32_t>(static_cast<float>(g_O.my) / static_cast<float>(h) * 10.0f);
    // A release outside the grid leaves the progress as it was; only a wrong cell inside the grid
    // resets it.
    if (g_O.mx < 0 || g_O.my < 0 || gx > 9 || gy > 9) return false;
    const TapStep& s = sequence[*step];
    // With tolerance 1, a step on cell 4 accepts cells 3 to 5, and a step on corner cell 9 accepts
    // 8 and 9.
    if (std::abs(gx - s.x) <= s.tolerance && std::abs(gy - s.y) <= s.tolerance) {
        if (++*step == length) {
            *step = 0;
            return true;
        }
        return false;
    }
    *step = 0;
    return false;
}

// Handles at most one action per release: the release that opens the panel is not also tested
// against its buttons.
void HandleInput() {
    int32_t x = 0, y = 0, rw = 0, rh = 0;
    if (g_sources.mouseWindow != nullptr) g_sources.mouseWindow(&x, &y);
    if (g_sources.roomSize != nullptr) g_sources.roomSize(&rw, &rh);
    const DeviceState& d = GR_DeviceState();
    // Scales from back buffer to room size: x 640 of 1280 in a room 320 wide gives 160. The
    // product is 64-bit so it cannot overflow. Without a back buffer the result is -1, which
    // MatchTapStep refuses.
    g_O.mx = d.backWidth > 0 ? static_cast<int32_t>(static_cast<int64_t>(x) * rw / d.backWidth) : -1;
    g_O.my = d.backHeight > 0 ? static_cast<int32_t>(static_cast<int64_t>(y) * rh / d.backHeight) : -1;
    if (g_sources.mouseReleased == nullptr || !g_sources.mouseReleased()) return;
    int32_t& flags = Flags();
    if (!(flags & kFlagInfo)) {
        if (MatchTapStep(&g_O.tapStep, kTapPanel, 7)) flags |= kFlagInfo;
        return;
    }
    const int32_t w = GR_Window_GetWidth();
    if (w - 80 < g_O.mx && g_O.mx < w - 16 && 81 <= g_O.my && g_O.my <= 95) {
        // The menu closes with the panel, so its tap sequence is needed again next time; the bars
        // and audio views stay as they were set.
        flags &= ~(kFlagInfo | kFlagMenu);
        return;
    }
    if (!(flags & kFlagMenu)) {
        if (MatchTapStep(&g_O.tapStep, kTapMenu, 8)) flags |= kFlagMenu;
    } else if (11 <= g_O.mx && g_O.mx <= 73 && 11 <= g_O.my && g_O.my <= 25) {
        flags ^= kFlagBars;
    } else if (10 < g_O.mx && g_O.mx < 74 && 30 < g_O.my && g_O.my < 46) {
        flags ^= kFlagAudio;
    }
}

// Result of one formatting call; n leaves out the closing NUL.
struct Text {
    char chars[2048];
    int32_t n;
};

int32_t Format(char* out, size_t size, const char* format, va_list args) {
    const int n = std::vsnprintf(out, size, format, args);
    // vsnprintf returns the length the whole text would have had, so a 3000-character result is
    // cut to 2047, what the buffer holds. An encoding error counts as empty text.
    return n < 0 ? 0 : std::min<int32_t>(n, static_cast<int32_t>(size) - 1);
}

// The audio views' seam: plain text, already formatted.
void SeamPrint(float x, float y, uint32_t outline, uint32_t colour, const char* text) {
    DebugOverlay_PrintOutlined(x, y, outline, colour, "%s", text);
}

}  // namespace

// ---------------------------------------------------------------- markers

void Timing_ResetFrame() {
    g_T.depth = 0;
    // Must be set before Timing_BeginMarker below, which would otherwise call back into this
    // function without end.
    g_T.frameStarted = true;
    g_T.frameStart = Timing_Time();
    // Emptying the table first makes the root land in entry 0, where DebugOverlay_EndFrame reads
    // it.
    g_T.count = 0;
    g_T.refusedOpen = 0;
    g_T.refused = 0;
    GR_Batch_ResetDrawCalls();
    Timing_BeginMarker(kRootColour, "Total");
}

void Timing_BeginMarker(uint32_t colour, const char* name) {
    // A marker opened outside a frame starts one, so callers need not call Timing_ResetFrame
    // themselves.
    if (!g_T.frameStarted) Timing_ResetFrame();
    if (g_T.count == kTimingMaxMarkers || g_T.depth == kTimingMaxDepth) {
        // While a refusal is pending, neither the table nor the stack can shrink, so no later open
        // succeeds. That is why refused opens are innermost when Timing_EndMarker counts them off.
        ++g_T.refusedOpen;
        ++g_T.refused;
        return;
    }
    TimingMarker& m = g_T.markers[g_T.count++];
    m = TimingMarker{Timing_Time(), 0, colour, name};
    g_T.open[g_T.depth++] = &m;
}

void Timing_EndMarker() {
    // Closes of refused opens are the innermost ones.
    if (g_T.refusedOpen > 0) {
        --g_T.refusedOpen;
        return;
    }
    // A close without an open marker is ignored.
    if (g_T.depth < 1) return;
    g_T.open[--g_T.depth]->end = Timing_Time();
}

// Counts the root too. The table keeps its contents after DebugOverlay_EndFrame until the next
// frame starts.
int32_t Timing_MarkerCount() { return g_T.count; }
int32_t Timing_MarkerDepth() { return g_T.depth; }
const TimingMarker* Timing_Markers() { return g_T.markers; }
int32_t Timing_RefusedMarkers() { return g_T.refused; }

// ---------------------------------------------------------------- overlay

void DebugOverlay_SetSources(const DebugOverlaySources& sources) { g_sources = sources; }

void DebugOverlay_InstallAudioSeam() {
    // The audio code gets the address of the flags, not their value, so it can see later toggles.
    const AudioOverlaySeam seam = {reinterpret_cast<uint32_t*>(&g_CommandLineOptions.debugOverlayFlags), SeamPrint,
                                   DebugOverlay_AddRect, DebugOverlay_TextWidth};
    Audio_SetOverlaySeam(&seam);
}

void DebugOverlay_Init() {
    g_T.depth = 0;
    // Makes the next marker, or the next DebugOverlay_EndFrame, start a fresh frame.
    g_T.frameStarted = false;
    g_T.refusedOpen = 0;
    GR_Text_CreateDefaultFont();
    const uint8_t* at = Glyph(64);
    // Height of the '@' glyph plus two pixels.
    g_O.lineHeight = static_cast<float>(at[3]) + 2.0f;
}

void DebugOverlay_EndFrame() {
    if (!g_T.frameStarted) Timing_ResetFrame();
    // Closes the root; refused opens left unclosed do not count.
    g_T.refusedOpen = 0;
    // Timing_EndMarker closes the innermost marker, so all others must have been closed by now for
    // this to reach the root. The overlay's drawing below comes after it and is not in the root's
    // time.
    Timing_EndMarker();
    g_T.depth = 0;
    const TimingMarker& root = g_T.markers[0];
    int64_t us = GR_DeviceState().presentTime + static_cast<int64_t>(root.end - root.start);
    // A frame of no measurable time counts as 1 us.
    if (us <= 0) us = 1;
    g_O.fps = 1000000.0f / static_cast<float>(us);
    // Truncates: 16667 us gives 59.99 and shows as 59. The limit is the largest float below 2^31,
    // which keeps the conversion in range.
    const int32_t fpsInt = static_cast<int32_t>(std::min(g_O.fps, 2147483520.0f));
    // The first 101 frames are left out, so start-up does not distort the figures.
    if (g_O.frames > 100) {
        g_O.minimum = std::min(g_O.minimum, fpsInt);
        g_O.maximum = std::max(g_O.maximum, fpsInt);
        // Half the weight goes to the newest frame: from 30, two frames at 60 give 45 and then 52.
        g_O.average = static_cast<int32_t>((static_cast<int64_t>(fpsInt) + g_O.average) / 2);
    }
    ++g_O.frames;
    HandleInput();
    // Read after HandleInput, so a toggle shows in this same frame. The menu flag alone draws
    // nothing.
    const int32_t flags = Flags();
    if (flags & (kFlagBars | kFlagInfo | kFlagAudio | kFlagSyncGroup)) {
        DebugOverlay_BeginDraw();
        if (flags & kFlagBars) {
            DrawTimingBars();
            DebugOverlay_PrintOutlined(0, 0, 0xFF000000u, kWhite, "%dfps\t\t(%d)(%d)", fpsInt, 0, GR_Batch_DrawCalls());
        }
        if (flags & kFlagInfo) DrawInfo();
        if (flags & kFlagAudio) AudioDebug_Draw();
        if (flags & kFlagSyncGroup) Audio_SyncGroupDebugDraw();
        DebugOverlay_EndDraw();
    }
    g_T.frameStarted = false;
}

float DebugOverlay_Fps() { return g_O.fps; }
FpsStats DebugOverlay_Stats() { return {g_O.minimum, g_O.maximum, g_O.average, g_O.frames}; }

void DebugOverlay_ReportFPS() {
    static const char kDashes[] = "---------------------------------------------------------------\n";
    g_pDebugConsole->Output("%s", kDashes);
    g_pDebugConsole->Output("minFPS, maxFPS, avgFPS\n");
    g_pDebugConsole->Output("%d, %d, %d\n", g_O.minimum, g_O.maximum, g_O.average);
    g_pDebugConsole->Output("%s", kDashes);
    // Restarts the statistics, but also clears the tap progress and the saved matrices, so this
    // must not run between DebugOverlay_BeginDraw and DebugOverlay_EndDraw.
    g_O = Overlay{};
}

// There is one set of save slots, so calls must not nest: a second one would overwrite the saved
// state with the overlay's own.
void DebugOverlay_BeginDraw() {
    for (int32_t i = 0; i < 4; ++i) g_O.states[i] = g_RenderStateCache.GetRenderState(kSavedStates[i]);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &g_O.projection);
    GR_D3D_GetMatrix(MATRIX_VIEW, &g_O.view);
    const DeviceState& d = GR_DeviceState();
    const float w = static_cast<float>(d.backWidth), h = static_cast<float>(d.backHeight);
    Matrix m;
    Matrix_Identity(&m);
    // Moves the origin from the centre to the top left corner: for 1280 x 720 the shift is about
    // -640 and -360, with a small nudge of one over the size.
    m.m[12] = -static_cast<float>(d.backWidth / 2) - (w != 0 ? 1.0f / w : 0.0f);
    m.m[13] = -static_cast<float>(d.backHeight / 2) + (h != 0 ? 1.0f / h : 0.0f);
    // Puts the overlay's small z values near the middle of the 1 to 32000 depth range set below.
    m.m[14] = 16000.0f;
    GR_D3D_SetMatrix(MATRIX_VIEW, m);
    GR_3D_SetOrthographic(true);
    Matrix_Ortho(&m, w, -h, 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, m);
    for (int32_t id : kSavedStates) g_RenderStateCache.SetRenderState(id, 0);
    g_RenderStateCache.SetRenderState(RS_ALPHABLENDENABLE, 1);
    Matrix_Identity(&m);
    GR_D3D_SetMatrix(MATRIX_WORLD, m);
    g_O.font = FontTexture();
}

void DebugOverlay_EndDraw() {
    g_O.font = nullptr;
    for (int32_t i = 0; i < 4; ++i) g_RenderStateCache.SetRenderState(kSavedStates[i], g_O.states[i]);
    // Alpha blending is not among the saved states and is left on; the world matrix stays at
    // identity.
    g_RenderStateCache.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, g_O.projection);
    GR_D3D_SetMatrix(MATRIX_VIEW, g_O.view);
}

// Draws up to count bytes, stopping at a NUL, and returns how far the pen moved in pixels.
int32_t DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                              int32_t count) {
    if (text == nullptr || count <= 0) return 0;
    const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), std::strlen(text)));
    // Reserves six vertices per byte, the most that can be needed; the unused rest is given back
    // at the end.
    auto* v = static_cast<SVertexTex*>(
        GR_AllocVerts(PR_TRIANGLELIST, g_O.font != nullptr ? g_O.font : FontTexture(), sizeof(SVertexTex), n * 6));
    // Starting on whole pixels keeps glyph texels aligned with the screen at scale 1.
    const float startX = static_cast<float>(static_cast<int32_t>(x));
    const float top = static_cast<float>(static_cast<int32_t>(y));
    const uint32_t c = Swap(colour);
    float pen = startX;
    int32_t drawn = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Through uint8_t, so that bytes above 127 do not turn negative.
        const int32_t ch = static_cast<uint8_t>(text[i]);
        if (ch == '\t') {
            // Tab stops lie every 64 pixels from the screen's left edge, not from the start of the
            // text: a pen at 70 moves to 128, and one already at 64 stays.
            pen = std::floor((pen + 63.0f) / 64.0f) * 64.0f;
            continue;
        }
        const uint8_t* g = Glyph(ch);
        if (g == nullptr) continue;  // no glyph: nothing drawn, no advance
        const float advance = static_cast<float>(g[2]) * xscale;
        // Spaces only move the pen. Without vertices the loop still runs, so the returned width
        // stays right.
        if (ch != ' ' && v != nullptr) {
            const float x0 = pen, x1 = pen + advance, y0 = top, y1 = top + static_cast<float>(g[3]) * yscale;
            const float u0 = g[0] / float(kFontWidth), u1 = (g[0] + g[2]) / float(kFontWidth);
            const float v0 = g[1] / float(kFontHeight), v1 = (g[1] + g[3]) / float(kFontHeight);
            SVertexTex* q = v + 6 * drawn;
            q[0] = {x0, y0, 0.7f, c, u0, v0};
            q[1] = {x1, y0, 0.7f, c, u1, v0};
            q[2] = {x1, y1, 0.7f, c, u1, v1};
            q[3] = {x1, y1, 0.7f, c, u1, v1};
            q[4] = {x0, y1, 0.7f, c, u0, v1};
            q[5] = {x0, y0, 0.7f, c, u0, v0};
            ++drawn;
        }
        pen += advance;
    }
    // For "A B" three glyphs were reserved and two drawn, so six vertices go back. The call takes
    // only a count, so keep it ahead of any other GR_AllocVerts.
    if (v != nullptr && drawn < n) GR_UnallocVerts((n - drawn) * 6);
    return static_cast<int32_t>(pen - startX);
}

// The printers format into 2048 bytes and draw at scale 1.
#define OVERLAY_FORMAT(text)                                          \
    Text text;                                                        \
    {                                                                 \
        va_list args;                                                 \
        va_start(args, format);                                       \
        text.n = Format(text.chars, sizeof text.chars, format, args); \
        va_end(args);                                                 \
    }

void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...) {
    OVERLAY_FORMAT(t);
    DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, t.chars, t.n);
}

int32_t DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    OVERLAY_FORMAT(t);
    // Four copies shifted one pixel diagonally form the outline; the text itself must come last to
    // lie on top.
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
        DebugOverlay_DrawText(x + float(dx), y + float(dy), 1.0f, 1.0f, outline, t.chars, t.n);
    // The 2 covers the outline's pixel on either side, so even empty text returns 2.
    return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, t.chars, t.n) + 2;
}

void DebugOverlay_PrintCentred(float y, int32_t width, uint32_t colour, const char* format, ...) {
    OVERLAY_FORMAT(t);
    // DebugOverlay_DrawText cuts x to whole pixels, and the added 1 rounds a half up: width 640
    // and text 101 give 270 instead of 269.
    const float x = static_cast<float>(width + 1 - DebugOverlay_TextWidth(t.chars, t.n)) * 0.5f;
    DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, t.chars, t.n);
}

#undef OVERLAY_FORMAT

// A negative n measures the whole text (the audio views pass -1).
int32_t DebugOverlay_TextWidth(const char* text, int32_t n) {
    // Characters without a glyph add nothing, matching DebugOverlay_DrawText; null text measures
    // 0.
    int32_t width = 0;
    for (int32_t i = 0; text != nullptr && (n < 0 || i < n) && text[i] != '\0'; ++i)
        if (const uint8_t* g = Glyph(static_cast<uint8_t>(text[i]))) width += g[2];
    return width;
}

void DebugOverlay_AddRect(float x, float y, float width, float height, uint32_t argb) {
    auto* v = static_cast<SVertex*>(GR_AllocVerts(PR_TRIANGLESTRIP, nullptr, sizeof(SVertex), 4));
    if (v == nullptr) return;
    // Strip order, bottom and top on the left, then on the right: the two triangles share the
    // diagonal from top left to bottom right.
    Vertex(v + 0, x, y + height, 0, argb);
    Vertex(v + 1, x, y, 0, argb);
    Vertex(v + 2, x + width, y + height, 0, argb);
    Vertex(v + 3, x + width, y, 0, argb);
}
