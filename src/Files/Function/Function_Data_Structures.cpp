// The general, stack, queue, list and priority queue built-ins, the entry
// points for other subsystems, and the one registration table of the ds
// family (maps in _Map.cpp, grids in _Grid.cpp).
#include "Files/Function/Function_Data_Structures.h"

#include <iterator>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"

using dsfn::Arg;
using dsfn::CopyUnmarked;
using dsfn::LegacyFlag;
using dsfn::RoundedIndex;
using dsfn::SetReal;
using dsfn::SetText;

namespace {

// Which form of ds_grid_set and ds_grid_get is in force, true for the guarded one. RegisterAll
// reads it, so a choice made before registration still holds afterwards.
bool g_gridGuarded = true;
// Handlers for the secure map files. A null member means that none is installed, and the built-in
// then just gives its preset result.
DsMapSecureHandlers g_secure;

// Copies a value that a container returned; an empty result stays as it
// arrived (undefined).
inline void CopyOut(RValue& result, const RValue* v) {
    // Null is how a container says it has nothing to give, such as a pop that finds no value.
    if (v != nullptr) result = *v;
}

// ------------------------------------------------------------------ general

QUILL_DS_BUILTIN(F_DsSetPrecision) { SetDsEpsilon(ZZGetReal(args, 0)); }

// A plain test of the slot through Get. It skips the lookup helpers Arg and DsTable_Find, because
// asking about a missing structure is a normal question here.
template <typename T>
bool Exists(const DsIndexTable<T>& table, int32_t index) {
    return table.Get(index) != nullptr;
}

QUILL_DS_BUILTIN(F_DsExists) {
    SetReal(result, 1.0);
    const int32_t index = ZZGetInt32(args, 0);
    bool exists = false;
    // The same number can be live in several tables at once, so the kind decides which one is
    // asked. A kind without a case falls to the default and gives 0.
    switch (ZZGetInt32(args, 1)) {
        case DS_KIND_MAP: exists = Exists(g_DsMaps, index); break;
        case DS_KIND_LIST: exists = Exists(g_DsLists, index); break;
        case DS_KIND_STACK: exists = Exists(g_DsStacks, index); break;
        case DS_KIND_QUEUE: exists = Exists(g_DsQueues, index); break;
        case DS_KIND_GRID: exists = Exists(g_DsGrids, index); break;
        case DS_KIND_PRIORITY: exists = Exists(g_DsPriorities, index); break;
        default: break;
    }
    if (!exists) SetReal(result, 0.0);
}

// Create and destroy, the same for every kind but maps, lists and grids.
template <typename T>
int32_t Create(DsIndexTable<T>& table) {
    // The index is taken in its own statement, so table.objects is read only after NewIndex has
    // finished, even if that call had to move the array.
    const int32_t index = table.NewIndex();
    table.objects[index] = new T();
    return index;
}

template <typename T>
void DestroyChecked(DsIndexTable<T>& table, const RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // Destroy runs only when the lookup finds a live object, so destroying the same stack twice
    // stops here the second time.
    if (DsTable_Find(table, index) != nullptr) table.Destroy(index);
}

// ds_list_destroy and ds_map_destroy: a free slot inside the table is no
// error.
template <typename T>
void DestroyLenient(DsIndexTable<T>& table, const RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // Only the range is tested. Destroying list 3 twice passes both times as long as 3 stays
    // inside the table, so Destroy is also reached for a slot that is already free.
    if (!table.InRange(index)) {
        Ds_IndexError();
        return;
    }
    table.Destroy(index);
}

// -------------------------------------------------------------------- stack

QUILL_DS_BUILTIN(F_DsStackCreate) { SetReal(result, Create(g_DsStacks)); }
QUILL_DS_BUILTIN(F_DsStackDestroy) { DestroyChecked(g_DsStacks, args); }
QUILL_DS_BUILTIN(F_DsStackClear) {
    if (CDS_Stack* s = Arg(g_DsStacks, args)) s->Clear();
}
// The first argument is the target and the second the source. The target is looked up first, and
// nothing is copied unless both exist.
QUILL_DS_BUILTIN(F_DsStackCopy) {
    CDS_Stack* s = Arg(g_DsStacks, args);
    if (s == nullptr) return;
    if (CDS_Stack* source = Arg(g_DsStacks, args, 1)) s->Copy(source);
}
QUILL_DS_BUILTIN(F_DsStackSize) {
    if (CDS_Stack* s = Arg(g_DsStacks, args)) SetReal(result, s->Size());
}
QUILL_DS_BUILTIN(F_DsStackEmpty) {
    if (CDS_Stack* s = Arg(g_DsStacks, args)) SetReal(result, s->Empty() ? 1.0 : 0.0);
}
QUILL_DS_BUILTIN(F_DsStackPush) {
    // Registered with an open argument count, so the body has to check for itself that at least
    // one value follows the id.
    if (argc < 2) {
        Ds_IndexError();
        return;
    }
    CDS_Stack* s = Arg(g_DsStacks, args);
    if (s == nullptr) return;
    // Values are pushed from left to right, so pushing 1, 2, 3 in one call leaves 3 on top.
    for (int32_t i = 1; i < argc; ++i) s->Push(&args[i]);
}
QUILL_DS_BUILTIN(F_DsStackPop) {
    if (CDS_Stack* s = Arg(g_DsStacks, args)) CopyOut(result, s->Pop());
}
QUILL_DS_BUILTIN(F_DsStackTop) {
    if (CDS_Stack* s = Arg(g_DsStacks, args)) CopyOut(result, s->Top());
}
QUILL_DS_BUILTIN(F_DsStackWrite) {
    if (CDS_Stack* s = Arg(g_DsStacks, args)) SetText(result, s->WriteText());
}
// LegacyFlag gets argc along with the arguments because the flag is an optional extra after the
// text.
QUILL_DS_BUILTIN(F_DsStackRead) {
    if (CDS_Stack* s = Arg(g_DsStacks, args)) s->ReadText(ZZGetString(args, 1), LegacyFlag(argc, args));
}

// -------------------------------------------------------------------- queue

QUILL_DS_BUILTIN(F_DsQueueCreate) { SetReal(result, Create(g_DsQueues)); }
QUILL_DS_BUILTIN(F_DsQueueDestroy) { DestroyChecked(g_DsQueues, args); }
QUILL_DS_BUILTIN(F_DsQueueClear) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) q->Clear();
}
QUILL_DS_BUILTIN(F_DsQueueCopy) {
    CDS_Queue* q = Arg(g_DsQueues, args);
    if (q == nullptr) return;
    if (CDS_Queue* source = DsTable_Find(g_DsQueues, RoundedIndex(args, 1))) q->Copy(source);
}
QUILL_DS_BUILTIN(F_DsQueueSize) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) SetReal(result, q->Size());
}
QUILL_DS_BUILTIN(F_DsQueueEmpty) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) SetReal(result, q->Empty() ? 1.0 : 0.0);
}
QUILL_DS_BUILTIN(F_DsQueueEnqueue) {
    // Unlike the stack push and the list add, a call without values returns quietly and raises no
    // index error.
    if (argc < 2) return;
    CDS_Queue* q = Arg(g_DsQueues, args);
    if (q == nullptr) return;
    // Enqueued from left to right, so the first value of the call is also the first of them to be
    // dequeued.
    for (int32_t i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}
QUILL_DS_BUILTIN(F_DsQueueDequeue) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) CopyOut(result, q->Dequeue());
}
QUILL_DS_BUILTIN(F_DsQueueHead) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) CopyOut(result, q->Head());
}
QUILL_DS_BUILTIN(F_DsQueueTail) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) CopyOut(result, q->Tail());
}
QUILL_DS_BUILTIN(F_DsQueueWrite) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) SetText(result, q->WriteText());
}
QUILL_DS_BUILTIN(F_DsQueueRead) {
    if (CDS_Queue* q = Arg(g_DsQueues, args)) q->ReadText(ZZGetString(args, 1), LegacyFlag(argc, args));
}

