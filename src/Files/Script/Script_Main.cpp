/*
 * Keeps scripts in a table by index and runs them by that index. Script_Load fills the table from
 * a chunk, Script_Prepare then binds each script and may publish it, and Script_Execute needs the
 * entry that binding sets. Three parallel vectors hold the objects, their names and whether a slot
 * is filled, so they must change size together.
 */
#include "Files/Script/Script_Main.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Script/Script_Class.h"


namespace {
// Owns the scripts; null marks an empty slot.
std::vector<CScript*> g_Scripts;
// Copies of the names, so lookups do not read the block's text.
std::vector<std::string> g_ScriptNames;
std::vector<bool> g_ScriptNamed;  // false: an empty slot, which has no name
ScriptPublishFn g_publish = nullptr;
}  // namespace

void Script_Clear() {
    // Empty slots need no check, as deleting null does nothing.
    for (CScript* s : g_Scripts) delete s;
    g_Scripts.clear();
    g_ScriptNames.clear();
    g_ScriptNamed.clear();
}

void Script_FreeAll() {
    Script_Clear();
    // Clearing keeps the vectors' capacity; this asks for it to be given back.
    g_Scripts.shrink_to_fit();
    g_ScriptNames.shrink_to_fit();
    g_ScriptNamed.shrink_to_fit();
}

bool Script_Load(const AssetChunk& chunk) {
    Script_Clear();
    uint32_t count;
    if (!chunk.OffsetList(&count)) return false;
    g_Scripts.assign(count, nullptr);
    g_ScriptNames.assign(count, std::string());
    g_ScriptNamed.assign(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        // The offsets follow a four-byte word, so slot 2 is read at byte 12.
        chunk.U32(4 + 4 * i, &entry);
        if (entry == 0) continue;
        auto* script = new CScript();
        if (!script->Load(*chunk.block, entry)) {
            // Not in the table yet, so Script_Clear would never reach it.
            delete script;
            return false;
        }
        g_Scripts[i] = script;
        g_ScriptNames[i] = script->m_pName;
        g_ScriptNamed[i] = true;
    }
    return true;
}

// Must be set before Script_Prepare, the one place that reads it.
void Script_SetPublisher(ScriptPublishFn fn) { g_publish = fn; }

bool Script_Prepare() {
    for (CScript* s : g_Scripts) {
        if (s == nullptr) continue;
        if (!s->Compile()) {
            Runner_ReportFatal("COMPILATION ERROR in Script: %s\n%s", s->m_pName, Script_LastError());
            return false;
        }
    }
    // Published once bound, so that each function knows its code object.
    if (ScriptObjectLayerOn && g_publish != nullptr) {
        // A second loop, so nothing is published unless every script was bound. Empty slots still
        // count: slot 3 gets CALLABLE_SCRIPT_BASE + 3.
        for (size_t i = 0; i < g_Scripts.size(); ++i) {
            const CScript* s = g_Scripts[i];
            if (s == nullptr || s->m_pName == nullptr || std::strchr(s->m_pName, '@') != nullptr) continue;
            g_publish(s->m_pName, CALLABLE_SCRIPT_BASE + static_cast<int32_t>(i));
        }
    }
    return true;
}

// Counts empty slots too, so it bounds the indices.
int32_t Script_Count() { return static_cast<int32_t>(g_Scripts.size()); }

bool Script_Exists(int32_t index) { return Script_Get(index) != nullptr; }

const char* Script_GetName(int32_t index) {
    if (index < 0 || index >= Script_Count() || !g_ScriptNamed[index]) return "<undefined>";
    return g_ScriptNames[index].c_str();
}

int32_t Script_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < Script_Count(); ++i) {
        // The flag keeps an empty slot from matching a search for an empty name.
        if (g_ScriptNamed[i] && g_ScriptNames[i] == name) return i;
    }
    return -1;
}

CScript* Script_Get(int32_t index) {
    if (index < 0 || index >= Script_Count()) return nullptr;
    return g_Scripts[index];
}

bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
    // Kept in locals, so a script that runs another gets its own arguments back.
    RValue* savedArgs = g_pScriptArguments;
    int32_t savedCount = g_ScriptArgumentCount;
    CScript* script = Script_Get(index);
    if (script == nullptr || script->m_pEntry == nullptr || script->m_pEntry->function == nullptr) return false;
    if (argc < 0 || (argc > 0 && args == nullptr)) argc = 0;
    g_pScriptArguments = args;
    g_ScriptArgumentCount = argc;
    // The pointers the compiled function takes: on the stack for the counts
    // calls give (script_execute passes at most 15), allocated only beyond.
    constexpr int32_t kStackArguments = 16;
    RValue* stackPointers[kStackArguments];
    std::vector<RValue*> heapPointers;
    RValue** pointers = stackPointers;
    // 16 arguments still fit on the stack; 17 allocate.
    if (argc > kStackArguments) {
        heapPointers.resize(static_cast<size_t>(argc));
        pointers = heapPointers.data();
    }
    for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
    script->m_pEntry->function(self, other, *result, argc, pointers);
    // Released only after the call, since the pointers refer to these very values.
    for (int32_t i = 0; i < argc; ++i) args[i].Free();
    g_pScriptArguments = savedArgs;
    g_ScriptArgumentCount = savedCount;
    return true;
}
