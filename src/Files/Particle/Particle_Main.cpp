/*
 * Keeps the particle types, systems and emitters and carries particles through birth, ageing,
 * motion and drawing. Types and systems sit in two tables of owned pointers, where the index is
 * the id. An update ages a system's particles and lets them spawn, then moves and recolours the
 * survivors, and last runs the streaming emitters. Particles know their type by id, so a change to
 * a type shows in living particles, and one whose type is gone still ages but is neither moved nor
 * drawn. The shape textures are filled and released apart from the two tables.
 */
#include "Files/Particle/Particle_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Destroying an entry empties its slot without erasing it, so the other ids stay valid.
std::vector<std::unique_ptr<CParticleType>> g_types;
std::vector<std::unique_ptr<CParticleSystem>> g_systems;
DeviceTexture* g_shapeTextures[kParticleShapeCount] = {};

// What the depth queries return when no system qualifies. A system's depth has to be above it to
// be found.
constexpr float kNoDepth = -1e9f;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Trigonometry of angles in degrees, evaluated in double and rounded once.
float Cos(float degrees) { return static_cast<float>(std::cos(static_cast<double>(degrees) * kRadiansPerDegree)); }
float Sin(float degrees) { return static_cast<float>(std::sin(static_cast<double>(degrees) * kRadiansPerDegree)); }
float RandomUnit() { return static_cast<float>(Random_Real(1.0)); }

// trunc(f) as an int32, limited to its range; NaN gives 0.
int32_t TruncInt32(float f) {
    if (std::isnan(f)) return 0;
    // As a float this constant is 2147483648, the first value that no longer fits, so >= is the
    // right test. Casting NaN or a value out of range would be undefined.
    if (f >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}
// trunc(f) reduced to its low 32 bits (colour channels keep their low byte).
int32_t TruncLowBits(float f) {
    // The limit lies just under 2^63, so the cast to 64 bits below is defined. As an example, -1.5
    // becomes -1, whose low byte is 255.
    if (std::isnan(f) || std::fabs(f) >= 9.2e18f) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(f)));
}
// A colour value read as unsigned, as a real.
float Unsigned(int32_t value) { return static_cast<float>(static_cast<uint32_t>(value)); }

// A negative count n means one with a chance of 1 in |n|.
bool OneInMagnitude(int32_t n) { return std::trunc(Random_Real(1.0) * -static_cast<double>(n)) == 0.0; }

template <typename T>
T* Slot(const std::vector<std::unique_ptr<T>>& table, int32_t id) {
    // A negative id, one past the end and an empty slot all give null, so callers need a single
    // test.
    return id >= 0 && static_cast<size_t>(id) < table.size() ? table[static_cast<size_t>(id)].get() : nullptr;
}
CParticleType* Type(int32_t id) { return Slot(g_types, id); }
CParticleSystem* System(int32_t id) { return Slot(g_systems, id); }

// The first free slot, else a new one at the end.
template <typename T>
int32_t FreeSlot(std::vector<std::unique_ptr<T>>& table) {
    // The lowest free id goes out again first, so an id kept after its object was destroyed can
    // later name another one.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return static_cast<int32_t>(i);
    table.emplace_back();
    return static_cast<int32_t>(table.size() - 1);
}

// Every field of a type but colour values 4-6 and the additive flag.
void SetTypeDefaults(CParticleType* t) {
    t->sprite = -1;
    t->animate = true;
    t->stretch = t->random = false;
    t->shape = 0;
    t->sizeMin = t->sizeMax = 1;
    t->sizeIncrement = t->sizeWiggle = 0;
    t->xscale = t->yscale = 1;
    t->lifeMin = t->lifeMax = 100;
    t->deathType = t->deathNumber = t->stepType = t->stepNumber = 0;
    t->speedMin = t->speedMax = t->speedIncrement = t->speedWiggle = 0;
    t->directionMin = t->directionMax = t->directionIncrement = t->directionWiggle = 0;
    t->gravityAmount = 0;
    // Angles run anticlockwise as seen on the screen, so 270 points down.
    t->gravityDirection = 270;
    t->orientationMin = t->orientationMax = t->orientationIncrement = t->orientationWiggle = 0;
    t->orientationRelative = false;
    t->colourMode = PT_COLOUR_ONE;
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
    t->alpha1 = t->alpha2 = t->alpha3 = 1;
}

