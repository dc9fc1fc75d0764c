// The frame-timing markers and the debug overlay the runner draws on top of
// every displayed frame: the markers as bars against a 66.7 ms budget, the
// frame rate, an info panel with a small menu opened by tap sequences, and
// the audio debug views. It also works out the real frame rate (fps_real)
// every frame and the min/max/average reported at shutdown, drawn or not.
//
// The markers and the device hooks (Timing_*, DebugOverlay_Init/EndFrame)
// are declared in Files/Base/Common.h. The overlay draws from the one flag
// word g_CommandLineOptions.debugOverlayFlags: bit 0 info panel, bit 1 bars
// and frame rate, bit 3 the panel's menu, bit 4 audio sources, bit 5 sync
// group. Main thread; the marker table and open stack are fixed arrays.
#pragma once

#include <cstdint>

#include "Files/Base/Common.h"

constexpr int32_t kTimingMaxMarkers = 1024;
constexpr int32_t kTimingMaxDepth = 20;
constexpr float kFrameBudgetUs = 66666.664f;

struct TimingMarker {
    uint64_t start = 0;
    uint64_t end = 0;     // 0 until closed
    uint32_t colour = 0;  // 0xAABBGGRR
    const char* name = nullptr;
};

// What the overlay reads of the rest of the engine, handed over by start-up:
// the mouse in window pixels, the left button's release this frame, the
// room's size (or view 0's port when views are on), the game's name and
// version, the object loader's marker flag and the debugger's pause.
struct DebugOverlaySources {
    void (*mouseWindow)(int32_t* x, int32_t* y) = nullptr;
    bool (*mouseReleased)() = nullptr;
    void (*roomSize)(int32_t* w, int32_t* h) = nullptr;
    bool (*gameInfo)(const char** name, int32_t* major, int32_t* minor) = nullptr;
    bool (*loaderMarker)() = nullptr;
    bool (*debuggerPaused)() = nullptr;
};
void DebugOverlay_SetSources(const DebugOverlaySources& sources);
// Installs the overlay's text and rectangle helpers and its flag word as the
// audio debug views' drawing seam.
void DebugOverlay_InstallAudioSeam();

void DebugOverlay_ReportFPS();
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
// Draws at most count characters (bytes) of text; returns the pen's advance.
int32_t DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                              int32_t count);
void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_PrintCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugOverlay_TextWidth(const char* text, int32_t n);
void DebugOverlay_AddRect(float x, float y, float width, float height, uint32_t argb);

// The real frame rate of the last displayed frame (fps_real).
float DebugOverlay_Fps();

// What tests read.
struct FpsStats {
    int32_t minimum, maximum, average, frames;
};
FpsStats DebugOverlay_Stats();
int32_t Timing_MarkerCount();
int32_t Timing_MarkerDepth();
const TimingMarker* Timing_Markers();
int32_t Timing_RefusedMarkers();
