// Vertex buffers over start-up's wiring (Quillon_InstallVertexBuffers) on the
// recording device: sizes, the checked and unchecked writers against a Python
// struct packing of the same calls, submit and freeze as the device sees
// them, buffers made from binary buffers, and what each refused or damaged
// case leaves.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Graphics/GraphicsFixture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Top/Quillon_VertexBuffers.h"

using fntest::CallReal;
using fntest::Errors;
using fntest::Ptr;
using fntest::Real;
using fntest::Str;

namespace {

using fntest::Report;
using fntest::Reports;

// Drives the vertex buffer built-ins by name, as a script would, with the graphics device and the
// window replaced by fakes that record. A test calls through R or CallReal, reads the engine side
// back with VertexBuffer_Get or Data, collects messages with Take and device calls with Draws, and
// compares stored bytes with an independent packing from Packed. Take and Draws each empty what
// they read, so every check covers just what happened since the one before.
class VertexBufferTest : public fntest::FunctionTest {
  protected:
    // The order matters: the fakes are reset before the window is made, the window exists before
    // the device starts at the same 64 by 64 size, and the vertex buffer hooks and built-ins go in
    // once the device is up.
    void SetUp() override {
        FunctionTest::SetUp();
        GraphicsFake_Reset();
        WindowFake_Reset();
        GR_Window_Init();
        GR_Window_Create(64, 64);
        ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
        Start_Frame();
        Quillon_InstallVertexBuffers();
        InitBufferFunctions();
        InitVertexBufferFunctions();
        InitVertexFormatFunctions();
        // Reports and recorded calls left by start-up are dropped, so a test's first Take or Draws
        // sees nothing but its own work.
        Reports().clear();
        Error_SetReportSink(fntest::CaptureReportAndKind);
        Graphics_ClearRecording();
        // Measured last, once the window, device and built-ins are in place, so TearDown's
        // comparison covers what the test itself allocated.
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    // Takes things down in dependency order. The pending batch is flushed while its buffers and
    // formats still exist, then buffers, formats and binary buffers are freed before the memory
    // total is compared, and the device is finished before its live buffers are counted. The hooks
    // are cleared last, since the earlier steps may still call through them.
    void TearDown() override {
        GraphicsFlush();
        // The choice of writers outlives a test, so the checked ones are put back after the test
        // that selects the unchecked ones.
        VertexBuffer_SelectWriters(true);
        VertexBuffer_FreeAll();
        VertexFormat_Reset();
        Buffer_Shutdown();
        EXPECT_EQ(MemoryManager::BytesInUse(), bytesAtStart_) << "engine memory not given back";
        GR_D3D_Finish();
        GR_Window_Destroy();
        EXPECT_EQ(GraphicsFake_LiveVertexBuffers(), 0);
        GR_Batch_SetVertexFormatLookup(nullptr);
        Buffer_SetVertexBufferLookup(nullptr);
        VertexBuffer_SetDevice(nullptr);
        VertexFormat_SetBatchFlush(nullptr);
        GraphicsFake_Reset();
        WindowFake_Reset();
        // The figure from SetUp was taken with the window and device up. Both are gone now, so the
        // baseline is taken afresh before the inherited TearDown runs.
        bytesAtStart_ = MemoryManager::BytesInUse();
        FunctionTest::TearDown();
    }
    // The one report since the last call ("" for none); every vertex buffer
    // error is fatal.
    static std::string Take() {
        // Two reports from one call fail the test here, though the last one is still returned for
        // the caller's own comparison.
        EXPECT_LE(Reports().size(), 1u);
        if (Reports().empty()) return "";
        // A copy and not a reference, because the clear on the next line destroys the element it
        // came from.
        const Report r = Reports().back();
        Reports().clear();
        EXPECT_TRUE(r.fatal) << r.text;
        return r.text;
    }
    // Calls a built-in whose arguments are all reals. Tests that need a string or pointer argument
    // use CallReal directly.
    static double R(const char* name, std::initializer_list<double> args) {
        std::vector<RValue> v;
        for (double d : args) v.push_back(Real(d));
        return CallReal(name, std::move(v));
    }
    // A format of the named add built-ins.
    static double Format(std::initializer_list<const char*> adds) {
        R("vertex_format_begin", {});
        for (const char* a : adds) R(a, {});
        return R("vertex_format_end", {});
    }
    // Position, colour and texture coordinate: 12 + 4 + 8 bytes, a stride of 24. The colour lies
    // at offset 12 and the texture coordinate at 16, and the elements are numbered 0, 1 and 2 in
    // that order.
    static double Pct() {
        return Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_textcoord"});
    }
    // Copies the first bytes of a buffer's block, so the result can be compared after later
    // writes. A missing buffer, or one without a block such as a frozen one, gives an empty
    // vector. The length is not checked against the capacity, so the caller must ask for no more
    // than the block holds.
    static std::vector<uint8_t> Data(double buffer, int32_t bytes) {
        const VertexBuffer* b = VertexBuffer_Get(static_cast<int32_t>(buffer));
        return b && b->data ? std::vector<uint8_t>(b->data, b->data + bytes) : std::vector<uint8_t>{};
    }
    // Flushes first, because a submit may still be waiting in the batch and would not be in the
    // recording yet. Calls of other kinds are filtered out, and the recording is emptied for the
    // next check.
    static std::vector<GraphicsCall> Draws() {
        GraphicsFlush();
        std::vector<GraphicsCall> out;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw) out.push_back(c);
        Graphics_ClearRecording();
        return out;
    }
    static std::string Hex(const std::vector<uint8_t>& bytes) {
        std::string out;
        char h[3];
        for (uint8_t b : bytes) {
            std::snprintf(h, sizeof h, "%02x", b);
            out += h;
        }
        return out;
    }
    // The oracle's packing of each line of writer calls.
    static std::vector<std::string> Packed(const std::vector<std::string>& lines) {
        // QUILL_TEST_SOURCE_DIR must be set in the environment, because a std::string cannot be
        // built from a null pointer.
        const std::string script = std::string(std::getenv("QUILL_TEST_SOURCE_DIR")) +
                                   "/tests/Files/Graphics_API/Win32/vertex_oracle.py";
        // A writable array, since mkstemp replaces the X characters in place with the name it
        // chose.
        char path[] = "/tmp/quill_vpack_XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        // mkstemp is used for its unique name. The descriptor is closed and the file opened again
        // by name for stdio.
        close(fd);
        FILE* out = std::fopen(path, "w");
        // One request per line. The answers are read back in the same order, so answer i belongs
        // to lines[i].
        for (const std::string& l : lines) std::fprintf(out, "pack %s\n", l.c_str());
        std::fclose(out);
        const RunResult run = RunProgram("python3", script + " < " + path);
        std::remove(path);
        EXPECT_EQ(run.code, 0) << run.out;
        std::vector<std::string> answers;
        size_t at = 0;
        // Each answer ends at a newline, and text after the last newline is dropped. A script that
        // fails early therefore gives fewer answers than requests.
        for (size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
            answers.push_back(run.out.substr(at, end - at));
        return answers;
    }
};

TEST_F(VertexBufferTest, SizesNumbersAndIndices) {
    const double a = R("vertex_create_buffer", {});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(R("vertex_get_buffer_size", {a}), 32768);
    EXPECT_EQ(R("vertex_get_number", {a}), 0);
    // Requests below 256 are raised to 256, negative ones included, and a fraction is cut off, so
    // 1000.9 gives 1000.
    struct {
        double size, capacity;
    } exts[] = {{10, 256}, {-5, 256}, {256, 256}, {1000.9, 1000}};
    for (const auto& e : exts) {
        const double b = R("vertex_create_buffer_ext", {e.size});
        EXPECT_EQ(R("vertex_get_buffer_size", {b}), e.capacity) << e.size;
        // Deleting inside the loop frees index 1 again each time, while buffer a keeps index 0.
        // That is why the next create is expected to return 1.
        R("vertex_delete_buffer", {b});
    }
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(R("vertex_create_buffer", {}), 1) << "the lowest free index";
    // This counts table slots, not live buffers: two buffers exist here.
    EXPECT_EQ(VertexBuffer_TableCount(), 32);
    // Index 7 lies within the 32 slots but holds no buffer. This message arrives through Errors()
    // and not through the reports that Take reads.
    EXPECT_EQ(R("vertex_get_buffer_size", {7}), -1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Vertex Buffer index is out of range");
    Errors().clear();
    // 3e9 is beyond the largest signed 32-bit value, 2147483647.
    EXPECT_EQ(R("vertex_create_buffer_ext", {3e9}), -1);
    EXPECT_EQ(Take(), "vertex_create_buffer_ext: could not create vertex buffer");
    EXPECT_EQ(R("vertex_delete_buffer", {9}), -1);
    EXPECT_EQ(Take(), "vertex_delete_buffer: Invalid vertex buffer specified");
    EXPECT_EQ(R("vertex_get_number", {9}), 0);
    EXPECT_EQ(Take(), "vertex_get_number: specified vertex buffer doesn't exists");
    EXPECT_EQ(CallReal("vertex_create_buffer_ext", {Str("1")}), -1);
    EXPECT_EQ(Take(), "vertex_create_buffer: Illegal argument type");
    EXPECT_EQ(R("vertex_create_buffer", {1}), -1);
    EXPECT_EQ(Take(), "vertex_create_buffer: Illegal argument count");
}

// The bytes of checked writes equal struct's packing of the same calls in
// the format's order, whatever order the script wrote the elements in.
TEST_F(VertexBufferTest, CheckedWritesPackLikeStructInAnyElementOrder) {
    const double f = Pct();
    const double b = R("vertex_create_buffer", {});
    R("vertex_begin", {b, f});
    R("vertex_colour", {b, 0x0000FF, 2});  // alpha 2 gives 255
    R("vertex_texcoord", {b, 0.25, 0.75});
    // Two of the three elements are in, so the vertex does not count yet. The position written
    // next completes it, although it comes first in the layout.
    EXPECT_EQ(R("vertex_get_number", {b}), 0);
    R("vertex_position_3d", {b, 1.5, -2, 3});
    EXPECT_EQ(R("vertex_get_number", {b}), 1);
    R("vertex_position_3d", {b, 4, 5, 6});
    // vertex_argb fills the same colour element as vertex_colour, with the alpha inside the value.
    // 4278255360 is above the signed 32-bit range, so the top bit must survive the conversion from
    // a real.
    R("vertex_argb", {b, 4278255360.0});  // 0xFF00FF00
    R("vertex_texcoord", {b, 1, 0});
    EXPECT_EQ(R("vertex_get_number", {b}), 2);
    R("vertex_end", {b});
    EXPECT_EQ(Take(), "");
    // Listed in layout order, with the position first, while the calls above wrote the first
    // vertex as colour, texture coordinate, position.
    const auto want = Packed({"f 1.5 -2 3; c 255 2; f 0.25 0.75; f 4 5 6; a 4278255360; f 1 0"});
    ASSERT_EQ(want.size(), 1u);
    EXPECT_EQ(Hex(Data(b, 48)), want[0]);
    // Read back through the buffer built-ins' seam.
    const double copy = CallReal("buffer_create_from_vertex_buffer", {Real(b), Real(buffer_fixed), Real(1)});
    ASSERT_GE(copy, 0);
    IBuffer* c = Buffer_Get(static_cast<int32_t>(copy));
    ASSERT_NE(c, nullptr);
    // Two vertices of 24 bytes: the copy is sized by what was written, not by the 32768 bytes of
    // capacity.
    ASSERT_EQ(c->size, 48);
    EXPECT_EQ(Hex(std::vector<uint8_t>(c->data, c->data + 48)), want[0]);

    // Generic writers find elements by type; ubyte4 keeps the low bytes.
    const double g = Format({"vertex_format_add_position"});
    R("vertex_format_begin", {});
    CallReal("vertex_format_add_custom", {Real(VET_FLOAT1), Real(VU_FOG)});
    CallReal("vertex_format_add_custom", {Real(VET_FLOAT4), Real(VU_TANGENT)});
    CallReal("vertex_format_add_custom", {Real(VET_UBYTE4), Real(VU_BLENDWEIGHT)});
    CallReal("vertex_format_add_custom", {Real(VET_FLOAT3), Real(VU_BINORMAL)});
    CallReal("vertex_format_add_custom", {Real(VET_FLOAT2), Real(VU_TEXCOORD)});
    const double generic = R("vertex_format_end", {});
    (void)g;
    // Beginning again on a used buffer restarts it at offset 0, so the 44 bytes compared below
    // belong to the new format alone.
    R("vertex_begin", {b, generic});
    // Written first although it is third in the layout, where it lands at offset 20, after the
    // 4-byte and 16-byte floats. 258 is 0x102 and keeps 2, and -1 keeps 255.
    R("vertex_ubyte4", {b, 258, 255, -1, 7.9});
    R("vertex_float4", {b, 1, 2, 3, 4});
    R("vertex_float1", {b, 9});
    R("vertex_float3", {b, -1, -2, -3});
    R("vertex_float2", {b, 0.5, 8});
    R("vertex_end", {b});
    EXPECT_EQ(Take(), "");
    // The stride is 4 + 16 + 4 + 12 + 8 = 44 bytes, packed here in layout order.
    EXPECT_EQ(Hex(Data(b, 44)), Packed({"f 9; f 1 2 3 4; u 258 255 -1 7.9; f -1 -2 -3; f 0.5 8"})[0]);
}

TEST_F(VertexBufferTest, CheckedWriterMessagesLeaveTheVertexAsItWas) {
    const double f = Pct();
    const double b = R("vertex_create_buffer", {});
    R("vertex_position_3d", {b, 1, 2, 3});
    EXPECT_EQ(Take(), "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    R("vertex_begin", {b, f});
    R("vertex_texcoord", {b, 1, 1});
    // Taken with the vertex half written. The 48 bytes span two vertices, so a refused call that
    // strayed into the following one would show as well.
    const std::vector<uint8_t> before = Data(b, 48);
    // The type must match as well as the usage: vertex_position writes two floats and is refused
    // in a format whose position has three. Index 9 names no buffer.
    struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"vertex_texcoord", {b, 2, 2}, "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {"vertex_normal", {b, 0, 0, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_float1", {b, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_position", {b, 1, 2}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_colour", {b, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_colour", {9, 1, 1}, "VERTEX BUILDER: Illegal vertex buffer specified."},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        EXPECT_EQ(CallReal(c.name, std::move(args)), 0);
        EXPECT_EQ(Take(), c.message) << c.name;
        EXPECT_EQ(Data(b, 48), before) << c.name;
    }
    CallReal("vertex_colour", {Real(b), Str("red"), Real(1)});
    EXPECT_EQ(Take(), "VERTEX BUILDER: Illegal argument type");
    const VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(b));
    // Bit 2 stands for the texture coordinate, the third element, so none of the refused calls has
    // marked another. The write offset is still 0 because it moves on when a vertex is complete.
    EXPECT_EQ(vb->elementMask, 1u << 2);
    EXPECT_EQ(vb->writeOffset, 0);
    // With a vertex half written the end is refused and the builder stays open. No finished format
    // is recorded, and for that reason the submit and freeze below are refused too.
    R("vertex_end", {b});
    EXPECT_EQ(Take(), "vertex_end: Must finish writing vertex before end.");
    EXPECT_EQ(vb->dataFormat, nullptr);
    R("vertex_submit", {b, 4, -1});
    EXPECT_EQ(Take(), "vertex_submit: Must finish with vertex_end() before submitting.");
    R("vertex_freeze", {b});
    EXPECT_EQ(Take(), "vertex_freeze: must end the vertex builder first");
    R("vertex_begin", {b, 5});
    EXPECT_EQ(Take(), "vertex_begin: Illegal vertex format specified.");
    R("vertex_begin", {9, f});
    EXPECT_EQ(Take(), "vertex_begin: Illegal vertex buffer specified.");
}

// Growth happens once per vertex: capacity + capacity / 2 + stride.
TEST_F(VertexBufferTest, TheBlockGrowsByHalfPlusOneVertex) {
    const double f = Pct();
    const double b = R("vertex_create_buffer_ext", {256});
    R("vertex_begin", {b, f});
    // The pointer stays good while the buffer grows, since growing replaces the data block and not
    // the record. The block itself must be read again through vb->data.
    const VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(b));
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 30; ++i) {
        R("vertex_position_3d", {b, static_cast<double>(i), 0, 0});
        R("vertex_colour", {b, 0xFFFFFF, 1});
        R("vertex_texcoord", {b, 0, 0});
        // Notes a capacity only when it differs from the last one, which leaves one entry per
        // growth.
        if (capacities.empty() || capacities.back() != vb->capacity) capacities.push_back(vb->capacity);
    }
    // At 24 bytes a vertex, the eleventh would end at 264 and no longer fits in 256. Then 256 +
    // 128 + 24 = 408, 408 + 204 + 24 = 636 and 636 + 318 + 24 = 978, which holds the 720 bytes of
    // thirty vertices.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{256, 408, 636, 978}));
    R("vertex_end", {b});
    EXPECT_EQ(R("vertex_get_number", {b}), 30);
    float x;
    // The last vertex starts at 29 * 24 = 696, and its x is the loop counter. memcpy reads the
    // float out of a byte block without an aliasing cast.
    std::memcpy(&x, vb->data + 29 * 24, 4);
    EXPECT_EQ(x, 29.0f);
    EXPECT_EQ(Take(), "");
}

TEST_F(VertexBufferTest, SubmitDrawsKindsOneToFiveInTheFormatsDeclaration) {
    const double f = Pct();
    const VertexFormat* format = VertexFormat_Find(static_cast<int32_t>(f));
    const double b = R("vertex_create_buffer", {});
    R("vertex_begin", {b, f});
    // Six vertices divide evenly by two and by three, so no primitive kind leaves one over.
    for (int i = 0; i < 6; ++i) {
        R("vertex_position_3d", {b, static_cast<double>(i), 1, 0});
        R("vertex_colour", {b, 0xFF0000, 1});
        R("vertex_texcoord", {b, 0, 1});
    }
    R("vertex_end", {b});
    const std::vector<uint8_t> bytes = Data(b, 6 * 24);
    // Indexed by the kind itself; entry 0 is a filler, as the loop starts at 1.
    const uint32_t vertices[] = {0, 6, 6, 6, 6, 6};  // read by kinds 1-5
    for (int kind = 1; kind <= 5; ++kind) {
        // The built-in returns -1 when it succeeds. The -1 passed as the last argument is the
        // texture value for none.
        EXPECT_EQ(R("vertex_submit", {b, static_cast<double>(kind), -1}), -1);
        const auto d = Draws();
        ASSERT_EQ(d.size(), 1u) << kind;
        EXPECT_EQ(d[0].a, static_cast<uint32_t>(kind));
        EXPECT_EQ(d[0].declaration, format->declaration);
        EXPECT_EQ(d[0].stride, 24u);
        EXPECT_EQ(d[0].vertices, vertices[kind]);
        EXPECT_EQ(d[0].bytes, bytes) << kind;
    }
    R("vertex_submit", {b, 6, -1});
    EXPECT_EQ(Take(), "vertex_submit: Primitive type error.");
    EXPECT_TRUE(Draws().empty());
    R("vertex_submit", {b, 4});
    EXPECT_EQ(Take(), "vertex_submit: Illegal argument count");
    CallReal("vertex_submit", {Real(b), Real(4), Str("tex")});
    EXPECT_EQ(Take(), "vertex_submit: Illegal argument type");
    // A pointer-kind texture value of no texture draws untextured.
    CallReal("vertex_submit", {Real(b), Real(4), Ptr(0x12345)});
    EXPECT_EQ(Take(), "");
    const auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, 0u);
}

TEST_F(VertexBufferTest, FrozenBuffersDrawFromTheirOwnDeviceBuffer) {
    const double f = Pct();
    // 300 is not a multiple of the stride of 24, and it is not rounded to one.
    const double b = R("vertex_create_buffer_ext", {300});
    R("vertex_begin", {b, f});
    for (int i = 0; i < 3; ++i) {
        R("vertex_position_3d", {b, static_cast<double>(i), 2, 0});
        R("vertex_argb", {b, 0xFF00FF00});
        R("vertex_texcoord", {b, 0, 0});
    }
    R("vertex_end", {b});
    // Has to be taken before the freeze, which gives up the block that Data reads.
    const std::vector<uint8_t> bytes = Data(b, 72);
    // The count is compared relative to this value, since the device may already hold buffers that
    // are not this test's.
    const int32_t live = GraphicsFake_LiveVertexBuffers();
    EXPECT_EQ(R("vertex_freeze", {b}), -1);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(GraphicsFake_LiveVertexBuffers(), live + 1);
    const VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(b));
    EXPECT_EQ(vb->frozen, 1);
    EXPECT_EQ(vb->data, nullptr);
    // The vertex count and the capacity are still answered from the record after the block has
    // gone.
    EXPECT_EQ(R("vertex_get_number", {b}), 3);
    EXPECT_EQ(R("vertex_get_buffer_size", {b}), 300);
    R("vertex_submit", {b, 4, -1});
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].fromBuffer);
    EXPECT_FALSE(d[0].bad);
    EXPECT_EQ(d[0].bytes, bytes);
    for (const char* name : {"vertex_begin", "vertex_end", "vertex_freeze"}) {
        std::vector<RValue> args;
        args.push_back(Real(b));
        // vertex_begin needs its format argument too, or it could be refused for the argument
        // count and not for the frozen buffer.
        if (std::strcmp(name, "vertex_begin") == 0) args.push_back(Real(f));
        CallReal(name, std::move(args));
        EXPECT_EQ(Take(), std::string(name) + ": Illegal vertex buffer specified.");
    }
    R("vertex_position_3d", {b, 1, 2, 3});
    EXPECT_EQ(Take(), "VERTEX BUILDER: Illegal vertex buffer specified.");
    // Graphics shutdown releases the device buffer: the buffer stays frozen
    // without data and draws nothing.
    VertexBuffer_ReleaseDeviceBuffers();
    EXPECT_EQ(GraphicsFake_LiveVertexBuffers(), live);
    R("vertex_submit", {b, 4, -1});
    EXPECT_EQ(Take(), "");
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(R("vertex_delete_buffer", {b}), -1);
    EXPECT_EQ(Take(), "");
}

