// Graphics layer, test back end: a recording device that keeps every call with
// its arguments, and a memory back buffer (colour, depth, stencil) that clears
// fill and read-back reads. Draws are recorded, not rasterised.
#include "Platform/Graphics/Graphics.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "Platform/Graphics/test/GraphicsFake.h"

namespace {
// Calls land here in the order they arrive, and many are added before their arguments are checked,
// so a refused call can still appear in the list. Whether it worked has to be read from the return
// value, from the bad flag, or from a texture field of 0 on the create calls.
std::vector<GraphicsCall> g_calls;
bool g_latestFrameOnly = false;
bool g_interface = false;
bool g_device = false;
bool g_failInterface = false;
// The failure counters count down: with 2 here, the next two creations that get as far as the
// counter fail and the third goes through. The reset, buffer, lock, texture and read counters work
// the same way.
int32_t g_failCreate = 0;
int32_t g_failReset = 0;
int32_t g_adapterCount = 1;
char g_description[512] = "Recording device";
// Bit n set means n samples are offered, so the start value offers 2, 4 and 8 and
// Graphics_CheckMultisample(3) is false.
uint32_t g_msMask = (1u << 2) | (1u << 4) | (1u << 8);
GraphicsCaps g_caps{GRASTERCAPS_FOGTABLE | GRASTERCAPS_FOGVERTEX, 0xFFFE0300u, 0xFFFF0300u, 4};
int32_t g_coop = GRAPHICS_OK;
GraphicsPresentParams g_params;
std::vector<uint32_t> g_colour;
// One float per back buffer pixel, in rows from the top as in g_colour. SizeBuffers gives both the
// same length, which the index sums in the read functions rely on.
std::vector<float> g_depth;
// Whether the back buffer (colour, depth) is known to hold one value, the
// last clear's: a clear to that value again changes nothing and is not
// refilled, which keeps a long run of frames from spending its time filling
// memory. Anything that hands out the colour pixels forgets it.
bool g_colourUniform = false, g_depthUniform = false;
uint32_t g_colourValue = 0;
float g_depthValue = 1.0f;
// The caller may write through the pointer, so the "one value" knowledge is dropped first.
// Otherwise a clear to 0, a write of some pixels and a second clear to 0 would skip the refill and
// leave the written pixels standing. Fetch the pointer again after a clear before writing more.
std::vector<uint32_t>* ColourPixels() {
    g_colourUniform = false;
    return &g_colour;
}

// A lock hands out an address inside data. That address holds until the buffer is released,
// because data is not resized after creation and a std::map does not move its entries when others
// are added. While locked is set, a second lock is refused and a draw from the buffer is marked
// bad.
struct FakeBuffer {
    std::vector<uint8_t> data;
    bool dynamic = false, locked = false;
};
std::map<uint32_t, FakeBuffer> g_buffers;
std::map<uint32_t, std::vector<GraphicsVertexElement>> g_decls;
// Buffers and declarations draw from this one counter, so a live handle of one kind cannot be
// taken for the other. It starts at 1 because 0 stands for failure or nothing bound.
uint32_t g_nextHandle = 1;
int32_t g_failBuffers = 0, g_failLocks = 0;
bool g_keepBytes = true;
// A declaration wins over the FVF: while g_decl is not 0, draws are recorded with fvf 0. g_fvf
// keeps its value meanwhile and counts again once the declaration is unbound.
uint32_t g_fvf = 0, g_decl = 0, g_streamBuffer = 0, g_streamStride = 0;
uint64_t g_streamOffset = 0;
uint64_t g_textures[8] = {};

// Every change that may touch a colour surface's pixels takes a new number
// from g_pixelVersion; a texture resolved from a surface remembers which
// surface and number it copied, so resolving the same unchanged surface again
// (a game's application surface every frame) copies nothing.
uint64_t g_pixelVersion = 0;
// Pixel contents are kept for level 0 alone. Uploads to other levels are checked and recorded, but
// their bytes live just in the recorded call.
struct FakeTexture {
    GraphicsFakeTexture t;
    bool compressed = false;
    uint64_t resolvedFrom = 0, resolvedVersion = 0;  // 0: level 0 is not a surface's copy
};
// Colour surfaces keep their pixels (clears, copies and writes change them;
// draws do not), depth surfaces only their size.
struct FakeSurface {
    int32_t width = 0, height = 0;
    bool depth = false;
    // Stays empty for a depth surface, so code that indexes it has to rule out depth first, as
    // PixelsOf and Graphics_ResolveSurface do.
    std::vector<uint32_t> pixels;
    // Whether every pixel is known to be value (the last fill's), and the
    // pixels' version (see g_pixelVersion).
    bool uniform = true;
    uint32_t value = 0;
    uint64_t version = 0;
    // Filling with the colour the surface already holds leaves the version alone, so a texture
    // resolved earlier still counts as current. Example: fill with A, resolve, fill with A,
    // resolve copies once; fill with B in between and the second resolve copies again.
    void Fill(uint32_t colour) {
        if (uniform && value == colour) return;
        std::fill(pixels.begin(), pixels.end(), colour);
        uniform = true;
        value = colour;
        version = ++g_pixelVersion;
    }
    // The version goes up when the pixels are handed out, not when they are written, since later
    // writes through the pointer cannot be seen. A caller that just reads therefore costs one
    // needless copy at the next resolve, but no stale texture. A pointer kept across a resolve has
    // to be fetched anew before writing.
    std::vector<uint32_t>* Handed() {
        uniform = false;
        version = ++g_pixelVersion;
        return &pixels;
    }
};
std::map<uint64_t, FakeTexture> g_texObjects;
// Keyed by handles from g_nextTexture, the same counter the textures use, so no texture handle is
// also a surface handle. Handle 0 means the back buffer and has no entry here, which is why
// lookups treat it apart.
std::map<uint64_t, FakeSurface> g_surfaces;
// Neither a device release nor GraphicsFake_Reset winds this back. A texture's resolvedFrom may
// outlive its surface, and a reused handle could make another surface look like the one already
// copied.
uint64_t g_nextTexture = 0x10000;  // apart from buffer handles, so mix-ups show
int32_t g_failTextures = 0;
int32_t g_failReads = 0;
// A property of the pretend hardware: it survives Graphics_ReleaseDevice and returns to 8192 in
// GraphicsFake_Reset. The create functions read zero or a negative value as 8192.
int32_t g_maxTexture = 8192;
bool g_s3tc = true;
// The targets: slot 0 surface 0 the back buffer, slots 1-3 0 none; depth 0
// the back buffer's, GSURFACE_NONE none.
uint64_t g_slots[4] = {};
// The two special values must stay apart: with 0 a depth clear fills g_depth, with GSURFACE_NONE
// it is just recorded.
uint64_t g_depthTarget = 0;

// Runs when the device is released and when the fake is reset, but not in Graphics_Reset, so
// buffers, textures, surfaces and bindings live through a device reset. It also drops pending
// buffer, lock, texture and read failures and turns byte keeping back on, so a test has to set
// those after a release, not before it.
void ResetVertexState() {
    g_buffers.clear();
    g_decls.clear();
    g_nextHandle = 1;
    g_failBuffers = g_failLocks = 0;
    g_keepBytes = true;
    g_fvf = g_decl = g_streamBuffer = g_streamStride = 0;
    g_streamOffset = 0;
    for (uint64_t& t : g_textures) t = 0;
    g_texObjects.clear();
    g_surfaces.clear();
    g_failTextures = 0;
    g_failReads = 0;
    for (uint64_t& t : g_slots) t = 0;
    g_depthTarget = 0;
}

// Takes the layout and the stage 0 texture from the current bindings at the moment of the draw, so
// later binding changes do not alter calls already recorded. Textures on stages 1 to 7 show up
// through their own kSetTexture calls.
GraphicsCall DrawCall(uint32_t primitive, uint32_t count, uint32_t stride) {
    GraphicsCall c{};
    c.kind = GraphicsCall::kDraw;
    c.a = primitive;
    c.b = count;
    c.fvf = g_decl != 0 ? 0 : g_fvf;
    c.declaration = g_decl;
    c.stride = stride;
    c.texture = g_textures[0];
    c.vertices = Graphics_VertexCount(primitive, count);
    return c;
}
// The first vertex's colour and z when the layout has them where the fixed
// layouts keep them (after the position, or after position and normal).
void FirstVertex(GraphicsCall* c) {
    // Sixteen bytes is the shortest vertex this can read: a position of three floats (12 bytes)
    // and a 4-byte colour.
    if (c->bytes.size() < 16) return;
    const uint32_t f = c->fvf;
    if (c->declaration == 0 && (f & GFVF_XYZ) && (f & GFVF_DIFFUSE)) {
        // The position fills bytes 0 to 11, with z at 8. A normal adds 12 more, so the colour sits
        // at 24 with one and at 12 without. With a normal but fewer than 28 bytes, z is still
        // taken and the colour keeps its zero.
        const size_t at = (f & GFVF_NORMAL) ? 24 : 12;
        if (c->bytes.size() >= at + 4) std::memcpy(&c->colour, &c->bytes[at], 4);
        std::memcpy(&c->z, &c->bytes[8], 4);
    }
}

GraphicsCall Call(GraphicsCall::Kind kind) {
    GraphicsCall c{};
    c.kind = kind;
    return c;
}

// Each side is held at zero or above before the cast, since a negative int32_t would turn into a
// huge size_t. The product is formed in size_t so that large sizes do not overflow 32-bit
// arithmetic.
void SizeBuffers() {
    const size_t n = static_cast<size_t>(std::max(g_params.width, 0)) * static_cast<size_t>(std::max(g_params.height, 0));
    g_colour.assign(n, 0);
    g_depth.assign(n, 1.0f);
    // The flags may be set here because both arrays have just been filled with one value. A first
    // clear to colour 0 or depth 1.0 is then recorded without touching memory.
    g_colourUniform = g_depthUniform = true;
    g_colourValue = 0;
    g_depthValue = 1.0f;
}
}  // namespace

