// Particle tests on the recording device: the game of ParticleGame.h booted
// through the program's start-up (support/MiniWorld.h), the generator seeded,
// run-time error reports collected, and what a system draws read back from
// the recording as quads with the blending they were drawn with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "ParticleGame.h"
#include "ParticlePython.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"

namespace particletest {

inline std::vector<std::string> g_Reports;

// One quad (two triangles) of a draw: its stage-0 device texture, its six
// vertices and whether the device blended additively (destination factor
// one) when it was drawn.
struct DrawnQuad {
    uint64_t texture;
    SVertexTex v[6];
    bool additive;
};

// The quads of the recording since its last clear, in drawing order; the
// device's destination blend factor was destination (D3D9 numbers) then.
inline std::vector<DrawnQuad> RecordedQuads(uint32_t destination = 6) {
    std::vector<DrawnQuad> out;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind == GraphicsCall::kRenderState && c.a == GRS_DESTBLEND) destination = c.b;
        if (c.kind != GraphicsCall::kDraw || c.stride != sizeof(SVertexTex)) continue;
        for (size_t at = 0; at + sizeof(DrawnQuad::v) <= c.bytes.size(); at += sizeof(DrawnQuad::v)) {
            DrawnQuad q{c.texture, {}, destination == 2};
            std::memcpy(q.v, c.bytes.data() + at, sizeof q.v);
            out.push_back(q);
        }
    }
    return out;
}

// The device handle of a shape's texture (0 when there is none).
inline uint64_t ShapeHandle(int32_t shape) {
    const DeviceTexture* t = Particle_ShapeTexture(shape);
    return t != nullptr ? t->texture : 0;
}

// Draws the system in a frame of its own, after the blend mode given (1
// additive, 0 normal), and gives the quads it drew.
inline std::vector<DrawnQuad> DrawSystem(int32_t id, int32_t blendBefore = 0) {
    Start_Frame();
    GR_SetBlendMode(blendBefore);
    GraphicsFlush();
    Graphics_ClearRecording();
    ParticleSystem_Draw(id);
    GraphicsFlush();
    std::vector<DrawnQuad> quads = RecordedQuads(blendBefore == 1 ? 2 : 6);
    End_Frame(false);
    return quads;
}
// The recording's quads since its last clear as a text: "S<shape>" for a
// particle shape, "I<x>" for an instance of the game's sprite at x (its
// origin added back), one word a quad, in drawing order. Needs the game of
// ParticleGame.h loaded.
inline std::string DrawOrder() {
    const uint64_t page = GR_Texture_GetDeviceTexture(Sprite_Data(0)->pageEntries[0]->page)->texture;
    std::string order;
    for (const DrawnQuad& q : RecordedQuads()) {
        std::string what;
        for (int32_t s = 0; s < kParticleShapeCount; ++s)
            if (q.texture == ShapeHandle(s)) what = "S" + std::to_string(s);
        if (q.texture == page) what = "I" + std::to_string(static_cast<int>(q.v[0].x) + kOriginX);
        if (!what.empty()) order += (order.empty() ? "" : " ") + what;
    }
    return order;
}
inline const std::vector<CParticle>& Particles(int32_t id) { return ParticleSystem_Get(id)->particles; }

class ParticleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        ASSERT_TRUE(world_.Start(Game(320, 240, 0x202020)));
        g_Reports.clear();
        Error_SetReportSink([](const char* text, bool) { g_Reports.emplace_back(text); });
        Random_SetSeed(20240611);
    }
    void TearDown() override {
        world_.Stop();
        Error_SetReportSink(nullptr);
    }

    miniworld::MiniWorld world_;
};

}  // namespace particletest
