// The graphics family after the program's own start-up, on the recording
// device: every position of the registration order against a golden list
// of the family's names and argument counts (none holds the placeholder);
// draw_path; and the sprite and background
// drawing built-ins, each call through the function table drawing exactly
// what the sprite or background operation it stands for draws (recorded
// vertex bytes), with the subimage rule, the defaults, the room's area for
// tiling, DrawingInstance and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "../Graphics/GraphicsFixture.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "FunctionTestSupport.h"
#include "GraphicsGame.h"
#include "support/MiniWorld.h"

namespace {

using fntest::Call;
using fntest::IdOf;
using fntest::Real;
using Draws = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// Messages received by Capture, in order. Tests compare the whole vector, so a second message
// fails a check just as a wrong text does. It is a global because the sink is a plain function, so
// SetUp and the loops clear it before each thing they measure.
std::vector<std::string> g_Reports;
// Error sink installed by SetUp. A null text is stored as an empty string, so the report still
// counts as one entry. The flag is ignored.
void Capture(const char* text, bool) { g_Reports.push_back(text != nullptr ? text : ""); }

// A built-in called by name with real arguments for the instance self.
void CallReals(CInstance* self, const char* name, const std::vector<double>& args) {
    std::vector<RValue> values;
    // Each argument becomes a real, even sprite indices, colours and flags, so the built-in does
    // its own conversion to integer or bool.
    for (double a : args) values.push_back(Real(a));
    RValue r = Call(name, std::move(values), self);
    // The drawing built-ins called through here leave their result undefined. A built-in that
    // returns a value would fail at this check, so it needs Call directly.
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << name << " sets no result";
    r.Free();
}
// The same as a call for the tables of cases.
std::function<void(CInstance*)> Builtin(const char* name, std::vector<double> args) {
    // The arguments are copied into the closure, but only the pointer to the name is kept. The
    // name must therefore outlive the returned function, which the string literals used here do.
    return [name, args](CInstance* self) { CallReals(self, name, args); };
}

// Size of the room that SetUp starts, and also the area the tiling tests expect to be covered. The
// literal tile counts in TheTiledFormsTileTheRoomsArea follow from these numbers and must change
// with them.
constexpr int32_t kRoomW = 256, kRoomH = 192;

// Fixture that starts the program afresh for each test, with a calling instance, an open frame, an
// empty recording and a captured error sink. A test then makes a call through the function table,
// takes RecordedDraws, makes the direct call and takes RecordedDraws again. This relies on each
// RecordedDraws returning only what was drawn since the one before.
class GraphicsBoot : public ::testing::Test {
  protected:
    void SetUp() override {
        self_ = gfxgame::StartWithCaller(world_, kRoomW, kRoomH);
        // If the start fails, this fatal check ends SetUp before the frame is opened. The test
        // body is then skipped, but TearDown still runs. The log of the small world is printed as
        // the reason.
        ASSERT_NE(self_, nullptr) << miniworld::g_Log;
        g_Reports.clear();
        // The sink goes in only after start-up, so messages from loading the game don't reach
        // g_Reports and the tests can expect it to be empty.
        Error_SetReportSink(Capture);
        Start_Frame();
        // An alpha other than 1 makes the default visible: a built-in that used full opacity
        // instead of the current draw alpha would record different vertex bytes.
        GR_Draw_SetAlpha(0.5f);
        // This comes last in SetUp, so that anything recorded by start-up or by opening the frame
        // doesn't end up in the first comparison of a test.
        Graphics_ClearRecording();
    }
    void TearDown() override {
        // The renderer hooks outlive a test, because they are set through free functions and not
        // on the fixture. Removing both here keeps a lambda installed by one test from being
        // called in the next.
        Sprite_SetVectorRenderer(nullptr);
        Sprite_SetSkeletonRenderer(nullptr);
        // TearDown also runs after a failed SetUp, when no frame was opened, so the frame is ended
        // only if the device says one scene is open.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        // The sink is taken out before the world stops, so messages during shutdown are not added
        // to g_Reports.
        Error_SetReportSink(nullptr);
        world_.Stop();
    }
    // Shorthand that passes the fixture's instance as the caller. The leading :: is needed because
    // this member hides the free function of the same name inside the class.
    void CallReals(const char* name, const std::vector<double>& args) { ::CallReals(self_, name, args); }

