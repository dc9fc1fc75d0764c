// The panel bridge as the game ships it, for tests and fuzzers: a temporary
// folder holding a copy of arxbridge.so and, when asked, a fake panel SDK
// under the SDK's file name (tests/GArx/FakeArxSdk.cpp), and the bridge copy
// opened by its full path as the engine opens extension libraries.
//
// Each folder's copy is a library of its own with fresh module state, so
// every test starts with the SDK not loaded. No GoogleTest here: the fuzz
// target uses it too.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "GArx/src/GArx.h"
#include "GArx/src/GArx_Sdk.h"

namespace support {

class ArxFolder {
  public:
    ArxFolder() {
        char dir[] = "/tmp/quill_arx_XXXXXX";
        if (mkdtemp(dir) != nullptr) dir_ = dir;
    }
    ~ArxFolder() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);  // does not follow links
    }
    ArxFolder(const ArxFolder&) = delete;
    ArxFolder& operator=(const ArxFolder&) = delete;

    // "" when no folder could be made.
    const std::string& dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Copies the file at from into the folder as name; false when that fails.
    bool Put(const std::string& from, const std::string& name) const {
        std::error_code ec;
        return !dir_.empty() &&
               std::filesystem::copy_file(from, Path(name), std::filesystem::copy_options::overwrite_existing, ec);
    }
    // The bridge as "arxbridge.so" and, unless fakeSdk is null, that fake
    // library as the SDK beside it.
    bool PutBridge(const char* bridge, const char* fakeSdk) const {
        return Put(bridge, "arxbridge.so") && (fakeSdk == nullptr || Put(fakeSdk, kArxSdkFileName));
    }

  private:
    std::string dir_;
};

// The twelve exports of one bridge copy, each under its name without the
// "GArx_" prefix.
// clang-format off
#define ARX_EXPORTS(X)                                                                \
    X(InitializeDLL) X(LoadedDLL) X(FreeDLL)                                          \
    X(Initialize) X(AddFileAs) X(SetIndex) X(SetTagPropertyById)                      \
    X(SetTagsPropertyByClass) X(SetTagContentById) X(SetTagsContentByClass)           \
    X(GetLastError) X(Shutdown)
// clang-format on
struct ArxExports {
#define ARX_EXPORT_FIELD(name) decltype(&GArx_##name) name = nullptr;
    ARX_EXPORTS(ARX_EXPORT_FIELD)
#undef ARX_EXPORT_FIELD
};

// The bridge copy at path, opened RTLD_NOW | RTLD_LOCAL, with its exports.
// Closing frees the SDK first when it is still loaded, so no fake outlives
// its test.
class ArxBridge {
  public:
    explicit ArxBridge(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) return;
#define ARX_EXPORT_BIND(name) Bind("GArx_" #name, &api.name);
        ARX_EXPORTS(ARX_EXPORT_BIND)
#undef ARX_EXPORT_BIND
    }
    ~ArxBridge() {
        if (handle_ == nullptr) return;
        if (api.FreeDLL != nullptr) api.FreeDLL();
        dlclose(handle_);
    }
    ArxBridge(const ArxBridge&) = delete;
    ArxBridge& operator=(const ArxBridge&) = delete;

    // Whether the copy opened and exports all twelve.
    bool ok() const { return handle_ != nullptr && bound_ == 12; }
    // dlerror's text after a failed open.
    static std::string Error() {
        const char* e = dlerror();
        return e != nullptr ? e : "";
    }

    ArxExports api;

  private:
    template <typename Fn>
    void Bind(const char* name, Fn* slot) {
        *slot = reinterpret_cast<Fn>(dlsym(handle_, name));
        if (*slot != nullptr) ++bound_;
    }

    void* handle_;
    int bound_ = 0;
};

// The seven forwarding exports, each with its name, the SDK entry it
// forwards to and its number of string arguments; call passes args[0 ..
// argc-1].
struct ArxForwarding {
    const char* name;
    const char* entry;
    int argc;
    double (*call)(const ArxExports& arx, const char* const* args);
};
inline const ArxForwarding kArxForwarding[] = {
    {"GArx_Initialize", "LogiArxInit", 2,
     [](const ArxExports& a, const char* const* s) { return a.Initialize(s[0], s[1]); }},
    {"GArx_AddFileAs", "LogiArxAddFileAs", 3,
     [](const ArxExports& a, const char* const* s) { return a.AddFileAs(s[0], s[1], s[2]); }},
    {"GArx_SetIndex", "LogiArxSetIndex", 1, [](const ArxExports& a, const char* const* s) { return a.SetIndex(s[0]); }},
    {"GArx_SetTagPropertyById", "LogiArxSetTagPropertyById", 3,
     [](const ArxExports& a, const char* const* s) { return a.SetTagPropertyById(s[0], s[1], s[2]); }},
    {"GArx_SetTagsPropertyByClass", "LogiArxSetTagsPropertyByClass", 3,
     [](const ArxExports& a, const char* const* s) { return a.SetTagsPropertyByClass(s[0], s[1], s[2]); }},
    {"GArx_SetTagContentById", "LogiArxSetTagContentById", 2,
     [](const ArxExports& a, const char* const* s) { return a.SetTagContentById(s[0], s[1]); }},
    {"GArx_SetTagsContentByClass", "LogiArxSetTagsContentByClass", 2,
     [](const ArxExports& a, const char* const* s) { return a.SetTagsContentByClass(s[0], s[1]); }},
};

}  // namespace support
