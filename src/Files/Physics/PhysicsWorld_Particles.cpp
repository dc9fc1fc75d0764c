// The world's particle operations over its particle system: the built-ins'
// pixels and degrees made metres and radians, the pending group definition
// and its shape, the group table's queries and the export into buffers.
#include <algorithm>
#include <cmath>

#include "Files/Buffer/IBuffer.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Library.h"

namespace {

constexpr float kPi = b2_pi;

// Red, green and blue from a script colour 0x00BBGGRR; alpha x 255
// truncated, within 0-255.
PhysicsParticleColour ColourOf(int32_t colour, float alpha) {
    PhysicsParticleColour c;
    // Red is the lowest byte: 0x00FF8040 gives r 64, g 128 and b 255.
    c.r = static_cast<uint8_t>(colour & 0xFF);
    c.g = static_cast<uint8_t>((colour >> 8) & 0xFF);
    c.b = static_cast<uint8_t>((colour >> 16) & 0xFF);
    const float a = alpha * 255.0f;
    // The range is settled before the cast, because converting a float outside 0-255 to uint8_t is
    // undefined. An alpha of 0.5 gives 127.5 and so 127; 1 or more gives 255; a negative alpha or
    // one that is not a number fails both comparisons and gives 0.
    c.a = a >= 255.0f ? 255 : (a > 0.0f ? static_cast<uint8_t>(a) : 0);
    return c;
}

// Each value travels as a double, which holds every 32-bit integer and float exactly, so flags and
// packed colours lose nothing on the way; type tells the buffer what to store.
void WriteReal(IBuffer* buffer, int32_t type, double value) {
    RValue v{};
    v.kind = KIND_REAL;
    v.val = value;
    buffer->Write(type, &v);
}

}  // namespace

// ------------------------------------------------------- single particles

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float xVelocity, float yVelocity,
                                      int32_t colour, float alpha, int32_t category) {
    const float s = pixelToMetres;
    return particles.Create(flags, b2Vec2(x * s, y * s), b2Vec2(xVelocity * s, yVelocity * s), ColourOf(colour, alpha),
                            category);
}

void CPhysicsWorld::DeleteParticle(int32_t index) { particles.Mark(index); }

int32_t CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
    b2CircleShape circle;
    // The circle keeps its own centre at the origin and the transform carries the position, so the
    // centre is applied once.
    circle.m_radius = radius * pixelToMetres;
    const b2Transform xf(b2Vec2(x * pixelToMetres, y * pixelToMetres), b2Rot(0.0f));
    return particles.MarkInShape(circle, xf);
}

int32_t CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight) {
    b2PolygonShape box;
    // SetAsBox takes half extents: 10 and 5 cover an area of 20 by 10 pixels around the centre.
    box.SetAsBox(halfWidth * pixelToMetres, halfHeight * pixelToMetres);
    const b2Transform xf(b2Vec2(x * pixelToMetres, y * pixelToMetres), b2Rot(0.0f));
    return particles.MarkInShape(box, xf);
}

int32_t CPhysicsWorld::DeleteParticlesInPolygon(const b2Vec2* points, int32_t count) {
    // At most 8 points; fewer than 3, or a hull the library would refuse,
    // hold nothing.
    b2Vec2 scaled[b2_maxPolygonVertices];
    // The clamp keeps the copy inside scaled: a count of 10 uses the first 8 points, and a
    // negative count becomes 0.
    const int32_t n = std::clamp(count, 0, int32_t{b2_maxPolygonVertices});
    for (int32_t i = 0; i < n; ++i) scaled[i] = pixelToMetres * points[i];
    // With fewer than 3 points the check fails before it reads the array, whose entries are then
    // partly unset. It must pass before Set, which would assert on the same input.
    if (!PhysicsCheck_Polygon(scaled, n)) return 0;
    b2PolygonShape polygon;
    polygon.Set(scaled, n);
    // The points are already in world space, so the transform is the identity.
    return particles.MarkInShape(polygon, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)));
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
    // The whole flag word is replaced, not merged with the old one. An index outside the system is
    // ignored.
    if (index >= 0 && index < particles.Count()) particles.flags[static_cast<size_t>(index)] = flags;
}

