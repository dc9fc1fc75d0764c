// The real window and gl device brought up for a drawing test, from default
// run settings and fresh matrix state, on the display the test's Xvfb server
// provides. Main thread only; the test closes them (GR_D3D_Finish, then
// GR_Window_Destroy). GoogleTest programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/Graphics.h"

namespace support {

// Opens a w x h window and its device; a failure says which did not come up.
inline ::testing::AssertionResult OpenGlDevice(int32_t w, int32_t h) {
    GR_Matrix_ResetState();
    GR_SetRunSettings(GR_RunSettings{});
    GR_Window_Init();
    GR_Window_Create(w, h);
    if (!GR_Window_Exists()) return ::testing::AssertionFailure() << "the window did not open";
    if (!GR_D3D_Init(w, h, 0)) return ::testing::AssertionFailure() << "the gl device did not start";
    return ::testing::AssertionSuccess();
}

// Draws the open batch, reads the back buffer's top-left w x h into px
// (device words 0x??RRGGBB, row by row) and ends the frame, presented; false
// when the read-back fails (the frame is ended all the same).
inline bool EndFrameReadBack(int32_t w, int32_t h, std::vector<uint32_t>* px) {
    GraphicsFlush();
    int32_t rw = w, rh = h;
    const bool ok = Graphics_ReadBackBuffer(0, 0, &rw, &rh, px);
    End_Frame(true);
    return ok;
}

// One w x h frame cleared to dark blue, drawn by scene in white; its pixels.
template <typename Scene>
std::vector<uint32_t> WhiteOnBlueFrame(int32_t w, int32_t h, Scene scene) {
    Start_Frame();
    GR_Draw_Clear(0xFF402010u);
    GR_Draw_SetColour(0xFFFFFF);
    scene();
    std::vector<uint32_t> px;
    EXPECT_TRUE(EndFrameReadBack(w, h, &px));
    return px;
}

}  // namespace support