TEST_F(VertexBufferTest, BuffersFromBinaryBuffers) {
    const double f = Pct();
    // 100 used bytes at stride 24: 4 vertices, write offset 100, capacity 256.
    const double src = CallReal("buffer_create", {Real(1), Real(buffer_grow), Real(1)});
    IBuffer* s = Buffer_Get(static_cast<int32_t>(src));
    // The bytes run from 1 to 100 with no repeats, so a copy from a wrong offset cannot match by
    // chance.
    for (int i = 0; i < 100; ++i) CallReal("buffer_write", {Real(src), Real(buffer_u8), Real(i + 1)});
    ASSERT_EQ(s->usedSize, 100);
    const double b = R("vertex_create_buffer_from_buffer", {src, f});
    EXPECT_EQ(Take(), "");
    const VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(b));
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->vertexCount, 4);
    EXPECT_EQ(vb->writeOffset, 100);
    EXPECT_EQ(vb->capacity, 256u);
    EXPECT_EQ(Data(b, 100), std::vector<uint8_t>(s->data, s->data + 100)) << "no byte swap on this platform";
    // Its submit copies the whole vertices: 96 bytes, not the write offset.
    R("vertex_submit", {b, 1, -1});
    // Read before Draws, which flushes the batch. Four whole vertices are 4 * 24 = 96 bytes, so
    // the four trailing bytes stay out.
    EXPECT_EQ(g_VertexBatch.next - g_VertexBatch.base, 96);
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].bytes, std::vector<uint8_t>(s->data, s->data + 96));
    // _ext: exactly count vertices from the offset.
    const double e = R("vertex_create_buffer_from_buffer_ext", {src, f, 4, 2});
    const VertexBuffer* ve = VertexBuffer_Get(static_cast<int32_t>(e));
    ASSERT_NE(ve, nullptr);
    // Two vertices of 24 bytes and no more: the 256-byte minimum of vertex_create_buffer_ext does
    // not apply here.
    EXPECT_EQ(ve->capacity, 48u);
    EXPECT_EQ(ve->vertexCount, 2);
    EXPECT_EQ(ve->writeOffset, 48);
    EXPECT_EQ(Data(e, 48), std::vector<uint8_t>(s->data + 4, s->data + 52));
    // A format of stride 0 gives no vertices.
    const double empty = Format({});
    const double z = R("vertex_create_buffer_from_buffer", {src, empty});
    // The vertex count is the used size divided by the stride, so a stride of 0 has to be handled
    // apart.
    EXPECT_EQ(VertexBuffer_Get(static_cast<int32_t>(z))->vertexCount, 0);
    EXPECT_EQ(Take(), "");
    // The two refused counts are a negative one and 2e8, whose 2e8 * 24 = 4.8e9 bytes exceed even
    // an unsigned 32-bit size.
    struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"vertex_create_buffer_from_buffer", {src}, "vertex_create_buffer_from_buffer: Illegal argument count"},
        {"vertex_create_buffer_from_buffer", {9, f}, "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer", {src, 3},
         "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer_ext", {src, f, 0, -1},
         "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
        {"vertex_create_buffer_from_buffer_ext", {src, f, 0, 2e8},
         "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
        {"vertex_create_buffer_from_buffer_ext", {src, f, 0},
         "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
    };
    // Taken before the refused calls, to show that they do not make the table grow.
    const int32_t count = VertexBuffer_TableCount();
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Real(v));
        EXPECT_EQ(CallReal(c.name, std::move(args)), -1);
        EXPECT_EQ(Take(), c.message);
    }
    EXPECT_EQ(VertexBuffer_TableCount(), count);
    EXPECT_EQ(VertexBuffer_Get(4), nullptr);
}

