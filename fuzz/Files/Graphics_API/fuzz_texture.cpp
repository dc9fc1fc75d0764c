// Feeds arbitrary bytes to the texture file readers on the recording device
// (chosen at build time by QUILL_FUZZ_TEXTURE: 0 DDS, 1 "RAW " blocks). DDS
// bytes go through the software decoder and the texture path; "RAW " bytes
// get their magic in front, in both creation modes. The bytes are copied into
// a block of exactly their size, so a read past the end shows under
// AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Image_DDS.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "FuzzFlags.h"
#include "Platform/MemoryManager.h"

// A decoder may make a block no larger than its file's data could fill (a
// 4 KB PNG of one-bit pixels: about 135 MB); an allocation past 200 MB is
// one the file's own limits should have refused, and libFuzzer reports it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzflags::Prepend(argc, argv, {"-malloc_limit_mb=200"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Console_SetQuiet(true);
    static bool ready = false;
    if (!ready) {
        Graphics_CreateInterface(nullptr);
        GraphicsPresentParams p;
        p.width = 16, p.height = 16;
        Graphics_CreateDevice(nullptr, 0x42, p);
        // Keeps each run's allocations small; bigger sizes are cut to it.
        GraphicsFake_SetMaxTextureSize(512);
        ready = true;
    }
#if QUILL_FUZZ_TEXTURE == 0
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    int32_t w = 0, h = 0;
    if (uint32_t* px = DDS_Decode(copy, int64_t(size), &w, &h, false)) {
        volatile uint32_t last = px[int64_t(w) * h - 1];
        (void)last;
        MEM_FREE(px);
    }
    const size_t n = size;
#else
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size + 4));
    std::memcpy(copy, "RAW ", 4);
    if (size) std::memcpy(copy + 4, data, size);
    const size_t n = size + 4;
#endif
    for (int onDemand = 0; onDemand < 2; ++onDemand) {
        GR_D3D_OverrideTexturesOnDemand(onDemand);
        TextureInfo info;
        DeviceTexture* t = GR_D3D_CreateTextureFromFile(copy, int32_t(n), &info, 0, 0);
        GR_D3D_SetTexture(0, t);
        GR_D3D_ReleaseTexture(t);
    }
    Graphics_ClearRecording();
    std::free(copy);
    return 0;
}