// Puts back the starting state between tests: switches, failure counters, caps, objects and the
// recording. g_nextTexture and g_pixelVersion run on, so handles and versions from an earlier test
// do not come round again.
void GraphicsFake_Reset() {
    g_calls.clear();
    g_latestFrameOnly = false;
    g_interface = g_device = false;
    g_failInterface = false;
    g_failCreate = g_failReset = 0;
    g_adapterCount = 1;
    std::strcpy(g_description, "Recording device");
    g_msMask = (1u << 2) | (1u << 4) | (1u << 8);
    g_caps = GraphicsCaps{GRASTERCAPS_FOGTABLE | GRASTERCAPS_FOGVERTEX, 0xFFFE0300u, 0xFFFF0300u, 4};
    g_coop = GRAPHICS_OK;
    g_params = GraphicsPresentParams{};
    g_colour.clear();
    g_depth.clear();
    ResetVertexState();
    g_maxTexture = 8192;
    g_s3tc = true;
    GraphicsFake_ResetShaders();
}
// Lets code outside this file put its calls into the same list, so that they keep their place in
// order among the calls recorded here.
void GraphicsFake_Append(const GraphicsCall& call) { g_calls.push_back(call); }
void GraphicsFake_FailInterface(bool fail) { g_failInterface = fail; }
void GraphicsFake_FailCreate(int32_t n) { g_failCreate = n; }
void GraphicsFake_FailReset(int32_t n) { g_failReset = n; }
void GraphicsFake_SetAdapters(int32_t count, const char* description) {
    g_adapterCount = count;
    // At most 511 characters are copied. The last byte of g_description is zero from the start and
    // is not written by this or by the reset, so a longer text is cut but still terminated. A null
    // description becomes the empty text.
    std::strncpy(g_description, description ? description : "", sizeof g_description - 1);
}
void GraphicsFake_SetMultisampleMask(uint32_t mask) { g_msMask = mask; }
void GraphicsFake_SetCaps(const GraphicsCaps& caps) { g_caps = caps; }
void GraphicsFake_SetCooperativeLevel(int32_t result) { g_coop = result; }
bool GraphicsFake_HaveDevice() { return g_device; }
const GraphicsPresentParams& GraphicsFake_Params() { return g_params; }

// A failed attempt also takes away an interface made before, because g_interface is assigned
// either way.
bool Graphics_CreateInterface(void*) {
    g_interface = !g_failInterface;
    return g_interface;
}
void Graphics_ReleaseInterface() { g_interface = false; }
int32_t Graphics_EnumerateAdapters(GraphicsAdapter* out, int32_t max) {
    // At most one entry is written, whatever count the test has set, so out needs room for one.
    if (!g_interface || max < 1 || g_adapterCount < 1) return 0;
    GraphicsAdapter a{};
    std::strcpy(a.description, g_description);
    std::strcpy(a.deviceName, "\\\\.\\DISPLAY1");
    a.width = 1024;
    a.height = 768;
    a.bits = 32;
    a.refresh = 60;
    out[0] = a;
    return 1;
}
bool Graphics_GetAdapterIdentifier(int32_t adapter, GraphicsAdapterIdentifier* out) {
    if (!g_interface || adapter < 0 || adapter >= g_adapterCount) return false;
    out->vendor = "Fake Vendor";
    out->renderer = g_description;
    out->version = "3.3 (Core Profile) Fake 23.2.1";
    out->displayName = "\\\\.\\DISPLAY1";
    return true;
}
bool Graphics_CheckMultisample(int32_t samples) {
    // The range test comes before the shift, since shifting a 32-bit value by a negative count or
    // by 32 and more is undefined. Zero samples are refused even if bit 0 of the mask is set.
    return samples > 0 && samples < 32 && (g_msMask & (1u << samples)) != 0;
}

