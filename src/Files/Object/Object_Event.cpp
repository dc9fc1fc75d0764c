/*
 * Finds and runs the code of object events and timeline moments. A request is resolved through the
 * parent chain to an event and its owner, the current-event context is set to that owner, the code
 * runs, and the previous context is put back, so events can nest. The context, the nesting depth
 * and a counter of context changes are shared globals. EventPerformer spreads this work over a
 * whole pass: it resolves once per object and uses the counter to notice when nested code has
 * replaced its context. The room and the room request are borrowed pointers installed from
 * outside.
 */
#include "Files/Object/Object_Event.h"

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Script/Script_Main.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"

namespace {

const EventRoom* g_Room = nullptr;
EventMouseToRoomFn g_MouseToRoom = nullptr;

// Reads a borrowed EventRoomInfo through on every call.
class InfoRoom final : public EventRoom {
  public:
    // Read without a null test: Event_SetRoomInfo makes g_Room point at this adapter only together
    // with a non-null info.
    const EventRoomInfo* info = nullptr;
    int32_t Width() const override { return info->width; }
    int32_t Height() const override { return info->height; }
    bool Persistent() const override { return info->persistent; }
    bool ViewsEnabled() const override { return info->viewsEnabled; }
    EventRoomView View(int32_t v) const override { return info->views[v]; }
    void MouseToRoom(int32_t wx, int32_t wy, float* rx, float* ry) const override {
        if (info->mouseToRoom != nullptr) {
            info->mouseToRoom(wx, wy, rx, ry);
        } else {
            // The qualified name calls the base version directly; an unqualified call would
            // dispatch back here without end.
            EventRoom::MouseToRoom(wx, wy, rx, ry);
        }
    }
};
InfoRoom g_InfoRoom;
using event_detail::g_Depth;
using event_detail::g_OwnerName;
using event_detail::SetContext;

// Never null, so the result can go straight into the error context. The text still belongs to the
// object.
const char* NameOf(const CObject* o) {
    const char* n = o != nullptr ? o->GetName() : nullptr;
    return n != nullptr ? n : "<undefined>";
}

// What the room request reads while none is installed.
const int32_t kNoRoomRequest = -1;

}  // namespace

// Never null: without an installed request it points at a constant -1, which lets
// RunWhileUnchanged read it on every call without a test.
const int32_t* event_detail::g_RoomRequest = &kNoRoomRequest;
int32_t event_detail::g_Depth = 0;
const char* event_detail::g_OwnerName = "";
uint32_t event_detail::g_ContextChanges = 0;

void event_detail::SetContext(const CurrentEventState& s, const char* name) {
    // Counts restores as well as changes. A nested event therefore adds 2 even though it leaves
    // the same state behind, and a performer that compares counters sets its context again.
    ++g_ContextChanges;
    g_CurrentEvent = s;
    // Only the pointer is kept, so the name must outlive the context.
    g_OwnerName = name;
    Error_SetEventContext(s.type, s.subtype, name);
}

// Falls back to window coordinates unchanged when no conversion function is installed.
void EventRoom::MouseToRoom(int32_t windowX, int32_t windowY, float* roomX, float* roomY) const {
    if (g_MouseToRoom != nullptr) {
        g_MouseToRoom(windowX, windowY, roomX, roomY);
        return;
    }
    *roomX = static_cast<float>(windowX);
    *roomY = static_cast<float>(windowY);
}
void Event_SetMouseToRoom(EventMouseToRoomFn fn) { g_MouseToRoom = fn; }

void Event_SetRoom(const EventRoom* room) { g_Room = room; }
const EventRoom* Event_Room() { return g_Room; }

void Event_SetRoomInfo(const EventRoomInfo* room) {
    g_InfoRoom.info = room;
    g_Room = room != nullptr ? &g_InfoRoom : nullptr;
}
void Event_SetRoomRequest(const int32_t* newRoom) {
    event_detail::g_RoomRequest = newRoom != nullptr ? newRoom : &kNoRoomRequest;
}
int32_t Event_NestingDepth() { return g_Depth; }

