// quillrun-demo: the data-file program with a small compiled game linked in
// (code only, no asset block). Each code index is one behaviour that a test's
// block wires to an event or a script:
//   0  create: hspeed = 3
//   1  step: prints "x=<x>"; once x has passed 40 calls game_end, found by
//      name at run time
//   2  the script body: prints "script ran" and returns 7
//   3  create: calls the function reference "room_goto_next" by its callable
//      id (a script id runs the script, any other a built-in) and prints
//      "call=<result> id=<id>"; writes 41 to the global g_counter through its
//      slot and prints "global=<read back through the variable module>";
//      reads never_set, a variable no code assigns, and prints
//      "unset=<value> ok=<result>"
//   4  step: adds 1 to g_counter's slot, prints "counter=<n>", and at 43
//      calls game_end through its function reference
//   5  create: prints "fail latch=<ended-on-error>", then a fatal run-time error
//   6  create: prints "back latch=<ended-on-error>", then calls game_end
#include <cstdio>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Base/Console.h"
#include "Top/Quillon.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

ZZLinkReference g_counter{"g_counter", -1}, g_hp{"hp", -1}, g_neverSet{"never_set", -1};
ZZLinkReference* g_variables[] = {&g_counter, &g_hp, &g_neverSet, nullptr};
ZZLinkReference g_shadowed{"room_goto_next", -1}, g_gameEnd{"game_end", -1};
ZZLinkReference* g_functions[] = {&g_shadowed, &g_gameEnd, nullptr};

// What compiled code does with a callable id.
void Call(CInstance* self, CInstance* other, RValue* result, int32_t id) {
    if (id >= CALLABLE_SCRIPT_BASE && id < CALLABLE_SCRIPT_EXECUTE) {
        Script_Execute(id - CALLABLE_SCRIPT_BASE, self, other, 0, result, nullptr);
    } else {
        ZZCallBuiltin(self, other, result, 0, id, nullptr);
    }
}

RValue Real(double x) {
    RValue v;
    v.val = x;
    v.kind = KIND_REAL;
    return v;
}

RValue& GlobalSlot(const ZZLinkReference& ref) { return g_pGlobal->slots[ref.id - VARIABLE_USER_BASE]; }

void Create(CInstance* self, CInstance*, RValue&, int32_t, RValue**) { self->hspeed = 3.0f; }

void Step(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    g_pOutputConsole->Output("x=%g\n", self->x);
    if (self->x <= 40.0f) return;
    int32_t id = -1;
    BuiltinProc fn = nullptr;
    if (!Code_Function_Find("game_end", &id)) return;
    Code_Function_Get(id, nullptr, &fn, nullptr, nullptr);
    RValue result{};
    result.kind = KIND_UNDEFINED;
    if (fn) fn(result, self, other, 0, nullptr);
}

void ScriptBody(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    g_pOutputConsole->Output("script ran\n");
    result = Real(7.0);
}

void WiringCreate(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    RValue result;
    Call(self, other, &result, g_shadowed.id);
    g_pOutputConsole->Output("call=%g id=%d\n", result.Kind() == KIND_REAL ? result.val : -1.0, g_shadowed.id);
    GlobalSlot(g_counter) = Real(41.0);
    RValue read;
    Variable_GetGlobal(g_counter.id, ARRAY_INDEX_NONE, &read);
    g_pOutputConsole->Output("global=%g\n", read.val);
    RValue unset;
    const bool ok = Variable_GetValue(self, g_neverSet.id, ARRAY_INDEX_NONE, &unset);
    g_pOutputConsole->Output("unset=%.1f ok=%d\n", unset.val, ok ? 1 : 0);
}

void WiringStep(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    RValue& slot = GlobalSlot(g_counter);
    slot = Real(slot.val + 1.0);
    g_pOutputConsole->Output("counter=%g\n", slot.val);
    if (slot.val >= 43.0) {
        RValue result;
        Call(self, other, &result, g_gameEnd.id);
    }
}

void FailCreate(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    g_pOutputConsole->Output("fail latch=%d\n", Error_EndedOnError() ? 1 : 0);
    ZZError("demo fatal error");
}

void BackCreate(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    g_pOutputConsole->Output("back latch=%d\n", Error_EndedOnError() ? 1 : 0);
    RValue result;
    Call(self, other, &result, g_gameEnd.id);
}

const ZZNameFunction kFunctions[] = {
    {"qsl_Object_obj_mover_Create_0", Create},   {"qsl_Object_obj_mover_Step_0", Step},
    {"qsl_Script_room_goto_next", ScriptBody},   {"qsl_Object_obj_wiring_Create_0", WiringCreate},
    {"qsl_Object_obj_wiring_Step_0", WiringStep}, {"qsl_Object_obj_fail_Create_0", FailCreate},
    {"qsl_Object_obj_back_Create_0", BackCreate},
};

void FillLink(ZZLinkRecord* r) {
    r->globalCount = 3;
    r->instanceSlotCount = 2;  // never_set (the third name) has no slot
    r->functionCount = static_cast<int32_t>(sizeof kFunctions / sizeof kFunctions[0]);
    r->variableRefs = g_variables;
    r->functionRefs = g_functions;
    r->functions = kFunctions;
}

}  // namespace

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    return WinMain(argc, argv);
}
