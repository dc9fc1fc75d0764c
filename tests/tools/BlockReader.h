// Test helper: writes a block to a temporary file and reads it back with the independent reader
// read_block.py, which checks the framing and string references and prints every field as "key=value".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blocktest {

struct ReadResult {
    int exitCode = -1;
    std::vector<std::string> lines;  // stdout, one entry per line
    std::string Joined() const;
    bool Has(const std::string& line) const;
};

std::string SourceDir();
std::string TempPath(const std::string& name);
// Runs `command` through the shell and collects its stdout lines and exit code.
ReadResult RunCommand(const std::string& command);
ReadResult ReadBlockFile(const std::string& path);
ReadResult ReadBlock(const std::vector<uint8_t>& bytes);

}  // namespace blocktest
