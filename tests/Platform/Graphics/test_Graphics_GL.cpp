// The gl back end under Xvfb and Mesa: clears, read-back, presents, resets,
// and each render state applied to pixels over a known background, checked
// against D3D9's definitions computed here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Draws flat-coloured shapes on a 64 by 48 device and compares the pixels or depths read back with
// values worked out in the tests. Boot makes the window and device and leaves a scene open; a test
// then sets states, clears, draws with Quad or Triangle and reads with Pixel. Colours come in two
// orders: clears and GR_GetPixel have red in the low byte, while vertices and Pixel use
// 0xAARRGGBB. States are put back within a test where later draws would feel them, and TearDown
// closes an open scene and destroys the device. The macro must precede the GL header, which then
// declares functions such as glFinish.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"

namespace {

constexpr int32_t W = 64, H = 48;

class GLTest : public ::testing::Test {
  protected:
    void SetUp() override { GR_Matrix_ResetState(); }
    // Ends a scene only when one is open, because tests may finish in or out of one. The manual
    // clear test also calls this itself between two devices, so it may run twice in a row.
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_D3D_Finish();
        GR_Window_Destroy();
        GR_SetRunSettings(GR_RunSettings{});
    }
    void Boot(bool manualClears = false) {
        GR_RunSettings s;
        s.adapterWorkarounds = manualClears;
        // Static, so that the log callback can reach it without capturing anything; cleared here
        // because it lasts from one test to the next.
        static std::string log;
        log.clear();
        s.debugLog = [](const char* t) { log += t; };
        GR_SetRunSettings(s);
        GR_Window_Init();
        GR_Window_Create(W, H);
        ASSERT_TRUE(GR_Window_Exists());
        ASSERT_TRUE(GR_D3D_Init(W, H, 0));
        log_ = &log;
        Start_Frame();
    }
    static uint32_t Pixel(int32_t x, int32_t y) {  // 0xAARRGGBB
        int32_t w = 1, h = 1;
        std::vector<uint32_t> p;
        // A failed read gives a colour that matches none of the wanted ones.
        return Graphics_ReadBackBuffer(x, y, &w, &h, &p) ? p[0] : 0xDEADBEEFu;
    }
    static void Quad(float x0, float y0, float x1, float y1, uint32_t argb, float z = 0) {
        // The vertices go straight to the platform layer, so whatever is pending is flushed first
        // to keep the order of the calls.
        GraphicsFlush();
        // Strip order: top left, top right, bottom left, bottom right.
        const GraphicsVertex v[4] = {{x0, y0, z, argb}, {x1, y0, z, argb}, {x0, y1, z, argb}, {x1, y1, z, argb}};
        Graphics_DrawPrimitiveUP(GPT_TRIANGLESTRIP, 2, v);
    }
    static void Triangle(const float xy[6], uint32_t argb) {
        GraphicsFlush();
        const GraphicsVertex v[3] = {{xy[0], xy[1], 0, argb}, {xy[2], xy[3], 0, argb}, {xy[4], xy[5], 0, argb}};
        Graphics_DrawPrimitiveUP(GPT_TRIANGLELIST, 1, v);
    }
    static void Clear(uint32_t scriptColour) { GR_Draw_Clear(scriptColour); }
    std::string* log_ = nullptr;
};

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
void ExpectClose(uint32_t got, uint32_t want, int tol, const std::string& what) {
    // Channels are compared one by one, since a difference of 1 in red would be a huge one between
    // the packed words.
    for (int s : {24, 16, 8, 0})
        EXPECT_LE(std::abs(Channel(got, s) - Channel(want, s)), tol)
            << what << std::hex << ": got 0x" << got << " want 0x" << want;
}

TEST_F(GLTest, CreationNamesTheRendererAndLogsInOrder) {
    Boot();
    EXPECT_NE(GR_DeviceState().adapterDescription.find("llvmpipe"), std::string::npos)
        << GR_DeviceState().adapterDescription;
    // One string holds all three lines, so they must follow each other directly as well as be
    // present.
    EXPECT_NE(log_->find("Enumerate Adapters\nSelected Resolution: 64x48\nPrepare to create device\n"),
              std::string::npos)
        << *log_;
    EXPECT_EQ(GR_Display_GetColourDepth(), 32);  // Xvfb's 24-bit colour in 4 bytes a pixel
}

