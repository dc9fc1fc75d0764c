// Script vertex buffers drawn on the gl back end under Xvfb and llvmpipe:
// an untextured triangle strip and a textured triangle list (with a sprite
// frame's registered page entry handle), each in a custom format, drawn
// unfrozen in batcher methods 0, 1 and 2 and frozen. The four frames are
// identical and equal, within 1 per channel, the frame that
// vertex_raster_oracle.py rasterises with the top-left rule at pixel
// centres. A float2 position draws at depth 0, as a float3 one at z = 0.
//
// The frame drawn is written as vertex_buffer_gl_actual.png in the working
// folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Top/Quillon_VertexBuffers.h"
#include "Window/Xvfb.h"
#include "support/Chunks.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

using fntest::CallReal;
using fntest::Real;
using support::FindChunk;

constexpr int32_t W = 96, H = 64;
constexpr int kPageW = 32, kPageH = 32;
// Red, green, blue. Frame packs them with blue in the higher bits, giving 0xFF281810 for the
// clear, while OracleInput lists them in this order.
constexpr uint8_t kBg[3] = {16, 24, 40};
// The view maps room coordinates to the device's half a pixel up and left
// (the half-pixel offset): room (x, y) is device (x - 0.5, y - 0.5), whose
// pixels are sampled at whole coordinates.
constexpr double kOffset = 0.5;
// The strip's corners (whole device pixels: edges run through sample points)
// and the textured rectangle's place and page part (whole room coordinates:
// every pixel samples a texel centre).
const double kStrip[4][2] = {{8.5, 6.5}, {40.5, 10.5}, {4.5, 36.5}, {44.5, 30.5}};
// The rectangle covers room x 52 to 76 and y 20 to 40, clear of the strip, which ends at x 44.5.
// Its size equals the page part's, so one texel falls on one pixel.
constexpr int kRectX = 52, kRectY = 20, kPartX = 4, kPartY = 6, kPartW = 24, kPartH = 20;

// Noise from a fixed seed, so that a texel fetched from a wrong place almost surely shows as a
// wrong colour and every run has the same page. The unsigned multiplication may wrap. Alpha is 255
// throughout, as the oracle is given red, green and blue only.
std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(kPageW * kPageH * 4);
    uint32_t seed = 7;
    for (size_t i = 0; i < px.size(); i += 4) {
        seed = seed * 1103515245u + 12345u;
        // The bytes come from the top of the seed, because the low bits of such a generator repeat
        // after a short period.
        px[i] = uint8_t(seed >> 24), px[i + 1] = uint8_t(seed >> 16), px[i + 2] = uint8_t(seed >> 8), px[i + 3] = 255;
    }
    return px;
}

double R(const char* name, std::initializer_list<double> args) {
    std::vector<RValue> v;
    for (double d : args) v.push_back(Real(d));
    return CallReal(name, std::move(v));
}

