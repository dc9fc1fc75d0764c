/*
 * Carries out game operations on instances of the current room, sets the pending room request, and
 * handles screenshots and ZIP archives. The shape, position, distance and placement searches hand
 * a test to FirstCandidate, which picks the list to walk, while the contact, outside and bounce
 * moves ask PlaceClear, which tries a position and puts the instance back. Destroying only marks
 * an instance and a room change only sets New_Room, so the event that asked for either runs on
 * with its lists intact. Error texts with a number share one static buffer, so a message must be
 * used before the next is built. A screenshot passes through two replaceable hooks, and an archive
 * is extracted entry by entry, with refused entries skipped.
 */
#include "Files/Run/Run_Command.h"

#include <zip.h>
#include <zlib.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceGeometry.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Main.h"

// Both members start as null, which stands for the defaults. Command_SaveScreen looks at them on
// each call, so a replacement takes effect from the next save.
CommandHooks g_CommandHooks;

namespace {

// Holds the longest message with an int32 appended.
char g_message[1024];

// Does not look at destroyEventDone: an instance whose destroy event is still running is not yet
// marked and can still be found and counted.
bool Active(const CInstance* i) { return !i->marked && !i->deactivated; }

// Calls test for the candidates of selector in search order (the room list,
// one instance, or the object's family list), skipping marked and deactivated
// ones, and returns the first that passes. The lists are read live: an event
// run by the test may add instances behind the cursor, never remove any.
template <typename Test>
CInstance* FirstCandidate(int32_t selector, Test&& test) {
    if (selector == TARGET_ALL) {
        CRoom* room = Room_Current();
        if (room == nullptr) return nullptr;
        for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
            if (Active(i) && test(i)) return i;
        }
        return nullptr;
    }
    if (selector >= INSTANCE_ID_BASE) {
        // An id names at most one instance, so the test runs at most once and there is no list to
        // walk.
        CInstance* i = ZZFindInstance(selector);
        return i != nullptr && Active(i) && test(i) ? i : nullptr;
    }
    // A selector that matches no object simply finds nothing; no error is reported, unlike in the
    // commands that create or change instances.
    CObject* object = ZZFindObject(selector);
    if (object == nullptr) return nullptr;
    for (auto* n = object->m_instancesFamily.first; n != nullptr; n = n->next) {
        if (Active(n->value) && test(n->value)) return n->value;
    }
    return nullptr;
}

// Whether self placed at (x, y) meets no instance (solidOnly: no solid
// instance) of the whole room list, deactivated-this-pass ones included.
bool PlaceClear(CInstance* self, float x, float y, bool solidOnly) {
    CRoom* room = Room_Current();
    if (self == nullptr || room == nullptr) return true;
    // The position is changed on the instance itself for the test, so it must be put back on the
    // way out. The loop ends through hit rather than by a return, so that the restore below is
    // reached in both outcomes.
    const float ox = self->x, oy = self->y;
    self->SetPosition(x, y);
    bool hit = false;
    for (CInstance* i = room->m_active.first; i != nullptr && !hit; i = i->next) {
        if (solidOnly && !i->solid) continue;
        hit = self->CollisionInstance(i, true);
    }
    self->SetPosition(ox, oy);
    return !hit;
}

// Turns the callers' againstAll into solidOnly, its opposite: againstAll true tests every instance
// in the room list, false only the solid ones. A null instance or no current room counts as free.
bool FreeAt(CInstance* self, float x, float y, bool againstAll) { return PlaceClear(self, x, y, !againstAll); }

// The one-pixel step of a direction and the number of steps a maximum
// distance allows.
struct Steps {
    float dx, dy;
    int32_t count;
};
// The sine is negated because y grows downwards while angles run counter-clockwise: direction 0
// gives (1, 0) and direction 90 gives about (0, -1), one pixel up. A maxDistance of 12 gives 12
// steps; 0 or a negative one gives 1000.
Steps StepsFor(float direction, float maxDistance) {
    const float r = Geometry_Radians(direction);
    return Steps{std::cos(r), -std::sin(r), maxDistance > 0.0f ? Geometry_Nearest(maxDistance) : 1000};
}

