// A frame read back from the gl back end for the game's screen tests: its pixels, the box of its lit
// pixels in a region (a grey level above 64, as text_box.py counts lit) and its centre, and a text's lit box
// and colour against PIL's measure of that text (text_box.py, text_box_aligned.py: the game's font face at
// the drawn size and scale, placed as the game aligns it). Frames are written as PNG files in the working
// folder, to be looked at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Graphics/Graphics.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace screengl {

constexpr int32_t W = 1024, H = 768;
constexpr int kBig = 14, kNormal = 12;  // fnt_big's and fnt_normal's sizes

struct Rgb {
    int r, g, b;
};
constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0};
// An engine colour (0x00BBGGRR).
inline Rgb FromColour(double colour) {
    const uint32_t c = static_cast<uint32_t>(colour);
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

// Each channel within tolerance.
inline bool Near(Rgb a, Rgb b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct Frame {
    std::vector<uint32_t> px;
    Rgb At(int x, int y) const {
        const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // A grey level above 64, as text_box.py counts lit.
    bool Lit(int x, int y) const {
        const Rgb c = At(x, y);
        return (c.r * 299 + c.g * 587 + c.b * 114) / 1000 > 64;
    }
    // Every pixel of the box (inclusive) within 1 of want; the first that is not is reported.
    bool All(int x0, int y0, int x1, int y1, Rgb want) const {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (!Near(At(x, y), want)) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << At(x, y).r << " " << At(x, y).g << " "
                                  << At(x, y).b;
                    return false;
                }
            }
        }
        return true;
    }
};

// The back buffer, also written as <name>.png in the working folder.
inline Frame Read(const std::string& name) {
    Frame f;
    int32_t bw = W, bh = H;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &f.px));
    EXPECT_EQ(f.px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng(name + ".png", f.px, W, H);
    if (f.px.size() != static_cast<size_t>(W) * H) f.px.assign(static_cast<size_t>(W) * H, 0);
    return f;
}

// The lit pixels' box within a region (inclusive bounds), PIL's way: {left, top, right + 1, bottom + 1}; all
// -1 when none.
inline std::array<int, 4> LitBox(const Frame& f, int x0, int y0, int x1, int y1) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = std::max(y0, 1); y <= std::min(y1, H - 2); ++y) {
        for (int x = std::max(x0, 1); x <= std::min(x1, W - 2); ++x) {  // inside the GUI frame
            if (!f.Lit(x, y)) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    }
    return box;
}

// The lit box's centre within a region.
inline std::array<double, 2> Centre(const Frame& f, int x0, int y0, int x1, int y1) {
    const std::array<int, 4> b = LitBox(f, x0, y0, x1, y1);
    return {(b[0] + b[2]) / 2.0, (b[1] + b[3]) / 2.0};
}

// PIL's measure of text vertically centred on y (hanging from it with top) and aligned at x.
enum class Align { kCenter, kLeft, kRight };
inline std::array<double, 4> Measure(const std::string& text, int size, double scale, double x, double y,
                                     Align align = Align::kCenter, bool top = false) {
    const std::string dir = support::SourceDir() + "/tests/game/menus/";
    std::string cmd;
    if (top) {
        cmd = dir + "text_box.py " + std::to_string(size) + " " + std::to_string(scale) + " " + std::to_string(x) +
              " " + std::to_string(y) + " '" + text + "' top";
    } else {
        const char* a = align == Align::kLeft ? "left" : align == Align::kRight ? "right" : "center";
        cmd = dir + "text_box_aligned.py " + std::to_string(size) + " " + std::to_string(scale) + " " +
              std::to_string(x) + " " + std::to_string(y) + " " + a + " '" + text + "'";
    }
    const RunResult r = RunProgram(support::Python(), cmd);
    std::array<double, 4> box{};
    EXPECT_EQ(std::sscanf(r.out.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]), 4) << r.out;
    return box;
}

// The text's lit box within the region's columns and its line's band equals PIL's measure within 2 pixels,
// and its glyph pixels are the colour want (each pixel's channels in want's proportions: the glyphs' smoothed
// edges are darker).
inline void ExpectText(const Frame& f, const std::string& text, int size, double scale, double x, double y, Rgb want,
                       Align align = Align::kCenter, bool top = false, int x0 = 0, int x1 = W - 1) {
    SCOPED_TRACE(text);
    const std::array<double, 4> pil = Measure(text, size, scale, x, y, align, top);
    const int half = static_cast<int>(std::ceil(size * scale * 0.75));
    const int mid = static_cast<int>(top ? y + half * 2 / 3 : y);
    const std::array<int, 4> lit = LitBox(f, x0, mid - half, x1, mid + half);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(lit[k], pil[k], 2) << "edge " << k;
    int matching = 0, glyph = 0;
    for (int py = std::max(lit[1], 0); py < lit[3]; ++py) {
        for (int px = std::max(lit[0], 0); px < lit[2]; ++px) {
            const Rgb c = f.At(px, py);
            const int peak = std::max({c.r, c.g, c.b});
            if (peak < 128) continue;
            ++glyph;
            const auto near = [&](int got, int wanted) { return std::abs(got * 255 / peak - wanted) <= 24; };
            matching += near(c.r, want.r) && near(c.g, want.g) && near(c.b, want.b);
        }
    }
    EXPECT_GT(glyph, 10);
    EXPECT_GE(matching, glyph * 9 / 10) << matching << " of " << glyph;
}

}  // namespace screengl
