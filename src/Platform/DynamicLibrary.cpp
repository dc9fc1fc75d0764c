#include "Platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void* DynamicLibrary_Open(const char* path, int* errorCode, std::string* detail) {
    struct stat st;
    if (path == nullptr || path[0] == '\0' || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        *errorCode = DYNAMIC_LIBRARY_MISSING;
        if (detail) *detail = "no such file";
        return nullptr;
    }
    // The folder is held open rather than named, so it comes back even when
    // the library renamed or removed what the name pointed at.
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const char* reason = module == nullptr ? dlerror() : nullptr;
    if (folder >= 0) {
        // When even this fails the process keeps the folder the library chose;
        // there is nothing better to go back to.
        const bool restored = fchdir(folder) == 0;
        (void)restored;
        close(folder);
    }
    if (module == nullptr) {
        *errorCode = DYNAMIC_LIBRARY_NOT_LOADABLE;
        if (detail) *detail = reason != nullptr ? reason : "the library does not load";
    }
    return module;
}

void* DynamicLibrary_Find(void* module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return dlsym(module, name);
}

void DynamicLibrary_Close(void* module) {
    if (module != nullptr) dlclose(module);
}
