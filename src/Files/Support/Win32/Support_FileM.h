// File routines of the support library: opening files with the desktop's
// opener, starting programs, folder trees, existence tests, path splitting and
// the run's temporary folder. Texts are UTF-8; a returned new text is a
// MemoryManager block the caller frees. Main thread only.
#pragma once

// Opens file with the desktop opener ("xdg-open", run as an argument vector,
// never through a shell) in directory. The opener takes one target, so
// parameters are not passed on. True when the opener started.
bool File_ShellOpen(const char* file, const char* parameters, const char* directory);
// Starts program (looked up on PATH when it holds no '/') with arguments split
// into words by the command-line quoting rules, in directory (null: the
// current one). With wait, pumps window events every 50 ms until it ends.
// False for a null program or when it cannot be started.
bool File_ExecuteProcess(const char* program, const char* arguments, const char* directory, bool wait);
// Deletes a folder and everything in it. Links are removed, never followed;
// the save area's root, "/" and a path that is itself a link are refused.
// False at the first failure.
bool File_DeleteDirectoryTree(const char* path);
char* File_GetCurrentDirectory();
// A regular file (neither a folder nor a device).
bool File_Exists(const char* path);
bool File_DirectoryExists(const char* path);
// Everything before the last '\', else before the last '/', else "".
char* File_GetDirectoryName(const char* path);
// Everything after the last '\', else after the last '/', else the whole path.
char* File_GetName(const char* path);
// A drive letter and colon at the start of the path, else "".
char* File_GetDrive(const char* path);
// The extension with its dot (from the last '.' after the last separator), else "".
char* File_GetExtension(const char* path);
// Removes one trailing '\' or '/' in place when the text is at least 2 bytes.
char* File_StripTrailingBackslash(char* text);
bool File_CreateDirectory(const char* path);
// The folder and every missing parent exist afterwards.
bool File_CreateDirectoryTree(const char* path);
// File_CreateDirectoryTree of everything before the last separator.
void File_CreateParentDirectory(const char* path);

// The run's temporary folder: made with mkdtemp under $TMPDIR (else /tmp) at
// start-up, removed with its contents at shutdown.
void File_InitTempDirectory();
// The temporary folder ("" when none exists).
const char* File_GetTempDirectory();
void File_RemoveTempDirectory();
// Called after options.ini has been read; nothing to do here.
void File_InitAfterOptions();
