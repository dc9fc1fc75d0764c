// The action library: the action_* built-ins that stand for the ready-made
// drag-and-drop steps (move, create, change sprite, play a sound, go to a
// room, set the score, draw a text, make particles ...). Each reads its
// arguments, applies the relative flag (argument_relative) and hands over to
// the instance, room, event, drawing, sound and particle modules.
//
// With the relative flag on, the actions that take a position add the
// calling instance's x and y to it, and those that set a value add it to
// the current value. Reports are non-fatal unless an action says otherwise;
// the action then does nothing more.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// Empties the particle state, then registers the 136 built-ins in their
// fixed order (their positions are callable ids); runs once during the
// header pass at its "Action.." step.
void InitActionFunctions();
constexpr int32_t FUNCTION_ACTION_COUNT = 136;

// The library's own particle system and its 16 type and 16 emitter slots,
// each an id or -1 when empty. A type slot is filled by the first particle
// type action that names it, an emitter slot by the emitter-create action.
constexpr int32_t ACTION_PARTICLE_SLOTS = 16;
struct ActionParticles {
    int32_t system = -1;
    int32_t types[ACTION_PARTICLE_SLOTS];
    int32_t emitters[ACTION_PARTICLE_SLOTS];
};
const ActionParticles& Action_Particles();

// The shared body of the actions that do nothing.
void Action_DoNothing(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// pattern: nine '0'/'1' characters, one per direction of a 3 x 3 grid read
// row by row from the bottom left (the middle one stops); one of the '1's
// is drawn at random. Any other length is reported.
void Action_Move(CInstance* self, const char* pattern, float speed);
// A new instance of object at (x, y) (the relative flag applied), with the
// motion form's speed and direction set before its create event. The plain
// form reports an object that does not exist.
CInstance* Action_CreateObject(CInstance* self, int32_t object, float x, float y);
CInstance* Action_CreateObjectMotion(CInstance* self, int32_t object, float x, float y, float speed, float direction);
void Action_PlaySound(int32_t sound, bool loop);
// code 0 equal, 1 a < b, 2 a > b, 3 a <= b, 4 a >= b; values of different
// kinds are reported and compare false.
bool Action_CompareValues(const RValue& a, const RValue& b, int32_t code);
