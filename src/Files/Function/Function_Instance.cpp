/*
 * Carries out the script built-ins that move instances, test for collisions, find, create and
 * switch instances, change rooms and test plane shapes. A typical built-in reads its arguments
 * from the RValue array, leaves the work to a Command_, Geometry_ or CInstance routine and stores
 * a real in result. Activation changes set a flag on the instance at once and queue it for the
 * room, so the searches written here go by the flags and not by which room list holds an instance.
 * One ordered table binds the script names to the functions and is registered in a single pass.
 * The ZZ entries near the end offer some of the same operations to C++ callers without an argument
 * array.
 */
#include "Files/Function/Function_Instance.h"

#include <cmath>
#include <iterator>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceGeometry.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// What a search that finds nothing gives, and the far distance.
constexpr double kNoone = TARGET_NOONE;
// Doubles as the ceiling of distance_to_object: the search starts from this value and keeps the
// minimum, so a real gap above 1000000 is reported as 1000000 too.
constexpr float kFar = 1000000.0f;

// The old value is released before kind and val are overwritten, because afterwards nothing would
// tell what it had held.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}
// Turns a search result into what scripts expect: the id of the instance, or noone for null, so
// callers can pass on a search result without testing it.
void SetId(RValue& result, const CInstance* i) { SetReal(result, i != nullptr ? i->id : kNoone); }

// Tests the flags alone and accepts null, so a lookup result can be passed straight in. List
// membership is no substitute: an instance switched off in this pass still sits in the active
// list.
bool Active(const CInstance* i) { return i != nullptr && !i->marked && !i->deactivated; }

// -1 becomes self's id and -2 other's (when there is an other).
int32_t Resolve(int32_t selector, CInstance* self, CInstance* other) {
    // The Command_ searches that receive the result are not given other, so the relative selectors
    // must become ids while both instances are at hand. With no matching instance the selector
    // goes on unchanged.
    if (selector == TARGET_SELF && self != nullptr) return self->id;
    if (selector == TARGET_OTHER && other != nullptr) return other->id;
    return selector;
}

// ------------------------------------------------------------ moving and motion

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    // Draws up to 100 random positions and takes the first one that is free. Without a current
    // instance or room nothing happens.
    const int32_t hsnap = ZZGetInt32(args, 0), vsnap = ZZGetInt32(args, 1);
    CRoom* room = Room_Current();
    if (self == nullptr || room == nullptr) return;
    int32_t xl = 0, xh = room->m_width, yl = 0, yh = room->m_height;
    // With neither a sprite nor a mask there is no box to keep inside, so the origin may land
    // anywhere in the room.
    if (Sprite_Exists(self->spriteIndex) || Sprite_Exists(self->maskIndex)) {
        // The box stays inside the room.
        self->UpdateBoundingBox();
        // Converts limits for the box into limits for the origin. With x 100, a box from 84 to 115
        // and a room 640 wide, xl is 100 - 84 = 16, which puts the left edge at 0, and xh is 640 +
        // 100 - 115 = 625, which puts the right edge at 640.
        xl = Geometry_Nearest(self->x - static_cast<float>(self->bboxLeft));
        xh = Geometry_Nearest(static_cast<float>(room->m_width) + self->x - static_cast<float>(self->bboxRight));
        yl = Geometry_Nearest(self->y - static_cast<float>(self->bboxTop));
        yh = Geometry_Nearest(static_cast<float>(room->m_height) + self->y - static_cast<float>(self->bboxBottom));
    }
    // A span of 0 (the box as wide as the room) leaves the low bound; a
    // negative span draws by its absolute value.
    auto pick = [](int32_t low, int32_t high, int32_t snap) {
        // Subtracted in 64 bits because two int32 bounds can lie further apart than an int32 can
        // hold. Such a span skips the draw and leaves the low bound.
        const int64_t span = int64_t{high} - low;
        float v = static_cast<float>(low);
        if (span != 0 && span >= INT32_MIN && span <= INT32_MAX) {
            v = static_cast<float>(low + static_cast<int64_t>(Random_Int(static_cast<int32_t>(span))));
        }
        // Rounds down to the grid: 100 with a snap of 32 gives 3.125, floored to 3, so 96. A snap
        // of 0 or less leaves the drawn value alone, which also keeps the division away from 0.
        if (snap > 0) v = std::floor(v / static_cast<float>(snap)) * static_cast<float>(snap);
        return v;
    };
    // The limit keeps a crowded room from looping forever. When all 100 draws are blocked the
    // instance stays where it was.
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        const float x = pick(xl, xh, hsnap);
        const float y = pick(yl, yh, vsnap);
        if (Command_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    SetReal(result, Command_PlaceFree(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1)) ? 1.0 : 0.0);
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    SetReal(result, Command_PlaceEmpty(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1)) ? 1.0 : 0.0);
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1);
    const int32_t selector = Resolve(ZZGetInt32(args, 2), self, other);
    SetReal(result, Command_PlaceMeeting(self, selector, x, y) ? 1.0 : 0.0);
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    const double hsnap = ZZGetReal(args, 0), vsnap = ZZGetReal(args, 1);
    bool snapped = self != nullptr;
    // Compares the coordinate with its nearest grid multiple. With a step of 32, x 96 gives 3 * 32
    // = 96 and passes, while x 100 gives 96 again, is 4 away and fails. The tolerance absorbs
    // rounding in the division. A step of 0 or less leaves that axis out of the test.
    if (snapped && hsnap > 0) snapped = std::fabs(self->x - Geometry_Nearest(self->x / hsnap) * hsnap) < 0.001;
    if (snapped && vsnap > 0) snapped = std::fabs(self->y - Geometry_Nearest(self->y / vsnap) * vsnap) < 0.001;
    SetReal(result, snapped ? 1.0 : 0.0);
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    Command_Snap(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    Command_MoveTowardsPoint(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2));
}

