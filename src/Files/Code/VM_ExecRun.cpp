/*
 * Interprets byte code on a value stack that grows downwards inside one heap block per run.
 * VM_Execute or VM_RunWatch builds a frame with its block, tags and bottom call record; VM_Run or
 * VM_RunDebug then fetches words and dispatches them through g_handlers, where each handler takes
 * the stack top and returns the new one. A script call does not recurse: it pushes a VMCallRecord
 * and swaps the frame's code, and a return copies the record back. Tags beside the stack say which
 * units hold values, strings or with-records, so leftovers can be released. A fatal error sets
 * frame->aborted, which both loops test.
 */
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_ExecInternal.h"
#include "Files/Code/VM_Listing.h"
#include "Files/Code/VM_Load.h"
#include "Files/Code/VM_SourceLine.h"
#include "Platform/MemoryManager.h"

// The frame where error reports start looking. Frames are local variables of VM_Execute and
// VM_RunWatch, so both put the previous pointer back before they return.
VMFrame* VM_CurrentFrame = nullptr;
// Count and base of the arguments of the script now running. VM_Arguments points into a stack
// block, with argument 0 at the lowest address, so GrowBlock has to move it along with the block.
// VM_CallScript saves both in its record for the caller.
int32_t VM_ArgumentCount = 0;
RValue* VM_Arguments = nullptr;
uint64_t VM_ExecuteCount = 0;
uint64_t VM_BranchCount = 0;
uint64_t VM_ReturnCount = 0;
uint64_t VM_PumpCount = 0;
bool VM_Trace = false;
bool VM_ListingFlag = false;
// A reference, not a copy: setting either name changes the other. While it is set, ErrorText ends
// the run even for errors that would otherwise be reported and passed over.
bool& VM_ErrorsMuted = g_ZZErrorMuted;
bool VM_ObjectLayer = false;
// Negative means no limit. A budget of 3 lets three instructions run, counting 3, 2, 1, and faults
// at the fourth fetch, when it reads 0.
int64_t VM_InstructionBudget = -1;
// Negative means no limit. NewTextRecord faults on a text longer than this, so a text of exactly
// this many bytes still passes.
int64_t VM_StringByteLimit = -1;
int32_t VM_MaxStackBytes = kVMMaxStackBytes;
JS_ExceptionState JS_PendingException;

