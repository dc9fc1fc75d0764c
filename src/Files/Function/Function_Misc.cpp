/*
 * Lets scripts perform events, call library functions, reach variables by name and use alarms,
 * debug output, the clipboard and the window. Each built-in takes the common five parameters,
 * converts what it needs from args, hands the work to another module and writes any answer into
 * result; those that answer nothing leave result alone. Two tables, with the date built-ins
 * registered between them, fix the order and so the callable ids. The only state kept here is the
 * pointer to the overlay's flag word, which stays null until start-up supplies it.
 */
#include "Files/Function/Function_Misc.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <iterator>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "Platform/Window/Window.h"

namespace {

// The word belongs to whoever hands it over and must outlive its use here, because only its
// address is kept.
int* g_overlayFlags = nullptr;
// A mask, not a bit number: the value 2 is the second lowest bit. The other bits of the word are
// left as they are when this one is set or cleared.
constexpr int kOverlayBit = 2;

// Releases the old content while the kind still describes it, then writes kind and number
// together.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// The 64 bits go into v64 unchanged. Kept as a real, a pointer above 2^53 could lose its low bits.
void SetPointer(RValue& result, uint64_t p) {
    result.Free();
    result.kind = KIND_PTR;
    result.v64 = static_cast<int64_t>(p);
}

// ---------------------------------------------------------------- events

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    // Without an instance nothing is performed and the arguments are not even converted. The first
    // argument is the event type, the second its subtype.
    if (self != nullptr) PerformEventForInstance(self, other, ZZGetInt32(args, 0), ZZGetInt32(args, 1));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    // User events sit ten above their script number among the subtypes of EVENT_OTHER: argument 0
    // performs subtype 10, argument 3 subtype 13. The range is not checked here.
    if (self != nullptr) PerformEventForInstance(self, other, EVENT_OTHER, ZZGetInt32(args, 0) + 10);
}

// The object comes first, then event type and subtype. self and other stay the caller's, so
// another object's event runs on the same instance.
void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    if (self != nullptr)
        PerformEventForObject(self, other, ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2));
}

// The running event of the object that defines it, as its parent defines it.
// A timeline moment runs no object's event, so it has nothing to inherit.
void F_EventInherited(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
    // A copy, so the type and subtype handed on are those of the calling event whatever the nested
    // event does to the global.
    const CurrentEventState running = g_CurrentEvent;
    // The existence test also guards the Object_Get below, whose result is dereferenced without a
    // check.
    if (self == nullptr || running.type == EVENT_TIMELINE_MOMENT || !Object_Exists(running.object)) return;
    // The climb starts from the object whose event is running, not from the instance's own object.
    // With A the parent of B and B of C, code running as B on an instance of C must reach A;
    // starting from C would find B again.
    const int32_t parent = Object_Get(running.object)->m_parentIndex;
    if (Object_Exists(parent)) PerformEventForObject(self, other, parent, running.type, running.subtype);
}

// ---------------------------------------------------------------- library functions

// Defines with kinds[0 .. n-1]; a failure is reported and gives -1.
void Define(RValue& result, RValue* args, int32_t callType, int32_t n, const int32_t* kinds, int32_t resultType) {
    // The result type shrinks to a yes or no: DLL_KIND_STRING means a string, and any other value
    // counts as a real.
    const int32_t index =
        DLL_Define(ZZGetString(args, 0), ZZGetString(args, 1), callType, n, kinds, resultType == DLL_KIND_STRING);
    // A negative index is still passed on to the script after the message, so the script can test
    // for it.
    if (index < 0) Error_ReportNonFatal("Error defining an external function.");
    SetReal(result, index);
}

// (dll, name, call type, result type, argument count, argument types ...).
// A refused definition gives -1, as a failed one does: the result must
// never read as a record index.
void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* refusal = nullptr;
    // The five fixed arguments come first, the types after them. With seven arguments n is 2 and
    // args[4] must say 2.
    const int32_t n = argc - 5;
    // The argc test has to come first: with fewer than five arguments args[4] does not exist, and
    // n would be negative.
    if (argc < 5 || ZZGetInt32(args, 4) != n) {
        refusal = "Wrong number of arguments to external_define()";
    } else if (n > DLL_MAX_ARGUMENTS) {
        refusal = "DLL functions can have at most 16 arguments";
    } else if (n > 4) {
        // Above four arguments each type must be exactly 0, and the first other value ends the
        // loop. A type of 2 is therefore refused here, while with four or fewer it would be taken
        // as a real below.
        for (int32_t i = 0; i < n && refusal == nullptr; ++i) {
            if (ZZGetInt32(args, 5 + i) != 0)
                refusal = "DLL functions with more than 4 arguments cannot have string arguments";
        }
    }
    if (refusal != nullptr) {
        Error_ReportNonFatal(refusal);
        SetReal(result, -1);
        return;
    }
    // n is at most 16 by now, so the loop stays inside the array; entries past n remain zero.
    int32_t kinds[DLL_MAX_ARGUMENTS + 1] = {};
    for (int32_t i = 0; i < n; ++i) kinds[i] = ZZGetInt32(args, 5 + i) == 1 ? DLL_KIND_STRING : DLL_KIND_REAL;
    Define(result, args, ZZGetInt32(args, 2), n, kinds, ZZGetInt32(args, 3));
}

