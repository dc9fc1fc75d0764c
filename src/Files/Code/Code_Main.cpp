/*
 * Builds code objects from code indices, keeps them on a linked list and in an index table, and
 * runs them. The function table has to be set first, since the CCode constructor looks its entry
 * up once and keeps the pointer. An index with a compiled function binds to it; failing that, the
 * constructor takes byte code from the CODE entry. Code_Execute then picks the constant, the
 * native function or the interpreter.
 */
#include "Files/Code/Code_Main.h"

#include "Files/Base/Common.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/VM_Load.h"
#include "Platform/MemoryManager.h"

CCode* g_pFirstCode = nullptr;
int32_t g_CodeListCount = 0;
CCode** g_CodeTable = nullptr;
int32_t g_CodeTableCount = 0;
int32_t g_CodeTableCapacity = 0;

namespace {

const ZZNameFunction* g_compiled = nullptr;
int32_t g_compiledCount = 0;
bool g_executionEnabled = true;
bool g_codePresent = false;

}  // namespace

void Code_SetCompiledFunctions(const ZZNameFunction* table, int32_t count) {
    g_compiled = table;
    // A null table forces the count to 0, because the CCode constructor checks an index against
    // the count alone before it takes an address in the table.
    g_compiledCount = table ? count : 0;
}

const ZZNameFunction* Code_GetCompiledFunction(int32_t codeIndex) {
    if (g_compiled == nullptr || codeIndex < 0 || codeIndex >= g_compiledCount) return nullptr;
    return &g_compiled[codeIndex];
}

int32_t Code_CompiledFunctionCount() { return g_compiledCount; }

bool Code_IsCompiled(int32_t codeIndex) {
    const ZZNameFunction* entry = Code_GetCompiledFunction(codeIndex);
    return entry != nullptr && entry->function != nullptr;
}

bool Code_HasByteCode(int32_t codeIndex) {
    return !Code_IsCompiled(codeIndex) && VM_GetCodeEntry(codeIndex) != nullptr;
}

CCode* Code_NewByteCodeObject(int32_t codeIndex) {
    return Code_HasByteCode(codeIndex) ? new CCode(codeIndex, 0) : nullptr;
}

namespace {

// The CODE entry's byte code and the debug information of codeIndex.
void BindByteCode(CCode* code, const VMCodeEntry& e) {
    // The constructor may already have stored a table entry whose function is null; it is dropped
    // here and the CODE entry's name replaces its name.
    code->entry = nullptr;
    code->name = e.name != nullptr ? e.name : "";
    code->byteCode = new VMBuffer();
    code->byteCode->length = static_cast<int32_t>(e.length);
    code->byteCode->count1 = e.localCount;
    code->byteCode->count2 = e.secondCount;
    code->byteCode->data = e.body;
    code->localCount = e.localCount;
    code->argumentCount = e.secondCount;
    code->startOffset = static_cast<int32_t>(e.startOffset);
    const uint8_t* lines = nullptr;
    uint32_t bytes = 0;
    const char* source = nullptr;
    VM_DebugInfo_Get(code->index, &lines, &bytes, &source);
    if (lines != nullptr) {
        code->lineTable = new VMBuffer();
        code->lineTable->length = static_cast<int32_t>(bytes);
        code->lineTable->data = lines;
    }
    if (source != nullptr) code->text = source;
}

}  // namespace

void Code_SetCodePresent(bool present) { g_codePresent = present; }
bool Code_CodePresent() { return g_codePresent; }
bool Code_CompiledMode() { return true; }

void Code_SetExecutionEnabled(bool enabled) { g_executionEnabled = enabled; }
bool Code_ExecutionEnabled() { return g_executionEnabled; }

