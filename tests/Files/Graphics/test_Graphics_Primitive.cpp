// Golden vertex lists of the primitive layer's shapes and builder, read from
// the draws the recording device keeps.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "GraphicsFixture.h"

namespace {

// Matches the first 16 bytes of a recorded vertex: three floats, then the packed colour. Take
// copies those bytes straight in, so the order and size of the fields must stay as they are.
// Comparison is exact, and tests that need a tolerance compare single fields instead.
struct V {
    float x, y, z;
    uint32_t c;
    bool operator==(const V& o) const { return x == o.x && y == o.y && z == o.z && c == o.c; }
};
// Lets a failed comparison print its vertices. The stream goes back to decimal after the colour,
// or the numbers printed next would come out in hexadecimal.
std::ostream& operator<<(std::ostream& os, const V& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ", 0x" << std::hex << v.c << std::dec << ")";
}
// One recorded draw call, decoded. The uv list stays empty unless the stride is 24, and texture is
// the bound texture's address as a number, 0 for none.
struct Draw {
    uint32_t type, stride;
    std::vector<V> v;
    std::vector<std::pair<float, float>> uv;
    uint64_t texture;
};

std::string g_errors;
// Appends without a separator, so a test can compare the whole string and would notice a second
// report. Tests that expect another report clear g_errors in between.
void Sink(const char* text, bool fatal) { g_errors += std::string(fatal ? "fatal:" : "") + text; }

class PrimitiveTest : public GraphicsTest {
  protected:
    // The device has to be booted and a frame started before the drawing state is set. Colour and
    // alpha return to opaque black, which the tests expect as kBlack. Clearing the recording comes
    // last, so that nothing from the start-up counts as a draw of the test.
    void SetUp() override {
        GraphicsTest::SetUp();
        g_errors.clear();
        Boot(320, 240);
        Start_Frame();
        GR_Draw_ResetColourAndAlpha();
        GR_Draw_InitCirclePrecision();
        GR_Draw_SetPrimitiveTextures(GR_PrimitiveTextures{});
        Graphics_ClearRecording();
    }
    // The report sink and the texture functions are set through free functions and would outlive
    // the fixture, so they are taken back here, before the base class shuts down.
    void TearDown() override {
        Error_SetReportSink(nullptr);
        GR_Draw_SetPrimitiveTextures(GR_PrimitiveTextures{});
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    // The draws since the last call, after a flush.
    static std::vector<Draw> Take() {
        // Shapes collect in a batch and reach the device only when it is flushed; without this the
        // last shapes would be missing from the recording.
        GraphicsFlush();
        std::vector<Draw> out;
        for (const GraphicsCall& c : Graphics_Recording()) {
            if (c.kind != GraphicsCall::kDraw) continue;
            Draw d{c.a, c.stride, {}, {}, c.texture};
            // The condition asks for a whole vertex, so leftover bytes shorter than the stride are
            // not read.
            for (size_t at = 0; at + c.stride <= c.bytes.size(); at += c.stride) {
                V v;
                std::memcpy(&v, &c.bytes[at], 16);
                d.v.push_back(v);
                // The 24-byte format is the 16 bytes of V followed by two floats of texture
                // coordinates; the 16-byte format ends after the colour.
                if (c.stride == 24) {
                    float uv[2];
                    std::memcpy(uv, &c.bytes[at + 16], 8);
                    d.uv.emplace_back(uv[0], uv[1]);
                }
            }
            out.push_back(d);
        }
        Graphics_ClearRecording();
        return out;
    }
    static std::vector<V> Pts(std::initializer_list<std::pair<float, float>> xy, uint32_t c, float z = 0) {
        std::vector<V> out;
        for (auto p : xy) out.push_back(V{p.first, p.second, z, c});
        return out;
    }
};

constexpr uint32_t kBlack = 0xFF000000u;

TEST_F(PrimitiveTest, TheFilledRectangleSpansTenToTwentyOneAndSwappedCornersDrawTheSame) {
    // The third set swaps only the x values, which shows that each axis is put in order by itself.
    // The far edge is 20 + 1 = 21, so that pixel 20 is still covered, and the two triangles share
    // the diagonal from (10, 10) to (21, 21).
    for (auto corners : {std::vector<float>{10, 10, 20, 20}, std::vector<float>{20, 20, 10, 10},
                         std::vector<float>{20, 10, 10, 20}}) {
        GR_Draw_Rectangle(corners[0], corners[1], corners[2], corners[3], false);
        const auto d = Take();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].type, GPT_TRIANGLELIST);
        EXPECT_EQ(d[0].stride, 24u);
        EXPECT_EQ(d[0].v, Pts({{10, 10}, {21, 10}, {21, 21}, {21, 21}, {10, 21}, {10, 10}}, kBlack));
    }
}