int32_t Graphics_CreateDevice(void*, uint32_t behaviour, const GraphicsPresentParams& params) {
    GraphicsCall c = Call(GraphicsCall::kCreateDevice);
    c.a = behaviour;
    c.params = params;
    c.rect[2] = params.width;
    c.rect[3] = params.height;
    // Recorded before the checks, so a test can count the attempts and see the parameters of each,
    // including the failed ones.
    g_calls.push_back(c);
    if (!g_interface) return GRAPHICS_ERR_INVALIDCALL;
    // A call without an interface has already returned and does not use up a planned failure. With
    // the counter at 1, the first call returns GRAPHICS_ERR_NOTAVAILABLE and the next one makes
    // the device.
    if (g_failCreate > 0) {
        --g_failCreate;
        return GRAPHICS_ERR_NOTAVAILABLE;
    }
    g_device = true;
    g_params = params;
    SizeBuffers();
    return GRAPHICS_OK;
}
int32_t Graphics_Reset(const GraphicsPresentParams& params) {
    GraphicsCall c = Call(GraphicsCall::kReset);
    c.params = params;
    c.rect[2] = params.width;
    c.rect[3] = params.height;
    g_calls.push_back(c);
    if (!g_device) return GRAPHICS_ERR_INVALIDCALL;
    if (g_failReset > 0) {
        --g_failReset;
        return GRAPHICS_ERR_INVALIDCALL;
    }
    g_params = params;
    SizeBuffers();
    // A successful reset ends a lost-device state set by the test. A failed one returns earlier
    // and leaves g_coop, the old parameters and the back buffer as they were, so the caller can
    // try again.
    g_coop = GRAPHICS_OK;
    return GRAPHICS_OK;
}
void Graphics_ReleaseDevice() {
    // Releasing without a device records nothing, though the state is still emptied. g_params
    // keeps its last values, so code that reads a size from it must test g_device first, as the
    // read functions do.
    if (g_device) g_calls.push_back(Call(GraphicsCall::kRelease));
    g_device = false;
    g_colour.clear();
    g_depth.clear();
    ResetVertexState();
}
int32_t Graphics_TestCooperativeLevel() { return g_device ? g_coop : GRAPHICS_ERR_INVALIDCALL; }
void Graphics_GetCaps(GraphicsCaps* caps) { *caps = g_caps; }

void Graphics_BeginScene() {
    // The old frame is dropped when the next one begins rather than at its end, so a test can
    // still look at a finished frame after Graphics_Present. Calls made between two frames stay
    // with the earlier one.
    if (g_latestFrameOnly) g_calls.clear();
    g_calls.push_back(Call(GraphicsCall::kBeginFrame));
}
void GraphicsFake_RecordOnlyTheLatestFrame(bool on) { g_latestFrameOnly = on; }
void Graphics_EndScene() { g_calls.push_back(Call(GraphicsCall::kEndFrame)); }
int32_t Graphics_Present() {
    GraphicsCall c = Call(GraphicsCall::kPresent);
    c.present = true;
    g_calls.push_back(c);
    return g_device ? GRAPHICS_OK : GRAPHICS_ERR_INVALIDCALL;
}
void Graphics_Clear(uint32_t flags, uint32_t colour, float z, uint32_t) {
    GraphicsCall c = Call(GraphicsCall::kClear);
    c.a = flags;
    c.colour = colour;
    c.z = z;
    g_calls.push_back(c);
    if (flags & GCLEAR_TARGET) {
        // Each bound colour target is cleared whole; the viewport does not limit it. Handle 0
        // means the back buffer in slot 0 but nothing in slots 1 to 3, hence the test for i == 0.
        for (int i = 0; i < 4; ++i) {
            auto it = g_surfaces.find(g_slots[i]);
            if (g_slots[i] != 0 && it != g_surfaces.end())
                it->second.Fill(colour);
            else if (i == 0 && !(g_colourUniform && g_colourValue == colour)) {
                std::fill(g_colour.begin(), g_colour.end(), colour);
                g_colourUniform = true;
                g_colourValue = colour;
            }
        }
    }
    // Depth surfaces hold no values, so with one bound the clear is just recorded. The old and new
    // z are compared by their bits: a repeated NaN counts as the same value, while -0.0 after 0.0
    // causes a refill.
    if ((flags & GCLEAR_ZBUFFER) && g_depthTarget == 0 &&
        !(g_depthUniform && std::memcmp(&g_depthValue, &z, sizeof z) == 0)) {
        std::fill(g_depth.begin(), g_depth.end(), z);
        g_depthUniform = true;
        g_depthValue = z;
    }
}
// This and the light, material, sampler, transform and viewport setters below just record their
// arguments. No draw or clear here consults them, so a test checks them by their place in the
// recording.
void Graphics_SetRenderState(uint32_t state, uint32_t value) {
    GraphicsCall c = Call(GraphicsCall::kRenderState);
    c.a = state;
    c.b = value;
    g_calls.push_back(c);
}
void Graphics_SetLight(uint32_t index, const GraphicsLight& light) {
    GraphicsCall c = Call(GraphicsCall::kSetLight);
    c.a = index;
    c.light = light;
    g_calls.push_back(c);
}
void Graphics_LightEnable(uint32_t index, bool enable) {
    GraphicsCall c = Call(GraphicsCall::kLightEnable);
    c.a = index;
    c.b = enable ? 1 : 0;
    g_calls.push_back(c);
}
void Graphics_SetMaterial(const GraphicsMaterial& material) {
    GraphicsCall c = Call(GraphicsCall::kSetMaterial);
    c.material = material;
    g_calls.push_back(c);
}

void Graphics_SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
    GraphicsCall c = Call(GraphicsCall::kSamplerState);
    c.a = stage;
    c.b = type;
    c.c = value;
    g_calls.push_back(c);
}
void Graphics_SetTransform(uint32_t kind, const float matrix[16]) {
    GraphicsCall c = Call(GraphicsCall::kTransform);
    c.a = kind;
    std::memcpy(c.matrix, matrix, sizeof c.matrix);
    g_calls.push_back(c);
}
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float, float) {
    GraphicsCall c = Call(GraphicsCall::kViewport);
    c.rect[0] = x;
    c.rect[1] = y;
    c.rect[2] = width;
    c.rect[3] = height;
    g_calls.push_back(c);
}
void Graphics_DrawPrimitiveUP(uint32_t primitive, uint32_t count, const GraphicsVertex* vertices) {
    GraphicsCall c = DrawCall(primitive, count, sizeof(GraphicsVertex));
    // These vertices have one fixed layout, so the record is given that layout in place of the one
    // DrawCall took from the bindings. g_fvf and g_decl themselves stay unchanged for the next
    // draw.
    c.fvf = GFVF_XYZ | GFVF_DIFFUSE;
    c.declaration = 0;
    // Taken from the first vertex even when byte keeping is off. A pointer that is not null must
    // therefore lead to at least one readable vertex, even with a count of 0. A null pointer is
    // recorded with zeros.
    c.colour = vertices ? vertices[0].colour : 0;
    c.z = vertices ? vertices[0].z : 0;
    if (vertices && g_keepBytes) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(vertices);
        c.bytes.assign(p, p + static_cast<size_t>(c.vertices) * sizeof(GraphicsVertex));
    }
    g_calls.push_back(c);
}

