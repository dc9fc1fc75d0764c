// The one cache of engine render states (ids 1-32) and sampler states (8
// stages × 4 kinds) through which every state change goes, and the engine's
// state setters on top of it (blending, alpha test, colour mask, texture
// filtering and addressing, the 3D switches and fog).
//
// A request that leaves the requested value unchanged costs one comparison; a
// value changed and changed back before the next flush leaves nothing dirty.
// Flush sends only what differs from the device, translated to D3D9 values.
// Thread: main thread.
#pragma once

#include <cstdint>

constexpr int32_t kRenderStateCount = 33;  // ids 0-32; 0 is never sent
constexpr int32_t kSamplerStages = 8;
constexpr int32_t kSamplerKinds = 4;  // 0 mag filter, 1 min filter, 2 address U, 3 address V

// Engine render-state ids.
enum : int32_t {
    RS_ZENABLE = 1,
    RS_FILLMODE,
    RS_SHADEMODE,
    RS_ZWRITEENABLE,
    RS_ALPHATESTENABLE,
    RS_SRCBLEND,
    RS_DESTBLEND,
    RS_CULLMODE,
    RS_ZFUNC,
    RS_ALPHAREF,
    RS_ALPHAFUNC,
    RS_ALPHABLENDENABLE,
    RS_FOGENABLE,
    RS_UNUSED14,
    RS_FOGCOLOR,
    RS_FOGTABLEMODE,
    RS_FOGSTART,
    RS_FOGEND,
    RS_UNUSED19,
    RS_RANGEFOGENABLE,
    RS_LIGHTING,
    RS_UNUSED22,
    RS_FOGVERTEXMODE,
    RS_COLORWRITEENABLE,
    RS_STENCILENABLE,
    RS_STENCILFAIL,
    RS_STENCILZFAIL,
    RS_STENCILPASS,
    RS_STENCILFUNC,
    RS_STENCILREF,
    RS_STENCILMASK,
    RS_STENCILWRITEMASK,
};

class RenderStateCache {
  public:
    void Init();
    // Ids above 32 (and stages above 7, kinds above 3) change nothing: the
    // tables have no room for them.
    void SetRenderState(int32_t id, uint32_t value);
    void SetSamplerState(int32_t stage, int32_t kind, uint32_t value);
    uint32_t GetRenderState(int32_t id) const;
    uint32_t GetSamplerState(int32_t stage, int32_t kind) const;
    void Flush();
    void ForceAll();
    void SaveStates();
    void RestoreStates();
    // The 32 requested values of ids 1-32 as 32-bit words, the block the
    // debugger's reply carries (its buffer writer is not built here).
    void WriteStates(uint32_t out[32]) const;
    // The batcher tests this before every append.
    uint64_t AnyDirty() const { return m_anyDirty; }

  private:
    uint64_t m_dirty = 0;
    uint32_t m_applied[kRenderStateCount] = {};
    uint32_t m_requested[kRenderStateCount] = {};
    uint64_t m_dirtySampler = 0;
    uint32_t m_appliedSampler[kSamplerStages * kSamplerKinds] = {};
    uint32_t m_requestedSampler[kSamplerStages * kSamplerKinds] = {};
    uint64_t m_anyDirty = 0;
    uint32_t m_saved[kRenderStateCount] = {};
    uint32_t m_savedSampler[kSamplerStages * kSamplerKinds] = {};
};

extern RenderStateCache g_RenderStateCache;

// One device call each, translated as the state table says; ids without a
// D3D9 state and stages above 7 do nothing.
void GR_D3D_ApplyRenderState(int32_t id, uint32_t value);
void GR_D3D_ApplySamplerState(int32_t stage, int32_t kind, uint32_t value);

// ---- engine setters
void GR_SetBlendMode(int32_t mode);  // 1 add, 2 max, 3 subtract, other normal
void GR_SetBlendModeExt(uint32_t source, uint32_t destination);
void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void GR_SetAlphaTest(bool on);
bool GR_GetAlphaTest();
void GR_SetAlphaTestRef(uint32_t value);
uint32_t GR_GetAlphaTestRef();
void GR_SetTextureInterpolation(bool on);
void GR_SetTextureInterpolationExt(int32_t stage, bool on);
bool GR_GetTextureInterpolation();
void GR_SetTextureRepeat(bool on);
void GR_SetTextureRepeatExt(int32_t stage, bool on);
bool GR_GetTextureRepeat();
void GR_SetTextureBlending(bool on);
void GR_3D_SetHidden(bool on);
bool GR_3D_GetHidden();
void GR_3D_SetCulling(bool on);
void GR_3D_SetLighting(bool on);
void GR_3D_SetShading(bool smooth);
void GR_3D_SetZWriteEnable(bool on);
// colour 0x00BBGGRR; start and end are taken as 16-bit whole numbers.
void GR_3D_SetFog(bool enabled, uint32_t colour, double start, double end);
bool GR_3D_GetFogEnabled();
void GR_3D_UpdateFogRange();
// The header's linear-filtering flag (info flag 0x8), applied at start-up and
// after every reset.
void GR_SetHeaderInterpolation(bool on);
void GR_ApplyDefaultStates();

// Draws the open batch, then flushes this cache (Graphics_VertexBatch).
void GraphicsFlush();