namespace {

// Both the smallest size of a block and the step it grows by. One tag byte covers four stack
// bytes, so each step also brings 4096 tag bytes.
constexpr int32_t kStackBlockSize = 16384;
using vm::kStackMargin;
constexpr uint32_t kWithMagic = 0x57495448;  // the first word of a with-record on the stack
constexpr uint32_t kRecordSize = sizeof(VMCallRecord);

VMServices g_services{};
// Runs now open inside one another through VM_Execute and VM_RunWatch. Both refuse to start at
// kVMMaxNesting, since each level also uses native stack.
int32_t g_nesting = 0;
VMThrowFn g_throw = nullptr;

// Open with-blocks of every run, innermost last. The stack holds only a
// checked reference to its entry, so byte code cannot hand popenv a list
// of its own making.
struct WithEntry {
    // Holds the saved self and other and the list still to be visited, which CloseWiths frees when
    // the block is left without its popenv.
    WithIterator it;
    const VMFrame* frame;
    int32_t depth;
};
// The interpreter's tables live until the process ends: a world stopped by
// an exit handler (fuzzing, tests) still shuts the interpreter down after the
// static destructors that ran before that handler.
std::vector<WithEntry>& Withs() {
    static auto* withs = new std::vector<WithEntry>;
    return *withs;
}
// The with-record on the stack: 16 bytes.
struct WithWord {
    uint32_t magic;
    uint32_t entry;  // index in Withs()
    int32_t depth;
    // popenv recomputes this before it uses the index. For entry 2 at depth 1 it is 0x57495448 ^ 2
    // ^ 1 = 0x5749544B.
    uint32_t check;  // entry ^ magic ^ depth
};
static_assert(sizeof(WithWord) == 16, "a with-record takes a whole value slot");

// ----------------------------------------------------------- string handles

struct StringTable {
    // A record keeps its position while its handle is live. After handles 1, 2 and 3, releasing 2
    // empties records[1] and puts 2 on the free list, so the next string gets 2 again.
    std::vector<RefCountedString*> records;  // handle - 1
    std::vector<uint32_t> free;
    int32_t live = 0;
};
StringTable& Strings() {
    static auto* table = new StringTable;
    return *table;
}

// A handler takes the instruction word, the stack top, the operand bytes behind the word and the
// frame, and returns the new top. frame->pc already points past the instruction by then, so a
// handler that moves control overwrites pc.
uint8_t* DoB(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBt(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBf(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoCall(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBreakSlot(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

// The dispatch table by instruction slot (opcode & 0x1F).
constexpr std::array<vm::Handler, 32> kHandlers = {
    vm::DoPush,
    vm::DoPushLocal,
    vm::DoPushGlobal,
    vm::DoPushBuiltin,
    vm::DoPushImmediate,
    vm::DoPop,
    vm::DoDup,
    vm::DoConv,
    vm::DoMul,
    vm::DoDiv,
    vm::DoRem,
    vm::DoMod,
    vm::DoAdd,
    vm::DoSub,
    vm::DoAnd,
    vm::DoOr,
    vm::DoXor,
    vm::DoNeg,
    vm::DoNot,
    vm::DoShl,
    vm::DoShr,
    vm::DoSet,
    DoB,
    DoBt,
    DoBf,
    DoCall,
    DoPushEnv,
    DoPopEnv,
    DoRet,
    DoExit,
    vm::DoPopNull,
    DoBreakSlot,
};
// A mutable copy: VM_SetOperatorHandler replaces single entries here and finds the defaults again
// in kHandlers.
std::array<vm::Handler, 32> g_handlers = kHandlers;

// Instruction starts of code made outside the loaded block (tests, fuzzing),
// kept for the outermost run.
std::vector<std::pair<const uint8_t*, std::vector<uint64_t>>>& LooseBoundaries() {
    static auto* list = new std::vector<std::pair<const uint8_t*, std::vector<uint64_t>>>;
    return *list;
}

// ----------------------------------------------------------------- errors

void VFormat(char* text, size_t size, const char* format, va_list args) { std::vsnprintf(text, size, format, args); }

// VM_Error and vm::Fault both finish here. Unmuted, the text is reported and only endRun stops the
// run; muted, nothing is reported, g_ExecutionError is set and the run stops either way. Stopping
// sets both fields because a later branch or a restored caller can move pc again, while aborted
// still keeps the loops from fetching.
void ErrorText(VMFrame* frame, const char* text, bool endRun) {
    if (VM_ErrorsMuted) {
        g_ExecutionError = true;
        if (frame != nullptr) {
            frame->pc = frame->codeLength;
            frame->aborted = true;
        }
        return;
    }
    ZZError("%s", text);
    if (endRun && frame != nullptr) {
        frame->pc = frame->codeLength;
        frame->aborted = true;
    }
}

// The "Stack overflow..." box, in place of the platform's stack fault; the
// run then ends as if its code had ended.
void StackOverflow(VMFrame* frame, const char* name) {
    Console_DebugAndStderr("Stack overflow... in %s\n", name != nullptr ? name : "");
    if (!Error_IsSilent() && g_services.messageBox != nullptr)
        g_services.messageBox(name != nullptr ? name : "", "Stack overflow...");
    // The frame is null when VM_Execute refuses a run for nesting too deeply: that run has no
    // frame yet, so there is nothing to stop.
    if (frame != nullptr) {
        frame->pc = frame->codeLength;
        frame->aborted = true;
    }
}

// ------------------------------------------------------------ frame state

inline uint8_t* BlockEnd(const VMFrame* frame) { return frame->stackBlock + frame->stackSize; }

// The instruction starts of code's byte code: its code entry's when it runs
// the entry's body, else walked once for this outermost run.
const uint64_t* BoundariesOf(const CCode* code) {
    const VMBuffer* b = code->byteCode;
    const VMCodeEntry* e = VM_GetCodeEntry(code->index);
    // Equal data and length mean that the code runs the entry's own body, whose boundaries are
    // kept with the entry. Code that carries the index but another body fails this test and gets
    // its own walk.
    if (e != nullptr && e->body == b->data && e->length == static_cast<uint32_t>(b->length))
        return VM_CodeBoundaries(code->index);
    auto& loose = LooseBoundaries();
    // One bit stands for each 4-byte position, 64 to a word, with one more for the end: a 256-byte
    // body needs 65 bits, so 256 / 256 + 1 = 2 words.
    for (auto& [data, bits] : loose) {
        if (data == b->data && bits.size() == static_cast<size_t>(b->length) / 256 + 1) return bits.data();
    }
    // Frames keep the returned pointer. Growing the outer list moves the inner vectors but not
    // their buffers, so pointers handed out earlier stay valid until VM_Execute clears the list.
    loose.emplace_back(b->data, std::vector<uint64_t>{});
    VM_FindBoundaries(b->data, static_cast<uint32_t>(b->length), &loose.back().second);
    return loose.back().second.data();
}

// Points the frame's code fields at code, except pc, which callers set from startOffset.
// VM_CallScript must have saved the caller's fields in its record before this. Empty source text
// becomes null, so VM_GetErrorLocation needs just a null test.
void SwitchCode(VMFrame* frame, const CCode* code) {
    frame->codeObject = code;
    frame->buffer = code->byteCode;
    frame->code = code->byteCode->data;
    frame->codeLength = code->byteCode->length;
    frame->boundaries = BoundariesOf(code);
    frame->name = code->name != nullptr ? code->name : "";
    frame->lineTable = code->lineTable;
    frame->source = code->sourceText != nullptr && code->sourceText[0] != 0 ? code->sourceText : nullptr;
}

// Frees the lists of the with-blocks still open in frame at depth or deeper
// (a call left from inside a with-block, or the end of the run).
void CloseWiths(const VMFrame* frame, int32_t depth) {
    std::vector<WithEntry>& withs = Withs();
    // Entries stand in the order their blocks were opened, so those to drop lie together at the
    // back. Leaving depth 2 drops this frame's entries of depth 2 and stops at one of depth 1 or
    // at another run's. self and other are not put back here; RestoreCaller takes them from the
    // call record.
    while (!withs.empty() && withs.back().frame == frame && withs.back().depth >= depth) {
        MEM_FREE(withs.back().it.list);
        withs.pop_back();
    }
}

// The branch target of word at instrPc: inside the body, where an
// instruction starts (or at its end).
bool BranchTo(VMFrame* frame, uint32_t word) {
    // The offset counts words from the branch instruction itself, not from the next one: at 40
    // with offset -3 the target is 40 - 12 = 28. The 64-bit sum keeps a large offset from wrapping
    // back into the body. A target equal to codeLength is allowed and ends the script.
    const int64_t target = int64_t{frame->instrPc} + 4 * int64_t{VM_BranchOffset(word)};
    if (target < 0 || target > frame->codeLength || (target & 3) != 0) {
        vm::Fault(frame, "Branch target %lld lies outside the code (%d bytes) of %s", static_cast<long long>(target),
                  frame->codeLength, frame->name);
        return false;
    }
    // Without this check a branch could land on an operand word and run its data as an opcode.
    if (frame->boundaries != nullptr && !VM_IsBoundary(frame->boundaries, static_cast<uint32_t>(target))) {
        vm::Fault(frame, "Branch target %lld lies inside an instruction of %s", static_cast<long long>(target),
                  frame->name);
        return false;
    }
    frame->pc = static_cast<int32_t>(target);
    return true;
}

// A start offset where no instruction starts ends the run before it begins.
bool StartsOnInstruction(VMFrame* frame) {
    // A pc at or past the end passes, since nothing will be fetched there.
    if (frame->boundaries == nullptr || frame->pc >= frame->codeLength ||
        VM_IsBoundary(frame->boundaries, static_cast<uint32_t>(frame->pc)))
        return true;
    vm::Fault(frame, "The start offset %d of %s lies inside an instruction", frame->pc, frame->name);
    return false;
}

// ----------------------------------------------------------------- branches

void CountBranch() {
    ++VM_BranchCount;
    // The masked count is zero once every 4096 branches, so a script that loops for long still
    // lets the platform's messages through. DoB, DoBt and DoBf are counted; popenv's jump back to
    // its body is not.
    if ((VM_BranchCount & 0xFFF) == 0) {
        ++VM_PumpCount;
        ProcessMessages();
    }
}

uint8_t* DoB(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    CountBranch();
    BranchTo(frame, word);
    return top;
}

uint8_t* Conditional(uint32_t word, uint8_t* top, VMFrame* frame, bool when) {
    CountBranch();
    // The 4 bytes are consumed whether or not the branch is taken. When Take fails it has already
    // stopped the run, so top stays where it was.
    if (!vm::Take(frame, top, 4, when ? "DoBt" : "DoBf")) return top;
    const bool value = vm::Load<int32_t>(top) != 0;
    if (value == when) BranchTo(frame, word);
    return top + 4;
}
uint8_t* DoBt(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    return Conditional(word, top, frame, true);
}
uint8_t* DoBf(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    return Conditional(word, top, frame, false);
}

// -------------------------------------------------------------------- calls

using vm::ArgumentCopy;
using vm::ReplaceArguments;

uint8_t* CallBuiltin(VMFrame* frame, uint8_t* top, int32_t id, int32_t n) {
    RValue result;
    // The unsigned casts send a negative id down the same path as one past the table. The call
    // still yields a real in place of its arguments, unless the error ended the run.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(g_BuiltinFunctionCount)) {
        ZZCallUnresolved(id);
        result.kind = KIND_REAL;
        return frame->aborted ? top : ReplaceArguments(frame, top, n, result);
    }
    const BuiltinFunction* record = &g_BuiltinFunctions[id];
    // A built-in reads the arguments it was registered with: fewer is a call
    // no compiler makes, and the function would read past them.
    if (record->argCount > n) {
        vm::Fault(frame, "DoCall :: %s takes %d arguments, the call gives %d", record->name, record->argCount, n);
        return top;
    }
    g_pCurrentFunction = record;
    // Read once, so that Push and Pop stay paired even if the function switches profiling on or
    // off.
    const bool profiled = ProfilingActive;
    if (profiled) CProfiler::Push(PROFILE_BUILTIN, id);
    {
        StackTraceFrame trace(record->name);
        trace.line = -1;
        // The function works on these copies, and gets null when there are none. The inner scope
        // ends the copy and the stack trace entry before ReplaceArguments releases the original
        // slots.
        ArgumentCopy copy(top, n);
        record->function(result, frame->self, frame->other, n, n > 0 ? copy.values.data() : nullptr);
    }
    // Set again so that errors from here on are located in this frame, whatever the function ran.
    VM_CurrentFrame = frame;
    if (profiled) CProfiler::Pop();
    // An exception left the built-in: the loop unwinds; the arguments stay
    // (the stack's tags release them).
    if (JS_PendingException.unwinding) {
        result.Free();
        return top;
    }
    return ReplaceArguments(frame, top, n, result);
}

uint8_t* CallExtension(VMFrame* frame, uint8_t* top, int32_t id, int32_t n) {
    RValue result;
    result.kind = KIND_REAL;
    {
        // An extension gets an array of pointers to its arguments, where a built-in gets the
        // values in a row. If it writes no result, the call yields the real that result starts as.
        ArgumentCopy copy(top, n);
        ZZCallExtension(frame->self, frame->other, &result, n, id, copy.pointers.data());
    }
    VM_CurrentFrame = frame;
    return ReplaceArguments(frame, top, n, result);
}

// callv: the script-object layer's call of a function value.
uint8_t* CallValue(uint32_t word, uint8_t* top, VMFrame* frame) {
    if (!VM_ObjectLayer) {
        vm::Fault(frame, "DoCall :: callv needs the script object layer");
        return top;
    }
    return vm::g_LayerFaces.callValue(word, top, frame);
}

// Picks the callee by the range its id falls in. Built-ins and extensions run to completion here
// and leave their result on the stack; a script only gets its record and frame set up, and the
// interpreter loop then runs its body.
uint8_t* DoCall(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    if (VM_Type1(word) == OPTYPE_VARIABLE) return CallValue(word, top, frame);
    if (VM_Type1(word) != OPTYPE_INT32 || (VM_Opcode(word) & VM_OPF_OPERAND) == 0) {
        VM_Error(frame, "DoCall :: Execution Engine type error");
        return top;
    }
    const int32_t id = vm::Load<int32_t>(operand);
    // At most 65535 arguments, so 16 * n stays within 32 bits. Argument 0 lies at top and the last
    // one deepest.
    int32_t n = static_cast<int32_t>(word & 0xFFFF);
    if (!vm::Take(frame, top, 16u * static_cast<uint32_t>(n), "DoCall")) return top;
    // The callee reads its arguments as values: raw bytes there would be a
    // value the engine never made.
    for (int32_t i = 0; i < n; ++i) {
        if (!vm::IsValue(frame, top + 16 * i)) {
            vm::Fault(frame, "DoCall :: argument %d of the call is no value", i);
            return top;
        }
    }
    if (id >= 0 && id < CALLABLE_SCRIPT_BASE) {
        top = CallBuiltin(frame, top, id, n);
    } else if (id >= CALLABLE_EXTENSION_BASE) {
        // The script test further down has no upper bound, so extension ids must be picked out
        // before it. Negative ids fit none of the ranges and end in the unresolved case.
        top = CallExtension(frame, top, id, n);
    } else if (id >= CALLABLE_SCRIPT_BASE) {
        int32_t index = id - CALLABLE_SCRIPT_BASE;
        if (id == CALLABLE_SCRIPT_EXECUTE) {
            if (n == 0) {
                VM_Error(frame, "call to non-existent script\n");
                RValue zero;
                zero.kind = KIND_REAL;
                return ReplaceArguments(frame, top, 0, zero);
            }
            RValue first = vm::LoadValue(top);
            // This argument names the script, so it is read before its slot is released and then
            // dropped. With n = 3, arguments 1 and 2 become the callee's 0 and 1. With n = 1, n
            // falls to 0 and the result lands in the slot just freed.
            index = ZZGetInt32(&first, 0);
            // The other arguments go on; the result still takes the deepest slot.
            vm::ReleaseSlot(frame, OPTYPE_VARIABLE, top);
            top += 16;
            --n;
        }
        CCode* code = nullptr;
        // An index without a script is an error. A script that exists but has null code is not:
        // VM_CallScript answers that one with a real 0.
        const bool exists = g_services.scriptCode != nullptr && g_services.scriptCode(index, &code);
        if (!exists) {
            VM_Error(frame, "call to non-existent script\n");
            RValue zero;
            zero.kind = KIND_REAL;
            return frame->aborted ? top : ReplaceArguments(frame, top, n, zero);
        }
        top = VM_CallScript(code, n, top, frame, nullptr, nullptr);
    } else {
        ZZCallUnresolved(id);
        RValue zero;
        zero.kind = KIND_REAL;
        return frame->aborted ? top : ReplaceArguments(frame, top, n, zero);
    }
    if (frame->aborted) return top;
    // A script call has just moved top down by a whole record, so the free margin is checked again
    // before the next instruction.
    return VM_GrowStack(top, frame);
}

// ---------------------------------------------------------------- returns

void RestoreCaller(VMFrame* frame, const VMCallRecord& record) {
    // The order counts here: frame->callRecord still names the callee's record, and frame->depth
    // must still be the callee's when CloseWiths compares it with the open entries. The chain
    // pointer on the stack is cleared so that the freed chain cannot be reached through it again.
    VM_FreeTryChain(record.tryChain);
    vm::Store<JS_TryRecord*>(frame->callRecord + offsetof(VMCallRecord, tryChain), nullptr);
    CloseWiths(frame, frame->depth);
    --frame->depth;
    if (record.profiled) CProfiler::Pop();
    frame->self = record.self;
    frame->other = record.other;
    frame->pc = record.returnPc;
    frame->codeObject = record.code;
    // The caller's instruction starts: branches and handler positions in its
    // code are checked against them, not against the callee's.
    frame->boundaries = record.code != nullptr && record.code->byteCode == record.buffer ? BoundariesOf(record.code)
                                                                                       : nullptr;
    frame->buffer = record.buffer;
    frame->lineTable = record.lineTable;
    frame->source = record.source;
    frame->name = record.name;
    // Records keep positions as distances from the block's end. GrowBlock adds room at the low
    // end, so addresses change while these distances do not.
    frame->callRecord = record.prevRecordOffset < 0 ? nullptr : BlockEnd(frame) - record.prevRecordOffset;
    frame->code = record.buffer != nullptr ? record.buffer->data : nullptr;
    frame->codeLength = record.buffer != nullptr ? record.buffer->length : 0;
    // Locals created for this call are freed; borrowed ones belong to whoever passed them in.
    if (frame->localsBorrowed == 0) FreeObject(frame->locals);
    frame->locals = record.locals;
    frame->localsBorrowed = record.localsBorrowed;
    uint8_t* args = reinterpret_cast<uint8_t*>(VM_Arguments);
    // This has to come before VM_Arguments is replaced, since it still names the callee's
    // arguments. Slots the script has already emptied carry no value tag and are skipped.
    for (int32_t i = 0; i < VM_ArgumentCount; ++i) vm::ReleaseSlot(frame, OPTYPE_VARIABLE, args + 16 * i);
    VM_Arguments =
        record.argBaseOffset < 0 ? nullptr : reinterpret_cast<RValue*>(BlockEnd(frame) - record.argBaseOffset);
    VM_ArgumentCount = record.argCount;
}

// The deepest argument slot of the call whose record lies at at.
uint8_t* ResultSlot(uint8_t* at, int32_t argc) { return at + kRecordSize + 16 * argc - 16; }

uint8_t* DoRet(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    ++VM_ReturnCount;
    if (frame->depth == 0) {
        // The outermost script returns by stopping the loop. Its value stays on the stack, where
        // VM_Run or VM_RunDebug picks it up.
        frame->pc = frame->codeLength;
        return top;
    }
    const uint32_t type = (word >> 16) & 0xFF;
    uint32_t size = 4;
    if (type == OPTYPE_DOUBLE || type == OPTYPE_INT64) {
        size = 8;
    } else if (type == OPTYPE_VARIABLE || type == OPTYPE_SPECIAL) {
        size = 16;
    } else if (type >= 7) {
        size = 0;
    }
    if (type == OPTYPE_SPECIAL) {
        // This type brings no value of its own, so a default one is pushed and then taken like the
        // others. Reserve may move the block, so the old top must not be used after it.
        if ((top = vm::Reserve(frame, top, 16)) == nullptr) return top;
        top -= 16;
        vm::PutValue(frame, top, RValue{});
    }
    if (!vm::Take(frame, top, size, "DoRet")) return top;
    // Both edges are tested, because either one in the middle of a tagged group would leave part
    // of a value behind.
    if (size > 0 && (vm::InsideGroup(frame, top) || vm::InsideGroup(frame, top + size))) {
        vm::Fault(frame, "DoRet :: the returned %u bytes cut through a value", size);
        return top;
    }
    // What the returned bytes are moves with them: a whole value or a string
    // handle keeps its tags, anything else arrives as raw bytes.
    uint8_t returned[16] = {};
    std::memcpy(returned, top, size);
    const bool value = size == 16 && vm::IsValue(frame, top);
    const bool string = size == 4 && vm::IsString(frame, top);
    // Ownership moves with the copied bytes. Without its tags the old slot is no longer released
    // when the stack is cleared, which would drop the reference a second time.
    if (value || string) vm::Untag(frame, top, size);
    uint8_t* at = frame->callRecord;
    // Read before RestoreCaller puts the caller's count into VM_ArgumentCount.
    const int32_t argc = VM_ArgumentCount;
    const VMCallRecord record = vm::Load<VMCallRecord>(at);
    RestoreCaller(frame, record);
    // The result replaces the deepest argument. With argc = 3 the slot starts 32 bytes past the
    // record's end; with argc = 0 it is the record's own last 16 bytes, so the record had to be
    // copied out first.
    uint8_t* slot = ResultSlot(at, argc);
    if (value) {
        vm::PutValue(frame, slot, vm::LoadValue(returned));
    } else if (string) {
        vm::PutString(frame, slot, vm::Load<uint32_t>(returned));
    } else {
        vm::ClearSlow(frame, slot, size);
        std::memcpy(slot, returned, size);
    }
    return slot;
}

uint8_t* DoExit(uint32_t, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (frame->depth > 0) return VM_PopFrame(top, frame);
    frame->pc = frame->codeLength;
    return top;
}

// ------------------------------------------------------------- with-blocks

uint8_t* DoPushEnv(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    // With this bit set the stack holds a 16-byte value naming an object; without it, a 4-byte
    // instance target.
    if ((word & 0x00800000) != 0) {
        if (!vm::Take(frame, top, 16, "DoPushEnv")) return top;
        RValue value;
        if (!vm::TakeValue(frame, top, &value, "DoPushEnv")) return top;
        ZZObjectBase* object = vm::ObjectOfValue(value);
        const bool isObject = value.Kind() == KIND_OBJECT;
        value.Free();
        if (isObject && !VM_ObjectLayer) {
            vm::Fault(frame, "pushenv of an object value needs the script object layer");
            return top + 16;
        }
        if (object == nullptr) {
            VM_Error(frame, "FOo");
            return top + 16;
        }
        // A single record over the object: popenv finds nothing pending.
        WithEntry entry{};
        entry.frame = frame;
        entry.depth = frame->depth;
        entry.it.savedSelf = frame->self;
        entry.it.savedOther = frame->other;
        frame->other = frame->self;
        frame->self = reinterpret_cast<CInstance*>(object);  // the layer's objects run as self
        std::vector<WithEntry>& withs = Withs();
        const uint32_t index = static_cast<uint32_t>(withs.size());
        withs.push_back(entry);
        // The record takes the slot the value has just left, so top does not move.
        vm::PutRaw(frame, top,
                   WithWord{kWithMagic, index, frame->depth, index ^ kWithMagic ^ static_cast<uint32_t>(frame->depth)});
        // popenv accepts the 16 bytes only under these tags, so equal bytes pushed by other
        // instructions do not pass for a record.
        vm::Store<uint32_t>(vm::TagsAt(frame, top), vm::kWithTags);
        return top;
    }
    if (!vm::Take(frame, top, 4, "DoPushEnv")) return top;
    const int32_t target = vm::Load<int32_t>(top);
    top += 4;
    // Room is made before ZZWithBegin changes self and other, so a failure here leaves both as
    // they were.
    if ((top = vm::Reserve(frame, top, 16)) == nullptr) return top;
    WithEntry entry{};
    entry.frame = frame;
    entry.depth = frame->depth;
    int32_t n = 0;
    entry.it.savedSelf = frame->self;
    entry.it.savedOther = frame->other;
    if (target == TARGET_GLOBAL) {
        // This refusal and the next leave n at 0. An unmuted run goes on after the report, with
        // the record pushed and the body skipped.
        VM_Error(frame, "Cannot use global in with statement");
    } else if (target == TARGET_LOCAL) {
        VM_Error(frame, "Cannot use local in with statement");
    } else {
        n = ZZWithBegin(&entry.it, &frame->self, &frame->other, target);
    }
    std::vector<WithEntry>& withs = Withs();
    const uint32_t index = static_cast<uint32_t>(withs.size());
    withs.push_back(entry);
    top -= 16;
    vm::PutRaw(frame, top,
               WithWord{kWithMagic, index, frame->depth, index ^ kWithMagic ^ static_cast<uint32_t>(frame->depth)});
    vm::Store<uint32_t>(vm::TagsAt(frame, top), vm::kWithTags);
    // The record is pushed even when there is nothing to visit, because the popenv branched to
    // expects one.
    if (n <= 0) BranchTo(frame, word);  // past the body, to its popenv
    return top;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    std::vector<WithEntry>& withs = Withs();
    // Too few bytes or missing tags give an empty record, whose magic of 0 fails the next test, so
    // one message covers every case. A proper record must also name the newest entry, opened by
    // this frame at this depth.
    const WithWord w = vm::CanTake(frame, top, 16) && vm::IsWith(frame, top) ? vm::Load<WithWord>(top) : WithWord{};
    if (w.magic != kWithMagic || w.check != (w.entry ^ kWithMagic ^ static_cast<uint32_t>(w.depth)) ||
        w.entry + 1 != withs.size() || withs.back().frame != frame || w.depth != frame->depth) {
        vm::Fault(frame, "DoPopEnv :: popenv without its pushenv in %s", frame->name);
        return top;
    }
    WithEntry& entry = withs.back();
    // Type byte 0xF0 ends the block without asking for another instance. Otherwise, while one
    // remains, self moves on to it and the branch leads back to the body; the record stays on the
    // stack for the next popenv.
    if (((word >> 16) & 0xFF) != 0xF0 && ZZWithNext(&entry.it, &frame->self)) {
        BranchTo(frame, word);
        return top;
    }
    ZZWithEnd(&entry.it, &frame->self, &frame->other);
    withs.pop_back();
    vm::Untag(frame, top, 16);
    return top + 16;
}

// --------------------------------------------------------------- break

// A breakpoint or a finished step: the game waits in the debugger with the
// breakpoints lifted, then the instruction the break word stood for runs
// (its own word, fetched again) and the breakpoints go back in.
uint8_t* DoBreakStop(uint8_t* top, VMFrame* frame) {
    // Steps back to the stopped instruction. instrPc is left alone, so a branch run from here
    // still measures its offset from the right place.
    frame->pc = frame->instrPc;
    // Both returns below have to put the breakpoints back in, the early one included.
    VM_LiftBreakpoints();
    if (VM_Debugger().waitWhilePaused != nullptr) VM_Debugger().waitWhilePaused();
    VM_CurrentFrame = frame;
    // Read after the wait, not before it, so a run ended meanwhile is noticed.
    const int32_t pc = frame->pc;
    if (frame->aborted || pc + 4 > frame->codeLength) {
        VM_InstallBreakpoints();
        return top;
    }
    const uint32_t word = vm::Load<uint32_t>(frame->code + pc);
    const uint32_t size = VM_InstructionSize(word);
    if (VM_Opcode(word) == VM_OP_BREAK && (word & 0xFFFF) == 0) {
        // A break word of the code itself, no breakpoint's: fetched again it
        // would stop again without end, so it runs nothing more.
        frame->pc = pc + 4;
    } else if (static_cast<int64_t>(pc) + size > frame->codeLength) {
        vm::Fault(frame, "The operand of the instruction at %d runs past the end of the code (%d bytes) of %s", pc,
                  frame->codeLength, frame->name);
    } else {
        frame->pc = pc + static_cast<int32_t>(size);
        // Dispatched from here instead of the loop, so the instruction runs while its breakpoint
        // is still lifted.
        top = g_handlers[VM_Slot(word)](word, top, frame->code + pc + 4, frame);
        VM_CurrentFrame = frame;
    }
    VM_InstallBreakpoints();
    return top;
}

uint8_t* DoBreakSlot(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    // The slot is just the low five bits of the opcode, so this entry also receives opcodes other
    // than break. Those are handled as popnull.
    if (VM_Opcode(word) != VM_OP_BREAK) return vm::DoPopNull(word, top, operand, frame);
    if ((word & 0xFFFF) == 0xFFFF) {
        if (!vm::Take(frame, top, 4, "DoBreak")) return top;
        // Immediate 0xFFFF checks an array index and leaves it on the stack. Indexes from 0 to
        // ARRAY_ROW_STRIDE - 1 pass without a report.
        const int32_t index = vm::Load<int32_t>(top);
        if (index < 0) {
            VM_Error(frame, "Array index must be +'ve");
        } else if (index >= ARRAY_ROW_STRIDE) {
            VM_Error(frame, "Array index must be < %d", ARRAY_ROW_STRIDE);
        }
    }
    // Immediate 0 (a breakpoint, or the end of a step) stops only with a
    // debugger; every other immediate does nothing.
    if ((word & 0xFFFF) == 0 && VM_DebuggerPresent()) return DoBreakStop(top, frame);
    return top;
}

}  // namespace

// ----------------------------------------------------------------- helpers

namespace vm {

// For conditions a run cannot go on from: it reports as VM_Error does and also stops the run. It
// still returns, so a handler has to hand back a top afterwards. Text beyond 1023 characters is
// cut off.
void Fault(VMFrame* frame, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    VFormat(text, sizeof text, format, args);
    va_end(args);
    ErrorText(frame, text, true);
}

bool Take(VMFrame* frame, const uint8_t* top, uint32_t bytes, const char* handler) {
    if (CanTake(frame, top, bytes)) return true;
    // The count in the message runs from top to the call record, which covers the bytes this
    // script has pushed. Past that lie the record itself and the arguments.
    Fault(frame, "%s :: the instruction takes %u bytes, %lld lie on the value stack", handler, bytes,
          static_cast<long long>(frame->callRecord - top));
    return false;
}

uint8_t* ReserveGrowing(VMFrame* frame, uint8_t* top, uint32_t bytes) {
    // Keeps kStackMargin bytes free beyond the request. One growth adds 16384 bytes, which a large
    // request can exceed, hence the loop. Pointers into the block taken before this call may be
    // stale afterwards; only the returned top counts.
    while (top - frame->stackBlock < static_cast<int64_t>(bytes) + kStackMargin) {
        uint8_t* grown = GrowBlock(top, frame);
        // GrowBlock returns the old top on overflow, so aborted is what shows the failure here.
        if (grown == nullptr || frame->aborted) return nullptr;
        top = grown;
    }
    return top;
}

void Throw(VMFrame* frame, const char* kind, const char* text) {
    // The layer's own throw comes first, then the function set by VM_SetThrowHandler, and a plain
    // run-time error when there is neither.
    if (VM_ObjectLayer && g_LayerFaces.throwError != nullptr) {
        g_LayerFaces.throwError(kind, text);
        return;
    }
    if (g_throw != nullptr) {
        g_throw(kind, text);
        return;
    }
    VM_Error(frame, "%s", text);
}

void ReleaseSlot(VMFrame* frame, uint32_t type, uint8_t* at) {
    if (type == OPTYPE_VARIABLE) {
        // The tags decide, not the type alone: a slot without the matching tag is left as it is,
        // so a second release does nothing. Afterwards the slot is blanked and untagged, as its
        // reference is gone.
        if (!IsValue(frame, at)) return;
        RValue v = LoadValue(at);
        v.Free();
        StoreUndefined(at);
        Untag(frame, at, 16);
    } else if (type == OPTYPE_STRING || type == OPTYPE_DEBUGSTRING) {
        if (!IsString(frame, at)) return;
        VM_ReleaseStringHandle(Load<uint32_t>(at));
        Store<uint32_t>(at, 0);
        Untag(frame, at, 4);
    }
}

bool TakeValue(VMFrame* frame, uint8_t* at, RValue* out, const char* handler) {
    if (!IsValue(frame, at)) {
        Fault(frame, "%s :: no value lies on the value stack where the instruction takes one", handler);
        return false;
    }
    *out = LoadValue(at);
    // Ownership passes to out: the slot is blanked without a Free, and freeing the value becomes
    // the caller's task.
    StoreUndefined(at);
    Untag(frame, at, 16);
    return true;
}

bool TakeString(VMFrame* frame, uint8_t* at, RefCountedString** out, const char* handler) {
    if (!IsString(frame, at)) {
        Fault(frame, "%s :: no string lies on the value stack where the instruction takes one", handler);
        return false;
    }
    const uint32_t handle = Load<uint32_t>(at);
    RefCountedString* record = VM_StringFromHandle(handle);
    // Taking a reference before the handle gives up its own keeps the record alive when the handle
    // held the last one. The new reference belongs to the caller, who may also get null, since
    // handle 0 stands for no string.
    if (record != nullptr) record->IncRef();
    VM_ReleaseStringHandle(handle);
    Store<uint32_t>(at, 0);
    Untag(frame, at, 4);
    *out = record;
    return true;
}

namespace {

// Releases the group whose unit u (of the block) carries tag t, and clears
// its tags.
void ReleaseGroup(VMFrame* frame, int64_t u, uint8_t t) {
    uint8_t* tags = frame->stackTags;
    uint8_t* at = frame->stackBlock + 4 * u;
    if (t == kTagString) {
        VM_ReleaseStringHandle(Load<uint32_t>(at));
        Store<uint32_t>(at, 0);
        tags[u] = kTagRaw;
        return;
    }
    // A value or with-record: its first unit lies t - 1 or t - 5 units back.
    const int64_t first = u - (t < kTagWith ? t - kTagValue : t - kTagWith);
    const uint32_t whole = t < kTagWith ? kValueTags : kWithTags;
    // The four tags are compared as one 32-bit word. If unit 10 carries the third tag of a value,
    // first is 8 and units 8 to 11 must hold the full sequence. Otherwise only the tag is dropped
    // and the bytes are not read as a value, since they may hold no valid pointer.
    if (first < 0 || t > kTagString || Load<uint32_t>(tags + first) != whole) {
        tags[u] = kTagRaw;  // not a whole group: nothing the engine made lies here
        return;
    }
    // A with-record just loses its tags. Its list belongs to the entry in Withs(), which popenv or
    // CloseWiths disposes of.
    if (t < kTagWith) {
        RValue v = LoadValue(frame->stackBlock + 4 * first);
        v.Free();
        StoreUndefined(frame->stackBlock + 4 * first);
    }
    std::memset(tags + first, 0, 4);
}

}  // namespace

void ClearSlow(VMFrame* frame, uint8_t* at, uint32_t bytes) {
    // Turns the byte range into 4-byte units. A group lying only partly inside the range is
    // released whole, since half a value cannot be kept.
    const int64_t from = (at - frame->stackBlock) >> 2;
    const int64_t end = from + (bytes >> 2);
    for (int64_t u = from; u < end; ++u) {
        // Eight raw units at a time: a call record is written over free space.
        if (u + 8 <= end && Load<uint64_t>(frame->stackTags + u) == 0) {
            // Seven here and one from the loop make the step of eight.
            u += 7;
            continue;
        }
        const uint8_t t = frame->stackTags[u];
        if (t != kTagRaw) ReleaseGroup(frame, u, t);
    }
}

void ReleaseBlock(VMFrame* frame) {
    // Walks the whole block rather than the part in use, so values left by abandoned calls are
    // released too. It has to run while both the block and its tags still exist.
    const int64_t units = frame->stackSize >> 2;
    const uint8_t* tags = frame->stackTags;
    for (int64_t u = 0; u < units; ++u) {
        // Eight raw units at a time: most of a block is empty.
        if ((u & 7) == 0 && u + 8 <= units && Load<uint64_t>(tags + u) == 0) {
            u += 7;
            continue;
        }
        if (tags[u] != kTagRaw) ReleaseGroup(frame, u, tags[u]);
    }
}

RefCountedString* NewTextRecord(VMFrame* frame, int64_t n, const char* handler) {
    if (VM_StringByteLimit >= 0 && n > VM_StringByteLimit) {
        Fault(frame, "%s :: a string of %lld bytes is longer than this run allows", handler, static_cast<long long>(n));
        return nullptr;
    }
    // The record counts its length in 32 bits (and its NUL): a longer text is
    // memory no string can have.
    if (n < 0 || n >= INT32_MAX) OutOfMemoryHandler(n + 1);
    return new RefCountedString(static_cast<int32_t>(n));
}

// Reads the live table, so an operator replaced through VM_SetOperatorHandler is seen here as
// well.
Handler HandlerFor(uint32_t slot) { return g_handlers[slot & VM_SLOT_MASK]; }

// Moves result into the deepest argument's slot, as ReplaceArguments says.
uint8_t* ReplaceArguments(VMFrame* frame, uint8_t* args, int32_t n, const RValue& result) {
    // All n arguments give way to one result. For n = 3 the slot is args + 32, so the stack gets
    // two slots shorter. For n = 0 there is no slot to reuse and one is pushed, which may move the
    // block, so callers must go on with the returned top.
    for (int32_t i = 0; i < n; ++i) ReleaseSlot(frame, OPTYPE_VARIABLE, args + 16 * i);
    uint8_t* slot = args + 16 * (n - 1);
    if (n == 0) {
        uint8_t* top = Reserve(frame, args, 16);
        if (top == nullptr) {
            RValue dropped = result;
            dropped.Free();
            return args;
        }
        slot = top - 16;
    }
    PutValue(frame, slot, result);
    return slot;
}

// ------------------------------------------------- the layer faces' stand-ins
//
// With the layer absent its byte code is byte code no compiler made for the
// game: the operators' modes and callv end the run naming the handler, the
// scopes report a run-time error.
namespace {

const char* BinaryName(uint32_t slot) {
    switch (slot) {
        case VM_ADD:
            return "DoAdd";
        case VM_SUB:
            return "DoSub";
        case VM_MUL:
            return "DoMul";
        case VM_DIV:
            return "DoDiv";
        case VM_MOD:
            return "DoMod";
        case VM_AND:
            return "DoAnd";
        case VM_OR:
            return "DoOr";
        case VM_XOR:
            return "DoXor";
        case VM_SHL:
            return "DoShl";
        default:
            return "DoShr";
    }
}
uint8_t* NoBinary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
    // The fault has stopped the run, so the operands are not taken. They stay on the stack until
    // ReleaseBlock frees them.
    Fault(frame, "%s :: mode %u needs the script object layer", BinaryName(slot), (word >> 8) & 0xF);
    return top;
}
uint8_t* NoUnary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
    const char* handler = slot == VM_NEG ? "DoNeg" : slot == VM_NOT ? "DoNot" : "DoConv";
    Fault(frame, "%s :: mode %u needs the script object layer", handler, (word >> 8) & 0xF);
    return top;
}
uint8_t* NoCompare(uint32_t word, uint8_t* top, VMFrame* frame) {
    Fault(frame, "DoSet :: compare kind %u needs the script object layer", (word >> 8) & 0xF);
    return top;
}
uint8_t* NoCallValue(uint32_t, uint8_t* top, VMFrame* frame) {
    Fault(frame, "DoCall :: callv needs the script object layer");
    return top;
}
void NoScope(VMFrame* frame, const Ref& ref) {
    VM_Error(frame, "Variable scope %d needs the script object layer", ref.scope);
}
void NoReadProperty(VMFrame* frame, const Ref& ref, const RValue&, RValue*) { NoScope(frame, ref); }
void NoReadElement(VMFrame* frame, const Ref& ref, const RValue&, const RValue&, RValue*) { NoScope(frame, ref); }
void NoReadArgument(VMFrame* frame, const Ref& ref, RValue*) { NoScope(frame, ref); }
void NoWriteProperty(VMFrame* frame, const Ref& ref, const RValue&, const RValue*) { NoScope(frame, ref); }
void NoWriteElement(VMFrame* frame, const Ref& ref, const RValue&, const RValue&, const RValue*) {
    NoScope(frame, ref);
}
void NoWriteArgument(VMFrame* frame, const Ref& ref, const RValue*) { NoScope(frame, ref); }
bool NoDeleteMember(VMFrame* frame, const Ref& ref, const RValue&, const RValue&, RValue*) {
    NoScope(frame, ref);
    return false;
}

constexpr LayerFaces kNoLayerFaces{NoBinary,       NoUnary,         NoCompare,      NoCallValue,
                                   NoReadProperty, NoReadElement,   NoReadArgument, NoWriteProperty,
                                   NoWriteElement, NoWriteArgument, NoDeleteMember, nullptr};

}  // namespace

LayerFaces g_LayerFaces = kNoLayerFaces;

void LayerFaces_Set(const LayerFaces* faces) {
    g_LayerFaces = kNoLayerFaces;
    if (faces == nullptr) return;
    const LayerFaces& f = *faces;
    LayerFaces& g = g_LayerFaces;
    if (f.binary != nullptr) g.binary = f.binary;
    if (f.unary != nullptr) g.unary = f.unary;
    if (f.compare != nullptr) g.compare = f.compare;
    if (f.callValue != nullptr) g.callValue = f.callValue;
    if (f.readProperty != nullptr) g.readProperty = f.readProperty;
    if (f.readElement != nullptr) g.readElement = f.readElement;
    if (f.readArgument != nullptr) g.readArgument = f.readArgument;
    if (f.writeProperty != nullptr) g.writeProperty = f.writeProperty;
    if (f.writeElement != nullptr) g.writeElement = f.writeElement;
    if (f.writeArgument != nullptr) g.writeArgument = f.writeArgument;
    if (f.deleteMember != nullptr) g.deleteMember = f.deleteMember;
    g.throwError = f.throwError;
}

ZZObjectBase* ObjectOfValue(const RValue& v) {
    if (v.Kind() == KIND_OBJECT) return v.pObj;
    if (v.Kind() != KIND_PTR || v.ptr == nullptr) return nullptr;
    // The pointer is compared with the table's entries by address alone and is not read until it
    // is found there, so a stale one yields null. The price is a walk over the table's whole
    // capacity.
    for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
        if (ObjectTable.items[i] != nullptr && static_cast<void*>(ObjectTable.items[i]) == v.ptr)
            return ObjectTable.items[i];
    }
    return nullptr;
}

}  // namespace vm

void VM_SetOperatorHandler(uint32_t slot, vm::Handler handler) {
    // Slots outside the range from VM_CONV to VM_SET are ignored without a report. A null handler
    // puts the default back.
    if (slot < VM_CONV || slot > VM_SET) return;
    g_handlers[slot] = handler != nullptr ? handler : kHandlers[slot];
}

// ----------------------------------------------------------------- services

void VM_SetServices(const VMServices& services) { g_services = services; }
const VMServices& VM_Services() { return g_services; }

// ---------------------------------------------------------- string handles

RefCountedString* VM_StringFromHandle(uint32_t handle) {
    StringTable& t = Strings();
    // Handles are positions plus one, which leaves 0 for a null string. A released handle also
    // gives null until it is handed out again.
    if (handle == 0 || handle > t.records.size()) return nullptr;
    return t.records[handle - 1];
}

uint32_t VM_StringHandle(RefCountedString* record) {
    if (record == nullptr) return 0;
    StringTable& t = Strings();
    // The table takes over the caller's reference: no count is raised here, and
    // VM_ReleaseStringHandle lowers it later.
    ++t.live;
    if (!t.free.empty()) {
        const uint32_t handle = t.free.back();
        t.free.pop_back();
        t.records[handle - 1] = record;
        return handle;
    }
    t.records.push_back(record);
    return static_cast<uint32_t>(t.records.size());
}

void VM_ReleaseStringHandle(uint32_t handle) {
    StringTable& t = Strings();
    // The null test makes a second release do nothing. Without it the handle would be queued twice
    // and later be given to two strings at once.
    if (handle == 0 || handle > t.records.size() || t.records[handle - 1] == nullptr) return;
    t.records[handle - 1]->DecRef();
    t.records[handle - 1] = nullptr;
    t.free.push_back(handle);
    --t.live;
}

int32_t VM_LiveStringHandles() { return Strings().live; }

// Reads one typed stack slot as an RValue and returns the address behind it, so slots can be read
// in a row. The result only borrows: values are copied bit for bit and strings looked up without a
// new reference, so the slot remains the owner. An int64 beyond 2^53 can lose its lowest bits as a
// double. An unknown type leaves value unchanged and does not advance.
const uint8_t* VMSlotToRValue(RValue* value, uint32_t type, const uint8_t* slot) {
    switch (type) {
        case OPTYPE_DOUBLE:
            value->val = vm::Load<double>(slot);
            value->flags = 0;
            value->kind = KIND_REAL;
            return slot + 8;
        case OPTYPE_FLOAT:
            value->val = vm::Load<float>(slot);
            value->flags = 0;
            value->kind = KIND_REAL;
            return slot + 4;
        case OPTYPE_INT32:
            value->val = vm::Load<int32_t>(slot);
            value->flags = 0;
            value->kind = KIND_REAL;
            return slot + 4;
        case OPTYPE_INT64:
            value->val = static_cast<double>(vm::Load<int64_t>(slot));
            value->flags = 0;
            value->kind = KIND_REAL;
            return slot + 8;
        case OPTYPE_BOOL:
            value->val = vm::Load<int32_t>(slot) != 0 ? 1.0 : 0.0;
            value->flags = 0;
            value->kind = KIND_BOOL;
            return slot + 4;
        case OPTYPE_VARIABLE:
            std::memcpy(static_cast<void*>(value), slot, 16);
            return slot + 16;
        case OPTYPE_STRING:
        case OPTYPE_DEBUGSTRING:
            value->v64 = 0;
            value->pString = VM_StringFromHandle(vm::Load<uint32_t>(slot));
            value->flags = 0;
            value->kind = KIND_STRING;
            return slot + 4;
        case 9:
            value->v64 = 0;
            value->flags = 0;
            value->kind = KIND_UNDEFINED;
            return slot;
        default:
            return slot;
    }
}

// ------------------------------------------------------------------ errors

void VM_Error(VMFrame* frame, const char* format, ...) {
    // For errors a script may survive: unless errors are muted, the run goes on after the report.
    // Callers therefore have to supply a result themselves, as DoCall does with a real 0 for an
    // unknown script.
    char text[1024];
    va_list args;
    va_start(args, format);
    VFormat(text, sizeof text, format, args);
    va_end(args);
    ErrorText(frame, text, false);
}

// ------------------------------------------------------------------- stack

uint8_t* VM_GrowStack(uint8_t* top, VMFrame* frame) {
    // Cheap while the margin is free. Otherwise the block may move, so the caller has to go on
    // with the returned top.
    if (top - frame->stackBlock >= kStackMargin) return top;
    return vm::GrowBlock(top, frame);
}

uint8_t* vm::GrowBlock(uint8_t* top, VMFrame* frame) {
    if (frame->stackSize + kStackBlockSize > VM_MaxStackBytes) {
        // The old block, its tags and top all remain valid here, so the frame can still be unwound
        // and released in the normal way.
        StackOverflow(frame, frame->name);
        return top;
    }
    const int32_t size = frame->stackSize + kStackBlockSize;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size));
    uint8_t* tags = static_cast<uint8_t*>(MEM_ALLOC_ZERO(size / 4));
    uint8_t* oldEnd = BlockEnd(frame);
    // Room is added at the low end, towards which the stack grows, so contents move up by 16384
    // bytes and tags by 4096. A top at offset 100 of a 16384-byte block lies 16284 from the end;
    // in the new 32768-byte block that is offset 16484.
    std::memcpy(block + kStackBlockSize, frame->stackBlock, static_cast<size_t>(frame->stackSize));
    std::memcpy(tags + kStackBlockSize / 4, frame->stackTags, static_cast<size_t>(frame->stackSize / 4));
    const int64_t topBack = oldEnd - top;
    const int64_t recordBack = frame->callRecord != nullptr ? oldEnd - frame->callRecord : -1;
    // Arguments lying in some other block have not moved and keep their address.
    const bool argsHere = reinterpret_cast<uint8_t*>(VM_Arguments) >= frame->stackBlock &&
                          reinterpret_cast<uint8_t*>(VM_Arguments) < oldEnd;
    const int64_t argsBack = argsHere ? oldEnd - reinterpret_cast<uint8_t*>(VM_Arguments) : 0;
    MEM_FREE(frame->stackBlock);
    MEM_FREE(frame->stackTags);
    frame->stackBlock = block;
    frame->stackTags = tags;
    frame->stackSize = size;
    uint8_t* end = block + size;
    if (recordBack >= 0) frame->callRecord = end - recordBack;
    if (argsHere) VM_Arguments = reinterpret_cast<RValue*>(end - argsBack);
    return end - topBack;
}

