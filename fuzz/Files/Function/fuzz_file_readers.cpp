// The text and binary file readers over arbitrary file contents: the bytes
// are the save area's "fuzz.txt", read to its end by the text reader
// (strings, reals and line ends in turn), by the binary reader (every byte,
// then a seek back into it) and by the legacy reader (which names the file
// by its path). No reader may crash or read past the file it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzCall.h"

using namespace fuzzcall;

namespace {

// Each step reads one field; a file of n bytes ends within about n steps, so
// the bound only stops a reader that does not move.
constexpr int32_t kMostSteps = 1 << 17;

void ReadText(const char* open, const char* path, const char* const reads[3], const char* eof, const char* close) {
    const double f = CallReal(open, {Str(path)});
    if (f < 0) return;
    for (int32_t i = 0; i < kMostSteps && CallReal(eof, {Num(f)}) == 0; ++i) CallDrop(reads[i % 3], {Num(f)});
    CallDrop(close, {Num(f)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > (1u << 16)) return 0;
    fuzzcall::WriteSave("fuzz.txt", data, size);

    static const char* const kTextReads[3] = {"file_text_read_string", "file_text_read_real", "file_text_readln"};
    ReadText("file_text_open_read", "fuzz.txt", kTextReads, "file_text_eof", "file_text_close");

    const double b = CallReal("file_bin_open", {Str("fuzz.txt"), Num(0)});
    if (b >= 0) {
        const double n = CallReal("file_bin_size", {Num(b)});
        for (double i = 0; i <= n && i < kMostSteps; ++i) CallDrop("file_bin_read_byte", {Num(b)});
        CallDrop("file_bin_seek", {Num(b), Num(size / 2)});
        CallDrop("file_bin_read_byte", {Num(b)});
        CallDrop("file_bin_close", {Num(b)});
    }

    char path[1024];
    LoadSave_SavePath(path, sizeof path, "fuzz.txt");
    static const char* const kLegacyReads[3] = {"file_read_string", "file_read_real", "file_readln"};
    ReadText("file_open_read", path, kLegacyReads, "file_eof", "file_close");
    fuzzworld::EndInput();
    return 0;
}
