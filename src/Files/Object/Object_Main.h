// The object table: every object by index in a 512-bucket hash, the OBJT
// loader, the preparation step, and the lookups the built-ins, events, rooms
// and constant resolution use.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"

class CObject;
struct AssetChunk;

constexpr int32_t OBJECT_TABLE_BUCKETS = 512;
// Parent indices at or above this are never linked.
constexpr int32_t OBJECT_PARENT_LIMIT = 100000;

extern CHashMap<CObject>* g_ObjectHash;
// Both the number of index slots loaded and the next index Object_Add gives.
extern int32_t g_ObjectNumber;

// Creates the empty table (dropping any earlier one) with count 0.
void Object_Init();
// The OBJT loader. False when the chunk or an entry is damaged or refused; the
// objects read before the damage stay in the table.
bool Object_Load(const AssetChunk& chunk);
// Links every object whose parent index names an existing object in
// 0..99999, then breaks any parent cycle (that parent becomes none, with a
// log line).
void Object_LinkParents();
// Binds every event; false (through the compilation-error report) at the
// first event whose code index is outside the compiled functions.
bool Object_Prepare();
int32_t Object_Add();
// Destroys the object and its events. No pointer to it survives: children
// lose their parent pointer (not their parent index), and every instance of
// it, or waiting to change from or into it, keeps its object index but has no
// object and is left in no list of the object's ancestors. False when absent.
bool Object_Delete(int32_t index);
bool Object_Exists(int32_t index);
CObject* Object_Get(int32_t index);
int32_t Object_Count();
// The name, or "<undefined>" (also for an object whose name is empty).
const char* Object_GetName(int32_t index);
// The first object in table order whose name equals name exactly; -1 when none.
int32_t Object_Find(const char* name);
void Object_ClearInstanceLists();
void Object_Free();
