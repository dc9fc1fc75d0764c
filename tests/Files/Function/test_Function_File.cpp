// The file built-ins over a throw-away sandbox: text files (CR LF written,
// read by line and by value), the slot limit, binary files by mode, the
// legacy file, files and folders, finding with attributes, file names and
// the INI built-ins over the save area.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Files/Function/FileTestSupport.h"
#include "Files/IO/Win32/BootedSandbox.h"

using namespace filetest;

namespace {

// Text goes through a buffer that the close turns into a file. A lone LF becomes CR LF in strings
// as well as in file_text_writeln, and a real is followed by one space. So "a\nb", a line end,
// 12.5 and "c\r\nd" come out as "a\r\nb\r\n12.5 c\r\nd".
TEST_F(FileTest, TextWrittenEndsLinesWithCrLfInTheSaveArea) {
    const double f = N("file_text_open_write", {Str("notes/a.txt")});
    ASSERT_EQ(f, 1);
    Do("file_text_write_string", {Real(f), Str("a\nb")});
    Do("file_text_writeln", {Real(f)});
    Do("file_text_write_real", {Real(f), Real(12.5)});
    Do("file_text_write_string", {Real(f), Str("c\r\nd")});  // an existing CR LF stays one
    // This check has to stand before the close, since the text reaches the disk only there.
    EXPECT_FALSE(Exists(save + "/notes/a.txt")) << "nothing is written before the close";
    Do("file_text_close", {Real(f)});
    EXPECT_EQ(ReadText(save + "/notes/a.txt"), std::string("a\r\nb\r\n12.5 c\r\nd"));
    EXPECT_FALSE(Exists(game + "/notes/a.txt"));
}

// The sample mixes CR LF and LF endings on purpose, as file_text_readln hands back the ending
// exactly as stored. file_text_read_string stops in front of the line end and leaves it unread, so
// a readln must follow before the next line can be read.
TEST_F(FileTest, TextIsReadLineByLineAndByValue) {
    WriteText(game + "/lines.txt", "x\r\ny\n  12.5abc\n-3e2 7");
    const double f = N("file_text_open_read", {Str("lines.txt")});
    ASSERT_GE(f, 1);
    EXPECT_EQ(T("file_text_read_string", {Real(f)}), "x");
    // After "x" the position rests on the CR LF, which counts as the end of the line although the
    // file goes on.
    EXPECT_EQ(N("file_text_eoln", {Real(f)}), 1);
    // Only the line end was left on this line, so the returned rest of the line is just "\r\n".
    EXPECT_EQ(T("file_text_readln", {Real(f)}), "\r\n");
    EXPECT_EQ(T("file_text_read_string", {Real(f)}), "y");
    EXPECT_EQ(T("file_text_readln", {Real(f)}), "\n");
    // The two leading spaces are skipped and the number ends at the first character that can't
    // belong to it, so "  12.5abc" gives 12.5 and leaves "abc".
    EXPECT_EQ(N("file_text_read_real", {Real(f)}), 12.5);
    EXPECT_EQ(T("file_text_read_string", {Real(f)}), "abc") << "the position is left at the a";
    Do("file_text_readln", {Real(f)});
    // The exponent is part of the number: -3e2 is -300. The next read then skips the space and
    // takes 7, which brings the position to the end of the file.
    EXPECT_EQ(N("file_text_read_real", {Real(f)}), -300);
    EXPECT_EQ(N("file_text_read_real", {Real(f)}), 7);
    EXPECT_EQ(N("file_text_eof", {Real(f)}), 1);
    EXPECT_EQ(N("file_text_eoln", {Real(f)}), 1);
    EXPECT_EQ(T("file_text_readln", {Real(f)}), "") << "a read at the end adds nothing";
    EXPECT_EQ(T("file_text_read_string", {Real(f)}), "");
    Do("file_text_close", {Real(f)});
}

// The same name is opened twice. At first only the game folder has it; once a copy exists in the
// save area, that copy hides the game folder's file. The three bytes EF BB BF in front of "game"
// are dropped and don't show up in the first string read.
TEST_F(FileTest, ReadingFindsTheSaveAreaFirstAndSkipsAByteOrderMark) {
    WriteText(game + "/s.txt", "\xEF\xBB\xBFgame");
    double f = N("file_text_open_read", {Str("s.txt")});
    EXPECT_EQ(T("file_text_read_string", {Real(f)}), "game");
    Do("file_text_close", {Real(f)});
    WriteText(save + "/s.txt", "saved");
    f = N("file_text_open_read", {Str("s.txt")});
    EXPECT_EQ(T("file_text_read_string", {Real(f)}), "saved");
    Do("file_text_close", {Real(f)});
    EXPECT_EQ(ReadText(save + "/s.txt"), "saved") << "a file read is not written back";
    EXPECT_EQ(N("file_text_open_read", {Str("missing.txt")}), -1);
    EXPECT_NE(DebugLog().find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos);
}

// Append starts from the stored text, so the file in the save area must hold both parts after the
// close. The CR LF already in "old\r\n" is not doubled, while the LF of the new text is turned
// into CR LF.
TEST_F(FileTest, AppendCopiesTheGameFoldersFileIntoTheSaveAreaFirst) {
    WriteText(game + "/log.txt", "old\r\n");
    const double f = N("file_text_open_append", {Str("log.txt")});
    Do("file_text_write_string", {Real(f), Str("new\n")});
    Do("file_text_close", {Real(f)});
    EXPECT_EQ(ReadText(save + "/log.txt"), "old\r\nnew\r\n");
    EXPECT_EQ(ReadText(game + "/log.txt"), "old\r\n");
}

// Slots are numbered from 1, so the 31 opens return 1 to 31 and a result of -1 can't be mistaken
// for a slot.
TEST_F(FileTest, ThirtyOneSlotsThenTheMaximumMessage) {
    std::vector<double> slots;
    for (int i = 0; i < 31; ++i) slots.push_back(N("file_text_open_write", {Str("f" + std::to_string(i))}));
    for (int i = 0; i < 31; ++i) EXPECT_EQ(slots[i], i + 1);
    // Checked before the table overflows, to show that the 31st open still passes without a
    // message.
    EXPECT_FALSE(Reported("Cannot open another file (maximum exceeded)."));
    // Text opened from a string takes a slot from the same table as files do, so it fails too when
    // the table is full.
    EXPECT_EQ(N("file_text_open_from_string", {Str("x")}), -1);
    EXPECT_EQ(N("file_text_open_write", {Str("one_more")}), -1);
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded)."));
    // Closing slot 7 leaves it as the one free place, and the next open returns that number again.
    // A game that keeps an old slot number after closing it would therefore reach the new file.
    Do("file_text_close", {Real(7)});
    EXPECT_EQ(N("file_text_open_write", {Str("again")}), 7) << "the lowest free slot";
}

