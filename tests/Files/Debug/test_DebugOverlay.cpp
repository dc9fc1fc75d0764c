// The frame-timing markers and the debug overlay on the booted engine's
// recording device: the bars and ticks it draws, the frame-rate statistics,
// the bitmap-font text, the marker table's limits, the tap sequences through
// the scripted window events, the audio views' seam and fps_real.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RunSettings.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/SoundFixture.h"
#include "Platform/Window/Window.h"
#include "support/MiniWorld.h"

namespace {

using miniworld::MiniWorld;

struct Vert {
    float x, y, z;
    uint32_t colour;
};

// The recorded draws since the last clear: kind, vertex count, stride and
// the position and colour of every vertex.
struct Draw {
    uint32_t kind, count, stride;
    uint64_t texture;
    std::vector<Vert> v;
};
std::vector<Draw> Draws() {
    std::vector<Draw> out;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw || c.stride == 0) continue;
        Draw d{c.a, c.vertices, c.stride, c.texture, {}};
        for (size_t at = 0; at + c.stride <= c.bytes.size(); at += c.stride) {
            Vert v;
            std::memcpy(&v, c.bytes.data() + at, sizeof v);
            d.v.push_back(v);
        }
        out.push_back(std::move(d));
    }
    return out;
}

int32_t& Flags() { return g_CommandLineOptions.debugOverlayFlags; }

class Overlay : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().projectName = "Overlay";
        w.AddRoom(miniworld::EmptyRoom());
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        Flags() = 0;
    }
    // One displayed frame of us microseconds, not presented.
    static void Frame(uint64_t us) {
        Start_Frame();
        MiniWorld::Spend(us);
        End_Frame(false);
    }
    MiniWorld world_;
};

TEST_F(Overlay, ARootOnlyFrameDrawsOneBarAndTheTicks) {
    Flags() = 2;
    const int32_t w = GR_Window_GetWidth();
    ASSERT_GT(w, 0);
    Graphics_ClearRecording();
    Frame(30000);
    bool bar = false, ticks = false;
    for (const Draw& d : Draws()) {
        if (d.kind == PR_TRIANGLELIST && d.stride == 16) {
            ASSERT_EQ(d.v.size(), 6u);  // the root marker alone
            EXPECT_EQ(d.v[0].colour, 0xFF800000u);
            EXPECT_FLOAT_EQ(d.v[0].x, 0.0f);
            // 30 ms of the 66.67 ms the window spans.
            EXPECT_NEAR(d.v[1].x, 0.45f * static_cast<float>(w), 0.01f);
            EXPECT_EQ(d.v[1].y, 10.0f);
            EXPECT_EQ(d.v[2].y, 20.0f);
            bar = true;
        }
        if (d.kind == PR_LINELIST) {
            ASSERT_EQ(d.v.size(), 10u);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(d.v[2 * i].x, static_cast<float>(w / 4 * i));
                EXPECT_EQ(d.v[2 * i].y, 8.0f);
                EXPECT_EQ(d.v[2 * i + 1].y, 20.0f);
                EXPECT_EQ(d.v[2 * i].colour, 0xFFFFFFFFu);
            }
            ticks = true;
        }
    }
    EXPECT_TRUE(bar);
    EXPECT_TRUE(ticks);
    EXPECT_NEAR(DebugOverlay_Fps(), 1000000.0f / 30000.0f, 0.01f);
}

TEST_F(Overlay, FrameRateStatisticsStartWithThe102ndFrame) {
    miniworld::g_Log.clear();
    DebugOverlay_ReportFPS();
    const std::string dashes(63, '-');
    EXPECT_EQ(miniworld::g_Log, dashes + "\nminFPS, maxFPS, avgFPS\n2147483647, -2147483648, 30\n" + dashes + "\n");
    // Frames of varied lengths; the statistics take fps truncated from the
    // 102nd on, the average halving towards each.
    const FpsStats before = DebugOverlay_Stats();
    int32_t minimum = 2147483647, maximum = -2147483647 - 1, average = 30;
    for (int32_t i = 0; i < 130; ++i) {
        const uint64_t us = 10000 + 997 * static_cast<uint64_t>(i % 17);
        if (before.frames + i > 100) {
            const auto fps = static_cast<int32_t>(1000000.0f / static_cast<float>(us));
            minimum = std::min(minimum, fps);
            maximum = std::max(maximum, fps);
            average = (fps + average) / 2;
        }
        Frame(us);
    }
    miniworld::g_Log.clear();
    DebugOverlay_ReportFPS();
    EXPECT_EQ(miniworld::g_Log, dashes + "\nminFPS, maxFPS, avgFPS\n" + std::to_string(minimum) + ", " +
                                    std::to_string(maximum) + ", " + std::to_string(average) + "\n" + dashes + "\n");
}