// Two- and three-colour types follow the age; the other modes settle the colour at birth. For a
// living particle of those modes the first branch returns without a change, which is also what
// lets a colour set from outside after birth last.
void ComputeColour(CParticle* p, const CParticleType& t) {
    const auto c = [&t](int i) { return static_cast<uint32_t>(t.colour[i]); };
    if (p->age > 0 && p->life > 0) {
        const float age = static_cast<float>(p->age), life = static_cast<float>(p->life);
        if (t.colourMode == PT_COLOUR_TWO) {
            p->colour = static_cast<int32_t>(Colour_Merge(c(0), c(1), std::min(age / life, 1.0f)));
        } else if (t.colourMode == PT_COLOUR_THREE) {
            // f runs from 0 to 2 over the life. With a life of 40, age 10 gives 0.5, between the
            // first two colours, and age 30 gives 1.5, which is 0.5 between the last two.
            const float f = std::min(2.0f * age / life, 2.0f);
            p->colour = static_cast<int32_t>(f < 1 ? Colour_Merge(c(0), c(1), f) : Colour_Merge(c(1), c(2), f - 1));
        }
        return;
    }
    switch (t.colourMode) {
        case PT_COLOUR_ONE:
        case PT_COLOUR_TWO:
        case PT_COLOUR_THREE:
            p->colour = t.colour[0];
            break;
        case PT_COLOUR_RGB:
        case PT_COLOUR_HSV: {
            int32_t v[3];
            // The six values are three pairs of minimum and maximum. Channel k uses entries 2k and
            // 2k + 1, so green in the RGB mode lies between colour[2] and colour[3].
            for (int k = 0; k < 3; ++k)
                v[k] = TruncLowBits(Particle_Random(Unsigned(t.colour[2 * k]), Unsigned(t.colour[2 * k + 1]), 0));
            p->colour = static_cast<int32_t>(t.colourMode == PT_COLOUR_RGB ? Colour_MakeRGB(v[0], v[1], v[2])
                                                                           : Colour_MakeHSV(v[0], v[1], v[2]));
            break;
        }
        case PT_COLOUR_MIX:
            p->colour = static_cast<int32_t>(Colour_Merge(c(0), c(1), RandomUnit()));
            break;
        default:
            break;
    }
}

// A new particle of type t (id type) at (x, y), its draws in this order.
void InitParticle(CParticle* p, const CParticleType& t, int32_t type, float x, float y) {
    *p = CParticle{};
    p->alive = true;
    p->type = type;
    p->x = p->xprevious = x;
    p->y = p->yprevious = y;
    // Particle_Random takes nothing from the random sequence when its range is empty, so the
    // type's ranges as well as the order of these lines decide what later draws give.
    p->speed = Particle_Random(t.speedMin, t.speedMax, 0);
    p->direction = Particle_Random(t.directionMin, t.directionMax, 0);
    p->angle = Particle_Random(t.orientationMin, t.orientationMax, 0);
    // The life is drawn as a real and cut to whole steps: 14.7 becomes 14.
    p->life =
        TruncInt32(Particle_Random(static_cast<float>(t.lifeMin), static_cast<float>(t.lifeMax), PS_DISTR_LINEAR));
    p->age = 0;
    // Reads the age and the life, so both must be set before it. Age 0 is what selects the birth
    // colour.
    ComputeColour(p, t);
    p->alpha = t.alpha1;
    p->size = Particle_Random(t.sizeMin, t.sizeMax, 0);
    // A start offset for the sprite frame. DrawParticle takes it modulo the frame count, so it
    // need not fit the sprite.
    p->image = t.random ? static_cast<int32_t>(Random_Int(10000)) : 0;
    // Stays the same for life. The wiggles use it as a phase, so that particles born together do
    // not swing in step.
    p->random = static_cast<int32_t>(Random_Int(100000));
}

// Room for n more particles. False, and nothing changed, when the system
// would pass 2^31 - 1 particles. The array grows by at least half its size,
// so that many small creations and bursts stay linear.
bool MakeRoom(CParticleSystem& s, int64_t n) {
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    const int64_t count = static_cast<int64_t>(s.particles.size());
    const int64_t needed = count + n;
    // ParticleSystem_ParticleCount returns the size as an int32, so the array must not pass that
    // limit.
    if (needed > kMost) return false;
    // With 1000 particles and a capacity of 1000, adding one reserves the largest of 1001, 1100
    // and 1500, thus 1500.
    const int64_t capacity = static_cast<int64_t>(s.particles.capacity());
    if (capacity < needed)
        s.particles.reserve(
            static_cast<size_t>(std::min(kMost, std::max({needed, count + 100, capacity + capacity / 2}))));
    return true;
}

// n particles of a valid type at (x, y), appended after the others; false
// when none was made.
bool MakeParticles(CParticleSystem& s, const CParticleType& t, int32_t type, float x, float y, int32_t n) {
    // Room is made for the whole batch before the first particle, so a batch that would pass the
    // limit makes none at all.
    if (n <= 0 || !MakeRoom(s, n)) return false;
    for (int32_t k = 0; k < n; ++k) {
        s.particles.emplace_back();
        InitParticle(&s.particles.back(), t, type, x, y);
    }
    return true;
}

// The spawns of a particle: nothing for a type that does not exist.
void Spawn(CParticleSystem& s, int32_t type, float x, float y, int32_t n) {
    if (const CParticleType* t = Type(type)) MakeParticles(s, *t, type, x, y, n);
}

