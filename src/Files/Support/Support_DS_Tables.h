// The ds index tables: one per container kind, through which scripts and
// the engine name containers by small integers.
//
// A new container takes the lowest free index of its kind; indices of one
// kind say nothing about the other kinds. Tables never shrink: count only
// grows, and a destroyed container leaves a free slot that the next create of
// its kind reuses. Containers live until they are destroyed by index, by the
// list or map that owns them through a nested mark, or at process end.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Support/Support_Data_Structures.h"

class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

template <typename T>
struct DsIndexTable {
    int32_t capacity = 0;   // slots allocated
    T** objects = nullptr;  // slot i: the container with index i, or null
    int32_t count = 0;      // slots ever handed out
    // No slot below this one is free: the search for the lowest free index
    // starts here, so handing out n indices in a row costs O(n), not O(n^2).
    int32_t firstFree = 0;

    // The lowest free index; a new slot at the end (the array growing by half,
    // and by 16 at least) when none is free. The slot stays null until the
    // caller stores its container there.
    int32_t NewIndex();
    // The container at index; null outside [0, count) or for a free slot.
    T* Get(int32_t index) const { return index >= 0 && index < count ? objects[index] : nullptr; }
    bool InRange(int32_t index) const { return index >= 0 && index < count; }
    // Empties the slot first, then deletes what it held (its destructor
    // destroys the containers it owns, which may reach this table again).
    void Destroy(int32_t index);
    // Destroys every container and frees the array (process end and tests).
    void FreeAll();
};

extern DsIndexTable<CDS_Map> g_DsMaps;
extern DsIndexTable<CDS_List> g_DsLists;
extern DsIndexTable<CDS_Stack> g_DsStacks;
extern DsIndexTable<CDS_Queue> g_DsQueues;
extern DsIndexTable<CDS_Grid> g_DsGrids;
extern DsIndexTable<CDS_Priority> g_DsPriorities;

// Reports "Data structure with index does not exist." as a non-fatal error.
void Ds_IndexError();

// The lookup of the ds built-ins: the live container at index, or null after
// reporting "Data structure with index does not exist." (non-fatal).
template <typename T>
T* DsTable_Find(const DsIndexTable<T>& table, int32_t index) {
    T* object = table.Get(index);
    if (object == nullptr) Ds_IndexError();
    return object;
}

// A new ds_map index (the caller stores its map there).
int32_t DsMap_NewIndex();

// The tables as the containers see them for nested destruction; start-up
// installs this with DsNested_SetTables.
IDsNestedTables* DsTables_Nested();

// Destroys every container of every kind and frees the tables; indices start
// from 0 again. For the end of the process and for tests.
void DsTables_FreeAll();
