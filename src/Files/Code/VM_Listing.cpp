/*
 * Lists byte code as text, one console line per instruction, without running it. VM_ListCode steps
 * through a body with VM_ListInstruction, which decodes a word, prints its bytes and mnemonic, and
 * hands the word to AppendOperand when an operand follows. Variable and function ids can be turned
 * into names once the load fix-ups have written them over the operands. The one piece of state is
 * the debugger's string lookup, set from outside.
 */
#include "Files/Code/VM_Listing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Load.h"

namespace {

VMDebugStringFn g_debugStrings = nullptr;

// "%08x : " prints 8 digits and 3 more characters, so the bytes start at column 11.
constexpr uint32_t kBytesColumn = 11;
// The longest instruction, a word with an 8-byte operand, prints 24 hex digits in columns 11 to
// 34, which still leaves a gap here.
constexpr uint32_t kMnemonicColumn = 36;
constexpr uint32_t kOperandColumn = 46;

// Copies instead of casting: an operand starts 4 bytes after its word, so a double need not lie on
// an 8-byte boundary.
template <typename T>
T Read(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void PadTo(std::string& line, uint32_t& column, uint32_t to) {
    if (column >= to) return;
    line.append(to - column, ' ');
    column = to;
}

void AppendF(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& line, const char* format, ...) {
    // Bounds one piece, not the whole line: a text beyond 511 characters is cut, so a very long
    // string operand loses its tail and closing quote.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    line += text;
}

void AppendString(std::string& line, const char* text, int32_t index) {
    if (text == nullptr) {
        AppendF(line, "<missing string %d>", index);
    } else {
        AppendF(line, "\"%s\"", text);
    }
}

// The operand by type1 (the word has VM_OPF_OPERAND).
void AppendOperand(std::string& line, const char* codeName, uint32_t word, const uint8_t* operand) {
    switch (VM_Type1(word)) {
        case OPTYPE_DOUBLE:
            AppendF(line, "%f", Read<double>(operand));
            break;
        case OPTYPE_FLOAT:
            AppendF(line, "%f", static_cast<double>(Read<float>(operand)));
            break;
        case OPTYPE_INT32: {
            const int32_t v = Read<int32_t>(operand);
            // A call names its built-in; scripts and extension functions list
            // their callable id, as does an id no built-in has.
            if (VM_Opcode(word) == VM_OP_CALL && v >= 0 && v < g_BuiltinFunctionCount) {
                AppendF(line, "%s", g_BuiltinFunctions[v].name);
            } else {
                AppendF(line, "%d", v);
            }
            break;
        }
        case OPTYPE_INT64:
            AppendF(line, "%lld", static_cast<long long>(Read<int64_t>(operand)));
            break;
        case OPTYPE_BOOL:
            line += Read<int32_t>(operand) == 1 ? "true" : "false";
            break;
        case OPTYPE_VARIABLE: {
            const uint32_t ref = Read<uint32_t>(operand);
            // Without this flag the instruction does not carry its scope, so the listing cannot
            // tell whose variable it is.
            if ((ref & VR_SCOPE_IN_WORD) == 0) {
                line += "$unknown$";
                break;
            }
            int32_t scope = VM_Immediate(word);
            // The 16-bit immediate ends at 32767, too small for an instance id, so the flag adds
            // the base: immediate 5 means scope 100005.
            if ((ref & VR_INSTANCE_ID) != 0) scope += VARIABLE_USER_BASE;
            AppendF(line, "$%s$", Code_Variable_GetName(codeName, scope, static_cast<int32_t>(ref & VR_ID_MASK)));
            break;
        }
        case OPTYPE_STRING: {
            const int32_t index = Read<int32_t>(operand);
            AppendString(line, VM_StringText(index), index);
            break;
        }
        case OPTYPE_DEBUGSTRING: {
            const int32_t index = Read<int32_t>(operand);
            AppendString(line, g_debugStrings != nullptr ? g_debugStrings(index) : nullptr, index);
            break;
        }
        // This type has no operand bytes; the number sits in the low half of the word.
        case OPTYPE_SPECIAL:
            AppendF(line, "%d", VM_Immediate(word));
            break;
        default:
            break;
    }
}

}  // namespace

// Takes the opcode byte with its flags, not the bare slot: 192 (0xC0) and 128 (0x80) share slot 0,
// but just the first is followed by an operand.
const char* VM_OpcodeName(uint32_t opcode) {
    switch (opcode) {
        case 5:
            return "popv";
        case 7:
            return "conv";
        case 8:
            return "mul";
        case 9:
            return "div";
        case 10:
            return "rem";
        case 11:
            return "mod";
        case 12:
            return "add";
        case 13:
            return "sub";
        case 14:
            return "and";
        case 15:
            return "or";
        case 16:
            return "xor";
        case 17:
            return "neg";
        case 18:
            return "not";
        case 19:
            return "shl";
        case 20:
            return "shr";
        case 21:
            return "set";
        case 69:
            return "pop";
        case 128:
            return "pushv";
        case 132:
            return "push.i";
        case 134:
            return "dup";
        case 153:
        case 217:
            return "call";
        case 156:
            return "ret";
        case 157:
            return "exit";
        case 158:
            return "popz";
        case 182:
            return "b";
        case 183:
            return "bt";
        case 184:
            return "bf";
        case 186:
            return "pushenv";
        case 187:
            return "popenv";
        case 192:
            return "push";
        case 193:
            return "push.l";
        case 194:
            return "push.g";
        case 195:
            return "push.b";
        case 255:
            return "break";
        default:
            return "unknown";
    }
}

const char* VM_TypeSuffix(uint32_t type) {
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              "",   "",   "",   "",   "",   "",   "",   ".e"};
    return kSuffixes[type & 0xF];
}