class VertexBufferGLTest : public ::testing::Test {
  protected:
    // The device comes first, as the textures and declarations are made on it. The function table
    // is emptied and then holds just the two vertex families, which R calls by name. The report
    // sink is set last; from then on any reported error fails the test.
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        Code_Function_Free();
        InitVertexBufferFunctions();
        InitVertexFormatFunctions();
        Quillon_InstallVertexBuffers();
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        rgba_ = PageRgba();
        assetwriter::AssetWriter w;
        w.AddRoom({.name = "rm"});
        w.AddTexture({.flags = 0, .png = support::EncodePng(rgba_, kPageW, kPageH)});
        w.AddTexturePageEntry({.x = kPartX, .y = kPartY, .width = kPartW, .height = kPartH, .cropWidth = kPartW,
                               .cropHeight = kPartH, .fullWidth = kPartW, .fullHeight = kPartH, .page = 0});
        block_ = w.Build();
        // The view points into block_ and does not own it, so both are members and block_ must not
        // be changed while the view is in use.
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        ASSERT_TRUE(TPAG_Load(FindChunk(view_, "TPAG")));
        ASSERT_TRUE(TXTR_Load(FindChunk(view_, "TXTR")));
        Error_SetReportSink([](const char* text, bool) { ADD_FAILURE() << text; });
    }
    // A test that stops early can leave a frame open, so that is ended first. Buffers, formats and
    // textures are released while the device still exists, then the device and its window go. The
    // installed lookups, device record, flush and sink are cleared at the end so that nothing
    // carries over to the next test.
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        VertexBuffer_FreeAll();
        VertexFormat_Reset();
        GR_Batch_SetMethod(0);
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
        GR_Batch_SetVertexFormatLookup(nullptr);
        Buffer_SetVertexBufferLookup(nullptr);
        VertexBuffer_SetDevice(nullptr);
        VertexFormat_SetBatchFlush(nullptr);
        Error_SetReportSink(nullptr);
        Code_Function_Free();
    }
    // The strip in (colour, position_3d) and the rectangle in (position,
    // textcoord, colour); their buffers.
    void Build() {
        // The strip's format puts the colour before the position, yet the loop writes the position
        // first; the list's texcoord and position are swapped in the same way. The picture comes
        // out right only if the writers store by element and not by order of call.
        R("vertex_format_begin", {});
        R("vertex_format_add_colour", {});
        R("vertex_format_add_position_3d", {});
        stripFormat_ = R("vertex_format_end", {});
        R("vertex_format_begin", {});
        R("vertex_format_add_position", {});
        R("vertex_format_add_textcoord", {});
        R("vertex_format_add_colour", {});
        listFormat_ = R("vertex_format_end", {});
        strip_ = R("vertex_create_buffer", {});
        R("vertex_begin", {strip_, stripFormat_});
        for (const auto& p : kStrip) {
            R("vertex_position_3d", {strip_, p[0], p[1], 0});
            R("vertex_colour", {strip_, 0x1E3CC8, 1});  // r 200, g 60, b 30
        }
        R("vertex_end", {strip_});
        list_ = R("vertex_create_buffer", {});
        R("vertex_begin", {list_, listFormat_});
        const double x0 = kRectX, y0 = kRectY, x1 = x0 + kPartW, y1 = y0 + kPartH;
        // Texture coordinates are fractions of the whole page, not of the part: u runs from 4/32 =
        // 0.125 to 28/32 = 0.875, and v from 6/32 = 0.1875 to 26/32 = 0.8125.
        const double u0 = double(kPartX) / kPageW, v0 = double(kPartY) / kPageH;
        const double u1 = double(kPartX + kPartW) / kPageW, v1 = double(kPartY + kPartH) / kPageH;
        // Two triangles that share the diagonal from top right to bottom left. OracleInput has to
        // split the rectangle along the same diagonal.
        const double corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1},
                                      {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
        for (const auto& c : corners) {
            R("vertex_texcoord", {list_, c[2], c[3]});
            R("vertex_position", {list_, c[0], c[1]});
            R("vertex_colour", {list_, 0xFFFFFF, 1});
        }
        R("vertex_end", {list_});
    }
    // Draws both buffers over the background and returns the pixels. Build must have run. The
    // state is set anew for each frame, so the frames differ just by the batcher method and by
    // whether the buffers are frozen.
    std::vector<uint32_t> Frame() {
        Start_Frame();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(false);
        GR_Draw_Clear(0xFF000000u | uint32_t(kBg[2]) << 16 | uint32_t(kBg[1]) << 8 | kBg[0]);
        R("vertex_submit", {strip_, 5, -1});
        // The handle base itself names the first page entry, the one SetUp loaded.
        R("vertex_submit", {list_, 4, static_cast<double>(kPageEntryHandleBase)});
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        return px;
    }
    // Describes the same scene as text for the oracle: the size, the background, the page's texels
    // and four triangles. Positions are already in device pixels, and texture coordinates count
    // texels instead of fractions of the page.
    std::string OracleInput() const {
        std::string s = "{\"w\": " + std::to_string(W) + ", \"h\": " + std::to_string(H) + ", \"background\": [" +
                        std::to_string(kBg[0]) + ", " + std::to_string(kBg[1]) + ", " + std::to_string(kBg[2]) +
                        "], \"page\": [";
        for (int y = 0; y < kPageH; ++y) {
            s += y ? ", [" : "[";
            for (int x = 0; x < kPageW; ++x) {
                const uint8_t* p = &rgba_[(y * kPageW + x) * 4];
                char t[32];
                std::snprintf(t, sizeof t, "%s[%d, %d, %d]", x ? ", " : "", p[0], p[1], p[2]);
                s += t;
            }
            s += "]";
        }
        s += "], \"triangles\": [";
        char t[256];
        // Four strip corners give two triangles, corners 0, 1, 2 and 1, 2, 3. Listed this way the
        // second winds the other way round from the first.
        for (int i = 0; i < 2; ++i) {
            const auto& a = kStrip[i];
            const auto& b = kStrip[i + 1];
            const auto& c = kStrip[i + 2];
            // Taking off the offset puts the corners on whole pixels: (8.5, 6.5) becomes (8, 6).
            // Edges thus pass through sample points, where the fill rule decides.
            std::snprintf(t, sizeof t, "%s{\"v\": [[%g, %g, 0, 0], [%g, %g, 0, 0], [%g, %g, 0, 0]], \"colour\": [200, 60, 30]}",
                          i ? ", " : "", a[0] - kOffset, a[1] - kOffset, b[0] - kOffset, b[1] - kOffset,
                          c[0] - kOffset, c[1] - kOffset);
            s += t;
        }
        // The left edge lies at 51.5, so pixel 52 samples u = 4 + 0.5, the centre of texel 4.
        // Nearest and exact sampling therefore agree.
        const double x0 = kRectX - kOffset, y0 = kRectY - kOffset, x1 = x0 + kPartW, y1 = y0 + kPartH;
        const double u0 = kPartX, v0 = kPartY, u1 = kPartX + kPartW, v1 = kPartY + kPartH;
        std::snprintf(t, sizeof t, ", {\"v\": [[%g, %g, %g, %g], [%g, %g, %g, %g], [%g, %g, %g, %g]]}", x0, y0, u0, v0,
                      x1, y0, u1, v0, x0, y1, u0, v1);
        s += t;
        std::snprintf(t, sizeof t, ", {\"v\": [[%g, %g, %g, %g], [%g, %g, %g, %g], [%g, %g, %g, %g]]}", x1, y0, u1, v0,
                      x1, y1, u1, v1, x0, y1, u0, v1);
        s += t;
        return s + "]}";
    }

    std::vector<uint8_t> rgba_, block_;
    AssetBlock view_;
    double stripFormat_ = -1, listFormat_ = -1, strip_ = -1, list_ = -1;
};