// One slot is open for reading and one for writing, and each built-in is given a slot in the wrong
// state. Slot 30 is within the range but not open; 0 and 32 lie just outside 1 to 31. All of these
// must report and go on.
TEST_F(FileTest, TextSlotMessagesNameTheWrongState) {
    const double r = N("file_text_open_from_string", {Str("line")});
    const double w = N("file_text_open_write", {Str("w.txt")});
    struct Case {
        const char* builtin;
        double slot;
        const char* message;
    } cases[] = {
        {"file_text_read_string", w, "File is not opened for reading."},
        {"file_text_eof", 30, "File is not opened for reading."},
        {"file_text_write_string", r, "File not opened for writing."},
        {"file_text_writeln", 0, "File not opened for writing."},
        {"file_text_close", 32, "Trying to close text file that has not been opened."},
        {"file_text_close", 0, "Trying to close text file that has not been opened."},
    };
    for (const Case& c : cases) {
        // Cleared on each pass, because the comparison below expects exactly one message from one
        // call.
        Reports().clear();
        // This built-in needs a text argument besides the slot; the others in the table take the
        // slot alone.
        if (std::string(c.builtin) == "file_text_write_string") {
            Do(c.builtin, {Real(c.slot), Str("t")});
        } else {
            Do(c.builtin, {Real(c.slot)});
        }
        EXPECT_EQ(Reports(), std::vector<std::string>{c.message}) << c.builtin << " " << c.slot;
    }
    // The refused write and the other failed calls left the reading slot as it was, so its text is
    // still read from the start.
    EXPECT_EQ(T("file_text_read_string", {Real(r)}), "line");
    Reports().clear();
    // A real in place of the text gives -1 and a line on the debug console.
    EXPECT_EQ(N("file_text_open_from_string", {Real(3)}), -1);
    EXPECT_NE(DebugLog().find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

// The file is opened in mode 1 to write, 0 to read and 2 to do both, and the stored bytes are
// compared after each close that follows a change. Every open uses the file the previous part left
// in the save area, so the order of the parts matters.
TEST_F(FileTest, BinaryFilesByMode) {
    double f = N("file_bin_open", {Str("data/b.bin"), Real(1)});
    ASSERT_EQ(f, 1);
    // A value is cut to a whole number and then to its low eight bits: 263 is stored as 7, -1 as
    // 255 (0xFF) and 65.9 as 65 (0x41).
    for (double b : {1.0, 255.0, 256.0 + 7, -1.0, 65.9}) Do("file_bin_write_byte", {Real(f), Real(b)});
    EXPECT_EQ(N("file_bin_size", {Real(f)}), 5);
    EXPECT_EQ(N("file_bin_position", {Real(f)}), 5);
    // A failed read returns 0, which is also a valid byte, so only the report tells the two apart.
    EXPECT_EQ(N("file_bin_read_byte", {Real(f)}), 0);
    EXPECT_TRUE(Reported("Error reading byte."));
    Do("file_bin_close", {Real(f)});
    EXPECT_EQ(ReadText(save + "/data/b.bin"), std::string("\x01\xFF\x07\xFF\x41", 5));

    f = N("file_bin_open", {Str("data/b.bin"), Real(0)});
    Do("file_bin_write_byte", {Real(f), Real(9)});  // mode 0: nothing
    // Positions count from 0: after 01 FF, the byte at position 2 is the 07 that was stored for
    // 263.
    Do("file_bin_seek", {Real(f), Real(2)});
    EXPECT_EQ(N("file_bin_read_byte", {Real(f)}), 7);
    // Position 5 equals the size, one past the last byte, so the seek is accepted and the read is
    // what fails.
    Do("file_bin_seek", {Real(f), Real(5)});
    // The failed read in mode 1 has already reported this same message, so the list must be
    // emptied for the exact comparison to hold.
    Reports().clear();
    EXPECT_EQ(N("file_bin_read_byte", {Real(f)}), 0);
    EXPECT_EQ(Reports(), std::vector<std::string>{"Error reading byte."});
    Do("file_bin_close", {Real(f)});

    // Reading and writing share one position. The read takes byte 0 and moves on to 1, so the
    // write replaces the second byte, FF, by 42 and leaves the other four alone.
    f = N("file_bin_open", {Str("data/b.bin"), Real(2)});
    EXPECT_EQ(N("file_bin_read_byte", {Real(f)}), 1);
    Do("file_bin_write_byte", {Real(f), Real(0x42)});
    Do("file_bin_close", {Real(f)});
    EXPECT_EQ(ReadText(save + "/data/b.bin"), std::string("\x01\x42\x07\xFF\x41", 5));

    f = N("file_bin_open", {Str("data/b.bin"), Real(2)});
    // Rewrite empties the open file, so the five old bytes are gone and the next byte written
    // becomes the whole content.
    Do("file_bin_rewrite", {Real(f)});
    EXPECT_EQ(N("file_bin_size", {Real(f)}), 0);
    Do("file_bin_write_byte", {Real(f), Real(3)});
    Do("file_bin_close", {Real(f)});
    EXPECT_EQ(ReadText(save + "/data/b.bin"), "\x03");

    EXPECT_EQ(N("file_bin_open", {Str("nowhere.bin"), Real(0)}), -1);
    EXPECT_NE(DebugLog().find("Error opening binary file nowhere.bin\n"), std::string::npos);
    Reports().clear();
    // Slot 1 was closed above and is free again. The three calls use an unopened slot each, and
    // each built-in has its own message.
    Do("file_bin_close", {Real(1)});
    Do("file_bin_rewrite", {Real(40)});
    Do("file_bin_seek", {Real(0), Real(0)});
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Trying to close unopened file.", "Trying to rewrite unopened file.",
                                                   "File is not opened."}));
}

