// The 3D family after the program's own start-up (support/MiniWorld.h) on
// the recording device: its 95 records at consecutive positions right after
// the interaction family and before the particles (the "3D.." step), the
// model records holding their stand-in, and the seams start-up fills, used
// by index as compiled code calls built-ins: the 3D builder's texture values
// resolved through the texture table (a page entry of the block's page maps
// coordinates and binds the page), and lights reaching the device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"
#include "support/Png.h"

using fntest::IdOf;
using fntest::Real;

namespace {

// clang-format off
const std::vector<std::pair<const char*, int32_t>> kFamily = {
    {"d3d_start", 0}, {"d3d_end", 0}, {"d3d_set_perspective", 1}, {"d3d_set_hidden", 1}, {"d3d_set_depth", 1},
    {"d3d_set_lighting", 1}, {"d3d_set_shading", 1}, {"d3d_set_fog", 4}, {"d3d_set_culling", 1},
    {"d3d_set_zwriteenable", 1},
    {"d3d_primitive_begin", 1}, {"d3d_primitive_begin_texture", 2}, {"d3d_primitive_end", 0}, {"d3d_vertex", 3},
    {"d3d_vertex_color", 5}, {"d3d_vertex_colour", 5}, {"d3d_vertex_texture", 5}, {"d3d_vertex_texture_color", 7},
    {"d3d_vertex_texture_colour", 7}, {"d3d_vertex_normal", 6}, {"d3d_vertex_normal_color", 8},
    {"d3d_vertex_normal_colour", 8}, {"d3d_vertex_normal_texture", 8}, {"d3d_vertex_normal_texture_color", 10},
    {"d3d_vertex_normal_texture_colour", 10}, {"d3d_draw_block", 9}, {"d3d_draw_cylinder", 11},
    {"d3d_draw_cone", 11}, {"d3d_draw_ellipsoid", 10}, {"d3d_draw_wall", 9}, {"d3d_draw_floor", 9},
    {"d3d_set_projection", 9}, {"d3d_set_projection_ext", 13}, {"d3d_set_projection_ortho", 5},
    {"d3d_set_projection_perspective", 5},
    {"d3d_transform_set_identity", 0}, {"d3d_transform_set_translation", 3}, {"d3d_transform_set_scaling", 3},
    {"d3d_transform_set_rotation_x", 1}, {"d3d_transform_set_rotation_y", 1}, {"d3d_transform_set_rotation_z", 1},
    {"d3d_transform_set_rotation_axis", 4}, {"d3d_transform_add_translation", 3}, {"d3d_transform_add_scaling", 3},
    {"d3d_transform_add_rotation_x", 1}, {"d3d_transform_add_rotation_y", 1}, {"d3d_transform_add_rotation_z", 1},
    {"d3d_transform_add_rotation_axis", 4}, {"d3d_transform_stack_clear", 0}, {"d3d_transform_stack_empty", 0},
    {"d3d_transform_stack_push", 0}, {"d3d_transform_stack_pop", 0}, {"d3d_transform_stack_top", 0},
    {"d3d_transform_stack_discard", 0},
    {"d3d_transform_vertex", 3}, {"matrix_get", 1}, {"matrix_set", 2}, {"matrix_build", 9}, {"matrix_multiply", 2},
    {"frustum_build", 0}, {"frustum_test_sphere", 4},
    {"d3d_light_define_ambient", 1}, {"d3d_light_define_direction", 5}, {"d3d_light_define_point", 6},
    {"d3d_light_enable", 2},
    {"d3d_model_create", 0}, {"d3d_model_destroy", 1}, {"d3d_model_clear", 1}, {"d3d_model_load", 2},
    {"d3d_model_save", 2}, {"d3d_model_draw", 5}, {"d3d_model_primitive_begin", 2}, {"d3d_model_primitive_end", 1},
    {"d3d_model_vertex", 4}, {"d3d_model_vertex_color", 6}, {"d3d_model_vertex_colour", 6},
    {"d3d_model_vertex_texture", 6}, {"d3d_model_vertex_texture_color", 8}, {"d3d_model_vertex_texture_colour", 8},
    {"d3d_model_vertex_normal", 7}, {"d3d_model_vertex_normal_color", 9}, {"d3d_model_vertex_normal_colour", 9},
    {"d3d_model_vertex_normal_texture", 9}, {"d3d_model_vertex_normal_texture_color", 11},
    {"d3d_model_vertex_normal_texture_colour", 11}, {"d3d_model_block", 9}, {"d3d_model_cylinder", 11},
    {"d3d_model_cone", 11}, {"d3d_model_ellipsoid", 10}, {"d3d_model_wall", 9}, {"d3d_model_floor", 9},
    {"Zuzu_EnableAlphaBlend", 1}, {"draw_enable_alphablend", 1}, {"draw_texture_flush", 0}, {"draw_flush", 0},
};
// clang-format on

constexpr int kPageW = 64, kPageH = 32;

// A built-in by its index, as compiled code calls it, with real arguments.
RValue ByIndex(int32_t id, std::initializer_list<double> args) {
    // The values are all pushed before any address is taken, because a growing vector moves its
    // elements and would leave earlier pointers dangling. Hence two loops instead of one.
    std::vector<RValue> values;
    for (double d : args) values.push_back(Real(d));
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), id, pointers.data());
    return result;
}

