// Debug drawing on the recording device after the program's start-up:
// physics_world_draw_debug draws what the renderer's table makes of the
// callbacks a plain b2Draw receives for the same world, and
// physics_draw_debug draws the calling instance's shapes and joints.
#include <cmath>
#include <functional>
#include <vector>

#include "../Graphics/GraphicsFixture.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "PhysicsWorldFixture.h"

namespace {

using namespace physicstest;
using Draws = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// One callback of the library's debug pass, as a plain b2Draw receives it.
struct Callback {
    // The kind decides how the other fields are read: a point keeps its size in radius, only a
    // transform carries a rotation, and a transform's colour is a black filler because Render
    // picks the axis colours itself.
    enum Kind { kPolygon, kSolidPolygon, kCircle, kSolidCircle, kSegment, kTransform, kPoint } kind;
    std::vector<b2Vec2> points;  // vertices; centre; segment ends; position
    float radius = 0;
    b2Color colour = b2Color(0, 0, 0);
    b2Rot rotation = b2Rot(0.0f);
};

// Each override copies what it is given, since the library may pass vertices that live on its own
// stack and are gone once the callback returns. The calls keep the order of the pass, which the
// comparison of draws depends on.
struct Recorder : b2Draw {
    std::vector<Callback> calls;
    void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
        // Two pointers in the braces select the vector's range constructor, so this copies n
        // vertices; the segment's braces below hold two b2Vec2 values and make a list of two
        // points.
        calls.push_back({Callback::kPolygon, {v, v + n}, 0, c, b2Rot(0.0f)});
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
        calls.push_back({Callback::kSolidPolygon, {v, v + n}, 0, c, b2Rot(0.0f)});
    }
    void DrawCircle(const b2Vec2& p, float r, const b2Color& c) override {
        calls.push_back({Callback::kCircle, {p}, r, c, b2Rot(0.0f)});
    }
    // The axis argument is dropped because Render draws a solid circle as a plain filled ellipse,
    // without a radius line.
    void DrawSolidCircle(const b2Vec2& p, float r, const b2Vec2&, const b2Color& c) override {
        calls.push_back({Callback::kSolidCircle, {p}, r, c, b2Rot(0.0f)});
    }
    void DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& c) override {
        calls.push_back({Callback::kSegment, {a, b}, 0, c, b2Rot(0.0f)});
    }
    void DrawTransform(const b2Transform& xf) override {
        calls.push_back({Callback::kTransform, {xf.p}, 0, b2Color(0, 0, 0), xf.q});
    }
    void DrawPoint(const b2Vec2& p, float size, const b2Color& c) override {
        calls.push_back({Callback::kPoint, {p}, size, c, b2Rot(0.0f)});
    }
};

