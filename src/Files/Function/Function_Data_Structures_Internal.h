// Shared pieces of the ds built-ins' source files: the native form, result
// helpers and the index readers. Internal to Files/Function.
//
// Arguments are the caller's values, borrowed: a built-in stores copies and
// never releases or rewrites an argument.
#pragma once

#include <cmath>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/MemoryManager.h"

#define QUILL_DS_BUILTIN(name)                                                                   \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                 \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace dsfn {

inline void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// A copy of v as scripts see it: the top byte of the kind word cleared (and
// the nested identity that a mark keeps in the flags with it).
inline void CopyUnmarked(RValue& result, const RValue& v) {
    const bool marked = DsNested_MarkOf(v) != 0;
    result = v;
    result.kind &= KIND_MASK;
    if (marked) result.flags = 0;
}

// Takes a MemoryManager text as the string result; null gives "".
inline void SetText(RValue& result, char* text) {
    ZZSetString(&result, text != nullptr ? text : "");
    MemoryManager::Free(text);
}

// The index of the built-ins that round: a real argument's value rounded to
// the nearest integer, ties to even; a value outside int32 names no
// container (-1). Arguments of other kinds are read as ZZGetInt32 reads them.
inline int32_t RoundedIndex(const RValue* args, int n) {
    const uint32_t kind = args[n].kind & KIND_MASK;
    if (kind != KIND_REAL && kind != KIND_BOOL) return ZZGetInt32(args, n);
    const double r = std::nearbyint(args[n].val);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return -1;
    return static_cast<int32_t>(r);
}

// The container that argument n names, or null after the index message.
template <typename T>
T* Arg(const DsIndexTable<T>& table, const RValue* args, int n = 0) {
    return DsTable_Find(table, ZZGetInt32(args, n));
}

// The legacy flag of the read built-ins: only with exactly three arguments.
inline bool LegacyFlag(int32_t argc, const RValue* args) { return argc == 3 && ZZGetInt32(args, 2) > 0; }

}  // namespace dsfn

// Function_Data_Structures_Map.cpp and _Grid.cpp: their rows of the
// registration table, in order.
struct DsRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
extern const DsRecord kDsMapFunctions[];
extern const int kDsMapFunctionCount;
extern const DsRecord kDsGridFunctions[];
extern const int kDsGridFunctionCount;

// The two forms of ds_grid_set and ds_grid_get (Function_Data_Structures_Grid.cpp).
QUILL_DS_BUILTIN(F_DsGridSet);
QUILL_DS_BUILTIN(F_DsGridGet);
QUILL_DS_BUILTIN(F_DsGridSetRelease);
QUILL_DS_BUILTIN(F_DsGridGetRelease);

// ds_map_add and ds_map_add_list for the entry points (Function_Data_Structures_Map.cpp).
QUILL_DS_BUILTIN(F_DsMapAdd);
QUILL_DS_BUILTIN(F_DsMapAddList);
QUILL_DS_BUILTIN(F_DsMapClear);

// ds_map_secure_save and ds_map_secure_load (Function_Data_Structures.cpp).
QUILL_DS_BUILTIN(F_DsMapSecureSave);
QUILL_DS_BUILTIN(F_DsMapSecureLoad);
