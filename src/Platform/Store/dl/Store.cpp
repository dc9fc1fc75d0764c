// Store layer, dl back end: the store client's shared library through the
// engine's loader of libraries by full path.
#include "Platform/Store/Store.h"

#include "Platform/DynamicLibrary.h"

void* Store_OpenLibrary(const char* path, int* errorCode) { return DynamicLibrary_Open(path, errorCode, nullptr); }

void* Store_FindEntryPoint(void* library, const char* name) { return DynamicLibrary_Find(library, name); }

void Store_CloseLibrary(void* library) { DynamicLibrary_Close(library); }
