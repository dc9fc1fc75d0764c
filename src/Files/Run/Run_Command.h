// The engine commands that act on instances and on the pending room request:
// creating, destroying and changing instances with their events, moving them
// (snap, wrap, towards a point, to contact, outside, bounce), searching the
// current room by shape, position, distance or collision, counting, room
// changes, game end and restart, saving the screen and extracting a ZIP
// archive. Built-ins, built-in variables and the action library call these so
// one operation behaves the same whichever way a game reaches it; the frame
// loop acts on room requests after the running pass.
//
// Coordinates, distances, speeds and angles are single-precision pixels and
// degrees (counter-clockwise, y down). Instance selectors: TARGET_ALL every
// instance of the room, INSTANCE_ID_BASE and above an instance id, any other
// value an object index (the object and its descendants); self and other are
// resolved by the callers. A search that finds nothing gives null. Marked
// (destroyed) and deactivated candidates are skipped unless a command says
// otherwise.
//
// Thread: main thread only, inside an event of the frame loop (or a test).
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Copies text into the one shared message buffer and appends n in decimal;
// the result is overwritten by the next call.
const char* Command_MessageNumber(const char* text, int32_t n);

// ------------------------------------------------ creating and destroying

// A new instance of object at (x, y) whose create event has run before the
// return (it takes no part in the pass that is running); null, with a
// non-fatal report, when the object does not exist.
CInstance* Command_CreateInstance(int32_t object, float x, float y);
// Runs the destroy event once (a second call does nothing) and marks the
// instance; it leaves the room between passes.
void Command_DestroyInstance(CInstance* instance);
// Changes the instance into object (nothing for its own object), with the
// destroy event of the old and the create event of the new object when
// performEvents; the lists follow after the pass.
void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t sprite);
// Every instance of the room whose precise shape holds the point.
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);

// ----------------------------------------------------------------- moving

void Command_Snap(CInstance* instance, float hgrid, float vgrid);
// The action library's wrap: only a moving instance wraps, by its sprite's
// scaled size beyond the edge.
void Command_Wrap(CInstance* instance, bool horizontal, bool vertical);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);
// One-pixel steps in direction; maxDistance 0 or less allows 1000 steps.
// againstAll tests for any instance, otherwise only for solid ones.
void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool againstAll);
// Returns whether the final place is free.
bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool againstAll);
void Command_Bounce(CInstance* instance, bool advanced, bool againstAll);

// -------------------------------------------------------------- searching

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t selector, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                      bool precise, bool notMe);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                    bool precise, bool notMe);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                 bool precise, bool notMe);
int32_t Command_InstanceNumber(int32_t selector);
CInstance* Command_InstancePosition(float x, float y, int32_t selector);
// Ties go to the candidate met first; an instance id gives null.
CInstance* Command_InstanceNearest(float x, float y, int32_t selector);
CInstance* Command_InstanceFurthest(float x, float y, int32_t selector);
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t selector);
bool Command_PlaceMeeting(CInstance* self, int32_t selector, float x, float y);
// Free: no solid instance met; empty: no instance met. Instances deactivated
// in the running pass still count.
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PositionMeeting(float x, float y, int32_t selector);

// ---------------------------------------------------------- room requests

// A room that does not exist is a fatal error and New_Room becomes the abort
// request.
void Command_RoomGoto(int32_t room);
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();
void Command_GameEnd();
void Command_GameRestart();

// -------------------------------------------------------- screen, archive

// Writes the back buffer as a PNG file into the save area; an empty name is
// a non-fatal error.
void Command_SaveScreen(const char* fileName);

// Extracts the archive at archivePath (a path as given) into the folder
// destination of the save area and returns the number of files written.
// Entries are refused, with a line on the debug console, when their name is
// absolute, has a drive letter or a ".." component, is longer than
// UNZIP_NAME_LIMIT with the destination, or resolves outside the destination;
// when the entry is larger than UNZIP_ENTRY_LIMIT or would take the archive
// past UNZIP_TOTAL_LIMIT; and when it cannot be read whole. Empty entries
// (folders, empty files) are skipped. 0 when the archive does not open.
int32_t Command_Unzip(const char* archivePath, const char* destination);
constexpr int32_t UNZIP_NAME_LIMIT = 1023;
constexpr uint64_t UNZIP_ENTRY_LIMIT = 256ull << 20;
constexpr uint64_t UNZIP_TOTAL_LIMIT = 1ull << 30;

// What the screen save uses of the graphics back end, replaceable by it and
// by tests. grabBackBuffer: the back buffer's pixels (0xAARRGGBB rows) at the
// window's client size, possibly clamped, with the size read; false when
// nothing was read (default: the graphics module's screen grab).
// writePng: writes RGBA rows (bytes R, G, B, A) as a PNG file named name;
// false on failure (default: a PNG encoded here and written whole into the
// save area).
struct CommandHooks {
    bool (*grabBackBuffer)(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) = nullptr;
    bool (*writePng)(const char* name, const uint8_t* rgba, int32_t width, int32_t height) = nullptr;
};
extern CommandHooks g_CommandHooks;

// The PNG file (8-bit RGBA, no filter, zlib-compressed) of width x height
// RGBA rows; empty for a size of 0 or less.
std::vector<uint8_t> Command_EncodePng(const uint8_t* rgba, int32_t width, int32_t height);