CEvent* FindEvent(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner) {
    const CObject* o = Object_Get(objectIndex);
    if (o == nullptr) return nullptr;
    // Kept in a local so that the caller's owner stays untouched when no event is found.
    int32_t found = objectIndex;
    CEvent* e = o->FindInheritedEvent(type, subtype, &found);
    if (e != nullptr && owner != nullptr) *owner = found;
    return e;
}

bool Event_Resolve(int32_t objectIndex, int32_t type, int32_t subtype, ResolvedEvent* out) {
    *out = ResolvedEvent{};
    out->event = FindEvent(objectIndex, type, subtype, &out->owner);
    if (out->event == nullptr) return false;
    // Named after the object whose table holds the event: if object 7 inherits it from object 3,
    // errors report the name of 3.
    out->ownerName = NameOf(Object_Get(out->owner));
    return true;
}

constexpr const char* kNestingError =
    "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting";

// Takes one level back off g_Depth, so the caller must have counted its own level already.
void event_detail::NestingTooDeep() {
    ZZError("%s", kNestingError);
    --g_Depth;
}

// Needs a resolved event; r.event is not tested. False means either that the nesting limit was
// passed or that Execute failed.
bool Event_Run(const ResolvedEvent& r, CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    if (++g_Depth > EVENT_NESTING_LIMIT) {
        ZZError("%s", kNestingError);
        --g_Depth;
        return false;
    }
    // Copied before SetContext overwrites the globals, so that the calling event finds its own
    // type, subtype and owner again afterwards.
    const CurrentEventState saved = g_CurrentEvent;
    const char* savedName = g_OwnerName;
    SetContext(CurrentEventState{r.owner, type, subtype}, r.ownerName);
    bool ok = r.event->Execute(self, other);
    --g_Depth;
    SetContext(saved, savedName);
    return ok;
}

bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    ResolvedEvent r;
    if (!Event_Resolve(objectIndex, type, subtype, &r)) return false;
    return Event_Run(r, self, other, type, subtype);
}

bool Event_AllowedDuringRoomChange(const CInstance* self, int32_t type) {
    const bool roomPersistent = g_Room != nullptr && g_Room->Persistent();
    // One of the two must be persistent; with no room installed only the instance's own flag
    // counts.
    if (!self->persistent && !roomPersistent) return false;
    return type == 0 || type == 1 || type == 2 || type == 7;
}

void PerformEventForObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    // The room-change test needs an instance to ask, so a null self goes through to PerformEvent.
    if (self != nullptr && Event_RoomChangePending() && !Event_AllowedDuringRoomChange(self, type)) return;
    PerformEvent(self, other, objectIndex, type, subtype);
}

void PerformEventForInstance(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    if (self == nullptr) return;
    PerformEventForObject(self, other, self->objectIndex, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype) {
    if (Event_RoomChangePending()) return;
    InstanceRoomView* room = Instance_CurrentRoom();
    if (room == nullptr || room->active == nullptr) return;
    for (CInstance* p = room->active->first; p != nullptr; p = p->next) {
        if (p->marked || p->deactivated) continue;
        // Asked again for each instance, because an event earlier in this walk may have requested
        // the change. From then on only instances that Event_AllowedDuringRoomChange accepts still
        // run.
        if (Event_RoomChangePending() && !Event_AllowedDuringRoomChange(p, type)) continue;
        PerformEvent(p, p, p->objectIndex, type, subtype);
    }
}

void PerformTimeLineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (Event_RoomChangePending()) return;
    CTimeLine* t = TimeLine_Get(timeline);
    if (t == nullptr || moment < 0 || moment >= t->GetMomentCount()) return;
    const MomentEntry entry = t->GetMomentEntry(moment);
    const CurrentEventState saved = g_CurrentEvent;
    const char* savedName = g_OwnerName;
    // For a moment the context's object field holds the timeline index and its subtype the
    // moment's time, not its position in the list.
    SetContext(CurrentEventState{timeline, EVENT_TIMELINE_MOMENT, t->GetMomentTime(moment)},
               TimeLine_GetName(timeline));
    // An entry is either a tagged script reference or a CEvent pointer, so the script test must
    // come before the cast; 0 runs nothing.
    if (MomentIsScript(entry)) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        Script_Execute(MomentScript(entry), self, other, 0, &result, nullptr);
        result.Free();
    } else if (entry != 0) {
        reinterpret_cast<CEvent*>(entry)->Execute(self, other);
    }
    SetContext(saved, savedName);
}

