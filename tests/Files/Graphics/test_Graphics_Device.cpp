// The device and its frame on the recording back end: creation and its
// failures, clears, read-back, the manual clear, resets and antialiasing.
#include <cstring>

#include "GraphicsFixture.h"

namespace {

// Adds no members and only gives these tests a suite name of their own. They share the inherited
// settings_, which each test fills in before Boot.
class DeviceTest : public GraphicsTest {};

TEST_F(DeviceTest, CreationLogsItsStepsInOrderWithTheAdapterDescription) {
    // The log has to be static because the callback is a lambda without captures, and such a
    // lambda can still reach a static. Being static it outlives the test, hence the clear before
    // use.
    static std::string log;
    log.clear();
    settings_.debugLog = [](const char* t) { log += t; };
    // The adapter is set before Boot, since the description is read while the device is being
    // created.
    GraphicsFake_SetAdapters(1, "Some GPU renderer");
    Boot(320, 200);
    EXPECT_EQ(log,
              "AdjustWindowRectEx\nRegisterClassEx\nCreateWindowEx\nCreate D3D9Ex interface\nEnumerate Adapters\n"
              "Selected Resolution: 320x200\nPrepare to create device\n"
              "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n"
              "Creating screen render target\nGet Device Caps\nGraphics initialisation end...\n");
    EXPECT_EQ(GR_DeviceState().adapterDescription, "Some GPU renderer");
    EXPECT_FALSE(GR_DeviceState().manualClears);
    EXPECT_EQ(GraphicsFake_Params().width, 320);
    EXPECT_EQ(GraphicsFake_Params().swapEffect, GSWAP_COPY);
    EXPECT_EQ(GraphicsFake_Params().depthFormat, GFMT_D24S8);
    EXPECT_EQ(GraphicsFake_Params().interval, GPRESENT_INTERVAL_IMMEDIATE);
    // Each supported sample count is a bit of its own value, 14 in total. The antialiasing test
    // below relies on 4 being in this set and 16 and 3 being outside it.
    EXPECT_EQ(GR_DeviceState().multisampleSupport, 2 | 4 | 8);
}

TEST_F(DeviceTest, AnIntelAdapterOrTheOptionSwitchesToManualClears) {
    // Intel in the description is enough to switch, and so is the option with another adapter. The
    // third case shows that noAdapterCheck turns the check of the description off.
    struct Case {
        const char* description;
        bool intelOption, vanilla, manual;
    } cases[] = {
        {"Mesa Intel(R) UHD Graphics", false, false, true},
        {"llvmpipe (LLVM 15)", true, false, true},
        {"Mesa Intel(R) UHD Graphics", false, true, false},
        {"llvmpipe (LLVM 15)", false, false, false},
    };
    for (const Case& c : cases) {
        // The back end is reset first and given its adapter afterwards, so every Boot starts
        // afresh with this case's description.
        GraphicsFake_Reset();
        GraphicsFake_SetAdapters(1, c.description);
        settings_.adapterWorkarounds = c.intelOption;
        settings_.noAdapterCheck = c.vanilla;
        Boot();
        EXPECT_EQ(GR_DeviceState().manualClears, c.manual) << c.description;
        EXPECT_EQ(GR_DeviceState().smallBatchBuffers, c.manual) << c.description;
        // The device is finished before the window it was created for is destroyed; the next case
        // then creates both again.
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
}

TEST_F(DeviceTest, ManualVsyncFailsOverToCopyThenD16) {
    settings_.manualVsync = true;
    // Just the first creation fails, so exactly two attempts are recorded: the flip one with two
    // back buffers, then the plain copy one. The manualVsync flag must be off afterwards, because
    // the device that was finally created doesn't use it.
    GraphicsFake_FailCreate(1);
    Boot();
    const std::vector<GraphicsCall> c = Calls(GraphicsCall::kCreateDevice);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].params.swapEffect, GSWAP_FLIPEX);
    EXPECT_EQ(c[0].params.backBufferCount, 2);
    EXPECT_EQ(c[0].params.interval, GPRESENT_INTERVAL_ONE);
    EXPECT_EQ(c[1].params.swapEffect, GSWAP_COPY);
    EXPECT_FALSE(GR_DeviceState().manualVsync);
    GR_D3D_Finish();
    GR_Window_Destroy();
    GraphicsFake_Reset();
    GraphicsFake_FailCreate(1);
    // Without manual vsync the first attempt is already the plain one, so the same single failure
    // leads to the next fallback, the 16-bit depth format with the discard swap effect.
    settings_.manualVsync = false;
    Boot();
    const std::vector<GraphicsCall> d = Calls(GraphicsCall::kCreateDevice);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].params.depthFormat, GFMT_D16);
    EXPECT_EQ(d[1].params.swapEffect, GSWAP_DISCARD);
    EXPECT_EQ(d[1].a, 0x22u);
}

