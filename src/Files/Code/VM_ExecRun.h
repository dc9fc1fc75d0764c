// The byte-code interpreter: VM_Execute runs one code object on a typed value
// stack, the dispatch loop calls one handler per instruction, byte-code
// scripts call each other through call records on the same stack, and
// with-blocks keep their state there too.
//
// The value stack is one memory block per VM_Execute, filled from its end
// downwards in the byte code's 4-byte units: doubles and int64 take 8 bytes,
// float, int32, bool and string slots 4, a variable value a whole 16-byte
// RValue. A string slot holds a 32-bit handle into the table of live strings
// (the 4-byte unit is part of the format: pop.e distances, dup counts and ret
// sizes count in it). Call records and with-records are the interpreter's
// own and wider. Every handler checks what it takes and what it pushes
// against the current call record and the block, so damaged byte code ends
// in a run-time error, never in an access outside the stack or the body.
//
// Beside the block lies its tag map, one byte per 4-byte unit, saying what
// the engine itself put there: a value, a string handle, a with-record, or
// raw bytes. Only what the map names is read as a value, a string or a
// with-record, so byte code that puts raw bytes where one belongs can make
// the engine read numbers, never release or follow a pointer it did not
// make; and whatever values a run leaves in its block (dropped by damaged
// byte code or left on top) are released when the block goes.
//
// What the interpreter needs of the variables, scripts, objects and the
// window (folders above this one) it reaches through VMServices, which
// start-up installs. Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Format.h"

class CCode;
class CInstance;
class VMBuffer;
class ZZObjectBase;

// ----------------------------------------------------------------- records

// One byte-code script call in progress; written on the value stack below
// the call's arguments (VM_Execute writes a zeroed one below its own).
struct VMCallRecord {
    int32_t returnPc;
    int32_t argCount;          // the caller's VM_ArgumentCount
    int64_t prevRecordOffset;  // the caller's record as bytes back from the block's end; -1 none
    CInstance* self;
    CInstance* other;
    ZZObjectBase* argumentsObject;
    const VMBuffer* buffer;
    const VMBuffer* lineTable;
    const char* source;
    const char* name;
    struct JS_TryRecord* tryChain;  // the script-object layer's try entries, newest first; owned
    int32_t localsBorrowed;
    int32_t profiled;  // the call opened a profiler scope, which its return closes
    ZZObjectBase* locals;
    int64_t argBaseOffset;  // the caller's VM_Arguments as bytes back from the block's end; -1 none
    const CCode* code;      // the caller's code object
};
static_assert(sizeof(VMCallRecord) % 16 == 0, "records keep 16-byte values on 16-byte offsets");

// The state of one VM_Execute run; chained through inner/outer.
struct VMFrame {
    VMFrame* inner;
    VMFrame* outer;
    uint8_t* stackBlock;
    uint8_t* stackTags;  // one tag per 4-byte unit of stackBlock (VM_ExecInternal.h)
    int32_t localsBorrowed;
    ZZObjectBase* locals;
    CInstance* self;
    CInstance* other;
    const uint8_t* code;
    uint8_t* callRecord;  // the innermost VMCallRecord on the stack
    const VMBuffer* buffer;
    const char* name;
    const VMBuffer* lineTable;
    const char* source;
    const CCode* codeObject;
    int32_t stackSize;
    int32_t pc;
    int32_t depth;
    int32_t codeLength;
    int32_t instrPc;
    const uint64_t* boundaries;  // the running code's instruction starts, one bit per 4-byte word
    bool aborted;                // a run-time error ended the run: the nested calls are left without running more code
    // The argument state of the outer run (VM_ArgumentCount, VM_Arguments)
    // while this one runs, restored when it ends; the handler search moves it
    // when it leaves calls of the outer run.
    int32_t outerArgumentCount;
    RValue* outerArguments;
};

// ----------------------------------------------------------- VM-wide state

