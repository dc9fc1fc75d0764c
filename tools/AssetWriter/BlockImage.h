// The byte image of an asset block while it is being written.
//
// Everything is little-endian. Offsets that records hold are absolute: they count from the first byte of the
// image (the "FORM" tag). A string reference is recorded as a fix-up and patched once the string table has been
// placed, so chunks may refer to texts whatever the chunk order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace assetwriter {

// Thrown for a description that cannot be written (bad field values, too many records, unknown string).
class AssetWriterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class StringTable;

class BlockImage {
  public:
    explicit BlockImage(StringTable& strings) : strings_(strings) {}

    uint32_t Pos() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

    void PutU8(uint8_t v) { bytes_.push_back(v); }
    void PutU16(uint16_t v);
    void PutU32(uint32_t v);
    void PutS32(int32_t v) { PutU32(static_cast<uint32_t>(v)); }
    void PutU64(uint64_t v);
    void PutF32(float v);
    void PutBytes(const void* data, size_t count);
    void PutZeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void PutTag(std::string_view tag);
    // Pads with zero bytes to the next multiple of four.
    void Align4();

    // Reserves a u32 to be patched later; returns its position.
    uint32_t ReserveU32();
    void PatchU32(uint32_t pos, uint32_t v);

    // Writes a placeholder for the offset of `text` in the string table; the text is interned now and the
    // placeholder is filled by ResolveStrings.
    void PutStringRef(std::string_view text);
    // The string table index of `text`, interned now (the byte code's string operands).
    uint32_t InternString(std::string_view text);
    // Patches every string reference; `textOffsetOf` maps a string id to the absolute offset of its first
    // character. Called after the string chunk is written.
    template <typename F>
    void ResolveStrings(F textOffsetOf) {
        for (const Fixup& f : fixups_) PatchU32(f.pos, textOffsetOf(f.id));
    }

  private:
    struct Fixup {
        uint32_t pos;
        uint32_t id;
    };
    StringTable& strings_;
    std::vector<uint8_t> bytes_;
    std::vector<Fixup> fixups_;
};

// An ordered list of offsets that a chunk writes as {count, offsets...}: the table is reserved first and each
// slot patched when its record is written; a slot left unset stays 0 ("none").
class OffsetTable {
  public:
    OffsetTable(BlockImage& image, uint32_t count);
    void Set(uint32_t index, uint32_t offset);

  private:
    BlockImage& image_;
    uint32_t first_;
    uint32_t count_;
};

// What a chunk writer is given: the image, positioned at the start of its chunk data, and the byte-code version
// of the block's header, which decides some record layouts.
struct ChunkContext {
    BlockImage& image;
    uint8_t bytecodeVersion;
};

}  // namespace assetwriter
