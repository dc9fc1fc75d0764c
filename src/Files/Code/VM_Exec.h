// Bridge routines of the call bridge that value code needs: the fatal run-time
// error entry and the name of the built-in being run.
//
// Thread: main thread only.
#pragma once

// Printf-style fatal run-time error. While errors are muted it only sets
// g_ExecutionError and returns. Otherwise the text (cut to 1023 bytes) goes to
// the installed report handler; the call returns only when that handler does
// (a game to return to is pending), and the caller then goes on with its
// documented default.
void ZZError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Set by the debugger's watch evaluation.
extern bool g_ZZErrorMuted;
// Set by ZZError while muted; cleared by code execution.
extern bool g_ExecutionError;

// Receives the formatted text of every unmuted ZZError. Null restores the
// default, which prints "FATAL <text>" on standard error and exits with code 1.
using ZZErrorReportFn = void (*)(const char* text);
void ZZError_SetReportHandler(ZZErrorReportFn fn);

// Name of the built-in being called (empty text before the first call). The
// built-in call sets it; messages of the argument getters start with it.
const char* ZZCurrentFunctionName();
void ZZSetCurrentFunctionName(const char* name);
