#include "Files/IO/LoadSaveFOpen.h"

#include <cstring>
#include <string>

#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

WhitelistEntry* g_ReadWhitelist = nullptr;
WhitelistEntry* g_WriteWhitelist = nullptr;

namespace {

bool EntryMatches(const WhitelistEntry* e, const char* path) {
    if (!e->prefix) return std::strcmp(e->path, path) == 0;
    return LoadSave_PathWithin(path, e->path);
}

uint8_t Find(const WhitelistEntry* list, const char* path, bool prefixOnly) {
    if (!path) return 0;
    for (const WhitelistEntry* e = list; e; e = e->next) {
        if (prefixOnly && !e->prefix) continue;
        if (EntryMatches(e, path)) return 1;
    }
    return 0;
}

}  // namespace

void Whitelist_Add(WhitelistEntry** list, const char* text, bool prefix) {
    std::string canonical;
    if (!list || !text || !LoadSave_CanonicalPath(text, &canonical)) return;
    auto* e = static_cast<WhitelistEntry*>(MEM_ALLOC(sizeof(WhitelistEntry)));
    e->path = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(canonical.size()) + 1));
    std::memcpy(e->path, canonical.c_str(), canonical.size() + 1);
    e->prefix = prefix ? 1 : 0;
    e->next = *list;
    *list = e;
}

uint8_t Whitelist_Contains(const WhitelistEntry* list, const char* path) { return Find(list, path, false); }

uint8_t Whitelist_ContainsPrefix(const WhitelistEntry* list, const char* path) { return Find(list, path, true); }

void Whitelist_Clear(WhitelistEntry** list) {
    while (*list) {
        WhitelistEntry* e = *list;
        *list = e->next;
        MEM_FREE(e->path);
        MEM_FREE(e);
    }
}
