// Matrix operations against numpy, the world stack, depth, the visible
// rectangle and the half-pixel shift of the projection.
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "GraphicsFixture.h"

namespace {

// Opening the file only tests that it is there and readable; otherwise the bare name is left for
// the shell that popen starts to find on its path.
std::string Python() {
    // The system interpreter carries the Debian numpy the bootstrap installs.
    FILE* f = std::fopen("/usr/bin/python3", "rb");
    if (f) {
        std::fclose(f);
        return "/usr/bin/python3";
    }
    return "python3";
}

// Each output line is a name followed by sixteen numbers, and a repeated name would replace the
// earlier matrix. No failure is reported here: a pipe that can't be opened gives an empty map,
// which the size check in AgreeWithNumpy turns into a failed test.
std::map<std::string, Matrix> Oracle() {
    const char* src = std::getenv("QUILL_TEST_SOURCE_DIR");
    std::string cmd = Python() + " " + (src ? std::string(src) : std::string(".")) +
                      "/tests/Files/Graphics/matrix_oracle.py";
    std::map<std::string, Matrix> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[2048];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        Matrix m{};
        for (float& v : m.m) in >> v;
        out[name] = m;
    }
    pclose(p);
    return out;
}

void ExpectNear(const Matrix& got, const Matrix& want, const std::string& what) {
    for (int i = 0; i < 16; ++i) {
        // The tolerance is relative above magnitude 1 and fixed below it, so an expected 0 still
        // leaves room for rounding: 0.5 gets 2e-6, 7 gets 1.4e-5.
        const float tol = 2e-6f * std::max(1.0f, std::fabs(want.m[i]));
        EXPECT_NEAR(got.m[i], want.m[i], tol) << what << " element " << i;
    }
}

// Fills the elements row by row, so a translation sits in 12 to 14. Takes at most sixteen values;
// elements not given stay 0.
Matrix Rows(std::initializer_list<float> v) {
    Matrix m{};
    int i = 0;
    for (float f : v) m.m[i++] = f;
    return m;
}

TEST(MatrixOps, AgreeWithNumpy) {
    const std::map<std::string, Matrix> want = Oracle();
    // This has to stop the test, because want.at throws for a name that the oracle did not
    // deliver.
    ASSERT_EQ(want.size(), 10u) << "the numpy oracle did not run";
    const Matrix a = Rows({1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 5, 6, 7, 1});
    const Matrix b = Rows({0.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -3, 4, 1, 1});
    Matrix m;
    Matrix_Multiply(&m, a, b);
    ExpectNear(m, want.at("multiply"), "multiply");
    m = a;
    ASSERT_TRUE(Matrix_Inverse(&m));
    ExpectNear(m, want.at("inverse"), "inverse");
    // The up vector is neither of unit length nor perpendicular to the line of sight (-2, -2, 15),
    // their dot product being -2.4, so the case also covers how the axes are made orthogonal.
    const float eye[3] = {3, 4, -10}, at[3] = {1, 2, 5}, up[3] = {0.2f, 1, 0};
    Matrix_LookAt(&m, eye, at, up);
    ExpectNear(m, want.at("lookat"), "lookat");
    Matrix_RotationX(&m, 30);
    ExpectNear(m, want.at("rotx"), "rotx");
    Matrix_RotationY(&m, -75);
    ExpectNear(m, want.at("roty"), "roty");
    Matrix_RotationZ(&m, 200);
    ExpectNear(m, want.at("rotz"), "rotz");
    const float axis[3] = {1, 2, 2};
    Matrix_RotationAxis(&m, axis, 40);
    ExpectNear(m, want.at("axis"), "axis");
    // The field of view goes in as radians, while the rotations above take degrees.
    Matrix_PerspectiveFov(&m, 60 * kDegToRad, 4.0f / 3.0f, 1, 32000);
    ExpectNear(m, want.at("perspfov"), "perspfov");
    Matrix_Perspective(&m, 1, 0.75f, 1, 32000);
    ExpectNear(m, want.at("persp"), "persp");
    Matrix_Ortho(&m, 640, -480, 1, 32000);
    ExpectNear(m, want.at("ortho"), "ortho");
}

