/*
 * Plays ready-made effects by restyling a fixed set of particle types and then making particles of
 * them. Effect_Create sees to it that the systems and types exist, turns the size into an index,
 * works out the speed factor and calls the recipe of the kind through a table. A recipe sets its
 * types up again on each call, so a later call with another factor also changes how living
 * particles of those types go on. The system and type ids sit in file-level variables, which the
 * particle tables reset through the Forget functions.
 */
#include "Files/Particle/Effect_Main.h"

#include <cmath>
#include <cstdint>

#include "Files/Base/Common.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace {

// pt_shape_* of the recipes.
enum : int32_t { kLine = 3, kStar = 4, kRing = 6, kFlare = 8, kSpark = 9, kExplosion = 10, kSnow = 13 };

// Lets the pointer below be called without a null test.
int32_t NoRate() { return 0; }
EffectFrameRateFn g_frameRate = NoRate;

// -1 is no valid id, so ParticleSystem_Exists refuses it and Effect_EnsureSystems makes a new
// system.
int32_t g_below = -1, g_above = -1;
// The ids in g_types count only while this is true. Forgetting the types clears this flag and
// leaves the old numbers in the array.
bool g_typesMade = false;
int32_t g_types[kEffectTypeCount];

// First type slot of each kind: explosion has an outer and an inner type per
// size, rain and snow one type for every size, the others one per size.
constexpr int32_t kExplosionSlot = 0;
// Slots 0-5 belong to the explosion, and each kind from the ring on takes three: the cloud (9)
// starts at 6 + 8 * 3 = 30 and rain (10) at 33. Snow does not follow the formula, it takes the one
// slot after rain.
constexpr int32_t KindSlot(int32_t kind) { return 6 + (kind - EF_RING) * 3; }
constexpr int32_t kRainSlot = KindSlot(EF_RAIN);
constexpr int32_t kSnowSlot = kRainSlot + 1;
static_assert(kSnowSlot + 1 == kEffectTypeCount);

// The nearest integer to a life in steps, halves to even.
int32_t Steps(float life) {
    const float r = std::nearbyint(life);
    // The negated test also catches NaN. Casting NaN or a value out of range to an integer would
    // be undefined.
    if (!(r > -2147483648.0f)) return INT32_MIN;
    return r >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(r);
}

// The recipes divide their lives by the speed factor and multiply their speeds by it: a life of 10
// at factor 0.5 becomes 20 steps.
void Life(int32_t t, float min, float max) { ParticleType_Life(t, Steps(min), Steps(max)); }
void FullTurn(int32_t t) { ParticleType_Orientation(t, 0, 360, 0, 0, false); }

// One effect call: the system, position, kind, size index (0-2), colour and
// speed factor.
struct EffectCall {
    int32_t system;
    float x, y;
    int32_t kind, size, colour;
    float f;
};

void MakeAt(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t n) {
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, n);
}

// Two types play together: 20 outer particles fly apart in the caller's colour, while a single
// inner one grows on the spot in colour 0.
void Explosion(const EffectCall& call) {
    const auto [system, x, y, kind, size, colour, f] = call;
    static constexpr struct {
        float outerSize, outerGrow, speed, speedIncr, lifeMin, lifeMax;
        float innerSize, innerGrow, innerLife;
    } kSizes[3] = {{0.1f, 0.05f, 2, -0.1f, 10, 15, 0.1f, 0.1f, 15},
                   {0.3f, 0.1f, 4, -0.18f, 12, 17, 0.3f, 0.2f, 17},
                   {0.4f, 0.2f, 7, -0.2f, 15, 20, 0.4f, 0.4f, 20}};
    const auto& k = kSizes[size];
    // Two slots per size: size 2 uses slots 4 and 5.
    const int32_t outer = g_types[kExplosionSlot + size * 2], inner = g_types[kExplosionSlot + size * 2 + 1];
    ParticleType_Shape(outer, kExplosion);
    FullTurn(outer);
    ParticleType_Direction(outer, 0, 360, 0, 0);
    // At factor 1 the small size starts at speed 2 and loses 0.1 a step, so after its longest life
    // of 15 steps it still moves at 0.5.
    ParticleType_Speed(outer, k.speed * f, k.speed * f, k.speedIncr * f, 0);
    ParticleType_Alpha2(outer, 0.6f, 0);
    ParticleType_Size(outer, k.outerSize, k.outerSize, k.outerGrow * f, 0);
    Life(outer, k.lifeMin / f, k.lifeMax / f);
    ParticleType_Shape(inner, kExplosion);
    FullTurn(inner);
    ParticleType_Alpha2(inner, 0.8f, 0);
    ParticleType_Size(inner, k.innerSize, k.innerSize, k.innerGrow * f, 0);
    Life(inner, k.innerLife / f, k.innerLife / f);
    MakeAt(system, x, y, outer, colour, 20);
    MakeAt(system, x, y, inner, 0, 1);
}

