// arxbridge: forwards the game's panel requests to the panel SDK library,
// converting UTF-8 arguments to UTF-16 and the SDK's bools to reals.
//
// The SDK is loaded only by full path from the folder this library itself was
// loaded from, canonicalised, so a library planted in the working folder or on
// the loader's search path never runs; an SDK found only elsewhere counts as
// absent. The module state is process-wide and touched on the engine's main
// thread only, so it has no lock.
#include "GArx.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "GArx_Sdk.h"
#include "GArx_Text.h"

namespace {

// The loaded SDK: handle is null while not loaded, and the entry points are
// then null too.
struct SdkLibrary {
    void* handle = nullptr;
    fpInit init = nullptr;
    fpAddFileAs addFileAs = nullptr;
    fpSetIndex setIndex = nullptr;
    fpSetTagPropertyById setTagPropertyById = nullptr;
    fpSetTagsPropertyByClass setTagsPropertyByClass = nullptr;
    fpSetTagContentById setTagContentById = nullptr;
    fpSetTagsContentByClass setTagsContentByClass = nullptr;
    fpGetLastError getLastError = nullptr;
    fpShutdown shutdown = nullptr;
};
SdkLibrary g_Sdk;

std::string Canonical(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string out = real;
    std::free(real);
    return out;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The full path of the SDK beside this library, or "" when there is none:
// no such regular file, or a name there that leads out of the folder.
std::string SdkPath() {
    // The address of module state, not of an export: an export's address
    // could be taken from another library that defines the same name.
    Dl_info self{};
    if (dladdr(&g_Sdk, &self) == 0 || self.dli_fname == nullptr) return {};
    const std::string folder = FolderOf(Canonical(self.dli_fname));
    if (folder.empty()) return {};
    const std::string sdk = Canonical(folder + "/" + kArxSdkFileName);
    struct stat st {};
    if (sdk.empty() || FolderOf(sdk) != folder || stat(sdk.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return sdk;
}

// Binds name into *slot; false when the SDK does not export it.
template <typename Fn>
bool Bind(void* handle, const char* name, Fn* slot) {
    *slot = reinterpret_cast<Fn>(dlsym(handle, name));
    return *slot != nullptr;
}

double Answer(bool accepted) { return accepted ? 1.0 : 0.0; }

}  // namespace

double GArx_InitializeDLL() {
    if (g_Sdk.handle != nullptr) return 1.0;
    const std::string path = SdkPath();
    if (path.empty()) return 0.0;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return 0.0;
    SdkLibrary sdk;
    sdk.handle = handle;
    // In the SDK's order; && stops at the first one missing.
    const bool all = Bind(handle, "LogiArxInit", &sdk.init) && Bind(handle, "LogiArxAddFileAs", &sdk.addFileAs) &&
                     Bind(handle, "LogiArxSetIndex", &sdk.setIndex) &&
                     Bind(handle, "LogiArxSetTagPropertyById", &sdk.setTagPropertyById) &&
                     Bind(handle, "LogiArxSetTagsPropertyByClass", &sdk.setTagsPropertyByClass) &&
                     Bind(handle, "LogiArxSetTagContentById", &sdk.setTagContentById) &&
                     Bind(handle, "LogiArxSetTagsContentByClass", &sdk.setTagsContentByClass) &&
                     Bind(handle, "LogiArxGetLastError", &sdk.getLastError) &&
                     Bind(handle, "LogiArxShutdown", &sdk.shutdown);
    if (!all) {
        dlclose(handle);
        return 0.0;
    }
    g_Sdk = sdk;
    return 1.0;
}

double GArx_LoadedDLL() { return g_Sdk.handle != nullptr ? 1.0 : 0.0; }

double GArx_FreeDLL() {
    if (g_Sdk.handle == nullptr) return 0.0;
    dlclose(g_Sdk.handle);
    g_Sdk = SdkLibrary{};
    return 1.0;
}

// Each forwarding call converts its arguments only once the SDK is known to
// be loaded; the converted strings live until the SDK returns.

double GArx_Initialize(const char* identifier, const char* friendlyName) {
    if (g_Sdk.handle == nullptr) return -1.0;
    const std::u16string id = sToWcs(identifier), name = sToWcs(friendlyName);
    return Answer(g_Sdk.init(id.c_str(), name.c_str(), nullptr));
}

double GArx_AddFileAs(const char* filePath, const char* fileName, const char* mimeType) {
    if (g_Sdk.handle == nullptr) return -1.0;
    const std::u16string path = sToWcs(filePath), name = sToWcs(fileName), mime = sToWcs(mimeType);
    return Answer(g_Sdk.addFileAs(path.c_str(), name.c_str(), mime.c_str()));
}

double GArx_SetIndex(const char* fileName) {
    if (g_Sdk.handle == nullptr) return -1.0;
    const std::u16string name = sToWcs(fileName);
    return Answer(g_Sdk.setIndex(name.c_str()));
}

double GArx_SetTagPropertyById(const char* tagId, const char* prop, const char* value) {
    if (g_Sdk.handle == nullptr) return -1.0;
    const std::u16string id = sToWcs(tagId), p = sToWcs(prop), v = sToWcs(value);
    return Answer(g_Sdk.setTagPropertyById(id.c_str(), p.c_str(), v.c_str()));
}

double GArx_SetTagsPropertyByClass(const char* tagsClass, const char* prop, const char* value) {
    if (g_Sdk.handle == nullptr) return -1.0;
    const std::u16string c = sToWcs(tagsClass), p = sToWcs(prop), v = sToWcs(value);
    return Answer(g_Sdk.setTagsPropertyByClass(c.c_str(), p.c_str(), v.c_str()));
}

double GArx_SetTagContentById(const char* tagId, const char* newContent) {
    if (g_Sdk.handle == nullptr) return -1.0;
    const std::u16string id = sToWcs(tagId), content = sToWcs(newContent);
    return Answer(g_Sdk.setTagContentById(id.c_str(), content.c_str()));
}

double GArx_SetTagsContentByClass(const char* tagsClass, const char* newContent) {
    if (g_Sdk.handle == nullptr) return -1.0;
    const std::u16string c = sToWcs(tagsClass), content = sToWcs(newContent);
    return Answer(g_Sdk.setTagsContentByClass(c.c_str(), content.c_str()));
}

double GArx_GetLastError() {
    if (g_Sdk.handle == nullptr) return -1.0;
    return static_cast<double>(static_cast<unsigned>(g_Sdk.getLastError()) & 0xFFu);
}

double GArx_Shutdown() {
    if (g_Sdk.handle == nullptr) return -1.0;
    g_Sdk.shutdown();
    return 0.0;
}
