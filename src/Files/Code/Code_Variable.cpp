/*
 * Turns variable names into ids while a game loads, and ids back into names when a name is asked
 * for. Code_Variable_FindOrAdd grows one list, whereas Code_Variable_InitTables sizes two fixed
 * tables that Code_Variable_Define then fills slot by slot, so it has to run before Define can
 * store anything. The flag it sets also decides which tables Code_Variable_Name and
 * Code_Variable_IdOfName consult. Local names come separately through Code_Variable_LoadLocals and
 * are looked up by script name.
 */
#include "Files/Code/Code_Variable.h"

#include <cstring>
#include <new>

#include "Files/Code/Code_InstanceBase.h"
#include "Platform/MemoryManager.h"

ZZObjectBase* g_pGlobal = nullptr;
ZZObjectBase* g_ScopeChain = nullptr;

namespace {

// These defaults keep the three pointers in g_builtins non-null, so callers invoke them without a
// test. With this one in place, Code_Variable_Lookup treats every name as a user variable.
int32_t NoBuiltinFind(const char*) { return -1; }
const char* NoBuiltinName(int32_t) { return "<unknown built-in variable>"; }
int32_t NoBuiltinCount() { return 0; }
BuiltinVariableNames g_builtins{NoBuiltinFind, NoBuiltinName, NoBuiltinCount};

constexpr const char* kUnknownVariable = "<unknown variable>";

// A growable array of owned names; entries may be null (never defined).
struct NameTable {
    char** names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Free() {
        for (int32_t i = 0; i < count; ++i) MEM_FREE(names[i]);
        MEM_FREE(names);
        names = nullptr;
        count = capacity = 0;
    }
    // Drops the old names first. The zero fill matters: count covers all n slots at once, and Find
    // and At take a null entry as undefined.
    void Resize(int32_t n) {
        Free();
        if (n <= 0) return;
        names = static_cast<char**>(MEM_ALLOC_ZERO(int64_t{n} * sizeof(char*)));
        count = capacity = n;
    }
    int32_t Append(const char* name) {
        if (count == capacity) {
            // Capacity runs 64, 128, 256 and so on. Growth may move the pointer array but not the
            // texts, so names already handed out stay valid and positions, hence ids, never
            // change.
            capacity = capacity ? capacity * 2 : 64;
            names = static_cast<char**>(MEM_REALLOC(names, int64_t{capacity} * sizeof(char*)));
        }
        names[count] = ZZStrDup(name);
        return count++;
    }
    // The index is not checked here; Define does that. The old text is freed before the copy, so
    // name must not point into the entry being replaced.
    void Set(int32_t index, const char* name) {
        MEM_FREE(names[index]);
        names[index] = ZZStrDup(name);
    }
    // Linear search; with duplicate names the lowest index wins.
    int32_t Find(const char* name) const {
        if (name == nullptr) return -1;
        for (int32_t i = 0; i < count; ++i) {
            if (names[i] != nullptr && std::strcmp(names[i], name) == 0) return i;
        }
        return -1;
    }
    const char* At(int64_t index) const {
        return index >= 0 && index < count && names[index] != nullptr ? names[index] : nullptr;
    }
};

struct ScriptLocals {
    char* scriptName;
    NameTable names;
};

NameTable g_oldList;
NameTable g_globalNames;
NameTable g_instanceNames;
ScriptLocals* g_locals = nullptr;
int32_t g_localsCount = 0;
bool g_newFormat = false;

void FreeLocals() {
    for (int32_t i = 0; i < g_localsCount; ++i) {
        MEM_FREE(g_locals[i].scriptName);
        g_locals[i].names.Free();
        // Pairs with the placement new in Code_Variable_LoadLocals. NameTable's destructor frees
        // nothing, hence the explicit Free before it.
        g_locals[i].names.~NameTable();
    }
    MEM_FREE(g_locals);
    g_locals = nullptr;
    g_localsCount = 0;
}

const char* LocalName(const char* scriptName, int64_t n) {
    if (scriptName == nullptr) return nullptr;
    for (int32_t i = 0; i < g_localsCount; ++i) {
        if (g_locals[i].scriptName != nullptr && std::strcmp(g_locals[i].scriptName, scriptName) == 0) {
            // The index is checked against this script's own local count.
            return g_locals[i].names.At(n);
        }
    }
    return nullptr;
}

}  // namespace

void Code_Variable_SetBuiltinNames(const BuiltinVariableNames& names) {
    g_builtins.find = names.find ? names.find : NoBuiltinFind;
    g_builtins.name = names.name ? names.name : NoBuiltinName;
    g_builtins.count = names.count ? names.count : NoBuiltinCount;
}

const BuiltinVariableNames& Code_Variable_BuiltinNames() { return g_builtins; }

