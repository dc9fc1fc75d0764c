/*
 * Turns script calls on particle types, systems, emitters and effects into calls of the particle
 * layer. A wrapper converts its arguments, mostly through I, B and F, calls one operation there
 * and, where there is something to return, stores it through SetReal. The wrappers keep no state
 * and do not look at the argument count, so the counts in kParticleFunctions must match what they
 * read. Function_Particle_Register passes that table on row by row, and Particle_Functions exposes
 * the same rows.
 */
#include "Files/Function/Function_Particle.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Particle/Particle_Main.h"

int32_t Particle_ArgInt(const RValue* args, int n) {
    // ZZGetReal gives 0 for NaN and infinities; the rest saturates, since a
    // plain conversion of a real beyond int32 is undefined.
    const double r = std::nearbyint(ZZGetReal(args, n));
    // Both limits are exact as doubles, so the cast at the end sees only values strictly between
    // them. A NaN would fail both tests and reach the cast, which is why the 0 from ZZGetReal
    // matters.
    if (r <= -2147483648.0) return INT32_MIN;
    if (r >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

namespace {

int32_t I(const RValue* args, int n) { return Particle_ArgInt(args, n); }
// Compares the raw real instead of rounding it, so the halfway case differs from an integer
// argument: 0.5 is true here, while Particle_ArgInt turns 0.5 into 0. Negative values are false,
// so -1 does not switch a flag on.
bool B(const RValue* args, int n) { return ZZGetReal(args, n) >= 0.5; }
// Single precision holds consecutive whole numbers only up to 16777216, so an argument of 16777217
// arrives as 16777216.
float F(const RValue* args, int n) { return ZZGetFloat(args, n); }

// The old content is released before kind and val are overwritten, since afterwards the value no
// longer tells what it held. Wrappers that do not call this leave the result as they received it.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// Gives the wrappers the signature that the function field of the table needs. The instance
// parameters and the count are unnamed because no wrapper uses them; result and a are maybe_unused
// because many wrappers touch just one of them, and F_EffectClear neither.
#define PARTICLE_BUILTIN(name) \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int32_t, [[maybe_unused]] RValue* a)

// ---------------------------------------------------------------- types
PARTICLE_BUILTIN(F_TypeCreate) { SetReal(result, ParticleType_Create()); }
PARTICLE_BUILTIN(F_TypeDestroy) { ParticleType_Destroy(I(a, 0)); }
PARTICLE_BUILTIN(F_TypeExists) { SetReal(result, ParticleType_Exists(I(a, 0)) ? 1 : 0); }
PARTICLE_BUILTIN(F_TypeClear) { ParticleType_Reset(I(a, 0)); }
PARTICLE_BUILTIN(F_TypeShape) { ParticleType_Shape(I(a, 0), I(a, 1)); }
PARTICLE_BUILTIN(F_TypeSprite) { ParticleType_Sprite(I(a, 0), I(a, 1), B(a, 2), B(a, 3), B(a, 4)); }
PARTICLE_BUILTIN(F_TypeSize) { ParticleType_Size(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)); }
PARTICLE_BUILTIN(F_TypeScale) { ParticleType_Scale(I(a, 0), F(a, 1), F(a, 2)); }
PARTICLE_BUILTIN(F_TypeLife) { ParticleType_Life(I(a, 0), I(a, 1), I(a, 2)); }
PARTICLE_BUILTIN(F_TypeStep) { ParticleType_Step(I(a, 0), I(a, 1), I(a, 2)); }
PARTICLE_BUILTIN(F_TypeDeath) { ParticleType_Death(I(a, 0), I(a, 1), I(a, 2)); }
PARTICLE_BUILTIN(F_TypeSpeed) { ParticleType_Speed(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)); }
PARTICLE_BUILTIN(F_TypeDirection) { ParticleType_Direction(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)); }
// Same layout as size, speed and direction, with a flag added: the id is rounded, arguments 1 to 4
// keep their fractions and argument 5 goes through B.
PARTICLE_BUILTIN(F_TypeOrientation) { ParticleType_Orientation(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), B(a, 5)); }
PARTICLE_BUILTIN(F_TypeGravity) { ParticleType_Gravity(I(a, 0), F(a, 1), F(a, 2)); }
PARTICLE_BUILTIN(F_TypeColourMix) { ParticleType_ColorMix(I(a, 0), I(a, 1), I(a, 2)); }
// The id and the six colour parts are rounded but not limited to a byte here: 300 is passed on as
// 300.
PARTICLE_BUILTIN(F_TypeColourRGB) {
    ParticleType_ColorRGB(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6));
}
PARTICLE_BUILTIN(F_TypeColourHSV) {
    ParticleType_ColorHSV(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6));
}
PARTICLE_BUILTIN(F_TypeColour1) { ParticleType_Color1(I(a, 0), I(a, 1)); }
PARTICLE_BUILTIN(F_TypeColour2) { ParticleType_Color2(I(a, 0), I(a, 1), I(a, 2)); }
PARTICLE_BUILTIN(F_TypeColour3) { ParticleType_Color3(I(a, 0), I(a, 1), I(a, 2), I(a, 3)); }
PARTICLE_BUILTIN(F_TypeAlpha1) { ParticleType_Alpha1(I(a, 0), F(a, 1)); }
PARTICLE_BUILTIN(F_TypeAlpha2) { ParticleType_Alpha2(I(a, 0), F(a, 1), F(a, 2)); }
PARTICLE_BUILTIN(F_TypeAlpha3) { ParticleType_Alpha3(I(a, 0), F(a, 1), F(a, 2), F(a, 3)); }
PARTICLE_BUILTIN(F_TypeBlend) { ParticleType_Blend(I(a, 0), B(a, 1)); }

