/*
 * Turns script calls of the mp_* built-ins into calls on the free-space planners and on motion
 * grids, and writes the outcome into the script result. The functions share one signature, so
 * kNatives can pair them with script names and Motion_Functions_Register can install them in one
 * pass. Templates on a bool cover built-ins that differ in one argument or one action. A
 * free-space call needs a calling instance to move, whereas a grid call finds its target by id
 * through MPGrid_Get.
 */
#include "Files/Motion/Motion_Functions.h"

#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace {

#define QUILL_MP_BUILTIN(name)                                                                   \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                 \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

// Free has to run while kind still describes the old value; after the two assignments nothing
// would tell what there was to release.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}
void SetBool(RValue& result, bool b) { SetReal(result, b ? 1.0 : 0.0); }

// The path argument, checked before anything else; null (reported, result
// false) when it names no path.
CPath* PathArgument(RValue& result, RValue* args, int n) {
    CPath* path = Path_Data(ZZGetInt32(args, n));
    if (path == nullptr) {
        SetBool(result, false);
        Error_ReportNonFatal("Trying to assign to a non-existing path.");
    }
    return path;
}

// ------------------------------------------------------ free-space planners

// ObjectForm: the last argument is a selector (check all true); otherwise it
// is check all, against every instance.
template <bool ObjectForm>
void Obstacles(RValue* args, int n, int32_t* selector, bool* checkAll) {
    // Both forms read the same position n: mp_linear_step has its check-all flag at argument 3,
    // mp_linear_step_object has a selector there.
    if (ObjectForm) {
        *selector = ZZGetInt32(args, n);
        *checkAll = true;
    } else {
        *selector = TARGET_ALL;
        *checkAll = ZZGetBool(args, n);
    }
}

template <bool ObjectForm>
QUILL_MP_BUILTIN(F_MpLinearStep) {
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1), step = ZZGetFloat(args, 2);
    int32_t selector;
    bool checkAll;
    Obstacles<ObjectForm>(args, 3, &selector, &checkAll);
    // The step planner reads the instance without a null test, so the self check must stay to the
    // left of &&; without a self the result is false.
    SetBool(result, self != nullptr && Motion_LinearStep(self, x, y, step, selector, checkAll));
}

// When the path is missing the call ends before the other arguments are read, with the false
// result already set by PathArgument.
template <bool ObjectForm>
QUILL_MP_BUILTIN(F_MpLinearPath) {
    CPath* path = PathArgument(result, args, 0);
    if (path == nullptr) return;
    const float x = ZZGetFloat(args, 1), y = ZZGetFloat(args, 2), step = ZZGetFloat(args, 3);
    int32_t selector;
    bool checkAll;
    Obstacles<ObjectForm>(args, 4, &selector, &checkAll);
    SetBool(result, self != nullptr && Motion_LinearPath(self, path, x, y, step, selector, checkAll));
}

// One set of values serves all later potential steps and paths, whichever instance plans.
// Motion_PotentialSettings raises the three numbers to at least 1.
QUILL_MP_BUILTIN(F_MpPotentialSettings) {
    Motion_PotentialSettings(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2), ZZGetBool(args, 3));
}

// True means that the goal lay within one step. False covers both a move towards the goal and a
// step on which no direction was open.
template <bool ObjectForm>
QUILL_MP_BUILTIN(F_MpPotentialStep) {
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1), step = ZZGetFloat(args, 2);
    int32_t selector;
    bool checkAll;
    Obstacles<ObjectForm>(args, 3, &selector, &checkAll);
    SetBool(result, self != nullptr && Motion_PotentialStep(self, x, y, step, selector, checkAll));
}

template <bool ObjectForm>
QUILL_MP_BUILTIN(F_MpPotentialPath) {
    CPath* path = PathArgument(result, args, 0);
    if (path == nullptr) return;
    const float x = ZZGetFloat(args, 1), y = ZZGetFloat(args, 2), step = ZZGetFloat(args, 3);
    // The length factor comes before the obstacle argument, which is why Obstacles reads position
    // 5 here and position 4 in F_MpLinearPath.
    const float factor = ZZGetFloat(args, 4);
    int32_t selector;
    bool checkAll;
    Obstacles<ObjectForm>(args, 5, &selector, &checkAll);
    SetBool(result, self != nullptr && Motion_PotentialPath(self, path, x, y, step, factor, selector, checkAll));
}

// ------------------------------------------------------------------- grids

QUILL_MP_BUILTIN(F_MpGridCreate) {
    // The id is -1 when the sizes are refused, and MPGrid_Get later answers that id with null.
    SetReal(result, MPGrid_Create(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3),
                                  ZZGetInt32(args, 4), ZZGetInt32(args, 5)));
}

QUILL_MP_BUILTIN(F_MpGridDestroy) { MPGrid_Destroy(ZZGetInt32(args, 0)); }

QUILL_MP_BUILTIN(F_MpGridClearAll) {
    if (CGrid* g = MPGrid_Get(ZZGetInt32(args, 0))) g->ClearAll();
}

QUILL_MP_BUILTIN(F_MpGridClearCell) {
    const int32_t id = ZZGetInt32(args, 0), h = ZZGetInt32(args, 1), v = ZZGetInt32(args, 2);
    if (CGrid* g = MPGrid_Get(id)) g->ClearCell(h, v);
}

QUILL_MP_BUILTIN(F_MpGridAddCell) {
    const int32_t id = ZZGetInt32(args, 0), h = ZZGetInt32(args, 1), v = ZZGetInt32(args, 2);
    if (CGrid* g = MPGrid_Get(id)) g->AddCell(h, v);
}