TEST_F(GLTest, AClearReadsBackInScriptOrderAndOnlyInAScene) {
    Boot();
    Clear(0xFF000000u | 0xFF3366u);
    // 0xFF3366 in script order is blue FF, green 33, red 66, hence 0xFF6633FF from Pixel.
    EXPECT_EQ(GR_GetPixel(5, 5), 0xFFFF3366u);
    EXPECT_EQ(Pixel(5, 5), 0xFF6633FFu);
    EXPECT_EQ(Pixel(W - 1, H - 1), 0xFF6633FFu);
    End_Frame(true);
    Clear(0xFF00FF00u);  // no scene: nothing
    Start_Frame();
    EXPECT_EQ(GR_GetPixel(5, 5), 0xFFFF3366u);
    GR_Grab g;
    // The rectangle is cut to the target: columns 60 to 63 remain of ten, and rows 0 to 2 of five,
    // as two lie above the top. Rectangles wholly outside are refused below.
    ASSERT_TRUE(GR_GrabScreenRect(W - 4, -2, 10, 5, &g));
    EXPECT_EQ(g.width, 4);
    EXPECT_EQ(g.height, 3);
    EXPECT_FALSE(GR_GrabScreenRect(W, 0, 4, 4, &g));
    EXPECT_FALSE(GR_GrabScreenRect(-10, -10, 5, 5, &g));
}

TEST_F(GLTest, AFrameWithoutAClearKeepsThePreviousFrame) {
    Boot();
    Clear(0xFF0000FFu);
    Quad(10, 10, 20, 20, 0xFF00FF00u);
    End_Frame(true);
    // This frame draws nothing, yet is presented; the next must still find the first one's
    // picture.
    Start_Frame();
    End_Frame(true);
    Start_Frame();
    EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(15, 15), 0xFF00FF00u);
}

TEST_F(GLTest, ThePresentShowsThePictureTheRightWayUp) {
    Boot();
    Clear(0xFF000000u);
    Quad(0, 0, 10, 10, 0xFFFF0000u);  // top-left corner
    End_Frame(true);
    glFinish();
    // The window's own buffer, whose rows GL counts from the bottom. Mesa's
    // software swap copies it out and keeps it, so it holds what was shown.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(GR_WindowState().window), &dw, &dh);
    ASSERT_EQ(dw, W);
    ASSERT_EQ(dh, H);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    uint32_t top = 0, bottom = 0;
    // Counting from the bottom, row dh - 3 is the third from the top and row 2 the third from the
    // bottom. This format and type pack a pixel as 0xAARRGGBB; the checks mask off the alpha.
    glReadPixels(2, dh - 3, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &top);
    glReadPixels(2, 2, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &bottom);
    glReadBuffer(GL_BACK);
    EXPECT_EQ(top & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(bottom & 0xFFFFFFu, 0u);
    Start_Frame();
}

TEST_F(GLTest, TheManualClearGivesTheDirectClearsPixels) {
    std::vector<uint32_t> direct, manual;
    for (bool m : {false, true}) {
        Boot(m);
        EXPECT_EQ(GR_DeviceState().manualClears, m);
        // Painted first so that any pixel the clear misses shows up as this colour.
        Quad(0, 0, W, H, 0xFF123456u);
        Clear(0xFF000000u | 0x336699u);
        int32_t w = W, h = H;
        ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, m ? &manual : &direct));
        // The first device and window must be gone before Boot makes the next pair.
        TearDown();
    }
    EXPECT_EQ(direct, manual);
    // Equal pictures could both be wrong, so one pixel is also held to the colour asked for,
    // 0x336699 with red and blue exchanged.
    EXPECT_EQ(direct[0], 0xFF996633u);
}

