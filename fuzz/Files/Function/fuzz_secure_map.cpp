// ds_map_secure_load over arbitrary file contents. An input whose first byte
// is even is written after this machine's header, so that the base64 and JSON
// readers behind the header check see it; an odd one is written as it is,
// for the header check itself. A map that loads is walked and destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Function/Function_DsMapSecure.h"
#include "FuzzCall.h"
#include "Platform/MemoryManager.h"

using namespace fuzzcall;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > (1u << 16)) return 0;
    std::vector<uint8_t> file;
    if (size == 0 || data[0] % 2 == 0) {
        char* header = DsMapSecure_BuildHeader();
        file.assign(header, header + std::strlen(header));
        MEM_FREE(header);
    }
    if (size > 0) file.insert(file.end(), data + 1, data + size);
    fuzzcall::WriteSave("fuzz.map", file.data(), file.size());
    const double map = CallReal("ds_map_secure_load", {Str("fuzz.map")});
    if (map >= 0) {
        CallDrop("ds_map_size", {Num(map)});
        CallDrop("json_encode", {Num(map)});
        CallDrop("ds_map_destroy", {Num(map)});
    }
    fuzzworld::EndInput();
    return 0;
}
