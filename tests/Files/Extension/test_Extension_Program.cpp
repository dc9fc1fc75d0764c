// The command line's -ext in the real program (quillrun-ext, a data-file
// program with compiled code that calls extension functions): without it the
// calls reach testext.so and the map its RegisterCallbacks callbacks post
// arrives as the next frame's asynchronous event; with it every library is
// still loaded and RegisterCallbacks still runs, but every call gives 0.
#include <gtest/gtest.h>

#include <string>

#include "ExtensionChunk.h"
#include "ExtensionTestSupport.h"

namespace {

using assetwriter::ExtensionFile;
using assetwriter::ExtensionPackage;

class ExtensionProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        exttest::Folders::Copy(exttest::TestExtPath(), folders_.Game("testext.so"));
        assetwriter::AssetWriter w;
        w.header().projectName = "ExtProgram";
        w.AddObject({.name = "obj_caller",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 0},
                                {.type = 7, .subtype = 70, .codeIndex = 1},
                                {.type = 3, .subtype = 0, .codeIndex = 2}}});
        w.AddRoom({.name = "rm_first", .speed = 60, .instances = {{.x = 0, .y = 0, .object = 0}}});
        ExtensionFile file{.fileName = "testext.dll"};
        file.functions = {{.name = "RegisterCallbacks", .id = 1, .externalName = "RegisterCallbacks"},
                          {.name = "ext_add", .id = 2, .externalName = "add2", .argTypes = {2, 2}},
                          {.name = "ext_post", .id = 3, .externalName = "post_event", .argTypes = {2}}};
        assetwriter::SetExtensionChunk(w, {ExtensionPackage{.name = "Test", .files = {file}}});
        w.WriteFile(folders_.Game("data.win"));
    }
    RunResult Run(const std::string& options) {
        return RunProgram(QUILLRUN_EXT, options + " -noerrors -game '" + folders_.Game("data.win") + "'");
    }
    exttest::Folders folders_;
};

TEST_F(ExtensionProgram, CallsReachTheLibraryAndItsPostedMapArrives) {
    const RunResult r = Run("");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("add=5\n"), std::string::npos) << r.out;
    const size_t post = r.out.find("post=");
    const size_t async = r.out.find("async source=testext value=42\n");
    ASSERT_NE(async, std::string::npos) << r.out;
    EXPECT_LT(post, async);
    EXPECT_EQ(folders_.Log(), "load\nregistered\nunload\n");
}

TEST_F(ExtensionProgram, ExtLoadsAndRegistersButEveryCallGivesZero) {
    const RunResult r = Run("-ext");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("add=0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("post=0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("steps=3\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("async"), std::string::npos) << r.out;
    EXPECT_EQ(folders_.Log(), "load\nregistered\nunload\n");
}

}  // namespace
