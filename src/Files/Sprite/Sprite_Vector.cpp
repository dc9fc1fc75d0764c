// Vector sprites: parsing the vector data into the sprite, collision masks
// from runs, gradient colours and textures, and bitmap decoding.
#include "Files/Sprite/Sprite_Vector.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

// A cursor over the data that refuses every read past its end; once a read
// fails, every later one fails too.
class Reader {
  public:
    // The reader borrows the data and copies none of it, so the buffer must outlive the reader and
    // the pointers taken from Here(). m_at stays at or below m_size, which is why the checks can
    // use m_size - m_at without wrapping.
    Reader(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}
    // Reporting 0 after a failure makes later size checks against it refuse whatever needs bytes.
    uint64_t Remaining() const { return m_failed ? 0 : m_size - m_at; }
    bool Failed() const { return m_failed; }
    const uint8_t* Here() const { return m_data + m_at; }
    // Returns false so a caller can refuse a bad value in one step with return r.Fail(), which
    // also stops the reads that follow.
    bool Fail() {
        m_failed = true;
        return false;
    }
    // Compares with the bytes left rather than testing m_at + bytes, since that sum could wrap for
    // a huge length.
    bool Skip(uint64_t bytes) {
        if (m_failed || bytes > m_size - m_at) return Fail();
        m_at += bytes;
        return true;
    }
    bool U32(uint32_t* out) {
        if (m_failed || m_size - m_at < 4) return Fail();
        // Builds the word byte by byte, low byte first, so neither the pointer's alignment nor the
        // host's byte order matters: 01 02 00 00 gives 513.
        const uint8_t* p = m_data + m_at;
        *out = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        m_at += 4;
        return true;
    }
    bool S32(int32_t* out) {
        uint32_t v = 0;
        if (!U32(&v)) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    bool F32(float* out) {
        uint32_t v = 0;
        if (!U32(&v)) return false;
        // Copies the bit pattern, so infinities and NaN pass through here; Trunc deals with them
        // where a float becomes an integer.
        std::memcpy(out, &v, 4);
        return true;
    }
    // A count that is not negative and whose count x bytesEach bytes remain.
    bool Count(uint32_t bytesEach, uint32_t* out) {
        int32_t n = 0;
        if (!S32(&n) || n < 0) return Fail();
        // The product is taken in 64 bits so a large count cannot wrap to a small one. Callers
        // resize arrays by the result, and this bounds that memory by the data present: 1000
        // entries of 8 bytes need 8000 bytes left.
        if (uint64_t(uint32_t(n)) * bytesEach > Remaining()) return Fail();
        *out = uint32_t(n);
        return true;
    }
    // RGBA bytes as 0xAARRGGBB.
    bool Colour(uint32_t* out) {
        if (m_failed || m_size - m_at < 4) return Fail();
        // The bytes 10 20 30 FF become 0xFF102030.
        const uint8_t* p = m_data + m_at;
        *out = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        m_at += 4;
        return true;
    }

  private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_at = 0;
    bool m_failed = false;
};

// Rounds up to a multiple of 4: 5 gives 8 and 8 stays 8. Working in 64 bits keeps a 32-bit length
// near its maximum from wrapping to 0.
uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// The row-vector 4x4 of a 2x3 matrix read as m00, m01, m02, m10, m11, m12.
bool ReadMatrix(Reader& r, Matrix* out) {
    float m[6];
    for (float& v : m)
        if (!r.F32(&v)) return false;
    Matrix_Identity(out);
    // With row vectors x' = x * m[0] + y * m[4] + m[12], so the 2x3 matrix goes in transposed: m01
    // lands in m[4], m10 in m[1], and the translation m02, m12 in m[12], m[13].
    out->m[0] = m[0], out->m[1] = m[3];
    out->m[4] = m[1], out->m[5] = m[4];
    out->m[12] = m[2], out->m[13] = m[5];
    return true;
}

bool ReadFloats(Reader& r, uint32_t count, std::vector<float>* out) {
    // Allocates before reading, so the caller must already have checked count against the
    // remaining data, as ReadPiece does.
    out->resize(count);
    for (float& v : *out)
        if (!r.F32(&v)) return false;
    return true;
}

// count indices (whole words, the low 16 bits taken), each below limit.
bool ReadIndices(Reader& r, uint32_t count, uint32_t limit, std::vector<uint16_t>* out) {
    out->resize(count);
    for (uint16_t& v : *out) {
        uint32_t w = 0;
        if (!r.U32(&w)) return false;
        // The limit is tested after the high half is dropped: 0x00010002 counts as index 2. A
        // limit of 0 refuses any index at all, so a triangle cannot refer to an empty vertex
        // array.
        v = static_cast<uint16_t>(w & 0xFFFF);
        if (v >= limit) return r.Fail();
    }
    return true;
}

// Reads one fill whose layout depends on its type. A type other than the three handled here takes
// no bytes beyond the type word and is accepted. before holds the items read so far, the shape
// being read included.
bool ReadFillStyle(Reader& r, const std::vector<VectorItem>& before, VectorFillStyle* f) {
    if (!r.S32(&f->type)) return false;
    if (f->type == VECTOR_FILL_SOLID) return r.Colour(&f->colour);
    if (f->type == VECTOR_FILL_GRADIENT) {
        VectorGradient& g = f->gradient;
        uint32_t stops = 0;
        // Each stop takes 8 bytes, a ratio and a colour, hence Count(8). The 12 bytes after the
        // matrix are passed over to reach the stop count.
        if (!r.S32(&g.kind) || !ReadMatrix(r, &g.matrix) || !r.Skip(12) || !r.Count(8, &stops)) return false;
        g.stops.resize(stops);
        for (VectorStop& s : g.stops) {
            if (!r.S32(&s.ratio) || !r.Colour(&s.colour)) return false;
            // Keeps the ratios in the 0 to 255 range that VectorGradient_ColourAt clamps its
            // position to. Their order is not checked here.
            if (s.ratio < 0 || s.ratio > 255) return r.Fail();
        }
        return true;
    }
    if (f->type == VECTOR_FILL_BITMAP) {
        if (!r.S32(&f->fillKind) || !r.S32(&f->bitmapId) || !ReadMatrix(r, &f->bitmapMatrix) || !r.Skip(12))
            return false;
        // Turns the bitmap's id into its position in the item list. The first bitmap with that id
        // wins, and only one stored ahead of this shape can be found; otherwise bitmapItem keeps
        // its initial value and the load goes on.
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i].kind == VECTOR_ITEM_BITMAP && before[i].id == f->bitmapId) {
                f->bitmapItem = static_cast<int32_t>(i);
                break;
            }
    }
    return true;
}

