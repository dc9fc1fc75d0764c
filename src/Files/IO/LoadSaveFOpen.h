// The path rules of the file sandbox, and the path allow lists
// ("whitelists") it consults. The sandbox's resolvers (Files/IO/Win32/LoadSave)
// sit above this module and test paths with these rules. Main thread only;
// list entries are never removed during a run.
#pragma once

#include <cstdint>
#include <string>

// Canonical form of a name: '\' becomes '/', a relative name is taken against
// the current directory, "." and ".." are resolved and every existing link is
// followed; components that do not exist yet are kept as written. False when
// the name is empty, a link cannot be resolved, or the result would be longer
// than PATH_MAX. Each call reads the current directory afresh.
bool LoadSave_CanonicalPath(const char* name, std::string* out);
// Whether the canonical path is the folder or lies inside it (whole components;
// a trailing '/' on the folder is ignored).
bool LoadSave_PathWithin(const char* path, const char* folder);
// The current directory with every link followed; false when it cannot be read.
bool LoadSave_CanonicalCurrentDirectory(std::string* out);

struct WhitelistEntry {
    WhitelistEntry* next;
    char* path;      // owned, canonical absolute path (MemoryManager block)
    uint8_t prefix;  // 1: matches the folder and everything below it; 0: one path
};

// The read list (files the user picked to open) and the write list (files
// picked for saving, and folders granted for writing).
extern WhitelistEntry* g_ReadWhitelist;
extern WhitelistEntry* g_WriteWhitelist;

// Links a new entry at the head of *list. The text is canonicalised first
// ('\' becomes '/', "." and ".." and links resolved) so that it compares with
// the canonical paths the sandbox tests; a text that cannot be made canonical
// is not added.
void Whitelist_Add(WhitelistEntry** list, const char* text, bool prefix);
// Whether some entry matches the canonical path: a prefix entry on whole path
// components ("/game" covers "/game/x" but not "/gamestuff"), an exact entry
// byte for byte.
uint8_t Whitelist_Contains(const WhitelistEntry* list, const char* path);
// The same, considering prefix entries only.
uint8_t Whitelist_ContainsPrefix(const WhitelistEntry* list, const char* path);
// Frees every entry of *list and empties it (shutdown and tests).
void Whitelist_Clear(WhitelistEntry** list);
