// Feeds arbitrary bytes to one image decoder (chosen at build time by
// QUILL_FUZZ_DECODER: 0 PNG, 1 JPEG, 2 GIF). The bytes are copied into a block
// of exactly their size, so a read past the end shows under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Image_Decode.h"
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
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    int32_t w = 0, h = 0;
#if QUILL_FUZZ_DECODER == 0
    if (uint32_t* px = ReadPNG_Decode(copy, int64_t(size), &w, &h, false)) {
        volatile uint32_t last = px[int64_t(w) * h - 1];  // the whole block is there
        (void)last;
    }
    ReadPNG_Release();
    ReadPNG_GetSize(copy, int64_t(size), &w, &h, false);
#elif QUILL_FUZZ_DECODER == 1
    if (uint32_t* px = JPEG_Decode(copy, int64_t(size), &w, &h, false)) {
        volatile uint32_t last = px[int64_t(w) * h - 1];
        (void)last;
        MEM_FREE(px);
    }
#else
    if (uint32_t* px = GIF_Decode(copy, int64_t(size), &w, &h, false)) {
        volatile uint32_t last = px[int64_t(w) * h - 1];
        (void)last;
        MEM_FREE(px);
    }
#endif
    std::free(copy);
    return 0;
}
