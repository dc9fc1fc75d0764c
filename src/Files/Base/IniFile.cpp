/*
 * Keeps an INI file in memory as linked lists of sections and keys, answers lookups from them and
 * writes them back as a whole. Bytes reach ParseBytes from the file or from a given text; Parse
 * then walks a private copy, its helpers sharing position and line. New sections and keys go to
 * the front of their lists, so a search meets the latest one first. Edits touch only the lists and
 * set dirty; WriteOut is what reaches the file. The remaining functions apply the [Windows]
 * options and pass file choice and messages to installed hooks.
 */
#include "Files/Base/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/GraphicsOptions.h"
#include "Files/Base/RunSettings.h"
#include "Platform/MemoryManager.h"

namespace {

SelectGameFileFn g_SelectGameFile = nullptr;
ShowMessageFn g_ShowMessage = nullptr;

// Returns a MEM_ALLOC block that the caller frees, or null with length 0 on failure. An empty file
// is no failure: it asks for one byte and reports length 0.
uint8_t* PlainRead(const char* name, int32_t* length) {
    *length = 0;
    FILE* f = std::fopen(name, "rb");
    if (!f) return nullptr;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    // A read error discards what was read so far, so a partial file is not taken for a whole one;
    // the size limit keeps the int32_t length from overflowing.
    const bool failed = std::ferror(f) != 0 || bytes.size() > INT32_MAX;
    std::fclose(f);
    if (failed) return nullptr;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<int64_t>(bytes.size()) + 1));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    *length = static_cast<int32_t>(bytes.size());
    return block;
}

// The old file survives a failed write: the text goes to name + ".tmp" first.
bool PlainWrite(const char* name, const void* bytes, int32_t count) {
    const std::string temporary = std::string(name) + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = count <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(count), f) == static_cast<size_t>(count);
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), name) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

// A replacement reader must return a block that MEM_FREE can release, since the IniFile
// constructor frees it that way.
IniFileAccess g_Access{PlainRead, PlainWrite};

char* CopyBytes(const uint8_t* bytes, size_t n) {
    auto* t = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(n) + 1));
    if (n) std::memcpy(t, bytes, n);
    t[n] = 0;
    return t;
}

// Null becomes an empty text, so a key that Write has finished with has a value that ReadInt and
// WriteOut can use untested.
char* CopyText(const char* s) {
    return CopyBytes(reinterpret_cast<const uint8_t*>(s ? s : ""), s ? std::strlen(s) : 0);
}

// The comment signs count as blanks so that SkipBlanks handles comments too; ReadKeyEntry also
// trims them from the end of a key.
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';'; }
bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

// A part of a write that would change the file's structure when written out
// and read back (a new line, a new section header, a split key).
struct StructureFault {
    const char* part;
    const char* forbidden;
};

// The first fault of a write, or null: a section may hold no CR, LF, '[' or
// ']'; a key none of those nor '='; a value no CR or LF, and not both quote
// kinds (a value is written between the quotes it does not hold, and there
// are no escapes).
const StructureFault* FindStructureFault(const char* section, const char* key, const char* value) {
    static const StructureFault kSection{"section", "CR, LF, '[' or ']'"};
    static const StructureFault kKey{"key", "CR, LF, '[', ']' or '='"};
    static const StructureFault kValue{"value", "CR or LF"};
    static const StructureFault kQuotes{"value", "both ' and \""};
    // section and key must not be null here, which Write checks first; a null value passes and is
    // stored as empty text.
    if (std::strpbrk(section, "\r\n[]")) return &kSection;
    if (std::strpbrk(key, "\r\n[]=")) return &kKey;
    if (value && std::strpbrk(value, "\r\n")) return &kValue;
    if (value && std::strchr(value, '"') && std::strchr(value, '\'')) return &kQuotes;
    return nullptr;
}

void FreeKey(IniKey* k) {
    MEM_FREE(k->key);
    MEM_FREE(k->value);
    delete k;
}

