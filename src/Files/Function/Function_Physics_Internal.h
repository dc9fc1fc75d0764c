// Shared by the physics built-ins' sources: argument conversions, the
// checks every row makes and their messages, and each source's rows of the
// registration table.
//
// Thread: main thread only.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Physics/PhysicsWorld_Class.h"

namespace physfn {

inline constexpr const char* kNoRoom = "No room is available to create a physics world for";
inline constexpr const char* kNoWorld = "The current room does not have a physics world representation";
inline constexpr const char* kNoFixture = "The physics fixture does not exist";
inline constexpr const char* kNoBody = "The instance does not have an associated physics representation";
inline constexpr const char* kNoJoint = "A joint does not exist";
inline constexpr const char* kBindNoWorld = "Cannot bind a fixture if no physics world exists for the current room";
inline constexpr const char* kBadTarget = "  is not valid.";

inline void Report(const char* text) { Error_ReportNonFatal(text); }

inline void SetReal(RValue& result, double value) {
    result.kind = KIND_REAL;
    result.val = value;
}

// A real made an int32: outside the range it saturates and NaN gives 0
// (a plain conversion would be undefined there).
inline int32_t Saturate(double d) {
    if (std::isnan(d)) return 0;
    if (d <= -2147483648.0) return INT32_MIN;
    if (d >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(d);
}
// Ids, indices and integer settings: rounded to the nearest integer.
inline int32_t Rounded(const RValue* args, int n) { return Saturate(std::nearbyint(ZZGetReal(args, n))); }
// Flags, type masks and group-query indices: truncated toward zero.
inline int32_t Truncated(const RValue* args, int n) { return Saturate(std::trunc(ZZGetReal(args, n))); }
inline float Float(const RValue* args, int n) { return ZZGetFloat(args, n); }
// A flag given as a real.
inline bool RealFlag(const RValue* args, int n) { return ZZGetReal(args, n) > 0.5; }
// A flag given as a rounded integer.
inline bool RoundedFlag(const RValue* args, int n) { return Rounded(args, n) > 0; }

// The current room's world; null when there is no room or it has none.
CPhysicsWorld* CurrentWorld();
// Whether there is a current room at all.
bool HaveRoom();
// The instance's body, or null.
inline CPhysicsObject* BodyOf(CInstance* instance) {
    if (instance == nullptr || instance->physicsBody == nullptr || instance->physicsBody->body == nullptr)
        return nullptr;
    return instance->physicsBody;
}

// One row of the registration table.
struct Record {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// Each source's rows, in registration order.
std::span<const Record> WorldRecords();     // world, fixtures and bodies
std::span<const Record> JointRecords();     // Function_Physics_Joint.cpp
std::span<const Record> ParticleRecords();  // Function_Physics_Particle.cpp

}  // namespace physfn
