// Vertex formats and vertex buffers as the program's own start-up wires
// them (support/MiniWorld.h) on the recording device: where their built-ins
// stand in the function table, the release-mode switch of the writers, the
// seams start-up fills (the batcher's format lookup, the buffer built-ins'
// vertex lookup, the buffers' device record, the flush before a format's
// deletion), and the end of the run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Top/Quillon_Startup.h"
#include "support/MiniWorld.h"

using fntest::CallReal;
using fntest::IdOf;
using fntest::Real;

namespace {

// Name and argument count of the buffer built-ins. The order is part of the data, since the list
// is handed to ExpectRegisteredInOrder as the expected registration order; a built-in added in the
// middle of the family needs its row in the same place.
const std::vector<std::pair<const char*, int32_t>> kBufferFamily = {
    {"vertex_create_buffer", 0},
    {"vertex_create_buffer_ext", 1},
    {"vertex_delete_buffer", 1},
    {"vertex_begin", 2},
    {"vertex_end", 1},
    {"vertex_position", 3},
    {"vertex_position_3d", 4},
    {"vertex_colour", 3},
    {"vertex_argb", 2},
    {"vertex_texcoord", 3},
    {"vertex_normal", 4},
    {"vertex_float1", 2},
    {"vertex_float2", 3},
    {"vertex_float3", 4},
    {"vertex_float4", 5},
    {"vertex_ubyte4", 5},
    {"vertex_submit", 3},
    {"vertex_freeze", 1},
    {"vertex_get_number", 1},
    {"vertex_get_buffer_size", 1},
    {"vertex_create_buffer_from_buffer", 2},
    {"vertex_create_buffer_from_buffer_ext", 4},
};
const std::vector<std::pair<const char*, int32_t>> kFormatFamily = {
    {"vertex_format_begin", 0},         {"vertex_format_delete", 1},          {"vertex_format_end", 0},
    {"vertex_format_add_position", 0},  {"vertex_format_add_position_3d", 0}, {"vertex_format_add_colour", 0},
    {"vertex_format_add_normal", 0},    {"vertex_format_add_textcoord", 0},   {"vertex_format_add_custom", 2},
};
// The built-ins whose table entry must change with the release-mode switch: those that write
// vertex data, plus submit and freeze. vertex_begin stays out of the list and serves as the
// control that must not change.
const char* const kSwapped[] = {"vertex_position", "vertex_position_3d", "vertex_colour", "vertex_argb",
                                "vertex_texcoord", "vertex_normal",      "vertex_float1", "vertex_float2",
                                "vertex_float3",   "vertex_float4",      "vertex_ubyte4", "vertex_submit",
                                "vertex_freeze"};

// Asks for the function pointer alone and passes null for the other outputs. The result stays null
// if the call stores nothing.
BuiltinProc FunctionOf(const char* name) {
    BuiltinProc f = nullptr;
    Code_Function_Get(IdOf(name), nullptr, &f, nullptr, nullptr);
    return f;
}

// A function-local static, so that the report sink, a lambda without captures, can reach it. It
// outlives a single test, which is why SetUp empties it.
std::vector<std::string>& Reports() {
    static std::vector<std::string> r;
    return r;
}

class VertexBufferBoot : public ::testing::Test {
  protected:
    // The code slots and the link are globals that an earlier test may have filled, so they are
    // reset before the world starts. The list is cleared and the sink set after Start, so a test
    // counts just the messages that its own calls raise.
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().projectName = "verts";
        w.AddRoom(miniworld::EmptyRoom());
        ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
        Reports().clear();
        Error_SetReportSink([](const char* text, bool) { Reports().push_back(text ? text : ""); });
    }
    // Stop runs here even when the test has already called it, as the second one does, so it has
    // to tolerate a repeated call.
    void TearDown() override {
        world.Stop();
        Error_SetReportSink(nullptr);
    }
    static double R(const char* name, std::initializer_list<double> args) {
        std::vector<RValue> v;
        for (double d : args) v.push_back(Real(d));
        return CallReal(name, std::move(v));
    }
    miniworld::MiniWorld world;
};