// Makes particles inside the emitter's region. u and v are positions across its width and height
// from 0 to 1, and a point outside an ellipse or a diamond is thrown away and drawn again.
void Burst(CParticleSystem& s, const CParticleEmitter& e, int32_t type, int32_t number) {
    const CParticleType* t = Type(type);
    if (t == nullptr) return;
    // A negative number makes at most one particle, and only when the draw gives 0.
    if (number < 0) {
        if (Random_Int(number) != 0) return;
        number = 1;
    }
    if (number == 0 || !MakeRoom(s, number)) return;
    for (int32_t k = 0; k < number; ++k) {
        float u, v;
        for (;;) {
            u = Particle_Random(0, 1, e.distribution);
            v = Particle_Random(0, 1, e.distribution);
            // Inverse gaussian over an area: one coordinate uniform, so the
            // particles pile along two opposite edges, not in the corners.
            if (e.distribution == PS_DISTR_INVGAUSSIAN && e.shape != PS_SHAPE_LINE) {
                if (Random_Real(1.0) < 0.5)
                    u = RandomUnit();
                else
                    v = RandomUnit();
            }
            // Measured from the centre, where the edges lie at 0.5. The point (0.9, 0.9) gives
            // 0.16 + 0.16 = 0.32, over 0.25 and so outside the ellipse; it is outside the diamond
            // too, as 0.4 + 0.4 is over 0.5.
            const float du = u - 0.5f, dv = v - 0.5f;
            if (e.shape == PS_SHAPE_ELLIPSE && du * du + dv * dv > 0.25f) continue;
            if (e.shape == PS_SHAPE_DIAMOND && std::fabs(du) + std::fabs(dv) > 0.5f) continue;
            break;
        }
        const float x = e.xmin + u * (e.xmax - e.xmin);
        // A line uses u on both axes, which puts the particles on the diagonal from (xmin, ymin)
        // to (xmax, ymax). v is drawn all the same.
        const float y = e.ymin + (e.shape == PS_SHAPE_LINE ? u : v) * (e.ymax - e.ymin);
        s.particles.emplace_back();
        InitParticle(&s.particles.back(), *t, type, x, y);
    }
}

// The ageing pass. Particles made in it are aged and checked too, but make
// no spawns of their own until the next update: that bounds the chains a
// type spawning itself (or a pair spawning each other) would start.
void Age(CParticleSystem& s) {
    std::vector<CParticle>& ps = s.particles;
    // Indexes from here on belong to particles made in this pass. The loop reads the size afresh
    // each time round and so reaches them too.
    const size_t before = ps.size();
    for (size_t i = 0; i < ps.size(); ++i) {
        CParticle& p = ps[i];
        ++p.age;
        // A newborn has age 0, so a life of 1 or less ends at the first ageing.
        const bool dies = p.age >= p.life;
        if (dies) p.alive = false;
        const CParticleType* t = i < before ? Type(p.type) : nullptr;
        // With its type gone a particle spawns nothing, but it has already been aged and still
        // dies on time.
        if (t == nullptr) continue;
        const float x = p.x, y = p.y;
        const int32_t own = p.type;
        // p may move from here on: spawns append to the array.
        if (dies) {
            int32_t n = t->deathNumber;
            // With n = -4 the draw is scaled by 4 and truncated, so a particle comes only when the
            // draw is below 0.25.
            if (n < 0) n = OneInMagnitude(n) ? 1 : 0;
            Spawn(s, t->deathType, x, y, n);
            continue;
        }
        int32_t n = t->stepNumber;
        if (n < 0) n = OneInMagnitude(n) ? 1 : 0;
        if (n <= 0) continue;
        // Without this test a type with a step number of 1 would double its particles at every
        // update. Death spawns are not tested for their own type.
        if (t->stepType == own)
            Error_ReportNonFatal("Error: a particle cannot spawn another of the same type");
        else
            Spawn(s, t->stepType, x, y, n);
    }
    // Dead particles are taken out in one go after the loop, so no index shifts while it runs. The
    // survivors keep their order of creation, which the drawing order relies on.
    ps.erase(std::remove_if(ps.begin(), ps.end(), [](const CParticle& p) { return !p.alive; }), ps.end());
}

// Gravity's pull of a type per step, split into screen axes (y down).
struct Pull {
    float x, y;
};
// The y part counts upwards, like speed * Sin(direction), which is why Move subtracts it. At 270
// degrees it is negative, and subtracting it adds to the downward motion.
Pull GravityPull(const CParticleType& t) {
    return {t.gravityAmount * Cos(t.gravityDirection), t.gravityAmount * Sin(t.gravityDirection)};
}