// The legacy built-ins take no slot: one file is open at a time and the calls refer to it. A
// relative path is resolved against the working directory of the process, which is why the test
// moves into another folder first.
TEST_F(FileTest, TheLegacyFileUsesThePathAsGivenOutsideTheSandbox) {
    ASSERT_EQ(chdir(other.c_str()), 0);
    Do("file_open_write", {Str("legacy.txt")});
    Do("file_write_string", {Str("abc")});
    Do("file_write_real", {Real(2.5)});
    Do("file_writeln", {});
    Do("file_write_string", {Str("second")});
    Do("file_close", {});
    // The real fills ten characters with four decimals, so 2.5 becomes four spaces and "2.5000".
    // The line end is a plain LF here, unlike the CR LF of the text slots.
    EXPECT_EQ(ReadText(other + "/legacy.txt"), "abc    2.5000\nsecond");
    EXPECT_FALSE(Exists(save + "/legacy.txt"));
    Do("file_open_read", {Str("legacy.txt")});
    // The line end is consumed along with the line, so the next read begins at "second" with no
    // file_readln in between. The text slots behave differently: there the line end stays unread.
    EXPECT_EQ(T("file_read_string", {}), "abc    2.5000");
    EXPECT_EQ(N("file_eof", {}), 0);
    EXPECT_EQ(T("file_readln", {}), "second");
    EXPECT_EQ(N("file_eof", {}), 1);
    Reports().clear();
    // The file is still open for reading, so the write is refused. After the close nothing is
    // open, so the read is refused as well; the close itself adds no message.
    Do("file_write_string", {Str("x")});
    Do("file_close", {});
    Do("file_read_string", {});
    EXPECT_EQ(Reports(), (std::vector<std::string>{"File not opened for writing.", "File not opened for reading."}));
    // The working directory belongs to the whole process, so it must not be left pointing at the
    // other folder.
    ASSERT_EQ(chdir(game.c_str()), 0);
}

