// The second half of the platform-service family, the built-ins that do real
// work here: pause and focus, locale and network state, the release-mode
// switch, display DPI and the GUI layer's size, per-device mouse positions
// and their GUI mapping, the application surface switches, base64 and the
// MD5 and SHA-1 digests of texts and files, and the game switch.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Digest.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Interaction_Direct.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Function/Zuzu_Functions_Internal.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// "No offset given" of display_set_gui_maximise.
constexpr float kNoOffset = 2147483648.0f;

bool g_pausePending = false;
bool g_paused = false;

using zuzu::Float;
using zuzu::Int;
using zuzu::SetReal;
using zuzu::SetText;
using zuzu::Text;

// ---- digests

std::string HexOf(const uint8_t* bytes, size_t count) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

std::string Md5Hex(const void* bytes, size_t count) {
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, bytes, count);
    uint8_t digest[16];
    MD5Final(digest, &c);
    return HexOf(digest, sizeof digest);
}

std::string Sha1Hex(const void* bytes, size_t count) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, bytes, count);
    if (!SHA1Result(&c)) return "";
    std::string out;
    char word[9];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(c.Intermediate_Hash[i]));
        out += word;
    }
    return out;
}

// The text as UTF-16LE without terminator. Characters above U+FFFF become
// surrogate pairs; a byte that starts no well-formed sequence stands for
// itself (as U+FFFD would lose which byte it was, the Latin-1 reading).
std::string Utf16Le(const char* text) {
    std::string out;
    const auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        const uint8_t lead = *p;
        const int extra = lead >= 0xC0 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF8 ? 3 : 0;
        bool whole = lead < 0x80 || extra > 0;
        for (int i = 1; whole && i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80) whole = false;
        if (!whole) {
            put(lead);
            ++p;
            continue;
        }
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) c = c << 6 | (p[i] & 0x3F);
        p += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 | (c >> 10));
            put(0xDC00 | (c & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// The bytes of a file named by a script: the save area's copy when there is
// one, else the game folder's. False when it is in neither or cannot be read.
bool FileBytes(const char* name, std::vector<uint8_t>* out) {
    int32_t length = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(name)) {
        bytes = LoadSave_ReadSaveFile(name, &length);
    } else if (LoadSave_BundleFileExists(name)) {
        bytes = LoadSave_ReadBundleFile(name, &length);
    }
    if (bytes == nullptr) return false;
    out->assign(bytes, bytes + length);
    MEM_FREE(bytes);
    return true;
}

// ---- the GUI mapping

// The device's raw position in GUI units along one axis: floor(raw * scale
// - edge * scale) in 32-bit floats, where scale is the GUI size over the
// client size inside the letterbox when a GUI size is set, else the back
// buffer over the client. A divisor of 0 or less (a client twice the
// letterbox edge wide, or none, a minimised window) uses scale 1.
double ToGui(int32_t raw, int32_t edge, int32_t guiSize, int32_t client, int32_t back) {
    float scale = 1.0f;
    if (guiSize >= 0) {
        const int32_t divisor = client - 2 * edge;
        if (divisor > 0) scale = static_cast<float>(guiSize) / static_cast<float>(divisor);
    } else if (client > 0) {
        scale = static_cast<float>(back) / static_cast<float>(client);
    }
    const float x = static_cast<float>(raw) * scale - static_cast<float>(edge) * scale;
    return std::floor(x);
}

}  // namespace

