// The drawing built-ins over the primitive layer, colours, render states and
// textures: each call through the function table draws exactly what the
// layer's own call draws (recorded vertex bytes), and the Part's edge cases.
#include <functional>

#include "../Graphics/GraphicsFixture.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "FunctionTestSupport.h"

namespace {

using fntest::Call;
using fntest::CallReal;
using fntest::Real;

// Installs the graphics built-ins in a fresh function table and opens a frame, so that a test can
// call them by name and read back what the device was given.
class GraphicsBuiltins : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Empties whatever table an earlier test left, so the names found are those registered on
        // the next line.
        Code_Function_Free();
        Graphics_InitFunctions();
        fntest::Errors().clear();
        ZZError_SetReportHandler(fntest::RecordError);
        Boot(320, 240);
        // The current colour, alpha and circle precision are global and would otherwise carry over
        // from the test before.
        GR_Draw_ResetColourAndAlpha();
        GR_Draw_InitCirclePrecision();
        Start_Frame();
        // Comes last, so that the calls made by starting the device and the frame are not counted
        // as drawn by the test.
        Graphics_ClearRecording();
    }
    void TearDown() override {
        // Ends the frame that SetUp began, but only if the scene is still open.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Batch_Reset();
        // The handler is global as well and is taken away so that later tests do not report into
        // this one's record.
        ZZError_SetReportHandler(nullptr);
        Code_Function_Free();
        GraphicsTest::TearDown();
    }
    // The tests call this after each half of a comparison and rely on getting just what was drawn
    // since the time before; leftovers would make the two halves differ.
    static std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Drawn() { return RecordedDraws(); }
};

struct ShapeCase {
    const char* name;
    // Given to the built-in as reals, as a script would pass them, including fractions such as 0.4
    // where a flag is expected.
    std::vector<double> args;
    // Makes the matching call on the layer, with flags already as bool and with any value the
    // built-in works out by itself.
    std::function<void()> direct;
};

// The 0.4 flags show that the built-ins read a fraction in different ways. For draw_rectangle and
// draw_triangle_colour it counts as false, for draw_roundrect_ext and draw_triangle as true. The
// rows without radii show that a plain round rectangle uses 10 by 10.
TEST_F(GraphicsBuiltins, ShapesThroughTheTableDrawWhatTheLayerDraws) {
    const ShapeCase cases[] = {
        {"draw_point", {3, 4}, [] { GR_Draw_Point(3, 4); }},
        {"draw_line", {1, 2, 30, 40}, [] { GR_Draw_Line(1, 2, 30, 40); }},
        {"draw_line_width", {1, 2, 30, 40, 3}, [] { GR_Draw_LineWidth(1, 2, 30, 40, 3); }},
        {"draw_rectangle", {5, 6, 50, 60, 1}, [] { GR_Draw_Rectangle(5, 6, 50, 60, true); }},
        {"draw_rectangle", {5, 6, 50, 60, 0.4}, [] { GR_Draw_Rectangle(5, 6, 50, 60, false); }},
        {"draw_roundrect", {5, 6, 50, 60, 0}, [] { GR_Draw_RoundRect(5, 6, 50, 60, 10, 10, false); }},
        {"draw_roundrect_ext", {5, 6, 50, 60, 4, 7, 0.4}, [] { GR_Draw_RoundRect(5, 6, 50, 60, 4, 7, true); }},
        {"draw_triangle", {0, 0, 20, 0, 10, 15, 0.4}, [] { GR_Draw_Triangle(0, 0, 20, 0, 10, 15, true); }},
        {"draw_triangle", {0, 0, 20, 0, 10, 15, 0}, [] { GR_Draw_Triangle(0, 0, 20, 0, 10, 15, false); }},
        {"draw_circle", {40, 40, 12, 0}, [] { GR_Draw_Circle(40, 40, 12, false); }},
        {"draw_ellipse", {4, 5, 60, 30, 1}, [] { GR_Draw_Ellipse(4, 5, 60, 30, true); }},
        {"draw_arrow", {0, 0, 50, 20, 8}, [] { GR_Draw_Arrow(0, 0, 50, 20, 8); }},
        {"draw_button", {10, 10, 60, 30, 1}, [] { GR_Draw_Button(10, 10, 60, 30, true); }},
        {"draw_healthbar",
         {0, 0, 100, 10, 40, 0x202020, 0x0000FF, 0x00FF00, 0, 1, 1},
         [] {
             // A script gives the colours for empty and full, while the layer also wants one for
             // the middle, so the expected call mixes the two half and half.
             GR_Draw_Healthbar(0, 0, 100, 10, 40, 0x202020, 0x0000FF, Colour_Merge(0x0000FF, 0x00FF00, 0.5f), 0x00FF00,
                               0, true, true);
         }},
        {"draw_point_colour", {3, 4, 0x123456}, [] { GR_Draw_PointColour(3, 4, 0x123456); }},
        {"draw_line_color", {1, 2, 3, 4, 0xFF, 0xFF00}, [] { GR_Draw_LineColour(1, 2, 3, 4, 0xFF, 0xFF00); }},
        {"draw_line_width_colour",
         {1, 2, 30, 4, 5, 0xFF, 0xFF00},
         [] { GR_Draw_LineWidthColour(1, 2, 30, 4, 5, 0xFF, 0xFF00); }},
        {"draw_rectangle_colour",
         {1, 2, 30, 40, 1, 2, 3, 4, 0},
         [] { GR_Draw_RectangleColour(1, 2, 30, 40, 1, 2, 3, 4, false); }},
        {"draw_roundrect_colour",
         {1, 2, 30, 40, 0xFF, 0xFF00, 1},
         [] { GR_Draw_RoundRectColour(1, 2, 30, 40, 10, 10, 0xFF, 0xFF00, true); }},
        {"draw_roundrect_color_ext",
         {1, 2, 30, 40, 3, 5, 0xFF, 0xFF00, 0},
         [] { GR_Draw_RoundRectColour(1, 2, 30, 40, 3, 5, 0xFF, 0xFF00, false); }},
        {"draw_triangle_colour",
         {0, 0, 20, 0, 10, 15, 1, 2, 3, 0.4},
         [] { GR_Draw_TriangleColour(0, 0, 20, 0, 10, 15, 1, 2, 3, false); }},
        {"draw_circle_colour", {40, 40, 12, 5, 6, 1}, [] { GR_Draw_CircleColour(40, 40, 12, 5, 6, true); }},
        {"draw_ellipse_colour", {4, 5, 60, 30, 5, 6, 0}, [] { GR_Draw_EllipseColour(4, 5, 60, 30, 5, 6, false); }},
    };
    // Neither plain white nor opaque, so a shape that takes the current colour and alpha carries
    // values that are easy to tell from defaults.
    GR_Draw_SetColour(0x405060);
    GR_Draw_SetAlpha(0.75f);
    for (const ShapeCase& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Real(a));
        Call(c.name, std::move(args)).Free();
        const auto viaTable = Drawn();
        c.direct();
        const auto direct = Drawn();
        // Two empty recordings would be equal, so a name that draws nothing has to be caught
        // separately.
        EXPECT_FALSE(direct.empty()) << c.name;
        EXPECT_EQ(viaTable, direct) << c.name;
    }
}