// The caller must have unlinked the section already. Each key is unlinked before it is freed, as
// its next pointer is gone afterwards.
void FreeSection(IniSection* s) {
    while (IniKey* k = s->keys) {
        s->keys = k->next;
        FreeKey(k);
    }
    MEM_FREE(s->name);
    delete s;
}

}  // namespace

// Each member falls back on its own, so a caller may replace only reading or only writing; null
// restores both. Objects that already exist are affected too, as they go through g_Access each
// time.
void IniFile_SetFileAccess(const IniFileAccess* access) {
    g_Access.read = access && access->read ? access->read : PlainRead;
    g_Access.write = access && access->write ? access->write : PlainWrite;
}

IniFile::IniFile() = default;

// An unreadable file leaves the lists empty but the name set, so a later Write and WriteOut can
// create it.
IniFile::IniFile(const char* name, bool logContents) {
    if (!name) return;
    fileName = CopyText(name);
    int32_t n = 0;
    uint8_t* bytes = g_Access.read(name, &n);
    if (!bytes) return;
    if (logContents) {
        std::string shown(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        g_pDebugConsole->Output("%s file contents: %s\n", name, shown.c_str());
    }
    ParseBytes(bytes, n);
    MEM_FREE(bytes);
}

// Does not write: changes that have not gone through WriteOut are lost.
IniFile::~IniFile() {
    FreeAll();
    MEM_FREE(fileName);
}

void IniFile::FreeAll() {
    while (IniSection* s = sections) {
        sections = s->next;
        FreeSection(s);
    }
    MEM_FREE(text);
    text = nullptr;
}

// Adds to the sections already held instead of replacing them; where a name is repeated, the newly
// parsed section is found first.
void IniFile::ParseText(const char* t) {
    ParseBytes(reinterpret_cast<const uint8_t*>(t ? t : ""), t ? static_cast<int32_t>(std::strlen(t)) : 0);
}

void IniFile::ParseBytes(const uint8_t* bytes, int32_t n) {
    if (n < 0) n = 0;
    MEM_FREE(text);
    text = reinterpret_cast<uint8_t*>(CopyBytes(bytes, static_cast<size_t>(n)));
    length = n;
    Parse();
    MEM_FREE(text);
    text = nullptr;
    length = 0;
}

// Blanks are white space and comments; a comment runs to its line end, which
// is skipped with it (CR LF, or a lone CR or LF). Every line end raises line.
void IniFile::SkipBlanks() {
    while (position < length && IsBlank(text[position])) {
        uint8_t c = text[position];
        if (c == '#' || c == ';') {
            while (position < length && !IsLineEnd(text[position])) ++position;
            ++line;
            if (position < length && text[position] == '\r') ++position;
            if (position < length && text[position] == '\n') ++position;
            continue;
        }
        // In CR LF only the LF counts, so the pair raises line by one; a lone CR counts for
        // itself.
        if (c == '\n' || (c == '\r' && (position + 1 >= length || text[position + 1] != '\n'))) ++line;
        ++position;
    }
}

// At '[': reads the name up to ']' into a new head section. False when the
// header is not closed (which ends the parse).
bool IniFile::ReadSectionHeader() {
    int32_t start = position + 1;
    int32_t end = start;
    while (end < length && text[end] != ']') ++end;
    if (end >= length) return false;
    auto* s = new IniSection{sections, nullptr, CopyBytes(text + start, static_cast<size_t>(end - start))};
    sections = s;
    position = end + 1;
    return true;
}

// Needs a section at the head of the list, which Parse ensures. From 'name = "a;b" ; note' it
// takes the key name and the value a;b: blanks round '=' are dropped, the quotes keep the ';', and
// the rest of the line is skipped.
void IniFile::ReadKeyEntry() {
    int32_t start = position;
    int32_t eq = start;
    while (eq < length && text[eq] != '=') ++eq;
    if (eq >= length) {
        position = length;
        return;
    }
    int32_t keyEnd = eq;
    while (keyEnd > start && IsBlank(text[keyEnd - 1])) --keyEnd;
    position = eq + 1;
    // SkipBlanks may cross line ends, and a change of line shows that it did. For "a=" followed by
    // a line "b=2", position is then at b and a gets no entry, so lookups give the default.
    const int32_t lineBefore = line;
    SkipBlanks();
    if (line != lineBefore) return;  // nothing after '=' on its line: no entry

    int32_t valueStart = position;
    int32_t valueEnd;
    uint8_t quote = position < length ? text[position] : 0;
    if (quote == '"' || quote == '\'') {
        // The value runs to the same quote or the line end, so the other quote kind and comment
        // signs belong to it.
        valueStart = ++position;
        while (position < length && text[position] != quote && !IsLineEnd(text[position])) ++position;
        valueEnd = position;
        if (position < length && text[position] == quote) {
            while (position < length && !IsLineEnd(text[position])) ++position;
        }
    } else {
        while (position < length && text[position] != '#' && text[position] != ';' && !IsLineEnd(text[position])) {
            ++position;
        }
        valueEnd = position;
    }
    while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t')) --valueEnd;

    auto* k = new IniKey{sections->keys, CopyBytes(text + start, static_cast<size_t>(keyEnd - start)),
                         CopyBytes(text + valueStart, static_cast<size_t>(valueEnd - valueStart))};
    sections->keys = k;
}

void IniFile::Parse() {
    position = 0;
    line = 0;
    if (length >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) position = 3;
    SkipBlanks();
    while (position < length && text[position] != '[') ++position;
    // Text before the first '[' belongs to no section and is passed over; from here on the list
    // has a head to add keys to.
    if (position >= length || !ReadSectionHeader()) return;
    while (position < length) {
        SkipBlanks();
        if (position >= length) break;
        if (text[position] == '[') {
            if (!ReadSectionHeader()) return;
        } else {
            ReadKeyEntry();
        }
    }
}

IniSection* IniFile::FindSection(const char* name) const {
    if (!name) return nullptr;
    for (IniSection* s = sections; s; s = s->next) {
        if (std::strcmp(s->name, name) == 0) return s;
    }
    return nullptr;
}

// Looks only in the section FindSection returns, so with a repeated header the keys under the
// earlier one are not seen.
IniKey* IniFile::FindKey(const char* section, const char* key) const {
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next) {
        if (std::strcmp(k->key, key) == 0) return k;
    }
    return nullptr;
}

