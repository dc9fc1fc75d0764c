// The gl back end's copy of a surface over the whole back buffer (a copy as a
// draw), which the device makes only when the back buffer's own pixels are
// needed and otherwise presents straight from the surface, under Xvfb and
// Mesa. Each case runs twice: once through that copy and once through an
// immediate copy of the same rectangle (a stretch copy, which writes the back
// buffer there and then), with the same draws, clears, copies and read-backs
// after it; the window's pixels after each present, the back buffer's and the
// surface's must be the same both times.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"

namespace {

constexpr int32_t W = 64, H = 48;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kGrey = 0xFF808080u,
                   kYellow = 0xFFFFFF00u, kCyan = 0xFF00FFFFu;

using Pixels = std::vector<uint32_t>;

// What a case's two runs saw.
struct Seen {
    Pixels firstWindow, secondWindow, back, surface;
    bool copied = false;
};

class PresentGLTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(support::OpenGlDevice(W, H)); }
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_D3D_Finish();
        GR_Window_Destroy();
        XvfbEnvironment::ExpectNoGlErrors();
    }
};

void WholeViewport() { Graphics_SetViewport(0, 0, W, H, 0, 1); }

void Clear(uint32_t argb) {
    GraphicsFlush();
    Graphics_Clear(GCLEAR_TARGET, argb, 1, 0);
}

void Quad(float x0, float y0, float x1, float y1, uint32_t argb) {
    GraphicsFlush();
    const GraphicsVertex v[4] = {{x0, y0, 0, argb}, {x1, y0, 0, argb}, {x0, y1, 0, argb}, {x1, y1, 0, argb}};
    Graphics_DrawPrimitiveUP(GPT_TRIANGLESTRIP, 2, v);
}

// The states a copy as a draw asks for: no blending, no tests, every channel.
void CopyStates() {
    GraphicsFlush();
    Graphics_SetRenderState(GRS_ALPHABLENDENABLE, 0);
    Graphics_SetRenderState(GRS_ALPHATESTENABLE, 0);
    Graphics_SetRenderState(GRS_ZENABLE, 0);
    Graphics_SetRenderState(GRS_STENCILENABLE, 0);
    Graphics_SetRenderState(GRS_FOGENABLE, 0);
    Graphics_SetRenderState(GRS_COLORWRITEENABLE, 0xF);
    WholeViewport();
}

Pixels BackBuffer() {
    int32_t w = W, h = H;
    Pixels px;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, &px));
    return px;
}

Pixels SurfacePixels(uint64_t s) {
    Pixels px(size_t(W) * H);
    EXPECT_TRUE(Graphics_ReadSurface(s, 0, 0, W, H, px.data(), W));
    return px;
}

// The window's buffer after a present, rows from the top (GL counts them
// from the bottom); Mesa's software swap keeps what it showed there.
Pixels Window() {
    glFinish();
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    Pixels up(size_t(W) * H), px(size_t(W) * H);
    glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, up.data());
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) px[size_t(y) * W + x] = up[size_t(H - 1 - y) * W + x];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    return px;
}

uint32_t At(const Pixels& px, int32_t x, int32_t y) { return px[size_t(y) * W + x] & 0xFFFFFFu; }

struct Step {
    const char* name;
    // Between the copy and the first present; then at the start of the next
    // frame. s is the copied surface, t a second surface of the same size.
    std::function<void(uint64_t s, uint64_t t)> between, after;
    bool keepsSurface = true;  // after leaves s alive
};