TEST(MatrixOps, SingularInverseFailsAndLeavesTheMatrix) {
    Matrix m = Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1});  // row 2 = 2 × row 1
    // The inverse works in place, so a version that gave up halfway would leave partly reduced
    // rows behind. The exact comparison with this copy catches that.
    const Matrix before = m;
    EXPECT_FALSE(Matrix_Inverse(&m));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], before.m[i]);
}

class TransformTest : public GraphicsTest {};

TEST_F(TransformTest, TheStackHoldsFiftyOneMatrices) {
    Boot();
    GR_TransformStack_Clear();
    EXPECT_TRUE(GR_TransformStack_Empty());
    for (int i = 0; i < 51; ++i) {
        GR_Transform_SetTranslation(static_cast<float>(i), 0, 0);
        EXPECT_TRUE(GR_TransformStack_Push()) << i;
    }
    EXPECT_FALSE(GR_TransformStack_Push());
    // The world matrix still holds the translation by 50 from the last push. Without the reset,
    // the first pop would pass its check even if it restored nothing.
    GR_Transform_SetIdentity();
    for (int i = 50; i >= 0; --i) {
        ASSERT_TRUE(GR_TransformStack_Pop()) << i;
        Matrix w;
        GR_D3D_GetMatrix(MATRIX_WORLD, &w);
        EXPECT_EQ(w.m[12], static_cast<float>(i));
    }
    EXPECT_FALSE(GR_TransformStack_Pop());
    EXPECT_FALSE(GR_TransformStack_Top());
    EXPECT_FALSE(GR_TransformStack_Discard());
}

TEST_F(TransformTest, AddPostMultipliesSoTheNewTransformAppliesLast) {
    Boot();
    GR_Transform_SetTranslation(10, 0, 0);
    // In the other order x would be 1 × 2 + 10 = 12, so the expected 22 proves which transform
    // comes first.
    GR_Transform_AddScaling(2, 3, 1);
    float x = 1, y = 1, z = 0;
    GR_Transform_Vertex(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 22);  // (1 + 10) × 2
    EXPECT_FLOAT_EQ(y, 3);
    // The axis form turns by the negated angle: the same as RotationZ about +z.
    GR_Transform_SetRotationAxis(0, 0, 1, 90);
    Matrix axis, z90;
    GR_D3D_GetMatrix(MATRIX_WORLD, &axis);
    Matrix_RotationZ(&z90, 90);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(axis.m[i], z90.m[i], 1e-6f) << i;
}

TEST_F(TransformTest, DepthIsClampedIn3DAndZeroOutside) {
    Boot();
    GR_3D_SetDepth(20000);
    EXPECT_EQ(GR_3D_GetDepth(), 0.0f);
    GR_3D_SetMode(true);
    GR_3D_SetDepth(20000);
    EXPECT_EQ(GR_3D_GetDepth(), 16000.0f);
    GR_3D_SetDepth(-20000);
    EXPECT_EQ(GR_3D_GetDepth(), -16000.0f);
    // d3d_start switches hidden-surface removal on, d3d_end off.
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_ZENABLE), 1u);
    GR_3D_SetMode(false);
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_ZENABLE), 0u);
}

