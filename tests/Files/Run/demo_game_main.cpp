// quillrun-demo: the data-file program with a small compiled game linked in
// (code only, no asset block): the create event of object 0 sets hspeed to 3,
// its step event prints the position on the output console and, once x has
// passed 40, calls the built-in game_end by its callable id.
#include <cstdio>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Runner/Runner_Form.h"
#include "Top/Console.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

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

const ZZNameFunction kFunctions[] = {
    {"qsl_Object_obj_mover_Create_0", Create},
    {"qsl_Object_obj_mover_Step_0", Step},
};

void FillLink(ZZLinkRecord* r) {
    r->functionCount = 2;
    r->functions = kFunctions;
}

}  // namespace

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    return WinMain(argc, argv);
}
