// A throw-away sandbox: a temporary root holding a game folder (the current
// directory during the test), a data folder standing in for XDG_DATA_HOME, a
// TMPDIR and a folder outside both. The real home is never touched.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Win32/QuillonM.h"

// Builds a fresh directory tree for each test, points the process's current directory, environment
// and engine settings at it, and removes it all afterwards. Derived fixtures call this SetUp
// before using the paths, and this TearDown while the tree still exists. Directory, environment
// and settings belong to the whole process, so tests sharing one process must run one after
// another.
class SandboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so templ holds the real name afterwards.
        std::string templ = OriginalTmp() + "/quill_sandbox_XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // Resolves symbolic links in the temporary path, so root is canonical; realpath allocates
        // the result, hence the free.
        char* real = realpath(templ.c_str(), nullptr);
        root = real;
        free(real);
        game = root + "/game";
        data = root + "/data";
        other = root + "/other";
        for (const std::string& d : {game, data, other, root + "/tmp", root + "/work"}) mkdir(d.c_str(), 0755);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(game.c_str()), 0);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        Runner_ResetForTests();
        g_CommandLineOptions.headless = true;
        Console_SetQuiet(true);  // keep the debug console quiet
        Runner_SetDataFileName((game + "/data.win").c_str());
        Runner_SetProjectName("proj");
        LoadSave_SetWorkingDirectory(nullptr);
        // Named INI files go through the sandbox, as start-up has them.
        static const IniFileAccess kSandboxedIni{LoadSave_ReadSaveOrBundleFile, LoadSave_WriteFile};
        IniFile_SetFileAccess(&kSandboxedIni);
        // Only the path is set here; a test that needs the folder beforehand makes it itself.
        save = data + "/proj";
    }
    void TearDown() override {
        IniFile_SetFileAccess(nullptr);
        Whitelist_Clear(&g_ReadWhitelist);
        Whitelist_Clear(&g_WriteWhitelist);
        LoadSave_SetWorkingDirectory(nullptr);
        Runner_ResetForTests();
        // Leaves the game folder before the tree holding it is removed.
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd;
        std::string cmd = "rm -rf '" + root + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << root;
        setenv("TMPDIR", OriginalTmp().c_str(), 1);
    }

    // Cached on the first call, which SetUp makes before it changes TMPDIR, so later sandboxes do
    // not nest inside an earlier one's tmp folder.
    static const std::string& OriginalTmp() {
        static const std::string tmp = [] {
            const char* t = getenv("TMPDIR");
            return std::string(t && t[0] ? t : "/tmp");
        }();
        return tmp;
    }
    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened gives "", the same as an empty one.
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // lstat does not follow links, so a dangling link counts as existing, as does a folder.
    static bool Exists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    // size may be lowered to try a short buffer, but must not exceed the 2048 bytes of out.
    static std::string Bundle(const std::string& name, int size = 2048) {
        char out[2048];
        LoadSave_BundlePath(out, size, name.c_str());
        return out;
    }
    static std::string Save(const std::string& name, int size = 2048) {
        char out[2048];
        LoadSave_SavePath(out, size, name.c_str());
        return out;
    }

    std::string root, game, data, other, save, oldCwd;
};
