/*
 * Derives the game folder and the save prefix when they are first asked for and caches them in the
 * strings below, which the getters return pointers into. Setting the data file name or project
 * name drops the cached value built from it, and the next getter call rebuilds it. A save prefix
 * set outright bypasses that derivation.
 */
#include "Files/IO/Win32/LoadSave_Folders.h"

#include <unistd.h>

#include <cstdlib>

#include "Files/Base/Console.h"

namespace {

bool g_HaveDataFileName = false;
std::string g_DataFileName;
bool g_HaveGameDirectory = false;
std::string g_GameDirectory;
bool g_HaveModulePath = false;
std::string g_ModulePath;
std::string g_ProjectName;
std::string g_SavePrePend;
bool g_SavePrePendGiven = false;  // set by a game switch, not made from the project name

}  // namespace

const char* Runner_GetDataFileName() { return g_HaveDataFileName ? g_DataFileName.c_str() : nullptr; }

void Runner_SetDataFileName(const char* name) {
    g_HaveDataFileName = name != nullptr;
    g_DataFileName = name ? name : "";
    g_HaveGameDirectory = false;
}

const char* GetModulePath() {
    if (!g_HaveModulePath) {
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        // readlink writes no terminating zero, so the length comes from its return value; a
        // failure leaves the path empty.
        g_ModulePath.assign(path, n > 0 ? static_cast<size_t>(n) : 0);
        g_HaveModulePath = true;
    }
    return g_ModulePath.c_str();
}

const char* GetGameDirectory() {
    if (!g_HaveGameDirectory) {
        const std::string source = g_HaveDataFileName && !g_DataFileName.empty() ? g_DataFileName : GetModulePath();
        // A backslash counts as the separator only when the name has no '/': "/games/a/data.bin"
        // gives "/games/a/".
        size_t cut = source.rfind('/');
        if (cut == std::string::npos) cut = source.rfind('\\');
        g_GameDirectory = cut == std::string::npos ? std::string("/") : source.substr(0, cut) + "/";
        g_HaveGameDirectory = true;
    }
    return g_GameDirectory.c_str();
}

void Runner_SetProjectName(const char* name) {
    g_ProjectName = name ? name : "";
    if (!g_SavePrePendGiven) g_SavePrePend.clear();
}

const char* Runner_GetProjectName() { return g_ProjectName.c_str(); }

std::string SanitiseSaveFolderName(const char* name) {
    std::string s = name ? name : "";
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' || s[i] == '\\') s[i] = '_';
        // Both dots of a pair are replaced, so "a..b" becomes "a__b", while the single dot in
        // "v1.2" stays.
        if (s[i] == '.' && i + 1 < s.size() && s[i + 1] == '.') s[i] = s[i + 1] = '_';
    }
    // A lone "." would make the save folder the data folder itself.
    if (s == ".") s = "_";
    return s;
}

const char* GetSavePrePend() {
    if (!g_SavePrePend.empty() || g_ProjectName.empty()) return g_SavePrePend.c_str();
    std::string folder;
    const char* xdg = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    if (xdg && xdg[0] == '/') {
        folder = xdg;
    } else if (home && home[0] == '/') {
        folder = std::string(home) + "/.local/share";
    } else {
        // Nothing is cached here, so a later call reads the environment again.
        return g_SavePrePend.c_str();
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    g_SavePrePend = folder + "/" + SanitiseSaveFolderName(g_ProjectName.c_str()) + "/";
    g_pDebugConsole->Output("SavePrePend = %s\n", g_SavePrePend.c_str());
    return g_SavePrePend.c_str();
}

void Runner_SetSavePrePend(const char* prefix) {
    g_SavePrePend = prefix ? prefix : "";
    g_SavePrePendGiven = !g_SavePrePend.empty();
}
