// Start of the script object layer for a game whose header asks for it, and
// the names of the built-in variables that are global in script-object mode.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// What start-up calls when the game header's info flag 0x8000 is set (through
// StartupSeams::startScriptObjectLayer): installs the layer's hooks into the
// object base, the instances and the variable access (property reads, the
// built-in accessors of new instances, accessor pairs, function objects of
// built-in functions), declares accessor pairs collectable, lets
// script_execute call function objects, and forgets the library objects and
// script pointers of a game loaded before. The library itself (Function,
// Object ... JSON) is built on top of this later. True.
bool JS_StartObjectLayer();

// The built-in variables that are global rather than per instance in
// script-object mode: 127 names, compared exactly.
constexpr int32_t JS_GLOBAL_BUILTIN_VARIABLE_COUNT = 127;
extern const char* const JS_GlobalBuiltinVariableNames[JS_GLOBAL_BUILTIN_VARIABLE_COUNT];
bool JS_IsGlobalBuiltinVariable(const char* name);
