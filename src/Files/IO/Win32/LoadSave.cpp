#include "Files/IO/Win32/LoadSave.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"

namespace {

bool g_HaveWorkingDirectory = false;
std::string g_WorkingDirectory;

std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The canonical form of a folder the engine itself names (game folder, save
// prefix, working directory), without a trailing '/'.
bool CanonicalFolder(const char* folder, std::string* out) {
    if (!folder || !folder[0]) return false;
    if (!LoadSave_CanonicalPath(folder, out)) return false;
    *out = WithoutTrailingSlash(*out);
    return true;
}

// path lies within folder; the rest (beginning with '/', or empty) goes to rest.
bool Within(const std::string& path, const std::string& folder, std::string* rest) {
    if (!LoadSave_PathWithin(path.c_str(), folder.c_str())) return false;
    *rest = folder == "/" ? path : path.substr(folder.size());
    return true;
}

// folder + rest, made canonical again and still inside folder (a link below
// the folder must not lead out of it).
bool JoinInside(const std::string& folder, const std::string& rest, std::string* out) {
    std::string joined;
    if (!LoadSave_CanonicalPath((folder + rest).c_str(), &joined)) return false;
    if (!LoadSave_PathWithin(joined.c_str(), folder.c_str())) return false;
    *out = std::move(joined);
    return true;
}

void Emit(char* out, int size, const std::string& path) {
    if (!out || size <= 0) return;
    if (path.size() + 1 > static_cast<size_t>(size)) {
        out[0] = 0;
        return;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
}

std::string ResolveBundle(const char* name) {
    std::string full, cwd, game, rest, result;
    if (!name || !LoadSave_CanonicalPath(name, &full)) return std::string();
    if (!CanonicalFolder(GetGameDirectory(), &game)) return std::string();
    if (LoadSave_CanonicalCurrentDirectory(&cwd) && Within(full, cwd, &rest)) {
        if (LoadSave_PathWithin(full.c_str(), game.c_str())) return full;
        return JoinInside(game, rest, &result) ? result : std::string();
    }
    std::string working;
    if (CanonicalFolder(LoadSave_GetWorkingDirectory(), &working) && Within(full, working, &rest)) {
        return JoinInside(game, rest, &result) ? result : std::string();
    }
    if (Whitelist_Contains(g_ReadWhitelist, full.c_str())) return full;
    return std::string();
}

std::string ResolveSave(const char* name) {
    std::string full, prefix, cwd, working, rest, result;
    if (!name || !LoadSave_CanonicalPath(name, &full)) return std::string();
    // Without a save area nothing may be written anywhere.
    if (!CanonicalFolder(GetSavePrePend(), &prefix)) {
        g_pDebugConsole->Output("Error! not allowing save with filename '%s'\n", full.c_str());
        return std::string();
    }
    const bool listed = Whitelist_Contains(g_WriteWhitelist, full.c_str()) != 0;
    // The save area is tested first, so a path already inside it resolves to
    // itself even when the save area lies below the current directory.
    bool moved = Within(full, prefix, &rest) ||
                 (LoadSave_CanonicalCurrentDirectory(&cwd) && Within(full, cwd, &rest)) ||
                 (CanonicalFolder(LoadSave_GetWorkingDirectory(), &working) && Within(full, working, &rest));
    if (moved) {
        if (!JoinInside(prefix, rest, &result)) {
            g_pDebugConsole->Output("Error! not allowing save with filename '%s'\n", full.c_str());
            return std::string();
        }
        if (listed) g_pDebugConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
        return result;
    }
    if (listed) return full;
    g_pDebugConsole->Output("Error! not allowing save with filename '%s'\n", full.c_str());
    return std::string();
}

constexpr int kPathBytes = 2048;

std::string SavePath(const char* name) {
    char path[kPathBytes];
    LoadSave_SavePath(path, sizeof path, name);
    return path;
}

std::string BundlePath(const char* name) {
    char path[kPathBytes];
    LoadSave_BundlePath(path, sizeof path, name);
    return path;
}

// Opens path for reading only when it is a regular file, with its status in
// *st; -1 otherwise. O_NONBLOCK keeps the open itself from waiting (a FIFO
// without a writer, a device that waits for carrier), and the type is taken
// from the opened descriptor, so a name swapped after a check cannot slip a
// FIFO, a device or a folder in. A regular file ignores O_NONBLOCK.
int OpenRegularFile(const char* path, struct stat* st) {
    if (!path || !path[0]) return -1;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether a save name names a folder rather than a file: empty, or ending in a
// separator, "." or "..".
bool NamesAFolder(const char* name) {
    if (!name[0]) return true;
    const char* last = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\') last = p + 1;
    }
    return last[0] == 0 || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0;
}

// The resolved save target of a whole-file write or delete, or the empty text
// (logged) when it is the save root or any folder: a file operation must never
// be aimed at a folder, whatever the rename or unlink underneath would do.
std::string FileTarget(const char* name) {
    if (!name) return std::string();
    if (NamesAFolder(name)) {
        g_pDebugConsole->Output("Error! not allowing save with filename '%s' (a folder)\n", name);
        return std::string();
    }
    std::string target = SavePath(name);
    if (target.empty()) return target;
    std::string root;
    struct stat st;
    const bool isRoot = CanonicalFolder(GetSavePrePend(), &root) && target == root;
    if (isRoot || (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        g_pDebugConsole->Output("Error! not allowing save with filename '%s' (a folder)\n", target.c_str());
        return std::string();
    }
    return target;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the folder of a canonical path and every missing parent (mode 0755).
// The sandbox does this itself so that the support library's folder routines,
// which test paths against the sandbox, stay above it.
bool CreateFolderTree(const std::string& folder) {
    struct stat st;
    if (folder.empty() || folder == "/" || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return true;
    const size_t p = folder.rfind('/');
    if (p == std::string::npos) return false;
    if (!CreateFolderTree(p == 0 ? std::string("/") : folder.substr(0, p))) return false;
    return mkdir(folder.c_str(), 0755) == 0 || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

}  // namespace

void LoadSave_SetWorkingDirectory(const char* folder) {
    g_HaveWorkingDirectory = folder != nullptr;
    g_WorkingDirectory = folder ? folder : "";
}

const char* LoadSave_GetWorkingDirectory() { return g_HaveWorkingDirectory ? g_WorkingDirectory.c_str() : nullptr; }

void LoadSave_BundlePath(char* out, int size, const char* name) { Emit(out, size, ResolveBundle(name)); }

void LoadSave_SavePath(char* out, int size, const char* name) { Emit(out, size, ResolveSave(name)); }

uint8_t* LoadSave_ReadFile(const char* path, int32_t* length) {
    if (length) *length = 0;
    struct stat st;
    int fd = OpenRegularFile(path, &st);
    if (fd < 0) return nullptr;
    if (st.st_size > INT32_MAX) {
        close(fd);
        return nullptr;
    }
    const auto size = static_cast<size_t>(st.st_size);
    auto* block = static_cast<uint8_t*>(MEM_ALLOC_ZERO(size > 0 ? static_cast<int64_t>(size) : 1));
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, block + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != size) {
        MEM_FREE(block);
        return nullptr;
    }
    if (length) *length = static_cast<int32_t>(size);
    return block;
}

bool LoadSave_FileExists(const char* path) {
    struct stat st;
    int fd = OpenRegularFile(path, &st);
    if (fd < 0) return false;
    close(fd);
    return true;
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* length) {
    return LoadSave_ReadFile(SavePath(name).c_str(), length);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* length) {
    return LoadSave_ReadFile(BundlePath(name).c_str(), length);
}

bool LoadSave_SaveFileExists(const char* name) { return LoadSave_FileExists(SavePath(name).c_str()); }

uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* length) {
    return LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, length) : LoadSave_ReadBundleFile(name, length);
}

bool LoadSave_BundleFileExists(const char* name) { return LoadSave_FileExists(BundlePath(name).c_str()); }

bool LoadSave_WriteFile(const char* name, const void* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return false;
    const std::string target = FileTarget(name);
    if (target.empty()) return false;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : target.substr(0, slash);
    CreateFolderTree(folder);
    std::string temp = folder + "/.ql_write_XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st;
    fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(bytes), static_cast<size_t>(count)) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool LoadSave_DeleteFile(const char* name) {
    const std::string target = FileTarget(name);
    return !target.empty() && unlink(target.c_str()) == 0;
}
