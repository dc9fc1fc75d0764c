/*
 * Keeps a requested and an applied copy of the engine's render and sampler states, so that the
 * device is sent only what differs. The setters write engine values into the cache, which marks
 * dirty bits. Flush walks those bits, and the two GR_D3D_Apply functions translate each value to
 * its D3D9 number and make the device call. Settings that must outlive a translation, such as fog
 * distances in script units, stay in g_S, from which GR_ApplyDefaultStates rebuilds the states
 * before forcing them all out. Texture blending bypasses the cache, so the open batch is drawn
 * before it changes.
 */
#include "Files/Graphics/RenderStateCache.h"

#include <cstring>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/Graphics.h"

RenderStateCache g_RenderStateCache;

namespace {

constexpr int32_t kSamplers = kSamplerStages * kSamplerKinds;
constexpr uint32_t kNone = 0;  // no D3D9 state

// id → D3D9 render state.
constexpr uint32_t kD3DState[kRenderStateCount] = {
    kNone,           GRS_ZENABLE,        GRS_FILLMODE,      GRS_SHADEMODE,        GRS_ZWRITEENABLE,
    GRS_ALPHATESTENABLE, GRS_SRCBLEND,   GRS_DESTBLEND,     GRS_CULLMODE,         GRS_ZFUNC,
    GRS_ALPHAREF,    GRS_ALPHAFUNC,      GRS_ALPHABLENDENABLE, GRS_FOGENABLE,     kNone,
    GRS_FOGCOLOR,    GRS_FOGTABLEMODE,   GRS_FOGSTART,      GRS_FOGEND,           kNone,
    GRS_RANGEFOGENABLE, GRS_LIGHTING,    kNone,             GRS_FOGVERTEXMODE,    GRS_COLORWRITEENABLE,
    GRS_STENCILENABLE, GRS_STENCILFAIL,  GRS_STENCILZFAIL,  GRS_STENCILPASS,      GRS_STENCILFUNC,
    GRS_STENCILREF,  GRS_STENCILMASK,    GRS_STENCILWRITEMASK,
};

// Copies the bits unchanged, because D3D9 takes the fog distances as floats packed into a 32-bit
// state value: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Indexed by engine id and holding engine values, not D3D9 ones: entries 6 and 7 are 5 and 6, the
// same factors as the normal blend mode, and entry 8 is 0, which Translate turns into D3D9's 1 (no
// culling).
const uint32_t kDefaults[kRenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, FloatBits(0.0f), FloatBits(1.0f), 0, 0, 0, 0, 3, 15, 0, 1,
    1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,
};

// Values outside 1..7 become 8, D3D9's "always pass", so 0 passes everything rather than reaching
// the device as an invalid comparison.
uint32_t Compare(uint32_t v) { return v >= 1 && v <= 7 ? v : 8; }
// Values outside 2..17 become 1, D3D9's zero factor.
uint32_t Blend(uint32_t v) { return v >= 2 && v <= 17 ? v : 1; }
// Values outside 2..8 become 1, D3D9's "keep".
uint32_t StencilOp(uint32_t v) { return v >= 2 && v <= 8 ? v : 1; }
uint32_t FogMode(uint32_t v) { return v <= 2 ? v : 3; }

// Turns an engine value into one D3D9 accepts. Enumerated states fall back to a fixed choice when
// out of range; switches, references, masks, colours and float bits go through the default case
// untouched.
uint32_t Translate(int32_t id, uint32_t v) {
    switch (id) {
        case RS_FILLMODE:
            return v == 1 ? 1 : v == 2 ? 2 : 3;
        case RS_SHADEMODE:
            return v == 1 ? 1 : 2;
        case RS_SRCBLEND:
        case RS_DESTBLEND:
            return Blend(v);
        case RS_CULLMODE:
            // Engine numbering is one below D3D9's here: 1 gives 2 (clockwise), 2 gives 3
            // (counter-clockwise), and 0 or anything else gives 1 (none).
            return v == 1 ? 2 : v == 2 ? 3 : 1;
        case RS_ZFUNC:
        case RS_ALPHAFUNC:
        case RS_STENCILFUNC:
            return Compare(v);
        case RS_FOGTABLEMODE:
        case RS_FOGVERTEXMODE:
            return FogMode(v);
        case RS_COLORWRITEENABLE:
            return v & 15;
        case RS_STENCILFAIL:
        case RS_STENCILZFAIL:
        case RS_STENCILPASS:
            return StencilOp(v);
        default:
            return v;
    }
}

// Related state kept beside the cache.
struct CacheSideState {
    bool hidden = true;
    bool fogEnabled = false;
    uint32_t fogColour = 0;  // 0xAARRGGBB
    float fogStart = 0, fogEnd = 1.0f;
    bool interpolation[kSamplerStages] = {true, true, true, true, true, true, true, true};
    bool repeat[kSamplerStages] = {};
    bool headerInterpolation = false;
    int32_t bindStage = 0;
};
CacheSideState g_S;

}  // namespace