using DeviceDeathTest = DeviceTest;

TEST_F(DeviceDeathTest, NoAdapterNoWindowOrNoDeviceEndTheProgramWithMinusOne) {
    // In this style the child process starts the test program again instead of continuing from a
    // fork. The failures set inside each statement exist only in that child and don't reach the
    // next one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GraphicsFake_SetAdapters(0, "");
            GR_Window_Create(640, 480);
            GR_D3D_Init(640, 480, 0);
        },
        ::testing::ExitedWithCode(255), "Failed to create Direct3D Device");
    EXPECT_EXIT(
        {
            WindowFake_FailCreate(true);
            GR_Window_Create(640, 480);
            GR_D3D_Init(640, 480, 0);
        },
        ::testing::ExitedWithCode(255), "Failed to create Direct3D Device");
    EXPECT_EXIT(
        {
            GraphicsFake_FailCreate(3);
            GR_Window_Create(640, 480);
            GR_D3D_Init(640, 480, 0);
        },
        ::testing::ExitedWithCode(255), "Failed to create Direct3D Device");
    EXPECT_EXIT(
        {
            GraphicsFake_FailInterface(true);
            GR_Window_Create(640, 480);
            GR_D3D_Init(640, 480, 0);
        },
        ::testing::ExitedWithCode(255), "Failed to create Direct3D 9ex device");
}

TEST_F(DeviceTest, ClearsOnlyInASceneAndReadsBackInScriptOrder) {
    Boot(64, 48);
    GR_Draw_Clear(0xFF000000u | 0xFF3366u);  // outside a scene: nothing
    EXPECT_TRUE(Calls(GraphicsCall::kClear).empty());
    // Reading back outside a scene gives 0 as well, so both halves of this test need Start_Frame
    // first.
    EXPECT_EQ(GR_GetPixel(3, 4), 0u);
    Start_Frame();
    GR_Draw_Clear(0xFF000000u | 0xFF3366u);
    const std::vector<GraphicsCall> c = Calls(GraphicsCall::kClear);
    ASSERT_EQ(c.size(), 1u);
    // Script colours have red in the low byte: 0xFF3366 is blue FF, green 33, red 66, which
    // becomes 6633FF for the device. GR_GetPixel swaps it back, so a script reads the same value
    // it drew.
    EXPECT_EQ(c[0].colour, 0xFF6633FFu);  // device order 0xAARRGGBB
    EXPECT_EQ(c[0].a, 7u);
    EXPECT_EQ(GR_GetPixel(3, 4), 0xFFFF3366u);
    // Valid columns are 0 to 63, so 64 is the first one outside.
    EXPECT_EQ(GR_GetPixel(64, 4), 0u);  // outside the screen
    EXPECT_EQ(GR_GetPixel(-1, 4), 0u);
    End_Frame(true);
}

TEST_F(DeviceTest, GrabsGiveExactlyTheInsidePart) {
    Boot(64, 48);
    Start_Frame();
    GR_Draw_Clear(0xFF112233u);
    // The rectangle is cut to the 64 x 48 screen: from (60, 40) only 64 - 60 = 4 columns and 48 -
    // 40 = 8 rows are left, and from (-5, -6) 5 and 4. When nothing is left the call returns false
    // with a 0 x 0 grab and no pixels.
    struct Case {
        int32_t x, y, w, h;
        bool ok;
        int32_t gw, gh;
    } cases[] = {
        {0, 0, 64, 48, true, 64, 48},  {60, 40, 10, 10, true, 4, 8}, {-5, -6, 10, 10, true, 5, 4},
        {64, 0, 5, 5, false, 0, 0},    {-20, 0, 10, 5, false, 0, 0}, {0, 0, 0, 5, false, 0, 0},
    };
    for (const Case& c : cases) {
        GR_Grab g;
        EXPECT_EQ(GR_GrabScreenRect(c.x, c.y, c.w, c.h, &g), c.ok) << c.x << "," << c.y;
        EXPECT_EQ(g.width, c.gw) << c.x << "," << c.y;
        EXPECT_EQ(g.height, c.gh) << c.x << "," << c.y;
        EXPECT_EQ(g.pixels.size(), static_cast<size_t>(c.gw * c.gh));
        if (c.ok) {
            // A grab keeps the device order, so the cleared 0x112233 appears as 0x332211, unlike
            // the result of GR_GetPixel.
            EXPECT_EQ(g.pixels[0], 0xFF332211u);
        }
    }
    End_Frame(false);
}

