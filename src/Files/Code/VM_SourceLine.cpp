#include "Files/Code/VM_SourceLine.h"

#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr char kDirective[] = "#line ";
constexpr size_t kDirectiveLength = sizeof kDirective - 1;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the UTF-8 character at c, by its lead byte (1 for a stray byte),
// cut short at a NUL so that no read passes the end of the text.
size_t CharAt(const char* c) {
    const auto lead = static_cast<unsigned char>(*c);
    const size_t n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t i = 1;
    while (i < n && c[i] != 0) ++i;
    return i;
}

// The directive at line (which starts with "#line "): its number, and a copy
// of its name when asked.
int32_t ReadDirective(const char* line, char** name) {
    const char* at = line + kDirectiveLength;
    const char* nameStart = at;
    while (*at != 0 && *at != ' ' && *at != '\n' && *at != '\r') ++at;
    if (name != nullptr) {
        const size_t n = static_cast<size_t>(at - nameStart);
        *name = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(n) + 1));
        std::memcpy(*name, nameStart, n);
        (*name)[n] = 0;
    }
    while (*at == ' ') ++at;
    return std::atoi(at);
}

}  // namespace

const VMLineEntry* Debug_FindLineEntry(const VMBuffer* lineTable, int32_t offset) {
    if (lineTable == nullptr || lineTable->data == nullptr) return nullptr;
    const auto* entries = reinterpret_cast<const VMLineEntry*>(lineTable->data);
    const int32_t count = lineTable->length / static_cast<int32_t>(sizeof(VMLineEntry));
    const VMLineEntry* found = nullptr;
    for (int32_t i = 0; i < count && entries[i].codeOffset <= offset; ++i) found = &entries[i];
    return found;
}

int32_t Debug_GetLineNumber(const VMLineEntry* entry, const char* source, char** name) {
    if (name != nullptr) *name = nullptr;
    if (entry == nullptr || source == nullptr) return -1;
    const int64_t length = static_cast<int64_t>(std::strlen(source));
    int64_t p = entry->sourcePosition;
    if (p > length) p = length - 1;
    if (p < 0) return -1;
    int32_t count = 0;
    for (int64_t q = p;;) {
        if (source[q] == '\n') {
            if (std::strncmp(source + q + 1, kDirective, kDirectiveLength) == 0)
                return ReadDirective(source + q + 1, name) + count - 1;
            ++count;
        }
        if (q == 0) {
            // A directive on the text's first line counts as one after a
            // line feed does.
            if (std::strncmp(source, kDirective, kDirectiveLength) == 0) return ReadDirective(source, name) + count - 1;
            return count + 1;
        }
        do {
            --q;
        } while (q > 0 && IsContinuation(static_cast<unsigned char>(source[q])));
    }
}

const char* Debug_GetSourceLine(const VMLineEntry* entry, const char* source) {
    static char line[256];
    if (entry == nullptr || source == nullptr) return "<unknown source line>";
    int64_t characters = 0;
    for (const char* c = source; *c != 0; c += CharAt(c)) ++characters;
    // The line starts after the last LF among the first k characters.
    int64_t k = entry->sourcePosition;
    if (k > characters) k = characters - 1;
    const char* lineStart = source;
    const char* at = source;
    for (int64_t i = 0; i < k; ++i, at += CharAt(at)) {
        if (*at == '\n') lineStart = at + 1;
    }
    size_t stored = 0;
    for (const char* c = lineStart; *c != 0 && *c != '\n' && *c != '\r';) {
        const size_t n = CharAt(c);
        if (stored + n > sizeof line - 1) break;
        std::memcpy(line + stored, c, n);
        stored += n;
        c += n;
    }
    line[stored] = 0;
    return line;
}
