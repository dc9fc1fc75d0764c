/*
 * Tests input against the conditions Box2D would assert on, so that a caller can refuse it before
 * the library sees it. Conditions go through Physics_Assert, which shows them to the current hook
 * and returns them unchanged, so the answer is the same whether the hook reports or stays silent.
 * The polygon and mass checks repeat the library's arithmetic on local copies and leave the shapes
 * and bodies alone. The hook and the step function are globals with working defaults, restored by
 * passing null, so nothing has to be set up first.
 */
#include "Files/Physics/Physics_Library.h"

#include <cstdio>
#include <string>

#include "Files/Code/Code_Error.h"

namespace {

// Stands in wherever no hook is set, so g_hook is never null and Physics_Assert can call it
// without a test.
void SilentHook(bool, const wchar_t*) {}

PhysicsAssertHook g_hook = SilentHook;
// Appended to every reported condition; nothing sets it but the install,
// which empties it.
std::string g_suffix;

// The hook is called for conditions that hold as well, so it leaves at once on true. A message too
// long for the buffer is cut by snprintf and still terminated.
void ReportingHook(bool condition, const wchar_t* text) {
    if (condition) return;
    char message[1024];
    std::snprintf(message, sizeof message, "%ls %s", text, g_suffix.c_str());
    Error_ReportNonFatal(message);
}

void LibraryStep(b2World* world, float timeStep, int32 velocityIterations, int32 positionIterations) {
    world->Step(timeStep, velocityIterations, positionIterations);
}
PhysicsStepFn g_step = LibraryStep;

// --------------------------------------------- b2PolygonShape::Set, repeated

// Points closer than half the linear slop are welded into the first of them.
int32 Weld(const b2Vec2* points, int32 count, b2Vec2* out) {
    int32 n = 0;
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2 v = points[i];
        bool unique = true;
        // A point is compared with the kept points only, not with dropped ones. With the default
        // slop of 0.005 the reach is 0.0025: of x = 0, 0.002 and 0.004 on a line, the second is
        // dropped and the third stays, being 0.004 from the first.
        for (int32 j = 0; j < n; ++j) {
            if (b2DistanceSquared(v, out[j]) < ((0.5f * b2_linearSlop) * (0.5f * b2_linearSlop))) {
                unique = false;
                break;
            }
        }
        if (unique) out[n++] = v;
    }
    return n;
}

// The gift-wrapping hull of the welded points, as indices; -1 when the walk
// would pass the vertex limit (the library asserts there).
int32 Hull(const b2Vec2* ps, int32 n, int32* hull) {
    // The walk starts at the rightmost point, the lowest one on a tie, because that point is
    // certain to be a hull vertex.
    int32 i0 = 0;
    float x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i) {
        const float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = x;
        }
    }
    int32 m = 0;
    int32 ih = i0;
    for (;;) {
        // Tested before the write, so hull never receives more than its limit. Rounding could keep
        // the walk from returning to its start, and this also ends that case.
        if (m >= b2_maxPolygonVertices) return -1;
        hull[m] = ih;
        int32 ie = 0;
        for (int32 j = 1; j < n; ++j) {
            // The candidate starts at index 0, which may be the current vertex itself; an edge of
            // no length would make every cross product 0, so the next point is taken instead.
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            // A negative cross product means j lies clockwise of the candidate edge, so j replaces
            // it and the hull comes out counter-clockwise. From (0,0) with candidate (1,1), the
            // point (1,0) gives 1*0 - 1*1 = -1 and is taken.
            if (c < 0.0f) ie = j;
            // Of points on one line the farthest wins, which leaves the ones between out of the
            // hull.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    return m;
}

// The area the centroid of Set is computed with: a fan of triangles from the
// first vertex.
float CentroidArea(const b2Vec2* vs, int32 count) {
    // The first and last triangles have an edge of no length and add 0; a unit square sums to 0.5
    // + 0.5 = 1. Counter-clockwise order gives a positive area, which the comparison with
    // b2_epsilon relies on.
    float area = 0.0f;
    const b2Vec2 s = vs[0];
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2 p1 = vs[0] - s;
        const b2Vec2 p2 = vs[i] - s;
        const b2Vec2 p3 = i + 1 < count ? vs[i + 1] - s : vs[0] - s;
        const b2Vec2 e1 = p2 - p1;
        const b2Vec2 e2 = p3 - p1;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area;
}

// The area b2PolygonShape::ComputeMass divides by.
float MassArea(const b2PolygonShape& p) {
    float area = 0.0f;
    const b2Vec2 s = p.m_vertices[0];
    for (int32 i = 0; i < p.m_count; ++i) {
        const b2Vec2 e1 = p.m_vertices[i] - s;
        const b2Vec2 e2 = i + 1 < p.m_count ? p.m_vertices[i + 1] - s : p.m_vertices[0] - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area;
}

// ------------------------------------------- b2Body::ResetMassData, repeated

struct MassSum {
    float mass = 0.0f;
    // Holds the sum of mass times centre while fixtures are added; PhysicsCheck_MassReset divides
    // it by the total mass afterwards.
    b2Vec2 centre{0.0f, 0.0f};
    // Taken about the body's origin, not its centre of mass, so the fixtures' values can simply be
    // added.
    float inertia = 0.0f;

    // One fixture with a density; false when its shape's mass would assert.
    bool Add(const b2Shape* shape, float density) {
        // The library skips fixtures of zero density, so their shape isn't tested either.
        if (density == 0.0f) return true;
        // A density beyond the float range would give the body an infinite
        // mass and a centre of mass that is not a number.
        if (!Physics_Assert(b2IsValid(density), L"b2Body::ResetMassData: b2IsValid(density)")) return false;
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            // The count is tested first because MassArea reads the first vertex.
            if (!Physics_Assert(polygon->m_count >= 3, L"b2PolygonShape::ComputeMass: m_count >= 3") ||
                !Physics_Assert(MassArea(*polygon) > b2_epsilon, L"b2PolygonShape::ComputeMass: area > b2_epsilon"))
                return false;
        }
        b2MassData data;
        shape->ComputeMass(&data, density);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
        return true;
    }
};

}  // namespace

