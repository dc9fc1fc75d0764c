// Debug drawing on the gl back end under Xvfb and llvmpipe: one frame of
// each physics_world_draw_debug mode and one of a body drawn directly, each
// read back and checked for the colours the renderer draws in, where they
// belong. The frames are written as physics_debug_gl_<mode>.png in the
// working folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "Top/Quillon_Physics.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"

namespace {

constexpr int32_t W = 320, H = 240;

// Pixels of a colour (R, G, B each within 2) inside a rectangle.
int32_t Count(const std::vector<uint32_t>& px, uint32_t rgb, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = W,
              int32_t y1 = H) {
    auto near = [](uint32_t a, uint32_t b, int shift) {
        const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
        return d >= -2 && d <= 2;
    };
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t c = px[size_t(y) * W + size_t(x)];
            if (near(c, rgb, 16) && near(c, rgb, 8) && near(c, rgb, 0)) ++n;
        }
    return n;
}

class PhysicsDebugGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Draw_InitCirclePrecision();
        // The primitives start-up installs.
        Physics_SetDrawHooks(Quillon_PhysicsDrawHooks());
        world_ = new CPhysicsWorld(0.1f, 30);
        world_->SetGravity(0, 0);
        // A dynamic box at (80, 120), a static circle at (200, 120) and a
        // revolute joint between them at (140, 120), in pixels.
        box_ = Body(b2_dynamicBody, 8, 12);
        b2PolygonShape square;
        square.SetAsBox(2, 2);
        box_->body->CreateFixture(&square, 1);
        circle_ = Body(b2_staticBody, 20, 12);
        b2CircleShape round;
        round.m_radius = 2.5f;
        circle_->body->CreateFixture(&round, 0);
        ASSERT_GT(world_->CreateRevoluteJoint(box_, circle_, 140, 120, 0, 0, false, 0, 0, false, false), 0);
    }
    void TearDown() override {
        delete box_;
        delete circle_;
        delete world_;
        PhysicsJoint_DeleteAll();
        Physics_SetDrawHooks({});
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Texture_FreeAll();
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
    CPhysicsObject* Body(b2BodyType type, float x, float y) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        return new CPhysicsObject(world_, world_->world->CreateBody(&def), -1, 0, 0);
    }
    // One frame on a black background, read back and saved.
    std::vector<uint32_t> Frame(const std::string& name, void (*draw)(CPhysicsWorld*, CPhysicsObject*)) {
        Start_Frame();
        GR_Draw_Clear(0xFF000000u);
        GR_Draw_SetAlpha(1);
        GR_Draw_SetColour(0xFFFFFF);
        draw(world_, box_);
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        support::WriteFramePng("physics_debug_gl_" + name + ".png", px, W, H);
        return px;
    }

    CPhysicsWorld* world_ = nullptr;
    CPhysicsObject* box_ = nullptr;
    CPhysicsObject* circle_ = nullptr;
};

constexpr uint32_t kDynamic = 230u << 16 | 179u << 8 | 179u;  // (0.9, 0.7, 0.7)
constexpr uint32_t kStatic = 128u << 16 | 230u << 8 | 128u;   // (0.5, 0.9, 0.5)
constexpr uint32_t kJoint = 128u << 16 | 204u << 8 | 204u;    // (0.5, 0.8, 0.8)
constexpr uint32_t kBox = 230u << 16 | 76u << 8 | 230u;       // (0.9, 0.3, 0.9)
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST_F(PhysicsDebugGL, EachModeDrawsItsPartInItsColours) {
    // Shapes: the box filled in the dynamic colour around (80, 120), the
    // circle in the static colour around (200, 120).
    std::vector<uint32_t> px = Frame("shapes", [](CPhysicsWorld* w, CPhysicsObject*) { w->DrawDebug(1); });
    EXPECT_GT(Count(px, kDynamic, 62, 102, 98, 138), 800);
    EXPECT_EQ(Count(px, kDynamic, 100, 0, W, H), 0);
    EXPECT_GT(Count(px, kStatic, 175, 95, 225, 145), 800);
    EXPECT_EQ(Count(px, kJoint), 0);

    // Joints: the joint's segments between the bodies' centres and the anchor.
    px = Frame("joints", [](CPhysicsWorld* w, CPhysicsObject*) { w->DrawDebug(2); });
    EXPECT_GT(Count(px, kJoint, 85, 115, 195, 125), 80);
    EXPECT_EQ(Count(px, kDynamic), 0);

    // Centres of mass: a red and a blue axis from each body's centre.
    px = Frame("coms", [](CPhysicsWorld* w, CPhysicsObject*) { w->DrawDebug(4); });
    EXPECT_GT(Count(px, kRed, 78, 117, 86, 123), 2);
    EXPECT_GT(Count(px, kBlue, 77, 118, 83, 126), 2);

    // Bounding boxes outlined.
    px = Frame("aabb", [](CPhysicsWorld* w, CPhysicsObject*) { w->DrawDebug(8); });
    EXPECT_GT(Count(px, kBox, 55, 95, 105, 145), 100);
    EXPECT_GT(Count(px, kBox, 170, 90, 230, 150), 100);

    // Oriented boxes and core shapes: nothing.
    px = Frame("obb_core", [](CPhysicsWorld* w, CPhysicsObject*) { w->DrawDebug(16 | 32); });
    EXPECT_EQ(Count(px, 0x000000), W * H);

    // The box body drawn directly in the draw colour: its outline and the
    // revolute joint's cross at the anchor, nothing of the circle.
    px = Frame("body", [](CPhysicsWorld* w, CPhysicsObject* box) { box->DrawDebug(1.0f / w->pixelToMetres); });
    EXPECT_GT(Count(px, kWhite, 55, 95, 105, 145), 100);
    EXPECT_EQ(Count(px, kWhite, 65, 105, 95, 135), 0);  // an outline, not filled
    EXPECT_GT(Count(px, kWhite, 137, 117, 144, 124), 4);
    EXPECT_EQ(Count(px, kWhite, 170, 90, 230, 150), 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
