/*
 * Runs the event passes of one game step: step, alarm, keyboard, joystick, mouse, room and view
 * bounds, and timelines. Most handlers decide from input or instance state which subtypes apply,
 * then walk the list of instances that have that event and perform it on those that pass a test;
 * timelines walk the room's active instances instead. A pass stamp is taken before a walk and
 * passed along to settle which instances take part. HandleMouse stores the pointer position before
 * its passes, which test instance shapes against it. Event code may change rooms, objects or
 * timelines, so these are looked up again between parts.
 */
#include "Files/Object/Object_Passes.h"

#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Event.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Platform/Input/Input.h"
#include "Platform/Window/Window.h"

// In room coordinates while there is a room, otherwise in window coordinates. HandleMouse writes
// both pairs before its first pass and leaves them alone while the window is not visible.
float g_EventMouseX = 0, g_EventMouseY = 0;
float g_EventMousePreviousX = 0, g_EventMousePreviousY = 0;

namespace {

// Starts true so that the first HandleJoystick call detects; later calls reuse the stored answers
// until detection is requested again.
bool g_DetectJoysticks = true;
// Indexed by joystick number from 1, hence the extra slot; slot 0 is not used.
bool g_JoystickPresent[INPUT_JOYSTICK_COUNT + 1] = {};

// Mouse-over state: state (1 over, 2 not over) + 4 x the bits that changed.
constexpr int32_t MOUSE_OVER = 1;
constexpr int32_t MOUSE_NOT_OVER = 2;

// An instance-bound mouse event: only instances whose shape holds the mouse.
void MouseInstancePass(int32_t subtype) {
    const uint64_t stamp = Event_TakePassStamp();
    EventPerformer perform(EVENT_MOUSE, subtype);
    Event_ForEachListInstance(EVENT_MOUSE, subtype, stamp, [&](CInstance* inst) {
        if (inst->CollisionPoint(g_EventMouseX, g_EventMouseY, true)) perform(inst);
    });
}

// Works in two phases under one stamp: first the over state of every instance concerned is
// updated, then enter events run, then leave events. Updating first means that code in an enter
// event which moves instances cannot change who gets a leave event in this pass.
void MouseEnterLeave() {
    const uint64_t stamp = Event_TakePassStamp();
    // An object in both lists would update its instances twice; the lists
    // are ascending, so merging them visits each object once.
    const ObjectEventList& enter = ObjectLists_Get(EVENT_MOUSE, MOUSE_ENTER);
    const ObjectEventList& leave = ObjectLists_Get(EVENT_MOUSE, MOUSE_LEAVE);
    auto update = [&](int32_t objectIndex) {
        CObject* o = Object_Get(objectIndex);
        // The lists keep the indices found when they were built, and Object_Delete does not remove
        // an index from them, so a listed object may be gone.
        if (o == nullptr) return;
        for (auto* n = o->m_instances.first; n != nullptr; n = n->next) {
            CInstance* inst = n->value;
            if (!Event_TakesPart(inst, stamp)) continue;
            const int32_t old = inst->mouseOver & 3;
            const int32_t now = inst->CollisionPoint(g_EventMouseX, g_EventMouseY, true) ? MOUSE_OVER : MOUSE_NOT_OVER;
            // Going from not over (2) to over (1) gives 1 + 4 * 3 = 13, whose changed bit 1
            // triggers enter. Staying over gives 1 + 4 * 0 = 1, which triggers nothing. Leaving
            // gives 2 + 4 * 3 = 14, whose changed bit 2 triggers leave.
            inst->mouseOver = now + 4 * (now ^ old);
        }
    };
    int32_t a = 0, b = 0;
    // With enter {3, 7} and leave {3, 5} this updates 3, 5, 7: both cursors step past 3 together.
    // A second update in one pass would find old equal to now and wipe the changed bits.
    while (a < enter.count || b < leave.count) {
        int32_t next;
        if (b >= leave.count || (a < enter.count && enter.objects[a] <= leave.objects[b])) {
            next = enter.objects[a];
        } else {
            next = leave.objects[b];
        }
        while (a < enter.count && enter.objects[a] == next) ++a;
        while (b < leave.count && leave.objects[b] == next) ++b;
        update(next);
    }
    EventPerformer onEnter(EVENT_MOUSE, MOUSE_ENTER);
    Event_ForEachListInstance(EVENT_MOUSE, MOUSE_ENTER, stamp, [&](CInstance* inst) {
        if ((inst->mouseOver & 3) == MOUSE_OVER && ((inst->mouseOver >> 2) & 1) != 0) onEnter(inst);
    });
    EventPerformer onLeave(EVENT_MOUSE, MOUSE_LEAVE);
    Event_ForEachListInstance(EVENT_MOUSE, MOUSE_LEAVE, stamp, [&](CInstance* inst) {
        if ((inst->mouseOver & 3) == MOUSE_NOT_OVER && ((inst->mouseOver >> 2) & 2) != 0) onLeave(inst);
    });
}

// Edges count as inside, so a box that exactly fills the region does not cause a boundary event.
bool BoxInside(const CInstance* i, float l, float t, float r, float b) {
    return i->bboxLeft >= l && i->bboxRight <= r && i->bboxTop >= t && i->bboxBottom <= b;
}
// Touching counts as overlapping: in a room 640 wide, a box whose left side is at 640 is not yet
// outside.
bool BoxOverlaps(const CInstance* i, float l, float t, float r, float b) {
    return i->bboxRight >= l && i->bboxLeft <= r && i->bboxBottom >= t && i->bboxTop <= b;
}
bool PointInside(const CInstance* i, float l, float t, float r, float b) {
    return i->x >= l && i->x <= r && i->y >= t && i->y <= b;
}
// Instances with a sprite or a mask are judged by their box, others by their
// position.
bool HasShape(CInstance* i) {
    // Also refreshes the bounding box, so it has to run before BoxInside or BoxOverlaps reads the
    // box fields.
    if (i->spriteIndex < 0 && i->maskIndex < 0) return false;
    i->UpdateBoundingBox();
    return true;
}

// Reacts to the change, not the state: the event runs when the instance is found outside with
// outsideRoom still false, and the flag then blocks repeats until a pass finds it inside again.
void OutsideRoom(const EventRoom& room) {
    const float w = static_cast<float>(room.Width()), h = static_cast<float>(room.Height());
    const uint64_t stamp = Event_TakePassStamp();
    EventPerformer perform(EVENT_OTHER, OTHER_OUTSIDE_ROOM);
    Event_ForEachListInstance(EVENT_OTHER, OTHER_OUTSIDE_ROOM, stamp, [&](CInstance* inst) {
        const bool inside = HasShape(inst) ? BoxOverlaps(inst, 0, 0, w, h) : PointInside(inst, 0, 0, w, h);
        if (inside) {
            inst->outsideRoom = false;
            return;
        }
        if (!inst->outsideRoom) perform(inst);
        inst->outsideRoom = true;
    });
}

struct Region {
    float l, t, r, b;
};

// Performs (7, subtype) for every instance that is not entirely inside the
// region (whole true) or does not overlap it at all (whole false).
void RegionPass(int32_t subtype, uint64_t stamp, const Region& g, bool whole) {
    // Unlike OutsideRoom this keeps no flag, so the event repeats on every pass for as long as the
    // instance fails the test.
    EventPerformer perform(EVENT_OTHER, subtype);
    Event_ForEachListInstance(EVENT_OTHER, subtype, stamp, [&](CInstance* inst) {
        bool in;
        if (!HasShape(inst)) {
            in = PointInside(inst, g.l, g.t, g.r, g.b);
        } else {
            in = whole ? BoxInside(inst, g.l, g.t, g.r, g.b) : BoxOverlaps(inst, g.l, g.t, g.r, g.b);
        }
        if (!in) perform(inst);
    });
}

void Boundary(const EventRoom& room) {
    const Region g{0, 0, static_cast<float>(room.Width()), static_cast<float>(room.Height())};
    RegionPass(OTHER_BOUNDARY, Event_TakePassStamp(), g, true);
}

// Each view is read just before its own pass, so one moved by an earlier
// event (of this step or of this very pass) is judged where it is now.
void ViewPasses(const EventRoom& room, int32_t firstSubtype, bool whole) {
    const uint64_t stamp = Event_TakePassStamp();
    for (int32_t v = 0; v < EVENT_VIEW_COUNT; ++v) {
        const EventRoomView view = room.View(v);
        if (!view.visible) continue;
        // The far edges are rounded as sums, not as rounded position plus size: x 10.4 with width
        // 100.3 gives 10 to 111, not 10 to 110.
        const Region rect{std::nearbyint(view.x), std::nearbyint(view.y), std::nearbyint(view.x + view.width),
                          std::nearbyint(view.y + view.height)};
        RegionPass(firstSubtype + v, stamp, rect, whole);
    }
}

// The moments of one timeline advance of inst, then the new position.
void AdvanceTimeLine(CInstance* inst) {
    // Start, speed and previous position are copied before any moment runs, so code in a moment
    // cannot shift the range being played. The caller must have checked that the timeline exists,
    // as the first lookup below relies on it.
    const int32_t index = inst->timelineIndex;
    const float start = inst->timelinePosition;
    const float speed = inst->timelineSpeed;
    const float previous = inst->timelinePrevious;
    // Moments are found again by time after each one runs, since a moment's
    // code may add or clear moments.
    auto timeline = [index]() { return TimeLine_Get(index); };
    if (speed > 0 || speed == 0) {
        // The range includes lo but not hi: from 4 at speed 2 the moments at 4 and 5 run, and 6 is
        // left for the next advance. At speed 0 it runs from the previous position up to the
        // current one, so moments skipped by setting the position forward are still performed.
        const float lo = speed > 0 ? start : previous;
        const float hi = speed > 0 ? start + speed : start;
        for (int32_t m = timeline()->FirstMomentFrom(lo);;) {
            CTimeLine* t = timeline();
            if (t == nullptr || m >= t->GetMomentCount() || !(t->GetMomentTime(m) < hi)) break;
            const int32_t time = t->GetMomentTime(m);
            PerformTimeLineMoment(inst, inst, index, m);
            t = timeline();
            if (t == nullptr) break;
            // Moment times are whole numbers, so time + 1 is the earliest possible successor.
            // Adding in double keeps the largest int32_t time from overflowing.
            m = t->FirstMomentFrom(static_cast<double>(time) + 1.0);
        }
    } else {
        // Mirrors the forward case, with the start included and the far end left out: from 4 at
        // speed -2 the moments at 4 and 3 run, and 2 waits.
        const float lo = start + speed;
        for (int32_t m = timeline()->LastMomentUpTo(start); m >= 0;) {
            CTimeLine* t = timeline();
            if (t == nullptr || m >= t->GetMomentCount() || !(t->GetMomentTime(m) > lo)) break;
            const int32_t time = t->GetMomentTime(m);
            PerformTimeLineMoment(inst, inst, index, m);
            t = timeline();
            if (t == nullptr) break;
            m = t->LastMomentUpTo(static_cast<double>(time) - 1.0);
        }
    }
    // A position that differs from start was set by a moment's code and is kept, so a jump made
    // there is not overwritten.
    if (inst->timelinePosition == start) inst->timelinePosition = start + speed;
    inst->timelinePrevious = start;
    CTimeLine* t = timeline();
    if (!inst->timelineLoop || t == nullptr || t->GetMomentCount() == 0) return;
    const float last = static_cast<float>(t->GetMomentTime(t->GetMomentCount() - 1));
    // Wraps only once strictly past the end. With the last moment at 10, position 10 stays so that
    // moment can still run, while 11 becomes 0 and the excess is dropped. Backwards, 0 likewise
    // stays and a negative position goes to the last moment.
    if (speed >= 0 && inst->timelinePosition > last) inst->timelinePosition = 0;
    if (speed < 0 && inst->timelinePosition < 0) inst->timelinePosition = last;
}

}  // namespace

