#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "SandboxFixture.h"

namespace {

int CountEntries(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.' || std::string(e->d_name).rfind(".ql_write_", 0) == 0;
        closedir(d);
    }
    return n;
}

}  // namespace

// Where names resolve, with the current directory the game folder (the usual
// case) and with the current directory elsewhere.
TEST_F(SandboxTest, ResolvesNamesIntoGameFolderAndSaveArea) {
    symlink(other.c_str(), (game + "/outlink").c_str());
    mkdir(save.c_str(), 0755);
    symlink(other.c_str(), (save + "/outlink").c_str());
    mkdir((root + "/gamestuff").c_str(), 0755);

    struct Case {
        const char* cwd;  // relative to root
        std::string name;
        std::string read;   // expected, "" refused
        std::string write;  // expected, "" refused
    };
    const Case cases[] = {
        {"game", "data.bin", game + "/data.bin", save + "/data.bin"},
        {"game", "sub\\x.txt", game + "/sub/x.txt", save + "/sub/x.txt"},
        {"game", "./a/../b.txt", game + "/b.txt", save + "/b.txt"},
        {"game", save + "/data.bin", "", save + "/data.bin"},  // a save path written again is itself
        {"game", "../other/x.txt", "", ""},                    // outside both
        {"game", root + "/gamestuff/f.txt", "", ""},           // whole components: not under /game
        {"game", "outlink/x.txt", "", ""},                     // links that lead out are refused
        {"game", save + "/outlink/x.txt", "", ""},
        {"game", "/etc/passwd", "", ""},
        {"work", "a.txt", game + "/a.txt", save + "/a.txt"},
        {"work", "..\\work\\deep\\a.txt", game + "/deep/a.txt", save + "/deep/a.txt"},
        {"work", game + "/x.txt", "", ""},  // the game folder is not the current folder
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chdir((root + "/" + c.cwd).c_str()), 0);
        EXPECT_EQ(Bundle(c.name), c.read) << c.cwd << " read " << c.name;
        EXPECT_EQ(Save(c.name), c.write) << c.cwd << " write " << c.name;
    }
}

TEST_F(SandboxTest, WorkingDirectoryMapsIntoGameFolder) {
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    LoadSave_SetWorkingDirectory((game + "/").c_str());
    EXPECT_EQ(Bundle(game + "/x.txt"), game + "/x.txt");
    EXPECT_EQ(Save(game + "/x.txt"), save + "/x.txt");
}

TEST_F(SandboxTest, WhitelistsAllowPickedFilesAndGrantedFolders) {
    const std::string picked = other + "/Picked.txt";
    EXPECT_EQ(Bundle(picked), "");
    EXPECT_EQ(Save(picked), "");
    Whitelist_Add(&g_ReadWhitelist, picked.c_str(), false);
    Whitelist_Add(&g_WriteWhitelist, (other + "/granted\\").c_str(), true);
    EXPECT_EQ(Bundle(picked), picked);
    EXPECT_EQ(Bundle(other + "/picked.txt"), "");  // exact entries are case-sensitive
    EXPECT_EQ(Save(other + "/granted/deep/f.txt"), other + "/granted/deep/f.txt");
    EXPECT_EQ(Save(other + "/granted"), other + "/granted");
    EXPECT_EQ(Save(other + "/grantedstuff/f.txt"), "");
    EXPECT_EQ(Save(other + "/granted/../f.txt"), "");
    EXPECT_TRUE(Whitelist_ContainsPrefix(g_WriteWhitelist, (other + "/granted/x").c_str()));
    EXPECT_FALSE(Whitelist_ContainsPrefix(g_ReadWhitelist, picked.c_str()));
    // A listed path under the current folder still goes to the save area.
    Whitelist_Add(&g_WriteWhitelist, (game + "/listed.txt").c_str(), false);
    EXPECT_EQ(Save("listed.txt"), save + "/listed.txt");
}