void F_MoveContact(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const float direction = ZZGetFloat(args, 0);
    if (self == nullptr) return;
    // The starting place decides the direction of the work: from a free place the instance moves
    // up to an obstacle, from a blocked one it moves out of it. The -1.0f stands where the
    // two-argument built-ins pass the script's own distance, and false selects the same variant as
    // the _solid names.
    if (Command_PlaceFree(self, self->x, self->y)) {
        Command_MoveContact(self, direction, -1.0f, false);
    } else {
        Command_MoveOutside(self, direction, -1.0f, false);
    }
}

// All is a template parameter because the table stores plain function pointers with one fixed
// signature. Each variant therefore needs a function of its own: false for the _solid name, true
// for the _all name.
template <bool All>
void F_MoveContactWith(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    Command_MoveContact(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), All);
}

template <bool All>
void F_MoveOutsideWith(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    Command_MoveOutside(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), All);
}

// The false variant is registered twice, as move_bounce and as move_bounce_solid, so a change to
// it reaches both names.
template <bool All>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    Command_Bounce(self, ZZGetBool(args, 0), All);
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const bool horizontal = ZZGetBool(args, 0), vertical = ZZGetBool(args, 1);
    const float margin = ZZGetFloat(args, 2);
    CRoom* room = Room_Current();
    if (self == nullptr || room == nullptr) return;
    float x = self->x, y = self->y;
    const float rw = static_cast<float>(room->m_width), rh = static_cast<float>(room->m_height);
    if (horizontal) {
        // Leaving by one side shifts the instance by the room width plus both margins. With width
        // 640 and margin 16, x -20 becomes 640 - 20 + 32 = 652. That is still below 656, so the
        // next test does not send it back. There is one shift per call, so an instance very far
        // outside may need several calls to return.
        if (x < -margin) x = rw + x + 2.0f * margin;
        if (x > rw + margin) x = x - rw - 2.0f * margin;
    }
    if (vertical) {
        if (y < -margin) y = rh + y + 2.0f * margin;
        if (y > rh + margin) y = y - rh - 2.0f * margin;
    }
    self->SetPosition(x, y);
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const float direction = ZZGetFloat(args, 0), speed = ZZGetFloat(args, 1);
    if (self == nullptr) return;
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const float direction = ZZGetFloat(args, 0), speed = ZZGetFloat(args, 1);
    if (self != nullptr) self->AddMotion(direction, speed);
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    const double x = ZZGetReal(args, 0), y = ZZGetReal(args, 1);
    if (self == nullptr) return SetReal(result, kFar);
    // The box fields are refreshed before they are read, since the instance may have moved or
    // changed its sprite since they were last computed.
    self->UpdateBoundingBox();
    // Each axis counts only the part of the point outside the box. For a box from 10 to 20 on both
    // axes and the point (23, 24), dx is 3 and dy is 4, so the distance is 5. A point inside or on
    // the edge gives 0.
    const double dx = x < self->bboxLeft ? x - self->bboxLeft : (x > self->bboxRight ? x - self->bboxRight : 0.0);
    const double dy = y < self->bboxTop ? y - self->bboxTop : (y > self->bboxBottom ? y - self->bboxBottom : 0.0);
    SetReal(result, std::sqrt(dx * dx + dy * dy));
}

