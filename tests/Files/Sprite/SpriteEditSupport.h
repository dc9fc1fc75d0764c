// Shared by the sprite editing tests: a block whose texture page holds
// trimmed and untrimmed frames, a vector and a skeleton sprite; the images
// sprite_edit_oracle.py computes from the page or from captured pixels; and
// frames compared with them. GoogleTest programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "VectorData.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/ImageTestSupport.h"
#include "SpriteChunk.h"
#include "support/Png.h"

namespace spriteedit {

constexpr int kPageW = 128, kPageH = 64;

// The sprites of Game(), by index.
enum : int32_t { kTrim, kSmall, kBig, kOne, kGap, kOffPage, kOffFrame, kVector, kSkeleton, kSprites };

// A page entry: the rectangle on the page, its offset in the frame, the
// frame's full size.
struct Entry {
    int x, y, w, h, ox, oy, fw, fh;
};
// kTrim's two frames are trimmed out of 24 x 20; kSmall has two frames of
// 16 x 16, kBig three of 32 x 32, kOne one of 24 x 24, kGap one of 16 x 16
// and a frame without an entry; kOffPage's rectangle runs off the page and
// kOffFrame's, at its offset, off its full image.
inline constexpr Entry kEntries[] = {
    {0, 0, 16, 12, 3, 5, 24, 20},    {16, 0, 20, 14, 2, 4, 24, 20},  {40, 0, 16, 16, 0, 0, 16, 16},
    {56, 0, 16, 16, 0, 0, 16, 16},   {0, 16, 32, 32, 0, 0, 32, 32},  {32, 16, 32, 32, 0, 0, 32, 32},
    {64, 16, 32, 32, 0, 0, 32, 32},  {96, 32, 24, 24, 0, 0, 24, 24}, {96, 0, 16, 16, 0, 0, 16, 16},
    {120, 56, 16, 16, 0, 0, 16, 16}, {0, 0, 16, 16, 4, 0, 16, 16},
};
// Each sprite's frames as entry indices (-1: none).
inline const std::vector<int32_t> kFrames[kSprites] = {{0, 1}, {2, 3}, {4, 5, 6}, {7}, {8, -1}, {9}, {10}, {}, {}};

// Colours that differ from pixel to pixel, and alpha on four levels.
inline std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(size_t(kPageW) * kPageH * 4);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(size_t(y) * kPageW + size_t(x)) * 4];
            p[0] = uint8_t(x * 2 + y);
            p[1] = uint8_t(y * 4 + (x & 7) * 9);
            p[2] = uint8_t(255 - x - y * 2);
            p[3] = uint8_t(255 - ((x + y) & 3) * 40);
        }
    return px;
}

// before, when given, runs on the writer first: chunks that write their own
// TPAG (fonts) must be set before the sprites' replaces it.
inline assetwriter::AssetWriter Game(const std::vector<uint8_t>& png,
                                     const std::function<void(assetwriter::AssetWriter&)>& before = nullptr) {
    assetwriter::AssetWriter w;
    if (before) before(w);
    w.header().projectName = "Sprite editing";
    w.AddTexture({.flags = 0, .png = png});
    std::vector<assetwriter::TexturePageEntry> entries;
    for (const Entry& e : kEntries)
        entries.push_back({.x = uint16_t(e.x),
                           .y = uint16_t(e.y),
                           .width = uint16_t(e.w),
                           .height = uint16_t(e.h),
                           .xoffset = uint16_t(e.ox),
                           .yoffset = uint16_t(e.oy),
                           .cropWidth = uint16_t(e.w),
                           .cropHeight = uint16_t(e.h),
                           .fullWidth = uint16_t(e.fw),
                           .fullHeight = uint16_t(e.fh),
                           .page = 0});
    const char* names[kSprites] = {"spr_trim",     "spr_small",     "spr_big",    "spr_one",     "spr_gap",
                                   "spr_off_page", "spr_off_frame", "spr_vector", "spr_skeleton"};
    std::vector<std::optional<assetwriter::Sprite>> sprites;
    for (int32_t s = 0; s < kSprites; ++s) {
        const Entry& first = kEntries[kFrames[s].empty() ? 0 : kFrames[s][0]];
        assetwriter::Sprite sprite{.name = names[s],
                                   .width = first.fw,
                                   .height = first.fh,
                                   .bboxLeft = 1,
                                   .bboxRight = first.fw - 2,
                                   .bboxBottom = first.fh - 2,
                                   .bboxTop = 1,
                                   .xOrigin = first.fw / 2,
                                   .yOrigin = first.fh / 2,
                                   .frames = kFrames[s]};
        if (s == kVector) {
            sprite.specialKind = 1;
            sprite.specialData = assetwriter::BlankVectorData(first.fw, first.fh);
        }
        if (s == kSkeleton) sprite.specialKind = 2;
        sprites.push_back(sprite);
    }
    assetwriter::SetSpriteChunks(w, sprites, entries);
    w.AddRoom({.name = "rm_edit", .width = 256, .height = 200, .speed = 30});
    return w;
}

