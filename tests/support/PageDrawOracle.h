// A frame drawn from a texture page checked against the image a Python
// oracle computes from the page's pixels and the draws alone
// (tests/Files/Sprite/sprite_draw_oracle.py, tests/Files/Graphics/
// texture_draw_oracle.py). The oracle reads {"page", "width", "height",
// "background", "draws"} as JSON on its input and writes R, G, B and a class
// per pixel: 0 outside every quad (compared within 1), 1 inside one (within
// the caller's tolerance), 2 where the oracle cannot tell (not compared): a
// tie of the sprite oracle, a pixel within one of an edge or seam of the
// texture oracle. GoogleTest programs only; the temporary folder is made under
// /tmp and removed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/SourceTree.h"

namespace support {

// How a frame is checked: the oracle (a path under tests/), the tolerance
// per channel inside a quad, and how many pixels must lie inside one, so that
// a frame missing its draws cannot pass.
struct PageOracle {
    const char* script;
    int insideTolerance;
    int minInside;
};

// The sprite drawing operations' oracle, which the background draws share.
// Its pixels on edges are compared; only exact ties are not.
inline constexpr PageOracle kSpriteDrawOracle{"Files/Sprite/sprite_draw_oracle.py", 2, 6000};

// Expects px (w x h device words 0x??RRGGBB, as read back) to be the oracle's
// image of draws (the JSON list's items, comma-separated) over a clear of
// bg (R, G, B), the draws sampling pagePng (a PNG file's bytes).
inline void ExpectOracleFrame(const PageOracle& oracle, const std::vector<uint32_t>& px, int w, int h,
                              const uint8_t bg[3], const std::vector<uint8_t>& pagePng, const std::string& draws) {
    ASSERT_EQ(px.size(), size_t(w) * size_t(h));
    char dir[] = "/tmp/pageoracleXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string page = std::string(dir) + "/page.png", json = std::string(dir) + "/draws.json",
                      out = std::string(dir) + "/expected.raw";
    FILE* f = std::fopen(page.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(pagePng.data(), 1, pagePng.size(), f);
    std::fclose(f);
    f = std::fopen(json.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "{\"page\": \"%s\", \"width\": %d, \"height\": %d, \"background\": [%d, %d, %d], \"draws\": [%s]}\n",
                 page.c_str(), w, h, bg[0], bg[1], bg[2], draws.c_str());
    std::fclose(f);
    const std::string cmd =
        Python() + " " + SourceDir() + "/tests/" + oracle.script + " <" + json + " >" + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> want(size_t(w) * size_t(h) * 4);
    f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(want.data(), 1, want.size(), f), want.size());
    std::fclose(f);
    std::remove(page.c_str());
    std::remove(json.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    int inside = 0, wrong = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint8_t cls = want[size_t(i) * 4 + 3];
        if (cls == 2) continue;
        inside += cls == 1;
        const uint32_t g = px[static_cast<size_t>(i)];
        const int got[3] = {int(g >> 16 & 0xFF), int(g >> 8 & 0xFF), int(g & 0xFF)};
        for (int k = 0; k < 3; ++k) {
            if (std::abs(got[k] - want[size_t(i) * 4 + k]) > (cls == 1 ? oracle.insideTolerance : 1)) {
                if (++wrong < 8)
                    ADD_FAILURE() << "pixel " << i % w << "," << i / w << " channel " << k << " got " << got[k]
                                  << " want " << int(want[size_t(i) * 4 + k]) << " class " << int(cls);
                break;
            }
        }
    }
    EXPECT_GT(inside, oracle.minInside);
    EXPECT_EQ(wrong, 0);
}

}  // namespace support