// Category 0 stands for every particle, so particles whose own category is 0 can't be picked out
// alone.
void CPhysicsWorld::SetCategoryFlags(int32_t category, uint32_t flags) {
    for (int32_t i = 0; i < particles.Count(); ++i)
        if (category == 0 || particles.category[static_cast<size_t>(i)] == category)
            particles.flags[static_cast<size_t>(i)] = flags;
}

// ----------------------------------------------------------------- groups

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                       float xVelocity, float yVelocity, float angularVelocity, int32_t colour,
                                       float alpha, float strength, int32_t category) {
    // This only records the definition; particles are made in EndParticleGroup. The shape isn't
    // touched here, so one set by an earlier call still applies unless a SetParticleGroup call
    // replaces it.
    PhysicsParticleGroupDef& d = particleGroupDef;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position.Set(x * pixelToMetres, y * pixelToMetres);
    // The angle changes sign on its way to radians, so 90 becomes about -1.5708; the angular
    // velocity below keeps its sign, so 180 becomes about 3.1416.
    d.angle = -angle * kPi / 180.0f;
    d.linearVelocity.Set(xVelocity * pixelToMetres, yVelocity * pixelToMetres);
    d.angularVelocity = angularVelocity * kPi / 180.0f;
    d.colour = ColourOf(colour, alpha);
    d.strength = strength;
    d.category = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius) {
    particleGroupShape = GroupShape::Circle;
    // A fresh shape puts the circle's own centre back at the origin. A negative radius counts as
    // its absolute value.
    particleGroupCircle = b2CircleShape();
    particleGroupCircle.m_radius = std::fabs(radius * pixelToMetres);
}

// A half size of exactly 0 is replaced by 1 pixel, since a box with no width has no area: 0 and 5
// give a box 2 pixels wide and 10 high.
void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight) {
    particleGroupShape = GroupShape::Box;
    // SetAsBox rewrites every field of the shape but its skin radius, which no call changes; assigning a
    // fresh shape first would copy its unset vertex arrays.
    particleGroupBox.SetAsBox((halfWidth == 0.0f ? 1.0f : halfWidth) * pixelToMetres,
                              (halfHeight == 0.0f ? 1.0f : halfHeight) * pixelToMetres);
}

// Call this before adding points. It selects the polygon shape, without which
// AddParticleGroupPoint ignores its input, and drops the points of the previous polygon.
void CPhysicsWorld::SetParticleGroupPolygon() {
    particleGroupShape = GroupShape::Polygon;
    particleGroupPoints.clear();
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y) {
    // Points beyond the library's vertex limit are dropped silently, so a longer outline is cut to
    // its first points. The order they are added in doesn't matter, as Set builds the hull.
    if (particleGroupShape != GroupShape::Polygon || particleGroupPoints.size() >= b2_maxPolygonVertices) return;
    particleGroupPoints.emplace_back(x * pixelToMetres, y * pixelToMetres);
}

// Picks the pending shape and creates the group from it and the recorded definition. With no shape
// chosen, or a polygon the check refuses, CreateGroup receives a null shape. The chosen shape and
// its points aren't cleared here, so a later call can use them again.
int32_t CPhysicsWorld::EndParticleGroup() {
    const b2Shape* shape = nullptr;
    // Declared outside the switch because shape may point to it until CreateGroup returns.
    b2PolygonShape polygon;
    switch (particleGroupShape) {
        case GroupShape::Circle:
            shape = &particleGroupCircle;
            break;
        case GroupShape::Box:
            shape = &particleGroupBox;
            break;
        case GroupShape::Polygon: {
            const auto n = static_cast<int32_t>(particleGroupPoints.size());
            if (PhysicsCheck_Polygon(particleGroupPoints.data(), n)) {
                polygon.Set(particleGroupPoints.data(), n);
                shape = &polygon;
            }
            break;
        }
        case GroupShape::None:
            break;
    }
    return particles.CreateGroup(particleGroupDef, shape);
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) { particles.JoinGroups(a, b); }

void CPhysicsWorld::DeleteParticleGroup(int32_t index) { particles.DeleteGroup(index); }

void CPhysicsWorld::SetParticleGroupFlags(int32_t index, uint32_t flags) {
    if (CPhysicsParticleGroup* g = particles.Group(index)) g->groupFlags = flags;
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t index) const {
    const CPhysicsParticleGroup* g = particles.Group(index);
    // An absent group answers 0, just like a group with no flags set.
    return g != nullptr ? g->groupFlags : 0;
}

