// The surface built-ins on the gl back end under a private Xvfb with
// llvmpipe, in a boot of the program's own start-up over a block the asset
// writer made, their calls made by callable id from the compiled draw event:
//   - the event creates a surface, sets it as the target, clears it and
//     draws a sprite into it, resets the target and draws the surface with
//     each of the nine draw_surface forms; the surface's pixels equal
//     sprite_draw_oracle.py's image of the sprite draw, and each frame equals
//     the same oracle's image of the surface drawn (the surface's own pixels
//     as its page), within 1 per channel; the tiled forms cover the room;
//   - surface_save and surface_save_part write PNG files that pngcheck
//     accepts and whose pixels, alpha included, PIL reads as the surface's
//     (the part's readable rectangle at its top-left, zeros elsewhere);
//   - surface_copy and surface_copy_part with negative offsets, and within
//     one surface, leave the surfaces as surface_copy_model.py (numpy)
//     computes from the pixels before;
//   - surface_getpixel(_ext) of a surface cleared to opaque red.
//
// The frames are written as function_graphics_surface_*_actual.png in the
// working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/GraphicsGame.h"
#include "Files/Function/GraphicsGameFrames.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"
#include "Window/Xvfb.h"
#include "support/PageDrawOracle.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

using namespace gfxgame;
constexpr int32_t W = 256, H = 192;
constexpr uint32_t kRoomColour = 0x402818;  // 0x00BBGGRR
constexpr uint8_t kBg[3] = {0x18, 0x28, 0x40};
constexpr int32_t SW = 64, SH = 48;            // the surface drawn
constexpr uint32_t kSurfaceColour = 0x604020;  // its clear, 0x00BBGGRR
constexpr uint8_t kSurfaceBg[3] = {0x20, 0x40, 0x60};
constexpr float kDrawAlpha = 0.8f;

int32_t IdOf(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id;
}

// A built-in by callable id, as compiled code calls it; the result as a real
// (NaN for another kind). Reals, or a name where text is given.
double CallById(CInstance* self, const char* name, std::vector<double> args, const char* text = nullptr,
                size_t textAt = 1) {
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    for (size_t k = 0; k < args.size(); ++k) {
        if (text != nullptr && k == textAt) {
            ZZCreateString(&values[k], text);
        } else {
            values[k].kind = KIND_REAL;
            values[k].val = args[k];
        }
        pointers.push_back(&values[k]);
    }
    RValue result;
    ZZCallBuiltin(self, self, &result, static_cast<int32_t>(args.size()), IdOf(name), pointers.data());
    const double d = result.Kind() == KIND_REAL ? result.val : std::nan("");
    result.Free();
    for (RValue& v : values) v.Free();
    return d;
}

std::vector<uint32_t> Read(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    uint32_t* p = GR_Surface_ReadPixels(id, x, y, w, h);
    std::vector<uint32_t> out;
    if (p != nullptr) out.assign(p, p + size_t(w) * size_t(h));
    MEM_FREE(p);
    return out;
}

// Device words 0xAARRGGBB as R, G, B, A bytes.
std::vector<uint8_t> Rgba(const std::vector<uint32_t>& px) {
    std::vector<uint8_t> out;
    for (uint32_t p : px)
        for (int shift : {16, 8, 0, 24}) out.push_back(uint8_t(p >> shift));
    return out;
}

// Frames of the game with the drawer's draw event as given; the back buffer
// read back after each.
std::vector<std::vector<uint32_t>> Frames(std::function<void(CInstance*)> draw, int32_t frames = 1) {
    return RunFrames(std::move(draw), DrawerScene(W, H, kRoomColour), frames);
}

// ---------------------------------------------------------------- drawing

// The event's surface: made once, cleared and drawn into; its pixels kept.
int32_t g_Surface = -1;
std::vector<uint32_t> g_SurfacePixels;

void PrepareSurface(CInstance* self) {
    if (CallById(self, "surface_exists", {double(g_Surface)}) == 1) return;
    g_Surface = int32_t(CallById(self, "surface_create", {SW, SH}));
    EXPECT_EQ(CallById(self, "surface_set_target", {double(g_Surface)}), 1);
    CallById(self, "draw_clear_alpha", {double(kSurfaceColour), 1});
    CallById(self, "draw_sprite", {kPlain, 0, 20, 14});
    EXPECT_EQ(CallById(self, "surface_reset_target", {}), 1);
    g_SurfacePixels = Read(g_Surface, 0, 0, SW, SH);
}