// ------------------------------------------------------------------- calls

namespace {

// With the script-object layer on, a call's locals hold its Arguments object
// (null when none) in slot 0, flags 5.
void PutArgumentsObject(ZZObjectBase* locals, ZZObjectBase* argumentsObject) {
    // Locals without a first slot have no place for the object and are left alone.
    if (!VM_ObjectLayer || locals == nullptr || locals->slots == nullptr || locals->slotCount < 1) return;
    RValue& slot = locals->slots[0];
    slot.Free();
    slot.pObj = argumentsObject;
    slot.flags = 5;
    slot.kind = KIND_OBJECT;
}

}  // namespace

uint8_t* VM_PopFrame(uint8_t* top, VMFrame* frame) {
    // Leaves a call that returned nothing: an exit, the end of its code, or unwinding. The caller
    // finds a real 0 in the result slot, so a call leaves a value there either way. It needs depth
    // > 0, because the bottom record has no caller to go back to.
    ++VM_ReturnCount;
    (void)top;
    uint8_t* at = frame->callRecord;
    const int32_t argc = VM_ArgumentCount;
    const VMCallRecord record = vm::Load<VMCallRecord>(at);
    RestoreCaller(frame, record);
    uint8_t* slot = ResultSlot(at, argc);
    vm::PutReal(frame, slot, 0.0);
    return slot;
}

