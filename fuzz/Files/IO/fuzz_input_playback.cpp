// Input playback (-playback) over arbitrary recording files, in a game booted
// the way the program boots: the bytes are the playback file, opened by the
// input start-up, played back a step at a time until a step past their end
// (one record is 3,034 bytes), with the keyboard and mouse queries that
// scripts make; the input then starts again without a recording for the
// next input. Nothing may crash or read outside a record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Base/RunSettings.h"
#include "Files/IO/IO_Main.h"
#include "FuzzCall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > 64 * 3034) return 0;
    static const std::string path = "/tmp/quill_fuzz_playback_" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    IO_Shutdown();
    g_CommandLineOptions.inputPlayback = true;
    g_CommandLineOptions.playbackFile = path;
    IO_Init();
    for (size_t step = 0; step <= size / 3034 + 1; ++step) {
        IO_Update();
        IO_GetKeyboardString();
        for (int32_t key : {0, 1, 32, 255}) IO_KeyDown(key), IO_KeyPressed(key), IO_KeyReleased(key);
        IO_GetLastKey();
        IO_GetCurrentKey();
        IO_GetLastChar();
        for (int32_t device = 0; device < 10; ++device)
            IO_MouseButtonDown(1, device), IO_GetMouseButton(device), IO_WheelUp(device);
    }
    IO_Shutdown();
    g_CommandLineOptions.inputPlayback = false;
    g_CommandLineOptions.playbackFile.clear();
    IO_Init();
    std::remove(path.c_str());
    fuzzworld::EndInput();
    return 0;
}