// Starts a whole mini world for each test, with one empty room, one texture page and one page
// entry, then turns any error reported afterwards into a test failure. The tests can therefore use
// the function table and texture table as start-up leaves them.
class D3DBoot : public ::testing::Test {
  protected:
    void SetUp() override {
        // The code slots and the link record are globals that outlive a test, so they are put back
        // to empty before the world starts on them.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().projectName = "d3d";
        w.AddRoom(miniworld::EmptyRoom());
        // A uniform image of 64 * 32 * 4 = 8192 bytes is enough, since the tests check coordinates
        // and bindings and not pixel colours.
        std::vector<uint8_t> rgba(kPageW * kPageH * 4, 200);
        w.AddTexture({.flags = 0, .png = support::EncodePng(rgba, kPageW, kPageH)});
        // The entry covers x 16 to 48 and y 8 to 24 of the 64 by 32 page, so both of its axes run
        // from 0.25 to 0.75 in page coordinates. Neither edge falls on 0 or 1, so a coordinate
        // left unmapped shows up in the draw test. Crop and full size are equal, which keeps
        // trimming out of the sums.
        w.AddTexturePageEntry({.x = 16,
                               .y = 8,
                               .width = 32,
                               .height = 16,
                               .cropWidth = 32,
                               .cropHeight = 16,
                               .fullWidth = 32,
                               .fullHeight = 16,
                               .page = 0});
        // A failed start ends SetUp here and skips the test body, but TearDown still runs.
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        // Installed after start-up, so it catches what the test body itself provokes.
        Error_SetReportSink([](const char* text, bool) { ADD_FAILURE() << text; });
    }
    void TearDown() override {
        // The drawing test opens a frame and does not close it, so it is closed here, before the
        // world goes away. The depth check skips this for a test that opened none.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        world_.Stop();
        Error_SetReportSink(nullptr);
    }
    miniworld::MiniWorld world_;
};

// Checks the place of the family as well as its contents, because compiled code calls by index:
// one record added or lost before it would shift every later index.
TEST_F(D3DBoot, TheNinetyFiveRecordsStandAtTheThreeDStep) {
    fntest::ExpectRegisteredInOrder(kFamily);
    // Ties the hand-written list to the count used as the loop bound below; it stops the test if
    // the two differ.
    ASSERT_EQ(kFamily.size(), size_t(D3D_FUNCTION_COUNT));
    const int32_t first = IdOf("d3d_start");
    EXPECT_EQ(first, IdOf("browser_input_capture") + 1) << "right after the interaction family";
    EXPECT_EQ(first + D3D_FUNCTION_COUNT, IdOf("part_type_create")) << "right before the particles";
    for (int32_t i = 0; i < D3D_FUNCTION_COUNT; ++i) {
        const char* name = nullptr;
        BuiltinProc f = nullptr;
        Code_Function_Get(first + i, &name, &f, nullptr, nullptr);
        // A half-open range: the model records form one unbroken run within the family, starting
        // at D3D_FIRST_MODEL_FUNCTION.
        const bool model = i >= D3D_FIRST_MODEL_FUNCTION && i < D3D_FIRST_MODEL_FUNCTION + D3D_MODEL_FUNCTION_COUNT;
        if (model) {
            EXPECT_STREQ(name, kD3DModelFunctionNames[i - D3D_FIRST_MODEL_FUNCTION]);
            EXPECT_EQ(f, F_D3DModelNotYetAvailable) << name;
        } else {
            EXPECT_NE(f, F_D3DModelNotYetAvailable) << name;
            EXPECT_NE(f, nullptr) << name;
        }
    }
    // A stand-in says so on the debug console and sets no result.
    miniworld::g_Log.clear();
    // The log was emptied just before, so the message found below must come from this call and not
    // from start-up.
    RValue r = ByIndex(IdOf("d3d_model_create"), {});
    EXPECT_EQ(r.kind, uint32_t(KIND_UNDEFINED));
    EXPECT_NE(miniworld::g_Log.find("d3d_model_create: not yet available"), std::string::npos) << miniworld::g_Log;
}