bool ReadPiece(Reader& r, int32_t version, uint32_t fillCount, uint32_t lineCount, VectorPiece* p) {
    uint32_t skipped = 0;
    uint32_t n[12] = {};  // Vf, Q, Tf, Vl, Tl, Ef, Of, El, Ol
    if (!r.U32(&skipped) || !r.S32(&p->fillStyle) || !r.S32(&p->lineColour)) return false;
    // Version 5 adds the fill fringe counts and version 6 the line fringe counts. For older data
    // the missing counts stay 0 in n, so the same reads below produce empty arrays and consume
    // nothing.
    const int counts = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    for (int i = 0; i < counts; ++i) {
        int32_t v = 0;
        if (!r.S32(&v) || v < 0) return r.Fail();
        n[i] = uint32_t(v);
    }
    // -1 is accepted as an index that refers to no entry; any other value must fall inside the
    // subshape's own list.
    if (p->fillStyle < -1 || (p->fillStyle >= 0 && uint32_t(p->fillStyle) >= fillCount)) return r.Fail();
    if (p->lineColour < -1 || (p->lineColour >= 0 && uint32_t(p->lineColour) >= lineCount)) return r.Fail();
    // Every array is 8 (pairs) or 12 (triples) bytes an entry.
    const uint64_t bytes = uint64_t{n[0]} * 8 + uint64_t{n[1]} * 8 + uint64_t{n[2]} * 12 + uint64_t{n[3]} * 8 +
                           uint64_t{n[4]} * 12 + uint64_t{n[5]} * 8 + uint64_t{n[6]} * 8 + uint64_t{n[7]} * 8 +
                           uint64_t{n[8]} * 8;
    // One test covers all nine arrays before the first is allocated, so damaged counts cannot ask
    // for more memory than the data could fill.
    if (bytes > r.Remaining()) return r.Fail();
    const uint32_t vf = n[0], vl = n[3];
    // The arrays are read in the order they are stored, which the left-to-right && chain keeps. A
    // fringe edge index is used for both a vertex and an offset, so its limit is the smaller
    // count: with 10 vertices and 8 offsets, index 8 is refused.
    return ReadFloats(r, 2 * vf, &p->fillVerts) && ReadIndices(r, 2 * n[1], vf, &p->pairs) &&
           ReadIndices(r, 3 * n[2], vf, &p->fillTris) && ReadFloats(r, 2 * vl, &p->lineVerts) &&
           ReadIndices(r, 3 * n[4], vl, &p->lineTris) &&
           ReadIndices(r, 2 * n[5], std::min(vf, n[6]), &p->fillFringeEdges) &&
           ReadFloats(r, 2 * n[6], &p->fillFringeOffsets) &&
           ReadIndices(r, 2 * n[7], std::min(vl, n[8]), &p->lineFringeEdges) &&
           ReadFloats(r, 2 * n[8], &p->lineFringeOffsets);
}

