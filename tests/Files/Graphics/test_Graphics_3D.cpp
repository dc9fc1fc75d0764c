// The legacy 3D builder, its shapes and the fixed-function lights on the
// recording device: what the builder hands over (watched through its
// recorder seam, and as device draws), the cases of its limits as a table,
// vertex colours and page mapping, the shapes' vertices against
// shape3d_model.py (float32 step by step), and the device calls of the
// light operations.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "GraphicsFixture.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

// One piece of a primitive as the builder handed it over, with its own copy of the vertices.
struct Handed {
    int32_t kind, count;
    std::vector<SVertexNormalTex> v;
};
// Filled by Record in the order of the hand-overs. It is a global because the recorder is a plain
// function, so whoever wants one shape's or one case's pieces clears it first.
std::vector<Handed> g_handed;
// Copies the vertices at once: the builder refills its store with carried vertices after a flush,
// so a kept pointer would show later contents.
void Record(GraphicsRecorder*, int32_t kind, int32_t count, const SVertexNormalTex* v) {
    g_handed.push_back({kind, count, std::vector<SVertexNormalTex>(v, v + count)});
}
// Serves just as a non-null recorder to switch the seam on. Record ignores the pointer, and
// nothing here reads a GraphicsRecorder through it.
GraphicsRecorder* const kRecorder = reinterpret_cast<GraphicsRecorder*>(&g_handed);

// A texture table of one page entry (handle 77) at (64, 32), 32 x 32, on a
// 256 x 256 page whose id is 3; id 5 is a live texture.
bool Exists(int64_t id) { return id == 3 || id == 5; }
// No id has a device texture here; the tests look at the builder's texture number and coordinates
// instead.
DeviceTexture* Device(int64_t) { return nullptr; }
// For any handle but 77 it returns false and leaves out untouched.
bool Entry(int64_t handle, GR_PageEntryInfo* out) {
    if (handle != 77) return false;
    *out = GR_PageEntryInfo{3, 64, 32, 32, 32, 256, 256};
    return true;
}