TEST_F(PrimitiveTest, TheOutlineRunsElevenToTwentyOneAndLightsItsFourCorners) {
    for (bool swapped : {false, true}) {
        if (swapped)
            GR_Draw_Rectangle(20, 20, 10, 10, true);
        else
            GR_Draw_Rectangle(10, 10, 20, 20, true);
        const auto d = Take();
        // A line strip and a point list can't share a draw, hence two. The strip has a fifth
        // vertex that returns to the first corner, while the point list has each corner once. Both
        // are offset by 1: 10 becomes 11 and 20 becomes 21.
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].type, GPT_LINESTRIP);
        EXPECT_EQ(d[0].v, Pts({{11, 11}, {21, 11}, {21, 21}, {11, 21}, {11, 11}}, kBlack));
        EXPECT_EQ(d[1].type, GPT_POINTLIST);
        EXPECT_EQ(d[1].v, Pts({{11, 11}, {21, 11}, {21, 21}, {11, 21}}, kBlack));
    }
}

TEST_F(PrimitiveTest, TheCornerColourRectangleMovesWholeRightAndBottomEdgesByAHundredth) {
    // Alpha 0.5 gives 127.5, which truncates to 127, or 0x7F in the top byte. Colours are passed
    // with red in the low byte and leave with red above green and blue, so 0x0000FF turns into
    // 0x7FFF0000.
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_RectangleColour(10, 10, 20, 20, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
    auto d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].type, GPT_TRIANGLEFAN);
    // Added up in float, because the vertices are compared exactly and a literal 21.01f could
    // round to a different value.
    const float e = 21.0f + 0.01f;
    EXPECT_EQ(d[0].v, (std::vector<V>{{10, 10, 0, 0x7FFF0000u},
                                      {e, 10, 0, 0x7F00FF00u},
                                      {e, e, 0, 0x7F0000FFu},
                                      {10, e, 0, 0x7FFFFFFFu},
                                      {10, 10, 0, 0x7FFF0000u}}));
    // Edges with a fraction get the offset of 1 but not the extra hundredth: 19.5 becomes 20.5 and
    // 20.25 becomes 21.25.
    GR_Draw_RectangleColour(10.5f, 10, 19.5f, 20.25f, 0, 0, 0, 0, true);
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].type, GPT_LINESTRIP);
    EXPECT_EQ(d[0].v[2].x, 20.5f);
    EXPECT_EQ(d[0].v[2].y, 21.25f);
}

TEST_F(PrimitiveTest, CirclePrecisionAndVertexCounts) {
    // The request is limited to 4 to 64 and then rounded down to a multiple of 4: 65 gives 64, 30
    // gives 28, 63 gives 60, and both 3 and -5 give 4.
    for (auto [asked, got] : {std::pair{3, 4}, {65, 64}, {30, 28}, {-5, 4}, {24, 24}, {63, 60}}) {
        GR_Draw_SetCirclePrecision(asked);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), got) << asked;
    }
    GR_Draw_SetCirclePrecision(24);
    // With 24 steps a filled circle is 24 triangles of 3 vertices, 72, and its outline 24 points
    // plus the closing one, 25. A round rectangle has 24 / 4 + 1 = 7 points in each of its four
    // corners, 28, plus a first and a closing vertex, 30. With 4 steps the same sum is 4 × 2 + 2 =
    // 10.
    struct Case {
        void (*draw)();
        uint32_t type;
        size_t vertices;
    } cases[] = {
        {[] { GR_Draw_Circle(50, 50, 10, false); }, GPT_TRIANGLELIST, 72},
        {[] { GR_Draw_Circle(50, 50, 10, true); }, GPT_LINESTRIP, 25},
        {[] { GR_Draw_Ellipse(10, 10, 40, 30, false); }, GPT_TRIANGLELIST, 72},
        {[] { GR_Draw_RoundRect(10, 10, 60, 40, 8, 8, false); }, GPT_TRIANGLEFAN, 30},
        {[] { GR_Draw_RoundRect(10, 10, 60, 40, 8, 8, true); }, GPT_LINESTRIP, 30},
    };
    for (const Case& c : cases) {
        c.draw();
        const auto d = Take();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].type, c.type);
        EXPECT_EQ(d[0].v.size(), c.vertices);
    }
    GR_Draw_SetCirclePrecision(4);
    GR_Draw_RoundRect(10, 10, 60, 40, 8, 8, false);
    EXPECT_EQ(Take()[0].v.size(), 10u);
}

