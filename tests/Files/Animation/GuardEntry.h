// The guard skeleton sprite (tests/support/SkeletonSprites.h) as a kind-2
// SPRT entry for the asset writer, with its page image; the writer stores
// the texts scrambled. GoogleTest programs only.
#pragma once

#include "SpriteChunk.h"
#include "support/SkeletonSprites.h"

namespace skelworld {

inline assetwriter::Sprite GuardSpriteEntry(const char* name) {
    assetwriter::Sprite s{.name = name, .width = 32, .height = 64};
    s.specialKind = 2;
    s.skeletonText = support::SkeletonFixture("guard.json");
    s.atlasText = support::SkeletonFixture("guard.atlas");
    s.pageImage = support::GuardPagePng();
    s.pageWidth = s.pageHeight = support::kGuardPage;
    return s;
}

}  // namespace skelworld
