/*
 * Checks path splitting, folder creation and deletion, the temporary folder and the starting of
 * programs. The first test is plain text work over a table of paths, while the later ones act on
 * real folders named by the sandbox fixture and look at the disk afterwards. Steps within a test
 * build on each other: the tree made first is the one later filled with a link and deleted. Text
 * handed back on the heap is released with MEM_FREE.
 */
#include <gtest/gtest.h>

#include "../../IO/Win32/SandboxFixture.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"

namespace {

// Copies the text before releasing it, so an expectation can compare the result without leaking
// it. A null pointer is not allowed here: a missing part has to come back as empty text.
std::string Take(char* text) {
    std::string s = text;
    MEM_FREE(text);
    return s;
}

}  // namespace

TEST(SupportFilePaths, SplitsNames) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* drive;
        const char* ext;
    };
    // Either separator ends the folder part, and the last one wins: "a/b\\c" splits at the
    // backslash. An extension starts at the last dot of the name, so a dot in a folder gives none.
    const Case cases[] = {
        {"a/b\\c", "a/b", "c", "", ""},
        {"abc", "", "abc", "", ""},
        {"a/b/c.txt", "a/b", "c.txt", "", ".txt"},
        {"C:\\x\\y.tar.gz", "C:\\x", "y.tar.gz", "C:", ".gz"},
        {"a.d/file", "a.d", "file", "", ""},
        {"/r\xc3\xa9s/\xe6\x97\xa5.png", "/r\xc3\xa9s", "\xe6\x97\xa5.png", "", ".png"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Take(File_GetDirectoryName(c.path)), c.dir) << c.path;
        EXPECT_EQ(Take(File_GetName(c.path)), c.name) << c.path;
        EXPECT_EQ(Take(File_GetDrive(c.path)), c.drive) << c.path;
        EXPECT_EQ(Take(File_GetExtension(c.path)), c.ext) << c.path;
    }
    char one[] = "\\", two[] = "a\\", slash[] = "a/";
    // A lone separator stays, since removing it would turn a root into empty text.
    EXPECT_STREQ(File_StripTrailingBackslash(one), "\\");
    EXPECT_STREQ(File_StripTrailingBackslash(two), "a");
    EXPECT_STREQ(File_StripTrailingBackslash(slash), "a");
}

using SupportFileTest = SandboxTest;

TEST_F(SupportFileTest, CreatesAndDeletesFolderTrees) {
    EXPECT_TRUE(File_CreateDirectoryTree((root + "/a/b/c/").c_str()));
    EXPECT_TRUE(File_DirectoryExists((root + "/a/b/c").c_str()));
    EXPECT_FALSE(File_CreateDirectoryTree("nosep"));
    EXPECT_FALSE(File_CreateDirectoryTree(""));
    File_CreateParentDirectory((root + "/p/q/file.txt").c_str());
    EXPECT_TRUE(File_DirectoryExists((root + "/p/q").c_str()));
    EXPECT_FALSE(File_Exists((root + "/p/q").c_str()));

    // A tree with hidden files, a nested folder and a link to a folder outside.
    WriteText(root + "/a/.hidden", "h");
    WriteText(root + "/a/b/f", "f");
    WriteText(other + "/precious", "p");
    symlink(other.c_str(), (root + "/a/b/c/link").c_str());
    EXPECT_TRUE(File_Exists((root + "/a/b/f").c_str()));
    EXPECT_TRUE(File_DeleteDirectoryTree((root + "/a").c_str()));
    EXPECT_FALSE(Exists(root + "/a"));
    EXPECT_EQ(ReadText(other + "/precious"), "p");  // the link was removed, not followed

    symlink(other.c_str(), (root + "/dirlink").c_str());
    EXPECT_FALSE(File_DeleteDirectoryTree((root + "/dirlink").c_str()));
    EXPECT_TRUE(Exists(other + "/precious"));

    // The save folder is refused under either spelling, and so is a folder above it, but a folder
    // inside it may go.
    mkdir(save.c_str(), 0755);
    WriteText(save + "/s", "s");
    EXPECT_FALSE(File_DeleteDirectoryTree(save.c_str()));
    EXPECT_FALSE(File_DeleteDirectoryTree((save + "/").c_str()));
    EXPECT_FALSE(File_DeleteDirectoryTree(data.c_str()));  // holds the save area
    EXPECT_FALSE(File_DeleteDirectoryTree("/"));
    EXPECT_TRUE(Exists(save + "/s"));
    mkdir((save + "/sub").c_str(), 0755);
    EXPECT_TRUE(File_DeleteDirectoryTree((save + "/sub").c_str()));
}

TEST_F(SupportFileTest, TemporaryFolderLivesUnderTmpdir) {
    File_InitTempDirectory();
    std::string temp = File_GetTempDirectory();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(temp.rfind(root + "/tmp/ql_ttt_", 0), 0u) << temp;
    EXPECT_TRUE(File_DirectoryExists(temp.c_str()));
    WriteText(temp + "/x", "x");
    File_RemoveTempDirectory();
    EXPECT_FALSE(Exists(temp));
    EXPECT_STREQ(File_GetTempDirectory(), "");
}

TEST_F(SupportFileTest, ExecutesProgramsWithoutAShell) {
    // Quotes group words; shell syntax reaches the program as plain text.
    ASSERT_TRUE(File_ExecuteProcess("touch", "\"a b\" ;x $(y) 'q", other.c_str(), true));
    EXPECT_TRUE(Exists(other + "/a b"));
    EXPECT_TRUE(Exists(other + "/;x"));
    EXPECT_TRUE(Exists(other + "/$(y)"));
    EXPECT_TRUE(Exists(other + "/'q"));
    EXPECT_FALSE(Exists(other + "/x"));
    EXPECT_FALSE(File_ExecuteProcess(nullptr, "", nullptr, true));
    EXPECT_FALSE(File_ExecuteProcess("/nonexistent/program", nullptr, nullptr, true));
    char* cwd = File_GetCurrentDirectory();
    // The working folder given to the child has not changed the one of this process.
    EXPECT_EQ(std::string(cwd), game);
    MEM_FREE(cwd);
}