TEST_F(PrimitiveTest, CircleRimPointsFollowTheTablesAndCloseOnTheFirst) {
    GR_Draw_SetCirclePrecision(4);
    GR_Draw_CircleColour(50, 50, 10, 0x0000FF, 0x00FF00, false);
    auto d = Take();
    ASSERT_EQ(d.size(), 1u);
    // Four triangles, each made of the centre, one rim point and the next. The centre takes the
    // first colour and the rim the second.
    ASSERT_EQ(d[0].v.size(), 12u);
    // Centre (51, 51) after the offset; rim at angles 0, 90, 180, 270.
    EXPECT_EQ(d[0].v[0], (V{51, 51, 0, 0xFFFF0000u}));
    EXPECT_EQ(d[0].v[1], (V{61, 51, 0, 0xFF00FF00u}));
    // The cosine of 90 degrees is not exactly 0 in floating point, so this point needs a
    // tolerance, while the one at angle 0 can be compared exactly.
    EXPECT_NEAR(d[0].v[2].x, 51, 1e-5);
    EXPECT_NEAR(d[0].v[2].y, 61, 1e-5);
    EXPECT_EQ(d[0].v[11].x, d[0].v[1].x);
    EXPECT_NEAR(d[0].v[11].y, d[0].v[1].y, 1e-5);
    GR_Draw_Circle(50, 50, 10, true);
    d = Take();
    EXPECT_EQ(d[0].v.front().x, 61);
    EXPECT_NEAR(d[0].v.back().x, 61, 1e-5);
}

TEST_F(PrimitiveTest, TheRoundRectangleOutlineStartsOnItsRimAndTheFanOnItsCentre) {
    GR_Draw_SetCirclePrecision(8);
    GR_Draw_RoundRect(0, 0, 40, 20, 10, 10, false);
    auto d = Take();
    ASSERT_EQ(d[0].v.size(), 14u);
    // The left edge is 0 + 1 and the right edge 40 + 1 + 0.01, as a whole number gets the extra
    // hundredth. The centre is therefore 21.005, not 21.
    const float cx = (1 + 41.01f) * 0.5f;
    EXPECT_FLOAT_EQ(d[0].v[0].x, cx);
    EXPECT_EQ(d[0].v[13], d[0].v[1]);
    GR_Draw_RoundRect(0, 0, 40, 20, 10, 10, true);
    d = Take();
    // Both forms have 14 vertices. The fan uses the first for its centre; a centre in the outline
    // would draw a stray line, so there the first rim point stands twice.
    EXPECT_EQ(d[0].v[0], d[0].v[1]);
    EXPECT_EQ(d[0].v[13], d[0].v[1]);
}