// Lookups see both places, but changes reach the save area only. Note the differing results:
// file_delete and file_rename give 1 for success and 0 for failure, while file_copy gives 0 for
// success and -1 for failure.
TEST_F(FileTest, FilesInTheGameFolderExistButAreNeverDeletedOrRenamed) {
    WriteText(game + "/g.txt", "g");
    EXPECT_EQ(N("file_exists", {Str("g.txt")}), 1);
    EXPECT_EQ(N("file_delete", {Str("g.txt")}), 0);
    EXPECT_EQ(N("file_rename", {Str("g.txt"), Str("h.txt")}), 0);
    EXPECT_TRUE(Exists(game + "/g.txt"));
    EXPECT_EQ(N("file_exists", {Str("none.txt")}), 0);
    // The game folder may be the source of a copy. The target lands in the save area, and its
    // missing folder "sub" is made on the way.
    EXPECT_EQ(N("file_copy", {Str("g.txt"), Str("sub/c.txt")}), 0);
    EXPECT_EQ(ReadText(save + "/sub/c.txt"), "g");
    // Now that the file lies in the save area, the same built-ins that returned 0 for g.txt
    // succeed.
    EXPECT_EQ(N("file_rename", {Str("sub/c.txt"), Str("d.txt")}), 1);
    EXPECT_EQ(ReadText(save + "/d.txt"), "g");
    EXPECT_FALSE(Exists(save + "/sub/c.txt"));
    EXPECT_EQ(N("file_delete", {Str("d.txt")}), 1);
    EXPECT_FALSE(Exists(save + "/d.txt"));
    EXPECT_EQ(N("file_copy", {Str("none.txt"), Str("e.txt")}), -1);
    EXPECT_NE(DebugLog().find("Unable to open source file none.txt\n"), std::string::npos);
    EXPECT_EQ(N("file_copy", {Str("g.txt"), Str(other + "/out.txt")}), -1) << "outside the save area";
    EXPECT_NE(DebugLog().find("Unable to open destination file " + other + "/out.txt\n"), std::string::npos);
    EXPECT_FALSE(Exists(other + "/out.txt"));
}

TEST_F(FileTest, FoldersAreMadeAndRemovedInTheSaveAreaOnly) {
    mkdir((game + "/levels").c_str(), 0755);
    EXPECT_EQ(N("directory_exists", {Str("levels")}), 1);
    EXPECT_EQ(N("directory_exists", {Str("made")}), 0);
    // The missing parents are made too, so one call gives all three levels.
    EXPECT_EQ(N("directory_create", {Str("made/deep/er")}), 1);
    EXPECT_TRUE(Exists(save + "/made/deep/er"));
    EXPECT_EQ(N("directory_exists", {Str("made/deep")}), 1);
    // A file inside the tree shows that destroying a folder also removes its contents.
    WriteText(save + "/made/deep/f.txt", "f");
    Do("directory_destroy", {Str("made")});
    EXPECT_FALSE(Exists(save + "/made"));
    Do("directory_destroy", {Str("levels")});
    EXPECT_TRUE(Exists(game + "/levels")) << "the game folder is never changed";
    EXPECT_EQ(N("directory_create", {Str(other + "/x")}), 0);
    EXPECT_FALSE(Exists(other + "/x"));
}