// ---------------------------------------------------------------- cache

void RenderStateCache::Init() {
    std::memcpy(m_applied, kDefaults, sizeof m_applied);
    std::memcpy(m_requested, kDefaults, sizeof m_requested);
    // All 33 bits are set although both copies agree, since the device's real values are not known
    // yet; the next flush sends the defaults.
    m_dirty = (uint64_t{1} << kRenderStateCount) - 1;
    std::memset(m_appliedSampler, 0, sizeof m_appliedSampler);
    std::memset(m_requestedSampler, 0, sizeof m_requestedSampler);
    m_dirtySampler = 0;
    m_anyDirty = m_dirty;
    // The header flag is carried over the reset of the side state, so it may be set before Init
    // runs.
    const bool header = g_S.headerInterpolation;
    g_S = CacheSideState{};
    g_S.headerInterpolation = header;
    GR_3D_SetPerspectiveFlag(true);
}

void RenderStateCache::SetRenderState(int32_t id, uint32_t value) {
    if (id < 0 || id >= kRenderStateCount || m_requested[id] == value) return;
    const uint64_t bit = uint64_t{1} << id;
    // The bit follows the difference from the device, not from the last request. With 1 applied, a
    // request for 0 sets the bit and a following request for 1 clears it, so nothing is sent.
    if (value != m_applied[id])
        m_dirty |= bit;
    else
        m_dirty &= ~bit;
    m_requested[id] = value;
    // State and sampler bits overlap in this union (bit 3 may mean either), so only zero or
    // non-zero carries meaning.
    m_anyDirty = m_dirty | m_dirtySampler;
}

void RenderStateCache::SetSamplerState(int32_t stage, int32_t kind, uint32_t value) {
    if (stage < 0 || stage >= kSamplerStages || kind < 0 || kind >= kSamplerKinds) return;
    // Four kinds per stage: stage 2, kind 3 is entry 11 and dirty bit 11. Flush undoes this with /
    // and %.
    const int32_t i = stage * kSamplerKinds + kind;
    if (m_requestedSampler[i] == value) return;
    const uint64_t bit = uint64_t{1} << i;
    if (value != m_appliedSampler[i])
        m_dirtySampler |= bit;
    else
        m_dirtySampler &= ~bit;
    m_requestedSampler[i] = value;
    m_anyDirty = m_dirty | m_dirtySampler;
}

uint32_t RenderStateCache::GetRenderState(int32_t id) const {
    return id >= 0 && id < kRenderStateCount ? m_requested[id] : 0;
}
uint32_t RenderStateCache::GetSamplerState(int32_t stage, int32_t kind) const {
    if (stage < 0 || stage >= kSamplerStages || kind < 0 || kind >= kSamplerKinds) return 0;
    return m_requestedSampler[stage * kSamplerKinds + kind];
}

void RenderStateCache::Flush() {
    if (m_dirty != 0) {
        for (int32_t id = 0; id < kRenderStateCount; ++id) {
            if ((m_dirty & (uint64_t{1} << id)) == 0) continue;
            GR_D3D_ApplyRenderState(id, m_requested[id]);
            // Recorded even for ids that have no D3D9 state, so their bits clear like the others.
            m_applied[id] = m_requested[id];
        }
        m_dirty = 0;
    }
    if (m_dirtySampler != 0) {
        for (int32_t i = 0; i < kSamplers; ++i) {
            if ((m_dirtySampler & (uint64_t{1} << i)) == 0) continue;
            GR_D3D_ApplySamplerState(i / kSamplerKinds, i % kSamplerKinds, m_requestedSampler[i]);
            m_appliedSampler[i] = m_requestedSampler[i];
        }
        m_dirtySampler = 0;
    }
    m_anyDirty = 0;
}

// Resends every requested value whatever the applied copy says, for when the device has lost its
// states, as after a reset.
void RenderStateCache::ForceAll() {
    m_dirty = (uint64_t{1} << kRenderStateCount) - 1;
    m_dirtySampler = (uint64_t{1} << kSamplers) - 1;
    m_anyDirty = m_dirty | m_dirtySampler;
    Flush();
}

// There is one save slot: a second save replaces the first.
void RenderStateCache::SaveStates() {
    std::memcpy(m_saved, m_requested, sizeof m_saved);
    std::memcpy(m_savedSampler, m_requestedSampler, sizeof m_savedSampler);
}
// Goes through the setters, so only values changed since the save become dirty, and the device
// sees them at the next flush.
void RenderStateCache::RestoreStates() {
    for (int32_t id = 0; id < kRenderStateCount; ++id) SetRenderState(id, m_saved[id]);
    for (int32_t i = 0; i < kSamplers; ++i) SetSamplerState(i / kSamplerKinds, i % kSamplerKinds, m_savedSampler[i]);
}
// Skips id 0: out[0] is id 1 and out[31] is id 32.
void RenderStateCache::WriteStates(uint32_t out[32]) const { std::memcpy(out, m_requested + 1, 32 * 4); }