TEST_F(PrimitiveTest, AWideLineIsAFourVertexFanAndAZeroLengthOneDrawsNothing) {
    GR_Draw_LineWidth(0, 0, 10, 0, 4);
    auto d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].type, GPT_TRIANGLEFAN);
    EXPECT_EQ(d[0].stride, 16u);
    // Half the width of 4 lies on each side of the offset line at y = 1, which gives 1 + 2 = 3 and
    // 1 - 2 = -1.
    EXPECT_EQ(d[0].v, Pts({{1, 3}, {11, 3}, {11, -1}, {1, -1}}, kBlack));
    GR_Draw_LineWidthColour(0, 0, 0, 10, 2, 0x0000FF, 0xFF0000);
    d = Take();
    // The colours belong to the ends of the line: both vertices at y = 1 take the first and both
    // at y = 11 the second.
    EXPECT_EQ(d[0].v, (std::vector<V>{{0, 1, 0, 0xFFFF0000u}, {0, 11, 0, 0xFF0000FFu}, {2, 11, 0, 0xFF0000FFu},
                                      {2, 1, 0, 0xFFFF0000u}}));
    // A line whose ends coincide has no direction across which to lay its width or an arrow head,
    // so nothing may reach the device.
    GR_Draw_LineWidth(5, 5, 5, 5, 4);
    GR_Draw_Arrow(5, 5, 5, 5, 4);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PrimitiveTest, PointsAndLinesTakeThePixelOffset) {
    GR_Draw_Point(3, 4);
    GR_Draw_PointColour(5, 6, 0x00FF00);
    GR_Draw_Line(0, 0, 10, 5);
    const auto d = Take();
    // Two separate point calls end up in one draw because they share a primitive type; the line
    // needs a draw of its own.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].v, (std::vector<V>{{4, 5, 0, kBlack}, {6, 7, 0, 0xFF00FF00u}}));
    EXPECT_EQ(d[1].type, GPT_LINELIST);
    EXPECT_EQ(d[1].v, Pts({{1, 1}, {11, 6}}, kBlack));
}

TEST_F(PrimitiveTest, TrianglesTakeNoOffsetAndTheOutlineCloses) {
    GR_Draw_TriangleColour(0, 0, 10, 0, 0, 10, 0x0000FF, 0x00FF00, 0xFF0000, true);
    const auto d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].type, GPT_LINESTRIP);
    // The fourth vertex repeats the first with its colour, so the closing side blends from the
    // third colour back to the first.
    EXPECT_EQ(d[0].v, (std::vector<V>{{0, 0, 0, 0xFFFF0000u},
                                      {10, 0, 0, 0xFF00FF00u},
                                      {0, 10, 0, 0xFF0000FFu},
                                      {0, 0, 0, 0xFFFF0000u}}));
}

TEST_F(PrimitiveTest, AnArrowOfLengthFiveWithSizeTwentyHasAHeadOfLengthFive) {
    // The requested head of 20 is longer than the shaft and is cut to the shaft's length, 5. The
    // shaft is offset by 1 like other lines but the head is not, so its tip is at (5, 0), its base
    // is centred on (0, 0), and each side reaches 5 / 3 from the axis.
    GR_Draw_Arrow(0, 0, 5, 0, 20);
    const auto d = Take();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].v, Pts({{1, 1}, {6, 1}}, kBlack));
    ASSERT_EQ(d[1].v.size(), 3u);
    EXPECT_EQ(d[1].v[1], (V{5, 0, 0, kBlack}));
    const float baseX = (d[1].v[0].x + d[1].v[2].x) / 2, baseY = (d[1].v[0].y + d[1].v[2].y) / 2;
    EXPECT_FLOAT_EQ(std::hypot(5 - baseX, 0 - baseY), 5);
    EXPECT_FLOAT_EQ(d[1].v[0].y, 5.0f / 3);
    EXPECT_FLOAT_EQ(d[1].v[2].y, -5.0f / 3);
}

TEST_F(PrimitiveTest, TheButtonsThreeRequestsLightDarkAndFace) {
    GR_Draw_SetColour(0x00FF00);
    for (bool up : {true, false}) {
        GR_Draw_Button(0, 0, 20, 10, up);
        const auto d = Take();
        ASSERT_EQ(d.size(), 1u) << "three triangle-list requests of one format share a draw";
        // A raised button has its upper left triangle light and its lower right one dark; a
        // pressed one swaps the two. The face takes the current draw colour and is inset by 2: it
        // runs from 2 to 20 - 2 + 1 = 19 across and to 10 - 2 + 1 = 9 down.
        const uint32_t light = 0xFFFFFFFFu, dark = 0xFF808080u, first = up ? light : dark, second = up ? dark : light;
        std::vector<V> want = Pts({{0, 0}, {20, 0}, {0, 10}}, first);
        for (const V& v : Pts({{0, 10}, {20, 0}, {20, 10}}, second)) want.push_back(v);
        for (const V& v : Pts({{2, 2}, {19, 2}, {19, 9}, {19, 9}, {2, 9}, {2, 2}}, 0xFF00FF00u)) want.push_back(v);
        EXPECT_EQ(d[0].v, want) << up;
    }
}