void Move(CParticle& p, const CParticleType& t, Pull pull) {
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.speed += t.speedIncrement;
    // A negative increment brings the particle to a halt and does not send it backwards.
    if (p.speed < 0) p.speed = 0;
    p.direction += t.directionIncrement;
    p.angle += t.orientationIncrement;
    if (t.gravityAmount != 0) {
        // Speed and direction are turned into a vector, the pull is added, and the sum is turned
        // back, so gravity changes both stored values for good.
        const float vx = p.speed * Cos(p.direction) + pull.x;
        const float vy = -p.speed * Sin(p.direction) - pull.y;
        p.speed = std::sqrt(vx * vx + vy * vy);
        if (vx != 0) {
            const float a =
                static_cast<float>(std::atan2(static_cast<double>(vy), static_cast<double>(vx)) / kRadiansPerDegree);
            // atan2 works with y down here, so the sign has to be turned. Motion down and to the
            // right, vx = vy = 1, gives a = 45 and a direction of 315.
            float d = a <= 0 ? -a : 360 - a;
            // For a tiny positive a, 360 - a rounds to 360; this brings it back to 0.
            d -= std::floor(d / 360) * 360;
            p.direction = d;
        } else if (vy > 0) {
            p.direction = 270;
        } else if (vy < 0) {
            p.direction = 90;
        }
        // With no motion left the direction stays as it was.
    }
    const int64_t age = p.age, phase = p.random;
    // The wiggles bend this step only and are not stored, so they swing around the base values and
    // never add up. Each wiggle multiplies the phase by a different number, which keeps direction,
    // speed, angle and size from swinging together.
    const float d = p.direction + t.directionWiggle * Particle_Wave(age + 3 * phase, 24, 6);
    const float speed = p.speed + t.speedWiggle * Particle_Wave(age + 4 * phase, 20, 5);
    p.x += speed * Cos(d);
    p.y -= speed * Sin(d);
}

void Look(CParticle& p, const CParticleType& t) {
    p.size += t.sizeIncrement;
    if (p.size < 0) p.size = 0;
    // Survivors of the ageing pass have an age of at least 1, so here only the two- and
    // three-colour modes change the colour.
    ComputeColour(&p, t);
    p.alpha = Particle_ComputeAlpha(t, p.age, p.life);
}

void UpdateSystem(CParticleSystem& s) {
    // Has to come first: it removes the dead before they are moved, and gives particles born in it
    // an age of 1 before the walk below.
    Age(s);
    // Motion and look touch one particle each and draw nothing random (every
    // particle is past its birth here), so one walk does both passes. Runs of
    // particles share a type, whose pull is worked out once per run.
    const CParticleType* last = nullptr;
    Pull pull{};
    for (CParticle& p : s.particles) {
        const CParticleType* t = Type(p.type);
        if (t == nullptr) continue;
        if (t != last) last = t, pull = GravityPull(*t);
        Move(p, *t, pull);
        Look(p, *t);
    }
    // Emitters come last, so their new particles stay at their birth place with age 0 until the
    // next update. A negative number also gets through and leaves the chance to Burst.
    for (size_t e = 0; e < s.emitters.size(); ++e) {
        const CParticleEmitter emitter = s.emitters[e];
        if (emitter.exists && emitter.number != 0) Burst(s, emitter, emitter.type, emitter.number);
    }
}

// One quad of two triangles on the shape's texture, at the drawing depth z.
void DrawShape(const CParticle& p, const CParticleType& t, const CParticleSystem& s, float angle, float size, float z) {
    // Only the centre is cut to whole pixels; the corners can still fall between them.
    const float px = std::trunc(p.x + s.x), py = std::trunc(p.y + s.y);
    // Half of a 64 pixel square, so size 1 at scale 1 draws the shape 64 pixels across.
    const float hx = 32.0f * t.xscale * size, hy = 32.0f * t.yscale * size;
    const float dx[4] = {-hx, hx, hx, -hx}, dy[4] = {-hy, -hy, hy, hy};
    float X[4], Y[4];
    if (std::fabs(angle) >= 0.01f) {
        const float c = Cos(angle), sn = Sin(angle);
        for (int k = 0; k < 4; ++k) {
            // Turns anticlockwise on a screen with y down: at 90 degrees the offset (hx, 0)
            // becomes (0, -hx), which points up.
            X[k] = px + dx[k] * c + dy[k] * sn;
            Y[k] = py - dx[k] * sn + dy[k] * c;
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            X[k] = px + dx[k];
            Y[k] = py + dy[k];
        }
    }
    // Asks for 6 vertices of 24 bytes: three floats, the colour and two texture coordinates of 4
    // bytes each. The 24 must match SVertexTex. When no room is given, the particle is left out.
    auto* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, g_shapeTextures[t.shape], 24, 6));
    if (v == nullptr) return;
    const uint32_t colour = Colour_ToVertexColour(p.colour, p.alpha);
    v[0] = {X[0], Y[0], z, colour, 0, 0};
    v[1] = {X[1], Y[1], z, colour, 1, 0};
    v[2] = {X[2], Y[2], z, colour, 1, 1};
    // The triangles are corners 0-1-2 and 2-3-0. A triangle list has no shared corners, so both
    // ends of the diagonal are written twice.
    v[3] = v[2];
    v[4] = {X[3], Y[3], z, colour, 0, 1};
    v[5] = v[0];
}

