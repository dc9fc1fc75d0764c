// The ds_map built-ins.
#include <iterator>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"

using dsfn::Arg;
using dsfn::CopyUnmarked;
using dsfn::RoundedIndex;
using dsfn::SetReal;
using dsfn::SetText;

// Empties the map but keeps its index valid. It has external linkage, as do F_DsMapAdd and
// F_DsMapAddList, so that the entry points can call it.
QUILL_DS_BUILTIN(F_DsMapClear) {
    if (CDS_Map* m = Arg(g_DsMaps, args)) m->Clear();
}

QUILL_DS_BUILTIN(F_DsMapAdd) {
    // Preset so that a bad index gives 0, the same answer as an Add that returns false.
    SetReal(result, 0.0);
    if (CDS_Map* m = Arg(g_DsMaps, args)) SetReal(result, m->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

namespace {

QUILL_DS_BUILTIN(F_DsMapCreate) {
    const int32_t index = DsMap_NewIndex();
    // Registered with no arguments, yet a single one is accepted and handed to the CDS_Map
    // constructor as an integer.
    g_DsMaps.objects[index] = argc == 1 ? new CDS_Map(ZZGetInt32(args, 0)) : new CDS_Map();
    SetReal(result, index);
}

QUILL_DS_BUILTIN(F_DsMapDestroy) {
    const int32_t index = ZZGetInt32(args, 0);
    // Only the range is tested, not whether the slot holds a map, so an in-range index with an
    // empty slot goes on to Destroy without a message from here.
    if (!g_DsMaps.InRange(index)) {
        Ds_IndexError();
        return;
    }
    g_DsMaps.Destroy(index);
}

QUILL_DS_BUILTIN(F_DsMapCopy) {
    CDS_Map* m = Arg(g_DsMaps, args);
    if (m == nullptr) return;
    if (CDS_Map* source = Arg(g_DsMaps, args, 1)) m->Copy(source);
}
QUILL_DS_BUILTIN(F_DsMapSize) {
    // No preset here, unlike ds_grid_width: a bad index leaves the result undefined, not 0.
    if (CDS_Map* m = Arg(g_DsMaps, args)) SetReal(result, m->Size());
}
QUILL_DS_BUILTIN(F_DsMapEmpty) {
    if (CDS_Map* m = Arg(g_DsMaps, args)) SetReal(result, m->Empty() ? 1.0 : 0.0);
}
QUILL_DS_BUILTIN(F_DsMapSet) {
    if (CDS_Map* m = Arg(g_DsMaps, args)) m->Set(&args[1], &args[2]);
}
QUILL_DS_BUILTIN(F_DsMapSetPost) {
    // Set receives result as its third argument and is what fills it; with a bad index nothing
    // does.
    if (CDS_Map* m = Arg(g_DsMaps, args)) m->Set(&args[1], &args[2], &result);
}
QUILL_DS_BUILTIN(F_DsMapSetPre) {
    // Assigned before the index is checked, so the script gets its value back even when no map was
    // changed. ds_grid_set_pre differs: it gives the value only after a successful write.
    result = args[2];
    if (CDS_Map* m = Arg(g_DsMaps, args)) m->Set(&args[1], &args[2]);
}

// The value of a nested add or replace: an unmarked real naming a live list
// (mark DS_MARK_LIST) or map (DS_MARK_MAP), marked as its holder's. False,
// with the message, for anything else.
bool NestedValue(const RValue& value, uint32_t mark, RValue* out) {
    bool live = false;
    // The whole kind word is compared, without KIND_MASK, so a real that already carries a mark in
    // its top byte is refused.
    if (value.kind == KIND_REAL) {
        const double t = std::trunc(value.val);
        // The range is tested before the cast, since converting an out-of-range double to int32_t
        // is undefined behaviour. NaN fails both comparisons. Truncation makes 3.9 name index 3,
        // and -0.5 becomes negative zero, which passes as index 0.
        if (t >= 0.0 && t <= 2147483647.0) {
            const auto index = static_cast<int32_t>(t);
            live = mark == DS_MARK_LIST ? g_DsLists.Get(index) != nullptr : g_DsMaps.Get(index) != nullptr;
        }
    }
    if (!live) {
        Error_ReportNonFatal(mark == DS_MARK_LIST ? "Invalid list index for value" : "Invalid map index for value");
        return false;
    }
    *out = value;
    // The mark goes on the copy, because the argument itself is borrowed and must not be
    // rewritten.
    DsNested_Mark(out, mark);
    return true;
}

// The map is checked before the value, and the test stops at the first failure, so a call reports
// at most one of the two and returns 0. Nothing is added unless both are good.
void NestedAdd(RValue& result, const RValue* args, uint32_t mark) {
    SetReal(result, 0.0);
    CDS_Map* m = Arg(g_DsMaps, args);
    RValue value;
    if (m == nullptr || !NestedValue(args[2], mark, &value)) return;
    SetReal(result, m->Add(&args[1], &value) ? 1.0 : 0.0);
}

// Same checks and order as NestedAdd, but the marked value goes to Replace, whose answer becomes 1
// or 0.
void NestedReplace(RValue& result, const RValue* args, uint32_t mark) {
    SetReal(result, 0.0);
    CDS_Map* m = Arg(g_DsMaps, args);
    RValue value;
    if (m == nullptr || !NestedValue(args[2], mark, &value)) return;
    SetReal(result, m->Replace(&args[1], &value) ? 1.0 : 0.0);
}

QUILL_DS_BUILTIN(F_DsMapAddMap) { NestedAdd(result, args, DS_MARK_MAP); }
QUILL_DS_BUILTIN(F_DsMapReplace) {
    SetReal(result, 0.0);
    if (CDS_Map* m = Arg(g_DsMaps, args)) SetReal(result, m->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}
QUILL_DS_BUILTIN(F_DsMapReplaceList) { NestedReplace(result, args, DS_MARK_LIST); }
QUILL_DS_BUILTIN(F_DsMapReplaceMap) { NestedReplace(result, args, DS_MARK_MAP); }
QUILL_DS_BUILTIN(F_DsMapDelete) {
    if (CDS_Map* m = Arg(g_DsMaps, args)) m->Delete(&args[1]);
}
QUILL_DS_BUILTIN(F_DsMapExists) {
    if (CDS_Map* m = Arg(g_DsMaps, args)) SetReal(result, m->Exists(&args[1]) ? 1.0 : 0.0);
}
QUILL_DS_BUILTIN(F_DsMapFindValue) {
    // The index is rounded here with ties to even, so 2.5 names map 2 and 3.5 names map 4. A
    // missing key leaves the result undefined.
    CDS_Map* m = DsTable_Find(g_DsMaps, RoundedIndex(args, 0));
    if (m == nullptr) return;
    if (const CDS_MapEntry* e = m->FindEntry(&args[1])) CopyUnmarked(result, e->value);
}
QUILL_DS_BUILTIN(F_DsMapFindPrevious) {
    CDS_Map* m = Arg(g_DsMaps, args);
    if (m == nullptr) return;
    // The neighbour's key is returned, not its value. With no earlier entry the result stays
    // undefined, which is how a script walking backwards sees the end; F_DsMapFindNext works the
    // same way forwards.
    if (const CDS_MapEntry* e = m->FindPrevious(&args[1])) CopyUnmarked(result, e->key);
}
QUILL_DS_BUILTIN(F_DsMapFindNext) {
    CDS_Map* m = Arg(g_DsMaps, args);
    if (m == nullptr) return;
    if (const CDS_MapEntry* e = m->FindNext(&args[1])) CopyUnmarked(result, e->key);
}
QUILL_DS_BUILTIN(F_DsMapFindFirst) {
    CDS_Map* m = Arg(g_DsMaps, args);
    if (m == nullptr) return;
    if (const CDS_MapEntry* e = m->FindFirst()) CopyUnmarked(result, e->key);
}
QUILL_DS_BUILTIN(F_DsMapFindLast) {
    CDS_Map* m = Arg(g_DsMaps, args);
    if (m == nullptr) return;
    if (const CDS_MapEntry* e = m->FindLast()) CopyUnmarked(result, e->key);
}
QUILL_DS_BUILTIN(F_DsMapWrite) {
    if (CDS_Map* m = Arg(g_DsMaps, args)) SetText(result, m->WriteText());
}
QUILL_DS_BUILTIN(F_DsMapRead) {
    // Rounds the index as ds_map_find_value does, and takes no legacy flag, unlike ds_grid_read.
    if (CDS_Map* m = DsTable_Find(g_DsMaps, RoundedIndex(args, 0))) m->ReadText(ZZGetString(args, 1));
}

}  // namespace

QUILL_DS_BUILTIN(F_DsMapAddList) { NestedAdd(result, args, DS_MARK_LIST); }

// Row order fixes the callable ids, as in the grid table. The two secure rows point at functions
// defined in Function_Data_Structures.cpp, which run whatever handlers are installed.
const DsRecord kDsMapFunctions[] = {
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
};
const int kDsMapFunctionCount = static_cast<int>(std::size(kDsMapFunctions));
// Fails the build if the number of rows changes, since that would shift the ids of built-ins
// registered after these.
static_assert(std::size(kDsMapFunctions) == 26, "the map built-ins");
