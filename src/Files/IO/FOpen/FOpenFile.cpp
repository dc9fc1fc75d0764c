/*
 * Emulates stream-style file access over a buffer that holds the whole file. Opening loads the
 * content and fixes from the mode letters whether it will be written back; reads, writes and seeks
 * then work on the buffer and its position alone. Nothing reaches storage until the file is
 * closed, so a writable file that is never closed loses its changes.
 */
#include "Files/IO/FOpen/FOpenFile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// Takes an unsigned byte and compares it directly, so the result does not depend on the C locale
// and bytes above 127 are never white space.
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Digits from *at on, before end; the count.
int64_t Digits(const uint8_t* p, int64_t at, int64_t end) {
    int64_t n = 0;
    while (at + n < end && IsDigit(p[at + n])) ++n;
    return n;
}

}  // namespace

FOpenFile* FOpen_Open(const char* name, const char* mode) {
    if (name == nullptr || mode == nullptr) return nullptr;
    bool text = false, read = false, write = false, append = false;
    for (const char* m = mode; *m != 0; ++m) {
        switch (*m) {
            case 't': text = true; break;
            case 'r': read = true; break;
            case 'w': write = true; break;
            // Append also sets read, because the existing content has to be loaded to be kept when
            // the whole file is written back.
            case 'a': read = write = append = true; break;
            case '+': write = true; break;
            default: break;
        }
    }
    IBuffer* buffer = nullptr;
    if (read) {
        int32_t length = 0;
        uint8_t* bytes = LoadSave_ReadBundleFile(name, &length);
        // The save area is consulted only when the bundle has no such file, so a bundled file
        // hides a saved one of the same name.
        if (bytes == nullptr) bytes = LoadSave_ReadSaveFile(name, &length);
        if (bytes != nullptr) {
            buffer = new Buffer_Standard(length, buffer_grow, 1);
            if (length > 0) std::memcpy(buffer->data, bytes, static_cast<size_t>(length));
            buffer->usedSize = length;
            buffer->seekPos = 0;
            // Moves the position past the mark but leaves the mark in the data, so it is still
            // there when the file is written back.
            if (text && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) buffer->seekPos = 3;
            MEM_FREE(bytes);
        }
    }
    // A missing file is an error for reading only. With "r+" the open goes on and starts from an
    // empty buffer.
    if (buffer == nullptr && !write) return nullptr;
    // Zeroed memory leaves saveName null and writeBack 0 for a read-only file, which is what
    // FOpen_Close tests.
    auto* file = static_cast<FOpenFile*>(MEM_ALLOC_ZERO(sizeof(FOpenFile)));
    if (write) {
        if (buffer == nullptr) {
            buffer = new Buffer_Standard(0, buffer_grow, 1);
        } else if (append) {
            // Replaces any position set by the byte-order mark check, so writing starts after the
            // old content.
            buffer->seekPos = buffer->size;
        }
        const size_t n = std::strlen(name) + 1;
        // The name is copied because it is needed again at close, when the caller's string may be
        // gone.
        file->saveName = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(n)));
        std::memcpy(file->saveName, name, n);
        file->writeBack = 1;
    }
    file->buffer = buffer;
    file->textMode = text ? 1 : 0;
    return file;
}

void FOpen_Close(FOpenFile* file) {
    if (file == nullptr) return;
    if (file->writeBack && file->saveName != nullptr) {
        if (!file->buffer->Save(file->saveName, 0, file->buffer->usedSize)) {
            // The data written since opening is lost; the game is told so.
            const std::string text = std::string("Could not write the file \"") + file->saveName + "\"";
            Error_ReportNonFatal(text.c_str());
        }
    }
    if (file->saveName != nullptr) MEM_FREE(file->saveName);
    delete file->buffer;
    MEM_FREE(file);
}

int32_t FOpen_Tell(const FOpenFile* file) { return file->buffer->seekPos; }