void GraphicsFake_FailVertexBuffers(int32_t n) { g_failBuffers = n; }
void GraphicsFake_FailLocks(int32_t n) { g_failLocks = n; }
int32_t GraphicsFake_LiveVertexBuffers() { return static_cast<int32_t>(g_buffers.size()); }
uint64_t GraphicsFake_LiveVertexBufferBytes() {
    uint64_t n = 0;
    for (const auto& b : g_buffers) n += b.second.data.size();
    return n;
}
// With keeping off, draws from a buffer or with a stride carry no bytes, and also no colour or z,
// since FirstVertex works from the kept bytes.
void GraphicsFake_KeepVertexBytes(bool keep) { g_keepBytes = keep; }

uint32_t Graphics_CreateVertexBuffer(uint64_t bytes, bool dynamic) {
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    // These refusals come before the failure counter, so a bad request does not use up a planned
    // failure.
    if (!g_device || bytes == 0 || bytes > caps.maxVertexBufferBytes) return 0;
    if (g_failBuffers > 0) {
        --g_failBuffers;
        return 0;
    }
    FakeBuffer b;
    b.data.assign(static_cast<size_t>(bytes), 0);
    b.dynamic = dynamic;
    const uint32_t h = g_nextHandle++;
    g_buffers.emplace(h, std::move(b));
    return h;
}
void Graphics_ReleaseVertexBuffer(uint32_t buffer) {
    g_buffers.erase(buffer);
    // Unbinding sets the stream to handle 0, which no buffer has, so a later
    // Graphics_DrawPrimitive is recorded as bad instead of reading a released buffer.
    if (g_streamBuffer == buffer) g_streamBuffer = 0;
}
void* Graphics_LockVertexBuffer(uint32_t buffer, uint64_t offset, uint64_t size, uint32_t flags) {
    GraphicsCall c = Call(GraphicsCall::kLock);
    c.a = buffer;
    c.b = flags;
    c.offset = offset;
    c.size = size;
    g_calls.push_back(c);
    auto it = g_buffers.find(buffer);
    if (it == g_buffers.end() || it->second.locked) return nullptr;
    FakeBuffer& b = it->second;
    // The offset is checked first, so the subtraction cannot wrap, as offset + size could. In a
    // 100-byte buffer, offset 90 with size 10 passes (10 > 10 is false) and size 11 is refused.
    if (size == 0 || offset > b.data.size() || size > b.data.size() - offset) return nullptr;
    // Counted just for a lock that would otherwise succeed. The buffer stays unlocked after a
    // planned failure, so a matching unlock returns false.
    if (g_failLocks > 0) {
        --g_failLocks;
        return nullptr;
    }
    b.locked = true;
    return b.data.data() + offset;
}
// UINT64_MAX in the recorded size marks an unlock that gave no written length.
bool Graphics_UnlockVertexBuffer(uint32_t buffer) { return Graphics_UnlockVertexBufferWritten(buffer, UINT64_MAX); }
// The written length is recorded but not checked or applied: the caller wrote straight into data
// through the locked pointer, so nothing is left to copy.
bool Graphics_UnlockVertexBufferWritten(uint32_t buffer, uint64_t written) {
    GraphicsCall c = Call(GraphicsCall::kUnlock);
    c.a = buffer;
    c.size = written;
    g_calls.push_back(c);
    auto it = g_buffers.find(buffer);
    if (it == g_buffers.end() || !it->second.locked) return false;
    it->second.locked = false;
    return true;
}
uint32_t Graphics_CreateVertexDeclaration(const GraphicsVertexElement* elements, int32_t count) {
    if (!g_device || !elements || count < 1) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const GraphicsVertexElement& e = elements[i];
        // One element out of range refuses the whole declaration, before a handle is taken.
        // Stream, offset and the like are stored unchecked.
        if (e.type > GDECL_UBYTE4 || e.usage > GDECLUSAGE_SAMPLE) return 0;
    }
    const uint32_t h = g_nextHandle++;
    g_decls.emplace(h, std::vector<GraphicsVertexElement>(elements, elements + count));
    return h;
}
bool GraphicsFake_Declaration(uint32_t declaration, std::vector<GraphicsVertexElement>* elements) {
    auto it = g_decls.find(declaration);
    if (it == g_decls.end()) return false;
    *elements = it->second;
    return true;
}
int32_t GraphicsFake_LiveDeclarations() { return static_cast<int32_t>(g_decls.size()); }
void Graphics_ReleaseVertexDeclaration(uint32_t declaration) {
    g_decls.erase(declaration);
    // After this, draws report the FVF that was set last, since g_fvf was kept while the
    // declaration was bound.
    if (g_decl == declaration) g_decl = 0;
}
void Graphics_SetFVF(uint32_t fvf) {
    g_fvf = fvf;
    g_decl = 0;
}
// An unknown handle unbinds just as 0 does, which brings the last FVF back into force.
void Graphics_SetVertexDeclaration(uint32_t declaration) { g_decl = g_decls.count(declaration) ? declaration : 0; }
// Neither recorded nor checked here. The values show up in the next Graphics_DrawPrimitive, which
// marks itself bad if the buffer is gone or too short.
void Graphics_SetStreamSource(uint32_t buffer, uint64_t offset, uint32_t stride) {
    g_streamBuffer = buffer;
    g_streamOffset = offset;
    g_streamStride = stride;
}
void Graphics_SetTexture(uint32_t stage, uint64_t texture) {
    // Keeps the index within g_textures, which has eight entries. A higher stage is ignored
    // without a record. The handle is not checked, so a dead one is recorded as given.
    if (stage > 7) return;
    GraphicsCall c = Call(GraphicsCall::kSetTexture);
    c.a = stage;
    c.texture = texture;
    g_calls.push_back(c);
    g_textures[stage] = texture;
}
void Graphics_DrawPrimitive(uint32_t primitive, uint32_t start, uint32_t count) {
    GraphicsCall c = DrawCall(primitive, count, g_streamStride);
    c.fromBuffer = true;
    c.buffer = g_streamBuffer;
    c.offset = g_streamOffset;
    auto it = g_buffers.find(g_streamBuffer);
    // Worked out in 64 bits because start times stride can pass 32. Example: stream offset 32,
    // start 3 and stride 16 give 80; six vertices need 96 bytes, so the buffer must hold at least
    // 176.
    const uint64_t from = g_streamOffset + uint64_t{start} * g_streamStride;
    const uint64_t n = uint64_t{c.vertices} * g_streamStride;
    // A draw from a missing or locked buffer, or past its end, is recorded with bad set rather
    // than dropped, so a test can find it. Testing from against the size first keeps the
    // subtraction in the last test from wrapping.
    if (it == g_buffers.end() || it->second.locked || from > it->second.data.size() ||
        n > it->second.data.size() - from) {
        c.bad = true;
    } else if (g_keepBytes) {
        c.bytes.assign(it->second.data.begin() + static_cast<ptrdiff_t>(from),
                       it->second.data.begin() + static_cast<ptrdiff_t>(from + n));
        FirstVertex(&c);
    }
    g_calls.push_back(std::move(c));
}
void Graphics_DrawPrimitiveUPStride(uint32_t primitive, uint32_t count, const void* vertices, uint32_t stride) {
    GraphicsCall c = DrawCall(primitive, count, stride);
    if (!vertices) {
        c.bad = true;
    } else if (g_keepBytes) {
        const uint8_t* p = static_cast<const uint8_t*>(vertices);
        c.bytes.assign(p, p + static_cast<size_t>(c.vertices) * stride);
        FirstVertex(&c);
    }
    g_calls.push_back(std::move(c));
}

