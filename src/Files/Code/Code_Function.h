// The built-in function table: registration, replacement and the lookup of
// callable ids by name (scripts, extension functions, then built-ins).
//
// Thread: main thread. The table is filled during start-up before any other
// thread exists, read-only while the game runs, and freed at shutdown.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// A built-in: result first, then self and other, then the argc arguments,
// which it only borrows.
using BuiltinProc = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

struct BuiltinFunction {
    static constexpr int kNameSize = 64;  // names are at most 63 characters
    char name[kNameSize];
    BuiltinProc function;
    int32_t argCount;  // -1: any number
    uint8_t flag;      // kept for Code_Function_Get; nothing acts on it
    int32_t id;        // -1 at registration
};

// The table: one contiguous memory-manager block; a built-in's callable id is
// its index. Grows by kGrowth records.
extern BuiltinFunction* g_BuiltinFunctions;
extern int32_t g_BuiltinFunctionCount;
extern int32_t g_BuiltinFunctionCapacity;
constexpr int32_t kBuiltinFunctionGrowth = 500;

// Appends a record (duplicates allowed; lookups find the first). A name longer
// than 63 characters is cut, with a message on the debug console. Returns the
// new count.
int32_t Code_Function_Register(const char* name, BuiltinProc function, int32_t argCount, uint8_t flag);
// Gives the first record of that exact name another function; no match
// changes nothing.
void Code_Function_Replace(const char* name, BuiltinProc function);
// The callable id of a name: a script (100000 + index) hides an extension
// function (500000 + index), which hides a built-in (its index). False with
// id -1 for a null, empty or unknown name.
bool Code_Function_Find(const char* name, int32_t* id);
// The fields of record index; nothing is written outside [0, count). Any
// output pointer may be null. name points into the table.
void Code_Function_Get(int32_t index, const char** name, BuiltinProc* function, int32_t* argCount, uint8_t* flag);
void Code_Function_Free();

// Name lookups of the script and extension modules, installed by them: the
// index of the script or extension function of that exact name, or -1.
using CallableLookupFn = int32_t (*)(const char* name);
void Code_Function_SetScriptLookup(CallableLookupFn fn);
void Code_Function_SetExtensionLookup(CallableLookupFn fn);