bool ReadShape(Reader& r, int32_t version, const std::vector<VectorItem>& before, VectorItem* item) {
    for (float& b : item->bounds)
        if (!r.F32(&b)) return false;
    uint32_t subshapes = 0;
    // A subshape has at least its three counts.
    if (!r.Count(12, &subshapes)) return false;
    item->subshapes.resize(subshapes);
    for (VectorSubshape& s : item->subshapes) {
        uint32_t fills = 0, lines = 0, pieces = 0;
        if (!r.Count(4, &fills) || !r.Count(4, &lines) || !r.Count(4, &pieces)) return false;
        // Each count passed its own test, but the three lists share the same bytes, so their
        // minimum sizes are added up before any resize. A piece takes at least 32 bytes: three
        // words and the five counts of the oldest layout.
        if (uint64_t{fills} * 4 + uint64_t{lines} * 4 + uint64_t{pieces} * 32 > r.Remaining()) return r.Fail();
        s.fills.resize(fills);
        for (VectorFillStyle& f : s.fills)
            if (!ReadFillStyle(r, before, &f)) return false;
        s.lineColours.resize(lines);
        for (uint32_t& c : s.lineColours)
            if (!r.Colour(&c)) return false;
        s.pieces.resize(pieces);
        for (VectorPiece& p : s.pieces)
            if (!ReadPiece(r, version, fills, lines, &p)) return false;
    }
    return true;
}

// Reads the header and three blocks of one bitmap. Only a block size beyond the data fails the
// load; a picture that does not decode leaves the item without a texture and reading continues
// after it.
bool ReadBitmap(Reader& r, const uint8_t* tables, uint32_t tablesLength, VectorItem* item) {
    int32_t type = 0, w = 0, h = 0;
    uint32_t lengths[3] = {};
    if (!r.S32(&type) || !r.S32(&w) || !r.S32(&h)) return false;
    for (uint32_t& l : lengths)
        if (!r.U32(&l)) return false;
    // The three blocks lie back to back and only their sum is padded: lengths 5, 0 and 6 take 12
    // bytes. The check comes before the block pointers are formed, so they stay inside the data.
    const uint64_t total = uint64_t{lengths[0]} + lengths[1] + lengths[2];
    if (Pad4(total) > r.Remaining()) return r.Fail();
    const uint8_t* blocks[3] = {r.Here(), r.Here() + lengths[0], r.Here() + lengths[0] + lengths[1]};
    VectorBitmap_Decode(item, type, w, h, lengths, blocks, tables, tablesLength);
    return r.Skip(Pad4(total));
}