TEST_F(PrimitiveTest, HealthBarsShowTheBackOnlyTheMidColourOrTheFullBarInTheMaxColour) {
    const int32_t back = 0x404040, lo = 0x0000FF, mid = 0x00FFFF, hi = 0x00FF00;
    // Amounts of 0 and below leave only the background, so their right and bar entries are not
    // read. 150 is cut to 100 and so gives the same bar as 100.
    struct Case {
        double amount;
        size_t draws;
        float right;
        uint32_t bar;
    } cases[] = {{0, 1, 0, 0}, {-10, 1, 0, 0}, {50, 2, 50, VertexColour(mid, 255)}, {150, 2, 100, VertexColour(hi, 255)},
                 {100, 2, 100, VertexColour(hi, 255)}};
    for (const Case& c : cases) {
        GR_Draw_Healthbar(0, 0, 100, 10, c.amount, back, lo, mid, hi, 0, true, false);
        const auto d = Take();
        ASSERT_EQ(d.size(), c.draws) << c.amount;
        EXPECT_EQ(d[0].v[0].c, VertexColour(back, 255));
        EXPECT_EQ(d[0].v[2].x, 101.0f + 0.01f);
        if (c.draws < 2) continue;
        for (const V& v : d[1].v) EXPECT_EQ(v.c, c.bar) << c.amount;
        EXPECT_EQ(d[1].v[2].x, c.right + 1 + 0.01f) << c.amount;
    }
    // With the border: the back, its outline, the bar and its outline.
    GR_Draw_Healthbar(0, 0, 100, 10, 25, back, lo, mid, hi, 2, true, true);
    const auto d = Take();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].type, GPT_LINESTRIP);
    EXPECT_EQ(d[1].v[0].c, 0xFF000000u);
    EXPECT_EQ(d[2].v[2].y, 2.5f + 1 + 0.0f) << "direction 2 grows downwards from y1";
    EXPECT_EQ(d[2].v[0].c, VertexColour(Colour_Mix(lo, mid, 0.5f), 255));
}

TEST_F(PrimitiveTest, TheBuilderKeeps1001VerticesAndASecondEndSubmitsAgain) {
    GR_Draw_PrimitiveBegin(PR_POINTLIST, -1);
    // The 199 vertices past the limit are dropped without ending the primitive, so the last one
    // kept has x = 1000.
    for (int i = 0; i < 1200; ++i) GR_Draw_Vertex(static_cast<float>(i), 0);
    EXPECT_EQ(GR_Draw_PrimitiveCount(), 1001);
    GR_Draw_PrimitiveEnd();
    auto d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v.size(), 1001u);
    EXPECT_EQ(d[0].v.back().x, 1000);
    EXPECT_EQ(d[0].stride, 24u);
    // Ending does not empty the builder, so the same vertices go out once more.
    GR_Draw_PrimitiveEnd();
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].v.size(), 1001u);
}

