// The shared-library layer of the extensions: binding a library's entry point
// as a record (DLL_Define), calling it with script values (DLL_Call) and
// releasing the library (DLL_Free). external_define, external_call and
// external_free, and the extension chunk's functions, all come here.
//
// Libraries load only by full path from the game folder, else from the
// program's folder, after the path is made canonical (no "..", no link out
// of the folder): never from the save area, the working folder or the
// system's search path. A name ending in ".dll" (any case) is looked for
// under ".so". A refused or failed load writes "LoadLibraryA failed with
// error code %d" to the output console (126 no such library there, 193 a
// file that does not load) with the reason on the debug console.
//
// x86-64 has one calling convention: an entry found under its plain name
// binds as cdecl, one found only under the decorated name "_<name>@<bytes>"
// as stdcall, and both are called alike. Up to four arguments may mix reals
// (doubles) and strings (const char*); five to sixteen are all reals. The
// result is a double or a const char* that the library keeps.
//
// Records are never removed; they and the libraries live until external_free
// or the end of the process, across game restarts and passes of the restart
// loop. Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>

struct RValue;

constexpr int32_t DLL_MAX_ARGUMENTS = 16;
// Argument kinds of a record.
constexpr int32_t DLL_KIND_REAL = 0;
constexpr int32_t DLL_KIND_STRING = 1;

// Binds name in the library of path with argCount arguments of kinds[0 ..
// argCount-1] (an array of 17; DLL_KIND_*) and a string or real result. The
// call type is accepted and not used (see above). Returns the record index,
// or -1: more than 16 arguments, a string among more than 4, a library that
// is refused or does not load, or no such entry (the library then stays
// loaded). An entry whose name contains "RegisterCallbacks" is called at once
// with the callbacks of DLL_SetCallbacks.
int32_t DLL_Define(const char* path, const char* name, int32_t callType, int32_t argCount, const int32_t* kinds,
                   bool returnsString);
// Calls record index with argc values. result becomes real 0 first, and stays
// so for an index that names no record, an argc other than the record's, a
// record whose library was freed, or while calls are suppressed. A real
// declared where a string is passed receives the value's 8-byte payload as a
// double; a string declared where a real (or anything but a string or a
// pointer) is passed receives a null pointer. A string result is copied; a
// null one gives "".
void DLL_Call(int32_t index, int32_t argc, const RValue* args, RValue* result);
// Frees the library that path resolves to, once, and unbinds every record of
// it; later calls of those records give real 0 until it is defined again.
void DLL_Free(const char* path);

// Whether record index was bound under its decorated name (false for an
// index that names no record).
bool DLL_IsStdcall(int32_t index);

// The full path that path resolves to, or false when the library may not be
// loaded from there (also for a path that names no file).
bool DLL_ResolvePath(const char* path, std::string* resolved);

// -ext: every call returns at once with real 0; defining still loads the
// libraries and runs RegisterCallbacks. Set by start-up for each pass.
void DLL_SetCallsSuppressed(bool suppressed);

// The four function pointers a RegisterCallbacks entry receives, in this
// order: post a ds_map as an asynchronous event (map index, event subtype),
// make a map from entries (count, then count triples of key, real, text or
// null), add a real and add a string to a map (map index, key, value). Start-up
// installs the engine's; until then the entry receives nulls.
struct DllCallbacks {
    void* postMapEvent = nullptr;
    void* createMapFromEntries = nullptr;
    void* mapAddReal = nullptr;
    void* mapAddString = nullptr;
};
void DLL_SetCallbacks(const DllCallbacks& callbacks);

// ---- the typed call sites (Extension_DLLCall.cpp)
// entry called with n arguments (n <= 4 with kinds[i] choosing double d[i] or
// const char* p[i]; 5 <= n <= 16 all doubles). False for a signature there is
// no call site for.
bool DLL_InvokeReal(void* entry, int32_t n, const int32_t* kinds, const double* d, const char* const* p, double* out);
bool DLL_InvokeString(void* entry, int32_t n, const int32_t* kinds, const double* d, const char* const* p,
                      const char** out);