// --------------------------------------------------------------------- list

QUILL_DS_BUILTIN(F_DsListCreate) { SetReal(result, Create(g_DsLists)); }
QUILL_DS_BUILTIN(F_DsListDestroy) { DestroyLenient(g_DsLists, args); }
QUILL_DS_BUILTIN(F_DsListClear) {
    if (CDS_List* l = Arg(g_DsLists, args)) l->Clear();
}
QUILL_DS_BUILTIN(F_DsListCopy) {
    CDS_List* l = Arg(g_DsLists, args);
    if (l == nullptr) return;
    if (CDS_List* source = Arg(g_DsLists, args, 1)) l->Copy(source);
}
QUILL_DS_BUILTIN(F_DsListSize) {
    if (CDS_List* l = Arg(g_DsLists, args)) SetReal(result, l->Size());
}
QUILL_DS_BUILTIN(F_DsListEmpty) {
    if (CDS_List* l = Arg(g_DsLists, args)) SetReal(result, l->Empty() ? 1.0 : 0.0);
}
QUILL_DS_BUILTIN(F_DsListAdd) {
    if (argc < 2) {
        Ds_IndexError();
        return;
    }
    CDS_List* l = Arg(g_DsLists, args);
    if (l == nullptr) return;
    // Appends in argument order. For a list of size 4, adding two values puts them at positions 4
    // and 5.
    for (int32_t i = 1; i < argc; ++i) l->Add(&args[i]);
}
QUILL_DS_BUILTIN(F_DsListInsert) {
    // The position is args[1] and the value args[2]. Replace, Set and the two Set variants below
    // use the same layout.
    if (CDS_List* l = Arg(g_DsLists, args)) l->Insert(ZZGetInt32(args, 1), &args[2]);
}
QUILL_DS_BUILTIN(F_DsListReplace) {
    if (CDS_List* l = Arg(g_DsLists, args)) l->Replace(ZZGetInt32(args, 1), &args[2]);
}
QUILL_DS_BUILTIN(F_DsListDelete) {
    if (CDS_List* l = Arg(g_DsLists, args)) l->Delete(ZZGetInt32(args, 1));
}
QUILL_DS_BUILTIN(F_DsListFindIndex) {
    if (CDS_List* l = Arg(g_DsLists, args)) SetReal(result, l->FindIndex(&args[1]));
}
QUILL_DS_BUILTIN(F_DsListFindValue) {
    CDS_List* l = Arg(g_DsLists, args);
    if (l == nullptr) return;
    // Elements can carry a nested list or map mark (see MarkElement), so the value goes out
    // through CopyUnmarked and not through CopyOut. A position without an element leaves the
    // result as it came.
    if (const RValue* v = l->GetValue(ZZGetInt32(args, 1))) CopyUnmarked(result, *v);
}

