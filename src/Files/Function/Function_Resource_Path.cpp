// The script and path rows of the resource built-ins, with script_execute.
#include <cmath>
#include <new>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Path/Path_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"

namespace {
// Null until the script object layer installs its call. Read on each script_execute that has at
// least one argument.
ScriptExecuteObjectCall g_objectCall = nullptr;
}  // namespace

// Replaces the earlier call, if there was one; passing null turns the step off again.
void Function_Resource_SetObjectCall(ScriptExecuteObjectCall call) { g_objectCall = call; }

namespace resourcefn {
namespace {

// ------------------------------------------------------------ scripts

RESOURCE_EXISTS(F_ScriptExists, Script_Exists)
RESOURCE_NAME(F_ScriptName, Script_GetName)
void F_ScriptGetText(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const CScript* s = Script_Get(ZZGetInt32(args, 0));
    // A missing script gives an empty text and no report, so it looks the same as a script whose
    // source text is empty.
    SetText(result, s != nullptr ? s->GetSourceText() : "");
}

// At most 16 arguments count: the script index and 15 for the script.
constexpr int32_t kExecuteArguments = 16;

// The script index of script_execute's first argument: the real rounded to
// the nearest integer (halves to even), for the existence test and the call
// alike; -1 (no script) for a value that is no finite int32.
int32_t ScriptIndexOf(const RValue* args) {
    // 2.5 gives 2 and 3.5 gives 4. A value of -0.4 rounds to negative zero, which still passes the
    // test and gives script 0, while -0.6 gives -1.
    const double d = std::nearbyint(ZZGetReal(args, 0));
    // The range test comes before the cast, because converting an out-of-range double to int32 is
    // undefined. NaN fails both comparisons and so gives -1 too.
    return d >= 0 && d <= 2147483647.0 ? static_cast<int32_t>(d) : -1;
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    // The row accepts any number of arguments, so argc must be tested before argument 0 is
    // touched. On true the call is finished and result is not written again here.
    if (argc >= 1 && g_objectCall != nullptr && g_objectCall(result, self, argc, args)) return;
    const int32_t index = argc >= 1 ? ScriptIndexOf(args) : -1;
    // A call without arguments arrives with -1 and ends here as well. Past this line argc is at
    // least 1, which the counts below rely on.
    if (!Script_Exists(index)) return Report("Trying to execute non-existing script.");
    // With 20 arguments n is 16: the index and 15 for the script, and the last four are dropped.
    // With the index alone n is 1 and no copy is made.
    const int32_t n = argc < kExecuteArguments ? argc : kExecuteArguments;
    // Each copy holds its own reference, so the script may change or drop
    // its arguments without touching the caller's values.
    // Only the slots used are made: the call is on compiled code's hot path.
    alignas(RValue) unsigned char storage[sizeof(RValue) * (kExecuteArguments - 1)];
    RValue* copies = reinterpret_cast<RValue*>(storage);
    // Argument i goes to copies[i - 1], so the script's first argument is at 0. The storage is raw
    // bytes, so each slot has to be constructed in place, and no destructor will run for it at the
    // end of the function.
    for (int32_t i = 1; i < n; ++i) new (&copies[i - 1]) RValue(args[i]);
    // Scripts can nest, so the caller's count is put back after the call. If a script running with
    // 3 arguments executes another with 1, the inner one sees 1 and the outer one sees 3 again
    // afterwards.
    const int32_t savedCount = g_ScriptArgumentCount;
    g_ScriptArgumentCount = n - 1;
    // The script writes its value here, so result keeps its old content while the script runs.
    // Only after the return is the old value freed and the new one moved in.
    RValue local;
    Script_Execute(index, self, other, n - 1, &local, copies);
    g_ScriptArgumentCount = savedCount;
    result.Free();
    result = std::move(local);
    // Releases exactly the slots constructed above: with n = 4 those are copies 0 to 2. Slots
    // beyond that were never made and must not be freed.
    for (int32_t i = 0; i + 1 < n; ++i) copies[i].Free();
}

// ------------------------------------------------------------ paths
// A row that takes a path gives -1 (getters) or does nothing (setters and
// edits) when the path does not exist, unless it says otherwise.

CPath* PathArg(const RValue* args, int n = 0) { return Path_Data(ZZGetInt32(args, n)); }

// In these getters the second argument sits inside the field expression, so it is read only when
// the path exists. path_get_closed gives 0 for a missing path, not the -1 of the other getters.
RESOURCE_EXISTS(F_PathExists, Path_Exists)
RESOURCE_NAME(F_PathName, Path_Name)
RESOURCE_GETTER(F_PathGetLength, Path_Data, -1, r.GetLength())
RESOURCE_GETTER(F_PathGetTime, Path_Data, -1, ZZGetReal(args, 1) * static_cast<double>(r.GetTime()))
RESOURCE_GETTER(F_PathGetKind, Path_Data, -1, r.GetKind())
RESOURCE_GETTER(F_PathGetClosed, Path_Data, 0, r.GetClosed() ? 1 : 0)
RESOURCE_GETTER(F_PathGetPrecision, Path_Data, -1, r.GetPrecision())
RESOURCE_GETTER(F_PathGetNumber, Path_Data, -1, r.GetCount())
RESOURCE_GETTER(F_PathGetPointX, Path_Data, -1, r.GetPoint(ZZGetInt32(args, 1)).x)
RESOURCE_GETTER(F_PathGetPointY, Path_Data, -1, r.GetPoint(ZZGetInt32(args, 1)).y)
RESOURCE_GETTER(F_PathGetPointSpeed, Path_Data, -1, r.GetPoint(ZZGetInt32(args, 1)).speed)
RESOURCE_GETTER(F_PathGetX, Path_Data, -1, r.GetX(ZZGetReal(args, 1)))
RESOURCE_GETTER(F_PathGetY, Path_Data, -1, r.GetY(ZZGetReal(args, 1)))
RESOURCE_GETTER(F_PathGetSpeed, Path_Data, -1, r.GetSpeed(ZZGetReal(args, 1)))

// A setter or edit: the operation on an existing path.
#define PATH_EDIT(Name, statement)                                      \
    void Name(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { \
        if (CPath* p = PathArg(args)) statement;                        \
    }
PATH_EDIT(F_PathSetKind, p->SetKind(ZZGetInt32(args, 1)))
PATH_EDIT(F_PathSetClosed, p->SetClosed(ZZGetBool(args, 1)))
PATH_EDIT(F_PathSetPrecision, p->SetPrecision(ZZGetInt32(args, 1)))
PATH_EDIT(F_PathAddPoint, p->AddPoint(ZZGetReal(args, 1), ZZGetReal(args, 2), ZZGetReal(args, 3)))
PATH_EDIT(F_PathInsertPoint,
          p->InsertPoint(ZZGetInt32(args, 1), ZZGetReal(args, 2), ZZGetReal(args, 3), ZZGetReal(args, 4)))
PATH_EDIT(F_PathChangePoint,
          p->ChangePoint(ZZGetInt32(args, 1), ZZGetReal(args, 2), ZZGetReal(args, 3), ZZGetReal(args, 4)))
PATH_EDIT(F_PathDeletePoint, p->DeletePoint(ZZGetInt32(args, 1)))
PATH_EDIT(F_PathClearPoints, p->Clear())
PATH_EDIT(F_PathReverse, p->Reverse())
PATH_EDIT(F_PathMirror, p->Mirror())
PATH_EDIT(F_PathFlip, p->Flip())
PATH_EDIT(F_PathRotate, p->Rotate(ZZGetReal(args, 1)))
PATH_EDIT(F_PathRescale, p->Rescale(ZZGetReal(args, 1), ZZGetReal(args, 2)))
PATH_EDIT(F_PathShift, p->Shift(ZZGetReal(args, 1), ZZGetReal(args, 2)))
#undef PATH_EDIT

void F_PathAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, Path_Add()); }

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // A missing path is reported and gives 0 here, unlike the silent -1 of the getters. Otherwise
    // the result is what Path_Duplicate returns.
    if (RefuseMissing(result, Path_Exists(index), "Trying to duplicate non-existing path.", 0)) return;
    SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Path_Assign judges both indexes itself; its false is turned into the report, and no result
    // is set.
    if (!Path_Assign(ZZGetInt32(args, 0), ZZGetInt32(args, 1))) Report("Error assigning a path.");
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPath* dest = PathArg(args, 0);
    const CPath* source = PathArg(args, 1);
    // Both paths are looked up first, but the destination is tested first, so when both are
    // missing only its report appears. Append is reached only with two existing paths.
    if (dest == nullptr) return Report("Appending to non-existing path.");
    if (source == nullptr) return Report("Appending a non-existing path.");
    dest->Append(source);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    if (RefuseMissing(result, Path_Exists(index), "Trying to delete non-existing path.", 0)) return;
    // Reached only for an existing path; the result is the outcome of Path_Delete itself.
    SetBool(result, Path_Delete(index));
}

// The -1 of script_execute means that no fixed count is declared, which is why its native checks
// argc itself. The other natives here read argument 0 directly and rely on their count of 1.
const Row kScripts[] = {
    {"script_name", F_ScriptName, 1},        {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptName, 1},    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, -1},
};

// The order is fixed, as compiled code calls by position. Counts include the path index, so
// path_insert_point with four further values has 5.
const Row kPaths[] = {
    {"path_name", F_PathName, 1},
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_time", F_PathGetTime, 2},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
};

}  // namespace

// Scripts and paths register separately because each family has its own step in the block; the
// caller must keep these steps in the declared order for the positions to hold.
void RegisterScriptRows() { RegisterRows(kScripts); }
void RegisterPathRows() { RegisterRows(kPaths); }

}  // namespace resourcefn
