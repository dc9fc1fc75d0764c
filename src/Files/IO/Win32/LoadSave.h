// The file sandbox: script file names resolve into the game folder for reading
// and into the per-user save area for writing; other places only through the
// whitelists. On top of it, the whole-file operations every file user calls.
//
// Script names may use '\' or '/'. Every path is made canonical (absolute, no
// "." or "..", links resolved) before it is tested, and folders contain a path
// on whole path components only. Resolvers keep no state: each call reads the
// current directory afresh. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Files/IO/LoadSaveFOpen.h"  // the path rules: LoadSave_CanonicalPath, LoadSave_PathWithin
#include "Files/IO/Win32/LoadSave_Folders.h"  // the game folder and the save area

// The value of working_directory: the data file's folder, set once at
// start-up; null while unset.
void LoadSave_SetWorkingDirectory(const char* folder);
const char* LoadSave_GetWorkingDirectory();

// Write into out (size bytes, always zero-terminated when size > 0) the
// readable path in the game folder / the writable path in the save area, or
// the empty text when the name is refused (or the result does not fit). A
// null name gives the empty text.
void LoadSave_BundlePath(char* out, int size, const char* name);
void LoadSave_SavePath(char* out, int size, const char* name);

// A whole file as a new MemoryManager block (1 byte for an empty file; the
// caller frees it) with its length in *length, or null when the path does not
// name a readable regular file, is longer than 2^31-1 bytes, or reads short.
// A FIFO, a device or a folder is never waited on nor read: the type is taken
// from the descriptor opened without blocking.
uint8_t* LoadSave_ReadFile(const char* path, int32_t* length);
// Whether the path names a regular file that opens for reading (by the same
// non-blocking open as LoadSave_ReadFile).
bool LoadSave_FileExists(const char* path);

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* length);
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* length);
bool LoadSave_SaveFileExists(const char* name);
// The file from the save area when it is there, else from the game folder.
uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* length);
bool LoadSave_BundleFileExists(const char* name);

// Writes count bytes as the whole file name in the save area: into a temporary
// file in the same folder, then renamed over the target, so the old file
// survives any failure. False when the name is refused or any step fails.
// A name that names a folder ("", ".", "..", a trailing separator) or resolves
// to the save root or an existing folder is refused and logged.
bool LoadSave_WriteFile(const char* name, const void* bytes, int32_t count);
// Deletes the file name in the save area, with the same refusals as
// LoadSave_WriteFile. True when it was deleted.
bool LoadSave_DeleteFile(const char* name);
