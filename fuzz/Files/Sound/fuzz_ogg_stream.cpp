// Streamed Ogg files (music and other sounds of kind 100, and streams) over
// arbitrary file contents: the bytes are the file beside the game, whose
// header the length query reads by its path, and which a streaming channel
// opens and decodes a buffer at a time, as its worker does, to the end and
// then looping (rewinding at the end). Nothing may crash or read outside the
// file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/Audio/Audio.h"

// The decoder library itself keeps a few bytes of some damaged headers that
// no call of its interface frees; those are its leaks, not the readers'.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisidec.so\n"; }

namespace {
// A file no other process writes; removed at exit.
const std::string& Path() {
    static const std::string path = [] {
        std::string p = "/tmp/quill_fuzz_stream_" + std::to_string(getpid()) + ".ogg";
        std::atexit([] { std::remove(Path().c_str()); });
        return p;
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Audio_SetDebugOutput([](const char*) {});
        return qalutInit();
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    FILE* f = std::fopen(Path().c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    CSoundAsset sound;
    sound.streamed = sound.compressed = true;
    sound.fileName = "fuzz.ogg";
    sound.path = Path();
    Audio_Ogg().ReadInfo(&sound);

    static CMutex mutex("OggMutex");
    COggLog log(&mutex);
    SOggChannel channel;
    channel.Init(0, 0);
    channel.current = &sound;
    if (channel.Open(log)) {
        // A 64 KiB half a call; 32 of them cover any input this harness takes.
        for (int32_t i = 0; i < 32 && channel.Decode(log, 0, false) > 0; ++i) {
        }
        for (int32_t i = 0; i < 4; ++i) channel.Decode(log, 0, true);
        channel.Close();
    }
    log.Flush(-1);
    qalGetError();
    return 0;
}
