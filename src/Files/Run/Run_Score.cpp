/*
 * Keeps ten score entries in one in-process table, ordered highest first as long as entries come
 * in through the add path, and converts it to and from a small byte format. Loading passes the
 * save file's bytes to the decoder, which overwrites places in order. Saving encodes the table
 * only when the changed flag is set, and only adding a score sets that flag, so resets and direct
 * entry writes alone never cause a file write.
 */
#include "Files/Run/Run_Score.h"

#include <array>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kPlaces = 10;
constexpr const char* kFileName = "hiscore.dat";
// Longer names in a file stop the reading: no name the table writes is longer
// than what a player types, and the limit keeps a damaged length from
// claiming the rest of the file.
constexpr uint32_t kMaxNameLength = 256;

struct Entry {
    bool hasName = false;
    std::string name;
    int32_t value = 0;
};

std::array<Entry, kPlaces> g_Table;
std::string g_DefaultName = "<nobody>";
bool g_Changed = false;

bool InRange(int32_t place) { return place >= 1 && place <= kPlaces; }

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Each byte is widened to uint32_t before its shift, because a plain uint8_t would promote to
// signed int and a top byte of 0x80 or more would reach the sign bit.
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void Highscore_SetEntry(int32_t place, const char* name, int32_t value) {
    if (!InRange(place)) return;
    Entry& e = g_Table[place - 1];
    e.hasName = true;
    e.name = name != nullptr ? name : "";
    e.value = value;
}

void Highscore_Reset() {
    for (int32_t place = 1; place <= kPlaces; ++place) Highscore_SetEntry(place, g_DefaultName.c_str(), 0);
}

void Highscore_Clear() { Highscore_Reset(); }

// Equal scores keep their order: with values 50, 40, 40, 0, a new 40 stops at index 3 and takes
// place 4.
void Highscore_Add(const char* name, int32_t score) {
    int32_t i = 0;
    while (i < kPlaces && g_Table[i].value >= score) ++i;
    if (i == kPlaces) return;
    // Runs from the bottom up so that no entry is overwritten before it has moved down. The
    // moved-from entry at i is then refilled completely.
    for (int32_t j = kPlaces - 1; j > i; --j) g_Table[j] = std::move(g_Table[j - 1]);
    Highscore_SetEntry(i + 1, name, score);
    g_Changed = true;
}

int32_t Highscore_GetValue(int32_t place) { return InRange(place) ? g_Table[place - 1].value : 0; }

const char* Highscore_GetName(int32_t place) {
    if (!InRange(place) || !g_Table[place - 1].hasName) return nullptr;
    return g_Table[place - 1].name.c_str();
}

void Highscore_Show() {}

void Highscore_SetDefaultName(const char* name) { g_DefaultName = name != nullptr ? name : ""; }
const std::string& Highscore_GetDefaultName() { return g_DefaultName; }

bool Highscore_Changed() { return g_Changed; }

std::string Highscore_Encode() {
    std::string out = "HISC";
    // Holds the room for the total length, which is known only once the names are written.
    PutU32(out, 0);
    for (const Entry& e : g_Table) {
        // An empty name and a missing one both store length 0, so both read back as no name.
        const uint32_t n = e.hasName ? static_cast<uint32_t>(e.name.size()) : 0;
        PutU32(out, n);
        out.append(e.name.data(), n);
        // A 5-byte name gets 3 padding bytes, an 8-byte name none; the outer modulo turns 4 into
        // 0.
        out.append((4 - n % 4) % 4, '\xF0');
        PutU32(out, static_cast<uint32_t>(e.value));
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    return out;
}

void Highscore_Decode(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length < 8 || std::memcmp(bytes, "HISC", 4) != 0) return;
    if (static_cast<int32_t>(GetU32(bytes + 4)) > length) return;
    const size_t size = static_cast<size_t>(length);
    size_t at = 8;
    for (Entry& e : g_Table) {
        // The checks keep at from passing size, so this unsigned subtraction cannot wrap.
        if (size - at < 4) return;
        const uint32_t n = GetU32(bytes + at);
        if (n > kMaxNameLength) return;
        const size_t padded = n + (4 - n % 4) % 4;
        // The name, its padding and the value must all be there.
        if (size - at - 4 < padded + 4) return;
        at += 4;
        e.hasName = n != 0;
        e.name.assign(reinterpret_cast<const char*>(bytes + at), n);
        at += padded;
        e.value = static_cast<int32_t>(GetU32(bytes + at));
        at += 4;
    }
}

void Highscore_Load() {
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(kFileName, &length);
    Highscore_Decode(bytes, length);
    MEM_FREE(bytes);
    g_Changed = false;
}

void Highscore_Save() {
    if (!g_Changed) return;
    const std::string bytes = Highscore_Encode();
    if (!LoadSave_WriteFile(kFileName, bytes.data(), static_cast<int32_t>(bytes.size())))
        g_pDebugConsole->Output("Highscores: could not write %s; the old file is kept\n", kFileName);
    g_Changed = false;
}
