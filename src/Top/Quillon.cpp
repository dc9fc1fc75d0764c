/*
 * Turns an error text into a report, shows it and records it. Error_Report joins the running
 * event, the code location and the chain of stack frames into one text for Error_Show, which runs
 * the dialog, logs the text, keeps it as the last error and, on a fatal one, ends the game through
 * the hooks. ErrorDialog_Run fills the shared g_dialog record before ShowErrorDialog reads it.
 * Once g_endedOnError is set, later errors are dropped until Error_ClearEndedOnError.
 */
#include "Top/Quillon.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecRun.h"
#include "Platform/MemoryManager.h"
#include "Platform/Window/Window.h"
#include "Files/Base/Console.h"

bool g_ErrorOccurred = false;
RefCountedString* g_pLastError = nullptr;

namespace {

bool g_endedOnError = false;
// Value-initialised, so each hook is null until Error_SetHooks; that is why calls through it are
// tested first.
ErrorHooks g_hooks{};
// The message of the report Error_Report is showing, so that a fatal error is
// noted by its message rather than by the report's first rule.
const char* g_reportMessage = nullptr;

// The error dialog record: the text to show and whether Ignore is offered.
struct {
    std::string text;
    bool allowIgnore = false;
} g_dialog;

constexpr int kReportBufferSize = 32 * 1024;
constexpr int kRuleWidth = 92;
constexpr int kDialogRuleWidth = 43;
constexpr int kTabSpaces = 7;

// Passing null to a %s conversion is undefined, so a missing name prints as nothing.
const char* OrUnknown(const char* name) { return name ? name : ""; }

// Appends text in pieces below the console's per-message limit.
void AppendLong(TErrStreamConsole& console, const char* text) {
    constexpr int kPiece = TErrStreamConsole::kScratchSize / 2;
    size_t length = std::strlen(text);
    // The precision in "%.*s" stops each piece at n bytes, and passing the text as an argument
    // keeps its percent signs from being read as conversions. A text of two and a half pieces
    // takes three calls, an empty one none.
    for (size_t at = 0; at < length; at += kPiece) {
        int n = static_cast<int>(length - at < kPiece ? length - at : kPiece);
        console.Output("%.*s", n, text + at);
    }
}

void OutOfMemoryBox(const char* text, const char* caption) {
    if (!Error_IsSilent()) Window_MessageBox(text, caption, true);
}

}  // namespace

void Error_InstallOutOfMemoryBox() { Memory_SetMessageBox(OutOfMemoryBox); }

// ------------------------------------------------------------------ state

bool Error_EndedOnError() { return g_endedOnError; }
// The noted fatal text goes with the flag, so the next game does not inherit it.
void Error_ClearEndedOnError() {
    g_endedOnError = false;
    Error_ForgetFatalText();
}
// Replaces the whole set: a member left null in the new one turns that hook off.
void Error_SetHooks(const ErrorHooks& hooks) { g_hooks = hooks; }

// ----------------------------------------------------------------- report

void Error_Report(const char* text, bool fatal) {
    if (text == nullptr) text = "";
    const char* prefix = fatal ? "FATAL " : "";

    // The chain gets a console of its own because it is gathered first but placed last in the
    // report.
    TErrStreamConsole chain;
    chain.Output("%s\n", std::string(kRuleWidth, '-').c_str());
    for (StackTraceFrame* frame = StackTraceFrame::head; frame; frame = frame->previous) {
        const char* name = frame->functionName ? frame->functionName : "";
        // A negative line means none is known, so only the name is printed.
        if (frame->line < 0) {
            chain.Output("called from - %s\n", name);
        } else {
            chain.Output("called from - %s (line %d)\n", name, frame->line);
        }
    }

    // snprintf bounds the message: a text of any length is cut to the buffer.
    const ErrorEventContext& event = Error_GetEventContext();
    // Inside byte code the running code's name may carry the action number.
    const VMErrorLocation where = VM_GetErrorLocation();
    const int action = where.actionNumber >= 0 ? where.actionNumber : Error_ActionNumber();
    // snprintf writes at most 32767 characters plus the terminator here, and the rest of the
    // string stays zero; it is therefore read through c_str(), not by its size.
    std::string message(kReportBufferSize, '\0');
    // Shader compilation is tested before the event type, and its text says FATAL whatever the
    // fatal argument is.
    if (event.compilingShader) {
        std::snprintf(message.data(), message.size(),
                      "FATAL ERROR in %s Shader compilation\n\nShaderName: %s\n\n\n%s\n",
                      event.fragmentShader ? "Fragment" : "Vertex", OrUnknown(event.shaderName), text);
    } else if (event.type == EVENT_TIMELINE_MOMENT) {
        std::snprintf(message.data(), message.size(),
                      "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, action,
                      event.subtype, OrUnknown(event.name), text);
    } else {
        // The placeholder stays in place when no eventName callback is set.
        char eventName[512] = "<Unknown Event>";
        if (event.eventName) event.eventName(event.type, event.subtype, eventName, sizeof eventName);
        // Outside any event there is no object: the name of what is missing.
        const char* object = event.name != nullptr && event.name[0] != 0 ? event.name : "<undefined>";
        std::snprintf(message.data(), message.size(), "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s",
                      prefix, action, eventName, object, text);
    }

    TErrStreamConsole report;
    std::string hashes(kRuleWidth, '#');
    report.Output("%s\n", hashes.c_str());
    AppendLong(report, message.c_str());
    report.Output("\n");
    if (where.running && where.hasLine) {
        report.Output(" at %s (line %d) - %s\n", where.name, where.line, where.sourceLine);
    } else if (where.running) {
        report.Output("at %s\n", where.name);
    }
    report.Output("%s\n", hashes.c_str());
    // The chain grows with the call depth, so it is also added in pieces.
    AppendLong(report, chain.Text());

    if (g_endedOnError) return;
    // Set only around Error_Show, which then notes the bare message of a fatal error; a direct
    // call to Error_Show finds null here and notes its own text.
    g_reportMessage = text;
    Error_Show(report.Text(), fatal);
    g_reportMessage = nullptr;
}

