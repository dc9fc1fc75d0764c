// The instance, motion and collision built-ins: moving and motion, motion
// planning, collision searches, creating, copying, changing and destroying
// instances, activation, room changes, game end, restart, saving and loading,
// and the plane-geometry tests; plus the direct entries compiled code calls
// without the registry. The members convert their arguments and hand over to
// the commands of Run_Command, to CInstance or to the planning and saved-game
// modules.
//
// Seams: the motion-planning members (mp_*) and game_save, game_load,
// game_save_buffer and game_load_buffer are registered here in their places
// (callable ids follow the registration order) with stand-ins; the modules
// that own them install the real natives with Code_Function_Replace. A
// stand-in reports on the debug console that the member is not available and
// leaves 0 as its result; the mp_*_path stand-ins check the path first.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

class CInstance;

// Adds the family's 91 built-ins to the registry, in their order. Runs once
// during the header pass at start-up.
void Function_Instance_Register();
constexpr int32_t FUNCTION_INSTANCE_COUNT = 91;

// ---------------------------------------------- direct entries (compiled code)

// The new instance's id, or -1 when none was created.
int32_t ZZInstanceCreate(float x, float y, int32_t object);
void ZZInstanceDestroy(CInstance* instance);
// As instance_number and instance_exists.
int32_t ZZInstanceNumber(CInstance* self, CInstance* other, int32_t selector);
bool ZZInstanceExists(CInstance* self, CInstance* other, int32_t selector);
void ZZRoomGotoNext();
// Also called by the error paths of the call bridge, the interpreter, the
// loader and the window procedure.
void ZZGameEnd();

// v rounded down, in single precision (the room renderer's).
float FloatFloor(float v);

// The plane-geometry tests as plain functions (0 outside, 1 inside, 2 partly;
// see the built-ins of the same names).
int32_t Geometry_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2);
int32_t Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
int32_t Geometry_PointInCircle(float px, float py, float cx, float cy, float r);
int32_t Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                      float dy2);
int32_t Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                                     float x3, float y3);
int32_t Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r);