// Marks the element at pos; a position outside the list marks nothing and
// leaves the result undefined, as a find there does.
void MarkElement(RValue& result, CDS_List* list, int32_t pos, uint32_t mark) {
    RValue* element = list->GetValue(pos);
    if (element == nullptr) return;
    // Marks the element in place inside the list. The script then receives the value without the
    // mark, so the mark stays a matter of the list alone.
    DsNested_Mark(element, mark);
    CopyUnmarked(result, *element);
}

QUILL_DS_BUILTIN(F_DsListMarkAsList) {
    if (CDS_List* l = DsTable_Find(g_DsLists, RoundedIndex(args, 0)))
        MarkElement(result, l, ZZGetInt32(args, 1), DS_MARK_LIST);
}
QUILL_DS_BUILTIN(F_DsListMarkAsMap) {
    if (CDS_List* l = Arg(g_DsLists, args)) MarkElement(result, l, ZZGetInt32(args, 1), DS_MARK_MAP);
}
QUILL_DS_BUILTIN(F_DsListSort) {
    if (CDS_List* l = Arg(g_DsLists, args)) l->Sort(ZZGetBool(args, 1));
}
QUILL_DS_BUILTIN(F_DsListShuffle) {
    if (CDS_List* l = Arg(g_DsLists, args)) l->Shuffle();
}
QUILL_DS_BUILTIN(F_DsListWrite) {
    if (CDS_List* l = Arg(g_DsLists, args)) SetText(result, l->WriteText());
}
QUILL_DS_BUILTIN(F_DsListRead) {
    CDS_List* l = Arg(g_DsLists, args);
    if (l == nullptr) return;
    const char* text = ZZGetString(args, 1);
    // A null text leaves the list untouched.
    if (text != nullptr) l->ReadText(text, LegacyFlag(argc, args));
}
QUILL_DS_BUILTIN(F_DsListSet) {
    if (CDS_List* l = Arg(g_DsLists, args)) l->Set(ZZGetInt32(args, 1), &args[2]);
}
QUILL_DS_BUILTIN(F_DsListSetPost) {
    // Hands the result to Set, which fills it in, whereas ds_list_set_pre below returns the value
    // just assigned.
    if (CDS_List* l = Arg(g_DsLists, args)) l->Set(ZZGetInt32(args, 1), &args[2], &result);
}
QUILL_DS_BUILTIN(F_DsListSetPre) {
    CDS_List* l = DsTable_Find(g_DsLists, RoundedIndex(args, 0));
    if (l == nullptr) return;
    l->Set(ZZGetInt32(args, 1), &args[2]);
    // The result is the new value itself, copied from the argument and not read back from the
    // list, so it does not depend on what Set did with the position.
    result = args[2];
}