void Error_Show(const char* text, bool fatal) {
    if (g_endedOnError) return;
    if (text == nullptr) text = "";
    // Done before the dialog, so that Ignore is not offered when every error counts as fatal.
    if (Error_AllErrorsFatal()) fatal = true;
    if (!Error_IsSilent()) {
        if (g_hooks.prepareWindowForDialog) g_hooks.prepareWindowForDialog();
        // Silence is asked for again because the hook has run since the first test.
        if (!Error_IsSilent() && Error_DialogsEnabled()) {
            // Only an answer of 1 makes the error fatal; 0 (Ignore) and -1 (no dialog shown) both
            // let the game go on.
            bool abort = ErrorDialog_Run(text, !fatal);
            if (!fatal && abort) fatal = true;
        }
    }
    // Comes after the dialog, so keys and buttons from before or during it do not carry over into
    // the game.
    if (g_hooks.clearInput) g_hooks.clearInput();

    RefCountedString* last = new RefCountedString(text);
    // g_pLastError owns one reference; without this release each new error would leak the string
    // before it.
    RefCountedString::Release(g_pLastError);
    g_pLastError = last;

    if (!g_ZZErrorMuted) g_pOutputConsole->Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;

    if (fatal) {
        // Set before the hook runs, so an error raised while the game is ending returns at the top
        // instead of coming back here.
        g_endedOnError = true;
        Error_NoteFatalText(g_reportMessage != nullptr ? g_reportMessage : text);
        if (g_hooks.endGameAfterError) g_hooks.endGameAfterError();
    }
}

// ----------------------------------------------------------------- dialog

char* ErrorDialog_BuildText(const char* text) {
    std::string out = "\r\n";
    out.append(kDialogRuleWidth, '_');
    out += "\r\n";
    for (const char* p = text ? text : ""; *p; ++p) {
        char c = *p;
        if (c == '\r' || c == '\n') {
            // A pair of different line-end characters is one line end.
            char next = p[1];
            // Only two different characters pair up: "\r\n" is one line end and "\n\n" is two,
            // while "\n\r\n" is a pair plus a single, so two. At the last character p[1] is the
            // terminator and matches neither.
            if ((next == '\r' || next == '\n') && next != c) ++p;
            out += "\r\n";
        } else if (c == '\t') {
            out.append(kTabSpaces, ' ');
        } else {
            out += c;
        }
    }
    // The extra byte holds the terminator that the memcpy below brings along.
    char* block = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(out.size()) + 1));
    std::memcpy(block, out.c_str(), out.size() + 1);
    return block;
}

bool ErrorDialog_Run(const char* text, bool allowIgnore) {
    if (g_hooks.prepareWindowForDialog) g_hooks.prepareWindowForDialog();
    char* shown = ErrorDialog_BuildText(text);
    // The record keeps its own copy, so the block can be freed before the dialog opens.
    g_dialog.text = shown;
    g_dialog.allowIgnore = allowIgnore;
    MEM_FREE(shown);
    if (g_hooks.debuggerConnected && g_hooks.debuggerConnected()) {
        if (g_hooks.debuggerHoldOnError) g_hooks.debuggerHoldOnError(g_dialog.text.c_str());
        // With a debugger attached no dialog opens, and false means "not aborted": an error that
        // was not fatal stays so.
        return false;
    }
    return ShowErrorDialog() == 1;
}

int ShowErrorDialog() {
    // Lets the window settle out of full screen before the modal dialog.
    for (int i = 0; i < 2; ++i) {
        // Two rounds of 100 ms put about 200 ms before the dialog, with messages pumped after each
        // wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (g_hooks.pumpMessages) g_hooks.pumpMessages();
    }
    return Window_ShowErrorDialog(g_dialog.text.c_str(), g_dialog.allowIgnore);
}

void ErrorDialog_Init() {}
