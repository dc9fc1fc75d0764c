// The script table: scripts by index (callable id 100000 + index), the SCPT
// loader, the binding step and Script_Execute.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/VM_ExecRun.h"

struct AssetChunk;
struct RValue;
class CInstance;
class CScript;


// The argument state that argument0... and argument_count read while a script
// runs; Script_Execute saves and restores it around each call. It is the
// interpreter's VM_Arguments and VM_ArgumentCount: one state for compiled and
// byte-code scripts.
inline RValue*& g_pScriptArguments = VM_Arguments;
inline int32_t& g_ScriptArgumentCount = VM_ArgumentCount;

// Builds the table from an SCPT chunk; an offset of 0 leaves an empty slot.
// False when the chunk or an entry does not lie in the block.
bool Script_Load(const AssetChunk& chunk);
// Binds every script in index order; the first failure is reported as the
// fatal "COMPILATION ERROR in Script" and gives false.
bool Script_Prepare();

int32_t Script_Count();
bool Script_Exists(int32_t index);
// The name, or "<undefined>".
const char* Script_GetName(int32_t index);
// The lowest index whose name equals name exactly; -1 when none.
int32_t Script_Find(const char* name);
CScript* Script_Get(int32_t index);

// Runs script index with args (argc values, borrowed: each is released and
// left undefined afterwards); the result goes to result. False for a missing
// or unbound script, with nothing run.
bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);

// With the script object layer on, Script_Prepare hands each bound script
// whose name has no '@' to the publisher with its callable id (100000 +
// index), which puts a function value of it on the global object; installed
// by start-up (null: nothing is published).
using ScriptPublishFn = void (*)(const char* name, int32_t callableId);
void Script_SetPublisher(ScriptPublishFn fn);

// Empties the table (start of every chunk walk) / frees it (shutdown).
void Script_Clear();
void Script_FreeAll();