TEST_F(Overlay, AFrameOfNoTimeCountsAsOneMicrosecond) {
    Frame(0);
    EXPECT_EQ(DebugOverlay_Fps(), 1000000.0f);
}

// Text: the vertices reserved and drawn, tabs, and characters the font has
// no glyph for.
TEST_F(Overlay, TextReservesPerCharacterAndDrawsGlyphs) {
    const uint8_t* boxes = Font_DefaultBoxes();
    const auto width = [&](char c) { return static_cast<int32_t>(boxes[4 * (c - 32) + 2]); };
    struct Case {
        const char* text;
        int32_t count;
        float x;
        uint32_t vertices;  // drawn
        int32_t advance;
    } cases[] = {
        {"ABCDE", 3, 0, 18, width('A') + width('B') + width('C')},
        {"A B", 5, 0, 12, width('A') + width(' ') + width('B')},
        {"\tA", 2, 0, 6, width('A')},       // a tab at 0 stays
        {"\tA", 2, 1, 6, 63 + width('A')},  // at 1 it goes to 64
        {"A\x01\x89"
         "B",
         4, 0, 12, width('A') + width('B')},  // no glyph: nothing, no advance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Graphics_ClearRecording();
        DebugOverlay_BeginDraw();
        const int32_t advance = DebugOverlay_DrawText(c.x, 5, 1, 1, 0xFF0000FFu, c.text, c.count);
        DebugOverlay_EndDraw();
        GraphicsFlush();
        EXPECT_EQ(advance, c.advance);
        uint32_t drawn = 0;
        for (const Draw& d : Draws()) {
            if (d.kind != PR_TRIANGLELIST || d.stride != 24) continue;
            drawn += d.count;
            EXPECT_EQ(d.v[0].colour, 0xFFFF0000u);  // 0xAABBGGRR drawn as 0xAARRGGBB
            EXPECT_EQ(d.v[0].z, 0.7f);
        }
        EXPECT_EQ(drawn, c.vertices);
        // The glyph after a tab starts on the tab stop.
        if (c.text[0] == '\t') {
            const std::vector<Draw> draws = Draws();
            ASSERT_FALSE(draws.empty());
            EXPECT_EQ(draws.back().v[0].x, c.x == 0 ? 0.0f : 64.0f);
        }
    }
    EXPECT_EQ(DebugOverlay_TextWidth("A\x01"
                                     "B",
                                     3),
              width('A') + width('B'));
    EXPECT_EQ(DebugOverlay_TextWidth("ABC", -1), width('A') + width('B') + width('C'));
}

TEST_F(Overlay, MarkersPastTheTableOrTheStackAreRefusedAndTheRestCloseRight) {
    Timing_ResetFrame();  // opens the root
    for (int i = 0; i < kTimingMaxDepth - 1; ++i) Timing_BeginMarker(0xFF00FF00u, "nested");
    EXPECT_EQ(Timing_MarkerDepth(), kTimingMaxDepth);
    MiniWorld::Spend(5);
    Timing_BeginMarker(0xFF0000FFu, "the 21st");  // refused
    EXPECT_EQ(Timing_MarkerCount(), kTimingMaxDepth);
    EXPECT_EQ(Timing_RefusedMarkers(), 1);
    Timing_EndMarker();  // its close ends nothing
    const TimingMarker* m = Timing_Markers();
    EXPECT_EQ(m[kTimingMaxDepth - 1].end, 0u);
    for (int i = 0; i < kTimingMaxDepth - 1; ++i) Timing_EndMarker();
    EXPECT_EQ(Timing_MarkerDepth(), 1);
    EXPECT_NE(m[1].end, 0u);
    EXPECT_EQ(m[0].end, 0u);  // the root stays open
    while (Timing_MarkerCount() < kTimingMaxMarkers) {
        Timing_BeginMarker(0xFF00FFFFu, "flat");
        Timing_EndMarker();
    }
    Timing_BeginMarker(0xFF00FFFFu, "the 1025th");  // refused
    EXPECT_EQ(Timing_MarkerCount(), kTimingMaxMarkers);
    Timing_EndMarker();
    EXPECT_EQ(Timing_MarkerDepth(), 1);
    EXPECT_EQ(m[0].end, 0u);
    Timing_EndMarker();
    EXPECT_NE(m[0].end, 0u);
    EXPECT_EQ(Timing_MarkerDepth(), 0);
}