bool ReadDisplayItem(Reader& r, VectorDisplayItem* d) {
    int32_t w[12];
    for (int32_t& v : w)
        if (!r.S32(&v)) return false;
    // The twelve words are four fields, then four multipliers (w[4] to w[7]) and four adds (w[8]
    // to w[11]).
    d->visible = w[0], d->item = w[1], d->depth = w[2], d->clipDepth = w[3];
    // Stored R, G, B, A; kept B, G, R, A.
    for (int k = 0; k < 3; ++k) d->mult[k] = w[6 - k], d->add[k] = w[10 - k];
    d->mult[3] = w[7], d->add[3] = w[11];
    // The data carries one add: the fringes' outer colour takes it too.
    std::memcpy(d->add2, d->add, sizeof d->add);
    for (float& b : d->bounds) {
        // The bounds are scaled by kVectorTwips as they are read, while the matrix below is stored
        // unscaled.
        if (!r.F32(&b)) return false;
        b *= kVectorTwips;
    }
    return ReadMatrix(r, &d->matrix) && r.Skip(12);
}

// A float truncated toward zero into int32 (0 when not finite, held to the
// int32 range).
int32_t Trunc(float v) {
    if (!std::isfinite(v)) return 0;
    // 2147483647 has no exact float and rounds to 2147483648, so >= catches the first value that
    // does not fit. Converting an out-of-range float would be undefined behaviour, hence the tests
    // before the cast; -1.9 gives -1.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void FreeTexture(int32_t* id, DeviceTexture** device) {
    // A negative id means no texture. Resetting the id and pointer afterwards makes a second call
    // on the same fields harmless.
    if (*id >= 0) GR_Texture_Free(*id);
    *id = -1;
    *device = nullptr;
}

}  // namespace

// ============================================================ gradients

uint32_t VectorGradient_ColourAt(const VectorGradient& g, int32_t p) {
    // A gradient without stops gives 0, transparent black.
    if (g.stops.empty()) return 0;
    p = std::clamp(p, 0, 255);
    if (p < g.stops[0].ratio) return g.stops[0].colour;
    // Finds the first stop, from the second on, whose ratio reaches p. Together with the test
    // above this leaves a.ratio <= p <= b.ratio even when the stops are not sorted, so the weight
    // d below stays within 0 to 256.
    size_t i = 1;
    while (i < g.stops.size() && g.stops[i].ratio < p) ++i;
    if (i >= g.stops.size()) return g.stops.back().colour;
    const VectorStop& a = g.stops[i - 1];
    const VectorStop& b = g.stops[i];
    // The weight of b in 256ths; equal ratios take a's colour and avoid a division by zero.
    // Between black at 0 and white at 255, p = 128 gives d = 128 * 256 / 255 = 128, and each
    // colour channel becomes 0 + 128 * 255 / 256 = 127.
    const int32_t d = a.ratio == b.ratio ? 0 : (p - a.ratio) * 256 / (b.ratio - a.ratio);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t ca = int32_t(a.colour >> shift & 0xFF), cb = int32_t(b.colour >> shift & 0xFF);
        const int32_t c = (ca * (256 - d) >> 8) + (d * cb / 256);
        out |= uint32_t(c & 0xFF) << shift;
    }
    return out;
}

// Renders the gradient into a small image: a 256x1 strip for linear, with one texel per position,
// or a 64x64 disc for radial. Without stops, or for another kind, it returns false and leaves the
// outputs alone.
bool VectorGradient_Pixels(const VectorGradient& g, std::vector<uint32_t>* px, int32_t* w, int32_t* h) {
    if (g.stops.empty()) return false;
    if (g.kind == VECTOR_GRADIENT_LINEAR) {
        *w = 256, *h = 1;
        px->resize(256);
        for (int32_t i = 0; i < 256; ++i) (*px)[size_t(i)] = VectorGradient_ColourAt(g, i);
        return true;
    }
    if (g.kind == VECTOR_GRADIENT_RADIAL) {
        *w = *h = 64;
        px->resize(64 * 64);
        for (int32_t i = 0; i < 64; ++i)
            for (int32_t j = 0; j < 64; ++j) {
                // The centre is texel (31, 31) and 31 texels away is position 255. A texel 15 to
                // the right gives 15 / 31 * 255, truncated to 123; corners go past 255 and are
                // clamped to the last position by VectorGradient_ColourAt.
                const float dx = float(j - 31), dy = float(i - 31);
                const float at = std::sqrt(dx * dx + dy * dy) / 31.0f * 255.0f;
                (*px)[size_t(i * 64 + j)] = VectorGradient_ColourAt(g, static_cast<int32_t>(at));
            }
        return true;
    }
    return false;
}

