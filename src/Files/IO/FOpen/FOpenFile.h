// The emulated file: a whole file held in a grow buffer, through which the
// file built-ins and the loaders read and write files as if streaming them.
// Opening reads the whole file (game folder first, then the save area); a
// writable file goes back to the save area as a whole when it is closed.
//
// The buffer's seek position is the file position; its size is the end for
// reading, and its used size the length written back.
//
// Ownership: FOpen_Open hands the file to its caller, who must FOpen_Close
// it. Thread: main thread only.
#pragma once

#include <cstdint>

class IBuffer;

struct FOpenFile {
    IBuffer* buffer;    // owned: type grow, alignment 1
    uint8_t textMode;   // the mode contained 't'
    char* saveName;     // owned (MemoryManager block); only when writable
    uint8_t writeBack;  // written out on close
};

// mode letters, in any order: 't' text, 'r' read, 'w' write, 'a' read, write
// and append, '+' write; others are ignored. In text mode a content that
// begins with the byte-order mark EF BB BF is read from byte 3. Null only
// when the mode does not allow writing and neither place has the file.
FOpenFile* FOpen_Open(const char* name, const char* mode);
// Writes a writable file back whole under its name (a failure is reported
// as a non-fatal error, naming the file), then frees it. Null does nothing.
void FOpen_Close(FOpenFile* file);
int32_t FOpen_Tell(const FOpenFile* file);
// origin 0 start, 1 relative, 2 end (an offset from the end counts back
// from the size); other origins leave the position. Returns the position.
int32_t FOpen_Seek(FOpenFile* file, int32_t offset, int32_t origin);
bool FOpen_Eof(const FOpenFile* file);
// At the end, or on a CR or LF; the position does not move.
bool FOpen_Eoln(const FOpenFile* file);
// The byte at the position (advancing), or 255 at the end (the position
// still moves one further).
int32_t FOpen_ReadChar(FOpenFile* file);
// Skips white space, then parses [sign] digits [. digits] [e|E [sign] digits]
// up to the end of the file (no hexadecimal, infinity or not-a-number
// forms). Returns the characters consumed (0 and *out = 0 when no number
// starts there).
int32_t FOpen_ReadReal(FOpenFile* file, double* out);
// count * size bytes through the buffer's block transfers; the bytes moved.
int32_t FOpen_Read(void* dest, int32_t size, int32_t count, FOpenFile* file);
int32_t FOpen_Write(const void* source, int32_t size, int32_t count, FOpenFile* file);
// Writes text with every LF not preceded by CR made CR LF; the bytes written.
int32_t FOpen_WriteText(FOpenFile* file, const char* text);
