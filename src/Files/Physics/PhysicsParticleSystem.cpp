#include "Files/Physics/PhysicsParticleSystem.h"

#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Files/Physics/Physics_Library.h"

namespace {

// The push between two overlapping particles, as the share of the overlap a
// particle closes in one sub-step, per unit of density; capped so that a
// crowd of neighbours cannot throw a particle further than it overlaps.
constexpr float kPushPerDensity = 0.125f;
constexpr float kPushLimit = 0.5f;
// The share of two overlapping particles' approach speed each loses in a
// sub-step (neighbours add up, so less than a half).
constexpr float kStopShare = 0.25f;

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Cell coordinates are kept within +-2^30 so that neighbours never
// overflow and a key always fits.
constexpr int64_t kCellBound = int64_t{1} << 30;

int64_t CellCoordinate(float x, float cell) {
    const double c = std::floor(double{x} / double{cell});
    return static_cast<int64_t>(std::clamp(c, -double(kCellBound), double(kCellBound)));
}

constexpr uint64_t kNoCell = UINT64_MAX;

uint64_t CellKey(int64_t ix, int64_t iy) {
    return static_cast<uint64_t>(ix + 2 * kCellBound) << 32 | static_cast<uint64_t>(iy + 2 * kCellBound);
}

uint32_t CellHash(uint64_t key) { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32); }

// The fixtures whose fat boxes overlap a query box, in the broadphase's
// order; sensors are left out.
class FixtureQuery : public b2QueryCallback {
  public:
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor()) found.push_back(fixture);
        return true;
    }
    std::vector<b2Fixture*> found;
};

// The particle at p (velocity v) against child of the fixture's shape: one
// within radius of it moves out to radius and loses its velocity into the
// surface; one that the coming sub-step of length h would carry closer than
// radius keeps only the approach that brings it to radius, so that contacts
// rest without being pushed out again (each push-out would lend the
// particle's neighbours energy).
void Contact(const b2Fixture* fixture, int32 child, float radius, float h, b2Vec2* p, b2Vec2* v) {
    const b2Shape* shape = fixture->GetShape();
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    b2DistanceProxy shapeProxy, pointProxy;
    shapeProxy.Set(shape, child);
    const b2Vec2 origin(0.0f, 0.0f);
    pointProxy.Set(&origin, 1, 0.0f);
    b2DistanceInput input;
    input.proxyA = shapeProxy;
    input.proxyB = pointProxy;
    input.transformA = xf;
    input.transformB.Set(*p, 0.0f);
    input.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &input);
    // The shape's own radius (a circle's, a polygon's skin) is part of it.
    const float reach = radius + shapeProxy.m_radius;
    if (out.distance >= reach + h * v->Length()) return;
    b2Vec2 surface = out.pointA, normal;
    float distance = out.distance;
    if (out.distance > b2_epsilon) {
        normal = *p - out.pointA;
        normal *= 1.0f / out.distance;
    } else if (shape->GetType() == b2Shape::e_polygon) {
        // The centre is inside: out through the face it is least deep behind.
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        const b2Vec2 local = b2MulT(xf, *p);
        int32 best = 0;
        float separation = -b2_maxFloat;
        for (int32 i = 0; i < polygon->m_count; ++i) {
            const float s = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
            if (s > separation) {
                separation = s;
                best = i;
            }
        }
        normal = b2Mul(xf.q, polygon->m_normals[best]);
        surface = *p - separation * normal;
        distance = separation;
    } else {
        // On a circle's centre or an edge itself: out upwards on the screen.
        normal.Set(0.0f, -1.0f);
        surface = *p;
    }
    if (!Finite(normal) || !Finite(surface)) return;
    const float into = b2Dot(*v, normal);
    if (distance < reach) {
        *p = surface + reach * normal;
        if (into < 0.0f) *v -= into * normal;
        return;
    }
    // Approaching: at most the speed that ends the sub-step at radius.
    const float allowed = (reach - distance) / h;
    if (into < allowed) *v += (allowed - into) * normal;
}

// The mean of a per-particle vector over the group's particles (all weigh
// the same); 0 for an empty group.
b2Vec2 Mean(const std::vector<b2Vec2>& values, const CPhysicsParticleGroup& g) {
    if (g.count == 0) return b2Vec2(0.0f, 0.0f);
    double x = 0, y = 0;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        x += values[static_cast<size_t>(i)].x;
        y += values[static_cast<size_t>(i)].y;
    }
    return b2Vec2(static_cast<float>(x / g.count), static_cast<float>(y / g.count));
}

}  // namespace