void VectorGradient_CreateTexture(VectorGradient* g) {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    // With no pixels to upload, the texture fields keep the values they had.
    if (!VectorGradient_Pixels(*g, &px, &w, &h)) return;
    g->texture = GR_Texture_CreateFromData(w, h, px.data(), w * h * 4);
    g->device = GR_Texture_GetDeviceTexture(g->texture);
}

// ============================================================ bitmaps

namespace {

bool SizeAllowed(int32_t w, int32_t h) {
    // The product is taken in 64 bits, and callers test this before they allocate width x height
    // entries.
    return w >= 1 && h >= 1 && w <= kImageMaxSide && h <= kImageMaxSide && int64_t{w} * h <= kImageMaxPixels;
}

// A decoder's MemoryManager block moved into pixels.
bool TakeDecoded(uint32_t* block, int32_t w, int32_t h, std::vector<uint32_t>* px, int32_t* ow, int32_t* oh) {
    if (block == nullptr) return false;
    // The pixels are copied before the block is freed; this function takes over the block, so the
    // caller must not free it again.
    px->assign(block, block + size_t(w) * size_t(h));
    MEM_FREE(block);
    *ow = w, *oh = h;
    return true;
}

// Inflates exactly count bytes of zlib data; false when the stream is
// damaged or holds more or fewer bytes.
bool InflateExactly(const uint8_t* data, uint32_t size, uint8_t* out, size_t count) {
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return false;
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = size;
    uint8_t extra = 0;
    size_t done = 0;
    int ret = Z_OK;
    while (ret == Z_OK) {
        if (done < count) {
            // avail_out is a 32-bit field in zlib, so a large output is handed over in steps of at
            // most 1 GiB.
            const size_t step = std::min<size_t>(count - done, 1u << 30);
            s.next_out = out + done;
            s.avail_out = static_cast<uInt>(step);
            ret = inflate(&s, Z_NO_FLUSH);
            done += step - s.avail_out;
        } else {
            // One more byte would be too many.
            s.next_out = &extra;
            s.avail_out = 1;
            ret = inflate(&s, Z_NO_FLUSH);
            if (s.avail_out == 0) ret = Z_DATA_ERROR;
        }
        if (ret == Z_BUF_ERROR) break;
    }
    inflateEnd(&s);
    // Both tests are needed: a valid stream can end early with done below count, and a full buffer
    // does not prove that the stream's end was reached.
    return ret == Z_STREAM_END && done == count;
}

}  // namespace