uint8_t* VM_CallScript(CCode* script, int32_t argc, uint8_t* args, VMFrame* frame, ZZObjectBase* locals,
                       ZZObjectBase* argumentsObject) {
    // An empty script has nothing to run, so no record is pushed and 0 replaces the arguments at
    // once.
    if (script == nullptr || script->byteCode == nullptr || script->byteCode->length <= 0) {
        RValue zero;
        zero.kind = KIND_REAL;
        return ReplaceArguments(frame, args, argc, zero);
    }
    if (VM_Trace) g_pDebugConsole->Output("script call = %s\n", script->name != nullptr ? script->name : "");
    uint8_t* end = BlockEnd(frame);
    // Kept as a distance because Reserve may move the block, and the failure path still has to
    // return a top inside the current one.
    const int64_t argsBack = end - args;
    if ((args = vm::Reserve(frame, args, kRecordSize)) == nullptr) return BlockEnd(frame) - argsBack;
    end = BlockEnd(frame);
    VMCallRecord record{};
    // The record is filled before SwitchCode and the assignments after it overwrite the caller's
    // fields. returnPc already lies past the call instruction, so the caller resumes behind it.
    record.returnPc = frame->pc;
    record.argCount = VM_ArgumentCount;
    record.prevRecordOffset = frame->callRecord != nullptr ? end - frame->callRecord : -1;
    record.self = frame->self;
    record.other = frame->other;
    record.argumentsObject = argumentsObject;
    record.buffer = frame->buffer;
    record.lineTable = frame->lineTable;
    record.source = frame->source;
    record.name = frame->name;
    record.localsBorrowed = frame->localsBorrowed;
    record.locals = frame->locals;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(VM_Arguments);
    // -1 stands for arguments outside this block, which RestoreCaller turns into null.
    record.argBaseOffset = base >= frame->stackBlock && base < end ? end - base : -1;
    record.code = frame->codeObject;
    record.profiled = ProfilingActive ? 1 : 0;
    uint8_t* at = args - kRecordSize;
    // Leftovers of earlier pushes may still carry tags here. If those stayed, the raw bytes of the
    // record would later be released as if they were values.
    vm::ClearSlow(frame, at, kRecordSize);
    vm::Store(at, record);

    SwitchCode(frame, script);
    frame->pc = script->startOffset;
    // A fault here does not cut the setup short: the loop is going to pop this record, so the
    // record and the locals must be complete.
    StartsOnInstruction(frame);
    frame->callRecord = at;
    VM_ArgumentCount = argc;
    VM_Arguments = reinterpret_cast<RValue*>(args);
    if (locals != nullptr) {
        frame->locals = locals;
        frame->localsBorrowed = 1;
    } else {
        frame->locals = ZZNewScopeObject(script->localCount);
        frame->localsBorrowed = 0;
    }
    PutArgumentsObject(frame->locals, argumentsObject);
    ++frame->depth;
    if (record.profiled) CProfiler::Push(PROFILE_CODE, script->index);
    // The record's address is the new top. The script pushes below it and starts with nothing of
    // its own to take.
    return at;
}

