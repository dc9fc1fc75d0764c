// The operating-system back ends of the platform-service built-ins: opening a
// URL, the OS version, the user's language and region, the screen's DPI, the
// network state, the back-buffer size, the device kind and the service
// user's name, over the System layer (Platform/System). Texts are UTF-8.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------- URLs

// Every backslash becomes a slash, then every run of slashes shrinks to one
// except the two right after a colon (a run of three there becomes two).
std::string OpenURL_Clean(const char* url);

enum class OpenURLResult { kLaunched, kRefused, kNotStarted };
// The check and the start without the report (action_webpage reports its own
// text): the cleaned URL opens when it is http, https or mailto, or a file:
// URL of an existing file in the game folder or the save area (whose path,
// the text after "file:" with its leading slashes cut to one, opens as
// "file://" + path). The opener gets it as one argument, never through a
// shell.
OpenURLResult OpenURL_Launch(const char* url);
// url_open: 0 when launched; otherwise a line naming the failing step on the
// debug console, "Could not launch openUrl" as a non-fatal error, and 1.
int32_t OpenURL(const char* url);

// ---------------------------------------------------------------- the system

// Windows 6.1, as the OS type the game sees stays Windows: 393217.
int32_t Platform_GetOSVersion();
// The code of the locale's language from the language table ("nb" and "nn"
// are "no"); "--" for a language not there, C and POSIX included.
std::string Platform_GetLanguage();
// The locale's territory ("DK" of "da_DK.UTF-8"); "" when it names none.
std::string Platform_GetRegion();
int32_t Platform_GetDpiX();
int32_t Platform_GetDpiY();
bool Platform_IsNetworkConnected();
// 640 x 480 until the device sets its back buffer's size.
int32_t Platform_GetBackBufferWidth();
int32_t Platform_GetBackBufferHeight();
void Platform_SetBackBufferSize(int32_t width, int32_t height);
// -1: no mobile device kind.
int32_t Platform_GetDevice();
// "player".
const char* Platform_GetUserName();
// os_get_info: the index of a new ds_map describing each graphics adapter i
// (from 0): "video_adapter_<i>_name" (the renderer), "_device_name" (the
// display), "_driver_version_high" and "_driver_version_low" (x * 65536 + y
// and z * 65536 of the last "x.y.z" in the driver's version text) and
// "_device_identifier" (the first 16 bytes of SHA-1 of vendor + renderer as
// a GUID in braces).
int32_t Platform_GetOSInfo();
// Whether the game window has the keyboard focus.
bool Platform_WindowHasFocus();
// Per frame, from the asynchronous pass: reaps the openers that ended.
void Platform_AsyncTick();
// Start-up: the back-buffer size returns to 640 x 480.
void Platform_ResetServices();
