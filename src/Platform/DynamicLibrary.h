// Shared libraries loaded by full path at run time: the extension libraries
// and the store client's library. A library is opened with every symbol bound
// at once (RTLD_NOW) and its symbols kept to itself (RTLD_LOCAL), so two
// libraries may export the same names. Whatever the library's constructors do
// to the current folder, it is the same after the open as before.
//
// The caller decides which paths are allowed; nothing here searches a path
// list. Thread: any, though callers load on the main thread.
#pragma once

#include <string>

// The codes a failed open reports (the numbers are the ones the extension
// layer's load-failure line has always shown).
constexpr int DYNAMIC_LIBRARY_MISSING = 126;       // no regular file at the path
constexpr int DYNAMIC_LIBRARY_NOT_LOADABLE = 193;  // the file is there but does not load

// The module handle, or null with *errorCode set to one of the codes above
// and *detail (when given) to the system's reason.
void* DynamicLibrary_Open(const char* path, int* errorCode, std::string* detail);
// The address of an exported symbol, or null when the module has none.
void* DynamicLibrary_Find(void* module, const char* name);
// Releases the handle; the system unloads the library when no handle is left.
void DynamicLibrary_Close(void* module);
