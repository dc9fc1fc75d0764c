// The 3D built-ins on the recording device, through the function table:
// their checks and edge cases as tables, matrix_build, d3d_transform_vertex
// and frustum_build with frustum_test_sphere over random inputs against
// d3d_matrix_model.py (float32 step by step), the lights' state and device
// calls, and the shape and primitive built-ins drawing what the builder
// draws.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../Graphics/GraphicsFixture.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_3D.h"
#include "FunctionTestSupport.h"
#include "support/SourceTree.h"

namespace {

using fntest::Array;
using fntest::Call;
using fntest::Real;
using fntest::Reports;
using fntest::Str;

// Hexadecimal floating text is exact, so the model reads back the very same value: 0.5 is written
// as 0x1p-1. Decimal text with few digits would round.
std::string HexFloat(double d) {
    char t[40];
    std::snprintf(t, sizeof t, "%a", d);
    return t;
}
// Copying the bytes gives the bit pattern without breaking the aliasing rules: 1.0f is 3f800000.
// Bits also tell -0 from 0, which a float comparison does not.
uint32_t BitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Reads the first row of an array result. Anything that is not an array, or has no row, gives an
// empty list, so a caller's comparison fails instead of reading through a null pointer. The
// elements are taken as reals.
std::vector<double> Elements(const RValue& v) {
    std::vector<double> out;
    if ((v.kind & KIND_MASK) != KIND_ARRAY || v.pArray == nullptr || v.pArray->rowCount < 1) return out;
    const ArrayRow& r = v.pArray->rows[0];
    for (int32_t i = 0; i < r.length; ++i) out.push_back(r.values[i].val);
    return out;
}

// Each test starts with the 3D built-ins registered, reports captured, a 320 by 240 device booted,
// a frame open and an empty recording. Tests call built-ins by name and check the results, the
// reports and the recorded device calls.
class D3DBuiltins : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Code_Function_Free();
        InitD3DFunctions();
        Reports().clear();
        Error_SetReportSink(fntest::CaptureReportAndKind);
        Boot(320, 240);
        GR_Draw_ResetColourAndAlpha();
        Start_Frame();
        // Comes last, so that the device calls made by booting and starting the frame do not count
        // in a test.
        Graphics_ClearRecording();
    }
    void TearDown() override {
        // The frame is ended just when one is open, because ending it must match a start.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        // Mode and batch outlive the test, so they are reset here, also after a test that stopped
        // half way through.
        GR_3D_SetMode(false);
        GR_Batch_Reset();
        Error_SetReportSink(nullptr);
        Code_Function_Free();
        GraphicsTest::TearDown();
    }
    // The result belongs to the caller: one that holds an array has to be freed, as Matrix16 does,
    // while a plain number needs nothing.
    static RValue Reals(const char* name, std::initializer_list<double> args) {
        std::vector<RValue> v;
        for (double d : args) v.push_back(Real(d));
        return Call(name, std::move(v));
    }
    static std::vector<double> Matrix16(const char* name, std::initializer_list<double> args) {
        RValue r = Reals(name, args);
        // The numbers are copied out before Free gives up the array they sit in.
        std::vector<double> e = Elements(r);
        r.Free();
        return e;
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> t;
        // The prefix lets a comparison of texts check the kind as well: an expected text without
        // it demands a non-fatal report.
        for (const fntest::Report& r : Reports()) t.push_back(std::string(r.fatal ? "fatal: " : "") + r.text);
        return t;
    }
    // Runs the Python model once for all the lines and returns its output split by line. Callers
    // rely on answer n belonging to input line n. A last piece without a newline is dropped.
    static std::vector<std::string> Model(const std::vector<std::string>& lines) {
        std::string input;
        for (const std::string& l : lines) input += l + "\n";
        const RunResult run = RunProgramWithInput(
            support::Python(), support::SourceDir() + "/tests/Files/Function/d3d_matrix_model.py", input);
        EXPECT_EQ(run.code, 0) << run.out;
        std::vector<std::string> out;
        size_t at = 0;
        while (at < run.out.size()) {
            const size_t end = run.out.find('\n', at);
            if (end == std::string::npos) break;
            out.push_back(run.out.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
};

const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Before any frustum_build the planes are zero: every sphere of r >= 0 is in.
TEST_F(D3DBuiltins, BeforeFrustumBuildEverySphereIsInside) {
    for (double r : {0.0, 1.0, 1e6})
        for (double x : {-1e9, 0.0, 5.0}) {
            RValue v = Reals("frustum_test_sphere", {x, -x, 3, r});
            EXPECT_EQ(v.val, 1) << x << " " << r;
        }
    // With zero planes the centre plays no part and the radius alone decides: 0 >= -r holds for r
    // = 0 and fails for r = -1.
    RValue v = Reals("frustum_test_sphere", {0, 0, 0, -1});
    EXPECT_EQ(v.val, 0) << "a negative radius lies outside the zero planes";
}

TEST_F(D3DBuiltins, MatrixCasesOfTheBuiltins) {
    Reals("d3d_transform_set_identity", {});
    EXPECT_EQ(Matrix16("matrix_get", {2}), kIdentity);
    std::vector<double> t = kIdentity;
    // The translation sits in elements 12 to 14, the last row, so vertices are row vectors
    // multiplied from the left.
    t[12] = 10, t[13] = 20, t[14] = 30;
    EXPECT_EQ(Matrix16("matrix_build", {10, 20, 30, 0, 0, 0, 1, 1, 1}), t);
    std::vector<double> z = Matrix16("matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1});
    ASSERT_EQ(z.size(), 16u);
    // Rotating by 90 about z takes the x axis (1, 0, 0) to (0, -1, 0), the first row. The check
    // allows 1e-6 because the float cosine of 90 degrees is not exactly 0.
    const double want[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(z[i], want[i], 1e-6) << i;
    // A translation by (1, 0, 0) times a scaling by 2.
    RValue a = Array({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
    RValue b = Array({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    RValue p = Call("matrix_multiply", {a, b});
    const std::vector<double> ab = Elements(p);
    p.Free();
    a.Free();
    b.Free();
    ASSERT_EQ(ab.size(), 16u);
    // The left matrix applies first: the translation by 1 is then scaled to 2. In the opposite
    // order this element would stay 1.
    EXPECT_EQ(ab[12], 2);
    EXPECT_EQ(ab[0], 2);
    EXPECT_TRUE(Reports().empty());
    // matrix_set then matrix_get of the world slot.
    RValue m = Array({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1});
    Call("matrix_set", {Real(2), m}).Free();
    m.Free();
    EXPECT_EQ(Matrix16("matrix_get", {2}), (std::vector<double>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}));
    // Each result sums a column plus the translation: 1 + 4 + 7 + 10 = 22, 2 + 5 + 8 + 11 = 26 and
    // 3 + 6 + 9 + 12 = 30.
    EXPECT_EQ(Matrix16("d3d_transform_vertex", {1, 1, 1}), (std::vector<double>{22, 26, 30}));
}

// Each row breaks a check and names the one report it must cause. Where a call breaks two at once,
// the text shows which check comes first.
TEST_F(D3DBuiltins, MatrixAndFrustumChecksAreFatalReportsInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* report;
    };
    std::vector<Case> cases;
    cases.push_back({"matrix_get", fntest::Steal({Real(3)}), "Illegal matrix type"});
    cases.push_back({"matrix_get", fntest::Steal({Real(-1)}), "Illegal matrix type"});
    cases.push_back({"matrix_get", fntest::Steal({Str("0")}), "Illegal argument type"});
    cases.push_back({"matrix_get", {}, "Illegal argument count"});
    // Fifteen elements, one short of a 4 by 4 matrix.
    cases.push_back({"matrix_set", fntest::Steal({Real(0), Array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})}),
                     "Illegal matrix"});
    // Both the slot and the matrix are wrong here; the slot has to be reported, so it is checked
    // before the array's size.
    cases.push_back({"matrix_set", fntest::Steal({Real(3), Array({1})}), "Illegal matrix type"});
    cases.push_back({"matrix_set", fntest::Steal({Real(0), Real(1)}), "Illegal argument type"});
    cases.push_back({"matrix_set", fntest::Steal({Real(0)}), "Illegal argument count"});
    cases.push_back({"matrix_build", fntest::Steal({Real(0), Real(0), Real(0)}), "Illegal argument count or type"});
    {
        // Eight numbers and a string in the last place, so the type check must reach the ninth
        // argument.
        std::vector<RValue> nine;
        for (int i = 0; i < 8; ++i) nine.push_back(Real(0));
        nine.push_back(Str("x"));
        cases.push_back({"matrix_build", std::move(nine), "Illegal argument type"});
    }
    cases.push_back({"matrix_multiply", fntest::Steal({Array({1}), Array({1})}), "Illegal matrix"});
    // The second matrix is also too short, but the type of the first argument is reported, not the
    // size.
    cases.push_back({"matrix_multiply", fntest::Steal({Real(1), Array({1})}), "Illegal argument type"});
    cases.push_back({"matrix_multiply", fntest::Steal({Real(1)}), "Illegal argument count"});
    cases.push_back({"frustum_build", fntest::Steal({Real(1)}), "Illegal argument count or type"});
    cases.push_back(
        {"frustum_test_sphere", fntest::Steal({Str("a"), Real(0), Real(0), Real(0)}), "Illegal argument type"});
    cases.push_back({"frustum_test_sphere", fntest::Steal({Real(0)}), "Illegal argument count"});
    cases.push_back({"d3d_transform_vertex", fntest::Steal({Real(0), Real(0)}), "Illegal argument count or type"});
    cases.push_back({"d3d_transform_vertex", fntest::Steal({Real(0), Str("1"), Real(0)}), "Illegal argument type"});
    for (Case& c : cases) {
        Reports().clear();
        // Taken before the arguments are moved away, for use in the messages below.
        const size_t n = c.args.size();
        RValue r = Call(c.name, std::move(c.args));
        // Exactly one report: a failed check must end the call without going on to the next.
        ASSERT_EQ(Reports().size(), 1u) << c.name << " " << n;
        EXPECT_EQ(Reports()[0].text, c.report) << c.name << " " << n;
        EXPECT_TRUE(Reports()[0].fatal) << c.name;
        r.Free();
    }
}

// Every call to a built-in is paired with an input line for the model. All lines are sent in one
// run, and the results are compared in the order in which the lines were added: builds, vertices,
// frustums.
TEST_F(D3DBuiltins, MatrixBuildTransformVertexAndFrustumEqualTheFloat32Model) {
    // A fixed seed, so a failing case comes back with the same number on each run.
    std::mt19937 rng(51);
    std::uniform_real_distribution<double> angle(-720, 720), scale(-4, 4), pos(-500, 500);
    std::vector<std::string> lines;
    std::vector<std::vector<double>> built;
    for (int i = 0; i < 60; ++i) {
        // A braced list is evaluated left to right, so the draws have a fixed order: three
        // positions, three angles, three scales.
        const double a[9] = {pos(rng),   pos(rng),   pos(rng),   angle(rng), angle(rng),
                             angle(rng), scale(rng), scale(rng), scale(rng)};
        std::string l = "build";
        for (double d : a) l += " " + HexFloat(d);
        lines.push_back(l);
        built.push_back(Matrix16("matrix_build", {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]}));
    }
    // The world from some of those matrices, and a vertex through it.
    std::vector<std::vector<double>> moved;
    for (int i = 0; i < 20; ++i) {
        RValue m;
        for (int k = 0; k < 16; ++k) {
            // The first store turns the empty value into an array, which the following ones fill
            // up to sixteen elements.
            RValue e = Real(built[i][k]);
            ZZArraySet(&m, &e, k);
        }
        Call("matrix_set", {Real(2), m}).Free();
        m.Free();
        const double x = pos(rng), y = pos(rng), z = pos(rng);
        std::string l = "vertex";
        // Sends the matrix the built-in returned, not the model's own, so an error in matrix_build
        // does not show up again as one in the vertex.
        for (double d : built[i]) l += " " + HexFloat(d);
        l += " " + HexFloat(x) + " " + HexFloat(y) + " " + HexFloat(z);
        lines.push_back(l);
        moved.push_back(Matrix16("d3d_transform_vertex", {x, y, z}));
    }
    // Perspective views and spheres near the frustum's edges.
    std::vector<std::vector<double>> tested;
    for (int i = 0; i < 10; ++i) {
        // Over the ten views the angle runs from 30 to 120, the aspect from 1.0 to 2.8 and the
        // near plane from 1 to 10, with the far plane fixed at 2000.
        Reals("d3d_set_projection_ext", {pos(rng), pos(rng), pos(rng), pos(rng), pos(rng), pos(rng), 0, 0, 1,
                                         30.0 + i * 10, 1.0 + 0.2 * i, 1.0 + i, 2000});
        // The planes are kept from this call on, so it has to follow the new projection and come
        // before the sphere tests.
        EXPECT_EQ(Reals("frustum_build", {}).val, 0);
        std::string l = "frustum";
        // The model gets the matrices of slots 0 and 1 as read back, so it derives the planes from
        // the same floats.
        for (double d : Matrix16("matrix_get", {0})) l += " " + HexFloat(d);
        for (double d : Matrix16("matrix_get", {1})) l += " " + HexFloat(d);
        std::vector<double> r;
        for (int s = 0; s < 40; ++s) {
            // Centres reach 1000 either way, twice the range of the view points, and radii reach
            // 500 / 4 = 125, so spheres fall on both sides of the planes.
            const double x = pos(rng) * 2, y = pos(rng) * 2, z = pos(rng) * 2, rad = std::abs(pos(rng)) / 4;
            l += " " + HexFloat(x) + " " + HexFloat(y) + " " + HexFloat(z) + " " + HexFloat(rad);
            r.push_back(Reals("frustum_test_sphere", {x, y, z, rad}).val);
        }
        lines.push_back(l);
        tested.push_back(r);
    }
    EXPECT_TRUE(Reports().empty());
    const std::vector<std::string> model = Model(lines);
    // Stops here on a mismatch, because the loops below index the answers without checking.
    ASSERT_EQ(model.size(), lines.size());
    // Writes values as eight hex digits each, separated by spaces, which makes the comparison
    // exact to the last bit: {1, 0} becomes \"3f800000 00000000\".
    auto bitsLine = [](const std::vector<double>& v) {
        std::string s;
        char t[12];
        for (double d : v) {
            std::snprintf(t, sizeof t, "%s%08x", s.empty() ? "" : " ", BitsOf(static_cast<float>(d)));
            s += t;
        }
        return s;
    };
    // One index runs through all three loops, so they must keep the order in which the lines were
    // added.
    size_t at = 0;
    for (const auto& b : built) EXPECT_EQ(bitsLine(b), model[at++]) << "matrix_build case " << at;
    for (const auto& m : moved) EXPECT_EQ(bitsLine(m), model[at++]) << "d3d_transform_vertex case " << at;
    int ins = 0, outs = 0;
    for (const auto& t : tested) {
        std::string s;
        for (double d : t) {
            s += (s.empty() ? "" : " ") + std::to_string(static_cast<int>(d));
            (d != 0 ? ins : outs)++;
        }
        EXPECT_EQ(s, model[at++]) << "frustum case " << at;
    }
    // Both answers must occur; a test that said inside for every sphere would otherwise prove
    // little.
    EXPECT_GT(ins, 0);
    EXPECT_GT(outs, 0);
}

TEST_F(D3DBuiltins, LightsKeepTheirStateAndReachTheDevice) {
    // Index out of range: reported, -1, nothing changed.
    const LightState before = GR_Light_State();
    for (const char* name : {"d3d_light_define_direction", "d3d_light_define_point", "d3d_light_enable"}) {
        Reports().clear();
        Graphics_ClearRecording();
        std::vector<RValue> args = {Real(8), Real(1), Real(0), Real(0), Real(0xFFFFFF), Real(1)};
        // The list is written for the point light's six arguments and cut to the two or five that
        // the others take. Index 8 is the first beyond the last light, 7.
        if (std::string(name) == "d3d_light_enable") args.resize(2);
        if (std::string(name) == "d3d_light_define_direction") args.resize(5);
        RValue r = Call(name, std::move(args));
        EXPECT_EQ(r.val, -1) << name;
        EXPECT_EQ(Texts(), std::vector<std::string>{"Light index out of range - must be between 0 and 7 (inclusive)"})
            << name;
        EXPECT_TRUE(Calls(GraphicsCall::kSetLight).empty() && Calls(GraphicsCall::kLightEnable).empty()) << name;
    }
    EXPECT_EQ(std::memcmp(&before, &GR_Light_State(), sizeof before), 0);
    Reports().clear();
    Graphics_ClearRecording();
    // A directional light: the negated unit direction, and the device's.
    EXPECT_EQ(Reals("d3d_light_define_direction", {2, 3, 0, -4, 0x336699}).val, -1);
    // A reference to the live state, so the checks further down see what later calls have changed.
    const LightState& s = GR_Light_State();
    // The direction (3, 0, -4) has length 5, so its unit is (0.6, 0, -0.8). The state holds it
    // negated, while the device below gets it as it points.
    EXPECT_EQ(s.direction[2][0], -0.6f);
    EXPECT_EQ(s.direction[2][2], 0.8f);
    // The fourth component tells the kinds apart: 1 for a directional light, 0 for the point light
    // defined further down.
    EXPECT_EQ(s.direction[2][3], 1);
    // Red is the low byte of the colour, so 0x336699 gives red 0x99 and blue 0x33, each divided by
    // 255.
    EXPECT_EQ(s.colour[2][0], 0x99 / 255.0f);
    EXPECT_EQ(s.colour[2][2], 0x33 / 255.0f);
    EXPECT_EQ(s.colour[2][3], 1);
    EXPECT_EQ(s.enabled[2], 0) << "defining does not enable";
    std::vector<GraphicsCall> l = Calls(GraphicsCall::kSetLight);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].light.direction[0], 0.6f);
    EXPECT_EQ(l[0].light.direction[2], -0.8f);
    // A zero direction stores (0, 0, 0, 1) and sends no direction.
    Reals("d3d_light_define_direction", {2, 0, 0, 0, 0xFFFFFF});
    EXPECT_EQ(s.direction[2][0], 0);
    EXPECT_EQ(s.direction[2][1], 0);
    EXPECT_EQ(s.direction[2][2], 0);
    EXPECT_EQ(s.direction[2][3], 1);
    l = Calls(GraphicsCall::kSetLight);
    // The recording was not cleared in between, so this call's entry is the second.
    ASSERT_EQ(l.size(), 2u);
    for (float d : l[1].light.direction) EXPECT_EQ(d, 0);
    // A direction that contains NaN is treated like the zero one: the y of 1 is not stored, and no
    // NaN gets into the state.
    Reals("d3d_light_define_direction", {2, NAN, 1, 0, 0xFFFFFF});
    EXPECT_EQ(s.direction[2][1], 0);
    // A point light of range 0.
    Graphics_ClearRecording();
    Reals("d3d_light_define_point", {0, 0, 0, 0, 0, 0xFFFFFF});
    l = Calls(GraphicsCall::kSetLight);
    ASSERT_EQ(l.size(), 1u);
    // A range of 0 must give a linear term of 0 and not an infinity from dividing by it.
    EXPECT_EQ(l[0].light.attenuation1, 0);
    EXPECT_EQ(l[0].light.attenuation0, 1);
    Reals("d3d_light_define_point", {5, 1, 2, 3, 40, 0x00FF00});
    EXPECT_EQ(s.posRange[5][3], 40);
    EXPECT_EQ(s.direction[5][3], 0);
    // The switch turns on from 0.5 upwards: 0.5 enables and 0.4 disables.
    EXPECT_EQ(Reals("d3d_light_enable", {5, 0.5}).val, -1);
    EXPECT_EQ(s.enabled[5], 1);
    Reals("d3d_light_enable", {5, 0.4});
    EXPECT_EQ(s.enabled[5], 0);
    // Ambient: a real only; the device gets red and blue exchanged.
    EXPECT_EQ(GR_Light_GetAmbient(), 0xFFFFFFFFu);
    Graphics_ClearRecording();
    // A string is ignored without a report: no material is sent, and the list of reports is still
    // empty at the end of the test.
    Call("d3d_light_define_ambient", {Str("x")}).Free();
    EXPECT_TRUE(Calls(GraphicsCall::kSetMaterial).empty());
    Reals("d3d_light_define_ambient", {0x405060});
    EXPECT_EQ(GR_Light_GetAmbient(), 0x405060u);
    std::vector<GraphicsCall> rs = Calls(GraphicsCall::kRenderState);
    ASSERT_FALSE(rs.empty());
    EXPECT_EQ(rs.back().a, uint32_t(GRS_AMBIENT));
    // 0x405060 with its outer bytes exchanged is 0x605040. The getter above still returns the
    // colour in the caller's order.
    EXPECT_EQ(rs.back().b, 0x605040u);
    EXPECT_EQ(Calls(GraphicsCall::kSetMaterial).size(), 1u);
    // The lighting flag follows d3d_set_lighting.
    Reals("d3d_set_lighting", {1});
    EXPECT_EQ(s.lighting, 1);
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_LIGHTING), 1u);
    Reals("d3d_set_lighting", {0});
    EXPECT_EQ(s.lighting, 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(D3DBuiltins, StatesStackAndBlendingBuiltins) {
    EXPECT_EQ(Reals("d3d_start", {}).val, 1);
    EXPECT_TRUE(GR_3D_GetMode());
    // The depth is limited to 16000, so 20000 is cut down.
    Reals("d3d_set_depth", {20000});
    EXPECT_EQ(GR_3D_GetDepth(), 16000);
    Reals("d3d_set_culling", {1});
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_CULLMODE), 2u);
    Reals("d3d_set_zwriteenable", {0});
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_ZWRITEENABLE), 0u);
    Reals("d3d_set_shading", {0});
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_SHADEMODE), 1u);
    Reals("d3d_set_hidden", {0});
    EXPECT_FALSE(GR_3D_GetHidden());
    Reals("d3d_set_hidden", {1});
    Reals("d3d_set_fog", {1, 0x0000FF, 100.9, -7.9});
    EXPECT_TRUE(GR_3D_GetFogEnabled());
    // The fog colour 0x0000FF is red in the low byte; the device wants red in the high one and
    // full alpha, hence 0xFFFF0000.
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_FOGCOLOR), 0xFFFF0000u);
    Reals("d3d_set_fog", {0, 0, 0, 0});
    // The stack.
    EXPECT_EQ(Reals("d3d_transform_stack_empty", {}).val, 1);
    EXPECT_EQ(Reals("d3d_transform_stack_pop", {}).val, 0);
    Reals("d3d_transform_set_translation", {5, 6, 7});
    EXPECT_EQ(Reals("d3d_transform_stack_push", {}).val, 1);
    Reals("d3d_transform_add_scaling", {2, 2, 2});
    // The scaling applies after the translation, so the x offset of 5 doubles to 10.
    EXPECT_EQ(Matrix16("matrix_get", {2})[12], 10);
    // Top restores the saved matrix but leaves it on the stack: the first discard below still
    // finds it, and the second finds nothing and returns 0.
    EXPECT_EQ(Reals("d3d_transform_stack_top", {}).val, 1);
    EXPECT_EQ(Matrix16("matrix_get", {2})[12], 5);
    EXPECT_EQ(Reals("d3d_transform_stack_discard", {}).val, 1);
    EXPECT_EQ(Reals("d3d_transform_stack_discard", {}).val, 0);
    int pushed = 0;
    while (Reals("d3d_transform_stack_push", {}).val == 1 && pushed < 100) ++pushed;
    // The stack takes 51 matrices and refuses the next. The bound of 100 in the loop keeps it from
    // running on if no push is refused.
    EXPECT_EQ(pushed, 51);
    Reals("d3d_transform_stack_clear", {});
    EXPECT_EQ(Reals("d3d_transform_stack_empty", {}).val, 1);
    EXPECT_EQ(Reals("d3d_end", {}).val, 1);
    EXPECT_FALSE(GR_3D_GetMode());
    // Alpha blending: checked, non-fatal.
    for (const char* name : {"Zuzu_EnableAlphaBlend", "draw_enable_alphablend"}) {
        // 0.9 counts as off here, unlike d3d_light_enable, where 0.5 already counts as on.
        EXPECT_EQ(Reals(name, {0.9}).val, 0);
        EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_ALPHABLENDENABLE), 0u) << name;
        Reals(name, {1});
        EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_ALPHABLENDENABLE), 1u) << name;
        Reports().clear();
        // A string and a missing argument are both refused; blending was switched on before them
        // and must still be on afterwards.
        Call(name, {Str("yes")}).Free();
        Call(name, {}).Free();
        ASSERT_EQ(Reports().size(), 2u);
        EXPECT_EQ(Reports()[0].text, "Illegal argument type: true/false expected");
        EXPECT_EQ(Reports()[1].text, "Illegal argument count");
        EXPECT_FALSE(Reports()[0].fatal || Reports()[1].fatal);
        EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_ALPHABLENDENABLE), 1u);
    }
    Reports().clear();
    // The flushes draw the open batch.
    GR_Draw_Point(1, 1);
    // The point waits in the open batch, so clearing here does not lose it; its draw is recorded
    // when the flush runs. The second flush brings the count to 2.
    Graphics_ClearRecording();
    EXPECT_EQ(Reals("draw_flush", {}).val, 0);
    EXPECT_EQ(Calls(GraphicsCall::kDraw).size(), 1u);
    GR_Draw_Point(1, 1);
    EXPECT_EQ(Reals("draw_texture_flush", {}).val, 0);
    EXPECT_EQ(Calls(GraphicsCall::kDraw).size(), 2u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(D3DBuiltins, PrimitiveAndShapeBuiltinsDrawWhatTheBuilderDraws) {
    // The two lambdas must stay in step call by call; what differs is that this one leaves the
    // rounding and the conversion to bool to the built-ins.
    auto viaTable = [] {
        Reals("d3d_primitive_begin", {4.6});  // rounded: 5, a strip
        Reals("d3d_vertex", {1, 2, 3});
        Reals("d3d_vertex_colour", {4, 5, 6, 0x0000FF, 0.5});
        Reals("d3d_vertex_normal_texture_color", {7, 8, 9, 0, 0, 1, 0.5, 0.25, 0xFF0000, 1});
        Reals("d3d_primitive_end", {});
        // The 0.7 has to arrive as true and 5.5 steps as 6, as the direct call spells them.
        Reals("d3d_draw_cylinder", {0, 0, 0, 10, 10, 10, -1, 1, 1, 0.7, 5.5});
        Reals("d3d_draw_ellipsoid", {0, 0, 0, 10, 10, 10, -1, 1, 1, 9});
    };
    auto direct = [] {
        // The built-in is given no second argument, so it has to supply the -1 itself.
        GR_3D_PrimitiveBegin(5, -1);
        GR_3D_Vertex(1, 2, 3);
        GR_3D_VertexColour(4, 5, 6, 0x0000FF, 0.5f);
        GR_3D_VertexNormalTextureColour(7, 8, 9, 0, 0, 1, 0.5f, 0.25f, 0xFF0000, 1);
        GR_3D_PrimitiveEnd();
        GR_3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 6);
        GR_3D_DrawEllipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 9);
    };
    viaTable();
    const auto a = RecordedDraws();
    direct();
    const auto b = RecordedDraws();
    // One draw for the primitive, three for the cylinder and five for the ellipsoid. The fixed
    // count also rules out two equal but empty lists.
    ASSERT_EQ(a.size(), 1u + 3u + 5u);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
