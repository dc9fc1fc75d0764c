/*
 * Byte code is accepted but never executed: VM_Execute returns true at once, and only the first
 * call after a VM_Run_Reset prints a notice naming the code entry.
 */
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Load.h"

namespace {
bool g_toldNoInterpreter = false;
}  // namespace

bool VM_Execute(CCode* code, CInstance*, CInstance*, RValue*, int32_t) {
    if (!g_toldNoInterpreter) {
        g_toldNoInterpreter = true;
        g_pDebugConsole->Output("Byte code is not run in this build: code %d (%s) and any other byte code do nothing\n",
                                code->index, code->name != nullptr ? code->name : "");
    }
    return true;
}

void VM_Run_Reset() { g_toldNoInterpreter = false; }
