// A built-in called by name through the function table with real
// arguments, as compiled code calls it (the arguments borrowed, the result
// left to the built-in). No GoogleTest here: benchmark programs use it too.
// Main thread only.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"

namespace support {

// False when no built-in has the name. Otherwise *result is the real the
// built-in set, or NaN when it set none.
inline bool CallBuiltinReals(const char* name, const std::vector<double>& args, CInstance* self, CInstance* other,
                             double* result) {
    int32_t id = -1;
    if (!Code_Function_Find(name, &id) || id < 0) return false;
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i) {
        values[i].kind = KIND_REAL;
        values[i].val = args[i];
        pointers.push_back(&values[i]);
    }
    RValue out{};
    out.kind = KIND_UNDEFINED;
    ZZCallBuiltin(self, other, &out, static_cast<int32_t>(args.size()), id, pointers.data());
    *result = out.kind == KIND_REAL ? out.val : std::nan("");
    return true;
}

}  // namespace support
