// Particle drawing on the recording device after the program's start-up:
// physics_particle_draw and physics_particle_draw_ext write one triangle
// list of six vertices a selected particle, each equal to the quad worked
// out here from the frame's page entry, and physics_world_draw_debug with
// the shapes flag outlines each particle in its own colour.
#include <cmath>
#include <cstring>
#include <vector>

#include "../Graphics/GraphicsFixture.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "PhysicsWorldFixture.h"
#include "support/Png.h"

namespace {

using namespace physicstest;

class ParticleDraw : public PhysicsWorldTest {
  protected:
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        PhysicsWorldTest::TearDown();
    }
    // A room whose one sprite (24 x 16, origin 12, 8) lies on a texture page;
    // particles of radius 5 pixels at 0.1 metres a pixel.
    void StartScene() {
        physicsscene::Scene s = Plain(1);
        s.kinds[0].halfWidth = 12;
        s.kinds[0].halfHeight = 8;
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> page = physicsscene::PageRgba(s, &w, &h);
        ASSERT_TRUE(world.Boot());
        Error_SetReportSink(Capture);
        ASSERT_TRUE(world.Start(physicsscene::Write(s, support::EncodePng(page, w, h)))) << miniworld::g_Log;
        CallBuiltin("physics_particle_set_radius", {5});
        // Flags 0 (water), 1, 2 | 4 and 8; categories 0, 3, 3, 9.
        CallBuiltin("physics_particle_create", {0, 100, 120, 0, 0, 0x0000FF, 1, 0});
        CallBuiltin("physics_particle_create", {1, 200.5, 150.25, 0, 0, 0x00FF00, 0.5, 3});
        CallBuiltin("physics_particle_create", {6, 300, 80, 0, 0, 0xFF0000, 0.25, 3});
        CallBuiltin("physics_particle_create", {8, 50, 60, 0, 0, 0x808080, 0, 9});
        Start_Frame();
        Graphics_ClearRecording();
    }
    static TPageEntry* Entry() { return Sprite_Data(0)->pageEntries[0]; }
};

// The six vertices of one particle's quad: corners (l, t) .. (r, b) about
// the particle, turned by angle when |angle| >= 0.001.
std::vector<SVertexTex> Quad(float px, float py, float l, float t, float r, float b, float angle, uint32_t colour,
                             const TPageEntry& e, const TextureSlot& slot, float z) {
    const float ul = e.x * slot.uScale, vt = e.y * slot.vScale;
    const float ur = (e.x + e.w) * slot.uScale, vb = (e.y + e.h) * slot.vScale;
    auto at = [&](float ox, float oy, float u, float v) {
        if (std::fabs(angle) >= 0.001f) {
            const float c = std::cos(angle), s = std::sin(angle);
            const float rx = ox * c + oy * s, ry = oy * c - ox * s;
            ox = rx, oy = ry;
        }
        return SVertexTex{px + ox, py + oy, z, colour, u, v};
    };
    return {at(l, t, ul, vt), at(r, t, ur, vt), at(r, b, ur, vb), at(r, b, ur, vb), at(l, b, ul, vb), at(l, t, ul, vt)};
}

// Every vertex the recorded draws hold, in order; each draw a triangle list.
std::vector<SVertexTex> Vertices(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& draws) {
    std::vector<SVertexTex> out;
    for (const auto& [kind, bytes] : draws) {
        EXPECT_EQ(kind, uint32_t(PR_TRIANGLELIST));
        EXPECT_EQ(bytes.size() % sizeof(SVertexTex), 0u);
        const size_t n = bytes.size() / sizeof(SVertexTex);
        const size_t at = out.size();
        out.resize(at + n);
        std::memcpy(out.data() + at, bytes.data(), n * sizeof(SVertexTex));
    }
    return out;
}

void ExpectVertices(const std::vector<SVertexTex>& got, const std::vector<SVertexTex>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3);
        EXPECT_EQ(got[i].z, want[i].z);
        EXPECT_EQ(got[i].colour, want[i].colour);
        EXPECT_FLOAT_EQ(got[i].u, want[i].u);
        EXPECT_FLOAT_EQ(got[i].v, want[i].v);
    }
}

