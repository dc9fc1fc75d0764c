// The sprite and background drawing built-ins and the texture values on the
// gl back end under a private Xvfb with llvmpipe, in a boot of the program's
// own start-up over a written block:
//   - a draw event of compiled test code calls draw_sprite_ext (scaled,
//     turned, blended, alpha 0.5), draw_sprite_stretched_ext,
//     draw_sprite_general with four colours and draw_background_part_ext by
//     callable id; the frame read back from the device is, within 1 per
//     channel, the image sprite_draw_oracle.py computes from the page's
//     pixels;
//   - draw_primitive_begin_texture with a sprite_get_texture handle maps u
//     and v onto the trimmed frame's stored rectangle, read back against
//     primitive_uv_oracle.py (the sprite oracle's numpy model with a rule
//     for u, v quads);
//   - the sprite demo program, the data-file program with the real back ends
//     and a compiled draw event using draw_self, draw_sprite_ext and
//     DrawSpriteExt, shows the same model's picture in its window, cropped
//     from the screen Xvfb keeps in its -fbdir file.
//
// The frames are written as function_graphics_*_actual.png in the working
// folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/GraphicsGame.h"
#include "Files/Function/GraphicsGameFrames.h"
#include "Files/Function/SpriteDemo.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/ProgramWindow.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/PageDrawOracle.h"
#include "support/Png.h"

namespace {

using namespace gfxgame;
constexpr int32_t W = spritedemo::kWidth, H = spritedemo::kHeight;
static_assert(spritedemo::kSprite == kPlain, "the demo draws the plain sprite");
constexpr uint32_t kRoomColour = 0x402818;  // 0x00BBGGRR
constexpr uint8_t kBg[3] = {0x18, 0x28, 0x40};

// Within 1 per channel inside the drawings too.
constexpr support::PageOracle kWithinOne{"Files/Sprite/sprite_draw_oracle.py", 1, 2000};
constexpr support::PageOracle kPrimitiveOracle{"Files/Function/primitive_uv_oracle.py", 1, 3000};

int32_t IdOf(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id;
}

// Calls built-in name by callable id, as compiled code does, with reals.
void CallById(CInstance* self, const char* name, std::vector<double> args) {
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    for (size_t k = 0; k < args.size(); ++k) {
        values[k].kind = KIND_REAL;
        values[k].val = args[k];
        pointers.push_back(&values[k]);
    }
    RValue result;
    ZZCallBuiltin(self, self, &result, static_cast<int32_t>(args.size()), IdOf(name), pointers.data());
    result.Free();
}

// One frame of the game with the drawer's draw event as given; the back
// buffer read back afterwards.
std::vector<uint32_t> OneFrame(std::function<void(CInstance*)> draw, const Options& options) {
    std::vector<std::vector<uint32_t>> frames = RunFrames(std::move(draw), options);
    return frames.empty() ? std::vector<uint32_t>{} : std::move(frames.front());
}

Options Scene() { return DrawerScene(W, H, kRoomColour); }

std::string Rect(int x, int y, int w, int h) {
    return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h) +
           "]";
}
const std::string kPlainRect = Rect(kPlainX, kPlainY, kPlainW, kPlainH);
const std::string kPlainOrigin = "[" + std::to_string(kPlainXOrigin) + ", " + std::to_string(kPlainYOrigin) + "]";

// sprite_draw_oracle.py's "draw" of the plain sprite.
std::string PlainDraw(float x, float y, float xscale, float yscale, float angle, int32_t colour, float alpha) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "{\"op\": \"draw\", \"rect\": %s, \"origin\": %s, \"x\": %g, \"y\": %g, \"xscale\": %g, "
                  "\"yscale\": %g, \"angle\": %g, \"colour\": %d, \"alpha\": %g}",
                  kPlainRect.c_str(), kPlainOrigin.c_str(), double(x), double(y), double(xscale), double(yscale),
                  double(angle), colour, double(alpha));
    return text;
}

