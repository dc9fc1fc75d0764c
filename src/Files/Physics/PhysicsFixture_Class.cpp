/*
 * Keeps reusable shape descriptions by id and turns them into library shapes. Choosing a shape
 * drops the previous one; a circle, box or edge is then complete at once, while a polygon or chain
 * starts empty and collects vertices through AddPoint. Those vertices reach the library shape only
 * in PrepareShape, which therefore has to run after the last point and before the definition is
 * used for a binding. The point list stays in place afterwards, so the same template can be
 * extended and prepared again.
 */
#include "Files/Physics/PhysicsFixture_Class.h"

#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_IdTable.h"
#include "Files/Physics/Physics_Library.h"
#include "Platform/MemoryManager.h"

namespace {

// Equal to the library's limit on polygon vertices, so a polygon's array never has to grow; only
// chains reach the growing branch in AddPoint.
constexpr int32_t kPointRoom = 8;

PhysicsIdTable<CPhysicsFixture, 1024> g_table;

// A chain's end segments carried on past its ends, as the one-sided chain's
// neighbours.
void MakeChain(b2ChainShape* chain, const b2Vec2* points, int32_t count, bool loop) {
    // The library asserts that a chain is empty before it is created, and a template may be
    // prepared many times, so the old vertices go first.
    chain->Clear();
    if (loop) {
        chain->CreateLoop(points, count);
        return;
    }
    // Each end point is mirrored outwards: points (0,0) and (1,0) give neighbours (-1,0) and
    // (2,0). This reads the second and the second-to-last point, so an open chain needs at least
    // two.
    const b2Vec2 before = points[0] + (points[0] - points[1]);
    const b2Vec2 after = points[count - 1] + (points[count - 1] - points[count - 2]);
    chain->CreateChain(points, count, before, after);
}

}  // namespace

CPhysicsFixture::CPhysicsFixture(int32_t id) : fixtureId(id), def(new b2FixtureDef()) {}

CPhysicsFixture::~CPhysicsFixture() {
    DropShape();
    delete def;
}

void CPhysicsFixture::DropShape() {
    // The library's definition does not own its shape, so deleting the definition alone would leak
    // it. Only the shape side is reset here; friction, density and the other settings survive a
    // change of shape.
    delete def->shape;
    def->shape = nullptr;
    delete reverseChain;
    reverseChain = nullptr;
    box = false;
    MEM_FREE(points);
    points = nullptr;
    pointCount = 0;
    pointCapacity = 0;
}

void CPhysicsFixture::MakePointList(int32_t capacity) {
    // Overwrites the pointer without freeing it, so DropShape has to come first, as it does in
    // each setter.
    points = static_cast<b2Vec2*>(MEM_ALLOC(int64_t{capacity} * int64_t{sizeof(b2Vec2)}));
    pointCapacity = capacity;
    pointCount = 0;
}

void CPhysicsFixture::SetCircleShape(float radius) {
    DropShape();
    auto* circle = new b2CircleShape();
    circle->m_radius = radius;
    def->shape = circle;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    DropShape();
    auto* polygon = new b2PolygonShape();
    polygon->SetAsBox(halfWidth, halfHeight);
    def->shape = polygon;
    // Set after DropShape, which clears it. A box has the library type of a polygon, and this flag
    // is what stops AddPoint from adding to it and PrepareShape from rebuilding it out of an empty
    // point list.
    box = true;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    DropShape();
    auto* edge = new b2EdgeShape();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    def->shape = edge;
    MakePointList(2);
    points[0].Set(x1, y1);
    points[1].Set(x2, y2);
    pointCount = 2;
}

void CPhysicsFixture::SetPolygonShape() {
    DropShape();
    def->shape = new b2PolygonShape();
    MakePointList(kPointRoom);
}

