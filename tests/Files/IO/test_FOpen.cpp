// The emulated file over a throw-away sandbox: modes, the byte-order mark,
// write-back on close (and its failure), text conversion and the readers.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/FOpen/FOpenFile.h"
#include "Win32/SandboxFixture.h"

namespace {

struct Report {
    std::string text;
    bool fatal;
};
// Filled by the report sink, which is a lambda without captures and so can reach nothing but
// globals.
std::vector<Report> g_Reports;

class FOpenTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        g_Reports.clear();
        Error_SetReportSink([](const char* text, bool fatal) { g_Reports.push_back({text, fatal}); });
    }
    void TearDown() override {
        // The sink is removed before the sandbox goes, so reports made during the rest of the
        // clean-up no longer land in this test's list.
        Error_SetReportSink(nullptr);
        SandboxTest::TearDown();
    }
    // Reads from the current position to the end. The loop asks FOpen_Eof because the 255 that
    // FOpen_ReadChar gives at the end could also be a byte of the file.
    std::string Rest(FOpenFile* f) {
        std::string s;
        while (!FOpen_Eof(f)) s.push_back(static_cast<char>(FOpen_ReadChar(f)));
        return s;
    }
};

// The mark is skipped when the mode contains "t", before or after the "r". All three bytes must be
// there: two of them, or two and an "X", count as content and reading starts at 0.
TEST_F(FOpenTest, OnlyTextModeSkipsAByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* mode;
        std::string content;
        int32_t start;
    } cases[] = {
        {"rt", bom + "hi", 3}, {"tr", bom + "hi", 3}, {"rb", bom + "hi", 0}, {"r", bom + "hi", 0},
        {"rt", bom, 3},        {"rt", "\xEF\xBB", 0}, {"rt", "\xEF\xBBX", 0},
    };
    for (const Case& c : cases) {
        WriteText(game + "/f.txt", c.content);
        FOpenFile* f = FOpen_Open("f.txt", c.mode);
        ASSERT_NE(f, nullptr) << c.mode;
        EXPECT_EQ(FOpen_Tell(f), c.start) << c.mode << " " << c.content.size();
        // Files opened for reading are not marked for write-back, so closing leaves the disk
        // alone.
        EXPECT_EQ(f->writeBack, 0);
        FOpen_Close(f);
    }
}

TEST_F(FOpenTest, ReadingFindsTheGameFolderFirstThenTheSaveArea) {
    EXPECT_EQ(FOpen_Open("missing.txt", "r"), nullptr);
    mkdir(save.c_str(), 0755);
    WriteText(save + "/s.txt", "saved");
    FOpenFile* f = FOpen_Open("s.txt", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Rest(f), "saved");
    FOpen_Close(f);
    // The same name now exists in both places, and the copy in the game folder hides the saved
    // one.
    WriteText(game + "/s.txt", "bundled");
    f = FOpen_Open("s.txt", "r");
    EXPECT_EQ(Rest(f), "bundled");
    FOpen_Close(f);
    EXPECT_EQ(ReadText(save + "/s.txt"), "saved");  // a read-only file is not written back
}

TEST_F(FOpenTest, AppendStartsAtTheEndAndWritesOldAndNewOnClose) {
    FOpenFile* f = FOpen_Open("log.txt", "a+");
    ASSERT_NE(f, nullptr);
    // Opening a missing file for appending succeeds and gives an empty one, at its start and its
    // end at once.
    EXPECT_EQ(FOpen_Tell(f), 0);
    EXPECT_TRUE(FOpen_Eof(f));
    EXPECT_EQ(FOpen_Write("one", 1, 3, f), 3);
    EXPECT_FALSE(Exists(save + "/log.txt"));  // only closing writes
    FOpen_Close(f);
    EXPECT_EQ(ReadText(save + "/log.txt"), "one");
    f = FOpen_Open("log.txt", "a+");
    // The old three bytes were loaded on opening and the position put after them. Closing writes
    // the whole buffer, which is why "onetwo" comes out and not just "two".
    EXPECT_EQ(FOpen_Tell(f), 3);
    EXPECT_EQ(FOpen_Write("two", 1, 3, f), 3);
    FOpen_Close(f);
    EXPECT_EQ(ReadText(save + "/log.txt"), "onetwo");
    // "w" does not read: the old content is replaced on close.
    f = FOpen_Open("log.txt", "w");
    EXPECT_EQ(FOpen_Write("x", 1, 1, f), 1);
    FOpen_Close(f);
    EXPECT_EQ(ReadText(save + "/log.txt"), "x");
    EXPECT_TRUE(g_Reports.empty());
}