TEST_F(TransformTest, VisibleRectangle) {
    // The near edges are lowered by 0.999 before truncation: 10 becomes 9.001 and so 9, -10.5
    // becomes -11.499 and so -11. The far edges are widened too: -10.5 + 20 is 9.5, and the right
    // side is 10.
    struct Case {
        float x, y, w, h, angle;
        GR_Rect want;
    } cases[] = {
        {10, 20, 100, 50, 0, {9, 19, 110, 70}},
        {0, 0, 640, 480, 0, {0, 0, 640, 480}},  // -0.999 truncates toward zero
        {-10.5f, 0, 20, 20, 0, {-11, 0, 10, 20}},
    };
    for (const Case& c : cases) {
        GR_ComputeVisibleRect(c.x, c.y, c.w, c.h, c.angle);
        const GR_Rect r = GR_GetVisibleRect();
        EXPECT_EQ(r.left, c.want.left) << c.x;
        EXPECT_EQ(r.top, c.want.top) << c.x;
        EXPECT_EQ(r.right, c.want.right) << c.x;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.x;
    }
    // At 90 degrees a 100 by 50 area shows 50 wide and 100 high, same centre.
    GR_ComputeVisibleRect(10, 20, 100, 50, 90);
    const GR_Rect r = GR_GetVisibleRect();
    // The turned area runs from 35 to 85 across and from -5 to 95 down; the tolerance of 1 absorbs
    // the widening and truncation.
    EXPECT_NEAR(r.right - r.left, 50, 1);
    EXPECT_NEAR(r.bottom - r.top, 100, 1);
    EXPECT_NEAR((r.left + r.right) / 2.0, 60, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 45, 1);
}

TEST_F(TransformTest, TheProjectionCarriesTheHalfPixelShift) {
    Boot(640, 480);
    GR_SetViewArea(0, 0, 640, 480, 0);
    Matrix p, ortho;
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &p);
    Matrix_Ortho(&ortho, 640, -480, 1, 32000);
    // Clip space is 2 units across, so one of 640 pixels is 2/640 and half of one is 1/640. The
    // shift goes left and up, and up is positive in clip space, hence the opposite signs.
    EXPECT_FLOAT_EQ(p.m[12], ortho.m[12] - 1.0f / 640);
    EXPECT_FLOAT_EQ(p.m[13], ortho.m[13] + 1.0f / 480);
    // The device got the shifted matrix too.
    const std::vector<GraphicsCall> t = Calls(GraphicsCall::kTransform);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().a, GTS_PROJECTION);
    EXPECT_FLOAT_EQ(t.back().matrix[12], -1.0f / 640);
    // Slot 4 is world × view × projection.
    Matrix w, v, wv, wvp, got;
    GR_D3D_GetMatrix(MATRIX_WORLD, &w);
    GR_D3D_GetMatrix(MATRIX_VIEW, &v);
    Matrix_Multiply(&wv, w, v);
    Matrix_Multiply(&wvp, wv, p);
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &got);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], wvp.m[i], 1e-6f) << i;
}

TEST_F(TransformTest, ViewBoundsFollowTheInverseWorld) {
    Boot();
    GR_ComputeVisibleRect(0, 0, 100, 50, 0);
    GR_Transform_SetTranslation(10, 20, 0);
    GR_UpdateViewBounds();
    const GR_Rect b = GR_GetViewBounds();
    // World coordinates are the visible ones minus the translation: 0 - 10 = -10 and 100 - 10 = 90
    // across, 0 - 20 = -20 and 50 - 20 = 30 down.
    EXPECT_EQ(b.left, -10);
    EXPECT_EQ(b.top, -20);
    EXPECT_EQ(b.right, 90);
    EXPECT_EQ(b.bottom, 30);
    EXPECT_FALSE(GR_MatrixChanged());
}

TEST_F(TransformTest, SetMatrixWithoutADeviceDoesNothing) {
    Matrix m;
    Matrix_Identity(&m);
    GR_D3D_SetMatrix(MATRIX_VIEW, m);
    Matrix got;
    GR_D3D_GetMatrix(MATRIX_VIEW, &got);
    // Boot was not called, so there is no device. An identity that had been stored would read 1
    // here.
    EXPECT_EQ(got.m[0], 0.0f);
    EXPECT_TRUE(Calls(GraphicsCall::kTransform).empty());
}

}  // namespace
