/*
 * Exercises the INI reader and writer first on text in memory, then on files in the sandbox
 * folders or at plain paths. The parse tests flatten the section and key lists into one string, so
 * that order and duplicates show. The write tests follow the dirty mark, which is set by a change
 * and cleared once WriteOut has nothing left to save. The text WriteOut returns belongs to the
 * caller and goes back through MEM_FREE. The option tests pass parsed text to ReadWindowsOptions
 * and then look at the global options it fills.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../IO/Win32/SandboxFixture.h"
#include "Files/Base/Common.h"
#include "Files/Base/GraphicsOptions.h"
#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

namespace {

// Sections and keys in list order: "[a]k=v|k2=v2|[b]...".
std::string Dump(const IniFile& ini) {
    std::string out;
    for (const IniSection* s = ini.Sections(); s; s = s->next) {
        out += "[" + std::string(s->name) + "]";
        for (const IniKey* k = s->keys; k; k = k->next) out += std::string(k->key) + "=" + k->value + "|";
    }
    return out;
}

std::string Parsed(const std::string& text) {
    IniFile ini;
    // The length is passed along, so the parser gets exactly these bytes and must stop at the end
    // by count.
    ini.ParseBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    return Dump(ini);
}

// Takes over a text allocated by the engine: copies it, then frees it, so the pointer must not be
// used afterwards.
std::string TakeText(char* text) {
    std::string s = text;
    MEM_FREE(text);
    return s;
}

}  // namespace

TEST(IniParse, Grammar) {
    struct Case {
        std::string text;
        std::string dump;
    };
    // Lists are newest first, so sections a and b come out as b, a, and keys x and y as y, x. A
    // key with nothing after '=' is dropped when more lines follow, but kept with an empty value
    // at the very end of the text. A quoted value ends at the next matching quote and the rest of
    // its line is ignored. Keys before the first header are lost.
    const Case cases[] = {
        {"[a]\r\nk = v ; note\r\n", "[a]k=v|"},
        {"[a]\nk=\"x;y\" and more\n", "[a]k=x;y|"},
        {"[a]\nk='it''s'\n", "[a]k=it|"},
        {"[a]\nk=\nm=1\n", "[a]m=1|"},
        {"[a]\nk=   ;comment\nm=2", "[a]m=2|"},
        {"k=1\n[a]\n", "[a]"},
        {"\xEF\xBB\xBF[a]\nk=1\n", "[a]k=1|"},
        {"[a]\n;c\nk=1\n", "[a]k=1|"},
        {"[a]\r\n# c\r\nk=1\r\n", "[a]k=1|"},
        {"[a]\nx=1\ny=2\n[b]\nz=3\n", "[b]z=3|[a]y=2|x=1|"},
        {"[a]\nfoo\nbar=1\n", "[a]foo\nbar=1|"},  // a line without '=' joins the next key
        {"[a]\nk=\"open to the end\nm=1", "[a]m=1|k=open to the end|"},
        {"[a]\nk=v \t \r\n", "[a]k=v|"},
        {"[ s p ]\nk=1", "[ s p ]k=1|"},
        {"[a]\nk=1\n[b", "[a]k=1|"},  // an unclosed header ends the parse
        {"[a", ""},
        {"no sections here\nk=1\n", ""},
        {"", ""},
        {"[a]\nk", "[a]"},
        {"[a]\nk=", "[a]k=|"},
        {"[a]\rk=\rm=1", "[a]m=1|"},  // lone CR line ends
        {"[a]\nk=1\n[a]\nk=2\n", "[a]k=2|[a]k=1|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.text), c.dump) << c.text;
}

TEST(IniParse, LookupsAreExactAndFindTheLastOccurrence) {
    IniFile ini;
    ini.ParseText("[a]\nx=1\n[A]\ny=5\n[a]\nz=12abc\nneg=-7\n");
    EXPECT_EQ(ini.FindKey("a", "x"), nullptr);  // only the later section a is searched
    EXPECT_STREQ(ini.ReadString("a", "z", "d"), "12abc");
    // The number ends at the first character that is not a digit, so "12abc" reads as 12.
    EXPECT_EQ(ini.ReadInt("a", "z", 0), 12);
    EXPECT_EQ(ini.ReadInt("a", "neg", 0), -7);
    EXPECT_EQ(ini.ReadInt("a", "missing", 42), 42);
    EXPECT_STREQ(ini.ReadString("A", "y", "d"), "5");
    EXPECT_STREQ(ini.ReadString("a", "y", "d"), "d");
    EXPECT_STREQ(ini.ReadString("a", "Z", "d"), "d");
    EXPECT_EQ(ini.FindSection(nullptr), nullptr);
    EXPECT_FALSE(ini.IsDirty());
}

TEST(IniWrite, WritesBackInListOrder) {
    IniFile ini;
    ini.ParseText("[a]\nx=1\ny=2\n");
    // Writing the value the key already has still counts as a change.
    EXPECT_TRUE(ini.Write("a", "x", "1"));
    EXPECT_TRUE(ini.IsDirty());
    // Values are written in quotes and lines end in CR LF, whatever the parsed text used. The
    // newest key, y, comes first.
    EXPECT_EQ(TakeText(ini.WriteOut()), "[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
    EXPECT_FALSE(ini.IsDirty());  // no file name: nothing to write, mark cleared

    // A null value is stored as an empty text, and the missing section is created at the head of
    // the list. A null section or key name is refused.
    EXPECT_TRUE(ini.Write("b", "k", nullptr));
    EXPECT_TRUE(ini.Write("a", "new", "v"));
    EXPECT_FALSE(ini.Write(nullptr, "k", "v"));
    EXPECT_FALSE(ini.Write("a", nullptr, "v"));
    EXPECT_EQ(TakeText(ini.WriteOut()), "[b]\r\nk=\"\"\r\n[a]\r\nnew=\"v\"\r\ny=\"2\"\r\nx=\"1\"\r\n");
    // Deleting something that isn't there reports false and leaves the mark as the last WriteOut
    // set it.
    EXPECT_FALSE(ini.DeleteKey("a", "nothing"));
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteKey("a", "y"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteSection("b"));
    EXPECT_FALSE(ini.DeleteSection("b"));
    EXPECT_EQ(TakeText(ini.WriteOut()), "[a]\r\nnew=\"v\"\r\nx=\"1\"\r\n");
}

using IniFileTest = SandboxTest;

TEST_F(IniFileTest, ReadsSaveAreaFirstAndWritesBackWhenChanged) {
    WriteText(game + "/opts.ini", "[s]\nk=game\n");
    {
        IniFile ini("opts.ini", false);
        EXPECT_STREQ(ini.ReadString("s", "k", ""), "game");
        // The text is returned, and has to be freed, even when no file is written.
        MEM_FREE(ini.WriteOut());  // clean: nothing written
        EXPECT_FALSE(Exists(save + "/opts.ini"));
        ini.Write("s", "k", "saved");
        MEM_FREE(ini.WriteOut());
        EXPECT_FALSE(ini.IsDirty());
    }
    EXPECT_EQ(ReadText(save + "/opts.ini"), "[s]\r\nk=\"saved\"\r\n");
    // The game folder still has its own copy with the old value, so reading "saved" shows that the
    // save area is searched first.
    IniFile again("opts.ini", false);
    EXPECT_STREQ(again.ReadString("s", "k", ""), "saved");
    IniFile missing("none.ini", false);
    EXPECT_EQ(missing.Sections(), nullptr);
}

TEST_F(IniFileTest, SystemCommandFlushesAndFailedWritesStayDirty) {
    // The backslash acts as a folder separator, and the folder cfg is created by the write.
    IniFile ini("cfg\\flush.ini", false);
    ini.Write("s", "k", "1");
    // Commands are accepted but never stored as keys. This one does nothing, while INI_FILE_FLUSH
    // below writes the file at once; neither shows up in the flushed text.
    EXPECT_TRUE(ini.Write("SYSTEM_COMMAND", "OTHER", "NOW"));
    EXPECT_FALSE(Exists(save + "/cfg/flush.ini"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_TRUE(ini.Write("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ReadText(save + "/cfg/flush.ini"), "[s]\r\nk=\"1\"\r\n");
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);

    mkdir((save + "/blocked.ini").c_str(), 0755);  // a folder where the file should go
    IniFile blocked("blocked.ini", false);
    blocked.Write("s", "k", "1");
    MEM_FREE(blocked.WriteOut());
    // The mark survives a failed write, so the change isn't taken for saved.
    EXPECT_TRUE(blocked.IsDirty());
    // Without a save area the write is refused and the change is kept.
    Runner_SetProjectName("");
    IniFile nowhere("n.ini", false);
    nowhere.Write("s", "k", "1");
    MEM_FREE(nowhere.WriteOut());
    EXPECT_TRUE(nowhere.IsDirty());
}

TEST_F(IniFileTest, WindowsOptionsApplyWhereTheCommandLineDidNot) {
    IniFile ini;
    ini.ParseText("[Windows]\nSleepMargin=0\nVertexBufferMethod=3\nAlternateSyncMethod=1\nCreateTexturesOnDemand=1\n");
    ReadWindowsOptions(&ini);
    EXPECT_EQ(g_SleepMargin, 0);
    // Method 3 is no method: the record keeps "none named".
    EXPECT_EQ(g_GraphicsOptions.vertexBufferMethod, -1);
    EXPECT_TRUE(g_GraphicsOptions.alternateSync);
    EXPECT_TRUE(g_GraphicsOptions.createTexturesOnDemand);
    // The keys go to the graphics options, never into the command-line record.
    EXPECT_FALSE(g_CommandLineOptions.manualVsync);
    EXPECT_TRUE(g_CommandLineOptions.singleVertexBuffer);
    EXPECT_FALSE(g_CommandLineOptions.noVertexBuffers);

    // Both switches also record that they were given, and ReadWindowsOptions then leaves those two
    // options alone.
    ParseCommandLine("-sleepmargin 7 -multivb");
    IniFile second;
    second.ParseText("[Windows]\nSleepMargin=-3\nVertexBufferMethod=2\nCreateTexturesOnDemand=0\n");
    ReadWindowsOptions(&second);
    EXPECT_EQ(g_SleepMargin, 7);
    EXPECT_EQ(g_GraphicsOptions.vertexBufferMethod, -1);
    EXPECT_FALSE(g_GraphicsOptions.createTexturesOnDemand);
    EXPECT_TRUE(g_GraphicsOptions.alternateSync);  // an absent key changes nothing
    // Clearing the two records by hand lets the same section apply: the margin of -3 is raised to
    // 0, and method 2, a valid one, is taken.
    g_CommandLineOptions.sleepMarginFromCommandLine = false;
    g_CommandLineOptions.vertexBufferMethodGiven = false;
    ReadWindowsOptions(&second);
    EXPECT_EQ(g_SleepMargin, 0);
    EXPECT_EQ(g_GraphicsOptions.vertexBufferMethod, 2);
}

// -manualvsync sets the alternate sync itself, and the key cannot clear it;
// without the switch the key sets it either way.
TEST_F(IniFileTest, TheAlternateSyncKeyYieldsToTheCommandLine) {
    IniFile off;
    off.ParseText("[Windows]\nAlternateSyncMethod=0\n");
    IniFile on;
    on.ParseText("[Windows]\nAlternateSyncMethod=1\n");
    // Setting and then clearing shows that the key works both ways before the switch is parsed;
    // afterwards the same "off" section has no effect.
    ReadWindowsOptions(&on);
    EXPECT_TRUE(g_GraphicsOptions.alternateSync);
    ReadWindowsOptions(&off);
    EXPECT_FALSE(g_GraphicsOptions.alternateSync);
    ASSERT_TRUE(ParseCommandLine("-manualvsync"));
    EXPECT_TRUE(g_GraphicsOptions.alternateSync);
    ReadWindowsOptions(&off);
    EXPECT_TRUE(g_GraphicsOptions.alternateSync);
}

TEST_F(IniFileTest, ChooserNeedsADisplay) {
    // Static, so the lambda can use it without a capture.
    static std::string chosen = "/games/caf\xc3\xa9.win";
    IniFile_SetDialogHooks(
        []() -> char* {
            // The test frees the chosen path with MEM_FREE, so the hook has to allocate it from
            // engine memory, with one byte more for the NUL.
            auto* t = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(chosen.size()) + 1));
            std::memcpy(t, chosen.c_str(), chosen.size() + 1);
            return t;
        },
        nullptr);
    g_CommandLineOptions.headless = false;
    // With this variable gone, DISPLAY alone decides whether there is a display.
    unsetenv("WAYLAND_DISPLAY");
    const char* display = getenv("DISPLAY");
    // Copied, because the pointer from getenv may not stay valid once the environment is changed.
    const std::string oldDisplay = display ? display : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(SelectGameFile(), nullptr);
    // No server has to run at this display, since the hook stands in for the real dialog.
    setenv("DISPLAY", ":99", 1);
    char* path = SelectGameFile();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), chosen);  // UTF-8 kept
    MEM_FREE(path);
    // Headless mode wins even though a display is named.
    g_CommandLineOptions.headless = true;
    EXPECT_EQ(SelectGameFile(), nullptr);
    if (oldDisplay.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    }
    IniFile_SetDialogHooks(nullptr, nullptr);
}

// Without the sandbox (start-up installs it), a name is a plain path: read as
// it is, written through a temporary file so a failed write keeps the old one.
TEST_F(IniFileTest, ThePlainAccessUsesTheNameAsAPath) {
    // A null access selects the plain one, so the save area plays no part, as the last check on
    // the first file confirms.
    IniFile_SetFileAccess(nullptr);
    WriteText(other + "/plain.ini", "[s]\nk=old\n");
    {
        IniFile ini((other + "/plain.ini").c_str(), false);
        EXPECT_STREQ(ini.ReadString("s", "k", ""), "old");
        ini.Write("s", "k", "new");
        MEM_FREE(ini.WriteOut());
        EXPECT_FALSE(ini.IsDirty());
    }
    EXPECT_EQ(ReadText(other + "/plain.ini"), "[s]\r\nk=\"new\"\r\n");
    EXPECT_FALSE(Exists(other + "/plain.ini.tmp"));
    EXPECT_FALSE(Exists(save + "/plain.ini"));

    mkdir((other + "/folder").c_str(), 0755);  // the target is a folder: the rename fails
    IniFile blocked((other + "/folder").c_str(), false);
    blocked.Write("s", "k", "1");
    MEM_FREE(blocked.WriteOut());
    EXPECT_TRUE(blocked.IsDirty());
    // After the failed rename the temporary file is removed as well, and the change stays marked
    // as unsaved.
    EXPECT_FALSE(Exists(other + "/folder.tmp"));
}
