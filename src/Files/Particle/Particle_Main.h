// Particle systems and simple effects as the start-up, the frame loop and the
// shutdown call them. The particle subsystem fills these in; until then they
// hold no state. Thread: main thread.
#pragma once

void Particle_ClearAll();
void Particle_InitShapeTextures();
void Particle_Shutdown();
void ParticleSystem_UpdateAll();
void Effect_Clear();
void Function_Particle_Register();