// Both spellings of the coloured vertex call are used in one strip, so each must add its vertex
// for the bytes to match.
TEST_F(GraphicsBuiltins, PrimitivesThroughTheTable) {
    Call("draw_primitive_begin", {Real(PR_TRIANGLESTRIP)});
    Call("draw_vertex", {Real(1), Real(2)});
    Call("draw_vertex_colour", {Real(10), Real(2), Real(0xFF), Real(0.5)});
    Call("draw_vertex_color", {Real(1), Real(20), Real(0xFF00), Real(1)});
    Call("draw_primitive_end", {});
    const auto viaTable = Drawn();
    GR_Draw_PrimitiveBegin(PR_TRIANGLESTRIP, -1);
    GR_Draw_Vertex(1, 2);
    GR_Draw_VertexColour(10, 2, 0xFF, 0.5f);
    GR_Draw_VertexColour(1, 20, 0xFF00, 1);
    GR_Draw_PrimitiveEnd();
    const auto direct = Drawn();
    // The vertices between begin and end go out as one draw.
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(viaTable, direct);
}

TEST_F(GraphicsBuiltins, ColourEdgeCases) {
    Call("draw_set_colour", {Real(0x0000FF)});
    Call("draw_set_alpha", {Real(0.5)});
    EXPECT_EQ(CallReal("draw_get_colour", {}), 255);
    EXPECT_EQ(CallReal("draw_get_color", {}), 255);
    // Alpha is kept in 8 bits: 0.5 times 255 is 127.5, cut to 127, and it reads back as about
    // 0.498.
    EXPECT_FLOAT_EQ(CallReal("draw_get_alpha", {}), 127 / 255.0f);
    // Parts are not limited to a byte. A blue of 256 gives 16777216, one more than the largest
    // 24-bit colour.
    EXPECT_EQ(CallReal("make_colour_rgb", {Real(0), Real(0), Real(256)}), 256.0 * 65536);
    // Red is the lowest byte, then green, then blue: 1 + 512 + 196608 makes 197121.
    EXPECT_EQ(CallReal("make_color", {Real(1), Real(2), Real(3)}), 1 + 2 * 256 + 3 * 65536);
    // Hue 0 at full saturation and value is pure red, which is 255 in this byte order.
    EXPECT_EQ(CallReal("make_colour_hsv", {Real(0), Real(255), Real(255)}), 255);
    EXPECT_EQ(CallReal("colour_get_hue", {Real(255)}), 0);
    EXPECT_EQ(CallReal("color_get_value", {Real(255)}), 255);
    EXPECT_EQ(CallReal("colour_get_saturation", {Real(0x808080)}), 0);
    // In 0x123456 the blue byte is 0x12, green 0x34 and red 0x56.
    EXPECT_EQ(CallReal("colour_get_green", {Real(0x123456)}), 0x34);
    EXPECT_EQ(CallReal("color_get_blue", {Real(0x123456)}), 0x12);
    EXPECT_EQ(CallReal("colour_get_red", {Real(0x123456)}), 0x56);
    // Halfway between red and blue each part is 127.5, rounded up to 128: 128 * 65536 + 128 is
    // 8388736.
    EXPECT_EQ(CallReal("merge_colour", {Real(255), Real(0xFF0000), Real(0.5)}), 8388736);
}

