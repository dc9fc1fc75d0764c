// zip_unzip over arbitrary archive bytes: the bytes are the save area's
// "fuzz.zip", extracted into the save area's "out/", which is removed after
// each input. Nothing may crash, and nothing may be written outside the save
// area (an entry named with "..", or an absolute one, included): the harness
// aborts when the folder around the save area gains an entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzCall.h"

using namespace fuzzcall;

namespace fs = std::filesystem;

namespace {

size_t Entries(const fs::path& folder) {
    std::error_code e;
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder, e); !e && it != fs::directory_iterator(); it.increment(e)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > (1u << 16)) return 0;
    fuzzcall::WriteSave("fuzz.zip", data, size);
    char archive[1024];
    LoadSave_SavePath(archive, sizeof archive, "fuzz.zip");
    const fs::path save = fs::path(archive).parent_path();  // .../<game>
    const size_t around = Entries(save.parent_path()), inside = Entries(save);
    CallDrop("zip_unzip", {Str("fuzz.zip"), Str("out/")});
    std::error_code e;
    fs::remove_all(save / "out", e);
    if (Entries(save.parent_path()) != around || Entries(save) != inside) std::abort();
    fuzzworld::EndInput();
    return 0;
}
