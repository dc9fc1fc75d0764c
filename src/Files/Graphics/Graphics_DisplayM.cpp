// The device on the main window: creation with its retries, resets, the
// frame's scene and present, clears (direct or by a quad), read-back, and the
// graphics start-up and shutdown.
#include "Files/Graphics/Graphics_DisplayM.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

namespace {
// Shared with other code by reference through GR_DeviceState. GR_D3D_ReleaseDevice puts it back to
// its defaults, apart from the count of resets.
DeviceState g_D;
// Kept from creation on. A reset changes only some fields, so the depth format that creation
// settled on, D24S8 or D16, stays in force.
GraphicsPresentParams g_pp;
WindowHandle g_window = nullptr;
// 0x42 asks for hardware vertex processing and 0x22 for software; the last creation retry switches
// to software.
uint32_t g_behaviour = 0x42;
// The one adapter that is looked at; its size is the full-screen resolution.
GraphicsAdapter g_adapter{};
GR_BackBufferReportFn g_backBufferReport = nullptr;

void ReportBackBuffer() {
    if (g_backBufferReport != nullptr) g_backBufferReport(g_D.backWidth, g_D.backHeight);
}

// Manual vsync wins over the vsync option. The result depends on g_D.manualVsync, so a retry that
// turns it off has to call this again.
uint32_t Interval() {
    if (g_D.manualVsync) return GPRESENT_INTERVAL_ONE;
    return g_D.vsync ? GPRESENT_INTERVAL_DEFAULT : GPRESENT_INTERVAL_IMMEDIATE;
}

// Its own inverse, used both for colours going to the device and for pixels read back: 0x80112233
// becomes 0x80332211. Alpha and green stay put.
uint32_t SwapRB(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

// The surfaces and their render-target stack: every frame's end, every reset
// and the device's release pop all targets; every reset and the shutdown free
// all surfaces.
void PopAllRenderTargets() { GR_D3D_PopAllRenderTargets(); }
void FreeAllSurfaces() { GR_Surface_FreeAll(); }

// Clears by drawing a quad over the viewport, with bit 1 of flags choosing colour and bit 2 depth.
// Matrices, render states and shader are saved first and put back at the end, so the caller's
// drawing carries on unchanged.
void ManualClear(uint32_t deviceColour, float depth, uint32_t flags) {
    Matrix saved[3];
    for (int i = 0; i < 3; ++i) GR_D3D_GetMatrix(i, &saved[i]);
    g_RenderStateCache.SaveStates();
    // The quad is drawn without a shader; the shader comes back after it.
    Shader* const shader = Shader_Applied();
    Shader_SetPending(nullptr);
    if (Shader_Dirty()) Shader_Apply();
    // Z stays enabled even for a colour-only clear, because Direct3D writes no depth while it is
    // off; RS_ZWRITEENABLE below decides whether depth is written.
    g_RenderStateCache.SetRenderState(RS_ZENABLE, 1);
    g_RenderStateCache.SetRenderState(RS_ZFUNC, 8);
    g_RenderStateCache.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateCache.SetRenderState(RS_ALPHATESTENABLE, 0);
    g_RenderStateCache.SetRenderState(RS_LIGHTING, 0);
    g_RenderStateCache.SetRenderState(RS_CULLMODE, 0);
    // A depth-only clear still draws the quad, with all four colour channels masked out.
    g_RenderStateCache.SetRenderState(RS_COLORWRITEENABLE, (flags & 1) ? 15 : 0);
    g_RenderStateCache.SetRenderState(RS_ZWRITEENABLE, (flags & 2) ? 1 : 0);
    GR_SetHalfPixelOffset(false);
    Matrix id;
    // With three identity matrices the corners at -1 and 1 are already clip coordinates, so the
    // quad fills the viewport.
    Matrix_Identity(&id);
    for (int i = 0; i < 3; ++i) GR_D3D_SetMatrix(i, id);
    const GraphicsVertex quad[4] = {{-1, -1, depth, deviceColour},
                                    {-1, 1, depth, deviceColour},
                                    {1, -1, depth, deviceColour},
                                    {1, 1, depth, deviceColour}};
    GraphicsFlush();
    // A quad reaches target 0 only: with more than one bound target each is
    // bound as target 0 in turn (the depth surface with the first only), the
    // others unbound, inside a push and pop of the targets.
    uint64_t kept[kRenderTargetSlots];
    int32_t n = 0;
    // At least 1, so slot 0 is handled even if no limit has been set, and never more than kept can
    // hold.
    const int32_t limit = std::clamp(g_D.renderTargetLimit, 1, kRenderTargetSlots);
    for (int32_t i = 0; i < limit; ++i) {
        const uint64_t target = Graphics_GetRenderTargetSlot(static_cast<uint32_t>(i));
        // Slot 0 is recorded whatever it holds, the others only when bound: slots A, 0, C give
        // kept = A, C and n = 2.
        if (i == 0 || target != 0) kept[n++] = target;
    }
    const uint64_t depthSurface = Graphics_GetDepthSurface();
    // The push happens only for several targets, and its success decides the pop below, so the two
    // stay paired. If it fails, a single quad is drawn with the bindings as they are.
    const bool several = n > 1 && GR_D3D_PushRenderTargets();
    if (several)
        for (int32_t i = 1; i < limit; ++i) Graphics_SetRenderTargetSlot(static_cast<uint32_t>(i), 0);
    for (int32_t k = 0; k < (several ? n : 1); ++k) {
        if (several) {
            Graphics_SetRenderTargetSlot(0, kept[k]);
            Graphics_SetDepthSurface(k == 0 ? depthSurface : GSURFACE_NONE);
        }
        Graphics_DrawPrimitiveUP(GPT_TRIANGLESTRIP, 2, quad);
        // Flushed inside the loop, before the next pass binds another target to slot 0.
        GraphicsFlush();
    }
    if (several) GR_D3D_PopRenderTargets();
    g_RenderStateCache.RestoreStates();
    // Restored while the offset is still off: the saved projection already
    // carries its half-pixel shift.
    for (int i = 0; i < 3; ++i) GR_D3D_SetMatrix(i, saved[i]);
    Shader_SetPending(shader);
    if (Shader_Dirty()) Shader_Apply();
    // Switched on whatever it was before the call, so callers have to be drawing with the offset
    // on.
    GR_SetHalfPixelOffset(true);
}

// Never returns, which GR_D3D_CreateDevice relies on: the code after its calls assumes a window,
// an adapter and a device.
[[noreturn]] void FatalNoDevice() {
    GR_ShowFatalMessage(
        "Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively try "
        "switching your computer to a lower resolution to reduce graphics memory requirements.");
    std::exit(-1);
}

// Takes its input from the globals, so a retry edits g_pp or g_behaviour and calls it again.
bool TryCreate() { return Graphics_CreateDevice(g_window, g_behaviour, g_pp) == GRAPHICS_OK; }

}  // namespace

DeviceState& GR_DeviceState() { return g_D; }
bool GR_D3D_HasDevice() { return g_D.device; }

// Brings graphics up in order: device, batches, world matrix, texture table, state cache, then
// viewport and view. It returns false only for an unsupported colour depth, since
// GR_D3D_CreateDevice either succeeds or ends the program.
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags) {
    WindowState& w = GR_WindowState();
    // The size is held between 1 and the window's client area: asking for 1920 in a 1280 wide
    // window gives 1280, asking for 0 gives 1.
    const int32_t sw = std::max(std::min(width, w.clientWidth), 1), sh = std::max(std::min(height, w.clientHeight), 1);
    const int32_t bits = GR_Display_GetColourDepth();
    if (bits != 16 && bits != 32) {
        GR_ShowFatalMessage(
            "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your "
            "display properties and run again.");
        return false;
    }
    const bool created = GR_D3D_CreateDevice(w.window, sw, sh, flags);
    const GR_RunSettings& run = GR_GetRunSettings();
    GR_Batch_Reset();
    GR_Batch_Configure(run.noVertexBuffers, run.multiVertexBuffers, run.vertexBufferMethod);
    Matrix id;
    Matrix_Identity(&id);
    GR_D3D_SetMatrix(MATRIX_WORLD, id);
    GR_Texture_ResetTable();
    g_RenderStateCache.Init();
    GR_ApplyDefaultStates();
    GR_D3D_Clear(0, 1.0f, 0, 7);
    if (g_D.device) {
        GraphicsFlush();
        GR_SetViewport(0, 0, g_D.backWidth, g_D.backHeight);
        GR_SetViewArea(0, 0, static_cast<float>(g_D.backWidth), static_cast<float>(g_D.backHeight), 0);
        // Takes the requested size, which in full screen can differ from the back buffer, as that
        // has the adapter's size.
        GR_SetScreenSize(sw, sh);
    }
    g_D.sceneDepth = 0;
    DebugOverlay_Init();
    // The 1 x 1 white texture (solid vector fills under a shader).
    if (g_D.whiteTexture < 0 || !GR_Texture_Exists(g_D.whiteTexture)) {
        const uint32_t white = 0xFFFFFFFFu;
        g_D.whiteTexture = GR_Texture_CreateFromData(1, 1, &white, 4);
    }
    return created;
}

