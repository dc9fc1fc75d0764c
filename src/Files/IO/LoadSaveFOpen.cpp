/*
 * Keeps two linked lists of permitted paths and tells whether a given path is on one.
 * Whitelist_Add stores each entry in canonical form: backslashes become slashes, a relative name
 * is joined to the current directory, and links, "." and ".." are resolved on the file system. The
 * lookups compare text only and do not resolve their argument, so a path should first go through
 * LoadSave_CanonicalPath. Each list owns its entries until Whitelist_Clear.
 */
#include "Files/IO/LoadSaveFOpen.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"

WhitelistEntry* g_ReadWhitelist = nullptr;
WhitelistEntry* g_WriteWhitelist = nullptr;

namespace {

// Links followed while making one path canonical; more means a loop.
constexpr int kMaxLinks = 40;

bool CurrentDirectory(std::string* out) {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return false;
    *out = buffer;
    return true;
}

void PopComponent(std::string* path) {
    size_t slash = path->rfind('/');
    // The root stays when nothing is left above: "/a/b" becomes "/a", while "/a" and "/" both
    // become "/".
    path->erase(slash == 0 ? 1 : slash);
}

void AppendComponent(std::string* path, const std::string& component) {
    if (path->back() != '/') path->push_back('/');
    path->append(component);
}

// Walks the components of an absolute path, following links the way the
// kernel would, so ".." after a link leaves the link's target.
bool Canonicalise(const std::string& absolute, std::string* out) {
    std::vector<std::string> pending;  // components still to walk, last first
    auto push = [&pending](const std::string& text) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('/', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // Stored in reverse so the next component is at the back: "/a/b" is pushed as b, a and a
        // is popped first. A link's target thus lands ahead of what followed the link.
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    push(absolute);
    std::string result = "/";
    int links = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            PopComponent(&result);
            continue;
        }
        std::string candidate = result;
        AppendComponent(&candidate, part);
        struct stat st;
        // A component that lstat cannot find is kept as plain text, so a file still to be created
        // has a canonical path too.
        if (lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return false;
            char target[PATH_MAX];
            ssize_t n = readlink(candidate.c_str(), target, sizeof target - 1);
            if (n <= 0) return false;
            // readlink writes no terminator, so the length it returns bounds the string.
            std::string link(target, static_cast<size_t>(n));
            // A relative target continues from the folder holding the link, which result still
            // names because the link itself was never appended.
            if (link[0] == '/') result = "/";
            push(link);
            continue;
        }
        result = std::move(candidate);
        if (result.size() >= PATH_MAX) return false;
    }
    *out = std::move(result);
    return true;
}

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

bool LoadSave_CanonicalPath(const char* name, std::string* out) {
    if (!name || !name[0]) return false;
    std::string text = name;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (text[0] != '/') {
        std::string cwd;
        if (!CurrentDirectory(&cwd)) return false;
        text = cwd + "/" + text;
    }
    return Canonicalise(text, out);
}

bool LoadSave_PathWithin(const char* path, const char* folder) {
    if (!path || !folder || !folder[0]) return false;
    size_t n = std::strlen(folder);
    while (n > 1 && folder[n - 1] == '/') --n;
    if (n == 1 && folder[0] == '/') return path[0] == '/';
    // The match must end at a component boundary: "/save" covers "/save" and "/save/a" but not
    // "/saves".
    return std::strncmp(path, folder, n) == 0 && (path[n] == 0 || path[n] == '/');
}

bool LoadSave_CanonicalCurrentDirectory(std::string* out) {
    std::string cwd;
    return CurrentDirectory(&cwd) && Canonicalise(cwd, out);
}

// A text that cannot be made canonical adds nothing. Links are resolved at this moment, so a later
// change to them does not reach the entry.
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

// Skips the exact entries, so only a permitted folder can match.
uint8_t Whitelist_ContainsPrefix(const WhitelistEntry* list, const char* path) { return Find(list, path, true); }

// Leaves the list null, ready for new entries. The head moves on before its entry is freed,
// because the next pointer lives inside that entry.
void Whitelist_Clear(WhitelistEntry** list) {
    while (*list) {
        WhitelistEntry* e = *list;
        *list = e->next;
        MEM_FREE(e->path);
        MEM_FREE(e);
    }
}
