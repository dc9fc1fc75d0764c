// The call bridge through which compiled game code reaches the runtime: the
// stack-trace chain, built-in and extension calls by callable id, the
// with-block iterator, instance and object lookup by number, and the fatal
// run-time error entry ZZError.
//
// Thread: main thread only. The chain head, the current-function pointer, the
// scratch instance list and the error flags are plain globals.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

class CInstance;
class CObject;
class ZZObjectBase;

// ------------------------------------------------------------ stack trace

// One frame per running compiled function, kept on its native stack. The
// constructor pushes it on the chain; the destructor (also on unwinding)
// restores the caller's frame. functionName must outlive the frame; compiled
// code stores the source line before each statement.
struct StackTraceFrame {
    StackTraceFrame* previous;
    const char* functionName;
    int32_t line;

    explicit StackTraceFrame(const char* name);
    ~StackTraceFrame();
    StackTraceFrame(const StackTraceFrame&) = delete;
    StackTraceFrame& operator=(const StackTraceFrame&) = delete;

    // The innermost frame; null outside compiled code.
    static StackTraceFrame* head;
};

// --------------------------------------------------------------- callables
// (the id bases are in Files/Base/Runner_Ids.h)

// Calls built-in id as function(result, self, other, argc, args): result is
// released and left undefined first; the argc values are borrowed (copied
// bitwise, no reference counting) and stay the caller's. An id the loader did
// not resolve (-1, or outside the table) is not called: it is a fatal error
// naming the function where the reference table knows it. Returns result.
// Inline: it is on the path of every built-in call of compiled code.
inline RValue* ZZCallBuiltin(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                             RValue** args);
// The same for ids of 500000 and above: the arguments are copied with
// reference counting and released after the call.
RValue* ZZCallExtension(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id, RValue** args);

// The built-in being called (set by ZZCallBuiltin, kept until the next call);
// null before the first call.
extern const BuiltinFunction* g_pCurrentFunction;
// Its name for messages; the empty text before the first call.
const char* ZZCurrentFunctionName();
// Names the current built-in without calling one (tests and engine routines
// that report on a built-in's behalf).
void ZZSetCurrentFunctionName(const char* name);

// One entry of the compiled game's function reference table: a name that the
// compiled code calls and the callable id the loader found for it (-1: none).
struct ZZFunctionRef {
    const char* name;
    int32_t id;
};
// Installed by the loader after binding; read only to name an unresolved id
// in its error. The table is borrowed and must outlive the game.
void ZZSetFunctionReferences(const ZZFunctionRef* refs, int32_t count);

// Copies a value's 16 bytes for a built-in to borrow: no reference is counted.
// The copy goes field by field, at the widths the caller most likely just
// stored them with, so each load is forwarded from the caller's store; one
// 16-byte load over two or three smaller stores that have not yet retired
// waits for them (it cost more than the built-in's own work).
inline void ZZBorrowValue(RValue* to, const RValue* from) {
    to->v64 = from->v64;
    to->flags = from->flags;
    to->kind = from->kind;
}

// The out-of-line parts of ZZCallBuiltin: the fatal error of an id that names
// no built-in, and calls with more arguments than the inline block holds.
[[gnu::cold, gnu::noinline]] void ZZCallUnresolved(int32_t id);
[[gnu::noinline]] void ZZCallBuiltinMany(const BuiltinFunction* record, CInstance* self, CInstance* other,
                                         RValue* result, int32_t argc, RValue** args);

inline RValue* ZZCallBuiltin(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                             RValue** args) {
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(g_BuiltinFunctionCount)) [[unlikely]] {
        ZZCallUnresolved(id);
        return result;
    }
    const BuiltinFunction* record = &g_BuiltinFunctions[id];
    g_pCurrentFunction = record;
    result->Free();
    constexpr int32_t kInline = 4;
    if (argc > kInline) [[unlikely]] {
        ZZCallBuiltinMany(record, self, other, result, argc, args);
        return result;
    }
    alignas(RValue) unsigned char block[kInline * sizeof(RValue)];  // raw: every used slot is copied over
    RValue* array = reinterpret_cast<RValue*>(block);
    static_assert(kInline == 4, "one case below per slot of the block");
    switch (argc) {  // unrolled, so a call with a known count copies straight through
        case 4:
            ZZBorrowValue(&array[3], args[3]);
            [[fallthrough]];
        case 3:
            ZZBorrowValue(&array[2], args[2]);
            [[fallthrough]];
        case 2:
            ZZBorrowValue(&array[1], args[1]);
            [[fallthrough]];
        case 1:
            ZZBorrowValue(&array[0], args[0]);
            break;
        default:
            argc = 0;
    }
    record->function(*result, self, other, argc, array);
    return result;
}

