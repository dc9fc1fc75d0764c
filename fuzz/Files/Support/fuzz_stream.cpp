// Feeds arbitrary bytes to CStream's readers: as hex text, as a stream of
// values and strings, and as a length-prefixed zlib block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream_SetDebugOutput(Quiet);
    const std::string text(reinterpret_cast<const char*>(data), size);

    CStream hex(0);
    hex.FromHex(text.c_str());
    char* out = nullptr;
    hex.Seek(0, 2);
    hex.ToHex(&out);
    MEM_FREE(out);

    CStream values(0);
    values.Write(data, int64_t(size));
    values.SetPosition(0);
    while (values.GetPosition() < values.GetSize()) {
        const int64_t before = values.GetPosition();
        char* s = nullptr;
        values.ReadString(&s);
        MEM_FREE(s);
        values.ReadDouble();
        values.ReadInt32();
        if (values.GetPosition() == before) break;
    }

    values.SetPosition(0);
    CStream::Delete(CStream::Inflate(&values));
    return 0;
}
