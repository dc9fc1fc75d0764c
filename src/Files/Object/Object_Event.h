// Event dispatch: finding an object's event through its parents, performing
// it with the nesting limit and the current-event state, the pass stamp that
// keeps instances made during a pass out of it, and the view of the current
// room that the passes read.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"

// Nested PerformEvent calls beyond this are a fatal error.
constexpr int32_t EVENT_NESTING_LIMIT = 32;
constexpr int32_t EVENT_VIEW_COUNT = 8;

// What the passes need of the running room. Views are in room pixels.
struct EventRoomView {
    bool visible = false;
    float x = 0, y = 0, width = 0, height = 0;
};

// The running room as the passes and the room-change filter see it. They ask
// at the moment they need a value, never keeping a copy, so a change made by
// game code (a view moved, the room resized or made persistent) counts from
// the next check on, in the same step. Installed by the room module while a
// room is current.
class EventRoom {
  public:
    virtual ~EventRoom() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool Persistent() const = 0;
    virtual bool ViewsEnabled() const = 0;
    // v in 0..EVENT_VIEW_COUNT-1.
    virtual EventRoomView View(int32_t v) const = 0;
    // Window pixels to room coordinates; the default is the mapping given
    // to Event_SetMouseToRoom.
    virtual void MouseToRoom(int32_t windowX, int32_t windowY, float* roomX, float* roomY) const;
};
// The mapping of window pixels to room coordinates through the running
// room's views, which start-up installs from the window services; null (the
// default) keeps the numbers.
using EventMouseToRoomFn = void (*)(int32_t windowX, int32_t windowY, float* roomX, float* roomY);
void Event_SetMouseToRoom(EventMouseToRoomFn fn);
// Borrowed; null: no room (outside-room and view checks are skipped).
void Event_SetRoom(const EventRoom* room);
const EventRoom* Event_Room();

// A room described by a plain record, for callers without a room module (the
// record is borrowed and read on every use, so changing it counts at once).
struct EventRoomInfo {
    int32_t width = 0;
    int32_t height = 0;
    bool persistent = false;
    bool viewsEnabled = false;
    EventRoomView views[EVENT_VIEW_COUNT];
    // Window pixels to room coordinates; null: the installed mapping
    // (Event_SetMouseToRoom).
    void (*mouseToRoom)(int32_t windowX, int32_t windowY, float* roomX, float* roomY) = nullptr;
};
// Installs room as the running room (through Event_SetRoom); null: no room.
void Event_SetRoomInfo(const EventRoomInfo* room);
// The pending room request (New_Room) the frame loop keeps, read through
// this pointer; null or -1: no change pending.
void Event_SetRoomRequest(const int32_t* newRoom);
namespace event_detail {
extern const int32_t* g_RoomRequest;  // see Event_SetRoomRequest; never null
extern int32_t g_Depth;               // nested PerformEvent calls
extern const char* g_OwnerName;       // the running event's owner, beside g_CurrentEvent
extern uint32_t g_ContextChanges;     // counts SetContext calls
// Sets the current-event state and the error context together.
void SetContext(const CurrentEventState& state, const char* ownerName);
// The fatal report of a nesting past the limit; takes the depth back.
[[gnu::cold]] void NestingTooDeep();
}  // namespace event_detail
// Inline: the instance walks ask before every instance.
inline bool Event_RoomChangePending() { return *event_detail::g_RoomRequest != -1; }

// Takes the next pass stamp: instances whose creation value is greater take
// no part in the pass.
inline uint64_t Event_TakePassStamp() { return g_InstancePassCounter++; }
inline bool Event_TakesPart(const CInstance* inst, uint64_t stamp) {
    return !inst->MarkedOrDeactivated() && inst->passStamp <= stamp;
}

// The event of (type, subtype) for objectIndex itself or through its parents
// (collisions also through the other object's ancestors); owner receives the
// object whose table holds it. Null when none or the object does not exist.
CEvent* FindEvent(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner);

// An event found once and run for many instances.
struct ResolvedEvent {
    CEvent* event = nullptr;
    int32_t owner = -1;
    const char* ownerName = "";  // the owner's name; lives as long as the object
};
bool Event_Resolve(int32_t objectIndex, int32_t type, int32_t subtype, ResolvedEvent* out);
// Runs a resolved event with the nesting limit, the current-event state and
// the error context set, restoring both afterwards. False when the limit is
// hit or the code did not run.
bool Event_Run(const ResolvedEvent& r, CInstance* self, CInstance* other, int32_t type, int32_t subtype);
int32_t Event_NestingDepth();