void Physics_SetAssertHook(PhysicsAssertHook hook) { g_hook = hook != nullptr ? hook : SilentHook; }

void Physics_InstallAssertHandler() {
    g_suffix.clear();
    g_hook = ReportingHook;
}

bool Physics_Assert(bool condition, const wchar_t* text) {
    g_hook(condition, text);
    return condition;
}

// The && chain stops at the first failure, so a bad definition is reported once.
bool PhysicsCheck_BodyDef(const b2BodyDef& def) {
    return Physics_Assert(def.position.IsValid(), L"b2Body: bd->position.IsValid()") &&
           Physics_Assert(def.linearVelocity.IsValid(), L"b2Body: bd->linearVelocity.IsValid()") &&
           Physics_Assert(b2IsValid(def.angle), L"b2Body: b2IsValid(bd->angle)") &&
           Physics_Assert(b2IsValid(def.angularVelocity), L"b2Body: b2IsValid(bd->angularVelocity)") &&
           PhysicsCheck_Damping(def.angularDamping,
                                L"b2Body: b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f") &&
           PhysicsCheck_Damping(def.linearDamping,
                                L"b2Body: b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f");
}

bool PhysicsCheck_Polygon(const b2Vec2* points, int32 count) {
    // This comes first because the arrays below have room for b2_maxPolygonVertices entries only.
    if (!Physics_Assert(3 <= count && count <= b2_maxPolygonVertices,
                        L"b2PolygonShape::Set: 3 <= count && count <= b2_maxPolygonVertices"))
        return false;
    for (int32 i = 0; i < count; ++i) {
        if (!PhysicsCheck_Finite(points[i], L"b2PolygonShape::Set: every point is finite")) return false;
    }
    b2Vec2 ps[b2_maxPolygonVertices];
    const int32 n = Weld(points, count, ps);
    if (!Physics_Assert(n >= 3, L"b2PolygonShape::Set: 3 points stay apart after welding")) return false;
    int32 hull[b2_maxPolygonVertices];
    const int32 m = Hull(ps, n, hull);
    // A result of -1 is caught first and gets its own message. Points on one line end in the
    // second: (0,0), (1,0) and (2,0) give a hull of 2.
    if (!Physics_Assert(m >= 0, L"b2PolygonShape::Set: m < b2_maxPolygonVertices") ||
        !Physics_Assert(m >= 3, L"b2PolygonShape::Set: the convex hull has 3 points"))
        return false;
    b2Vec2 vs[b2_maxPolygonVertices];
    // The hull's indices refer to the welded points, not to the caller's.
    for (int32 i = 0; i < m; ++i) vs[i] = ps[hull[i]];
    for (int32 i = 0; i < m; ++i) {
        const b2Vec2 edge = vs[i + 1 < m ? i + 1 : 0] - vs[i];
        if (!Physics_Assert(edge.LengthSquared() > b2_epsilon * b2_epsilon,
                            L"b2PolygonShape::Set: edge.LengthSquared() > b2_epsilon * b2_epsilon"))
            return false;
    }
    return Physics_Assert(CentroidArea(vs, m) > b2_epsilon, L"ComputeCentroid: area > b2_epsilon");
}