QUILL_MP_BUILTIN(F_MpGridGetCell) {
    const int32_t id = ZZGetInt32(args, 0), h = ZZGetInt32(args, 1), v = ZZGetInt32(args, 2);
    const CGrid* g = MPGrid_Get(id);
    // A forbidden cell, a cell outside the grid and an unknown grid all read as -1, so the script
    // cannot tell them apart by this value.
    SetReal(result, g != nullptr ? g->GetCell(h, v) : -1);
}

template <bool Add>
QUILL_MP_BUILTIN(F_MpGridRectangle) {
    const int32_t id = ZZGetInt32(args, 0);
    const float x1 = ZZGetFloat(args, 1), y1 = ZZGetFloat(args, 2), x2 = ZZGetFloat(args, 3), y2 = ZZGetFloat(args, 4);
    CGrid* g = MPGrid_Get(id);
    if (g == nullptr) return;
    if (Add) {
        g->AddRectangle(x1, y1, x2, y2);
    } else {
        g->ClearRectangle(x1, y1, x2, y2);
    }
}

// Resolves the selector to instances, testing the special targets before the numeric ranges.
// Numbers from INSTANCE_ID_BASE up name one instance, lower ones down to 0 name an object. A
// negative number that matches none of the three targets falls through and changes nothing.
QUILL_MP_BUILTIN(F_MpGridAddInstances) {
    const int32_t id = ZZGetInt32(args, 0), selector = ZZGetInt32(args, 1);
    const bool precise = ZZGetBool(args, 2);
    CGrid* g = MPGrid_Get(id);
    if (g == nullptr) return;
    if (selector == TARGET_SELF) {
        // CGrid::AddInstance returns at once for a null instance, so self and other are passed on
        // untested.
        g->AddInstance(self, precise);
    } else if (selector == TARGET_OTHER) {
        g->AddInstance(other, precise);
    } else if (selector == TARGET_ALL) {
        if (CRoom* room = Room_Current()) {
            for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) g->AddInstance(i, precise);
        }
    } else if (selector >= INSTANCE_ID_BASE) {
        CInstance* i = ZZFindInstance(selector);
        // A lookup by id can give a marked or deactivated instance; such an instance forbids no
        // cells.
        if (i != nullptr && !i->marked && !i->deactivated) g->AddInstance(i, precise);
    } else if (selector >= 0) {
        if (CObject* o = ZZFindObject(selector)) {
            for (auto* n = o->m_instancesFamily.first; n != nullptr; n = n->next) g->AddInstance(n->value, precise);
        }
    }
}

QUILL_MP_BUILTIN(F_MpGridPath) {
    const int32_t id = ZZGetInt32(args, 0);
    CPath* path = PathArgument(result, args, 1);
    if (path == nullptr) return;
    const float startX = ZZGetFloat(args, 2), startY = ZZGetFloat(args, 3);
    const float goalX = ZZGetFloat(args, 4), goalY = ZZGetFloat(args, 5);
    const bool diagonal = ZZGetBool(args, 6);
    CGrid* g = MPGrid_Get(id);
    // The path was checked before the grid, so a bad path is reported even when the grid is
    // missing too. A missing grid alone gives false without a report.
    SetBool(result, g != nullptr && g->FindPath(path, startX, startY, goalX, goalY, diagonal));
}

QUILL_MP_BUILTIN(F_MpGridDraw) {
    if (const CGrid* g = MPGrid_Get(ZZGetInt32(args, 0))) g->Draw();
}

// MPGrid_ToDSGrid looks up both ids itself and reports a missing one, hence no test here.
QUILL_MP_BUILTIN(F_MpGridToDsGrid) { MPGrid_ToDSGrid(ZZGetInt32(args, 0), ZZGetInt32(args, 1)); }

struct Native {
    const char* name;
    BuiltinProc function;
};

// The template argument has to fit the name: with the wrong one, a selector would be read as a
// check-all flag.
const Native kNatives[] = {
    {"mp_linear_step", F_MpLinearStep<false>},
    {"mp_linear_path", F_MpLinearPath<false>},
    {"mp_linear_step_object", F_MpLinearStep<true>},
    {"mp_linear_path_object", F_MpLinearPath<true>},
    {"mp_potential_settings", F_MpPotentialSettings},
    {"mp_potential_step", F_MpPotentialStep<false>},
    {"mp_potential_path", F_MpPotentialPath<false>},
    {"mp_potential_step_object", F_MpPotentialStep<true>},
    {"mp_potential_path_object", F_MpPotentialPath<true>},
    {"mp_grid_create", F_MpGridCreate},
    {"mp_grid_destroy", F_MpGridDestroy},
    {"mp_grid_clear_all", F_MpGridClearAll},
    {"mp_grid_clear_cell", F_MpGridClearCell},
    {"mp_grid_clear_rectangle", F_MpGridRectangle<false>},
    {"mp_grid_add_cell", F_MpGridAddCell},
    {"mp_grid_get_cell", F_MpGridGetCell},
    {"mp_grid_add_rectangle", F_MpGridRectangle<true>},
    {"mp_grid_add_instances", F_MpGridAddInstances},
    {"mp_grid_path", F_MpGridPath},
    {"mp_grid_draw", F_MpGridDraw},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid},
};

}  // namespace

void Motion_Functions_Register() {
    for (const Native& n : kNatives) Code_Function_Replace(n.name, n.function);
}
