// Shared by the extension tests: a throw-away game folder the test libraries
// are copied into (with the save area beside it), the program's start-up over
// a game read from that folder's data file (so the game folder is the
// temporary one, as for a game beside its data file), the output console
// captured, and the libraries the tests build.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "support/MiniWorld.h"
#include "support/OutputCapture.h"
#include "support/RunProgram.h"

namespace exttest {

// The libraries as the build leaves them (outside every folder a library
// may load from).
inline std::string TestExtPath() { return TESTEXT_PATH; }
inline std::string LightbridgePath() { return LIGHTBRIDGE_PATH; }

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// /tmp/quill-ext-XXXXXX holding game/ (the game folder), xdg/ (the data folder
// the save area is made in, through XDG_DATA_HOME) and other/ (a folder of
// neither); removed with everything in it.
class Folders {
  public:
    Folders() {
        char pattern[] = "/tmp/quill-ext-XXXXXX";
        root_ = mkdtemp(pattern) != nullptr ? pattern : "";
        EXPECT_FALSE(root_.empty());
        for (const char* sub : {"game", "xdg", "other"}) Run("mkdir -p '" + root_ + "/" + sub + "'");
        const char* xdg = getenv("XDG_DATA_HOME");
        savedXdg_ = xdg != nullptr ? xdg : "";
        hadXdg_ = xdg != nullptr;
        setenv("XDG_DATA_HOME", (root_ + "/xdg").c_str(), 1);
        log_ = root_ + "/testext.log";
        setenv("TESTEXT_LOG", log_.c_str(), 1);
    }
    ~Folders() {
        if (hadXdg_) {
            setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        unsetenv("TESTEXT_LOG");
        if (!root_.empty()) Run("rm -rf '" + root_ + "'");
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    std::string Game(const std::string& name = "") const { return root_ + "/game/" + name; }
    std::string Other(const std::string& name = "") const { return root_ + "/other/" + name; }
    std::string Root() const { return root_; }
    // What the test library logged of its loading and unloading.
    std::string Log() const { return ReadText(log_); }
    static void Copy(const std::string& from, const std::string& to) {
        Run("mkdir -p \"$(dirname '" + to + "')\" && cp '" + from + "' '" + to + "'");
    }

  private:
    static void Run(const std::string& command) {
        const RunResult r = RunProgram(command, "");
        EXPECT_EQ(r.code, 0) << command << "\n" << r.out;
    }
    std::string root_;
    std::string savedXdg_;
    bool hadXdg_ = false;
    std::string log_;
};

// The link record without the block: the loader reads the data file.
inline void FillLinkWithoutBlock(ZZLinkRecord* r) {
    miniworld::FillLink(r);
    r->block = nullptr;
    r->blockLength = 0;
}

// Boots world and starts the game of block from folders' game/data.win (the
// game folder is then game/). True when the game runs.
inline bool StartFromGameFolder(miniworld::MiniWorld& world, const Folders& folders, std::vector<uint8_t> block) {
    if (!world.Boot()) return false;
    g_RunnerLoadHooks.fillLinkRecord = FillLinkWithoutBlock;
    WriteFile(folders.Game("data.win"), block);
    Runner_SetDataFileName(folders.Game("data.win").c_str());
    return world.Start(std::move(block));
}

using support::OutputCapture;

}  // namespace exttest