// The renderer's table, applied to one callback (f = 1 / scale).
void Render(const Callback& c, float f) {
    auto colour = [](const b2Color& k) {
        // The factor is 256, not 255, and the result is truncated and then masked: 0.5 gives 128,
        // 0.9 gives 230.4 and so 230, while 1.0 gives 256, which the mask turns into 0.
        auto byte = [](float v) { return int32_t(v * 256.0f) & 0xFF; };
        // Red sits in the low byte and blue in the third, the order the draw colour uses; recorded
        // vertex colours have them the other way round.
        GR_Draw_SetColour(byte(k.r) | byte(k.g) << 8 | byte(k.b) << 16);
    };
    const std::vector<b2Vec2>& p = c.points;
    const size_t n = p.size();
    switch (c.kind) {
        case Callback::kPolygon:
            colour(c.colour);
            // The modulo closes the outline: with four vertices the last line runs from vertex 3
            // back to vertex 0.
            for (size_t i = 0; i < n; ++i)
                GR_Draw_Line(p[i].x * f, p[i].y * f, p[(i + 1) % n].x * f, p[(i + 1) % n].y * f);
            break;
        case Callback::kSolidPolygon:
            colour(c.colour);
            // A fan around vertex 0, which suffices because the library's polygons are convex.
            // Four vertices give the triangles 0-1-2 and 0-2-3. Writing the test as k + 1 < n also
            // avoids the unsigned wrap that n - 1 would have on an empty list.
            for (size_t k = 1; k + 1 < n; ++k)
                GR_Draw_Triangle(p[0].x * f, p[0].y * f, p[k].x * f, p[k].y * f, p[k + 1].x * f, p[k + 1].y * f, false);
            break;
        case Callback::kCircle:
        case Callback::kSolidCircle:
            colour(c.colour);
            // The ellipse is given by its bounding corners. The radius is applied in metres before
            // scaling; the draws are compared byte for byte, so another order of operations could
            // round differently and fail. The last argument is true for the outline and false for
            // the filled circle.
            GR_Draw_Ellipse((p[0].x - c.radius) * f, (p[0].y - c.radius) * f, (p[0].x + c.radius) * f,
                            (p[0].y + c.radius) * f, c.kind == Callback::kCircle);
            break;
        case Callback::kSegment:
            colour(c.colour);
            GR_Draw_Line(p[0].x * f, p[0].y * f, p[1].x * f, p[1].y * f);
            break;
        // Two axes of 0.4 metres from the position: local x is (c, s) in red, local y is (-s, c)
        // in blue. Without rotation they end at p + (0.4, 0) and p + (0, 0.4).
        case Callback::kTransform: {
            const b2Vec2 x = p[0] + 0.4f * b2Vec2(c.rotation.c, c.rotation.s);
            const b2Vec2 y = p[0] + 0.4f * b2Vec2(-c.rotation.s, c.rotation.c);
            GR_Draw_SetColour(0x0000FF);
            GR_Draw_Line(p[0].x * f, p[0].y * f, x.x * f, x.y * f);
            GR_Draw_SetColour(0xFF0000);
            GR_Draw_Line(p[0].x * f, p[0].y * f, y.x * f, y.y * f);
            break;
        }
        // Nothing is drawn for a point, so an engine that drew one would fail the comparison.
        case Callback::kPoint:
            break;
    }
}

