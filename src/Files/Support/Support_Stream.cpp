/*
 * Implements a growable byte block with one position for reading and writing, plus hex text, file
 * loading, zlib inflation and byte substitution. The typed writers go through Write, which has
 * Reserve enlarge the block first; the typed readers go through Read, which cuts the request to
 * what is left. The block is either owned or a view into another stream's block, so FreeData,
 * Reserve and FromHex check which before they free or resize it. Inflate combines these parts: it
 * borrows the compressed bytes and has InflateInto write to a new stream.
 */
#include "Files/Support/Support_Stream.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Platform/MemoryManager.h"

namespace {

std::atomic<StreamFileReaderFn> g_fileReader{nullptr};
std::atomic<StreamOutputFn> g_output{nullptr};

void DebugOutput(const char* text) {
    // The pointer is loaded once, so a concurrent reset to null cannot fall between the test and
    // the call.
    if (StreamOutputFn fn = g_output.load()) {
        fn(text);
    } else {
        std::fputs(text, stdout);
    }
}

// a + b without signed overflow, saturated.
int64_t AddClamped(int64_t a, int64_t b) {
    int64_t r;
    // Callers pass a non-negative a, so only a positive b can overflow, and the sum then stops at
    // the largest int64.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : 0;
    return r;
}

constexpr int kChunk = 16384;

}  // namespace

void Stream_SetFileReader(StreamFileReaderFn fn) { g_fileReader.store(fn); }
void Stream_SetDebugOutput(StreamOutputFn fn) { g_output.store(fn); }

CStream::CStream(int64_t capacity) {
    if (capacity > 0) {
        m_data = static_cast<uint8_t*>(MEM_ALLOC_ZERO(capacity));
        m_size = capacity;
    }
}

CStream::~CStream() { FreeData(); }

void CStream::Delete(CStream* stream) { delete stream; }

void CStream::FreeData() {
    // A view's bytes still belong to another stream, so the flag decides whether they are freed.
    // The position stays as it was and may now lie past the end, where Read returns 0.
    if (!m_borrowed) MEM_FREE(m_data);
    m_data = nullptr;
    m_size = 0;
    m_borrowed = false;
}

int64_t CStream::Seek(int64_t offset, int origin) {
    switch (static_cast<int16_t>(origin)) {
        case 0:
            m_position = offset;
            break;
        case 1:
            m_position = AddClamped(m_position, offset);
            break;
        case 2:
            m_position = AddClamped(m_size, offset);
            break;
        default:
            return m_position;
    }
    if (m_position < 0) m_position = 0;
    return m_position;
}

void CStream::Reserve(int64_t count) {
    // With size 8, position 10 and count 4, need is 14 and the block grows to max(16, 14) = 16.
    // Doubling keeps reallocations few over many small writes; above half the int64 range it would
    // overflow, so need decides there.
    const int64_t need = AddClamped(m_position, count);
    // A write that fits inside a borrowed view stops here, so its bytes land in the source's
    // block; only growth makes a private copy.
    if (need <= m_size) return;
    const int64_t grown = std::max(m_size > std::numeric_limits<int64_t>::max() / 2 ? m_size : m_size * 2, need);
    if (m_borrowed) {
        // The block belongs to another stream and must not be resized: take a
        // private copy first.
        auto* own = static_cast<uint8_t*>(MEM_ALLOC_ZERO(grown));
        if (m_size > 0) std::memcpy(own, m_data, size_t(m_size));
        m_data = own;
        m_borrowed = false;
    } else {
        m_data = static_cast<uint8_t*>(MEM_REALLOC(m_data, grown));
    }
    m_size = grown;
}

int64_t CStream::Write(const void* bytes, int64_t count) {
    if (bytes == nullptr || count <= 0) return 0;
    Reserve(count);
    std::memcpy(m_data + m_position, bytes, size_t(count));
    m_position += count;
    return count;
}

void CStream::WriteInt32(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void CStream::WriteDouble(double value) {
    uint64_t v;
    std::memcpy(&v, &value, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
    Write(b, 8);
}

void CStream::WriteString(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Prefix and byte count share the same cap, so the stored length matches the bytes that
    // follow.
    WriteInt32(static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)));
    if (length > 0) Write(text, int64_t(std::min<size_t>(length, INT32_MAX)));
}

