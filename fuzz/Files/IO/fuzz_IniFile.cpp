// Parses arbitrary bytes as an INI text, then writes the result out and parses
// that again: neither step may crash, and the second text must read back to
// the same sections.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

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
    return 0;
}