// Ring and ellipse: a growing ring fading out; the ellipse is flattened.
void Ring(const EffectCall& call) {
    const auto [system, x, y, kind, size, colour, f] = call;
    // The first row is the ring's and the second the ellipse's; the comparison used as an index
    // below picks between them.
    static constexpr float kGrow[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
    static constexpr float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t t = g_types[KindSlot(kind) + size];
    ParticleType_Shape(t, kRing);
    ParticleType_Alpha2(t, 1, 0);
    if (kind == EF_ELLIPSE) ParticleType_Scale(t, 1, 0.5f);
    // Starts from size 0, so all of the visible size comes from growth: a large ring at factor 1
    // reaches about 0.4 * 20 = 8.
    ParticleType_Size(t, 0, 0, kGrow[kind == EF_ELLIPSE][size] * f, 0);
    Life(t, kLife[size][0] / f, kLife[size][1] / f);
    MakeAt(system, x, y, t, colour, 1);
}

// Flares leave in every direction at mixed speeds, and gravity towards 270 degrees bends their
// paths down the screen.
void Firework(const EffectCall& call) {
    const auto [system, x, y, kind, size, colour, f] = call;
    static constexpr struct {
        float speedMax, lifeMin, lifeMax, gravity;
        int32_t count;
    } kSizes[3] = {{3, 15, 25, 0.1f, 75}, {6, 20, 30, 0.15f, 150}, {8, 30, 40, 0.17f, 250}};
    const auto& k = kSizes[size];
    // Every size shares the middle type, so a new firework restyles the
    // live particles of earlier ones.
    const int32_t t = g_types[KindSlot(EF_FIREWORK) + 1];
    ParticleType_Shape(t, kFlare);
    ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Speed(t, 0.5f * f, k.speedMax * f, 0, 0);
    ParticleType_Alpha2(t, 1, 0.4f);
    ParticleType_Gravity(t, k.gravity * f, 270);
    Life(t, k.lifeMin / f, k.lifeMax / f);
    MakeAt(system, x, y, t, colour, k.count);
}

// Smoke, and smoke rising with its upward speed, scattered over a square of
// half-side R around (x, y).
void Smoke(const EffectCall& call) {
    const auto [system, x, y, kind, size, colour, f] = call;
    static constexpr struct {
        float sizeMin, sizeMax, life, riseMin, riseMax;
        int32_t count, spread;
    } kSizes[3] = {{0.2f, 0.4f, 25, 3, 4, 6, 5}, {0.4f, 0.7f, 30, 5, 6, 11, 15}, {0.4f, 1, 50, 6, 7, 16, 30}};
    const auto& k = kSizes[size];
    const int32_t t = g_types[KindSlot(kind) + size];
    ParticleType_Shape(t, kExplosion);
    ParticleType_Alpha2(t, 0.4f, 0);
    // The puffs shrink: at factor 1 one that starts at 0.2 is down to 0 after 20 of its 25 steps,
    // and the update holds it there.
    ParticleType_Size(t, k.sizeMin, k.sizeMax, -0.01f * f, 0);
    Life(t, k.life / f, k.life / f);
    // Plain smoke sets no speed, so its type keeps the default of 0 and the puffs stay where they
    // are made.
    if (kind == EF_SMOKEUP) {
        ParticleType_Direction(t, 90, 90, 0, 0);
        ParticleType_Speed(t, k.riseMin * f, k.riseMax * f, 0, 0);
    }
    const int32_t r = k.spread;
    for (int32_t i = 0; i < k.count; ++i) {
        // The y offset is drawn before the x offset. Swapping the two would give other positions
        // for the same random sequence.
        const uint32_t a = Random_Int(2 * r);
        const uint32_t b = Random_Int(2 * r);
        MakeAt(system, x - static_cast<float>(r) + static_cast<float>(b),
               y - static_cast<float>(r) + static_cast<float>(a), t, colour, 1);
    }
}

// Star, spark and flare: one turned shape shrinking away. The small star's
// range 0.4 to 0.3 gives its minimum, 0.4.
void Shrinking(const EffectCall& call) {
    const auto [system, x, y, kind, size, colour, f] = call;
    static constexpr float kSize[2][3][2] = {{{0.4f, 0.3f}, {0.75f, 0.75f}, {1.2f, 1.2f}},
                                             {{0.4f, 0.4f}, {0.75f, 0.75f}, {1.2f, 1.2f}}};
    static constexpr float kGrow[3] = {-0.02f, -0.03f, -0.04f};
    static constexpr float kLife[3] = {20, 25, 30};
    const int32_t t = g_types[KindSlot(kind) + size];
    ParticleType_Shape(t, kind == EF_STAR ? kStar : kind == EF_SPARK ? kSpark : kFlare);
    FullTurn(t);
    const float* range = kSize[kind != EF_STAR][size];
    // Each size is used up just as the life ends: 20 * 0.02 = 0.4, 25 * 0.03 = 0.75 and 30 * 0.04
    // = 1.2. The factor cancels out, so a change to one of the three tables needs matching changes
    // in the others.
    ParticleType_Size(t, range[0], range[1], kGrow[size] * f, 0);
    Life(t, kLife[size] / f, kLife[size] / f);
    MakeAt(system, x, y, t, colour, 1);
}

// One wide, flat puff that neither moves nor grows. It fades in to alpha 0.3 at half its life and
// out again.
void Cloud(const EffectCall& call) {
    const auto [system, x, y, kind, size, colour, f] = call;
    static constexpr float kSize[3] = {2, 4, 8};
    const int32_t t = g_types[KindSlot(EF_CLOUD) + size];
    ParticleType_Shape(t, kExplosion);
    ParticleType_Scale(t, 1, 0.5f);
    ParticleType_Alpha3(t, 0, 0.3f, 0);
    Life(t, 100 / f, 100 / f);
    ParticleType_Size(t, kSize[size], kSize[size], 0, 0);
    MakeAt(system, x, y, t, colour, 1);
}

// Rain and snow: particles made in a band above the current room, across
// 1.2 room widths (snow shifted left, since it drifts right and left).
void Weather(const EffectCall& call) {
    const auto [system, x, y, kind, size, colour, f] = call;
    const CRoom* room = Room_Current();
    // Without a room both measures are 0, which also makes the life 0, so the particles die at
    // their first update.
    const double width = room != nullptr ? room->m_width : 0;
    const float height = room != nullptr ? static_cast<float>(room->m_height) : 0.0f;
    int32_t t;
    int32_t count;
    double shift;
    if (kind == EF_RAIN) {
        static constexpr int32_t kCount[3] = {2, 5, 9};
        t = g_types[kRainSlot];
        ParticleType_Shape(t, kLine);
        ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
        // Relative to the direction, so that the line shape points the way it falls.
        ParticleType_Orientation(t, 0, 0, 0, 0, true);
        ParticleType_Speed(t, 7 * f, 7 * f, 0, 0);
        ParticleType_Direction(t, 260, 260, 0, 0);
        ParticleType_Alpha1(t, 0.4f);
        // The life follows the room height so that drops get through the room: at height 600 and
        // factor 1 it is 120 steps at speed 7, a path of 840.
        Life(t, height * 0.2f / f, height * 0.2f / f);
        count = kCount[size];
        shift = 0;
    } else {
        static constexpr int32_t kCount[3] = {1, 3, 7};
        t = g_types[kSnowSlot];
        ParticleType_Shape(t, kSnow);
        ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
        ParticleType_Alpha1(t, 0.6f);
        FullTurn(t);
        ParticleType_Speed(t, 2.5f * f, 3 * f, 0, 0);
        ParticleType_Direction(t, 240, 300, 0, 20);
        Life(t, height * 0.5f / f, height * 0.5f / f);
        count = kCount[size];
        shift = -60;
    }
    for (int32_t i = 0; i < count; ++i) {
        const double a = Random_Real(20);
        const double b = Random_Real(1);
        // In a room 1000 wide, b = 0.5 puts rain at x 600 and snow at 540. An a of 10 gives y =
        // -20, above the top edge.
        MakeAt(system, static_cast<float>(b * 1.2 * width + shift), static_cast<float>(a - 30), t, colour, 1);
    }
}

}  // namespace