// ------------------------------------------------------------------ running

namespace {

// After an instruction that left the unwinding flag set: in the handler's
// frame the run goes on at the handler (the search set pc) with the thrown
// value on the stack at the handler's position; true. Any other frame: false.
bool ResumeAtHandler(VMFrame* frame, uint8_t** top) {
    JS_ExceptionState& state = JS_PendingException;
    // The flag stays set, so this run ends. The built-in call that started it then returns to an
    // outer loop, which asks the same question for its own frame.
    if (state.handlerFrame != frame) return false;
    if (frame->aborted) {  // a run-time error ended the run: nothing resumes
        state.unwinding = false;
        return false;
    }
    // The handler's position is a distance from the block's end, so it survives a growth of the
    // block. With handlerTopBack = 200 the thrown value goes to end - 216, one slot further down.
    // A negative distance fails the test against 16, and one too deep would leave no margin.
    const int64_t back = state.handlerTopBack + 16;
    if (back > frame->stackSize - kStackMargin || back < 16) {
        vm::Fault(frame, "The handler's stack position lies outside the value stack of %s", frame->name);
        state.unwinding = false;
        return false;
    }
    // The handler's position came from byte code: it must start an instruction.
    if (frame->pc < 0 || !StartsOnInstruction(frame)) {
        if (frame->pc < 0) vm::Fault(frame, "The handler position %d lies outside the code of %s", frame->pc, frame->name);
        state.unwinding = false;
        return false;
    }
    uint8_t* at = BlockEnd(frame) - back;
    RValue copy(state.value);  // the exception slot keeps its own reference
    vm::PutValue(frame, at, copy);
    // The stack slot owns the reference now, so the local is blanked to keep it from counting as a
    // second owner.
    copy.v64 = 0;
    copy.kind = KIND_UNDEFINED;
    state.unwinding = false;
    *top = at;
    return true;
}

}  // namespace