// One run of a case: a picture in s (grey, a red square), copied over the
// back buffer (deferred or at once), then the case's steps and two presents.
Seen RunCase(const Step& step, bool deferred) {
    Seen seen;
    Start_Frame();
    const uint64_t s = Graphics_CreateRenderSurface(W, H), t = Graphics_CreateRenderSurface(W, H);
    EXPECT_NE(s, 0u);
    EXPECT_NE(t, 0u);
    // The back buffer's old pixels, which a whole copy hides.
    WholeViewport();
    Clear(kYellow);
    EXPECT_TRUE(Graphics_SetRenderTarget(s, 0));
    WholeViewport();
    Clear(kGrey);
    Quad(5, 5, 20, 20, kRed);
    EXPECT_TRUE(Graphics_SetRenderTarget(0, 0));
    CopyStates();
    const int32_t r[4] = {0, 0, W, H};
    seen.copied = deferred ? Graphics_CopySurfaceAsDraw(s) : Graphics_StretchRect(s, r, 0, r, false);
    if (step.between) step.between(s, t);
    GraphicsFlush();
    End_Frame(true);
    seen.firstWindow = Window();
    Start_Frame();
    if (step.after) step.after(s, t);
    EXPECT_TRUE(Graphics_SetRenderTarget(0, 0));
    EXPECT_TRUE(Graphics_SetRenderTargetSlot(1, 0));
    GraphicsFlush();
    End_Frame(true);
    seen.secondWindow = Window();
    Start_Frame();
    seen.back = BackBuffer();
    if (step.keepsSurface) seen.surface = SurfacePixels(s);
    if (step.keepsSurface) Graphics_ReleaseSurface(s);
    Graphics_ReleaseSurface(t);
    return seen;
}

const Step kSteps[] = {
    {"NothingBetween", nullptr, nullptr},
    {"AGuiDrawBetween", [](uint64_t, uint64_t) { Quad(30, 30, 40, 40, kGreen); }, nullptr},
    {"APartClearOfTheBackBufferBetween",
     [](uint64_t, uint64_t) {
         Graphics_SetViewport(8, 8, 10, 10, 0, 1);
         Clear(kBlue);
         WholeViewport();
     },
     nullptr},
    {"AWholeClearOfTheBackBufferBetween", [](uint64_t, uint64_t) { Clear(kBlue); }, nullptr},
    {"AReadBackBetween", [](uint64_t, uint64_t) { EXPECT_EQ(At(BackBuffer(), 10, 10), kRed & 0xFFFFFFu); },
     nullptr},
    {"ACopyOfTheBackBufferBetween",
     [](uint64_t, uint64_t t) {
         const int32_t a[4] = {0, 0, 32, 24}, b[4] = {32, 24, 32, 24};
         EXPECT_TRUE(Graphics_StretchRect(0, a, t, b, false));
         EXPECT_TRUE(Graphics_StretchRect(t, b, 0, b, false));
     },
     nullptr},
    {"TheSurfaceDrawnOverThenTheBackBufferDrawnBetween",
     [](uint64_t s, uint64_t) {
         EXPECT_TRUE(Graphics_SetRenderTarget(s, 0));
         Quad(40, 4, 50, 14, kCyan);
         EXPECT_TRUE(Graphics_SetRenderTarget(0, 0));
         Quad(0, 40, 8, 48, kGreen);
     },
     nullptr},
    {"TheSurfaceClearedWholeAndDrawnNextFrame",
     nullptr,
     [](uint64_t s, uint64_t) {
         EXPECT_TRUE(Graphics_SetRenderTarget(s, 0));
         WholeViewport();
         Clear(kBlue);
         Quad(30, 30, 40, 40, kGreen);
     }},
    {"TheSurfaceDrawnOverNextFrame",
     nullptr,
     [](uint64_t s, uint64_t) {
         EXPECT_TRUE(Graphics_SetRenderTarget(s, 0));
         Quad(30, 30, 40, 40, kGreen);
     }},
    {"TheSurfaceClearedInPartNextFrame",
     nullptr,
     [](uint64_t s, uint64_t) {
         EXPECT_TRUE(Graphics_SetRenderTarget(s, 0));
         Graphics_SetViewport(0, 0, 16, 16, 0, 1);
         Clear(kBlue);
         WholeViewport();
     }},
    {"TheSurfaceClearedWholeInTheSecondSlotNextFrame",
     nullptr,
     [](uint64_t s, uint64_t) {
         EXPECT_TRUE(Graphics_SetRenderTargetSlot(1, s));
         WholeViewport();
         Clear(kCyan);
         Quad(30, 30, 40, 40, kGreen);  // slot 0 only: the back buffer
     }},
    {"TheSurfaceClearedWholeInTheSecondSlotBesideAnotherNextFrame",
     nullptr,
     [](uint64_t s, uint64_t t) {
         EXPECT_TRUE(Graphics_SetRenderTarget(t, 0));
         EXPECT_TRUE(Graphics_SetRenderTargetSlot(1, s));
         WholeViewport();
         Clear(kCyan);
         Quad(30, 30, 40, 40, kGreen);  // slot 0 only: t
     }},
    {"TheSurfaceWrittenAndCopiedIntoNextFrame",
     nullptr,
     [](uint64_t s, uint64_t t) {
         const uint32_t px[4] = {kBlue, kBlue, kBlue, kBlue};
         EXPECT_TRUE(Graphics_WriteSurface(s, 2, 2, 2, 2, px, 2));
         const int32_t a[4] = {0, 0, 8, 8};
         EXPECT_TRUE(Graphics_StretchRect(t, a, s, a, false));
     }},
    {"TheSurfaceFreedNextFrame", nullptr, [](uint64_t s, uint64_t) { Graphics_ReleaseSurface(s); }, false},
    {"ASecondCopyNextFrame",
     nullptr,
     [](uint64_t s, uint64_t t) {
         EXPECT_TRUE(Graphics_SetRenderTarget(t, 0));
         WholeViewport();
         Clear(kCyan);
         EXPECT_TRUE(Graphics_SetRenderTarget(s, 0));
         WholeViewport();
         Clear(kBlue);
         EXPECT_TRUE(Graphics_SetRenderTarget(0, 0));
         CopyStates();
         EXPECT_TRUE(Graphics_CopySurfaceAsDraw(t));
         Quad(30, 30, 40, 40, kGreen);
         EXPECT_TRUE(Graphics_CopySurfaceAsDraw(s));
     }},
};