float Effect_SpeedFactor(int32_t roomSpeed, int32_t fps) {
    // Also keeps an fps of 0 away from the divisions below.
    if (roomSpeed <= 30 || fps <= 30) return 1.0f;
    // Room speed 60 at 58 fps is a ratio of about 1.03 and gives 30 / 60 = 0.5. At 40 fps the
    // ratio is 1.5, the game lags, and the factor is 30 / 40 = 0.75.
    if (static_cast<double>(roomSpeed) / fps < 1.2) return 30.0f / static_cast<float>(roomSpeed);
    return 30.0f / static_cast<float>(fps);
}

float Effect_SpeedFactor() {
    const CRoom* room = Room_Current();
    return Effect_SpeedFactor(room != nullptr ? room->m_speed : 0, g_frameRate());
}

void Effect_SetFrameRate(EffectFrameRateFn fn) { g_frameRate = fn != nullptr ? fn : NoRate; }

// Makes a full new set on every call; the test that prevents a second set is in
// Effect_EnsureSystems.
void Effect_CreateTypes() {
    g_typesMade = true;
    for (int32_t& t : g_types) t = ParticleType_Create();
}

void Effect_EnsureSystems() {
    // The two systems are tested apart, since either can be destroyed without the other.
    if (!ParticleSystem_Exists(g_below)) {
        g_below = ParticleSystem_Create();
        ParticleSystem_Depth(g_below, kEffectBelowDepth);
    }
    if (!ParticleSystem_Exists(g_above)) {
        g_above = ParticleSystem_Create();
        ParticleSystem_Depth(g_above, kEffectAboveDepth);
    }
    if (!g_typesMade) Effect_CreateTypes();
}

