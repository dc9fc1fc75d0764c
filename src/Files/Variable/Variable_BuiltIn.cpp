/*
 * Holds the fixed table of built-in variables and the separate byte table of array flags.
 * Registration appends entries, and an entry's position becomes the id by which its getter and
 * setter are called. Flags can be set only within the current table size, so the table has to be
 * sized first.
 */
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstring>

#include "Files/Base/Runner_Ids.h"
#include "Platform/MemoryManager.h"
#include "Platform/Window/Window.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"

BuiltinVariable g_BuiltinVariables[kBuiltinVariableCapacity];
int32_t g_BuiltinVariableCount = 0;

namespace {

uint8_t* g_arrayFlags = nullptr;
int32_t g_arrayFlagCount = 0;

// Stands in for a missing getter, so callers can call getter without a null test.
bool ReadZero(CInstance*, int32_t, RValue* out) {
    out->val = 0.0;
    out->flags = 0;
    out->kind = KIND_REAL;
    return true;
}

}  // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter) {
    if (g_BuiltinVariableCount >= kBuiltinVariableCapacity) {
        g_pDebugConsole->Output("INTERNAL ERROR: Adding too many variables\n");
        if (!Error_IsSilent()) Window_MessageBox("INTERNAL ERROR: Adding too many variables", "", false);
        return;
    }
    BuiltinVariable& v = g_BuiltinVariables[g_BuiltinVariableCount];
    MEM_FREE(v.name);
    v.name = ZZStrDup(name ? name : "");
    v.getter = getter ? getter : ReadZero;
    v.setter = setter;
    v.canSet = setter != nullptr;
    ++g_BuiltinVariableCount;
}

// Linear search: of two entries with the same name, the one registered first is found.
int32_t Variable_BuiltIn_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        if (std::strcmp(g_BuiltinVariables[i].name, name) == 0) return i;
    }
    return -1;
}

const char* Variable_BuiltIn_Name(int32_t index) {
    if (index < 0 || index >= g_BuiltinVariableCount) return "<unknown built-in variable>";
    return g_BuiltinVariables[index].name;
}

void Variable_BuiltIn_Free() {
    // Covers the full capacity, not just the registered count, and leaves each entry null for a
    // new registration.
    for (BuiltinVariable& v : g_BuiltinVariables) {
        MEM_FREE(v.name);
        v = BuiltinVariable{nullptr, nullptr, nullptr, false};
    }
    g_BuiltinVariableCount = 0;
    Variable_ResizeArrayFlags(0);
}

void Variable_InitArrayFlags() {
    // Freed first because growing copies the old flags; this way all flags start at 0.
    Variable_ResizeArrayFlags(0);
    Variable_ResizeArrayFlags(kArrayFlagCount);
}

bool Variable_IsArray(int32_t id) {
    const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
    return slot >= 0 && slot < g_arrayFlagCount && g_arrayFlags[slot] != 0;
}

int32_t Variable_ArrayFlagCount() { return g_arrayFlagCount; }

void Variable_ResizeArrayFlags(int32_t size) {
    if (size <= 0) {
        MEM_FREE(g_arrayFlags);
        g_arrayFlags = nullptr;
        g_arrayFlagCount = 0;
        return;
    }
    uint8_t* flags = static_cast<uint8_t*>(MEM_ALLOC_ZERO(size));
    if (g_arrayFlags != nullptr) {
        // Copies the smaller of the two sizes: going from 100 to 40 keeps 40 flags, and going from
        // 40 to 100 leaves the last 60 at zero.
        std::memcpy(flags, g_arrayFlags, static_cast<size_t>(size < g_arrayFlagCount ? size : g_arrayFlagCount));
        MEM_FREE(g_arrayFlags);
    }
    g_arrayFlags = flags;
    g_arrayFlagCount = size;
}

void Variable_SetArrayFlag(int32_t slot, bool isArray) {
    if (slot >= 0 && slot < g_arrayFlagCount) g_arrayFlags[slot] = isArray ? 1 : 0;
}