float Bits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// Lets floats be compared and passed on by bit pattern, where 0 and -0 differ although == calls
// them equal.
uint32_t BitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Runs each test inside an open frame on a 320 x 240 device, with the texture lookups above and
// Record in place of the batcher. A test that wants device draws takes the recorder away first.
class Builder3DTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(320, 240);
        Start_Frame();
        GR_Draw_ResetColourAndAlpha();
        GR_3D_SetTextures(GR_PrimitiveTextures{Exists, Device, Entry});
        GR_3D_SetRecorder(kRecorder, Record);
        // Both logs are emptied last, so a test sees none of the calls made by the boot and the
        // start of the frame.
        g_handed.clear();
        Graphics_ClearRecording();
    }
    void TearDown() override {
        // The seams are global, so they are emptied here before the base class releases the
        // device; otherwise a later test would still call this file's functions.
        GR_3D_SetRecorder(nullptr, nullptr);
        GR_3D_SetTextures(GR_PrimitiveTextures{});
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    // n vertices numbered by x.
    static void Vertices(int32_t from, int32_t n) {
        // Whole numbers this small are exact in a float, so x can be compared with == to tell
        // which vertex landed where.
        for (int32_t i = from; i < from + n; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    }
    static std::vector<int32_t> Counts() {
        std::vector<int32_t> c;
        for (const Handed& h : g_handed) c.push_back(h.count);
        return c;
    }
};

// ------------------------------------------------------------ limits and ends

TEST_F(Builder3DTest, PrimitivesAreHandedOverInPiecesThatContinueWithoutASeam) {
    struct Case {
        const char* what;
        int32_t kind, vertices;
        std::vector<int32_t> counts;
        // The x of the first vertices of the second piece, where there is one.
        std::vector<float> carried;
    };
    // Full pieces hold 1000 vertices, or 999 for triangle lists so that no triangle is split. A
    // strip of 1500 gives 1000, then the two carried vertices 998 and 999 plus the other 500, so
    // 502. A fan carries its hub 0 and its last vertex 999, a line strip just its last one, and
    // lists carry nothing. Leftovers that make no whole primitive are dropped: 5 list vertices
    // give 3. Exactly 1000 points give one piece with no empty one after it.
    const Case cases[] = {
        {"a strip of 1500", PR_TRIANGLESTRIP, 1500, {1000, 502}, {998, 999, 1000}},
        {"a strip of 1001 (odd count at the flush)", PR_TRIANGLESTRIP, 1001, {1000, 3}, {998, 999, 1000}},
        {"a list of 1200", PR_TRIANGLELIST, 1200, {999, 201}, {999, 1000}},
        {"a line list of 1001", PR_LINELIST, 1001, {1000}, {}},
        {"a line strip of 1002", PR_LINESTRIP, 1002, {1000, 3}, {999, 1000, 1001}},
        {"a fan of 1001", PR_TRIANGLEFAN, 1001, {1000, 3}, {0, 999, 1000}},
        {"points 1000", PR_POINTLIST, 1000, {1000}, {}},
        {"5 list vertices", PR_TRIANGLELIST, 5, {3}, {}},
        {"2 strip vertices", PR_TRIANGLESTRIP, 2, {}, {}},
        {"kind 9", 9, 20, {}, {}},
        {"kind 0", 0, 3, {}, {}},
    };
    for (const Case& c : cases) {
        g_handed.clear();
        GR_3D_PrimitiveBegin(c.kind, -1);
        Vertices(0, c.vertices);
        GR_3D_PrimitiveEnd();
        // An expectation that fails does not stop the case, so the size check on the next line
        // also guards the access to the second piece.
        EXPECT_EQ(Counts(), c.counts) << c.what;
        if (c.carried.empty() || g_handed.size() < 2) continue;
        for (size_t i = 0; i < c.carried.size(); ++i) EXPECT_EQ(g_handed[1].v[i].x, c.carried[i]) << c.what << " " << i;
        EXPECT_EQ(g_handed[0].kind, c.kind) << c.what;
    }
    // A strip flushed at an odd count refills A, A, B: its first triangle is
    // degenerate and the next ones keep their winding; at an even count A, B.
    for (int32_t n : {5, 6}) {
        g_handed.clear();
        GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, -1);
        Vertices(0, n);
        // Flushes in the middle of a primitive, without an end, so the carried vertices can be
        // looked at in the builder's store before more are added.
        GR_3D_FlushAndContinue();
        ASSERT_EQ(Counts(), std::vector<int32_t>{n});
        const Prim3DBuilder& b = GR_3D_Builder();
        // With 5 vertices the last triangle was 2, 3, 4 and the next is 3, 4, 5, which had an odd
        // position in the strip. Refilled as 3, 3, 4 it is again the second triangle, so its
        // winding holds. With 6 the next triangle is 4, 5, 6 at an even position, and 4, 5 is
        // enough.
        const std::vector<float> want = n == 5 ? std::vector<float>{3, 3, 4} : std::vector<float>{4, 5};
        // Stops the test on a wrong count, so the loop below compares just the vertices that the
        // builder holds.
        ASSERT_EQ(b.count, static_cast<int32_t>(want.size())) << n;
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(b.store[i].x, want[i]) << n << " " << i;
    }
}

// The end hands the vertices over but does not empty the store; it keeps growing until something
// starts it anew. So three vertices go out twice, and three more added afterwards go out as six.
TEST_F(Builder3DTest, AnEndWithoutANewBeginHandsTheSameVerticesOverAgain) {
    GR_3D_PrimitiveBegin(PR_TRIANGLELIST, -1);
    Vertices(0, 3);
    GR_3D_PrimitiveEnd();
    GR_3D_PrimitiveEnd();
    ASSERT_EQ(Counts(), (std::vector<int32_t>{3, 3}));
    // The whole struct can be compared as bytes: nine four-byte fields make 36 bytes, with no
    // padding between them.
    EXPECT_EQ(std::memcmp(g_handed[0].v.data(), g_handed[1].v.data(), 3 * sizeof(SVertexNormalTex)), 0);
    // Added after the end: drawn together with the old ones.
    Vertices(3, 3);
    GR_3D_PrimitiveEnd();
    EXPECT_EQ(g_handed.back().count, 6);
}