namespace zuzu {

void PauseTick() {
    if (g_pausePending) {
        g_pDebugConsole->Output("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pausePending = false;
    } else if (g_paused) {
        g_pDebugConsole->Output("Pause event has been unregistered\n");
        g_paused = false;
    }
}

void ResetSystemState() { g_pausePending = g_paused = false; }

}  // namespace zuzu

void Platform_SignalPauseEvent() { g_pausePending = true; }
bool Zuzu_IsPaused() { return g_paused; }

// ---------------------------------------------------------------- pause, focus, locale

ZUZU_BUILTIN(F_OsIsPaused) { SetReal(result, g_paused ? 1 : 0); }
ZUZU_BUILTIN(F_WindowHasFocus) { SetReal(result, Platform_WindowHasFocus() ? 1 : 0); }
ZUZU_BUILTIN(F_CodeIsCompiled) { SetReal(result, 1); }
ZUZU_BUILTIN(F_OsGetLanguage) { SetText(result, Platform_GetLanguage().c_str()); }
ZUZU_BUILTIN(F_OsGetRegion) { SetText(result, Platform_GetRegion().c_str()); }
ZUZU_BUILTIN(F_OsIsNetworkConnected) { SetReal(result, Platform_IsNetworkConnected() ? 1 : 0); }
// Power saving and orientation locks have no back end here.
ZUZU_BUILTIN(F_OsPowersaveEnable) {
    SetReal(result, 0);
    if (argc == 1 && args[0].Kind() == KIND_REAL) (void)(ZZGetReal(args, 0) > 0.5);
}
ZUZU_BUILTIN(F_OsLockOrientation) {
    SetReal(result, 0);
    (void)Int(argc, args, 0);
}
ZUZU_BUILTIN(F_AnalyticsEvent) { (void)Text(argc, args, 0); }
ZUZU_BUILTIN(F_AnalyticsEventExt) {
    (void)Text(argc, args, 0);
    for (int32_t i = 1; i < argc; i += 2) {
        if (args[i].Kind() != KIND_STRING || i + 1 >= argc || args[i + 1].Kind() != KIND_REAL) {
            Error_ReportNonFatal("malformed analytics parameter must be string, number pair");
            return;
        }
    }
}
ZUZU_BUILTIN(F_QslReleaseMode) {
    if (argc < 1) return;
    // Below 0.5 asks for the checked forms.
    const bool checks = ZZGetReal(args, 0) < 0.5;
    if (zuzu::Hooks().setReleaseMode != nullptr) zuzu::Hooks().setReleaseMode(checks);
}

// ---------------------------------------------------------------- display and GUI

ZUZU_BUILTIN(F_DisplayGetDpiX) { SetReal(result, Platform_GetDpiX()); }
ZUZU_BUILTIN(F_DisplayGetDpiY) { SetReal(result, Platform_GetDpiY()); }
ZUZU_BUILTIN(F_DisplaySetGuiSize) {
    GR_GUI_SetSize(Int(argc, args, 0), Int(argc, args, 1));
    SetReal(result, 0);
}
ZUZU_BUILTIN(F_DisplaySetGuiMaximise) {
    const float xscale = argc > 0 ? Float(argc, args, 0) : 1.0f;
    const float yscale = argc > 1 ? Float(argc, args, 1) : 1.0f;
    const float xoffset = argc > 2 ? Float(argc, args, 2) : kNoOffset;
    const float yoffset = argc > 3 ? Float(argc, args, 3) : kNoOffset;
    GR_GUI_SetMaximise(xscale, yscale, xoffset != kNoOffset, xoffset, yoffset != kNoOffset, yoffset);
}
// A set size of 0 answers 0 ("0 or more"), though the renderer draws as if
// none were set.
ZUZU_BUILTIN(F_DisplayGetGuiWidth) {
    SetReal(result, GR_GUI().width >= 0 ? GR_GUI().width : Platform_GetBackBufferWidth());
}
ZUZU_BUILTIN(F_DisplayGetGuiHeight) {
    SetReal(result, GR_GUI().height >= 0 ? GR_GUI().height : Platform_GetBackBufferHeight());
}

// ---------------------------------------------------------------- device mouse

ZUZU_BUILTIN(F_DeviceMouseRawX) { SetReal(result, IO_GetPointerX(Int(argc, args, 0))); }
ZUZU_BUILTIN(F_DeviceMouseRawY) { SetReal(result, IO_GetPointerY(Int(argc, args, 0))); }
ZUZU_BUILTIN(F_DeviceMouseXToGui) {
    const int32_t device = Int(argc, args, 0);
    if (device < 0 || device > 9) return;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
    SetReal(result, ToGui(IO_GetPointerX(device), x0, GR_GUI().width, GR_WindowState().clientWidth,
                          Platform_GetBackBufferWidth()));
}
ZUZU_BUILTIN(F_DeviceMouseYToGui) {
    const int32_t device = Int(argc, args, 0);
    if (device < 0 || device > 9) return;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
    SetReal(result, ToGui(IO_GetPointerY(device), y0, GR_GUI().height, GR_WindowState().clientHeight,
                          Platform_GetBackBufferHeight()));
}
ZUZU_BUILTIN(F_DeviceMouseCheckButton) { Mouse_CheckButton(result, Int(argc, args, 1), Int(argc, args, 0)); }
ZUZU_BUILTIN(F_DeviceMouseCheckButtonPressed) {
    Mouse_CheckButtonPressed(result, Int(argc, args, 1), Int(argc, args, 0));
}
ZUZU_BUILTIN(F_DeviceMouseCheckButtonReleased) {
    Mouse_CheckButtonReleased(result, Int(argc, args, 1), Int(argc, args, 0));
}
ZUZU_BUILTIN(F_DeviceMouseX) { SetReal(result, GR_Window_MouseRoomX(Int(argc, args, 0))); }
ZUZU_BUILTIN(F_DeviceMouseY) { SetReal(result, GR_Window_MouseRoomY(Int(argc, args, 0))); }

// ---------------------------------------------------------------- application surface

ZUZU_BUILTIN(F_ApplicationGetPosition) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
    result.Free();
    const double edges[4] = {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                             static_cast<double>(y1)};
    for (int32_t i = 3; i >= 0; --i) {
        RValue e;
        e.kind = KIND_REAL;
        e.val = edges[i];
        ZZArraySet(&result, &e, i);
    }
}
ZUZU_BUILTIN(F_ApplicationSurfaceDrawEnable) { GR_AppSurface_SetAutoDraw(ZZGetReal(args, 0) > 0.5); }
ZUZU_BUILTIN(F_ApplicationSurfaceEnable) { GR_AppSurface_Enable(ZZGetReal(args, 0) > 0.5); }
ZUZU_BUILTIN(F_ApplicationSurfaceIsEnabled) { SetReal(result, GR_AppSurface().enabled ? 1 : 0); }

