// From a byte-code offset to a source line: the code object's debug line
// table (pairs of s32 {code offset of the first instruction of a source
// position, source position}, ascending by code offset) and its source text
// (one NUL-terminated UTF-8 text whose lines end with LF or CR LF; a line
// "#line <name> <number>" says the next line has that number in that
// source). Used by single steps, the debugger and the run-time error report.
//
// Thread: main thread only (Debug_GetSourceLine's buffer is shared).
#pragma once

#include <cstdint>

class VMBuffer;

struct VMLineEntry {
    int32_t codeOffset;
    int32_t sourcePosition;
};

// The last entry whose code offset is at or below offset; null for a null
// table or when the first entry lies beyond offset.
const VMLineEntry* Debug_FindLineEntry(const VMBuffer* lineTable, int32_t offset);
// The line of the entry's source position (a byte offset into source): the
// line count up to it, or, after a "#line" directive, the directive's number
// plus the lines after it. -1 for a null entry or text. When name is given
// it receives a copy of the directive's source name (a memory-manager block
// the caller frees), or null without a directive.
int32_t Debug_GetLineNumber(const VMLineEntry* entry, const char* source, char** name = nullptr);
// The text of the line holding the entry's source position (which counts
// characters here), up to its LF, CR or the end of the text and at most 255
// bytes of whole characters, in a buffer the next call reuses;
// "<unknown source line>" for a null entry or text.
const char* Debug_GetSourceLine(const VMLineEntry* entry, const char* source);