// Keeps alpha and green in place and exchanges the other two bytes: 0xFF102030 keeps 0xFF002000,
// takes 0x10 down and 0x30 up, and becomes 0xFF302010. Applying it twice restores the input.
void SwapRedBlue(std::vector<uint32_t>& pixels) {
    for (uint32_t& p : pixels) p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

bool DefaultGrab(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    GR_GetScreenSize(&w, &h);
    GR_Grab grab;
    // On failure the three outputs are left untouched. On success the size comes from the grab and
    // not from w and h, since the area read may differ from the one asked for.
    if (!GR_GrabScreenRect(0, 0, w, h, &grab)) return false;
    *pixels = std::move(grab.pixels);
    *width = grab.width;
    *height = grab.height;
    return true;
}

// The image writer's PNG goes through a temporary file renamed on success, so
// a failed save leaves an older screenshot as it was.
bool DefaultWritePng(const char* name, const uint8_t* rgba, int32_t width, int32_t height) {
    return write_png_file(name, rgba, width, height);
}

// Appends the highest byte first, as PNG requires for its integers: 258 (0x00000102) goes out as
// 00 00 01 02.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Appends one PNG chunk: length, four type letters, data, CRC. The length counts the data alone,
// and type is not a terminated string, so exactly four bytes are copied.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    PutBE32(out, static_cast<uint32_t>(size));
    // Taken after the length has been written, because the CRC covers the type and the data but
    // not the length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    // An empty chunk passes a null data pointer, so no pointer arithmetic is done on it.
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBE32(out, static_cast<uint32_t>(crc));
}

// Whether an archive entry's name may be joined to the destination: not
// empty, not absolute, no drive letter, no ".." component.
bool EntryNameSafe(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
    // Walks the name component by component, splitting at both kinds of slash; part is the start
    // of the current one. The terminator closes the last component too, so "a/.." is refused just
    // like "a/../b", while "a..b" and "..." pass because only a component of exactly two dots
    // matches.
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') break;
            part = p + 1;
        }
    }
    return true;
}

// Resolves a name to its path in the save area. The buffer starts zeroed, so if nothing is written
// into it the result is an empty string, which Command_Unzip takes as having no usable target.
std::string SaveTarget(const std::string& name) {
    std::vector<char> path(4096 + 1);
    LoadSave_SavePath(path.data(), static_cast<int>(path.size()), name.c_str());
    return path.data();
}

}  // namespace

// A null text leaves just the number. A message longer than the buffer is cut at 1023 characters
// and still terminated. The pointer stays valid, but its contents last only until the next call,
// so keep a copy if the text is needed later.
const char* Command_MessageNumber(const char* text, int32_t n) {
    std::snprintf(g_message, sizeof g_message, "%s%d", text ? text : "", n);
    return g_message;
}

// ------------------------------------------------ creating and destroying

CInstance* Command_CreateInstance(int32_t object, float x, float y) {
    if (!Object_Exists(object)) {
        Error_ReportNonFatal(Command_MessageNumber("Creating instance for non-existing object: ", object));
        return nullptr;
    }
    CRoom* room = Room_Current();
    // With no current room the result is null without a report; only an unknown object is
    // reported.
    if (room == nullptr) return nullptr;
    CInstance* instance = room->AddInstance(x, y, object);
    // The instance is already in the room when its create event runs, and it is both self and
    // other there. That event may destroy it, so the pointer returned can be to an instance that
    // is already marked.
    PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
    return instance;
}

void Command_DestroyInstance(CInstance* instance) {
    if (instance == nullptr || instance->destroyEventDone) return;
    // Set before the event runs: a destroy event that destroys its own instance again comes back
    // here and returns at the check above instead of recursing.
    instance->destroyEventDone = true;
    PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    // Marked only after the event, so searches made by the destroy event can still find the
    // instance.
    instance->marked = true;
}

void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents) {
    if (!Object_Exists(object)) {
        Error_ReportNonFatal(Command_MessageNumber("Asking to change into non-existing object: ", object));
        return;
    }
    // Changing into the same object runs no events, even when performEvents is set.
    if (instance == nullptr || object == instance->objectIndex) return;
    // Must come before ChangeObject so that the event runs while the instance still belongs to the
    // old object. It is skipped for an instance whose destroy event has already started through
    // Command_DestroyInstance. The flag is not set here, so destroying the instance later still
    // runs a destroy event.
    if (performEvents && !instance->destroyEventDone) PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    instance->ChangeObject(object);
    if (performEvents) PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
}

