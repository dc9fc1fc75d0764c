// The data-file program on the real back ends: a context that cannot be made
// ends start-up loudly, with the device message and exit code -1, and never
// falls back to anything else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AssetWriter.h"
#include "support/RunProgram.h"

namespace {

TEST(GLProgram, NoContextFailsLoudlyWithExitCodeMinusOne) {
    char pattern[] = "/tmp/quill-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_still"});
    w.AddRoom({.name = "rm_first", .instances = {{.x = 1, .y = 2, .object = 0}}});
    w.WriteFile(dir + "/still.win");
    // Mesa offers no 3.3 core context once told it has only 3.0.
    const RunResult r = RunProgram("MESA_GL_VERSION_OVERRIDE=3.0 " + std::string(QUILLRUN_DATA),
                                   "-headless -game " + dir + "/still.win");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_NE(r.out.find("No OpenGL 3.3 core context can be made"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failed to create Direct3D Device."), std::string::npos) << r.out;
}

}  // namespace
