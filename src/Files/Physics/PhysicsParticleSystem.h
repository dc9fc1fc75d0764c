// The particle system each physics world owns beside its Box2D world:
// liquid and soft-body particles as arrays of positions, velocities, flags,
// colours, categories and groups, stepped by the world in every sub-step
// right after the bodies.
//
// Motion of one sub-step of length h (all in metres and seconds):
// - v += h x gravity x gravity scale, then v x= 1 / (1 + h x damping);
// - two particles closer than two radii push apart along the line between
//   them, by a velocity in proportion to the overlap and the density, and
//   lose a share of their approach speed along that line;
// - a particle within one radius of a fixture (not a sensor) moves out to one
//   radius from it and loses its velocity into the surface; one that the
//   sub-step would carry closer keeps only the approach that ends at one
//   radius;
// - x += h x v.
// Particles never move bodies. Neighbours come from a uniform grid of cells
// two radii wide, so a sub-step is linear in the particle count. Flags are
// stored, selected on and exported; they do not change the motion.
//
// Deleting marks particles; the next sub-step removes the marked ones first
// and compacts the indices in order, shrinking the group ranges with them,
// so indices and counts hold until then. A group left empty goes at that
// sub-step and its table slot becomes null.
//
// Ownership: the world owns the system; the system owns its groups, and the
// group table holds pointers to them. Thread: main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

// A particle's colour bytes, in this order.
struct PhysicsParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A group: a contiguous run of particles [first, first + count) made from
// one definition, which keeps the definition's position and angle (groups
// are never rigid).
class CPhysicsParticleGroup {
  public:
    int32_t first = 0;
    int32_t count = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};  // metres
    float angle = 0.0f;           // radians
    float strength = 1.0f;
    int32_t category = 0;
};

// What a new group is made of: the pending definition of the world.
struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};        // metres
    float angle = 0.0f;                 // radians
    b2Vec2 linearVelocity{0.0f, 0.0f};  // metres per second
    float angularVelocity = 0.0f;       // radians per second
    PhysicsParticleColour colour;
    float strength = 1.0f;
    int32_t category = 0;
};

class CPhysicsParticleSystem {
  public:
    // The system settings; the radius in metres.
    struct Settings {
        int32_t maxCount = 0;  // 0: no limit
        float radius = 1.0f;
        float density = 1.0f;
        float damping = 1.0f;
        float gravityScale = 1.0f;
    };

    // Whatever the settings, a system holds at most this many particles, and
    // a group shape whose fill grid has more points than this makes no
    // particles (a script's huge shape would otherwise exhaust memory).
    static constexpr int32_t kParticleLimit = 4 * 1024 * 1024;

    CPhysicsParticleSystem() = default;
    ~CPhysicsParticleSystem();
    CPhysicsParticleSystem(const CPhysicsParticleSystem&) = delete;
    CPhysicsParticleSystem& operator=(const CPhysicsParticleSystem&) = delete;

    // The new particle's index; -1 at a non-zero max count (or the limit)
    // already reached, or for a position or velocity that is not finite.
    int32_t Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour, int32_t category);
    // Marks the particle; an index outside 0 .. count - 1 is ignored.
    void Mark(int32_t index);
    // Marks every unmarked particle whose centre the shape (placed by xf)
    // holds; the number marked.
    int32_t MarkInShape(const b2Shape& shape, const b2Transform& xf);

    // A new group filled from shape (null: an empty group) in the group
    // table's lowest free slot, growing the table by (capacity x 3 + 3) / 2;
    // its slot index.
    int32_t CreateGroup(const PhysicsParticleGroupDef& def, const b2Shape* shape);
    // Null for an index outside the table or a free slot.
    CPhysicsParticleGroup* Group(int32_t index) const;
    // Moves b's particles behind a's, adds them to a and frees b's slot.
    // Nothing unless both slots hold groups and they differ.
    void JoinGroups(int32_t a, int32_t b);
    // Marks the group's particles and frees its slot.
    void DeleteGroup(int32_t index);
    int32_t GroupCapacity() const { return static_cast<int32_t>(groups.size()); }

    // Group values from its particles (metres, radians, kilograms): each
    // particle weighs density x (2 radius)^2.
    float GroupMass(const CPhysicsParticleGroup& g) const;
    b2Vec2 GroupCentre(const CPhysicsParticleGroup& g) const;
    b2Vec2 GroupVelocity(const CPhysicsParticleGroup& g) const;
    float GroupInertia(const CPhysicsParticleGroup& g) const;
    float GroupAngularVelocity(const CPhysicsParticleGroup& g) const;

    // One sub-step of length h under gravity, against the fixtures of world.
    void Step(b2World* world, float h, b2Vec2 gravity);

    int32_t Count() const { return static_cast<int32_t>(position.size()); }

    Settings settings;
    // Per particle, by index.
    std::vector<b2Vec2> position, velocity;
    std::vector<uint32_t> flags;
    std::vector<PhysicsParticleColour> colour;
    std::vector<int32_t> category;
    std::vector<CPhysicsParticleGroup*> group;  // null: no group
    std::vector<uint8_t> marked;

  private:
    // Removes the marked particles and the groups left empty.
    void Compact();
    void Push(float h);
    void Collide(b2World* world, float h);
    void Append(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour, int32_t category,
                CPhysicsParticleGroup* owner);
    int32_t Room() const;
    int32_t TakeSlot();

    std::vector<CPhysicsParticleGroup*> groups;  // the table; owned entries
    int32_t markedCount = 0;
    // Group records whose slots were freed and whose particles may still be
    // marked; deleted at the next compaction.
    std::vector<CPhysicsParticleGroup*> retired;
    // Step scratch, kept to spare allocations.
    std::vector<uint64_t> cellOf;
    std::vector<int32_t> bucketStart, bucketFill, bucketItems;
    std::vector<b2Vec2> pushed;
};
