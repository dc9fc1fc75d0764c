// SHDR: the shader table.
//
// SHDR data {u32 count N, N u32 offsets of entries}; offset 0 is an empty slot. An entry: the name (string
// offset), the kind (bit 31 set when the entry carries the extension), eight source texts (string offsets, 0
// for none; the fifth and sixth are the vertex and pixel sources the runtime compiles), the attribute count A and
// A attribute name offsets. The extension follows: its version V; with V >= 1 four {offset, size} pairs of
// blobs A-D; with V >= 2 the offset of blob E, a word the runtime does not read, and the offset of blob F. A
// blob is written after the entry, 4-byte aligned; an empty blob is offset 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"

namespace assetwriter {

struct Shader {
    std::string name{};
    int32_t kind = 1;
    std::array<std::optional<std::string>, 8> sources{};
    std::vector<std::string> attributes{};
    bool extension = false;
    int32_t version = 0;
    std::array<std::vector<uint8_t>, 4> blobs{};  // A-D, V >= 1
    std::vector<uint8_t> blobE{}, blobF{};         // V >= 2
    // When set, written in place of the attribute count (damaged entries); the names written stay `attributes`.
    std::optional<uint32_t> rawAttributeCount{};
    // When set, written in place of the source offset of that index (damaged entries).
    std::optional<std::pair<int, uint32_t>> rawSourceOffset{};
};

// Writes the SHDR chunk of w from these (an unset shader is an empty slot).
void SetShaderChunk(AssetWriter& w, std::vector<std::optional<Shader>> shaders);

}  // namespace assetwriter
