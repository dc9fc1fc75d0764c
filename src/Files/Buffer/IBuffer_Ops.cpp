// Buffer operations over whole ranges: files, base64, digests, fill and the
// pixel exchange with surfaces.
#include <cstdio>
#include <cstring>

#include "Files/Base/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/IBuffer_Internal.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

using namespace bufferdetail;

namespace {

// The plain % keeps the sign of a, so a negative remainder is moved up by m: -3 in a buffer of 10
// gives -3, then 7. The result lies in 0..m-1, and m must be positive, which callers ensure by
// turning away empty buffers first.
int64_t Reduce(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

bool NoSurface(int32_t) { return false; }
int32_t NoSize(int32_t) { return -1; }
uint32_t* NoPixels(int32_t, int32_t, int32_t) { return nullptr; }
void NoWrite(int32_t, const uint32_t*, int32_t, int32_t) {}

constexpr BufferSurfaceService kNoSurfaces{NoSurface, NoSize, NoSize, NoPixels, NoWrite};
BufferSurfaceService g_surfaces = kNoSurfaces;

// Feeds the digest range to update: clamped in plain buffers, running on past
// the end at offset 0 in a wrap buffer. False when the buffer is empty.
template <typename Update>
bool ForEachDigestChunk(const IBuffer& b, int32_t offset, int32_t count, Update update) {
    if (b.size <= 0) return false;
    // A negative count means the whole buffer size. 64-bit values keep the sums with offset from
    // overflowing.
    int64_t c = count < 0 ? b.size : count;
    int64_t o;
    if (b.type == buffer_wrap) {
        o = Reduce(offset, b.size);
    } else {
        // Plain buffers pull the offset into the buffer and then cut the count. With size 10,
        // offset 12 becomes 9 and at most one byte is left to digest.
        o = offset < 0 ? 0 : (offset > b.size - 1 ? b.size - 1 : offset);
        if (c > b.size - o) c = b.size - o;
    }
    // Each pass stops at the end of the data and resumes at 0. In a wrap buffer of 10, offset 8
    // and count 5 give the chunks 8..9 and 0..2. A count above the size feeds the same bytes
    // again.
    while (c > 0) {
        const int64_t chunk = c < b.size - o ? c : b.size - o;
        update(b.data + o, static_cast<size_t>(chunk));
        c -= chunk;
        o = (o + chunk) % b.size;
    }
    // A count of 0 also ends here without a call to update, so the caller still finishes a digest,
    // that of empty input.
    return true;
}

}  // namespace

void Buffer_SetSurfaceService(const BufferSurfaceService* service) {
    if (service == nullptr || !service->exists || !service->width || !service->height || !service->readPixels ||
        !service->writePixels)
        g_surfaces = kNoSurfaces;
    else
        g_surfaces = *service;
}

// ------------------------------------------------------------ files

bool IBuffer::Save(const char* name, int32_t offset, int32_t count) {
    if (name == nullptr) return false;
    uint8_t* block = nullptr;
    int32_t length = 0;
    ExtractRange(&block, &length, offset, count);
    static const uint8_t kNothing = 0;
    // kNothing gives the writer a non-null pointer when ExtractRange yields no block.
    const bool ok = LoadSave_WriteFile(name, block ? block : &kNothing, length);
    MEM_FREE(block);
    return ok;
}

bool IBuffer::Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destOffset) {
    if (name == nullptr) return false;
    // Web addresses are refused before any file lookup.
    if (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
    uint8_t* bytes = nullptr;
    int32_t length = 0;
    // A save file hides a bundle file of the same name.
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, &length);
    else
        return false;
    if (bytes == nullptr) return false;
    // True reports that the file was read; how much CopyIn could place is not passed on.
    CopyIn(bytes, length, sourceOffset, count, destOffset);
    MEM_FREE(bytes);
    return true;
}

// ------------------------------------------------------------ base64

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count) {
    uint8_t* block = nullptr;
    int32_t length = 0;
    ExtractRange(&block, &length, offset, count);
    // Every started group of three bytes takes four characters, plus the terminating null: 5 bytes
    // give 7 / 3 * 4 + 1 = 9. The sum is 64-bit so that a length near the int32_t limit cannot
    // overflow before the size check.
    const int64_t textSize = (static_cast<int64_t>(length) + 2) / 3 * 4 + 1;
    if (block == nullptr || textSize > BUFFER_MAX_SIZE) {
        ZZSetString(out, "");
        MEM_FREE(block);
        return;
    }
    auto* text = static_cast<char*>(MEM_ALLOC_ZERO(textSize));
    Base64_Encode(block, length, text);
    ZZSetString(out, text);
    MEM_FREE(text);
    MEM_FREE(block);
}

