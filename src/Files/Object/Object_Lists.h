// The current-event state: what is running, read by event_type, event_number
// and event_object and by error reports. Object_Prepare and the timeline
// preparation set it while they bind each event.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// Timeline moments run with this event type; the subtype is the moment's step.
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;

struct CurrentEventState {
    int32_t object = -1;  // the object owning the code, or the timeline index
    int32_t type = -1;
    int32_t subtype = -1;
};
extern CurrentEventState g_CurrentEvent;

void Event_SetCurrent(int32_t object, int32_t type, int32_t subtype);
