/*
 * Answers questions about the host system (locale, display adapters, focus, network) and opens
 * URLs through the system layer. A URL is first cleaned of backslashes and doubled slashes, then
 * judged by its scheme, then launched; OpenURL wraps that path with console and error reporting.
 * Several answers are fixed constants that do not depend on the machine. The back buffer size is
 * the one piece of state that changes here, kept by a setter and put back by the reset.
 */
#include "Files/Function/Platform_Services.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "Files/Base/Console.h"
#include "Files/Base/Digest.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/System.h"
#include "Platform/Window/Window.h"

namespace {

int32_t g_BackBufferWidth = 640, g_BackBufferHeight = 480;

// Windows primary language identifiers' codes, searched in order (the first
// match answers); the identifiers themselves have no meaning here.
const char* const kLanguages[] = {
    "af",  "sq", "gsw", "am",  "ar", "hy",  "as", "az",  "ba",  "eu",  "be",  "bn", "br",  "bg",  "ku",
    "chr", "ca", "zh",  "co",  "hr", "cs",  "da", "prs", "dv",  "nl",  "en",  "et", "fo",  "fil", "fi",
    "fr",  "fy", "gl",  "ka",  "de", "el",  "kl", "gu",  "ha",  "haw", "he",  "hi", "hu",  "is",  "ig",
    "id",  "iu", "ga",  "xh",  "zu", "it",  "ja", "kn",  "kk",  "kh",  "qut", "rw", "kok", "ko",  "ky",
    "lo",  "lv", "lt",  "dsb", "lb", "mk",  "ms", "ml",  "mt",  "mi",  "arn", "mr", "moh", "mn",  "ne",
    "no",  "oc", "or",  "ps",  "pl", "pt",  "ff", "pa",  "quz", "ro",  "rm",  "ru", "sah", "smn", "sa",
    "nso", "tn", "si",  "sk",  "sl", "es",  "sw", "sv",  "syr", "tg",  "tzm", "ta", "tt",  "te",  "th",
    "bo",  "ti", "tr",  "tk",  "uk", "hsb", "ur", "ug",  "uz",  "ca",  "vi",  "cy", "wo",  "ii",  "yo",
};
// A missing comma would silently join two neighbouring codes into one string; the count turns that
// into a build error.
static_assert(sizeof kLanguages / sizeof kLanguages[0] == 120);

// Backslashes need no test here, because OpenURL_Clean has already turned them into '/'.
bool IsSlash(char c) { return c == '/'; }

// The scheme before the first ':' in lower case, "" when the text has none
// or it holds anything but letters, digits, '+', '-' and '.'.
std::string Scheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.';
        if (!ok) return "";
        // Lowering by ASCII arithmetic keeps the result independent of the C locale, so "HTTPS"
        // compares equal to "https".
        scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return scheme;
}

// A file the game may show: an existing regular file in the game folder or
// the save area.
bool OwnFile(const std::string& path) {
    std::string canonical;
    struct stat st {};
    // The file test and the folder tests both work on the canonical path, so they judge the same
    // file. Directories and devices fail S_ISREG.
    if (!LoadSave_CanonicalPath(path.c_str(), &canonical) || stat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const char* game = GetGameDirectory();
    const char* save = GetSavePrePend();
    // A folder that is null or empty is skipped; with neither one set, no file passes.
    return (game != nullptr && game[0] != '\0' && LoadSave_PathWithin(canonical.c_str(), game)) ||
           (save != nullptr && save[0] != '\0' && LoadSave_PathWithin(canonical.c_str(), save));
}

// The URL the opener gets, or "" for one that is not opened.
std::string Openable(const std::string& url) {
    const std::string scheme = Scheme(url);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return url;
    if (scheme != "file") return "";
    size_t at = 5;
    while (at + 1 < url.size() && IsSlash(url[at]) && IsSlash(url[at + 1])) ++at;
    const std::string path = url.substr(at);
    if (path.empty() || !IsSlash(path[0]) || !OwnFile(path)) return "";
    return "file://" + path;
}

// The locale name's language part (before '_', '.' or '@') and territory
// part (after '_', before '.' or '@').
std::string LanguagePart(const std::string& locale) { return locale.substr(0, locale.find_first_of("_.@")); }
// "en_US.UTF-8" gives "US". An underscore that comes after '.' or '@' belongs to a later part and
// gives "".
std::string TerritoryPart(const std::string& locale) {
    const size_t underscore = locale.find('_');
    const size_t end = locale.find_first_of(".@");
    if (underscore == std::string::npos || (end != std::string::npos && end < underscore)) return "";
    return locale.substr(underscore + 1, end == std::string::npos ? std::string::npos : end - underscore - 1);
}

// x * 65536 + y and z * 65536 of the last "x.y.z" in text; zeros when there
// is none.
void DriverVersion(const std::string& text, double* high, double* low) {
    *high = *low = 0;
    // Static, so the pattern is compiled once. For "4.6.0 Driver 535.129.3" the last triple wins:
    // high is 535 * 65536 + 129 = 35061889 and low is 3 * 65536 = 196608.
    static const std::regex kTriple(R"((\d+)\.(\d+)\.(\d+))");
    std::smatch last;
    // The match holds iterators into text, which stays alive until the function returns.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kTriple); it != std::sregex_iterator(); ++it)
        last = *it;
    if (last.empty()) return;
    // Each part kept to 16 bits, as the driver version's words hold them.
    const auto part = [&](int n) {
        // Larger parts are cut, not clamped: 70000 becomes 4464.
        return static_cast<uint32_t>(std::strtoul(last[n].str().c_str(), nullptr, 10)) & 0xFFFFu;
    };
    *high = static_cast<double>(static_cast<int32_t>(part(1) << 16 | part(2)));
    *low = static_cast<double>(part(3) << 16);
}

// The first 16 bytes of SHA-1(text) read as a GUID laid out in memory.
std::string GuidOf(const std::string& text) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, text.data(), text.size());
    uint8_t d[20] = {};
    // Takes each hash word from its high byte down. If the digest fails, the bytes stay zero and
    // so does the GUID.
    if (SHA1Result(&c))
        for (int i = 0; i < 20; ++i) d[i] = static_cast<uint8_t>(c.Intermediate_Hash[i / 4] >> (24 - 8 * (i % 4)));
    // The first three fields are read low byte first: bytes 11 22 33 44 print as 44332211. The
    // cast on d[3] keeps the shift by 24 out of the sign bit of an int.
    const uint32_t data1 = d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24;
    const unsigned data2 = d[4] | d[5] << 8, data3 = d[6] | d[7] << 8;
    // The text takes 38 characters and a terminator.
    char out[40];
    std::snprintf(out, sizeof out, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3, d[8],
                  d[9], d[10], d[11], d[12], d[13], d[14], d[15]);
    return out;
}

}  // namespace

