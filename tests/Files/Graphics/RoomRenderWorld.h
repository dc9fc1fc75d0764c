// Shared by the room renderer's tests: a game built with the asset writer and
// booted through the program's start-up (support/MiniWorld.h), whose
// renderer hooks a test may replace by observers that log what is drawn, in
// order, with the drawing depth and target at that moment.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "support/MiniWorld.h"

namespace roomtest {

// One thing drawn: "I<id>" an instance's sprite (simple), "X<id>" its sprite
// drawn with Draw, "B<index>" a background or foreground, "T<left>" a tile
// (by its part's left edge), "P<depth>" the particle systems at a depth, "C"
// the cursor; with the 3D depth and slot 0's surface then.
struct Drawn {
    std::string what;
    float depth = 0;
    int32_t target = -1;
};
inline std::vector<Drawn> g_Drawn;
inline std::vector<std::string> g_Errors;
// The observers' particle depths, highest first (empty: none).
inline std::vector<float> g_ParticleDepths;
inline int32_t g_CursorSprite = -1;

inline void Note(std::string what) { g_Drawn.push_back({std::move(what), GR_3D_GetDepth(), GR_Surface_GetTarget(0)}); }
inline std::string Id(int32_t sprite) {
    if (DrawingInstance == nullptr) return "C" + std::to_string(sprite);
    return std::to_string(DrawingInstance->id);
}

// Observers in place of the program's hooks: every sprite and background
// exists and draws only a log entry.
inline RoomRendererHooks Observers() {
    RoomRendererHooks h;
    h.spriteExists = [](int32_t s) { return s >= 0; };
    h.drawSpriteSimple = [](int32_t s, int32_t, float, float) { Note("I" + Id(s)); };
    h.drawSprite = [](int32_t s, int32_t, float, float, float, float, float, int32_t, float) {
        Note(DrawingInstance == nullptr ? "C" : "X" + Id(s));
    };
    h.backgroundExists = [](int32_t b) { return b >= 0; };
    h.drawBackgroundTiled = [](int32_t b, float, float, float, float, bool, bool, float, float, float, float, int32_t,
                               float) { Note("B" + std::to_string(b)); };
    h.drawBackgroundPart = [](int32_t, float left, float, float, float, float, float, float, float, int32_t, float) {
        Note("T" + std::to_string(static_cast<int>(left)));
    };
    h.particleMaxDepth = [] { return g_ParticleDepths.empty() ? -1e9f : g_ParticleDepths.front(); };
    h.particleNextDepth = [](float d) {
        for (float p : g_ParticleDepths)
            if (p < d) return p;
        return -1e9f;
    };
    h.particleDrawAtDepth = [](float d) { Note("P" + std::to_string(static_cast<int>(d))); };
    h.cursorSprite = [] { return g_CursorSprite; };
    h.stepCounter = [] { return int64_t{0}; };
    h.pointerPosition = [](int32_t* x, int32_t* y) { *x = *y = 0; };
    return h;
}

inline std::string Order() {
    std::string s;
    for (const Drawn& d : g_Drawn) s += (s.empty() ? "" : " ") + d.what;
    return s;
}

class RoomRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        g_Drawn.clear();
        g_Errors.clear();
        g_ParticleDepths.clear();
        g_CursorSprite = -1;
    }
    void TearDown() override {
        world_.Stop();
        Error_SetReportSink(nullptr);
    }

    // Starts the game; with observe, the test's observers replace the
    // program's renderer hooks and the error sink logs into g_Errors.
    bool Start(const assetwriter::AssetWriter& w, bool observe = true) {
        if (!world_.Start(w)) return false;
        if (observe) {
            GR_SetRoomRendererHooks(Observers());
            Error_SetReportSink([](const char* text, bool) { g_Errors.emplace_back(text); });
        }
        g_Drawn.clear();
        return true;
    }
    // One frame as the program runs it.
    void Frame() {
        g_Drawn.clear();
        Graphics_ClearRecording();
        world_.Frames(1);
    }

    miniworld::MiniWorld world_;
};

}  // namespace roomtest