EventPerformer::EventPerformer(int32_t type, int32_t subtype)
    : m_type(type),
      m_subtype(subtype),
      m_saved(g_CurrentEvent),
      m_savedName(g_OwnerName),
      m_contextSet(event_detail::g_ContextChanges - 1) {}

EventPerformer::~EventPerformer() {
    if (m_counted) --g_Depth;
    // INT32_MIN marks a performer that never resolved an object; it changed no context and has
    // nothing to restore.
    if (m_object != INT32_MIN) SetContext(m_saved, m_savedName);
}

void EventPerformer::Resolve(int32_t objectIndex) {
    m_object = objectIndex;
    // The result can be ignored: Event_Resolve clears m_event first, so a failure leaves a null
    // event, and both m_function and m_byteCode come out unset.
    Event_Resolve(objectIndex, m_type, m_subtype, &m_event);
    const ZZNameFunction* entry = m_event.event != nullptr ? m_event.event->m_pEntry : nullptr;
    m_function = entry != nullptr ? entry->function : nullptr;
    m_byteCode = m_function == nullptr && m_event.event != nullptr && m_event.event->m_pCode != nullptr;
    // Another owner: the state is set again before its first code runs.
    m_contextSet = event_detail::g_ContextChanges - 1;
}

namespace {

// Calls function(inst, inst) for items[i], items[i + 1], ... up to n, while
// each one takes part in the pass of stamp, is of object and finds the
// current-event state as contextSet left it; a null entry or an instance that
// does not take part is passed over. Returns the index of the first instance
// that needs the general path (n when none), or the index after the first
// call that requested a room change. Kept apart from EventPerformer so that
// the loop holds only these values.
size_t RunWhileUnchanged(const std::vector<CInstance*>& items, size_t i, size_t n, uint64_t stamp,
                         ZZNativeFunction function, int32_t object, uint32_t contextSet) {
    // Installed at start-up, not while a pass runs.
    const int32_t* const roomRequest = event_detail::g_RoomRequest;
    RValue result;
    for (; i < n; ++i) {
        CInstance* inst = items[i];
        if (inst == nullptr || !Event_TakesPart(inst, stamp)) continue;
        // Tested before the call, since the previous instance's code may have run other events.
        // Returns i, not i + 1, because this instance has not run yet: a change seen at 3 leaves 3
        // for the general path.
        if (inst->objectIndex != object || event_detail::g_ContextChanges != contextSet) [[unlikely]]
            return i;
        function(inst, inst, result, 0, nullptr);
        if (result.kind != KIND_UNDEFINED) [[unlikely]]
            result.Free();
        // This instance has already run, so the index moves past it; returning i would run its
        // event twice.
        if (*roomRequest != -1) [[unlikely]]
            return i + 1;
    }
    return n;
}

}  // namespace

// Alternates between the tight loop and single calls on the general path, which can restore the
// conditions for the tight loop. The array is indexed afresh each time because instances added by
// event code may reallocate it, and n keeps those appended ones out.
void EventPerformer::RunEach(const std::vector<CInstance*>& items, size_t n, uint64_t stamp) {
    for (size_t i = 0; i < n;) {
        // While profiling, every call takes the general path, which times
        // each code entry.
        if (m_function != nullptr && m_counted && !m_roomChange && !ProfilingActive) {
            i = RunWhileUnchanged(items, i, n, stamp, m_function, m_object, m_contextSet);
            m_roomChange = Event_RoomChangePending();
            // The tight loop may have used up the array; without this the line below would read
            // past n.
            if (i >= n) break;
        }
        // The general path: another object, the state to set again, the
        // first run, or a room change pending.
        CInstance* inst = items[i++];
        if (inst != nullptr && Event_TakesPart(inst, stamp)) (*this)(inst);
    }
}

void Event_PerformListPass(int32_t type, int32_t subtype) {
    // One stamp and one performer serve all objects of the pass. The performer's destructor
    // restores the context once, after the last object.
    const uint64_t stamp = Event_TakePassStamp();
    EventPerformer perform(type, subtype);
    Event_ForEachListObject(type, subtype,
                            [&](const std::vector<CInstance*>& array, size_t n) { perform.RunEach(array, n, stamp); });
}