// ----------------------------------------------------------- priority queue

QUILL_DS_BUILTIN(F_DsPriorityCreate) { SetReal(result, Create(g_DsPriorities)); }
QUILL_DS_BUILTIN(F_DsPriorityDestroy) { DestroyChecked(g_DsPriorities, args); }
QUILL_DS_BUILTIN(F_DsPriorityClear) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) p->Clear();
}
QUILL_DS_BUILTIN(F_DsPriorityCopy) {
    CDS_Priority* p = Arg(g_DsPriorities, args);
    if (p == nullptr) return;
    if (CDS_Priority* source = Arg(g_DsPriorities, args, 1)) p->Copy(source);
}
QUILL_DS_BUILTIN(F_DsPrioritySize) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) SetReal(result, p->Size());
}
QUILL_DS_BUILTIN(F_DsPriorityEmpty) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) SetReal(result, p->Empty() ? 1.0 : 0.0);
}
QUILL_DS_BUILTIN(F_DsPriorityAdd) {
    // args[1] is the value and args[2] its priority. ChangePriority takes the same order, and the
    // calls that look up or delete by value use args[1] alone.
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) p->Add(&args[1], &args[2]);
}
QUILL_DS_BUILTIN(F_DsPriorityChangePriority) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) p->ChangePriority(&args[1], &args[2]);
}
QUILL_DS_BUILTIN(F_DsPriorityFindPriority) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) CopyOut(result, p->FindPriority(&args[1]));
}
QUILL_DS_BUILTIN(F_DsPriorityDeleteValue) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) p->DeleteValue(&args[1]);
}
QUILL_DS_BUILTIN(F_DsPriorityDeleteMin) {
    // The queue writes the removed value straight into the result. The find variants remove
    // nothing and return a pointer, which CopyOut copies.
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) p->DeleteMin(&result);
}
QUILL_DS_BUILTIN(F_DsPriorityFindMin) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) CopyOut(result, p->FindMin());
}
QUILL_DS_BUILTIN(F_DsPriorityDeleteMax) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) p->DeleteMax(&result);
}
QUILL_DS_BUILTIN(F_DsPriorityFindMax) {
    if (CDS_Priority* p = Arg(g_DsPriorities, args)) CopyOut(result, p->FindMax());
}
QUILL_DS_BUILTIN(F_DsPriorityWrite) {
    if (CDS_Priority* p = DsTable_Find(g_DsPriorities, RoundedIndex(args, 0))) SetText(result, p->WriteText());
}
QUILL_DS_BUILTIN(F_DsPriorityRead) {
    CDS_Priority* p = Arg(g_DsPriorities, args);
    if (p == nullptr) return;
    // argc is tested first, so args[2] is touched only when exactly three arguments arrived. With
    // any other count the flag is false.
    p->ReadText(ZZGetString(args, 1), argc == 3 && ZZGetBool(args, 2));
}

// ------------------------------------------------------- registration

const DsRecord kGeneralFunctions[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
};