TEST_F(VertexBufferBoot, TheFamiliesStandAfterTheirNeighboursAndReleaseModeSwapsTheWriters) {
    fntest::ExpectRegisteredInOrder(kBufferFamily);
    fntest::ExpectRegisteredInOrder(kFormatFamily);
    // "Buffers..": right after the buffer family; "Shaders..": the formats
    // come before the store family.
    EXPECT_EQ(IdOf("vertex_create_buffer"), IdOf("buffer_copy_from_vertex_buffer") + 1);
    EXPECT_EQ(IdOf("vertex_format_add_custom") + 1, IdOf("steam_activate_overlay"));
    // Taken before any switch, so these are the pointers start-up left in the table. The last loop
    // expects them again after SetReleaseMode(true), which ties start-up's state to release mode.
    std::vector<BuiltinProc> checked;
    for (const char* n : kSwapped) checked.push_back(FunctionOf(n));
    const BuiltinProc begin = FunctionOf("vertex_begin");
    SetReleaseMode(false);
    for (size_t i = 0; i < std::size(kSwapped); ++i) EXPECT_NE(FunctionOf(kSwapped[i]), checked[i]) << kSwapped[i];
    EXPECT_EQ(FunctionOf("vertex_begin"), begin);
    SetReleaseMode(true);
    for (size_t i = 0; i < std::size(kSwapped); ++i) EXPECT_EQ(FunctionOf(kSwapped[i]), checked[i]) << kSwapped[i];
}

TEST_F(VertexBufferBoot, StartUpsSeamsDrawReadBackAndFlush) {
    R("vertex_format_begin", {});
    R("vertex_format_add_position", {});
    R("vertex_format_add_colour", {});
    const double id = R("vertex_format_end", {});
    const VertexFormat* format = VertexFormat_Find(static_cast<int32_t>(id));
    ASSERT_NE(format, nullptr);
    ASSERT_NE(format->declaration, 0u);
    const double b = R("vertex_create_buffer", {});
    R("vertex_begin", {b, id});
    // Three vertices of two floats and a packed colour: 8 + 4 = 12 bytes each and 36 together, the
    // stride and byte count expected of the draw.
    for (int i = 0; i < 3; ++i) {
        R("vertex_position", {b, 10.0 * i, 5});
        R("vertex_colour", {b, 0x00FF00, 1});
    }
    R("vertex_end", {b});
    // Drops the calls recorded so far, so that the draws counted come from the submit and the
    // deletion alone.
    Graphics_ClearRecording();
    R("vertex_submit", {b, 4, -1});
    // The batch in the format is drawn before the format is deleted.
    R("vertex_format_delete", {id});
    // Recorded calls of other kinds are skipped. Exactly one draw means the pending triangle was
    // neither lost nor drawn twice when its format went away.
    std::vector<GraphicsCall> draws;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw) draws.push_back(c);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].stride, 12u);
    EXPECT_NE(draws[0].declaration, 0u);
    ASSERT_EQ(draws[0].bytes.size(), 36u);
    // The colour follows the two position floats, so it starts at byte 8. Alpha 1 becomes 0xFF in
    // the top byte, above 0x00FF00.
    uint32_t colour;
    std::memcpy(&colour, &draws[0].bytes[8], 4);
    EXPECT_EQ(colour, 0xFF00FF00u);
    // The buffer built-ins read a vertex buffer through start-up's lookup;
    // one in a deleted format reads as empty.
    CallReal("buffer_create_from_vertex_buffer", {Real(b), Real(buffer_grow), Real(1)});
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find("Can't create buffer from empty vertex buffer."), std::string::npos) << Reports()[0];
    Reports().clear();
    R("vertex_format_begin", {});
    R("vertex_format_add_position", {});
    const double plain = R("vertex_format_end", {});
    // The same buffer is begun again in a format that still exists. Its one vertex of two floats
    // gives the 8 bytes checked in the copy.
    R("vertex_begin", {b, plain});
    R("vertex_position", {b, 1, 2});
    R("vertex_end", {b});
    const double copy = CallReal("buffer_create_from_vertex_buffer", {Real(b), Real(buffer_grow), Real(1)});
    ASSERT_GE(copy, 0) << (Reports().empty() ? "" : Reports().back());
    const IBuffer* c = Buffer_Get(static_cast<int32_t>(copy));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->size, 8);
    float xy[2];
    std::memcpy(xy, c->data, 8);
    EXPECT_EQ(xy[0], 1.0f);
    EXPECT_EQ(xy[1], 2.0f);
    // The vertex buffer and the second format are still alive here, so the zero counts show that
    // Stop itself empties both tables.
    world.Stop();
    EXPECT_EQ(VertexBuffer_TableCount(), 0);
    EXPECT_EQ(VertexFormat_TableCount(), 0);
}

}  // namespace
