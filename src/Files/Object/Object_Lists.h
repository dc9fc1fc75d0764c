// The per-event object lists and the collision pair list that the event
// passes walk, built from the object table when the game starts (and again
// after a restart); objects added at run time are not in them. Also the
// current-event state: what is running, read by event_type, event_number and
// event_object and by error reports. Object_Prepare and the timeline
// preparation set it while they bind each event.
//
// Ownership: the lists own their arrays; ObjectLists_Free releases them.
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Base/Runner_Ids.h"

class CObject;

struct CurrentEventState {
    int32_t object = -1;  // the object owning the code, or the timeline index
    int32_t type = -1;
    int32_t subtype = -1;
};
extern CurrentEventState g_CurrentEvent;

void Event_SetCurrent(int32_t object, int32_t type, int32_t subtype);

constexpr int32_t OBJECT_LIST_TYPES = 12;
constexpr int32_t OBJECT_LIST_SUBTYPES = 256;

// The objects that have one (type, subtype) event themselves or through a
// parent, in ascending object index.
struct ObjectEventList {
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t* objects = nullptr;  // MemoryManager block
};

struct CollisionPair {
    int32_t first;
    int32_t second;
    CObject* firstObject;
    CObject* secondObject;
};

// The list for (type, subtype); an empty list outside 0..11 and 0..255.
const ObjectEventList& ObjectLists_Get(int32_t type, int32_t subtype);
const CollisionPair* ObjectLists_Pairs(int32_t* count);

// Clears and fills every list and the pair list from the object table.
void ObjectLists_Build();
void ObjectLists_Free();
