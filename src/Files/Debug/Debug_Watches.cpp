// The debugger's watch expressions (command 10). The peer sends each watch
// as byte code with lists of places to fix up: variable ids, callable ids
// and pushes of the watch's own string table. Every place is checked against
// the code before it is written, the code must hold whole instructions, and
// it runs with run-time errors muted under an instruction budget, so a
// watch can compute anything the game can but never write outside its code
// or hold the game: a bad watch answers "Unable to evaluate".
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/VM_Listing.h"
#include "Files/Debug/Debug_NetworkInterface.h"

namespace {

// Instructions one watch may run, nested script calls included.
constexpr int64_t kWatchBudget = 2000000;
constexpr const char* kUnable = "Unable to evaluate";

// The string table of the watch being evaluated (operand type 7).
std::vector<std::string> g_strings;
const char* WatchString(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= g_strings.size()) return nullptr;
    return g_strings[static_cast<size_t>(index)].c_str();
}

// A name or text block: to its first zero, or to the block's end.
std::string Text(const uint8_t* bytes, uint32_t length) {
    const auto* p = reinterpret_cast<const char*>(bytes);
    return std::string(p, strnlen(p, length));
}

uint32_t WordAt(const std::vector<uint8_t>& code, uint32_t at) {
    uint32_t w;
    std::memcpy(&w, code.data() + at, 4);
    return w;
}
void PutWordAt(std::vector<uint8_t>* code, uint32_t at, uint32_t w) { std::memcpy(code->data() + at, &w, 4); }

// One watch entry as read from the request, fixed up. False when the request
// ends inside the entry (nothing more is read then); *usable false when a
// fix-up offset lies outside the code.
bool ReadWatch(DebugReader& request, uint32_t* id, std::vector<uint8_t>* code, bool* usable) {
    *usable = true;
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    if (!request.U32(id) || !request.Block(&block, &length)) return false;  // the text: not read
    if (!request.Block(&block, &length)) return false;
    code->assign(block, block + length);
    const uint64_t L = length;
    // Variables and functions: the operand word after the instruction at offset.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t count = 0;
        if (!request.U32(&count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* name = nullptr;
            uint32_t nameLength = 0;
            uint32_t uses = 0;
            if (!request.Block(&name, &nameLength) || !request.U32(&uses)) return false;
            const std::string text = Text(name, nameLength);
            int32_t value = -1;
            if (pass == 0) {
                value = Code_Variable_Lookup(text.c_str());
            } else if (!Code_Function_Find(text.c_str(), &value)) {
                value = -1;
            }
            for (uint32_t u = 0; u < uses; ++u) {
                uint32_t offset = 0;
                if (!request.U32(&offset)) return false;
                if (static_cast<uint64_t>(offset) + 8 > L) {
                    *usable = false;
                    continue;
                }
                if (!*usable) continue;
                const uint32_t at = offset + 4;
                const uint32_t word =
                    pass == 0 ? (WordAt(*code, at) & 0xF0000000u) | (static_cast<uint32_t>(value) & 0x0FFFFFFFu)
                              : static_cast<uint32_t>(value);
                PutWordAt(code, at, word);
            }
        }
    }
    uint32_t strings = 0;
    if (!request.U32(&strings)) return false;
    g_strings.clear();
    for (uint32_t i = 0; i < strings; ++i) {
        const uint8_t* text = nullptr;
        uint32_t textLength = 0;
        if (!request.Block(&text, &textLength)) return false;
        g_strings.push_back(Text(text, textLength));
    }
    uint32_t refs = 0;
    if (!request.U32(&refs)) return false;
    for (uint32_t i = 0; i < refs; ++i) {
        uint32_t offset = 0;
        if (!request.U32(&offset)) return false;
        // The instruction word before the operand at offset.
        if (offset < 4 || offset > L) {
            *usable = false;
            continue;
        }
        if (*usable) PutWordAt(code, offset - 4, 0xC0070000u);
    }
    return true;
}

void SetUnable(RValue* result) {
    result->Free();
    ZZCreateString(result, kUnable);
}

}  // namespace

void Debug_EvaluateWatch(const uint8_t* code, int32_t length, RValue* result) {
    result->Free();
    result->kind = KIND_REAL;
    result->val = 0;
    // A watch runs in the frame the game stopped in; one served while code runs
    // on (the poll inside a long script) runs on the scratch instance.
    VMFrame* const current = VM_CurrentFrame;
    VMFrame* const paused = Debug_IsStopped() ? current : nullptr;
    CInstance* self = Debug_WatchInstance();
    CInstance* other = self;
    ZZObjectBase* locals = nullptr;
    if (paused != nullptr) {
        self = paused->self;
        other = paused->other;
        locals = paused->locals;
    }
    // Errors only set the error-occurred flag; no dialog.
    const bool savedMuted = VM_ErrorsMuted;
    const bool savedDialogs = Error_DialogsEnabled();
    const bool savedError = g_ExecutionError;
    const int64_t savedBudget = VM_InstructionBudget;
    // The watch neither stops at breakpoints nor ends a step in progress.
    const bool installed = VM_BreakpointsInstalled();
    const int32_t savedStep = VM_StepKind;
    const bool savedPause = VM_PauseRequested;
    VM_LiftBreakpoints();
    VM_StepKind = STEP_NONE;
    VM_PauseRequested = false;
    VM_ErrorsMuted = true;
    Error_SetDialogsEnabled(false);
    g_ExecutionError = false;
    VM_InstructionBudget = savedBudget >= 0 && savedBudget < kWatchBudget ? savedBudget : kWatchBudget;
    VM_SetDebugStringTable(WatchString);
    Debug_SetEvaluating(true);

    const bool ran = VM_RunWatch(code, length, self, other, locals, result);

    Debug_SetEvaluating(false);
    VM_SetDebugStringTable(nullptr);
    if (!ran || g_ExecutionError) SetUnable(result);
    VM_InstructionBudget = savedBudget;
    g_ExecutionError = savedError;
    Error_SetDialogsEnabled(savedDialogs);
    VM_ErrorsMuted = savedMuted;
    VM_StepKind = savedStep;
    VM_PauseRequested = savedPause;
    if (installed) VM_InstallBreakpoints();
    VM_CurrentFrame = current;
}

void Debug_WriteWatches(IBuffer* reply, DebugReader& request) {
    uint32_t n = 0;
    if (!request.U32(&n)) return;
    DebugCountedList count(reply);
    std::vector<uint8_t> code;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t id = 0;
        bool usable = true;
        if (!ReadWatch(request, &id, &code, &usable)) break;
        RValue result;
        if (usable) {
            Debug_EvaluateWatch(code.data(), static_cast<int32_t>(code.size()), &result);
        } else {
            SetUnable(&result);
        }
        ++count.n;
        Debug_WriteU32(reply, id);
        VM_WriteValue(result, reply);
        result.Free();
        g_strings.clear();
    }
    g_strings.clear();
    count.Finish();
}