bool IBuffer::Base64Decode(const char* text, int32_t destOffset, int32_t count) {
    if (text == nullptr) return false;
    // Three bytes for every four characters plus four spare ones: a text of 8 characters gives a
    // block of 10. The block is zero-filled, which matters because a new buffer also takes the
    // bytes after the decoded ones.
    const int64_t m = static_cast<int64_t>(std::strlen(text)) * 3 / 4 + 4;
    if (m > BUFFER_MAX_SIZE) return false;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC_ZERO(m));
    const int64_t decoded = Base64_Decode(text, m, block, false);
    // A new, empty buffer takes the whole block: the decoded bytes and the
    // zeros after them. An existing buffer receives only the decoded bytes,
    // so what follows them at the offset is kept.
    const int64_t length = size == 0 ? m : decoded;
    if (length > 0) CopyIn(block, static_cast<int32_t>(length), 0, count, destOffset);
    MEM_FREE(block);
    return true;
}

// ------------------------------------------------------------ digests

void IBuffer::MD5(RValue* out, int32_t offset, int32_t count) {
    MD5Context context;
    MD5Init(&context);
    // On an empty buffer this returns early and leaves out as the caller passed it.
    if (!ForEachDigestChunk(*this, offset, count,
                            [&](const uint8_t* p, size_t n) { MD5Update(&context, p, n); }))
        return;
    uint8_t digest[16];
    MD5Final(digest, &context);
    char text[33];
    // Each call writes two digits and a null that the next call overwrites; the last null ends the
    // 32 digits.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    ZZSetString(out, text);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t count) {
    SHA1Context context;
    SHA1Reset(&context);
    if (!ForEachDigestChunk(*this, offset, count,
                            [&](const uint8_t* p, size_t n) { SHA1Input(&context, p, n); }))
        return;
    SHA1Result(&context);
    char text[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(context.Intermediate_Hash[i]));
    ZZSetString(out, text);
}

// ------------------------------------------------------------ fill

void IBuffer::Fill(int32_t offset, int32_t count, int32_t dataType, const RValue* value, int32_t stride,
                   bool zeroPadding) {
    if (size <= 0 || value == nullptr) return;
    // These two types are not filled, although other operations may know them.
    if (dataType == buffer_f16 || dataType == buffer_u64) return;
    ValueBytes vb;
    if (!FormBytes(dataType, value, &vb)) return;
    int64_t len = vb.length;
    if (len <= 0) return;  // an empty text has nothing to repeat
    int64_t c = count < 0 ? size : count;
    int64_t o = offset;
    if (type == buffer_wrap) {
        o = Reduce(o, size);
    } else {
        // Unlike the digests, a plain buffer does not clamp a bad start: the fill is dropped. Only
        // the count is cut to what remains.
        if (o < 0 || o > size - 1) return;
        if (c > size - o) c = size - o;
    }
    if (c < 1) return;
    const bool strided = stride > 0;
    // A value longer than the stride is cut, so 8 bytes with stride 4 store just their first 4
    // each time.
    if (strided && len > stride) len = stride;

    const uint8_t* bytes = vb.Bytes();
    // Positions p, lastStart, end and touched count along an unwrapped stream that may run past
    // size; they are reduced only when memory is accessed. This keeps distances and alignment
    // simple in wrap buffers.
    int64_t p = o;
    int64_t written = 0;
    int64_t lastStart = o;
    const int64_t end = o + c;
    int64_t touched = 0;  // highest end touched, in stream positions
    // Moves n bytes on. Without zeroPadding the bytes keep their content and touched stays put, so
    // gaps after the last value do not count as used.
    auto pad = [&](int64_t n) {
        if (n <= 0) return;
        if (zeroPadding) {
            int64_t q = Reduce(p, size);
            for (int64_t left = n; left > 0;) {
                const int64_t chunk = left < size - q ? left : size - q;
                std::memset(data + q, 0, static_cast<size_t>(chunk));
                left -= chunk;
                q = (q + chunk) % size;
            }
            if (p + n > touched) touched = p + n;
        }
        p += n;
        written += n;
    };
    // An unaligned start first pads to the boundary: offset 3 with alignment 4 places the first
    // value at 4. With a stride, values are counted from the offset and alignment plays no part.
    bool valueNext = strided ? c >= len : (c >= len && o % alignment == 0);
    bool skipped = type != buffer_wrap;
    while (written < c) {
        if (valueNext) {
            StoreWrapped(p, bytes, len);
            lastStart = p;
            p += len;
            written += len;
            if (p > touched) touched = p;
            valueNext = false;
            if (!skipped) {
                // A wrap fill longer than the buffer writes over itself. The
                // pattern repeats every period bytes of the stream and meets
                // the same buffer positions every lcm(period, size) bytes, so
                // whole such cycles can be passed over without changing the
                // result: the work stays bounded by the size, not the count.
                skipped = true;
                const int64_t period = strided ? stride : (len + alignment - 1) / alignment * alignment;
                int64_t x = period, y = size;
                while (y != 0) {
                    const int64_t t = x % y;
                    x = y;
                    y = t;
                }
                // With period 4 and size 6 the common divisor x is 2 and the cycle is 12. For
                // count 100 from offset 0, left is 100 and skip is 88 / 12 * 12 = 84. At least one
                // full cycle is still written afterwards, so every position ends with the bytes it
                // would have had.
                const int64_t cycle = period / x * size;
                const int64_t left = c - (lastStart - o);
                if (left > 2 * cycle) {
                    const int64_t skip = (left - cycle) / cycle * cycle;
                    lastStart += skip;
                    p += skip;
                    written += skip;
                    touched = p;
                }
            }
            continue;
        }
        // The next value starts one stride after the last start, or at the next aligned position.
        // For a 2-byte value at 0 with alignment 4, p is 2, the boundary 4 and the padding 2.
        const int64_t boundary = strided ? lastStart + stride : (p + alignment - 1) / alignment * alignment;
        const int64_t n = (boundary < end ? boundary : end) - p;
        pad(n);
        // A value is written only if it fits whole. With 4-byte values and count 10, two are
        // stored and the last 2 bytes become padding, which also ends the loop.
        if (written + len <= c) {
            valueNext = true;
        } else if (n <= 0) {
            // Less than one value left on a boundary: the rest is padding.
            pad(end - p);
        }
    }
    if (touched > o) {
        // A stream that passed the end has wrapped, so the highest used byte is the last one of
        // the buffer.
        if (touched - o >= size || touched > size)
            usedSize = size;
        else
            NoteUsed(touched);
    }
}

