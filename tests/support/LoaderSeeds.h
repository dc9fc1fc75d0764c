// The committed seeds of the asset-block fuzz target (fuzz/Files/Runner/
// loader_corpus) checked against the blocks the asset writer makes now. With
// QUILL_WRITE_SEEDS set the seed is first rewritten (rerun after a change of
// the writer). GoogleTest programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/SourceTree.h"

namespace support {

// Expects the committed seed name to hold bytes.
inline void ExpectCommittedSeed(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = SourceDir() + "/fuzz/Files/Runner/loader_corpus/" + name;
    if (std::getenv("QUILL_WRITE_SEEDS") != nullptr)
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, bytes) << "rerun with QUILL_WRITE_SEEDS=1 to regenerate " << path;
}

}  // namespace support