// The gap between self's box and the candidate's; kFar for self, a marked,
// deactivated or missing candidate.
float BoxGap(CInstance* a, CInstance* b) {
    // The pointer a is used without a test, so the caller must rule out a null self first, as
    // F_DistanceToObject does. The candidate b may be null.
    if (b == nullptr || b == a || b->marked || b->deactivated) return kFar;
    a->UpdateBoundingBox();
    b->UpdateBoundingBox();
    float dx = 0.0f, dy = 0.0f;
    // An axis contributes only when the boxes are apart on it. With a ending at 20 and b starting
    // at 30, dx is -10; the sign vanishes when it is squared. Boxes that overlap on both axes give
    // 0.
    if (a->bboxRight < b->bboxLeft) {
        dx = static_cast<float>(a->bboxRight - b->bboxLeft);
    } else if (b->bboxRight < a->bboxLeft) {
        dx = static_cast<float>(a->bboxLeft - b->bboxRight);
    }
    if (a->bboxBottom < b->bboxTop) {
        dy = static_cast<float>(a->bboxBottom - b->bboxTop);
    } else if (b->bboxBottom < a->bboxTop) {
        dy = static_cast<float>(a->bboxTop - b->bboxBottom);
    }
    return std::sqrt(dx * dx + dy * dy);
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const int32_t selector = ZZGetInt32(args, 0);
    float best = kFar;
    // The branches below differ only in which candidates they offer; this keeps the smallest gap.
    // Unsuitable candidates come back as kFar and so cannot lower it.
    auto take = [&](CInstance* c) { best = std::fmin(best, BoxGap(self, c)); };
    CRoom* room = Room_Current();
    // The empty branch is needed: BoxGap uses self without a test. The result then stays kFar.
    if (self == nullptr) {
    } else if (selector == TARGET_ALL) {
        if (room != nullptr) {
            // This list can still hold instances that were deactivated earlier in the pass. BoxGap
            // turns them away by their flag.
            for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) take(i);
        }
    } else if (selector == TARGET_OTHER) {
        take(other);
    } else if (selector >= INSTANCE_ID_BASE) {
        take(ZZFindInstance(selector));
    } else if (selector >= 0) {
        if (CObject* o = ZZFindObject(selector)) {
            for (auto* n = o->m_instancesFamily.first; n != nullptr; n = n->next) take(n->value);
        }
    }
    // Selectors that matched no branch, self among them, also end here with kFar.
    SetReal(result, best);
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const int32_t path = ZZGetInt32(args, 0);
    const float speed = ZZGetFloat(args, 1);
    const int32_t endAction = ZZGetInt32(args, 2);
    const bool absolute = ZZGetBool(args, 3);
    // The script says whether the path is absolute, while StartPath receives the opposite flag,
    // hence the negation. The 1.0f and 0.0f are fixed because the built-in has no arguments for
    // them.
    if (self != nullptr) self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    // Clearing the index is all that happens here. Position and speed are not touched, so the
    // instance keeps whatever it had at this moment.
    if (self != nullptr) self->pathIndex = -1;
}

// ------------------------------------------- stand-ins of other modules' members

// Every stand-in reports once per call; pathArg is the index of a path
// argument to check first, -1 for none.
void NotAvailable(RValue& result, int32_t argc, RValue* args, int32_t pathArg) {
    // Set before the path check so that both ways out leave a real 0 in result.
    SetReal(result, 0.0);
    // The test against argc keeps the read inside the array when the call has fewer arguments. An
    // unknown path is reported in place of the console line, not in addition to it.
    if (pathArg >= 0 && pathArg < argc && !Path_Exists(ZZGetInt32(args, pathArg))) {
        Error_ReportNonFatal("Trying to assign to a non-existing path.");
        return;
    }
    // One function serves many table rows, so the name has to come from the call in progress.
    g_pDebugConsole->Output("%s is not available in this build\n", ZZCurrentFunctionName());
}
// PathArg is the zero-based position of the path argument, fixed at compile time because the
// built-in signature has no room for it. In the table mp_linear_path uses 0, mp_grid_path uses 1,
// and rows with nothing to check use -1.
template <int PathArg>
void F_StandIn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NotAvailable(result, argc, args, PathArg);
}

// ------------------------------------------------------- collisions and instances

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    SetId(result, Command_CollisionPoint(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2),
                                         ZZGetBool(args, 3), ZZGetBool(args, 4)));
}

void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    SetId(result,
          Command_CollisionRectangle(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                     ZZGetFloat(args, 3), ZZGetInt32(args, 4), ZZGetBool(args, 5), ZZGetBool(args, 6)));
}

void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    // A circle is passed on as the ellipse in its bounding square: centre (100, 50) with radius 10
    // becomes the corners (90, 40) and (110, 60). The selector is argument 3 here, one place
    // earlier than in collision_ellipse.
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1), r = ZZGetFloat(args, 2);
    SetId(result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, ZZGetInt32(args, 3), ZZGetBool(args, 4),
                                           ZZGetBool(args, 5)));
}

void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    SetId(result,
          Command_CollisionEllipse(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                   ZZGetFloat(args, 3), ZZGetInt32(args, 4), ZZGetBool(args, 5), ZZGetBool(args, 6)));
}

void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    SetId(result,
          Command_CollisionLine(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                ZZGetFloat(args, 3), ZZGetInt32(args, 4), ZZGetBool(args, 5), ZZGetBool(args, 6)));
}

void F_InstanceFind(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t selector = ZZGetInt32(args, 0), n = ZZGetInt32(args, 1);
    CInstance* found = nullptr;
    int32_t count = 0;
    if (selector == TARGET_ALL) {
        if (CRoom* room = Room_Current()) {
            for (CInstance* i = room->m_active.first; i != nullptr && found == nullptr; i = i->next) {
                // The order of the two tests matters: count advances only for active instances.
                // With A active, B deactivated and C active, n 1 skips B and finds C. A negative
                // n, or one past the last active instance, finds nothing.
                if (Active(i) && count++ == n) found = i;
            }
        }
    } else if (selector >= INSTANCE_ID_BASE) {
        CInstance* i = ZZFindInstance(selector);
        // An id names a single instance, so position 0 is the only one that can match.
        if (n == 0 && Active(i)) found = i;
    } else if (CObject* o = ZZFindObject(selector)) {
        for (auto* node = o->m_instancesFamily.first; node != nullptr && found == nullptr; node = node->next) {
            if (Active(node->value) && count++ == n) found = node->value;
        }
    }
    SetId(result, found);
}