TEST_F(ParticleDraw, PlainAndExtendedQuadsFollowTheFramesEntry) {
    StartScene();
    TPageEntry* e = Entry();
    // Offsets into the uncropped frame, and a crop of 0 that becomes 1.
    e->xOffset = 2;
    e->yOffset = 3;
    e->cropHeight = 0;
    const TextureSlot& slot = *GR_Texture_GetSlot(e->page);
    const CPhysicsParticleSystem& p = World()->particles;
    const float inv = 1.0f / World()->pixelToMetres;
    const auto px = [&](int i) { return p.position[size_t(i)].x * inv; };
    const auto py = [&](int i) { return p.position[size_t(i)].y * inv; };
    const float z = GR_3D_GetDepth();
    struct Case {
        const char* what;
        std::vector<double> args;  // physics_particle_draw_ext's, or draw's when 4
        std::vector<int> drawn;
    };
    const Case cases[] = {
        // Type mask 0, category 0: only the water particle.
        {"mask 0", {0, 0, 0, 0}, {0}},
        {"mask 1", {1, 0, 0, 0}, {0, 1}},
        {"mask 4, category 3", {4, 3, 0, 0}, {2}},
        {"mask 15, category 9, frame -7", {15, 9, 0, -7}, {3}},
        {"ext unturned", {15, 0, 0, 5, 2, 0.5, 0.0005, 0x204080, 0.5}, {0, 1, 2, 3}},
        {"ext turned", {1, 3, 0, 0, -1.5, 3, 30, 0xFFFFFF, 2}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ext = c.args.size() == 9;
        std::vector<SVertexTex> want;
        for (int i : c.drawn) {
            const float xs = ext ? float(c.args[4]) : 1, ys = ext ? float(c.args[5]) : 1;
            const float angle = ext ? float(c.args[6]) * b2_pi / 180.0f : 0;
            const PhysicsParticleColour k = p.colour[size_t(i)];
            const uint32_t colour = ext ? Colour_ToVertexColour(int32_t(c.args[7]), float(c.args[8]))
                                        : uint32_t(k.a) << 24 | uint32_t(k.r) << 16 | uint32_t(k.g) << 8 | k.b;
            const float l = (2 - 12) * xs, t = (3 - 8) * ys;
            const auto q = Quad(px(i), py(i), l, t, l + xs * 24, t + ys * 1, ext ? angle : 0, colour, *e, slot, z);
            want.insert(want.end(), q.begin(), q.end());
        }
        Graphics_ClearRecording();
        CallBuiltin(ext ? "physics_particle_draw_ext" : "physics_particle_draw", c.args);
        ExpectVertices(Vertices(RecordedDraws()), want);
        EXPECT_EQ(e->cropHeight, 1);
    }
    // Nothing selected, no such sprite, or a texture not in use: no draw.
    Graphics_ClearRecording();
    CallBuiltin("physics_particle_draw", {15, 77, 0, 0});
    CallBuiltin("physics_particle_draw", {15, 0, 5, 0});
    CallBuiltin("physics_particle_draw_ext", {15, 0, -1, 0, 1, 1, 0, 0, 1});
    const int16_t page = e->page;
    e->page = 999;
    CallBuiltin("physics_particle_draw", {15, 0, 0, 0});
    e->page = page;
    EXPECT_TRUE(RecordedDraws().empty());
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(ParticleDraw, TheDebugShapesFlagOutlinesEachParticleInItsOwnColour) {
    StartScene();
    const CPhysicsParticleSystem& p = World()->particles;
    const float inv = 1.0f / World()->pixelToMetres, r = p.settings.radius;
    // What the primitive layer draws for each outline.
    GR_Draw_SetColour(0);
    Graphics_ClearRecording();
    for (int32_t i = 0; i < p.Count(); ++i) {
        const PhysicsParticleColour k = p.colour[size_t(i)];
        const b2Vec2 c = p.position[size_t(i)];
        GR_Draw_SetColour(k.r | k.g << 8 | k.b << 16);
        GR_Draw_Ellipse((c.x - r) * inv, (c.y - r) * inv, (c.x + r) * inv, (c.y + r) * inv, true);
    }
    const auto want = RecordedDraws();
    ASSERT_FALSE(want.empty());
    GR_Draw_SetColour(0);
    CallBuiltin("physics_world_draw_debug", {1});
    EXPECT_EQ(RecordedDraws(), want);
    // Without the shapes flag no particle is drawn.
    CallBuiltin("physics_world_draw_debug", {2});
    EXPECT_TRUE(RecordedDraws().empty());
}

}  // namespace
