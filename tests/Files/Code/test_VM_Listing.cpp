// The byte-code listing against Python's %-formatting of the same fields, and the source-line lookup through
// a line table and source text.
#include "ByteCodeSupport.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Listing.h"
#include "Files/Code/VM_SourceLine.h"
#include "Platform/MemoryManager.h"

using assetwriter::AssetWriter;
using bytecode::ByteCodeTest;

namespace {

// One instruction of the listed body: where it is, what the listing should name, and the operand as a
// printf format and its value (a JSON value), or "" for none.
struct Listed {
    // Byte offset from the start of the body, not an instruction index: push.d at 16 takes twelve
    // bytes, so the next row is at 28.
    uint32_t at;
    const char* mnemonic;
    const char* suffixes;  // JSON list
    const char* format;
    // Spliced into the JSON as it stands, so a string brings its own quotes. An empty value
    // becomes null, which the oracle never formats because the format is empty as well.
    const char* value;
};

constexpr const char* kBody = R"(push.e 1
popz.i
push.e 2
popz.i
push.d 1.5
exit.i
b -2
.word 0xD9020000 5
.word 0xD9020000 100003
.word 0xD9020000 99999
push.b true
push.b false
push.v self.hp
push.v stack.hp
push.s "hello"
push.s 9999
push.ds 3
push.f 2.5
push.l 123456789012
push.e -3
add.i.d
pushenv @end
end:
popenv -1)";

const Listed kListed[] = {
    {16, "push", "[\".d\"]", "%f", "1.5"},
    {28, "exit", "[\".i\"]", "", ""},
    {32, "b", "[]", "0x%08x", "24"},
    {36, "call", "[\".i\"]", "%s", "\"@builtin5\""},
    {44, "call", "[\".i\"]", "%d", "100003"},
    {52, "call", "[\".i\"]", "%d", "99999"},
    {60, "push", "[\".b\"]", "%s", "\"true\""},
    {68, "push", "[\".b\"]", "%s", "\"false\""},
    {76, "push", "[\".v\"]", "$%s$", "\"hp\""},
    {84, "push", "[\".v\"]", "%s", "\"$unknown$\""},
    {92, "push", "[\".s\"]", "\"%s\"", "\"hello\""},
    {100, "push", "[\".s\"]", "<missing string %d>", "9999"},
    {108, "push", "[\".ds\"]", "<missing string %d>", "3"},
    {116, "push", "[\".f\"]", "%f", "2.5"},
    {124, "push", "[\".l\"]", "%d", "123456789012"},
    {136, "push", "[\".e\"]", "%d", "-3"},
    {140, "add", "[\".i\", \".d\"]", "", ""},
    {144, "pushenv", "[]", "0x%08x", "148"},
    {148, "popenv", "[]", "0x%08x", "144"},
};

// The Python oracle: the line from the fields by the listing's column rules, the bytes read from the loaded
// block.
constexpr const char* kOracle = R"(
import json, sys
block = open(sys.argv[1], "rb").read()
for c in json.load(open(sys.argv[2])):
    b = block[c["body"] + c["at"]:c["body"] + c["next"]]
    line = "%08x : " % c["at"] + "".join("%02x" % x for x in b)
    col = 11 + 2 * len(b)
    line += " " * max(0, 36 - col)
    col = max(col, 36)
    line += c["mnemonic"] + "".join(c["suffixes"])
    col += len(c["mnemonic"]) + 2 * len(c["suffixes"])
    line += " " * max(0, 46 - col)
    if c["format"]:
        line += c["format"] % c["value"]
    print(line)
)";

