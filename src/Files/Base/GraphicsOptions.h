// The graphics back end's options: what section [Windows] of options.ini sets
// (ReadWindowsOptions, once the game's options are read), with the one
// command-line switch that sets the same flag. The graphics modules read this
// record; start-up hands the device its part through GR_RunSettings. It lives
// here, below both the options reader and the graphics modules, so neither
// reaches into the other's folder. Main thread only.
//
// The command-line switches that choose a vertex-buffer method (-novb,
// -multivb) stay in the command-line record: they win over the key, and the
// batcher applies that order when it is configured.
#pragma once

#include <cstdint>

struct GraphicsOptions {
    // CreateTexturesOnDemand: device textures are made when first needed,
    // not when their record is made.
    bool createTexturesOnDemand = false;
    // VertexBufferMethod: 0 one shared vertex buffer, 1 several, 2 none
    // (vertices drawn from memory); -1 while options.ini named none.
    int32_t vertexBufferMethod = -1;
    // AlternateSyncMethod, or -manualvsync: vertical sync kept by the
    // engine's own frame timing instead of the device's.
    bool alternateSync = false;
};

extern GraphicsOptions g_GraphicsOptions;
