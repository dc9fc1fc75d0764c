/*
 * Keeps the built-ins in one growable array and turns names into callable ids. Registration
 * appends at the end, so the order of registration fixes each id, and a lookup asks the two
 * installed callbacks before it scans the array. Growing or freeing the array also clears
 * g_pCurrentFunction, which must not outlive the block.
 */
#include "Files/Code/Code_Function.h"

#include <cstring>

#include "Files/Base/Runner_Ids.h"
#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"
#include "Files/Base/Console.h"

BuiltinFunction* g_BuiltinFunctions = nullptr;
int32_t g_BuiltinFunctionCount = 0;
int32_t g_BuiltinFunctionCapacity = 0;

namespace {

CallableLookupFn g_scriptLookup = nullptr;
CallableLookupFn g_extensionLookup = nullptr;

// Byte-code mode gives script_execute a callable id of its own; this system
// runs compiled code only.
constexpr bool kCompiledMode = true;

}  // namespace

void Code_Function_SetScriptLookup(CallableLookupFn fn) { g_scriptLookup = fn; }
void Code_Function_SetExtensionLookup(CallableLookupFn fn) { g_extensionLookup = fn; }

int32_t Code_Function_Register(const char* name, BuiltinProc function, int32_t argCount, uint8_t flag) {
    // Capacity starts at 0, so the first call allocates 500 records and the 501st grows the block
    // to 1000.
    if (g_BuiltinFunctionCount >= g_BuiltinFunctionCapacity) {
        g_BuiltinFunctionCapacity += kBuiltinFunctionGrowth;
        MEM_SETLENGTH(&g_BuiltinFunctions, int64_t{g_BuiltinFunctionCapacity} * sizeof(BuiltinFunction));
        g_pCurrentFunction = nullptr;  // the block may have moved
    }
    BuiltinFunction& record = g_BuiltinFunctions[g_BuiltinFunctionCount];
    const char* text = name ? name : "";
    size_t length = std::strlen(text);
    // The terminator needs a byte too: a 64-character name is cut to 63, with the zero at index
    // 63.
    if (length >= BuiltinFunction::kNameSize) {
        g_pDebugConsole->Output("Built-in function name '%s' is longer than %d characters; registered as '%.*s'\n",
                                text, BuiltinFunction::kNameSize - 1, BuiltinFunction::kNameSize - 1, text);
        length = BuiltinFunction::kNameSize - 1;
    }
    std::memcpy(record.name, text, length);
    record.name[length] = '\0';
    record.function = function;
    record.argCount = argCount;
    record.flag = flag;
    record.id = -1;
    // The count is one past the new record's id: the first call returns 1 for id 0.
    return ++g_BuiltinFunctionCount;
}

void Code_Function_Replace(const char* name, BuiltinProc function) {
    if (name == nullptr) return;
    // Only the function pointer changes; argCount, flag and id stay. A name cut at registration
    // matches only in its cut form.
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0) {
            g_BuiltinFunctions[i].function = function;
            return;
        }
    }
}

bool Code_Function_Find(const char* name, int32_t* id) {
    *id = -1;
    if (name == nullptr || *name == '\0') return false;
    // A callback not yet installed is skipped, and a negative index passes the name on to the next
    // source. Script 3 becomes 100003.
    if (g_scriptLookup) {
        int32_t script = g_scriptLookup(name);
        if (script >= 0) {
            *id = CALLABLE_SCRIPT_BASE + script;
            return true;
        }
    }
    if (g_extensionLookup) {
        int32_t extension = g_extensionLookup(name);
        if (extension >= 0) {
            *id = CALLABLE_EXTENSION_BASE + extension;
            return true;
        }
    }
    // Never taken while kCompiledMode is true, so script_execute is looked up in the table like
    // other names.
    if (!kCompiledMode && std::strcmp(name, "script_execute") == 0) {
        *id = CALLABLE_SCRIPT_EXECUTE;
        return true;
    }
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0) {
            *id = i;
            return true;
        }
    }
    return false;
}

void Code_Function_Get(int32_t index, const char** name, BuiltinProc* function, int32_t* argCount, uint8_t* flag) {
    // Tests the count, not the capacity, because records past the count are not filled in yet.
    if (index < 0 || index >= g_BuiltinFunctionCount) return;
    const BuiltinFunction& record = g_BuiltinFunctions[index];
    // This pointer goes stale once the table grows or is freed.
    if (name) *name = record.name;
    if (function) *function = record.function;
    if (argCount) *argCount = record.argCount;
    if (flag) *flag = record.flag;
}

// The lookup callbacks stay installed. With the capacity back at 0, a later registration allocates
// a new block.
void Code_Function_Free() {
    MEM_FREE(g_BuiltinFunctions);
    g_pCurrentFunction = nullptr;
    g_BuiltinFunctions = nullptr;
    g_BuiltinFunctionCount = 0;
    g_BuiltinFunctionCapacity = 0;
}
