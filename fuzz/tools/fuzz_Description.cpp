// Feeds arbitrary text to the asset writer's description parser and builds
// whatever it accepts. A bad description must end in an exception with a
// message, never in a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "AssetWriter.h"
#include "DescriptionParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    assetwriter::AssetWriter writer;
    // Texture lines name files; the fuzzer has none to offer.
    auto noFiles = [](const std::string&) -> std::vector<uint8_t> {
        throw assetwriter::DescriptionError("no files here");
    };
    try {
        assetwriter::ParseDescription(text, writer, noFiles);
        auto bytes = writer.Build();
        if (bytes.size() < 8) __builtin_trap();  // a built block always has its FORM header
    } catch (const std::exception&) {
    }
    return 0;
}