TEST_F(PresentGLTest, ADeferredCopyShowsAndLeavesWhatAnImmediateCopyDoes) {
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        const Seen deferred = RunCase(step, true), immediate = RunCase(step, false);
        ASSERT_TRUE(deferred.copied);
        ASSERT_TRUE(immediate.copied);
        EXPECT_TRUE(deferred.firstWindow == immediate.firstWindow);
        EXPECT_TRUE(deferred.secondWindow == immediate.secondWindow);
        EXPECT_TRUE(deferred.back == immediate.back);
        EXPECT_TRUE(deferred.surface == immediate.surface);
    }
}

// The pictures themselves: the surface's square reaches the window, over the
// back buffer's old pixels, and stays there after the surface is cleared.
TEST_F(PresentGLTest, TheCopiedPictureIsShownAndKeptByTheBackBuffer) {
    const Seen plain = RunCase(kSteps[0], true);
    EXPECT_EQ(At(plain.firstWindow, 10, 10), kRed & 0xFFFFFFu);
    EXPECT_EQ(At(plain.firstWindow, 40, 40), kGrey & 0xFFFFFFu);
    const Seen gui = RunCase(kSteps[1], true);
    EXPECT_EQ(At(gui.firstWindow, 10, 10), kRed & 0xFFFFFFu);
    EXPECT_EQ(At(gui.firstWindow, 35, 35), kGreen & 0xFFFFFFu);
    const Seen cleared = RunCase(kSteps[7], true);
    EXPECT_EQ(At(cleared.secondWindow, 10, 10), kRed & 0xFFFFFFu);
    EXPECT_EQ(At(cleared.back, 35, 35), kGrey & 0xFFFFFFu);
    EXPECT_EQ(At(cleared.surface, 10, 10), kBlue & 0xFFFFFFu);
    EXPECT_EQ(At(cleared.surface, 35, 35), kGreen & 0xFFFFFFu);
}

