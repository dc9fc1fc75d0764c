/*
 * Gets a block's contents back as text lines by way of a Python process. ReadBlock puts the bytes
 * in a temporary file and hands its path to ReadBlockFile, which builds the shell command for
 * read_block.py, and RunCommand splits what that prints into lines. A reader that finds a fault
 * shows up as a non-zero exit code in the ReadResult, so callers check that before the lines.
 */
#include "BlockReader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace blocktest {

std::string ReadResult::Joined() const {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

bool ReadResult::Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string SourceDir() {
    const char* dir = std::getenv("QUILL_TEST_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string TempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/quill-writer-" + std::to_string(getpid()) + "-" + name;
}

// The exit code stays -1 when the pipe can't be opened or the shell is ended by a signal. A last
// line without a newline is kept.
ReadResult RunCommand(const std::string& command) {
    ReadResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::string current;
    for (int c; (c = std::fgetc(p)) != EOF;) {
        if (c == '\n') {
            r.lines.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    if (!current.empty()) r.lines.push_back(current);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

ReadResult ReadBlockFile(const std::string& path) {
    return RunCommand("python3 '" + SourceDir() + "/tests/tools/read_block.py' '" + path + "'");
}

ReadResult ReadBlock(const std::vector<uint8_t>& bytes) {
    std::string path = TempPath("block.win");
    {
        // The inner scope closes the stream, which flushes the bytes before the reader opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ReadResult r = ReadBlockFile(path);
    std::remove(path.c_str());
    return r;
}

}  // namespace blocktest
