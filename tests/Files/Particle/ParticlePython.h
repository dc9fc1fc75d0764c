// The particle tests' Python oracles and models, run on a file of input:
// shared by the recording-device tests and the GL test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/SourceTree.h"

namespace particletest {

// Runs a Python script of the tests with the file input on its standard
// input; its standard output, or "" when it fails.
inline std::string RunPython(const std::string& script, const std::string& input) {
    const std::string out = input + ".out";
    const std::string cmd =
        support::Python() + " " + support::SourceDir() + "/tests/Files/Particle/" + script + " <" + input + " >" + out;
    if (std::system(cmd.c_str()) != 0) return "";
    std::string text;
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    std::remove(out.c_str());
    return text;
}

// A new empty file under /tmp for one test's data; the caller removes it.
inline std::string TempPath() {
    char path[] = "/tmp/quill-particle-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    return path;
}

}  // namespace particletest