TEST_F(DeviceTest, TheManualClearDrawsAQuadAndRestoresEveryStateAndMatrix) {
    // This must be set before Boot, because the choice of manual clears is made when the device is
    // created.
    settings_.adapterWorkarounds = true;
    Boot(64, 48);
    // Blending, alpha test, culling and a translation are set on purpose, so the clear has
    // particular values to bring back. The snapshots of states and matrices are taken after the
    // flush.
    GR_SetBlendMode(1);
    GR_SetAlphaTest(true);
    GR_3D_SetCulling(true);
    GR_Transform_SetTranslation(5, 6, 0);
    GraphicsFlush();
    uint32_t before[32];
    g_RenderStateCache.WriteStates(before);
    Matrix m0[3];
    for (int i = 0; i < 3; ++i) GR_D3D_GetMatrix(i, &m0[i]);
    Start_Frame();
    // Emptying the recording after Start_Frame leaves only the calls made by the clear itself.
    Graphics_ClearRecording();
    GR_Draw_Clear(0xFF3366u | 0xFF000000u);
    EXPECT_TRUE(Calls(GraphicsCall::kClear).empty());
    const std::vector<GraphicsCall> d = Calls(GraphicsCall::kDraw);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].a, GPT_TRIANGLESTRIP);
    // Two triangles in a strip make the full quad. Its z of 1.0 is the far end of the depth range,
    // the value a clear normally leaves in the depth buffer.
    EXPECT_EQ(d[0].b, 2u);
    EXPECT_EQ(d[0].colour, 0xFF6633FFu);
    EXPECT_EQ(d[0].z, 1.0f);
    // The quad drew with Z always, no blending, identity matrices.
    bool sawAlways = false;
    // Only calls before the draw count, and the last Z function set there wins. Stopping at the
    // draw keeps the later restoring calls from changing the answer.
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind == GraphicsCall::kDraw) break;
        if (c.kind == GraphicsCall::kRenderState && c.a == GRS_ZFUNC) sawAlways = c.b == 8;
    }
    EXPECT_TRUE(sawAlways);
    uint32_t after[32];
    g_RenderStateCache.WriteStates(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    for (int i = 0; i < 3; ++i) {
        Matrix m;
        GR_D3D_GetMatrix(i, &m);
        EXPECT_EQ(std::memcmp(&m, &m0[i], sizeof m), 0) << "slot " << i;
    }
    // The half pixel offset is kept apart from the states and matrices compared above, so it needs
    // its own check.
    EXPECT_TRUE(GR_GetHalfPixelOffset());
    End_Frame(false);
}

TEST_F(DeviceTest, AntialiasingTakesEffectAtTheNextResetAndFallsBackWhenUnsupported) {
    Boot();
    // Direct3D 9 allows multisampling only with the discard swap effect, so level 4 changes both
    // values. Levels 16 and 3 are unsupported and fall back to no samples with copy, and level 0
    // must do the same.
    struct Case {
        int32_t level, samples;
        uint32_t swap;
    } cases[] = {{4, 4, GSWAP_DISCARD}, {16, 0, GSWAP_COPY}, {3, 0, GSWAP_COPY}, {0, 0, GSWAP_COPY}};
    for (const Case& c : cases) {
        // The level has to be set first, since it's the reset that turns it into device
        // parameters.
        GR_D3D_SetAntialias(c.level);
        GR_D3D_ResetDevice();
        EXPECT_EQ(GraphicsFake_Params().multisample, c.samples) << c.level;
        EXPECT_EQ(GraphicsFake_Params().swapEffect, c.swap) << c.level;
    }
}

