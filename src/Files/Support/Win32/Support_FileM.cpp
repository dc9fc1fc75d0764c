/*
 * Starts external programs, removes and creates folder trees, splits paths and keeps one temporary
 * folder, using POSIX calls. The path splitters return new MemoryManager blocks through NewText,
 * while File_GetTempDirectory returns a pointer into g_TempDirectory that the next init or removal
 * may invalidate. Both launchers go through Spawn, which first reaps finished children recorded in
 * g_Children. File_InitTempDirectory has to run before the temporary folder can be asked for or
 * removed; until then its name is empty.
 */
#include "Files/Support/Win32/Support_FileM.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RunSettings.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

extern char** environ;

namespace {

std::string g_TempDirectory;
std::string g_TempBase;
std::vector<pid_t> g_Children;  // started without waiting; reaped later

char* NewText(const std::string& s) {
    auto* t = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(s.size()) + 1));
    std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

// Position of the last '\' (else the last '/'), or npos.
size_t LastSeparator(const std::string& s) {
    // A backslash wins even over a later '/': in "a\b/c" the result is 1, so File_GetName gives
    // "b/c".
    size_t p = s.rfind('\\');
    return p != std::string::npos ? p : s.rfind('/');
}

void ReapChildren() {
    for (size_t i = 0; i < g_Children.size();) {
        int status;
        // 0 means still running; a finished child and an error both drop the entry. The index
        // stays after an erase because the next entry moves into its place.
        if (waitpid(g_Children[i], &status, WNOHANG) != 0) {
            g_Children.erase(g_Children.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

bool Spawn(const std::vector<std::string>& args, const char* directory, pid_t* pid) {
    ReapChildren();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (directory && directory[0]) posix_spawn_file_actions_addchdir_np(&actions, directory);
    int rc = posix_spawnp(pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

// Deletes everything inside the open folder fd (which it closes).
bool EmptyFolder(int fd) {
    // On success the DIR owns fd and closedir closes it; only when fdopendir fails must fd be
    // closed directly.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (ok) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be cleared before each call.
        errno = 0;
        dirent* e = readdir(dir);
        if (!e) {
            ok = errno == 0;
            break;
        }
        const char* n = e->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        struct stat st;
        // A link is judged as itself, so a link to a folder is unlinked and its target is left
        // alone.
        if (fstatat(dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            // Opening relative to the parent's descriptor with O_NOFOLLOW fails if the entry has
            // become a link since fstatat. Each nesting level keeps a descriptor open.
            int child = openat(dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = child >= 0 && EmptyFolder(child) && unlinkat(dirfd(dir), n, AT_REMOVEDIR) == 0;
        } else {
            ok = unlinkat(dirfd(dir), n, 0) == 0;
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

bool File_ShellOpen(const char* file, const char* /*parameters*/, const char* directory) {
    if (!file || !file[0]) return false;
    pid_t pid;
    if (!Spawn({"xdg-open", file}, directory, &pid)) return false;
    g_Children.push_back(pid);
    return true;
}

bool File_ExecuteProcess(const char* program, const char* arguments, const char* directory, bool wait) {
    if (!program || !program[0]) return false;
    std::vector<std::string> args = {program};
    for (std::string& a : SplitCommandLine(arguments)) args.push_back(std::move(a));
    pid_t pid;
    if (!Spawn(args, directory, &pid)) return false;
    if (!wait) {
        g_Children.push_back(pid);
        return true;
    }
    int status;
    // Polls about every 50 ms so that ProcessMessages keeps running; an error from waitpid also
    // ends the wait. The exit status is not passed on, so true says only that the program was
    // started.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        ProcessMessages();
        usleep(50000);
    }
    return true;
}

bool File_DeleteDirectoryTree(const char* path) {
    std::string canonical, save;
    if (!path || !path[0] || !LoadSave_CanonicalPath(path, &canonical) || canonical == "/") return false;
    if (LoadSave_CanonicalPath(GetSavePrePend(), &save) && LoadSave_PathWithin(save.c_str(), canonical.c_str())) {
        return false;  // the save area's root, or a folder holding it
    }
    // The path as given must not itself be a link: open it without following.
    std::string given = path;
    for (char& c : given) {
        if (c == '\\') c = '/';
    }
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    // Trailing slashes had to go first: "link/" would be resolved through the link in spite of
    // O_NOFOLLOW.
    int fd = open(given.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!EmptyFolder(fd)) return false;
    return rmdir(given.c_str()) == 0;
}

char* File_GetCurrentDirectory() {
    char buffer[4096];
    return NewText(getcwd(buffer, sizeof buffer) ? buffer : "");
}

bool File_Exists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool File_DirectoryExists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

char* File_GetDirectoryName(const char* path) {
    const std::string s = path ? path : "";
    size_t p = LastSeparator(s);
    return NewText(p == std::string::npos ? std::string() : s.substr(0, p));
}

char* File_GetName(const char* path) {
    const std::string s = path ? path : "";
    size_t p = LastSeparator(s);
    return NewText(p == std::string::npos ? s : s.substr(p + 1));
}

char* File_GetDrive(const char* path) {
    if (path && path[0] && path[1] == ':') return NewText(std::string(path, 2));
    return NewText("");
}

char* File_GetExtension(const char* path) {
    const std::string s = path ? path : "";
    // Takes the last separator of either kind, so a dot in a folder name does not count: "a.b/c"
    // gives "", while "x.tar.gz" gives ".gz".
    size_t sep = s.find_last_of("\\/");
    size_t dot = s.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return NewText("");
    return NewText(s.substr(dot));
}

char* File_StripTrailingBackslash(char* text) {
    if (!text) return text;
    size_t n = std::strlen(text);
    // The length test keeps a lone "/" intact. One separator is removed at most: "a//" becomes
    // "a/".
    if (n >= 2 && (text[n - 1] == '\\' || text[n - 1] == '/')) text[n - 1] = 0;
    return text;
}

bool File_CreateDirectory(const char* path) { return path && path[0] && mkdir(path, 0755) == 0; }

bool File_CreateDirectoryTree(const char* path) {
    if (!path || !path[0]) return false;
    std::string s = path;
    if (s.size() >= 2 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    if (s == "/" || File_DirectoryExists(s.c_str())) return true;
    size_t p = LastSeparator(s);
    if (p == std::string::npos) return false;  // no parent to build on
    const std::string parent = p == 0 ? std::string("/") : s.substr(0, p);
    if (parent == s) return true;
    // Parents come first: for "/tmp/a/b" with only "/tmp" present, the calls go down to "/tmp",
    // then make "/tmp/a" and "/tmp/a/b".
    if (!File_CreateDirectoryTree(parent.c_str())) return false;
    // The second test accepts a folder that something else created in the meantime.
    return File_CreateDirectory(s.c_str()) || File_DirectoryExists(s.c_str());
}

void File_CreateParentDirectory(const char* path) {
    const std::string s = path ? path : "";
    size_t p = LastSeparator(s);
    if (p == std::string::npos || p == 0) return;
    File_CreateDirectoryTree(s.substr(0, p).c_str());
}

void File_InitTempDirectory() {
    const char* base = getenv("TMPDIR");
    g_TempBase = base && base[0] ? base : "/tmp";
    while (g_TempBase.size() > 1 && g_TempBase.back() == '/') g_TempBase.pop_back();
    std::string name = g_TempBase + "/ql_ttt_XXXXXX";
    // mkdtemp replaces the six X in place, so it works on name's own buffer; on failure the stored
    // name is empty and removal does nothing.
    g_TempDirectory = mkdtemp(name.data()) ? name : std::string();
}

const char* File_GetTempDirectory() { return g_TempDirectory.c_str(); }

void File_RemoveTempDirectory() {
    if (!g_TempDirectory.empty()) File_DeleteDirectoryTree(g_TempDirectory.c_str());
    g_TempDirectory.clear();
}

void File_InitAfterOptions() {}