CPhysicsParticleSystem::~CPhysicsParticleSystem() {
    for (CPhysicsParticleGroup* g : groups) delete g;
    for (CPhysicsParticleGroup* g : retired) delete g;
}

// ------------------------------------------------------------- particles

int32_t CPhysicsParticleSystem::Room() const {
    int32_t limit = kParticleLimit;
    if (settings.maxCount > 0) limit = std::min(limit, settings.maxCount);
    return std::max(0, limit - Count());
}

void CPhysicsParticleSystem::Append(uint32_t f, b2Vec2 p, b2Vec2 v, PhysicsParticleColour c, int32_t cat,
                                    CPhysicsParticleGroup* owner) {
    position.push_back(p);
    velocity.push_back(v);
    flags.push_back(f);
    colour.push_back(c);
    category.push_back(cat);
    group.push_back(owner);
    marked.push_back(0);
}

int32_t CPhysicsParticleSystem::Create(uint32_t f, b2Vec2 p, b2Vec2 v, PhysicsParticleColour c, int32_t cat) {
    if (Room() == 0 || !Finite(p) || !Finite(v)) return -1;
    Append(f, p, v, c, cat, nullptr);
    return Count() - 1;
}

void CPhysicsParticleSystem::Mark(int32_t index) {
    if (index < 0 || index >= Count() || marked[static_cast<size_t>(index)] != 0) return;
    marked[static_cast<size_t>(index)] = 1;
    ++markedCount;
}

int32_t CPhysicsParticleSystem::MarkInShape(const b2Shape& shape, const b2Transform& xf) {
    int32_t n = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if (marked[static_cast<size_t>(i)] != 0 || !shape.TestPoint(xf, position[static_cast<size_t>(i)])) continue;
        Mark(i);
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- groups

int32_t CPhysicsParticleSystem::TakeSlot() {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == nullptr) return static_cast<int32_t>(i);
    const size_t first = groups.size();
    groups.resize((groups.size() * 3 + 3) / 2, nullptr);
    return static_cast<int32_t>(first);
}

CPhysicsParticleGroup* CPhysicsParticleSystem::Group(int32_t index) const {
    if (index < 0 || index >= GroupCapacity()) return nullptr;
    return groups[static_cast<size_t>(index)];
}

int32_t CPhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def, const b2Shape* shape) {
    auto* g = new CPhysicsParticleGroup;
    g->first = Count();
    g->groupFlags = def.groupFlags;
    g->position = def.position;
    g->angle = def.angle;
    g->strength = def.strength;
    g->category = def.category;
    const int32_t slot = TakeSlot();
    groups[static_cast<size_t>(slot)] = g;

    const float stride = 2.0f * settings.radius;
    if (shape == nullptr || !(stride > 0.0f) || !std::isfinite(stride)) return slot;
    // The shape's points on a square grid one diameter apart, in its own
    // frame, then placed by the definition.
    const b2Transform identity = b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    b2AABB box;
    shape->ComputeAABB(&box, identity, 0);
    const double x0 = std::floor(double{box.lowerBound.x} / stride);
    const double y0 = std::floor(double{box.lowerBound.y} / stride);
    const double columns = std::ceil(double{box.upperBound.x} / stride) - x0 + 1.0;
    const double rows = std::ceil(double{box.upperBound.y} / stride) - y0 + 1.0;
    if (!(columns * rows <= double{kParticleLimit})) {
        Physics_Assert(false, L"b2ParticleSystem::CreateParticleGroup: the shape holds too many particles");
        return slot;
    }
    const b2Transform place(def.position, b2Rot(def.angle));
    for (int64_t j = 0; j < static_cast<int64_t>(rows); ++j) {
        const auto y = static_cast<float>((y0 + double(j)) * stride);
        if (!(y < box.upperBound.y)) break;
        for (int64_t i = 0; i < static_cast<int64_t>(columns); ++i) {
            const auto x = static_cast<float>((x0 + double(i)) * stride);
            if (!(x < box.upperBound.x)) break;
            const b2Vec2 local(x, y);
            if (!shape->TestPoint(identity, local)) continue;
            const b2Vec2 p = b2Mul(place, local);
            const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            if (Room() == 0) return slot;
            if (!Finite(p) || !Finite(v)) continue;
            Append(def.flags, p, v, def.colour, def.category, g);
            ++g->count;
        }
    }
    return slot;
}

