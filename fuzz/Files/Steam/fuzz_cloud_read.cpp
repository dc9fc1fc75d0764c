// Cloud reads of any size and bytes through the store layer's read: the
// client's answers (whether the file exists, its size, the count its read
// reports and the bytes it copies) come from the input. Nothing may write or
// read outside the buffers; a read that answers text gives the bytes before
// the first zero byte of what was copied.
//
// Input: u8 flags (1: the file exists), i32 size (sizes above 1 MiB are taken
// modulo 1 MiB, so one input cannot ask for gigabytes), i32 count the read
// reports, then the file's bytes (as many as there are, up to the size).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Steam/steam_main.h"
#include "Files/Steam/steam_remotestorage.h"
#include "StoreFuzzSupport.h"

namespace {

constexpr int32_t kSizeCap = 1 << 20;

struct Answer {
    bool exists = false;
    int32_t size = 0;
    int32_t reported = 0;
    const uint8_t* bytes = nullptr;
    size_t count = 0;
} g_Answer;

class FakeCloud final : public storefuzz::NullCloud {
  public:
    bool FileExists(const char*) override { return g_Answer.exists; }
    int32_t GetFileSize(const char*) override { return g_Answer.size; }
    int32_t FileRead(const char*, void* data, int32_t size) override {
        const size_t n = size < 0 ? 0 : std::min(static_cast<size_t>(size), g_Answer.count);
        // Touches every byte the caller says it has room for.
        if (size > 0) std::memset(data, 0xA5, static_cast<size_t>(size));
        if (n > 0) std::memcpy(data, g_Answer.bytes, n);
        return g_Answer.reported;
    }
};

FakeCloud g_Cloud;

bool Setup() {
    SteamInterfaces fakes;
    fakes.remoteStorage = &g_Cloud;
    return storefuzz::BootQuietWorld(fakes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    storefuzz::Reader in(data, size);
    g_Answer.exists = (in.U8() & 1) != 0;
    g_Answer.size = in.I32();
    if (g_Answer.size > kSizeCap) g_Answer.size %= kSizeCap;
    g_Answer.reported = in.I32();
    g_Answer.bytes = data + in.At();
    g_Answer.count = size - in.At();
    std::string text;
    const bool answered = SteamCloud_FileRead("f", &text);
    if (answered) {
        // Only a whole read of a non-empty file answers, with the copied
        // bytes up to the first zero byte (or the 0xA5 filler past them).
        if (!g_Answer.exists || g_Answer.size <= 0 || g_Answer.reported != g_Answer.size) std::abort();
        const size_t copied = std::min(static_cast<size_t>(g_Answer.size), g_Answer.count);
        const size_t zero = std::string(reinterpret_cast<const char*>(g_Answer.bytes), copied).find('\0');
        if (zero != std::string::npos && text != std::string(reinterpret_cast<const char*>(g_Answer.bytes), zero))
            std::abort();
        if (text.size() > static_cast<size_t>(g_Answer.size)) std::abort();
    } else if (!text.empty()) {
        std::abort();
    }
    return 0;
}