// Extension functions n = id - 500000 are called through this, installed by
// the extension module (which dispatches by the function's kind). Null:
// nothing is called and result stays as it was.
using ZZExtensionCallFn = void (*)(int32_t n, int32_t argc, RValue* args, RValue* result);
void ZZSetExtensionCall(ZZExtensionCallFn fn);

// ------------------------------------------------------------- with-blocks

// Instance targets.
constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;
constexpr int32_t TARGET_SELF_ALT = -6;
constexpr int32_t TARGET_LOCAL = -7;

// Collects instances for a with-block; the bridge hands one to the world.
class ZZInstanceSink {
  public:
    virtual void Collect(CInstance* instance) = 0;

  protected:
    ~ZZInstanceSink() = default;
};

// What the bridge needs of the instances and objects; installed by the
// instance module. Every call is main-thread and must not run game code.
class ZZInstanceWorld {
  public:
    virtual ~ZZInstanceWorld() = default;
    // The current room's active instance list in depth order: its first
    // instance, then each instance's next link; null ends it.
    virtual CInstance* RoomFirst() = 0;
    virtual CInstance* RoomNext(CInstance* instance) = 0;
    // Neither marked destroyed nor deactivated.
    virtual bool IsEligible(CInstance* instance) = 0;
    // The instance-id map lookup; ids are >= 0.
    virtual CInstance* FindInstance(int32_t id) = 0;
    // The object table lookup; indices are >= 0.
    virtual CObject* FindObject(int32_t index) = 0;
    // Each of these hands every instance of its list to sink, in list order,
    // eligible or not: the object's family list (its instances and its
    // descendants'); the instances waiting to change into objectIndex; the
    // instances waiting to be activated whose object is objectIndex.
    virtual void VisitFamily(CObject* object, ZZInstanceSink& sink) = 0;
    virtual void VisitPendingChanges(int32_t objectIndex, ZZInstanceSink& sink) = 0;
    virtual void VisitPendingActivations(int32_t objectIndex, ZZInstanceSink& sink) = 0;
};
// Null: no room, no instances, no objects.
void ZZSetInstanceWorld(ZZInstanceWorld* world);

// Kept by the compiled function from ZZWithBegin to ZZWithEnd.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;    // entry 0 is a null sentinel; null when nothing was collected
    CInstance** cursor;  // after the next entry to visit
};

// Compiled code: if ZZWithBegin returns more than 0, run the block, then again
// while ZZWithNext returns true; always call ZZWithEnd. Inside the block self
// is the visited instance and other the self from before the block. Instances
// are visited from the last collected to the first and are not checked again.
int32_t ZZWithBegin(WithIterator* iterator, CInstance** self, CInstance** other, int32_t target);
bool ZZWithNext(WithIterator* iterator, CInstance** self);
void ZZWithEnd(WithIterator* iterator, CInstance** self, CInstance** other);

// Null for a negative or unknown id, or without an instance world.
CInstance* ZZFindInstance(int32_t id);
CObject* ZZFindObject(int32_t index);
// Adds instance to the scratch instance list; true when it was already there.
// Linear in the list's length over a whole collection.
bool ZZCollectInstance(CInstance* instance);
// Frees the scratch instance list and its duplicate marks (interpreter
// shutdown); the next with-block makes them again.
void ZZFreeWithScratch();
// Hands the scratch list's n collected instances s1 .. sn to a byte-code
// with-block: out receives [null, s1 .. s(n-1)] and *frameSelf becomes sn, so
// the visits run from the last collected to the first. out must hold
// max(n, 1) entries; the scratch list itself is left as it is (the caller
// empties it). Returns the cursor after the next entry to visit (out + n; out
// + 1 with *frameSelf unchanged when nothing was collected).
CInstance** ZZCopyInstanceList(CInstance** out, CInstance** frameSelf);

// ----------------------------------------------------------- new objects

// The locals scope of a script call made by the interpreter or the
// script-object layer: a registered object (from the pool when one is free) of
// slotCount KIND_UNSET slots and no outer scope. A negative count gives none.
ZZObjectBase* ZZNewScopeObject(int32_t slotCount);
// Makes value KIND_OBJECT (flags 0) holding a new plain registered object with
// one KIND_UNSET slot per instance variable of the game and no named entries;
// returns the object. For fresh values: what value held is not released.
// Objects belong to the collector (or their owner with the layer off).
ZZObjectBase* ZZNewObjectValue(RValue* value);

// -------------------------------------------------------------- byte code
// The encoding: Files/Code/VM_Format.h; the CODE, VARI and FUNC chunks and
// the debug information: Files/Code/VM_Load.h; the listing and source lines:
// Files/Code/VM_Listing.h.

// The interpreter itself: Files/Code/VM_ExecRun.h.

// ----------------------------------------------------------------- errors
// ZZError and its settings: Files/Code/Code_Error.h.