bool Graphics_ReadBackBuffer(int32_t x, int32_t y, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels) {
    const int32_t w = g_params.width, h = g_params.height;
    // Just the start point has to lie inside; the size is then cut to fit and handed back through
    // width and height. On a 640-pixel-wide buffer, x 600 with width 100 gives 40. The pixels are
    // read from g_colour directly, not through ColourPixels, so reading does not cost the next
    // clear a refill.
    if (!g_device || x < 0 || y < 0 || x >= w || y >= h) return false;
    *width = std::min(*width, w - x);
    *height = std::min(*height, h - y);
    if (*width < 1 || *height < 1) return false;
    pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    for (int32_t r = 0; r < *height; ++r)
        std::memcpy(&(*pixels)[static_cast<size_t>(r) * static_cast<size_t>(*width)],
                    &g_colour[static_cast<size_t>(y + r) * static_cast<size_t>(w) + static_cast<size_t>(x)],
                    static_cast<size_t>(*width) * 4);
    return true;
}
bool Graphics_ReadDepth(int32_t x, int32_t y, float* depth) {
    // Reads the back buffer's depth whatever depth target is bound.
    if (!g_device || x < 0 || y < 0 || x >= g_params.width || y >= g_params.height) return false;
    *depth = g_depth[static_cast<size_t>(y) * static_cast<size_t>(g_params.width) + static_cast<size_t>(x)];
    return true;
}

void Graphics_DrawSprite(int32_t sprite, float image, float x, float y) {
    GraphicsCall c = Call(GraphicsCall::kDrawSprite);
    c.sprite = sprite;
    c.image = image;
    c.x = x;
    c.y = y;
    g_calls.push_back(c);
}
// A reference to the live list: the next recorded call may move the entries, so copy a call before
// making more if it is still needed.
const std::vector<GraphicsCall>& Graphics_Recording() { return g_calls; }
void Graphics_ClearRecording() { g_calls.clear(); }


// ---------------------------------------------------------------- textures
namespace {
// The uncompressed formats other than A4R4G4B4 take four bytes here, which lets
// Graphics_ReadTexture and Graphics_ResolveSurface copy one uint32_t per pixel.
int32_t BytesPerPixel(uint32_t format) { return format == GFMT_A4R4G4B4 ? 2 : 4; }
// A range test, so it relies on no other accepted format having a value between GFMT_DXT1 and
// GFMT_DXT5.
bool IsDxt(uint32_t format) { return format >= GFMT_DXT1 && format <= GFMT_DXT5; }
bool KnownFormat(uint32_t f) {
    return f == GFMT_A8R8G8B8 || f == GFMT_X8R8G8B8 || f == GFMT_A4R4G4B4 || f == GFMT_D32 || f == GFMT_D24S8 ||
           f == GFMT_R16F || f == GFMT_R32F || IsDxt(f);
}
uint32_t DxtBytes(uint32_t format, int32_t w, int32_t h) {
    // DXT stores blocks of 4 by 4 pixels, so each side is rounded up. A 5 by 3 image takes 2 by 1
    // blocks: 16 bytes as DXT1, 32 in the others. A 1 by 1 level still takes a whole block.
    const uint32_t blocks = static_cast<uint32_t>((w + 3) / 4) * static_cast<uint32_t>((h + 3) / 4);
    return blocks * (format == GFMT_DXT1 ? 8u : 16u);
}
// Asking uses up one planned failure, so this has to stay last in a caller's condition; put
// earlier, a request refused for another reason would consume it. Textures and surfaces share the
// counter.
bool TakeFailure() {
    if (g_failTextures > 0) {
        --g_failTextures;
        return true;
    }
    return false;
}
}  // namespace

void GraphicsFake_FailTextures(int32_t n) { g_failTextures = n; }
void GraphicsFake_FailRectangleReads(int32_t n) { g_failReads = n; }
void GraphicsFake_SetMaxTextureSize(int32_t size) { g_maxTexture = size; }
void GraphicsFake_SetS3TC(bool offered) { g_s3tc = offered; }
int32_t GraphicsFake_LiveTextures() { return static_cast<int32_t>(g_texObjects.size()); }
int32_t GraphicsFake_LiveSurfaces() { return static_cast<int32_t>(g_surfaces.size()); }
// Hands out a copy, so uploads made afterwards do not show in it.
bool GraphicsFake_Texture(uint64_t texture, GraphicsFakeTexture* out) {
    auto it = g_texObjects.find(texture);
    if (it == g_texObjects.end()) return false;
    *out = it->second.t;
    return true;
}
void GraphicsFake_FillSurface(uint64_t surface, uint32_t colour) {
    auto it = g_surfaces.find(surface);
    if (it != g_surfaces.end()) it->second.Fill(colour);
}
std::vector<uint32_t>* GraphicsFake_SurfacePixels(uint64_t surface) {
    // Handle 0 gives the back buffer, as elsewhere. A depth surface or an unknown handle gives
    // null.
    if (surface == 0) return ColourPixels();
    auto it = g_surfaces.find(surface);
    return it == g_surfaces.end() || it->second.depth ? nullptr : it->second.Handed();
}

