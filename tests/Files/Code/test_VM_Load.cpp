// The load-time fix-ups of CODE, VARI and FUNC over blocks of both byte-code formats, booted through the
// program's start-up: the loaded words against the Python model, the edge cases of each pass, unknown names,
// and damaged blocks refused with their messages.
#include <unistd.h>

#include "ByteCodeSupport.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Format.h"
#include "support/LoaderSeeds.h"

using assetwriter::AssembleBody;
using assetwriter::AssetWriter;
using assetwriter::CodeEntry;
using bytecode::ByteCodeTest;
using bytecode::WordAt;

namespace {

// Two scripts whose chains cross bodies: instance, global, built-in and local variables with every flag
// combination the format has, and calls of a built-in.
constexpr const char* kFirst = R"(push.d 1.5
pop.v.d self.hp
push.v global.points
push.i 3
pop.v.v stack.hp
push.v self.arr[]
push.v id+7.hp
push.v builtin.x
call.i sin 1
popz.v
loop:
push.v 3.hp
bf @loop
exit.i)";
// hp, points and sin occur in both bodies, so their chains run from one into the other. The local
// j is used before i although only i is declared, which separates the order of use from the order
// of the declared names.
constexpr const char* kSecond = R"(push.v other.hp
push.v global.points
call.i sin 1
pop.v.v local.j
push.v local.i
ret.v)";

// The same two scripts serve every format and chain direction. The declared local i comes first in
// the second script's numbering, and j, known only from its use, follows it.
AssetWriter Program(uint8_t version, bool reverse) {
    AssetWriter w;
    w.header().bytecodeVersion = version;
    w.byteCode().reverseChains = reverse;
    w.byteCode().globals = {"lives"};  // points gets global index 1
    w.AddCode({.name = "scr_first", .text = kFirst});
    w.AddCode({.name = "scr_second", .text = kSecond, .locals = {"i"}});
    return w;
}

struct Format {
    uint8_t version;
    bool reverse;
};

// Joins the loading fixture with a format and chain direction, so that each test body runs once
// per combination.
class FixupTest : public ByteCodeTest, public ::testing::WithParamInterface<Format> {};

