// File safety of the sandbox and the INI writer: readers never wait on nor read
// anything but a regular file, whole-file writes are never aimed at a folder,
// and INI writes cannot add lines, sections or keys the game did not write.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FileSafetyGuard.h"
#include "Files/Base/IniFile.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

namespace {

using FileSafetyTest = GuardedSandboxTest;

// Sections and keys in list order: "[a]k=v|k2=v2|[b]...".
std::string Dump(const IniFile& ini) {
    std::string out;
    for (const IniSection* s = ini.Sections(); s; s = s->next) {
        out += "[" + std::string(s->name) + "]";
        for (const IniKey* k = s->keys; k; k = k->next) out += std::string(k->key) + "=" + k->value + "|";
    }
    return out;
}

std::string ParsedBack(IniFile* ini) {
    char* text = ini->WriteOut();
    IniFile again;
    again.ParseText(text);
    MEM_FREE(text);
    return Dump(again);
}

}  // namespace

// Every reader the loader uses (data file, options.ini, "<name>.zzdebug", and
// the bundle and save readers) refuses anything that is not a regular file,
// without waiting on it. A FIFO without a writer would block a plain open.
TEST_F(FileSafetyTest, ReadersRefuseFifosDevicesAndFolders) {
    mkdir(save.c_str(), 0755);
    MakeFifo(game + "/data.win");
    MakeFifo(game + "/options.ini");
    MakeFifo(game + "/data.zzdebug");
    MakeFifo(save + "/saved.dat");
    MakeFifo(other + "/fifo");
    symlink((other + "/fifo").c_str(), (game + "/fifo.link").c_str());
    mkdir((game + "/folder.win").c_str(), 0755);

    const struct {
        const char* what;
        std::string path;  // as the loader hands it to the reader
    } cases[] = {
        {"FIFO as the data file", game + "/data.win"},
        {"FIFO as options.ini", game + "/options.ini"},
        {"FIFO as the debug file", game + "/data.zzdebug"},
        {"FIFO in the save area", save + "/saved.dat"},
        {"link to a FIFO", game + "/fifo.link"},
        {"folder named as a file", game + "/folder.win"},
        {"\".\"", "."},
        {"the game folder", game},
        {"character device /dev/null", "/dev/null"},
        {"character device /dev/zero", "/dev/zero"},
    };
    for (const auto& c : cases) {
        int32_t n = 99;
        EXPECT_FALSE(LoadSave_FileExists(c.path.c_str())) << c.what;
        EXPECT_EQ(LoadSave_ReadFile(c.path.c_str(), &n), nullptr) << c.what;
        EXPECT_EQ(n, 0) << c.what;
    }
    // The name-level readers that resolve first.
    for (const char* name : {"data.win", "options.ini", "data.zzdebug", "fifo.link", "folder.win", "."}) {
        int32_t n = 99;
        EXPECT_FALSE(LoadSave_BundleFileExists(name)) << name;
        EXPECT_EQ(LoadSave_ReadBundleFile(name, &n), nullptr) << name;
        EXPECT_EQ(n, 0) << name;
    }
    int32_t n = 0;
    EXPECT_FALSE(LoadSave_SaveFileExists("saved.dat"));
    EXPECT_EQ(LoadSave_ReadSaveFile("saved.dat", &n), nullptr);
    // An INI named by a FIFO reads as an empty file.
    IniFile ini("options.ini", true);
    EXPECT_EQ(ini.Sections(), nullptr);
}

// The same three files through the loader itself: a FIFO as the data file is
// "no game", a FIFO as options.ini or as the debug file is as if absent.
TEST_F(FileSafetyTest, LoaderTreatsFifosAsMissingFiles) {
    MakeFifo(game + "/data.win");
    Runner_SetDataFileName((game + "/data.win").c_str());
    // Under -headless the loader only logs; start-up's own line on standard
    // error (tested with the program) says that no game was found.
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_NE(DebugText().find("FAILED to load File "), std::string::npos) << DebugText();
    EXPECT_EQ(g_Game.image, nullptr);
    Runner_FreeGameData();

    ASSERT_EQ(unlink((game + "/data.win").c_str()), 0);
    WriteText(game + "/data.win", "FORM");
    MakeFifo(game + "/options.ini");
    MakeFifo(game + "/data.zzdebug");
    Runner_SetDataFileName((game + "/data.win").c_str());
    EXPECT_TRUE(RunnerLoadGame());
    EXPECT_EQ(g_Game.imageSize, 4u);
    EXPECT_EQ(g_Game.ini, nullptr);
    EXPECT_NE(DebugText().find("!!!!No INI File " + game + "/options.ini"), std::string::npos) << DebugText();
    EXPECT_EQ(g_Game.debugImage, nullptr);
    Runner_FreeGameData();
}

