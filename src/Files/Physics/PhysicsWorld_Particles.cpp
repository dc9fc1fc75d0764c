// The world's particle operations as an empty particle system: the library
// build the engine uses has no particle system, so no particle or group is
// ever made; queries of one answer 0 and there is nothing to delete, flag,
// write or draw. The system settings keep what scripts set, so that reading
// one back gives it.
#include "Files/Physics/PhysicsWorld_Class.h"

int32_t CPhysicsWorld::CreateParticle(uint32_t, float, float, float, float, int32_t, float, int32_t) { return -1; }
void CPhysicsWorld::DeleteParticle(int32_t) {}
int32_t CPhysicsWorld::DeleteParticlesInCircle(float, float, float) { return 0; }
int32_t CPhysicsWorld::DeleteParticlesInBox(float, float, float, float) { return 0; }
int32_t CPhysicsWorld::DeleteParticlesInPolygon(const b2Vec2*, int32_t) { return 0; }
void CPhysicsWorld::SetParticleFlags(int32_t, uint32_t) {}
void CPhysicsWorld::SetCategoryFlags(int32_t, uint32_t) {}
void CPhysicsWorld::BeginParticleGroup(uint32_t, uint32_t, float, float, float, float, float, float, int32_t, float,
                                       float, int32_t) {}
void CPhysicsWorld::SetParticleGroupCircle(float) {}
void CPhysicsWorld::SetParticleGroupBox(float, float) {}
void CPhysicsWorld::SetParticleGroupPolygon() {}
void CPhysicsWorld::AddParticleGroupPoint(float, float) {}
int32_t CPhysicsWorld::EndParticleGroup() { return -1; }
void CPhysicsWorld::JoinParticleGroups(int32_t, int32_t) {}
void CPhysicsWorld::DeleteParticleGroup(int32_t) {}
void CPhysicsWorld::SetParticleGroupFlags(int32_t, uint32_t) {}
uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t) const { return 0; }
float CPhysicsWorld::ParticleGroupValue(int32_t, GroupQuery) const { return 0.0f; }
bool CPhysicsWorld::ParticleGroupRange(int32_t, int32_t*, int32_t*) const { return false; }
void CPhysicsWorld::WriteParticleData(IBuffer*, uint32_t, int32_t, int32_t) {}
int32_t CPhysicsWorld::ParticleCount() const { return 0; }
void CPhysicsWorld::DrawParticles(uint32_t, int32_t, int32_t, int32_t) {}
void CPhysicsWorld::DrawParticlesExt(uint32_t, int32_t, int32_t, int32_t, float, float, float, int32_t, float) {}
