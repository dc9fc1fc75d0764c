// Path allow lists ("whitelists") consulted by the file sandbox. Main thread
// only; entries are never removed during a run.
#pragma once

#include <cstdint>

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