int64_t CStream::Read(void* destination, int64_t count) {
    if (destination == nullptr) return 0;
    const int64_t n = std::min(count, m_size - m_position);
    if (n <= 0) return 0;
    std::memcpy(destination, m_data + m_position, size_t(n));
    m_position += n;
    return n;
}

int32_t CStream::ReadInt32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                (uint32_t(b[3]) << 24));
}

double CStream::ReadDouble() {
    uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    Read(b, 8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(b[i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

void CStream::ReadString(char** text) {
    if (text == nullptr) return;
    *text = nullptr;
    int64_t length = ReadInt32();
    if (length <= 0) return;
    length = std::min(length, std::max<int64_t>(m_size - m_position, 0));
    if (length == 0) return;
    // The extra zero byte is the terminator, which the stored text lacks.
    char* out = static_cast<char*>(MEM_ALLOC_ZERO(length + 1));
    Read(out, length);
    *text = out;
}

int64_t CStream::ToHex(char** text) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (text == nullptr) return 0;
    *text = nullptr;
    // A position past the end shows only the bytes the block holds.
    const int64_t n = std::min(m_position, m_size);
    if (n <= 0) return 0;
    char* out = static_cast<char*>(MEM_ALLOC(2 * n + 1));
    for (int64_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[m_data[i] >> 4];
        out[2 * i + 1] = kDigits[m_data[i] & 15];
    }
    out[2 * n] = '\0';
    *text = out;
    return n;
}

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Low four bits, plus 9 for a letter: right for hex digits, and a defined
// value for the odd non-digit that lies among the counted pairs.
uint8_t HexValue(char c) {
    const auto u = static_cast<unsigned char>(c);
    return uint8_t((u & 0x0F) + (((u | 0x20) >= 'a' && (u | 0x20) <= 'z') ? 9 : 0));
}

}  // namespace

void CStream::FromHex(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    const size_t length = std::strlen(text);
    int64_t pairs = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        if (IsHexDigit(text[i]) && IsHexDigit(text[i + 1])) ++pairs;
    // A borrowed pointer must be dropped before the reallocation below, which would otherwise
    // resize another stream's block. An owned block is reused, and without any valid pair it stays
    // allocated with size 0.
    if (m_borrowed) {
        m_data = nullptr;
        m_borrowed = false;
    }
    if (pairs > 0) m_data = static_cast<uint8_t*>(MEM_REALLOC(m_data, pairs));
    m_size = pairs;
    m_position = 0;
    for (int64_t k = 0; k < pairs; ++k)
        m_data[k] = uint8_t((HexValue(text[2 * k]) << 4) | (HexValue(text[2 * k + 1]) & 0x0F));
}

int64_t CStream::CopyFrom(CStream* source, int64_t count, bool borrow) {
    // Copying from itself is refused: Write may move the block that the source pointer points
    // into.
    if (source == nullptr || source == this) return 0;
    if (count == 0) {
        // The whole source, copied: this stream owns what it writes.
        source->m_position = 0;
        const int64_t n = Write(source->m_data, source->m_size);
        source->m_position = source->m_size;
        return n;
    }
    const int64_t remaining = std::max<int64_t>(source->m_size - source->m_position, 0);
    // With size 100, position 90 and count 20, 10 bytes are taken and the source ends at 100; a
    // negative count takes none.
    count = std::clamp<int64_t>(count, 0, remaining);
    if (borrow) {
        FreeData();
        m_data = count > 0 ? source->m_data + source->m_position : nullptr;
        m_size = count;
        // Leaves the position at the end of the view, so a caller that wants to read it must first
        // set it to 0, as Inflate does.
        m_position = count;
        m_borrowed = count > 0;
    } else if (count > 0) {
        Write(source->m_data + source->m_position, count);
    }
    source->m_position += count;
    return count;
}

void CStream::LoadFile(const char* fileName, int64_t offset) {
    FreeData();
    StreamFileReaderFn reader = g_fileReader.load();
    if (fileName == nullptr || reader == nullptr) return;
    int64_t length = 0;
    uint8_t* whole = reader(fileName, &length);
    if (whole == nullptr) return;
    offset = std::clamp<int64_t>(offset, 0, std::max<int64_t>(length, 0));
    const int64_t n = length - offset;
    if (n > 0) {
        m_data = static_cast<uint8_t*>(MEM_ALLOC_ZERO(n));
        std::memcpy(m_data, whole + offset, size_t(n));
        m_size = n;
    }
    MEM_FREE(whole);
}

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size) {
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow; a refused size
    // returns Z_NULL, which zlib reports as Z_MEM_ERROR.
    const uint64_t bytes = uint64_t(items) * uint64_t(size);
    if (bytes == 0 || bytes > uint64_t(INT32_MAX) / 2) return Z_NULL;
    return MEM_ALLOC_ZERO(int64_t(bytes));
}

void ZFree(voidpf, voidpf p) { MEM_FREE(p); }

// zlib's streaming inflate of all of src (from its position) into dest.
// Z_OK on a complete stream; Z_DATA_ERROR, Z_MEM_ERROR otherwise.
int InflateInto(CStream* src, CStream* dest) {
    z_stream strm;
    std::memset(&strm, 0, sizeof strm);
    strm.zalloc = ZAlloc;
    strm.zfree = ZFree;
    int ret = inflateInit(&strm);
    if (ret != Z_OK) return ret;
    static thread_local unsigned char in[kChunk];
    static thread_local unsigned char out[kChunk];
    do {
        strm.avail_in = uInt(src->Read(in, kChunk));
        if (strm.avail_in == 0) {
            ret = Z_DATA_ERROR;  // input ended before the stream did
            break;
        }
        strm.next_in = in;
        // Repeats while the output buffer comes back full, because inflate may then still hold
        // more output for the same input.
        do {
            strm.avail_out = kChunk;
            strm.next_out = out;
            ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) break;
            const int64_t have = kChunk - int64_t(strm.avail_out);
            if (dest->Write(out, have) != have && have != 0) {
                ret = Z_ERRNO;
                break;
            }
        } while (strm.avail_out == 0);
        // Z_BUF_ERROR only says that no progress was possible, as when the previous round filled
        // the buffer exactly, so the loop goes on with more input.
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) break;
    } while (ret != Z_STREAM_END);
    inflateEnd(&strm);
    return ret == Z_STREAM_END ? Z_OK : (ret == Z_OK || ret == Z_BUF_ERROR ? Z_DATA_ERROR : ret);
}

}  // namespace

