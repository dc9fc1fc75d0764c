// STRG: the block's string table, and the interning that every other chunk writer uses.
//
// Chunk data: u32 count, count u32 offsets of entries, then the entries {u32 byte length, the bytes, a zero
// byte}, each padded to a multiple of four. A table offset points at an entry's length word; every string
// reference elsewhere in the block points at the entry's first character (table offset + 4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BlockImage.h"

namespace assetwriter {

class StringTable {
public:
    // Returns the id of `text`, adding it when new; equal texts share one entry. Texts holding a zero byte
    // are refused (every reader stops at the first zero).
    uint32_t Intern(std::string_view text);
    uint32_t Count() const { return static_cast<uint32_t>(texts_.size()); }
    const std::string& Text(uint32_t id) const { return texts_.at(id); }

    // Absolute offset of the first character of string `id`, once the string chunk has been written.
    uint32_t TextOffset(uint32_t id) const;
    void SetTextOffset(uint32_t id, uint32_t offset);

private:
    std::vector<std::string> texts_;
    std::vector<uint32_t> textOffsets_;
    std::unordered_map<std::string, uint32_t> ids_;
};

// Writes the STRG chunk data for every string interned so far and records their text offsets.
void WriteStringChunk(BlockImage& image, StringTable& strings);

}  // namespace assetwriter