bool Graphics_HasDevice() { return g_device; }
int32_t Graphics_MaxTextureSize() { return g_maxTexture; }
bool Graphics_SupportsS3TC() { return g_s3tc; }

uint64_t Graphics_CreateTexture(int32_t width, int32_t height, int32_t levels, uint32_t format) {
    GraphicsCall c = Call(GraphicsCall::kCreateTexture);
    c.rect[2] = width;
    c.rect[3] = height;
    c.a = static_cast<uint32_t>(levels);
    c.b = format;
    const int32_t limit = g_maxTexture > 0 ? g_maxTexture : 8192;
    if (!g_device || width < 1 || height < 1 || width > limit || height > limit || levels < 1 || levels > 64 ||
        !KnownFormat(format) || (IsDxt(format) && !g_s3tc) || TakeFailure()) {
        // A refused texture is recorded with texture 0, which tells it apart from one that was
        // made.
        g_calls.push_back(c);
        return 0;
    }
    FakeTexture t;
    t.t.width = width;
    t.t.height = height;
    t.t.levels = levels;
    t.t.format = format;
    t.compressed = IsDxt(format);
    // Level 0 starts as zero bytes, so reading a texture before its first upload gives zeros.
    t.t.level0.assign(t.compressed ? DxtBytes(format, width, height)
                                   : static_cast<size_t>(width) * static_cast<size_t>(height) *
                                         static_cast<size_t>(BytesPerPixel(format)),
                      0);
    const uint64_t h = g_nextTexture++;
    g_texObjects.emplace(h, std::move(t));
    c.texture = h;
    g_calls.push_back(c);
    return h;
}

bool Graphics_UploadTexture(uint64_t texture, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                            const void* pixels, int32_t pitch) {
    GraphicsCall c = Call(GraphicsCall::kUploadTexture);
    c.texture = texture;
    c.a = static_cast<uint32_t>(level);
    c.rect[0] = x, c.rect[1] = y, c.rect[2] = width, c.rect[3] = height;
    auto it = g_texObjects.find(texture);
    if (it == g_texObjects.end() || it->second.compressed || !pixels || level < 0 || level >= it->second.t.levels) {
        c.bad = true;
        g_calls.push_back(std::move(c));
        return false;
    }
    GraphicsFakeTexture& t = it->second.t;
    // An upload makes level 0 differ from the surface it was resolved from, so the link is cut and
    // the next resolve copies again. An upload then refused for its rectangle costs one extra copy
    // and nothing more.
    if (level == 0) it->second.resolvedFrom = 0;
    // Each level halves the size, rounding down but not below 1: a 5 by 3 texture has a 2 by 1
    // level 1 and a 1 by 1 level 2.
    const int32_t lw = std::max(t.width >> level, 1), lh = std::max(t.height >> level, 1);
    const int32_t bpp = BytesPerPixel(t.format);
    // Written as x > lw - width so that a large x and width cannot overflow in a sum. The pitch is
    // in bytes here, while the surface functions below count it in pixels.
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > lw - width || y > lh - height || pitch < width * bpp) {
        c.bad = true;
        g_calls.push_back(std::move(c));
        return false;
    }
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bpp);
    // The recorded bytes are packed: rows follow one another without the padding the source pitch
    // may have.
    c.bytes.resize(row * static_cast<size_t>(height));
    for (int32_t r = 0; r < height; ++r) {
        std::memcpy(&c.bytes[static_cast<size_t>(r) * row], src + static_cast<size_t>(r) * static_cast<size_t>(pitch),
                    row);
        if (level == 0)
            std::memcpy(&t.level0[(static_cast<size_t>(y + r) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) *
                                  static_cast<size_t>(bpp)],
                        src + static_cast<size_t>(r) * static_cast<size_t>(pitch), row);
    }
    g_calls.push_back(std::move(c));
    return true;
}

bool Graphics_UploadCompressedTexture(uint64_t texture, int32_t level, const void* data, uint32_t bytes) {
    GraphicsCall c = Call(GraphicsCall::kUploadCompressed);
    c.texture = texture;
    c.a = static_cast<uint32_t>(level);
    auto it = g_texObjects.find(texture);
    bool ok = it != g_texObjects.end() && it->second.compressed && data && level >= 0 && level < it->second.t.levels;
    if (ok) {
        GraphicsFakeTexture& t = it->second.t;
        // The byte count must match the level exactly. An 8 by 8 DXT1 texture wants 32 bytes for
        // level 0 and 8 for level 1. A compressed upload replaces a whole level, so there is no
        // rectangle.
        ok = bytes == DxtBytes(t.format, std::max(t.width >> level, 1), std::max(t.height >> level, 1));
        if (ok) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            c.bytes.assign(p, p + bytes);
            if (level == 0) t.level0 = c.bytes, it->second.resolvedFrom = 0;
        }
    }
    c.bad = !ok;
    g_calls.push_back(std::move(c));
    return ok;
}

void Graphics_GenerateMipmaps(uint64_t texture) {
    GraphicsCall c = Call(GraphicsCall::kGenerateMipmaps);
    c.texture = texture;
    g_calls.push_back(c);
}

bool Graphics_ReadTexture(uint64_t texture, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels) {
    auto it = g_texObjects.find(texture);
    if (it == g_texObjects.end() || it->second.compressed) return false;
    const GraphicsFakeTexture& t = it->second.t;
    *width = t.width;
    *height = t.height;
    const size_t n = static_cast<size_t>(t.width) * static_cast<size_t>(t.height);
    pixels->resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (t.format == GFMT_A4R4G4B4) {
            // The two bytes are joined low byte first, whatever the byte order of the machine.
            const uint32_t v = t.level0[i * 2] | (uint32_t{t.level0[i * 2 + 1]} << 8);
            uint32_t out = 0;
            // Widens each 4-bit channel to 8 bits by repeating it (times 0x11, so 0xF becomes 0xFF
            // and 0 stays 0) and keeps the channel order: 0xF81A becomes 0xFF8811AA.
            for (int k = 0; k < 4; ++k) out |= ((v >> (k * 4)) & 0xF) * 0x11u << (k * 8);
            (*pixels)[i] = out;
        } else {
            std::memcpy(&(*pixels)[i], &t.level0[i * 4], 4);
        }
    }
    return true;
}

void Graphics_ReleaseTexture(uint64_t texture) {
    // Releasing a handle that is not live does nothing and records nothing, so a recorded release
    // stands for a real one.
    if (!g_texObjects.erase(texture)) return;
    GraphicsCall c = Call(GraphicsCall::kReleaseTexture);
    c.texture = texture;
    g_calls.push_back(c);
    // A texture may be bound to several stages, so each is looked at; a stage left alone would
    // report a dead handle in later draws.
    for (uint64_t& t : g_textures)
        if (t == texture) t = 0;
}

