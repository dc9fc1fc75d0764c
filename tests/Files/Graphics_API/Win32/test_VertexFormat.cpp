// Vertex formats on the recording device: the built-ins' ids, messages and
// layouts, the declaration each format asks the device for, deletion while a
// vertex buffer holds a format, and the byte swap against Python's struct.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Platform/Graphics/test/GraphicsFake.h"

using fntest::Call;
using fntest::CallReal;
using fntest::Real;
using fntest::Str;

namespace {

using fntest::Report;
using fntest::Reports;

// Counts calls of the batch flush hook. It is at file scope so that the captureless lambda in
// SetUp can reach it.
int g_flushes = 0;

// Runs the vertex format built-ins against a recording device made afresh for each test. Script
// errors are captured as reports instead of being shown, and TearDown checks that no vertex
// declaration is left behind.
class VertexFormatTest : public fntest::FunctionTest {
  protected:
    void SetUp() override {
        FunctionTest::SetUp();
        GraphicsFake_Reset();
        ASSERT_TRUE(Graphics_CreateInterface(nullptr));
        GraphicsPresentParams p;
        p.width = 64;
        p.height = 64;
        ASSERT_EQ(Graphics_CreateDevice(nullptr, 0x42, p), GRAPHICS_OK);
        InitVertexFormatFunctions();
        // The report list and the flush count are shared by the tests in this program, so both
        // start empty here.
        Reports().clear();
        g_flushes = 0;
        VertexFormat_SetBatchFlush([] { ++g_flushes; });
        Error_SetReportSink(fntest::CaptureReportAndKind);
    }
    void TearDown() override {
        // The formats go first, since they own device declarations; only then can the live count
        // be expected to be 0. Resetting the fake device before that check would make it
        // meaningless.
        VertexFormat_Reset();
        VertexFormat_SetBatchFlush(nullptr);
        EXPECT_EQ(GraphicsFake_LiveDeclarations(), 0);
        GraphicsFake_Reset();
        FunctionTest::TearDown();
    }
    // The one report since the last call ("" for none).
    static std::string Take(bool* fatal = nullptr) {
        // Reading also clears the list, so each call covers just what was reported since the
        // previous one. The fatal flag is written only when there is a report; otherwise the
        // caller's value stays.
        EXPECT_LE(Reports().size(), 1u);
        if (Reports().empty()) return "";
        const Report r = Reports().back();
        Reports().clear();
        if (fatal) *fatal = r.fatal;
        return r.text;
    }
    static double Do(const char* name) { return CallReal(name, {}); }
    // A format of the add built-ins named, ended; its id.
    static double Make(std::initializer_list<const char*> adds) {
        // An empty list is allowed and gives a format with no elements, which the layout test
        // uses.
        Do("vertex_format_begin");
        for (const char* a : adds) Do(a);
        return Do("vertex_format_end");
    }
};

TEST_F(VertexFormatTest, IdsStartAtTheFlagBitAndDeletedIdsAreReused) {
    // An id is the table index with bit 24 added: index 0 is 16777216 (0x1000000) and index 1 is
    // 16777217.
    const double first = Make({"vertex_format_add_position"});
    EXPECT_EQ(first, 16777216.0);
    EXPECT_EQ(Make({"vertex_format_add_colour"}), 16777217.0);
    EXPECT_EQ(CallReal("vertex_format_delete", {Real(first)}), -1);
    EXPECT_EQ(g_flushes, 1) << "the batch is drawn before its format goes";
    EXPECT_EQ(VertexFormat_Find(16777216), nullptr);
    // The freed index 0 is taken before the table grows, so a script that keeps an id after
    // deleting it may later reach a different format.
    EXPECT_EQ(Make({"vertex_format_add_normal"}), first);
    // A plain index (the bit cleared) and an unknown id match nothing.
    for (double id : {0.0, 1.0, 16777216.0 + 7}) {
        // Deleting an id that matches nothing is silent: no report, no flush, and both live
        // formats stay in place.
        CallReal("vertex_format_delete", {Real(id)});
        EXPECT_NE(VertexFormat_Find(16777216), nullptr);
        EXPECT_NE(VertexFormat_Find(16777217), nullptr);
    }
    EXPECT_EQ(g_flushes, 1);
    EXPECT_EQ(Take(), "");
    // Outside the table, below the bit, negative.
    EXPECT_EQ(VertexFormat_Find(5), nullptr);
    // The table count is one past the last index, so this id has the flag bit but no entry.
    EXPECT_EQ(VertexFormat_Find(0x1000000 + VertexFormat_TableCount()), nullptr);
    EXPECT_EQ(VertexFormat_Find(-1), nullptr);
}

TEST_F(VertexFormatTest, LayoutsDeclarationsAndTheDeviceRecord) {
    struct Case {
        std::vector<const char*> adds;
        std::vector<int32_t> offsets;
        int32_t stride;
        std::vector<GraphicsVertexElement> declared;
    } cases[] = {
        {{"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_textcoord"},
         {0, 12, 16},
         24,
         {{0, GDECL_FLOAT3, GDECLUSAGE_POSITION, 0},
          {12, GDECL_COLOR, GDECLUSAGE_COLOR, 0},
          {16, GDECL_FLOAT2, GDECLUSAGE_TEXCOORD, 0}}},
        {{"vertex_format_add_position", "vertex_format_add_textcoord", "vertex_format_add_normal",
          "vertex_format_add_textcoord"},
         {0, 8, 16, 28},
         36,
         {{0, GDECL_FLOAT2, GDECLUSAGE_POSITION, 0},
          {8, GDECL_FLOAT2, GDECLUSAGE_TEXCOORD, 0},
          {16, GDECL_FLOAT3, GDECLUSAGE_NORMAL, 0},
          {28, GDECL_FLOAT2, GDECLUSAGE_TEXCOORD, 1}}},
    };
    // Offsets are running sums of element sizes. In the first case 12 bytes of position, 4 of
    // colour and 8 of texture coordinates start at 0, 12 and 16 and give stride 24. The second
    // adds 8, 8, 12 and 8 for stride 36, and its second texture coordinate gets usage index 1.
    for (const Case& c : cases) {
        Do("vertex_format_begin");
        for (const char* a : c.adds) Do(a);
        const VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(Do("vertex_format_end")));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->elementCount, static_cast<int32_t>(c.offsets.size()));
        for (int32_t i = 0; i < f->elementCount; ++i) {
            EXPECT_EQ(f->elements[i].offset, c.offsets[static_cast<size_t>(i)]);
            // Each element owns the bit of its position, so the mask of a whole format is a run of
            // ones: 7 for three elements, 15 for four.
            EXPECT_EQ(f->elements[i].bit, 1u << i);
        }
        EXPECT_EQ(f->stride, c.stride);
        EXPECT_EQ(f->elementMask, (1u << f->elementCount) - 1);
        std::vector<GraphicsVertexElement> got;
        ASSERT_TRUE(GraphicsFake_Declaration(f->declaration, &got));
        ASSERT_EQ(got.size(), c.declared.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, c.declared[i].offset) << i;
            EXPECT_EQ(got[i].type, c.declared[i].type) << i;
            EXPECT_EQ(got[i].usage, c.declared[i].usage) << i;
            EXPECT_EQ(got[i].usageIndex, c.declared[i].usageIndex) << i;
        }
        const std::vector<VertexDeclarationEntry> list = f->DeclarationEntries();
        // The entry list carries one more item than the device recorded: the closing entry with
        // stream 0xFF and type 17, Direct3D's end marker.
        ASSERT_EQ(list.size(), got.size() + 1);
        EXPECT_EQ(list.back().stream, 0xFF);
        EXPECT_EQ(list.back().type, 17);
    }
    // begin, end: stride 0 and a declaration of the end entry alone, which
    // the device refuses; the format is registered all the same.
    const VertexFormat* empty = VertexFormat_Find(static_cast<int32_t>(Make({})));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->stride, 0);
    const std::vector<VertexDeclarationEntry> list = empty->DeclarationEntries();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].stream, 0xFF);
    EXPECT_EQ(list[0].offset, 0);
    EXPECT_EQ(list[0].type, 17);
    // The three fields are combined with OR, so a single comparison with 0 proves that all of them
    // are zero.
    EXPECT_EQ(list[0].method | list[0].usage | list[0].usageIndex, 0);
    EXPECT_EQ(empty->declaration, 0u);
    EXPECT_EQ(Take(), "");
}