void CPhysicsParticleSystem::JoinGroups(int32_t a, int32_t b) {
    CPhysicsParticleGroup* ga = Group(a);
    CPhysicsParticleGroup* gb = Group(b);
    if (ga == nullptr || gb == nullptr || ga == gb) return;
    // b's run moves to follow a's; the runs between them shift by b's count.
    const int32_t aEnd = ga->first + ga->count, bEnd = gb->first + gb->count;
    int32_t lo, mid, hi, shift;
    if (gb->first >= aEnd) {
        lo = aEnd, mid = gb->first, hi = bEnd, shift = gb->count;
    } else {
        lo = gb->first, mid = bEnd, hi = aEnd, shift = -gb->count;
    }
    const auto rotate = [&](auto& v) { std::rotate(v.begin() + lo, v.begin() + mid, v.begin() + hi); };
    rotate(position);
    rotate(velocity);
    rotate(flags);
    rotate(colour);
    rotate(category);
    rotate(group);
    rotate(marked);
    for (CPhysicsParticleGroup* g : groups) {
        if (g == nullptr || g == ga || g == gb) continue;
        const int32_t gEnd = g->first + g->count;
        if (shift > 0 && g->first >= aEnd && gEnd <= gb->first) g->first += shift;
        if (shift < 0 && g->first >= bEnd && gEnd <= ga->first) g->first += shift;
    }
    if (shift < 0) ga->first += shift;
    ga->count += gb->count;
    for (int32_t i = ga->first; i < ga->first + ga->count; ++i) group[static_cast<size_t>(i)] = ga;
    groups[static_cast<size_t>(b)] = nullptr;
    delete gb;
}

void CPhysicsParticleSystem::DeleteGroup(int32_t index) {
    CPhysicsParticleGroup* g = Group(index);
    if (g == nullptr) return;
    for (int32_t i = g->first; i < g->first + g->count; ++i) Mark(i);
    groups[static_cast<size_t>(index)] = nullptr;
    retired.push_back(g);
}

float CPhysicsParticleSystem::GroupMass(const CPhysicsParticleGroup& g) const {
    const float side = 2.0f * settings.radius;
    return static_cast<float>(g.count) * settings.density * side * side;
}

b2Vec2 CPhysicsParticleSystem::GroupCentre(const CPhysicsParticleGroup& g) const { return Mean(position, g); }

b2Vec2 CPhysicsParticleSystem::GroupVelocity(const CPhysicsParticleGroup& g) const { return Mean(velocity, g); }

float CPhysicsParticleSystem::GroupInertia(const CPhysicsParticleGroup& g) const {
    const b2Vec2 c = GroupCentre(g);
    const float side = 2.0f * settings.radius;
    const double m = double{settings.density} * side * side;
    double inertia = 0;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        const b2Vec2 d = position[static_cast<size_t>(i)] - c;
        inertia += m * (double{d.x} * d.x + double{d.y} * d.y);
    }
    return static_cast<float>(inertia);
}

float CPhysicsParticleSystem::GroupAngularVelocity(const CPhysicsParticleGroup& g) const {
    const b2Vec2 c = GroupCentre(g), vc = GroupVelocity(g);
    double moment = 0, arm = 0;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        const b2Vec2 d = position[static_cast<size_t>(i)] - c;
        const b2Vec2 v = velocity[static_cast<size_t>(i)] - vc;
        moment += double{d.x} * v.y - double{d.y} * v.x;
        arm += double{d.x} * d.x + double{d.y} * d.y;
    }
    return arm > 0 ? static_cast<float>(moment / arm) : 0.0f;
}

// ------------------------------------------------------------------ step

void CPhysicsParticleSystem::Compact() {
    bool emptyGroup = false;
    for (const CPhysicsParticleGroup* g : groups) emptyGroup = emptyGroup || (g != nullptr && g->count == 0);
    if (markedCount == 0 && !emptyGroup && retired.empty()) return;
    // New ranges: a group starts where its first kept particle lands.
    for (CPhysicsParticleGroup* g : groups)
        if (g != nullptr) g->count = 0;
    size_t kept = 0;
    for (size_t i = 0; i < position.size(); ++i) {
        if (marked[i] != 0) continue;
        CPhysicsParticleGroup* owner = group[i];
        if (owner != nullptr) {
            if (owner->count == 0) owner->first = static_cast<int32_t>(kept);
            ++owner->count;
        }
        position[kept] = position[i];
        velocity[kept] = velocity[i];
        flags[kept] = flags[i];
        colour[kept] = colour[i];
        category[kept] = category[i];
        group[kept] = owner;
        marked[kept] = 0;
        ++kept;
    }
    for (auto* v : {&position, &velocity}) v->resize(kept);
    flags.resize(kept);
    colour.resize(kept);
    category.resize(kept);
    group.resize(kept);
    marked.resize(kept);
    markedCount = 0;
    for (CPhysicsParticleGroup*& g : groups) {
        if (g != nullptr && g->count == 0) {
            delete g;
            g = nullptr;
        }
    }
    for (CPhysicsParticleGroup* g : retired) delete g;
    retired.clear();
}

