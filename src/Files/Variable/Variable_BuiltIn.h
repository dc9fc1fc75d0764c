// The built-in variable table (ids 0-499: x, speed, room, score ...): one
// getter and an optional setter per variable, registered once at start-up,
// and the array-flag table that saved games restore (one byte per user
// variable slot).
//
// Names are copied into memory-manager blocks and freed by
// Variable_BuiltIn_Free. Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;

// Reads the variable of self (element arrayIndex, ARRAY_INDEX_NONE for the
// whole value) into out; out holds nothing to release.
using BuiltinGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
    char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;  // null: read-only
    bool canSet;
};

constexpr int32_t kBuiltinVariableCapacity = 500;
constexpr int32_t kArrayFlagCount = 10000;

extern BuiltinVariable g_BuiltinVariables[kBuiltinVariableCapacity];
extern int32_t g_BuiltinVariableCount;

// The 501st variable shows "INTERNAL ERROR: Adding too many variables" and is
// not added. A null getter is stored as a getter that reads real 0.
void Variable_BuiltIn_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter);
int32_t Variable_BuiltIn_Find(const char* name);  // exact, first match; -1
// "<unknown built-in variable>" outside the table.
const char* Variable_BuiltIn_Name(int32_t index);
void Variable_BuiltIn_Free();

void Variable_InitArrayFlags();
bool Variable_IsArray(int32_t id);
// The flag table as saved games carry it; size 0 frees it.
int32_t Variable_ArrayFlagCount();
void Variable_ResizeArrayFlags(int32_t size);
void Variable_SetArrayFlag(int32_t slot, bool isArray);
