// The byte-code instruction encoding shared by the load-time fix-ups, the
// listing, the interpreter and the asset writer's assembler: the instruction
// word's fields, the opcode bytes, operand types with their sizes, the
// variable reference operand and the scope values.
//
// An instruction is a little-endian 32-bit word, followed by an operand when
// its opcode carries VM_OPF_OPERAND; the operand's size is that of type1.
// Header only, no state.
#pragma once

#include <cstdint>

// ------------------------------------------------------------- the word

// Bits 24-31: the opcode byte. Its low five bits are the handler slot, the
// top three are these flags.
constexpr uint32_t VM_OPF_BRANCH = 0x20;   // branch form: a 23-bit word offset, no types
constexpr uint32_t VM_OPF_OPERAND = 0x40;  // an operand follows the word
constexpr uint32_t VM_OPF_ONETYPE = 0x80;  // one type field only
constexpr uint32_t VM_SLOT_MASK = 0x1F;

inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_Slot(uint32_t word) { return (word >> 24) & VM_SLOT_MASK; }
inline uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0xF; }
inline uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0xF; }
// Bits 0-15 as a signed number: push.i's value, a scope, call's argument
// count, break's code, pop and dup counts.
inline int32_t VM_Immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
// Bits 0-22 as a signed number of 4-byte words, relative to the branch word.
inline int32_t VM_BranchOffset(uint32_t word) { return static_cast<int32_t>((word & 0x7FFFFF) ^ 0x400000) - 0x400000; }

// Handler slots.
enum VMSlot : uint32_t {
    VM_PUSH = 0,
    VM_PUSH_LOCAL = 1,
    VM_PUSH_GLOBAL = 2,
    VM_PUSH_BUILTIN = 3,
    VM_PUSH_IMMEDIATE = 4,
    VM_POP = 5,
    VM_DUP = 6,
    VM_CONV = 7,
    VM_MUL = 8,
    VM_DIV = 9,
    VM_REM = 10,
    VM_MOD = 11,
    VM_ADD = 12,
    VM_SUB = 13,
    VM_AND = 14,
    VM_OR = 15,
    VM_XOR = 16,
    VM_NEG = 17,
    VM_NOT = 18,
    VM_SHL = 19,
    VM_SHR = 20,
    VM_SET = 21,
    VM_B = 22,
    VM_BT = 23,
    VM_BF = 24,
    VM_CALL = 25,
    VM_PUSHENV = 26,
    VM_POPENV = 27,
    VM_RET = 28,
    VM_EXIT = 29,
    VM_POPZ = 30,
    VM_BREAK = 31,
};

// The opcode bytes in use (slot | flags).
constexpr uint8_t VM_OP_PUSH = 0xC0;
constexpr uint8_t VM_OP_PUSHV = 0x80;
constexpr uint8_t VM_OP_PUSH_LOCAL = 0xC1;
constexpr uint8_t VM_OP_PUSH_GLOBAL = 0xC2;
constexpr uint8_t VM_OP_PUSH_BUILTIN = 0xC3;
constexpr uint8_t VM_OP_PUSH_IMMEDIATE = 0x84;
constexpr uint8_t VM_OP_POP = 0x45;
constexpr uint8_t VM_OP_POPV = 0x05;
constexpr uint8_t VM_OP_DUP = 0x86;
constexpr uint8_t VM_OP_B = 0xB6;
constexpr uint8_t VM_OP_BT = 0xB7;
constexpr uint8_t VM_OP_BF = 0xB8;
constexpr uint8_t VM_OP_CALL = 0xD9;
constexpr uint8_t VM_OP_CALLV = 0x99;
constexpr uint8_t VM_OP_PUSHENV = 0xBA;
constexpr uint8_t VM_OP_POPENV = 0xBB;
constexpr uint8_t VM_OP_RET = 0x9C;
constexpr uint8_t VM_OP_EXIT = 0x9D;
constexpr uint8_t VM_OP_POPZ = 0x9E;
constexpr uint8_t VM_OP_BREAK = 0xFF;