struct Form {
    const char* name;
    std::vector<double> args;  // after the surface
    std::string oracle;        // the draw as sprite_draw_oracle.py reads it
};

std::string OracleDraw(const std::string& op, const std::string& rest) {
    return "{\"op\": \"" + op + "\", \"rect\": [0, 0, " + std::to_string(SW) + ", " + std::to_string(SH) +
           "], \"origin\": [0, 0], " + rest + "}";
}

// Draws the forms in one frame and checks the surface and the frame against
// the oracle; the frame is returned.
std::vector<uint32_t> DrawForms(const std::vector<Form>& forms, const char* file, int minInside) {
    g_Surface = -1;
    g_SurfacePixels.clear();
    const auto frames = Frames([&forms](CInstance* self) {
        PrepareSurface(self);
        CallById(self, "draw_set_alpha", {kDrawAlpha});
        for (const Form& f : forms) {
            std::vector<double> args{double(g_Surface)};
            args.insert(args.end(), f.args.begin(), f.args.end());
            CallById(self, f.name, args);
        }
        CallById(self, "draw_set_alpha", {1});
    });
    if (frames.size() != 1 || frames[0].size() != size_t(W) * H || g_SurfacePixels.size() != size_t(SW) * SH) {
        ADD_FAILURE() << "no frame or no surface pixels";
        return {};
    }
    const std::vector<uint32_t>& px = frames[0];
    support::WriteFramePng(file, px, W, H);
    // What was drawn into the surface: the plain sprite at (20, 14).
    char sprite[200];
    std::snprintf(sprite, sizeof sprite,
                  "{\"op\": \"simple\", \"rect\": [%d, %d, %d, %d], \"origin\": [%d, %d], \"x\": 20, \"y\": 14}",
                  kPlainX, kPlainY, kPlainW, kPlainH, kPlainXOrigin, kPlainYOrigin);
    support::ExpectOracleFrame({"Files/Sprite/sprite_draw_oracle.py", 1, kPlainW * kPlainH - 50}, g_SurfacePixels, SW,
                               SH, kSurfaceBg, PagePng(), sprite);
    // The frame: the surface's own pixels as the page.
    std::string draws;
    for (const Form& f : forms) draws += (draws.empty() ? "" : ", ") + f.oracle;
    support::ExpectOracleFrame({"Files/Sprite/sprite_draw_oracle.py", 1, minInside}, px, W, H, kBg,
                               support::EncodePng(Rgba(g_SurfacePixels), SW, SH), draws);
    return px;
}

// The room colour shows nowhere: every pixel lies under a tile.
void ExpectCovered(const std::vector<uint32_t>& px) {
    const uint32_t bg = uint32_t(kBg[0]) << 16 | uint32_t(kBg[1]) << 8 | kBg[2];
    size_t uncovered = 0;
    for (uint32_t p : px) uncovered += (p & 0xFFFFFFu) == bg;
    EXPECT_FALSE(px.empty());
    EXPECT_EQ(uncovered, 0u);
}

std::string Num(double d) {
    char t[32];
    std::snprintf(t, sizeof t, "%.9g", d);
    return t;
}