bool IsOrDescends(const CInstance* i, int32_t object) {
    if (i->objectIndex == object) return true;
    // The object pointer is preferred, with a lookup by index when it is not set. The instance
    // itself must not be null.
    const CObject* o = i->object != nullptr ? i->object : Object_Get(i->objectIndex);
    return o != nullptr && o->HasAncestor(object);
}

bool InstanceExists(CInstance* self, CInstance* other, int32_t selector) {
    if (selector == TARGET_ALL) {
        CRoom* room = Room_Current();
        if (room == nullptr) return false;
        for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
            if (Active(i)) return true;
        }
        return false;
    }
    if (selector == TARGET_SELF) return Active(self);
    if (selector == TARGET_OTHER) return Active(other);
    // The negative selectors with a meaning here have been dealt with above, so the rest match
    // nothing and never reach the object lookup.
    if (selector < 0) return false;
    if (selector >= INSTANCE_ID_BASE) return Active(ZZFindInstance(selector));
    CObject* o = ZZFindObject(selector);
    if (o == nullptr) return false;
    for (auto* n = o->m_instancesFamily.first; n != nullptr; n = n->next) {
        if (Active(n->value)) return true;
    }
    // Instances activated in this pass join the object lists after it: they
    // wait on the pending activation list, with the flag already cleared.
    const InstanceRoomView* view = Instance_CurrentRoom();
    if (view == nullptr || view->pendingActivations == nullptr) return false;
    const CList<CInstance>& waiting = *view->pendingActivations;
    for (int32_t k = 0; k < waiting.count; ++k) {
        // SetDeactivated queues changes in both directions, so the list also holds instances that
        // were just switched off, and Active has to be asked again. The object test is needed
        // because the queue mixes instances of all objects.
        if (Active(waiting.items[k]) && IsOrDescends(waiting.items[k], selector)) return true;
    }
    return false;
}

int32_t InstanceNumber(CInstance* self, CInstance* other, int32_t selector) {
    // Self and other are answered here because Command_InstanceNumber receives only the selector
    // and could not tell which instances they are. Each counts as 1 when active, otherwise 0.
    if (selector == TARGET_SELF) return Active(self) ? 1 : 0;
    if (selector == TARGET_OTHER) return Active(other) ? 1 : 0;
    return Command_InstanceNumber(selector);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, InstanceExists(self, other, ZZGetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, InstanceNumber(self, other, ZZGetInt32(args, 0)));
}