TEST_F(PrimitiveTest, ListKindsSubmitWholePrimitivesSoAFollowingRectangleDrawsWhole) {
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
    // Five vertices make one triangle with two left over. If those two were submitted, they would
    // join the rectangle's vertices in the shared triangle-list batch and shift every triangle
    // after them. So 3 + 6 = 9 vertices are expected.
    for (int i = 0; i < 5; ++i) GR_Draw_Vertex(static_cast<float>(100 + i), 0);
    GR_Draw_PrimitiveEnd();
    GR_Draw_Rectangle(10, 10, 20, 20, false);
    auto d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v.size(), 9u);
    EXPECT_EQ(d[0].v[2].x, 102);
    EXPECT_EQ(std::vector<V>(d[0].v.begin() + 3, d[0].v.end()),
              Pts({{10, 10}, {21, 10}, {21, 21}, {21, 21}, {10, 21}, {10, 10}}, kBlack));
    // Lists lose an incomplete last primitive, as 3 line vertices become 2. Strips and fans go out
    // whole once they have enough for one primitive, 2 for lines and 3 for triangles. Kind 9 is
    // not a known one and submits nothing.
    struct Case {
        int32_t kind, stored;
        size_t submitted;
    } cases[] = {{PR_LINELIST, 1, 0}, {PR_LINELIST, 3, 2},  {PR_LINESTRIP, 1, 0}, {PR_LINESTRIP, 3, 3},
                 {PR_TRIANGLESTRIP, 2, 0}, {PR_TRIANGLEFAN, 5, 5}, {PR_POINTLIST, 0, 0}, {9, 4, 0}};
    for (const Case& c : cases) {
        GR_Draw_PrimitiveBegin(c.kind, -1);
        for (int i = 0; i < c.stored; ++i) GR_Draw_VertexColour(static_cast<float>(i), 1, 0x0000FF, 0.5f);
        GR_Draw_PrimitiveEnd();
        d = Take();
        // Summed over the draws, since a case that submits nothing has no draw to look into; the
        // colour check below is guarded for the same reason.
        size_t n = 0;
        for (const Draw& x : d) n += x.v.size();
        EXPECT_EQ(n, c.submitted) << c.kind << " " << c.stored;
        if (n) {
            EXPECT_EQ(d[0].v[0].c, 0x7FFF0000u);
        }
    }
}

TEST_F(PrimitiveTest, AnIllegalTextureIsReportedAndDrawsUntextured) {
    Error_SetReportSink(Sink);
    // The report is marked fatal, but the sink returns, so the builder must carry on with no
    // texture bound.
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, 0x12345678);
    EXPECT_EQ(g_errors, "fatal:Illegal texture supplied.");
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(1, 0);
    GR_Draw_Vertex(0, 1);
    GR_Draw_PrimitiveEnd();
    const auto d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, 0u);
    g_errors.clear();
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, 3);  // no texture table: id 3 is not live
    EXPECT_EQ(g_errors, "fatal:Illegal texture supplied.");
}

