// A window and device on the test back ends of Platform/Window and
// Platform/Graphics, made and released through the engine's own start-up and
// shutdown calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Platform/Window/test/WindowFake.h"

// The open batch drawn, then the primitive kind and vertex bytes of every
// draw the device recorded since the last Graphics_ClearRecording; the
// record is cleared.
inline std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RecordedDraws() {
    GraphicsFlush();
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw) out.emplace_back(c.a, c.bytes);
    Graphics_ClearRecording();
    return out;
}

class GraphicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GraphicsFake_Reset();
        WindowFake_Reset();
        GR_Matrix_ResetState();
        GR_SetRunSettings(settings_);
        GR_SetWindowHooks(GR_WindowHooks{});
        g_ResizeCountdown = 0;
    }
    void TearDown() override {
        GR_D3D_Finish();
        GR_Window_Destroy();
        GR_SetRunSettings(GR_RunSettings{});
        GR_SetWindowHooks(GR_WindowHooks{});
        GraphicsFake_Reset();
        WindowFake_Reset();
    }
    // The window and device of a game of that size and those header flags.
    void Boot(int32_t w = 640, int32_t h = 480, uint32_t flags = 0) {
        settings_.infoFlags = flags;
        GR_SetRunSettings(settings_);
        GR_Window_Init();
        GR_Window_Create(w, h);
        ASSERT_TRUE(GR_D3D_Init(w, h, flags));
    }
    // The recorded calls of one kind since the last Graphics_ClearRecording.
    static std::vector<GraphicsCall> Calls(GraphicsCall::Kind kind) {
        std::vector<GraphicsCall> out;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    GR_RunSettings settings_;
};