// The text belongs to the key and is valid until that key is written or deleted or the object is
// destroyed. An empty value is returned as such.
const char* IniFile::ReadString(const char* section, const char* key, const char* def) const {
    IniKey* k = FindKey(section, key);
    return k ? k->value : def;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const {
    IniKey* k = FindKey(section, key);
    if (!k) return def;
    // Reads the leading number: "12px" gives 12, and a text without one gives 0, not def. Beyond
    // int the nearest limit is returned: "3000000000" gives 2147483647.
    long long v = std::strtoll(k->value, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool IniFile::Write(const char* section, const char* key, const char* value) {
    // Set before the flush command is handled, because WriteOut writes only while dirty is set; a
    // flush thus writes even when no key has changed.
    dirty = 1;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && std::strcmp(key, "INI_FILE_FLUSH") == 0 && value && std::strcmp(value, "NOW") == 0) {
            MEM_FREE(WriteOut());
        }
        return true;
    }
    if (!section || !key) return false;
    // Tested before anything is created, so a refused write leaves no empty section behind.
    if (const StructureFault* fault = FindStructureFault(section, key, value)) {
        g_pDebugConsole->Output("INI write refused in '%s': a %s may not hold %s\n", fileName ? fileName : "(string)",
                                fault->part, fault->forbidden);
        return false;
    }
    IniKey* k = FindKey(section, key);
    if (!k) {
        IniSection* s = FindSection(section);
        if (!s) {
            s = new IniSection{sections, nullptr, CopyText(section)};
            sections = s;
        }
        k = new IniKey{s->keys, CopyText(key), nullptr};
        s->keys = k;
    }
    MEM_FREE(k->value);
    k->value = CopyText(value);
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    // link points at the pointer that leads to the key, so the first key is unlinked like any
    // other.
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->key, key) == 0) {
            IniKey* k = *link;
            *link = k->next;
            FreeKey(k);
            dirty = 1;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* section) {
    if (!section) return false;
    for (IniSection** link = &sections; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, section) == 0) {
            IniSection* s = *link;
            *link = s->next;
            FreeSection(s);
            dirty = 1;
            return true;
        }
    }
    return false;
}