intptr_t XY(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// One click at the window point whose overlay mouse position (in room
// pixels: the window point scaled by room size over back-buffer size) is
// (mx, my), taken by the next frames.
void Click(MiniWorld& world, int32_t mx, int32_t my) {
    const int32_t x = mx * GR_DeviceState().backWidth / 640, y = my * GR_DeviceState().backHeight / 480;
    WindowFake_PushMessage(WM_MOUSEMOVE, 0, XY(x, y));
    WindowFake_PushMessage(WM_LBUTTONDOWN, 0, XY(x, y));
    world.Frames(1);
    WindowFake_PushMessage(WM_LBUTTONUP, 0, XY(x, y));
    // The frame pumps the message at its end; the next one's input update
    // reports the release.
    world.Frames(2);
}

// The centre of cell (cx, cy) of the tap grid, the window's size over ten.
void Tap(MiniWorld& world, int32_t cx, int32_t cy) {
    const int32_t w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    Click(world, (2 * cx + 1) * w / 20, (2 * cy + 1) * h / 20);
}

TEST_F(Overlay, TapSequencesOpenThePanelAndMenuWhoseLabelsToggleAndClose) {
    const int32_t w = GR_Window_GetWidth();
    // A wrong tap restarts the sequence; the panel opens only on the whole.
    Tap(world_, 5, 5);
    for (auto [x, y] : {std::pair{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}}) Tap(world_, x, y);
    EXPECT_EQ(Flags() & 1, 0);
    Tap(world_, 0, 0);
    EXPECT_EQ(Flags() & 1, 1);
    for (auto [x, y] : {std::pair{0, 9}, {9, 9}, {9, 0}, {0, 0}, {4, 4}, {0, 9}, {9, 0}, {4, 4}}) Tap(world_, x, y);
    EXPECT_EQ(Flags() & 8, 8);
    // The menu's labels: FPS toggles the bars, AUDIO the audio view.
    Click(world_, 40, 18);
    EXPECT_EQ(Flags() & 2, 2);
    Click(world_, 40, 38);
    EXPECT_EQ(Flags() & 16, 16);
    Click(world_, 40, 18);
    EXPECT_EQ(Flags() & 2, 0);
    // CLOSE shuts the panel and its menu.
    Click(world_, w - 40, 88);
    EXPECT_EQ(Flags() & (1 | 8), 0);
    EXPECT_EQ(Flags() & 16, 16);
}

TEST(OverlayAudio, TheAudioViewsDrawThroughTheOverlaysHelpersAndFlagWord) {
    // A world with one sound (a tone made by sox) playing.
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.header().projectName = "OverlayAudio";
    w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddRoom(miniworld::EmptyRoom());
    w.AddAudio({soundtest::Fixtures::Get().Bytes("tone440.wav")});
    w.AddSound({.name = "snd_tone", .fileName = "tone440.wav", .audioIndex = 0});
    MiniWorld world;
    ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    ASSERT_GE(Audio_PlaySimpleSound(0, 1, 1), 0);
    world.Frames(1);
    Audio_SetDebug(true);
    EXPECT_EQ(Flags(), 16);
    Flags() = 32;
    EXPECT_EQ(Audio_OverlayFlags(), 32u);
    Flags() = 16;
    AudioOverlay_ClearRecorded();
    Graphics_ClearRecording();
    world.Frames(1);
    EXPECT_TRUE(AudioOverlay_Recorded().empty());
    uint32_t text = 0;
    for (const Draw& d : Draws())
        if (d.stride == 24) text += d.count;
    EXPECT_GT(text, 0u);
    EXPECT_EQ(DebugOverlay_TextWidth("MMM", -1), 3 * Font_DefaultBoxes()[4 * ('M' - 32) + 2]);
}

double BuiltinReal(const char* name) {
    const int32_t index = Variable_BuiltIn_Find(name);
    RValue v{};
    if (index < 0 || !g_BuiltinVariables[index].getter(nullptr, ARRAY_INDEX_NONE, &v)) return -1;
    return v.val;
}

// fps_real follows the overlay's figure every frame, drawn or not.
TEST_F(Overlay, FpsRealReadsTheOverlaysValueEveryFrame) {
    for (int32_t flags : {0, 2}) {
        Flags() = flags;
        for (uint64_t us : {20000u, 40000u}) {
            Frame(us);
            EXPECT_FLOAT_EQ(static_cast<float>(BuiltinReal("fps_real")), 1000000.0f / static_cast<float>(us));
        }
    }
}

}  // namespace

namespace {

// -debug on the command line: the frame loop's scenes end with the bars.
TEST(OverlayBoot, DebugOnTheCommandLineDrawsTheBarsEveryFrame) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.header().projectName = "OverlayBoot";
    w.AddRoom(miniworld::EmptyRoom());
    MiniWorld world;
    ASSERT_TRUE(world.Boot({"quillrun", "-debug"}));
    ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    EXPECT_EQ(Flags(), 2);
    world.Frames(1);
    Graphics_ClearRecording();
    world.Frames(1);
    int32_t ticks = 0;
    for (const Draw& d : Draws()) ticks += d.kind == PR_LINELIST && d.count == 10;
    EXPECT_EQ(ticks, 1);
}

}  // namespace