TEST_F(Builder3DTest, WithoutARecorderTheBatcherDrawsEachPieceInTheNormalLayout) {
    // With no recorder the pieces take the other path, through the batcher to the device.
    GR_3D_SetRecorder(nullptr, nullptr);
    GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, -1);
    Vertices(0, 1500);
    GR_3D_PrimitiveEnd();
    // The batch may still be open after the end, so it is flushed before the recorded draws are
    // read.
    GraphicsFlush();
    std::vector<GraphicsCall> draws = Calls(GraphicsCall::kDraw);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].a, uint32_t(PR_TRIANGLESTRIP));
    EXPECT_EQ(draws[0].vertices, 1000u);
    EXPECT_EQ(draws[1].vertices, 502u);
    // Position 12 bytes, normal 12, colour 4 and texture coordinates 8 make 36.
    EXPECT_EQ(draws[1].stride, 36u);
    EXPECT_EQ(draws[1].fvf, kFvfVertexNormalTex);
    ASSERT_EQ(draws[1].bytes.size(), 502u * 36u);
    SVertexNormalTex first;
    // Copied out because the recorded bytes are a plain byte array, not SVertexNormalTex objects.
    std::memcpy(&first, draws[1].bytes.data(), sizeof first);
    EXPECT_EQ(first.x, 998);
}

// ------------------------------------------------------------ colours and texture coordinates

TEST_F(Builder3DTest, VertexColoursMarkWhetherTheyWereGiven) {
    // The drawing colour and alpha apply to vertices that bring no colour of their own, such as
    // the second and the last one below.
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
    GR_3D_PrimitiveBegin(PR_POINTLIST, -1);
    GR_3D_VertexColour(0, 0, 0, 0xFFFFFF, 1);
    GR_3D_Vertex(0, 0, 0);
    GR_3D_VertexColour(0, 0, 0, 0x102030, 2);                    // alpha clamped to 1
    GR_3D_VertexNormalColour(0, 0, 0, 0, 0, 1, 0x102030, 0.5f);  // red's low bit set; 127
    // Changed between begin and end on purpose: the colour is taken when a vertex is added, so the
    // second vertex stays white and just the next one turns red.
    GR_Draw_SetColour(0x0000FF);
    GR_3D_VertexTexture(0, 0, 0, 0.25f, 0.5f);
    GR_3D_PrimitiveEnd();
    ASSERT_EQ(g_handed.size(), 1u);
    const std::vector<SVertexNormalTex>& v = g_handed[0].v;
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // A vertex without its own colour has blue's low bit cleared, so white becomes 0xFFFFFFFE.
    EXPECT_EQ(v[1].colour, 0xFFFFFFFEu);
    // The script colour 0x102030 has red 0x30 in its low byte, then green 0x20 and blue 0x10.
    // Packed as alpha, red, green, blue that is 0xFF302010, and setting red's low bit gives
    // 0xFF312010.
    EXPECT_EQ(v[2].colour, 0xFF312010u);
    // Alpha 0.5 is 127.5 of 255, cut to 127, which is 0x7F.
    EXPECT_EQ(v[3].colour, 0x7F312010u);
    EXPECT_EQ(v[4].colour, 0xFFFF0000u);  // blue's low bit clear already
    EXPECT_EQ(v[4].u, 0.25f);             // no page entry: as given
    EXPECT_EQ(v[3].nz, 1);
    EXPECT_EQ(v[0].nz, 0);
}