int32_t FOpen_Seek(FOpenFile* file, int32_t offset, int32_t origin) {
    if (origin >= buffer_seek_start && origin <= buffer_seek_end) return file->buffer->Seek(origin, offset);
    return file->buffer->seekPos;
}

bool FOpen_Eof(const FOpenFile* file) { return file->buffer->seekPos >= file->buffer->size; }

bool FOpen_Eoln(const FOpenFile* file) {
    // Tested first because the position may lie at or past the end, where there is no byte to look
    // at.
    if (FOpen_Eof(file)) return true;
    const uint8_t c = file->buffer->data[file->buffer->seekPos];
    return c == '\r' || c == '\n';
}

int32_t FOpen_ReadChar(FOpenFile* file) {
    IBuffer* b = file->buffer;
    if (b->seekPos >= b->size) {
        // Moving past the end stops at INT32_MAX so that the position cannot overflow. A stored
        // byte FF also returns 255, so FOpen_Eof is what tells the two apart.
        if (b->seekPos < INT32_MAX) ++b->seekPos;
        return 255;
    }
    return b->data[b->seekPos++];
}

// Scans the extent of the number by hand, then converts just that part. With " -1.5e3x" the blank
// is skipped, the scan runs from offset 1 to 7, *out becomes -1500 and 6 is returned, since
// skipped white space is not counted.
int32_t FOpen_ReadReal(FOpenFile* file, double* out) {
    IBuffer* b = file->buffer;
    *out = 0;
    while (b->seekPos < b->size && IsSpace(b->data[b->seekPos])) ++b->seekPos;
    const uint8_t* p = b->data;
    const int64_t start = b->seekPos, end = b->size;
    if (start >= end) return 0;
    int64_t at = start;
    if (p[at] == '+' || p[at] == '-') ++at;
    const int64_t whole = Digits(p, at, end);
    at += whole;
    int64_t fraction = 0;
    if (at < end && p[at] == '.') {
        fraction = Digits(p, at + 1, end);
        // The point is taken when digits stand on either side, so "5." and ".5" are numbers but
        // "." is not.
        if (whole > 0 || fraction > 0) at += 1 + fraction;
    }
    // The position has already moved past the white space, but a lone sign or point stays unread.
    if (whole == 0 && fraction == 0) return 0;
    if (at < end && (p[at] == 'e' || p[at] == 'E')) {
        int64_t e = at + 1;
        if (e < end && (p[e] == '+' || p[e] == '-')) ++e;
        const int64_t exponent = Digits(p, e, end);
        // An exponent without digits is left unread: "2e+" consumes one character and yields 2.
        if (exponent > 0) at = e + exponent;
    }
    // The buffer carries no terminator: the number is parsed from a copy.
    const std::string number(reinterpret_cast<const char*>(p + start), static_cast<size_t>(at - start));
    *out = std::strtod(number.c_str(), nullptr);
    b->seekPos = static_cast<int32_t>(at);
    return static_cast<int32_t>(at - start);
}

int32_t FOpen_Read(void* dest, int32_t size, int32_t count, FOpenFile* file) {
    return file->buffer->ReadBlock(dest, size, count);
}

int32_t FOpen_Write(const void* source, int32_t size, int32_t count, FOpenFile* file) {
    return file->buffer->WriteBlock(source, size, count);
}

int32_t FOpen_WriteText(FOpenFile* file, const char* text) {
    if (text == nullptr || text[0] == 0) return 0;
    std::string converted;
    for (const char* c = text; *c != 0; ++c) {
        // Looks back in the source text, so "a\nb" becomes four bytes and an existing CR LF stays
        // as it is. Only this call's text is examined; the first test keeps c[-1] from reading
        // before it.
        if (*c == '\n' && (c == text || c[-1] != '\r')) converted.push_back('\r');
        converted.push_back(*c);
    }
    // The block transfer takes a 32-bit count, so a longer result is refused before anything is
    // written.
    if (converted.size() > static_cast<size_t>(INT32_MAX)) return 0;
    return FOpen_Write(converted.data(), 1, static_cast<int32_t>(converted.size()), file);
}
