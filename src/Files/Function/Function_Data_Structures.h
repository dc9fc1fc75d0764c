// The ds_* built-ins over the ds index tables (Files/Support/Support_DS_Tables.h),
// their registration, and the entry points through which other subsystems
// build maps and lists by index.
//
// Every built-in checks its container index first and reports a bad one as
// "Data structure with index does not exist." (non-fatal), leaving its result
// undefined unless it presets one. Results of the list and map finds and of
// the list marking built-ins never show a nested mark.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

struct RValue;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;
class CDS_Grid;

// Registers the 128 ds built-ins in their fixed order (a built-in's callable
// id is its position). Run at the "DS.." step of the header pass. ds_grid_set
// and ds_grid_get get the forms the last DS_SetReleaseMode chose (guarded at
// start).
void InitDataStructureFunctions();

// Rebinds ds_grid_set and ds_grid_get: guarded, the forms that report an
// index or a cell outside the grid; otherwise the release forms, which skip
// the reports but still refuse such an index or cell silently.
void DS_SetReleaseMode(bool guarded);

// ---------------------------------------------------------- entry points
// Each stands for the built-in it names, checks and messages included.

int32_t DsMap_Create();
void DsMap_Clear(int32_t index);
// ds_map_add(index, key, value) with a string key.
void DsMap_AddInt(int32_t index, const char* key, int32_t value);
void DsMap_AddReal(int32_t index, const char* key, double value);
void DsMap_AddInt64(int32_t index, const char* key, int64_t value);
void DsMap_AddString(int32_t index, const char* key, const char* value);
// ds_map_add_list(index, key, list).
void DsMap_AddList(int32_t index, const char* key, int32_t list);
// CDS_Map::Add without a message for a bad index (false then); for
// extensions and the networking events, whose callers hold a live index.
uint8_t DsMap_AddRealDirect(int32_t index, const char* key, double value);
uint8_t DsMap_AddStringDirect(int32_t index, const char* key, const char* value);

int32_t DsList_Create();
void DsList_Clear(int32_t index);
void DsList_AddInt64(int32_t index, int64_t value);
// Adds the map index as a real and marks it, so the list owns the map.
void DsList_AddMap(int32_t list, int32_t map);

// The tables' slot arrays, with their counts through the pointer (the
// debugger's views and mp_grid_to_ds_grid read them; slots may be null).
CDS_Stack** DS_GetStackTable(int32_t* count);
CDS_Queue** DS_GetQueueTable(int32_t* count);
CDS_Priority** DS_GetPriorityTable(int32_t* count);
CDS_Grid** DS_GetGridTable(int32_t* count);

// ------------------------------------------------------- secure map files
// ds_map_secure_save(index, name) and ds_map_secure_load(name) are
// registered here and run the handlers the secure map module installs. Until
// then save gives the real 0 and load the real -1, and neither touches a file.
struct DsMapSecureHandlers {
    void (*save)(RValue& result, int32_t argc, RValue* args) = nullptr;
    void (*load)(RValue& result, int32_t argc, RValue* args) = nullptr;
};
void DsMapSecure_SetHandlers(const DsMapSecureHandlers& handlers);