// Makes the interface, picks the adapter, fills g_pp and then tries up to three times for a
// device, each time asking for less. Failure at any stage exits the process, so a return means the
// device exists.
bool GR_D3D_CreateDevice(WindowHandle window, int32_t width, int32_t height, uint32_t flags) {
    const GR_RunSettings& run = GR_GetRunSettings();
    g_window = window;
    // Always the 9Ex behaviour: one pool, manual vsync allowed.
    g_D.extended = true;
    g_D.manualVsync = run.manualVsync;
    g_D.vsync = (flags & INFO_VSYNC) != 0;
    GR_SetHeaderInterpolation((flags & INFO_INTERPOLATE) != 0);
    const bool software = (flags & INFO_SOFTWARE_VERTEX) || run.softwareVertexProcessing;
    g_behaviour = software ? 0x22 : 0x42;
    // Without a window there is nothing to create a device on; without any
    // adapter (no context could be made) there is no record to create it
    // from. Both end the program as the last creation retry does.
    if (!window) FatalNoDevice();
    GR_Log("Create D3D9Ex interface\n");
    if (!Graphics_CreateInterface(window)) {
        // Exits rather than returning false: a start-up that goes on without
        // graphics would end with code 0.
        GR_ShowFatalMessage("Failed to create Direct3D 9ex device");
        std::exit(-1);
    }
    g_D.haveInterface = true;
    g_D.writeOnlyPool = 0;
    GR_Log("Enumerate Adapters\n");
    // Has to run before the size and the Intel check, which both read g_adapter.
    GR_D3D_EnumerateAdapters();
    if (g_D.adapterCount < 1) FatalNoDevice();
    GR_D3D_DetectIntel();
    WindowState& ws = GR_WindowState();
    // Full screen drops the requested size for the adapter's own.
    if (flags & INFO_FULLSCREEN) {
        width = g_adapter.width;
        height = g_adapter.height;
    }
    GR_Log("Selected Resolution: %dx%d\n", width, height);
    GR_Log("Prepare to create device\n");
    g_pp = GraphicsPresentParams{};
    g_pp.width = width;
    g_pp.height = height;
    // Manual vsync pairs the flip swap effect with two back buffers, and without it a copy swap
    // uses one. The retries and resets change the two fields together for the same reason.
    g_pp.backBufferCount = g_D.manualVsync ? 2 : 1;
    g_pp.multisample = 0;
    g_pp.swapEffect = g_D.manualVsync ? GSWAP_FLIPEX : GSWAP_COPY;
    g_pp.depthFormat = GFMT_D24S8;
    g_pp.interval = Interval();
    g_D.multisample = 0;
    g_D.swapEffect = g_pp.swapEffect;
    if (flags & INFO_FULLSCREEN) {
        g_pp.windowed = false;
        ws.fullScreen = true;
        // Mirrors ws.fullScreen, 1 for full screen and 0 for windowed; GR_D3D_ResetForWindowMode
        // keeps it in step as well.
        g_SharedWindowBlock[0] = 1;
    } else {
        g_pp.windowed = true;
        ws.fullScreen = false;
        g_SharedWindowBlock[0] = 0;
    }
    GR_Log("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
           software ? "Software vertex processing" : "Hardware vertex processing");
    bool ok = TryCreate();
    if (!ok && g_D.manualVsync) {
        // Cleared before Interval is called, which would otherwise still answer with the manual
        // interval.
        g_D.manualVsync = false;
        g_pp.interval = Interval();
        g_pp.backBufferCount = 1;
        g_pp.swapEffect = GSWAP_COPY;
        ok = TryCreate();
    }
    if (!ok) {
        // The last try gives up the 24-bit depth buffer with its stencil and hardware vertex
        // processing.
        g_pp.depthFormat = GFMT_D16;
        g_pp.swapEffect = GSWAP_DISCARD;
        GR_Log("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        g_behaviour = 0x22;
        ok = TryCreate();
        if (!ok) FatalNoDevice();
    }
    // Set only once creation has succeeded; clears, scenes and frames do nothing while it is
    // false.
    g_D.device = true;
    GR_Log("Creating screen render target\n");
    g_D.backWidth = width;
    g_D.backHeight = height;
    GR_Log("Get Device Caps\n");
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    g_D.multisampleSupport = 0;
    // Each level is a distinct power of two and serves as its own bit: support for 2 and 4 gives
    // 6.
    for (int32_t level : {2, 4, 8, 16})
        if (Graphics_CheckMultisample(level)) g_D.multisampleSupport |= level;
    g_D.renderTargetLimit = static_cast<int32_t>(std::min<uint32_t>(caps.numSimultaneousRTs, 4));
    // -1 means that no new size is waiting; the next reset tests for it.
    ws.pendingWidth = ws.pendingHeight = -1;
    ReportBackBuffer();
    GR_Log("Graphics initialisation end...\n");
    return true;
}

void GR_D3D_SetBackBufferReport(GR_BackBufferReportFn report) { g_backBufferReport = report; }

// Asks for one adapter at most, so the count is 0 or 1 as far as g_adapter goes, and the
// description is empty when there is none.
void GR_D3D_EnumerateAdapters() {
    g_D.adapterCount = Graphics_EnumerateAdapters(&g_adapter, 1);
    g_D.adapterDescription = g_D.adapterCount > 0 ? g_adapter.description : "";
}

// The workarounds come on through the run setting or through the adapter's name. noAdapterCheck
// skips only the name, and the flags are set here but never cleared.
void GR_D3D_DetectIntel() {
    const GR_RunSettings& run = GR_GetRunSettings();
    bool intel = run.adapterWorkarounds;
    if (!run.noAdapterCheck && g_D.adapterCount > 0) {
        std::string lower = g_adapter.description;
        // The cast matters because std::tolower is undefined for negative values, which a plain
        // char above 127 may have.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("intel") != std::string::npos) intel = true;
    }
    if (intel) {
        g_D.manualClears = true;
        g_D.smallBatchBuffers = true;
        GR_Log("Switching to manual clears\n");
    }
}

// Only records the choice; GR_D3D_ResetForWindowMode checks the level against the device and
// applies it. Direct3D 9 multisampling requires the discard swap effect, hence the pairing.
void GR_D3D_SetAntialias(int32_t level) {
    if (level == 2 || level == 4 || level == 8 || level == 16) {
        g_D.multisample = level;
        g_D.swapEffect = GSWAP_DISCARD;
    } else {
        g_D.multisample = 0;
        g_D.swapEffect = GSWAP_COPY;
    }
}
// Takes effect at the next reset, when Interval is read again.
void GR_D3D_SetVSync(bool on) { g_D.vsync = on; }

// Applies the window mode, size, antialiasing and vsync recorded so far in one device reset, then
// brings the window and the stored sizes into line. Returns false without a device or display
// mode, or when the last retry fails.
bool GR_D3D_ResetForWindowMode() {
    WindowState& ws = GR_WindowState();
    // On the way back to a window the saved size becomes the pending one, unless a newer size is
    // already waiting. It is used once and then cleared.
    if (!ws.fullScreen && ws.savedWidth >= 0) {
        if (ws.pendingWidth < 0) {
            ws.pendingWidth = ws.savedWidth;
            ws.pendingHeight = ws.savedHeight;
        }
        ws.savedWidth = ws.savedHeight = -1;
    }
    PopAllRenderTargets();
    int32_t dw, dh, refresh, bits;
    if (!g_D.device || !Window_GetDisplayMode(&dw, &dh, &refresh, &bits)) return false;
    // A level the device does not support falls back to none before it can make the reset fail.
    if (g_D.multisample != 0 && !Graphics_CheckMultisample(g_D.multisample)) {
        g_D.multisample = 0;
        g_D.swapEffect = GSWAP_COPY;
    }
    g_pp.interval = Interval();
    // Read once, since the pending size is used in several places below and cleared only at the
    // end.
    const bool pending = ws.pendingWidth >= 0;
    int32_t w = pending ? ws.pendingWidth : g_D.backWidth, h = pending ? ws.pendingHeight : g_D.backHeight;
    if (ws.fullScreen) {
        if (ws.window) Window_SetStyle(ws.window, ws.fullScreenStyle, true);
        g_pp.windowed = false;
        g_SharedWindowBlock[0] = 1;
        // Full screen takes the adapter's size; a pending size is not lost but kept further down
        // as the windowed size.
        w = g_adapter.width;
        h = g_adapter.height;
        g_D.backWidth = w;
        g_D.backHeight = h;
    } else {
        if (ws.window) Window_SetStyle(ws.window, ws.windowedStyle, false);
        g_pp.windowed = true;
        g_SharedWindowBlock[0] = 0;
        if (!pending) {
            w = ws.windowedWidth;
            h = ws.windowedHeight;
            ws.clientWidth = w;
            ws.clientHeight = h;
        }
    }
    g_pp.width = w;
    g_pp.height = h;
    if (g_D.manualVsync) {
        g_pp.backBufferCount = 2;
        g_pp.swapEffect = GSWAP_FLIPEX;
    } else {
        g_pp.backBufferCount = 1;
        g_pp.swapEffect = g_D.swapEffect;
    }
    g_pp.multisample = g_D.multisample;
    int32_t hr = Graphics_Reset(g_pp);
    if (hr != GRAPHICS_OK) {
        GR_Log("Reset() Failed: %X\n", static_cast<uint32_t>(hr));
        // The first retry gives up manual vsync, and the second gives up multisampling and
        // switches to the discard swap effect.
        if (g_D.manualVsync) {
            g_D.manualVsync = false;
            g_pp.interval = Interval();
            g_pp.swapEffect = g_D.swapEffect;
            g_pp.backBufferCount = 1;
            hr = Graphics_Reset(g_pp);
        }
        if (hr != GRAPHICS_OK) {
            g_D.multisample = 0;
            g_pp.multisample = 0;
            g_D.swapEffect = GSWAP_DISCARD;
            g_pp.swapEffect = GSWAP_DISCARD;
            GR_Log("Change SWAP+Multisample type effect, try Reset() again\n");
            // Returning here leaves the pending size in place, so a later reset can still apply
            // it.
            if (Graphics_Reset(g_pp) != GRAPHICS_OK) return false;
        }
    }
    ++g_D.resets;
    if (pending) {
        if (!ws.fullScreen) {
            g_D.backWidth = ws.pendingWidth;
            g_D.backHeight = ws.pendingHeight;
        }
        GR_SetScreenSize(g_D.backWidth, g_D.backHeight);
    }
    if (!ws.fullScreen) {
        if (pending) {
            w = ws.pendingWidth;
            h = ws.pendingHeight;
            ws.windowedWidth = w;
            ws.windowedHeight = h;
        } else {
            w = ws.windowedWidth;
            h = ws.windowedHeight;
        }
        ws.clientWidth = g_D.backWidth = w;
        ws.clientHeight = g_D.backHeight = h;
        if (!ws.skipCentring && ws.window) {
            // Centres the window on the display: 1280 wide on 1920 gives x = 320.
            const int32_t x = (GR_Display_GetWidth() - w) / 2, y = (GR_Display_GetHeight() - h) / 2;
            Window_SetRect(ws.window, x, y, w, h);
            GR_SetScreenSize(w, h);
        }
    } else if (pending) {
        // The size waits here for the return to a window.
        ws.windowedWidth = ws.pendingWidth;
        ws.windowedHeight = ws.pendingHeight;
    }
    // A one-time request: it holds for this reset only, and the next one centres again.
    ws.skipCentring = false;
    GR_D3D_Clear(0, 1.0f, 0, 7);
    ws.pendingWidth = ws.pendingHeight = -1;
    GR_ApplyDefaultStates();
    ReportBackBuffer();
    return true;
}

// Frees the surfaces before the reset, so code that draws to surfaces has to make them again
// afterwards. The outcome stays in lastResetOk.
void GR_D3D_ResetDevice() {
    FreeAllSurfaces();
    g_D.lastResetOk = GR_D3D_ResetForWindowMode();
    if (!g_D.lastResetOk) return;
    GR_D3D_Clear(0, 1.0f, 0, 7);
    GR_ApplyDefaultStates();
}

// Opens the frame's scene once; a second call before GR_D3D_EndScene returns at the guard. A lost
// device is reset here, before any drawing of the frame.
void GR_D3D_BeginScene() {
    if (!g_D.device || g_D.sceneDepth != 0) return;
    g_D.sceneStart = Timing_Time();
    const int32_t coop = Graphics_TestCooperativeLevel();
    if (coop == GRAPHICS_ERR_DEVICENOTRESET || coop == GRAPHICS_ERR_DEVICELOST) GR_D3D_ResetDevice();
    Graphics_BeginScene();
    PopAllRenderTargets();
    WindowState& ws = GR_WindowState();
    int32_t cw, ch;
    // Read anew each frame, so a window resized by the user is picked up; on failure the old size
    // stays.
    if (ws.window && Window_GetClientSize(ws.window, &cw, &ch)) {
        ws.clientWidth = cw;
        ws.clientHeight = ch;
    }
    Timing_ResetFrame();
    // Set last; from here on GR_D3D_Clear takes effect.
    g_D.sceneDepth = 1;
}

void GR_D3D_EndScene() {
    if (!g_D.device || g_D.sceneDepth != 1) return;
    GraphicsFlush();
    DebugOverlay_EndFrame();
    g_D.sceneDepth = 0;
    GraphicsFlush();
    GR_BatchFrameReset();
    Graphics_EndScene();
    PopAllRenderTargets();
    // presentTime is still the previous frame's: this frame presents next.
    const int64_t frame = g_D.presentTime + static_cast<int64_t>(Timing_Time() - g_D.sceneStart);
    // Times are in microseconds: 12000 for the scene plus 4000 for the previous present make
    // 16000, or 62.5 frames per second.
    g_D.realFps = 1000000.0f / static_cast<float>(frame);
}

bool GR_D3D_Present() {
    GR_Window_ShowFirstFrame();
    // Manual vsync waits in the swap itself (swap interval 1).
    return Graphics_Present() == GRAPHICS_OK;
}

bool GR_D3D_StartFrame() {
    if (!g_D.device) return false;
    GR_D3D_BeginScene();
    return true;
}

// GR_D3D_EndScene must run before presentTime is zeroed, because it adds the previous frame's
// value. A frame that is not presented leaves 0, and the frame counter does not move.
bool GR_D3D_EndFrame(bool present) {
    if (!g_D.device) return false;
    GR_D3D_EndScene();
    g_D.presentTime = 0;
    if (present) {
        const uint64_t t0 = Timing_Time();
        GR_D3D_Present();
        g_D.presentTime = static_cast<int64_t>(Timing_Time() - t0);
        ++Timing_FrameCounter;
    }
    return true;
}

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    // Clears count only inside a scene, between GR_D3D_BeginScene and GR_D3D_EndScene; outside it
    // the call does nothing.
    if (!g_D.device || flags == 0 || g_D.sceneDepth != 1) return;
    GraphicsFlush();
    // Script colours have red in the low byte and the device wants it in the third, so the swap
    // serves both ways of clearing.
    const uint32_t device = SwapRB(colour);
    if (g_D.manualClears) {
        ManualClear(device, depth, flags);
        return;
    }
    Graphics_Clear(flags & 7, device, depth, stencil);
}

