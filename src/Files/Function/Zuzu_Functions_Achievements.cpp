// The offline achievement cache: reports the achievement service has not
// taken yet, read from the save area at registration and written back after
// every change and at exit, and the sender that hands them to the service
// one at a time while it is available (never on this platform, so the file
// passes through a run unchanged).
#include <cstring>
#include <deque>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Function/Zuzu_Functions.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// Steps the sender waits after a failure or a record of an unknown kind.
constexpr int32_t kRetryWait = 600;

std::deque<AchievementRecord> g_records;
bool g_dirty = false;
int32_t g_pumpState = 0;
bool g_haveCurrent = false;
int32_t g_wait = 0;
CMutex* g_mutex = nullptr;  // made once, kept for the process

// The cache file's name in the save area: the service user's name, then
// "achievementcache.dat"; none without a user.
bool FileName(std::string* out) {
    const char* user = Platform_GetUserName();
    if (user == nullptr) return false;
    *out = std::string(user) + "achievementcache.dat";
    return true;
}

void PutU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Appends a record unless the cache is full; true when it did.
bool Append(int32_t kind, const char* name, uint32_t value) {
    if (AchievementCache_Count() > kAchievementCacheLimit) return false;
    g_records.push_back({kind, name != nullptr ? name : "", value});
    g_dirty = true;
    return true;
}

// Takes the head record off (the sender's current one).
void RemoveHead() {
    if (!g_records.empty()) g_records.pop_front();
    g_dirty = true;
    AchievementCache_Save();
}

}  // namespace

void AchievementCache_Clear() {
    if (g_mutex == nullptr) g_mutex = new CMutex("comsachievementcache");
    g_records.clear();
    g_dirty = false;
    g_pumpState = 0;
    g_haveCurrent = false;
    g_wait = 0;
}

int32_t AchievementCache_Count() { return static_cast<int32_t>(g_records.size()); }
const AchievementRecord* AchievementCache_At(int32_t index) {
    return index >= 0 && index < AchievementCache_Count() ? &g_records[static_cast<size_t>(index)] : nullptr;
}
int32_t AchievementCache_PumpState() { return g_pumpState; }
void AchievementCache_SetPumpState(int32_t state) { g_pumpState = state; }

std::string AchievementCache_Serialise() {
    std::string out;
    for (const AchievementRecord& r : g_records) {
        PutU32(&out, static_cast<uint32_t>(r.kind));
        out += r.name;
        out.push_back('\0');
        PutU32(&out, r.value);
    }
    return out;
}

// The records are appended without a save each: the file is what they were
// read from, and a save after each one would leave it cut short if the
// process ended in the middle.
int32_t AchievementCache_Parse(const uint8_t* bytes, int32_t size) {
    int32_t added = 0;
    int32_t at = 0;
    while (bytes != nullptr && at < size) {
        if (size - at < 4) break;
        const uint32_t kind = GetU32(bytes + at);
        const int32_t nameStart = at + 4;
        const void* zero = std::memchr(bytes + nameStart, 0, static_cast<size_t>(size - nameStart));
        if (zero == nullptr) break;
        const int32_t nameEnd = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - bytes);
        if (size - (nameEnd + 1) < 4) break;
        const std::string name(reinterpret_cast<const char*>(bytes + nameStart),
                               static_cast<size_t>(nameEnd - nameStart));
        const uint32_t value = GetU32(bytes + nameEnd + 1);
        at = nameEnd + 5;
        if (Append(static_cast<int32_t>(kind), name.c_str(), value)) ++added;
    }
    return added;
}

void AchievementCache_Load() {
    std::string name;
    if (!g_records.empty() || !FileName(&name)) return;
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(name.c_str(), &length);
    if (bytes == nullptr) return;
    AchievementCache_Parse(bytes, length);
    MEM_FREE(bytes);
    g_dirty = false;
}

void AchievementCache_Add(int32_t kind, const char* name, uint32_t value) {
    if (Append(kind, name, value)) AchievementCache_Save();
}

void AchievementCache_Save() {
    std::string name;
    if (!FileName(&name)) {
        g_dirty = false;
        return;
    }
    if (g_records.empty()) {
        // Records sent since the load must not come back from the old file.
        if (LoadSave_SaveFileExists(name.c_str())) LoadSave_DeleteFile(name.c_str());
    } else {
        const std::string bytes = AchievementCache_Serialise();
        LoadSave_WriteFile(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    g_dirty = false;
}

void AchievementCache_Pump() {
    if (!Achievement_IsAvailable() || g_records.empty()) return;
    if (g_mutex != nullptr) g_mutex->Lock();
    switch (g_pumpState) {
        case 0: {
            const AchievementRecord& r = g_records.front();
            g_haveCurrent = true;
            g_pumpState = 1;
            // The platform's service takes kind 1 as an int, 2 and 3 as a
            // float; there is none here to hand them to.
            if (r.kind < 1 || r.kind > 3) {
                RemoveHead();
                g_haveCurrent = false;
                g_wait = kRetryWait;
                g_pumpState = 4;
            }
            break;
        }
        case 1:
            break;
        case 2:
            if (g_haveCurrent) RemoveHead();
            g_haveCurrent = false;
            g_pumpState = 0;
            break;
        case 3:
            g_wait = kRetryWait;
            g_pumpState = 4;
            if (g_haveCurrent && !g_records.empty()) {
                g_records.push_back(g_records.front());
                g_records.pop_front();
                g_dirty = true;
                AchievementCache_Save();
            }
            g_haveCurrent = false;
            break;
        case 4:
            if (--g_wait < 1) g_pumpState = 0;
            break;
        default:
            g_pumpState = 0;
            break;
    }
    if (g_mutex != nullptr) g_mutex->Unlock();
}