TEST_F(VertexBufferGLTest, UnfrozenInEveryMethodAndFrozenDrawTheOraclesFrame) {
    Build();
    std::vector<std::vector<uint32_t>> frames;
    // The buffers are built once and submitted again in every round, so a submit that altered its
    // buffer would show up as a differing frame.
    for (int32_t method : {0, 1, 2}) {
        GR_Batch_SetMethod(method);
        frames.push_back(Frame());
    }
    GR_Batch_SetMethod(0);
    R("vertex_freeze", {strip_});
    R("vertex_freeze", {list_});
    // Without these checks a freeze that did nothing would go unnoticed, since the unfrozen path
    // draws the same picture.
    ASSERT_EQ(VertexBuffer_Get(static_cast<int32_t>(strip_))->frozen, 1);
    ASSERT_EQ(VertexBuffer_Get(static_cast<int32_t>(list_))->frozen, 1);
    frames.push_back(Frame());
    // Written before any comparison, so that the picture is there to look at when one of them
    // fails.
    support::WriteFramePng("vertex_buffer_gl_actual.png", frames.back(), W, H);
    // Once the frames are known to be equal, comparing frames[0] with the oracle covers them all.
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[0]) << "frame " << i;

    // mkstemp replaces the X's in place and creates the file. Its descriptor is closed at once
    // because the file is reopened by name.
    char path[] = "/tmp/quill_vraster_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        FILE* f = std::fopen(path, "w");
        std::fputs(OracleInput().c_str(), f);
        std::fclose(f);
    }
    const std::string script =
        std::string(std::getenv("QUILL_TEST_SOURCE_DIR")) + "/tests/Files/Buffer/vertex_raster_oracle.py";
    const RunResult run = RunProgram(support::Python(), script + " < " + path);
    std::remove(path);
    ASSERT_EQ(run.code, 0) << run.out;
    // One row is six hex digits per pixel and a newline: 96 * 6 + 1 = 577 bytes, so 64 rows make
    // 36928. The size is checked first because the loop cuts substrings at computed places.
    ASSERT_EQ(run.out.size(), size_t(H) * (W * 6 + 1));
    int bad = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Pixel (2, 1), for example, starts at 577 + 12 = 589.
            const uint32_t want = static_cast<uint32_t>(std::stoul(run.out.substr(size_t(y) * (W * 6 + 1) + x * 6, 6),
                                                                   nullptr, 16));
            const uint32_t got = frames[0][size_t(y) * W + x];
            // The top byte is left out of the comparison. The break after the first bad channel
            // makes bad count pixels, and only the first ten are described.
            for (int shift : {16, 8, 0}) {
                const int d = int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF);
                if (std::abs(d) > 1) {
                    if (++bad <= 10)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << (got & 0xFFFFFF)
                                      << " oracle " << want;
                    break;
                }
            }
        }
    EXPECT_EQ(bad, 0);
}