bool GR_D3D_ShadersSupported() {
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    // Direct3D marks the shader kind in the high word of the version, so only the low word is
    // compared: 0xFFFE0300 becomes 0x0300, which is at least 2.0.
    return (caps.vertexShaderVersion & 0xFFFF) >= 0x0200 && (caps.pixelShaderVersion & 0xFFFF) >= 0x0200;
}

bool GR_GrabScreenRect(int32_t x, int32_t y, int32_t w, int32_t h, GR_Grab* out) {
    *out = GR_Grab{};
    const GR_Rect vis = GR_GetVisibleRect();
    const int32_t visW = vis.right - vis.left, visH = vis.bottom - vis.top;
    // Cuts off the part left of the screen, and w must change before x is zeroed: x = -10 with w =
    // 50 becomes x = 0 with w = 40.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = std::min(w, visW - x);
    h = std::min(h, visH - y);
    if (w < 1 || h < 1) return false;
    // Slot 0's target: the back buffer, or the surface drawn into.
    uint32_t* block = GR_D3D_GrabBackBuffer(x + w, y + h, x, y, &w, &h);
    if (!block) return false;
    // The grab receives w and h by pointer and may change them, so the copy and the recorded size
    // use the values after the call.
    out->pixels.assign(block, block + static_cast<size_t>(w) * static_cast<size_t>(h));
    MEM_FREE(block);
    out->width = w;
    out->height = h;
    return true;
}