namespace {
uint64_t NewSurface(int32_t width, int32_t height, bool depth) {
    GraphicsCall c = Call(GraphicsCall::kCreateSurface);
    c.rect[2] = width;
    c.rect[3] = height;
    c.a = depth ? 2 : 1;
    const int32_t limit = g_maxTexture > 0 ? g_maxTexture : 8192;
    if (!g_device || width < 1 || height < 1 || width > limit || height > limit || TakeFailure()) {
        g_calls.push_back(c);
        return 0;
    }
    const uint64_t h = g_nextTexture++;
    // The uniform and value defaults (true and 0) hold for the new surface because its pixels are
    // zero-filled next. A different starting colour would have to set value too, or Fill could
    // skip a needed fill.
    FakeSurface made{width, height, depth, {}};
    if (!depth) made.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    made.version = ++g_pixelVersion;
    g_surfaces[h] = std::move(made);
    c.texture = h;
    g_calls.push_back(c);
    return h;
}
}  // namespace

uint64_t Graphics_CreateRenderSurface(int32_t width, int32_t height) { return NewSurface(width, height, false); }
uint64_t Graphics_CreateDepthSurface(int32_t width, int32_t height) { return NewSurface(width, height, true); }
void Graphics_ReleaseSurface(uint64_t surface) {
    if (!g_surfaces.erase(surface)) return;
    GraphicsCall c = Call(GraphicsCall::kReleaseSurface);
    c.texture = surface;
    g_calls.push_back(c);
    // A released target falls back to 0: the back buffer for slot 0, nothing for slots 1 to 3. A
    // released depth target likewise becomes the back buffer's own depth, not GSURFACE_NONE.
    for (uint64_t& t : g_slots)
        if (t == surface) t = 0;
    if (g_depthTarget == surface) g_depthTarget = 0;
}
namespace {
bool IsColour(uint64_t s) {
    auto it = g_surfaces.find(s);
    return it != g_surfaces.end() && !it->second.depth;
}
bool IsDepth(uint64_t s) {
    auto it = g_surfaces.find(s);
    return it != g_surfaces.end() && it->second.depth;
}
// Keeps the caps value between 1 and 4, as g_slots has four entries and slot 0 must stay usable: a
// caps value of 0 gives 1, and 8 gives 4.
uint32_t SlotLimit() { return std::min<uint32_t>(std::max<uint32_t>(g_caps.numSimultaneousRTs, 1), 4); }
// A colour surface's pixels and size (0 the back buffer); false when unknown.
bool PixelsOf(uint64_t s, std::vector<uint32_t>** px, int32_t* w, int32_t* h) {
    // Both branches below mark the pixels as possibly changed, even for a caller that just reads.
    // A caller that writes must do so before returning, so that no clear or resolve falls between
    // the marking and the write.
    if (!g_device) return false;
    if (s == 0) {
        *px = ColourPixels(), *w = g_params.width, *h = g_params.height;
        return true;
    }
    auto it = g_surfaces.find(s);
    if (it == g_surfaces.end() || it->second.depth) return false;
    *px = it->second.Handed(), *w = it->second.width, *h = it->second.height;
    return true;
}
bool Inside(const int32_t r[4], int32_t w, int32_t h) {
    // The rectangle is x, y, width, height. Comparing x with w - width avoids an overflowing sum:
    // at w 100, x 90 fits with width 10 (90 <= 90) but not with 11 (90 <= 89).
    return r[2] >= 1 && r[3] >= 1 && r[0] >= 0 && r[1] >= 0 && r[0] <= w - r[2] && r[1] <= h - r[3];
}
void SetRect(int32_t* to, const int32_t* from) { std::memcpy(to, from, 4 * sizeof(int32_t)); }
}  // namespace
bool Graphics_SetRenderTarget(uint64_t surface, uint64_t depth) {
    GraphicsCall c = Call(GraphicsCall::kSetRenderTarget);
    c.texture = surface;
    c.offset = depth;
    g_calls.push_back(c);
    // Both handles are checked before either is stored, so a refused call leaves the old targets
    // bound. With surface 0 the depth handle is not looked at.
    if (surface != 0 && !IsColour(surface)) return false;
    if (surface != 0 && depth != 0 && !IsDepth(depth)) return false;
    g_slots[0] = surface;
    // Depth 0 means no depth beside a surface, while the back buffer brings its own.
    // Graphics_SetDepthSurface reads 0 differently, as the back buffer's depth in either case.
    g_depthTarget = surface == 0 ? 0 : (depth == 0 ? GSURFACE_NONE : depth);
    return true;
}
bool Graphics_SetRenderTargetSlot(uint32_t slot, uint64_t surface) {
    GraphicsCall c = Call(GraphicsCall::kSetRenderTargetSlot);
    c.a = slot;
    c.texture = surface;
    g_calls.push_back(c);
    if (!g_device || slot >= SlotLimit() || (surface != 0 && !IsColour(surface))) return false;
    // The depth target stays as it is, even for slot 0, unlike in Graphics_SetRenderTarget.
    g_slots[slot] = surface;
    return true;
}
uint64_t Graphics_GetRenderTargetSlot(uint32_t slot) { return slot < 4 ? g_slots[slot] : 0; }
bool Graphics_SetDepthSurface(uint64_t depth) {
    GraphicsCall c = Call(GraphicsCall::kSetDepthSurface);
    c.texture = depth;
    g_calls.push_back(c);
    if (!g_device || (depth != 0 && depth != GSURFACE_NONE && !IsDepth(depth))) return false;
    g_depthTarget = depth;
    return true;
}
uint64_t Graphics_GetDepthSurface() { return g_depthTarget; }
bool Graphics_GetSurfaceSize(uint64_t surface, int32_t* width, int32_t* height) {
    if (!g_device) return false;
    if (surface == 0) {
        *width = g_params.width, *height = g_params.height;
        return true;
    }
    auto it = g_surfaces.find(surface);
    if (it == g_surfaces.end()) return false;
    *width = it->second.width, *height = it->second.height;
    return true;
}
bool Graphics_ResolveSurface(uint64_t surface, uint64_t texture) {
    GraphicsCall c = Call(GraphicsCall::kResolve);
    c.texture = texture;
    c.offset = surface;
    g_calls.push_back(c);
    auto s = g_surfaces.find(surface);
    auto t = g_texObjects.find(texture);
    // Surface 0 has no entry in g_surfaces, so the back buffer cannot be resolved through this
    // function.
    if (s == g_surfaces.end() || s->second.depth || t == g_texObjects.end() || t->second.compressed) return false;
    GraphicsFakeTexture& tex = t->second.t;
    // The copy writes four bytes per pixel and would run past the end of a level 0 that has two.
    if (tex.format == GFMT_A4R4G4B4) return false;
    // Nothing has touched the surface since this texture's last copy, so level 0 already holds its
    // pixels. The call has been recorded above, so a test sees the resolve either way.
    if (t->second.resolvedFrom == surface && t->second.resolvedVersion == s->second.version) return true;
    t->second.resolvedFrom = surface;
    t->second.resolvedVersion = s->second.version;
    // Scaled copies sample the nearest pixel. The source column of each destination column is worked out once
    // (a game resolves its full-window surface every frame, and a division per pixel was most of a long run).
    const FakeSurface& from = s->second;
    std::vector<size_t> column(static_cast<size_t>(std::max(tex.width, 0)));
    for (int32_t x = 0; x < tex.width; ++x)
        column[static_cast<size_t>(x)] = static_cast<size_t>(int64_t{x} * from.width / tex.width);
    for (int32_t y = 0; y < tex.height; ++y) {
        // The product is 64-bit so that large sizes do not overflow. From a 480-row surface to a
        // 240-row texture, row 100 reads source row 200. As y stays below tex.height, the result
        // stays below from.height.
        const int64_t sy = int64_t{y} * from.height / tex.height;
        const uint32_t* row = &from.pixels[static_cast<size_t>(sy * from.width)];
        uint8_t* out = &tex.level0[static_cast<size_t>(y) * static_cast<size_t>(tex.width) * 4];
        // Equal widths need no column lookup, so the row is copied in one piece, even when the
        // heights differ.
        if (from.width == tex.width) {
            std::memcpy(out, row, static_cast<size_t>(tex.width) * 4);
            continue;
        }
        for (int32_t x = 0; x < tex.width; ++x) std::memcpy(out + static_cast<size_t>(x) * 4, row + column[static_cast<size_t>(x)], 4);
    }
    return true;
}
// The recording device keeps the application surface's draw as a draw.
bool Graphics_CopySurfaceAsDraw(uint64_t) { return false; }

