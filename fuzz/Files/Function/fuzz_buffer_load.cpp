// buffer_load over arbitrary file contents and the base64 decoders over
// arbitrary text: the bytes are the save area's "fuzz.bin", loaded into a
// buffer and read to its end in every data type; the same bytes as text go
// to buffer_base64_decode, buffer_base64_decode_ext (at an offset of the
// loaded buffer) and the engine's own Base64_Decode. Nothing may crash or
// reach outside a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/Digest.h"
#include "FuzzCall.h"

using namespace fuzzcall;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > (1u << 16)) return 0;
    fuzzcall::WriteSave("fuzz.bin", data, size);

    const double buffer = CallReal("buffer_load", {Str("fuzz.bin")});
    if (buffer >= 0) {
        // Types 1 (u8) to 13 (text), each from the start to the end: a read
        // moves at least a byte, so size + 1 reads pass the end.
        for (int32_t type = 1; type <= 13; ++type) {
            CallDrop("buffer_seek", {Num(buffer), Num(0), Num(0)});
            for (size_t i = 0; i <= size; ++i) CallDrop("buffer_read", {Num(buffer), Num(type)});
        }
    }

    const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a zero byte, as a script text
    const double decoded = CallReal("buffer_base64_decode", {Str(text)});
    if (decoded >= 0) CallDrop("buffer_delete", {Num(decoded)});
    if (buffer >= 0) {
        CallDrop("buffer_base64_decode_ext", {Num(buffer), Str(text), Num(size / 3)});
        CallDrop("buffer_delete", {Num(buffer)});
    }
    std::vector<uint8_t> out(text.size() * 3 / 4 + 4);
    Base64_Decode(text.c_str(), static_cast<int64_t>(out.size()), out.data(), true);
    fuzzworld::EndInput();
    return 0;
}
