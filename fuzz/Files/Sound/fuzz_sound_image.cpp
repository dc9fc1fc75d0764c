// Sound file images (WAV, AU, raw) over arbitrary bytes, as the new audio
// system prepares a sound held in the asset block: the bytes become the
// AUDO record of the one sound (kind 101) of a game loaded the way the
// program loads it, which is prepared (checked against its own lengths, then
// decoded by the back end), measured, played for a tick and stopped. Nothing
// may crash, read outside the image or reserve more than it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "FuzzWorld.h"
#include "Platform/Audio/Audio.h"
#include "Platform/MemoryManager.h"

namespace {

bool Setup() {
    assetwriter::AssetWriter w;
    w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddAudio({.bytes = {'R', 'I', 'F', 'F'}});
    w.AddSound({.name = "snd_fuzz", .kind = 101, .audioIndex = 0});
    w.AddRoom(miniworld::EmptyRoom());
    if (!fuzzworld::World().Load(w.Build())) return false;
    Audio_SetDebugOutput([](const char*) {});
    fuzzworld::StopAtExit();
    return Audio_GetSoundId(0) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    if (size > (1u << 20)) return 0;
    CSoundAsset* asset = Audio_GetSoundId(0);
    // An AUDO record: the length, then the bytes.
    auto* record = static_cast<uint8_t*>(MEM_ALLOC(size + 4));
    const uint32_t length = static_cast<uint32_t>(size);
    std::memcpy(record, &length, 4);
    if (size > 0) std::memcpy(record + 4, data, size);
    const uint8_t* kept = asset->data;
    asset->data = record;
    asset->alBuffer = 0;
    asset->length = -1.0f;
    Audio_PrepareSound(asset, 0);
    Audio_GetSoundLength(0);
    Audio_PlaySound(-1, 0, 0, 1.0f);
    SoundTick();
    Audio_StopAll(true);
    SoundTick();
    if (asset->alBuffer > 0) {
        const uint32_t buffer = asset->alBuffer;
        qalDeleteBuffers(1, &buffer);
    }
    qalGetError();
    asset->alBuffer = 0;
    asset->data = kept;
    MEM_FREE(record);
    fuzzworld::EndInput();
    return 0;
}