CCode::CCode(int32_t codeIndex, int32_t flag) : index(codeIndex) {
    // Zeroed: a constant that was never set yields real 0, not undefined.
    constant.kind = KIND_REAL;
    constant.val = 0.0;
    if (codeIndex >= 0 && codeIndex < g_compiledCount) {
        entry = &g_compiled[codeIndex];
        name = entry->name;
    }
    if (Code_HasByteCode(codeIndex)) BindByteCode(this, *VM_GetCodeEntry(codeIndex));
    // Has to follow BindByteCode, which may replace the empty text with the debug information's
    // source.
    sourceText = text;
    kind = flag == 1 ? CODE_KIND_CODE_SECOND_FORM : CODE_KIND_CODE;
    if (codeIndex >= 0) {
        next = g_pFirstCode;
        g_pFirstCode = this;
        ++g_CodeListCount;
    }
}

CCode::~CCode() {
    constant.Free();
    delete byteCode;
    delete lineTable;
    if (unlisted) return;
    // Walking the links rather than the objects removes the head and a middle object the same way.
    // An object made with a negative index is not on the list, so the walk ends without touching
    // the count.
    for (CCode** link = &g_pFirstCode; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            --g_CodeListCount;
            return;
        }
    }
}

int32_t Code_Add(int32_t codeIndex, int32_t flag) {
    if (g_CodeTableCount >= g_CodeTableCapacity) {
        // Grows by half: 10 becomes 31 / 2 = 15 and 1 becomes 2. From 0 the formula gives 0, so
        // the first size comes from the code count below.
        int32_t capacity = (g_CodeTableCapacity * 3 + 1) / 2;
        // The code count: the compiled functions', else the CODE chunk's.
        if (capacity == 0) capacity = g_compiledCount > 0 ? g_compiledCount : VM_CodeCount();
        if (capacity > g_CodeTableCapacity) {
            MEM_SETLENGTH(&g_CodeTable, int64_t{capacity} * sizeof(CCode*));
            g_CodeTableCapacity = capacity;
        }
    }
    // Reached without a table when the code count is 0 too. The table is then empty, so Code_Get
    // answers null for the 0 returned here.
    if (g_CodeTable == nullptr || g_CodeTableCount >= g_CodeTableCapacity) return 0;
    g_CodeTable[g_CodeTableCount] = codeIndex != -1 ? new CCode(codeIndex, flag) : nullptr;
    return g_CodeTableCount++;
}

CCode* Code_Get(int32_t tableIndex) {
    if (tableIndex < 0 || tableIndex >= g_CodeTableCount) return nullptr;
    return g_CodeTable[tableIndex];
}

void Code_Table_Free() {
    // Each destructor unlinks its object from the global list; the null slots made for index -1
    // pass through delete unharmed.
    for (int32_t i = 0; i < g_CodeTableCount; ++i) delete g_CodeTable[i];
    MEM_FREE(g_CodeTable);
    g_CodeTable = nullptr;
    g_CodeTableCount = 0;
    g_CodeTableCapacity = 0;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag) {
    if (!g_executionEnabled) return true;
    // Cleared ahead of the null check, so a call with nothing to run also wipes an earlier error;
    // with execution off the flag stays as it was.
    g_ExecutionError = false;
    if (code == nullptr || code->kind <= 0) return true;
    if (code->kind == CODE_KIND_CONSTANT) {
        if (result) *result = code->constant;
        return true;
    }
    ProfilerSite site(PROFILE_CODE, code->index);
    if (code->entry && code->entry->function) {
        RValue scratch;
        // The function takes its result by reference, so scratch stands in when the caller passed
        // none.
        code->entry->function(self, other, result ? *result : scratch, 0, nullptr);
        scratch.Free();
    } else if (code->byteCode != nullptr && code->byteCode->length > 0) {
        RValue scratch;
        VM_Execute(code, self, other, result ? result : &scratch, nullptr, 0, nullptr, flag);
        scratch.Free();
    }
    return true;
}

bool Code_ExecuteAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag) {
    return Code_Execute(self, other, code, result, flag);
}

bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flag) {
    return Code_Execute(self, other, code, result, flag);
}

void Code_Shutdown() {}