TEST_F(GraphicsBuiltins, RenderStatesAndTextures) {
    Call("draw_set_alpha_test", {Real(1)});
    Call("draw_set_alpha_test_ref_value", {Real(200)});
    EXPECT_EQ(CallReal("draw_get_alpha_test", {}), 1);
    EXPECT_EQ(CallReal("draw_get_alpha_test_ref_value", {}), 200);
    Call("draw_set_alpha_test", {Real(0)});
    EXPECT_EQ(CallReal("draw_get_alpha_test", {}), 0);
    // A stage above 7 changes nothing.
    const bool before = GR_GetTextureInterpolation();
    // Passes the opposite of the present setting, so a stage wrongly accepted would show up as a
    // change.
    Call("texture_set_interpolation_ext", {Real(8), Real(!before)});
    Call("texture_set_interpolation_ext", {Real(-1), Real(!before)});
    EXPECT_EQ(GR_GetTextureInterpolation(), before);
    Call("texture_set_interpolation", {Real(1)});
    EXPECT_TRUE(GR_GetTextureInterpolation());
    Call("texture_set_repeat", {Real(1)});
    EXPECT_TRUE(GR_GetTextureRepeat());
    // texture_get_width of a page-entry handle or an unused id is 1.
    EXPECT_EQ(CallReal("texture_get_width", {fntest::Ptr(kPageEntryHandleBase + 3)}), 1);
    // An id with no texture still answers 1 for its size, so the size cannot tell whether a
    // texture exists; texture_exists can.
    EXPECT_EQ(CallReal("texture_get_height", {Real(77)}), 1);
    EXPECT_EQ(CallReal("texture_exists", {Real(77)}), 0);
    const int32_t id = GR_Texture_Create(64, 32, false);
    EXPECT_EQ(CallReal("texture_exists", {Real(id)}), 1);
    // Compared with the layer's own answer rather than with 64.
    EXPECT_FLOAT_EQ(CallReal("texture_get_width", {Real(id)}), GR_Texture_GetWidth(id));
    GR_Texture_Free(id);
}

// The render states the device was sent when the cache was flushed, as
// (state, value) pairs in the order sent; the record is cleared.
std::vector<std::pair<uint32_t, uint32_t>> SentStates() {
    // States wait in a cache until a flush, so reading the recording without one would miss them.
    GraphicsFlush();
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kRenderState) out.emplace_back(c.a, c.b);
    // Lets the next call return just the states sent after this one.
    Graphics_ClearRecording();
    return out;
}

