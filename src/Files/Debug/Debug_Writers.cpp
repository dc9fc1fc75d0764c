// The debugger's reply writers: values, page counts, strings and blocks in
// the packet's little-endian layout. They write into a binary buffer, which
// sits above the interpreter, so they live beside the debugger rather than in
// Files/Code.
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/VM_ExecDebug.h"

// ---------------------------------------------------------------- writers

void Debug_WriteU8(IBuffer* buffer, uint8_t value) { buffer->WriteBlock(&value, 1, 1); }
// The fixed-size writers copy the value's bytes as they lie in memory, so the little-endian layout
// depends on a little-endian machine.
void Debug_WriteU32(IBuffer* buffer, uint32_t value) { buffer->WriteBlock(&value, 4, 1); }
void Debug_WriteS32(IBuffer* buffer, int32_t value) { buffer->WriteBlock(&value, 4, 1); }
void Debug_WriteF32(IBuffer* buffer, float value) { buffer->WriteBlock(&value, 4, 1); }
void Debug_WriteF64(IBuffer* buffer, double value) { buffer->WriteBlock(&value, 8, 1); }
void Debug_WriteU64(IBuffer* buffer, uint64_t value) { buffer->WriteBlock(&value, 8, 1); }

void Debug_WriteString(IBuffer* buffer, const char* text) {
    if (text == nullptr) text = "<null>";
    // The length counts the closing zero: "abc" is sent as 4 and then four bytes. Unlike
    // Debug_WriteBlock, no padding follows.
    const uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
    Debug_WriteU32(buffer, n);
    buffer->WriteBlock(text, 1, static_cast<int32_t>(n));
}

void Debug_WriteBlock(IBuffer* buffer, const void* bytes, uint32_t length) {
    Debug_WriteU32(buffer, length);
    if (length > 0 && bytes != nullptr) buffer->WriteBlock(bytes, 1, static_cast<int32_t>(length));
    static constexpr uint8_t kZeros[4] = {};
    // The length word leaves out the padding: 5 bytes are followed by 3 zeros, and the outer
    // remainder turns 4 into 0 when the length is already a multiple of 4.
    const uint32_t pad = (4 - length % 4) % 4;
    if (pad > 0) buffer->WriteBlock(kZeros, 1, static_cast<int32_t>(pad));
}

void VM_WriteValue(const RValue& value, IBuffer* buffer) {
    Debug_WriteU32(buffer, value.kind);
    // The kind word goes out whole, but its top four bits are masked off to choose the payload.
    switch (value.kind & 0x0FFFFFFF) {
        case KIND_REAL:
        case KIND_BOOL:
            Debug_WriteF64(buffer, value.val);
            break;
        case KIND_STRING:
            Debug_WriteString(buffer, value.GetString());
            break;
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_OBJECT:
            // References are sent as handles, not contents; the peer asks for those with a
            // separate command.
            Debug_WriteU64(buffer, VM_DebugHandle(value.kind & KIND_MASK, value.ptr));
            break;
        case KIND_INT32:
            Debug_WriteS32(buffer, value.v32);
            break;
        case KIND_INT64:
            Debug_WriteU64(buffer, static_cast<uint64_t>(value.v64));
            break;
        // Other kinds send the kind word alone, so the reader must expect no payload.
        default:
            break;
    }
}

// Fits a page to the list and writes the total, then the page's count. A negative start asks for
// everything, becomes 0 for the caller, and yields no entries if the total exceeds PAGE_LIMIT. A
// start past the end also yields 0.
int32_t VM_WritePageCount(IBuffer* buffer, int32_t total, int32_t* start) {
    int32_t n;
    if (*start < 0) {
        *start = 0;
        n = total <= PAGE_LIMIT ? total : 0;
    } else {
        const int64_t left = static_cast<int64_t>(total) - *start;
        n = static_cast<int32_t>(left < 0 ? 0 : left > PAGE_LIMIT ? PAGE_LIMIT : left);
    }
    if (n < 0) n = 0;
    Debug_WriteU32(buffer, static_cast<uint32_t>(total));
    Debug_WriteU32(buffer, static_cast<uint32_t>(n));
    return n;
}
