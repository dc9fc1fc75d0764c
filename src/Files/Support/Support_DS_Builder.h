// The engine's own way to make, fill, read and destroy ds maps and queues by
// index without a script call: the maps of asynchronous results and service
// queries, and the queue of deferred purchase requests.
//
// Each entry point behaves as the ds built-in it stands for (index checks
// and messages included); a map made here belongs to the ds_map table like a
// script's, and whoever made it destroys it when the script is done with it.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

struct RValue;
class CDS_Map;

// A new map (4096 buckets) under the lowest free ds_map index, holding count
// entries given as triples (const char* key, double real, const char* text):
// the value is the string of text when it is not null, else the real. A key
// that repeats an earlier one keeps the earlier value. Callers pass all three
// parts of every triple. A count below 1 gives an empty map, registered all
// the same.
int32_t DsMap_CreateFromEntries(int32_t count, ...);
// The map at index; null for a negative index, one beyond the table or a free
// slot.
CDS_Map* DsMap_Get(int32_t index);
// As ds_map_destroy(index).
void DsMap_Destroy(int32_t index);

// As ds_queue_create(); the new index.
int32_t DsQueue_Create();
// n pairs (double real, void* pointer), each enqueued as ds_queue_enqueue
// would: a pointer value (not owned) when the pointer is not null, else the
// real. Nothing for a negative index or n < 1.
void DsQueue_Enqueue(int32_t index, int32_t n, ...);
// As ds_queue_dequeue(index) into result; nothing for a negative index.
void DsQueue_Dequeue(int32_t index, RValue* result);
// As ds_queue_size(index); 0 for a negative index or a bad one.
int32_t DsQueue_Size(int32_t index);
// As ds_queue_clear(index); nothing for a negative index.
void DsQueue_Clear(int32_t index);