TEST(FunctionGraphicsSurfaceGL, TheSevenPlacedFormsMatchTheModel) {
    const std::string white = std::to_string(0xFFFFFF), a = Num(kDrawAlpha);
    const std::vector<Form> forms = {
        {"draw_surface",
         {4, 4},
         OracleDraw("draw",
                    "\"x\": 4, \"y\": 4, \"xscale\": 1, \"yscale\": 1, \"angle\": 0, "
                    "\"colour\": " +
                        white + ", \"alpha\": " + a)},
        {"draw_surface_ext",
         {150, 40, 1.25, 0.75, 20, 0xC0FFA0, 0.75},
         OracleDraw("draw", "\"x\": 150, \"y\": 40, \"xscale\": 1.25, \"yscale\": 0.75, \"angle\": 20, \"colour\": " +
                                std::to_string(0xC0FFA0) + ", \"alpha\": 0.75")},
        {"draw_surface_stretched",
         {190, 120, 60, 60},
         OracleDraw("stretched",
                    "\"x\": 190, \"y\": 120, \"w\": 60, \"h\": 60, \"colour\": " + white + ", \"alpha\": " + a)},
        {"draw_surface_stretched_ext",
         {4, 130, 50, 56, 0xFF80FF, 0.6},
         OracleDraw("stretched", "\"x\": 4, \"y\": 130, \"w\": 50, \"h\": 56, \"colour\": " + std::to_string(0xFF80FF) +
                                     ", \"alpha\": 0.6")},
        {"draw_surface_part",
         {10, 8, 30, 24, 80, 70},
         OracleDraw("part",
                    "\"left\": 10, \"top\": 8, \"w\": 30, \"h\": 24, \"x\": 80, \"y\": 70, \"xscale\": 1, "
                    "\"yscale\": 1, \"colour\": " +
                        white + ", \"alpha\": " + a)},
        {"draw_surface_part_ext",
         {5, 4, 40, 30, 70, 110, 1.5, 2, 0xA0A0FF, 0.9},
         OracleDraw("part",
                    "\"left\": 5, \"top\": 4, \"w\": 40, \"h\": 30, \"x\": 70, \"y\": 110, \"xscale\": 1.5, "
                    "\"yscale\": 2, \"colour\": " +
                        std::to_string(0xA0A0FF) + ", \"alpha\": 0.9")},
        {"draw_surface_general",
         {8, 6, 40, 30, 150, 110, 1.25, 1.5, -25, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0.85},
         OracleDraw("general",
                    "\"left\": 8, \"top\": 6, \"w\": 40, \"h\": 30, \"x\": 150, \"y\": 110, "
                    "\"xscale\": 1.25, \"yscale\": 1.5, \"angle\": -25, \"colours\": [" +
                        std::to_string(0x0000FF) + ", " + std::to_string(0x00FF00) + ", " + std::to_string(0xFF0000) +
                        ", " + white + "], \"alpha\": 0.85")},
    };
    DrawForms(forms, "function_graphics_surface_forms_actual.png", 10000);
}

TEST(FunctionGraphicsSurfaceGL, TheTiledFormsCoverTheRoom) {
    const std::string white = std::to_string(0xFFFFFF), a = Num(kDrawAlpha);
    ExpectCovered(DrawForms({{"draw_surface_tiled",
                              {10, 7},
                              OracleDraw("tiled",
                                         "\"x\": 10, \"y\": 7, \"xscale\": 1, \"yscale\": 1, \"across\": true, "
                                         "\"down\": true, \"colour\": " +
                                             white + ", \"alpha\": " + a)}},
                            "function_graphics_surface_tiled_actual.png", W * H * 9 / 10));
    // Scaled tiles put many pixels on texel boundaries, which the oracle
    // leaves out.
    ExpectCovered(DrawForms({{"draw_surface_tiled_ext",
                              {-5, 12, 1.5, 0.75, 0x80FFFF, 0.7},
                              OracleDraw("tiled",
                                         "\"x\": -5, \"y\": 12, \"xscale\": 1.5, \"yscale\": 0.75, \"across\": true, "
                                         "\"down\": true, \"colour\": " +
                                             std::to_string(0x80FFFF) + ", \"alpha\": 0.7")}},
                            "function_graphics_surface_tiled_ext_actual.png", W * H / 3));
}

// ---------------------------------------------------------------- saving

std::string FindSaved(const std::string& root, const std::string& name) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.path().filename() == name) return e.path().string();
    return "";
}

// The file's pixels as PIL reads them: "mode width height" and the RGBA
// bytes in hex.
std::string PilPixels(const std::string& path) {
    const std::string py = "/tmp/quill_surface_pil_" + std::to_string(getpid()) + ".py";
    std::ofstream(py) << "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                         "print(im.mode, im.size[0], im.size[1], im.convert('RGBA').tobytes().hex())\n";
    const RunResult r = RunProgram(support::Python(), py + " " + path);
    std::remove(py.c_str());
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
}
std::string Expected(const std::vector<uint32_t>& px, int32_t w, int32_t h) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : Rgba(px)) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return "RGBA " + std::to_string(w) + " " + std::to_string(h) + " " + hex + "\n";
}
// The model of a part: w x h zeros, the readable part of the rectangle
// (negative x and y read from 0) at the top-left.
std::vector<uint32_t> Part(const std::vector<uint32_t>& full, int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0);
    x = std::max(x, 0);
    y = std::max(y, 0);
    for (int32_t r = 0; r < h && y + r < SH; ++r)
        for (int32_t c = 0; c < w && x + c < SW; ++c)
            out[size_t(r) * size_t(w) + size_t(c)] = full[size_t(y + r) * SW + size_t(x + c)];
    return out;
}