// Draws the particles in order; false when a particle ends the drawing.
bool DrawParticle(const CParticle& p, const CParticleSystem& s, bool* additive, float z) {
    // Also guards the division by the life in the stretched animation below.
    if (p.life < 1) return false;
    const CParticleType* t = Type(p.type);
    if (t == nullptr) return true;
    const CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
    int32_t frame = 0;
    if (sprite != nullptr) {
        const int64_t frames = sprite->frameCount;
        if (frames < 1) return false;
        int64_t f = p.image;
        // Stretched, the sprite's frames are spread over the life: age 25 of 50 with 10 frames
        // adds 25 * 10 / 50 = 5. Otherwise one frame passes per step, and the modulo below wraps
        // it. The 64-bit product cannot overflow.
        if (t->animate) f += t->stretch ? static_cast<int64_t>(p.age) * frames / p.life : p.age;
        frame = static_cast<int32_t>(f % frames);
    } else if (t->shape < 0 || t->shape >= kParticleShapeCount) {
        return false;
    }
    const int64_t age = p.age, phase = p.random;
    float angle = p.angle;
    if (t->orientationRelative) angle += p.direction;
    angle += t->orientationWiggle * Particle_Wave(age + 2 * phase, 16, 4);
    const float size = p.size + t->sizeWiggle * Particle_Wave(age + phase, 16, 4);
    // The flag holds the mode set last, so a run of particles with the same blending makes no
    // further calls.
    if (t->additive != *additive) {
        *additive = t->additive;
        GR_SetBlendMode(t->additive ? 1 : 0);
    }
    if (sprite != nullptr)
        sprite->Draw(frame, p.x + s.x, p.y + s.y, t->xscale * size, t->yscale * size, angle, p.colour, p.alpha);
    else
        DrawShape(p, *t, s, angle, size, z);
    return true;
}

// Clears the table's pointer to a texture that is going away, so that it is neither drawn with nor
// released again from here.
void ForgetShapeTexture(DeviceTexture* texture) {
    for (DeviceTexture*& t : g_shapeTextures)
        if (t == texture) t = nullptr;
}

void ReleaseShapeTextures() {
    for (DeviceTexture*& t : g_shapeTextures) {
        // The slot is emptied before the release, so the table at no moment points to a freed
        // texture.
        DeviceTexture* const held = t;
        t = nullptr;
        GR_D3D_ReleaseTexture(held);
    }
}

}  // namespace

// ================================================================ types

int32_t ParticleType_Create() {
    const int32_t id = FreeSlot(g_types);
    g_types[static_cast<size_t>(id)] = std::make_unique<CParticleType>();
    // Colour values 4-6 and the additive flag are not set here; in a new type they come from the
    // construction above.
    SetTypeDefaults(g_types[static_cast<size_t>(id)].get());
    return id;
}
bool ParticleType_Exists(int32_t id) { return Type(id) != nullptr; }
const CParticleType* ParticleType_Get(int32_t id) { return Type(id); }
void ParticleType_Reset(int32_t id) {
    if (CParticleType* t = Type(id)) SetTypeDefaults(t);
}
// Living particles keep this id. They age without moving or being drawn until a new type takes the
// slot, and then follow that one.
void ParticleType_Destroy(int32_t id) {
    if (Type(id) != nullptr) g_types[static_cast<size_t>(id)].reset();
}
void ParticleType_DeleteAll() {
    // The swap also frees the table's memory, and ids start from 0 again. The effects must be
    // told, or their kept ids would name whatever types come next.
    std::vector<std::unique_ptr<CParticleType>>().swap(g_types);
    Effect_ForgetTypes();
}

void ParticleType_Shape(int32_t id, int32_t shape) {
    // Drops the sprite because DrawParticle prefers one that exists to the shape.
    if (CParticleType* t = Type(id)) t->shape = shape, t->sprite = -1;
}
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random) {
    // The shape is kept and is drawn again when the sprite no longer exists.
    if (CParticleType* t = Type(id)) t->sprite = sprite, t->animate = animate, t->stretch = stretch, t->random = random;
}
void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle) {
    if (CParticleType* t = Type(id))
        t->sizeMin = min, t->sizeMax = max, t->sizeIncrement = increment, t->sizeWiggle = wiggle;
}
void ParticleType_Scale(int32_t id, float xscale, float yscale) {
    if (CParticleType* t = Type(id)) t->xscale = xscale, t->yscale = yscale;
}
void ParticleType_Life(int32_t id, int32_t min, int32_t max) {
    if (CParticleType* t = Type(id)) t->lifeMin = min, t->lifeMax = max;
}
void ParticleType_Step(int32_t id, int32_t number, int32_t type) {
    if (CParticleType* t = Type(id)) t->stepNumber = number, t->stepType = type;
}
void ParticleType_Death(int32_t id, int32_t number, int32_t type) {
    if (CParticleType* t = Type(id)) t->deathNumber = number, t->deathType = type;
}
void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle) {
    if (CParticleType* t = Type(id))
        t->speedMin = min, t->speedMax = max, t->speedIncrement = increment, t->speedWiggle = wiggle;
}
void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle) {
    if (CParticleType* t = Type(id))
        t->directionMin = min, t->directionMax = max, t->directionIncrement = increment, t->directionWiggle = wiggle;
}
void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative) {
    if (CParticleType* t = Type(id)) {
        t->orientationMin = min, t->orientationMax = max;
        t->orientationIncrement = increment, t->orientationWiggle = wiggle;
        t->orientationRelative = relative;
    }
}
void ParticleType_Gravity(int32_t id, float amount, float direction) {
    if (CParticleType* t = Type(id)) t->gravityAmount = amount, t->gravityDirection = direction;
}