// A format deleted under a buffer: the buffer draws and freezes nothing until
// vertex_begin restarts it in a live format.
TEST_F(VertexBufferTest, ABufferInADeletedFormatDrawsNothingUntilRestarted) {
    const double f = Pct();
    const double b = R("vertex_create_buffer", {});
    R("vertex_begin", {b, f});
    for (int i = 0; i < 3; ++i) {
        R("vertex_position_3d", {b, 1, 1, 1});
        R("vertex_argb", {b, 0xFFFFFFFF});
        R("vertex_texcoord", {b, 0, 0});
    }
    R("vertex_end", {b});
    R("vertex_submit", {b, 4, -1});  // pending in the batch
    R("vertex_format_delete", {f});
    EXPECT_EQ(Draws().size(), 1u) << "the batch was drawn before the format went";
    // The id now names another layout.
    const double other = Format({"vertex_format_add_position"});
    // The freed id is handed out again, so it now finds a live format of another stride. The
    // submit below must still draw nothing, which a lookup by id alone would get wrong.
    EXPECT_EQ(other, f);
    R("vertex_submit", {b, 4, -1});
    EXPECT_TRUE(Draws().empty());
    // Refused without a report: the buffer stays unfrozen and can be begun again.
    R("vertex_freeze", {b});
    EXPECT_EQ(VertexBuffer_Get(static_cast<int32_t>(b))->frozen, 0);
    EXPECT_EQ(Take(), "");
    R("vertex_begin", {b, other});
    R("vertex_position", {b, 1, 2});
    R("vertex_position", {b, 3, 4});
    R("vertex_position", {b, 5, 6});
    R("vertex_end", {b});
    R("vertex_submit", {b, 4, -1});
    const auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    // A two-float position is 8 bytes, which shows the draw uses the new format and not the old
    // stride of 24.
    EXPECT_EQ(d[0].stride, 8u);
    EXPECT_EQ(Take(), "");
}