// The sprite is checked before the instance, so an unknown sprite is reported even when instance
// is null. The old sprite then stays.
void Command_SetSprite(CInstance* instance, int32_t sprite) {
    if (!Sprite_Exists(sprite)) {
        Error_ReportNonFatal(Command_MessageNumber("Setting instance to non-existing sprite: ", sprite));
        return;
    }
    if (instance != nullptr) instance->SetSpriteIndex(sprite);
}

void Command_PositionDestroy(float x, float y) {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        // Destroy events run inside this walk. The walk can go on to next afterwards because a
        // destroyed instance is only marked and stays linked for now. Testing destroyEventDone
        // first also spares the precise shape test for instances that are already done.
        if (!i->destroyEventDone && i->CollisionPoint(x, y, true)) Command_DestroyInstance(i);
    }
}

// The object is checked once before the walk, so an unknown one gives a single report and not one
// for each instance hit.
void Command_PositionChange(float x, float y, int32_t object, bool performEvents) {
    if (!Object_Exists(object)) {
        Error_ReportNonFatal(Command_MessageNumber("Asking to change into non-existing object: ", object));
        return;
    }
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        if (i->CollisionPoint(x, y, true)) Command_ChangeInstance(i, object, performEvents);
    }
}

// ----------------------------------------------------------------- moving

void Command_Snap(CInstance* instance, float hgrid, float vgrid) {
    if (instance == nullptr) return;
    float x = instance->x, y = instance->y;
    if (hgrid > 0.0f) x = static_cast<float>(Geometry_Nearest(x / hgrid)) * hgrid;
    if (vgrid > 0.0f) y = static_cast<float>(Geometry_Nearest(y / vgrid)) * vgrid;
    instance->SetPosition(x, y);
}

void Command_Wrap(CInstance* instance, bool horizontal, bool vertical) {
    CRoom* room = Room_Current();
    if (instance == nullptr || room == nullptr) return;
    const CSprite* sprite = Sprite_Data(instance->spriteIndex);
    // Without a sprite the size is 0 and the instance wraps by the room size alone. The scale is
    // used with its sign, so a mirrored instance gets a negative size.
    const float w = sprite != nullptr ? static_cast<float>(sprite->width) * instance->imageXScale : 0.0f;
    const float h = sprite != nullptr ? static_cast<float>(sprite->height) * instance->imageYScale : 0.0f;
    const float rw = static_cast<float>(room->m_width), rh = static_cast<float>(room->m_height);
    float x = instance->x, y = instance->y;
    if (horizontal) {
        // The direction of travel must match the edge, or an instance just placed beyond one edge
        // would be sent back at once. In a room 640 wide with a sprite 32 wide, x -3 moving left
        // becomes -3 + 640 + 32 = 669, which lies past the right edge but is left alone while it
        // keeps moving left. Moving right, 645 becomes 645 - 640 - 32 = -27.
        if (instance->hspeed < 0.0f && x < 0.0f) {
            x = x + rw + w;
        } else if (instance->hspeed > 0.0f && x >= rw) {
            x = x - rw - w;
        }
    }
    if (vertical) {
        if (instance->vspeed < 0.0f && y < 0.0f) {
            y = y + rh + h;
        } else if (instance->vspeed > 0.0f && y >= rh) {
            y = y - rh - h;
        }
    }
    instance->SetPosition(x, y);
}

// Uses the offset to the point as a temporary velocity to set the direction, then gives it the
// wanted length. SetSpeed must therefore come last; before the two component calls its value would
// be overwritten.
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed) {
    if (instance == nullptr) return;
    instance->SetHSpeed(x - instance->x);
    instance->SetVSpeed(y - instance->y);
    instance->SetSpeed(speed);
}

void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool againstAll) {
    if (instance == nullptr) return;
    const Steps s = StepsFor(direction, maxDistance);
    // An instance that already overlaps something does not move at all; getting out of an overlap
    // is the job of Command_MoveOutside.
    if (!FreeAt(instance, instance->x, instance->y, againstAll)) return;
    for (int32_t k = 0; k < s.count; ++k) {
        // Each step is tried before it is taken, so the instance ends on the last free place, less
        // than one step short of the obstacle, or at the end of its allowed distance.
        const float nx = instance->x + s.dx, ny = instance->y + s.dy;
        if (!FreeAt(instance, nx, ny, againstAll)) break;
        instance->SetPosition(nx, ny);
    }
}

bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool againstAll) {
    if (instance == nullptr) return true;
    const Steps s = StepsFor(direction, maxDistance);
    // Stops at the first free place, so an instance that starts free is not moved. If the steps
    // run out first, it stays where the last one took it and does not return to its start.
    for (int32_t k = 0; k < s.count && !FreeAt(instance, instance->x, instance->y, againstAll); ++k) {
        instance->SetPosition(instance->x + s.dx, instance->y + s.dy);
    }
    // Tested again because the loop may have ended by running out of steps, which says nothing
    // about the final place.
    return FreeAt(instance, instance->x, instance->y, againstAll);
}

// Turns the instance away from what it hits, without moving it forward. The simple form flips
// speed components; the advanced form probes around the instance in steps of 10 degrees to
// estimate the slope of the surface.
void Command_Bounce(CInstance* instance, bool advanced, bool againstAll) {
    if (instance == nullptr) return;
    bool collided = false;
    if (!FreeAt(instance, instance->x, instance->y, againstAll)) {
        // An overlapping instance goes back to where it was before its move, so that the probes
        // below start from there. The overlap itself counts as a collision for the advanced form.
        instance->SetPosition(instance->xprevious, instance->yprevious);
        collided = true;
    }
    const float x = instance->x, y = instance->y;
    if (!advanced) {
        // The three probes are all taken before a speed changes, since each flip would alter the
        // next probe. With speeds (4, 3) and a wall to the right, h is false and v is true, so the
        // result is (-4, 3).
        const bool h = FreeAt(instance, x + instance->hspeed, y, againstAll);
        const bool v = FreeAt(instance, x, y + instance->vspeed, againstAll);
        const bool d = FreeAt(instance, x + instance->hspeed, y + instance->vspeed, againstAll);
        if (!h) instance->SetHSpeed(-instance->hspeed);
        // An outer corner: each axis alone is free but the diagonal is not, so both components
        // turn round. Needing h and v here keeps this case apart from the single flips, so no
        // component is flipped twice.
        if (h && v && !d) {
            instance->SetHSpeed(-instance->hspeed);
            instance->SetVSpeed(-instance->vspeed);
        }
        if (!v) instance->SetVSpeed(-instance->vspeed);
        return;
    }
    const float speed = instance->speed;
    // Rounds the direction to a multiple of 10 degrees, so 47 is treated as 50.
    const float b = static_cast<float>(Geometry_Nearest(instance->direction / 10.0f)) * 10.0f;
    // Probes one full step of the current speed away from the starting position, with y reversed
    // because it grows downwards.
    auto freeToward = [&](float angle) {
        const float r = Geometry_Radians(angle);
        return FreeAt(instance, x + speed * std::cos(r), y - speed * std::sin(r), againstAll);
    };
    // Searches clockwise for the first free angle, the lower edge of the blocked range. The
    // starting value is the last angle tried, and it remains when all 35 are blocked.
    float e = b - 350.0f;
    for (int32_t k = 1; k <= 35; ++k) {
        const float a = b - 10.0f * static_cast<float>(k);
        if (freeToward(a)) {
            e = a;
            break;
        }
        collided = true;
    }
    float f = b + 350.0f;
    for (int32_t k = 1; k <= 35; ++k) {
        const float a = b + 10.0f * static_cast<float>(k);
        if (freeToward(a)) {
            // Nothing overlapped and no angle tried so far was blocked, so there is nothing to
            // bounce off and the direction stays exactly as it was, unrounded.
            if (!collided) return;
            f = a;
            break;
        }
        collided = true;
    }
    // Mirrors the direction at the surface described by the two free edges. With b 40 and a
    // vertical wall on the right that blocks -80 to 80, e is -90 and f is 90, giving -90 + 90 +
    // 180 - 40 = 140. If every angle is blocked, e and f cancel out to 2b and the result is b +
    // 180, straight back.
    instance->SetDirection(e + f + 180.0f - b);
}