// ---------------------------------------------------------------- base64 and digests

ZUZU_BUILTIN(F_Base64Encode) {
    const char* text = Text(argc, args, 0);
    const size_t count = std::strlen(text);
    std::string out(4 * ((count + 2) / 3) + 1, '\0');
    if (count > 0) Base64_Encode(text, static_cast<int64_t>(count), out.data());
    SetText(result, out.c_str());
}
// Into a zero-filled block, answered as text: it ends at the first zero byte.
ZUZU_BUILTIN(F_Base64Decode) {
    const char* text = Text(argc, args, 0);
    const size_t capacity = std::strlen(text) * 3 / 4 + 4;
    std::vector<uint8_t> block(capacity, 0);
    Base64_Decode(text, static_cast<int64_t>(capacity), block.data(), true);
    SetText(result, reinterpret_cast<const char*>(block.data()));
}
ZUZU_BUILTIN(F_Md5StringUtf8) {
    const char* text = Text(argc, args, 0);
    SetText(result, Md5Hex(text, std::strlen(text)).c_str());
}
ZUZU_BUILTIN(F_Md5StringUnicode) {
    const std::string units = Utf16Le(Text(argc, args, 0));
    SetText(result, Md5Hex(units.data(), units.size()).c_str());
}
ZUZU_BUILTIN(F_Md5File) {
    std::vector<uint8_t> bytes;
    SetText(result, FileBytes(Text(argc, args, 0), &bytes) ? Md5Hex(bytes.data(), bytes.size()).c_str() : "");
}
ZUZU_BUILTIN(F_Sha1StringUtf8) {
    const char* text = Text(argc, args, 0);
    SetText(result, Sha1Hex(text, std::strlen(text)).c_str());
}
ZUZU_BUILTIN(F_Sha1StringUnicode) {
    const std::string units = Utf16Le(Text(argc, args, 0));
    SetText(result, Sha1Hex(units.data(), units.size()).c_str());
}
ZUZU_BUILTIN(F_Sha1File) {
    std::vector<uint8_t> bytes;
    SetText(result, FileBytes(Text(argc, args, 0), &bytes) ? Sha1Hex(bytes.data(), bytes.size()).c_str() : "");
}

// ---------------------------------------------------------------- game switch

ZUZU_BUILTIN(F_PlayerLaunchArgs) {
    const char* text = zuzu::Hooks().launchArguments != nullptr ? zuzu::Hooks().launchArguments() : nullptr;
    SetText(result, text != nullptr ? text : "");
}
ZUZU_BUILTIN(F_PlayerRestarted) {
    const bool first = zuzu::Hooks().firstRun == nullptr || zuzu::Hooks().firstRun();
    SetReal(result, first ? 0 : 1);
}
// The next game is the save area's file of that name, else the game folder's,
// else the save area's name; the save prefix the save area's path of the
// second argument; the exit game the current data file. A name the sandbox
// maps to nothing makes no switch.
ZUZU_BUILTIN(F_PlayerRun) {
    const char* name = Text(argc, args, 0);
    char game[4096] = "";
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_SavePath(game, sizeof game, name);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_BundlePath(game, sizeof game, name);
    } else {
        LoadSave_SavePath(game, sizeof game, name);
    }
    char prefix[4096] = "";
    LoadSave_SavePath(prefix, sizeof prefix, Text(argc, args, 1));
    if (game[0] == '\0') {
        g_pDebugConsole->Output("zzk_player_run: \"%s\" names no file the game may run\n", name);
        return;
    }
    const char* current = Runner_GetDataFileName();
    if (zuzu::Hooks().requestGameSwitch != nullptr)
        zuzu::Hooks().requestGameSwitch(game, prefix, current != nullptr ? current : "");
}