namespace {
// Entries beyond the given values keep what they had. The longest lists passed, for RGB and HSV,
// hold six values.
void SetColours(int32_t id, int32_t mode, std::initializer_list<int32_t> values) {
    CParticleType* t = Type(id);
    if (t == nullptr) return;
    t->colourMode = mode;
    int i = 0;
    for (int32_t v : values) t->colour[i++] = v;
}
}  // namespace

void ParticleType_Color1(int32_t id, int32_t c1) { SetColours(id, PT_COLOUR_ONE, {c1}); }
void ParticleType_Color2(int32_t id, int32_t c1, int32_t c2) { SetColours(id, PT_COLOUR_TWO, {c1, c2}); }
void ParticleType_Color3(int32_t id, int32_t c1, int32_t c2, int32_t c3) {
    SetColours(id, PT_COLOUR_THREE, {c1, c2, c3});
}
void ParticleType_ColorMix(int32_t id, int32_t c1, int32_t c2) { SetColours(id, PT_COLOUR_MIX, {c1, c2}); }
void ParticleType_ColorRGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                           int32_t bmax) {
    SetColours(id, PT_COLOUR_RGB, {rmin, rmax, gmin, gmax, bmin, bmax});
}
void ParticleType_ColorHSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                           int32_t vmax) {
    SetColours(id, PT_COLOUR_HSV, {hmin, hmax, smin, smax, vmin, vmax});
}
void ParticleType_Alpha1(int32_t id, float a) {
    // Three equal points keep the alpha constant over the whole life.
    if (CParticleType* t = Type(id)) t->alpha1 = t->alpha2 = t->alpha3 = a;
}
void ParticleType_Alpha2(int32_t id, float a1, float a2) {
    // The middle point is the average, which makes the three-point fade a straight line: 1 to 0.4
    // passes 0.7 at half the life.
    if (CParticleType* t = Type(id)) t->alpha1 = a1, t->alpha2 = (a1 + a2) / 2, t->alpha3 = a2;
}
void ParticleType_Alpha3(int32_t id, float a1, float a2, float a3) {
    if (CParticleType* t = Type(id)) t->alpha1 = a1, t->alpha2 = a2, t->alpha3 = a3;
}
void ParticleType_Blend(int32_t id, bool additive) {
    if (CParticleType* t = Type(id)) t->additive = additive;
}

float Particle_Random(float min, float max, int32_t distribution) {
    const float range = max - min;
    // An empty or reversed range gives min, and so does one that is not a number. From 10 to 5 the
    // result is 10.
    if (!(range > 0)) return min;
    if (distribution != PS_DISTR_GAUSSIAN && distribution != PS_DISTR_INVGAUSSIAN) return min + RandomUnit() * range;
    // A normal variate on [-3, 3) by rejection.
    float x;
    for (;;) {
        x = (RandomUnit() - 0.5f) * 6.0f;
        // A candidate is kept with probability e, so values near 0 are the most common: the limit
        // is 1 at x = 0 and about 0.135 at x = 2.
        const float e = std::exp(-0.5f * x * x);
        if (RandomUnit() < e) break;
    }
    float t;
    // Maps x = 0 to the middle of the range. The inverse form swaps the two halves, so that the
    // common values land at the ends: x = -0.6 gives 0.9 and x = 0.6 gives 0.1.
    if (distribution == PS_DISTR_GAUSSIAN)
        t = (x + 3.0f) / 6.0f;
    else
        t = x < 0 ? (x + 6.0f) / 6.0f : x / 6.0f;
    return min + t * range;
}

void Particle_ComputeColour(CParticle* particle) {
    if (const CParticleType* t = Type(particle->type)) ComputeColour(particle, *t);
}

float Particle_ComputeAlpha(const CParticleType& t, int32_t age, int32_t life) {
    // c runs from 0 to 2 over the life, with alpha2 at 1: age 10 of 40 gives 0.5, halfway between
    // alpha1 and alpha2. A life of 0 or less counts as the middle and gives alpha2.
    const float c = life > 0 ? 2.0f * static_cast<float>(age) / static_cast<float>(life) : 1.0f;
    return c < 1 ? (1 - c) * t.alpha1 + c * t.alpha2 : (2 - c) * t.alpha2 + (c - 1) * t.alpha3;
}

// A triangle wave between -1 and 1. With period 16 and divisor 4, k = 0 gives -1, 4 gives 0, 8
// gives 1 and 12 gives 0 again. The period must be four times the divisor, as in the calls here,
// or the wave jumps where it repeats.
float Particle_Wave(int64_t k, int32_t period, int32_t divisor) {
    float w = static_cast<float>(k % period) / static_cast<float>(divisor);
    if (w > 2) w = 4 - w;
    return w - 1;
}

// ================================================================ systems