void CPhysicsFixture::SetChainShape(bool loop) {
    DropShape();
    def->shape = new b2ChainShape();
    chainLoop = loop;
    MakePointList(kPointRoom);
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    const b2Shape* shape = def->shape;
    if (shape == nullptr || box) return false;
    if (shape->GetType() == b2Shape::e_polygon) {
        if (pointCount >= b2_maxPolygonVertices) return false;
        points[pointCount++].Set(x, y);
        return ValidatePolygon();
    }
    if (shape->GetType() == b2Shape::e_chain) {
        if (pointCount >= pointCapacity) {
            // Grows 8 to 12 to 18 and so on. Chains start with room for 8, so the integer division
            // still adds space.
            const int32_t grown = pointCount * 3 / 2;
            points = static_cast<b2Vec2*>(MEM_REALLOC(points, int64_t{grown} * int64_t{sizeof(b2Vec2)}));
            pointCapacity = grown;
        }
        points[pointCount++].Set(x, y);
        return true;
    }
    return false;
}

bool CPhysicsFixture::ValidatePolygon() {
    const int32_t n = pointCount;
    if (n <= 2) return true;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t next = (i + 1) % n;
        const float ex = points[next].x - points[i].x;
        const float ey = points[next].y - points[i].y;
        for (int32_t j = 0; j < n; ++j) {
            // The edge's own two ends would give a cross product of zero and fail the test.
            if (j == i || j == next) continue;
            const float dy = points[j].y - points[i].y;
            const float dx = points[j].x - points[i].x;
            // Positive when point j lies on the inner side of the edge. The square (0,0), (1,0),
            // (1,1), (0,1) gives 1 for its first edge and third point; listed the other way round
            // it gives -1. Zero fails as well, which rules out collinear and repeated points.
            const auto cross = static_cast<float>(double{dy} * ex - double{dx} * ey);
            if (cross <= 0.0f) {
                char message[128];
                std::snprintf(message, sizeof message,
                              "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                              fixtureId);
                Error_ReportNonFatal(message);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::PrepareShape(const CInstance* instance) {
    // The definition's shape is this template's own.
    b2Shape* shape = const_cast<b2Shape*>(def->shape);
    if (shape == nullptr || box) return true;
    if (shape->GetType() == b2Shape::e_polygon) {
        if (pointCount == 1 || pointCount == 2) {
            char message[1024];
            std::snprintf(message, sizeof message, "Too few vertices in polygon shape fixture for %s",
                          Object_GetName(instance != nullptr ? instance->objectIndex : -1));
            Error_ReportFatal(message);
            return false;
        }
        // Checked first because Set asserts on points it cannot use.
        if (!PhysicsCheck_Polygon(points, pointCount)) return false;
        static_cast<b2PolygonShape*>(shape)->Set(points, pointCount);
        return true;
    }
    if (shape->GetType() == b2Shape::e_chain) {
        if (!PhysicsCheck_Chain(points, pointCount, chainLoop)) return false;
        MakeChain(static_cast<b2ChainShape*>(shape), points, pointCount, chainLoop);
        // Dropped on each preparation, so a template made a sensor since the last binding does not
        // keep an old reversed chain.
        delete reverseChain;
        reverseChain = nullptr;
        if (!def->isSensor) {
            b2Vec2* reversed = static_cast<b2Vec2*>(MEM_ALLOC(int64_t{pointCount} * int64_t{sizeof(b2Vec2)}));
            // Reversing the order turns the one-sided chain's normals to the other side. The
            // library copies the vertices, so this array can be freed straight after.
            for (int32_t i = 0; i < pointCount; ++i) reversed[i] = points[pointCount - 1 - i];
            reverseChain = new b2ChainShape();
            MakeChain(reverseChain, reversed, pointCount, chainLoop);
            MEM_FREE(reversed);
        }
    }
    return true;
}

CPhysicsFixture* PhysicsFixture_Create() {
    auto* fixture = new CPhysicsFixture(g_table.NextId());
    g_table.Map().Insert(fixture->fixtureId, fixture);
    return fixture;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) { return g_table.Map().Find(id); }

// The dispose argument makes the map destroy the template as well as forget it.
bool PhysicsFixture_Delete(int32_t id) { return g_table.Map().Delete(id, DISPOSE_DELETE); }

void PhysicsFixture_DeleteAll() { g_table.Reset(); }