TEST_F(Builder3DTest, APageEntryMapsCoordinatesIntoItsRectangle) {
    GR_3D_PrimitiveBegin(PR_POINTLIST, 77);
    // The builder holds the page's id 3, not the handle 77 that was passed in.
    EXPECT_EQ(GR_3D_Builder().texture, 3);
    GR_3D_VertexTexture(0, 0, 0, 1, 1);
    GR_3D_VertexNormalTextureColour(0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 1);
    GR_3D_Vertex(0, 0, 0);  // no coordinates: (0, 0) unmapped
    GR_3D_PrimitiveEnd();
    ASSERT_EQ(g_handed.size(), 1u);
    // (1, 1) is the entry's far corner: (64 + 32) / 256 = 0.375 and (32 + 32) / 256 = 0.25.
    EXPECT_EQ(g_handed[0].v[0].u, 0.375f);
    EXPECT_EQ(g_handed[0].v[0].v, 0.25f);
    // (0.5, 0) lies halfway along the top edge: (64 + 16) / 256 = 0.3125 and 32 / 256 = 0.125.
    EXPECT_EQ(g_handed[0].v[1].u, 0.3125f);
    EXPECT_EQ(g_handed[0].v[1].v, 0.125f);
    EXPECT_EQ(g_handed[0].v[2].u, 0.0f);
    EXPECT_EQ(g_handed[0].v[2].v, 0.0f);
    // A live id is the texture; -1 and any other value draw untextured.
    struct {
        int64_t value;
        int32_t texture;
    } const values[] = {{5, 5}, {-1, -1}, {4, -1}, {78, -1}, {int64_t{1} << 40, -1}};
    for (const auto& t : values) {
        GR_3D_PrimitiveBegin(PR_POINTLIST, t.value);
        EXPECT_EQ(GR_3D_Builder().texture, t.texture) << t.value;
        // The primitive before these had an entry. If begin left it in place, the coordinates of
        // the next one would be mapped into a rectangle that is not its own.
        EXPECT_FALSE(GR_3D_Builder().haveEntry) << t.value;
    }
}

// ------------------------------------------------------------ shapes

struct Shape {
    // Input for one shape call: a holds two corner points and then the horizontal and vertical
    // repeat. ints holds the closed flag and the steps for a cylinder or cone, the steps alone for
    // an ellipsoid, and nothing for the others.
    const char* name;
    float a[8];
    std::vector<int32_t> ints;
};

// Draws the shape untextured and returns the pieces Record collected, in order. They also stay in
// g_handed, which Counts reads. The ints must match the name, since they are indexed without a
// check.
std::vector<Handed> Draw(const Shape& s) {
    g_handed.clear();
    const float* a = s.a;
    const std::string n = s.name;
    if (n == "block") GR_3D_DrawBlock(a[0], a[1], a[2], a[3], a[4], a[5], -1, a[6], a[7]);
    if (n == "wall") GR_3D_DrawWall(a[0], a[1], a[2], a[3], a[4], a[5], -1, a[6], a[7]);
    if (n == "floor") GR_3D_DrawFloor(a[0], a[1], a[2], a[3], a[4], a[5], -1, a[6], a[7]);
    if (n == "cylinder")
        GR_3D_DrawCylinder(a[0], a[1], a[2], a[3], a[4], a[5], -1, a[6], a[7], s.ints[0] != 0, s.ints[1]);
    if (n == "cone") GR_3D_DrawCone(a[0], a[1], a[2], a[3], a[4], a[5], -1, a[6], a[7], s.ints[0] != 0, s.ints[1]);
    if (n == "ellipsoid") GR_3D_DrawEllipsoid(a[0], a[1], a[2], a[3], a[4], a[5], -1, a[6], a[7], s.ints[0]);
    return g_handed;
}