// False when there is no event.
bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// While a room change is pending only create, destroy, alarm and other
// events run, and only for instances that are persistent or in a persistent
// room.
bool Event_AllowedDuringRoomChange(const CInstance* self, int32_t type);
void PerformEventForObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
void PerformEventForInstance(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
void PerformEventAll(int32_t type, int32_t subtype);
void PerformTimeLineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// Performs (type, subtype) for one instance after another, finding the event
// again only when the instance's object differs from the previous one's. The
// current-event state and error context are set when the event changes and
// put back when the performer goes out of scope (nested events restore what
// they found, so the state stays valid in between). The nesting depth counts
// the performer once, from the first code it runs to its end: the limit is
// checked there, and nested events count from it as from any event.
class EventPerformer {
  public:
    EventPerformer(int32_t type, int32_t subtype);
    ~EventPerformer();
    EventPerformer(const EventPerformer&) = delete;
    EventPerformer& operator=(const EventPerformer&) = delete;

    void operator()(CInstance* inst) {
        // Only running code requests a room change, so the request is read
        // once at the start and after each run.
        if (m_roomChange && !Event_AllowedDuringRoomChange(inst, m_type)) return;
        if (inst->objectIndex != m_object) Resolve(inst->objectIndex);
        if (m_function != nullptr || m_byteCode) Run(inst);
    }
    // operator() for each instance of items[0, n) that takes part in the
    // pass of stamp (null entries skipped; items is read through the
    // reference at every step, as the code run may append to it and move
    // it). While the instances are of the object last resolved, no room
    // change is pending and the state this performer set still stands, the
    // event's function is called with no further checks: a pass over one
    // object's instances costs little more than the calls themselves.
    void RunEach(const std::vector<CInstance*>& items, size_t n, uint64_t stamp);

  private:
    void Resolve(int32_t objectIndex);
    // Inline: a pass runs it once per instance. What CEvent::Execute does,
    // with the compiled function found once per object.
    void Run(CInstance* inst) {
        using namespace event_detail;
        if (!m_counted) [[unlikely]] {
            if (++g_Depth > EVENT_NESTING_LIMIT) {
                NestingTooDeep();
                return;
            }
            m_counted = true;
        }
        // Anything that set the state since this performer did (a nested
        // event sets and restores it) makes it set again.
        if (g_ContextChanges != m_contextSet) [[unlikely]] {
            SetContext(CurrentEventState{m_event.owner, m_type, m_subtype}, m_event.ownerName);
            m_contextSet = g_ContextChanges;
        }
        if (m_function == nullptr) {
            // Byte code: the event's code object runs it (and times it).
            m_event.event->Execute(inst, inst);
            m_roomChange = Event_RoomChangePending();
            return;
        }
        RValue result{};
        result.kind = KIND_UNDEFINED;
        {
            const ProfilerSite site(PROFILE_CODE, m_event.event->m_codeIndex);
            m_function(inst, inst, result, 0, nullptr);
        }
        result.Free();
        m_roomChange = Event_RoomChangePending();
    }

    int32_t m_type, m_subtype;
    int32_t m_object = INT32_MIN;
    ResolvedEvent m_event;
    ZZNativeFunction m_function = nullptr;  // the event's compiled function; null: nothing runs
    bool m_byteCode = false;                // no compiled function, but byte code to run
    bool m_counted = false;                 // g_Depth includes this performer
    bool m_roomChange = Event_RoomChangePending();
    CurrentEventState m_saved;
    const char* m_savedName;
    uint32_t m_contextSet;  // g_ContextChanges after this performer set the state
};

// Calls walk(array, n) for every object in list (type, subtype), in list
// order: array is the object's own list in its array form (contiguous, for
// walks that are bound by memory), with a null where an instance was
// removed, and n its length when the walk starts. During a pass only
// instances made in it join an object, and the pass stamp leaves them out,
// so a walk ends at n; the array itself may move as they are appended, so
// walk reads it through the reference.
template <typename Walk>
void Event_ForEachListObject(int32_t type, int32_t subtype, Walk&& walk) {
    const ObjectEventList& list = ObjectLists_Get(type, subtype);
    for (int32_t k = 0; k < list.count; ++k) {
        CObject* o = Object_Get(list.objects[k]);
        if (o == nullptr) continue;
        CObjectInstanceWalk walking(o);
        const std::vector<CInstance*>& array = o->m_instanceArray;
        walk(array, array.size());
    }
}

// Instances ahead of the one running whose records start loading.
constexpr size_t EVENT_PREFETCH_AHEAD = 4;

// Calls f for every instance of every object in list (type, subtype) that
// takes part in the pass of stamp, in list order and then instance order.
template <typename F>
void Event_ForEachListInstance(int32_t type, int32_t subtype, uint64_t stamp, F&& f) {
    Event_ForEachListObject(type, subtype, [&](const std::vector<CInstance*>& array, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (i + EVENT_PREFETCH_AHEAD < n) __builtin_prefetch(array[i + EVENT_PREFETCH_AHEAD]);
            CInstance* inst = array[i];
            if (inst != nullptr && Event_TakesPart(inst, stamp)) f(inst);
        }
    });
}

// The common pass: a new stamp, then (type, subtype) for every instance of
// the list's objects.
void Event_PerformListPass(int32_t type, int32_t subtype);
