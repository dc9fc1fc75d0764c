// The simple effects: twelve ready-made particle effects in three sizes
// (effect_create_below / effect_create_above), run on two private particle
// systems and 35 private particle types kept in the ordinary tables of
// Particle_Main.
//
// The systems and types are made lazily by the first effect and reused. The
// module is told when the particle tables drop them (Effect_ForgetSystem,
// Effect_ForgetAllSystems, Effect_ForgetTypes), so a slot freed under it and
// handed to a script is never taken for an effect system or type; the next
// effect makes them again.
//
// Speeds and lives are scaled by the speed factor F so that an effect takes
// about the same real time at any room speed. Thread: main thread.
#pragma once

#include <cstdint>

// ef_explosion 0 .. ef_snow 11.
enum : int32_t {
    EF_EXPLOSION = 0,
    EF_RING,
    EF_ELLIPSE,
    EF_FIREWORK,
    EF_SMOKE,
    EF_SMOKEUP,
    EF_STAR,
    EF_SPARK,
    EF_FLARE,
    EF_CLOUD,
    EF_RAIN,
    EF_SNOW,
    EF_KIND_COUNT
};
constexpr int32_t kEffectTypeCount = 35;
constexpr float kEffectBelowDepth = 100000.0f;
constexpr float kEffectAboveDepth = -100000.0f;

// Starts an effect of kind at (x, y) on the below (true) or above system.
// Size 0 is small, 2 large, any other medium. The systems and types are made
// first, whatever the kind; a kind outside 0-11 then does nothing. Rain and
// snow ignore x and y: they fall from above the current room.
void Effect_Create(bool below, int32_t kind, double x, double y, int32_t size, int32_t colour);
// Removes every particle of both effect systems (room start, effect_clear).
void Effect_Clear();
// Makes whichever of the two systems is missing (depths 100000 and -100000)
// and, once per type table, the 35 types.
void Effect_EnsureSystems();
void Effect_CreateTypes();
// 1 when the room speed or the measured frame rate is 30 or less; else
// 30 / room speed when room speed / fps < 1.2, otherwise 30 / fps.
// Effect_SpeedFactor() reads the current room's speed and the measured rate.
float Effect_SpeedFactor();
float Effect_SpeedFactor(int32_t roomSpeed, int32_t fps);
// The frames counted over the last whole second of the game loop, installed
// by start-up (the loop sits above this module). Null or none installed:
// 0, so the factor is 1.
using EffectFrameRateFn = int32_t (*)();
void Effect_SetFrameRate(EffectFrameRateFn fn);

// The effect systems' ids (-1 when there is none) and the type id of an
// effect's recipe slot 0-34 (-1 before the types are made).
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
int32_t Effect_Type(int32_t slot);

// Called by the particle tables: a system id destroyed, every system
// deleted, every type deleted.
void Effect_ForgetSystem(int32_t id);
void Effect_ForgetAllSystems();
void Effect_ForgetTypes();
