/*
 * Patches break words over loaded instructions, decides whether a step ends at a given
 * instruction, and turns pointers into numbers a remote debugger can hold. Adding a breakpoint
 * records the address and the word found there; installing overwrites those words and lifting
 * writes them back, with g_installed telling which state the code is in. A step begins in
 * VM_BeginStep, which notes the current source, line and depth, and VM_StepStops compares a later
 * frame against them. Handles come from one registry that grows until it is reset.
 */
#include "Files/Code/VM_ExecDebug.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/VM_SourceLine.h"

VMBreakpoint VM_Breakpoints[VM_BREAKPOINT_COUNT] = {};
int32_t VM_StepKind = STEP_NONE;
const char* VM_StepSource = nullptr;
int32_t VM_StepLine = -1;
int32_t VM_StepDepth = 0;
bool VM_PauseRequested = false;
uint32_t VM_InstructionCount = 0;

namespace {

bool g_installed = false;
VMDebugger g_debugger{};

// Goes through memcpy because a byte pointer promises neither alignment nor a uint32_t object
// behind it.
uint32_t WordAt(const uint8_t* at) {
    uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}
void PutWord(uint8_t* at, uint32_t w) { std::memcpy(at, &w, 4); }

// Handles: kind in the high word, the registry's index + 1 in the low one.
struct HandleRegistry {
    // In order of registration; index maps each pointer to its position here, so the two change
    // together.
    std::vector<const void*> things;
    std::unordered_map<const void*, uint32_t> index;
};
HandleRegistry& Handles() {
    static auto* registry = new HandleRegistry;
    return *registry;
}

}  // namespace

// ------------------------------------------------------------ breakpoints

void VM_AddBreakpoint(uint8_t* address) {
    if (address == nullptr) return;
    for (int32_t i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i)
        if (VM_Breakpoints[i].address == address) return;
    for (int32_t i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i) {
        if (VM_Breakpoints[i].address != nullptr) continue;
        // The word is saved as it stands, so this must run while the breakpoints are lifted: a
        // break word saved here would be what lifting puts back.
        VM_Breakpoints[i] = {WordAt(address), address};
        return;
    }
}

void VM_RemoveBreakpoint(uint8_t* address) {
    if (address == nullptr) return;
    for (int32_t i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i)
        if (VM_Breakpoints[i].address == address) VM_Breakpoints[i] = {0, nullptr};
}

void VM_ClearBreakpoints() {
    // Words still patched go back first: clearing never strands a break word.
    VM_LiftBreakpoints();
    for (VMBreakpoint& b : VM_Breakpoints) b = {0, nullptr};
}

void VM_ForgetBreakpoints() {
    for (VMBreakpoint& b : VM_Breakpoints) b = {0, nullptr};
    // Dropped without writing back a saved word, so a later lift does not reach into byte code
    // that may be gone.
    g_installed = false;
    VM_StepKind = STEP_NONE;
    VM_StepSource = nullptr;
    VM_StepLine = -1;
    VM_StepDepth = 0;
    VM_PauseRequested = false;
}

void VM_InstallBreakpoints() {
    if (g_installed) return;
    for (VMBreakpoint& b : VM_Breakpoints)
        if (b.address != nullptr) PutWord(b.address, BREAK_WORD);
    g_installed = true;
}

void VM_LiftBreakpoints() {
    if (!g_installed) return;
    for (int32_t i = VM_BREAKPOINT_COUNT - 1; i >= 0; --i)
        if (VM_Breakpoints[i].address != nullptr) PutWord(VM_Breakpoints[i].address, VM_Breakpoints[i].savedWord);
    g_installed = false;
}

bool VM_BreakpointsInstalled() { return g_installed; }

int32_t VM_BreakpointCount() {
    int32_t n = 0;
    for (const VMBreakpoint& b : VM_Breakpoints) n += b.address != nullptr ? 1 : 0;
    return n;
}

// ------------------------------------------------------------------ steps

int32_t VM_LineAt(const VMFrame* frame, int32_t pc) {
    if (frame == nullptr) return -1;
    return Debug_GetLineNumber(Debug_FindLineEntry(frame->lineTable, pc), frame->source);
}

bool VM_StepStops(const VMFrame* frame, int32_t pc) {
    if (frame->source == nullptr) return false;
    const int32_t line = VM_LineAt(frame, pc);
    // The source and line the step began on do not end it, whatever the depth, so a loop within
    // one line runs on.
    if (frame->source == VM_StepSource && line == VM_StepLine) return false;
    switch (VM_StepKind) {
        case STEP_INTO:
            return true;
        case STEP_OVER:
            return frame->depth <= VM_StepDepth;
        case STEP_OUT:
            // Depth alone is not enough here: a return into a frame with the same source pointer
            // does not stop.
            return frame->depth <= VM_StepDepth && frame->source != VM_StepSource;
        default:
            return false;
    }
}

void VM_BeginStep(int32_t kind) {
    const VMFrame* frame = VM_CurrentFrame;
    if (frame != nullptr) {
        VM_StepLine = VM_LineAt(frame, frame->pc);
        VM_StepSource = frame->source;
        VM_StepDepth = frame->depth;
    } else {
        VM_StepSource = nullptr;
        VM_StepDepth = 0;
        VM_StepLine = -1;
    }
    VM_StepKind = kind;
}

void VM_SetDebugger(const VMDebugger& debugger) { g_debugger = debugger; }
const VMDebugger& VM_Debugger() { return g_debugger; }

// ---------------------------------------------------------------- handles

uint64_t VM_DebugHandle(uint32_t kind, const void* thing) {
    if (thing == nullptr) return 0;
    HandleRegistry& r = Handles();
    // The position plus one becomes the low word, which keeps 0 for null: the third thing
    // registered, with kind 2, gives 0x200000003. A known pointer keeps its number.
    auto [it, fresh] = r.index.try_emplace(thing, static_cast<uint32_t>(r.things.size()));
    if (fresh) r.things.push_back(thing);
    return (static_cast<uint64_t>(kind & 0xFF) << 32) | (it->second + 1u);
}

const void* VM_DebugThing(uint32_t kind, uint64_t handle) {
    const HandleRegistry& r = Handles();
    const uint64_t n = handle & 0xFFFFFFFFu;
    if ((handle >> 32) != (kind & 0xFF) || n == 0 || n > r.things.size()) return nullptr;
    return r.things[n - 1];
}

void VM_ResetDebugHandles() {
    HandleRegistry& r = Handles();
    r.things.clear();
    r.index.clear();
}