void CPhysicsParticleSystem::Push(float h) {
    const float r = settings.radius, cell = 2.0f * r;
    const size_t n = position.size();
    size_t buckets = 1;
    while (buckets < n) buckets <<= 1;
    cellOf.assign(n, kNoCell);
    // Counting sort of the particles by bucket, in index order within one.
    bucketStart.assign(buckets + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        if (!Finite(position[i])) continue;
        cellOf[i] = CellKey(CellCoordinate(position[i].x, cell), CellCoordinate(position[i].y, cell));
        ++bucketStart[(CellHash(cellOf[i]) & (buckets - 1)) + 1];
    }
    std::partial_sum(bucketStart.begin(), bucketStart.end(), bucketStart.begin());
    bucketItems.assign(static_cast<size_t>(bucketStart[buckets]), 0);
    bucketFill.assign(bucketStart.begin(), bucketStart.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        if (cellOf[i] == kNoCell) continue;
        const uint32_t b = CellHash(cellOf[i]) & (buckets - 1);
        bucketItems[static_cast<size_t>(bucketFill[b]++)] = static_cast<int32_t>(i);
    }
    pushed.assign(n, b2Vec2(0.0f, 0.0f));
    const float strength = std::min(kPushPerDensity * settings.density, kPushLimit) / h;
    for (size_t i = 0; i < n; ++i) {
        if (cellOf[i] == kNoCell) continue;
        const int64_t ix = CellCoordinate(position[i].x, cell), iy = CellCoordinate(position[i].y, cell);
        for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const uint64_t key = CellKey(ix + dx, iy + dy);
                const uint32_t b = CellHash(key) & (buckets - 1);
                for (int32_t k = bucketStart[b]; k < bucketStart[b + 1]; ++k) {
                    const auto j = static_cast<size_t>(bucketItems[static_cast<size_t>(k)]);
                    if (j <= i || cellOf[j] != key) continue;
                    const b2Vec2 d = position[j] - position[i];
                    const float distance = d.Length();
                    if (!(distance < cell)) continue;
                    // Coincident particles part along x, the later one forward.
                    const b2Vec2 normal = distance > b2_epsilon ? (1.0f / distance) * d : b2Vec2(1.0f, 0.0f);
                    // Apart by the overlap, and half of any approach taken
                    // away on each side, so that contacts settle.
                    const float approach = b2Dot(velocity[j] - velocity[i], normal);
                    const float stop = approach < 0.0f ? -kStopShare * approach : 0.0f;
                    const b2Vec2 dv = (strength * (cell - distance) + stop) * normal;
                    pushed[i] -= dv;
                    pushed[j] += dv;
                }
            }
        }
    }
    for (size_t i = 0; i < n; ++i) velocity[i] += pushed[i];
}

void CPhysicsParticleSystem::Collide(b2World* world, float h) {
    const float r = settings.radius;
    FixtureQuery query;
    for (size_t i = 0; i < position.size(); ++i) {
        b2Vec2& p = position[i];
        if (!Finite(p)) continue;
        // The fixtures within a radius now or after the coming sub-step.
        const float reach = r + h * velocity[i].Length();
        b2AABB box;
        box.lowerBound.Set(p.x - reach, p.y - reach);
        box.upperBound.Set(p.x + reach, p.y + reach);
        if (!Finite(box.lowerBound) || !Finite(box.upperBound)) continue;
        query.found.clear();
        world->QueryAABB(&query, box);
        for (const b2Fixture* f : query.found) {
            const int32 children = f->GetShape()->GetChildCount();
            for (int32 c = 0; c < children; ++c) Contact(f, c, r, h, &p, &velocity[i]);
        }
    }
}

void CPhysicsParticleSystem::Step(b2World* world, float h, b2Vec2 gravity) {
    Compact();
    if (!(h > 0.0f) || position.empty()) return;
    const b2Vec2 dv = (h * settings.gravityScale) * gravity;
    const float keep = 1.0f / (1.0f + h * settings.damping);
    for (b2Vec2& v : velocity) v = keep * (v + dv);
    const float r = settings.radius;
    if (r > 0.0f && std::isfinite(2.0f * r)) {
        Push(h);
        if (world != nullptr) Collide(world, h);
    }
    for (size_t i = 0; i < position.size(); ++i) position[i] += h * velocity[i];
}