uint32_t GR_GetPixel(int32_t x, int32_t y) {
    int32_t sw, sh;
    GR_GetScreenSize(&sw, &sh);
    if (x < 0 || y < 0 || x >= sw || y >= sh) return 0;
    int32_t w = 1, h = 1;
    // Asks for a 1 x 1 block, of which only the first pixel is used.
    uint32_t* block = GR_D3D_GrabBackBuffer(sw, sh, x, y, &w, &h);
    if (!block) return 0;
    const uint32_t pixel = block[0];
    MEM_FREE(block);
    // Back to the script's byte order; the top byte still holds the target's alpha.
    return SwapRB(pixel);
}

// Everything that lives on the device goes first and the device last.
void GR_D3D_Finish() {
    GR_Texture_Free(g_D.whiteTexture);
    g_D.whiteTexture = -1;
    FreeAllSurfaces();
    // Frozen script vertex buffers keep their records, not their device buffers.
    VertexBuffer_ReleaseDeviceBuffers();
    GR_D3D_ReleaseDevice();
}

void GR_D3D_ReleaseDevice() {
    PopAllRenderTargets();
    GR_FreeVertexBuffers();
    if (g_D.device) Graphics_ReleaseDevice();
    // The interface created the device and is released after it.
    if (g_D.haveInterface) Graphics_ReleaseInterface();
    // Kept across the wipe of g_D, so the count goes on over a later device creation.
    const int32_t resets = g_D.resets;
    g_D = DeviceState{};
    g_D.resets = resets;
    GR_WindowState().savedWidth = GR_WindowState().savedHeight = -1;
}
