// What the game's GL tests of the settings and pause menus read of a frame under Xvfb: the back buffer with
// its lit pixels (a grey level above 64, as text_box.py counts lit), the lit box of a region, and a text's
// lit box against PIL's measure of it (text_box.py: the font's face and size at the drawn scale, centred on
// the drawn point) within 2 pixels, with its glyph pixels in the text's colour. Frames are written as PNG
// files in the working folder, to be looked at.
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

namespace textpixels {

constexpr int32_t W = 1024, H = 768;
constexpr int kBig = 14, kNormal = 12;  // fnt_big's and fnt_normal's sizes

struct Rgb {
    int r, g, b;
};
constexpr Rgb kWhite{255, 255, 255};
// A script colour 0x00BBGGRR.
inline Rgb FromColour(uint32_t c) {
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

struct Frame {
    std::vector<uint32_t> px;
    Rgb At(int x, int y) const {
        const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    bool Lit(int x, int y) const {
        const Rgb c = At(x, y);
        return (c.r * 299 + c.g * 587 + c.b * 114) / 1000 > 64;
    }
};

// The back buffer, written as <name>.png.
inline Frame Read(const std::string& name) {
    Frame f;
    int32_t bw = W, bh = H;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &f.px));
    EXPECT_EQ(f.px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng(name + ".png", f.px, W, H);
    if (f.px.size() != static_cast<size_t>(W) * H) f.px.assign(static_cast<size_t>(W) * H, 0);
    return f;
}

// The lit pixels' box within a region, PIL's way: {left, top, right + 1, bottom + 1}; all -1 when none.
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

// PIL's measure (text_box.py) of a one-line text centred on (cx, cy).
inline std::array<double, 4> Measure(const std::string& text, int size, double scale, double cx, double cy) {
    const RunResult r = RunProgram(support::Python(), support::SourceDir() + "/tests/game/menus/text_box.py " +
                                                          std::to_string(size) + " " + std::to_string(scale) + " " +
                                                          std::to_string(cx) + " " + std::to_string(cy) + " '" +
                                                          text + "'");
    std::array<double, 4> box{};
    EXPECT_EQ(std::sscanf(r.out.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]), 4) << r.out;
    return box;
}

// The text's lit box in the band of its line (between x0 and x1) equals PIL's measure within 2 pixels, and
// its glyph pixels are the colour want (each pixel's channels in want's proportions: the glyphs' smoothed
// edges are darker).
inline void ExpectText(const Frame& f, const std::string& text, int size, double scale, double cx, double cy, Rgb want,
                       int x0 = 0, int x1 = W - 1) {
    SCOPED_TRACE(text);
    const std::array<double, 4> pil = Measure(text, size, scale, cx, cy);
    const int half = static_cast<int>(std::ceil(size * scale * 0.75));
    const std::array<int, 4> lit = LitBox(f, x0, static_cast<int>(cy) - half, x1, static_cast<int>(cy) + half);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(lit[k], pil[k], 2) << "edge " << k;
    int matching = 0, glyph = 0;
    for (int y = std::max(lit[1], 0); y < lit[3]; ++y) {
        for (int x = std::max(lit[0], 0); x < lit[2]; ++x) {
            const Rgb c = f.At(x, y);
            const int top = std::max({c.r, c.g, c.b});
            if (top < 128) continue;
            ++glyph;
            const auto near = [&](int got, int wanted) { return std::abs(got * 255 / top - wanted) <= 24; };
            matching += near(c.r, want.r) && near(c.g, want.g) && near(c.b, want.b);
        }
    }
    EXPECT_GT(glyph, 10);
    EXPECT_GE(matching, glyph * 9 / 10) << matching << " of " << glyph;
}

}  // namespace textpixels