void VM_FreeTryChain(JS_TryRecord* chain) {
    while (chain != nullptr) {
        JS_TryRecord* previous = chain->previous;
        MEM_FREE(chain);
        chain = previous;
    }
}

void VM_SetThrowHandler(VMThrowFn fn) { g_throw = fn; }

void VM_Run(VMFrame* frame, RValue* result) {
    ++VM_ExecuteCount;
    // The stack counts as empty when top equals the call record, so the run starts with nothing
    // pushed.
    uint8_t* top = frame->callRecord;
    const int32_t savedCount = VM_ArgumentCount;
    VM_CurrentFrame = frame;
    for (;;) {
        while (frame->pc < frame->codeLength && !frame->aborted) {
            if (VM_InstructionBudget >= 0 && VM_InstructionBudget-- == 0) {
                vm::Fault(frame, "The instruction budget of this run is used up");
                break;
            }
            const int32_t pc = frame->pc;
            // Branch offsets and error lines refer to the running instruction, and pc has moved on
            // before the handler is called.
            frame->instrPc = pc;
            if ((pc & 3) != 0 || pc + 4 > frame->codeLength) {
                vm::Fault(frame, "An instruction at %d runs past the end of the code (%d bytes) of %s", pc,
                          frame->codeLength, frame->name);
                break;
            }
            const uint32_t word = vm::Load<uint32_t>(frame->code + pc);
            const uint32_t size = VM_InstructionSize(word);
            // Checked before dispatch, so handlers can load their operand without a bounds test of
            // their own.
            if (static_cast<int64_t>(pc) + size > frame->codeLength) {
                vm::Fault(frame, "The operand of the instruction at %d runs past the end of the code (%d bytes) of %s",
                          pc, frame->codeLength, frame->name);
                break;
            }
            frame->pc = pc + static_cast<int32_t>(size);
            top = g_handlers[VM_Slot(word)](word, top, frame->code + pc + 4, frame);
            if (JS_PendingException.unwinding) [[unlikely]] {
                if (!ResumeAtHandler(frame, &top)) break;
            }
        }
        if (JS_PendingException.unwinding) {
            // Another run holds the handler: this one's calls were left by the
            // handler search; any still open go without running more code.
            while (frame->depth > 0) top = VM_PopFrame(top, frame);
            break;
        }
        if (frame->depth == 0) break;
        // Running off a called script's end is an exit; after an error the
        // nested calls are left the same way, running nothing more.
        top = VM_PopFrame(top, frame);
        // Popping has restored the caller's pc; this sends it to the end again, so the caller runs
        // nothing either and is popped in its turn.
        if (frame->aborted) frame->pc = frame->codeLength;
    }
    VM_ArgumentCount = savedCount;
    if (result != nullptr && !JS_PendingException.unwinding && top < frame->callRecord && !frame->aborted &&
        frame->callRecord - top >= 16 &&
        vm::IsValue(frame, top)) {
        // Reached only when a complete tagged value, pushed by the outermost script, lies on top.
        // In other cases, such as a raw 4-byte return, result keeps what it held.
        result->Free();
        vm::TakeValue(frame, top, result, "VM_Run");
    }
}