TEST_F(GraphicsBuiltins, BlendModesAndTheColourMaskReachTheDeviceAsDirect3DStates) {
    using States = std::vector<std::pair<uint32_t, uint32_t>>;
    // D3D9: SRCBLEND 19, DESTBLEND 20, COLORWRITEENABLE 168; blend factors
    // ZERO 1, ONE 2, SRCALPHA 5, INVSRCALPHA 6, DESTCOLOR 9.
    // The cache sends only what differs from the device.
    SentStates();
    // The two numbers are Direct3D factors already and are passed on unchanged.
    Call("draw_set_blend_mode_ext", {Real(9), Real(1)});
    EXPECT_EQ(SentStates(), (States{{19, 9}, {20, 1}}));
    // A mode that names no blend acts as bm_normal.
    Call("draw_set_blend_mode", {Real(7)});
    EXPECT_EQ(SentStates(), (States{{19, 5}, {20, 6}}));
    // The source factor is 5 in this mode too, so the cache sends the destination alone.
    Call("draw_set_blend_mode", {Real(1)});
    EXPECT_EQ(SentStates(), (States{{20, 2}}));
    // Another number that names no blend, this time below zero; it falls back to bm_normal, and
    // only the destination has to change from 2 to 6.
    Call("draw_set_blend_mode", {Real(-3)});
    EXPECT_EQ(SentStates(), (States{{20, 6}}));
    // One bit a channel: red 1, green 2, blue 4, alpha 8.
    const struct {
        bool r, g, b, a;
        uint32_t mask;
    } kMasks[] = {{true, false, true, false, 5},
                  {false, true, false, true, 10},
                  {false, false, false, false, 0},
                  {true, true, true, true, 15}};
    // Each row's mask differs from the one before, as it must for the cache to send anything. The
    // first row is red and blue, 1 + 4 = 5, and the second green and alpha, 2 + 8 = 10.
    for (const auto& m : kMasks) {
        Call("draw_set_colour_write_enable", {Real(m.r), Real(m.g), Real(m.b), Real(m.a)});
        EXPECT_EQ(SentStates(), (States{{168, m.mask}})) << m.mask;
    }
    // The other spelling of the name. Its mask of 1 differs from the 15 the loop ended on, so it
    // is sent.
    Call("draw_set_color_write_enable", {Real(1), Real(0), Real(0), Real(0)});
    EXPECT_EQ(SentStates(), (States{{168, 1}}));
}

TEST_F(GraphicsBuiltins, AStageOutsideZeroToSevenSendsNoAddressing) {
    // States still waiting from SetUp would be sent by the first flush in the loop and be taken
    // for the built-in's, so they go out beforehand.
    GraphicsFlush();
    Graphics_ClearRecording();
    // One past the end, one below zero, and a number too large for a 32-bit integer.
    for (double stage : {8.0, -1.0, 1e10}) {
        Call("texture_set_repeat_ext", {Real(stage), Real(1)});
        GraphicsFlush();
        EXPECT_TRUE(Calls(GraphicsCall::kSamplerState).empty()) << stage;
    }
    // Stage 7 is the last one there is: its U and V addressing go.
    Call("texture_set_repeat_ext", {Real(7), Real(!GR_GetTextureRepeat())});
    GraphicsFlush();
    // Stage 7 was given the opposite of the current repeat setting, because an unchanged value
    // might be held back by the cache.
    const auto sent = Calls(GraphicsCall::kSamplerState);
    ASSERT_EQ(sent.size(), 2u);
    // The first field of a sampler call is its stage.
    for (const GraphicsCall& c : sent) EXPECT_EQ(c.a, 7u);
}

// The alpha test belongs to a device: before one exists the built-in
// changes nothing, so nothing reaches the device that is made later.
class GraphicsBuiltinsNoDevice : public GraphicsTest {
  protected:
    // Unlike GraphicsBuiltins this does not call Boot, since the test has to act before there is a
    // device and then make one itself.
    void SetUp() override {
        GraphicsTest::SetUp();
        Code_Function_Free();
        Graphics_InitFunctions();
        ZZError_SetReportHandler(fntest::RecordError);
    }
    // No frame was opened here, so there is none to end.
    void TearDown() override {
        ZZError_SetReportHandler(nullptr);
        Code_Function_Free();
        GraphicsTest::TearDown();
    }
};

TEST_F(GraphicsBuiltinsNoDevice, TheAlphaTestBeforeTheDeviceDoesNothing) {
    // If a device were left over from elsewhere, the checks below would prove nothing.
    ASSERT_FALSE(GR_D3D_HasDevice());
    Call("draw_set_alpha_test", {Real(1)});
    EXPECT_EQ(CallReal("draw_get_alpha_test", {}), 0);
    Boot(64, 64);
    EXPECT_EQ(CallReal("draw_get_alpha_test", {}), 0);
    // What Boot sends is dropped; what matters is whether the early call was kept and goes out at
    // the next flush.
    Graphics_ClearRecording();
    GraphicsFlush();
    // State 15 is Direct3D's switch for the alpha test. Sending it as 0 is fine, so the check
    // looks for any other value.
    for (const GraphicsCall& c : Calls(GraphicsCall::kRenderState))
        EXPECT_FALSE(c.a == 15 && c.b != 0) << "alpha test sent on";
    // With the device it takes.
    Call("draw_set_alpha_test", {Real(1)});
    EXPECT_EQ(CallReal("draw_get_alpha_test", {}), 1);
}

}  // namespace
