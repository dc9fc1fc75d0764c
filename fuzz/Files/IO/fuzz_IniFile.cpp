// Parses arbitrary bytes as an INI text, then writes the result out and parses
// that again: neither step may crash, and the second read must hold the same
// entries as the first (every section, key and value, as many times each;
// the writer may change their order). A mismatch aborts, so the fuzzer keeps
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

namespace {

using Entry = std::tuple<std::string, std::string, std::string>;  // section, key, value
using Entries = std::map<Entry, int>;                             // entry -> times present

// What the text form cannot carry: a line break in a name, and a value holding
// both quote kinds (the writer puts a value between the quotes it does not
// hold and does not escape, so the re-read value ends at an inner quote).
// Such an entry still comes back as one entry, changed.
bool Carried(const IniSection* s, const IniKey* k) {
    const bool bothQuotes = std::strchr(k->value, '"') != nullptr && std::strchr(k->value, '\'') != nullptr;
    return std::strpbrk(s->name, "\r\n") == nullptr && std::strpbrk(k->key, "\r\n") == nullptr &&
           std::strpbrk(k->value, "\r\n") == nullptr && !bothQuotes;
}

// The entries, and how many there are in all.
Entries EntriesOf(const IniFile& ini, bool carriedOnly, int* total) {
    Entries e;
    *total = 0;
    for (const IniSection* s = ini.Sections(); s; s = s->next) {
        for (const IniKey* k = s->keys; k; k = k->next) {
            ++*total;
            if (!carriedOnly || Carried(s, k)) ++e[Entry{s->name, k->key, k->value}];
        }
    }
    return e;
}

// Every entry of first that the text form carries is in again as many times
// (or more: an entry it cannot carry may come back as one of them), and
// again has as many entries in all: nothing is lost, changed or added.
bool SameEntries(const IniFile& first, const IniFile& again) {
    int firstTotal = 0, againTotal = 0;
    const Entries want = EntriesOf(first, true, &firstTotal);
    const Entries got = EntriesOf(again, false, &againTotal);
    if (firstTotal != againTotal) {
        std::fprintf(stderr, "%d entries read, %d read back\n", firstTotal, againTotal);
        return false;
    }
    for (const auto& [entry, times] : want) {
        auto it = got.find(entry);
        if (it == got.end() || it->second < times) {
            const auto& [section, key, value] = entry;
            std::fprintf(stderr, "[%s] '%s' = '%s' read %d times, read back %d times\n", section.c_str(), key.c_str(),
                         value.c_str(), times, it == got.end() ? 0 : it->second);
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    IniFile ini;
    ini.ParseBytes(data, static_cast<int32_t>(size));
    for (const IniSection* s = ini.Sections(); s; s = s->next) {
        for (const IniKey* k = s->keys; k; k = k->next) ini.ReadInt(s->name, k->key, 0);
    }
    ini.Write("fuzz", "key", "value");
    ini.DeleteKey("fuzz", "key");
    char* text = ini.WriteOut();
    IniFile again;
    again.ParseText(text);
    MEM_FREE(text);
    // A zero byte ends the name or value holding it where the parser's byte
    // range does not (a trimmed blank can end up last), so only texts without
    // one are held to the round trip; every text is held to the rest.
    const bool text_only = std::memchr(data, 0, size) == nullptr;
    if (text_only && !SameEntries(ini, again)) {
        std::fprintf(stderr, "INI round trip changed the entries\n");
        std::abort();
    }
    return 0;
}
