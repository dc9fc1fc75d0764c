/*
 * Collects distinct strings under ids and later writes them, recording where each text landed.
 * References can be resolved only after WriteStringChunk has set the offsets; until then
 * TextOffset throws.
 */
#include "StringChunk.h"

namespace assetwriter {

uint32_t StringTable::Intern(std::string_view text) {
    // Texts are written with a closing zero, so one inside would cut the string short for a reader
    // that stops there.
    if (text.find('\0') != std::string_view::npos) throw AssetWriterError("a string holds a zero byte");
    auto it = ids_.find(std::string(text));
    if (it != ids_.end()) return it->second;
    uint32_t id = Count();
    texts_.emplace_back(text);
    // 0 marks a string not yet written.
    textOffsets_.push_back(0);
    ids_.emplace(std::string(text), id);
    return id;
}

uint32_t StringTable::TextOffset(uint32_t id) const {
    uint32_t offset = textOffsets_.at(id);
    if (offset == 0) throw AssetWriterError("string \"" + texts_.at(id) + "\" is not in the string chunk");
    return offset;
}

void StringTable::SetTextOffset(uint32_t id, uint32_t offset) { textOffsets_.at(id) = offset; }

void WriteStringChunk(BlockImage& image, StringTable& strings) {
    uint32_t count = strings.Count();
    OffsetTable table(image, count);
    for (uint32_t id = 0; id < count; ++id) {
        const std::string& text = strings.Text(id);
        table.Set(id, image.Pos());
        image.PutU32(static_cast<uint32_t>(text.size()));
        // The table points to the length word, but references point to the text 4 bytes later.
        // "abcd" takes 4 + 4 + 1 = 9 bytes, padded to 12.
        strings.SetTextOffset(id, image.Pos());
        image.PutBytes(text.data(), text.size());
        image.PutU8(0);
        image.Align4();
    }
}

}  // namespace assetwriter