// Turns stored bitmap data into 0xAARRGGBB pixels. Types 0 to 4 are compressed images and take
// their size from the decoder; the rest are raw and use width and height. After a false return px
// may hold partial results and must not be used.
bool VectorBitmap_DecodePixels(int32_t type, int32_t width, int32_t height, const uint32_t lengths[3],
                               const uint8_t* const blocks[3], const uint8_t* tables, uint32_t tablesLength,
                               std::vector<uint32_t>* px, int32_t* ow, int32_t* oh) {
    int32_t w = 0, h = 0;
    switch (type) {
        case 0:
        case 1:
        case 2: {
            uint32_t* block = nullptr;
            // Type 0 images keep their JPEG tables apart, in the one block at the head of the
            // vector data, so the tables are put in front of the image bytes and both are decoded
            // as one stream.
            if (type == 0 && tables != nullptr && tablesLength > 0) {
                std::vector<uint8_t> joined(tables, tables + tablesLength);
                joined.insert(joined.end(), blocks[0], blocks[0] + lengths[0]);
                block = JPEG_Decode(joined.data(), int64_t(joined.size()), &w, &h, false);
            } else {
                block = JPEG_Decode(blocks[0], lengths[0], &w, &h, false);
            }
            if (!TakeDecoded(block, w, h, px, ow, oh)) return false;
            if (type == 2) {
                // Type 2 carries its alpha separately in the second block, zlib-packed with one
                // byte per pixel. The size comes from the decoded JPEG, not from the width and
                // height stored with the item.
                std::vector<uint8_t> alpha(size_t(w) * size_t(h));
                if (!InflateExactly(blocks[1], lengths[1], alpha.data(), alpha.size())) return false;
                for (size_t i = 0; i < alpha.size(); ++i) (*px)[i] = ((*px)[i] & 0xFFFFFFu) | uint32_t{alpha[i]} << 24;
            }
            return true;
        }
        case 3: {
            const uint32_t* block = ReadPNG_Decode(blocks[0], lengths[0], &w, &h, false);
            if (block == nullptr) return false;
            // The PNG block goes back through ReadPNG_Release rather than MEM_FREE, so it is
            // copied here and cannot use TakeDecoded.
            px->assign(block, block + size_t(w) * size_t(h));
            ReadPNG_Release();
            *ow = w, *oh = h;
            return true;
        }
        case 4: {
            uint32_t* block = GIF_Decode(blocks[0], lengths[0], &w, &h, false);
            return TakeDecoded(block, w, h, px, ow, oh);
        }
        case 5:
        case 8: {
            if (!SizeAllowed(width, height)) return false;
            // Index rows are padded to 4 bytes: a width of 5 has a stride of 8. The length test
            // below therefore counts whole padded rows, the last one included.
            const uint64_t row = Pad4(uint64_t(uint32_t(width)));
            if (uint64_t{lengths[0]} < row * uint64_t(uint32_t(height))) return false;
            // The palette is the third block, 4 bytes (R, G, B, A) an entry; a trailing partial
            // entry is not counted.
            const uint32_t entries = lengths[2] / 4;
            px->resize(size_t(width) * size_t(height));
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t i = blocks[0][uint64_t(uint32_t(y)) * row + uint32_t(x)];
                    uint32_t c = 0;  // beyond the palette: transparent
                    if (i < entries) {
                        const uint8_t* e = blocks[2] + size_t(i) * 4;
                        c = uint32_t{e[3]} << 24 | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2];
                    }
                    (*px)[size_t(y) * size_t(width) + size_t(x)] = c;
                }
            *ow = width, *oh = height;
            return true;
        }
        case 6:
        case 7:
        case 9: {
            if (!SizeAllowed(width, height)) return false;
            const uint64_t n = uint64_t(uint32_t(width)) * uint32_t(height);
            // Pixels are 4 bytes each, so rows need no padding: a 10x10 image needs 400 bytes.
            if (uint64_t{lengths[0]} < n * 4) return false;
            px->resize(size_t(n));
            for (size_t i = 0; i < size_t(n); ++i) {
                const uint8_t* e = blocks[0] + i * 4;
                (*px)[i] = uint32_t{e[3]} << 24 | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2];
            }
            *ow = width, *oh = height;
            return true;
        }
        default:
            return false;
    }
}

void VectorBitmap_Decode(VectorItem* bitmap, int32_t type, int32_t width, int32_t height, const uint32_t lengths[3],
                         const uint8_t* const blocks[3], const uint8_t* tables, uint32_t tablesLength) {
    // Marked as having no texture before decoding, so a failed decode leaves the item in a state
    // FreeTexture accepts. The width and height are written only on success.
    bitmap->texture = -1;
    bitmap->device = nullptr;
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    if (!VectorBitmap_DecodePixels(type, width, height, lengths, blocks, tables, tablesLength, &px, &w, &h)) return;
    bitmap->texture = GR_Texture_CreateFromData(w, h, px.data(), w * h * 4);
    bitmap->device = GR_Texture_GetDeviceTexture(bitmap->texture);
    bitmap->width = w;
    bitmap->height = h;
}

// ============================================================ the sprite

namespace {

// Frees the bitmap and gradient textures, then the data itself. It serves both a sprite giving up
// its vector data and a load abandoned halfway.
void FreeData(VectorSpriteData* v) {
    for (VectorItem& item : v->items) {
        FreeTexture(&item.texture, &item.device);
        for (VectorSubshape& s : item.subshapes)
            for (VectorFillStyle& f : s.fills) FreeTexture(&f.gradient.texture, &f.gradient.device);
    }
    delete v;
}

}  // namespace