// Every body's words after the load equal the model's; every variable operand keeps its flags and gets the id
// its VARI entry names; every call gets sin's callable id.
TEST_P(FixupTest, LoadedWordsEqualThePythonModel) {
    const Format f = GetParam();
    const std::vector<uint8_t> block = Program(f.version, f.reverse).Build();
    ASSERT_TRUE(Load(block)) << miniworld::g_Log;
    // The model works on the block as written, not on the loaded image, so it owes nothing to the
    // fix-ups under test.
    const auto model = bytecode::ModelFixups(block, {"x"}, {"sin"});
    ASSERT_EQ(model.size(), 2u);
    ASSERT_EQ(VM_CodeCount(), 2);
    // Ids of built-ins are asked of the running program, since they depend on its tables. The
    // limit check keeps x apart from the named variables, whose ids start at 100000.
    int32_t sin = -1;
    ASSERT_TRUE(Code_Function_Find("sin", &sin));
    const int32_t x = Variable_BuiltIn_Find("x");
    ASSERT_GE(x, 0);
    ASSERT_LT(x, VARIABLE_BUILTIN_LIMIT);
    // Format 14 numbers names in VARI order: hp, points, arr, then the second script's j and i.
    const bool current = f.version >= 15;
    // In the current format each scope counts for itself, so hp and i are both 100000, and arr,
    // points and j are all 100001. An id alone therefore does not identify a variable there.
    // Format 14 runs one count through all five names.
    const std::map<std::string, int32_t> ids = {{"hp", 100000 + 0},
                                                {"points", 100001},
                                                {"arr", current ? 100001 : 100002},
                                                {"x", x},
                                                {"j", current ? 100001 : 100003},
                                                {"i", current ? 100000 : 100004}};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const VMCodeEntry* e = VM_GetCodeEntry(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(LoadedWords(e->bodyOffset, e->length), model.at(e->bodyOffset));
        // Assembling the text again gives the offset and flags of each reference independently of
        // the load.
        const auto body = AssembleBody(i == 0 ? kFirst : kSecond, f.version);
        for (const auto& v : body.variables) {
            SCOPED_TRACE(v.name);
            // An instruction word comes first and its reference word follows, hence the 4 added to
            // the offset.
            const uint32_t word = WordAt(g_Game.image, e->bodyOffset + v.offset + 4);
            // Format 14's 29-bit distance reaches into bit 28, which then carries the distance's sign.
            const uint32_t kept = current ? VR_FLAG_MASK : 0xE0000000;
            // Both sides are masked because the bits outside kept hold the id or what is left of
            // the chain distance.
            EXPECT_EQ(word & kept, v.flags & kept);
            EXPECT_EQ(static_cast<int32_t>(word & VR_ID_MASK), ids.at(v.name));
        }
        for (const auto& c : body.functions)
            EXPECT_EQ(WordAt(g_Game.image, e->bodyOffset + c.offset + 4), uint32_t(sin));
    }
    if (f.reverse) {
        // The hp chain starts at its last reference and runs backwards: bit 27 of the distance is set.
        const VMCodeEntry* second = VM_GetCodeEntry(1);
        const auto body = AssembleBody(kSecond, f.version);
        // Read from the block as written, because the load has overwritten the distance in the
        // image. The first variable of the second script is other.hp, the last hp reference of the
        // program and so the head of the backward chain.
        EXPECT_NE(WordAt(block.data(), second->bodyOffset + body.variables[0].offset + 4) & 0x08000000u, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, FixupTest,
                         ::testing::Values(Format{15, false}, Format{15, true}, Format{14, false}, Format{14, true}),
                         [](const auto& info) {
                             // Test names must be unique and may hold no punctuation, so both
                             // parameters are spelled out, as in Version14Backwards.
                             return "Version" + std::to_string(info.param.version) +
                                    (info.param.reverse ? "Backwards" : "Forwards");
                         });

TEST_F(ByteCodeTest, InstanceCountZeroReadsAsTwoAndTheCountsAreLoggedInOrder) {
    AssetWriter w = Program(15, false);
    // Set after Program has made its scripts but before Build, which writes the counts. The two
    // globals of the log are lives and points.
    w.byteCode().instanceCount = 0;
    w.byteCode().localCount = 5;
    ASSERT_TRUE(Load(w.Build())) << miniworld::g_Log;
    EXPECT_NE(miniworld::g_Log.find("VARI_Load()\ngot 2 global variables\ngot 2 instance variables\n"
                                    "got 5 local variables\n"),
              std::string::npos)
        << miniworld::g_Log;
    EXPECT_EQ(VM_VariableCounts().instances, 2);
    // Here -5 selects the globals and -1 the instance variables. Neither belongs to a script, so
    // the script name may be null.
    EXPECT_EQ(Code_Variable_GetName(nullptr, -5, 100001), std::string("points"));
    EXPECT_EQ(Code_Variable_GetName(nullptr, -1, 100000), std::string("hp"));
}

// Every old opcode (no operand, so each word is one instruction) against the table of the current slots,
// with the words the named cases give.
TEST_F(ByteCodeTest, OldOpcodesAreRenumberedRowByRow) {
    // Indexed by the old opcode. The six old comparisons, 17 to 22, share slot 21, so later
    // opcodes move down: old 23 becomes 22 and old 30 becomes 29. Old 31 keeps its number.
    constexpr uint8_t kSlot[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                   20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    std::string text;
    std::vector<uint32_t> words;
    // The filler shows which bits survive: the 0xC3 byte must come through for every opcode, and
    // 0x5A for all but the comparisons. The top three bits stay clear, so no word asks for an
    // operand.
    for (uint32_t old = 0; old < 32; ++old) words.push_back(old << 24 | 0x00C35A00);
    words.push_back(0x13000000);  // old equal
    words.push_back(0xB7000003);  // old b with the branch flag
    words.push_back(0x9F000000);
    words.push_back(0xFFFF0000);
    for (uint32_t w : words) text += ".word " + std::to_string(w) + "\n";
    AssetWriter w;
    w.header().bytecodeVersion = 14;
    w.AddCode({.name = "scr_old", .text = text});
    const std::vector<uint8_t> block = w.Build();
    ASSERT_TRUE(Load(block)) << miniworld::g_Log;
    const VMCodeEntry* e = VM_GetCodeEntry(0);
    const std::vector<uint32_t> loaded = LoadedWords(e->bodyOffset, e->length);
    EXPECT_EQ(loaded, bytecode::ModelFixups(block, {}, {}).at(e->bodyOffset));
    for (uint32_t old = 0; old < 32; ++old) {
        SCOPED_TRACE(old);
        EXPECT_EQ(VM_Slot(loaded[old]), kSlot[old]);
        EXPECT_EQ(loaded[old] & 0x00FF00FF, 0x00C30000u);
        // A comparison's kind moves into this byte, counted from 16: old 19 gives 3, as in
        // 0x15000300 below. Every other opcode keeps its 0x5A.
        EXPECT_EQ((loaded[old] >> 8) & 0xFF, kSlot[old] == VM_SET ? old - 16 : 0x5Au);
    }
    EXPECT_EQ(loaded[32], 0x15000300u);
    // Only the low five bits of the top byte are renumbered: 0xB7 is flag bits 0xA0 with opcode
    // 23, which becomes 22 and gives 0xB6. The branch distance 3 stays.
    EXPECT_EQ(loaded[33], 0xB6000003u);
    EXPECT_EQ(loaded[34], 0x9F000000u);
    EXPECT_EQ(VM_Slot(loaded[34]), uint32_t(VM_BREAK));  // runs as popz: its byte is not 0xFF
    EXPECT_EQ(loaded[35], 0xFFFF0000u);
}

TEST_F(ByteCodeTest, CurrentFormatCodePassChangesNoWord) {
    AssetWriter w;
    // In format 14 the first, second and fourth words would change, for instance 0x13 to 0x15. The
    // body has no variable reference and no call, so the later passes leave it alone too and a
    // plain byte comparison is enough.
    w.AddCode({.name = "scr_raw", .text = ".word 0x13000000 0xB7000003 0x9F000000 0x07AB1200\npush.d 2.5\nadd.d.d"});
    const std::vector<uint8_t> block = w.Build();
    ASSERT_TRUE(Load(block));
    const VMCodeEntry* e = VM_GetCodeEntry(0);
    EXPECT_EQ(std::memcmp(g_Game.image + e->bodyOffset, block.data() + e->bodyOffset, e->length), 0);
}

// With no call in the program there are no function entries, yet the local names in the same chunk
// must still be read. They are kept per script: the id that names second in scr_locals is unknown
// under another script name.
TEST_F(ByteCodeTest, FunctionChunkWithoutFunctionsStillHandsOverTheLocalNames) {
    AssetWriter w;
    w.AddCode({.name = "scr_locals", .text = "exit.i", .locals = {"first", "second"}});
    ASSERT_TRUE(Load(w.Build()));
    EXPECT_EQ(Code_Variable_GetName("scr_locals", -7, 100000), std::string("first"));
    EXPECT_EQ(Code_Variable_GetName("scr_locals", -7, 100001), std::string("second"));
    EXPECT_EQ(Code_Variable_GetName("scr_other", -7, 100001), std::string("<unknown variable>"));
}

TEST_F(ByteCodeTest, UnknownNamesEndTheLoadWithTheirReport) {
    struct Case {
        const char* text;
        const char* report;
    } cases[] = {
        {"push.v builtin.no_such_variable\npopz.v", "Error on load\nUnable to find variable no_such_variable\n"},
        {"call.i no_such_function 0\npopz.v", "Error on load\nUnable to find function no_such_function\n"},
    };
    // Both formats must report an unknown function, but only the current one can meet an unknown
    // variable.
    for (uint8_t version : {14, 15}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.report);
            // Format 14 has no unknown variables: a name that is no built-in is a new global.
            if (version == 14 && std::strstr(c.report, "variable") != nullptr) continue;
            AssetWriter w;
            w.header().bytecodeVersion = version;
            w.AddCode({.name = "scr_bad", .text = c.text});
            EXPECT_FALSE(Load(w.Build()));
            EXPECT_EQ(fatal_, c.report);
            // The world is stopped after each refused load so that the next case starts afresh.
            world_.Stop();
        }
    }
}

// Runs the real program as a process of its own, because the exit code cannot be seen from the
// in-process loads above.
TEST(ByteCodeProgram, UnknownVariableEndsTheDataProgramWithCodeOne) {
    AssetWriter w;
    w.AddCode({.name = "scr_bad", .text = "push.v builtin.no_such_variable\npopz.v"});
    w.AddRoom({.name = "rm"});
    const std::string path = bytecode::TempFile("unknown.win");
    w.WriteFile(path);
    const RunResult r = RunProgramErrors(QUILLRUN_DATA, "-headless -game " + path);
    std::remove(path.c_str());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Error on load\nUnable to find variable no_such_variable\n"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------- damaged blocks

uint32_t U32(const std::vector<uint8_t>& b, uint32_t at) { return WordAt(b.data(), at); }
// Overwrites four bytes in place, so the block keeps its length and at + 4 must not pass its end.
void Put(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Data offset of the chunk tagged tag.
uint32_t ChunkAt(const std::vector<uint8_t>& b, const char* tag) {
    // Starts behind the outer eight-byte header and steps from chunk to chunk by the eight bytes
    // of tag and length plus the data length. The result 0 means not found and cannot be mistaken
    // for data, which starts at 16 or later.
    for (uint32_t at = 8; at + 8 <= b.size(); at += 8 + U32(b, at + 4))
        if (std::memcmp(b.data() + at, tag, 4) == 0) return at + 8;
    return 0;
}

// The chunk's data as the writer made it, to be given back changed.
std::vector<uint8_t> ChunkBytes(const std::vector<uint8_t>& b, const char* tag) {
    // The data length is the word just before the data. The tag must be in the block, since a
    // result of 0 from ChunkAt would read outside it.
    const uint32_t at = ChunkAt(b, tag);
    return std::vector<uint8_t>(b.begin() + at, b.begin() + at + U32(b, at - 4));
}

// Each row sets one of the two functions and leaves the other null. The version matters, as the
// entry layouts of the two formats differ.
struct Damage {
    const char* what;
    uint8_t version;
    // Changes the written block, or the writer (for chunks whose length changes).
    void (*block)(std::vector<uint8_t>& b);
    // Gets the good block as well, so that it can take a chunk out, change its length and hand it
    // back to the writer.
    void (*writer)(AssetWriter& w, const std::vector<uint8_t>& good);
    // Looked for anywhere in the log, so a row may give just the stable beginning of a message.
    const char* message;
};

// The chunk begins with a count, followed by one word per entry. That word is an offset in the
// whole block, so Put can use the result directly.
uint32_t Entry(const std::vector<uint8_t>& b, uint32_t i) { return U32(b, ChunkAt(b, "CODE") + 4 + 4 * i); }

// Offsets follow the current layout unless a row says 14. VARI has a 12-byte header and 20-byte
// entries with the name at 0, the reference count at 12 and the first reference at 16. FUNC has a
// count and 12-byte entries with the first reference at 8; behind its single entry come the script
// count and the first local-name list.
const Damage kDamage[] = {
    {"an entry offset past the block", 15, [](auto& b) { Put(b, ChunkAt(b, "CODE") + 4, 0x7FFFFFF0); }, nullptr,
     "Damaged Chunk CODE: entry 0 at 2147483632 lies outside the block"},
    {"a relative offset out of the block", 15, [](auto& b) { Put(b, Entry(b, 1) + 12, 0x40000000); }, nullptr,
     "Damaged Chunk CODE: the byte code of entry 1"},
    {"a format-14 body past the block", 14, [](auto& b) { Put(b, Entry(b, 0) + 4, 0x00FFFFF0); }, nullptr,
     "Damaged Chunk CODE: the byte code of entry 0"},
    {"a start offset off a word", 15, [](auto& b) { Put(b, Entry(b, 1) + 16, 6); }, nullptr,
     "Damaged Chunk CODE: entry 1 starts at 6"},
    {"a start offset past its body", 15, [](auto& b) { Put(b, Entry(b, 1) + 16, 4000); }, nullptr,
     "Damaged Chunk CODE: entry 1 starts at 4000"},
    {"a chain position off a word", 15,
     [](auto& b) { Put(b, ChunkAt(b, "VARI") + 12 + 16, U32(b, ChunkAt(b, "VARI") + 12 + 16) + 2); }, nullptr,
     "Damaged Chunk VARI: reference 0 of entry 0"},
    {"a chain into the header", 15, [](auto& b) { Put(b, ChunkAt(b, "VARI") + 12 + 16, 16); }, nullptr,
     "Damaged Chunk VARI: reference 0 of entry 0 at 16 is not an instruction of the byte code"},
    {"a chain whose distance leaves the byte code", 15,
     [](auto& b) {
         // The first reference stays good and only its distance is replaced, with the top four
         // bits kept, so the error must name reference 1. Bit 27 is clear in the new distance,
         // which makes it a long step forwards.
         const uint32_t first = U32(b, ChunkAt(b, "VARI") + 12 + 16);
         Put(b, first + 4, (U32(b, first + 4) & 0xF0000000) | 0x07FFFFF0);
     },
     nullptr, "Damaged Chunk VARI: reference 1 of entry 0"},
    {"more references than words", 15, [](auto& b) { Put(b, ChunkAt(b, "VARI") + 12 + 12, 100000); }, nullptr,
     "Damaged Chunk VARI: entry 0 has 100000 references, more than the"},
    {"a variable name that is no string", 15, [](auto& b) { Put(b, ChunkAt(b, "VARI") + 12, 5); }, nullptr,
     "Damaged Chunk VARI: entry 0 names no string (5)"},
    {"variable counts no table can hold", 15, [](auto& b) { Put(b, ChunkAt(b, "VARI"), 0xFFFFFFF0); }, nullptr,
     "Damaged Chunk VARI: its counts"},
    {"a VARI of part of an entry", 15, nullptr,
     [](AssetWriter& w, const std::vector<uint8_t>& good) {
         // One entry of 20 bytes and 8 more make the 28 of the message. The other resizing rows
         // work alike: 12 - 4 gives 8, and 12 + 4 gives 16.
         std::vector<uint8_t> v = ChunkBytes(good, "VARI");
         v.resize(v.size() + 8);
         w.AddRawChunk("VARI", v);
     },
     "Damaged Chunk VARI: 28 bytes after its header are no whole number of 20-byte entries"},
    {"an old VARI of part of an entry", 14, nullptr,
     [](AssetWriter& w, const std::vector<uint8_t>& good) {
         std::vector<uint8_t> v = ChunkBytes(good, "VARI");
         v.resize(v.size() - 4);
         w.AddRawChunk("VARI", v);
     },
     "Damaged Chunk VARI: 8 bytes are no whole number of 12-byte entries"},
    {"a FUNC count past the chunk", 15, [](auto& b) { Put(b, ChunkAt(b, "FUNC"), 7); }, nullptr,
     "Damaged Chunk FUNC: 7 function entries and the script count do not fit"},
    {"a call chain into the header", 15, [](auto& b) { Put(b, ChunkAt(b, "FUNC") + 4 + 8, 20); }, nullptr,
     "Damaged Chunk FUNC: reference 0 of entry 0 at 20 is not an instruction"},
    {"a local-name list past the chunk", 15, [](auto& b) { Put(b, ChunkAt(b, "FUNC") + 4 + 12 + 4, 1000); }, nullptr,
     "Damaged Chunk FUNC: the local-name list of script 0 runs past the chunk"},
    {"an old FUNC of part of an entry", 14, nullptr,
     [](AssetWriter& w, const std::vector<uint8_t>& good) {
         std::vector<uint8_t> v = ChunkBytes(good, "FUNC");
         v.push_back(0);
         v.push_back(0);
         v.push_back(0);
         v.push_back(0);
         w.AddRawChunk("FUNC", v);
     },
     "Damaged Chunk FUNC: 16 bytes are no whole number of 12-byte entries"},
    {"an old operand past its body", 14, nullptr,
     [](AssetWriter& w, const std::vector<uint8_t>&) {
         // Added behind scr_a and scr_b, so it is entry 2, and its operand would begin at 4, right
         // where the body ends.
         w.AddCode({.name = "scr_cut", .text = ".word 0x40000000"});  // old push.d without its 8 bytes
     },
     "Damaged Chunk CODE: the operand at 4 of entry 2 runs past its byte code"},
};

// The rows of kDamage rely on this program: two hp references, so that reference 1 exists, one
// call, and one variable entry. In the current format scr_b shares the 36-byte body of scr_a and
// starts at 32, which gives the start-offset rows something to damage: 6 is off a word and 4000 is
// past the end. Format 14 gets a second body instead.
AssetWriter DamageBase(uint8_t version) {
    AssetWriter w;
    w.header().bytecodeVersion = version;
    w.AddCode({.name = "scr_a",
               .text = "push.v self.hp\npop.v.v self.hp\ncall.i sin 0\npopz.v\nb @end\nend:\nexit.i",
               .locals = {"i"}});
    if (version >= 15)
        w.AddCode({.name = "scr_b", .body = "scr_a", .start = "end"});
    else
        w.AddCode({.name = "scr_b", .text = "exit.i"});
    return w;
}

TEST_F(ByteCodeTest, DamagedBlocksAreRefusedWithTheirMessage) {
    for (const Damage& d : kDamage) {
        SCOPED_TRACE(d.what);
        AssetWriter w = DamageBase(d.version);
        const std::vector<uint8_t> good = w.Build();
        // The undamaged block must load first, so that the refusal below can only come from the
        // damage.
        ASSERT_TRUE(Load(good)) << miniworld::g_Log;
        world_.Stop();
        std::vector<uint8_t> bad = good;
        // A block change works on the copy. A writer change alters w, which is made anew for each
        // row, and the block is built again.
        if (d.block != nullptr) d.block(bad);
        if (d.writer != nullptr) {
            d.writer(w, good);
            bad = w.Build();
        }
        EXPECT_FALSE(Load(bad));
        EXPECT_NE(miniworld::g_Log.find(d.message), std::string::npos) << miniworld::g_Log;
        world_.Stop();
    }
}

// ---------------------------------------------------------------- fuzz seeds

TEST_F(ByteCodeTest, LoaderSeedsOfByteCodeAreTheWritersOutputAndLoad) {
    // The programs of the tests above double as seeds, so changing Program or DamageBase also
    // calls for new committed files. Between them they cover both formats, both chain directions
    // and a body shared by two entries.
    const std::pair<const char*, AssetWriter> seeds[] = {
        {"bytecode15.win", Program(15, true)},
        {"bytecode14.win", Program(14, false)},
        {"bytecode_shared.win", DamageBase(15)},
    };
    for (const auto& [name, writer] : seeds) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = writer.Build();
        // Compares with the committed file first; the load after it shows that the same bytes are
        // a good program.
        support::ExpectCommittedSeed(name, bytes);
        EXPECT_TRUE(Load(bytes)) << miniworld::g_Log;
        world_.Stop();
    }
}

}  // namespace