void HandleStep(int32_t subtype) {
    ProfilerSite site(PROFILE_PHASE, 4);
    Event_PerformListPass(EVENT_STEP, subtype);
}

void HandleAlarm() {
    ProfilerSite site(PROFILE_PHASE, 8);
    const uint64_t stamp = Event_TakePassStamp();
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) {
        EventPerformer perform(EVENT_ALARM, n);
        Event_ForEachListInstance(EVENT_ALARM, n, stamp, [&](CInstance* inst) {
            // A negative alarm is idle. Set to 2, it goes to 1, then to 0 and performs, then to -1
            // and rests; set to 0, it goes to -1 without performing. Counting happens only for
            // instances whose object has the event for this alarm.
            if (inst->alarm[n] < 0) return;
            if (--inst->alarm[n] == 0) perform(inst);
        });
    }
}

void HandleKeyboard() {
    bool anyDown = false, anyPressed = false, anyReleased = false;
    for (int32_t k = 8; k <= 255; ++k) {
        const bool pressed = IO_KeyPressed(k);
        // A press counts as down, so a key pressed and released within one step still gets its
        // keyboard event.
        if (IO_KeyDown(k) || pressed) {
            anyDown = true;
            Event_PerformListPass(EVENT_KEYBOARD, k);
        }
        if (pressed) {
            anyPressed = true;
            Event_PerformListPass(EVENT_KEYPRESS, k);
        }
        if (IO_KeyReleased(k)) {
            anyReleased = true;
            Event_PerformListPass(EVENT_KEYRELEASE, k);
        }
    }
    // Subtype 1 stands for some key and 0 for none, and one of the two runs for each event type.
    // With just key 65 held from before, that is keyboard 1, keypress 0 and keyrelease 0.
    Event_PerformListPass(EVENT_KEYBOARD, anyDown ? 1 : 0);
    Event_PerformListPass(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    Event_PerformListPass(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

void Event_RequestJoystickDetection() { g_DetectJoysticks = true; }

void HandleJoystick() {
    if (g_DetectJoysticks) {
        g_DetectJoysticks = false;
        for (int j = 1; j <= INPUT_JOYSTICK_COUNT; ++j) g_JoystickPresent[j] = Input_JoystickDetect(j);
    }
    for (int j = 1; j <= INPUT_JOYSTICK_COUNT; ++j) {
        InputJoystickReading r;
        if (!g_JoystickPresent[j] || !Input_JoystickRead(j, &r)) continue;
        // Joystick 1 uses 16 to 19 for directions and 21 to 28 for buttons; the others use 31 to
        // 34 and 36 to 43.
        const int32_t base = j == 1 ? 16 : 31;  // Left; Right, Up, Down follow, buttons from base + 5
        // Readings from 20000 to 44000 count as centred. The axes are tested separately, so a
        // diagonal performs two direction events.
        if (r.x < 20000) Event_PerformListPass(EVENT_MOUSE, base);
        if (r.x > 44000) Event_PerformListPass(EVENT_MOUSE, base + 1);
        if (r.y < 20000) Event_PerformListPass(EVENT_MOUSE, base + 2);
        if (r.y > 44000) Event_PerformListPass(EVENT_MOUSE, base + 3);
        for (int32_t n = 1; n <= 8; ++n) {
            if ((r.buttons & (1u << (n - 1))) != 0) Event_PerformListPass(EVENT_MOUSE, base + 4 + n);
        }
    }
}

void HandleMouse() {
    ProfilerSite site(PROFILE_PHASE, 9);
    if (!Window_IsVisible()) return;
    g_EventMousePreviousX = g_EventMouseX;
    g_EventMousePreviousY = g_EventMouseY;
    const int wx = IO_GetPointerX(0), wy = IO_GetPointerY(0);
    const EventRoom* room = Event_Room();
    if (room != nullptr) {
        room->MouseToRoom(wx, wy, &g_EventMouseX, &g_EventMouseY);
    } else {
        g_EventMouseX = static_cast<float>(wx);
        g_EventMouseY = static_cast<float>(wy);
    }
    bool anyHeld = false;
    for (int b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonDown(b, 0) && !IO_MouseButtonPressed(b, 0)) continue;
        anyHeld = true;
        // Button b maps to instance events 0 to 2 when held, 4 to 6 when pressed and 7 to 9 when
        // released; the matching global events are 50 to 52, 53 to 55 and 56 to 58.
        MouseInstancePass(b - 1);
        Event_PerformListPass(EVENT_MOUSE, 49 + b);
    }
    if (!anyHeld) MouseInstancePass(MOUSE_NO_BUTTON);
    for (int b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonPressed(b, 0)) continue;
        MouseInstancePass(b + 3);
        // Runs once per pressed button, so two buttons pressed in the same step perform it twice.
        Event_PerformListPass(EVENT_MOUSE, MOUSE_ANY_PRESSED);
        Event_PerformListPass(EVENT_MOUSE, 52 + b);
    }
    for (int b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonReleased(b, 0)) continue;
        MouseInstancePass(b + 6);
        Event_PerformListPass(EVENT_MOUSE, MOUSE_ANY_RELEASED);
        Event_PerformListPass(EVENT_MOUSE, 55 + b);
    }
    MouseEnterLeave();
    if (IO_WheelUp(0)) Event_PerformListPass(EVENT_MOUSE, MOUSE_WHEEL_UP);
    if (IO_WheelDown(0)) Event_PerformListPass(EVENT_MOUSE, MOUSE_WHEEL_DOWN);
}