// ------------------------------------------------------------ surfaces

void IBuffer::GetSurface(int32_t surfaceId, int32_t /*mode*/, int32_t offset, int32_t rowGap) {
    if (!g_surfaces.exists(surfaceId)) return;
    const int64_t w = g_surfaces.width(surfaceId);
    const int64_t h = g_surfaces.height(surfaceId);
    if (w < 1 || h < 1 || offset < 0 || rowGap < 0) return;
    const int64_t rowBytes = 4 * w;
    const int64_t pitch = rowBytes + rowGap;
    // The last row needs no gap after it: 10 pixels by 3 rows with gap 4 need 2 * 44 + 40 = 128
    // bytes. The image is copied whole or not at all.
    if (offset + (h - 1) * pitch + rowBytes > size) return;
    uint32_t* pixels = g_surfaces.readPixels(surfaceId, static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (pixels == nullptr) return;
    const auto* source = reinterpret_cast<const uint8_t*>(pixels);
    for (int64_t row = 0; row < h; ++row)
        std::memcpy(data + offset + row * pitch, source + row * rowBytes, static_cast<size_t>(rowBytes));
    // The block from readPixels belongs to this method, so a service must allocate it with the
    // MemoryManager.
    MEM_FREE(pixels);
    NoteUsed(offset + (h - 1) * pitch + rowBytes);
}

void IBuffer::SetSurface(int32_t surfaceId, int32_t offset, int32_t /*rowGap*/) {
    if (!g_surfaces.exists(surfaceId)) return;
    const int64_t w = g_surfaces.width(surfaceId);
    const int64_t h = g_surfaces.height(surfaceId);
    if (w < 1 || h < 1 || offset < 0) return;
    const int64_t bytes = 4 * w * h;
    if (offset + bytes > size || bytes > INT32_MAX) return;
    // The pixels may sit at any offset: hand the service an aligned copy.
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(bytes));
    std::memcpy(pixels, data + offset, static_cast<size_t>(bytes));
    g_surfaces.writePixels(surfaceId, pixels, static_cast<int32_t>(w), static_cast<int32_t>(h));
    // The copy is gone after the call, so the service must not keep the pointer.
    MEM_FREE(pixels);
}

bool Buffer_SurfaceExists(int32_t surfaceId) { return g_surfaces.exists(surfaceId); }