void VM_RunDebug(VMFrame* frame, RValue* result, bool freeLocals) {
    // The same loop as in VM_Run, with polling, stepping and pausing added. A change to how one
    // fetches, unwinds or finishes needs the same change in the other.
    ++VM_ExecuteCount;
    uint8_t* top = frame->callRecord;
    const int32_t savedCount = VM_ArgumentCount;
    VM_CurrentFrame = frame;
    const VMDebugger& debugger = VM_Debugger();
    for (;;) {
        while (frame->pc < frame->codeLength && !frame->aborted) {
            if (VM_InstructionBudget >= 0 && VM_InstructionBudget-- == 0) {
                vm::Fault(frame, "The instruction budget of this run is used up");
                break;
            }
            VM_CurrentFrame = frame;
            // A run that never returns to the frame loop still answers the
            // debugger (and gets its breakpoints changed).
            if (++VM_InstructionCount > 20000) {
                // Every 20001st instruction restarts the counter and looks at the clock. tick is
                // called only when more than 500000 clock units have passed since the last poll,
                // and the test after it covers a run that was ended there.
                VM_InstructionCount = 0;
                const uint64_t last = debugger.lastPollTime != nullptr ? debugger.lastPollTime() : 0;
                if (Timing_Time() > last + 500000 && debugger.tick != nullptr) debugger.tick();
                if (frame->aborted) break;
            }
            const int32_t pc = frame->pc;
            frame->instrPc = pc;
            if ((pc & 3) != 0 || pc + 4 > frame->codeLength) {
                vm::Fault(frame, "An instruction at %d runs past the end of the code (%d bytes) of %s", pc,
                          frame->codeLength, frame->name);
                break;
            }
            uint32_t word = vm::Load<uint32_t>(frame->code + pc);
            // A finished step or a pause swaps just the fetched word, not the code. The break
            // handler then moves pc back to this instruction, waits and fetches the real word.
            // Both requests are cleared, so the run stops once for them.
            if ((VM_StepKind >= 0 && VM_StepStops(frame, pc)) || VM_PauseRequested) {
                word = STEP_WORD;
                VM_PauseRequested = false;
                VM_StepKind = STEP_NONE;
            }
            const uint32_t size = VM_InstructionSize(word);
            if (static_cast<int64_t>(pc) + size > frame->codeLength) {
                vm::Fault(frame, "The operand of the instruction at %d runs past the end of the code (%d bytes) of %s",
                          pc, frame->codeLength, frame->name);
                break;
            }
            frame->pc = pc + static_cast<int32_t>(size);
            top = g_handlers[VM_Slot(word)](word, top, frame->code + pc + 4, frame);
            VM_CurrentFrame = frame;
            if (JS_PendingException.unwinding) [[unlikely]] {
                if (!ResumeAtHandler(frame, &top)) break;
            }
        }
        if (JS_PendingException.unwinding) {
            // As in VM_Run: the handler is in another run; open calls go.
            while (frame->depth > 0) top = VM_PopFrame(top, frame);
            break;
        }
        if (frame->depth == 0) break;
        top = VM_PopFrame(top, frame);
        if (frame->aborted) frame->pc = frame->codeLength;
    }
    VM_ArgumentCount = savedCount;
    if (result != nullptr && !JS_PendingException.unwinding && top < frame->callRecord && !frame->aborted &&
        frame->callRecord - top >= 16 && vm::IsValue(frame, top)) {
        result->Free();
        vm::TakeValue(frame, top, result, "VM_RunDebug");
    }
    if (freeLocals && frame->localsBorrowed == 0 && frame->locals != nullptr) {
        FreeObject(frame->locals);
        // The cleared pointer and the borrowed mark keep the caller's own cleanup from freeing
        // these locals again.
        frame->locals = nullptr;
        frame->localsBorrowed = 1;
    }
}

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZZObjectBase* locals, int32_t argc,
                const RValue* args, int32_t flags, ZZObjectBase* argumentsObject) {
    // Runs code in a frame and stack block of its own, where VM_CallScript reuses the running
    // frame. When the code is missing or the nesting too deep, it returns with result untouched.
    if (code == nullptr || code->byteCode == nullptr || code->byteCode->data == nullptr) return;
    if (VM_Trace) g_pDebugConsole->Output("script = %s\n", code->name != nullptr ? code->name : "");
    if (VM_ListingFlag)
        VM_ListCode(code->name, code->byteCode->data, static_cast<uint32_t>(code->byteCode->length), g_pDebugConsole);
    if (g_nesting >= kVMMaxNesting) {
        StackOverflow(nullptr, code->name);
        return;
    }
    if (argc < 0 || args == nullptr) argc = 0;

    // Frames of outer runs still point into these lists, so they can be dropped only when no run
    // is open.
    if (g_nesting == 0) LooseBoundaries().clear();
    VMFrame frame{};
    // Raised in whole steps until the arguments, the end slot and the bottom record leave the
    // margin free. 1100 arguments take 17600 bytes, so a single block of 16384 would not hold
    // them.
    int32_t size = kStackBlockSize;
    while (size - 16 - 16 * int64_t{argc} - static_cast<int64_t>(kRecordSize) < kStackMargin) size += kStackBlockSize;
    frame.stackBlock = static_cast<uint8_t*>(MEM_ALLOC(size));
    frame.stackTags = static_cast<uint8_t*>(MEM_ALLOC_ZERO(size / 4));
    frame.stackSize = size;
    SwitchCode(&frame, code);
    frame.pc = code->startOffset;
    uint8_t* end = BlockEnd(&frame);
    // Argument 0 has the lowest address and the last one starts 32 bytes before the end. Without
    // arguments the base is the undefined slot at end - 16, which still lies inside the block.
    uint8_t* argBase = end - 16 - 16 * argc;
    for (int32_t i = 0; i < argc; ++i) {
        RValue copy;
        copy = args[i];
        vm::PutValue(&frame, argBase + 16 * i, copy);
        copy.v64 = 0;
        copy.kind = KIND_UNDEFINED;
    }
    vm::StoreUndefined(end - 16);
    frame.outerArgumentCount = VM_ArgumentCount;
    frame.outerArguments = VM_Arguments;
    VM_ArgumentCount = argc;
    VM_Arguments = reinterpret_cast<RValue*>(argBase);
    // This record has no caller to restore. It marks where the outermost script's own stack begins
    // and carries the try chain of depth 0.
    VMCallRecord bottom{};
    bottom.prevRecordOffset = -1;
    bottom.argBaseOffset = -1;
    frame.callRecord = argBase - kRecordSize;
    vm::Store(frame.callRecord, bottom);

    frame.self = self;
    frame.other = other;
    VMFrame* outer = VM_CurrentFrame;
    // VM_GetErrorLocation follows this link inwards, so it has to be cut again before the local
    // frame goes out of scope.
    if (outer != nullptr) outer->inner = &frame;
    frame.outer = outer;
    VM_CurrentFrame = &frame;
    if (locals != nullptr) {
        frame.locals = locals;
        frame.localsBorrowed = 1;
    } else {
        const VMVariableCounts& counts = VM_VariableCounts();
        frame.locals = ZZNewScopeObject(counts.read ? counts.locals : code->localCount);
        frame.localsBorrowed = 0;
    }
    PutArgumentsObject(frame.locals, argumentsObject);
    ZZObjectBase* savedChain = Variable_ScopeChain();
    if ((flags & 1) != 0 && self != nullptr) {
        ZZObjectBase* head = static_cast<ZZObjectBase*>(self);
        // The test keeps self from becoming its own outer scope, which would turn the chain into
        // an endless ring.
        if (head != savedChain) head->outerScope = savedChain;
        Variable_SetScopeChain(head);
    }
    ++g_nesting;
    // With a refused start offset nothing runs, but the cleanup below is needed all the same.
    if (StartsOnInstruction(&frame)) {
        if (VM_DebuggerPresent()) {
            VM_RunDebug(&frame, result, false);
        } else {
            VM_Run(&frame, result);
        }
    }
    --g_nesting;

    // Whatever releases contents reads the frame, its block or its tags, so it has to come before
    // the MEM_FREE calls at the end.
    CloseWiths(&frame, 0);
    if (frame.callRecord != nullptr) VM_FreeTryChain(vm::Load<VMCallRecord>(frame.callRecord).tryChain);
    // The arguments and whatever else the run left in its block.
    vm::ReleaseBlock(&frame);
    if (outer != nullptr) outer->inner = nullptr;
    VM_CurrentFrame = outer;
    VM_ArgumentCount = frame.outerArgumentCount;
    VM_Arguments = frame.outerArguments;
    Variable_SetScopeChain(savedChain);
    if (frame.localsBorrowed == 0) FreeObject(frame.locals);
    MEM_FREE(frame.stackBlock);
    MEM_FREE(frame.stackTags);
}

