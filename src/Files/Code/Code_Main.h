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
// Code index has a compiled function: an entry of the table with a function.
bool Code_IsCompiled(int32_t codeIndex);
// Code index has no compiled function but an entry of the CODE chunk: its
// code object holds that entry's byte code.
bool Code_HasByteCode(int32_t codeIndex);
// A new code object over codeIndex's byte code (the caller owns it); null when
// Code_HasByteCode is false.
class CCode;
CCode* Code_NewByteCodeObject(int32_t codeIndex);

// The header pass met a CODE chunk. Set by the loader; rooms read it to decide
// whether their creation code binds to code objects.
void Code_SetCodePresent(bool present);
bool Code_CodePresent();
// Code runs as compiled game functions, not as interpreted byte code. Always
// so in this build.
bool Code_CompiledMode();

// Byte code of the interpreter, or a debug line table; points into the
// loaded asset block (or the debug image), which outlives every code object.
class VMBuffer {
  public:
    virtual ~VMBuffer() = default;
    int32_t length = 0;  // bytes
    int32_t count1 = 0;  // byte code: the local-slot count; a line table: 0
    int32_t count2 = 0;  // byte code: the second count; a line table: 0
    const uint8_t* data = nullptr;
};

constexpr int32_t CODE_KIND_CODE = 1;
constexpr int32_t CODE_KIND_CODE_SECOND_FORM = 2;  // runs like CODE_KIND_CODE
constexpr int32_t CODE_KIND_CONSTANT = 3;

class CCode {
  public:
    // flag 1 makes kind 2. A codeIndex >= 0 puts the object at the head of the
    // global code list. A code index without a compiled function but with an
    // entry in the CODE chunk gets that entry's byte code, counts, start
    // offset and name, and its line table and source text when the debug
    // information has them.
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
    VMBuffer* byteCode = nullptr;   // owned; null for compiled code
    VMBuffer* lineTable = nullptr;  // owned; pairs of s32 {code offset, source position}
    const char* sourceText = "";
    // The compiled function's name, or the byte code's ("" for a CODE entry
    // without one); null for neither.
    const char* name = nullptr;
    int32_t index = -1;
    const ZZNameFunction* entry = nullptr;  // null outside the table
    bool unlisted = false;                      // set: the destructor leaves the global list alone
    int32_t localCount = 0;                     // byte code of format 15: the locals object's slot count
    int32_t argumentCount = 0;                  // byte code of format 15: the CODE entry's second count
    int32_t extraCount = 0;
    int32_t startOffset = 0;  // where the byte code starts running within byteCode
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
// result, byte code runs on the interpreter (VM_Execute). Returns true on
// every path: failures inside the code end the game through ZZError.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag);
bool Code_ExecuteAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag);
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag);
void Code_Shutdown();

// The code-execution switch: on by default; -oldexec turns it off, and then no
// code object runs.
void Code_SetExecutionEnabled(bool enabled);
bool Code_ExecutionEnabled();
