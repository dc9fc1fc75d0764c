// The particle and effect built-ins (part_type_*, part_system_*,
// part_particles_*, part_emitter_*, effect_*): thin wrappers that convert
// their arguments and call one operation of Files/Particle.
//
// Every argument is read as a real (ZZGetReal). Ids, indices, counts,
// colours, shapes and distributions are rounded to the nearest integer,
// halves to even; a value beyond int32 saturates. Flags are true from 0.5 up;
// every other value becomes single precision. Built-ins with a result give
// a real; the others set none.
#pragma once

#include <cstdint>
#include <span>

#include "Files/Code/Code_Function.h"

struct ParticleFunctionRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
// The 61 records in their registration order (aliases share one function).
std::span<const ParticleFunctionRecord> Particle_Functions();
// Registers them, at the "Particle.." step of start-up.
void Function_Particle_Register();
// An argument as an id, index, count, colour, shape or distribution.
int32_t Particle_ArgInt(const RValue* args, int n);