bool Graphics_StretchRect(uint64_t source, const int32_t sr[4], uint64_t dest, const int32_t dr[4], bool linear) {
    GraphicsCall c = Call(GraphicsCall::kStretchRect);
    c.texture = source;
    c.offset = dest;
    c.b = linear ? 1 : 0;
    if (sr) SetRect(c.sourceRect, sr);
    if (dr) SetRect(c.rect, dr);
    g_calls.push_back(c);
    std::vector<uint32_t>*from, *to;
    int32_t fw, fh, tw, th;
    // The linear flag is recorded but the copy takes the nearest pixel either way. Fetching the
    // destination through PixelsOf raises its version, so the next resolve from it picks up the
    // copied pixels.
    if (!sr || !dr || !PixelsOf(source, &from, &fw, &fh) || !PixelsOf(dest, &to, &tw, &th)) return false;
    if (!Inside(sr, fw, fh) || !Inside(dr, tw, th)) return false;
    const std::vector<uint32_t> copy = *from;  // source and destination may be one surface
    for (int32_t y = 0; y < dr[3]; ++y)
        for (int32_t x = 0; x < dr[2]; ++x) {
            // Scales within the source rectangle, rounding down: source x 10 and width 100 onto
            // width 200 sends x 3 to 10 + 300 / 200 = 11. As x is below the destination width, sx
            // stays inside the source rectangle.
            const int64_t sx = sr[0] + int64_t{x} * sr[2] / dr[2], sy = sr[1] + int64_t{y} * sr[3] / dr[3];
            (*to)[static_cast<size_t>(dr[1] + y) * static_cast<size_t>(tw) + static_cast<size_t>(dr[0] + x)] =
                copy[static_cast<size_t>(sy * fw + sx)];
        }
    return true;
}
bool Graphics_ReadSurface(uint64_t surface, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                          int32_t pitch) {
    GraphicsCall c = Call(GraphicsCall::kReadSurface);
    c.texture = surface;
    c.rect[0] = x, c.rect[1] = y, c.rect[2] = width, c.rect[3] = height;
    g_calls.push_back(c);
    std::vector<uint32_t>* from;
    int32_t w, h;
    const int32_t r[4] = {x, y, width, height};
    // The pitch counts pixels, as pixels points to uint32_t. A rectangle partly outside is refused
    // whole, not cut to fit as in Graphics_ReadBackBuffer.
    if (!pixels || pitch < width || !PixelsOf(surface, &from, &w, &h) || !Inside(r, w, h)) return false;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                    from->data() + static_cast<size_t>(y + row) * static_cast<size_t>(w) + static_cast<size_t>(x),
                    static_cast<size_t>(width) * 4);
    return true;
}
bool Graphics_WriteSurface(uint64_t surface, int32_t x, int32_t y, int32_t width, int32_t height,
                           const uint32_t* pixels, int32_t pitch) {
    GraphicsCall c = Call(GraphicsCall::kWriteSurface);
    c.texture = surface;
    c.rect[0] = x, c.rect[1] = y, c.rect[2] = width, c.rect[3] = height;
    g_calls.push_back(c);
    std::vector<uint32_t>* to;
    int32_t w, h;
    const int32_t r[4] = {x, y, width, height};
    if (!pixels || pitch < width || !PixelsOf(surface, &to, &w, &h) || !Inside(r, w, h)) return false;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(to->data() + static_cast<size_t>(y + row) * static_cast<size_t>(w) + static_cast<size_t>(x),
                    pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch), static_cast<size_t>(width) * 4);
    return true;
}
bool Graphics_ReadTextureRect(uint64_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint32_t* pixels, int32_t pitch) {
    GraphicsCall c = Call(GraphicsCall::kReadTextureRect);
    c.texture = texture;
    c.rect[0] = x, c.rect[1] = y, c.rect[2] = width, c.rect[3] = height;
    g_calls.push_back(c);
    // Counted before the arguments are checked, so here even a call that would fail anyway uses up
    // one planned failure.
    if (g_failReads > 0) {
        --g_failReads;
        return false;
    }
    auto it = g_texObjects.find(texture);
    const int32_t r[4] = {x, y, width, height};
    if (it == g_texObjects.end() || !pixels || pitch < width || !Inside(r, it->second.t.width, it->second.t.height))
        return false;
    int32_t w = 0, h = 0;
    std::vector<uint32_t> all;
    // Goes through Graphics_ReadTexture so that A4R4G4B4 pixels arrive widened to 32 bits and
    // compressed textures are refused. The whole of level 0 is converted for each call, however
    // small the rectangle.
    if (!Graphics_ReadTexture(texture, &w, &h, &all)) return false;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                    all.data() + static_cast<size_t>(y + row) * static_cast<size_t>(w) + static_cast<size_t>(x),
                    static_cast<size_t>(width) * 4);
    return true;
}

void Graphics_SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    GraphicsCall c = Call(GraphicsCall::kTextureStage);
    c.a = stage;
    c.b = type;
    c.c = value;
    g_calls.push_back(c);
}
