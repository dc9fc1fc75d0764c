// Frames of the graphics built-ins' game (GraphicsGame.h) on the real window
// and gl back ends, for the GL tests: the drawer's draw event runs a
// callable, and the back buffer is read back after each frame. GoogleTest
// programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Files/Function/GraphicsGame.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"

namespace gfxgame {

// frames frames of the game under options with draw as the drawer's draw
// event (code index 0); after each, the back buffer's top-left of the
// window's size. Empty, after a test failure, when the game does not start.
inline std::vector<std::vector<uint32_t>> RunFrames(std::function<void(CInstance*)> draw, const Options& options,
                                                    int32_t frames = 1) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Code[0] = [draw = std::move(draw)](CInstance* self, CInstance*) { draw(self); };
    std::vector<std::vector<uint32_t>> out;
    if (!realboot::Boot(Game(PagePng(), options).Build())) {
        ADD_FAILURE() << "the game did not start\n" << miniworld::g_Log;
        realboot::Shutdown();
        return out;
    }
    for (int32_t f = 0; f < frames; ++f) {
        Run_TestRunFrames(1);
        std::vector<uint32_t> px;
        int32_t w = options.width, h = options.height;
        EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, &px));
        out.push_back(std::move(px));
    }
    realboot::Shutdown();
    return out;
}

}  // namespace gfxgame
