// The two folders the file sandbox resolves names into: the game folder (read
// only) and the per-user save area, with what they are made from: the data
// file name, the program's own path and the project name. The entry fills the
// data file name after it parses the command line; the loader sets the
// project name from the game header; a game switch may give the save prefix
// outright. Main thread only.
//
// Texts handed out are owned here and stay valid until the value they cache
// is replaced.
#pragma once

#include <string>

// The data file name (null when none is known) and its setter; the setter
// also drops the cached game directory.
const char* Runner_GetDataFileName();
void Runner_SetDataFileName(const char* name);
// The folder of the data file with a trailing '/'; without a data file, the
// program's folder.
const char* GetGameDirectory();
// The program's own path (from /proc/self/exe).
const char* GetModulePath();

// The project name from the game header: names the save folder. Setting it
// (null counts as "") drops a save prefix made from the earlier name; a prefix
// that a game switch gave stays.
void Runner_SetProjectName(const char* name);
const char* Runner_GetProjectName();
// "$XDG_DATA_HOME/<project>/" (default "~/.local/share/<project>/"), or the
// empty text while the project name is empty or no folder can be found. '/',
// '\' and ".." in the project name are replaced by '_', so the prefix always
// names one folder directly inside the data folder.
const char* GetSavePrePend();
// Replaces the cached prefix (the save directory of a game switch). A prefix
// set this way is kept when the next header pass sets the project name; null
// or "" goes back to the prefix made from the project name.
void Runner_SetSavePrePend(const char* prefix);
// The project name made safe as one folder name.
std::string SanitiseSaveFolderName(const char* name);
