// Reads arbitrary bytes as "audiogroup1.dat" of a group of four sounds (a
// plain sound file, a compressed one, one decoded at load and a streamed one)
// in a game booted the way the program boots (MiniWorld: the program's hooks
// and seams, its initialisers, the load with the audio start-up), once for
// the whole run. The load is refused or runs its loader, a loaded group is
// unloaded again, and the asynchronous pass delivers and destroys the
// group's event map, so every input starts from an Unloaded group and leaves
// nothing behind. No step may crash or read outside the bytes; a group left
// in any other state aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "AudioGroupChunk.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "FuzzWorld.h"
#include "Platform/MemoryManager.h"
#include "support/MiniWorld.h"

namespace {

constexpr int32_t kMostInputsThatGrow = 64;

bool Setup() {
    miniworld::MiniWorld& world = fuzzworld::World();
    assetwriter::AssetWriter w;
    w.options().flags |= assetwriter::optionflag::kNewAudio;
    const uint32_t kinds[] = {101, 102, 103, 100};
    for (int32_t i = 0; i < 4; ++i)
        w.AddSound({.name = "snd_" + std::to_string(i), .kind = kinds[i], .group = 1, .audioIndex = i});
    assetwriter::AddAudioGroups(w, {"audiogroup_default", "audiogroup_fuzz"});
    w.AddRoom(miniworld::EmptyRoom());
    if (!world.Load(w.Build())) return false;
    Audio_SetDebugOutput([](const char*) {});
    fuzzworld::StopAtExit();
    return AudioGroup_Count() == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    if (size > (1u << 20)) return 0;
    const int64_t before = MemoryManager::BytesInUse();
    auto* image = static_cast<uint8_t*>(MEM_ALLOC(size > 0 ? size : 1));
    if (size > 0) std::memcpy(image, data, size);
    if (AudioGroup_LoadImage(1, image, static_cast<int32_t>(size), "audiogroup1.dat")) {
        AudioGroup_Get(1)->loader->Wait();
        SoundTick();
        if (!AudioGroup_IsLoaded(1)) std::abort();
        for (int32_t id = 0; id < 4; ++id) Audio_GetSoundLength(id);
        if (!AudioGroup_UnloadGroup(1)) std::abort();
        SoundTick();
    }
    HandleAsync();
    if (AudioGroup_Get(1)->state != AUDIOGROUP_UNLOADED) std::abort();
    // Nothing an input made may outlive it. A few first uses of a path make
    // something once; an input after which memory keeps growing leaks.
    static int32_t grew = 0;
    if (MemoryManager::BytesInUse() > before && ++grew > kMostInputsThatGrow) std::abort();
    fuzzworld::EndInput();
    return 0;
}