// A whole-file write or delete whose name resolves to the save root or to any
// folder is refused and logged, and changes nothing.
TEST_F(FileSafetyTest, WritesAimedAtFoldersAreRefused) {
    mkdir(save.c_str(), 0755);
    mkdir((save + "/existing").c_str(), 0755);
    WriteText(save + "/existing/keep.txt", "kept");
    const std::string names[] = {
        "", ".", "./", "..\\game\\.", "sub/", "sub\\", "sub/.", "sub/..", "existing", "existing/", save, save + "/",
    };
    for (const std::string& name : names) {
        DebugText().clear();
        EXPECT_FALSE(LoadSave_WriteFile(name.c_str(), "x", 1)) << "'" << name << "'";
        EXPECT_NE(DebugText().find("Error! not allowing save with filename"), std::string::npos) << "'" << name << "'";
        EXPECT_FALSE(LoadSave_DeleteFile(name.c_str())) << "'" << name << "'";
    }
    struct stat st;
    ASSERT_EQ(stat(save.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(Exists(save + "/sub"));  // "sub/" did not become a file named sub
    EXPECT_EQ(ReadText(save + "/existing/keep.txt"), "kept");
    // The names that do name files still work.
    EXPECT_TRUE(LoadSave_WriteFile("sub/f.txt", "f", 1));
    EXPECT_EQ(ReadText(save + "/sub/f.txt"), "f");
    EXPECT_FALSE(LoadSave_WriteFile("sub", "x", 1));  // now a folder
    EXPECT_FALSE(LoadSave_WriteFile(nullptr, "x", 1));
}

// An INI write that would read back as something else (a new line, a new
// section, a split key) is refused and reported; the written text, read back,
// holds exactly the accepted entries.
TEST_F(FileSafetyTest, IniWritesCannotAddStructure) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
        bool accepted;
    } cases[] = {
        {"s", "k", "plain", true},
        {"s", "k2", "a = b [c] ; # 'q'", true},  // inside quotes on one line
        {"s p", "k;x", "v", true},
        {"a\nb", "k", "v", false},
        {"a\r", "k", "v", false},
        {"a]x", "k", "v", false},
        {"[a", "k", "v", false},
        {"s", "k\n[evil]\nx", "v", false},
        {"s", "k\r", "v", false},
        {"s", "k=v2", "v", false},
        {"s", "k]", "v", false},
        {"s", "[k", "v", false},
        {"s", "k3", "v\r\n[evil]\r\nx=\"1\"", false},
        {"s", "k3", "v\n", false},
        {"s", "k3", "v\r", false},
    };
    IniFile ini("safety.ini", false);
    for (const auto& c : cases) {
        DebugText().clear();
        EXPECT_EQ(ini.Write(c.section, c.key, c.value), c.accepted) << c.section << "/" << c.key << "/" << c.value;
        const bool reported = DebugText().find("INI write refused") != std::string::npos;
        EXPECT_EQ(reported, !c.accepted) << c.section << "/" << c.key;
    }
    // Lists hold the newest first; reading a written text reverses them.
    EXPECT_EQ(Dump(ini), "[s p]k;x=v|[s]k2=a = b [c] ; # 'q'|k=plain|");
    const std::string readBack = "[s]k=plain|k2=a = b [c] ; # 'q'|[s p]k;x=v|";
    EXPECT_EQ(ParsedBack(&ini), readBack);
    // Written to the save area and read again: nothing the game did not write.
    EXPECT_FALSE(ini.IsDirty());
    IniFile reread("safety.ini", false);
    EXPECT_EQ(reread.FindSection("evil"), nullptr);
    EXPECT_EQ(Dump(reread), readBack);
}
