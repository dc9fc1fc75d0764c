// The byte-code assembler: instruction words of both formats against the encoding tables, the references a
// bare body lists, refused text, and CODE, VARI and FUNC read back by the independent reader (which walks the
// chains itself), from the library and from a description's code lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AssetWriter.h"
#include "BlockReader.h"
#include "ByteCodeAssembler.h"
#include "DescriptionParser.h"

using namespace assetwriter;

namespace {

// On failure the message carries everything the reader printed, so the missing line can be
// compared with what was read. As a macro it makes gtest report the calling test's own line, and
// being non-fatal it lets later checks run.
#define EXPECT_LINE(result, line) EXPECT_TRUE((result).Has(line)) << "missing: " << (line) << "\n" << (result).Joined()

// Copies the body into 32-bit words in the host's byte order, so the tables can be compared as
// plain numbers. The division drops any bytes after the last full word.
std::vector<uint32_t> Words(const AssembledBody& b) {
    std::vector<uint32_t> words(b.bytes.size() / 4);
    std::memcpy(words.data(), b.bytes.data(), words.size() * 4);
    return words;
}

// An empty old list does not mean an empty body: it means that format 14 must throw for this text.
struct Encoding {
    const char* text;
    std::vector<uint32_t> current;  // format 15
    std::vector<uint32_t> old;      // format 14; empty: refused there
};

// The low half of the first word holds signed operands and scopes: self is 0xFFFF (-1), global
// 0xFFFB (-5), builtin 0xFFFA (-6) and local 0xFFF9 (-7). Branches keep 23 bits, so b -2 ends in
// 7FFFFE. Comparisons hold their number in bits 8 to 15, and format 14 repeats it in the top byte:
// set.d.d 3 is 0x15000300 in format 15 and 0x13000300 in 14. A variable's second word is
// 0xA0000000, but 0 with [] and 0xF0000000 with :c.
const Encoding kEncodings[] = {
    {"push.d 1.5", {0xC0000000, 0, 0x3FF80000}, {0xC0000000, 0, 0x3FF80000}},
    {"push.i 7", {0xC0020000, 7}, {0xC0020000, 7}},
    {"push.b true", {0xC0040000, 1}, {0xC0040000, 1}},
    {"push.e -3", {0xC00FFFFD}, {0xC00FFFFD}},
    {"push.i.e -2", {0x840FFFFE}, {}},
    {"push.l.v local.i", {0xC105FFF9, 0xA0000000}, {}},
    {"push.g.v global.g", {0xC205FFFB, 0xA0000000}, {}},
    {"push.b.v builtin.x", {0xC305FFFA, 0xA0000000}, {}},
    {"pushv.v -1", {0x8005FFFF}, {0x8005FFFF}},
    {"pop.v.i self.hp", {0x4525FFFF, 0xA0000000}, {0x4125FFFF, 0xA0000000}},
    {"pop.v.v stack.hp[]", {0x45550000, 0x00000000}, {0x41550000, 0x00000000}},
    {"push.v 3.hp", {0xC0050003, 0xA0000000}, {0xC0050003, 0xA0000000}},
    {"push.v id+7.hp:c", {0xC0050007, 0xF0000000}, {}},
    {"popv.v.v -2", {0x0555FFFE}, {0x0155FFFE}},
    {"dup.i 1", {0x86020001}, {0x82020001}},
    {"conv.i.d", {0x07020000}, {0x03020000}},
    {"add.d.i 2", {0x0C200200}, {0x08200200}},
    {"set.d.d 3", {0x15000300}, {0x13000300}},
    {"set.i.i 6", {0x15220600}, {0x16220600}},
    {"call.i sin 1", {0xD9020001, 0}, {0xDA020001, 0}},
    {"callv.i 2", {0x99020002}, {0x9A020002}},
    {"b -2", {0xB67FFFFE}, {0xB77FFFFE}},
    {"bt 3", {0xB7000003}, {0xB8000003}},
    {"bf 0", {0xB8000000}, {0xB9000000}},
    {"pushenv 1", {0xBA000001}, {0xBB000001}},
    {"popenv -1", {0xBB7FFFFF}, {0xBC7FFFFF}},
    {"ret.v", {0x9C050000}, {0x9D050000}},
    {"exit.i", {0x9D020000}, {0x9E020000}},
    {"popz.v", {0x9E050000}, {0x9F050000}},
    {"break", {0xFFFF0000}, {0xFFFF0000}},
    {"break 0xFFFF", {0xFFFFFFFF}, {0xFFFFFFFF}},
    {".word 0x12345678 5", {0x12345678, 5}, {0x12345678, 5}},
};

TEST(ByteCodeAssembler, InstructionWordsOfBothFormats) {
    for (const Encoding& e : kEncodings) {
        // Every row shares the same few assertions, so the trace is what tells which text failed.
        SCOPED_TRACE(e.text);
        EXPECT_EQ(Words(AssembleBody(e.text, 15)), e.current);
        if (e.old.empty()) {
            EXPECT_THROW(AssembleBody(e.text, 14), AssetWriterError);
        } else {
            EXPECT_EQ(Words(AssembleBody(e.text, 14)), e.old);
        }
    }
}

// Byte offsets here are push.i 0, bf 8, b 12 and exit.i 16. A branch counts words from its own
// start: bf goes (16 - 8) / 4 = 2 forward, and b goes (0 - 12) / 4 = -3, which is 7FFFFD in 23
// bits. The label table keeps byte offsets instead. One label stands on its own line and the other
// shares a line with its instruction.
TEST(ByteCodeAssembler, LabelsBranchBothWays) {
    const AssembledBody b = AssembleBody("top:\npush.i 1\nbf @end\nb @top\nend: exit.i");
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{0xC0020000, 1, 0xB8000002, 0xB67FFFFD, 0x9D020000}));
    EXPECT_EQ(b.labels.at("top"), 0u);
    EXPECT_EQ(b.labels.at("end"), 16u);
}