void CSprite::FreeVector() {
    if (vector == nullptr) return;
    FreeData(vector);
    vector = nullptr;
}

// Expands one run list per mask into a byte per pixel, 0 or 1. It reads preciseCollision, width
// and height, so these must be set before the call.
void CSprite::BuildMasksFromRuns(const uint8_t* const* runs, const uint32_t* lengths, int32_t count) {
    if (runs == nullptr || lengths == nullptr) return;
    // The old masks go before the checks below, so a sprite that is not precise, or has no area,
    // ends up with none.
    FreeMasks();
    if (!preciseCollision || count <= 0 || width < 1 || height < 1) return;
    const size_t size = size_t(width) * size_t(height);
    masks.resize(size_t(count));
    for (int32_t m = 0; m < count; ++m) {
        std::vector<uint8_t>& mask = masks[size_t(m)];
        mask.assign(size, 0);
        size_t at = 0;
        // Runs beyond the mask's area are ignored, and pixels that the runs do not reach keep the
        // 0 from assign.
        for (uint32_t i = 0; i < lengths[m] && at < size; ++i) {
            // The top bit is the pixel value and the low 7 bits the run length less one: 0x85 is
            // six set pixels, 0x05 six clear ones. The last run is cut at the end of the mask.
            const uint8_t b = runs[m][i];
            const size_t n = std::min<size_t>(size_t(b & 0x7F) + 1, size - at);
            std::memset(mask.data() + at, b >> 7, n);
            at += n;
        }
    }
}

