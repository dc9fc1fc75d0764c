// Feeds arbitrary bytes to the model file reader as a file, then saves and
// reloads what it read (the reader must take its own output back whole).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Graphics/Graphics_3D_Model.h"

namespace {

// A folder of the run's own, removed at exit.
std::string g_dir;
void RemoveFolder() {
    std::remove((g_dir + "/model.txt").c_str());
    rmdir(g_dir.c_str());
}
const std::string& Path() {
    static const std::string path = [] {
        char dir[] = "/tmp/quill_fuzz_model_XXXXXX";
        const char* made = mkdtemp(dir);
        if (made == nullptr) std::abort();
        g_dir = made;
        std::atexit(RemoveFolder);
        return g_dir + "/model.txt";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(Path().c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    C3DModel model;
    model.Load(Path().c_str());
    const std::string text = model.SaveText();
    C3DModel back;
    if (!back.LoadData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()))) std::abort();
    if (back.Commands().size() != model.Commands().size()) std::abort();
    return 0;
}