// ---------------------------------------------------------------- systems
PARTICLE_BUILTIN(F_SystemCreate) { SetReal(result, ParticleSystem_Create()); }
PARTICLE_BUILTIN(F_SystemDestroy) { ParticleSystem_Destroy(I(a, 0)); }
PARTICLE_BUILTIN(F_SystemExists) { SetReal(result, ParticleSystem_Exists(I(a, 0)) ? 1 : 0); }
PARTICLE_BUILTIN(F_SystemClear) { ParticleSystem_Clear(I(a, 0)); }
PARTICLE_BUILTIN(F_SystemDrawOrder) { ParticleSystem_DrawOrder(I(a, 0), B(a, 1)); }
// The depth keeps its fraction, so 0.5 stays between 0 and 1 instead of being rounded to 0.
PARTICLE_BUILTIN(F_SystemDepth) { ParticleSystem_Depth(I(a, 0), F(a, 1)); }
PARTICLE_BUILTIN(F_SystemPosition) { ParticleSystem_Position(I(a, 0), F(a, 1), F(a, 2)); }
PARTICLE_BUILTIN(F_SystemAutomaticUpdate) { ParticleSystem_AutomaticUpdate(I(a, 0), B(a, 1)); }
PARTICLE_BUILTIN(F_SystemAutomaticDraw) { ParticleSystem_AutomaticDraw(I(a, 0), B(a, 1)); }
PARTICLE_BUILTIN(F_SystemUpdate) { ParticleSystem_Update(I(a, 0)); }
PARTICLE_BUILTIN(F_SystemDrawIt) { ParticleSystem_Draw(I(a, 0)); }
PARTICLE_BUILTIN(F_ParticlesCreate) { ParticleSystem_CreateParticles(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4)); }
// Takes the arguments of F_ParticlesCreate in the same order with the colour added last, hence 6
// in its records against 5.
PARTICLE_BUILTIN(F_ParticlesCreateColour) {
    ParticleSystem_CreateParticlesColour(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4), I(a, 5));
}
PARTICLE_BUILTIN(F_ParticlesClear) { ParticleSystem_ClearParticles(I(a, 0)); }
PARTICLE_BUILTIN(F_ParticlesCount) { SetReal(result, ParticleSystem_ParticleCount(I(a, 0))); }

// ---------------------------------------------------------------- emitters
PARTICLE_BUILTIN(F_EmitterCreate) { SetReal(result, ParticleEmitter_Create(I(a, 0))); }
PARTICLE_BUILTIN(F_EmitterDestroy) { ParticleEmitter_Destroy(I(a, 0), I(a, 1)); }
PARTICLE_BUILTIN(F_EmitterDestroyAll) { ParticleEmitter_DestroyAll(I(a, 0)); }
PARTICLE_BUILTIN(F_EmitterExists) { SetReal(result, ParticleEmitter_Exists(I(a, 0), I(a, 1)) ? 1 : 0); }
PARTICLE_BUILTIN(F_EmitterClear) { ParticleEmitter_Clear(I(a, 0), I(a, 1)); }
// Arguments 0 and 1 select the emitter, 2 to 5 keep their fractions, and 6 and 7 are rounded
// because they are choices rather than measures.
PARTICLE_BUILTIN(F_EmitterRegion) {
    ParticleEmitter_Region(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6), I(a, 7));
}
PARTICLE_BUILTIN(F_EmitterBurst) { ParticleEmitter_Burst(I(a, 0), I(a, 1), I(a, 2), I(a, 3)); }
PARTICLE_BUILTIN(F_EmitterStream) { ParticleEmitter_Stream(I(a, 0), I(a, 1), I(a, 2), I(a, 3)); }