void F_InstancePosition(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetId(result, Command_InstancePosition(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetId(result, Command_InstanceNearest(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetId(result, Command_InstanceFurthest(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    SetId(result, Command_InstancePlace(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

void F_InstanceCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1);
    // Goes through the direct entry so that scripts and C++ callers share one path and the same -1
    // when nothing was created.
    SetReal(result, ZZInstanceCreate(x, y, ZZGetInt32(args, 2)));
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    const bool perform = ZZGetBool(args, 0);
    CRoom* room = Room_Current();
    if (self == nullptr || room == nullptr) return SetReal(result, -1.0);
    CInstance* copy = room->AddInstance(self->x, self->y, self->objectIndex);
    // Kept aside because CopyFrom brings over self's fields. Without the restore below, two
    // instances would answer to one id.
    const int32_t id = copy->id;
    copy->CopyFrom(self, true);
    copy->id = id;  // the copy keeps its own new id
    Instance_AddPendingDepthChange(copy);
    // Runs last, once the id and the copied fields are settled, so the event's script sees the
    // finished instance. The copy is both self and other of the event.
    if (perform) PerformEventForInstance(copy, copy, EVENT_CREATE, 0);
    // Uses the local value, so the result does not depend on what the create event did to the
    // copy.
    SetReal(result, id);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const int32_t object = ZZGetInt32(args, 0);
    Command_ChangeInstance(self, object, ZZGetBool(args, 1));
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance*, int32_t, RValue*) { Command_DestroyInstance(self); }

void F_InstanceSprite(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    Command_SetSprite(self, ZZGetInt32(args, 0));
}

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The meeting test is asked about every instance and its answer turned round: a hit gives 0,
    // no hit gives 1.
    SetReal(result, Command_PositionMeeting(ZZGetFloat(args, 0), ZZGetFloat(args, 1), TARGET_ALL) ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1);
    SetReal(result, Command_PositionMeeting(x, y, Resolve(ZZGetInt32(args, 2), self, other)) ? 1.0 : 0.0);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Command_PositionDestroy(ZZGetFloat(args, 0), ZZGetFloat(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1);
    const int32_t object = ZZGetInt32(args, 2);
    Command_PositionChange(x, y, object, ZZGetBool(args, 3));
}

// ------------------------------------------------------------------ activation

// The state change takes effect for every search at once; the room moves the
// instance between its lists after the pass.
void SetDeactivated(CInstance* i, bool deactivated) {
    // The room lists are deliberately not relinked here. The callers below are often walking those
    // lists, and moving an instance would change the next pointer they are about to follow. The
    // instance must not be null.
    i->deactivated = deactivated;
    Instance_AddPendingActivation(i);
    Run_SetActivationChanged();
}

// Active instances: the active list, and the instances activated earlier in
// this pass that still sit in the deactivated list.
template <typename F>
void ForEachActive(F&& f) {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    // The callback may flip flags, since that leaves the links alone, but it must not move or free
    // instances. Each instance sits in one of the two lists, so a flag changed by f does not bring
    // it round a second time.
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        if (Active(i)) f(i);
    }
    for (CInstance* i = room->m_deactivated.first; i != nullptr; i = i->next) {
        if (Active(i)) f(i);
    }
}

// Deactivated instances that are not marked, in both lists.
template <typename F>
void ForEachDeactivated(F&& f) {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    // Instances deactivated earlier in this pass are still in the active list. Skipping them would
    // make a deactivate followed by an activate in the same script leave them switched off.
    for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
        if (i->deactivated && !i->marked) f(i);
    }
    for (CInstance* i = room->m_deactivated.first; i != nullptr; i = i->next) {
        if (i->deactivated && !i->marked) f(i);
    }
}

void KeepSelf(CInstance* self, bool notMe) {
    // Meant to run after the walk, which switches self off like the others; this switches it back
    // on before any script continues. It does not look at the earlier state, so an unmarked self
    // that was already deactivated becomes active as well.
    if (notMe && self != nullptr && !self->marked) SetDeactivated(self, false);
}

// The region of the region built-ins, kept for the walk.
float g_regionLeft, g_regionTop, g_regionRight, g_regionBottom;

bool OutsideRegion(CInstance* i) {
    // An instance with a sprite or mask is judged by its box, any other by its origin alone.
    if (Sprite_Exists(i->spriteIndex) || Sprite_Exists(i->maskIndex)) {
        i->UpdateBoundingBox();
        // The comparisons are strict, so touching or partly overlapping the region counts as being
        // in it. With a right edge of 100, a box starting at 100 is in and one starting at 101 is
        // outside.
        return g_regionLeft > static_cast<float>(i->bboxRight) || static_cast<float>(i->bboxLeft) > g_regionRight ||
               g_regionTop > static_cast<float>(i->bboxBottom) || static_cast<float>(i->bboxTop) > g_regionBottom;
    }
    return g_regionLeft > i->x || i->x > g_regionRight || g_regionTop > i->y || i->y > g_regionBottom;
}

void ReadRegion(RValue* args) {
    g_regionLeft = ZZGetFloat(args, 0);
    g_regionTop = ZZGetFloat(args, 1);
    // The script gives a width and a height, stored here as edges: left 50 and width 100 make
    // right 150. The left and top must be read first, and the whole region before OutsideRegion is
    // asked.
    g_regionRight = g_regionLeft + ZZGetFloat(args, 2);
    g_regionBottom = g_regionTop + ZZGetFloat(args, 3);
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const bool notMe = ZZGetBool(args, 0);
    ForEachActive([](CInstance* i) { SetDeactivated(i, true); });
    KeepSelf(self, notMe);
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const int32_t selector = ZZGetInt32(args, 0);
    if (selector == TARGET_SELF || selector == TARGET_OTHER) {
        CInstance* i = selector == TARGET_SELF ? self : other;
        if (i != nullptr) SetDeactivated(i, true);
    } else if (selector == TARGET_ALL) {
        // There is no exception for the calling instance here, unlike instance_deactivate_all with
        // its first argument set.
        ForEachActive([](CInstance* i) { SetDeactivated(i, true); });
    } else if (selector >= INSTANCE_ID_BASE) {
        CInstance* i = ZZFindInstance(selector);
        // An instance that is already deactivated or marked is left alone, so it is not queued
        // again for nothing.
        if (Active(i)) SetDeactivated(i, true);
    } else if (Object_Exists(selector)) {
        ForEachActive([&](CInstance* i) {
            if (IsOrDescends(i, selector)) SetDeactivated(i, true);
        });
    }
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    ReadRegion(args);
    const bool inside = ZZGetBool(args, 4), notMe = ZZGetBool(args, 5);
    ForEachActive([&](CInstance* i) {
        // The inequality covers both modes. With inside true it picks instances that are not
        // outside the region, with inside false those that are.
        if (OutsideRegion(i) != inside) SetDeactivated(i, true);
    });
    KeepSelf(self, notMe);
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    ForEachDeactivated([](CInstance* i) { SetDeactivated(i, false); });
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const int32_t selector = ZZGetInt32(args, 0);
    if (selector == TARGET_SELF || selector == TARGET_OTHER) {
        CInstance* i = selector == TARGET_SELF ? self : other;
        // The current flag is not consulted, so an instance that is already active is queued again
        // with the same state. Marked ones are passed over, since they must not come back to life.
        if (i != nullptr && !i->marked) SetDeactivated(i, false);
    } else if (selector == TARGET_ALL) {
        ForEachDeactivated([](CInstance* i) { SetDeactivated(i, false); });
    } else if (selector >= INSTANCE_ID_BASE) {
        CInstance* i = ZZFindInstance(selector);
        if (i != nullptr && i->deactivated && !i->marked) SetDeactivated(i, false);
    } else {
        ForEachDeactivated([&](CInstance* i) {
            // Descendants are activated along with the object itself, matching what
            // instance_deactivate_object switches off.
            if (IsOrDescends(i, selector)) SetDeactivated(i, false);
        });
    }
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    ReadRegion(args);
    const bool inside = ZZGetBool(args, 4);
    ForEachDeactivated([&](CInstance* i) {
        // The same two-way test as in the deactivating built-in, applied to the deactivated
        // instances. There is no sixth argument because nothing needs to be kept out.
        if (OutsideRegion(i) != inside) SetDeactivated(i, false);
    });
}

// -------------------------------------------------------- rooms, game and timing

void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Command_RoomGoto(ZZGetInt32(args, 0)); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoPrevious(); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoNext(); }

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t room = ZZGetInt32(args, 0);
    // The existence test comes first, so Room_Previous is asked only about a known room that is
    // not the first. An unknown room and the first room both give -1.
    SetReal(result, !Room_Exists(room) || room == Room_First() ? -1 : Room_Previous(room));
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t room = ZZGetInt32(args, 0);
    // The mirror image of room_previous: the last room and an unknown one give -1.
    SetReal(result, !Room_Exists(room) || room == Room_Last() ? -1 : Room_Next(room));
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomRestart(); }
void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GameEnd(); }
void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GameRestart(); }

// Shared by transition_define and transition_exists. The arguments are not read and the answer is
// -1 in both cases.
void F_TransitionNone(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, -1.0); }