// Every type and usage of add_custom becomes its device type and usage; the
// usage index counts earlier elements of the same script usage code.
TEST_F(VertexFormatTest, CustomElementsDeclareEveryTypeAndUsage) {
    // Both tables are indexed by script code minus 1: types run from 1 to 6 and usages from 1 to
    // 14.
    const uint8_t kType[] = {GDECL_FLOAT1, GDECL_FLOAT2, GDECL_FLOAT3, GDECL_FLOAT4, GDECL_COLOR, GDECL_UBYTE4};
    const uint8_t kUsage[] = {0, 10, 3, 5, 1, 1, 6, 6, 7, 8, 9, 11, 12, 13};
    Do("vertex_format_begin");
    // The type cycles while the usage counts up, so usage 6 gets type 6, usage 7 starts again at
    // type 1 and usage 14 gets type 2. Fourteen elements thus cover every type at least twice.
    for (int usage = 1; usage <= 14; ++usage)
        CallReal("vertex_format_add_custom", {Real((usage - 1) % 6 + 1), Real(usage)});
    // A fifteenth element repeats usage 6, the one case here where the usage index must rise to 1.
    CallReal("vertex_format_add_custom", {Real(6), Real(6)});
    const VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(Do("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Take(), "");
    std::vector<GraphicsVertexElement> got;
    ASSERT_TRUE(GraphicsFake_Declaration(f->declaration, &got));
    ASSERT_EQ(got.size(), 15u);
    int32_t offset = 0;
    for (int usage = 1; usage <= 15; ++usage) {
        const int type = usage == 15 ? 6 : (usage - 1) % 6 + 1;
        const int code = usage == 15 ? 6 : usage;
        const GraphicsVertexElement& e = got[static_cast<size_t>(usage - 1)];
        EXPECT_EQ(e.offset, offset) << usage;
        EXPECT_EQ(e.type, kType[type - 1]) << usage;
        EXPECT_EQ(e.usage, kUsage[code - 1]) << usage;
        // Script usages 5 and 6 share a device usage, as do 7 and 8, yet each first appearance has
        // index 0. Counting by device usage instead would give 6 and 8 index 1 here.
        EXPECT_EQ(e.usageIndex, usage == 15 ? 1 : 0) << usage;
        // The expected offset is built up from the element sizes alone, so after the loop it must
        // equal the stride.
        offset += VertexElement_Size(type);
    }
    EXPECT_EQ(f->stride, offset);
}

TEST_F(VertexFormatTest, MessagesAndWhatTheyLeave) {
    EXPECT_EQ(Do("vertex_format_end"), -1);
    EXPECT_EQ(Take(), "vertex_format_end(): Can't end format, you haven't started one yet.");
    EXPECT_EQ(Do("vertex_format_add_normal"), -1);
    EXPECT_EQ(Take(), "vertex_format_add_normal(): haven't started a new format.");
    // A begin with a wrong argument count must not open a format; the plain begin after it
    // succeeds without a report, which shows that none was open.
    EXPECT_EQ(CallReal("vertex_format_begin", {Real(1)}), -1);
    EXPECT_EQ(Take(), "vertex_format_begin(): Illegal argument count");
    // Success returns -1 as well, so the return value cannot tell success from failure; the
    // absence of a report does.
    EXPECT_EQ(Do("vertex_format_begin"), -1);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(Do("vertex_format_begin"), -1);
    EXPECT_EQ(Take(), "vertex_format_begin(): Can't start a new format, still creating another one.");
    // Calls with a wrong argument count neither add an element nor end the format: it is still
    // being built below, and its element count is still 0.
    EXPECT_EQ(CallReal("vertex_format_add_position", {Real(1)}), -1);
    EXPECT_EQ(Take(), "vertex_format_add_position(): Illegal argument count");
    EXPECT_EQ(CallReal("vertex_format_end", {Real(1)}), -1);
    EXPECT_EQ(Take(), "vertex_format_end(): Illegal argument count");
    // This pointer is used for the checks up to vertex_format_end, to see what the failed and
    // successful calls did to the open format.
    const VertexFormat* building = VertexFormat_Building();
    ASSERT_NE(building, nullptr);
    // Arguments that are not reals ('s': the text of the number) count as 0.
    const struct {
        char typeKind;
        double type;
        char usageKind;
        double usage;
        std::vector<std::string> messages;
    } customs[] = {
        {'r', 7, 'r', 1, {"vertex_format_add_custom(): illegal types"}},
        {'r', 0, 'r', 1, {"vertex_format_add_custom(): illegal types"}},
        {'r', 1, 'r', 15, {"vertex_format_add_custom(): illegal usage"}},
        {'r', 1, 'r', 0, {"vertex_format_add_custom(): illegal usage"}},
        {'s', 3, 'r', 1, {"vertex_format_add_custom(): incorrect formats.", "vertex_format_add_custom(): illegal types"}},
        {'r', 3, 's', 1, {"vertex_format_add_custom(): incorrect formats.", "vertex_format_add_custom(): illegal usage"}},
    };
    // Kind 's' passes the number as text, so type 3 arrives as "3". It is reported as an incorrect
    // format and then read as 0, which is below the first valid code and brings the second
    // message.
    auto value = [](char kind, double d) { return kind == 's' ? Str(std::to_string(static_cast<int>(d))) : Real(d); };
    for (const auto& c : customs) {
        EXPECT_EQ(CallReal("vertex_format_add_custom", {value(c.typeKind, c.type), value(c.usageKind, c.usage)}), -1);
        // The count is asserted, not just expected, because the loop below indexes the reports by
        // message.
        ASSERT_EQ(Reports().size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(Reports()[i].text, c.messages[i]);
            EXPECT_FALSE(Reports()[i].fatal);
        }
        Reports().clear();
        // A refused element must leave no trace; a stride that had already grown would shift every
        // element added later.
        EXPECT_EQ(building->elementCount, 0);
        EXPECT_EQ(building->stride, 0);
    }
    EXPECT_EQ(CallReal("vertex_format_add_custom", {Real(1)}), -1);
    EXPECT_EQ(Take(), "vertex_format_add_custom(): Illegal argument count");
    // 32 elements, then the 33rd is refused.
    for (int i = 0; i < 32; ++i) Do("vertex_format_add_textcoord");
    EXPECT_EQ(Take(), "");
    Do("vertex_format_add_textcoord");
    EXPECT_EQ(Take(), "vertex_format_add_textcoord(): Too many elements");
    // The limit holds for custom elements too, and it is reported even though both arguments are
    // valid.
    CallReal("vertex_format_add_custom", {Real(1), Real(1)});
    EXPECT_EQ(Take(), "vertex_format_add_custom(): Too many elements");
    EXPECT_EQ(building->elementCount, 32);
    // Each of the 32 elements has one bit, so the mask is full. The layout test's formula cannot
    // be used for this count, since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(building->elementMask, 0xFFFFFFFFu);
    EXPECT_EQ(building->elements[31].usage, VU_TEXCOORD);
    const double id = Do("vertex_format_end");
    // 32 texture coordinates of 8 bytes each make 256.
    EXPECT_EQ(VertexFormat_Find(static_cast<int32_t>(id))->stride, 256);
    // vertex_format_delete's own errors end the game.
    bool fatal = false;
    EXPECT_EQ(CallReal("vertex_format_delete", {}), -1);
    EXPECT_EQ(Take(&fatal), "vertex_format_delete(): Illegal argument count");
    EXPECT_TRUE(fatal);
    // Unlike add_custom, which goes on with 0 for a string, delete stops at a wrong argument type,
    // and the format must still be there afterwards.
    EXPECT_EQ(CallReal("vertex_format_delete", {Str("x")}), -1);
    EXPECT_EQ(Take(&fatal), "vertex_format_delete(): Illegal argument type");
    EXPECT_TRUE(fatal);
    EXPECT_NE(VertexFormat_Find(static_cast<int32_t>(id)), nullptr);
}

// A held format leaves the table at its deletion (its id is free again) and
// lives on, deleted and without a declaration, until its holder drops it.
TEST_F(VertexFormatTest, AHeldFormatOutlivesItsDeletion) {
    const double id = Make({"vertex_format_add_position", "vertex_format_add_colour"});
    VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(id));
    ASSERT_NE(f, nullptr);
    // Stands in for a vertex buffer that uses the format; each hold here is paired with one drop.
    VertexFormat_Hold(f);
    CallReal("vertex_format_delete", {Real(id)});
    EXPECT_EQ(VertexFormat_Find(static_cast<int32_t>(id)), nullptr);
    // The pointer stays readable because of the hold. The layout is kept, 8 bytes of position plus
    // 4 of colour, while the device declaration is already released.
    EXPECT_TRUE(f->deleted);
    EXPECT_EQ(f->declaration, 0u);
    EXPECT_EQ(f->stride, 12);
    // The old and the new format now share an id, so a holder must keep using its pointer and not
    // look the format up again.
    EXPECT_EQ(Make({"vertex_format_add_normal"}), id);
    VertexFormat_Drop(f);  // freed here; the memory check of the fixture sees it
    // The same at shutdown.
    VertexFormat* g = VertexFormat_Find(static_cast<int32_t>(id));
    VertexFormat_Hold(g);
    // Freeing the table follows the same rule as a single deletion: a held format is marked
    // deleted and left for its holder, though the table is already empty.
    VertexFormat_FreeAll();
    EXPECT_TRUE(g->deleted);
    EXPECT_EQ(VertexFormat_TableCount(), 0);
    VertexFormat_Drop(g);
}

// The swap over a table of vertex data, sizes, offsets and wraps against
// struct's conversion of the same bytes.
TEST_F(VertexFormatTest, SwapByteOrderEqualsStructsByteSwap) {
    const double id = Make({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_textcoord"});
    const VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(id));
    ASSERT_NE(f, nullptr);
    // The fields are the buffer length, the vertex count, the byte offset of the first vertex, the
    // size limit (-1 for none) and whether to wrap. Strides are 24 bytes: from offset 30 with size
    // 96, the vertices start at 30, 54 and 78, and the last runs past 96 and continues at 0.
    // Offset 124 with size 100 becomes 24.
    struct Case {
        int32_t bytes, n, offset, size;
        bool wrap;
    } cases[] = {
        {96, 4, 0, -1, false},   // no limit
        {96, 4, 0, 96, false},   // exactly inside
        {96, 4, 8, 96, false},   // cut by size: (96 - 8) / 24 = 3
        {96, 9, 0, 50, false},   // cut to 2
        {96, 2, 100, 96, false},  // offset past the size: nothing
        {96, 3, 30, 96, true},   // wraps round the end
        {96, 5, 0, 72, true},    // cut to 72 / 24 = 3
        {100, 4, 124, 100, true},  // offset reduced modulo the size
        {96, 2, 0, -1, true},    // wrap without a size: nothing
        {48, 0, 0, 48, false},   // no vertices
    };
    std::vector<std::string> lines;
    std::vector<std::vector<uint8_t>> outs;
    for (const Case& c : cases) {
        std::vector<uint8_t> data(static_cast<size_t>(c.bytes));
        // Multiplying by 7 gives distinct values modulo 256 for buffers this short, so no two
        // bytes are equal and any misplaced byte shows.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
        std::string hex;
        char h[3];
        for (uint8_t b : data) {
            std::snprintf(h, sizeof h, "%02x", b);
            hex += h;
        }
        // The input must be written out before the swap, which changes the buffer in place. The
        // list 3,5,2 names the element types in the codes of add_custom: three floats, a colour,
        // two floats.
        lines.push_back("swap " + hex + " 3,5,2 " + std::to_string(c.n) + " " + std::to_string(c.offset) + " " +
                        std::to_string(c.size) + " " + (c.wrap ? "1" : "0"));
        f->SwapByteOrder(data.data(), c.n, c.offset, c.size, c.wrap);
        outs.push_back(data);
    }
    const std::string script = std::string(std::getenv("QUILL_TEST_SOURCE_DIR")) +
                               "/tests/Files/Graphics_API/Win32/vertex_oracle.py";
    // mkstemp fills in the X characters and creates the file, so the array must be writable. The
    // descriptor is closed because the file is opened again by name.
    char path[] = "/tmp/quill_vswap_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        FILE* out = std::fopen(path, "w");
        for (const std::string& l : lines) std::fprintf(out, "%s\n", l.c_str());
        // Closing flushes the buffered lines, which has to happen before the script reads the
        // file.
        std::fclose(out);
    }
    const RunResult run = RunProgram("python3", script + " < " + path);
    // Removed before the exit code is asserted, so a failing script leaves no temporary file
    // behind.
    std::remove(path);
    ASSERT_EQ(run.code, 0) << run.out;
    // The script answers with one line for each case, in order; the position moves past each
    // newline to the next answer.
    size_t at = 0;
    for (size_t i = 0; i < outs.size(); ++i) {
        const size_t end = run.out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string hex;
        char h[3];
        for (uint8_t b : outs[i]) {
            std::snprintf(h, sizeof h, "%02x", b);
            // Two lowercase digits for each byte, the same form as the input lines, so the results
            // compare as plain text.
            hex += h;
        }
        EXPECT_EQ(hex, run.out.substr(at, end - at)) << "case " << i;
        at = end + 1;
    }
    f->SwapByteOrder(nullptr, 4, 0, -1, false);  // null data: nothing
}

}  // namespace
