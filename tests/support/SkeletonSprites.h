// Skeleton sprites for tests: the "guard" fixture (tests/Files/Animation/
// fixtures: a region torso, a mesh arm, two bounding polygons, a second skin,
// a 1.5 s animation), its page image, and skeleton sprites loaded from texts
// without a block. GoogleTest programs only.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "support/Png.h"
#include "support/SourceTree.h"

namespace support {

inline std::string SkeletonFixturePath(const std::string& name) {
    return SourceDir() + "/tests/Files/Animation/fixtures/" + name;
}
inline std::string SkeletonFixture(const std::string& name) {
    std::ifstream in(SkeletonFixturePath(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The guard's 32 x 32 page: the torso region (left half) blue, the arm
// region (top right) orange, the claw region (bottom right) green, each
// solid, so drawn triangles have one colour each.
constexpr int kGuardPage = 32;
inline std::vector<uint8_t> GuardPageRgba() {
    std::vector<uint8_t> px(size_t(kGuardPage) * kGuardPage * 4);
    for (int y = 0; y < kGuardPage; ++y)
        for (int x = 0; x < kGuardPage; ++x) {
            uint8_t* p = &px[(size_t(y) * kGuardPage + size_t(x)) * 4];
            const uint8_t blue[4] = {40, 90, 200, 255}, orange[4] = {230, 140, 40, 255}, green[4] = {60, 200, 80, 255};
            const uint8_t* c = x < 16 ? blue : y < 16 ? orange : green;
            for (int i = 0; i < 4; ++i) p[i] = c[i];
        }
    return px;
}
inline std::vector<uint8_t> GuardPagePng() { return EncodePng(GuardPageRgba(), kGuardPage, kGuardPage); }

// A skeleton sprite from plain texts, as a SPRT entry gives them (scrambled
// here first); png may be empty (the page then has no texture, but its
// size is pageW x pageH all the same). Null when the texts do not load.
inline std::unique_ptr<CSkeletonSprite> LoadSkeletonTexts(const std::string& skeleton, const std::string& atlas,
                                                          const std::vector<uint8_t>& png = {}, int pageW = kGuardPage,
                                                          int pageH = kGuardPage) {
    std::vector<uint8_t> run(skeleton.begin(), skeleton.end());
    Skeleton_Scramble(run.data(), run.size());
    std::vector<uint8_t> a(atlas.begin(), atlas.end());
    Skeleton_Scramble(a.data(), a.size());
    run.insert(run.end(), a.begin(), a.end());
    run.insert(run.end(), png.begin(), png.end());
    auto s = std::make_unique<CSkeletonSprite>();
    if (!s->LoadFromData(run.data(), int32_t(skeleton.size()), int32_t(atlas.size()), int32_t(png.size()), pageW,
                         pageH))
        return nullptr;
    return s;
}
inline std::unique_ptr<CSkeletonSprite> LoadGuard() {
    return LoadSkeletonTexts(SkeletonFixture("guard.json"), SkeletonFixture("guard.atlas"));
}

}  // namespace support