TEST(FunctionGraphicsGL, SpriteAndBackgroundBuiltinsByIdMatchTheModel) {
    const std::vector<uint32_t> px = OneFrame(
        [](CInstance* self) {
            CallById(self, "draw_sprite_ext", {kPlain, 0, 60, 60, 1.5, 1.25, 30, 0x40C0FF, 0.5});
            CallById(self, "draw_sprite_stretched_ext", {kPlain, 0, 150, 8, 48, 30, 0x80FF80, 0.75});
            CallById(self, "draw_sprite_general",
                     {kPlain, 0, 2, 2, 20, 16, 30, 120, 1.5, 2, -20, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0.75});
            CallById(self, "draw_background_part_ext",
                     {kPageBackground, 3, 2, 20, 14, 140, 100, 2, 1.5, 0xFFC080, 0.8});
        },
        Scene());
    ASSERT_EQ(px.size(), size_t(W) * H);
    support::WriteFramePng("function_graphics_builtins_actual.png", px, W, H);
    const std::string draws =
        PlainDraw(60, 60, 1.5f, 1.25f, 30, 0x40C0FF, 0.5f) + ", {\"op\": \"stretched\", \"rect\": " + kPlainRect +
        ", \"origin\": " + kPlainOrigin +
        ", \"x\": 150, \"y\": 8, \"w\": 48, \"h\": 30, \"colour\": " + std::to_string(0x80FF80) + ", \"alpha\": 0.75}" +
        ", {\"op\": \"general\", \"rect\": " + kPlainRect + ", \"origin\": " + kPlainOrigin +
        ", \"left\": 2, \"top\": 2, \"w\": 20, \"h\": 16, \"x\": 30, \"y\": 120, \"xscale\": 1.5, \"yscale\": 2, "
        "\"angle\": -20, \"colours\": [" +
        std::to_string(0x0000FF) + ", " + std::to_string(0x00FF00) + ", " + std::to_string(0xFF0000) + ", " +
        std::to_string(0xFFFFFF) + "], \"alpha\": 0.75}" +
        ", {\"op\": \"part\", \"rect\": " + Rect(kBackX, kBackY, kBackW, kBackH) +
        ", \"origin\": [0, 0], \"left\": 3, \"top\": 2, \"w\": 20, \"h\": 14, \"x\": 140, \"y\": 100, "
        "\"xscale\": 2, \"yscale\": 1.5, \"colour\": " +
        std::to_string(0xFFC080) + ", \"alpha\": 0.8}";
    support::ExpectOracleFrame(kWithinOne, px, W, H, kBg, PagePng(), draws);
}