// Each pixel its own colour (x in red, y in green), drawn a pixel at a time.
uint32_t Distinct(int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x * 7 + y * 3) & 0xFF);
}
void DrawDistinct() {
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) Quad(float(x), float(y), float(x + 1), float(y + 1), Distinct(x, y));
}

// States that would change a drawn pixel or the part of the window drawn,
// left on at the present: the window still gets the picture whole, and the
// states still hold for the next frame's draws.
// D3D9's values: blend factors zero and one, no culling, counter-clockwise
// culling (the quads here are clockwise on the screen, so they still draw).
constexpr uint32_t kBlendZero = 1, kBlendOne = 2, kCullNone = 1, kCullCcw = 3;
void OddStates() {
    GraphicsFlush();
    Graphics_SetRenderState(GRS_ALPHABLENDENABLE, 1);
    Graphics_SetRenderState(GRS_SRCBLEND, kBlendZero);
    Graphics_SetRenderState(GRS_DESTBLEND, kBlendOne);
    Graphics_SetRenderState(GRS_CULLMODE, kCullCcw);
    Graphics_SetRenderState(GRS_COLORWRITEENABLE, 0x1);  // red only
    Graphics_SetViewport(4, 4, 8, 8, 0, 1);
}

// The window after a present holds every pixel of what was shown, bit for
// bit as the device reads it back, whether the present showed the back
// buffer or a surface whose copy over it was owed, with blending, culling,
// a write mask and a small viewport left on; those states still act after.
TEST_F(PresentGLTest, ThePresentShowsEveryPixelAsReadBackWhateverTheStates) {
    for (bool fromSurface : {false, true}) {
        SCOPED_TRACE(fromSurface ? "an owed surface" : "the back buffer");
        Start_Frame();
        const uint64_t s = Graphics_CreateRenderSurface(W, H);
        ASSERT_NE(s, 0u);
        CopyStates();
        Clear(kYellow);
        Pixels shown;
        if (fromSurface) {
            EXPECT_TRUE(Graphics_SetRenderTarget(s, 0));
            WholeViewport();
            DrawDistinct();
            EXPECT_TRUE(Graphics_SetRenderTarget(0, 0));
            CopyStates();
            ASSERT_TRUE(Graphics_CopySurfaceAsDraw(s));
            shown = SurfacePixels(s);
        } else {
            DrawDistinct();
            shown = BackBuffer();
        }
        ASSERT_EQ(shown.size(), size_t(W) * H);
        EXPECT_EQ(At(shown, 0, 0), Distinct(0, 0) & 0xFFFFFFu);
        EXPECT_EQ(At(shown, W - 1, H - 1), Distinct(W - 1, H - 1) & 0xFFFFFFu);
        OddStates();
        End_Frame(true);
        const Pixels window = Window();
        int32_t wrong = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (At(window, x, y) != At(shown, x, y) && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": window 0x" << At(window, x, y)
                                  << ", shown 0x" << At(shown, x, y);
        EXPECT_EQ(wrong, 0);
        // The next frame draws under the states left on: blending keeps the
        // back buffer's pixel, then without blending the mask writes red
        // alone, inside the viewport only.
        Start_Frame();
        const uint32_t before = At(BackBuffer(), 6, 6), outside = At(BackBuffer(), 20, 20);
        Quad(4, 4, 12, 12, 0xFF0000FFu);
        EXPECT_EQ(At(BackBuffer(), 6, 6), before);
        GraphicsFlush();
        Graphics_SetRenderState(GRS_ALPHABLENDENABLE, 0);
        Graphics_SetRenderState(GRS_CULLMODE, kCullNone);
        Quad(0, 0, 30, 30, 0xFF0000FFu);
        EXPECT_EQ(At(BackBuffer(), 6, 6), before & 0x00FFFFu);
        EXPECT_EQ(At(BackBuffer(), 20, 20), outside);
        GraphicsFlush();
        CopyStates();
        Graphics_SetRenderState(GRS_CULLMODE, kCullNone);
        End_Frame(false);
        Graphics_ReleaseSurface(s);
    }
}

}  // namespace