TEST_F(SandboxTest, RefusesWritesWithoutSaveAreaAndBoundsResults) {
    EXPECT_EQ(Save("x.txt", 8), "");  // does not fit
    EXPECT_EQ(Bundle("x.txt", 8), "");
    char out[4] = "abc";
    LoadSave_SavePath(out, sizeof out, nullptr);
    EXPECT_STREQ(out, "");
    Runner_SetProjectName("");
    EXPECT_EQ(Save("x.txt"), "");
    EXPECT_FALSE(LoadSave_WriteFile("x.txt", "a", 1));
    EXPECT_EQ(Bundle("x.txt"), game + "/x.txt");
    // A project name cannot move the save area out of the data folder.
    for (const char* name : {"../evil", "a/b", "a\\..\\b", "..", "."}) {
        Runner_SetProjectName(name);
        std::string prefix = GetSavePrePend();
        ASSERT_EQ(prefix.rfind(data + "/", 0), 0u) << name;
        std::string folder = prefix.substr(data.size() + 1);
        EXPECT_EQ(folder.find('/'), folder.size() - 1) << name;
        EXPECT_EQ(folder.find(".."), std::string::npos) << name;
        EXPECT_NE(folder, "./") << name;
    }
}

TEST_F(SandboxTest, WriteReadDeleteRoundTrip) {
    const std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(LoadSave_WriteFile("dir\\f.bin", bytes.data(), 4));
    EXPECT_EQ(ReadText(save + "/dir/f.bin"), bytes);
    EXPECT_TRUE(LoadSave_SaveFileExists("dir/f.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("dir/f.bin"));
    int32_t n = -1;
    uint8_t* block = LoadSave_ReadSaveFile("dir/f.bin", &n);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), n), bytes);
    MEM_FREE(block);
    ASSERT_TRUE(LoadSave_WriteFile("dir/f.bin", "xyz", 3));  // replaces
    EXPECT_EQ(ReadText(save + "/dir/f.bin"), "xyz");
    EXPECT_EQ(CountEntries(save + "/dir"), 1);  // no temporary file left
    EXPECT_TRUE(LoadSave_DeleteFile("dir/f.bin"));
    EXPECT_FALSE(LoadSave_SaveFileExists("dir/f.bin"));
    EXPECT_FALSE(LoadSave_DeleteFile("dir/f.bin"));
    EXPECT_FALSE(LoadSave_DeleteFile("../other/x"));

    WriteText(game + "/bundled.txt", "");
    block = LoadSave_ReadBundleFile("bundled.txt", &n);
    ASSERT_NE(block, nullptr);  // an empty file gives a block of length 0
    EXPECT_EQ(n, 0);
    MEM_FREE(block);
    EXPECT_EQ(LoadSave_ReadFile(game.c_str(), &n), nullptr);  // a folder is not a file
    EXPECT_FALSE(LoadSave_FileExists(game.c_str()));
    EXPECT_EQ(LoadSave_ReadFile("", &n), nullptr);
}

TEST_F(SandboxTest, FailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(LoadSave_WriteFile("keep.txt", "old", 3));
    // The file size limit makes the second write fail part-way.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 16;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(100, 'n');
    bool ok = LoadSave_WriteFile("keep.txt", big.data(), static_cast<int32_t>(big.size()));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadText(save + "/keep.txt"), "old");
    EXPECT_EQ(CountEntries(save), 1);
    // A folder in the way of the target.
    mkdir((save + "/taken").c_str(), 0755);
    EXPECT_FALSE(LoadSave_WriteFile("taken", "x", 1));
    EXPECT_FALSE(LoadSave_WriteFile("neg", "x", -1));
}

TEST(LoadSavePaths, PathWithinComparesWholeComponents) {
    EXPECT_TRUE(LoadSave_PathWithin("/game", "/game"));
    EXPECT_TRUE(LoadSave_PathWithin("/game/x", "/game/"));
    EXPECT_FALSE(LoadSave_PathWithin("/gamestuff/x", "/game"));
    EXPECT_TRUE(LoadSave_PathWithin("/anything", "/"));
    EXPECT_FALSE(LoadSave_PathWithin("/x", ""));
}