void HandleOther() {
    ProfilerSite site(PROFILE_PHASE, 10);
    // The room is asked again before each part: an event of an earlier part
    // may have changed it.
    if (const EventRoom* room = Event_Room()) OutsideRoom(*room);
    if (const EventRoom* room = Event_Room()) Boundary(*room);
    if (const EventRoom* room = Event_Room(); room != nullptr && room->ViewsEnabled()) {
        ViewPasses(*room, OTHER_OUTSIDE_VIEW, false);
    }
    if (const EventRoom* room = Event_Room(); room != nullptr && room->ViewsEnabled()) {
        ViewPasses(*room, OTHER_BOUNDARY_VIEW, true);
    }
}

void HandleTimeLines() {
    InstanceRoomView* room = Instance_CurrentRoom();
    if (room == nullptr || room->active == nullptr) return;
    const uint64_t stamp = Event_TakePassStamp();
    // Any active instance may run a timeline whatever events its object has, so this walks the
    // room's active list rather than an event list.
    for (CInstance* p = room->active->first; p != nullptr; p = p->next) {
        if (!Event_TakesPart(p, stamp) || !p->timelineRunning) continue;
        CTimeLine* t = TimeLine_Get(p->timelineIndex);
        // AdvanceTimeLine depends on this check. It is made per instance because a moment run for
        // an earlier one may have removed or emptied the timeline.
        if (t == nullptr || t->GetMomentCount() == 0) continue;
        AdvanceTimeLine(p);
    }
}