int32_t ParticleSystem_Create() {
    const int32_t id = FreeSlot(g_systems);
    g_systems[static_cast<size_t>(id)] = std::make_unique<CParticleSystem>();
    return id;
}
bool ParticleSystem_Exists(int32_t id) { return System(id) != nullptr; }
const CParticleSystem* ParticleSystem_Get(int32_t id) { return System(id); }
void ParticleSystem_Clear(int32_t id) {
    // A fresh value also drops the particles and emitters, while the id stays valid.
    if (CParticleSystem* s = System(id)) *s = CParticleSystem{};
}
// The effects hold system ids of their own; a freed slot must not stay theirs
// once a script's system can take it.
void ParticleSystem_Destroy(int32_t id) {
    if (System(id) == nullptr) return;
    g_systems[static_cast<size_t>(id)].reset();
    Effect_ForgetSystem(id);
}
void ParticleSystem_DeleteAll() {
    std::vector<std::unique_ptr<CParticleSystem>>().swap(g_systems);
    Effect_ForgetAllSystems();
}

void ParticleSystem_DrawOrder(int32_t id, bool oldToNew) {
    if (CParticleSystem* s = System(id)) s->oldToNew = oldToNew;
}
void ParticleSystem_Depth(int32_t id, float depth) {
    if (CParticleSystem* s = System(id)) s->depth = depth;
}
void ParticleSystem_Position(int32_t id, float x, float y) {
    // An offset added when drawing. The particles' own coordinates do not change, so living ones
    // shift along with the system.
    if (CParticleSystem* s = System(id)) s->x = x, s->y = y;
}
void ParticleSystem_AutomaticUpdate(int32_t id, bool on) {
    if (CParticleSystem* s = System(id)) s->automaticUpdate = on;
}
void ParticleSystem_AutomaticDraw(int32_t id, bool on) {
    if (CParticleSystem* s = System(id)) s->automaticDraw = on;
}

namespace {
// The creation built-ins' checks and messages; the index of the first new
// particle, or -1 when none was made.
int64_t CreateParticles(int32_t id, float x, float y, int32_t type, int32_t n) {
    CParticleSystem* s = System(id);
    if (s == nullptr) {
        g_pDebugConsole->Output("part_particles_create :: particle system does not exist!\n");
        return -1;
    }
    const CParticleType* t = Type(type);
    if (t == nullptr) {
        g_pDebugConsole->Output("part_particles_create :: particle type does not exist!\n");
        return -1;
    }
    // An index and not a pointer, because making the particles can move the array.
    const int64_t first = static_cast<int64_t>(s->particles.size());
    return MakeParticles(*s, *t, type, x, y, n) ? first : -1;
}
}  // namespace

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t n) {
    CreateParticles(id, x, y, type, n);
}

void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, int32_t colour, int32_t n) {
    const int64_t first = CreateParticles(id, x, y, type, n);
    if (first < 0) return;
    std::vector<CParticle>& ps = System(id)->particles;
    // Replaces the colour chosen at birth. It lasts for types that settle their colour at birth; a
    // two- or three-colour type overwrites it at the next update.
    for (size_t i = static_cast<size_t>(first); i < ps.size(); ++i) ps[i].colour = colour;
}

void ParticleSystem_ClearParticles(int32_t id) {
    // The swap gives the memory back as well. Emitters and settings stay, so a streaming emitter
    // fills the system again at the next update.
    if (CParticleSystem* s = System(id)) std::vector<CParticle>().swap(s->particles);
}
int32_t ParticleSystem_ParticleCount(int32_t id) {
    const CParticleSystem* s = System(id);
    return s != nullptr ? static_cast<int32_t>(s->particles.size()) : 0;
}

void ParticleSystem_Update(int32_t id) {
    if (CParticleSystem* s = System(id)) UpdateSystem(*s);
}

void ParticleSystem_UpdateAll() {
    for (const std::unique_ptr<CParticleSystem>& s : g_systems)
        if (s && s->automaticUpdate) UpdateSystem(*s);
}

void ParticleSystem_Draw(int32_t id) {
    const CParticleSystem* s = System(id);
    if (s == nullptr) return;
    const bool interpolation = GR_GetTextureInterpolation();
    const float z = GR_3D_GetDepth();
    // Stands for the normal blending expected on entry; the mode is not set until the first
    // additive particle.
    bool additive = false;
    const size_t n = s->particles.size();
    for (size_t k = 0; k < n; ++k) {
        // Unless the order is old to new, the walk runs from the end: with 3 particles the indexes
        // are 2, 1, 0, and the oldest lands on top.
        const CParticle& p = s->particles[s->oldToNew ? k : n - 1 - k];
        if (!DrawParticle(p, *s, &additive, z)) break;
    }
    // Every way out leaves normal blending and the filtering as it was.
    GR_SetBlendMode(0);
    GR_SetTextureInterpolation(interpolation);
}

// Starts a walk over the depths from the deepest down, which ParticleSystem_GetNextDepth
// continues. Systems that are not drawn automatically are left out of both.
float ParticleSystem_GetMaxDepth() {
    float best = kNoDepth;
    for (const std::unique_ptr<CParticleSystem>& s : g_systems)
        if (s && s->automaticDraw && s->depth > best) best = s->depth;
    return best;
}