// Offsets follow from instruction sizes: the three string pushes start at 0, 8 and 16, the global
// push at 24, the local pop at 32, the call at 40 and the last push at 48. Each reference records
// the start of its instruction, not of its operand word.
TEST(ByteCodeAssembler, ABareBodyListsItsReferences) {
    const AssembledBody b = AssembleBody(
        "push.s \"a\"\npush.s \"b\"\npush.s \"a\"\npush.v global.score\npop.v.v local.i\ncall.i f 2\n.line 4\n"
        ".pos 17\npush.v stack.x[]\n");
    ASSERT_EQ(b.strings.size(), 3u);
    // The second "a" reuses index 0 but still gets a reference of its own, so there are three
    // references to two strings.
    EXPECT_EQ(b.strings[2].index, 0u);
    EXPECT_EQ(b.strings[1].index, 1u);
    EXPECT_EQ(b.strings[1].offset, 8u);
    ASSERT_EQ(b.variables.size(), 3u);
    EXPECT_EQ(b.variables[0].name, "score");
    EXPECT_EQ(b.variables[0].kind, VariableKind::kGlobal);
    EXPECT_EQ(b.variables[0].offset, 24u);
    EXPECT_EQ(b.variables[1].kind, VariableKind::kLocal);
    // The stack scope is listed as an instance variable, and the [] form leaves its flags at 0.
    EXPECT_EQ(b.variables[2].kind, VariableKind::kInstance);
    EXPECT_EQ(b.variables[2].flags, 0u);
    ASSERT_EQ(b.functions.size(), 1u);
    EXPECT_EQ(b.functions[0].name, "f");
    EXPECT_EQ(b.functions[0].offset, 40u);
    ASSERT_EQ(b.lines.size(), 2u);
    EXPECT_TRUE(b.lines[0].isLine);
    EXPECT_EQ(b.lines[0].value, 4);
    // Directives emit no bytes, so .pos takes the offset of the instruction that follows it: the
    // call at 40 is 8 bytes long, giving 48.
    EXPECT_EQ(b.lines[1].offset, 48u);
    EXPECT_FALSE(b.lines[1].isLine);
    // The operand words hold what the loader's chains would: flags for variables, 0 for calls.
    EXPECT_EQ(Words(b)[7], 0xA0000000u);
    // Word 11 is byte 44, the second word of the call at 40; word 7 is byte 28, that of the push
    // at 24.
    EXPECT_EQ(Words(b)[11], 0u);
}

