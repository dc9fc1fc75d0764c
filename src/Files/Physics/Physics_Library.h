// The engine's way into Box2D where scripts or block data reach it. The
// library as built for the system keeps its assertions, so a broken
// precondition would end the process: each check here tests what the
// library asserts before the call is made, reports a failure through the
// assertion hook and tells the caller to skip the call. The checks repeat
// the library's own arithmetic (the same single-precision operations in the
// same order), so a check passes exactly when the library would not assert.
//
// Also the step seam through which the worlds step (tests record the
// sub-steps there). Thread: main thread only.
#pragma once

#include <box2d/box2d.h>

// ------------------------------------------------------------ assertion hook

// Receives every check: whether it held, and the library's condition as a
// wide text. The default hook does nothing.
using PhysicsAssertHook = void (*)(bool condition, const wchar_t* text);
// Null puts the silent default back.
void Physics_SetAssertHook(PhysicsAssertHook hook);
// The reporting hook of debug mode: a failed condition is reported as a
// non-fatal error "%ls %s" (the text, then the hook's suffix text, which this
// clears).
void Physics_InstallAssertHandler();
// Hands (condition, text) to the hook; returns condition.
bool Physics_Assert(bool condition, const wchar_t* text);

// -------------------------------------------------------------------- checks
// Each returns false, after reporting the first failed condition, when the
// call it guards would assert.

// b2World::CreateBody: finite position, angle and velocities, dampings of 0
// or more.
bool PhysicsCheck_BodyDef(const b2BodyDef& def);
// b2PolygonShape::Set over points (metres): 3 to 8 finite points of which 3
// stay apart after welding, a hull of 3 or more points with edges longer
// than FLT_EPSILON and an area above FLT_EPSILON.
bool PhysicsCheck_Polygon(const b2Vec2* points, int32 count);
// b2ChainShape::CreateChain (2 or more points) or CreateLoop (3 or more),
// finite, with no two consecutive points (the last and the first of a loop
// included) within b2_linearSlop.
bool PhysicsCheck_Chain(const b2Vec2* points, int32 count, bool loop);
// b2Fixture::SetDensity: finite and 0 or more.
bool PhysicsCheck_Density(float density);
// Dampings given to a body: finite and 0 or more.
bool PhysicsCheck_Damping(float damping, const wchar_t* text);
// Positions, angles, velocities and gravity given to a body or world.
bool PhysicsCheck_Finite(float value, const wchar_t* text);
bool PhysicsCheck_Finite(const b2Vec2& value, const wchar_t* text);
// b2Body::SetMassData on body: finite values, and on a dynamic body that
// may rotate an inertia that stays positive about the centre of mass.
bool PhysicsCheck_MassData(const b2Body& body, const b2MassData& data);

// What is about to change on a body before b2Body::ResetMassData runs: a
// fixture created (it goes first in the body's list), one destroyed, one
// given a new density, and the body's fixed-rotation flag after the call.
struct PhysicsMassChange {
    const b2Shape* added = nullptr;
    float addedDensity = 0.0f;
    const b2Fixture* removed = nullptr;
    const b2Fixture* changed = nullptr;
    float changedDensity = 0.0f;
    bool fixedRotation = false;
};
// b2Body::ResetMassData of a body of this type (body null: a new body with no
// fixtures yet) after the change: every polygon with a density has an area
// above FLT_EPSILON, and the inertia of a dynamic body that may rotate stays
// positive once moved to the centre of mass. Only dynamic bodies compute
// mass, so any other type passes.
bool PhysicsCheck_MassReset(const b2Body* body, b2BodyType type, const PhysicsMassChange& change);

// ---------------------------------------------------------------- step seam

using PhysicsStepFn = void (*)(b2World* world, float timeStep, int32 velocityIterations, int32 positionIterations);
// Null: b2World::Step.
void Physics_SetStepFunction(PhysicsStepFn step);
// One sub-step of a world, through the seam.
void Physics_Step(b2World* world, float timeStep, int32 velocityIterations, int32 positionIterations);
