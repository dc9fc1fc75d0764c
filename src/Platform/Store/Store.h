// Platform layer interface: Store. The store client library, opened by full
// path and searched for its entry points (the API is in StoreApi.h). The dl
// back end loads the shared library through the engine's loader; the test back
// end links our local service in and can be told to fail.
//
// Thread: main thread.
#pragma once

// The library at path (a full path: nothing searches a path list), or null
// with *errorCode DYNAMIC_LIBRARY_MISSING (126, no file there) or
// DYNAMIC_LIBRARY_NOT_LOADABLE (193, it does not load).
void* Store_OpenLibrary(const char* path, int* errorCode);
// The entry point of that exact name, or null.
void* Store_FindEntryPoint(void* library, const char* name);
// Releases the library (null is ignored).
void Store_CloseLibrary(void* library);
