// The extension packages of the asset block's EXTN chunk and what the game
// does with them: loading the chunk, binding every function of a library file
// to its entry point (Extension_Prepare), finding a function by name for the
// callable lookup, calling a function by id for the call bridge, and running
// the packages' init and final functions at game start and end.
//
// A package whose folder name is "ZuzuGames" takes no part: it is dropped at
// prepare, so its functions stay unbound and its init and final functions do
// not run. Functions are called by id (callable id 500000 + id); an id with
// no function, or one of a file that is no library, gives real 0.
//
// Ownership: the packages are owned here from the load until Extension_Free
// (each pass of the restart loop loads its own); the libraries they bound are
// the shared-library layer's (Extension_DLL.h). Thread: main thread only.
#pragma once

#include <cstdint>

struct AssetChunk;
struct RValue;
class CExtensionFunction;
class CExtensionPackage;

// The highest id a function may have: callable id 500000 + id must stay a
// positive 32-bit number.
constexpr int32_t EXTENSION_MAX_ID = INT32_MAX - 500000;

// EXTN: {package count, package offsets}, each package {folder name, name,
// third text, file count, file offsets}, each file {file name, final
// function, init function, kind, function count, function offsets}, each
// function {name, id, call type, return type, external name, argument count,
// argument types}; little-endian u32 words, offsets from the block's first
// byte, 0 for none (a null text, an empty package slot). Argument types past
// the 16th are read over, not kept. False (and nothing kept from the chunk)
// when an offset, count or text does not lie in the block, or an id is below 0
// or above EXTENSION_MAX_ID.
bool Extension_Load(const AssetChunk& chunk);
// Drops the "ZuzuGames" packages, registers every file's constants, builds
// the per-id tables and binds each function of a library file through
// DLL_Define (the file name as the chunk writes it, the external name, the
// call type 12 as cdecl and any other as stdcall). Always true: a library or
// entry that does not bind leaves its functions unbound.
bool Extension_Prepare();
// The id of the first function named name exactly, in package and file
// order; -1 when none.
int32_t Extension_FindFunction(const char* name);
// Calls function id: false for an id outside 0 .. the highest id; a library
// function is called through its binding (real 0 when unbound); an inert
// file's function leaves result as the caller prepared it.
bool Extension_Call(int32_t id, int32_t argc, RValue* args, RValue* result);
bool Extension_CallById(int32_t callableId, int32_t argc, RValue* args, RValue* result);
// The call bridge's entry (ZZCallExtension with n = callable id - 500000).
void Extension_BridgeCall(int32_t n, int32_t argc, RValue* args, RValue* result);
// For every kept package and file with an init (final) function name: a
// temporary instance serves as self and other; a script of that name runs,
// else the package's function of that name is called. A script that does not
// run shows the last error text as a fatal error; no such script nor
// function shows "Could not locate initialization function %s" ("...
// finalization function %s") as a fatal error. Either ends the walk with
// false. Results are discarded.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
// Frees the packages and the tables (shutdown of each pass).
void Extension_Free();

// The loaded packages (null entries for empty or dropped ones) and the
// per-id view, for tests and the debugger.
int32_t Extension_PackageCount();
CExtensionPackage* Extension_Package(int32_t index);
// The highest id of the kept packages (0 when none); -1 before prepare.
int32_t Extension_MaxId();
// The function of an id, its binding (the DLL record, -1 none) and its kind
// (0 call through the binding, 2 do nothing); null / -1 / -1 for an id
// outside the tables.
CExtensionFunction* Extension_Function(int32_t id);
int32_t Extension_Binding(int32_t id);
int32_t Extension_Kind(int32_t id);

// What start-up hands over: the fatal error display of the error report and
// the last error text it keeps. Null members: the report sink's fatal report,
// and the empty text.
struct ExtensionServices {
    void (*showFatal)(const char* text) = nullptr;
    const char* (*lastError)() = nullptr;
};
void Extension_SetServices(const ExtensionServices& services);

// Test seam: a false member makes that call fail at once, as a failed
// preparation, init or final function would (all true by default: the calls
// do their work).
struct ExtensionResults {
    bool prepare = true;
    bool init = true;
    bool final = true;
};
extern ExtensionResults g_ExtensionResults;