// external_define0 ... external_define4: (dll, name, N argument types, result type).
template <int N>
void F_ExternalDefineMixed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The N types start at args[2] and the result type follows them. For N = 2 the types are
    // args[2] and args[3] and the result type is args[4], which gives the five arguments the table
    // registers.
    int32_t kinds[DLL_MAX_ARGUMENTS + 1] = {};
    for (int32_t i = 0; i < N; ++i) kinds[i] = ZZGetInt32(args, 2 + i) == 1 ? DLL_KIND_STRING : DLL_KIND_REAL;
    Define(result, args, 0, N, kinds, ZZGetInt32(args, 2 + N));
}

// external_define5 ... external_define8: (dll, name, result type), N reals.
template <int N>
void F_ExternalDefineReals(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // No types are read from the script, so the table registers three arguments whatever N is. The
    // zeroed array describes N reals, which depends on DLL_KIND_REAL being zero.
    const int32_t kinds[DLL_MAX_ARGUMENTS + 1] = {};
    Define(result, args, 0, N, kinds, ZZGetInt32(args, 2));
}

// (id, arguments ...): the id rounded, at most 17 arguments handed on.
void F_ExternalCall(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // With no id there is no args[0] to read, and result stays as it came.
    if (argc < 1) return;
    // lround takes halves away from zero, so 2.5 and 2.6 both name record 3. The fixed-count forms
    // convert with ZZGetInt32 instead, so a fractional id need not land on the same record.
    const int32_t id = static_cast<int32_t>(std::lround(ZZGetReal(args, 0)));
    // With 21 values, 20 follow the id and 17 are handed on; the remainder is dropped without a
    // message.
    const int32_t n = argc - 1 > DLL_MAX_ARGUMENTS + 1 ? DLL_MAX_ARGUMENTS + 1 : argc - 1;
    DLL_Call(id, n, args + 1, &result);
}

template <int N>
void F_ExternalCallN(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The count is N, not argc, so the registered argument count of N + 1 must hold or args would
    // be read past its end.
    DLL_Call(ZZGetInt32(args, 0), N, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DLL_Free(ZZGetString(args, 0)); }

// ---------------------------------------------------------------- variables by name

// The combined index of (i, j), or false (reported) when either is 32000 or
// more. A product beyond the 32-bit range stays a negative index, which names
// no element, rather than wrapping round onto one.
bool Index(int32_t i, int32_t j, int32_t* out) {
    // Only the upper limits are tested: 31999 passes, 32000 is refused, and *out is then left
    // untouched.
    if (i >= ARRAY_ROW_STRIDE || j >= ARRAY_ROW_STRIDE) {
        Error_ReportNonFatal("Array index >= 32000");
        return false;
    }
    // The product needs 64 bits because i may be far below zero: -100000 gives -3200000000, which
    // no int32_t holds, and becomes -1. At the top, (31999, 31999) gives 1023999999, which fits.
    // An ordinary case, (2, 5), gives 64005.
    const int64_t combined = int64_t{i} * ARRAY_ROW_STRIDE + j;
    *out = combined < INT32_MIN + 1 ? -1 : static_cast<int32_t>(combined);
    return true;
}

int32_t IdOf(RValue* args) {
    // A null name is looked up as an empty one, so the lookup is handed a string either way.
    const char* name = ZZGetString(args, 0);
    return Code_Variable_Lookup(name != nullptr ? name : "");
}

// Reads into result: the whole variable (Rank 0), element i (1) or (i, j) (2).
template <bool Global, int Rank>
void F_VariableGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    // For Rank 0 this value stays and stands for the whole variable. For the others a refused
    // index returns before the name is looked up and before result is released, so result is
    // unchanged.
    int32_t index = ARRAY_INDEX_NONE;
    if (Rank == 1 && !Index(0, ZZGetInt32(args, 1), &index)) return;
    if (Rank == 2 && !Index(ZZGetInt32(args, 1), ZZGetInt32(args, 2), &index)) return;
    const int32_t id = IdOf(args);
    // Released before the read writes into it. A local read without an instance stops here and
    // leaves result merely released.
    result.Free();
    if (Global) {
        Variable_GetGlobal(id, index, &result);
    } else if (self != nullptr) {
        Variable_GetValue(self, id, index, &result);
    }
}

