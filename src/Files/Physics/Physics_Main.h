// What the rest of the engine uses of the physics module: the worlds of rooms
// (PhysicsWorld_Class.h, which rooms create, copy and delete, and whose update
// the motion pass runs), the instances' way to their bodies through the
// asset hooks, and the module's services that start-up hands over.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Physics/PhysicsWorld_Class.h"

struct InstanceAssetHooks;

// Fills the physics members of the instances' asset hooks: templates, their
// shapes and settings, binding (which makes the body) and body destruction.
void Physics_FillInstanceHooks(InstanceAssetHooks* hooks);

// Shows an error without an event's context. Start-up installs the error
// dialog's; the default hands the text to the run-time error report.
using PhysicsShowErrorFn = void (*)(const char* text, bool fatal);
// Null restores the default.
void Physics_SetErrorShow(PhysicsShowErrorFn show);
void Physics_ShowError(const char* text, bool fatal);

// The primitives debug drawing draws with, in room pixels: the draw colour
// (a script colour 0x00BBGGRR), a line, a triangle and an ellipse in its
// bounding box. Start-up installs the primitive layer's; until then (and
// for any member left null) debug drawing draws nothing.
struct PhysicsDrawHooks {
    void (*setColour)(int32_t colour) = nullptr;
    void (*line)(float x1, float y1, float x2, float y2) = nullptr;
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) = nullptr;
    void (*ellipse)(float x1, float y1, float x2, float y2, bool outline) = nullptr;
};
void Physics_SetDrawHooks(const PhysicsDrawHooks& hooks);

// Gives a room's new world its gravity (metres per second squared).
void Physics_SetWorldGravity(CPhysicsWorld* world, float x, float y);

// The end of a pass: every fixture template and joint registry entry goes,
// their ids start again, and the assertion hook is silent again.
void Physics_Shutdown();
