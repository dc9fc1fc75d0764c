// The error entries every module may call, kept below the modules that call
// them: the fatal run-time error entry ZZError, the report sink it and the
// other modules report through, and the settings and event context that
// event dispatch and the options hand to the error report.
//
// The full report (dialog, output console, error_last) lives with start-up,
// which installs it as the sink; until then the default sink prints the text
// on stderr and, for a fatal report, exits with code 1.
//
// Thread: main thread only; all state here is plain globals.
#pragma once

#include <cstdint>

// ----------------------------------------------------------------- the sink
// Receives every report: text (any length) and whether it ends the game.
using ErrorReportFn = void (*)(const char* text, bool fatal);
// Null restores the default sink.
void Error_SetReportSink(ErrorReportFn sink);
// Hands text to the sink as a fatal report. The default sink does not return.
void Error_ReportFatal(const char* text);
// Hands text to the sink as a report the game goes on after.
void Error_ReportNonFatal(const char* text);

// -------------------------------------------- the loaders' fatal report
// A loading or binding error that ends the load: chunk loaders at every
// level report it, then fail. The formatted text (cut to 4095 bytes) goes to
// the load report that start-up installs (the asset loader's: the debug
// console, and a message box or standard error); until one is installed it
// goes to the report sink as a non-fatal report, so the loader's own failure
// return decides what follows.
void Runner_ReportFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
using LoadReportFn = void (*)(const char* text);
// Null restores the default (the report sink).
void Error_SetLoadReport(LoadReportFn report);

// ------------------------------------------------------------------ ZZError
// Printf-style fatal run-time error. While errors are muted it only sets
// g_ExecutionError and returns. Otherwise the text (cut to 1023 bytes) is
// reported as fatal through the sink; then, when a game to return to is
// pending, the game end is requested and ZZError returns (the caller goes on
// with its documented default); otherwise the process exits with code 1.
void ZZError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The process's last word after a fatal error: the first line of the first
// fatal error's message, printed on standard error (which -headless leaves
// open) by the exits a fatal error causes. Noting keeps only the first
// message until it is forgotten (a game switch starts afresh).
void Error_NoteFatalText(const char* text);
void Error_ForgetFatalText();
// "FATAL ERROR: <that line>" on standard error when one was noted, then the
// process exits with code 1.
[[noreturn]] void Error_ExitOnFatal();

// Set by the debugger's watch evaluation.
extern bool g_ZZErrorMuted;
// Set by ZZError while muted; cleared at the start of each code execution.
extern bool g_ExecutionError;

// Non-null while a game to return to is pending (a game switch started with
// -exit): ZZError then calls it to request the end of the game and returns.
using ZZGameEndFn = void (*)();
void ZZError_SetReturnGame(ZZGameEndFn gameEnd);

// Replaces what ZZError does with the formatted text (tests). Null restores
// the engine's path above.
using ZZErrorReportFn = void (*)(const char* text);
void ZZError_SetReportHandler(ZZErrorReportFn fn);

// -------------------------------------- settings the error report reads
// -headless: no dialog or message box (silent); pair it with Console_SetQuiet.
void Error_SetSilent(bool silent);
bool Error_IsSilent();
// The dialog switch: dialogs are shown only while on (default on; -noerrors
// clears it).
void Error_SetDialogsEnabled(bool enabled);
bool Error_DialogsEnabled();
// Game option: every reported error is fatal (default off).
void Error_SetAllErrorsFatal(bool allFatal);
bool Error_AllErrorsFatal();

// ---- event context (set by event dispatch before it runs an event's code)
// type: the event type (100000 for a timeline moment, -1 outside any event);
// subtype: the event subtype (the moment's step for a timeline); name: the
// object's or the timeline's name, which must outlive the event. Setting it
// ends a shader compilation's context.
void Error_SetEventContext(int32_t type, int32_t subtype, const char* name);
// The shader being compiled: its name and whether it is the fragment shader.
// A name starts the compilation's context (the report is then titled by the
// shader), null ends it. Outside it, type -1 is an error raised outside any
// event, and its report is titled as any other event's.
void Error_SetShaderContext(const char* shaderName, bool fragment);
// Writes the description of an event ("Create Event", " Step Event0", ...)
// into out (size bytes). Installed by event dispatch; only called for a report.
using ErrorEventNameFn = void (*)(int32_t type, int32_t subtype, char* out, int size);
void Error_SetEventNameFunction(ErrorEventNameFn fn);

// The index of the action being run within the event. Compiled code has one
// action per event, so it stays 0 unless something that runs actions one by
// one sets it.
void Error_SetActionIndex(int32_t index);
// The action number, counted from 1: the index + 1. The report names it and
// event_action reads it.
int32_t Error_ActionNumber();

// What the setters above last stored, for the report (type 0, subtype 0,
// action 0 and null names at first).
struct ErrorEventContext {
    int32_t type = 0;
    int32_t subtype = 0;
    const char* name = nullptr;
    const char* shaderName = nullptr;
    bool fragmentShader = false;
    bool compilingShader = false;  // between a shader context's start and its end
    ErrorEventNameFn eventName = nullptr;
    int32_t actionIndex = 0;
};
const ErrorEventContext& Error_GetEventContext();