char g_page;
// Only the address matters: it gives the test a texture handle that is not null and can be
// recognised in the recording.
DeviceTexture* const kPage = reinterpret_cast<DeviceTexture*>(&g_page);
TEST_F(PrimitiveTest, APageEntryHandleMapsCoordinatesOntoItsPageAndBindsThePage) {
    GR_PrimitiveTextures t;
    t.exists = [](int64_t id) { return id == 7; };
    t.device = [](int64_t id) { return id == 7 ? kPage : nullptr; };
    t.pageEntry = [](int64_t handle, GR_PageEntryInfo* out) {
        if (handle != 100001) return false;
        *out = GR_PageEntryInfo{7, 10, 20, 30, 40, 100, 200};
        return true;
    };
    GR_Draw_SetPrimitiveTextures(t);
    Error_SetReportSink(Sink);
    GR_Draw_PrimitiveBegin(PR_TRIANGLESTRIP, 100001);
    GR_Draw_VertexTexture(0, 0, 0.5f, 1);
    GR_Draw_VertexTextureColour(1, 0, 0, 0, 0xFF0000, 1);
    GR_Draw_VertexTexture(0, 1, 1, 0.5f);
    GR_Draw_PrimitiveEnd();
    auto d = Take();
    EXPECT_TRUE(g_errors.empty()) << g_errors;
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, reinterpret_cast<uintptr_t>(kPage));
    // The entry lies at (10, 20), is 30 by 40 and belongs to page 7, which is 100 by 200. So u =
    // 0.5 becomes (10 + 0.5 × 30) / 100 = 0.25 and v = 1 becomes (20 + 40) / 200 = 0.3.
    EXPECT_FLOAT_EQ(d[0].uv[0].first, 0.25f);
    EXPECT_FLOAT_EQ(d[0].uv[0].second, 0.3f);
    EXPECT_FLOAT_EQ(d[0].uv[1].first, 0.1f);
    EXPECT_FLOAT_EQ(d[0].uv[2].second, 0.2f);
    EXPECT_EQ(d[0].v[1].c, 0xFF0000FFu);
    // A live id keeps its coordinates.
    GR_Draw_PrimitiveBegin(PR_POINTLIST, 7);
    GR_Draw_VertexTexture(0, 0, 0.5f, 0.75f);
    GR_Draw_PrimitiveEnd();
    d = Take();
    EXPECT_EQ(d[0].uv[0], (std::pair<float, float>{0.5f, 0.75f}));
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(PrimitiveTest, TheDrawingDepthReachesEveryZ) {
    // 3D mode has to be on before the depth is set, because outside it the depth reads 0.
    GR_3D_SetMode(true);
    GR_3D_SetDepth(-12.5f);
    GR_Draw_Point(1, 1);
    GR_Draw_Rectangle(0, 0, 5, 5, true);
    GR_Draw_Circle(10, 10, 4, false);
    GR_Draw_RoundRect(0, 0, 20, 20, 4, 4, true);
    GR_Draw_LineWidth(0, 0, 10, 10, 2);
    GR_Draw_Arrow(0, 0, 10, 10, 3);
    GR_Draw_Button(0, 0, 10, 10, true);
    GR_Draw_Healthbar(0, 0, 10, 10, 40, 0, 0, 0, 0, 0, true, true);
    GR_Draw_PrimitiveBegin(PR_LINESTRIP, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(1, 1);
    GR_Draw_PrimitiveEnd();
    const auto d = Take();
    size_t n = 0;
    for (const Draw& x : d)
        for (const V& v : x.v) {
            EXPECT_EQ(v.z, -12.5f);
            ++n;
        }
    // Without a minimum, the loop above would also pass if hardly anything had been drawn.
    EXPECT_GT(n, 100u);
    GR_3D_SetMode(false);
}

TEST_F(PrimitiveTest, DrawColourAndAlphaPack) {
    EXPECT_EQ(GR_Draw_GetVertexColour(), 0xFF000000u);
    // The byte order turns round on the way to the vertex: 0x123456 becomes 0x563412. The 0x7F in
    // the top byte of the request must not become the alpha.
    GR_Draw_SetColour(0x123456 | 0x7F000000);
    EXPECT_EQ(GR_Draw_GetVertexColour(), 0xFF563412u) << "only the low 24 bits enter";
    GR_Draw_SetAlpha(0.5f);
    EXPECT_EQ(GR_Draw_GetVertexColour(), 0x7F563412u);
    // The colour is read back in the caller's byte order with the stored alpha on top. Alpha is
    // kept as a byte, so 0.5 comes back as 127 / 255, about 0.498.
    EXPECT_EQ(GR_Draw_GetColour(), 0x7F123456u);
    EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), 127 / 255.0f);
    GR_Draw_SetAlpha(2);
    EXPECT_EQ(GR_Draw_GetVertexColour() >> 24, 255u);
    GR_Draw_SetAlpha(-1);
    EXPECT_EQ(GR_Draw_GetVertexColour() >> 24, 0u);
    // Resetting the text state also returns the draw colour and alpha to opaque black.
    GR_Text_Reset();
    EXPECT_EQ(GR_Draw_GetVertexColour(), 0xFF000000u);
}

TEST_F(PrimitiveTest, ClearAlphaFlushesAndClearsWithTheAlphaByte) {
    GR_Draw_Point(1, 1);
    GR_Draw_ClearAlpha(0x0000FF, 0.5f);
    // The recording is read directly, because Take flushes by itself and would hide whether the
    // clear did, and it keeps draws only.
    const auto& rec = Graphics_Recording();
    ASSERT_GE(rec.size(), 2u);
    // The size stands for not found. If no draw was recorded, draw keeps that value and the
    // ordering check fails.
    size_t draw = rec.size(), clear = rec.size();
    for (size_t i = 0; i < rec.size(); ++i) {
        if (rec[i].kind == GraphicsCall::kDraw && draw == rec.size()) draw = i;
        if (rec[i].kind == GraphicsCall::kClear) clear = i;
    }
    ASSERT_LT(draw, clear) << "the open batch is drawn before the clear";
    EXPECT_EQ(rec[clear].colour, 0x7FFF0000u);
    EXPECT_EQ(rec[clear].a, 7u);
}

}  // namespace