TEST(FunctionGraphicsSurfaceGL, SavedFilesHoldTheSurfacesPixelsAlphaIncluded) {
    support::TempSaveArea area;
    g_Surface = -1;
    std::vector<uint32_t> full;
    Frames([&full](CInstance* self) {
        const int32_t s = int32_t(CallById(self, "surface_create", {SW, SH}));
        CallById(self, "surface_set_target", {double(s)});
        // Half-transparent ground, an opaque rectangle and a translucent one.
        CallById(self, "draw_clear_alpha", {double(0x30A0F0), 0.5});
        CallById(self, "draw_set_colour", {double(0x2040FF)});
        CallById(self, "draw_rectangle", {10, 6, 40, 30, 0});
        CallById(self, "draw_set_alpha", {0.25});
        CallById(self, "draw_set_colour", {double(0xFF8000)});
        CallById(self, "draw_rectangle", {30, 20, 60, 44, 0});
        CallById(self, "draw_set_alpha", {1});
        CallById(self, "surface_reset_target", {});
        full = Read(s, 0, 0, SW, SH);
        CallById(self, "surface_save", {double(s), 0}, "full.png");
        CallById(self, "surface_save_part", {double(s), 0, -3, 20, 20, 40}, "corner.png");
        CallById(self, "surface_save_part", {double(s), 0, 50, 30, 20, 30}, "edge.png");
        CallById(self, "surface_save_part", {double(s), 0, 0, 0, 0, 10}, "empty.png");
        CallById(self, "surface_free", {double(s)});
    });
    ASSERT_EQ(full.size(), size_t(SW) * SH);
    // The alpha is the surface's: the ground kept its half.
    EXPECT_EQ(full[size_t(2) * SW + 2] >> 24, 127u) << std::hex << full[size_t(2) * SW + 2];
    const struct {
        const char* file;
        std::vector<uint32_t> want;
        int32_t w, h;
    } files[] = {
        {"full.png", full, SW, SH},
        {"corner.png", Part(full, -3, 20, 20, 40), 20, 40},
        {"edge.png", Part(full, 50, 30, 20, 30), 20, 30},
    };
    for (const auto& f : files) {
        const std::string path = FindSaved(area.root(), f.file);
        ASSERT_FALSE(path.empty()) << f.file;
        const RunResult check = RunProgram("pngcheck", path);
        EXPECT_EQ(check.code, 0) << check.out;
        EXPECT_EQ(PilPixels(path), Expected(f.want, f.w, f.h)) << f.file;
    }
    EXPECT_EQ(FindSaved(area.root(), "empty.png"), "") << "a width of 0 writes nothing";
}

// ---------------------------------------------------------------- copies

