// The bridge's states and forwarding against the fake SDK, where it looks for
// the SDK, and what it exports.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "GArx/GArxTest.h"
#include "support/RunProgram.h"

namespace {

using fakearx::Calls;

// Three distinct arguments, so order and position show in the log.
constexpr const char* kArgs[] = {"first", "second", "third"};
const std::u16string kUnits[] = {u"first", u"second", u"third"};

TEST_F(GArxTest, NotLoadedEveryForwardingCallAnswersMinusOneAndTheSdkIsNotCalled) {
    EXPECT_EQ(arx().SetIndex("applet.html"), -1.0);
    for (const auto& f : support::kArxForwarding) EXPECT_EQ(f.call(arx(), kArgs), -1.0) << f.entry;
    EXPECT_EQ(arx().GetLastError(), -1.0);
    EXPECT_EQ(arx().Shutdown(), -1.0);
    EXPECT_EQ(arx().LoadedDLL(), 0.0);
    EXPECT_EQ(arx().FreeDLL(), 0.0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(fakearx::Loads(), 0);
}

TEST_F(GArxTest, InitializingTwiceLoadsTheSdkOnce) {
    EXPECT_EQ(arx().InitializeDLL(), 1.0);
    EXPECT_EQ(arx().InitializeDLL(), 1.0);
    EXPECT_EQ(fakearx::Loads(), 1);
    EXPECT_EQ(arx().LoadedDLL(), 1.0);
    EXPECT_TRUE(Calls().empty()) << "loading calls no entry point";
}

TEST_F(GArxTest, ShutdownKeepsTheLibraryAndFreeUnloadsWithoutShuttingDown) {
    ASSERT_EQ(arx().InitializeDLL(), 1.0);
    EXPECT_EQ(arx().Shutdown(), 0.0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].entry, "LogiArxShutdown");
    EXPECT_EQ(arx().LoadedDLL(), 1.0);

    EXPECT_EQ(arx().FreeDLL(), 1.0);
    EXPECT_EQ(Calls().size(), 1u) << "freeing must not call the SDK's shutdown";
    EXPECT_EQ(fakearx::Unloads(), 1);
    EXPECT_EQ(arx().FreeDLL(), 0.0);
    EXPECT_EQ(arx().LoadedDLL(), 0.0);
    EXPECT_EQ(arx().SetIndex("applet.html"), -1.0);

    // Freed, the bridge loads the SDK again and binds it afresh.
    EXPECT_EQ(arx().InitializeDLL(), 1.0);
    EXPECT_EQ(fakearx::Loads(), 2);
    EXPECT_EQ(arx().SetIndex("applet.html"), 1.0);
}

TEST_F(GArxTest, EachForwardingCallPassesItsArgumentsInOrderAndReturnsTheAnswer) {
    ASSERT_EQ(arx().InitializeDLL(), 1.0);
    for (const bool answer : {true, false}) {
        fakearx::SetAnswer(answer);
        for (const auto& f : support::kArxForwarding) {
            SCOPED_TRACE(std::string(f.entry) + (answer ? " accepting" : " refusing"));
            const size_t before = Calls().size();
            EXPECT_EQ(f.call(arx(), kArgs), answer ? 1.0 : 0.0);
            ASSERT_EQ(Calls().size(), before + 1);
            const fakearx::Call& c = Calls().back();
            EXPECT_EQ(c.entry, f.entry);
            EXPECT_EQ(c.args, std::vector<std::u16string>(kUnits, kUnits + f.argc));
            EXPECT_TRUE(c.nullContext);
        }
    }
}

TEST_F(GArxTest, LastErrorIsTheLow8BitsOfTheSdkCode) {
    ASSERT_EQ(arx().InitializeDLL(), 1.0);
    const struct {
        int code;
        double expected;
    } cases[] = {{0, 0}, {44, 44}, {255, 255}, {256, 0}, {300, 44}, {-1, 255}, {0x7FFFFFFF, 255}};
    for (const auto& c : cases) {
        fakearx::SetErrorCode(c.code);
        EXPECT_EQ(arx().GetLastError(), c.expected) << c.code;
        EXPECT_EQ(Calls().back().entry, "LogiArxGetLastError");
    }
}

TEST_F(GArxTest, AnSdkLackingAnyOneEntryPointIsRefusedAndUnloaded) {
    for (int omit = 1; omit <= 9; ++omit) {
        SCOPED_TRACE("fake without entry point " + std::to_string(omit));
        ASSERT_NO_FATAL_FAILURE(Open(FakeArxSdkBuild(omit)));
        EXPECT_EQ(arx().InitializeDLL(), 0.0);
        EXPECT_EQ(arx().LoadedDLL(), 0.0);
        EXPECT_EQ(arx().SetIndex("applet.html"), -1.0);
        EXPECT_EQ(arx().Shutdown(), -1.0);
        EXPECT_EQ(arx().FreeDLL(), 0.0);
        EXPECT_EQ(fakearx::Loads(), 1);
        EXPECT_EQ(fakearx::Unloads(), 1) << "the refused SDK stays loaded";
        EXPECT_TRUE(Calls().empty());
    }
}

TEST_F(GArxTest, NoSdkBesideTheBridgeGivesZero) {
    ASSERT_NO_FATAL_FAILURE(Open(""));
    EXPECT_EQ(arx().InitializeDLL(), 0.0);
    EXPECT_EQ(arx().LoadedDLL(), 0.0);
    EXPECT_EQ(arx().SetTagContentById("hpVal", "0%"), -1.0);
}

// A file under the SDK's name that does not load (no library at all, or one
// cut inside its ELF header or its program headers) leaves the bridge not
// loaded, as an absent one does.
TEST_F(GArxTest, AnSdkFileThatDoesNotLoadGivesZero) {
    std::ifstream whole(FakeArxSdkBuild(), std::ios::binary);
    const std::string library{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
    ASSERT_GT(library.size(), 200u);
    const std::string damaged[] = {"not a library\n", library.substr(0, 40), library.substr(0, 200), ""};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes");
        ASSERT_NO_FATAL_FAILURE(Open(""));
        std::ofstream(folder().Path(kArxSdkFileName), std::ios::binary) << bytes;
        EXPECT_EQ(arx().InitializeDLL(), 0.0);
        EXPECT_EQ(arx().LoadedDLL(), 0.0);
        EXPECT_EQ(arx().SetIndex("applet.html"), -1.0);
        EXPECT_EQ(fakearx::Loads(), 0);
    }
}

// An SDK the bridge might reach other than beside itself counts as absent.
// Each case runs the probe in a process of its own, since the loader reads
// its search path once at start.
TEST(GArxSdkSearch, OnlyTheBridgesOwnFolderCounts) {
    support::ArxFolder game, elsewhere;
    ASSERT_TRUE(game.Put(ARXBRIDGE_SO, "arxbridge.so"));
    ASSERT_TRUE(elsewhere.Put(FakeArxSdkBuild(), kArxSdkFileName));
    const std::string bridge = game.Path("arxbridge.so");
    const std::string probe = std::string("'") + GARX_PROBE + "' '" + bridge + "'";
    const std::string inElsewhere = "cd '" + elsewhere.dir() + "' && ";
    const std::string onSearchPath = "LD_LIBRARY_PATH='" + elsewhere.dir() + "' ";

    EXPECT_EQ(RunProgram(inElsewhere + probe, "").out, "0\n") << "SDK only in the working folder";
    EXPECT_EQ(RunProgram(onSearchPath + probe, "").out, "0\n") << "SDK only on LD_LIBRARY_PATH";

    // A name beside the bridge that links out of its folder.
    std::filesystem::create_symlink(elsewhere.Path(kArxSdkFileName), game.Path(kArxSdkFileName));
    EXPECT_EQ(RunProgram(probe, "").out, "0\n") << "SDK reached by a link out of the folder";
    std::filesystem::remove(game.Path(kArxSdkFileName));

    // A folder in the SDK's place is no library either.
    std::filesystem::create_directory(game.Path(kArxSdkFileName));
    EXPECT_EQ(RunProgram(probe, "").out, "0\n") << "a folder under the SDK's name";
    std::filesystem::remove(game.Path(kArxSdkFileName));

    // The control: the same probe, the SDK beside the bridge, and the bridge
    // reached through a link to its folder.
    ASSERT_TRUE(game.Put(FakeArxSdkBuild(), kArxSdkFileName));
    EXPECT_EQ(RunProgram(onSearchPath + probe, "").out, "1\n");
    support::ArxFolder links;
    std::filesystem::create_directory_symlink(game.dir(), links.Path("game"));
    EXPECT_EQ(RunProgram(std::string("'") + GARX_PROBE + "' '" + links.Path("game/arxbridge.so") + "'", "").out, "1\n");
}

// What binutils' nm sees: the twelve exports and no other name of the
// bridge's own, C++ or otherwise.
TEST(GArxExports, TheLibraryDefinesExactlyTheTwelveExports) {
    const std::string out = CaptureOutput(std::string("nm -D --defined-only '") + ARXBRIDGE_SO + "'");
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (name.empty()) name = type;  // a symbol without an address
        names.insert(name);
        EXPECT_EQ(type, "T") << line;
    }
    const std::set<std::string> expected = {"GArx_InitializeDLL",
                                            "GArx_LoadedDLL",
                                            "GArx_FreeDLL",
                                            "GArx_Initialize",
                                            "GArx_AddFileAs",
                                            "GArx_SetIndex",
                                            "GArx_SetTagPropertyById",
                                            "GArx_SetTagsPropertyByClass",
                                            "GArx_SetTagContentById",
                                            "GArx_SetTagsContentByClass",
                                            "GArx_GetLastError",
                                            "GArx_Shutdown"};
    EXPECT_EQ(names, expected) << out;
    const std::filesystem::path bridge = ARXBRIDGE_SO;
    EXPECT_EQ(bridge.filename(), "arxbridge.so");
    EXPECT_EQ(bridge.parent_path(), std::filesystem::path(QUILLRUN_EXE).parent_path()) << "built beside the program";
}

}  // namespace
