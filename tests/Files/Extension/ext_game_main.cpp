// quillrun-ext: the data-file program with a small compiled game that calls
// extension functions, for the test of the command line's -ext. The game's
// block binds them (its EXTN chunk); the code, by callable id as compiled
// scripts do:
//   0  create: calls ext_add(2, 3) and ext_post(70), printing
//      "add=<result>" and "post=<result>" (the posted map's index)
//   1  asynchronous event 70: prints "async source=<s> value=<v>" from
//      async_load and ends the game
//   2  step: at the third step prints "steps=3" and ends the game
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Async.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

ZZLinkReference g_add{"ext_add", -1}, g_post{"ext_post", -1}, g_gameEnd{"game_end", -1};
ZZLinkReference* g_functions[] = {&g_add, &g_post, &g_gameEnd, nullptr};
int g_steps = 0;

RValue Real(double x) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = x;
    return v;
}

double CallExtension(CInstance* self, const ZZLinkReference& ref, RValue a, RValue b, int32_t argc) {
    RValue result = Real(-1);
    RValue* args[] = {&a, &b};
    ZZCallExtension(self, self, &result, argc, ref.id, args);
    const double value = result.Kind() == KIND_REAL ? result.val : -1;
    result.Free();
    return value;
}

void GameEnd(CInstance* self) {
    RValue result;
    ZZCallBuiltin(self, self, &result, 0, g_gameEnd.id, nullptr);
}

void Create(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    g_pOutputConsole->Output("add=%g\n", CallExtension(self, g_add, Real(2), Real(3), 2));
    g_pOutputConsole->Output("post=%g\n", CallExtension(self, g_post, Real(70), Real(0), 1));
}

void Async(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    const CDS_Map* map = DsMap_Get(g_AsyncLoad);
    const CDS_MapEntry* source = nullptr;
    const CDS_MapEntry* value = nullptr;
    if (map != nullptr) {
        for (const CDS_MapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key)) {
            const char* key = e->key.GetString();
            if (key != nullptr && std::strcmp(key, "source") == 0) source = e;
            if (key != nullptr && std::strcmp(key, "value") == 0) value = e;
        }
    }
    g_pOutputConsole->Output("async source=%s value=%g\n", source ? source->value.GetString() : "-",
                             value ? value->value.val : -1.0);
    GameEnd(self);
}

void Step(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    if (++g_steps != 3) return;
    g_pOutputConsole->Output("steps=3\n");
    GameEnd(self);
}

const ZZNameFunction kFunctions[] = {{"qsl_Object_obj_caller_Create_0", Create},
                                     {"qsl_Object_obj_caller_Other_70", Async},
                                     {"qsl_Object_obj_caller_Step_0", Step}};

void FillLink(ZZLinkRecord* r) {
    r->functionCount = static_cast<int32_t>(sizeof kFunctions / sizeof kFunctions[0]);
    r->functionRefs = g_functions;
    r->functions = kFunctions;
}

}  // namespace

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    return WinMain(argc, argv);
}