bool PhysicsCheck_Chain(const b2Vec2* points, int32 count, bool loop) {
    if (loop ? !Physics_Assert(count >= 3, L"b2ChainShape::CreateLoop: count >= 3")
             : !Physics_Assert(count >= 2, L"b2ChainShape::CreateChain: count >= 2"))
        return false;
    for (int32 i = 0; i < count; ++i) {
        if (!PhysicsCheck_Finite(points[i], L"b2ChainShape: every point is finite")) return false;
    }
    // Compared with squared distances. At the default slop of 0.005, neighbours 0.004 apart give
    // 0.000016 against 0.000025 and are refused. Only neighbours are compared; a chain isn't
    // welded as a polygon is.
    constexpr float kApart = b2_linearSlop * b2_linearSlop;
    for (int32 i = 1; i < count; ++i) {
        if (!Physics_Assert(b2DistanceSquared(points[i - 1], points[i]) > kApart,
                            L"b2ChainShape: b2DistanceSquared(vertices[i-1], vertices[i]) > b2_linearSlop * "
                            L"b2_linearSlop"))
            return false;
    }
    // A loop's copy closes it with its first point, and copying checks that
    // edge too.
    return !loop || Physics_Assert(b2DistanceSquared(points[count - 1], points[0]) > kApart,
                                   L"b2ChainShape::CreateLoop: b2DistanceSquared(vertices[count-1], vertices[0]) > "
                                   L"b2_linearSlop * b2_linearSlop");
}

bool PhysicsCheck_Density(float density) {
    return Physics_Assert(b2IsValid(density) && density >= 0.0f,
                          L"b2Fixture::SetDensity: b2IsValid(density) && density >= 0.0f");
}

bool PhysicsCheck_Damping(float damping, const wchar_t* text) {
    return Physics_Assert(b2IsValid(damping) && damping >= 0.0f, text);
}

bool PhysicsCheck_Finite(float value, const wchar_t* text) { return Physics_Assert(b2IsValid(value), text); }
bool PhysicsCheck_Finite(const b2Vec2& value, const wchar_t* text) { return Physics_Assert(value.IsValid(), text); }

bool PhysicsCheck_MassData(const b2Body& body, const b2MassData& data) {
    if (!Physics_Assert(b2IsValid(data.mass) && data.center.IsValid() && b2IsValid(data.I),
                        L"b2Body::SetMassData: the mass data is finite"))
        return false;
    if (body.GetType() != b2_dynamicBody) return true;
    // SetMassData replaces a mass of zero or less by 1, and the inertia below must be worked out
    // with that same mass.
    const float mass = data.mass > 0.0f ? data.mass : 1.0f;
    // Without a positive inertia, or with fixed rotation, the library skips the inertia step and
    // its assertion.
    if (!(data.I > 0.0f) || body.IsFixedRotation()) return true;
    // Moves the inertia from the body's origin to its centre of mass. With mass 2 and centre
    // (1,0), an inertia of 3 leaves 1 and passes, while 2 leaves 0 and is refused.
    const float inertia = data.I - mass * b2Dot(data.center, data.center);
    return Physics_Assert(inertia > 0.0f, L"b2Body::SetMassData: m_I > 0.0f");
}

// Adds up the mass as it would stand after the change, without making it. A null body has no
// fixtures yet, so only the added shape counts. The type passed is the one tested, not the body's
// own.
bool PhysicsCheck_MassReset(const b2Body* body, b2BodyType type, const PhysicsMassChange& change) {
    if (type != b2_dynamicBody) return true;
    MassSum sum;
    // The library puts a new fixture at the head of the body's list, so adding it first keeps the
    // order of the sums, and with it the rounding.
    if (change.added != nullptr && !sum.Add(change.added, change.addedDensity)) return false;
    for (const b2Fixture* f = body != nullptr ? body->GetFixtureList() : nullptr; f != nullptr; f = f->GetNext()) {
        // A null removed or changed matches no fixture, since the loop ends at null.
        if (f == change.removed) continue;
        const float density = f == change.changed ? change.changedDensity : f->GetDensity();
        if (!sum.Add(f->GetShape(), density)) return false;
    }
    // With no mass the centre stays at the origin, and the division by zero is avoided.
    if (sum.mass > 0.0f) sum.centre *= 1.0f / sum.mass;
    if (!(sum.inertia > 0.0f) || change.fixedRotation) return true;
    const float inertia = sum.inertia - sum.mass * b2Dot(sum.centre, sum.centre);
    return Physics_Assert(inertia > 0.0f, L"b2Body::ResetMassData: m_I > 0.0f");
}

void Physics_SetStepFunction(PhysicsStepFn step) { g_step = step != nullptr ? step : LibraryStep; }

void Physics_Step(b2World* world, float timeStep, int32 velocityIterations, int32 positionIterations) {
    g_step(world, timeStep, velocityIterations, positionIterations);
}
