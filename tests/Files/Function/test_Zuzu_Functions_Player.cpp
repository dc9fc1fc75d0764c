// The game switch of zzk_player_run watched from outside, in the player demo
// (player_demo_main.cpp): the first run asks for a game whose file name holds
// '"'; the runner restarts in the same process with that path as
// one argument and the first game as the exit game, and the restarted run
// sees zzk_player_restarted 1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AssetWriter.h"
#include "support/RunProgram.h"
#include "support/TempSaveArea.h"

namespace {

TEST(PlayerDemo, APlayerRunRestartsWithTheQuotedPathAsOneArgument) {
    support::TempSaveArea area;
    char pattern[] = "/tmp/quill-playerdemo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(pattern, real), nullptr);
    const std::string dir = real;
    assetwriter::AssetWriter w;
    w.header().projectName = "PlayerDemo";
    w.AddObject({.name = "obj_demo", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    w.AddRoom({.name = "rm_demo", .speed = 60, .instances = {{.x = 0, .y = 0, .object = 0}}});
    const std::string first = dir + "/first.win";
    w.WriteFile(first);
    const std::string next = dir + "/next \"quoted\" game.win";
    std::filesystem::copy_file(first, next);

    setenv("QUILL_PLAYER_NEXT", "next \"quoted\" game.win", 1);
    const RunResult r = RunProgram(QUILLRUN_PLAYERDEMO, "-game '" + first + "'");
    unsetenv("QUILL_PLAYER_NEXT");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.code, 0) << r.out;
    size_t at = 0;
    for (const std::string& s : {"restarted=0 args=[" QUILLRUN_PLAYERDEMO "][-game][" + first + "]\n",
                                 "restarted=1 args=[-game][" + next + "][-exit][" + first + "]\n",
                                 "restarted=1 args=[-game][" + first + "]\n"}) {
        const size_t found = r.out.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << r.out;
        at = found + 1;
    }
}

}  // namespace
