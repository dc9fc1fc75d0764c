// Shared by the image tests: a throw-away folder, whole-file reads, and the
// system Python (the one that carries Debian's PIL) running a test script.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace imagetest {

inline std::string Python() {
    if (FILE* f = std::fopen("/usr/bin/python3", "rb")) {
        std::fclose(f);
        return "/usr/bin/python3";
    }
    return "python3";
}

inline std::string SourceDir() {
    const char* src = std::getenv("QUILL_TEST_SOURCE_DIR");
    return src ? std::string(src) : std::string(".");
}

// Runs tests/<script> with the arguments (each single-quoted); its exit code.
inline int RunScript(const std::string& script, const std::vector<std::string>& args) {
    std::string cmd = Python() + " '" + SourceDir() + "/tests/" + script + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    return std::system(cmd.c_str());
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

// A folder under $TMPDIR (else /tmp), removed with its contents on destruction.
class TempDir {
  public:
    TempDir() {
        const char* t = std::getenv("TMPDIR");
        std::string templ = std::string(t && t[0] ? t : "/tmp") + "/quill_image_XXXXXX";
        if (mkdtemp(templ.data())) path_ = templ;
    }
    ~TempDir() {
        if (!path_.empty()) {
            const std::string cmd = "rm -rf '" + path_ + "'";
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", path_.c_str());
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A decoded A8R8G8B8 word as the bytes R, G, B, A.
inline void WordToRgba(uint32_t w, uint8_t* out) {
    out[0] = uint8_t(w >> 16);
    out[1] = uint8_t(w >> 8);
    out[2] = uint8_t(w);
    out[3] = uint8_t(w >> 24);
}

}  // namespace imagetest