void VM_SetDebugStringTable(VMDebugStringFn table) { g_debugStrings = table; }
const char* VM_DebugStringText(int32_t index) { return g_debugStrings != nullptr ? g_debugStrings(index) : nullptr; }

uint32_t VM_ListInstruction(const char* codeName, const uint8_t* code, uint32_t length, uint32_t offset,
                            tagIConsole* console) {
    if (offset >= length) return length;
    std::string line;
    uint32_t column = kBytesColumn;
    AppendF(line, "%08x : ", offset);
    const bool whole = length - offset >= 4;
    const uint32_t word = whole ? Read<uint32_t>(code + offset) : 0;
    uint32_t next = whole ? offset + VM_InstructionSize(word) : length;
    // Also cut when the word is whole but its operand runs past the end. Clamping next keeps the
    // byte dump inside the code.
    const bool cut = !whole || next > length;
    if (cut) next = length;
    for (uint32_t at = offset; at < next; ++at) {
        AppendF(line, "%02x", code[at]);
        column += 2;
    }
    PadTo(line, column, kMnemonicColumn);
    const uint32_t opcode = VM_Opcode(word);
    const char* mnemonic = whole ? VM_OpcodeName(opcode) : "unknown";
    line += mnemonic;
    column += static_cast<uint32_t>(std::strlen(mnemonic));
    // The counter grows by two per suffix, whatever the suffix's length.
    if ((opcode & 0xA0) == 0x80) {
        line += VM_TypeSuffix(VM_Type1(word));
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        // Neither the branch nor the one-type flag is set, so both type fields count, as in conv
        // or add.
        line += VM_TypeSuffix(VM_Type1(word));
        line += VM_TypeSuffix(VM_Type2(word));
        column += 4;
    }
    PadTo(line, column, kOperandColumn);
    if (cut) {
        line += "<cut short>";
    } else if ((opcode & VM_OPF_OPERAND) != 0) {
        // Tested before the branch flag, since break (0xFF) has both flags set and lists an
        // operand, not a target.
        AppendOperand(line, codeName, word, code + offset + 4);
    } else if ((opcode & VM_OPF_BRANCH) != 0) {
        // Counted in words from the branch word itself: at offset 0x20 a field of 0x7FFFFF is -1
        // and lists 0x0000001c.
        AppendF(line, "0x%08x", static_cast<uint32_t>(int64_t{offset} + 4 * int64_t{VM_BranchOffset(word)}));
    }
    // Passed through %s because a listed string may hold percent signs.
    console->Output("%s\n", line.c_str());
    return next;
}

void VM_ListCode(const char* codeName, const uint8_t* code, uint32_t length, tagIConsole* console) {
    // Each step moves on by at least 4 bytes or to length, so the loop ends.
    for (uint32_t offset = 0; offset < length;) offset = VM_ListInstruction(codeName, code, length, offset, console);
}