void GR_D3D_ApplyRenderState(int32_t id, uint32_t value) {
    if (id < 0 || id >= kRenderStateCount || kD3DState[id] == kNone) return;
    Graphics_SetRenderState(kD3DState[id], Translate(id, value));
}
void GR_D3D_ApplySamplerState(int32_t stage, int32_t kind, uint32_t value) {
    if (stage < 0 || stage >= kSamplerStages || kind < 0 || kind >= kSamplerKinds) return;
    static const uint32_t kType[kSamplerKinds] = {GSAMP_MAGFILTER, GSAMP_MINFILTER, GSAMP_ADDRESSU, GSAMP_ADDRESSV};
    // Zero means linear or wrap; any other value means point or clamp.
    const uint32_t sent = kind < 2 ? (value == 0 ? GTEXF_LINEAR : GTEXF_POINT)
                                   : (value == 0 ? GTADDRESS_WRAP : GTADDRESS_CLAMP);
    Graphics_SetSamplerState(static_cast<uint32_t>(stage), kType[kind], sent);
}

// ---------------------------------------------------------------- setters

void GR_SetBlendMode(int32_t mode) {
    uint32_t src = 5, dst = 6;  // normal: source alpha, inverse source alpha
    if (mode == 1) src = 5, dst = 2;       // add: source alpha, one
    else if (mode == 2) src = 5, dst = 4;  // max: source alpha, inverse source colour
    else if (mode == 3) src = 1, dst = 4;  // subtract: zero, inverse source colour
    g_RenderStateCache.SetRenderState(RS_SRCBLEND, src);
    g_RenderStateCache.SetRenderState(RS_DESTBLEND, dst);
}
void GR_SetBlendModeExt(uint32_t source, uint32_t destination) {
    g_RenderStateCache.SetRenderState(RS_SRCBLEND, source);
    g_RenderStateCache.SetRenderState(RS_DESTBLEND, destination);
}
void GR_SetColourWriteEnable(bool r, bool g, bool b, bool a) {
    // Red is bit 0 and alpha bit 3, as in D3D9's mask: red and alpha alone give 9.
    g_RenderStateCache.SetRenderState(RS_COLORWRITEENABLE, (r ? 1u : 0u) | (g ? 2u : 0u) | (b ? 4u : 0u) | (a ? 8u : 0u));
}
void GR_SetAlphaTest(bool on) {
    if (GR_D3D_HasDevice()) g_RenderStateCache.SetRenderState(RS_ALPHATESTENABLE, on ? 1 : 0);
}
bool GR_GetAlphaTest() { return g_RenderStateCache.GetRenderState(RS_ALPHATESTENABLE) != 0; }
void GR_SetAlphaTestRef(uint32_t value) { g_RenderStateCache.SetRenderState(RS_ALPHAREF, value); }
uint32_t GR_GetAlphaTestRef() { return g_RenderStateCache.GetRenderState(RS_ALPHAREF); }

void GR_SetTextureInterpolationExt(int32_t stage, bool on) {
    if (stage < 0 || stage >= kSamplerStages) return;
    g_S.interpolation[stage] = on;
    // The sampler value is inverted: on stores 0, which is sent as linear. Kinds 0 and 1 are
    // magnification and minification.
    g_RenderStateCache.SetSamplerState(stage, 0, on ? 0 : 1);
    g_RenderStateCache.SetSamplerState(stage, 1, on ? 0 : 1);
}
void GR_SetTextureInterpolation(bool on) {
    for (int32_t s = 0; s < kSamplerStages; ++s) GR_SetTextureInterpolationExt(s, on);
}
bool GR_GetTextureInterpolation() { return g_S.interpolation[0]; }
void GR_SetTextureRepeatExt(int32_t stage, bool on) {
    if (stage < 0 || stage >= kSamplerStages) return;
    g_S.repeat[stage] = on;
    g_RenderStateCache.SetSamplerState(stage, 2, on ? 0 : 1);
    g_RenderStateCache.SetSamplerState(stage, 3, on ? 0 : 1);
}
void GR_SetTextureRepeat(bool on) {
    for (int32_t s = 0; s < kSamplerStages; ++s) GR_SetTextureRepeatExt(s, on);
}
bool GR_GetTextureRepeat() { return g_S.repeat[0]; }
void GR_SetTextureBlending(bool on) {
    // Vertices already batched must be drawn under the old blending, since this change reaches the
    // device without waiting for a cache flush.
    GraphicsFlush();
    GR_D3D_SetTextureBlending(on);
}

