// The debug-information reader over arbitrary ".zzdebug" file contents, in a
// game loaded the way the program loads it: the image is handed over as the
// runner hands over the file it read, walked for its DBGI, SCPT and INST
// chunks, and freed as the end of the game frees it. Nothing may crash or
// read outside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Runner/Runner_Form.h"
#include "FuzzCall.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > (1u << 20)) return 0;
    auto* image = static_cast<uint8_t*>(MEM_ALLOC(size > 0 ? size : 1));
    if (size > 0) std::memcpy(image, data, size);
    DebugInfo_Load(image, static_cast<uint32_t>(size));
    // What the walk kept must lie inside the image.
    for (const uint8_t* kept : {g_Game.debugInfo, g_Game.debugScripts, g_Game.debugInstances})
        if (kept != nullptr && (kept < image || kept > image + size)) std::abort();
    MEM_FREE(g_Game.debugImage);
    g_Game.debugImage = nullptr;
    g_Game.debugImageSize = 0;
    g_Game.debugInfo = g_Game.debugScripts = g_Game.debugInstances = nullptr;
    g_Game.debugInstanceCount = 0;
    fuzzworld::EndInput();
    return 0;
}
