// The path table: one slot per path index, each holding a CPath (or nothing
// for an empty slot) and the slot's name. The PATH loader fills it from the
// asset block; path_add, path_duplicate and the planners' callers append
// slots named "__newpath<index>". A deleted slot stays empty: indices are
// never reused.
//
// Ownership: the table owns its paths and names. Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Path/Path_Class.h"

struct AssetChunk;

// Deletes every path and name; the count becomes 0 (start-up, the start of
// a load, unloading a game).
void Path_FreeAll();
void Path_Init();
// The PATH chunk loader: {u32 count N, N u32 entry offsets}, 0 an empty
// slot, each entry as CPath::Load reads it; its first word names the path (a
// string offset, 0 for none). False, with the table emptied, when the list,
// an entry, its points or its name lie outside the chunk or the block.
bool Path_Load(const AssetChunk& chunk);

int32_t Path_Number();
bool Path_Exists(int32_t index);
// The slot's path; null for an empty slot or an index out of range.
CPath* Path_Data(int32_t index);
// The slot's name, or "<undefined>" when no path is there.
const char* Path_Name(int32_t index);
// The lowest index of a path named exactly name, else -1.
int32_t Path_Find(const char* name);

// Appends a new empty path; its index.
int32_t Path_Add();
// False for an index out of range or an empty slot; else the slot empties.
bool Path_Delete(int32_t index);
// A new path with path index's points and settings; -1 when there is none.
int32_t Path_Duplicate(int32_t index);
// Path destination takes source's points and settings (an empty slot gets a
// new path). False when source holds no path or destination lies outside
// the table; assigning a path to itself reports "ERROR: Can not assign a
// path to itself!" (not fatal) and is false.
bool Path_Assign(int32_t destination, int32_t source);

struct InstanceAssetHooks;
// Fills the path members of the instances' asset hooks.
void Path_FillInstanceHooks(InstanceAssetHooks* hooks);
