// What the byte-code interpreter reaches of the modules above it: the
// variables by scope, the built-in variable table, the script table, object
// names and the message box of its stack-overflow report.
#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/Window/Window.h"
#include "Top/Quillon_Installs.h"

namespace {

bool ScriptCode(int32_t index, CCode** code) {
    CScript* script = Script_Get(index);
    if (script == nullptr) return false;
    *code = script->GetCode();
    return true;
}

bool BuiltinGet(int32_t id, int32_t index, RValue* out) {
    if (id < 0 || id >= g_BuiltinVariableCount) return false;
    return g_BuiltinVariables[id].getter(nullptr, index, out);
}

}  // namespace

void Quillon_InstallInterpreter() {
    VMServices s{};
    s.getValue = Variable_GetValue;
    s.setValue = Variable_SetValue;
    s.getGlobal = Variable_GetGlobal;
    s.setGlobal = Variable_SetGlobal;
    s.getScoped = Variable_GetScoped;
    s.setScoped = Variable_SetScoped;
    s.deleteScoped = Variable_DeleteScoped;
    s.getFromTarget = Variable_GetFromTarget;
    s.setOnTarget = Variable_SetOnTarget;
    s.targetObjectName = Variable_TargetObjectName;
    s.isArray = Variable_IsArray;
    s.builtinCount = [] { return g_BuiltinVariableCount; };
    s.builtinGet = BuiltinGet;
    s.scriptCode = ScriptCode;
    s.scriptName = Script_GetName;
    s.objectName = Object_GetName;
    s.messageBox = [](const char* text, const char* caption) { Window_MessageBox(text, caption, false); };
    VM_SetServices(s);
}