// StartScene builds the scene and leaves a frame open for drawing. Expected and actual draws both
// go through Drawn, so they start from the same colour and an empty recording and can be compared
// as whole lists.
class DebugDraw : public PhysicsWorldTest {
  protected:
    void TearDown() override {
        // The frame opened by StartScene is closed before the base class tears the world down. The
        // depth test covers a set-up that stopped on a failed assertion before it reached
        // Start_Frame.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        PhysicsWorldTest::TearDown();
    }
    // Six plain instances given bodies by the fixture built-ins: 0 a turned
    // dynamic box, 1 a static circle, 2 an edge, 3 a static box, 4 a lone
    // edge, 5 a dynamic box; then a revolute (0-1), prismatic (3-0),
    // distance (0-2), pulley (2-3) and weld (5-3) joint.
    void StartScene() {
        ASSERT_TRUE(Start(Plain(6))) << miniworld::g_Log;
        // The angle has to be set before the binding, because the new body takes its angle from
        // the instance; the caller's test needs a box that is really turned.
        Placed(0)->SetImageAngle(30);
        Bind(0, "physics_fixture_set_box_shape", {10, 6}, 1);
        Bind(1, "physics_fixture_set_circle_shape", {12}, 0);
        Bind(2, "physics_fixture_set_edge_shape", {-10, 0, 10, 0}, 0);
        Bind(3, "physics_fixture_set_box_shape", {8, 8}, 0);
        Bind(4, "physics_fixture_set_edge_shape", {-10, 5, 10, -5}, 0);
        Bind(5, "physics_fixture_set_box_shape", {8, 8}, 1);
        const double id[] = {double(Placed(0)->id), double(Placed(1)->id), double(Placed(2)->id),
                             double(Placed(3)->id), double(Placed(4)->id), double(Placed(5)->id)};
        // The order of these five calls matters: the caller's test finds the joints by the ids 1
        // to 4, and a body lists its newest joint first. The order of the two instances matters
        // too, as it settles which is body A and which is body B.
        ASSERT_GT(CallBuiltin("physics_joint_revolute_create", {id[0], id[1], 120, 100, 0, 0, 0, 0, 0, 0, 0}), 0);
        ASSERT_GT(CallBuiltin("physics_joint_prismatic_create", {id[3], id[0], 100, 100, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
                  0);
        ASSERT_GT(CallBuiltin("physics_joint_distance_create", {id[0], id[2], 100, 100, 180, 100, 0}), 0);
        ASSERT_GT(CallBuiltin("physics_joint_pulley_create", {id[2], id[3], 180, 40, 220, 40, 0, 0, 0, 0, 1, 0}), 0);
        ASSERT_GT(CallBuiltin("physics_joint_weld_create", {id[5], id[3], 250, 100, 0, 0, 0, 0}), 0);
        // One step, so that contacts and sleeping bodies show too.
        Frames(1);
        Start_Frame();
        GR_Draw_SetColour(0);
        GR_Draw_SetAlpha(1);
        // Drops whatever opening the frame recorded.
        Graphics_ClearRecording();
    }
    static void Bind(int32_t placed, const char* shape, std::vector<double> size, double density) {
        const double f = CallBuiltin("physics_fixture_create", {});
        // The shape built-ins take the fixture id first, so {10, 6} becomes {f, 10, 6}; size is
        // passed by value to allow this.
        size.insert(size.begin(), f);
        CallBuiltin(shape, size);
        CallBuiltin("physics_fixture_set_density", {f, density});
        // 0 is the binding id of an instance's first fixture; a refused binding would give -1.
        ASSERT_EQ(CallBuiltin("physics_fixture_bind", {f, double(Placed(placed)->id)}), 0) << shape;
        // The fixture is just a template, so it can go once the body has been made from it.
        CallBuiltin("physics_fixture_delete", {f});
    }
    // What the world's library pass hands a plain b2Draw under library flags.
    static std::vector<Callback> RawCallbacks(uint32 flags) {
        Recorder recorder;
        recorder.SetFlags(flags);
        b2World* w = World()->world;
        w->SetDebugDraw(&recorder);
        w->DebugDraw();
        // The world keeps a bare pointer, so the engine's renderer must be put back before the
        // local recorder goes out of scope.
        w->SetDebugDraw(World()->debugRender);
        return recorder.calls;
    }
    static Draws Drawn(const std::function<void()>& draw) {
        // physics_draw_debug uses the current colour, and an earlier run may have left another one
        // set.
        GR_Draw_SetColour(0);
        Graphics_ClearRecording();
        draw();
        return RecordedDraws();
    }
};

TEST_F(DebugDraw, WorldDrawDebugDrawsTheTableOfTheLibrarysCallbacks) {
    StartScene();
    // The world works in metres and the draws in pixels; a scale of 0.1 would make f 10.
    const float f = 1.0f / World()->pixelToMetres;
    // The built-in's flag bits are not the library's: 4 asks for centres of mass and 8 for
    // bounding boxes, while in Box2D 4 is the bounding box bit and 8 the pair bit. Each row puts a
    // script value beside the library bits it should become.
    struct FlagCase {
        double flags;
        uint32 library;
    };
    const FlagCase cases[] = {
        {1, b2Draw::e_shapeBit},
        {2, b2Draw::e_jointBit},
        {1 | 2, b2Draw::e_shapeBit | b2Draw::e_jointBit},
        {4, b2Draw::e_centerOfMassBit},
        {8, b2Draw::e_aabbBit},
        {1 | 2 | 4 | 8 | 16 | 32 | 64,
         b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_centerOfMassBit | b2Draw::e_aabbBit | b2Draw::e_pairBit},
    };
    for (const FlagCase& c : cases) {
        // The world is not stepped between this pass and the built-in's, so both see the same
        // bodies. The two checks for emptiness keep a row from passing by comparing nothing with
        // nothing.
        const std::vector<Callback> raw = RawCallbacks(c.library);
        ASSERT_FALSE(raw.empty()) << c.flags;
        const Draws want = Drawn([&] {
            for (const Callback& cb : raw) Render(cb, f);
        });
        const Draws got = Drawn([&] { CallBuiltin("physics_world_draw_debug", {c.flags}); });
        ASSERT_FALSE(want.empty()) << c.flags;
        EXPECT_EQ(got, want) << "flags " << c.flags;
        // The flags apply to one call and are cleared again afterwards.
        EXPECT_EQ(World()->debugRender->GetFlags(), 0u) << c.flags;
    }
    // The shapes pass draws each kind of body's colour: the dynamic box's
    // (0.9, 0.7, 0.7) as 230, 179, 179.
    bool sawDynamic = false;
    // Exact float comparison works here because the library passes these same literals for an
    // awake dynamic body; a sleeping one gets another colour.
    for (const Callback& cb : RawCallbacks(b2Draw::e_shapeBit))
        sawDynamic = sawDynamic || (cb.colour.r == 0.9f && cb.colour.g == 0.7f && cb.colour.b == 0.7f);
    EXPECT_TRUE(sawDynamic);
    EXPECT_FALSE(Reported("physics"));
}

TEST_F(DebugDraw, ObbAndCoreShapeFlagsDrawNothing) {
    StartScene();
    // Handed on untranslated, 16 would be Box2D's centre of mass bit and would draw axes.
    EXPECT_TRUE(Drawn([] { CallBuiltin("physics_world_draw_debug", {16 | 32}); }).empty());
    EXPECT_TRUE(Drawn([] { CallBuiltin("physics_world_draw_debug", {0}); }).empty());
}

TEST_F(DebugDraw, ALibraryColourDrawsItsComponentsTimes256) {
    StartScene();
    World()->debugRender->DrawSegment(b2Vec2(1, 1), b2Vec2(2, 2), b2Color(0.9f, 0.7f, 0.7f));
    // 0.9 * 256 = 230.4 and 0.7 * 256 = 179.2, both truncated; the mask removes the bits above the
    // colour.
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 230u | 179u << 8 | 179u << 16);
    // Lines are batched, so the segment has to be flushed before the recording can show it.
    GraphicsFlush();
    bool drew = false;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw) continue;
        EXPECT_EQ(c.colour & 0xFFFFFF, 230u << 16 | 179u << 8 | 179u);  // vertex colour 0xAARRGGBB
        drew = true;
    }
    EXPECT_TRUE(drew);
}