TEST_F(Builder3DTest, ShapesDrawTheVerticesOfTheFloat32Model) {
    // Just the six coordinates are given; the loop below fills in the repeats. The round shapes
    // come with odd and even step counts, from 3 up to the limit of 128.
    const Shape shapes[] = {
        {"block", {-3.5f, 2, 0.25f, 7, 9.75f, 12}, {}},  {"block", {10, 20, 30, 1, 2, 3}, {}},
        {"wall", {1.5f, -2, 0, 11, 7.25f, 30}, {}},      {"floor", {-4, 0, 3, 20, 15, -9.5f}, {}},
        {"cylinder", {-10, -6, 0, 14, 18, 25}, {1, 7}},  {"cylinder", {0, 0, 0, 33, 21, 1}, {0, 128}},
        {"cone", {-2, 3, -1, 9, 17, 40}, {1, 13}},       {"cone", {5, 5, 5, 6, 8, 9}, {0, 3}},
        {"ellipsoid", {-20, -10, -5, 30, 15, 45}, {24}}, {"ellipsoid", {0, 0, 0, 1, 1, 1}, {5}},
    };
    std::string input;
    std::vector<Handed> got;
    for (size_t i = 0; i < std::size(shapes); ++i) {
        Shape s = shapes[i];
        // Each shape gets its own pair of repeats, so swapped or ignored ones show up: the first
        // has 1 and 2.5, the second 1.75 and 2.375. These values are exact in float32.
        s.a[6] = 1.0f + static_cast<float>(i) * 0.75f;   // hrepeat
        s.a[7] = 2.5f - static_cast<float>(i) * 0.125f;  // vrepeat
        input += s.name;
        char t[16];
        for (float f : s.a) {
            // Floats travel as eight hex digits of their bits, so no decimal rounding can come
            // between the two sides.
            std::snprintf(t, sizeof t, " %08x", BitsOf(f));
            input += t;
        }
        for (int32_t k : s.ints) input += " " + std::to_string(k);
        input += "\n";
        const std::vector<Handed> d = Draw(s);
        ASSERT_FALSE(d.empty()) << s.name;
        // The pieces are joined in input order, because the model's answer is read as one run of
        // lines.
        got.insert(got.end(), d.begin(), d.end());
    }
    const RunResult run =
        RunProgramWithInput(support::Python(), support::SourceDir() + "/tests/Files/Graphics/shape3d_model.py", input);
    ASSERT_EQ(run.code, 0) << run.out;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < run.out.size()) {
        const size_t end = run.out.find('\n', at);
        // When the last line has no newline, end is npos and substr takes the rest of the text.
        lines.push_back(run.out.substr(at, end - at));
        at = end == std::string::npos ? run.out.size() : end + 1;
    }
    // line moves through the model's output, which has a header with kind and count for each piece
    // and then one line of eight hex words per vertex.
    size_t line = 0, bad = 0;
    for (const Handed& h : got) {
        ASSERT_LT(line, lines.size());
        int kind = 0, count = 0;
        ASSERT_EQ(std::sscanf(lines[line++].c_str(), "%d %d", &kind, &count), 2);
        ASSERT_EQ(kind, h.kind);
        ASSERT_EQ(count, h.count);
        for (const SVertexNormalTex& v : h.v) {
            uint32_t w[8];
            ASSERT_EQ(std::sscanf(lines[line++].c_str(), "%x %x %x %x %x %x %x %x", &w[0], &w[1], &w[2], &w[3], &w[4],
                                  &w[5], &w[6], &w[7]),
                      8);
            // The colour is left out: the model's lines carry position, normal and texture
            // coordinates.
            const float mine[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
            // Compares bits, not values, so even a difference in the last place counts. The first
            // ten are printed; bad keeps counting the rest.
            for (int k = 0; k < 8; ++k)
                if (BitsOf(mine[k]) != w[k] && ++bad <= 10)
                    ADD_FAILURE() << "field " << k << ": " << mine[k] << " model " << Bits(w[k]);
        }
    }
    // The model may not have more pieces than the builder drew; one empty line at the end is
    // allowed for.
    EXPECT_EQ(line, lines.size() - (lines.back().empty() ? 1 : 0));
    EXPECT_EQ(bad, 0u);
}