// Returns the whole text in a block the caller frees with MEM_FREE, whether or not a file was
// written.
char* IniFile::WriteOut() {
    std::string out;
    for (const IniSection* s = sections; s; s = s->next) {
        out += "[";
        out += s->name;
        out += "]\r\n";
        for (const IniKey* k = s->keys; k; k = k->next) {
            // Between double quotes, or single ones for a value holding a
            // double quote, so that it reads back whole.
            const char quote = std::strchr(k->value, '"') ? '\'' : '"';
            out += k->key;
            out += '=';
            out += quote;
            out += k->value;
            out += quote;
            out += "\r\n";
        }
    }
    // A failed write leaves dirty set, so the next call tries again; without a file name there is
    // nothing to write and the flag is just cleared.
    if (dirty) {
        if (!fileName) {
            dirty = 0;
        } else if (g_Access.write(fileName, out.data(), static_cast<int32_t>(out.size()))) {
            dirty = 0;
        } else {
            g_pDebugConsole->Output("Failed to write INI file '%s'\n", fileName);
        }
    }
    return CopyText(out.c_str());
}

// A key that is missing or empty leaves its setting as it was, so defaults and command-line values
// stay.
void ReadWindowsOptions(const IniFile* ini) {
    if (!ini) return;
    const CommandLineOptions& o = g_CommandLineOptions;
    GraphicsOptions& g = g_GraphicsOptions;
    auto present = [ini](const char* key) {
        const IniKey* k = ini->FindKey("Windows", key);
        return k && k->value[0] != 0;
    };
    if (present("CreateTexturesOnDemand"))
        g.createTexturesOnDemand = ini->ReadInt("Windows", "CreateTexturesOnDemand", 0) != 0;
    if (present("VertexBufferMethod") && !o.vertexBufferMethodGiven) {
        const int method = ini->ReadInt("Windows", "VertexBufferMethod", 0);
        // Values outside 0 to 2 are ignored: 3 leaves the earlier method in place.
        if (method >= 0 && method <= 2) g.vertexBufferMethod = method;
    }
    // -manualvsync sets the same flag, and a key of 0 would otherwise clear it.
    if (present("AlternateSyncMethod") && !o.manualVsync) {
        g.alternateSync = ini->ReadInt("Windows", "AlternateSyncMethod", 0) != 0;
    }
    if (present("SleepMargin") && !o.sleepMarginFromCommandLine) {
        int margin = ini->ReadInt("Windows", "SleepMargin", 0);
        g_SleepMargin = margin < 1 ? 0 : margin;
    }
}

void IniFile_SetDialogHooks(SelectGameFileFn chooser, ShowMessageFn message) {
    g_SelectGameFile = chooser;
    g_ShowMessage = message;
}

ShowMessageFn IniFile_ShowMessageHook() { return g_ShowMessage; }

char* SelectGameFile() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A chooser needs a screen: one of the two variables must be set and not empty, or the answer
    // is null without asking the hook.
    const bool display = (x11 && x11[0]) || (wayland && wayland[0]);
    if (!display || g_CommandLineOptions.headless || !g_SelectGameFile) return nullptr;
    return g_SelectGameFile();
}

// The hook is not handed a null text. Without a hook, or under -headless, the message goes to
// standard error and the answer is 1.
int ShowMessage(const char* text) {
    if (g_ShowMessage && !g_CommandLineOptions.headless) return g_ShowMessage(text ? text : "");
    std::fprintf(stderr, "%s\n", text ? text : "");
    return 1;
}