// ---------------------------------------------------------------- effects
// Positions stay reals here: Effect_Create takes them as they came.
PARTICLE_BUILTIN(F_EffectCreateBelow) {
    Effect_Create(true, I(a, 0), ZZGetReal(a, 1), ZZGetReal(a, 2), I(a, 3), I(a, 4));
}
// Differs from F_EffectCreateBelow only in passing false instead of true, so a change to the
// argument handling belongs in both.
PARTICLE_BUILTIN(F_EffectCreateAbove) {
    Effect_Create(false, I(a, 0), ZZGetReal(a, 1), ZZGetReal(a, 2), I(a, 3), I(a, 4));
}
PARTICLE_BUILTIN(F_EffectClear) { Effect_Clear(); }

#undef PARTICLE_BUILTIN

// The seven colour setters come first under their "color" spellings, then
// again under "colour"; each alias follows the name it stands for.
constexpr ParticleFunctionRecord kParticleFunctions[] = {
    {"part_type_create", F_TypeCreate, 0},
    {"part_type_destroy", F_TypeDestroy, 1},
    {"part_type_exists", F_TypeExists, 1},
    {"part_type_clear", F_TypeClear, 1},
    {"part_type_shape", F_TypeShape, 2},
    {"part_type_sprite", F_TypeSprite, 5},
    {"part_type_size", F_TypeSize, 5},
    {"part_type_scale", F_TypeScale, 3},
    {"part_type_life", F_TypeLife, 3},
    {"part_type_step", F_TypeStep, 3},
    {"part_type_death", F_TypeDeath, 3},
    {"part_type_speed", F_TypeSpeed, 5},
    {"part_type_direction", F_TypeDirection, 5},
    {"part_type_orientation", F_TypeOrientation, 6},
    {"part_type_gravity", F_TypeGravity, 3},
    {"part_type_color_mix", F_TypeColourMix, 3},
    {"part_type_color_rgb", F_TypeColourRGB, 7},
    {"part_type_color_hsv", F_TypeColourHSV, 7},
    {"part_type_color1", F_TypeColour1, 2},
    {"part_type_color2", F_TypeColour2, 3},
    {"part_type_color3", F_TypeColour3, 4},
    {"part_type_color", F_TypeColour3, 4},
    {"part_type_colour_mix", F_TypeColourMix, 3},
    {"part_type_colour_rgb", F_TypeColourRGB, 7},
    {"part_type_colour_hsv", F_TypeColourHSV, 7},
    {"part_type_colour1", F_TypeColour1, 2},
    {"part_type_colour2", F_TypeColour2, 3},
    {"part_type_colour3", F_TypeColour3, 4},
    {"part_type_colour", F_TypeColour3, 4},
    {"part_type_alpha1", F_TypeAlpha1, 2},
    {"part_type_alpha2", F_TypeAlpha2, 3},
    {"part_type_alpha3", F_TypeAlpha3, 4},
    {"part_type_alpha", F_TypeAlpha3, 4},
    {"part_type_blend", F_TypeBlend, 2},
    {"part_system_create", F_SystemCreate, 0},
    {"part_system_destroy", F_SystemDestroy, 1},
    {"part_system_exists", F_SystemExists, 1},
    {"part_system_clear", F_SystemClear, 1},
    {"part_system_draw_order", F_SystemDrawOrder, 2},
    {"part_system_depth", F_SystemDepth, 2},
    {"part_system_position", F_SystemPosition, 3},
    {"part_system_automatic_update", F_SystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_SystemAutomaticDraw, 2},
    {"part_system_update", F_SystemUpdate, 1},
    {"part_system_drawit", F_SystemDrawIt, 1},
    {"part_particles_create", F_ParticlesCreate, 5},
    {"part_particles_create_color", F_ParticlesCreateColour, 6},
    {"part_particles_create_colour", F_ParticlesCreateColour, 6},
    {"part_particles_clear", F_ParticlesClear, 1},
    {"part_particles_count", F_ParticlesCount, 1},
    {"part_emitter_create", F_EmitterCreate, 1},
    {"part_emitter_destroy", F_EmitterDestroy, 2},
    {"part_emitter_destroy_all", F_EmitterDestroyAll, 1},
    {"part_emitter_exists", F_EmitterExists, 2},
    {"part_emitter_clear", F_EmitterClear, 2},
    {"part_emitter_region", F_EmitterRegion, 8},
    {"part_emitter_burst", F_EmitterBurst, 4},
    {"part_emitter_stream", F_EmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};
// Catches a lost or extra row at compile time, but not swapped rows or a wrong count. An alias
// must carry the count of its partner: part_type_color and part_type_color3 both run F_TypeColour3
// with 4.
static_assert(std::size(kParticleFunctions) == 61);

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<const ParticleFunctionRecord> Particle_Functions() { return kParticleFunctions; }

// Walks the table from top to bottom, so moving a row changes the registration order. An alias is
// registered as a name of its own with the same function pointer.
void Function_Particle_Register() {
    for (const ParticleFunctionRecord& r : kParticleFunctions)
        Code_Function_Register(r.name, r.function, r.argCount, 0);
}
