// The timeline table: timelines by index with their names, the TMLN loader,
// the preparation step and the operations behind the timeline built-ins.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

struct AssetChunk;
class CTimeLine;

// Deletes any previous tables and creates empty ones.
void TimeLine_Init();
// The TMLN loader; an offset of 0 leaves an empty slot. False when the chunk
// or an entry is damaged.
bool TimeLine_Load(const AssetChunk& chunk);
// Binds every moment; false (through the compilation-error report) at the
// first moment whose code index is outside the compiled functions.
bool TimeLine_Prepare();
int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_Get(int32_t index);
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_Find(const char* name);
int32_t TimeLine_Add();
bool TimeLine_Delete(int32_t index);
void TimeLine_Free();