// Strictly below the given depth, so a depth shared by several systems comes up once: depths 5, 5
// and 2 give 2 after 5.
float ParticleSystem_GetNextDepth(float depth) {
    float best = kNoDepth;
    for (const std::unique_ptr<CParticleSystem>& s : g_systems)
        if (s && s->automaticDraw && s->depth < depth && s->depth > best) best = s->depth;
    return best;
}

void ParticleSystem_DrawAtDepth(float depth) {
    for (size_t id = 0; id < g_systems.size(); ++id) {
        const CParticleSystem* s = g_systems[id].get();
        // Exact comparison works for depths from the two queries, since they return the stored
        // values unchanged. Systems of equal depth are drawn in the order of their ids.
        if (s && s->automaticDraw && s->depth == depth) ParticleSystem_Draw(static_cast<int32_t>(id));
    }
}

// ================================================================ emitters

namespace {
// Finds the slot even when its emitter was destroyed; ExistingEmitter adds that test. The pointer
// goes stale when the system's emitter array grows.
CParticleEmitter* Emitter(int32_t id, int32_t e) {
    CParticleSystem* s = System(id);
    if (s == nullptr || e < 0 || static_cast<size_t>(e) >= s->emitters.size()) return nullptr;
    return &s->emitters[static_cast<size_t>(e)];
}
CParticleEmitter* ExistingEmitter(int32_t id, int32_t e) {
    CParticleEmitter* em = Emitter(id, e);
    return em != nullptr && em->exists ? em : nullptr;
}
}  // namespace

int32_t ParticleEmitter_Create(int32_t id) {
    CParticleSystem* s = System(id);
    if (s == nullptr) return -1;
    // Takes the first destroyed slot before adding one at the end.
    size_t e = 0;
    while (e < s->emitters.size() && s->emitters[e].exists) ++e;
    if (e == s->emitters.size()) s->emitters.emplace_back();
    // A used slot still holds the old region and stream, so it is reset before it is marked as
    // existing.
    s->emitters[e] = CParticleEmitter{};
    s->emitters[e].exists = true;
    return static_cast<int32_t>(e);
}
bool ParticleEmitter_Exists(int32_t id, int32_t e) { return ExistingEmitter(id, e) != nullptr; }
void ParticleEmitter_Clear(int32_t id, int32_t e) {
    if (CParticleEmitter* em = ExistingEmitter(id, e)) {
        *em = CParticleEmitter{};
        em->exists = true;
    }
}
void ParticleEmitter_Destroy(int32_t id, int32_t e) {
    // Only the flag goes, since erasing the entry would shift the ids of the emitters after it.
    if (CParticleEmitter* em = ExistingEmitter(id, e)) em->exists = false;
}
void ParticleEmitter_DestroyAll(int32_t id) {
    if (CParticleSystem* s = System(id)) std::vector<CParticleEmitter>().swap(s->emitters);
}
void ParticleEmitter_Region(int32_t id, int32_t e, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                            int32_t distribution) {
    if (CParticleEmitter* em = ExistingEmitter(id, e)) {
        em->xmin = xmin, em->xmax = xmax, em->ymin = ymin, em->ymax = ymax;
        em->shape = shape, em->distribution = distribution;
    }
}
// Emits once, straight away, and leaves the emitter's stream settings alone.
void ParticleEmitter_Burst(int32_t id, int32_t e, int32_t type, int32_t number) {
    if (const CParticleEmitter* em = ExistingEmitter(id, e)) {
        const CParticleEmitter region = *em;  // the particle array may move; the emitters do not
        Burst(*System(id), region, type, number);
    }
}
void ParticleEmitter_Stream(int32_t id, int32_t e, int32_t type, int32_t number) {
    if (System(id) == nullptr) {
        g_pDebugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    // This also writes to a destroyed emitter's slot. It has no effect there: updates skip the
    // slot, and creating an emitter in it resets the values.
    if (CParticleEmitter* em = Emitter(id, e)) em->type = type, em->number = number;
}

// ================================================================ module

void Particle_InitShapeTextures() {
    // Lets the function run again without losing hold of the textures made before.
    ReleaseShapeTextures();
    // A texture released by anyone else (a device shutdown) is not ours any
    // more.
    GR_D3D_AddTextureForget(ForgetShapeTexture);
    // Shapes count from 0 and the built-in textures from 1.
    for (int32_t s = 0; s < kParticleShapeCount; ++s) g_shapeTextures[s] = GR_D3D_CreateBuiltinTexture(s + 1);
}

DeviceTexture* Particle_ShapeTexture(int32_t shape) {
    return shape >= 0 && shape < kParticleShapeCount ? g_shapeTextures[shape] : nullptr;
}

void Particle_ClearAll() {
    // Both calls also reset the ids that the effects hold, so the next effect makes its types and
    // systems afresh.
    ParticleType_DeleteAll();
    ParticleSystem_DeleteAll();
}

void Particle_Shutdown() {
    Particle_ClearAll();
    ReleaseShapeTextures();
}