// Positions and velocities are brought back to pixels and angles to degrees, while mass and
// inertia stay in the library's units. With pixelToMetres at 0.1, a centre at 5 metres reads as
// 50. An absent group answers 0 to every query.
float CPhysicsWorld::ParticleGroupValue(int32_t index, GroupQuery query) const {
    const CPhysicsParticleGroup* g = particles.Group(index);
    if (g == nullptr) return 0.0f;
    const float inverse = 1.0f / pixelToMetres;
    switch (query) {
        case GroupQuery::Count:
            return static_cast<float>(g->count);
        case GroupQuery::Mass:
            return particles.GroupMass(*g);
        case GroupQuery::Inertia:
            return particles.GroupInertia(*g);
        case GroupQuery::CentreX:
            return particles.GroupCentre(*g).x * inverse;
        case GroupQuery::CentreY:
            return particles.GroupCentre(*g).y * inverse;
        case GroupQuery::VelocityX:
            return particles.GroupVelocity(*g).x * inverse;
        case GroupQuery::VelocityY:
            return particles.GroupVelocity(*g).y * inverse;
        case GroupQuery::AngularVelocity:
            return particles.GroupAngularVelocity(*g) * 180.0f / kPi;
        case GroupQuery::X:
            return g->position.x * inverse;
        case GroupQuery::Y:
            return g->position.y * inverse;
        case GroupQuery::Angle:
            return g->angle * 180.0f / kPi;
    }
    return 0.0f;
}

bool CPhysicsWorld::ParticleGroupRange(int32_t index, int32_t* first, int32_t* count) const {
    const CPhysicsParticleGroup* g = particles.Group(index);
    // On false the outputs are left unwritten, so the caller must test the result before using
    // them.
    if (g == nullptr) return false;
    *first = g->first;
    *count = g->count;
    return true;
}

// ----------------------------------------------------------------- export

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end) {
    const int32_t count = particles.Count();
    // The range is first up to but not including end. An end equal to first passes and writes
    // nothing, but an empty system is refused even for 0 to 0, because first must lie below the
    // count.
    if (buffer == nullptr || first < 0 || first >= count || end < first || end > count) return;
    const int32_t start = buffer->seekPos;
    const float s = pixelToMetres;
    for (int32_t i = first; i < end; ++i) {
        const auto k = static_cast<size_t>(i);
        // Fields go out particle by particle, in the order of the flag bits, and a reader must
        // follow the same order. With flags 3 each particle gives one u32 and two f32, 12 bytes of
        // values; with all five bits it gives 28.
        if (flags & 1) WriteReal(buffer, buffer_u32, particles.flags[k]);
        if (flags & 2) {
            WriteReal(buffer, buffer_f32, particles.position[k].x / s);
            WriteReal(buffer, buffer_f32, particles.position[k].y / s);
        }
        if (flags & 4) {
            WriteReal(buffer, buffer_f32, particles.velocity[k].x / s);
            WriteReal(buffer, buffer_f32, particles.velocity[k].y / s);
        }
        if (flags & 8) {
            const PhysicsParticleColour c = particles.colour[k];
            // Packed as alpha, red, green, blue from the top byte down, not in the order ColourOf
            // reads: alpha 255 with r 64, g 128 and b 255 gives 0xFF4080FF. Widening to uint32_t
            // first keeps the shift by 24 out of signed overflow.
            WriteReal(buffer, buffer_u32, uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
        }
        if (flags & 16) WriteReal(buffer, buffer_s32, particles.category[k]);
    }
    // The position goes back to where writing began, so the data can be read at once from there.
    buffer->Seek(buffer_seek_start, start);
}

int32_t CPhysicsWorld::ParticleCount() const { return particles.Count(); }

// ------------------------------------------------------------- selection

bool CPhysicsWorld::ParticleSelected(int32_t index, uint32_t typeMask, int32_t category) const {
    // The index isn't tested here; the caller must keep it from 0 to below ParticleCount.
    const auto k = static_cast<size_t>(index);
    const uint32_t f = particles.flags[k];
    // A particle without flags matches any mask. With mask 4, flags 6 pass (6 & 4 is 4), flags 2
    // fail and flags 0 pass. Category 0 matches all.
    return (f == 0 || (f & typeMask) != 0) && (category == 0 || particles.category[k] == category);
}
