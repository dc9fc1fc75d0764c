#include "Files/Object/Object_Async.h"

#include "Files/Base/Runner_Ids.h"
#include "Files/Object/Object_Event.h"
#include "Files/Support/Support_Data_Structures.h"

int32_t g_AsyncLoad = -1;

namespace {

AsyncRequest* g_First = nullptr;
AsyncPumps g_Pumps;

bool Dispatched(int32_t subtype) {
    return (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
}

// Destroys the map async_load names, if any, and clears async_load.
void DropResultMap() {
    if (g_AsyncLoad >= 0) {
        IDsNestedTables* tables = DsNested_Tables();
        if (tables != nullptr && tables->FindMap(g_AsyncLoad) != nullptr) tables->DestroyMap(g_AsyncLoad);
    }
    g_AsyncLoad = -1;
}

void Unlink(AsyncRequest* r) {
    for (AsyncRequest** at = &g_First; *at != nullptr; at = &(*at)->next) {
        if (*at == r) {
            *at = r->next;
            r->next = nullptr;
            return;
        }
    }
}

// Walks the list once; true when a request completed (the walk must start
// again from the head, since the routines may have changed the list).
bool RequestWalk() {
    for (AsyncRequest* r = g_First; r != nullptr; r = r->next) {
        if (!r->active) continue;
        r->Poll();
        if (r->state == ASYNC_STATE_RECEIVING && r->HasCompletion()) {
            g_AsyncLoad = r->MakeProgressMap();
            AsyncEvent_Dispatch(ASYNC_EVENT_HTTP);
            DropResultMap();
        } else if (r->state == ASYNC_STATE_DONE) {
            Unlink(r);
            g_AsyncLoad = -1;
            const int32_t subtype = r->HasCompletion() ? r->Complete() : 0;
            if (subtype >= 60) AsyncEvent_Dispatch(subtype);
            DropResultMap();
            r->Cleanup();
            delete r;
            return true;
        }
    }
    return false;
}

}  // namespace

void AsyncRequests_Add(AsyncRequest* request) {
    if (request == nullptr) return;
    request->next = nullptr;
    AsyncRequest** at = &g_First;
    while (*at != nullptr) at = &(*at)->next;
    *at = request;
}

int32_t AsyncRequests_Count() {
    int32_t n = 0;
    for (AsyncRequest* r = g_First; r != nullptr; r = r->next) ++n;
    return n;
}

void AsyncRequests_Clear() {
    while (g_First != nullptr) {
        AsyncRequest* r = g_First;
        g_First = r->next;
        delete r;
    }
}

void Async_SetPumps(const AsyncPumps& pumps) { g_Pumps = pumps; }

void HandleAsync() {
    if (g_Pumps.purchases != nullptr) g_Pumps.purchases();
    if (g_Pumps.callbacks != nullptr) g_Pumps.callbacks();
    if (g_Pumps.http != nullptr) g_Pumps.http();
    g_AsyncLoad = -1;
    while (RequestWalk()) {
    }
}

void AsyncEvent_Dispatch(int32_t subtype) {
    if (!Dispatched(subtype)) return;
    const uint64_t stamp = Event_TakePassStamp();
    Event_ForEachListInstance(EVENT_OTHER, subtype, stamp, [subtype](CInstance* inst) {
        PerformEvent(inst, inst, inst->objectIndex, EVENT_OTHER, subtype);
    });
}