void Effect_Create(bool below, int32_t kind, double x, double y, int32_t size, int32_t colour) {
    Effect_EnsureSystems();
    const int32_t system = below ? g_below : g_above;
    // Any other size, negative ones included, becomes 1, so the recipes can index their tables of
    // three without a check.
    const int32_t s = size == 0 ? 0 : size == 2 ? 2 : 1;
    if (kind < 0 || kind >= EF_KIND_COUNT) return;
    // The entries must stay in the order of the EF_ kinds. Recipes listed more than once tell
    // their kinds apart by the kind field of the call.
    static constexpr void (*kRecipes[EF_KIND_COUNT])(const EffectCall&) = {
        Explosion, Ring, Ring, Firework, Smoke, Smoke, Shrinking, Shrinking, Shrinking, Cloud, Weather, Weather};
    kRecipes[kind]({system, static_cast<float>(x), static_cast<float>(y), kind, s, colour, Effect_SpeedFactor()});
}

void Effect_Clear() {
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

int32_t Effect_BelowSystem() { return g_below; }
int32_t Effect_AboveSystem() { return g_above; }
int32_t Effect_Type(int32_t slot) { return g_typesMade && slot >= 0 && slot < kEffectTypeCount ? g_types[slot] : -1; }

// Drops the id only; the system itself is freed by the particle table.
void Effect_ForgetSystem(int32_t id) {
    if (id == g_below) g_below = -1;
    if (id == g_above) g_above = -1;
}
void Effect_ForgetAllSystems() { g_below = g_above = -1; }
void Effect_ForgetTypes() { g_typesMade = false; }
