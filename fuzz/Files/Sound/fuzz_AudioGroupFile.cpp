// Reads arbitrary bytes as "audiogroup1.dat" of a group of four sounds (a
// plain sound file, a compressed one, one decoded at load and a streamed one)
// on the test back end: the load is refused or runs its loader, and a loaded
// group is unloaded again, so every input starts from an Unloaded group. No
// step may crash or read outside the bytes; a group left in any other state
// aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "AssetWriter.h"
#include "AudioGroupChunk.h"
#include "Files/Base/Common.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Object/Object_Async.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<uint8_t> g_block;

AssetChunk Chunk(const AssetBlock& block, const char* tag) {
    for (uint32_t pos = 8; pos + 8 <= block.size;) {
        uint32_t length = 0;
        block.U32(pos + 4, &length);
        if (std::memcmp(block.base + pos, tag, 4) == 0) return AssetChunk{&block, pos + 8, length};
        pos += 8 + length;
    }
    return AssetChunk{&block, 0, 0};
}

bool Setup() {
    Audio_SetDebugOutput([](const char*) {});
    g_GameOptions.newAudio = true;
    assetwriter::AssetWriter w;
    const uint32_t kinds[] = {101, 102, 103, 100};
    for (int32_t i = 0; i < 4; ++i)
        w.AddSound({.name = "snd_" + std::to_string(i), .kind = kinds[i], .group = 1, .audioIndex = i});
    assetwriter::AddAudioGroups(w, {"audiogroup_default", "audiogroup_fuzz"});
    g_block = w.Build();
    static AssetBlock block;
    block = AssetBlock{g_block.data(), static_cast<uint32_t>(g_block.size())};
    if (!Audio_Startup()) return false;
    if (!SOND_Load(Chunk(block, "SOND")) || !AGRP_Load(Chunk(block, "AGRP"))) return false;
    Audio_Prepare();
    return AudioGroup_Count() == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    if (size > (1u << 20)) return 0;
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
    return 0;
}
