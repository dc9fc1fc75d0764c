/*
 * Holds the error settings and event context in plain globals and routes formatted messages to
 * replaceable receivers. ZZError formats a message and gives it to the test handler if one is set,
 * otherwise to the sink as fatal. After the sink returns, it either requests the pending game's
 * end or notes the message and exits the process.
 */
#include "Files/Code/Code_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool g_ZZErrorMuted = false;
bool g_ExecutionError = false;

namespace {

// Loud on purpose: a report made before start-up installs the full report (or
// in a tool that never does) must not pass unseen or end with exit code 0.
void DefaultSink(const char* text, bool fatal) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
    if (fatal) std::exit(1);
}

// Never null, because the setter substitutes DefaultSink; the reporting functions call it
// unchecked.
ErrorReportFn g_sink = DefaultSink;
LoadReportFn g_loadReport = nullptr;

bool g_silent = false;
bool g_dialogsEnabled = true;
bool g_allErrorsFatal = false;
ErrorEventContext g_event;
ZZErrorReportFn g_reportHandler = nullptr;
ZZGameEndFn g_returnGameEnd = nullptr;
// std::string, not a memory-manager block: it is read on the way out.
std::string g_fatalLine;
bool g_fatalNoted = false;

}  // namespace

void Error_SetReportSink(ErrorReportFn sink) { g_sink = sink ? sink : DefaultSink; }
void Error_ReportFatal(const char* text) { g_sink(text, true); }
void Error_ReportNonFatal(const char* text) { g_sink(text, false); }

void Error_SetSilent(bool silent) { g_silent = silent; }
bool Error_IsSilent() { return g_silent; }
void Error_SetDialogsEnabled(bool enabled) { g_dialogsEnabled = enabled; }
bool Error_DialogsEnabled() { return g_dialogsEnabled; }
void Error_SetAllErrorsFatal(bool allFatal) { g_allErrorsFatal = allFatal; }
bool Error_AllErrorsFatal() { return g_allErrorsFatal; }

void Error_SetEventContext(int32_t type, int32_t subtype, const char* name) {
    g_event.type = type;
    g_event.subtype = subtype;
    g_event.name = name;
    g_event.compilingShader = false;
}

void Error_SetShaderContext(const char* shaderName, bool fragment) {
    g_event.shaderName = shaderName;
    g_event.fragmentShader = fragment;
    g_event.compilingShader = shaderName != nullptr;
    // Ending the shader context does not bring the former event type back; it stays -1 until
    // Error_SetEventContext runs.
    if (g_event.compilingShader) g_event.type = -1;
}

void Error_SetEventNameFunction(ErrorEventNameFn fn) { g_event.eventName = fn; }
void Error_SetActionIndex(int32_t index) { g_event.actionIndex = index; }
int32_t Error_ActionNumber() { return g_event.actionIndex + 1; }
const ErrorEventContext& Error_GetEventContext() { return g_event; }

void Error_SetLoadReport(LoadReportFn report) { g_loadReport = report; }

void Runner_ReportFatal(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_loadReport) {
        g_loadReport(text);
    } else {
        g_sink(text, false);
    }
}

void Error_NoteFatalText(const char* text) {
    // Later errors are often consequences of the first, so only that one is kept.
    if (g_fatalNoted) return;
    g_fatalNoted = true;
    const char* t = text != nullptr ? text : "";
    // Copies up to the first line break: "a\nb" is stored as "a", and text without a break is
    // stored whole.
    g_fatalLine.assign(t, std::strcspn(t, "\r\n"));
}

void Error_ForgetFatalText() {
    g_fatalNoted = false;
    g_fatalLine.clear();
}

void Error_ExitOnFatal() {
    if (g_fatalNoted) std::fprintf(stderr, "FATAL ERROR: %s\n", g_fatalLine.c_str());
    std::fflush(stderr);
    std::exit(1);
}

void ZZError_SetReportHandler(ZZErrorReportFn fn) { g_reportHandler = fn; }
void ZZError_SetReturnGame(ZZGameEndFn gameEnd) { g_returnGameEnd = gameEnd; }

void ZZError(const char* format, ...) {
    // Tested before formatting, so a muted error reaches neither handler nor sink and leaves only
    // the flag.
    if (g_ZZErrorMuted) {
        g_ExecutionError = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_reportHandler) {
        // Returns even for a fatal error, so the code that called ZZError continues.
        g_reportHandler(text);
        return;
    }
    Error_ReportFatal(text);
    // Checked after the report, so the message is delivered before the game's end is requested.
    if (g_returnGameEnd) {
        g_returnGameEnd();
        return;
    }
    // The installed report notes the message; a sink that does not, leaves it
    // to this one.
    Error_NoteFatalText(text);
    Error_ExitOnFatal();
}
