// 3D models and the graphics recorder on the recording device: the table's
// ids, what the recorder makes of each primitive kind (a table of cases),
// the draw colour and texture rules, the lists against recorder_model.py fed
// the builder's own output for the same commands, and what a draw asks of
// the device (static buffers of stride 36 and FVF 0x152, the world matrix
// set and restored, no vertex written on a later draw).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "GraphicsFixture.h"
#include "ModelCommands.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

using modeltest::Cmd;

namespace {

// One primitive as the builder handed it over. The vertices are copied, so the list can be turned
// into model input after the builder has gone on to other primitives.
struct Handed {
    int32_t kind;
    std::vector<SVertexNormalTex> v;
};
std::vector<Handed> g_handed;
// Takes the recorder's place in the builder's seam. It ignores its first argument, so the test may
// pass the address of any object there; what it collects goes to g_handed, which the caller must
// clear first.
void Capture(GraphicsRecorder*, int32_t kind, int32_t count, const SVertexNormalTex* v) {
    g_handed.push_back({kind, std::vector<SVertexNormalTex>(v, v + count)});
}

class ModelTest : public GraphicsTest {
  protected:
    // The recording is cleared last, so the calls made by booting and starting the frame are not
    // counted among a test's own draws, locks and transforms.
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(320, 240);
        Start_Frame();
        GR_Draw_ResetColourAndAlpha();
        Graphics_ClearRecording();
    }
    // Models go while the base fixture's device is still up, since they hold vertex buffers. The
    // recorder is unhooked here as well because a failed ASSERT leaves a test before its own
    // clean-up.
    void TearDown() override {
        Model3D_FreeAll();
        GR_3D_SetRecorder(nullptr, nullptr);
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    // A model of the commands, in a fresh table slot.
    static C3DModel* Make(const std::vector<ModelCommand>& commands) {
        // The table owns the model: the pointer is good until its id is destroyed or TearDown
        // frees the table, and the tests never delete it.
        C3DModel* m = Model3D_Get(Model3D_Create());
        modeltest::AddAll(m, commands);
        return m;
    }
    // With Numbered, x is the vertex's index in the primitive, so this list of x values shows
    // which vertices were kept, in which order and how often.
    static std::vector<float> Xs(const RecorderList& l) {
        std::vector<float> x;
        for (int32_t i = 0; i < l.count; ++i) x.push_back(l.vertices[i].x);
        return x;
    }
    // n vertices numbered by x, as one primitive of that kind.
    static std::vector<ModelCommand> Numbered(int32_t kind, int32_t n) {
        // Makes n + 2 commands, the begin and the end included. None of the vertices carries a
        // colour, normal or texture coordinate of its own.
        std::vector<ModelCommand> c{Cmd(MODEL_PRIMITIVE_BEGIN, {double(kind)})};
        for (int32_t i = 0; i < n; ++i) c.push_back(Cmd(MODEL_VERTEX, {double(i), 0, 0}));
        c.push_back(Cmd(MODEL_PRIMITIVE_END, {}));
        return c;
    }
};

// Gives a braced list a type, so that it can stand as an operand inside EXPECT_EQ.
std::vector<float> Range(std::initializer_list<float> v) { return v; }

// ------------------------------------------------------------ the table

TEST_F(ModelTest, IdsAreTheLowestFreeSlotsAndUnknownIdsDoNothing) {
    EXPECT_EQ(Model3D_Create(), 0);
    EXPECT_EQ(Model3D_Create(), 1);
    EXPECT_EQ(Model3D_Create(), 2);
    Model3D_Destroy(0);
    EXPECT_EQ(Model3D_Get(0), nullptr);
    // Ids 1 and 2 are still live here, so the hole at 0 has to be found before the table grows.
    EXPECT_EQ(Model3D_Create(), 0) << "create after destroying id 0 gives 0";
    Model3D_Destroy(1);
    EXPECT_EQ(Model3D_Create(), 1);
    // Slots 0, 1 and 2 are all taken again, so the table has to grow by one.
    EXPECT_EQ(Model3D_Create(), 3);
    // Ids 0 to 3 are live, which makes 4 the first one past the end; the extremes would show an
    // index check that overflows or tests one side only.
    for (int32_t id : {-1, 4, 1000, INT32_MIN, INT32_MAX}) {
        Model3D_Destroy(id);
        Model3D_Clear(id);
        EXPECT_EQ(Model3D_Get(id), nullptr) << id;
    }
    Model3D_Get(2)->AddCommand(Cmd(MODEL_VERTEX, {1, 2, 3}));
    Model3D_Clear(2);
    EXPECT_TRUE(Model3D_Get(2)->Commands().empty());
}

// ------------------------------------------------------------ what the recorder keeps

TEST_F(ModelTest, EachPrimitiveKindIsRecordedAsLists) {
    struct Case {
        const char* what;
        int32_t kind, n;
        std::vector<float> triangles, lines, points;
    };
    // The strip of 5 gives triangles 0 1 2, then 3 2 1, then 2 3 4: every second triangle of a
    // strip winds the other way, so its ends are swapped to keep one winding in the list. The fan
    // repeats vertex 0 in each triangle. Strips and fans too short for a triangle give nothing,
    // and lists drop their incomplete tail.
    const Case cases[] = {
        {"a strip of 5", PR_TRIANGLESTRIP, 5, Range({0, 1, 2, 3, 2, 1, 2, 3, 4}), {}, {}},
        {"a fan of 4", PR_TRIANGLEFAN, 4, Range({0, 1, 2, 0, 2, 3}), {}, {}},
        {"a line strip of 4", PR_LINESTRIP, 4, {}, Range({0, 1, 1, 2, 2, 3}), {}},
        {"a line strip of 2", PR_LINESTRIP, 2, {}, Range({0, 1}), {}},
        {"a strip of 2", PR_TRIANGLESTRIP, 2, {}, {}, {}},
        {"a fan of 2", PR_TRIANGLEFAN, 2, {}, {}, {}},
        {"a line list of 5 (whole lines)", PR_LINELIST, 5, {}, Range({0, 1, 2, 3}), {}},
        {"a triangle list of 7 (whole triangles)", PR_TRIANGLELIST, 7, Range({0, 1, 2, 3, 4, 5}), {}, {}},
        {"3 points", PR_POINTLIST, 3, {}, {}, Range({0, 1, 2})},
        {"kind 9 (nothing is drawn of it)", 9, 4, {}, {}, {}},
    };
    for (const Case& c : cases) {
        C3DModel* m = Make(Numbered(c.kind, c.n));
        m->Draw(0, 0, 0, -1);
        // Holds for the empty cases too: a recorder is made for the texture value even when
        // nothing lands in its lists.
        ASSERT_EQ(m->RecorderCount(), 1) << c.what;
        const GraphicsRecorder* r = m->FirstRecorder();
        EXPECT_EQ(Xs(r->triangles), c.triangles) << c.what;
        EXPECT_EQ(Xs(r->lines), c.lines) << c.what;
        EXPECT_EQ(Xs(r->points), c.points) << c.what;
    }
    // A line strip of n gives 2(n - 1) line vertices, also across the
    // builder's flushes.
    for (int32_t n : {2, 3, 999, 1000, 1001, 2500}) {
        // A line that joins two flushed pieces must not be lost: 1001 vertices have to give 2000
        // line vertices, and one missing joint would leave 1998.
        C3DModel* m = Make(Numbered(PR_LINESTRIP, n));
        m->Draw(0, 0, 0, -1);
        EXPECT_EQ(m->FirstRecorder()->lines.count, 2 * (n - 1)) << n;
    }
    // Commands of unknown kinds are kept and skipped.
    std::vector<ModelCommand> odd = Numbered(PR_TRIANGLELIST, 3);
    // Position 2 lies between the first and second vertex, so this unknown command falls inside an
    // open primitive; the next one is put before the begin. Inserting at the front first would
    // shift that position.
    odd.insert(odd.begin() + 2, Cmd(42, {7, 7, 7}));
    odd.insert(odd.begin(), Cmd(-3, {}));
    C3DModel* m = Make(odd);
    m->Draw(0, 0, 0, -1);
    // Three vertices, the begin and the end make 5, and the two unknown commands make 7.
    EXPECT_EQ(m->Commands().size(), 7u);
    EXPECT_EQ(Xs(m->FirstRecorder()->triangles), Range({0, 1, 2}));
}

TEST_F(ModelTest, ListsGrowByDoublingInSixtyFourBitsAndNeverWrap) {
    GraphicsRecorder r;
    RecordedVertex v[4] = {};
    r.AddPrimitive(PR_TRIANGLELIST, 3, v);
    // An empty list has nothing to double, so it takes exactly the 3 it needs. The next primitive
    // doubles it to 6, and a seventh vertex doubles it to 12.
    EXPECT_EQ(r.triangles.capacity, 3);
    r.AddPrimitive(PR_TRIANGLELIST, 3, v);
    EXPECT_EQ(r.triangles.capacity, 6);
    r.AddPrimitive(PR_TRIANGLELIST, 1, v);
    EXPECT_EQ(r.triangles.capacity, 12);
    EXPECT_EQ(r.triangles.count, 7);
    // A negative count asks for compaction rather than room, here from 12 down to the 7 in use.
    EXPECT_EQ(r.Reserve(&r.triangles, -1), r.triangles.vertices);
    EXPECT_EQ(r.triangles.capacity, 7) << "compacted to the count";
    // Lists that would pass their limit take nothing, and nothing is read of
    // the primitive (the pointer here holds 4 vertices).
    r.AddPrimitive(PR_TRIANGLESTRIP, INT32_MAX, v);
    // A strip of INT32_MAX vertices needs 2 * (INT32_MAX - 1) = 4294967292 line vertices, which
    // would be -4 in 32 bits and pass a plain limit check. The size therefore has to be worked out
    // in 64 bits before anything is read.
    r.AddPrimitive(PR_LINESTRIP, INT32_MAX, v);
    r.AddPrimitive(PR_POINTLIST, INT32_MAX, v);
    EXPECT_EQ(r.triangles.count, 7);
    EXPECT_EQ(r.lines.count, 0);
    EXPECT_EQ(r.points.count, 0);
    EXPECT_EQ(r.Reserve(&r.points, kRecorderMaxVertices + 1), nullptr);
    EXPECT_EQ(r.Reserve(&r.points, INT64_MAX), nullptr);
    EXPECT_EQ(r.Reserve(&r.points, 0), nullptr);
    EXPECT_EQ(r.points.count, 0);
}

TEST_F(ModelTest, UncolouredVerticesFollowTheDrawColourAndGivenOnesStay) {
    // The first and third vertices have no colour of their own, the second is given white; all
    // three lie in one list, so recolouring has to pick them out one by one.
    C3DModel* m = Make({Cmd(MODEL_PRIMITIVE_BEGIN, {PR_TRIANGLELIST}), Cmd(MODEL_VERTEX, {0, 0, 0}),
                        Cmd(MODEL_VERTEX_COLOUR, {1, 0, 0, 0xFFFFFF, 1}), Cmd(MODEL_VERTEX_NORMAL, {2, 0, 0, 0, 0, 1}),
                        Cmd(MODEL_PRIMITIVE_END, {})});
    // Draws the same model under another colour and reads the colours from the bytes the device
    // was asked to draw, not from the recorder's list, so a recoloured list that never reached the
    // buffer would fail.
    auto drawn = [&](uint32_t colour) {
        GR_Draw_SetColour(colour);
        Graphics_ClearRecording();
        m->Draw(0, 0, 0, -1);
        std::vector<uint32_t> colours;
        for (const GraphicsCall& c : Calls(GraphicsCall::kDraw)) {
            // Steps by the 36-byte stride and stops before an incomplete vertex. The bytes are
            // copied out because the byte vector promises no alignment for a RecordedVertex.
            for (size_t i = 0; i + 36 <= c.bytes.size(); i += 36) {
                RecordedVertex v;
                std::memcpy(&v, c.bytes.data() + i, 36);
                colours.push_back(v.colour);
            }
        }
        return colours;
    };
    // Draw colours hold red in the low byte and the device's hold it in bits 16 to 23, so 0x0000FF
    // arrives as 0xFFFF0000.
    EXPECT_EQ(drawn(0x0000FF), (std::vector<uint32_t>{0xFFFF0000u, 0xFFFFFFFFu, 0xFFFF0000u})) << "red";
    // The marker is the very value the uncoloured vertices were written with.
    EXPECT_EQ(m->FirstRecorder()->colourMarker, 0xFFFF0000u);
    // The expected blue ends in FE where a plain byte swap would give FF; the test holds the
    // colour to that exact value. The given white vertex is untouched by either draw.
    EXPECT_EQ(drawn(0xFF0000), (std::vector<uint32_t>{0xFF0000FEu, 0xFFFFFFFFu, 0xFF0000FEu})) << "blue";
    // A new draw colour changes the recorder in place; it does not add a second one as a new
    // texture value does.
    EXPECT_EQ(m->RecorderCount(), 1);
    // A model whose vertices all carry their own colours keeps marker 1 and
    // is never recoloured.
    C3DModel* own = Make({Cmd(MODEL_PRIMITIVE_BEGIN, {PR_POINTLIST}), Cmd(MODEL_VERTEX_COLOUR, {0, 0, 0, 0x00FF00, 1}),
                          Cmd(MODEL_PRIMITIVE_END, {})});
    own->Draw(0, 0, 0, -1);
    EXPECT_EQ(own->FirstRecorder()->colourMarker, 1u);
    GR_Draw_SetColour(0x123456);
    own->Draw(0, 0, 0, -1);
    EXPECT_EQ(own->FirstRecorder()->points.vertices[0].colour, 0xFF01FF00u);
}

TEST_F(ModelTest, EachTextureValueGetsItsOwnRecorderAndLaterCommandsMissIt) {
    C3DModel* m = Make(Numbered(PR_TRIANGLELIST, 3));
    m->Draw(0, 0, 0, -1);
    m->Draw(0, 0, 0, 5);
    // Returns to the first texture value, which must find its recorder again: three draws, two
    // recorders.
    m->Draw(0, 0, 0, -1);
    EXPECT_EQ(m->RecorderCount(), 2);
    EXPECT_EQ(m->FirstRecorder()->textureKey, -1);
    EXPECT_EQ(m->FirstRecorder()->next->textureKey, 5);
    // Added after the first draws: only a new texture value sees them.
    modeltest::AddAll(m, Numbered(PR_TRIANGLELIST, 6));
    // The recorder for -1 was filled before the new commands came and stays at 3 vertices, while
    // the one made for 9 replays the whole command list, 3 + 6 = 9 vertices.
    m->Draw(0, 0, 0, -1);
    m->Draw(0, 0, 0, 9);
    EXPECT_EQ(m->FirstRecorder()->triangles.count, 3);
    EXPECT_EQ(m->FirstRecorder()->next->next->triangles.count, 9);
    m->Clear();
    EXPECT_EQ(m->RecorderCount(), 0);
}

// ------------------------------------------------------------ against the Python model

std::string Token(const SVertexNormalTex& v) {
    // Nine significant digits are enough to tell any two floats apart, so equal text means equal
    // values. The quotes are part of the token, because it also serves as a JSON string in the
    // model's input.
    char t[200];
    std::snprintf(t, sizeof t, "\"%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%u,%.9g,%.9g\"", v.x, v.y, v.z, v.nx, v.ny, v.nz,
                  v.colour, v.u, v.v);
    return t;
}
std::string Line(const char* name, const RecorderList& l) {
    std::string s = name;
    for (int32_t i = 0; i < l.count; ++i) {
        SVertexNormalTex v;
        // Copies the bytes across the two vertex types, which holds only while RecordedVertex and
        // SVertexNormalTex have the same layout.
        std::memcpy(&v, &l.vertices[i], sizeof v);
        s += " " + Token(v);
    }
    return s;
}

TEST_F(ModelTest, TheListsEqualThePythonModelOfTheBuildersOutput) {
    // Solid shapes and flat ones come first, then vertex kinds with texture, normal and colour in
    // different mixes, so that each of the three lists gets something.
    std::vector<ModelCommand> commands = {
        Cmd(MODEL_BLOCK, {-3.5, 2, 0.25, 7, 9.75, 12, 1.5, 2}),
        Cmd(MODEL_CYLINDER, {-10, -6, 0, 14, 18, 25, 1, 1, 1, 7}),
        Cmd(MODEL_CONE, {-2, 3, -1, 9, 17, 40, 2, 1, 0, 13}),
        Cmd(MODEL_ELLIPSOID, {-20, -10, -5, 30, 15, 45, 1, 1, 24}),
        Cmd(MODEL_WALL, {1.5, -2, 0, 11, 7.25, 30, 1, 1}),
        Cmd(MODEL_FLOOR, {-4, 0, 3, 20, 15, -9.5, 1, 1}),
        Cmd(MODEL_PRIMITIVE_BEGIN, {PR_LINELIST}),
        Cmd(MODEL_VERTEX_TEXTURE, {1, 2, 3, 0.25, 0.5}),
        Cmd(MODEL_VERTEX_TEXTURE_COLOUR, {4, 5, 6, 0.75, 1, 0x102030, 0.5}),
        Cmd(MODEL_PRIMITIVE_END, {}),
        Cmd(MODEL_PRIMITIVE_BEGIN, {PR_POINTLIST}),
        Cmd(MODEL_VERTEX_NORMAL_COLOUR, {7, 8, 9, 0, 1, 0, 0xFFFFFF, 1}),
        Cmd(MODEL_VERTEX_NORMAL_TEXTURE, {1, 1, 1, 0, 0, -1, 0.5, 0.5}),
        Cmd(MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, {2, 2, 2, 1, 0, 0, 0.1, 0.9, 0x0000FF, 0.25}),
        Cmd(MODEL_PRIMITIVE_END, {}),
    };
    // Long primitives stream through the builder's store in pieces.
    for (int32_t kind : {PR_TRIANGLESTRIP, PR_TRIANGLEFAN, PR_LINESTRIP, PR_TRIANGLELIST}) {
        commands.push_back(Cmd(MODEL_PRIMITIVE_BEGIN, {double(kind)}));
        // For the triangle list, 1501 is not a multiple of 3: 500 triangles are whole and the last
        // vertex must be dropped.
        for (int32_t i = 0; i < 1501; ++i)
            commands.push_back(Cmd(MODEL_VERTEX_NORMAL, {i * 0.5, std::sin(i * 0.1) * 40, double(i % 7), 0, 0, 1}));
        commands.push_back(Cmd(MODEL_PRIMITIVE_END, {}));
    }
    // Set once for both passes. The direct run and the model's draw colour their plain vertices
    // from it, so changing it in between would make the lists differ.
    GR_Draw_SetColour(0x4080C0);
    g_handed.clear();
    // The seam is hooked only around the direct commands and released before the model draws, as
    // the model fills its own recorder through the same builder.
    GR_3D_SetRecorder(reinterpret_cast<GraphicsRecorder*>(&g_handed), Capture);
    for (const ModelCommand& c : commands) modeltest::Direct(c, -1);
    GR_3D_SetRecorder(nullptr, nullptr);
    std::string input = "[";
    for (size_t i = 0; i < g_handed.size(); ++i) {
        input += (i ? ", " : "") + std::string("{\"kind\": ") + std::to_string(g_handed[i].kind) + ", \"vertices\": [";
        for (size_t k = 0; k < g_handed[i].v.size(); ++k) input += (k ? "," : "") + Token(g_handed[i].v[k]);
        input += "]}";
    }
    input += "]";
    const RunResult run = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/Files/Graphics/recorder_model.py", input);
    ASSERT_EQ(run.code, 0) << run.out.substr(0, 2000);

    C3DModel* m = Make(commands);
    m->Draw(0, 0, 0, -1);
    const GraphicsRecorder* r = m->FirstRecorder();
    ASSERT_NE(r, nullptr);
    std::istringstream lines(run.out);
    std::string want;
    for (const auto& [name, list] : {std::pair<const char*, const RecorderList*>{"triangles", &r->triangles},
                                     {"lines", &r->lines},
                                     {"points", &r->points}}) {
        // The model writes one line for each list, in the order of the array above; reading them
        // in another order would compare the wrong lists.
        std::getline(lines, want);
        const std::string got = Line(name, *list);
        EXPECT_EQ(got.size(), want.size()) << name;
        EXPECT_TRUE(got == want) << name << ": " << got.substr(0, 300) << "\nmodel: " << want.substr(0, 300);
        EXPECT_EQ(list->capacity, list->count) << name << " compacted at the first draw";
        // Two empty lists would also compare equal, so each must hold something for the comparison
        // to count.
        EXPECT_GT(list->count, 0) << name;
    }
}

// ------------------------------------------------------------ the device side

TEST_F(ModelTest, ALaterDrawIsOneMatrixChangeAndAtMostThreeDrawsFromStaticBuffers) {
    C3DModel* m = Make({Cmd(MODEL_BLOCK, {0, 0, 0, 10, 10, 10, 1, 1}), Cmd(MODEL_PRIMITIVE_BEGIN, {PR_LINESTRIP}),
                        Cmd(MODEL_VERTEX, {0, 0, 0}), Cmd(MODEL_VERTEX, {5, 5, 5}), Cmd(MODEL_VERTEX, {9, 0, 0}),
                        Cmd(MODEL_PRIMITIVE_END, {}), Cmd(MODEL_PRIMITIVE_BEGIN, {PR_POINTLIST}),
                        Cmd(MODEL_VERTEX, {1, 1, 1}), Cmd(MODEL_PRIMITIVE_END, {})});
    Matrix world;
    GR_D3D_GetMatrix(MATRIX_WORLD, &world);
    m->Draw(0, 0, 0, -1);
    // Counted after the first draw has made the buffers, and the recording is then cleared, so
    // what follows is the second draw's work alone.
    const int32_t buffers = GraphicsFake_LiveVertexBuffers();
    Graphics_ClearRecording();
    m->Draw(30, 40, 50, -1);
    const std::vector<GraphicsCall> draws = Calls(GraphicsCall::kDraw);
    ASSERT_EQ(draws.size(), 3u);
    const uint32_t types[3] = {GPT_TRIANGLELIST, GPT_LINELIST, GPT_POINTLIST};
    // The block has 6 faces of 2 triangles, 36 vertices; the strip of 3 becomes 2 lines, 4
    // vertices; the point stays 1.
    const uint32_t vertices[3] = {36, 4, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].a, types[i]) << i;
        EXPECT_EQ(draws[i].vertices, vertices[i]) << i;
        EXPECT_TRUE(draws[i].fromBuffer) << i;
        EXPECT_FALSE(draws[i].bad) << i;
        EXPECT_EQ(draws[i].stride, 36u) << i;
        EXPECT_EQ(draws[i].fvf, 0x152u) << i;
        EXPECT_EQ(draws[i].offset, 0u) << i;
    }
    EXPECT_TRUE(Calls(GraphicsCall::kLock).empty()) << "no vertex is written again";
    EXPECT_EQ(GraphicsFake_LiveVertexBuffers(), buffers);
    // The world: translated for the draws, then back.
    const std::vector<GraphicsCall> transforms = Calls(GraphicsCall::kTransform);
    ASSERT_GE(transforms.size(), 2u);
    bool translated = false;
    for (const GraphicsCall& t : transforms)
        translated = translated || (t.matrix[12] == 30 && t.matrix[13] == 40 && t.matrix[14] == 50);
    EXPECT_TRUE(translated);
    // The last transform must be the old world matrix byte for byte, or later drawing would
    // inherit the model's offset.
    EXPECT_EQ(std::memcmp(transforms.back().matrix, world.m, sizeof world.m), 0);
    Matrix after;
    GR_D3D_GetMatrix(MATRIX_WORLD, &after);
    EXPECT_EQ(std::memcmp(after.m, world.m, sizeof world.m), 0);
    EXPECT_FALSE(GR_GetTextureRepeat()) << "the repeat setting comes back";
    // The batcher sets its own stream and format again for the next draw.
    Graphics_ClearRecording();
    GR_Draw_Rectangle(1, 1, 5, 5, false);
    GraphicsFlush();
    const std::vector<GraphicsCall> next = Calls(GraphicsCall::kDraw);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0].stride, 36u);
    EXPECT_NE(next[0].buffer, draws[0].buffer);
    // Clearing releases the model's buffers.
    const int32_t live = GraphicsFake_LiveVertexBuffers();
    m->Clear();
    EXPECT_EQ(GraphicsFake_LiveVertexBuffers(), live - 3);
}

