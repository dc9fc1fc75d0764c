// The anti-aliasing settings of vector sprites: draw_enable_swf_aa and
// draw_set_swf_aa_level write them, the vector-sprite drawer reads them.
// Off and level 1 at start; the graphics family's registration at every
// boot puts them back. Thread: main thread only.
#pragma once

#include <cmath>

struct GR_VectorAAState {
    bool enabled = false;
    float level = 1.0f;  // 0..1
};
inline GR_VectorAAState g_VectorAA;

inline bool GR_VectorAA_Enabled() { return g_VectorAA.enabled; }
inline float GR_VectorAA_Level() { return g_VectorAA.level; }
inline void GR_VectorAA_SetEnabled(bool on) { g_VectorAA.enabled = on; }
// Held to 0..1; NaN stores 0, so the level is always in range.
inline void GR_VectorAA_SetLevel(double level) {
    g_VectorAA.level = std::isnan(level) ? 0.0f : static_cast<float>(std::fmin(std::fmax(level, 0.0), 1.0));
}
inline void GR_VectorAA_Reset() { g_VectorAA = GR_VectorAAState{}; }
