// A booted engine for the input tests: the program's start-up (MiniWorld)
// over a one-room game whose objects call the test's code, so window
// messages reach the input state through the real window procedure and
// hooks. Also a temporary folder and the Python oracle runner.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Files/IO/IO_Main.h"
#include "Files/IO/InputScript.h"
#include "support/MiniWorld.h"

namespace iotest {

using assetwriter::AssetWriter;

inline AssetWriter OneRoom() {
    AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

class IOWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
    }
    void TearDown() override {
        world_.Stop();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    // Boots and starts w; options (the command line's) may be set by before.
    void Start(const AssetWriter& w, const std::function<void()>& before = {}) {
        ASSERT_TRUE(world_.Boot());
        if (before) before();
        ASSERT_TRUE(world_.Start(w));
    }
    // A fresh input state: the first step after start-up takes over the step
    // copy, then everything cleared.
    void Settle() {
        inputscript::Step();
        IO_Clear();
        inputscript::Step();
    }
    const std::string& Dir() {
        if (dir_.empty()) {
            char t[] = "/tmp/quill-io-XXXXXX";
            const char* d = mkdtemp(t);
            dir_ = d != nullptr ? d : "/tmp";
        }
        return dir_;
    }
    miniworld::MiniWorld world_;
    std::string dir_;
};

// Runs python3 over script (written to a file) with args; its standard output.
inline std::string Python(const std::string& dir, const std::string& script, const std::string& args) {
    const std::string path = dir + "/oracle.py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return "";
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string cmd = "python3 " + path + " " + args;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace iotest