template <bool Global, int Rank>
void F_VariableSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    int32_t index = ARRAY_INDEX_NONE;
    if (Rank == 1 && !Index(0, ZZGetInt32(args, 1), &index)) return;
    if (Rank == 2 && !Index(ZZGetInt32(args, 1), ZZGetInt32(args, 2), &index)) return;
    // The value follows the name and the indices: args[1] for a whole variable, args[2] for one
    // index, args[3] for two.
    RValue* value = &args[1 + Rank];
    const int32_t id = IdOf(args);
    if (Global) {
        Variable_SetGlobal(id, index, value);
    } else if (self != nullptr) {
        Variable_SetValue(self, id, index, value);
    }
}

// Whether the object holds user variable id: its slot was assigned, or its
// list has it. (A read would not tell: reading a variable never assigned
// gives 0 like any other.)
bool Holds(const ZZObjectBase* object, int32_t id) {
    // Ids below the user base belong to no user variable, and a null object holds none, so both
    // answer false. This also keeps the slot number below from going negative.
    if (object == nullptr || id < VARIABLE_USER_BASE) return false;
    const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
    // A slot inside the array decides alone: if it is unset the answer is false and the list is
    // not consulted. The list is asked only for ids beyond the array, or when there is no array.
    if (object->slots != nullptr && slot < object->slotCount) return object->slots[slot].Kind() != KIND_UNSET;
    return object->variables != nullptr && object->variables->Contains(id);
}

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // Built-in variables get no special case here, unlike the local form, and a missing global
    // object gives 0.
    SetReal(result, Holds(g_pGlobal, IdOf(args)) ? 1.0 : 0.0);
}

// A built-in variable always exists.
void F_VariableLocalExists(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    const int32_t id = IdOf(args);
    // The id must lie below both the range set aside for built-ins and the number registered.
    const bool builtin = id >= 0 && id < VARIABLE_BUILTIN_LIMIT && id < g_BuiltinVariableCount;
    // Without an instance the answer is 0 even for a built-in name, since self is tested first.
    SetReal(result, self != nullptr && (builtin || Holds(self, id)) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------- the rest

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    if (self != nullptr) self->SetAlarm(ZZGetInt32(args, 0), ZZGetInt32(args, 1));
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    // -1 is the answer when there is no instance to ask.
    SetReal(result, self != nullptr ? self->GetAlarm(ZZGetInt32(args, 0)) : -1);
}

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // The value may be of a kind other than string, as the text is made the way the string
    // built-in makes it. The block is owned here and must go back through MEM_FREE.
    char* text = String_FromValue(&args[0]);
    // The text is passed as data for %s, never as the format, so percent signs in it print as they
    // are.
    g_pOutputConsole->Output("%s\n", text);
    MEM_FREE(text);
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (g_overlayFlags == nullptr) return;
    // The bit is set only above one half: 0.5 clears it, 0.6 sets it.
    if (ZZGetReal(args, 0) > 0.5) {
        *g_overlayFlags |= kOverlayBit;
    } else {
        *g_overlayFlags &= ~kOverlayBit;
    }
}

// The main thread's nice value (the built-in runs on it); a change the system
// refuses (raising the priority without the right to) leaves it as it was.
void F_SetProgramPriority(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Rounded before the mapping, so 1.6 counts as priority 2 and gives nice -10.
    const int32_t nice = Misc_NiceOfPriority(static_cast<int32_t>(std::lround(ZZGetReal(args, 0))));
    // On Linux a thread id given to PRIO_PROCESS changes that one thread's nice value, so threads
    // already running keep theirs. A refusal is only logged; the script gets no sign of it.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) != 0)
        g_pDebugConsole->Output("set_program_priority: the system refused nice value %d\n", nice);
}

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, Window_ClipboardHasText() ? 1.0 : 0.0);
}

void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // The temporary string lives until the end of this statement, so its pointer is good for this
    // call only.
    ZZSetString(&result, Window_GetClipboardText().c_str());
}

void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // A value of another kind is ignored without a message and the clipboard keeps its content;
    // nothing is converted to text.
    if (args[0].Kind() == KIND_STRING) Window_SetClipboardText(args[0].GetString());
}

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetPointer(result, Window_GetSystemId(GR_WindowState().window));
}

void F_WindowDevice(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // A flag in pointer form, not an address: 1 when there is a device, 0 when there is none.
    SetPointer(result, GR_DeviceState().device ? 1 : 0);
}

void F_SetApplicationTitle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (args[0].Kind() == KIND_STRING) GR_Window_SetCaption(args[0].GetString());
}

