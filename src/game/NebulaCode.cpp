#include "game/NebulaCode.h"

#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"

namespace nebula {

RValue String(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}

void Call(CInstance* self, CInstance* other, const Ref& fn, std::initializer_list<RValue> args) {
    // The list's values are taken over bitwise, so releasing these copies releases what the caller made.
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    size_t n = 0;
    for (const RValue& a : args) {
        ZZBorrowValue(&values[n], &a);
        pointers.push_back(&values[n++]);
    }
    const int32_t id = fn.Id();
    const auto argc = static_cast<int32_t>(values.size());
    RValue result;
    if (id >= CALLABLE_EXTENSION_BASE) {
        ZZCallExtension(self, other, &result, argc, id, pointers.data());
    } else if (id >= CALLABLE_SCRIPT_BASE && id < CALLABLE_SCRIPT_EXECUTE) {
        Script_Execute(id - CALLABLE_SCRIPT_BASE, self, other, argc, &result, values.data());
    } else {
        ZZCallBuiltin(self, other, &result, argc, id, pointers.data());
    }
    result.Free();
    for (RValue& v : values) v.Free();
}

double ReadReal(CInstance* self, const Ref& var) {
    RValue v;
    Variable_GetValue(self, var.Id(), ARRAY_INDEX_NONE, &v);
    const double d = v.Kind() == KIND_REAL ? v.val : 0.0;
    v.Free();
    return d;
}

void NotBuiltYet(const char* name, bool* logged, RValue& result) {
    result.Free();
    result.kind = KIND_UNDEFINED;
    if (*logged) return;
    *logged = true;
    g_pDebugConsole->Output("%s is not built yet\n", name);
}

}  // namespace nebula