void F_Sleep(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Widened before the multiplication: an argument of 3000000 gives 3000000000, which is more
    // than an int32 can hold.
    Timing_Sleep(int64_t{ZZGetInt32(args, 0)} * 1000);
}

// --------------------------------------------------------------- plane geometry

template <int32_t (*Test)(const float*)>
void F_Geometry(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // Ten slots fit the longest test, rectangle_in_triangle. Arguments that were not passed stay
    // 0, and those past the tenth are ignored, so Test can read its fixed slots without knowing
    // argc.
    float a[10] = {};
    for (int32_t k = 0; k < argc && k < 10; ++k) a[k] = ZZGetFloat(args, k);
    SetReal(result, Test(a));
}
// F_Geometry needs tests of one common shape, so this adapter and those after it spread the array
// over the separate parameters. The slot order is the script's argument order.
int32_t PointInRectangleArgs(const float* a) { return Geometry_PointInRectangle(a[0], a[1], a[2], a[3], a[4], a[5]); }
int32_t PointInTriangleArgs(const float* a) {
    return Geometry_PointInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}
int32_t PointInCircleArgs(const float* a) { return Geometry_PointInCircle(a[0], a[1], a[2], a[3], a[4]); }
int32_t RectangleInRectangleArgs(const float* a) {
    return Geometry_RectangleInRectangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}
int32_t RectangleInTriangleArgs(const float* a) {
    return Geometry_RectangleInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}