// Runs one frame in three steps: a triangle through a page entry, two triangles by plain texture
// value, then a light. Clearing the recording between steps lets each one count just its own
// device calls.
TEST_F(D3DBoot, CompiledCallsDrawThroughTheTextureTableAndLightTheDevice) {
    const int32_t begin = IdOf("d3d_primitive_begin_texture"), vertex = IdOf("d3d_vertex_texture"),
                  end = IdOf("d3d_primitive_end"), point = IdOf("d3d_light_define_point"),
                  enable = IdOf("d3d_light_enable"), start = IdOf("d3d_start");
    // The frame stays open to the end of the test; TearDown closes it.
    Start_Frame();
    EXPECT_EQ(ByIndex(start, {}).val, 1);
    Graphics_ClearRecording();
    // The block's one page entry, by the handle start-up registered for it.
    const double handle = static_cast<double>(kPageEntryHandleBase);
    // The same handle is resolved directly first, which shows that start-up filled the table and
    // gives the page's texture id for the second step.
    TPageEntry* entry = nullptr;
    const int32_t page = GR_Texture_Resolve(kPageEntryHandleBase, &entry);
    ASSERT_GE(page, 0);
    ASSERT_NE(entry, nullptr);
    ByIndex(begin, {4, handle});
    ByIndex(vertex, {0, 0, 0, 0, 0});
    ByIndex(vertex, {10, 0, 0, 1, 1});
    ByIndex(vertex, {0, 10, 0, 0.5, 1});
    ByIndex(end, {});
    // The vertices may still be waiting in a batch after the primitive ends, so they are flushed
    // to the device before the recording is read.
    GraphicsFlush();
    std::vector<GraphicsCall> draws;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw) draws.push_back(c);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].stride, 36u);
    EXPECT_NE(draws[0].texture, 0u) << "the page's device texture is bound";
    // Checked as a fatal assertion because the memcpy below reads three whole vertices from these
    // bytes.
    ASSERT_EQ(draws[0].bytes.size(), 3u * 36u);
    SVertexNormalTex v[3];
    std::memcpy(v, draws[0].bytes.data(), sizeof v);
    // Texture coordinates given to the built-in are relative to the entry and are mapped as offset
    // + t * size, over the page size. (0, 0) gives 16/64 and 8/32; (1, 1) gives (16 + 32)/64 and
    // (8 + 16)/32; u = 0.5 gives (16 + 16)/64.
    EXPECT_EQ(v[0].u, 16.0f / kPageW);
    EXPECT_EQ(v[0].v, 8.0f / kPageH);
    EXPECT_EQ(v[1].u, 48.0f / kPageW);
    EXPECT_EQ(v[1].v, 24.0f / kPageH);
    EXPECT_EQ(v[2].u, 32.0f / kPageW);
    // A live texture id draws with its texture too; another value untextured.
    Graphics_ClearRecording();
    // First the resolved page id, then a number that names no texture. The flush in each round
    // gives each value a draw of its own, so draws[0] belongs to the page and draws[1] to 12345.
    for (double t : {static_cast<double>(page), 12345.0}) {
        ByIndex(begin, {4, t});
        // The points (0,0), (1,1) and (2,4) are not on one line, so each triangle has an area.
        for (int i = 0; i < 3; ++i) ByIndex(vertex, {double(i), double(i * i), 0, 0, 0});
        ByIndex(end, {});
        GraphicsFlush();
    }
    draws.clear();
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw) draws.push_back(c);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].texture, 0u);
    EXPECT_EQ(draws[1].texture, 0u);
    // Lights.
    Graphics_ClearRecording();
    // Light 3 stands at (5, 6, 7) with range 100. The colour holds red in its low byte, so
    // 0xFF8040 must reach the device with a red diffuse part of 0x40 / 255.
    EXPECT_EQ(ByIndex(point, {3, 5, 6, 7, 100, 0xFF8040}).val, -1);
    EXPECT_EQ(ByIndex(enable, {3, 1}).val, -1);
    int lights = 0, enables = 0;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind == GraphicsCall::kSetLight) {
            ++lights;
            // In these records field a carries the light index, and in the enable record field b
            // carries the on/off state.
            EXPECT_EQ(c.a, 3u);
            EXPECT_EQ(c.light.position[1], 6);
            EXPECT_EQ(c.light.diffuse[0], 0x40 / 255.0f);
        }
        if (c.kind == GraphicsCall::kLightEnable) {
            ++enables;
            EXPECT_EQ(c.b, 1u);
        }
    }
    // Without these counts the checks inside the loop would pass on a recording that holds no
    // light calls.
    EXPECT_EQ(lights, 1);
    EXPECT_EQ(enables, 1);
    EXPECT_EQ(GR_Light_State().enabled[3], 1);
    // Balances the d3d_start at the top, so 3D mode is left before TearDown ends the frame.
    ByIndex(IdOf("d3d_end"), {});
}

}  // namespace