TEST(FunctionGraphicsSurfaceGL, CopiesEqualTheClippingModel) {
    constexpr int32_t AW = 40, AH = 30, BW = 24, BH = 20;
    std::vector<uint32_t> a0, b0, a1, b1;
    struct Copy {
        const char* dest;
        int32_t dx, dy;
        const char* source;
        int32_t sx, sy, w, h;
        bool whole;  // surface_copy
    };
    const std::vector<Copy> copies = {
        {"a", -5, -3, "b", 0, 0, BW, BH, true},     // negative destination offsets
        {"a", 30, 22, "b", -4, -6, 20, 12, false},  // negative source offsets, cut at a's edge
        {"b", 0, 0, "b", 12, 0, 12, 10, false},     // one surface, apart
        {"b", 4, 10, "b", 0, 8, 16, 10, false},     // one surface, overlapping: nothing
        {"a", 2, 2, "a", 0, 0, AW, AH, true},       // surface_copy onto itself: nothing
        {"b", 10, 15, "a", 35, 25, 20, 20, false},  // cut by the source's edge
    };
    Frames([&](CInstance* self) {
        const int32_t a = int32_t(CallById(self, "surface_create", {AW, AH}));
        const int32_t b = int32_t(CallById(self, "surface_create", {BW, BH}));
        // Every pixel its own value, so a misplaced copy shows.
        std::vector<uint32_t> pa(size_t(AW) * AH), pb(size_t(BW) * BH);
        for (size_t i = 0; i < pa.size(); ++i) pa[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        for (size_t i = 0; i < pb.size(); ++i) pb[i] = 0xFF000000u | uint32_t((i + 7) * 40503u * 97u);
        GR_Surface_WritePixels(a, pa.data(), 0, 0, AW, AH);
        GR_Surface_WritePixels(b, pb.data(), 0, 0, BW, BH);
        a0 = Read(a, 0, 0, AW, AH);
        b0 = Read(b, 0, 0, BW, BH);
        for (const Copy& c : copies) {
            const double d = std::string(c.dest) == "a" ? a : b, s = std::string(c.source) == "a" ? a : b;
            if (c.whole) {
                CallById(self, "surface_copy", {d, double(c.dx), double(c.dy), s});
            } else {
                CallById(self, "surface_copy_part",
                         {d, double(c.dx), double(c.dy), s, double(c.sx), double(c.sy), double(c.w), double(c.h)});
            }
        }
        a1 = Read(a, 0, 0, AW, AH);
        b1 = Read(b, 0, 0, BW, BH);
    });
    ASSERT_EQ(a0.size(), size_t(AW) * AH);
    ASSERT_EQ(b1.size(), size_t(BW) * BH);
    char dir[] = "/tmp/quill_copy_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    const auto write = [](const std::string& path, const std::vector<uint32_t>& px) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(px.data()), px.size() * 4);
    };
    write(d + "/a.raw", a0);
    write(d + "/b.raw", b0);
    std::ostringstream job;
    job << "{\"surfaces\": {\"a\": [" << AW << ", " << AH << ", \"" << d << "/a.raw\"], \"b\": [" << BW << ", " << BH
        << ", \"" << d << "/b.raw\"]}, \"copies\": [";
    for (size_t i = 0; i < copies.size(); ++i) {
        const Copy& c = copies[i];
        job << (i ? ", " : "") << "{\"dest\": \"" << c.dest << "\", \"dx\": " << c.dx << ", \"dy\": " << c.dy
            << ", \"source\": \"" << c.source << "\", \"sx\": " << c.sx << ", \"sy\": " << c.sy
            << ", \"w\": " << (c.whole ? (std::string(c.source) == "a" ? AW : BW) : c.w)
            << ", \"h\": " << (c.whole ? (std::string(c.source) == "a" ? AH : BH) : c.h) << "}";
    }
    job << "], \"out\": [\"a\", \"b\"]}";
    std::ofstream(d + "/job.json") << job.str();
    const RunResult r =
        RunProgram(support::Python(), support::SourceDir() + "/tests/Files/Function/surface_copy_model.py < " + d +
                                          "/job.json > " + d + "/out.raw");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<uint32_t> want(a0.size() + b0.size());
    std::ifstream(d + "/out.raw", std::ios::binary).read(reinterpret_cast<char*>(want.data()), want.size() * 4);
    std::filesystem::remove_all(d);
    const std::vector<uint32_t> wantA(want.begin(), want.begin() + a0.size()),
        wantB(want.begin() + a0.size(), want.end());
    EXPECT_NE(wantA, a0) << "the model copied into a";
    EXPECT_NE(wantB, b0) << "the model copied into b";
    EXPECT_EQ(a1, wantA);
    EXPECT_EQ(b1, wantB);
}

TEST(FunctionGraphicsSurfaceGL, GetPixelOfOpaqueRed) {
    double ext = -1, plain = -1;
    Frames([&](CInstance* self) {
        const int32_t s = int32_t(CallById(self, "surface_create", {8, 8}));
        CallById(self, "surface_set_target", {double(s)});
        CallById(self, "draw_clear", {double(0x0000FF)});  // red, 0x00BBGGRR
        CallById(self, "surface_reset_target", {});
        ext = CallById(self, "surface_getpixel_ext", {double(s), 3, 5});
        plain = CallById(self, "surface_getpixel", {double(s), 3, 5});
    });
    EXPECT_EQ(ext, 4278190335.0);
    EXPECT_EQ(plain, 255.0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));
    return RUN_ALL_TESTS();
}