TEST_F(ModelTest, ABufferTheDeviceRefusesIsMadeAtTheNextDraw) {
    C3DModel* m = Make(Numbered(PR_TRIANGLELIST, 3));
    // The first draw fails at making the buffer, the second at locking it, and the third succeeds.
    // Neither failure may leave the recorder marked as ready.
    GraphicsFake_FailVertexBuffers(1);
    m->Draw(0, 0, 0, -1);
    EXPECT_TRUE(Calls(GraphicsCall::kDraw).empty());
    GraphicsFake_FailLocks(1);
    m->Draw(0, 0, 0, -1);
    EXPECT_TRUE(Calls(GraphicsCall::kDraw).empty());
    m->Draw(0, 0, 0, -1);
    // The recording is not cleared between the draws, so a count of 1 also shows that the two
    // failed attempts drew nothing.
    ASSERT_EQ(Calls(GraphicsCall::kDraw).size(), 1u);
    EXPECT_EQ(Calls(GraphicsCall::kDraw)[0].vertices, 3u);
}

// The texture a recorder binds is looked up at each draw: a texture freed
// after the first draw is never bound again (its record is gone).
TEST_F(ModelTest, ATextureFreedBetweenDrawsIsNotBound) {
    std::vector<uint32_t> texels(4 * 4, 0xFF808080u);
    const int32_t id = GR_Texture_CreateFromData(4, 4, texels.data(), 4 * 4 * 4);
    ASSERT_GE(id, 0);
    C3DModel* m = Make(Numbered(PR_TRIANGLELIST, 3));
    // Gives the texture bound for the model's single draw. The recording is cleared each time, so
    // the second call cannot read the first one's draw.
    auto boundAtDraw = [&] {
        Graphics_ClearRecording();
        m->Draw(0, 0, 0, id);
        const std::vector<GraphicsCall> draws = Calls(GraphicsCall::kDraw);
        EXPECT_EQ(draws.size(), 1u);
        return draws.empty() ? uint64_t{0} : draws[0].texture;
    };
    EXPECT_NE(boundAtDraw(), 0u);
    GR_Texture_Free(id);
    // The model still draws, as the count inside boundAtDraw checks, but with no texture bound.
    EXPECT_EQ(boundAtDraw(), 0u);
    EXPECT_EQ(m->RecorderCount(), 1) << "the key stays the value as given";
    GR_Texture_FreeAll();
}

}  // namespace