// Opening with "w" does not touch the disk, so it succeeds even for a name that cannot be written.
// The failure shows up when closing writes the buffer, and FOpen_Close has no result checked here,
// so the report is what tells of it.
TEST_F(FOpenTest, AFailedWriteBackIsANonFatalErrorNamingTheFile) {
    mkdir(save.c_str(), 0755);
    mkdir((save + "/taken").c_str(), 0755);  // a folder where the file would go
    FOpenFile* f = FOpen_Open("taken", "w");
    ASSERT_NE(f, nullptr);
    FOpen_WriteText(f, "data");
    FOpen_Close(f);
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_FALSE(g_Reports[0].fatal);
    EXPECT_NE(g_Reports[0].text.find("taken"), std::string::npos) << g_Reports[0].text;
}

// A line feed gets a carriage return unless one stands right before it, so existing pairs are not
// doubled. The result counts the bytes after conversion: "a\nb\r\nc" has 6 characters and gives 7.
TEST_F(FOpenTest, WriteTextMakesLoneLineFeedsCrLf) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"a\nb\r\nc", "a\r\nb\r\nc"}, {"\n", "\r\n"}, {"\r\n\n", "\r\n\r\n"}, {"", ""}, {"plain", "plain"},
    };
    for (const Case& c : cases) {
        FOpenFile* f = FOpen_Open("t.txt", "w");
        EXPECT_EQ(FOpen_WriteText(f, c.text), static_cast<int32_t>(std::strlen(c.written))) << c.text;
        FOpen_Close(f);
        EXPECT_EQ(ReadText(save + "/t.txt"), c.written);
    }
}

TEST_F(FOpenTest, ReadCharAtTheEndGives255AndStaysAtTheEnd) {
    WriteText(game + "/c.txt", "a\r\n");
    FOpenFile* f = FOpen_Open("c.txt", "r");
    EXPECT_FALSE(FOpen_Eoln(f));
    EXPECT_EQ(FOpen_ReadChar(f), 'a');
    // The end of a line is already seen at the carriage return, before either of its two
    // characters is read.
    EXPECT_TRUE(FOpen_Eoln(f));
    EXPECT_EQ(FOpen_Tell(f), 1);
    FOpen_ReadChar(f), FOpen_ReadChar(f);
    EXPECT_TRUE(FOpen_Eof(f));
    EXPECT_TRUE(FOpen_Eoln(f));
    EXPECT_EQ(FOpen_ReadChar(f), 255);
    // The file has 3 bytes, yet the read at its end moves the position on to 4. FOpen_Eof
    // therefore has to hold for positions past the size, not just equal to it.
    EXPECT_EQ(FOpen_Tell(f), 4);
    EXPECT_TRUE(FOpen_Eof(f));
    EXPECT_EQ(FOpen_ReadChar(f), 255);
    // Seeks: from the start, relative, back from the end; origin 3 stays.
    EXPECT_EQ(FOpen_Seek(f, 1, 0), 1);
    // Origin 1 adds to the position, 1 + 1 = 2. Origin 2 counts backwards from the size, 3 - 1 =
    // 2, so a positive offset moves towards the start.
    EXPECT_EQ(FOpen_Seek(f, 1, 1), 2);
    EXPECT_EQ(FOpen_Seek(f, 1, 2), 2);
    EXPECT_EQ(FOpen_Seek(f, 0, 3), 2);
    // Smaller than the 5 bytes asked for. From position 2 of 3 one byte is left, so the read has
    // to stop there to stay inside this array.
    char two[2];
    EXPECT_EQ(FOpen_Read(two, 1, 5, f), 1);  // only what is left
    FOpen_Close(f);
}

// Numbers at the very end of the file are read without a terminator (the
// address sanitizer build sees any read past the buffer).
TEST_F(FOpenTest, ReadRealParsesUpToTheEndOfTheFile) {
    struct Case {
        const char* content;
        int32_t consumed;  // after the white space
        double value;
        int32_t position;
    } cases[] = {
        {"  12.5e2x", 6, 1250, 8}, {"-.5", 3, -0.5, 3},   {"42", 2, 42, 2}, {"\t\n7.", 2, 7, 4},
        {"1e", 1, 1, 1},           {"1e+", 1, 1, 1},      {"3E-1 ", 4, 0.3, 4}, {"abc", 0, 0, 0},
        {"  -", 0, 0, 2},          {"   ", 0, 0, 3},      {"+.", 0, 0, 0},   {"0x10", 1, 0, 1},
    };
    for (const Case& c : cases) {
        WriteText(game + "/n.txt", c.content);
        FOpenFile* f = FOpen_Open("n.txt", "r");
        ASSERT_NE(f, nullptr);
        // Starts at a value that no row expects, so the rows with 0 show that the reader stores a
        // result even when it finds no number.
        double v = -1;
        EXPECT_EQ(FOpen_ReadReal(f, &v), c.consumed) << c.content;
        EXPECT_DOUBLE_EQ(v, c.value) << c.content;
        EXPECT_EQ(FOpen_Tell(f), c.position) << c.content;
        FOpen_Close(f);
    }
}

}  // namespace