TEST_F(Builder3DTest, ShapeCountsFollowTheirSteps) {
    struct Case {
        Shape shape;
        std::vector<int32_t> counts;
    };
    // Steps are held to 3 to 128. With n steps a cap has n + 2 vertices and a side 2 * (n + 1), so
    // n = 3 gives 5, 8, 5 and n = 128 gives 130, 258, 130. The ellipsoid of 24 steps has 12 strips
    // of 2 * 25 = 50. A block is 6 faces of 2 triangles, 36 vertices in one list.
    const Case cases[] = {
        {{"cylinder", {0, 0, 0, 1, 1, 1, 1, 1}, {1, 1}}, {5, 8, 5}},          // steps 1 uses 3
        {{"cylinder", {0, 0, 0, 1, 1, 1, 1, 1}, {1, 500}}, {130, 258, 130}},  // 500 uses 128
        {{"cylinder", {0, 0, 0, 1, 1, 1, 1, 1}, {0, 10}}, {22}},              // open: the side strip only
        {{"cone", {0, 0, 0, 1, 1, 1, 1, 1}, {1, 4}}, {10, 6}},
        {{"ellipsoid", {0, 0, 0, 1, 1, 1, 1, 1}, {24}}, std::vector<int32_t>(12, 50)},
        {{"block", {0, 0, 0, 1, 1, 1, 1, 1}, {}}, {36}},
        {{"wall", {0, 0, 0, 0, 0, 1, 1, 1}, {}}, {}},   // equal points
        {{"floor", {2, 0, 3, 2, 5, 3, 1, 1}, {}}, {}},  // x and z unchanged
    };
    for (const Case& c : cases) {
        // The returned copy is not needed, as Counts reads the same pieces from g_handed.
        Draw(c.shape);
        EXPECT_EQ(Counts(), c.counts) << c.shape.name << " " << c.shape.ints.size();
    }
}

TEST_F(Builder3DTest, ShapesTurnRepeatOnWhileTheyDrawAndPutTheSettingBack) {
    // The sampler state can be seen just on the device, so the shapes have to go through the
    // batcher.
    GR_3D_SetRecorder(nullptr, nullptr);
    for (bool before : {false, true}) {
        GR_SetTextureRepeat(before);
        // Anything still waiting is drawn and its record dropped, so the calls looked at below
        // belong to the block.
        GraphicsFlush();
        Graphics_ClearRecording();
        GR_3D_DrawBlock(0, 0, 0, 1, 1, 1, -1, 2, 2);
        EXPECT_EQ(GR_GetTextureRepeat(), before);
        // The block was drawn with wrapping addressing on stage 0.
        uint32_t addressU = 0;
        for (const GraphicsCall& c : Graphics_Recording()) {
            // Keeps the latest address mode set for stage 0; the loop ends at the first draw, so
            // that is the mode the draw used, and putting the setting back later does not count.
            if (c.kind == GraphicsCall::kSamplerState && c.a == 0 && c.b == GSAMP_ADDRESSU) addressU = c.c;
            if (c.kind == GraphicsCall::kDraw) break;
        }
        // With repeat on beforehand the device may already be wrapping, and then no state call
        // needs to appear in the record.
        if (!before) {
            EXPECT_EQ(addressU, uint32_t(GTADDRESS_WRAP));
        }
        // A wall that draws nothing leaves the setting as it was.
        GR_3D_DrawWall(3, 3, 0, 3, 3, 5, -1, 1, 1);
        EXPECT_EQ(GR_GetTextureRepeat(), before);
    }
    // The last pass leaves repeat on, so it is switched off again for what runs afterwards.
    GR_SetTextureRepeat(false);
}

// ------------------------------------------------------------ lights on the device