// Attribute values are bits: 1 read-only, 2 hidden (a name with a leading dot), 16 folder, 32 set
// on plain files. With 0 or 16 the plain files are listed, and 16 adds the folders. Once 1 or 2 is
// asked for, an entry needs at least one of the requested bits, so 1 | 2 | 16 drops both.dat,
// save.dat and game.dat.
TEST_F(FileTest, FindingListsANameInBothPlacesOnceFilteredByAttributes) {
    WriteText(game + "/both.dat", "g");
    WriteText(save + "/both.dat", "s");
    WriteText(game + "/game.dat", "g");
    WriteText(save + "/save.dat", "s");
    WriteText(save + "/other.txt", "s");
    WriteText(save + "/.hidden.dat", "s");
    mkdir((save + "/folder.dat").c_str(), 0755);
    WriteText(game + "/locked.dat", "g");
    // Mode 0444 takes away the write permission, which is what gives the file attribute 1.
    chmod((game + "/locked.dat").c_str(), 0444);
    struct Case {
        double attributes;
        std::vector<std::string> names;
    } cases[] = {
        // Save area first (sorted), then the game folder's new names.
        {0, {".hidden.dat", "both.dat", "save.dat", "game.dat", "locked.dat"}},
        {16, {".hidden.dat", "both.dat", "folder.dat", "save.dat", "game.dat", "locked.dat"}},
        {1, {"locked.dat"}},
        {2, {".hidden.dat"}},
        {1 | 2 | 16, {".hidden.dat", "folder.dat", "locked.dat"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // An empty name ends the listing, and asking again after the end stays empty.
        for (std::string n = T("file_find_first", {Str("*.dat"), Real(c.attributes)}); !n.empty();
             n = T("file_find_next", {})) {
            got.push_back(n);
        }
        EXPECT_EQ(got, c.names) << c.attributes;
        EXPECT_EQ(T("file_find_next", {}), "");
    }
    EXPECT_EQ(T("file_find_first", {Str("*.none"), Real(0)}), "");
    // Five names match, so four are still waiting when the search is closed. The empty answer
    // below comes from the close and not from a listing that ran out.
    T("file_find_first", {Str("*.dat"), Real(0)});
    Do("file_find_close", {});
    EXPECT_EQ(T("file_find_next", {}), "");
    // The bits are combined: a locked file gives 1 | 32 = 33 and a hidden one 2 | 32 = 34. A
    // folder has 16 without the 32, and a missing name gives 0.
    EXPECT_EQ(N("file_attributes", {Str("locked.dat"), Real(0)}), 1 | 32);
    EXPECT_EQ(N("file_attributes", {Str("folder.dat"), Real(0)}), 16);
    EXPECT_EQ(N("file_attributes", {Str(".hidden.dat"), Real(0)}), 2 | 32);
    EXPECT_EQ(N("file_attributes", {Str("none"), Real(0)}), 0);
    chmod((game + "/locked.dat").c_str(), 0644);
}

TEST_F(FileTest, MasksIgnoreAsciiCaseAndNamesAreUtf8) {
    WriteText(save + "/a.txt", "s");
    WriteText(save + "/B.Txt", "s");
    WriteText(game + "/\xC3\xA9\xE2\x9C\x93.txt", "g");  // "é✓.txt"
    WriteText(game + "/\xC3\x89.TXT", "g");                 // "É.TXT": only ASCII letters fold
    // The "?" covers a single byte: É takes two in UTF-8, so "?.tXt" finds only the names with one
    // ASCII letter. Names are sorted by byte value within each place, which puts "B.Txt" (0x42)
    // before "a.txt" (0x61).
    struct Case {
        const char* mask;
        std::vector<std::string> names;
    } cases[] = {
        {"*.TXT", {"B.Txt", "a.txt", "\xC3\x89.TXT", "\xC3\xA9\xE2\x9C\x93.txt"}},
        {"A.TXT", {"a.txt"}},
        {"?.tXt", {"B.Txt", "a.txt"}},
        {"\xC3\xA9*", {"\xC3\xA9\xE2\x9C\x93.txt"}},
        {"\xC3\x89*", {"\xC3\x89.TXT"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (std::string n = T("file_find_first", {Str(c.mask), Real(0)}); !n.empty(); n = T("file_find_next", {}))
            got.push_back(n);
        EXPECT_EQ(got, c.names) << c.mask;
    }
    Do("file_find_close", {});
    EXPECT_EQ(N("file_attributes", {Str("\xC3\xA9\xE2\x9C\x93.txt"), Real(0)}), 32);
    EXPECT_EQ(N("file_attributes", {Str("\xC3\x89.TXT"), Real(0)}), 32);
}

TEST_F(FileTest, FileNames) {
    struct Case {
        const char* builtin;
        const char* a;
        const char* b;  // second argument, or null
        const char* result;
    } cases[] = {
        {"filename_change_ext", "a", "jpg", "a.jpg"},
        {"filename_change_ext", "a", ".jpg", "a.jpg"},
        {"filename_change_ext", "a", "", "a"},
        {"filename_change_ext", "a.png", ".jpg", "a.jpg"},
        {"filename_change_ext", "a.png", "jpg", "ajpg"},
        {"filename_change_ext", "dir.v2/a", ".txt", "dir.txt"},
        {"filename_name", "a/b\\c.txt", nullptr, "c.txt"},
        {"filename_name", "plain", nullptr, "plain"},
        {"filename_ext", "a/b.tar.gz", nullptr, ".gz"},
        {"filename_ext", "a.d/b", nullptr, ""},
        {"filename_drive", "C:\\x", nullptr, "C:"},
        {"filename_drive", "/x", nullptr, ""},
        {"filename_path", "a/b/c.txt", nullptr, "a/b/"},
        {"filename_path", "a\\b\\c.txt", nullptr, "a\\b\\"},
        {"filename_path", "missing.txt", nullptr, ""},
        {"filename_dir", "a/b/c.txt", nullptr, "a/b"},
        {"filename_dir", "a//c.txt", nullptr, "a"},
        {"filename_dir", "missing.txt", nullptr, ""},
    };
    for (const Case& c : cases) {
        const std::string got = c.b != nullptr ? T(c.builtin, {Str(c.a), Str(c.b)}) : T(c.builtin, {Str(c.a)});
        EXPECT_EQ(got, c.result) << c.builtin << "(" << c.a << ")";
    }
    // A bare name has no folder of its own to return. If the file exists, the folder where it was
    // found is given instead; "missing.txt" in the table gives an empty text.
    WriteText(game + "/here.txt", "h");
    EXPECT_EQ(T("filename_path", {Str("here.txt")}), game + "/");
    EXPECT_EQ(T("filename_dir", {Str("here.txt")}), game);
}

TEST_F(FileTest, ParametersAndTheEnvironment) {
    static const char* const kTokens[] = {"quillrun", "-game", "x.win"};
    // The second function indexes the array without a check, so the built-in has to compare the
    // index with the count first. With three tokens, 3 and -1 must give an empty text without
    // calling it.
    File_SetCommandLineTokens([] { return 3; }, [](int i) { return kTokens[i]; });
    EXPECT_EQ(N("parameter_count", {}), 3);
    EXPECT_EQ(T("parameter_string", {Real(2)}), "x.win");
    EXPECT_EQ(T("parameter_string", {Real(3)}), "");
    EXPECT_EQ(T("parameter_string", {Real(-1)}), "");
    // Null functions stand for having no command line: the count is then 0. This also drops the
    // pointers into this test.
    File_SetCommandLineTokens(nullptr, nullptr);
    EXPECT_EQ(N("parameter_count", {}), 0);
    setenv("QUILL_FILE_TEST_VAR", "value \xC3\xA9", 1);
    EXPECT_EQ(T("environment_get_variable", {Str("QUILL_FILE_TEST_VAR")}), "value \xC3\xA9");
    unsetenv("QUILL_FILE_TEST_VAR");
    EXPECT_EQ(T("environment_get_variable", {Str("QUILL_FILE_TEST_VAR")}), "");
}

TEST_F(FileTest, ProgramsRunWithoutAShell) {
    WriteText(other + "/marker", "");
    // The marker is looked for right after the call, so with 1 as the third argument the call must
    // not return before the program has ended.
    EXPECT_EQ(N("execute_program", {Str("/bin/rm"), Str(other + "/marker"), Real(1)}), 0);
    EXPECT_FALSE(Exists(other + "/marker"));
    // A shell would split this at the semicolon. One file with the semicolon in its name proves
    // that the text reached the program unchanged.
    EXPECT_EQ(N("execute_program", {Str("/bin/touch"), Str(other + "/a;b"), Real(1)}), 0);
    EXPECT_TRUE(Exists(other + "/a;b")) << "the argument is one word, never a command line";
    EXPECT_EQ(N("execute_program", {Str("/no/such/program"), Str(""), Real(0)}), -1);
    EXPECT_NE(DebugLog().find("Cannot execute /no/such/program\n"), std::string::npos);
}

// ---------------------------------------------------------------------- INI

TEST_F(FileTest, IniFilesAreReadFromEitherPlaceAndWrittenToTheSaveArea) {
    // The spaces around the equals sign and the note after the semicolon are not part of the
    // value, so y reads as 2.5.
    WriteText(game + "/cfg.ini", "[a]\nx=1\ny = 2.5 ; note\n");
    Do("ini_open", {Str("cfg.ini")});
    EXPECT_EQ(N("ini_section_exists", {Str("a")}), 1);
    // Section names are matched with their case.
    EXPECT_EQ(N("ini_section_exists", {Str("A")}), 0);
    EXPECT_EQ(N("ini_key_exists", {Str("a"), Str("y")}), 1);
    EXPECT_EQ(N("ini_read_real", {Str("a"), Str("y"), Real(0)}), 2.5);
    EXPECT_EQ(N("ini_read_real", {Str("a"), Str("z"), Real(-4)}), -4);
    EXPECT_EQ(T("ini_read_string", {Str("a"), Str("x"), Str("d")}), "1");
    // The default may be a real and comes back as text: a whole number without decimals, 0.5 with
    // two.
    EXPECT_EQ(T("ini_read_string", {Str("a"), Str("z"), Real(3)}), "3");
    EXPECT_EQ(T("ini_read_string", {Str("a"), Str("z"), Real(0.5)}), "0.50");
    // The close returns the whole content as it would be written: values quoted, lines ended by CR
    // LF and the note gone. The entry read last stands first, so y comes before x.
    EXPECT_EQ(T("ini_close", {}), "[a]\r\ny=\"2.5\"\r\nx=\"1\"\r\n");
    EXPECT_FALSE(Exists(save + "/cfg.ini")) << "an unchanged file is not written";

    Do("ini_open", {Str("cfg.ini")});
    // Reals are stored with six decimals. The new section goes to the front, which is why [b]
    // precedes [a] in the file below.
    Do("ini_write_real", {Str("b"), Str("n"), Real(2)});
    Do("ini_write_string", {Str("a"), Str("x"), Str("one")});
    Do("ini_key_delete", {Str("a"), Str("y")});
    Do("ini_open", {Str("other.ini")});  // closes (and writes) the first
    EXPECT_EQ(ReadText(save + "/cfg.ini"), "[b]\r\nn=\"2.000000\"\r\n[a]\r\nx=\"one\"\r\n");
    EXPECT_EQ(ReadText(game + "/cfg.ini"), "[a]\nx=1\ny = 2.5 ; note\n");
    // Deleting a section that isn't there changes nothing, so the close has no reason to create
    // other.ini.
    Do("ini_section_delete", {Str("nothing")});
    EXPECT_EQ(T("ini_close", {}), "");
    EXPECT_FALSE(Exists(save + "/other.ini"));
    EXPECT_EQ(T("ini_close", {}), "") << "nothing open";

    Do("ini_open", {Str("cfg.ini")});  // the save area's copy now
    EXPECT_EQ(T("ini_read_string", {Str("a"), Str("x"), Str("")}), "one");
    Do("ini_close", {});
    // Called directly with no file open, the reader gives back the default, 9, and reports.
    EXPECT_EQ(Ini_ReadReal("a", "x", 9), 9);
    EXPECT_TRUE(Reported("Trying to read from undefined INI file"));
}

// Content from a string can be changed and is returned by the close like that of a file.
TEST_F(FileTest, IniFromAStringIsNeverWrittenAndFlushWritesAtOnce) {
    Do("ini_open_from_string", {Str("[s]\nk=v\n")});
    Do("ini_write_string", {Str("s"), Str("k"), Str("w")});
    EXPECT_EQ(T("ini_close", {}), "[s]\r\nk=\"w\"\r\n");
    Do("ini_open", {Str("flush.ini")});
    Do("ini_write_string", {Str("s"), Str("k"), Str("v")});
    EXPECT_FALSE(Exists(save + "/flush.ini"));
    // This section, key and value together are a command: the file is written while still open,
    // and the triple itself isn't stored, as the text below shows.
    Do("ini_write_string", {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
    EXPECT_EQ(ReadText(save + "/flush.ini"), "[s]\r\nk=\"v\"\r\n");
    Do("ini_close", {});
}

// With nothing open, each built-in reports exactly one message, and the two value readers still
// return the default they were given.
TEST_F(FileTest, IniBuiltInsWithoutAFileReportAndGiveDefaults) {
    struct Case {
        const char* builtin;
        int argc;
        const char* message;
    } cases[] = {
        {"ini_read_string", 3, "Trying to read from undefined INI file"},
        {"ini_read_real", 3, "Trying to read from undefined INI file"},
        {"ini_write_string", 3, "Trying to read from undefined INI file"},
        {"ini_write_real", 3, "Trying to read from undefined INI file"},
        {"ini_key_exists", 2, "Trying to read from undefined INI file"},
        {"ini_section_exists", 1, "Trying to read from undefined INI file"},
        {"ini_key_delete", 2, "Trying to change undefined INI file"},
        {"ini_section_delete", 1, "Trying to change undefined INI file"},
    };
    for (const Case& c : cases) {
        Reports().clear();
        // The argument count picks the call. Built-ins with "real" in their name get a real as
        // third argument, the others a text; both stand for 7, so the defaults can be checked
        // below.
        RValue r = c.argc == 1   ? fntest::Call(c.builtin, {Str("s")})
                   : c.argc == 2 ? fntest::Call(c.builtin, {Str("s"), Str("k")})
                   : std::string(c.builtin).find("real") != std::string::npos
                       ? fntest::Call(c.builtin, {Str("s"), Str("k"), Real(7)})
                       : fntest::Call(c.builtin, {Str("s"), Str("k"), Str("7")});
        EXPECT_EQ(Reports(), std::vector<std::string>{c.message}) << c.builtin;
        if (std::string(c.builtin) == "ini_read_real") {
            EXPECT_EQ(r.val, 7);
        }
        if (std::string(c.builtin) == "ini_read_string") {
            EXPECT_EQ(fntest::TextOf(r), "7");
        }
        // The result may hold a string, as with ini_read_string, so it is released on every pass.
        r.Free();
    }
}

// ------------------------------------------------- INI over the start-up

class IniBootTest : public BootedSandbox {
  protected:
    void SetUp() override {
        // The sandbox has to exist before the start-up runs in it.
        BootedSandbox::SetUp();
        Start();
    }
};

// Every value ini_write_string takes reads back the same from the file
// written to the save area: quotes of one kind, the INI grammar's own
// characters, spaces inside and in front. A value holding both quote kinds
// cannot be written so that it reads back whole: it is refused with a line on
// the debug console and the key keeps its value.
TEST_F(IniBootTest, EveryAcceptedValueReadsBackFromTheFile) {
    // The position in this list is the key's number, so a failure printed as 6 means the value
    // with the semicolon, the hash and the brackets.
    const std::vector<std::string> values = {
        "plain",       "say \"hi\"", "\"",          "it's", "'",           "\"\"",
        "a;b#c=d [e]", "  leading",  "in  side\tx", "",     "caf\xC3\xA9", "'single' inside",
    };
    Do("ini_open", {Str("round.ini")});
    for (size_t i = 0; i < values.size(); ++i)
        Do("ini_write_string", {Str("s"), Str("k" + std::to_string(i)), Str(values[i])});
    // Stored first, so that the refused write has an earlier value it could wrongly replace.
    Do("ini_write_string", {Str("s"), Str("both"), Str("kept")});
    std::string& log = miniworld::g_Log;
    // Emptied so that the line found next can only come from the refused write.
    log.clear();
    Do("ini_write_string", {Str("s"), Str("both"), Str("it's \"both\"")});
    EXPECT_NE(log.find("INI write refused in 'round.ini': a value may not hold both ' and \""), std::string::npos)
        << log;
    Do("ini_close", {});
    ASSERT_TRUE(Exists(save + "/round.ini"));
    // Reopening makes the values come from the file and not from memory. The default "<absent>"
    // tells a lost key from the empty value stored under k9.
    Do("ini_open", {Str("round.ini")});
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(T("ini_read_string", {Str("s"), Str("k" + std::to_string(i)), Str("<absent>")}), values[i]) << i;
    EXPECT_EQ(T("ini_read_string", {Str("s"), Str("both"), Str("<absent>")}), "kept");
    Do("ini_close", {});
    // The refusal appears on the debug console alone and doesn't count as an error report.
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