// Unchecked writers append bytes and count elements; they, submit and freeze
// still do nothing for a missing, frozen or unbegun buffer.
TEST_F(VertexBufferTest, UncheckedWritersOnlyAppend) {
    VertexBuffer_SelectWriters(false);
    const double f = Pct();
    const double b = R("vertex_create_buffer_ext", {24});
    R("vertex_ubyte4", {b, 1, 2, 3, 4});
    // Without vertex_begin even the unchecked writers store nothing.
    EXPECT_EQ(VertexBuffer_Get(static_cast<int32_t>(b))->writeOffset, 0);
    R("vertex_begin", {b, f});
    const VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(b));
    // The format has no ubyte4 element and starts with a position, yet the four bytes go in at
    // offset 0: no type is looked up.
    R("vertex_ubyte4", {b, 1, 2, 3, 4});
    EXPECT_EQ(vb->writeOffset, 4);
    EXPECT_EQ(vb->elementsWritten, 1);
    R("vertex_colour", {b, 0xFF, 0.5});
    R("vertex_float2", {b, 1, 2});
    // Three elements make a vertex because the format has three. Only 4 + 4 + 8 = 16 bytes were
    // written, not the stride of 24, so the count follows the calls and not the bytes.
    EXPECT_EQ(vb->vertexCount, 1);
    EXPECT_EQ(vb->elementsWritten, 0);
    R("vertex_float4", {b, 1, 2, 3, 4});  // more than a vertex fits: grows first
    // The 16 bytes of the first vertex plus four floats of 4 bytes each.
    EXPECT_EQ(vb->writeOffset, 32);
    EXPECT_GE(vb->capacity, 32u);
    EXPECT_EQ(Hex(Data(b, 32)), Packed({"u 1 2 3 4; c 255 0.5; f 1 2; f 1 2 3 4"})[0]);
    R("vertex_float1", {b});         // too few arguments: nothing
    R("vertex_float1", {99, 1});     // no buffer: nothing
    EXPECT_EQ(vb->writeOffset, 32);
    // One element of the second vertex has been written, which the checked vertex_end would
    // refuse. Here the end is accepted, as the freeze that succeeds below shows.
    R("vertex_end", {b});
    R("vertex_submit", {99, 4, -1});
    R("vertex_freeze", {99});
    R("vertex_freeze", {b});
    EXPECT_EQ(vb->frozen, 1);
    R("vertex_float1", {b, 1});  // frozen: nothing
    // One check at the end covers the whole test: none of the ignored calls above may have
    // reported anything.
    EXPECT_EQ(Take(), "");
}

}  // namespace