TEST_F(VertexBufferGLTest, AFloat2PositionDrawsAtDepthZero) {
    // A quad of each format with depth writes on; the depth at its centre.
    auto depthOf = [](bool flat) {
        R("vertex_format_begin", {});
        R(flat ? "vertex_format_add_position" : "vertex_format_add_position_3d", {});
        const double f = R("vertex_format_end", {});
        const double b = R("vertex_create_buffer", {});
        R("vertex_begin", {b, f});
        // The corners are in strip order, top row and then bottom row, and (20, 20) is the middle
        // of the quad.
        for (const auto& p : {std::pair{10.0, 10.0}, std::pair{30.0, 10.0}, std::pair{10.0, 30.0},
                              std::pair{30.0, 30.0}}) {
            if (flat)
                R("vertex_position", {b, p.first, p.second});
            else
                R("vertex_position_3d", {b, p.first, p.second, 0});
        }
        R("vertex_end", {b});
        Start_Frame();
        GR_Draw_Clear(0xFF000000u);
        g_RenderStateCache.SetRenderState(RS_ZENABLE, 1);
        g_RenderStateCache.SetRenderState(RS_ZWRITEENABLE, 1);
        g_RenderStateCache.SetRenderState(RS_ZFUNC, 8);
        R("vertex_submit", {b, 5, -1});
        // The submitted quad may still wait in the batcher, so it is flushed before the depth is
        // read.
        GraphicsFlush();
        float depth = -1;
        EXPECT_TRUE(Graphics_ReadDepth(20, 20, &depth));
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        EXPECT_EQ(px[20 * W + 20] & 0xFFFFFF, 0xFFFFFFu) << "white where no colour element";
        // Depth testing and writing are switched off again so that the second quad, and later
        // tests, start from the same state.
        g_RenderStateCache.SetRenderState(RS_ZENABLE, 0);
        g_RenderStateCache.SetRenderState(RS_ZWRITEENABLE, 0);
        return depth;
    };
    const float flat = depthOf(true);
    const float at0 = depthOf(false);
    EXPECT_EQ(flat, at0);
    // Equality alone would also hold if neither quad had written depth, as both reads would then
    // give the cleared value.
    EXPECT_LT(flat, 1.0f) << "the clear's depth: nothing was written";
}

}  // namespace

// The program has its own main so that the Xvfb environment is registered before the tests run;
// googletest sets it up ahead of the first test and takes ownership of the object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
