// The buffer object: construction, typed reads and writes, peek, poke, seek,
// resize, range copies and block transfers. Files, digests, encodings, fill
// and surfaces are in IBuffer_Ops.cpp.
#include "Files/Buffer/IBuffer.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Files/Buffer/IBuffer_Internal.h"
#include "Platform/MemoryManager.h"

namespace {

// Rounds up to a power of two, as the masks in AlignUp and AlignPosition need: 5 gives 8, while 0
// and negative requests give 1. Doubling stops once BUFFER_MAX_ALIGNMENT is reached.
int32_t NormaliseAlignment(int32_t requested) {
    int32_t a = 1;
    while (a < requested && a < BUFFER_MAX_ALIGNMENT) a <<= 1;
    return a;
}

// Moves p forward by at most alignment - 1 bytes, which is why owned blocks are allocated
// alignment bytes larger than their size. With alignment 8, an address ending in 0x03 moves 5
// bytes to 0x08.
uint8_t* AlignUp(uint8_t* p, int32_t alignment) {
    const auto address = reinterpret_cast<uintptr_t>(p);
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    return p + (((address + mask) & ~mask) - address);
}

// a mod m into 0..m-1 for m > 0, negative a included.
int64_t Reduce(int64_t a, int64_t m) {
    // C++ division truncates towards zero, so the remainder takes the sign of a: -3 % 8 is -3, and
    // adding m gives 5.
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Saturates instead of wrapping, so a 64-bit position or count past the int32 range does not turn
// negative when stored.
int32_t ClampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

namespace bufferdetail {

// An int64 beyond 2^53 is rounded to the nearest double here, so the numeric writes that go
// through this lose its low bits; the u64 case of FormBytes goes round it.
double NumberOf(const RValue* value) {
    switch (value->Kind()) {
        case KIND_INT32:
            return value->v32;
        case KIND_INT64:
            return static_cast<double>(value->v64);
        default:
            return value->val;
    }
}

// The lower bound is exclusive at -2147483649 so that -2147483648.5 still truncates to INT32_MIN
// by the cast. The test is written negated because each comparison with NaN is false.
int32_t TruncInt32(double d) {
    // Out of range and NaN give INT32_MIN, as the processor's truncation does.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// The lower bound can be inclusive: doubles of this size have no fraction, so -2^63 itself is the
// last value that fits. The range test must come before the cast, which is undefined outside it.
int64_t TruncInt64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Numbers are encoded into the inline bytes; for strings out->text points at the value's own
// characters without a copy, so the value must outlive out. False means the type or the value's
// kind cannot be written; Write and Poke call this before they change any stored byte.
bool FormBytes(int32_t dataType, const RValue* value, ValueBytes* out) {
    out->text = nullptr;
    uint8_t* b = out->inline_;
    switch (dataType) {
        case buffer_u8:
        case buffer_s8:
            // Keeps the low 8 bits, so signed and unsigned share one path: 300 stores 44 and -1
            // stores 255. A value outside the int32 range becomes INT32_MIN first and stores 0.
            b[0] = static_cast<uint8_t>(TruncInt32(NumberOf(value)));
            out->length = 1;
            break;
        case buffer_u16:
        case buffer_s16: {
            const auto v = static_cast<uint16_t>(TruncInt32(NumberOf(value)));
            std::memcpy(b, &v, 2);
            out->length = 2;
            break;
        }
        case buffer_u32: {
            // Goes through 64 bits because the upper half of the uint32 range does not fit an
            // int32: 4000000000 stores itself, where TruncInt32 would give INT32_MIN. -1 stores
            // 0xFFFFFFFF.
            const auto v = static_cast<uint32_t>(static_cast<uint64_t>(TruncInt64(NumberOf(value))));
            std::memcpy(b, &v, 4);
            out->length = 4;
            break;
        }
        case buffer_s32: {
            // Out-of-range values do not wrap here: 3000000000 stores INT32_MIN.
            const int32_t v = TruncInt32(NumberOf(value));
            std::memcpy(b, &v, 4);
            out->length = 4;
            break;
        }
        case buffer_f32: {
            const double d = NumberOf(value);
            // Beyond the float range the result is the infinity IEEE rounding gives.
            float f;
            // Casting a double outside the float range is undefined in C++, so the rounding is
            // done by hand. The spacing of floats just below FLT_MAX is 2^104: less than half of
            // that above FLT_MAX rounds back to it, and the exact half goes to infinity. NaN fails
            // both comparisons and takes the plain cast.
            if (d > FLT_MAX)
                f = std::fabs(d - FLT_MAX) < 0.5 * std::ldexp(1.0, 104) ? FLT_MAX : INFINITY;
            else if (d < -FLT_MAX)
                f = std::fabs(d + FLT_MAX) < 0.5 * std::ldexp(1.0, 104) ? -FLT_MAX : -INFINITY;
            else
                f = static_cast<float>(d);
            std::memcpy(b, &f, 4);
            out->length = 4;
            break;
        }
        case buffer_f64: {
            const double d = NumberOf(value);
            std::memcpy(b, &d, 8);
            out->length = 8;
            break;
        }
        case buffer_bool:
            // The threshold is strict: 0.5 stores 0, and so do NaN and negative numbers.
            b[0] = NumberOf(value) > 0.5 ? 1 : 0;
            out->length = 1;
            break;
        case buffer_string:
        case buffer_text: {
            // Numbers are not turned into text: any kind but a string is refused.
            const char* text = value->Kind() == KIND_STRING ? value->GetString() : nullptr;
            if (text == nullptr) return false;
            out->text = reinterpret_cast<const uint8_t*>(text);
            // buffer_string stores the closing zero and buffer_text does not: "abc" takes 4 bytes
            // as the first and 3 as the second. The length is checked as size_t before it is
            // narrowed to int32.
            const size_t n = std::strlen(text) + (dataType == buffer_string ? 1 : 0);
            if (n > static_cast<size_t>(BUFFER_MAX_SIZE)) return false;
            out->length = static_cast<int32_t>(n);
            break;
        }
        case buffer_u64: {
            // Payloads that are references never leave the process as bytes.
            const uint32_t k = value->Kind();
            if (k == KIND_STRING || k == KIND_ARRAY || k == KIND_PTR || k == KIND_OBJECT) return false;
            // The payload goes out bit for bit with no numeric conversion, so a real is stored as
            // its double pattern. WriteUInt64 relies on this.
            std::memcpy(b, &value->v64, 8);
            out->length = 8;
            break;
        }
        default:
            return false;
    }
    return true;
}

// The reverse of FormBytes for fixed-size numbers; b must hold Buffer_DataTypeSize bytes. The old
// content of out is overwritten without being freed, so callers run SetReal first. On false, out
// is untouched and keeps the 0 that SetReal gave it.
bool Convert(int32_t dataType, const uint8_t* b, RValue* out) {
    double d = 0;
    switch (dataType) {
        case buffer_u8:
            d = b[0];
            break;
        case buffer_s8:
            // The signed cast extends the sign: byte 0xFF reads as -1, where buffer_u8 reads 255.
            d = static_cast<int8_t>(b[0]);
            break;
        case buffer_u16: {
            uint16_t v;
            std::memcpy(&v, b, 2);
            d = v;
            break;
        }
        case buffer_s16: {
            int16_t v;
            std::memcpy(&v, b, 2);
            d = v;
            break;
        }
        case buffer_u32: {
            uint32_t v;
            std::memcpy(&v, b, 4);
            d = v;
            break;
        }
        case buffer_s32: {
            int32_t v;
            std::memcpy(&v, b, 4);
            d = v;
            break;
        }
        case buffer_f32: {
            float v;
            std::memcpy(&v, b, 4);
            d = v;
            break;
        }
        case buffer_f64:
            std::memcpy(&d, b, 8);
            break;
        case buffer_bool:
            // The stored byte is returned as it is, so a byte of 7 put there by another write
            // reads as 7, not 1.
            d = b[0];
            break;
        default:
            return false;
    }
    out->kind = KIND_REAL;
    out->flags = 0;
    out->val = d;
    return true;
}

// Free must run while kind still describes the old payload; afterwards the value can be
// overwritten without losing a reference.
void SetReal(RValue* out, double d) {
    out->Free();
    out->kind = KIND_REAL;
    out->val = d;
}

}  // namespace bufferdetail

using namespace bufferdetail;

// 0 marks a type without a fixed size, strings included, as well as an unknown one. Read and Peek
// use it as their refusal test, which also keeps n within their 8-byte local arrays.
int32_t Buffer_DataTypeSize(int32_t dataType) {
    switch (dataType) {
        case buffer_u8:
        case buffer_s8:
        case buffer_bool:
            return 1;
        case buffer_u16:
        case buffer_s16:
        case buffer_f16:
            return 2;
        case buffer_u32:
        case buffer_s32:
        case buffer_f32:
            return 4;
        case buffer_f64:
        case buffer_u64:
            return 8;
        default:
            return 0;
    }
}

// ------------------------------------------------------------ construction

IBuffer::IBuffer() { scratch.kind = KIND_REAL; }

// A size outside 0 to BUFFER_MAX_SIZE gives an empty buffer rather than a failure. The alignment
// is settled first because the allocation adds it as padding for AlignUp. The used size starts at
// the full size, so the zero-filled bytes count as content.
IBuffer::IBuffer(int32_t size_, int32_t type_, int32_t alignment_) {
    scratch.kind = KIND_REAL;
    alignment = NormaliseAlignment(alignment_);
    type = type_;
    size = (size_ < 0 || size_ > BUFFER_MAX_SIZE) ? 0 : size_;
    allocatedSize = size + alignment;
    rawMemory = static_cast<uint8_t*>(MEM_ALLOC_ZERO(allocatedSize));
    data = AlignUp(rawMemory, alignment);
    usedSize = size;
}

// Takes the memory as it stands: no copy, and data is not moved to an aligned address. A null
// block or negative size gives size 0. With owns set, the block is later released through
// MEM_FREE, so it must come from the memory manager; otherwise the caller must keep it alive while
// the buffer uses it.
IBuffer::IBuffer(void* memory, int32_t size_, int32_t type_, int32_t alignment_, bool owns) {
    scratch.kind = KIND_REAL;
    alignment = NormaliseAlignment(alignment_);
    type = type_;
    size = memory == nullptr || size_ < 0 ? 0 : size_;
    rawMemory = static_cast<uint8_t*>(memory);
    data = rawMemory;
    allocatedSize = size + alignment;
    usedSize = size;
    ownsMemory = owns;
}

IBuffer::~IBuffer() {
    // Frees rawMemory, not data: data may lie some bytes into the block after AlignUp.
    if (ownsMemory) MEM_FREE(rawMemory);
}

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

// ------------------------------------------------------------ positions

int IBuffer::AlignPosition() {
    // Byte-aligned plain buffers (saved games, packets): nothing to move.
    if (alignment == 1 && type != buffer_wrap) return seekPos < size ? 1 : 0;
    // Aligns the stream position, seekPos + wrapOffset, rather than seekPos alone. With alignment
    // 4 and seekPos 5, an offset of 0 gives 8 and an offset of 2 gives 6, since 6 + 2 is a
    // multiple of 4. Returns 1 inside the buffer, 0 at or past its end, and -1 when no position is
    // possible.
    const int64_t a = alignment;
    int64_t p = ((static_cast<int64_t>(seekPos) + a + wrapOffset - 1) & ~(a - 1)) - wrapOffset;
    if (type == buffer_wrap) {
        // An empty wrapping buffer has no position to wrap to, and the division below needs a size
        // above zero.
        if (size <= 0) return -1;
        if (p >= size) {
            // Each lap adds size to the stream position; laps at once, not one by one.
            const int64_t laps = p / size;
            // Size 10, alignment 4, seekPos 9, offset 0: p is 12, one lap, so the offset becomes
            // 10 mod 4 = 2 and p becomes 2; 2 + 2 is again a multiple of 4. Reducing laps by a
            // first keeps the product small.
            wrapOffset = static_cast<int32_t>(Reduce(wrapOffset + (laps % a) * size, a));
            p -= laps * size;
        }
    }
    if (p > INT32_MAX || p < 0) return -1;  // past anything a buffer can hold; seekPos stays
    seekPos = static_cast<int32_t>(p);
    // For a wrapping buffer this is 1, as the laps are already taken off. The 0 of other types is
    // where Write may grow a buffer and Read stops.
    return p < size ? 1 : 0;
}

// Doubles the size until need fits, so repeated small writes seldom reallocate: size 10 and need
// 25 gives 40. An empty buffer gets exactly need, and so does one whose doubled size would pass
// BUFFER_MAX_SIZE. Growth replaces the block, so a pointer taken from data before the call is
// stale after it.
bool IBuffer::GrowFor(int64_t need) {
    if (need <= size) return true;
    if (need > BUFFER_MAX_SIZE) return false;
    int64_t n = size > 0 ? size : need;
    while (n < need) n *= 2;
    if (n > BUFFER_MAX_SIZE) n = need;
    Resize(static_cast<int32_t>(n));
    return true;
}

// Splits the bytes at the buffer's end: with size 8, position 6 and 4 bytes, two go to 6 and two
// to 0. Size must be above 0, since Reduce divides by it. Neither seekPos nor the used size is
// changed here; Poke sets the used size itself.
void IBuffer::StoreWrapped(int64_t pos, const uint8_t* bytes, int64_t n) {
    int64_t p = Reduce(pos, size);
    while (n > 0) {
        const int64_t chunk = n < size - p ? n : size - p;
        std::memcpy(data + p, bytes, static_cast<size_t>(chunk));
        bytes += chunk;
        n -= chunk;
        p += chunk;
        if (p == size) p = 0;
    }
}

// Returns the resulting position, also when the base is unknown or the move is refused. Seeks from
// the start or the end clear wrapOffset, because they begin a new stream position; relative seeks
// carry it along.
int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
        case buffer_seek_start:
            wrapOffset = 0;
            // The offset is not cut to the size. A growing buffer can be positioned past its end,
            // and the next write extends it, leaving zeros in the gap.
            seekPos = offset > 0 ? offset : 0;
            break;
        case buffer_seek_relative: {
            int64_t p = static_cast<int64_t>(seekPos) + offset;
            if (type != buffer_wrap || size <= 0) {
                if (p > INT32_MAX) break;  // refused: the position field cannot hold it
                seekPos = static_cast<int32_t>(p < 0 ? 0 : p);
                break;
            }
            const int64_t a = alignment;
            if (p < 0) {
                // Each lap back adds alignment - (size mod alignment) to the offset.
                const int64_t laps = (-p + size - 1) / size;
                // Size 10, alignment 4, seekPos 1, offset -3: p is -2, laps rounds up to 1, the
                // wrap offset gains 4 - 2 = 2 and p becomes 8. Adding the complement instead of
                // subtracting the size keeps the sum from going negative.
                wrapOffset = static_cast<int32_t>(Reduce(wrapOffset + (laps % a) * (a - size % a), a));
                p += laps * size;
            }
            if (p >= size) {
                const int64_t laps = p / size;
                wrapOffset = static_cast<int32_t>(Reduce(wrapOffset + (laps % a) * size, a));
                p -= laps * size;
            }
            seekPos = static_cast<int32_t>(p);
            break;
        }
        case buffer_seek_end: {
            wrapOffset = 0;
            // The offset counts backwards from the end: size 100 and offset 10 give 90. A negative
            // offset gives the end itself, and one above the size gives 0.
            const int32_t back = offset < 0 ? 0 : (offset > size ? size : offset);
            seekPos = size - back;
            break;
        }
        default:
            break;
    }
    return seekPos;
}

// ------------------------------------------------------------ typed values

int32_t IBuffer::Write(int32_t dataType, const RValue* value) {
    // Alignment is applied to seekPos before the value is looked at, so a write that is then
    // refused can still have moved the position up to its aligned place.
    const int aligned = AlignPosition();
    if (aligned < 0 || (aligned == 0 && type != buffer_grow)) return BUFFER_NO_ROOM;
    ValueBytes vb;
    // Comes before any growth, so an unsupported type or kind leaves the size as it was.
    if (!FormBytes(dataType, value, &vb)) return BUFFER_UNSUPPORTED;
    const int64_t end = static_cast<int64_t>(seekPos) + vb.length;
    if (end > size) {
        if (type == buffer_grow) {
            // data is read again after this point, since growing moves the block. The new size is
            // at least end, so the copy below fits.
            if (!GrowFor(end)) return BUFFER_NO_ROOM;
        } else if (type != buffer_wrap) {
            return BUFFER_NO_ROOM;
        }
    }
    const uint8_t* bytes = vb.Bytes();
    if (type == buffer_wrap && (dataType == buffer_u8 || dataType == buffer_s8)) {
        // Data types 1 and 2 leave the position at the end; the next aligned access
        // takes the lap.
        data[seekPos] = bytes[0];
        ++seekPos;
        NoteUsed(seekPos);
        return BUFFER_OK;
    }
    if (type == buffer_wrap) {
        // Byte by byte in effect: every completed lap moves the wrap offset on.
        int64_t left = vb.length;
        int64_t p = seekPos;
        while (left > 0) {
            const int64_t chunk = left < size - p ? left : size - p;
            std::memcpy(data + p, bytes, static_cast<size_t>(chunk));
            bytes += chunk;
            left -= chunk;
            p += chunk;
            if (p == size) {
                // Once the end is reached the whole buffer counts as used; p restarts at 0, so the
                // NoteUsed call after the loop no longer carries that.
                usedSize = size;
                // Every lap shifts the stream by size bytes: with size 10 and alignment 4 the
                // offset moves on by 2, and the next AlignPosition takes it into account.
                wrapOffset = (wrapOffset + size) % alignment;
                p = 0;
            }
        }
        seekPos = static_cast<int32_t>(p);
        NoteUsed(p);
        return BUFFER_OK;
    }
    if (vb.length == 1)
        data[seekPos] = bytes[0];
    else
        std::memcpy(data + seekPos, bytes, static_cast<size_t>(vb.length));
    seekPos = static_cast<int32_t>(end);
    NoteUsed(end);
    return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t dataType, RValue* out) {
    // Releases the old content of out and leaves a real 0, so each failure below returns a number
    // and the string branch can overwrite the payload directly.
    SetReal(out, 0);
    if (AlignPosition() <= 0) {
        out->val = BUFFER_OUTSIDE;
        return BUFFER_UNSUPPORTED;
    }
    if (dataType == buffer_string || dataType == buffer_text) {
        const int64_t start = seekPos;
        int64_t n = 0;
        if (start < usedSize) {
            const void* zero = std::memchr(data + start, 0, static_cast<size_t>(usedSize - start));
            // Without a zero byte the string ends at usedSize, not at size, so unused bytes behind
            // the content are not read. A start at or past usedSize gives an empty string. Strings
            // are not continued at the front of a wrapping buffer.
            n = zero ? static_cast<const uint8_t*>(zero) - (data + start) : usedSize - start;
        }
        RefCountedString* record = new RefCountedString(static_cast<int32_t>(n));
        if (n > 0) std::memcpy(record->text, data + start, static_cast<size_t>(n));
        record->text[n] = 0;
        out->kind = KIND_STRING;
        out->pString = record;
        // Steps over the terminator as well: "abc" read at 0 leaves the position at 4. The same
        // step is taken when the text ended at usedSize without one, so the position can end up
        // past the used bytes.
        seekPos = ClampToInt32(start + n + 1);
        return BUFFER_OK;
    }
    const int32_t n = Buffer_DataTypeSize(dataType);
    if (n == 0) return BUFFER_UNSUPPORTED;
    uint8_t bytes[8];
    if (type == buffer_wrap) {
        int64_t p = seekPos;
        for (int32_t i = 0; i < n; ++i) {
            // Goes byte by byte so that a value split across the end is joined again. A read that
            // finishes on the last byte takes its lap here at once.
            bytes[i] = data[p++];
            if (p == size) {
                wrapOffset = (wrapOffset + size) % alignment;
                p = 0;
            }
        }
        seekPos = static_cast<int32_t>(p);
    } else {
        // A value that would be cut off by the end is refused whole, and the position stays at its
        // aligned place.
        if (static_cast<int64_t>(seekPos) + n > size) {
            out->val = BUFFER_OUTSIDE;
            return BUFFER_UNSUPPORTED;
        }
        std::memcpy(bytes, data + seekPos, static_cast<size_t>(n));
        seekPos += n;
    }
    if (dataType == buffer_u64) {
        // The bits go into v64 unconverted, with the kind left as real, mirroring the u64 case of
        // FormBytes; a conversion to double would round values above 2^53.
        std::memcpy(&out->v64, bytes, 8);
        return BUFFER_OK;
    }
    return Convert(dataType, bytes, out) ? BUFFER_OK : BUFFER_UNSUPPORTED;
}

// Reads at a plain byte offset: neither seekPos nor wrapOffset is used or changed, and no
// alignment is applied. There is no status, so a refused type or offset looks the same as a stored
// 0. Strings are refused through their size of 0.
void IBuffer::Peek(int32_t offset, int32_t dataType, RValue* out) {
    SetReal(out, 0);
    if (offset < 0 || size <= 0) return;
    const int32_t n = Buffer_DataTypeSize(dataType);
    if (n == 0 || dataType == buffer_f16 || dataType == buffer_u64) return;
    uint8_t bytes[8];
    if (type == buffer_wrap) {
        int64_t p = offset % size;
        for (int32_t i = 0; i < n; ++i) {
            bytes[i] = data[p++];
            if (p == size) p = 0;
        }
    } else {
        if (static_cast<int64_t>(offset) + n > size) return;
        std::memcpy(bytes, data + offset, static_cast<size_t>(n));
    }
    Convert(dataType, bytes, out);
}

// Writes at a byte offset without alignment and without moving seekPos. Anything that does not fit
// is dropped silently; a growing buffer is not extended either. Unlike Peek it accepts strings,
// and buffer_string includes the closing zero.
void IBuffer::Poke(int32_t offset, int32_t dataType, const RValue* value) {
    if (offset < 0 || size <= 0) return;
    if (dataType == buffer_f16 || dataType == buffer_u64) return;
    ValueBytes vb;
    if (!FormBytes(dataType, value, &vb)) return;
    int64_t p = offset;
    if (type == buffer_wrap) {
        p %= size;
    } else if (p + vb.length > size) {
        return;
    }
    // Other types have returned by now, so only a wrapping buffer can cross the end here, and then
    // its last byte has been written and all of it counts as used.
    if (p + vb.length > size) {
        usedSize = size;
    } else {
        NoteUsed(p + vb.length);
    }
    StoreWrapped(p, vb.Bytes(), vb.length);
}

// ------------------------------------------------------------ size

void IBuffer::Resize(int32_t newSize) {
    // A negative size is taken as 0; one the fields cannot hold is refused.
    if (newSize < 0) newSize = 0;
    // The refusal is not reported. GrowFor, Buffer_CopyMemory and WriteBlock test the limit
    // themselves before they call, because they go on to write into the new space.
    if (newSize > BUFFER_MAX_SIZE) return;
    // The new block is zero-filled, so bytes gained by growing read as 0. The sum is made in 64
    // bits because the padding is added to a size that may already be large.
    auto* fresh = static_cast<uint8_t*>(MEM_ALLOC_ZERO(static_cast<int64_t>(newSize) + alignment));
    uint8_t* freshData = AlignUp(fresh, alignment);
    const int32_t keep = newSize < size ? newSize : size;
    if (keep > 0 && data != nullptr) std::memcpy(freshData, data, static_cast<size_t>(keep));
    // The old block goes only after its bytes are copied. A borrowed block is left to its owner,
    // and from here on the buffer has a block of its own that no longer shares bytes with the
    // caller's memory.
    if (ownsMemory) MEM_FREE(rawMemory);
    rawMemory = fresh;
    data = freshData;
    ownsMemory = true;
    size = newSize;
    allocatedSize = newSize + alignment;
    // A position equal to the new size is reset too: shrinking to 50 with seekPos 50 starts again
    // at 0.
    if (seekPos >= newSize) {
        seekPos = 0;
        wrapOffset = 0;
    }
    // The used size follows the content, not the new size: growing from 100 used bytes to 200
    // leaves it at 100 unless seekPos lies further on.
    const int32_t used = seekPos > usedSize ? seekPos : usedSize;
    usedSize = used < newSize ? used : newSize;
}

// ------------------------------------------------------------ range copies

namespace {

// The clamping shared by both copy forms. False: nothing to copy.
bool ClampSource(int64_t sourceLength, int64_t* s, int64_t* c, bool* sourceWraps) {
    // A negative count means the whole source length. A source that does not wrap has it cut to
    // what is left after the offset further down.
    if (*c < 0) *c = sourceLength;
    if (*sourceWraps) {
        *s = Reduce(*s, sourceLength);
        // A range that ends within the source needs no wrapping, and clearing the flag lets the
        // callers use their single memmove.
        if (*s + *c <= sourceLength) *sourceWraps = false;
    } else {
        if (*s < 0) *s = 0;
        // An offset past the end falls back to the last byte: length 10 and offset 50 copy one
        // byte from 9. Both callers have made sure that the length is at least 1.
        if (*s > sourceLength - 1) *s = sourceLength - 1;
        if (*c > sourceLength - *s) *c = sourceLength - *s;
    }
    return true;
}

// Cuts the count to the room left only for a destination that does not wrap; for a wrapping one
// SkipOverwrittenLaps bounds it later. A negative offset becomes 0 without shortening the count.
bool ClampDest(int64_t destSize, int64_t* d, int64_t* c, bool destWraps) {
    if (destSize < 1) return false;
    if (destWraps) {
        *d = Reduce(*d, destSize);
    } else {
        if (*d < 0) *d = 0;
        if (*d >= destSize) return false;
        if (*c > destSize - *d) *c = destSize - *d;
    }
    return true;
}

// A wrapping destination keeps only the last destSize bytes of a longer
// copy: the bytes before them are passed over on both sides, so the work is
// bounded by the destination's size rather than the count.
void SkipOverwrittenLaps(int64_t destSize, int64_t sourceLength, int64_t* s, int64_t* c, int64_t* d,
                         bool destWraps) {
    if (!destWraps || *c <= destSize) return;
    // Destination 8, source 10, both offsets 0 and count 20: skip is 12, so the copy starts at
    // source 2 and destination 4 with 8 bytes left, and ends at destination 4 just as the full
    // copy would.
    const int64_t skip = *c - destSize;
    *s = (*s + skip) % sourceLength;
    *d = (*d + skip) % destSize;
    *c = destSize;
}

// Copies c bytes in chunks that wrap on either side; returns the final d.
// used (may be null) follows the highest destination end.
int64_t CopyChunks(uint8_t* dest, int64_t destSize, const uint8_t* source, int64_t sourceLength, int64_t s,
                   int64_t c, int64_t d, int32_t* used) {
    while (c > 0) {
        // Each step takes the smallest of the bytes left, the room to the destination's end and
        // the run to the source's end. Both offsets must start below their lengths, or a chunk
        // could be 0 and the loop would not finish.
        int64_t chunk = c;
        if (chunk > destSize - d) chunk = destSize - d;
        if (chunk > sourceLength - s) chunk = sourceLength - s;
        std::memmove(dest + d, source + s, static_cast<size_t>(chunk));
        d += chunk;
        // Must see d before the modulo below: a chunk that ends exactly at destSize would
        // otherwise count as 0.
        if (used && d > *used) *used = static_cast<int32_t>(d < destSize ? d : destSize);
        d %= destSize;
        s = (s + chunk) % sourceLength;
        c -= chunk;
    }
    return d;
}

}  // namespace

// Returns the destination offset after the last byte, or -1 when the arguments leave nothing to
// copy to or from. With grow set, the destination is extended to the end of the range instead of
// the count being cut. The used size is raised, while seekPos is changed only if Resize has to
// reset it.
int32_t Buffer_CopyMemory(IBuffer* dest, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destOffset, bool grow, bool destWraps, bool sourceWraps) {
    if (dest == nullptr || source == nullptr || sourceLength < 1) return -1;
    const auto* src = static_cast<const uint8_t*>(source);
    int64_t s = sourceOffset, c = count, d = destOffset;
    ClampSource(sourceLength, &s, &c, &sourceWraps);
    if (!grow) {
        if (!ClampDest(dest->size, &d, &c, destWraps)) return -1;
    } else {
        if (d < 0) d = 0;
        if (d + c > BUFFER_MAX_SIZE) return -1;
        if (dest->size < d + c) {
            // A source inside the destination's own bytes moves with them.
            const bool inside = dest->data != nullptr && src >= dest->data && src < dest->data + dest->size;
            // Copying a buffer onto itself can grow it, and Resize frees an owned old block. The
            // source is therefore kept as an offset and pointed into the new block, where the old
            // bytes sit at the same place.
            const int64_t at = inside ? src - dest->data : 0;
            dest->Resize(static_cast<int32_t>(d + c));
            if (inside) src = dest->data + at;
        }
        // Still empty when both the offset and the count came to 0; the modulo further down needs
        // a size above zero.
        if (dest->size < 1) return -1;
    }
    if (!destWraps && !sourceWraps) {
        if (c > 0) std::memmove(dest->data + d, src + s, static_cast<size_t>(c));
        d += c;
        if (d > dest->usedSize) dest->usedSize = static_cast<int32_t>(d < dest->size ? d : dest->size);
        return static_cast<int32_t>(d);
    }
    if (d >= dest->size) d %= dest->size;
    SkipOverwrittenLaps(dest->size, sourceLength, &s, &c, &d, destWraps);
    return static_cast<int32_t>(CopyChunks(dest->data, dest->size, src, sourceLength, s, c, d, &dest->usedSize));
}

// The same copy for plain memory of a fixed length: it cannot grow and has no used size to follow,
// hence the null passed to CopyChunks.
int32_t Buffer_CopyWrapped(void* dest, int32_t destLength, const void* source, int32_t sourceLength,
                           int32_t sourceOffset, int32_t count, int32_t destOffset, bool destWraps,
                           bool sourceWraps) {
    if (dest == nullptr || source == nullptr || sourceLength < 1) return -1;
    int64_t s = sourceOffset, c = count, d = destOffset;
    ClampSource(sourceLength, &s, &c, &sourceWraps);
    if (!ClampDest(destLength, &d, &c, destWraps)) return -1;
    auto* out = static_cast<uint8_t*>(dest);
    const auto* in = static_cast<const uint8_t*>(source);
    if (!destWraps && !sourceWraps) {
        if (c > 0) std::memmove(out + d, in + s, static_cast<size_t>(c));
        return static_cast<int32_t>(d + c);
    }
    SkipOverwrittenLaps(destLength, sourceLength, &s, &c, &d, destWraps);
    return static_cast<int32_t>(CopyChunks(out, destLength, in, sourceLength, s, c, d, nullptr));
}

void IBuffer::Copy(int32_t sourceOffset, int32_t count, IBuffer* dest, int32_t destOffset) {
    if (dest == nullptr) return;
    // An empty destination is extended whatever its type, since it has no room to clamp to. An
    // empty source is turned away by the length test in Buffer_CopyMemory.
    Buffer_CopyMemory(dest, data, size, sourceOffset, count, destOffset, dest->type == buffer_grow || dest->size == 0,
                      dest->type == buffer_wrap, type == buffer_wrap);
}

// True says that a source was given, not that bytes were copied: the result of the copy itself is
// not passed on. The source is read as a plain range that does not wrap.
bool IBuffer::CopyIn(const void* source, int32_t length, int32_t sourceOffset, int32_t count, int32_t destOffset) {
    if (source == nullptr) return false;
    Buffer_CopyMemory(this, source, length, sourceOffset, count, destOffset, type == buffer_grow || size == 0,
                      type == buffer_wrap, false);
    return true;
}

// Hands out a new block that the caller must release with MEM_FREE, or null and 0 when there is
// nothing to extract. The range is clamped, not wrapped: with size 10, offset 8 and count 5 give 2
// bytes, and a negative count takes everything from the offset on.
void IBuffer::ExtractRange(uint8_t** out, int32_t* length, int32_t offset, int32_t count) {
    *out = nullptr;
    *length = 0;
    if (size <= 0) return;
    int64_t o = offset < 0 ? 0 : (offset > size - 1 ? size - 1 : offset);
    int64_t c = count < 0 ? size : count;
    if (c > size - o) c = size - o;
    if (c <= 0) return;
    *out = static_cast<uint8_t*>(MEM_ALLOC(c));
    std::memcpy(*out, data + o, static_cast<size_t>(c));
    *length = static_cast<int32_t>(c);
}

// ------------------------------------------------------------ block transfers

int32_t IBuffer::WriteBlock(const void* source, int32_t elementSize, int32_t count) {
    // Multiplied in 64 bits so that large element sizes and counts cannot overflow before the
    // range test. The result of the call is a number of bytes, not of elements, and the block goes
    // to seekPos without alignment.
    const int64_t t = static_cast<int64_t>(elementSize) * count;
    if (source == nullptr || t <= 0 || t > INT32_MAX) return 0;
    const auto* bytes = static_cast<const uint8_t*>(source);
    int64_t p = seekPos < 0 ? 0 : seekPos;
    int64_t n = t;
    if (type == buffer_grow) {
        if (p + t > BUFFER_MAX_SIZE) return 0;
        // Grows to exactly the needed size, without the doubling of GrowFor. The position survives
        // because the new size lies beyond it.
        if (size < p + t) Resize(static_cast<int32_t>(p + t));
    } else {
        if (size < 1) return 0;
        if (type == buffer_wrap) {
            p %= size;
            if (p + n > size) {
                int64_t left = n;
                while (left > 0) {
                    const int64_t chunk = left < size - p ? left : size - p;
                    std::memcpy(data + p, bytes, static_cast<size_t>(chunk));
                    bytes += chunk;
                    left -= chunk;
                    p = (p + chunk) % size;
                }
                usedSize = size;
                seekPos = static_cast<int32_t>(p);
                return ClampToInt32(n);
            }
        } else {
            if (p >= size) return 0;
            // A fixed buffer takes what fits: with size 10 and position 8, a block of 5 bytes
            // stores 2 and returns 2.
            if (n > size - p) n = size - p;
        }
    }
    std::memcpy(data + p, bytes, static_cast<size_t>(n));
    seekPos = static_cast<int32_t>(p + n);
    NoteUsed(p + n);
    return static_cast<int32_t>(n);
}

// Copies raw bytes from seekPos without alignment and returns how many. The limit is size, not the
// used size, so zero-filled bytes that were not written yet are read too.
int32_t IBuffer::ReadBlock(void* dest, int32_t elementSize, int32_t count) {
    const int64_t t = static_cast<int64_t>(elementSize) * count;
    if (dest == nullptr || t <= 0 || t > INT32_MAX || size < 1) return 0;
    auto* out = static_cast<uint8_t*>(dest);
    int64_t p = seekPos < 0 ? 0 : seekPos;
    int64_t n = t;
    if (type == buffer_wrap) {
        p %= size;
        int64_t left = n;
        // A request longer than the buffer repeats its content: size 4 and 10 bytes give two and a
        // half laps.
        while (left > 0) {
            const int64_t chunk = left < size - p ? left : size - p;
            std::memcpy(out, data + p, static_cast<size_t>(chunk));
            out += chunk;
            left -= chunk;
            p = (p + chunk) % size;
        }
        seekPos = static_cast<int32_t>(p);
        return ClampToInt32(n);
    }
    if (p >= size) return 0;
    if (n > size - p) n = size - p;
    std::memcpy(out, data + p, static_cast<size_t>(n));
    seekPos = static_cast<int32_t>(p + n);
    return static_cast<int32_t>(n);
}

// ------------------------------------------------------------ scratch helpers

int32_t IBuffer::WriteString(const char* text) {
    // A null text is stored as the one-character string with code 4 plus its terminator, so it
    // stays distinct from an empty text. The scratch value is freed after the write so that it
    // holds no reference between calls.
    ZZSetString(&scratch, text ? text : "\x04");
    const int32_t status = Write(buffer_string, &scratch);
    scratch.Free();
    return status;
}

// The returned copy belongs to the caller, as the scratch string is released before returning.
// Null means that Read gave no string, for instance with the position at the end of the buffer.
char* IBuffer::ReadString() {
    Read(buffer_string, &scratch);
    char* copy = scratch.Kind() == KIND_STRING ? ZZStrDup(scratch.GetString()) : nullptr;
    scratch.Free();
    return copy;
}

// The integer's bits travel under a real kind, which the u64 case of FormBytes accepts and copies
// unchanged. Passing the number as a double instead would round values above 2^53.
int32_t IBuffer::WriteUInt64(uint64_t value) {
    scratch.Free();
    scratch.kind = KIND_REAL;
    std::memcpy(&scratch.v64, &value, 8);
    const int32_t status = Write(buffer_u64, &scratch);
    scratch.Free();
    return status;
}

// ------------------------------------------------------------ fast buffers

int32_t Buffer_Fast::Write(int32_t dataType, const RValue* value) {
    // Fast buffers handle single unsigned bytes and skip alignment, wrapping, growth and the used
    // size, so a bounds test on seekPos is all that guards the access.
    if (dataType != buffer_u8) return BUFFER_FAST_WRONG_TYPE;
    if (seekPos < 0 || seekPos >= size) return BUFFER_NO_ROOM;
    data[seekPos++] = static_cast<uint8_t>(TruncInt32(NumberOf(value)));
    return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t dataType, RValue* out) {
    SetReal(out, 0);
    if (dataType != buffer_u8) return BUFFER_FAST_WRONG_TYPE;
    // At the end this reports BUFFER_NO_ROOM with a value of 0, where IBuffer::Read puts
    // BUFFER_OUTSIDE in the value.
    if (seekPos < 0 || seekPos >= size) return BUFFER_NO_ROOM;
    out->val = data[seekPos++];
    return BUFFER_OK;
}

// Another type or an offset outside the buffer gives 0, with no status to tell it from a stored 0.
void Buffer_Fast::Peek(int32_t offset, int32_t dataType, RValue* out) {
    SetReal(out, 0);
    if (dataType == buffer_u8 && offset >= 0 && offset < size) out->val = data[offset];
}

// Keeps the low 8 bits like the u8 case of FormBytes, so 256 stores 0; a wrong type or offset is
// ignored.
void Buffer_Fast::Poke(int32_t offset, int32_t dataType, const RValue* value) {
    if (dataType == buffer_u8 && offset >= 0 && offset < size)
        data[offset] = static_cast<uint8_t>(TruncInt32(NumberOf(value)));
}