TEST(FunctionGraphicsGL, APrimitiveOnASpriteTextureMapsUVOntoTheFramesStoredRectangle) {
    // Frame 1 of the trimmed sprite, stored as 12 x 9 pixels at (17, 2): u
    // and v from 0 to 1 cover exactly that rectangle, five screen pixels a
    // texel; the second quad shows the right half of frame 2.
    struct Quad {
        int frame;
        float x0, y0, x1, y1, u0, v0, u1, v1;
    };
    const Quad quads[] = {{1, 20, 20, 80, 65, 0, 0, 1, 1}, {2, 120, 40, 150, 85, 0.5f, 0, 1, 1}};
    const std::vector<uint32_t> px = OneFrame(
        [&quads](CInstance* self) {
            // The vertices take the draw colour (black at the start).
            CallById(self, "draw_set_colour", {0xFFFFFF});
            for (const Quad& q : quads) {
                RValue frame[2];
                frame[0].kind = frame[1].kind = KIND_REAL;
                frame[0].val = kTrimmed;
                frame[1].val = q.frame;
                RValue* fp[2] = {&frame[0], &frame[1]};
                RValue texture;
                ZZCallBuiltin(self, self, &texture, 2, IdOf("sprite_get_texture"), fp);
                EXPECT_EQ(texture.Kind(), static_cast<uint32_t>(KIND_PTR));
                RValue kind;
                kind.kind = KIND_REAL;
                kind.val = PR_TRIANGLESTRIP;
                RValue* bp[2] = {&kind, &texture};
                RValue result;
                ZZCallBuiltin(self, self, &result, 2, IdOf("draw_primitive_begin_texture"), bp);
                CallById(self, "draw_vertex_texture", {q.x0, q.y0, q.u0, q.v0});
                CallById(self, "draw_vertex_texture", {q.x1, q.y0, q.u1, q.v0});
                CallById(self, "draw_vertex_texture", {q.x0, q.y1, q.u0, q.v1});
                CallById(self, "draw_vertex_texture", {q.x1, q.y1, q.u1, q.v1});
                CallById(self, "draw_primitive_end", {});
            }
        },
        Scene());
    ASSERT_EQ(px.size(), size_t(W) * H);
    support::WriteFramePng("function_graphics_primitive_actual.png", px, W, H);
    std::string draws;
    for (const Quad& q : quads) {
        const assetwriter::TexturePageEntry e = TrimmedEntry(q.frame);
        char text[256];
        std::snprintf(
            text, sizeof text,
            "%s{\"op\": \"uv\", \"rect\": [%d, %d, %d, %d], \"quad\": [%g, %g, %g, %g], \"uv\": [%g, %g, %g, %g]}",
            draws.empty() ? "" : ", ", e.x, e.y, e.cropWidth, e.cropHeight, double(q.x0), double(q.y0), double(q.x1),
            double(q.y1), double(q.u0), double(q.v0), double(q.u1), double(q.v1));
        draws += text;
    }
    support::ExpectOracleFrame(kPrimitiveOracle, px, W, H, kBg, PagePng(), draws);
}

TEST(FunctionGraphicsGL, TheSpriteDemoProgramShowsTheModelsPictureInItsWindow) {
    char pattern[] = "/tmp/quill-spritedemo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    Options o = Scene();
    const spritedemo::Placed& d = spritedemo::kDrawer;
    o.drawers = {{.x = d.x,
                  .y = d.y,
                  .object = kDrawer,
                  .xscale = d.xscale,
                  .yscale = d.yscale,
                  .colour = d.colour,
                  .angle = d.angle}};
    Game(PagePng(), o).WriteFile(dir + "/demo.win");
    std::vector<uint8_t> got;
    std::string log;
    {
        programwindow::Program program(dir + "/demo.win", dir + "/log");
        const bool shown = program.WaitForWindow("Sprite drawing check");
        // Later frames draw the same picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (shown) got = program.Screen(0, 0, W, H, dir + "/screen.raw");
        log = program.Log();
        ASSERT_TRUE(shown) << log;
    }
    std::filesystem::remove_all(dir);
    ASSERT_EQ(got.size(), size_t(W) * H * 3) << log;
    std::vector<uint32_t> px(size_t(W) * H);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint32_t(got[i * 3]) << 16 | uint32_t(got[i * 3 + 1]) << 8 | got[i * 3 + 2];
    support::WriteFramePng("function_graphics_program_actual.png", px, W, H);
    const spritedemo::Ext& a = spritedemo::kByIndex;
    const spritedemo::Ext& b = spritedemo::kDirect;
    const std::string draws =
        PlainDraw(float(d.x), float(d.y), d.xscale, d.yscale, d.angle, int32_t(d.colour & 0xFFFFFF), 1) + ", " +
        PlainDraw(a.x, a.y, a.xscale, a.yscale, a.angle, a.colour, a.alpha) + ", " +
        PlainDraw(b.x, b.y, b.xscale, b.yscale, b.angle, b.colour, b.alpha);
    support::ExpectOracleFrame(kWithinOne, px, W, H, kBg, PagePng(), draws);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));
    return RUN_ALL_TESTS();
}