// -------------------------------------------------------------- searching

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t selector, bool precise, bool notMe) {
    // Asking for self by its own id while excluding self can never match, so the lookup is
    // skipped. The test below still has to exclude self when the selector is an object or the
    // whole room.
    if (notMe && self != nullptr && selector == self->id) return nullptr;
    return FirstCandidate(selector,
                          [&](CInstance* c) { return !(notMe && c == self) && c->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                      bool precise, bool notMe) {
    if (notMe && self != nullptr && selector == self->id) return nullptr;
    // Exclusion is tested before the shape, so self never reaches the shape test when notMe is
    // set. With a null self, notMe excludes nothing.
    return FirstCandidate(selector, [&](CInstance* c) {
        return !(notMe && c == self) && c->CollisionRectangle(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                    bool precise, bool notMe) {
    if (notMe && self != nullptr && selector == self->id) return nullptr;
    return FirstCandidate(selector, [&](CInstance* c) {
        return !(notMe && c == self) && c->CollisionEllipse(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                 bool precise, bool notMe) {
    if (notMe && self != nullptr && selector == self->id) return nullptr;
    return FirstCandidate(selector, [&](CInstance* c) {
        return !(notMe && c == self) && c->CollisionLine(x1, y1, x2, y2, precise);
    });
}

int32_t Command_InstanceNumber(int32_t selector) {
    int32_t n = 0;
    if (selector == TARGET_ALL) {
        CRoom* room = Room_Current();
        if (room == nullptr) return 0;
        // Counts without FirstCandidate but by the same rule, so marked and deactivated instances
        // are left out here too.
        for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) n += Active(i) ? 1 : 0;
        return n;
    }
    if (selector >= INSTANCE_ID_BASE) {
        CInstance* i = ZZFindInstance(selector);
        return i != nullptr && Active(i) ? 1 : 0;
    }
    CObject* object = ZZFindObject(selector);
    if (object == nullptr) return 0;
    for (auto* node = object->m_instancesFamily.first; node != nullptr; node = node->next) {
        n += Active(node->value) ? 1 : 0;
    }
    // An instance changed during this pass is not yet in the family list of its new object, so it
    // is added from the pending changes. Only an exact match of the object counts here; a change
    // into a descendant of selector is not added.
    const CList<CInstance>& changes = Instance_PendingObjectChanges();
    for (int32_t k = 0; k < changes.count; ++k) {
        const CInstance* i = changes.items[k];
        n += Active(i) && i->objectIndex == selector ? 1 : 0;
    }
    return n;
}

CInstance* Command_InstancePosition(float x, float y, int32_t selector) {
    return FirstCandidate(selector, [&](CInstance* c) { return c->CollisionPoint(x, y, true); });
}

namespace {

// Squared distances in single precision; better(d, best) decides a strict
// improvement, so ties stay with the candidate met first.
template <typename Better>
CInstance* Extreme(float x, float y, int32_t selector, float start, Better better) {
    if (selector >= INSTANCE_ID_BASE) return nullptr;
    float best = start;
    CInstance* found = nullptr;
    // Used as a plain walk: the test returns false for every candidate, so the search visits them
    // all and its own result is ignored.
    FirstCandidate(selector, [&](CInstance* c) {
        const float dx = c->x - x, dy = c->y - y;
        const float d = dx * dx + dy * dy;
        if (better(d, best)) {
            best = d;
            found = c;
        }
        return false;
    });
    return found;
}

}  // namespace

// There is no self to exclude, so an instance that searches for its own object from its own
// position can get itself back, at distance 0.
CInstance* Command_InstanceNearest(float x, float y, int32_t selector) {
    return Extreme(x, y, selector, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t selector) {
    // Squared distances are at least 0, so starting from -1 lets a candidate lying exactly on the
    // point be found.
    return Extreme(x, y, selector, -1.0f, [](float d, float best) { return d > best; });
}

// Self is moved to the place for the duration of the search and then put back, whether or not
// something was found. A null self finds nothing.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t selector) {
    if (self == nullptr) return nullptr;
    const float ox = self->x, oy = self->y;
    self->SetPosition(x, y);
    CInstance* found = FirstCandidate(selector, [&](CInstance* c) { return self->CollisionInstance(c, true); });
    self->SetPosition(ox, oy);
    return found;
}

// Takes the selector before the coordinates, unlike Command_InstancePlace, so the arguments change
// order in the call. A null self gives false.
bool Command_PlaceMeeting(CInstance* self, int32_t selector, float x, float y) {
    return Command_InstancePlace(self, x, y, selector) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y) { return PlaceClear(self, x, y, false); }
bool Command_PlaceFree(CInstance* self, float x, float y) { return PlaceClear(self, x, y, true); }

bool Command_PositionMeeting(float x, float y, int32_t selector) {
    return Command_InstancePosition(x, y, selector) != nullptr;
}

// ---------------------------------------------------------- room requests

void Command_RoomGoto(int32_t room) {
    New_Room = room;
    g_Run.transitionKind = 0;
    if (!Room_Exists(room)) {
        Error_ReportFatal(Command_MessageNumber("Unexisting room number: ", room));
        // Replaces the unknown room number stored above, so that the number is not left behind as
        // the request.
        New_Room = ROOM_REQUEST_ABORT;
    }
}

void Command_RoomGotoPrevious() {
    // The end of the room order is checked before asking for a neighbour, so the error can name
    // the real cause and not an unknown room number.
    if (Room_CurrentIndex() == Room_First()) {
        Error_ReportFatal("Moving to previous room before the first room.");
        New_Room = ROOM_REQUEST_ABORT;
        return;
    }
    Command_RoomGoto(Room_Previous(Room_CurrentIndex()));
}

void Command_RoomGotoNext() {
    if (Room_CurrentIndex() == Room_Last()) {
        Error_ReportFatal("Moving to next room after the last room.");
        New_Room = ROOM_REQUEST_ABORT;
        return;
    }
    Command_RoomGoto(Room_Next(Room_CurrentIndex()));
}

// Goes through the normal room change with the current index, which also resets the transition.
void Command_RoomRestart() { Command_RoomGoto(Room_CurrentIndex()); }
void Command_GameEnd() { New_Room = ROOM_REQUEST_END_GAME; }
void Command_GameRestart() { New_Room = ROOM_REQUEST_RESTART; }

// -------------------------------------------------------- screen, archive

std::vector<uint8_t> Command_EncodePng(const uint8_t* rgba, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    if (rgba == nullptr || width <= 0 || height <= 0) return out;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw;
    // Every row takes one more byte than its pixels, for the filter type PNG expects in front of
    // it: a 2 x 3 image has rows of 8 bytes and needs (8 + 1) * 3 = 27.
    raw.reserve((row + 1) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), rgba + row * static_cast<size_t>(y), rgba + row * (static_cast<size_t>(y) + 1));
    }
    // The worst-case size, so the compressed data fits in one call. compress2 then replaces
    // packedSize with the real size, which is why the IDAT chunk below uses packedSize and not
    // packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        // Nothing has been put into out yet, so a failed compression gives an empty result, the
        // same as bad arguments.
        return out;
    }
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PutBE32(header, static_cast<uint32_t>(width));
    PutBE32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    PutChunk(out, "IHDR", header.data(), header.size());
    PutChunk(out, "IDAT", packed.data(), packedSize);
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

void Command_SaveScreen(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0') {
        Error_ReportNonFatal("Trying to save screen to empty image file name.");
        return;
    }
    auto grab = g_CommandHooks.grabBackBuffer != nullptr ? g_CommandHooks.grabBackBuffer : DefaultGrab;
    auto write = g_CommandHooks.writePng != nullptr ? g_CommandHooks.writePng : DefaultWritePng;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    // The pixel count is compared with the reported size because the loop below reads width *
    // height pixels; a grab that delivers fewer ends the save without a message.
    if (!grab(&pixels, &width, &height) || width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return;
    }
    // 0xAARRGGBB becomes 0xAABBGGRR: bytes R, G, B, A in memory order.
    SwapRedBlue(pixels);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Takes the bytes apart by shifting, so the order does not depend on the machine. The swapped
    // pixel 0xFF302010 is stored as 10 20 30 FF.
    for (size_t k = 0; k < rgba.size() / 4; ++k) {
        const uint32_t p = pixels[k];
        rgba[k * 4 + 0] = static_cast<uint8_t>(p);
        rgba[k * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[k * 4 + 2] = static_cast<uint8_t>(p >> 16);
        rgba[k * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    if (!write(fileName, rgba.data(), width, height)) {
        g_pDebugConsole->Output("Unable to save screen to %s\n", fileName);
    }
}

int32_t Command_Unzip(const char* archivePath, const char* destination) {
    int error = 0;
    zip_t* archive = archivePath != nullptr ? zip_open(archivePath, ZIP_RDONLY, &error) : nullptr;
    if (archive == nullptr) {
        g_pDebugConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    // A null or empty destination means the save area itself.
    const std::string folder = destination != nullptr && destination[0] != '\0' ? destination : ".";
    const std::string root = SaveTarget(folder);
    int32_t written = 0;
    uint64_t total = 0;
    // With an unresolved destination the entry count is 0, so the loop is skipped and the archive
    // is still closed at the end.
    const zip_int64_t entries = root.empty() ? 0 : zip_get_num_entries(archive, 0);
    if (root.empty()) g_pDebugConsole->Output("UNZIP: destination %s is not in the save area\n", folder.c_str());
    for (zip_int64_t index = 0; index < entries; ++index) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The name and size may be used only if the library flags both as known, so an entry
        // lacking either is passed over without a message.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
            (st.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
            continue;
        }
        if (st.size == 0) continue;  // folders and empty files
        // Joined before the check so that the length limit applies to destination and name
        // together.
        const std::string joined = folder + "/" + st.name;
        std::string target;
        if (EntryNameSafe(st.name) && joined.size() <= static_cast<size_t>(UNZIP_NAME_LIMIT)) target = SaveTarget(joined);
        // Judges the resolved path as well as the name. A target equal to the root, such as from
        // an entry named ".", is refused because it is the folder and not a file in it.
        if (target.empty() || target == root || !LoadSave_PathWithin(target.c_str(), root.c_str())) {
            g_pDebugConsole->Output("UNZIP: refusing entry %s: it would land outside %s\n", st.name, folder.c_str());
            continue;
        }
        // The single limit is tested first, so the sum stays small and cannot wrap. A refused
        // entry does not end the extraction: with 900 MiB written, one of 200 MiB is refused, but
        // a following one of 100 MiB still fits into 1024 MiB.
        if (st.size > UNZIP_ENTRY_LIMIT || total + st.size > UNZIP_TOTAL_LIMIT) {
            g_pDebugConsole->Output("UNZIP: refusing entry %s: too large\n", st.name);
            continue;
        }
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (file == nullptr) {
            g_pDebugConsole->Output("UNZIP: cannot read entry %s\n", st.name);
            continue;
        }
        // Allocated only after the limits have passed, so the declared size can ask for no more
        // than UNZIP_ENTRY_LIMIT bytes.
        std::vector<uint8_t> bytes(st.size);
        zip_uint64_t done = 0;
        while (done < st.size) {
            // A read may return less than was asked for, so it continues from done. Zero (early
            // end) or a negative value (error) leaves the loop with done below the declared size,
            // which makes the entry fail below.
            const zip_int64_t got = zip_fread(file, bytes.data() + done, st.size - done);
            if (got < static_cast<zip_int64_t>(st.size - done)) std::printf("read underflow detected\n");
            if (got <= 0) break;
            done += static_cast<zip_uint64_t>(got);
        }
        // The entry's CRC is checked when its end is read, and an entry
        // longer than its declared size has bytes left: read once more.
        uint8_t extra;
        const bool atEnd = done == st.size && zip_fread(file, &extra, 1) == 0;
        // zip_fclose stands first so that the file is closed even when atEnd is false; the other
        // way round, a failed entry would stay open.
        const bool whole = zip_fclose(file) == 0 && atEnd;
        if (!whole) {
            g_pDebugConsole->Output("UNZIP: entry %s was not read whole; not written\n", st.name);
            continue;
        }
        // Added before the write, so an entry that cannot be written still uses up part of the
        // total limit. The size fits the int32_t below because UNZIP_ENTRY_LIMIT is 256 MiB.
        total += st.size;
        if (!LoadSave_WriteFile(target.c_str(), bytes.data(), static_cast<int32_t>(st.size))) {
            g_pDebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        ++written;
    }
    // Closes the archive without writing to it; nothing in it was changed.
    zip_discard(archive);
    return written;
}