TEST(ByteCodeAssembler, TextThatCannotBeAssembledIsRefusedWithItsLine) {
    // Between them these cover an unknown instruction or type, missing, surplus and malformed
    // operands, an undefined and a repeated label, a variable without a scope, open text, and
    // 70000, which does not fit a 16-bit operand.
    const char* const bad[] = {
        "jump 3",    "push.d",        "push.d x",      "push.d 1 2", "add.d",    "b @nowhere", "a:\na:",
        "push.v hp", "push.s \"open", "pushv.v 70000", "push.t9 1",  "call.i f", ".word",      ".line",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(AssembleBody(text), AssetWriterError);
    }
    try {
        AssembleBody("exit.i\npush.v hp");
        // FAIL records the failure and returns; it is reached only if nothing was thrown.
        FAIL();
    } catch (const AssetWriterError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- in the block

AssetWriter TwoScripts(uint8_t version) {
    // Both bodies read self.hp and call f, so those two chains have two references each, while
    // score has one. Tests below depend on these counts.
    AssetWriter w;
    w.header().bytecodeVersion = version;
    // The body is 8 + 8 + 8 + 4 + 4 = 32 bytes, and the label end stands at 28, before exit.i.
    w.AddCode({.name = "scr_a",
               .text = "push.v self.hp\npop.v.v global.score\ncall.i f 0\npopz.v\nend:\nexit.i",
               .locals = {"i"},
               .secondCount = 4});
    w.AddCode({.name = "scr_b", .text = "push.v self.hp\ncall.i f 0\npopz.v\npush.s \"hi\"\npopz.s"});
    return w;
}

TEST(ByteCodeBlock, CurrentFormatReadsBackWithItsChains) {
    AssetWriter w = TwoScripts(15);
    // This entry adds no bytes: it reuses scr_a's body and starts at its label. It therefore reads
    // back with the same length, 32, and the same first word, but with start 28.
    w.AddCode({.name = "scr_tail", .body = "scr_a", .start = "end"});
    const auto r = blocktest::ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "CODE.count=3");
    const std::string joined = r.Joined();
    // Searching for the beginning of the line leaves the remaining words open; c005ffff is push.v
    // with the self scope.
    EXPECT_NE(joined.find("CODE[0]=\"scr_a length 32 locals 1 second 4 start 0 words c005ffff"), std::string::npos)
        << joined;
    EXPECT_NE(joined.find("CODE[2]=\"scr_tail length 32 locals 0 second 0 start 28 words c005ffff"), std::string::npos)
        << joined;
    EXPECT_LINE(r, "VARI.counts=\"1 1 1\"");
    // The reader walks each chain from its first reference: hp in both bodies, one call of f in each.
    EXPECT_NE(joined.find("VARI[0]=\"hp kind -1 index 0 refs "), std::string::npos) << joined;
    EXPECT_NE(joined.find("VARI[1]=\"score kind -5 index 0 refs "), std::string::npos) << joined;
    EXPECT_NE(joined.find("FUNC[0]=\"f refs "), std::string::npos) << joined;
    EXPECT_LINE(r, "FUNC.locals[0]=\"scr_a: i\"");
    EXPECT_NE(joined.find("]=\"hi\""), std::string::npos) << joined;
}

TEST(ByteCodeBlock, OldFormatReadsBackWithItsChains) {
    const auto r = blocktest::ReadBlock(TwoScripts(14).Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    const std::string joined = r.Joined();
    EXPECT_NE(joined.find("CODE[0]=\"scr_a length 32 words c005ffff"), std::string::npos) << joined;
    // In format 14 the variable reads back with kind 0, where format 15 gives -1 for self.
    EXPECT_NE(joined.find("VARI[0]=\"hp kind 0 index 0 refs "), std::string::npos) << joined;
    EXPECT_NE(joined.find("FUNC[0]=\"f refs "), std::string::npos) << joined;
    AssetWriter shared = TwoScripts(14);
    shared.AddCode({.name = "scr_tail", .body = "scr_a"});
    // AddCode accepts the shared body; the refusal comes from Build, which is why only that call
    // is expected to throw.
    EXPECT_THROW(shared.Build(), AssetWriterError);
}

TEST(ByteCodeBlock, ChainsRunBackwardsWhenAsked) {
    AssetWriter w = TwoScripts(15);
    // The flag has to be set before Build, which lays out the chains.
    w.byteCode().reverseChains = true;
    const auto r = blocktest::ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    const auto forward = blocktest::ReadBlock(TwoScripts(15).Build());
    for (const std::string& line : forward.lines) {
        if (line.rfind("VARI[0]=", 0) != 0) continue;
        // The same references, listed from the last to the first.
        const std::string refs = line.substr(line.find("refs ") + 5);
        // Splits at the first comma, which works because hp has exactly two references. With refs
        // 100,200 the first part is 100 and the second is 200 plus the line's closing quote; the
        // quote is cut off and the parts swapped to expect 200,100.
        const std::string a = refs.substr(0, refs.find(',')), b = refs.substr(refs.find(',') + 1);
        EXPECT_LINE(r, "VARI[0]=\"hp kind -1 index 0 refs " + b.substr(0, b.size() - 1) + "," + a + "\"");
    }
}

TEST(ByteCodeBlock, DescriptionCodeLinesWriteTheBlockAndItsDebugFile) {
    const std::string dir = blocktest::TempPath("code-description");
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it. The doubled backslashes leave \n escapes in the description for its parser to
    // turn into line breaks.
    std::ofstream(dir + "/game.txt") << "header version=15\n"
                                        "script name=scr_a code=0\n"
                                        "code name=scr_a locals=i,j local_slots=4 text=\"push.d 1.5\\n.line 2\\n"
                                        "pop.v.d local.j\\nexit.i\" source=\"a\\nj = 1.5\\n\" line=\"scr_a 10\"\n"
                                        "code name=scr_b body=scr_a\n";
    const std::string run = std::string(QUILL_ASSETWRITER_EXE) + " " + dir + "/game.txt " + dir + "/game.win";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const auto r = blocktest::ReadBlockFile(dir + "/game.win");
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    // The length is 12 for push.d, 8 for pop.v.d and 4 for exit.i. The locals count of 4 comes
    // from local_slots, not from the two names listed.
    EXPECT_NE(r.Joined().find("CODE[0]=\"scr_a length 24 locals 4 second 0 start 0"), std::string::npos) << r.Joined();
    // j is the second name in locals=i,j, hence index 1.
    EXPECT_NE(r.Joined().find("VARI[0]=\"j kind -7 index 1 refs "), std::string::npos) << r.Joined();
    EXPECT_LINE(r, "FUNC.locals[0]=\"scr_a: i,j\"");
    // The debug file: FORM, one DBGI chunk with a record per code index, the line table and the text.
    std::ifstream in(dir + "/game.zzdebug", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> debug((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(debug.size(), 28u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, debug.data() + at, 4);
        return v;
    };
    EXPECT_EQ(std::string(debug.begin(), debug.begin() + 4), "FORM");
    // The size field leaves out the 8 bytes of tag and size before the data.
    EXPECT_EQ(u32(4), debug.size() - 8);
    EXPECT_EQ(std::string(debug.begin() + 8, debug.begin() + 12), "DBGI");
    EXPECT_EQ(u32(16), 2u);
    // Both values are offsets from the start of the file, so they index the buffer directly.
    const uint32_t lines = u32(20), source = u32(24);
    EXPECT_EQ(u32(28), 0u);  // scr_b has neither
    EXPECT_EQ(u32(32), 0u);
    EXPECT_EQ(u32(lines), 2u);
    EXPECT_EQ(u32(lines + 4), 12u);  // the code offset of pop.v.d
    EXPECT_EQ(u32(lines + 8), 17u);  // line 2 of the source: after the directive and "a\n"
    // The comparison reads up to a zero byte, so the text must be zero-terminated in the file.
    EXPECT_STREQ(reinterpret_cast<const char*>(debug.data() + source), "#line scr_a 10\na\nj = 1.5\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
