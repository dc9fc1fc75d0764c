/*
 * Appends values to the growing block and fills in earlier places once their contents are known.
 * Integers are split by shifts, so the bytes come out little-endian whatever the host, and the
 * wider writers are built from the narrower ones. String references become zero words plus
 * fix-ups, and OffsetTable does the like for record offsets by way of PatchU32.
 */
#include "BlockImage.h"

#include <cstring>

#include "StringChunk.h"

namespace assetwriter {

void BlockImage::PutU16(uint16_t v) {
    PutU8(static_cast<uint8_t>(v));
    PutU8(static_cast<uint8_t>(v >> 8));
}

void BlockImage::PutU32(uint32_t v) {
    for (int i = 0; i < 4; ++i) PutU8(static_cast<uint8_t>(v >> (8 * i)));
}

void BlockImage::PutU64(uint64_t v) {
    PutU32(static_cast<uint32_t>(v));
    PutU32(static_cast<uint32_t>(v >> 32));
}

void BlockImage::PutF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(bits);
}

void BlockImage::PutBytes(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

void BlockImage::PutTag(std::string_view tag) {
    if (tag.size() != 4) throw AssetWriterError("chunk tag \"" + std::string(tag) + "\" is not 4 characters");
    PutBytes(tag.data(), 4);
}

void BlockImage::Align4() {
    while (bytes_.size() % 4 != 0) PutU8(0);
}

uint32_t BlockImage::ReserveU32() {
    uint32_t pos = Pos();
    PutU32(0);
    return pos;
}

// Overwrites bytes already written and never grows the image; at() throws std::out_of_range when
// pos lies beyond it.
void BlockImage::PatchU32(uint32_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.at(pos + i) = static_cast<uint8_t>(v >> (8 * i));
}

void BlockImage::PutStringRef(std::string_view text) {
    // Pos() is taken before the placeholder is written, so the fix-up points at its first byte.
    fixups_.push_back({Pos(), strings_.Intern(text)});
    PutU32(0);
}

uint32_t BlockImage::InternString(std::string_view text) { return strings_.Intern(text); }

OffsetTable::OffsetTable(BlockImage& image, uint32_t count) : image_(image), count_(count) {
    image_.PutU32(count);
    first_ = image_.Pos();
    image_.PutZeros(size_t{count} * 4);
}

void OffsetTable::Set(uint32_t index, uint32_t offset) {
    if (index >= count_) throw AssetWriterError("offset table index out of range");
    image_.PatchU32(first_ + 4 * index, offset);
}

}  // namespace assetwriter