std::string OpenURL_Clean(const char* url) {
    std::string s = url != nullptr ? url : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A slash that follows a slash goes, unless that pair stands right
        // after a colon.
        if (IsSlash(s[i]) && !out.empty() && IsSlash(out.back())) {
            const size_t before = out.size() - 1;
            // The test for 0 comes first so that a leading "//" does not index before the string.
            if (before == 0 || out[before - 1] != ':') continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

OpenURLResult OpenURL_Launch(const char* url) {
    // The string that was checked is the very string launched, so cleaning must come before the
    // check.
    const std::string target = Openable(OpenURL_Clean(url));
    if (target.empty()) return OpenURLResult::kRefused;
    return System_OpenURL(target.c_str()) ? OpenURLResult::kLaunched : OpenURLResult::kNotStarted;
}

int32_t OpenURL(const char* url) {
    switch (OpenURL_Launch(url)) {
        case OpenURLResult::kLaunched:
            return 0;
        case OpenURLResult::kRefused:
            g_pDebugConsole->Output("OpenURL: only http, https and mailto URLs and the game's own files open.\n");
            break;
        case OpenURLResult::kNotStarted:
            g_pDebugConsole->Output("OpenURL: ShellExecute failed.\n");
            break;
    }
    Error_ReportNonFatal("Could not launch openUrl");
    return 1;
}

int32_t Platform_GetOSVersion() { return 6 * 65536 + 1; }

std::string Platform_GetLanguage() {
    const std::string language = LanguagePart(System_GetLocaleName());
    // Both written forms of Norwegian fold into "no", the only one of the three codes in the
    // table.
    if (language == "nb" || language == "nn") return "no";
    for (const char* code : kLanguages)
        if (language == code) return code;
    return "--";
}

std::string Platform_GetRegion() { return TerritoryPart(System_GetLocaleName()); }

int32_t Platform_GetDpiX() { return 96; }
int32_t Platform_GetDpiY() { return 96; }
bool Platform_IsNetworkConnected() { return System_IsNetworkConnected(); }

int32_t Platform_GetBackBufferWidth() { return g_BackBufferWidth; }
int32_t Platform_GetBackBufferHeight() { return g_BackBufferHeight; }
void Platform_SetBackBufferSize(int32_t width, int32_t height) {
    g_BackBufferWidth = width;
    g_BackBufferHeight = height;
}

int32_t Platform_GetDevice() { return -1; }
const char* Platform_GetUserName() { return "player"; }

int32_t Platform_GetOSInfo() {
    const int32_t index = DsMap_CreateFromEntries(0);
    CDS_Map* map = DsMap_Get(index);
    GraphicsAdapter adapters[16];
    // The limit must match the array size. Without a map the count is 0, so the loop never touches
    // the null pointer.
    const int32_t count = map != nullptr ? Graphics_EnumerateAdapters(adapters, 16) : 0;
    for (int32_t i = 0; i < count; ++i) {
        GraphicsAdapterIdentifier id;
        // A skipped adapter leaves a gap in the key numbers, since keys use the adapter's own
        // index.
        if (!Graphics_GetAdapterIdentifier(i, &id)) continue;
        double high = 0, low = 0;
        DriverVersion(id.version, &high, &low);
        const std::string key = "video_adapter_" + std::to_string(i) + "_";
        map->AddEntry((key + "name").c_str(), 0, id.renderer.c_str());
        map->AddEntry((key + "device_name").c_str(), 0, id.displayName.c_str());
        map->AddEntry((key + "driver_version_high").c_str(), high, nullptr);
        map->AddEntry((key + "driver_version_low").c_str(), low, nullptr);
        // Built from vendor and renderer only, so a driver update keeps the identifier and two
        // identical cards share one.
        map->AddEntry((key + "device_identifier").c_str(), 0, GuidOf(id.vendor + id.renderer).c_str());
    }
    return index;
}

bool Platform_WindowHasFocus() { return Window_HasKeyboardFocus(GR_WindowState().window); }

void Platform_AsyncTick() { System_ReapChildren(); }

// Must agree with the initial values of the two size variables.
void Platform_ResetServices() { Platform_SetBackBufferSize(640, 480); }