extern VMFrame* VM_CurrentFrame;
// The current byte-code call's arguments: the same state as the one Script
// Execute keeps (argument0 ... and argument_count read it), moved with the
// stack when it grows.
extern int32_t VM_ArgumentCount;
extern RValue* VM_Arguments;
extern uint64_t VM_ExecuteCount;  // runs of the dispatch loop
extern uint64_t VM_BranchCount;   // b, bt and bf executed
extern uint64_t VM_ReturnCount;   // ret and frame pops
extern uint64_t VM_PumpCount;     // message pumps made by branches
extern bool VM_Trace;             // -trace, options.ini Trace: log every run and script call
extern bool VM_ListingFlag;       // off; nothing turns it on
extern bool& VM_ErrorsMuted;      // the watch evaluation's muting (g_ZZErrorMuted)
extern bool VM_ObjectLayer;       // the script-object layer is on
// Nested VM_Execute runs past this many show the "Stack overflow..." box.
constexpr int32_t kVMMaxNesting = 256;
// The value stack stops growing here: a deeper recursion is a stack overflow.
constexpr int32_t kVMMaxStackBytes = 64 << 20;
// The same limit as the running program holds it (kVMMaxStackBytes at
// start); fuzzing lowers it, since the block grows in 16384-byte steps, each
// copying the whole stack.
extern int32_t VM_MaxStackBytes;
// Instructions a run may still execute before it ends as a muted error; -1:
// no limit (fuzzing sets one so that a damaged loop ends).
extern int64_t VM_InstructionBudget;
// The longest string an operator may make in bytes before the run ends as a
// run-time error; -1: only the string's own limit (a longer one fails as a
// failed allocation does). Fuzzing sets one, so that a damaged loop cannot
// double a text into gigabytes.
extern int64_t VM_StringByteLimit;

// --------------------------------------------------------------- services

// What the interpreter uses of the modules above it; start-up installs the
// real ones (Top/Quillon_Interpreter). Each null member reads as "nothing
// found" / "nothing done".
struct VMServices {
    bool (*getValue)(CInstance* instance, int32_t id, int32_t index, RValue* out);
    bool (*setValue)(CInstance* instance, int32_t id, int32_t index, RValue* value);
    bool (*getGlobal)(int32_t id, int32_t index, RValue* out);
    void (*setGlobal)(int32_t id, int32_t index, RValue* value);
    bool (*getScoped)(int32_t id, int32_t index, RValue* out);
    void (*setScoped)(int32_t id, int32_t index, RValue* value);
    bool (*deleteScoped)(int32_t id, int32_t index);
    bool (*getFromTarget)(int32_t target, int32_t id, int32_t index, RValue* out);
    bool (*setOnTarget)(int32_t target, int32_t id, int32_t index, RValue* value);
    const char* (*targetObjectName)(int32_t target);
    bool (*isArray)(int32_t id);
    // The built-in variables: their count and the getter of one (no instance).
    int32_t (*builtinCount)();
    bool (*builtinGet)(int32_t id, int32_t index, RValue* out);
    // Script index's code object: false for a missing script; code null for
    // a compiled one.
    bool (*scriptCode)(int32_t index, CCode** code);
    const char* (*scriptName)(int32_t index);
    const char* (*objectName)(int32_t index);
    // A message box with no owner window and an OK button.
    void (*messageBox)(const char* text, const char* caption);
};
void VM_SetServices(const VMServices& services);
const VMServices& VM_Services();

// ------------------------------------------------ script-object exceptions

// One try statement of a byte-code call, chained from its record's tryChain
// (newest first). Positions are byte offsets of the running code; -1 none.
// Made by the layer's "@@try_hook@@" (MEM_ALLOC), freed by "@@try_unhook@@"
// or by the interpreter when the call's record goes.
struct JS_TryRecord {
    JS_TryRecord* previous;
    int32_t catchPc;
    int32_t finallyPc;
};
// Frees a chain of try records.
void VM_FreeTryChain(JS_TryRecord* chain);

// The exception hand-off between the script-object layer (which throws and
// searches for the handler) and the dispatch loops (which unwind to it).
// Process-wide, main thread only.
struct JS_ExceptionState {
    RValue value;                      // the last thrown value; owns its content
    bool pending = false;              // set by a throw, cleared by "@@finish_catch@@"
    bool unwinding = false;            // calls and loops return until the handler frame's loop resumes
    VMFrame* handlerFrame = nullptr;   // the run whose code holds the handler; null none
    int64_t handlerTopBack = 0;        // where the value goes: bytes back from that frame's block end
};
extern JS_ExceptionState JS_PendingException;