TEST_F(Builder3DTest, LightOperationsSetTheDevicesLightsMaterialAndAmbientState) {
    GR_Light_SetAmbient(0x80112233u);
    std::vector<GraphicsCall> m = Calls(GraphicsCall::kSetMaterial);
    ASSERT_EQ(m.size(), 1u);
    for (int c = 0; c < 4; ++c) {
        // A material of ones leaves the light and ambient colours unchanged when they are
        // multiplied with it.
        EXPECT_EQ(m[0].material.diffuse[c], 1);
        EXPECT_EQ(m[0].material.ambient[c], 1);
        EXPECT_EQ(m[0].material.specular[c], 1);
        EXPECT_EQ(m[0].material.emissive[c], 0);
    }
    EXPECT_EQ(m[0].material.power, 1);
    std::vector<GraphicsCall> rs = Calls(GraphicsCall::kRenderState);
    ASSERT_FALSE(rs.empty());
    // The ambient colour must be the last render state set.
    EXPECT_EQ(rs.back().a, uint32_t(GRS_AMBIENT));
    EXPECT_EQ(rs.back().b, 0x80332211u);  // red and blue exchanged, top byte kept

    Graphics_ClearRecording();
    GR_Light_SetDirectional(9, 0.6f, -0.8f, 0, 0x4080FF);
    GR_Light_SetPoint(3, 10, 20, 30, 50, 0x00FF00);
    // A range of 0 would make 1 / range a division by zero; the check on the third light expects 0
    // there.
    GR_Light_SetPoint(4, 1, 2, 3, 0, 0xFFFFFF);
    GR_Light_Enable(15, true);
    GR_Light_Enable(2, false);
    std::vector<GraphicsCall> l = Calls(GraphicsCall::kSetLight);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].a, 1u);  // 9 & 7
    EXPECT_EQ(l[0].light.type, uint32_t(GLIGHT_DIRECTIONAL));
    // In 0x4080FF the low byte is red: 0xFF is 255, then green 0x80 is 128 and blue 0x40 is 64,
    // each divided by 255.
    EXPECT_EQ(l[0].light.diffuse[0], 255 / 255.0f);
    EXPECT_EQ(l[0].light.diffuse[1], 128 / 255.0f);
    EXPECT_EQ(l[0].light.diffuse[2], 64 / 255.0f);
    EXPECT_EQ(l[0].light.diffuse[3], 0);
    EXPECT_EQ(l[0].light.direction[0], 0.6f);
    EXPECT_EQ(l[0].light.direction[1], -0.8f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(l[0].light.specular[c] + l[0].light.ambient[c], 0);
    EXPECT_EQ(l[1].a, 3u);
    EXPECT_EQ(l[1].light.type, uint32_t(GLIGHT_POINT));
    EXPECT_EQ(l[1].light.position[2], 30);
    EXPECT_EQ(l[1].light.range, 50);
    EXPECT_EQ(l[1].light.attenuation0, 1);
    // With a constant term of 1 and a linear term of 1 / 50, the light is divided by 1 + d / 50,
    // so at its range of 50 it has fallen to half.
    EXPECT_EQ(l[1].light.attenuation1, 1 / 50.0f);
    EXPECT_EQ(l[1].light.attenuation2, 0);
    EXPECT_EQ(l[1].light.diffuse[1], 1);
    EXPECT_EQ(l[2].light.attenuation1, 0);  // range not above 0
    std::vector<GraphicsCall> e = Calls(GraphicsCall::kLightEnable);
    // Two calls for the two enables: setting the three lights above did not switch any of them on.
    ASSERT_EQ(e.size(), 2u);
    // The index wraps here as well: 15 & 7 is 7.
    EXPECT_EQ(e[0].a, 7u);
    EXPECT_EQ(e[0].b, 1u);
    EXPECT_EQ(e[1].a, 2u);
    EXPECT_EQ(e[1].b, 0u);
}

}  // namespace
