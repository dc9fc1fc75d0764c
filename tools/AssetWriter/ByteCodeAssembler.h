// The byte-code assembler: text in the listing's mnemonics and suffixes, one instruction a line, into the
// words of a code body with the references the block's VARI, FUNC and STRG chunks resolve.
//
//   loop:                       a label (a line of its own, or before an instruction)
//   push.d 1.5                  push with a typed operand: .d .f .i .l .b (true/false/0/1) .s "text" (or a STRG
//                               index) .ds <index> .e <immediate>; .v <variable>
//   pushv.v -1                  the no-operand forms take an optional immediate (pushv, popv, dup, ret, exit, popz,
//                               callv, push.i, break)
//   push.i.e 7                  push.i (the immediate form) with its type suffix
//   push.l.v local.i            push.l, push.g, push.b with a variable
//   pop.v.i self.hp             two-type instructions name type1, then type2
//   add.d.d   set.d.d 3         operators; an integer after them is bits 8-15 (mode, or set's compare kind)
//   call.i sin 1                a call: function name, argument count; callv.i 2 calls from the stack
//   b @loop   bf -2             branches (b bt bf pushenv popenv) to a label or by a word offset
//   .word 0x12345678 7          raw words (damaged code)
//   .line 3   .pos 17           the next instruction starts source line 3 (of the entry's source) / position 17
//   ; comment                   from ';' to the end of the line
//
// Types: .d .f .i .l .b .v .s .ds .e, and .t0 ... .t15 for any type number (8-14 list with no suffix).
// Variables: <scope>.<name>, then "[]" when the array index is on the value stack and ":c" for the
// clear-configurable flag. Scopes: self other all noone global builtin local localorself property indexed chain
// localchain argument unset, an integer (object index or instance id, in the immediate), id+<n> (the instance-id
// flag with immediate n), or stack (the scope is on the value stack). global names a global variable, builtin a
// built-in variable, local, localorself and localchain a local of the code, every other scope an instance
// variable.
//
// Format 14 writes the old opcode numbers (the inverse of the loader's remap table): push.l, push.g, push.b and
// push.i have none there and are refused, popz becomes 0x9F, set its old opcode 16 + compare kind; the
// clear-configurable flag is refused (its bit carries the 29-bit chain distance there).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace assetwriter {

// How a variable reference is resolved: the VARI entry kinds.
enum class VariableKind : int32_t { kInstance = -1, kGlobal = -5, kBuiltin = -6, kLocal = -7 };

struct VariableUse {
    uint32_t offset;  // of the referring instruction within the body
    std::string name;
    VariableKind kind;
    uint32_t flags;  // the operand's top four bits
};
struct FunctionUse {
    uint32_t offset;
    std::string name;
};
struct StringUse {
    uint32_t offset;
    std::string text;
    uint32_t index;  // the operand written
};
struct LineMark {
    uint32_t offset;
    bool isLine;  // true: line (1-based) of the source; false: a raw source position
    int32_t value;
};

struct AssembledBody {
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> labels;  // byte offsets
    // Each operand word is left as the fix-ups find it unresolved: variables hold their flags, functions 0.
    std::vector<VariableUse> variables;
    std::vector<FunctionUse> functions;
    std::vector<StringUse> strings;
    std::vector<LineMark> lines;
};

// The string operand of a text: its STRG index.
using StringIndexFn = std::function<uint32_t(std::string_view text)>;

// Assembles text for byte-code version `version` (15 and later the current numbering). strings gives each
// string operand's index; null numbers the body's own texts from 0 in order of first use. Throws
// AssetWriterError naming the line for text that cannot be assembled.
AssembledBody AssembleBody(std::string_view text, uint8_t version = 15, const StringIndexFn& strings = nullptr);

}  // namespace assetwriter