bool VM_RunWatch(const uint8_t* code, int32_t length, CInstance* self, CInstance* other, ZZObjectBase* locals,
                 RValue* result) {
    if (code == nullptr || length < 4 || (length & 3) != 0) return false;
    // The body checks: instructions start at 0 and the last one ends at the
    // code's end, not past it.
    std::vector<uint64_t> bits;
    VM_FindBoundaries(code, static_cast<uint32_t>(length), &bits);
    if (!VM_IsBoundary(bits.data(), static_cast<uint32_t>(length))) return false;
    if (g_nesting >= kVMMaxNesting) return false;

    // Buffer, boundaries and frame last only for this call, so the watch needs no code entry and
    // adds nothing to the loose lists.
    VMBuffer buffer;
    buffer.data = code;
    buffer.length = length;
    VMFrame frame{};
    frame.stackBlock = static_cast<uint8_t*>(MEM_ALLOC_ZERO(kStackBlockSize));
    frame.stackTags = static_cast<uint8_t*>(MEM_ALLOC_ZERO(kStackBlockSize / 4));
    frame.stackSize = kStackBlockSize;
    frame.buffer = &buffer;
    frame.code = code;
    frame.codeLength = length;
    frame.boundaries = bits.data();
    frame.name = "watch";
    uint8_t* end = BlockEnd(&frame);
    vm::StoreUndefined(end - 16);
    VMCallRecord bottom{};
    bottom.prevRecordOffset = -1;
    bottom.argBaseOffset = -1;
    frame.callRecord = end - 16 - kRecordSize;
    vm::Store(frame.callRecord, bottom);
    frame.self = self;
    frame.other = other;
    frame.outerArgumentCount = VM_ArgumentCount;
    frame.outerArguments = VM_Arguments;
    VM_ArgumentCount = 0;
    VM_Arguments = reinterpret_cast<RValue*>(end - 16);
    if (locals != nullptr) {
        frame.locals = locals;
        frame.localsBorrowed = 1;
    } else {
        const VMVariableCounts& counts = VM_VariableCounts();
        frame.locals = ZZNewScopeObject(counts.read ? counts.locals : 0);
        frame.localsBorrowed = 0;
    }
    VMFrame* const saved = VM_CurrentFrame;
    ++g_nesting;
    // Passing true lets VM_RunDebug free locals made here. It leaves them null, so the test
    // further down finds nothing left to free.
    VM_RunDebug(&frame, result, true);
    --g_nesting;
    // True says that the run was not aborted, not that a result was written.
    const bool ran = !frame.aborted;
    CloseWiths(&frame, 0);
    if (frame.callRecord != nullptr) VM_FreeTryChain(vm::Load<VMCallRecord>(frame.callRecord).tryChain);
    vm::ReleaseBlock(&frame);
    VM_CurrentFrame = saved;
    VM_ArgumentCount = frame.outerArgumentCount;
    VM_Arguments = frame.outerArguments;
    if (frame.localsBorrowed == 0 && frame.locals != nullptr) FreeObject(frame.locals);
    MEM_FREE(frame.stackBlock);
    MEM_FREE(frame.stackTags);
    return ran;
}

// ---------------------------------------------------------- start and end

void VM_Init() {
    VM_Trace = g_CommandLineOptions.byteCodeTrace;
    ZZEnsureInstanceList();
    // Lifts a budget set earlier, so a limit has to be set after this call.
    VM_InstructionBudget = -1;
    VM_ForgetBreakpoints();
    VM_InstructionCount = 0;
}

void VM_Shutdown() {
    ZZFreeWithScratch();
    VM_ForgetBreakpoints();
    StringTable& t = Strings();
    for (RefCountedString* record : t.records) RefCountedString::Release(record);
    // Handles start again at 1 after this, so one kept from before would name nothing, or a
    // different string.
    t.records.clear();
    t.free.clear();
    t.live = 0;
    VM_CurrentFrame = nullptr;
    g_nesting = 0;
    JS_PendingException.value.Free();
    JS_PendingException = JS_ExceptionState{};
    VM_ExecuteCount = VM_BranchCount = VM_ReturnCount = VM_PumpCount = 0;
}

// ------------------------------------------------------- the error report

VMErrorLocation VM_GetErrorLocation() {
    VMErrorLocation where;
    const VMFrame* frame = VM_CurrentFrame;
    if (frame == nullptr) return where;
    while (frame->inner != nullptr) frame = frame->inner;
    where.running = true;
    where.name = frame->name != nullptr ? frame->name : "";
    if (frame->lineTable != nullptr && frame->source != nullptr) {
        // Looks up instrPc, not pc, because pc already lies past the running instruction and may
        // belong to the next line.
        const VMLineEntry* entry = Debug_FindLineEntry(frame->lineTable, frame->instrPc);
        if (entry != nullptr) {
            where.hasLine = true;
            where.line = Debug_GetLineNumber(entry, frame->source);
            where.sourceLine = Debug_GetSourceLine(entry, frame->source);
        }
    }
    constexpr char kObjectPrefix[] = "qsl_Object_";
    if (std::strncmp(where.name, kObjectPrefix, sizeof kObjectPrefix - 1) == 0) {
        const char* endOfName = where.name + std::strlen(where.name);
        const char* digits = endOfName;
        while (digits > where.name && digits[-1] >= '0' && digits[-1] <= '9') --digits;
        // Reads the number at the end of the name: qsl_Object_a_12 gives 12. Fewer than nine
        // digits keeps atoi within 32 bits, and a name without trailing digits leaves actionNumber
        // alone.
        if (digits < endOfName && endOfName - digits < 9) where.actionNumber = std::atoi(digits);
    }
    return where;
}