CStream* CStream::Inflate(CStream* source) {
    if (source == nullptr) return nullptr;
    int64_t length = source->ReadInt32();
    CStream compressed;
    // The guard matters because CopyFrom takes count 0 as the whole source. The view avoids a
    // copy, and source moves past the compressed bytes even if inflation then fails.
    if (length > 0) compressed.CopyFrom(source, length, true);  // cut to what source has left
    compressed.SetPosition(0);
    char line[64];
    std::snprintf(line, sizeof line, "ZDecompressStream %d\n", static_cast<int>(length));
    DebugOutput(line);
    if (compressed.GetSize() == 0) return nullptr;
    auto* result = new CStream(0);
    if (InflateInto(&compressed, result) != Z_OK) {
        delete result;
        return nullptr;
    }
    DebugOutput("Done ZDecompressStream\n");
    // The size is the block's length, not the inflated length: 16384 bytes followed by 100 more
    // leave it at 32768.
    result->SetPosition(0);
    return result;
}

void CStream::BuildScrambleTable(int seed, uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    // Fisher-Yates over a 32-bit linear congruential sequence from the seed.
    uint32_t x = static_cast<uint32_t>(seed);
    // Swaps only exchange entries, so the table stays a permutation and can be inverted. With seed
    // 0, x becomes 12345, its upper half is 0, and the first step swaps entries 255 and 0.
    for (int i = 255; i > 0; --i) {
        x = x * 1103515245u + 12345u;
        const int j = int((x >> 16) % uint32_t(i + 1));
        std::swap(table[i], table[j]);
    }
}

void CStream::Unscramble(int seed, int64_t start, int64_t count) {
    uint8_t table[256];
    BuildScrambleTable(seed, table);
    start = std::clamp<int64_t>(start, 0, m_size);
    // With size 10, start 8 and count 5 this covers bytes 8 and 9. On a borrowed stream the
    // source's own bytes change.
    const int64_t end = count < 1 ? m_size : std::min(AddClamped(start, count), m_size);
    for (int64_t i = start; i < end; ++i) m_data[i] = table[m_data[i]];
}