// Compare kinds of set (bits 8-15).
constexpr uint32_t VM_CMP_LT = 1;
constexpr uint32_t VM_CMP_LE = 2;
constexpr uint32_t VM_CMP_EQ = 3;
constexpr uint32_t VM_CMP_NE = 4;
constexpr uint32_t VM_CMP_GE = 5;
constexpr uint32_t VM_CMP_GT = 6;

// ----------------------------------------------------------- operand types

enum VMOperandType : uint32_t {
    OPTYPE_DOUBLE = 0,
    OPTYPE_FLOAT = 1,
    OPTYPE_INT32 = 2,
    OPTYPE_INT64 = 3,
    OPTYPE_BOOL = 4,
    OPTYPE_VARIABLE = 5,
    OPTYPE_STRING = 6,       // an index into the STRG string table
    OPTYPE_DEBUGSTRING = 7,  // an index into the debugger's string table
    OPTYPE_SPECIAL = 15,
};

// Bytes of the operand that follows a word of this type (0 for 8-15).
constexpr uint32_t VM_OperandSize(uint32_t type) {
    switch (type & 0xF) {
        case OPTYPE_DOUBLE:
        case OPTYPE_INT64:
            return 8;
        case OPTYPE_FLOAT:
        case OPTYPE_INT32:
        case OPTYPE_BOOL:
        case OPTYPE_VARIABLE:
        case OPTYPE_STRING:
        case OPTYPE_DEBUGSTRING:
            return 4;
        default:
            return 0;
    }
}
// Bytes a value of this type takes on the value stack (0 beyond type 6).
constexpr uint32_t VMSlotSize(uint32_t type) {
    constexpr uint32_t kSizes[7] = {8, 4, 4, 8, 4, 16, 4};
    return type < 7 ? kSizes[type] : 0;
}
// Bytes from an instruction word to the next: the word and its operand.
inline uint32_t VM_InstructionSize(uint32_t word) {
    return 4 + ((VM_Opcode(word) & VM_OPF_OPERAND) != 0 ? VM_OperandSize(VM_Type1(word)) : 0);
}

// ------------------------------------------------- the variable reference

// The u32 operand of a variable reference after the load fix-ups: bits 0-27
// the variable id, bits 28-31 these flags.
constexpr uint32_t VR_ID_MASK = 0x0FFFFFFF;
constexpr uint32_t VR_FLAG_MASK = 0xF0000000;
constexpr uint32_t VR_CLEAR_CONFIGURABLE = 0x10000000;  // pop: clear PROP_CONFIGURABLE on the stored value
constexpr uint32_t VR_SCOPE_IN_WORD = 0x20000000;       // the scope is the instruction's immediate
constexpr uint32_t VR_INSTANCE_ID = 0x40000000;         // 100000 is added to the scope
constexpr uint32_t VR_NO_INDEX = 0x80000000;            // no array index on the value stack

// Scope values.
enum VMScope : int32_t {
    SCOPE_SELF = -1,
    SCOPE_OTHER = -2,
    SCOPE_ALL = -3,
    SCOPE_NOONE = -4,
    SCOPE_GLOBAL = -5,
    SCOPE_BUILTIN = -6,
    SCOPE_LOCAL = -7,
    SCOPE_LOCAL_OR_SELF = -8,
    SCOPE_PROPERTY = -9,
    SCOPE_INDEXED = -10,
    SCOPE_CHAIN = -11,
    SCOPE_LOCAL_CHAIN = -12,
    SCOPE_ARGUMENT = -13,
    SCOPE_UNSET = -14,
};

// ------------------------------------------------------ the old numbering

// Byte code of format 14 and older numbers its opcodes differently: the
// handler slot of old opcode & 0x1F. Old 17-22 are set with compare kind
// (old byte - 16).
constexpr uint8_t VM_OLD_OPCODE_REMAP[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                             20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

// The first byte-code version of the current format.
constexpr uint8_t VM_FORMAT_CURRENT = 15;
