// Checked reads from a loaded asset block. Every offset, length and string
// reference that comes out of the block goes through these before it is used,
// so a damaged block is refused instead of read out of bounds.
//
// Offsets count from the first byte of the block ("FORM"). Values are
// little-endian. Thread: any (no state).
#pragma once

#include <cstdint>
#include <cstring>

struct AssetBlock {
    const uint8_t* base = nullptr;
    uint32_t size = 0;

    // count bytes from offset lie inside the block.
    bool Has(uint32_t offset, uint64_t count) const { return uint64_t{offset} + count <= size; }

    bool U32(uint32_t offset, uint32_t* out) const {
        if (!Has(offset, 4)) return false;
        std::memcpy(out, base + offset, 4);
        return true;
    }
    bool S32(uint32_t offset, int32_t* out) const {
        uint32_t v;
        if (!U32(offset, &v)) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    bool F32(uint32_t offset, float* out) const {
        if (!Has(offset, 4)) return false;
        std::memcpy(out, base + offset, 4);
        return true;
    }
    bool U16(uint32_t offset, uint16_t* out) const {
        if (!Has(offset, 2)) return false;
        std::memcpy(out, base + offset, 2);
        return true;
    }
    bool U64(uint32_t offset, uint64_t* out) const {
        if (!Has(offset, 8)) return false;
        std::memcpy(out, base + offset, 8);
        return true;
    }

    // The text at a string offset: preceded by its 32-bit byte length and
    // followed by a zero byte, all inside the block. Null for offset 0 or for
    // any reference that does not hold.
    const char* String(uint32_t offset) const {
        if (offset < 4 || offset >= size) return nullptr;
        uint32_t length;
        std::memcpy(&length, base + offset - 4, 4);
        if (!Has(offset, uint64_t{length} + 1) || base[uint64_t{offset} + length] != 0) return nullptr;
        return reinterpret_cast<const char*>(base + offset);
    }

    // Offset of p inside the block (p must point into it).
    uint32_t OffsetOf(const uint8_t* p) const { return static_cast<uint32_t>(p - base); }
};

// A chunk's data: start offset and length inside its block.
struct AssetChunk {
    const AssetBlock* block = nullptr;
    uint32_t start = 0;
    uint32_t length = 0;
    // The game header's byte-code version, which decides the layout of the
    // chunk's entries; 0 before a header is read.
    uint8_t byteCodeVersion = 0;

    // A read at offset from the chunk start that must also stay inside the
    // chunk.
    bool U32(uint32_t offset, uint32_t* out) const {
        if (uint64_t{offset} + 4 > length) return false;
        return block->U32(start + offset, out);
    }
    bool S32(uint32_t offset, int32_t* out) const {
        uint32_t v;
        if (!U32(offset, &v)) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    // A {count, count u32 words} list at the chunk start whose words all lie
    // inside the chunk; false otherwise.
    bool OffsetList(uint32_t* count) const {
        if (!U32(0, count)) return false;
        return uint64_t{*count} * 4 + 4 <= length;
    }
};
