// The names of user variables: the tables that give variable ids (100000 + n)
// their names, filled while the game's chunks load, and the mapping from a
// name to an id that the loader resolves every reference through.
//
// Two layouts, chosen by the loaded game's code format: the older one is a
// single growable list (id = 100000 + position); the newer one has a global
// and an instance table sized by the variable chunk, plus per-script local
// names. Code_Variable_InitTables selects the newer layout.
//
// Names are copied into memory-manager blocks and live until
// Code_Variable_Reset. Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Base/Runner_Ids.h"

class ZZObjectBase;

// The object holding the global user variables (slot array sized by the
// loaded game's global count); null before the game is loaded. Owned by the
// start-up sequence.
extern ZZObjectBase* g_pGlobal;

// The innermost scope of the running byte code (set by the interpreter and
// the loader; each scope's outerScope leads outward). Null: no scope chain.
// Read by the scoped variable access and walked by the collector as a root.
extern ZZObjectBase* g_ScopeChain;
inline void Variable_SetScopeChain(ZZObjectBase* innermost) { g_ScopeChain = innermost; }
inline ZZObjectBase* Variable_ScopeChain() { return g_ScopeChain; }

// The built-in variable table (Files/Variable/Variable_BuiltIn) as the name
// tables and the instances see it. Start-up installs the table's own
// functions; the plain default is an empty table: no name is a built-in and
// every index is named "<unknown built-in variable>".
struct BuiltinVariableNames {
    int32_t (*find)(const char* name);   // index (exact, first match), or -1
    const char* (*name)(int32_t index);  // a text for any index
    int32_t (*count)();
};
// Copied; a null member restores its plain default.
void Code_Variable_SetBuiltinNames(const BuiltinVariableNames& names);
const BuiltinVariableNames& Code_Variable_BuiltinNames();

constexpr int32_t VARIABLE_BUILTIN_LIMIT = 10000;

// Scope kinds of variable references.
constexpr int32_t VARSCOPE_INSTANCE = -1;
constexpr int32_t VARSCOPE_GLOBAL = -5;
constexpr int32_t VARSCOPE_BUILTIN = -6;
constexpr int32_t VARSCOPE_LOCAL = -7;

// Older layout.
int32_t Code_Variable_FindOrAdd(const char* name);
int32_t Code_Variable_Find(const char* name);  // id or -1
// The built-in index when name is a built-in variable, else FindOrAdd.
int32_t Code_Variable_Lookup(const char* name);

// Newer layout.
void Code_Variable_InitTables(int32_t globalCount, int32_t instanceCount);
// -5 stores name as global index, -1 as instance index (result 100000 +
// index); -6 gives the built-in index of name; other kinds store nothing.
// An index outside its table stores nothing.
int32_t Code_Variable_Define(const char* name, int32_t scopeKind, int32_t index);
int32_t Code_Variable_FindInstance(const char* name);  // slot or -1
int32_t Code_Variable_FindGlobal(const char* name);    // slot or -1
// The global table for the global object (unless the script-object layer is
// on), the instance table for every other object.
int32_t Code_Variable_FindSlot(const ZZObjectBase* object, const char* name);
// The id that saved records of a name resolve to: the instance slot in the
// newer layout, the list position in the older one; -1 when unknown.
int32_t Code_Variable_IdOfName(const char* name);

// One script's local variable names, as the code chunk gives them; the
// texts are copied.
struct CodeLocalsRecord {
    const char* scriptName;
    int32_t count;
    const char* const* names;
};
void Code_Variable_LoadLocals(const CodeLocalsRecord* records, int32_t recordCount);

// The name of id as referenced with scopeKind from scriptName (the script
// matters only for locals); "<unknown variable>" for an id outside every
// table, including a local index past the script's own count.
const char* Code_Variable_Name(const char* scriptName, int32_t scopeKind, int32_t id);
// As Code_Variable_Name, with ids below 100000 named as built-in variables.
const char* Code_Variable_GetName(const char* scriptName, int32_t scopeKind, int32_t id);

// Shutdown step; the tables live until exit.
void Code_Variable_Shutdown();
// Frees every table and returns to the older layout (a new chunk walk, tests).
void Code_Variable_Reset();
