/*
 * Wraps the ds_map and ds_queue tables in index-based calls for engine code. Creation puts a new
 * object into a table slot and returns its index, and the later calls look the object up again by
 * that index, so callers hold no queue pointer between calls. The variadic functions do no type
 * checking, so their arguments must match the expected types exactly.
 */
#include "Files/Support/Support_DS_Builder.h"

#include <cstdarg>

#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"

int32_t DsMap_CreateFromEntries(int32_t count, ...) {
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; ++i) {
        // The three reads must stay in this order and be separate statements, since each one
        // advances the argument list. A real has to be passed as 0.0, not 0, because an int is not
        // converted to double here.
        const char* key = va_arg(args, const char*);
        const double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddEntry(key, real, text);
    }
    va_end(args);
    const int32_t index = DsMap_NewIndex();
    g_DsMaps.objects[index] = map;
    return index;
}

// Unlike DsMap_Destroy(), a bad index is answered quietly with null and no error report.
CDS_Map* DsMap_Get(int32_t index) { return index >= 0 && index < g_DsMaps.capacity ? g_DsMaps.objects[index] : nullptr; }

void DsMap_Destroy(int32_t index) {
    // ds_map_destroy: a free slot within the table is no error.
    if (!g_DsMaps.InRange(index)) {
        Ds_IndexError();
        return;
    }
    g_DsMaps.Destroy(index);
}

int32_t DsQueue_Create() {
    const int32_t index = g_DsQueues.NewIndex();
    g_DsQueues.objects[index] = new CDS_Queue();
    return index;
}

void DsQueue_Enqueue(int32_t index, int32_t n, ...) {
    if (index < 0 || n < 1) return;
    va_list args;
    va_start(args, n);
    for (int32_t i = 0; i < n; ++i) {
        const double real = va_arg(args, double);
        // Both parts are read even when only one is used, which keeps the list in step for the
        // next pair.
        void* pointer = va_arg(args, void*);
        RValue value;
        if (pointer != nullptr) {
            value.kind = KIND_PTR;
            value.ptr = pointer;
        } else {
            value.kind = KIND_REAL;
            value.val = real;
        }
        // One ds_queue_enqueue a pair, each with its own index check.
        if (CDS_Queue* queue = DsTable_Find(g_DsQueues, index)) queue->Enqueue(&value);
    }
    va_end(args);
}

void DsQueue_Dequeue(int32_t index, RValue* result) {
    if (index < 0) return;
    CDS_Queue* queue = DsTable_Find(g_DsQueues, index);
    if (queue == nullptr) return;
    // Copied at once, because the head's slot may be overwritten by a later enqueue. On an empty
    // queue result keeps what it held.
    if (RValue* head = queue->Dequeue()) *result = *head;
}

int32_t DsQueue_Size(int32_t index) {
    if (index < 0) return 0;
    CDS_Queue* queue = DsTable_Find(g_DsQueues, index);
    return queue != nullptr ? queue->Size() : 0;
}

void DsQueue_Clear(int32_t index) {
    if (index < 0) return;
    if (CDS_Queue* queue = DsTable_Find(g_DsQueues, index)) queue->Clear();
}
