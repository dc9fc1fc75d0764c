// The achievement cache's load over arbitrary file contents in the save
// area, then its save: the saved file holds exactly the records that loaded,
// which are the input's whole records from its start (a record cut off at
// the end, or after the cache's limit, is dropped), and a load of nothing
// leaves no file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Function/Zuzu_Functions.h"
#include "FuzzCall.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > (1u << 16)) return 0;
    fuzzcall::WriteSave(kAchievementCacheFile, data, size);
    AchievementCache_Clear();
    AchievementCache_Load();
    const std::string loaded = AchievementCache_Serialise();
    if (loaded.size() > size || loaded != std::string(reinterpret_cast<const char*>(data), loaded.size())) std::abort();
    AchievementCache_Save();
    int32_t length = 0;
    uint8_t* saved = LoadSave_ReadSaveFile(kAchievementCacheFile, &length);
    if (AchievementCache_Count() == 0) {
        if (saved != nullptr) std::abort();
    } else {
        if (saved == nullptr || loaded != std::string(reinterpret_cast<const char*>(saved), static_cast<size_t>(length)))
            std::abort();
    }
    MEM_FREE(saved);
    AchievementCache_Clear();
    fuzzworld::EndInput();
    return 0;
}
