// A world booted through the program's start-up with skeleton sprites: the
// guard (a kind-2 SPRT entry, tests/support/SkeletonSprites.h) at sprite 0, a
// second guard at 1, an 8 x 8 bitmap sprite on a texture page with a
// diamond mask at 2, the object obj_guard (sprite 0) whose animation update
// event (other 58) runs g_OnAnimate, and an empty room at speed 30.
// GoogleTest programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"
#include "GuardEntry.h"
#include "support/MiniWorld.h"
#include "support/SkeletonSprites.h"

namespace skelworld {

constexpr int32_t kAnimateCode = 1;
constexpr int32_t kGuard = 0, kGuard2 = 1, kBox = 2;
constexpr int kBoxSize = 8;

// What the animation update event does; counts its runs.
inline std::function<void(CInstance*)> g_OnAnimate;
inline int g_Animations = 0;

// The diamond |x - 3.5| + |y - 3.5| < 4 of the box sprite.
inline std::vector<uint8_t> BoxMask() {
    std::vector<uint8_t> m(kBoxSize * kBoxSize);
    for (int y = 0; y < kBoxSize; ++y)
        for (int x = 0; x < kBoxSize; ++x) m[size_t(y * kBoxSize + x)] = std::abs(x - 3.5) + std::abs(y - 3.5) < 4;
    return m;
}

inline assetwriter::AssetWriter GuardBlock() {
    assetwriter::AssetWriter w;
    assetwriter::Sprite box{.name = "spr_box",
                            .width = kBoxSize,
                            .height = kBoxSize,
                            .bboxRight = kBoxSize - 1,
                            .bboxBottom = kBoxSize - 1,
                            .xOrigin = 4,
                            .yOrigin = 4};
    box.frames = {0};
    box.masks = {BoxMask()};
    std::vector<uint8_t> page(16 * 16 * 4, 255);
    w.AddTexture({.flags = 0, .png = support::EncodePng(page, 16, 16)});
    assetwriter::SetSpriteChunks(w, {GuardSpriteEntry("spr_guard"), GuardSpriteEntry("spr_guard2"), box},
                                 {{.x = 4,
                                   .y = 2,
                                   .width = 8,
                                   .height = 8,
                                   .cropWidth = 8,
                                   .cropHeight = 8,
                                   .fullWidth = 8,
                                   .fullHeight = 8,
                                   .page = 0}});
    w.AddObject(
        {.name = "obj_guard",
         .sprite = kGuard,
         .events = {{.type = EVENT_OTHER, .subtype = SKELETON_EVENT_ANIMATION_UPDATE, .codeIndex = kAnimateCode}}});
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

class SkeletonWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_OnAnimate = nullptr;
        g_Animations = 0;
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Code[kAnimateCode] = [](CInstance* self, CInstance*) {
            ++g_Animations;
            if (g_OnAnimate) g_OnAnimate(self);
        };
        ASSERT_TRUE(world.Start(GuardBlock())) << miniworld::g_Log;
    }
    void TearDown() override { world.Stop(); }

    static CSkeletonSprite* Guard(int32_t index = kGuard) { return Sprite_Data(index)->skeleton; }
    static CInstance* NewGuard(float x = 100, float y = 100) { return Command_CreateInstance(0, x, y); }

    // The textured vertices drawn since the last call, in order (the room's
    // own untextured draws left out); with texture, only the draws on that
    // device texture (the recording's handle).
    static std::vector<SVertexTex> Drawn(uint64_t texture = 0) {
        GraphicsFlush();
        std::vector<SVertexTex> out;
        for (const GraphicsCall& c : Graphics_Recording()) {
            if (c.kind != GraphicsCall::kDraw || c.stride != sizeof(SVertexTex) || c.texture == 0) continue;
            if (texture != 0 && c.texture != texture) continue;
            const size_t n = c.bytes.size() / sizeof(SVertexTex);
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, c.bytes.data(), n * sizeof(SVertexTex));
        }
        Graphics_ClearRecording();
        return out;
    }
    // The device texture handle of the last textured draw recorded.
    static uint64_t LastTexture() {
        GraphicsFlush();
        uint64_t last = 0;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw && c.texture != 0) last = c.texture;
        return last;
    }

    miniworld::MiniWorld world;
};

}  // namespace skelworld