    miniworld::MiniWorld world_;
    CInstance* self_ = nullptr;
};

// ------------------------------------------------------------ registration

// The family's 286 records, typed out in registration order.
struct Row {
    const char* name;
    // Argument count expected from the registration, compared exactly. No row uses a negative
    // count.
    int32_t argCount;
};
// clang-format off
const Row kRows[] = {
    // 1-19: display, the draw-event switch, vertex-buffer and sync options
    {"display_get_width", 0}, {"display_get_height", 0}, {"display_get_colordepth", 0},
    {"display_get_frequency", 0}, {"display_get_orientation", 0}, {"display_set_size", 2},
    {"display_set_colordepth", 1}, {"display_set_frequency", 1}, {"display_set_all", 4}, {"display_test_all", 4},
    {"display_reset", 2}, {"display_mouse_get_x", 0}, {"display_mouse_get_y", 0}, {"display_mouse_set", 2},
    {"draw_enable_drawevent", 1}, {"display_get_windows_vertex_buffer_method", 0},
    {"display_get_windows_alternate_sync", 0}, {"display_set_windows_vertex_buffer_method", 1},
    {"display_set_windows_alternate_sync", 1},
    // 20-62: window
    {"window_set_visible", 1}, {"window_get_visible", 0}, {"window_set_fullscreen", 1},
    {"window_get_fullscreen", 0}, {"window_set_showborder", 1}, {"window_get_showborder", 0},
    {"window_set_showicons", 1}, {"window_get_showicons", 0}, {"window_set_stayontop", 1},
    {"window_get_stayontop", 0}, {"window_set_sizeable", 1}, {"window_get_sizeable", 0},
    {"window_set_caption", 1}, {"window_get_caption", 0}, {"window_set_cursor", 1}, {"window_get_cursor", 0},
    {"window_set_color", 1}, {"window_set_colour", 1}, {"window_get_color", 0}, {"window_get_colour", 0},
    {"window_set_min_width", 1}, {"window_set_max_width", 1}, {"window_set_min_height", 1},
    {"window_set_max_height", 1}, {"window_set_position", 2}, {"window_set_size", 2},
    {"window_set_rectangle", 4}, {"window_center", 0}, {"window_default", 0}, {"window_get_x", 0},
    {"window_get_y", 0}, {"window_get_width", 0}, {"window_get_height", 0}, {"window_get_visible_rects", 4},
    {"window_mouse_get_x", 0}, {"window_mouse_get_y", 0}, {"window_mouse_set", 2},
    {"window_view_mouse_get_x", 1}, {"window_view_mouse_get_y", 1}, {"window_view_mouse_set", 3},
    {"window_views_mouse_get_x", 0}, {"window_views_mouse_get_y", 0}, {"window_views_mouse_set", 2},
    // 63-66: screen capture and pixel read-back
    {"screen_save", 1}, {"screen_save_part", 5}, {"draw_getpixel", 2}, {"draw_getpixel_ext", 2},
    // 67-92: colour
    {"draw_set_color", 1}, {"draw_set_colour", 1}, {"draw_set_alpha", 1}, {"draw_get_color", 0},
    {"draw_get_colour", 0}, {"draw_get_alpha", 0}, {"make_color", 3}, {"make_colour", 3}, {"make_color_rgb", 3},
    {"make_colour_rgb", 3}, {"make_color_hsv", 3}, {"make_colour_hsv", 3}, {"color_get_red", 1},
    {"colour_get_red", 1}, {"color_get_green", 1}, {"colour_get_green", 1}, {"color_get_blue", 1},
    {"colour_get_blue", 1}, {"color_get_hue", 1}, {"colour_get_hue", 1}, {"color_get_saturation", 1},
    {"colour_get_saturation", 1}, {"color_get_value", 1}, {"colour_get_value", 1}, {"merge_color", 3},
    {"merge_colour", 3},
    // 93-100: blend and alpha test
    {"draw_set_blend_mode", 1}, {"draw_set_blend_mode_ext", 2}, {"draw_set_color_write_enable", 4},
    {"draw_set_colour_write_enable", 4}, {"draw_set_alpha_test", 1}, {"draw_set_alpha_test_ref_value", 1},
    {"draw_get_alpha_test", 0}, {"draw_get_alpha_test_ref_value", 0},
    // 101-134: clear and shapes
    {"draw_clear", 1}, {"draw_clear_alpha", 2}, {"draw_point", 2}, {"draw_line", 4}, {"draw_line_width", 5},
    {"draw_rectangle", 5}, {"draw_roundrect", 5}, {"draw_roundrect_ext", 7}, {"draw_triangle", 7},
    {"draw_circle", 4}, {"draw_ellipse", 5}, {"draw_arrow", 5}, {"draw_button", 5}, {"draw_healthbar", 11},
    {"draw_path", 4}, {"draw_point_color", 3}, {"draw_point_colour", 3}, {"draw_line_color", 6},
    {"draw_line_colour", 6}, {"draw_line_width_color", 7}, {"draw_line_width_colour", 7},
    {"draw_rectangle_color", 9}, {"draw_rectangle_colour", 9}, {"draw_roundrect_color", 7},
    {"draw_roundrect_colour", 7}, {"draw_roundrect_color_ext", 9}, {"draw_roundrect_colour_ext", 9},
    {"draw_triangle_color", 10}, {"draw_triangle_colour", 10}, {"draw_circle_color", 6},
    {"draw_circle_colour", 6}, {"draw_ellipse_color", 7}, {"draw_ellipse_colour", 7},
    {"draw_set_circle_precision", 1},
    // 135-143: primitives
    {"draw_primitive_begin", 1}, {"draw_primitive_begin_texture", 2}, {"draw_primitive_end", 0},
    {"draw_vertex", 2}, {"draw_vertex_color", 4}, {"draw_vertex_colour", 4}, {"draw_vertex_texture", 4},
    {"draw_vertex_texture_color", 6}, {"draw_vertex_texture_colour", 6},
    // 144-159: texture queries and settings
    {"sprite_get_uvs", 2}, {"background_get_uvs", 1}, {"font_get_uvs", 1}, {"sprite_get_texture", 2},
    {"background_get_texture", 1}, {"font_get_texture", 1}, {"texture_exists", 1},
    {"texture_set_interpolation", 1}, {"texture_set_interpolation_ext", 2}, {"texture_set_blending", 1},
    {"texture_set_repeat", 1}, {"texture_set_repeat_ext", 2}, {"texture_get_width", 1},
    {"texture_get_height", 1}, {"texture_preload", 1}, {"texture_set_priority", 2},
    // 160-178: text
    {"draw_set_font", 1}, {"draw_set_halign", 1}, {"draw_set_valign", 1}, {"string_width", 1},
    {"string_height", 1}, {"string_width_ext", 3}, {"string_height_ext", 3}, {"draw_text", 3},
    {"draw_text_ext", 5}, {"draw_text_transformed", 6}, {"draw_text_ext_transformed", 8},
    {"draw_text_color", 8}, {"draw_text_colour", 8}, {"draw_text_transformed_color", 11},
    {"draw_text_transformed_colour", 11}, {"draw_text_ext_color", 10}, {"draw_text_ext_colour", 10},
    {"draw_text_ext_transformed_color", 13}, {"draw_text_ext_transformed_colour", 13},
    // 179-198: sprite and background drawing
    {"draw_self", 0}, {"draw_sprite", 4}, {"draw_sprite_ext", 9}, {"draw_sprite_pos", 11},
    {"draw_sprite_stretched", 6}, {"draw_sprite_stretched_ext", 8}, {"draw_sprite_part", 8},
    {"draw_sprite_part_ext", 12}, {"draw_sprite_general", 16}, {"draw_sprite_tiled", 4},
    {"draw_sprite_tiled_ext", 8}, {"draw_background", 3}, {"draw_background_ext", 8},
    {"draw_background_stretched", 5}, {"draw_background_stretched_ext", 7}, {"draw_background_part", 7},
    {"draw_background_part_ext", 11}, {"draw_background_general", 15}, {"draw_background_tiled", 3},
    {"draw_background_tiled_ext", 7},
    // 199: corner ids
    {"shader_enable_corner_id", 1},
    // 200-234: tiles
    {"tile_get_x", 1}, {"tile_get_y", 1}, {"tile_get_left", 1}, {"tile_get_top", 1}, {"tile_get_width", 1},
    {"tile_get_height", 1}, {"tile_get_depth", 1}, {"tile_get_visible", 1}, {"tile_get_xscale", 1},
    {"tile_get_yscale", 1}, {"tile_get_blend", 1}, {"tile_get_alpha", 1}, {"tile_get_background", 1},
    {"tile_set_visible", 2}, {"tile_set_background", 2}, {"tile_set_region", 5}, {"tile_set_position", 3},
    {"tile_set_depth", 2}, {"tile_set_scale", 3}, {"tile_set_blend", 2}, {"tile_set_alpha", 2},
    {"tile_get_count", 0}, {"tile_get_id", 1}, {"tile_get_ids", 0}, {"tile_get_ids_at_depth", 1},
    {"tile_add", 8}, {"tile_exists", 1}, {"tile_delete", 1}, {"tile_layer_hide", 1}, {"tile_layer_show", 1},
    {"tile_layer_delete", 1}, {"tile_layer_shift", 3}, {"tile_layer_find", 3}, {"tile_layer_delete_at", 3},
    {"tile_layer_depth", 2},
    // 235-260: surfaces
    {"surface_create", 2}, {"surface_create_ext", 3}, {"surface_resize", 3}, {"surface_free", 1},
    {"surface_exists", 1}, {"surface_get_width", 1}, {"surface_get_height", 1}, {"surface_get_texture", 1},
    {"surface_set_target", 1}, {"surface_set_target_ext", 2}, {"surface_reset_target", 0}, {"draw_surface", 3},
    {"draw_surface_ext", 8}, {"draw_surface_stretched", 5}, {"draw_surface_stretched_ext", 7},
    {"draw_surface_part", 7}, {"draw_surface_part_ext", 11}, {"draw_surface_general", 15},
    {"draw_surface_tiled", 3}, {"draw_surface_tiled_ext", 7}, {"surface_save", 2}, {"surface_save_part", 6},
    {"surface_getpixel", 3}, {"surface_getpixel_ext", 3}, {"surface_copy", 4}, {"surface_copy_part", 8},
    // 261-283: skeletons
    {"skeleton_animation_set", 1}, {"skeleton_animation_get", 0}, {"skeleton_animation_mix", 3},
    {"skeleton_animation_set_ext", 2}, {"skeleton_animation_get_ext", 1}, {"skeleton_animation_get_duration", 1},
    {"skeleton_animation_clear", 1}, {"skeleton_skin_set", 1}, {"skeleton_skin_get", 0},
    {"skeleton_attachment_set", 2}, {"skeleton_attachment_get", 1}, {"skeleton_attachment_create", 8},
    {"skeleton_collision_draw_set", 1}, {"skeleton_bone_data_get", 2}, {"skeleton_bone_data_set", 2},
    {"skeleton_bone_state_get", 2}, {"skeleton_bone_state_set", 2}, {"draw_skeleton", 11},
    {"draw_skeleton_time", 11}, {"draw_skeleton_collision", 9}, {"skeleton_animation_list", 2},
    {"skeleton_skin_list", 2}, {"skeleton_slot_data", 2},
    // 284-286: vector-sprite anti-aliasing
    {"draw_enable_swf_aa", 1}, {"draw_set_swf_aa_level", 1}, {"draw_get_swf_aa_level", 0},
};
// clang-format on
static_assert(std::size(kRows) == GRAPHICS_FUNCTION_COUNT, "one row a position");

// Walks the function table from the id of the family's first record and compares each position
// with kRows. A record that is inserted, dropped or swapped shifts the names after it and shows up
// at the first position that differs.
TEST_F(GraphicsBoot, EveryPositionHoldsItsNameAndCountAndItsOwnNative) {
    // The start is looked up by name, so the test does not depend on how many functions other
    // families registered earlier. It does require the records of this family to have consecutive
    // ids.
    const int32_t base = IdOf("display_get_width");
    ASSERT_GE(base, 0);
    for (int32_t p = 1; p <= GRAPHICS_FUNCTION_COUNT; ++p) {
        const char* name = nullptr;
        BuiltinProc fn = nullptr;
        // No row expects -2, so a lookup that leaves the count untouched fails the comparison
        // below.
        int32_t args = -2;
        // Positions count from 1, ids and rows from 0. Position 1 is id base and kRows[0], and
        // position 20, window_set_visible, is id base + 19 and kRows[19].
        Code_Function_Get(base + p - 1, &name, &fn, &args, nullptr);
        const Row& want = kRows[p - 1];
        // A missing name is fatal and ends the whole walk, while the checks below let it go on, so
        // that one run lists every other mismatch.
        ASSERT_NE(name, nullptr) << p;
        EXPECT_STREQ(name, want.name) << "position " << p;
        EXPECT_EQ(args, want.argCount) << want.name;
        EXPECT_NE(fn, nullptr) << want.name;
        // A position that is registered but still bound to the shared placeholder has a function
        // that is not null, so only this check tells it from a real one.
        EXPECT_NE(fn, F_GraphicsNotYetAvailable) << want.name << " at " << p;
    }
}

// ------------------------------------------------------------ draw_path

TEST_F(GraphicsBoot, DrawPathDrawsThePathsOwnPolylineMovedToThePointOrAbsolute) {
    GR_Draw_SetColour(0x3060C0);
    for (int32_t path : {gfxgame::kSmoothPath, gfxgame::kClosedPath}) {
        // The last argument is the absolute flag. With 0 the built-in has to hand the point 30, 45
        // on to the path, as the direct call below does.
        CallReals("draw_path", {double(path), 30, 45, 0});
        const Draws viaTable = RecordedDraws();
        Path_Data(path)->Draw(30, 45, false);
        const Draws direct = RecordedDraws();
        // Without this check, two empty recordings would compare equal and the test would pass
        // with nothing drawn.
        ASSERT_FALSE(direct.empty()) << path;
        EXPECT_EQ(viaTable, direct) << path;
        // Absolute: the path's own coordinates, whatever the point.
        CallReals("draw_path", {double(path), 30, 45, 1});
        const Draws absolute = RecordedDraws();
        // The built-in was given 30, 45 with the flag set, yet it has to match a draw at 0, 0, so
        // it must replace the point before calling the path.
        Path_Data(path)->Draw(0, 0, true);
        EXPECT_EQ(absolute, RecordedDraws()) << path;
        // The path's own Draw still takes account of the point when the flag is true. The
        // difference shows that the match above comes from the built-in passing 0, 0 and not from
        // the path ignoring its arguments.
        Path_Data(path)->Draw(30, 45, true);
        EXPECT_NE(absolute, RecordedDraws()) << path;
    }
    EXPECT_TRUE(g_Reports.empty());
    // Three ways for a path to be missing: a slot that holds none, an index past the end and a
    // negative index. Each has to be refused in the same way.
    for (double missing : {double(gfxgame::kEmptyPath), 99.0, -1.0}) {
        g_Reports.clear();
        CallReals("draw_path", {missing, 0, 0, 0});
        // The text is compared exactly and as the complete list, so there must be one report for
        // each call, no more.
        EXPECT_EQ(g_Reports, std::vector<std::string>{"Trying to drawn non-existing path."}) << missing;
        EXPECT_TRUE(RecordedDraws().empty());
    }
}

// ------------------------------------------------------------ sprites and backgrounds

const CSprite* Spr(int32_t i) { return Sprite_Data(i); }
const CBackground* Back(int32_t i) { return Background_Data(i); }

// One comparison: call and direct both run against the same instance and the same draw state, and
// must leave equal recordings. The expected drawing is written out by hand in direct, so that
// conversions and defaults done by the built-in are checked against explicit values.
struct DrawCase {
    // Label printed when the case fails. Several cases use the same built-in, so it also says what
    // is special about the case.
    const char* what;
    float imageIndex;  // the calling instance's
    std::function<void(CInstance*)> call;
    // The operation called with the arguments the built-in should arrive at. It is passed the
    // instance too, to fit the same type, but the entries in the table ignore it.
    std::function<void(CInstance*)> direct;
};

using GraphicsBootCases = GraphicsBoot;

// An image index that has no integer value. A plain cast of NaN or 1e30 to int32_t is undefined in
// C++, so the code that picks the frame has to handle such values itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kWhite = 0xFFFFFF;

// Runs the table of cases and expects each built-in to record the same draws as its operation.
// Scales, angles, colours and alphas are mostly unusual values that differ from each other, so an
// argument that is swapped or dropped changes the recorded bytes.
TEST_F(GraphicsBootCases, EachBuiltinDrawsWhatItsOperationDraws) {
    using gfxgame::kPageBackground;
    using gfxgame::kPlain;
    using gfxgame::kTrimmed;
    const float a = 0.5f;  // the draw alpha set up: GR_Draw_GetAlpha gives its byte over 255
    // The expected alpha is read back instead of written as 0.5. Stored as a byte, 0.5 becomes
    // 127/255, about 0.498, or 128/255, about 0.502, and the recorded vertices are compared
    // exactly. Both values are within the 0.01 allowed below.
    const float drawAlpha = GR_Draw_GetAlpha();
    ASSERT_NEAR(drawAlpha, a, 0.01f);
    const DrawCase cases[] = {
        // A subimage below 0 is the instance's image index rounded down.
        {"draw_sprite, image 2.7", 2.7f, Builtin("draw_sprite", {kTrimmed, -1, 40, 50}),
         [](CInstance*) { Spr(kTrimmed)->DrawSimple(2, 40, 50); }},
        {"draw_sprite, own subimage", 2.7f, Builtin("draw_sprite", {kTrimmed, 1, 40, 50}),
         [](CInstance*) { Spr(kTrimmed)->DrawSimple(1, 40, 50); }},
        // Indices no int32 holds convert with saturation; NaN gives 0.
        {"draw_sprite, image NaN", kNaN, Builtin("draw_sprite", {kTrimmed, -1, 40, 50}),
         [](CInstance*) { Spr(kTrimmed)->DrawSimple(0, 40, 50); }},
        {"draw_sprite, image 1e30", 1e30f, Builtin("draw_sprite", {kTrimmed, -1, 40, 50}),
         [](CInstance*) { Spr(kTrimmed)->DrawSimple(2147483647, 40, 50); }},
        {"draw_sprite, image -1e30", -1e30f, Builtin("draw_sprite", {kTrimmed, -1, 40, 50}),
         [](CInstance*) { Spr(kTrimmed)->DrawSimple(-2147483647 - 1, 40, 50); }},
        // Floor in the built-in, truncation in the direct entry.
        {"draw_sprite_ext, image -0.5", -0.5f,
         Builtin("draw_sprite_ext", {kTrimmed, -1, 60, 70, 1.5, 2, 30, 0x40C0FF, 0.75}),
         [](CInstance*) { Spr(kTrimmed)->Draw(-1, 60, 70, 1.5f, 2, 30, 0x40C0FF, 0.75f); }},
        {"DrawSpriteExt, image -0.5", -0.5f,
         [](CInstance* self) { DrawSpriteExt(self, kTrimmed, -1, 60, 70, 1.5f, 2, 30, 0x40C0FF, 0.75f); },
         [](CInstance*) { Spr(kTrimmed)->Draw(0, 60, 70, 1.5f, 2, 30, 0x40C0FF, 0.75f); }},
        {"DrawSpriteExt, image 2.9", 2.9f,
         [](CInstance* self) { DrawSpriteExt(self, kTrimmed, -1, 60, 70, 1, 1, 0, kWhite, 1); },
         [](CInstance*) { Spr(kTrimmed)->Draw(2, 60, 70, 1, 1, 0, kWhite, 1); }},
        {"DrawSpriteExt, image NaN", kNaN,
         [](CInstance* self) { DrawSpriteExt(self, kTrimmed, -1, 60, 70, 1, 1, 0, kWhite, 1); },
         [](CInstance*) { Spr(kTrimmed)->Draw(0, 60, 70, 1, 1, 0, kWhite, 1); }},
        {"DrawSpriteExt, own subimage", -0.5f,
         [](CInstance* self) { DrawSpriteExt(self, kTrimmed, 4, 60, 70, 1, 1, 0, kWhite, 1); },
         [](CInstance*) { Spr(kTrimmed)->Draw(4, 60, 70, 1, 1, 0, kWhite, 1); }},
        // White and the draw alpha where the built-in takes neither.
        {"draw_sprite_stretched", 1.2f, Builtin("draw_sprite_stretched", {kTrimmed, -1, 10, 12, 40, 30}),
         [=](CInstance*) { Spr(kTrimmed)->DrawStretched(1, 10, 12, 40, 30, kWhite, drawAlpha); }},
        {"draw_sprite_stretched_ext", 0, Builtin("draw_sprite_stretched_ext", {kTrimmed, 2, 10, 12, 40, 30, 0xFF00, 0.25}),
         [](CInstance*) { Spr(kTrimmed)->DrawStretched(2, 10, 12, 40, 30, 0xFF00, 0.25f); }},
        {"draw_sprite_part", 0, Builtin("draw_sprite_part", {kPlain, 0, 2, 3, 10, 8, 50, 60}),
         [=](CInstance*) { Spr(kPlain)->DrawPart(0, 2, 3, 10, 8, 50, 60, 1, 1, kWhite, drawAlpha); }},
        {"draw_sprite_part of a trimmed frame", 1.5f, Builtin("draw_sprite_part", {kTrimmed, -1, 1, 0, 10, 8, 50, 60}),
         [=](CInstance*) { Spr(kTrimmed)->DrawPart(1, 1, 0, 10, 8, 50, 60, 1, 1, kWhite, drawAlpha); }},
        {"draw_sprite_part_ext", 0,
         Builtin("draw_sprite_part_ext", {kPlain, 0, 2, 3, 10, 8, 50, 60, 2, 1.5, 0x8080FF, 0.6}),
         [](CInstance*) { Spr(kPlain)->DrawPart(0, 2, 3, 10, 8, 50, 60, 2, 1.5f, 0x8080FF, 0.6f); }},
        {"draw_sprite_general", 0,
         Builtin("draw_sprite_general",
                 {kPlain, 0, 1, 2, 20, 16, 90, 80, 1.5, 2, -20, 0xFF, 0xFF00, 0xFF0000, kWhite, 0.8}),
         [](CInstance*) {
             // The four colours are all different, so a built-in that passed them on in another
             // order would not match this draw.
             Spr(kPlain)->DrawGeneral(0, 1, 2, 20, 16, 90, 80, 1.5f, 2, -20, 0xFF, 0xFF00, 0xFF0000, kWhite, 0.8f);
         }},
        {"draw_sprite_tiled", 0, Builtin("draw_sprite_tiled", {kPlain, 0, 7, 9}),
         [=](CInstance*) { Spr(kPlain)->DrawTiled(0, 7, 9, 1, 1, 1, 1, 0, 0, kRoomW, kRoomH, kWhite, drawAlpha); }},
        {"draw_sprite_tiled_ext", 0, Builtin("draw_sprite_tiled_ext", {kPlain, 0, 7, 9, 2, 1.5, 0xFF8080, 0.3}),
         [](CInstance*) { Spr(kPlain)->DrawTiled(0, 7, 9, 2, 1.5f, 1, 1, 0, 0, kRoomW, kRoomH, 0xFF8080, 0.3f); }},
        // The subimage as given (no image index), colour -1.
        {"draw_sprite_pos", 0.5f,
         Builtin("draw_sprite_pos", {kTrimmed, -1, 120, 80, 170, 90, 165, 130, 115, 120, 0.75}),
         [](CInstance*) { Spr(kTrimmed)->DrawPos(-1, 120, 80, 170, 90, 165, 130, 115, 120, -1, 0.75f); }},
        {"draw_background", 0, Builtin("draw_background", {kPageBackground, 10, 20}),
         [](CInstance*) { Back(kPageBackground)->Draw(10, 20); }},
        {"draw_background_ext", 0, Builtin("draw_background_ext", {kPageBackground, 10, 20, 2, 1.5, 45, 0xFF00FF, 0.7}),
         [](CInstance*) { Back(kPageBackground)->DrawExt(10, 20, 2, 1.5f, 45, 0xFF00FF, 0.7f); }},
        {"draw_background_stretched", 0, Builtin("draw_background_stretched", {kPageBackground, 10, 20, 50, 30}),
         [=](CInstance*) { Back(kPageBackground)->DrawStretched(10, 20, 50, 30, kWhite, drawAlpha); }},
        {"draw_background_stretched_ext", 0,
         Builtin("draw_background_stretched_ext", {kPageBackground, 10, 20, 50, 30, 0xC0C0C0, 0.4}),
         [](CInstance*) { Back(kPageBackground)->DrawStretched(10, 20, 50, 30, 0xC0C0C0, 0.4f); }},
        {"draw_background_part", 0, Builtin("draw_background_part", {kPageBackground, 3, 4, 12, 10, 30, 40}),
         [=](CInstance*) { Back(kPageBackground)->DrawPart(3, 4, 12, 10, 30, 40, 1, 1, kWhite, drawAlpha); }},
        {"draw_background_part_ext", 0,
         Builtin("draw_background_part_ext", {kPageBackground, 3, 4, 12, 10, 30, 40, 2, 3, 0x00FFFF, 0.9}),
         [](CInstance*) { Back(kPageBackground)->DrawPart(3, 4, 12, 10, 30, 40, 2, 3, 0x00FFFF, 0.9f); }},
        {"draw_background_general", 0,
         Builtin("draw_background_general",
                 {kPageBackground, 3, 4, 12, 10, 30, 40, 2, 3, 15, 0xFF, 0xFF00, 0xFF0000, 0x808080, 0.9}),
         [](CInstance*) {
             // A background has no subimage, so the region starts right after the background
             // index, one argument earlier than in draw_sprite_general.
             Back(kPageBackground)->DrawGeneral(3, 4, 12, 10, 30, 40, 2, 3, 15, 0xFF, 0xFF00, 0xFF0000, 0x808080, 0.9f);
         }},
        {"draw_background_tiled", 0, Builtin("draw_background_tiled", {kPageBackground, 5, 6}),
         [=](CInstance*) {
             // The script gives only the position. The built-in has to add scale 1, tiling in both
             // directions, the area from 0, 0 to the room's size, white and the current draw
             // alpha.
             Back(kPageBackground)->DrawTiled(5, 6, 1, 1, true, true, 0, 0, kRoomW, kRoomH, kWhite, drawAlpha);
         }},
        {"draw_background_tiled_ext", 0,
         Builtin("draw_background_tiled_ext", {kPageBackground, 5, 6, 1.5, 2, 0x4080FF, 0.65}),
         [](CInstance*) {
             // Scale, colour and alpha now come from the script, but both tiling flags and the
             // room's area are still filled in by the built-in.
             Back(kPageBackground)->DrawTiled(5, 6, 1.5f, 2, true, true, 0, 0, kRoomW, kRoomH, 0x4080FF, 0.65f);
         }},
    };
    for (const DrawCase& c : cases) {
        // This must be set before the call, since a subimage of -1 is resolved from it. For
        // example, -0.5 gives frame -1 through draw_sprite_ext, which rounds down, but frame 0
        // through DrawSpriteExt, which cuts off the fraction.
        self_->imageIndex = c.imageIndex;
        c.call(self_);
        // The recording has to be taken here, between the two calls, or the draws of both would
        // end up in one list.
        const Draws viaTable = RecordedDraws();
        c.direct(self_);
        const Draws direct = RecordedDraws();
        // This check is not fatal, so one broken case doesn't hide the results of the rest.
        EXPECT_FALSE(direct.empty()) << c.what;
        EXPECT_EQ(viaTable, direct) << c.what;
    }
    // The message after << is only evaluated when the check fails. At that point g_Reports has at
    // least one entry, so front() is valid.
    EXPECT_TRUE(g_Reports.empty()) << g_Reports.front();
    // The frames of the subimage rule are really different frames.
    Spr(kTrimmed)->DrawSimple(1, 40, 50);
    const Draws one = RecordedDraws();
    Spr(kTrimmed)->DrawSimple(2, 40, 50);
    // If frames 1 and 2 recorded the same bytes, the subimage cases above would pass whichever of
    // them was chosen. This makes sure they can fail.
    EXPECT_NE(one, RecordedDraws());
}

// Checks the script's draw_self and the C++ entry DrawSelf against one explicit draw, so the two
// ways in can't drift apart.
TEST_F(GraphicsBootCases, DrawSelfDrawsTheInstancesOwnSpriteAndSetting) {
    self_->SetSpriteIndex(gfxgame::kTrimmed);
    self_->imageIndex = 2.7f;
    self_->imageXScale = 1.5f;
    self_->imageYScale = -2;
    self_->imageAngle = 20;
    self_->imageBlend = 0x40FF80;
    // This differs from the draw alpha of about 0.5 set in SetUp, so using the draw state in place
    // of the instance's own alpha would be noticed.
    self_->imageAlpha = 0.6f;
    CallReals("draw_self", {});
    const Draws viaTable = RecordedDraws();
    DrawSelf(self_);
    const Draws viaEntry = RecordedDraws();
    // Frame 2 is the image index 2.7 without its fraction. The position 40, 50 is the one the
    // calling instance got at start-up, as nothing in this test moves it.
    Spr(gfxgame::kTrimmed)->Draw(2, 40, 50, 1.5f, -2, 20, 0x40FF80, 0.6f);
    const Draws direct = RecordedDraws();
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(viaTable, direct);
    EXPECT_EQ(viaEntry, direct);
    EXPECT_TRUE(g_Reports.empty());
}

// The tilers take the current room's area: a vector sprite tiles the area
// it is given, and so does a background drawn from its own texture.
TEST_F(GraphicsBootCases, TheTiledFormsTileTheRoomsArea) {
    // Static, so that the renderer lambda below can use it without a capture. For the same reason
    // it keeps its contents if the test is run again in one process, hence the clear that follows.
    static std::vector<SpriteRendererCall> calls;
    calls.clear();
    // The hook notes each call and draws nothing, so for the vector sprite the tiles are counted
    // and compared through calls instead of RecordedDraws.
    Sprite_SetVectorRenderer([](const CSprite*, const SpriteRendererCall& c) { calls.push_back(c); });
    // The fixture's vector sprite has one (empty) frame.
    ASSERT_EQ(Sprite_Data(gfxgame::kVector)->frameCount, 1);
    // Floats are compared exactly. That holds because both lists come from the same tiling
    // arithmetic with the same inputs, so any difference means the built-in passed something else.
    auto same = [](const SpriteRendererCall& a, const SpriteRendererCall& b) {
        return a.frame == b.frame && a.x == b.x && a.y == b.y && a.xscale == b.xscale && a.yscale == b.yscale &&
               a.colour == b.colour && a.alpha == b.alpha;
    };
    const struct {
        const char* name;
        std::vector<double> args;
        float xscale, yscale;
        int32_t colour;
        float alpha;
    } kVectorCases[] = {
        {"draw_sprite_tiled", {gfxgame::kVector, 0, 7, 9}, 1, 1, kWhite, GR_Draw_GetAlpha()},
        {"draw_sprite_tiled_ext", {gfxgame::kVector, 0, 7, 9, 2, 1.5, 0xFF, 0.25}, 2, 1.5f, 0xFF, 0.25f},
    };
    for (const auto& c : kVectorCases) {
        calls.clear();
        CallReals(c.name, c.args);
        // A copy is needed, because calls is emptied and filled again by the direct draw.
        const std::vector<SpriteRendererCall> viaTable = calls;
        calls.clear();
        Sprite_Data(gfxgame::kVector)
            ->DrawTiled(0, 7, 9, c.xscale, c.yscale, 1, 1, 0, 0, kRoomW, kRoomH, c.colour, c.alpha);
        // This must be fatal: the loop below indexes both lists by the same k and would run past
        // the end of the shorter one.
        ASSERT_EQ(viaTable.size(), calls.size()) << c.name;
        // 20 x 10 tiles over 256 x 192: ceil(area / tile) + 1 columns and rows.
        const int32_t columns = int32_t(std::ceil(kRoomW / (20 * c.xscale))) + 1;
        // At scale 1 this gives 13 + 1 = 14 columns and 20 + 1 = 21 rows, 294 tiles. At 2 by 1.5
        // the tiles are 40 x 15, which gives 7 + 1 = 8 columns and 13 + 1 = 14 rows, 112 tiles.
        const int32_t rows = int32_t(std::ceil(kRoomH / (10 * c.yscale))) + 1;
        EXPECT_EQ(viaTable.size(), size_t(columns * rows)) << c.name;
        for (size_t k = 0; k < calls.size(); ++k) EXPECT_TRUE(same(viaTable[k], calls[k])) << c.name << " " << k;
    }
    // A background of its own texture: whole-texture tiles across the area.
    const int32_t solid = Background_AddEmpty();
    // The size of 20 x 10 fixes the tile count checked below. Calls after this line look the
    // background up again by its index.
    Background_Data(solid)->CreateSolid(20, 10, 0x3366CC, false);
    CallReals("draw_background_tiled", {double(solid), 5, 6});
    const Draws viaTable = RecordedDraws();
    Back(solid)->DrawTiled(5, 6, 1, 1, true, true, 0, 0, kRoomW, kRoomH, kWhite, GR_Draw_GetAlpha());
    const Draws direct = RecordedDraws();
    // One fan a tile over the room's area: columns from 5 - 20 by 20 while
    // below 256 (14), rows from 6 - 10 by 10 while below 192 (20).
    EXPECT_EQ(direct.size(), size_t(14 * 20));
    EXPECT_EQ(viaTable, direct);
    // Scale 2 makes the tiles 40 x 20, so the built-in must pass the scale on to the tiler as well
    // as the colour and alpha.
    CallReals("draw_background_tiled_ext", {double(solid), 5, 6, 2, 2, 0xFF, 0.5});
    const Draws ext = RecordedDraws();
    Back(solid)->DrawTiled(5, 6, 2, 2, true, true, 0, 0, kRoomW, kRoomH, 0xFF, 0.5f);
    EXPECT_EQ(ext, RecordedDraws());
    EXPECT_TRUE(g_Reports.empty());
}

// The skeleton renderer hook looks at DrawingInstance from inside the draw, the only moment at
// which it should be set. The checks around each call show that it is null before and after.
TEST_F(GraphicsBootCases, DrawingInstanceIsTheCallerDuringDrawSelfOnly) {
    static CInstance* seen = nullptr;
    static int32_t draws = 0;
    // The statics keep their values when the test is repeated in one process, so they are reset
    // before the hook is installed.
    seen = nullptr;
    draws = 0;
    Sprite_SetSkeletonRenderer([](const CSprite*, const SpriteRendererCall&) {
        seen = DrawingInstance;
        ++draws;
    });
    self_->SetSpriteIndex(gfxgame::kSkeleton);
    EXPECT_EQ(DrawingInstance, nullptr);
    CallReals("draw_self", {});
    // Checked together with seen: without the count, a hook that never ran could be mistaken for
    // one that saw null.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(seen, self_);
    EXPECT_EQ(DrawingInstance, nullptr);
    DrawSelf(self_);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(seen, self_);
    EXPECT_EQ(DrawingInstance, nullptr);
    // draw_sprite_ext of the same sprite is not the instance's own sprite.
    CallReals("draw_sprite_ext", {gfxgame::kSkeleton, 0, 10, 10, 1, 1, 0, kWhite, 1});
    EXPECT_EQ(draws, 3);
    // Before this call seen still held the instance from DrawSelf, so null can only have been
    // written by the third run of the hook. The caller has the same sprite set, and even so
    // draw_sprite_ext must not name it as the drawing instance.
    EXPECT_EQ(seen, nullptr);
}

// Builds the full list of refusals first and then runs it in one loop. The list has 57 entries: 6
// written out, 9 sprite built-ins with 2 missing sprites each, 3 built-ins with 2 unsupported
// kinds each, and 9 background built-ins with 3 missing backgrounds each.
TEST_F(GraphicsBootCases, RefusalsReportTheirMessageAndDrawNothing) {
    using gfxgame::kSkeleton;
    using gfxgame::kVector;
    const std::string noSprite = "Trying to draw non-existing sprite.";
    const std::string noBackground = "Trying to draw non-existing background.";
    // One call that must be turned down, with the exact message expected from it. The call is only
    // stored here and runs in the last loop.
    struct Refusal {
        const char* what;
        std::function<void(CInstance*)> call;
        std::string message;
    };
    const auto builtin = Builtin;
    std::vector<Refusal> refusals = {
        {"draw_self without a sprite", builtin("draw_self", {}), noSprite},
        {"DrawSelf without a sprite", [](CInstance* self) { DrawSelf(self); }, noSprite},
        {"DrawSpriteExt of no sprite", [](CInstance* self) { DrawSpriteExt(self, 99, 0, 0, 0, 1, 1, 0, kWhite, 1); },
         noSprite},
        {"draw_sprite_pos of no sprite", builtin("draw_sprite_pos", {99, 0, 0, 0, 9, 0, 9, 9, 0, 9, 1}), noSprite},
        {"draw_sprite_pos, vector", builtin("draw_sprite_pos", {kVector, 0, 0, 0, 9, 0, 9, 9, 0, 9, 1}),
         "draw_sprite_pos: not supported for vector sprites"},
        {"draw_sprite_pos, skeleton", builtin("draw_sprite_pos", {kSkeleton, 0, 0, 0, 9, 0, 9, 9, 0, 9, 1}),
         "draw_sprite_pos: not supported for skeleton based sprites"},
    };
    // Every sprite built-in with a subimage (the sprite first, then the
    // subimage, then the rest) refuses a sprite that is not there.
    const struct {
        const char* name;
        int32_t argCount;
    } kSpriteBuiltins[] = {{"draw_sprite", 4},           {"draw_sprite_ext", 9},
                           {"draw_sprite_stretched", 6}, {"draw_sprite_stretched_ext", 8},
                           {"draw_sprite_part", 8},      {"draw_sprite_part_ext", 12},
                           {"draw_sprite_general", 16},  {"draw_sprite_tiled", 4},
                           {"draw_sprite_tiled_ext", 8}};
    for (const auto& b : kSpriteBuiltins)
        for (double sprite : {99.0, -1.0}) {
            // The value 1 only fills the argument list to its registered length. The call should
            // be refused because of its first argument, so the rest need no sensible values.
            std::vector<double> args(size_t(b.argCount), 1.0);
            args[0] = sprite;
            // A subimage of -1 asks for the instance's image index, so this also covers a refusal
            // on the path where that index would be used.
            args[1] = -1;
            refusals.push_back({b.name, builtin(b.name, args), noSprite});
        }
    // The part and general forms refuse vector and skeleton sprites.
    for (const auto& b : kSpriteBuiltins) {
        const std::string name = b.name;
        // rfind with position 0 is a test for a prefix. It lets draw_sprite_part and
        // draw_sprite_part_ext through, and the second comparison adds draw_sprite_general, so
        // three names remain.
        if (name.rfind("draw_sprite_part", 0) != 0 && name != "draw_sprite_general") continue;
        for (int32_t sprite : {kVector, kSkeleton}) {
            std::vector<double> args(size_t(b.argCount), 1.0);
            args[0] = sprite;
            refusals.push_back({b.name, builtin(b.name, args),
                                name + (sprite == kVector ? ": not supported for vector sprites"
                                                          : ": not supported for skeleton based sprites")});
        }
    }
    const struct {
        const char* name;
        int32_t argCount;
    } kBackgroundBuiltins[] = {{"draw_background", 3},           {"draw_background_ext", 8},
                               {"draw_background_stretched", 5}, {"draw_background_stretched_ext", 7},
                               {"draw_background_part", 7},      {"draw_background_part_ext", 11},
                               {"draw_background_general", 15},  {"draw_background_tiled", 3},
                               {"draw_background_tiled_ext", 7}};
    for (const auto& b : kBackgroundBuiltins)
        for (double background : {double(gfxgame::kEmptyBackground), 99.0, -1.0}) {
            // A background has no subimage, so only the first argument is replaced.
            std::vector<double> args(size_t(b.argCount), 1.0);
            args[0] = background;
            refusals.push_back({b.name, builtin(b.name, args), noBackground});
        }
    // The refusal messages name the built-in: six for part and general.
    size_t kindMessages = 0;
    for (const Refusal& r : refusals) kindMessages += r.message.find("not supported") != std::string::npos;
    // Two from draw_sprite_pos, plus three part and general names times two kinds of sprite. The
    // count guards the filter above: if it let no name through, the six cases would vanish without
    // any other failure.
    EXPECT_EQ(kindMessages, 8u);
    // The first two refusals depend on this, because draw_self and DrawSelf take the sprite from
    // the instance. It only has to come before the loop, as none of the stored calls has run yet.
    self_->SetSpriteIndex(-1);
    for (const Refusal& r : refusals) {
        g_Reports.clear();
        r.call(self_);
        EXPECT_EQ(g_Reports, std::vector<std::string>{r.message}) << r.what;
        // A refusal has to come before any drawing. Taking the recording here also leaves it empty
        // for the next entry.
        EXPECT_TRUE(RecordedDraws().empty()) << r.what;
    }
}

}  // namespace
