#include "Files/Code/VM_Exec.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool g_ZZErrorMuted = false;
bool g_ExecutionError = false;

namespace {

void DefaultReport(const char* text) {
    std::fprintf(stderr, "FATAL %s\n", text);
    std::fflush(stderr);
    std::exit(1);
}

ZZErrorReportFn g_reportHandler = DefaultReport;
const char* g_currentFunctionName = "";

}  // namespace

void ZZError_SetReportHandler(ZZErrorReportFn fn) { g_reportHandler = fn ? fn : DefaultReport; }

void ZZError(const char* format, ...) {
    if (g_ZZErrorMuted) {
        g_ExecutionError = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_reportHandler(text);
}

const char* ZZCurrentFunctionName() { return g_currentFunctionName; }
void ZZSetCurrentFunctionName(const char* name) { g_currentFunctionName = name ? name : ""; }