TEST_F(GLTest, QuadEdgesOnWholeRoomCoordinatesFillThePixelsBetween) {
    Boot();
    GR_SetViewArea(0, 0, W, H, 0);
    Clear(0xFF000000u);
    Quad(10, 10, 21, 21, 0xFFFFFFFFu);
    // The square should cover pixels 10 to 20 both ways, 11 in all. The scan takes in three more
    // on every side, so an edge that is off by one fails.
    for (int y = 7; y < 24; ++y)
        for (int x = 7; x < 24; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            EXPECT_EQ(Pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    // With the environment variable set, the picture is also written to that path as a binary PPM,
    // after the checks so that the extra quad can't disturb them.
    if (const char* shot = std::getenv("QUILL_SCREENSHOT")) {
        Quad(30, 5, 60, 40, 0xFFFF8000u);
        int32_t w = W, h = H;
        std::vector<uint32_t> px;
        Graphics_ReadBackBuffer(0, 0, &w, &h, &px);
        if (FILE* f = std::fopen(shot, "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", w, h);
            for (uint32_t p : px) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
}

// D3D9's blend factor for one channel (0 r, 1 g, 2 b, 3 a).
double Factor(uint32_t f, const double* s, const double* d, int c, bool source) {
    switch (f) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return s[c];
        case 4:
            return 1 - s[c];
        case 5:
            return s[3];
        case 6:
            return 1 - s[3];
        case 7:
            return d[3];
        case 8:
            return 1 - d[3];
        case 9:
            return d[c];
        case 10:
            return 1 - d[c];
        case 11:
            // Source alpha saturated: the smaller of the source's alpha and what the destination's
            // leaves free; the alpha channel itself takes 1.
            return c == 3 ? 1 : std::min(s[3], 1 - d[3]);
        case 12:
            // Gives both sides of the pair, so the same number means source alpha for the source
            // and its inverse for the destination.
            return source ? s[3] : 1 - s[3];
        case 13:
            return source ? 1 - s[3] : s[3];
        case 14:
            return 1;  // blend factor white
        case 15:
            return 0;
        case 16:
            return s[c];  // second colour: the same colour here
        case 17:
            return 1 - s[c];
        default:
            return 0;
    }
}
// Works out a blended pixel in floating point, channel by channel, clamped and rounded. With
// source 0x80C06010 over 0xFF204080 and factors 5 and 6, red is 192 * 128/255 + 32 * 127/255,
// about 112.3, so 112.
uint32_t BlendOracle(uint32_t src, uint32_t dst, uint32_t sf, uint32_t df) {
    double s[4], d[4];
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) s[c] = Channel(src, shifts[c]) / 255.0, d[c] = Channel(dst, shifts[c]) / 255.0;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        // The "both" factors set the destination's too.
        const double fs = Factor(sf, s, d, c, true);
        const double fd = sf == 12 || sf == 13 ? Factor(sf, s, d, c, false) : Factor(df, s, d, c, false);
        const double v = std::clamp(s[c] * fs + d[c] * fd, 0.0, 1.0);
        out |= static_cast<uint32_t>(std::lround(v * 255)) << shifts[c];
    }
    return out;
}

TEST_F(GLTest, BlendModesAndPairsFollowD3D9sFormula) {
    Boot();
    const uint32_t bg = 0xFF204080u, src = 0x80C06010u;
    struct Case {
        // Modes 0 to 3 are listed with the factor pair they should amount to, and the oracle uses
        // that pair.
        int mode;  // -1: the pair below
        uint32_t sf, df;
    } cases[] = {{0, 5, 6},  {1, 5, 2},   {2, 5, 4},   {3, 1, 4},    {-1, 2, 2},  {-1, 9, 1},   {-1, 3, 4},
                 {-1, 7, 8}, {-1, 12, 1}, {-1, 13, 2}, {-1, 14, 15}, {-1, 11, 2}, {-1, 16, 17}, {-1, 10, 3}};
    for (const Case& c : cases) {
        // Cleared for each case, or the next would blend over the last one's result.
        GR_Draw_Clear(0xFF000000u | 0x804020u);  // script order of bg
        if (c.mode >= 0)
            GR_SetBlendMode(c.mode);
        else
            GR_SetBlendModeExt(c.sf, c.df);
        Quad(0, 0, W, H, src);
        // One step of tolerance allows for the rasteriser rounding differently from the oracle.
        ExpectClose(Pixel(20, 20), BlendOracle(src, bg, c.sf, c.df), 1,
                    "blend " + std::to_string(c.mode) + " " + std::to_string(c.sf) + "," + std::to_string(c.df));
    }
    GR_SetBlendMode(0);
}

TEST_F(GLTest, AlphaTestColourMaskAndWireframe) {
    Boot();
    Clear(0xFF000000u);
    GR_SetAlphaTest(true);
    GR_SetAlphaTestRef(0x90);  // greater than 0x90 passes
    Quad(0, 0, 20, 20, 0x80FFFFFFu);
    Quad(20, 0, 40, 20, 0xA0FFFFFFu);
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
    // Only that something was drawn is checked, as this quad is also blended by its alpha.
    EXPECT_NE(Pixel(30, 10), 0xFF000000u);
    GR_SetAlphaTest(false);
    GR_SetBlendModeExt(2, 1);  // one, zero: the source as it is
    Clear(0xFF000000u);
    GR_SetColourWriteEnable(true, false, false, true);
    Quad(0, 0, W, H, 0xFFFFFFFFu);
    // Green and blue keep the black of the clear, so white leaves red alone.
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    GR_SetColourWriteEnable(true, true, true, true);
    Clear(0xFF000000u);
    // Fill mode 2 draws outlines; 3, set again below, fills.
    g_RenderStateCache.SetRenderState(RS_FILLMODE, 2);
    Quad(10, 10, 40, 40, 0xFFFFFFFFu);
    g_RenderStateCache.SetRenderState(RS_FILLMODE, 3);
    GraphicsFlush();
    // The two triangles share a diagonal from (40, 10) to (10, 40), and this pixel lies well away
    // from it and from the edges.
    EXPECT_EQ(Pixel(18, 18), 0xFF000000u);                                     // inside: not filled
    // An edge on a whole coordinate may fall in the pixel column on either side.
    EXPECT_TRUE(Pixel(10, 25) == 0xFFFFFFFFu || Pixel(9, 25) == 0xFFFFFFFFu);  // the left edge drawn
}

TEST_F(GLTest, CullingFollowsTheWindingSeenOnScreen) {
    Boot();
    GR_SetBlendModeExt(2, 1);
    const float cw[6] = {2, 2, 30, 2, 2, 30};     // clockwise on screen (y grows down)
    const float ccw[6] = {34, 2, 34, 30, 62, 2};  // anticlockwise
    struct Case {
        // Here 0 culls nothing, 1 hides the clockwise triangle and 2 the anticlockwise one.
        uint32_t cull;
        bool cwShown, ccwShown;
    } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        Clear(0xFF000000u);
        g_RenderStateCache.SetRenderState(RS_CULLMODE, c.cull);
        Triangle(cw, 0xFFFFFFFFu);
        Triangle(ccw, 0xFFFFFFFFu);
        // Each probe lies well inside its triangle, near the right-angled corner.
        EXPECT_EQ(Pixel(8, 8) != 0xFF000000u, c.cwShown) << "cull " << c.cull;
        EXPECT_EQ(Pixel(40, 8) != 0xFF000000u, c.ccwShown) << "cull " << c.cull;
    }
    g_RenderStateCache.SetRenderState(RS_CULLMODE, 0);
}