// Parses the whole block into a separate VectorSpriteData and changes the sprite only when nothing
// was refused, so a false return leaves it as it was. The data is needed only during the call: the
// masks are expanded before it returns.
bool CSprite::LoadVector(const uint8_t* data, uint64_t length, int32_t xorig, int32_t yorig, bool fromAssetBlock) {
    if (data == nullptr) return false;
    Reader r(data, length);
    uint32_t head = 0;
    int32_t version = 4;
    if (!r.U32(&head)) return false;
    uint32_t tablesLength = head;
    // The top bit of the first word says that a version word follows; the other 31 bits are the
    // length of the JPEG tables. 0x80000010 means 16 bytes of tables and a version, while a plain
    // 16 means version 4.
    if (head & 0x80000000u) {
        tablesLength = head & 0x7FFFFFFFu;
        if (!r.S32(&version)) return false;
    }
    if (Pad4(tablesLength) > r.Remaining()) return false;
    const uint8_t* tables = r.Here();
    r.Skip(Pad4(tablesLength));

    // Textures are created while parsing goes on, so the deleter is FreeData: an early return
    // frees those already made along with the data.
    std::unique_ptr<VectorSpriteData, void (*)(VectorSpriteData*)> v(new VectorSpriteData(), FreeData);
    uint32_t itemCount = 0;
    if (!r.Count(8, &itemCount)) return false;
    v->items.reserve(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        v->items.emplace_back();
        VectorItem& item = v->items.back();
        // An item of any other kind consists of these two words alone. It still keeps its place in
        // the list, so the positions of later items hold.
        if (!r.S32(&item.kind) || !r.S32(&item.id)) return false;
        if (item.kind == VECTOR_ITEM_SHAPE) {
            if (!ReadShape(r, version, v->items, &item)) return false;
            for (VectorSubshape& s : item.subshapes)
                for (VectorFillStyle& f : s.fills)
                    if (f.type == VECTOR_FILL_GRADIENT) VectorGradient_CreateTexture(&f.gradient);
        } else if (item.kind == VECTOR_ITEM_BITMAP) {
            if (!ReadBitmap(r, tables, tablesLength, &item)) return false;
        }
    }

    VectorHeader& hd = v->header;
    uint32_t skipped = 0, maskCount = 0, frames = 0;
    int32_t hw = 0, hh = 0;
    // A frame is at least its count and bounds.
    if (!r.U32(&skipped) || !r.Count(20, &frames) || !r.F32(&hd.left) ||
        !r.F32(&hd.right) || !r.F32(&hd.top) || !r.F32(&hd.bottom) || !r.Count(4, &maskCount) || !r.S32(&hw) ||
        !r.S32(&hh))
        return false;
    hd.left *= kVectorTwips, hd.right *= kVectorTwips, hd.top *= kVectorTwips, hd.bottom *= kVectorTwips;
    hd.frameCount = int32_t(frames);
    hd.frames.resize(frames);
    for (VectorFrame& f : hd.frames) {
        uint32_t items = 0;
        if (!r.Count(4, &items) || !r.F32(&f.left) || !r.F32(&f.right) || !r.F32(&f.top) || !r.F32(&f.bottom))
            return false;
        // A display item takes 100 bytes: twelve words, four bounds, a six-float matrix and 12
        // skipped bytes. Checking here bounds the resize below.
        if (uint64_t{items} * 100 > r.Remaining()) return false;
        f.left *= kVectorTwips, f.right *= kVectorTwips, f.top *= kVectorTwips, f.bottom *= kVectorTwips;
        f.items.resize(items);
        for (VectorDisplayItem& d : f.items)
            if (!ReadDisplayItem(r, &d)) return false;
    }
    std::vector<const uint8_t*> runs(maskCount);
    std::vector<uint32_t> runLengths(maskCount);
    for (uint32_t m = 0; m < maskCount; ++m) {
        if (!r.Count(1, &runLengths[m])) return false;
        // Only the position of the runs is kept, because expanding them has to wait for the size
        // check and for the sprite's new width and height.
        runs[m] = r.Here();
        if (!r.Skip(Pad4(runLengths[m]))) return false;
    }
    // Masks are refused above the image decoders' limits, each and all
    // together: a few bytes of runs could otherwise ask for gigabytes.
    if (maskCount > 0 &&
        (!SizeAllowed(hw, hh) || uint64_t{maskCount} * uint64_t(uint32_t(hw)) * uint32_t(hh) >
                                     uint64_t(kImageMaxPixels)))
        return false;

    // The data is whole: the sprite takes it.
    FreeVector();
    FreeMasks();
    // The sprite owns the data from here on, and nothing below can fail the load.
    vector = v.release();
    kind = SPRITE_KIND_VECTOR;
    if (maskCount > 0) {
        // The size and the precise flag are set first because BuildMasksFromRuns reads them;
        // without the flag it would build no masks.
        width = hw;
        height = hh;
        if (!fromAssetBlock) preciseCollision = true;
        BuildMasksFromRuns(runs.data(), runLengths.data(), int32_t(maskCount));
    } else {
        // Without masks the size is the right and bottom bounds themselves, not the distance from
        // left and top.
        width = Trunc(hd.right);
        height = Trunc(hd.bottom);
        if (!fromAssetBlock) preciseCollision = false;
    }
    // A sprite from the asset block without precise collision keeps the bounding box, origin and
    // preload setting it already had; xorig and yorig are ignored for it.
    if (!fromAssetBlock || preciseCollision) {
        bboxMode = SPRITE_BBOX_AUTOMATIC;
        preload = true;
        bboxLeft = Trunc(hd.left);
        bboxTop = Trunc(hd.top);
        bboxRight = Trunc(hd.right);
        bboxBottom = Trunc(hd.bottom);
        xOrigin = xorig;
        yOrigin = yorig;
    }
    frameCount = hd.frameCount;
    transparent = true;
    // The cull radius is the distance from the origin to the farthest corner of the bounding box,
    // so it has to follow the box and origin assignments above. A box from (0, 0) to (30, 40) with
    // its origin at (0, 0) gives 50.
    const float corners[4][2] = {{float(bboxLeft), float(bboxTop)},
                                 {float(bboxRight), float(bboxTop)},
                                 {float(bboxLeft), float(bboxBottom)},
                                 {float(bboxRight), float(bboxBottom)}};
    float radius = 0;
    for (const auto& c : corners) {
        const float dx = c[0] - float(xOrigin), dy = c[1] - float(yOrigin);
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
    }
    // Truncated, not rounded up: a distance of 14.14 is stored as 14.
    cullRadius = Trunc(radius);
    return true;
}
