// Debug drawing of the physics: the world's library debug pass through its
// CPhysicsDebugRender, and one instance's body drawn directly. Both draw in
// room pixels through the primitives start-up installs.
#include <cmath>

#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Main.h"

namespace {

// A hook may be null: each wrapper below tests its own one before calling it, so a primitive that
// was not installed leaves out that kind of drawing and nothing else.
PhysicsDrawHooks g_draw;

void SetColour(int32_t colour) {
    if (g_draw.setColour != nullptr) g_draw.setColour(colour);
}
void Line(b2Vec2 a, b2Vec2 b) {
    if (g_draw.line != nullptr) g_draw.line(a.x, a.y, b.x, b.y);
}
void Triangle(b2Vec2 a, b2Vec2 b, b2Vec2 c) {
    if (g_draw.triangle != nullptr) g_draw.triangle(a.x, a.y, b.x, b.y, c.x, c.y, false);
}
// Takes metres and scales them itself, unlike Line and Triangle, whose callers pass points already
// scaled. The primitive wants the corners of the enclosing box: centre (2, 3), radius 0.5 and
// factor 10 give (15, 25) to (25, 35).
void Ellipse(b2Vec2 centre, float radius, float factor, bool outline) {
    if (g_draw.ellipse == nullptr) return;
    g_draw.ellipse((centre.x - radius) * factor, (centre.y - radius) * factor, (centre.x + radius) * factor,
                   (centre.y + radius) * factor, outline);
}

// A library colour (components 0-1) as a script colour: each component x 256,
// low 8 bits.
void SetLibraryColour(const b2Color& c) {
    const auto byte = [](float component) { return static_cast<int32_t>(component * 256.0f) & 0xFF; };
    // Red goes in the low byte, then green, then blue: components 0.5, 0.9 and 0.25 become 128,
    // 230 and 64, so 0x40E680.
    SetColour(byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16);
}

// Pixels per metre, the inverse of the world's metres per pixel: a scale of 0.1 gives 10. The
// library hands the renderer metres, so each callback multiplies by this.
float FactorOf(const CPhysicsWorld* world) { return 1.0f / world->pixelToMetres; }

b2Vec2 Scaled(b2Vec2 v, float factor) { return b2Vec2(v.x * factor, v.y * factor); }

// The script's phy_debug_render_* flags as the library's draw flags; the
// oriented-box and core-shape flags have none.
uint32 LibraryFlags(int32_t flags) {
    // The bits are translated one by one because the two sets number them differently: script 8 is
    // the bounding box, which is 4 in the library, so 9 (shapes and boxes) becomes 5.
    uint32 out = 0;
    if (flags & 1) out |= b2Draw::e_shapeBit;
    if (flags & 2) out |= b2Draw::e_jointBit;
    if (flags & 4) out |= b2Draw::e_centerOfMassBit;
    if (flags & 8) out |= b2Draw::e_aabbBit;
    if (flags & 64) out |= b2Draw::e_pairBit;
    return out;
}

constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000;

}  // namespace

// The hooks are copied, so a later change to the caller's struct has no effect until it is
// installed again.
void Physics_SetDrawHooks(const PhysicsDrawHooks& hooks) { g_draw = hooks; }

// ------------------------------------------------------------ the renderer

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    SetLibraryColour(colour);
    const float f = FactorOf(world);
    // The last edge runs back to vertex 0: 4 vertices give 0-1, 1-2, 2-3 and 3-0.
    for (int32 i = 0; i < count; ++i) Line(Scaled(vertices[i], f), Scaled(vertices[i + 1 < count ? i + 1 : 0], f));
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    SetLibraryColour(colour);
    const float f = FactorOf(world);
    // A fan around vertex 0, which fills the outline correctly because library polygons are
    // convex: 5 vertices give (0,1,2), (0,2,3) and (0,3,4). Fewer than 3 draw nothing.
    for (int32 k = 1; k + 1 < count; ++k)
        Triangle(Scaled(vertices[0], f), Scaled(vertices[k], f), Scaled(vertices[k + 1], f));
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
    SetLibraryColour(colour);
    Ellipse(centre, radius, FactorOf(world), true);
}

