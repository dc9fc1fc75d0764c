// The interpreter over damaged byte code, in a game booted the way the program boots it: the input holds up
// to four bodies; the first runs as an event of the room's first instance, the others are the scripts that a
// call instruction reaches (script indices 0-2). Errors are muted (as for a watch evaluation) and every run
// has an instruction budget and a string length limit, so a damaged loop ends and cannot fill the memory. The
// built-ins a body can call are a handful that neither touch files nor create instances. No input may crash
// the engine, read outside a body or the value stack, or leave a string, a value or a with-record behind.
// The value stack's ceiling is lowered to 256 KiB, so that a deep recursion reaches its stack-overflow end
// quickly.
//
// Input: u8 body count (1-4), then u16 little-endian lengths, then the bodies one after another; a length
// past the input's end is cut.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecRun.h"
#include "FuzzWorld.h"
#include "support/MiniWorld.h"

namespace {

constexpr int kMaxBodies = 4;

// The room: three instances of two objects (one the other's parent); globals with a slot array.
bool Ready() {
    static const bool ready = [] {
        assetwriter::AssetWriter w;
        w.header().projectName = "fuzz";
        w.byteCode().globals = {"g0", "g1", "g2"};
        w.byteCode().instances = {"hp", "speed_x"};
        const int32_t parent = w.AddObject({.name = "obj_parent"});
        const int32_t child = w.AddObject({.name = "obj_child", .parent = parent});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 1, .object = parent}, {.x = 2, .object = child}, {.x = 3, .object = child}};
        w.AddRoom(room);
        // A code entry, so that the byte-code tables are there.
        w.AddCode({.name = "fuzz_seed", .text = "exit.i"});
        miniworld::g_Link.globalCount = 3;
        if (!fuzzworld::World().Start(w.Build())) return false;
        fuzzworld::StopAtExit();
        return true;
    }();
    return ready;
}

// The built-ins a body may call: copies of a few harmless records of the game's table.
std::vector<BuiltinFunction>& SafeBuiltins() {
    static std::vector<BuiltinFunction> table = [] {
        std::vector<BuiltinFunction> t;
        for (const char* name : {"abs", "string", "real", "max", "min", "is_string", "is_real", "string_length", "chr",
                                 "ord", "floor", "sqrt", "string_upper", "string_char_at"}) {
            int32_t id = -1;
            if (Code_Function_Find(name, &id) && id >= 0 && id < g_BuiltinFunctionCount)
                t.push_back(g_BuiltinFunctions[id]);
        }
        return t;
    }();
    return table;
}

CCode* g_Scripts[kMaxBodies - 1] = {};
bool ScriptCode(int32_t index, CCode** code) {
    if (index < 0 || index >= kMaxBodies - 1 || g_Scripts[index] == nullptr) return false;
    *code = g_Scripts[index];
    return true;
}

// Every user variable the run may have made is dropped, so that the state does not grow over the inputs.
void ForgetVariables(ZZObjectBase* o) {
    if (o == nullptr) return;
    o->variables->Clear();
    for (int32_t i = 0; i < o->slotCount && o->slots != nullptr; ++i) {
        o->slots[i].Free();
        o->slots[i].kind = KIND_UNSET;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Ready()) std::abort();
    if (size < 3) return 0;
    const int bodies = 1 + data[0] % kMaxBodies;
    size_t at = 1 + 2 * static_cast<size_t>(bodies);
    if (at > size) return 0;
    std::vector<std::vector<uint8_t>> text(static_cast<size_t>(bodies));
    std::vector<CCode*> codes;
    for (int i = 0; i < bodies; ++i) {
        size_t length = data[1 + 2 * i] | (size_t{data[2 + 2 * i]} << 8);
        if (length > size - at) length = size - at;
        // A block of the body's own size: a read past its end is out of bounds.
        text[i].assign(data + at, data + at + length);
        at += length;
        CCode* code = new CCode(-1, 0);
        code->name = i == 0 ? "fuzz_body" : "fuzz_script";
        code->byteCode = new VMBuffer();
        code->byteCode->length = static_cast<int32_t>(length & ~size_t{3});
        code->byteCode->data = text[i].empty() ? nullptr : text[i].data();
        code->localCount = 4;
        codes.push_back(code);
    }
    for (int i = 0; i < kMaxBodies - 1; ++i) g_Scripts[i] = i + 1 < bodies ? codes[i + 1] : nullptr;

    const VMServices saved = VM_Services();
    VMServices services = saved;
    services.scriptCode = ScriptCode;
    services.messageBox = nullptr;
    VM_SetServices(services);
    BuiltinFunction* builtins = g_BuiltinFunctions;
    const int32_t builtinCount = g_BuiltinFunctionCount;
    g_BuiltinFunctions = SafeBuiltins().data();
    g_BuiltinFunctionCount = static_cast<int32_t>(SafeBuiltins().size());
    g_ZZErrorMuted = true;
    VM_InstructionBudget = 10000;
    VM_StringByteLimit = 1 << 16;
    // Deep recursions copy the stack at every 16384-byte step: a small ceiling keeps an input fast.
    VM_MaxStackBytes = 256 << 10;

    CInstance* self = nullptr;
    for (int32_t id = INSTANCE_ID_BASE; id < INSTANCE_ID_BASE + 10 && self == nullptr; ++id) self = Instance_Find(id);
    RValue result;
    VM_Execute(codes[0], self, self, &result);
    result.Free();

    VM_InstructionBudget = -1;
    VM_StringByteLimit = -1;
    VM_MaxStackBytes = kVMMaxStackBytes;
    g_ZZErrorMuted = false;
    g_ExecutionError = false;
    g_BuiltinFunctions = builtins;
    g_BuiltinFunctionCount = builtinCount;
    g_pCurrentFunction = nullptr;
    VM_SetServices(saved);
    for (CCode* code : codes) delete code;
    // What a run made lives in its variables; nothing else may be left.
    if (VM_LiveStringHandles() != 0 || VM_CurrentFrame != nullptr) std::abort();
    for (int32_t id = INSTANCE_ID_BASE; id < INSTANCE_ID_BASE + 10; ++id) ForgetVariables(Instance_Find(id));
    ForgetVariables(g_pGlobal);
    fuzzworld::EndInput();
    return 0;
}
