// The physics built-ins (physics_*): the world of the current room, fixture
// templates, the calling instance's body, joints and physics particles. Each
// checks what it needs (a room, its world, a fixture, a body, a joint),
// converts pixels to metres with the current room's world scale and degrees
// to radians, and hands over to the physics module. Failures are non-fatal
// reports; the built-in then returns with its result as it stands.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// Adds the family's built-ins to the registry in their order (world,
// fixtures, bodies, joints, particles); runs once during the header pass at
// its "Physics.." step.
void Function_Physics_Register();
constexpr int32_t FUNCTION_PHYSICS_COUNT = 98;