// The unnamed argument is the circle's axis; it is not drawn, so a filled circle does not show its
// rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) {
    SetLibraryColour(colour);
    Ellipse(centre, radius, FactorOf(world), false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    SetLibraryColour(colour);
    const float f = FactorOf(world);
    Line(Scaled(p1, f), Scaled(p2, f));
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    const float f = FactorOf(world);
    constexpr float kAxis = 0.4f;
    SetColour(kRed);
    // The rotation holds a cosine and a sine, so (c, s) is the local x axis, drawn red, and (-s,
    // c) the local y axis, drawn blue. The 0.4 is in metres and is added before scaling, so at 10
    // pixels per metre each axis is 4 pixels long.
    Line(Scaled(xf.p, f), Scaled(xf.p + kAxis * b2Vec2(xf.q.c, xf.q.s), f));
    SetColour(kBlue);
    Line(Scaled(xf.p, f), Scaled(xf.p + kAxis * b2Vec2(-xf.q.s, xf.q.c), f));
}

void CPhysicsWorld::DrawDebug(int32_t flags) {
    // The flags must be set before DebugDraw, which calls back into the renderer for the kinds
    // they select. They are cleared afterwards so that they hold for this pass alone.
    debugRender->SetFlags(LibraryFlags(flags));
    world->DebugDraw();
    debugRender->SetFlags(0);
}

// ------------------------------------------------------ one body, directly

void CPhysicsObject::DrawDebug(float factor) const {
    // No colour is set anywhere in this method, so the lines come out in whichever colour was set
    // last.
    if (body == nullptr) return;
    const b2Vec2 position = body->GetPosition();
    const float a = body->GetAngle();
    const float c = std::cos(a), s = std::sin(a);
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            // Around the body's origin: the circle's own offset is not drawn.
            Ellipse(position, shape->m_radius, factor, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int32 n = polygon->m_count;
            // Rotates the local vertex by the body's angle, moves it to the body's position and
            // scales last: vertex (1, 0) at 90 degrees, position (2, 3) and factor 10 gives (20,
            // 40).
            auto turned = [&](int32 i) {
                const b2Vec2 v = polygon->m_vertices[i];
                return Scaled(b2Vec2(v.x * c - v.y * s + position.x, v.x * s + v.y * c + position.y), factor);
            };
            for (int32 i = 0; i < n; ++i) Line(turned(i), turned(i + 1 < n ? i + 1 : 0));
        }
    }
    for (const b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
        b2Joint* j = edge->joint;
        const CPhysicsJoint* entry = PhysicsJoint_FindByJoint(j);
        // The registry's kind comes first because a rope is a distance joint to the library: by
        // its own kind it reaches the default case and draws nothing. A joint without an entry
        // falls back to the library's type number, which the other kinds share.
        const int32_t kind = entry != nullptr ? entry->kind : static_cast<int32_t>(j->GetType());
        const b2Vec2 anchorA = Scaled(j->GetAnchorA(), factor), anchorB = Scaled(j->GetAnchorB(), factor);
        switch (kind) {
            case PHYSICS_JOINT_REVOLUTE:
                // The anchor is already in pixels, so the cross spans 4 pixels at any world scale.
                Line(b2Vec2(anchorA.x - 2, anchorA.y - 2), b2Vec2(anchorA.x + 2, anchorA.y + 2));
                Line(b2Vec2(anchorA.x - 2, anchorA.y + 2), b2Vec2(anchorA.x + 2, anchorA.y - 2));
                break;
            case PHYSICS_JOINT_PRISMATIC:
                Line(anchorA, Scaled(position, factor));
                break;
            case PHYSICS_JOINT_DISTANCE:
                Line(anchorA, anchorB);
                break;
            case PHYSICS_JOINT_PULLEY: {
                const auto* p = static_cast<const b2PulleyJoint*>(j);
                const b2Vec2 groundA = Scaled(p->GetGroundAnchorA(), factor);
                const b2Vec2 groundB = Scaled(p->GetGroundAnchorB(), factor);
                // Only the rope on this body's side is drawn; the other side appears when the
                // other body is drawn. The line between the ground anchors is drawn both times.
                if (j->GetBodyA() == body) {
                    Line(anchorA, groundA);
                } else {
                    Line(anchorB, groundB);
                }
                Line(groundA, groundB);
                break;
            }
            default:
                break;
        }
    }
}
