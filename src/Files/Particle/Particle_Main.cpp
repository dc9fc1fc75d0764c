#include "Files/Particle/Particle_Main.h"

void Particle_ClearAll() {}
void Particle_InitShapeTextures() {}
void Particle_Shutdown() {}
void ParticleSystem_UpdateAll() {}
void Effect_Clear() {}
void Function_Particle_Register() {}