// Each record holds the script name, the function and the argument count. A count of -1 stands at
// the built-ins that loop up to argc: stack push, queue enqueue and list add.
const DsRecord kStackFunctions[] = {
    {"ds_stack_create", F_DsStackCreate, 0},   {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},     {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},       {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},      {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},         {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
};

const DsRecord kQueueFunctions[] = {
    {"ds_queue_create", F_DsQueueCreate, 0},   {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},     {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},       {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1}, {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},       {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},     {"ds_queue_read", F_DsQueueRead, 2},
};

// The order within a table is the order of registration, so a record put in the middle shifts all
// that follow it.
const DsRecord kListFunctions[] = {
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
};

const DsRecord kPriorityFunctions[] = {
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
};

void RegisterAll(const DsRecord* records, int count) {
    for (int i = 0; i < count; ++i) {
        // A local copy, because the tables are const and the swap for the grid forms must not
        // change them.
        BuiltinProc fn = records[i].function;
        // ds_grid_set / ds_grid_get keep the form the release mode chose.
        if (!g_gridGuarded && fn == F_DsGridSet) fn = F_DsGridSetRelease;
        if (!g_gridGuarded && fn == F_DsGridGet) fn = F_DsGridGetRelease;
        Code_Function_Register(records[i].name, fn, records[i].argCount, 1);
    }
}

// Takes the length from the array type, so a table of this file cannot be registered with a wrong
// count. The map and grid tables bring their own counts and use the overload above.
template <size_t N>
void RegisterAll(const DsRecord (&records)[N]) {
    RegisterAll(records, static_cast<int>(N));
}

}  // namespace

// The secure map files' built-ins run the installed handlers.
QUILL_DS_BUILTIN(F_DsMapSecureSave) {
    // The result is preset before the handler runs, so 0 stands when none is installed or when it
    // leaves the result alone.
    SetReal(result, 0.0);
    if (g_secure.save != nullptr) g_secure.save(result, argc, args);
}
QUILL_DS_BUILTIN(F_DsMapSecureLoad) {
    // Loading presets -1 where saving presets 0.
    SetReal(result, -1.0);
    if (g_secure.load != nullptr) g_secure.load(result, argc, args);
}

void InitDataStructureFunctions() {
    // The tables hold 2 + 11 + 12 + 21 + 16 = 62 records. The map and grid tables are not part of
    // this sum, so a record added or dropped there goes unnoticed here.
    static_assert(std::size(kGeneralFunctions) + std::size(kStackFunctions) + std::size(kQueueFunctions) +
                          std::size(kListFunctions) + std::size(kPriorityFunctions) ==
                      62,
                  "general, stack, queue, list and priority built-ins");
    // The calls run in the fixed order of the family: 2 general, 11 stack and 12 queue records
    // come first, so ds_list_create is the 26th. Maps stand between lists and priority queues, so
    // the two groups of calls must not be merged or sorted.
    RegisterAll(kGeneralFunctions);
    RegisterAll(kStackFunctions);
    RegisterAll(kQueueFunctions);
    RegisterAll(kListFunctions);
    RegisterAll(kDsMapFunctions, kDsMapFunctionCount);
    RegisterAll(kPriorityFunctions);
    RegisterAll(kDsGridFunctions, kDsGridFunctionCount);
}

// The argument states the opposite of the method's name: true picks the guarded grid functions,
// false the release ones.
void DS_SetReleaseMode(bool guarded) {
    // The flag serves a registration still to come, while the two replacements switch built-ins
    // that are already registered. Both are needed for the mode to hold whichever comes first.
    g_gridGuarded = guarded;
    Code_Function_Replace("ds_grid_set", guarded ? F_DsGridSet : F_DsGridSetRelease);
    Code_Function_Replace("ds_grid_get", guarded ? F_DsGridGet : F_DsGridGetRelease);
}

// Replaces both handlers at once by copying the struct, so a member left null takes the earlier
// handler away.
void DsMapSecure_SetHandlers(const DsMapSecureHandlers& handlers) { g_secure = handlers; }

// ---------------------------------------------------------- entry points