// Each instruction is listed by itself, and its offsets and expected fields go to Python as JSON.
// The bytes in the expected line come from the image in memory, so only the mnemonic, suffixes and
// operand rest on the table.
TEST_F(ByteCodeTest, ListingMatchesPythonFormattingOfItsFields) {
    AssetWriter w;
    w.AddCode({.name = "scr_list", .text = kBody});
    const std::vector<uint8_t> block = w.Build();
    ASSERT_TRUE(Load(block)) << miniworld::g_Log;
    const VMCodeEntry* e = VM_GetCodeEntry(0);
    ASSERT_NE(e, nullptr);
    std::string json = "[";
    std::vector<std::string> listed;
    for (const Listed& l : kListed) {
        TErrStreamConsole console;
        // The returned offset of the next instruction tells the oracle how many bytes to print, so
        // a wrong return value shows up as a wrong hex column.
        const uint32_t next = VM_ListInstruction("scr_list", e->body, e->length, l.at, &console);
        listed.emplace_back(console.Text());
        std::string value = l.value;
        // The name is taken from the program's own table, so reordering the built-ins does not
        // break this row.
        if (value == "\"@builtin5\"") value = "\"" + std::string(g_BuiltinFunctions[5].name) + "\"";
        // The size test leaves out the comma before the first object, when json is still the lone
        // bracket. The quoted string format needs its quotes escaped to stay valid JSON.
        json += std::string(json.size() > 1 ? ", " : "") + "{\"body\": " + std::to_string(e->bodyOffset) +
                ", \"at\": " + std::to_string(l.at) + ", \"next\": " + std::to_string(next) + ", \"mnemonic\": \"" +
                l.mnemonic + "\", \"suffixes\": " + l.suffixes + ", \"format\": \"" +
                (std::string(l.format) == "\"%s\"" ? "\\\"%s\\\"" : l.format) +
                "\", \"value\": " + (value.empty() ? "null" : value) + "}";
    }
    json += "]";
    const std::string blockFile = bytecode::TempFile("listing.win"), fields = bytecode::TempFile("fields.json"),
                      oracle = bytecode::TempFile("oracle.py");
    // The bytes as loaded: the fix-ups have given the operands their ids.
    bytecode::WriteFile(blockFile, std::vector<uint8_t>(g_Game.image, g_Game.image + g_Game.imageSize));
    // Both streams are temporaries, closed at the end of their statement, so the files are
    // complete before Python opens them.
    std::ofstream(fields) << json;
    std::ofstream(oracle) << kOracle;
    std::istringstream expected(CaptureOutput(support::Python() + " " + oracle + " " + blockFile + " " + fields));
    // Removed before the comparisons, since a failing ASSERT below would leave the test early.
    for (const char* f : {blockFile.c_str(), fields.c_str(), oracle.c_str()}) std::remove(f);
    for (size_t i = 0; i < listed.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line)) << i;
        // getline drops the newline, so adding it back also checks that the listing ends its line
        // with one.
        EXPECT_EQ(listed[i], line + "\n") << kListed[i].at;
    }
    // The two cases of the listing's own description, spelled out.
    EXPECT_EQ(listed[0], "00000010 : 000000c0000000000000f83f push.d    1.500000\n");
    // Four bytes of code take 8 + 3 + 8 columns, padded to 36, and the mnemonic field is padded to
    // 46, where the operand begins.
    EXPECT_EQ(listed[2].substr(46), "0x00000018\n");

    // The whole body lists one line per instruction, and a word cut short by the end lists what there is.
    TErrStreamConsole all;
    VM_ListCode("scr_list", e->body, e->length, &all);
    // The 19 rows of kListed and the four instructions before them make 23.
    EXPECT_EQ(std::count(all.Text(), all.Text() + all.Length(), '\n'), 23);
    TErrStreamConsole cut;
    // Six bytes hold the push.d word and two of its eight operand bytes. The result is the end of
    // the given code, 6, not the 12 a whole instruction would give.
    EXPECT_EQ(VM_ListInstruction("scr_list", e->body + 16, 6, 0, &cut), 6u);
    EXPECT_NE(std::string(cut.Text()).find("<cut short>"), std::string::npos);
}

// ---------------------------------------------------------------- source lines

VMBuffer Table(const std::vector<VMLineEntry>& entries) {
    // The buffer points into the vector without copying, so entries must outlive it and must not
    // grow. The length is in bytes, not entries.
    VMBuffer b;
    b.length = static_cast<int32_t>(entries.size() * sizeof(VMLineEntry));
    b.data = reinterpret_cast<const uint8_t*>(entries.data());
    return b;
}

TEST(SourceLines, EntriesLinesAndLineTexts) {
    const std::vector<VMLineEntry> entries = {{4, 0}, {8, 5}, {20, 9}};
    const VMBuffer table = Table(entries);
    // The lookup gives the last entry whose code offset is not above the one asked for: 19 lies
    // between 8 and 20 and finds the entry at 8. Before the first entry there is none; past the
    // last, the last one holds.
    EXPECT_EQ(Debug_FindLineEntry(&table, 0), nullptr);
    EXPECT_EQ(Debug_FindLineEntry(&table, 4), &entries[0]);
    EXPECT_EQ(Debug_FindLineEntry(&table, 19), &entries[1]);
    EXPECT_EQ(Debug_FindLineEntry(&table, 1000), &entries[2]);
    EXPECT_EQ(Debug_FindLineEntry(nullptr, 8), nullptr);
    EXPECT_EQ(Debug_GetLineNumber(nullptr, "text"), -1);
    EXPECT_STREQ(Debug_GetSourceLine(nullptr, "text"), "<unknown source line>");

    struct Case {
        const char* source;
        int32_t position;
        int32_t line;
        const char* name;  // of the directive; null for none
        const char* text;
    } cases[] = {
        {"x = 1\n#line f 10\nA\nB\n", 19, 11, "f", "B"},
        {"#line f 10\nA\nB\n", 13, 11, "f", "B"},
        {"#line scr_move   7\nhp = 1\n", 19, 7, "scr_move", "hp = 1"},
        {"a\nb\nc", 4, 3, nullptr, "c"},
        {"first\nsecond\n", 0, 1, nullptr, "first"},
        {"first\r\nsecond", 2, 1, nullptr, "first"},
        {"one\ntwo", 100, 2, nullptr, "two"},
        {"", 0, 1, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const VMLineEntry entry{0, c.position};
        char* name = nullptr;
        EXPECT_EQ(Debug_GetLineNumber(&entry, c.source, &name), c.line);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
        // The name is handed over to the caller, who frees it here; without a directive it is
        // still null.
        MEM_FREE(name);
        EXPECT_STREQ(Debug_GetSourceLine(&entry, c.source), c.text);
    }
}

TEST(SourceLines, ALongLineIsCutAtWholeCharactersWithinTheBuffer) {
    // The first é takes bytes 254 and 255 and no longer fits, so the text must stop before it
    // instead of keeping half a character.
    std::string text(254, 'a');
    text += "\xC3\xA9\xC3\xA9 tail\nnext";  // the first é ends at byte 256
    const VMLineEntry entry{0, 3};
    const std::string line = Debug_GetSourceLine(&entry, text.c_str());
    EXPECT_EQ(line, std::string(254, 'a'));
    // Positions count characters: the é counts one.
    const std::string two = "\xC3\xA9\nb";
    // Character 2 is the b, while byte 2 is still the newline of the first line, so counting bytes
    // would not find b.
    const VMLineEntry second{0, 2};
    EXPECT_STREQ(Debug_GetSourceLine(&second, two.c_str()), "b");
}

}  // namespace