TEST_F(GLTest, ZFunctionAndStencil) {
    Boot();
    GR_SetBlendModeExt(2, 1);
    Clear(0xFF000000u);
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 1);
    g_RenderStateCache.SetRenderState(RS_ZFUNC, 2);  // less
    Quad(0, 0, W, H, 0xFF0000FFu, 100);
    Quad(0, 0, 20, 20, 0xFF00FF00u, 0);     // nearer: shown
    Quad(20, 0, 40, 20, 0xFFFF0000u, 200);  // farther: hidden
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel(30, 10), 0xFF0000FFu);
    g_RenderStateCache.SetRenderState(RS_ZFUNC, 5);  // greater
    // The same quad that was hidden now shows, as 200 is greater than the stored 100. It also
    // proves that the hidden draw left the depth alone: a stored 200 would fail this test.
    Quad(20, 0, 40, 20, 0xFFFF0000u, 200);
    EXPECT_EQ(Pixel(30, 10), 0xFFFF0000u);
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 0);

    Clear(0xFF000000u);
    g_RenderStateCache.SetRenderState(RS_STENCILENABLE, 1);
    // Function 8 lets every pixel pass, so this first quad writes 1 into the stencil over its
    // square, and with the colour writes off it leaves the picture black.
    g_RenderStateCache.SetRenderState(RS_STENCILFUNC, 8);
    g_RenderStateCache.SetRenderState(RS_STENCILPASS, 3);  // replace
    g_RenderStateCache.SetRenderState(RS_STENCILREF, 1);
    GR_SetColourWriteEnable(false, false, false, false);
    Quad(10, 10, 20, 20, 0xFFFFFFFFu);
    GR_SetColourWriteEnable(true, true, true, true);
    g_RenderStateCache.SetRenderState(RS_STENCILFUNC, 3);  // equal
    // Keeps the stencil as it is while the full-size quad is drawn; that quad shows only where the
    // square left a 1.
    g_RenderStateCache.SetRenderState(RS_STENCILPASS, 1);
    Quad(0, 0, W, H, 0xFFFFFFFFu);
    g_RenderStateCache.SetRenderState(RS_STENCILENABLE, 0);
    GraphicsFlush();
    EXPECT_EQ(Pixel(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(Pixel(25, 15), 0xFF000000u);
}

TEST_F(GLTest, LinearTableFogByDepthUnderTheOrthographicView) {
    Boot();
    GR_SetBlendModeExt(2, 1);
    Clear(0xFF000000u);
    GR_3D_SetFog(true, 0x0000FF, 0, 32000);  // red fog
    Quad(0, 0, W, H, 0xFF0000FFu);           // blue, at z = 0: depth (16000 - 1) / 31999
    // Fog goes off only after the quad is drawn, so that it doesn't reach later draws.
    GR_3D_SetFog(false, 0, 0, 1);
    GraphicsFlush();
    // The fog distances 0 and 32000 are turned into depths the same way as the quad's. That gives
    // f = (16000 / 31999) / (32000 / 31999) = 0.5, so about 128 each of red and blue.
    const double depth = 15999.0 / 31999.0, start = -1.0 / 31999.0, end = 31999.0 / 31999.0;
    // D3D9's linear fog: f is the share of the drawn colour, and 1 - f that of the fog.
    const double f = (end - depth) / (end - start);
    const uint32_t want = 0xFF000000u | (static_cast<uint32_t>(std::lround((1 - f) * 255)) << 16) |
                          static_cast<uint32_t>(std::lround(f * 255));
    ExpectClose(Pixel(10, 10), want, 2, "fog");
}

TEST_F(GLTest, AVertexHalfwayInDepthReadsBackHalf) {
    Boot();
    Clear(0xFF000000u);
    // The offset would shift the vertices, which are to reach the device just as given.
    GR_SetHalfPixelOffset(false);
    Matrix id;
    Matrix_Identity(&id);
    // With all three matrices the identity, positions are clip coordinates: -1 to 1 covers the
    // target and z is the depth itself. D3D9 keeps 0.5 as it is, whereas GL's usual -1 to 1 range
    // would store 0.75.
    for (int s = 0; s < 3; ++s) GR_D3D_SetMatrix(s, id);
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 1);
    // Function 8 passes whatever depth is there; the test has to be on for the depth to be written
    // at all.
    g_RenderStateCache.SetRenderState(RS_ZFUNC, 8);
    Quad(-1, -1, 1, 1, 0xFFFFFFFFu, 0.5f);
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 0);
    GraphicsFlush();
    GR_SetHalfPixelOffset(true);
    float d = -1;
    ASSERT_TRUE(Graphics_ReadDepth(W / 2, H / 2, &d));
    EXPECT_NEAR(d, 0.5f, 1e-4f);
}

