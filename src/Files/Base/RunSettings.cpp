/*
 * Keeps the run's shared records and flags as plain globals, and forwards service calls to
 * function pointers that do nothing until a setter fills them. It also splits argument text:
 * SplitCommandLine feeds each position ScanCommandLineToken returns into the next call until no
 * token starts. Nothing here locks.
 */
#include "Files/Base/RunSettings.h"

#include "Files/Base/GraphicsOptions.h"

CommandLineOptions g_CommandLineOptions;
GraphicsOptions g_GraphicsOptions;

namespace {

bool g_LaunchedFromPlayer = false;
bool g_RestartRequested = false;
void (*g_InstallPhysicsAssertHandler)() = nullptr;
void (*g_PumpMessages)() = nullptr;
void (*g_PostQuit)() = nullptr;

// Zero is left out because it ends the text; bytes above 127, as in UTF-8, stay part of a token.
bool IsTokenSeparator(unsigned char c) { return c >= 1 && c <= 32; }

}  // namespace

bool Runner_LaunchedFromPlayer() { return g_LaunchedFromPlayer; }
void Runner_SetLaunchedFromPlayer(bool launched) { g_LaunchedFromPlayer = launched; }
bool Runner_RestartRequested() { return g_RestartRequested; }
void Runner_SetRestartRequested(bool requested) { g_RestartRequested = requested; }

int ScanCommandLineToken(int pos, const char* text, std::string* out, bool* found) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    out->clear();
    while (s[pos] != 0 && IsTokenSeparator(s[pos])) ++pos;
    *found = s[pos] != 0;
    bool quoted = false;
    // A quote may open or close mid-token, so a"b c"d gives ab cd; an unclosed one runs to the end
    // of the text.
    while (s[pos] != 0 && (quoted || !IsTokenSeparator(s[pos]))) {
        if (s[pos] == '"') {
            quoted = !quoted;
        } else {
            out->push_back(static_cast<char>(s[pos]));
        }
        ++pos;
    }
    return pos;
}

std::vector<std::string> SplitCommandLine(const char* text) {
    std::vector<std::string> result;
    if (!text) return result;
    int pos = 0;
    for (;;) {
        std::string token;
        bool found = false;
        pos = ScanCommandLineToken(pos, text, &token, &found);
        // Tests found, not an empty token, because a bare "" is a valid empty argument.
        if (!found) break;
        result.push_back(std::move(token));
    }
    return result;
}

void Runner_InstallPhysicsAssertHandler() {
    if (g_InstallPhysicsAssertHandler) g_InstallPhysicsAssertHandler();
}
void Runner_SetPhysicsAssertHandlerInstaller(void (*install)()) { g_InstallPhysicsAssertHandler = install; }

void ProcessMessages() {
    if (g_PumpMessages) g_PumpMessages();
}
void PostQuit() {
    if (g_PostQuit) g_PostQuit();
}
void Runner_SetMessagePump(void (*pump)()) { g_PumpMessages = pump; }
void Runner_SetQuitPoster(void (*postQuit)()) { g_PostQuit = postQuit; }
