// Raises one fatal error the way compiled game code does, for the error
// report tests: inside the step event of obj_test, at line 12.
//   error_helper [-headless] [-output FILE] [-nested]
// On exit it writes the number of dialogs shown to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/VM_Exec.h"
#include "Platform/Window/test/WindowFake.h"
#include "Files/Base/Console.h"
#include "Top/Quillon.h"

namespace {

void StepEventName(int32_t type, int32_t subtype, char* out, int size) {
    if (type == 3) std::snprintf(out, size, " Step Event%d", subtype);
}

void ReportDialogs() { std::fprintf(stderr, "dialogs=%zu\n", WindowFake_Calls().size()); }

void Script() {
    StackTraceFrame frame("qsl_Script_scr_fail");
    frame.line = 3;
    ZZError("Variable %s not set before reading it.", "obj_test.hp");
}

}  // namespace

int main(int argc, char** argv) {
    Error_SetReportSink(Error_Report);  // as start-up installs it
    bool nested = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-headless") == 0) {
            Error_SetSilent(true);
            Console_SetQuiet(true);
        } else if (std::strcmp(argv[i], "-output") == 0 && i + 1 < argc) {
            Console_SetOutputLogFile(argv[++i]);
        } else if (std::strcmp(argv[i], "-nested") == 0) {
            nested = true;
        }
    }
    std::atexit(ReportDialogs);
    Error_SetEventNameFunction(StepEventName);
    Error_SetEventContext(3, 0, "obj_test");
    StackTraceFrame frame("qsl_Object_obj_test_Step_0");
    frame.line = 12;
    if (nested) {
        Script();
    } else {
        ZZError("Variable %s not set before reading it.", "obj_test.hp");
    }
    return 0;  // not reached: ZZError exits with code 1
}
