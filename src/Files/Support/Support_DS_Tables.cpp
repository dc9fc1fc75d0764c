/*
 * Keeps the six tables that give script containers their integer indices, and connects the map and
 * list tables to nested destruction. NewIndex only reserves a slot; the caller must store its
 * container there before asking for another index. Deleting a list or map can come back into these
 * tables through g_nested, so the slot and firstFree are brought up to date before the object
 * goes.
 */
#include "Files/Support/Support_DS_Tables.h"

#include <algorithm>

#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"

DsIndexTable<CDS_Map> g_DsMaps;
DsIndexTable<CDS_List> g_DsLists;
DsIndexTable<CDS_Stack> g_DsStacks;
DsIndexTable<CDS_Queue> g_DsQueues;
DsIndexTable<CDS_Grid> g_DsGrids;
DsIndexTable<CDS_Priority> g_DsPriorities;

template <typename T>
int32_t DsIndexTable<T>::NewIndex() {
    for (int32_t i = firstFree; i < count; ++i) {
        if (objects[i] == nullptr) {
            firstFree = i;
            return i;
        }
    }
    // From empty the capacity goes 16, 32, 48, 72: past 32 the half step is the larger one.
    if (count >= capacity) {
        // A step of 16 slots would copy the whole array every 16 creations.
        const int64_t grown = std::max<int64_t>(int64_t{count} + 16, int64_t{capacity} + capacity / 2);
        MEM_SETLENGTH(&objects, grown * int64_t(sizeof(T*)));
        capacity = static_cast<int32_t>(grown);
    }
    firstFree = count;
    return count++;
}

template <typename T>
void DsIndexTable<T>::Destroy(int32_t index) {
    T* object = Get(index);
    if (object == nullptr) return;
    objects[index] = nullptr;
    if (index < firstFree) firstFree = index;
    delete object;
}

template <typename T>
void DsIndexTable<T>::FreeAll() {
    // Deleting one container may already have emptied later slots; Destroy passes over those.
    for (int32_t i = 0; i < count; ++i) Destroy(i);
    MEM_FREE(objects);
    objects = nullptr;
    capacity = 0;
    count = 0;
    firstFree = 0;
}

// The member bodies are in this .cpp, so a container kind used elsewhere needs its line here to
// link.
template struct DsIndexTable<CDS_Map>;
template struct DsIndexTable<CDS_List>;
template struct DsIndexTable<CDS_Stack>;
template struct DsIndexTable<CDS_Queue>;
template struct DsIndexTable<CDS_Grid>;
template struct DsIndexTable<CDS_Priority>;

void Ds_IndexError() { Error_ReportNonFatal("Data structure with index does not exist."); }

int32_t DsMap_NewIndex() { return g_DsMaps.NewIndex(); }

namespace {

class NestedTables final : public IDsNestedTables {
  public:
    CDS_Map* FindMap(int32_t index) override { return g_DsMaps.Get(index); }
    CDS_List* FindList(int32_t index) override { return g_DsLists.Get(index); }
    void DestroyMap(int32_t index) override { g_DsMaps.Destroy(index); }
    void DestroyList(int32_t index) override { g_DsLists.Destroy(index); }
};

NestedTables g_nested;

}  // namespace

IDsNestedTables* DsTables_Nested() { return &g_nested; }

void DsTables_FreeAll() {
    // Holders first, so what they own goes through them; then the rest.
    g_DsLists.FreeAll();
    // The list table has count 0 by now, so a list mark inside a map finds no container and is
    // passed over.
    g_DsMaps.FreeAll();
    g_DsStacks.FreeAll();
    g_DsQueues.FreeAll();
    g_DsGrids.FreeAll();
    g_DsPriorities.FreeAll();
}
