// Reads the text description of an asset block into an AssetWriter. The format is documented at the top of
// quill-assetwriter's source (AssetWriterMain.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AssetWriter.h"

namespace assetwriter {

// A fault in the description; what() reads "line N: ...".
class DescriptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the bytes of a file named by a texture line; throws DescriptionError when it cannot.
using FileReader = std::function<std::vector<uint8_t>(const std::string& path)>;

// Adds everything `text` describes to `writer`. Throws DescriptionError at the first bad line.
void ParseDescription(std::string_view text, AssetWriter& writer, const FileReader& readFile);

}  // namespace assetwriter