int32_t RectangleInCircleArgs(const float* a) {
    return Geometry_RectangleInCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

// Barycentric weights of p in the triangle (weights of p2 and p3), in single
// precision; false for a degenerate triangle.
bool Barycentric(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3, float* u, float* v) {
    // Solves q = u * a + v * b, where a and b are the sides from corner 1 and q leads from it to
    // the point. For the corners (0, 0), (10, 0), (0, 10) and the point (2, 3), aa and bb are 100,
    // ab is 0, ap is 20, bp is 30 and det is 10000, giving u 0.2 and v 0.3. Corner 1 has the
    // remaining weight, 0.5.
    const float ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, qx = px - x1, qy = py - y1;
    const float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
    const float ap = ax * qx + ay * qy, bp = bx * qx + by * qy;
    const float det = aa * bb - ab * ab;
    // Corners on one line give 0, and dividing by it would give no usable weights. The outputs are
    // left unwritten, so the caller must check the return value.
    if (det == 0.0f) return false;
    const float inv = 1.0f / det;
    *u = (bb * ap - ab * bp) * inv;
    *v = (aa * bp - ab * ap) * inv;
    return true;
}

// One row of the table below, holding exactly what Code_Function_Register is given for a built-in.
struct Record {
    const char* name;
    BuiltinProc function;
    // Functions such as F_MoveWrap read fixed argument positions without looking at argc, so this
    // number has to cover the highest position the function reads.
    int32_t argCount;
    // Passed through to the registration unchanged; nothing here acts on it.
    uint8_t flag;
};

// The registration order; callable ids depend on it.
const Record kFunctions[] = {
    // Moving and motion.
    {"move_random", F_MoveRandom, 2, 0},
    {"place_free", F_PlaceFree, 2, 0},
    {"place_empty", F_PlaceEmpty, 2, 0},
    {"place_meeting", F_PlaceMeeting, 3, 0},
    {"place_snapped", F_PlaceSnapped, 2, 0},
    {"move_snap", F_MoveSnap, 2, 0},
    {"move_towards_point", F_MoveTowardsPoint, 3, 0},
    {"move_contact", F_MoveContact, 1, 0},
    {"move_contact_solid", F_MoveContactWith<false>, 2, 0},
    {"move_contact_all", F_MoveContactWith<true>, 2, 0},
    {"move_outside_solid", F_MoveOutsideWith<false>, 2, 0},
    {"move_outside_all", F_MoveOutsideWith<true>, 2, 0},
    {"move_bounce", F_MoveBounce<false>, 1, 0},
    {"move_bounce_solid", F_MoveBounce<false>, 1, 0},
    {"move_bounce_all", F_MoveBounce<true>, 1, 0},
    {"move_wrap", F_MoveWrap, 3, 0},
    {"motion_set", F_MotionSet, 2, 0},
    {"motion_add", F_MotionAdd, 2, 0},
    {"distance_to_point", F_DistanceToPoint, 2, 0},
    {"distance_to_object", F_DistanceToObject, 1, 0},
    {"path_start", F_PathStart, 4, 0},
    {"path_end", F_PathEnd, 0, 0},
    // Motion planning (filled by the planning module).
    {"mp_linear_step", F_StandIn<-1>, 4, 0},
    {"mp_linear_path", F_StandIn<0>, 5, 1},
    {"mp_linear_step_object", F_StandIn<-1>, 4, 0},
    {"mp_linear_path_object", F_StandIn<0>, 5, 1},
    {"mp_potential_settings", F_StandIn<-1>, 4, 0},
    {"mp_potential_step", F_StandIn<-1>, 4, 0},
    {"mp_potential_path", F_StandIn<0>, 6, 1},
    {"mp_potential_step_object", F_StandIn<-1>, 4, 0},
    {"mp_potential_path_object", F_StandIn<0>, 6, 1},
    {"mp_grid_create", F_StandIn<-1>, 6, 1},
    {"mp_grid_destroy", F_StandIn<-1>, 1, 1},
    {"mp_grid_clear_all", F_StandIn<-1>, 1, 1},
    {"mp_grid_clear_cell", F_StandIn<-1>, 3, 1},
    {"mp_grid_clear_rectangle", F_StandIn<-1>, 5, 1},
    {"mp_grid_add_cell", F_StandIn<-1>, 3, 1},
    {"mp_grid_get_cell", F_StandIn<-1>, 3, 1},
    {"mp_grid_add_rectangle", F_StandIn<-1>, 5, 1},
    {"mp_grid_add_instances", F_StandIn<-1>, 3, 1},
    {"mp_grid_path", F_StandIn<1>, 7, 1},
    {"mp_grid_draw", F_StandIn<-1>, 1, 1},
    {"mp_grid_to_ds_grid", F_StandIn<-1>, 2, 1},
    // Collisions and instances.
    {"collision_point", F_CollisionPoint, 5, 0},
    {"collision_rectangle", F_CollisionRectangle, 7, 0},
    {"collision_circle", F_CollisionCircle, 6, 0},
    {"collision_ellipse", F_CollisionEllipse, 7, 0},
    {"collision_line", F_CollisionLine, 7, 0},
    {"instance_find", F_InstanceFind, 2, 0},
    {"instance_exists", F_InstanceExists, 1, 0},
    {"instance_number", F_InstanceNumber, 1, 0},
    {"instance_position", F_InstancePosition, 3, 0},
    {"instance_nearest", F_InstanceNearest, 3, 0},
    {"instance_furthest", F_InstanceFurthest, 3, 0},
    {"instance_place", F_InstancePlace, 3, 0},
    {"instance_create", F_InstanceCreate, 3, 0},
    {"instance_copy", F_InstanceCopy, 1, 0},
    {"instance_change", F_InstanceChange, 2, 0},
    {"instance_destroy", F_InstanceDestroy, 0, 0},
    {"instance_sprite", F_InstanceSprite, 1, 0},
    {"position_empty", F_PositionEmpty, 2, 0},
    {"position_meeting", F_PositionMeeting, 3, 0},
    {"position_destroy", F_PositionDestroy, 2, 0},
    {"position_change", F_PositionChange, 4, 0},
    // Activation.
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1, 0},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1, 0},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0},
    {"instance_activate_all", F_InstanceActivateAll, 0, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1, 0},
    {"instance_activate_region", F_InstanceActivateRegion, 5, 0},
    // Rooms, game and timing (the saved-game members are filled by that module).
    {"room_goto", F_RoomGoto, 1, 0},
    {"room_goto_previous", F_RoomGotoPrevious, 0, 0},
    {"room_goto_next", F_RoomGotoNext, 0, 0},
    {"room_previous", F_RoomPrevious, 1, 0},
    {"room_next", F_RoomNext, 1, 0},
    {"room_restart", F_RoomRestart, 0, 0},
    {"game_end", F_GameEnd, 0, 0},
    {"game_restart", F_GameRestart, 0, 0},
    {"game_load", F_StandIn<-1>, 1, 0},
    {"game_save", F_StandIn<-1>, 1, 0},
    {"game_save_buffer", F_StandIn<-1>, 1, 0},
    {"game_load_buffer", F_StandIn<-1>, 1, 0},
    {"transition_define", F_TransitionNone, 2, 1},
    {"transition_exists", F_TransitionNone, 1, 1},
    {"sleep", F_Sleep, 1, 0},
    // Plane geometry.
    {"point_in_rectangle", F_Geometry<PointInRectangleArgs>, 6, 1},
    {"point_in_triangle", F_Geometry<PointInTriangleArgs>, 8, 1},
    {"point_in_circle", F_Geometry<PointInCircleArgs>, 5, 1},
    {"rectangle_in_rectangle", F_Geometry<RectangleInRectangleArgs>, 8, 1},
    {"rectangle_in_triangle", F_Geometry<RectangleInTriangleArgs>, 10, 1},
    {"rectangle_in_circle", F_Geometry<RectangleInCircleArgs>, 7, 1},
};
// Stops the build when a row is added or removed without changing the declared count. It cannot
// notice two rows that were swapped, so the order has to be watched by hand.
static_assert(std::size(kFunctions) == FUNCTION_INSTANCE_COUNT, "the family registers 91 built-ins");

}  // namespace