// The throws of the instructions (ReferenceErrors and TypeErrors of the
// variable instructions, the operators' layer faces and callv): while the
// layer is on they are its exceptions; otherwise the installed thrower takes
// them, and without one the text is a run-time error. errorName is
// "ReferenceError" or "TypeError".
using VMThrowFn = void (*)(const char* errorName, const char* message);
void VM_SetThrowHandler(VMThrowFn fn);

// --------------------------------------------------------------- running

// Runs code's byte code from its start offset with self and other. result
// (may be null) receives the value left on top; locals (null: a new locals
// object of the VARI local count, freed afterwards) is borrowed; the argc
// values at args are copied onto the stack. Flag bit 0 puts self at the head
// of the scope chain for the run. argumentsObject: the script-object
// layer's Arguments object of the call (null for none), which locals slot 0
// holds while the layer is on.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZZObjectBase* locals = nullptr,
                int32_t argc = 0, const RValue* args = nullptr, int32_t flags = 0,
                ZZObjectBase* argumentsObject = nullptr);
// The dispatch loop over a filled frame.
void VM_Run(VMFrame* frame, RValue* result);
// The same loop with the debugger's checks (Files/Code/VM_ExecDebug.h),
// taken by every run while a debugger server exists. freeLocals: the
// frame's own locals object is freed at the end (a frame built by the
// debugger's watch evaluation).
void VM_RunDebug(VMFrame* frame, RValue* result, bool freeLocals);
// The debugger's watch run: code (length bytes, borrowed, at least one
// instruction, 4-aligned) runs as its own frame named "watch" on a fresh
// zero-filled 16384-byte stack through the debugging loop, with self and
// other, and locals (null: a new locals object of the game's local count,
// freed afterwards; else borrowed); result receives the value left on top.
// The current frame and the argument state are the same afterwards as
// before. False when the code does not hold whole instructions or the run
// ended in a run-time error.
bool VM_RunWatch(const uint8_t* code, int32_t length, CInstance* self, CInstance* other, ZZObjectBase* locals,
                 RValue* result);
// Leaves the innermost byte-code call: its locals and arguments are released
// and real 0 lies in its deepest argument slot, the new top.
uint8_t* VM_PopFrame(uint8_t* top, VMFrame* frame);
// Enters script code with the argc values at args (the top); returns the new top.
uint8_t* VM_CallScript(CCode* script, int32_t argc, uint8_t* args, VMFrame* frame, ZZObjectBase* locals,
                       ZZObjectBase* argumentsObject);
// Grows the block 16384 bytes when the top is within 1024 bytes of its
// start; returns the (moved) top.
uint8_t* VM_GrowStack(uint8_t* top, VMFrame* frame);
// The run-time error exit: muted, the run ends; otherwise a fatal error
// (ZZError), after which the instruction goes on.
void VM_Error(VMFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The start-up step "VM Init" and its place in the shutdown list.
void VM_Init();
void VM_Shutdown();

// Converts the typed slot at slot into value; returns the address past it.
// Strings give a string value without a reference of its own.
const uint8_t* VMSlotToRValue(RValue* value, uint32_t type, const uint8_t* slot);

// ------------------------------------------------------------ string slots

// The record behind a string slot's handle (null for 0 or an unknown one).
RefCountedString* VM_StringFromHandle(uint32_t handle);
// A handle for record (one reference of the caller's moves to the table).
uint32_t VM_StringHandle(RefCountedString* record);
// Drops the handle's reference.
void VM_ReleaseStringHandle(uint32_t handle);
// Live handles (tests: every run leaves none behind).
int32_t VM_LiveStringHandles();

// -------------------------------------------------------- the error report

// Where the running byte code is, for the error report: the innermost run's
// code name, and with debug information its line and source line. running
// is false outside byte code.
struct VMErrorLocation {
    bool running = false;
    const char* name = "";
    bool hasLine = false;
    int32_t line = -1;
    const char* sourceLine = "";
    int32_t actionNumber = -1;  // from a "qsl_Object_..._<n>" name; -1 none
};
VMErrorLocation VM_GetErrorLocation();