// The depth buffer is attached only while a draw tests depth or stencil, and
// a depth clear made while it is off waits for its first use: what a 2D draw
// in between leaves, what a partial clear covers, and two waiting clears of
// which the second covers less must all read back as if each clear had been
// made at once.
TEST_F(GLTest, DepthOutlivesDrawsThatDoNotUseItAndWaitingClearsLandInOrder) {
    Boot();
    Clear(0xFF000000u);
    GraphicsFlush();
    Graphics_Clear(GCLEAR_ZBUFFER | GCLEAR_STENCIL, 0, 1.0f, 0);
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 1);
    g_RenderStateCache.SetRenderState(RS_ZFUNC, 2);  // less
    Quad(0, 0, W, H, 0xFF0000FFu, 100);              // depth written over the whole target
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 0);
    Quad(0, 0, W, H, 0xFF000000u);  // no depth test: the depth buffer is left as it is
    GraphicsFlush();
    // The viewport bounds the clear. It is widened again before the clear is used, so the waiting
    // clear has to remember its own area.
    Graphics_SetViewport(0, 0, W / 2, H, 0, 1);
    Graphics_Clear(GCLEAR_ZBUFFER, 0, 1.0f, 0);  // the left half only, waiting
    Graphics_SetViewport(0, 0, W, H, 0, 1);
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 1);
    // Less at the same depth as before: it passes on the left, where the depth is 1 again, and
    // fails on the right, where the first quad's depth still stands.
    Quad(0, 0, W, H, 0xFF00FF00u, 100);  // passes where the clear reached, not beside it
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 0);
    GraphicsFlush();
    EXPECT_EQ(Pixel(W / 4, H / 2), 0xFF00FF00u);
    // Black is the colour of the 2D quad, which the green one did not replace here.
    EXPECT_EQ(Pixel(3 * W / 4, H / 2), 0xFF000000u);

    Quad(0, 0, 1, 1, 0xFF000000u);  // a 2D draw: the depth buffer comes off again
    GraphicsFlush();
    Graphics_Clear(GCLEAR_ZBUFFER, 0, 0.25f, 0);  // waits
    Graphics_SetViewport(0, 0, W / 2, H, 0, 1);
    Graphics_Clear(GCLEAR_ZBUFFER, 0, 0.75f, 0);  // covers less: the first lands before it
    Graphics_SetViewport(0, 0, W, H, 0, 1);
    float left = -1, right = -1;
    ASSERT_TRUE(Graphics_ReadDepth(W / 4, H / 2, &left));
    ASSERT_TRUE(Graphics_ReadDepth(3 * W / 4, H / 2, &right));
    // Dropping the first clear would leave an older depth on the right; landing the two in reverse
    // would give 0.25 on the left.
    EXPECT_NEAR(left, 0.75f, 1e-4f);
    EXPECT_NEAR(right, 0.25f, 1e-4f);
}