void GR_3D_SetHidden(bool on) {
    g_S.hidden = on;
    // The depth test needs both the 3D mode and the flag. The flag is remembered while the mode is
    // off, so GR_ApplyDefaultStates can work out the state again.
    g_RenderStateCache.SetRenderState(RS_ZENABLE, GR_3D_GetMode() && on ? 1 : 0);
}
bool GR_3D_GetHidden() { return g_S.hidden; }
void GR_3D_SetCulling(bool on) { g_RenderStateCache.SetRenderState(RS_CULLMODE, on ? 2 : 0); }
void GR_3D_SetLighting(bool on) { g_RenderStateCache.SetRenderState(RS_LIGHTING, on ? 1 : 0); }
void GR_3D_SetShading(bool smooth) { g_RenderStateCache.SetRenderState(RS_SHADEMODE, smooth ? 2 : 1); }
void GR_3D_SetZWriteEnable(bool on) { g_RenderStateCache.SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0); }

void GR_3D_SetFog(bool enabled, uint32_t colour, double start, double end) {
    // Drops the fraction and keeps 16 bits: 100.7 becomes 100.
    g_S.fogStart = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(start)));
    g_S.fogEnd = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(end)));
    // Swaps red and blue and makes alpha opaque: script red 0x000000FF becomes 0xFFFF0000.
    g_S.fogColour = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    const bool table = (caps.rasterCaps & GRASTERCAPS_FOGTABLE) != 0;
    // Vertex fog is only the fallback when the device has no table fog. With neither, fog stays
    // off and GR_3D_GetFogEnabled reports false even if it was asked for.
    const bool vertex = !table && (caps.rasterCaps & GRASTERCAPS_FOGVERTEX) != 0;
    if (enabled && (table || vertex)) {
        g_S.fogEnabled = true;
        g_RenderStateCache.SetRenderState(RS_FOGENABLE, 1);
        if (table) {
            g_RenderStateCache.SetRenderState(RS_FOGTABLEMODE, 3);
        } else {
            g_RenderStateCache.SetRenderState(RS_FOGVERTEXMODE, 3);
            g_RenderStateCache.SetRenderState(RS_RANGEFOGENABLE, 1);
        }
        g_RenderStateCache.SetRenderState(RS_FOGCOLOR, g_S.fogColour);
        GR_3D_UpdateFogRange();
    } else {
        g_S.fogEnabled = false;
        g_RenderStateCache.SetRenderState(RS_FOGENABLE, 0);
    }
}
bool GR_3D_GetFogEnabled() { return g_S.fogEnabled; }

// Under an orthographic projection the distances are rescaled to the 0..1 depth between the near
// and far planes: with near 0 and far 200, a start of 50 becomes 0.25. The result rests on the
// projection at the time of the call, so changing it calls for another update. g_S keeps the
// unscaled distances, so repeated calls don't compound.
void GR_3D_UpdateFogRange() {
    float start = g_S.fogStart, end = g_S.fogEnd;
    if (GR_3D_IsOrthographic()) {
        const float n = GR_3D_GetNear(), f = GR_3D_GetFar();
        start = (start - n) / (f - n);
        end = (end - n) / (f - n);
    }
    g_RenderStateCache.SetRenderState(RS_FOGSTART, FloatBits(start));
    g_RenderStateCache.SetRenderState(RS_FOGEND, FloatBits(end));
}

void GR_SetHeaderInterpolation(bool on) { g_S.headerInterpolation = on; }

void GR_ApplyDefaultStates() {
    if (!GR_D3D_HasDevice()) return;
    g_S.bindStage = 0;
    g_RenderStateCache.SetRenderState(RS_ALPHABLENDENABLE, 1);
    g_RenderStateCache.SetRenderState(RS_ZENABLE, GR_3D_GetMode() && g_S.hidden ? 1 : 0);
    // The stored colour is already the device colour; give the setter the
    // script colour it came from.
    const uint32_t c = g_S.fogColour;
    // Without this swap back, GR_3D_SetFog would exchange red and blue on every call.
    const uint32_t script = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    GR_3D_SetFog(g_S.fogEnabled, script, g_S.fogStart, g_S.fogEnd);
    // Unbinding the stage-0 texture belongs to the device textures.
    GR_SetTextureInterpolation(g_S.headerInterpolation);
    GraphicsFlush();
    // Textured draws take the vertex colour and alpha (the device's own
    // default takes the texture's alpha alone).
    GR_D3D_SetTextureBlending(true);
    // Stage 0's flag is spread to all eight stages, replacing any per-stage choice.
    GR_SetTextureRepeat(g_S.repeat[0]);
    // Comes last so that the values set above go out together with every state they left
    // unchanged.
    g_RenderStateCache.ForceAll();
}
