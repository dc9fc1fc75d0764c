// What the interpreter offers the remote debugger: the breakpoint table
// whose entries patch instruction words of the loaded byte code, the step
// state that the debugging dispatch loop tests before every instruction, the
// seam through which the loop reaches the debugger (which lives above this
// folder), and the writers that put values into a debugger reply.
//
// The table changes only while the breakpoints are lifted (the byte code
// holds its own words then); VM_BreakpointsInstalled tells a caller that
// must change it at another moment to lift first and install again after.
//
// Thread: main thread, or the debugger's service thread while the main
// thread waits in a modal dialog (never both at once).
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class IBuffer;
struct VMFrame;

// The break instruction a breakpoint puts in place of the word it covers
// (opcode 0xFF, no operand, immediate 0), and the word the debugging loop
// dispatches in place of an instruction when a step ends.
constexpr uint32_t BREAK_WORD = 0xFFFF0000u;
constexpr uint32_t STEP_WORD = 0xFF0F0000u;

struct VMBreakpoint {
    uint32_t savedWord;  // the instruction word the breakpoint covers
    uint8_t* address;    // of that word in the loaded byte code; null when the entry is free
};
constexpr int32_t VM_BREAKPOINT_COUNT = 256;
// New breakpoints go only into entries 0 .. VM_BREAKPOINT_COUNT - 2.
extern VMBreakpoint VM_Breakpoints[VM_BREAKPOINT_COUNT];

// Adds address (the word now there becomes the saved word) unless it is
// already in the table or entries 0-254 are all taken.
void VM_AddBreakpoint(uint8_t* address);
void VM_RemoveBreakpoint(uint8_t* address);
void VM_ClearBreakpoints();
// Empties the table without touching the code (start-up, and shutdown,
// when the byte code is about to go), and resets the step state.
void VM_ForgetBreakpoints();
// Every used address gets BREAK_WORD / its saved word back. Installing twice
// or lifting twice does nothing more.
void VM_InstallBreakpoints();
void VM_LiftBreakpoints();
bool VM_BreakpointsInstalled();
int32_t VM_BreakpointCount();

// ---- single steps
constexpr int32_t STEP_NONE = -1;
constexpr int32_t STEP_INTO = 0;
constexpr int32_t STEP_OVER = 1;
constexpr int32_t STEP_OUT = 2;
extern int32_t VM_StepKind;
extern const char* VM_StepSource;  // the source of the frame the step began in; null none
extern int32_t VM_StepLine;        // its line then; -1 none
extern int32_t VM_StepDepth;       // its call depth then
extern bool VM_PauseRequested;     // stop before the next instruction as a finished step does
extern uint32_t VM_InstructionCount;

// The source line of frame's position pc (-1 without a line table or source).
int32_t VM_LineAt(const VMFrame* frame, int32_t pc);
// The step test before the instruction at pc (its start: line tables key
// lines by instruction starts, as the error report reads them): whether the
// step in progress ends before it.
bool VM_StepStops(const VMFrame* frame, int32_t pc);
// Fills the step state from the current frame (or without one: no source,
// depth 0, line -1) and the kind.
void VM_BeginStep(int32_t kind);

// ---- the debugger as the interpreter reaches it (installed by it; null
// members do nothing)
struct VMDebugger {
    // A debugger server exists: runs take the debugging loop.
    bool (*present)() = nullptr;
    // The per-frame poll, run from long byte-code runs too.
    void (*tick)() = nullptr;
    // The pause loop; true when a step was asked for.
    bool (*waitWhilePaused)() = nullptr;
    // Microseconds of the debugger's last poll.
    uint64_t (*lastPollTime)() = nullptr;
};
void VM_SetDebugger(const VMDebugger& debugger);
const VMDebugger& VM_Debugger();
inline bool VM_DebuggerPresent() {
    const VMDebugger& d = VM_Debugger();
    return d.present != nullptr && d.present();
}

// ---- reply writers
// A value as the debugger reads it: the whole kind word, then by kind real
// and bool an f64, a string its text ("<null>" without one), array, pointer
// and object a u64 handle (VM_DebugHandle), int32 an s32, int64 a u64;
// nothing more for other kinds.
void VM_WriteValue(const RValue& value, IBuffer* buffer);
// A page header: u32 total, then u32 n, returned, where n = total - start held
// to 0..50 for start >= 0; for start < 0 start becomes 0 and n = total when
// total <= 50, else 0.
int32_t VM_WritePageCount(IBuffer* buffer, int32_t total, int32_t* start);
constexpr int32_t PAGE_LIMIT = 50;

// The handle a reference goes out as: never its address. Handles name the
// things registered since the last reset, by kind (array, pointer, object);
// 0 for null. VM_DebugThing gives the pointer back for a handle of that kind,
// null for any other; the owner of the thing still decides whether it lives.
uint64_t VM_DebugHandle(uint32_t kind, const void* thing);
const void* VM_DebugThing(uint32_t kind, uint64_t handle);
void VM_ResetDebugHandles();

// Typed writes into a reply buffer (little-endian, alignment 1).
void Debug_WriteU8(IBuffer* buffer, uint8_t value);
void Debug_WriteU32(IBuffer* buffer, uint32_t value);
void Debug_WriteS32(IBuffer* buffer, int32_t value);
void Debug_WriteF32(IBuffer* buffer, float value);
void Debug_WriteF64(IBuffer* buffer, double value);
void Debug_WriteU64(IBuffer* buffer, uint64_t value);
// u32 N = the text's bytes + 1, then the text and its zero; null: "<null>".
void Debug_WriteString(IBuffer* buffer, const char* text);
// u32 L, the L bytes, then zero bytes to the next multiple of four.
void Debug_WriteBlock(IBuffer* buffer, const void* bytes, uint32_t length);