TEST_F(DeviceTest, AFailedResetRetriesWithoutMultisamplingAndReportsAFinalFailure) {
    static std::string log;
    log.clear();
    settings_.debugLog = [](const char* t) { log += t; };
    Boot();
    GR_D3D_SetAntialias(4);
    // The first try with 4 samples fails and the second succeeds without them. The swap effect
    // stays at discard here, whereas an unsupported level goes back to copy.
    GraphicsFake_FailReset(1);
    GR_D3D_ResetDevice();
    EXPECT_TRUE(GR_DeviceState().lastResetOk);
    EXPECT_EQ(GraphicsFake_Params().multisample, 0);
    EXPECT_EQ(GraphicsFake_Params().swapEffect, GSWAP_DISCARD);
    // A search rather than a full comparison, because the log already holds the creation steps
    // from Boot.
    EXPECT_NE(log.find("Reset() Failed: 8876086C\nChange SWAP+Multisample type effect, try Reset() again\n"),
              std::string::npos)
        << log;
    // Five failures are more than the retries can absorb. The program keeps running, unlike after
    // a failed creation, and lastResetOk is the sign that something went wrong.
    GraphicsFake_FailReset(5);
    GR_D3D_ResetDevice();
    EXPECT_FALSE(GR_DeviceState().lastResetOk);
}

TEST_F(DeviceTest, ALostDeviceIsResetAtTheNextSceneAndTheFrameCallsPairUp) {
    Boot();
    GraphicsFake_SetCooperativeLevel(GRAPHICS_ERR_DEVICELOST);
    // The count is compared with its value after Boot, so the test asks for exactly one more reset
    // whatever creation itself added.
    const int32_t resets = GR_DeviceState().resets;
    Graphics_ClearRecording();
    Start_Frame();
    EXPECT_EQ(GR_DeviceState().resets, resets + 1);
    EXPECT_EQ(GR_DeviceState().sceneDepth, 1);
    Start_Frame();  // a second begin inside a scene does nothing
    // The first end closes the scene and presents. The second finds no open scene, so the expected
    // list has one begin and one end but two presents.
    End_Frame(true);
    End_Frame(true);  // no scene: only the present
    std::vector<GraphicsCall::Kind> kinds;
    // Other recorded calls, such as those of the reset, are filtered out so that only the order of
    // the frame calls is compared.
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kBeginFrame || c.kind == GraphicsCall::kEndFrame ||
            c.kind == GraphicsCall::kPresent)
            kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<GraphicsCall::Kind>{GraphicsCall::kBeginFrame, GraphicsCall::kEndFrame,
                                                      GraphicsCall::kPresent, GraphicsCall::kPresent}));
}

// Both shader versions of the caps must be 2.0 or higher.
TEST_F(DeviceTest, ShadersAreSupportedFromVersionTwoOfBothStages) {
    Boot();
    EXPECT_TRUE(GR_D3D_ShadersSupported()) << "the recording device offers 3.0";
    // The low 16 bits hold the version, major number in the upper byte: 0x0200 is 2.0 and 0x0104
    // is 1.4. Two cases fail on one stage alone, which shows that a high version in one can't make
    // up for the other.
    const struct {
        uint32_t vs, ps;
        bool supported;
    } cases[] = {{0, 0, false},
                 {0xFFFE0200u, 0xFFFF0200u, true},
                 {0xFFFE0200u, 0xFFFF0104u, false},
                 {0xFFFE0104u, 0xFFFF0300u, false},
                 {0xFFFE0300u, 0xFFFF0200u, true}};
    for (const auto& c : cases) {
        GraphicsCaps caps;
        // Starting from the current caps changes nothing but the two versions.
        Graphics_GetCaps(&caps);
        caps.vertexShaderVersion = c.vs;
        caps.pixelShaderVersion = c.ps;
        GraphicsFake_SetCaps(caps);
        // The answer follows the new caps without another Boot, so it can't be a result remembered
        // from creation.
        EXPECT_EQ(GR_D3D_ShadersSupported(), c.supported) << std::hex << c.vs << " " << c.ps;
    }
}

}  // namespace