int32_t Code_Variable_FindOrAdd(const char* name) {
    int32_t i = g_oldList.Find(name);
    if (i < 0) i = g_oldList.Append(name ? name : "");
    return VARIABLE_USER_BASE + i;
}

int32_t Code_Variable_Find(const char* name) {
    const int32_t i = g_oldList.Find(name);
    return i < 0 ? -1 : VARIABLE_USER_BASE + i;
}

int32_t Code_Variable_Lookup(const char* name) {
    const int32_t builtin = g_builtins.find(name);
    return builtin >= 0 ? builtin : Code_Variable_FindOrAdd(name);
}

void Code_Variable_InitTables(int32_t globalCount, int32_t instanceCount) {
    g_newFormat = true;
    g_globalNames.Resize(globalCount);
    g_instanceNames.Resize(instanceCount);
}

// The id is returned even when nothing was stored: a local with index 5 still gives 100005.
int32_t Code_Variable_Define(const char* name, int32_t scopeKind, int32_t index) {
    if (scopeKind == VARSCOPE_BUILTIN) return g_builtins.find(name);
    NameTable* table = scopeKind == VARSCOPE_GLOBAL     ? &g_globalNames
                       : scopeKind == VARSCOPE_INSTANCE ? &g_instanceNames
                                                        : nullptr;
    if (table != nullptr && index >= 0 && index < table->count) table->Set(index, name);
    // As the 32-bit sum wraps: an index from a damaged block must not
    // overflow a signed sum.
    return static_cast<int32_t>(uint32_t{VARIABLE_USER_BASE} + static_cast<uint32_t>(index));
}

int32_t Code_Variable_FindInstance(const char* name) { return g_instanceNames.Find(name); }
int32_t Code_Variable_FindGlobal(const char* name) { return g_globalNames.Find(name); }

int32_t Code_Variable_FindSlot(const ZZObjectBase* object, const char* name) {
    // The null test keeps a null object from matching g_pGlobal before the global object exists.
    if (object != nullptr && object == g_pGlobal && !ScriptObjectLayerOn) return Code_Variable_FindGlobal(name);
    return Code_Variable_FindInstance(name);
}

int32_t Code_Variable_IdOfName(const char* name) {
    if (g_newFormat) {
        const int32_t slot = g_instanceNames.Find(name);
        return slot < 0 ? -1 : VARIABLE_USER_BASE + slot;
    }
    return Code_Variable_Find(name);
}

void Code_Variable_LoadLocals(const CodeLocalsRecord* records, int32_t recordCount) {
    FreeLocals();
    if (records == nullptr || recordCount <= 0) return;
    g_locals = static_cast<ScriptLocals*>(MEM_ALLOC_ZERO(int64_t{recordCount} * sizeof(ScriptLocals)));
    for (int32_t i = 0; i < recordCount; ++i) {
        ScriptLocals& l = g_locals[i];
        new (&l.names) NameTable();
        l.scriptName = ZZStrDup(records[i].scriptName);
        const int32_t n = records[i].names != nullptr && records[i].count > 0 ? records[i].count : 0;
        // A null name is appended as a null entry, so later locals keep their own indexes.
        for (int32_t k = 0; k < n; ++k) l.names.Append(records[i].names[k]);
        // Counted only once the record is complete, so FreeLocals and LocalName see constructed
        // entries only.
        ++g_localsCount;
    }
}

const char* Code_Variable_Name(const char* scriptName, int32_t scopeKind, int32_t id) {
    // Widened to 64 bits because subtracting the base from a very negative id would overflow 32
    // bits.
    const int64_t n = int64_t{id} - VARIABLE_USER_BASE;
    const char* name = nullptr;
    if (g_newFormat) {
        if (n >= 0) {
            if (scopeKind == VARSCOPE_GLOBAL) {
                name = g_globalNames.At(n);
            } else if (scopeKind == VARSCOPE_LOCAL || scopeKind == -12) {
                name = LocalName(scriptName, n);
            } else if (scopeKind == VARSCOPE_INSTANCE || scopeKind == -9 || scopeKind == -11 ||
                       scopeKind > VARIABLE_USER_BASE) {
                name = g_instanceNames.At(n);
            }
        }
    } else {
        name = g_oldList.At(n);
    }
    return name != nullptr ? name : kUnknownVariable;
}

const char* Code_Variable_GetName(const char* scriptName, int32_t scopeKind, int32_t id) {
    if (id < VARIABLE_USER_BASE) return g_builtins.name(id);
    return Code_Variable_Name(scriptName, scopeKind, id);
}

void Code_Variable_Shutdown() {}

// Pointers returned earlier by Code_Variable_Name for user variables dangle after this. The
// installed built-in functions, g_pGlobal and g_ScopeChain are left as they are.
void Code_Variable_Reset() {
    g_oldList.Free();
    g_globalNames.Free();
    g_instanceNames.Free();
    FreeLocals();
    g_newFormat = false;
}
