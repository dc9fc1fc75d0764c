// Code objects: what the engine runs by itself (an object's event, a room's
// creation code, a timeline moment) bound to a compiled game function, or a
// constant value; the global list and the index table of code objects; and
// Code_Execute, which runs one.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;

// A compiled function: self, other, result, argument count and argument
// pointers. Object events, timeline moments and creation code are called with
// no arguments; scripts with theirs.
using ZZNativeFunction = void (*)(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args);

// One entry of the name/function table that the compiled game hands over in
// its link record; entry i is the compiled function of code index i.
struct ZZNameFunction {
    const char* name;  // "qsl_Object_<object>_<Event>_<n>", "qsl_Script_<script>", ...
    ZZNativeFunction function;
};
// The table is borrowed and must outlive every code object. Set by the loader
// before code objects are made; count is also the first size of the code table.
void Code_SetCompiledFunctions(const ZZNameFunction* table, int32_t count);
// Entry codeIndex of the table, or null outside it (or without a table).
const ZZNameFunction* Code_GetCompiledFunction(int32_t codeIndex);
// The number of entries of the table (0 without one).
int32_t Code_CompiledFunctionCount();

// The header pass met a CODE chunk. Set by the loader; rooms read it to decide
// whether their creation code binds to code objects.
void Code_SetCodePresent(bool present);
bool Code_CodePresent();
// Code runs as compiled game functions, not as interpreted byte code. Always
// so in this build.
bool Code_CompiledMode();

// Byte code of the interpreter; points into the loaded asset block.
class VMBuffer {
  public:
    virtual ~VMBuffer() = default;
    int32_t length = 0;
    int32_t count1 = 0;
    int32_t count2 = 0;
    const uint8_t* data = nullptr;
};

constexpr int32_t CODE_KIND_CODE = 1;
constexpr int32_t CODE_KIND_CODE_SECOND_FORM = 2;  // runs like CODE_KIND_CODE
constexpr int32_t CODE_KIND_CONSTANT = 3;

class CCode {
  public:
    // flag 1 makes kind 2. A codeIndex >= 0 puts the object at the head of the
    // global code list.
    CCode(int32_t codeIndex, int32_t flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* next = nullptr;
    int32_t kind = CODE_KIND_CODE;
    int32_t state = 1;
    const char* text = "";  // empty for compiled code
    int32_t work[11] = {};
    RValue constant;  // kind 3's value, real 0 until set; owned, released by the destructor
    VMBuffer* byteCode = nullptr;
    VMBuffer* lineTable = nullptr;
    const char* sourceText = "";
    const char* name = nullptr;  // the compiled function's name; null without one
    int32_t index = -1;
    const ZZNameFunction* entry = nullptr;  // null outside the table
    bool unlisted = false;                      // set: the destructor leaves the global list alone
    int32_t localCount = 0;
    int32_t argumentCount = 0;
    int32_t extraCount = 0;
};

// The global code list, newest first, and its length.
extern CCode* g_pFirstCode;
extern int32_t g_CodeListCount;

// The code table; rooms store indices into it.
extern CCode** g_CodeTable;
extern int32_t g_CodeTableCount;
extern int32_t g_CodeTableCapacity;

// Appends a code object for codeIndex (null for -1) and returns its table
// index; 0 and nothing added when there is no table to grow into.
int32_t Code_Add(int32_t codeIndex, int32_t flag);
// Null for an index outside the table (negative included), or a null entry.
CCode* Code_Get(int32_t tableIndex);
// Deletes the table's code objects and frees the table (the owners' shutdown).
void Code_Table_Free();

// Runs code for self with other; kind 3 stores a copy of the constant in
// result. Returns true on every path: failures inside the code end the game
// through ZZError.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag);
bool Code_ExecuteAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag);
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag);
void Code_Shutdown();

// The code-execution switch: on by default; -oldexec turns it off, and then no
// code object runs.
void Code_SetExecutionEnabled(bool enabled);
bool Code_ExecutionEnabled();