TEST_F(GLTest, AntialiasingResetsWithoutANewContextAndFallsBackWhenUnsupported) {
    Boot();
    // The scene is closed before the device is reset.
    End_Frame(true);
    GR_D3D_SetAntialias(4);
    GR_D3D_ResetDevice();
    ASSERT_TRUE(GR_DeviceState().lastResetOk);
    const bool four = Graphics_CheckMultisample(4);
    // Whether four samples are offered depends on the machine, so either outcome is accepted,
    // provided the device reports the matching count.
    EXPECT_EQ(GR_DeviceState().multisample, four ? 4 : 0);
    Start_Frame();
    Clear(0xFF000000u | 0x00FF00u);
    Quad(0, 0, W, H / 2, 0xFFFF0000u);
    // Read-back has to work from a multisampled target too; both probes keep well clear of the
    // edge at half height.
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(5, H - 5), 0xFF00FF00u);
    End_Frame(true);
    // Where 16 samples aren't offered, asking for them must still give a working device, with
    // none.
    if (!Graphics_CheckMultisample(16)) {
        GR_D3D_SetAntialias(16);
        GR_D3D_ResetDevice();
        EXPECT_TRUE(GR_DeviceState().lastResetOk);
        EXPECT_EQ(GR_DeviceState().multisample, 0);
    }
    Start_Frame();
}

}  // namespace

// Has its own main because the Xvfb environment must be registered before the tests run;
// GoogleTest takes ownership of it and deletes it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