namespace {

// Calls a built-in as the engine does: no instances, a result that starts as
// the real 0, arguments released afterwards.
template <size_t N>
void CallBuiltin(BuiltinProc fn, RValue (&args)[N]) {
    // The result exists only because a built-in needs somewhere to write. It is freed and dropped,
    // so callers of these entry points learn nothing about success.
    RValue result;
    result.kind = KIND_REAL;
    fn(result, nullptr, nullptr, static_cast<int32_t>(N), args);
    result.Free();
    // The arguments are used up by the call. A built-in that stores one has to hold its own copy
    // or reference, and the caller must not use the array again.
    for (RValue& a : args) a.Free();
}

// Ids pass through here as well. Each int32 fits a double exactly, so the built-in reads back the
// same index.
RValue RealOf(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

RValue TextOf(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}

}  // namespace

// Maps take their index from DsMap_NewIndex and not from the table's own NewIndex, which is why
// the Create template is not used.
int32_t DsMap_Create() {
    const int32_t index = DsMap_NewIndex();
    g_DsMaps.objects[index] = new CDS_Map();
    return index;
}

void DsMap_Clear(int32_t index) {
    RValue args[] = {RealOf(index)};
    CallBuiltin(F_DsMapClear, args);
}

// Stored as a real, not as an integer kind. No digits are lost, since a double holds each int32
// exactly.
void DsMap_AddInt(int32_t index, const char* key, int32_t value) { DsMap_AddReal(index, key, value); }

void DsMap_AddReal(int32_t index, const char* key, double value) {
    RValue args[] = {RealOf(index), TextOf(key), RealOf(value)};
    CallBuiltin(F_DsMapAdd, args);
}

void DsMap_AddInt64(int32_t index, const char* key, int64_t value) {
    RValue v;
    // Keeps the integer kind, because a real is exact only up to 2^53: 9007199254740993 would turn
    // into 9007199254740992.
    v.kind = KIND_INT64;
    v.v64 = value;
    RValue args[] = {RealOf(index), TextOf(key), v};
    CallBuiltin(F_DsMapAdd, args);
}

void DsMap_AddString(int32_t index, const char* key, const char* value) {
    RValue args[] = {RealOf(index), TextOf(key), TextOf(value)};
    CallBuiltin(F_DsMapAdd, args);
}

// The list id is passed as a plain real. What sets this apart from DsMap_AddReal is the built-in
// called, F_DsMapAddList.
void DsMap_AddList(int32_t index, const char* key, int32_t list) {
    RValue args[] = {RealOf(index), TextOf(key), RealOf(list)};
    CallBuiltin(F_DsMapAddList, args);
}

uint8_t DsMap_AddRealDirect(int32_t index, const char* key, double value) {
    CDS_Map* map = g_DsMaps.Get(index);
    // Goes straight to the map without a built-in call, so the caller does get an answer: 0 when
    // the map is missing or AddEntry refuses, else 1. The null text goes with a real value.
    return map != nullptr && map->AddEntry(key, value, nullptr) ? 1 : 0;
}

uint8_t DsMap_AddStringDirect(int32_t index, const char* key, const char* value) {
    CDS_Map* map = g_DsMaps.Get(index);
    // A null text is replaced, since null in this place is what DsMap_AddRealDirect passes for a
    // real entry.
    return map != nullptr && map->AddEntry(key, 0.0, value != nullptr ? value : "") ? 1 : 0;
}

int32_t DsList_Create() { return Create(g_DsLists); }

void DsList_Clear(int32_t index) {
    RValue args[] = {RealOf(index)};
    CallBuiltin(F_DsListClear, args);
}

void DsList_AddInt64(int32_t index, int64_t value) {
    // Adds to the list directly, without CallBuiltin. The value is a local that ends with this
    // call, so the list must keep its own copy.
    CDS_List* list = DsTable_Find(g_DsLists, index);
    if (list == nullptr) return;
    RValue v;
    v.kind = KIND_INT64;
    v.v64 = value;
    list->Add(&v);
}

// Appends the map's id as a real and then marks that element as a map. Without the second step it
// would be an ordinary number to the list.
void DsList_AddMap(int32_t list, int32_t map) {
    CDS_List* l = DsTable_Find(g_DsLists, list);
    if (l == nullptr) return;
    const RValue v = RealOf(map);
    l->Add(&v);
    // The new element is the last one: a list that had 3 elements now has size 4, so position 3 is
    // marked. Nothing may be added between the two steps.
    RValue args[] = {RealOf(list), RealOf(l->Size() - 1)};
    CallBuiltin(F_DsListMarkAsMap, args);
}

// Gives out the table's own array, not a copy, and writes its count to the caller. The table keeps
// ownership, so objects are to be destroyed through it and not deleted by the caller. The three
// functions below follow the same rule.
CDS_Stack** DS_GetStackTable(int32_t* count) {
    *count = g_DsStacks.count;
    return g_DsStacks.objects;
}
CDS_Queue** DS_GetQueueTable(int32_t* count) {
    *count = g_DsQueues.count;
    return g_DsQueues.objects;
}
CDS_Priority** DS_GetPriorityTable(int32_t* count) {
    *count = g_DsPriorities.count;
    return g_DsPriorities.objects;
}
CDS_Grid** DS_GetGridTable(int32_t* count) {
    *count = g_DsGrids.count;
    return g_DsGrids.objects;
}