// physics_draw_debug: the calling instance's circle and polygon fixtures and
// its joints, in the current draw colour, in pixels.
TEST_F(DebugDraw, DrawDebugDrawsTheCallersShapesAndJoints) {
    StartScene();
    const float f = 1.0f / World()->pixelToMetres;
    // line takes metres and scales them, whereas cross takes pixels, so that its arms stay 2
    // pixels long at any scale; callers of cross multiply by f first.
    auto line = [f](b2Vec2 a, b2Vec2 b) { GR_Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f); };
    auto cross = [](b2Vec2 p) {
        GR_Draw_Line(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
        GR_Draw_Line(p.x - 2, p.y + 2, p.x + 2, p.y - 2);
    };
    auto jointOf = [](int32_t id) { return PhysicsJoint_Find(id)->joint; };
    b2Joint* revolute = jointOf(1);
    b2Joint* prismatic = jointOf(2);
    b2Joint* distance = jointOf(3);
    // The ground anchors belong to the pulley class, not to b2Joint, hence the cast.
    auto* pulley = static_cast<b2PulleyJoint*>(jointOf(4));

    // The turned box, then the body's joints newest first (the library's
    // edge order): distance, prismatic, revolute.
    const b2Body* box = BodyOf(0);
    const auto* polygon = static_cast<const b2PolygonShape*>(box->GetFixtureList()->GetShape());
    ASSERT_EQ(polygon->m_count, 4);
    // With an angle of zero the rotation below would go untested.
    ASSERT_NE(box->GetAngle(), 0.0f);
    const Draws want = Drawn([&] {
        // The usual rotation and then the offset: a quarter turn (c = 0, s = 1) takes the vertex
        // (1, 0) to (p.x, p.y + 1).
        const float a = box->GetAngle(), c = std::cos(a), s = std::sin(a);
        const b2Vec2 p = box->GetPosition();
        auto turned = [&](int32 i) {
            const b2Vec2 v = polygon->m_vertices[i];
            return b2Vec2(v.x * c - v.y * s + p.x, v.x * s + v.y * c + p.y);
        };
        for (int32 i = 0; i < 4; ++i) line(turned(i), turned((i + 1) % 4));
        line(distance->GetAnchorA(), distance->GetAnchorB());
        // A prismatic joint is drawn from its anchor A to the calling body's position. This box is
        // body B of the joint, and the static box, its body A, gets the same form below.
        line(prismatic->GetAnchorA(), p);
        cross(b2Vec2(revolute->GetAnchorA().x * f, revolute->GetAnchorA().y * f));
    });
    EXPECT_EQ(Drawn([] { CallBuiltin("physics_draw_debug", {}, Placed(0)); }), want);

    // The circle around the body's position; the pulley from the body's
    // own anchor to its ground anchor, then across.
    const b2Body* circle = BodyOf(1);
    const float r = circle->GetFixtureList()->GetShape()->m_radius;
    const Draws wantCircle = Drawn([&] {
        const b2Vec2 p = circle->GetPosition();
        GR_Draw_Ellipse((p.x - r) * f, (p.y - r) * f, (p.x + r) * f, (p.y + r) * f, true);
        cross(b2Vec2(revolute->GetAnchorA().x * f, revolute->GetAnchorA().y * f));
    });
    EXPECT_EQ(Drawn([] { CallBuiltin("physics_draw_debug", {}, Placed(1)); }), wantCircle);
    const Draws wantPulleyB = Drawn([&] {
        // Body 3 (the static box) is the pulley's body B; its other joints
        // (weld, prismatic) draw nothing from this side or a line to it.
        const b2Body* b3 = BodyOf(3);
        const auto* square = static_cast<const b2PolygonShape*>(b3->GetFixtureList()->GetShape());
        const b2Vec2 p = b3->GetPosition();
        // This box was never turned, so adding the position is enough.
        for (int32 i = 0; i < 4; ++i) line(square->m_vertices[i] + p, square->m_vertices[(i + 1) % 4] + p);
        // Edges newest first: weld (nothing), pulley, prismatic.
        line(pulley->GetAnchorB(), pulley->GetGroundAnchorB());
        // The line across runs from ground anchor A to B whichever body asks, and a swapped pair
        // of ends would not compare equal.
        line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB());
        line(prismatic->GetAnchorA(), p);
    });
    EXPECT_EQ(Drawn([] { CallBuiltin("physics_draw_debug", {}, Placed(3)); }), wantPulleyB);
    // This instance has an edge fixture, which adds no draw, so its joints stand alone: the
    // pulley, made later, and then the distance joint.
    const Draws wantPulleyA = Drawn([&] {
        line(pulley->GetAnchorA(), pulley->GetGroundAnchorA());
        line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB());
        line(distance->GetAnchorA(), distance->GetAnchorB());
    });
    EXPECT_EQ(Drawn([] { CallBuiltin("physics_draw_debug", {}, Placed(2)); }), wantPulleyA);

    // An edge fixture alone draws nothing.
    EXPECT_TRUE(Drawn([] { CallBuiltin("physics_draw_debug", {}, Placed(4)); }).empty());
    EXPECT_TRUE(g_Reports.empty());
}

}  // namespace