// The oracle's spec of a frame read back from entry e.
inline std::string Crop(int e) {
    const Entry& n = kEntries[e];
    return "{\"crop\": [" + std::to_string(n.x) + ", " + std::to_string(n.y) + ", " + std::to_string(n.w) + ", " +
           std::to_string(n.h) + "], \"offset\": [" + std::to_string(n.ox) + ", " + std::to_string(n.oy) +
           "], \"full\": [" + std::to_string(n.fw) + ", " + std::to_string(n.fh) + "]}";
}
inline std::string Repeat(const std::string& spec, int rows, int columns) {
    return "{\"repeat\": " + spec + ", \"by\": [" + std::to_string(rows) + ", " + std::to_string(columns) + "]}";
}
inline std::string Alpha(const std::string& spec, const std::string& from) {
    return "{\"alpha\": " + spec + ", \"from\": " + from + "}";
}
inline std::string Key(const std::string& spec) { return "{\"key\": " + spec + "}"; }

// One run of the oracle: captured pixels handed to it, then the images.
class Oracle {
  public:
    // Words 0x??RRGGBB as read back, alpha taken as 255; the spec naming them.
    std::string Raw(const std::vector<uint32_t>& words, int w, int h) {
        std::vector<uint8_t> rgba(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i) {
            imagetest::WordToRgba(words[i], &rgba[i * 4]);
            rgba[i * 4 + 3] = 255;
        }
        const std::string path = dir_ / ("raw" + std::to_string(raws_++) + ".rgba");
        imagetest::WriteFile(path, rgba.data(), rgba.size());
        return "{\"raw\": \"" + path + "\", \"size\": [" + std::to_string(w) + ", " + std::to_string(h) + "]}";
    }
    // The R, G, B, A bytes of every image of specs over the page png.
    std::vector<uint8_t> Run(const std::vector<uint8_t>& png, const std::vector<std::string>& specs) {
        const std::string page = dir_ / "page.png", in = dir_ / "in.json", out = dir_ / "out.raw";
        imagetest::WriteFile(page, png.data(), png.size());
        std::string json = "{\"page\": \"" + page + "\", \"images\": [";
        for (size_t i = 0; i < specs.size(); ++i) json += (i ? ", " : "") + specs[i];
        json += "]}";
        imagetest::WriteFile(in, json.data(), json.size());
        EXPECT_EQ(imagetest::RunScript("Files/Sprite/sprite_edit_oracle.py", {in, out}), 0) << json;
        return imagetest::ReadFile(out);
    }

  private:
    imagetest::TempDir dir_;
    int raws_ = 0;
};

// Expects frame to hold w x h pixels equal to the bytes at *at (R, G, B,
// A), which it moves past them; where the expected alpha is 0 and
// anyAlphaZeroColour is set, only the alpha is compared.
inline void ExpectFrame(const CBitmap32* frame, int w, int h, const std::vector<uint8_t>& want, size_t* at,
                        bool anyAlphaZeroColour = false) {
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsValid());
    ASSERT_EQ(frame->GetWidth(), w);
    ASSERT_EQ(frame->GetHeight(), h);
    ASSERT_LE(*at + size_t(w) * h * 4, want.size());
    int wrong = 0;
    for (int i = 0; i < w * h; ++i) {
        uint8_t got[4];
        imagetest::WordToRgba(frame->Pixels()[i], got);
        const uint8_t* e = &want[*at + size_t(i) * 4];
        const bool colour = !(anyAlphaZeroColour && e[3] == 0);
        if (got[3] != e[3] || (colour && (got[0] != e[0] || got[1] != e[1] || got[2] != e[2]))) {
            if (++wrong <= 5)
                ADD_FAILURE() << "pixel " << i % w << "," << i / w << " got " << int(got[0]) << "," << int(got[1])
                              << "," << int(got[2]) << "," << int(got[3]) << " want " << int(e[0]) << "," << int(e[1])
                              << "," << int(e[2]) << "," << int(e[3]);
        }
    }
    EXPECT_EQ(wrong, 0);
    *at += size_t(w) * h * 4;
}

}  // namespace spriteedit
