// Byte code for people: a listing of a code body, one text line per
// instruction, and the mapping from a byte-code offset to a source line
// through the code's debug line table (Files/Code/VM_SourceLine.h).
//
// A line reads "%08x : " with the offset, the instruction's bytes in hex,
// the mnemonic with its type suffixes from column 36, and the operand from
// column 46. Thread: main thread only.
#pragma once

#include <cstdint>

class tagIConsole;

// The mnemonic of a whole opcode byte ("unknown" for a byte not in use).
const char* VM_OpcodeName(uint32_t opcode);
// The suffix of a type by its low four bits (".d" ... ".e", or "").
const char* VM_TypeSuffix(uint32_t type);

// The debugger's string table that .ds operands index; null: none (every such
// operand lists as missing).
using VMDebugStringFn = const char* (*)(int32_t index);
void VM_SetDebugStringTable(VMDebugStringFn table);
// The table's text at index; null without a table or such an entry.
const char* VM_DebugStringText(int32_t index);

// Writes the instruction at offset of code (length bytes) as one line to
// console and returns the offset of the next instruction. codeName names the
// code whose locals a variable operand may be. An instruction cut short by
// the end of the code lists the bytes there are and "<cut short>"; the next
// offset is then length.
uint32_t VM_ListInstruction(const char* codeName, const uint8_t* code, uint32_t length, uint32_t offset,
                            tagIConsole* console);
// Every instruction from offset 0 while the offset is below length.
void VM_ListCode(const char* codeName, const uint8_t* code, uint32_t length, tagIConsole* console);
