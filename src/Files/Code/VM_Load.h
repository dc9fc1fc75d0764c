// The byte code of the loaded game: the CODE chunk's entries, the load-time
// fix-ups of the VARI, CODE and FUNC chunks, the STRG texts that string
// operands index, and the debug information (.zzdebug DBGI) that gives each
// code index its line table and source text.
//
// The fix-ups rewrite operand words in the loaded block: every variable
// reference gets its variable id, every call its callable id, and byte code
// of format 14 and older its current opcode numbers. They cannot run twice on
// the same memory (the chain distances and old opcodes are overwritten), so
// a block that stays in memory across passes (a linked block) is loaded from
// a copy by the loader. Every pass checks what it reads: a damaged chunk is
// refused with a line naming the chunk and the entry (debug console and
// standard error), a name that resolves to nothing with the load report
// "Error on load\nUnable to find variable %s\n" (or "function").
//
// Offsets count from the first byte of the block. The block is writable
// memory (AssetChunk's view is const only for the readers). Thread: main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Base/Runner_Block.h"

// One entry of the CODE chunk.
struct VMCodeEntry {
    const char* name = nullptr;     // the code's name in the block; null for name offset 0
    const uint8_t* body = nullptr;  // the byte code this entry runs in, inside the block
    uint32_t bodyOffset = 0;        // the same as an offset from the block start
    uint32_t length = 0;            // bytes of that byte code
    uint16_t localCount = 0;        // format 15: the locals object's slot count of a script call
    uint16_t secondCount = 0;       // format 15: kept, not used by the interpreter
    uint32_t startOffset = 0;       // where execution begins within the body (format 15)
};

// Forgets the code entries, the variable counts and the string table; run
// at the start of every header pass and at shutdown.
void VM_Load_Reset();

// The header pass's CODE chunk: reads and checks the entry table for the
// byte-code version (entry offsets and bodies inside the block, the format-15
// relative offset too, start offsets inside their body and 4-aligned). False
// for a damaged chunk (said on the debug console and standard error).
bool VM_CodeChunk_Load(const AssetChunk& chunk, uint8_t version);
// The header pass's STRG chunk, which string operands index.
void VM_NoteStringTable(const AssetChunk& chunk);

// The VARI pass (run at the end of the header pass, after CODE is read):
// variable names into the name tables and ids into every chain. Format 14
// and older: VARI_LoadOld. Logs the three counts of format 15.
bool VARI_Load(const AssetChunk& chunk, uint8_t version);
bool VARI_LoadOld(const AssetChunk& chunk);
// The chunk dispatcher's CODE: byte code of format 14 and older gets the
// current opcode numbers; format 15 is left as it is.
bool VM_PatchCodeChunk(const AssetChunk& chunk);
// The chunk dispatcher's FUNC: callable ids into every call chain, then (format
// 15) the scripts' local-variable names to the name module. Format 14 and
// older: FUNC_LoadOld.
bool FUNC_Load(const AssetChunk& chunk);
bool FUNC_LoadOld(const AssetChunk& chunk);

// The entries read by VM_CodeChunk_Load; null outside them.
int32_t VM_CodeCount();
const VMCodeEntry* VM_GetCodeEntry(int32_t index);

// Where instructions start in byte code: walked from its first word, one bit
// per 4-byte word (bit w set: an instruction starts at byte 4w; the end of
// the code counts as one). out gets length / 4 + 1 bits.
void VM_FindBoundaries(const uint8_t* code, uint32_t length, std::vector<uint64_t>* out);
// The same for code entry index's body, worked out on first use and kept
// until the next load; null outside the entries.
const uint64_t* VM_CodeBoundaries(int32_t index);
inline bool VM_IsBoundary(const uint64_t* bits, uint32_t offset) {
    const uint32_t word = offset >> 2;
    return (offset & 3) == 0 && ((bits[word >> 6] >> (word & 63)) & 1) != 0;
}

// The counts of a format-15 VARI header (instance count 0 read as 2); for
// format 14 both are the number of names in the global name list. read is
// false until a VARI pass ran.
struct VMVariableCounts {
    bool read = false;
    int32_t globals = 0;
    int32_t instances = 0;
    int32_t locals = 0;  // the locals object of a top-level run
};
const VMVariableCounts& VM_VariableCounts();

// STRG entry index's text; null when the table or the entry is missing.
const char* VM_StringText(int32_t index);

// ---------------------------------------------------------- debug information

// The DBGI chunk of a debug image (data at chunkStart, chunkLength bytes):
// {u32 count, count x {u32 line-table offset, u32 source offset}}, offsets
// from the image start, 0 for none. A line table is {u32 word count (even),
// the words} on a word offset; a source text runs to a NUL inside the image. False when any
// of it does not hold; nothing is kept then. The image must outlive its use
// (VM_DebugInfo_Forget before it goes).
bool VM_DebugInfo_Load(const uint8_t* image, uint32_t size, uint32_t chunkStart, uint32_t chunkLength);
void VM_DebugInfo_Forget();
// Code index's line table (pairs of s32 {code offset, source position}) and
// source text; false, with both null, when the debug information has none.
bool VM_DebugInfo_Get(int32_t index, const uint8_t** lineTable, uint32_t* lineTableBytes, const char** source);