void Function_Instance_Register() {
    // Walks the table from front to back. A row inserted in the middle would push each later
    // built-in one place further, so the position of a new row matters.
    for (const Record& r : kFunctions) Code_Function_Register(r.name, r.function, r.argCount, r.flag);
}

// ------------------------------------------------------------- direct entries

int32_t ZZInstanceCreate(float x, float y, int32_t object) {
    // The object comes last in this entry but first in the command, so the arguments change
    // places. Null becomes -1.
    CInstance* i = Command_CreateInstance(object, x, y);
    return i != nullptr ? i->id : -1;
}

void ZZInstanceDestroy(CInstance* instance) { Command_DestroyInstance(instance); }

// Makes the file-local function reachable from outside, so C++ callers get the same treatment of
// self and other as the instance_number built-in. The next entry does so for instance_exists.
int32_t ZZInstanceNumber(CInstance* self, CInstance* other, int32_t selector) {
    return InstanceNumber(self, other, selector);
}

bool ZZInstanceExists(CInstance* self, CInstance* other, int32_t selector) {
    return InstanceExists(self, other, selector);
}

void ZZRoomGotoNext() { Command_RoomGotoNext(); }
void ZZGameEnd() { Command_GameEnd(); }

// Rounds towards minus infinity and not towards zero: -1.5 gives -2.
float FloatFloor(float v) { return std::floor(v); }

// ------------------------------------------------------------- plane geometry

int32_t Geometry_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2) {
    // All four edges belong to the rectangle. The corners are not sorted, so x1 must not exceed
    // x2, nor y1 exceed y2, or no point can match.
    return x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0;
}

int32_t Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    float u = 0.0f, v = 0.0f;
    // A triangle with no area contains nothing, not even its own corners.
    if (!Barycentric(px, py, x1, y1, x2, y2, x3, y3, &u, &v)) return 0;
    // The two edges that meet at corner 1 belong to the triangle, while the edge opposite it does
    // not because the sum must stay below 1. In the triangle (0, 0), (10, 0), (0, 10) the point
    // (5, 0) gives 0.5 and 0 and is in; (5, 5) gives 0.5 and 0.5 and is out.
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f ? 1 : 0;
}

int32_t Geometry_PointInCircle(float px, float py, float cx, float cy, float r) {
    const float dx = px - cx, dy = py - cy;
    // The rim counts as inside: the point (3, 4) lies exactly 5 from the origin and matches a
    // radius of 5. A negative radius never matches, since the root is not below 0.
    return r >= std::sqrt(dx * dx + dy * dy) ? 1 : 0;
}

int32_t Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                      float dy2) {
    // Both rectangles are sorted first, so either may be given by any two opposite corners.
    const float sl = std::fmin(sx1, sx2), sr = std::fmax(sx1, sx2), st = std::fmin(sy1, sy2), sb = std::fmax(sy1, sy2);
    const float dl = std::fmin(dx1, dx2), dr = std::fmax(dx1, dx2), dt = std::fmin(dy1, dy2), db = std::fmax(dy1, dy2);
    // Containment must be tested before overlap, because a contained rectangle passes the overlap
    // test too. Against a target from 0 to 10 on both axes, a source from 2 to 5 gives 1 and one
    // from 5 to 15 gives 2. Shared edges count in both tests.
    if (sl >= dl && sr <= dr && st >= dt && sb <= db) return 1;
    if (sl <= dr && sr >= dl && st <= db && sb >= dt) return 2;
    return 0;
}

int32_t Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                                     float x3, float y3) {
    // The other two corners are combined from the two given ones, so the order in which the script
    // names them does not matter.
    const float corners[4][2] = {{sx1, sy1}, {sx2, sy1}, {sx2, sy2}, {sx1, sy2}};
    int32_t inside = 0;
    for (const auto& c : corners) inside += Geometry_PointInTriangle(c[0], c[1], x1, y1, x2, y2, x3, y3);
    // All four corners inside gives 1, one to three gives 2, none gives 0. Each corner follows the
    // edge rule of Geometry_PointInTriangle, so one lying on the edge opposite the triangle's
    // first corner is not counted.
    return inside == 4 ? 1 : (inside > 0 ? 2 : 0);
}

int32_t Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r) {
    // Squared distances are compared with the squared radius, which spares a square root for each
    // point.
    const float r2 = r * r;
    auto within = [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy <= r2;
    };
    // Clamping the centre to the rectangle gives its point nearest to the circle; if even that is
    // out of reach, nothing touches. This relies on sx1 <= sx2 and sy1 <= sy2. For a rectangle
    // from 10 to 20 on both axes and a circle at (0, 15) with radius 10, the nearest point is (10,
    // 15), exactly 10 away, so they touch.
    const float nx = std::fmin(std::fmax(sx1, cx), sx2), ny = std::fmin(std::fmax(sy1, cy), sy2);
    if (!within(nx, ny)) return 0;
    // Four corners inside are enough for 1, because a circle is convex and then holds everything
    // between them. In the example above the corner (20, 10) has a squared distance of 425 against
    // 100, so the result is 2.
    return within(sx1, sy1) && within(sx2, sy1) && within(sx2, sy2) && within(sx1, sy2) ? 1 : 2;
}
