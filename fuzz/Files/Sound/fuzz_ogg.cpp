// Feeds arbitrary bytes to the Ogg memory readers: the header reader and the
// whole-sound decoder (also its upload into a buffer of the test back end).
#include <cstddef>
#include <cstdint>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/Audio/Audio.h"

namespace {
void Quiet(const char*) {}
}  // namespace

// The decoder library itself keeps a few bytes of some damaged headers that
// no call of its interface frees (ov_clear after the failed open included);
// those are its leaks, not the readers'.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisidec.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Audio_SetDebugOutput(Quiet);
        return qalutInit();
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    CSoundAsset a;
    a.compressed = true;
    a.fileName = "fuzz.ogg";
    a.oggData = data;
    a.oggLength = static_cast<int32_t>(size);
    Audio_Ogg().ReadInfo(&a);
    const uint32_t buffer = Audio_Ogg().DecompressOgg(&a);
    if (buffer != 0) qalDeleteBuffers(1, &buffer);
    qalGetError();
    return 0;
}