// One row of a registration table. An argCount of -1 is used by the two built-ins that take a
// varying number and look at argc themselves.
struct Record {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// The registration orders; callable ids depend on them. The dates come
// between the variables and the rest.
const Record kBeforeDates[] = {
    // Events.
    {"event_perform", F_EventPerform, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
    {"event_inherited", F_EventInherited, 0},
    // Library functions.
    {"external_define", F_ExternalDefine, -1},
    {"external_define0", F_ExternalDefineMixed<0>, 3},
    {"external_define1", F_ExternalDefineMixed<1>, 4},
    {"external_define2", F_ExternalDefineMixed<2>, 5},
    {"external_define3", F_ExternalDefineMixed<3>, 6},
    {"external_define4", F_ExternalDefineMixed<4>, 7},
    {"external_define5", F_ExternalDefineReals<5>, 3},
    {"external_define6", F_ExternalDefineReals<6>, 3},
    {"external_define7", F_ExternalDefineReals<7>, 3},
    {"external_define8", F_ExternalDefineReals<8>, 3},
    {"external_call", F_ExternalCall, -1},
    {"external_call0", F_ExternalCallN<0>, 1},
    {"external_call1", F_ExternalCallN<1>, 2},
    {"external_call2", F_ExternalCallN<2>, 3},
    {"external_call3", F_ExternalCallN<3>, 4},
    {"external_call4", F_ExternalCallN<4>, 5},
    {"external_call5", F_ExternalCallN<5>, 6},
    {"external_call6", F_ExternalCallN<6>, 7},
    {"external_call7", F_ExternalCallN<7>, 8},
    {"external_call8", F_ExternalCallN<8>, 9},
    {"external_free", F_ExternalFree, 1},
    // Variables by name.
    {"variable_global_get", F_VariableGet<true, 0>, 1},
    {"variable_global_array_get", F_VariableGet<true, 1>, 2},
    {"variable_global_array2_get", F_VariableGet<true, 2>, 3},
    {"variable_local_get", F_VariableGet<false, 0>, 1},
    {"variable_local_array_get", F_VariableGet<false, 1>, 2},
    {"variable_local_array2_get", F_VariableGet<false, 2>, 3},
    {"variable_global_set", F_VariableSet<true, 0>, 2},
    {"variable_global_array_set", F_VariableSet<true, 1>, 3},
    {"variable_global_array2_set", F_VariableSet<true, 2>, 4},
    {"variable_local_set", F_VariableSet<false, 0>, 2},
    {"variable_local_array_set", F_VariableSet<false, 1>, 3},
    {"variable_local_array2_set", F_VariableSet<false, 2>, 4},
    {"variable_global_exists", F_VariableGlobalExists, 1},
    {"variable_local_exists", F_VariableLocalExists, 1},
};

// A row added or moved here changes the ids of those after it.
const Record kAfterDates[] = {
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
    {"show_debug_message", F_ShowDebugMessage, 1},
    {"show_debug_overlay", F_ShowDebugOverlay, 1},
    {"set_program_priority", F_SetProgramPriority, 1},
    {"clipboard_has_text", F_ClipboardHasText, 0},
    {"clipboard_get_text", F_ClipboardGetText, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1},
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_WindowDevice, 0},
    {"set_application_title", F_SetApplicationTitle, 1},
};

}  // namespace

// The three loops must keep this order, since ids are given by position: first the events, library
// functions and variables, then the dates, then the rest.
void InitMiscFunctions() {
    for (const Record& r : kBeforeDates) Code_Function_Register(r.name, r.function, r.argCount, 0);
    for (const DateFunctionRecord& r : Date_Functions()) Code_Function_Register(r.name, r.function, r.argCount, 0);
    for (const Record& r : kAfterDates) Code_Function_Register(r.name, r.function, r.argCount, 0);
}
// 39 rows before, 49 date built-ins and 11 rows after make 99. The 49 is a literal, so a change in
// the number of dates has to be made here and in FUNCTION_MISC_COUNT as well.
static_assert(std::size(kBeforeDates) + 49 + std::size(kAfterDates) == FUNCTION_MISC_COUNT,
              "the family registers 99 built-ins");

// Keeps the address, not the value, and a later call replaces it.
void Function_Misc_SetOverlayFlags(int* flags) { g_overlayFlags = flags; }

int32_t Misc_NiceOfPriority(int32_t priority) {
    // A lower nice value means a higher priority, hence the opposite signs. The steps are five
    // apart except the last, which goes to 19, the weakest Linux allows. Priority 0 and anything
    // outside -3 to 3 give 0.
    switch (priority) {
        case 1:
            return -5;
        case 2:
            return -10;
        case 3:
            return -15;
        case -1:
            return 5;
        case -2:
            return 10;
        case -3:
            return 19;
        default:
            return 0;
    }
}
