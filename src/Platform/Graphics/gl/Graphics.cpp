// Graphics layer, gl back end: OpenGL 3.3 core over the SDL window's context.
//
// The device draws into its own framebuffer of the back-buffer size (colour
// RGBA8, depth D24S8, multisampled when asked), so the back buffer keeps its
// contents across presents as D3D9's copy swap does, read-back works, and a
// reset can change the samples without a new context. D3D9's conventions:
// - pixel centres on whole coordinates: every position is moved half a pixel
//   right and down, so the engine's own half-pixel shift has its D3D9 effect;
// - depth 0..1 in clip space (glClipControl, else a fix-up in the shader);
// - top-left origin: the picture is drawn upside down into the framebuffer
//   (GL's window y is the screen's y), so viewports and read-back need no
//   flip, GL's fill rule for edges through pixel centres becomes D3D9's
//   top-left rule, and the winding GL sees is the mirror of the screen's;
//   the present flips the picture back;
// - colours 0xAARRGGBB as bytes B, G, R, A;
// - blend, compare and stencil numbers of D3D9;
// - alpha test, fog and flat shading, which the core profile lacks, in the
//   device's own shader.
#include "Platform/Graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/gl/GraphicsDevice.h"

namespace glgraphics {
Device g;
}  // namespace glgraphics
using namespace glgraphics;

namespace {

// The vertex array that every draw sets its attributes in, and the
// device's first program.
bool MakeDrawState() {
    if (!MakeDefaultProgram()) return false;
    glGenSamplers(8, g.samplers);
    for (GLuint i = 0; i < 8; ++i) glBindSampler(i, g.samplers[i]);
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    return true;
}

// Where a layout keeps its attributes: byte offsets, -1 absent.
struct Layout {
    int32_t pos = -1, posComponents = 3, normal = -1, colour = -1, tex = -1, texComponents = 2;
};
Layout FvfLayout(uint32_t fvf) {
    Layout l;
    int32_t at = 0;
    if (fvf & GFVF_XYZRHW) {
        l.pos = at, l.posComponents = 4, at += 16;
    } else if (fvf & GFVF_XYZ) {
        l.pos = at, at += 12;
    }
    if (fvf & GFVF_NORMAL) l.normal = at, at += 12;
    if (fvf & GFVF_DIFFUSE) l.colour = at, at += 4;
    if (fvf & GFVF_TEX1) l.tex = at;
    return l;
}
const void* At(uint64_t offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }
// Points the shader's inputs at the vertices in buffer from offset: position
// (location 0) and colour (1, BGRA bytes normalised; white when the layout
// has none), texture coordinate (2) and normal (3) for the shaders that read
// them. False when the layout has no position.
// A declaration's elements, each at its location from the one table. Inputs
// no element feeds are off; colour then reads white.
bool DeclAttributes(GLuint buffer, uint64_t offset, uint32_t stride, const std::vector<GraphicsVertexElement>& els) {
    uint32_t fed = 0;
    bool position = false;
    for (const GraphicsVertexElement& e : els) {
        const int32_t loc = Graphics_AttributeLocation(e.usage, e.usageIndex);
        if (loc < 0 || loc >= kGraphicsAttributeLocations || (fed & (1u << loc))) continue;
        if (loc == 0) position = true;
    }
    if (!position) return false;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei st = static_cast<GLsizei>(stride);
    for (const GraphicsVertexElement& e : els) {
        const int32_t loc = Graphics_AttributeLocation(e.usage, e.usageIndex);
        if (loc < 0 || loc >= kGraphicsAttributeLocations || (fed & (1u << loc))) continue;
        const GLuint l = static_cast<GLuint>(loc);
        const void* at = At(offset + e.offset);
        if (e.type == GDECL_COLOR)
            glVertexAttribPointer(l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at);
        else if (e.type == GDECL_UBYTE4)
            glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_FALSE, st, at);
        else
            glVertexAttribPointer(l, e.type + 1, GL_FLOAT, GL_FALSE, st, at);
        glEnableVertexAttribArray(l);
        fed |= 1u << loc;
    }
    for (GLuint l = 0; l < static_cast<GLuint>(kGraphicsAttributeLocations); ++l) {
        if (fed & (1u << l)) continue;
        if (g.attribEnabled & (1u << l)) glDisableVertexAttribArray(l);
        if (l == 1) glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    g.attribEnabled = fed;
    return true;
}
bool Attributes(GLuint buffer, uint64_t offset, uint32_t stride, uint32_t fvf, uint32_t decl) {
    if (buffer == g.attribBuffer && offset == g.attribOffset && stride == g.attribStride && fvf == g.attribFvf &&
        decl == g.attribDecl)
        return true;
    if (decl != 0) {
        auto it = g.decls.find(decl);
        if (it == g.decls.end() || !DeclAttributes(buffer, offset, stride, it->second)) return false;
        g.attribBuffer = buffer, g.attribOffset = offset, g.attribStride = stride, g.attribFvf = fvf,
        g.attribDecl = decl;
        return true;
    }
    const Layout l = FvfLayout(fvf);
    if (l.pos < 0) return false;
    // Inputs only a declaration feeds are off for the fixed layouts.
    for (GLuint i = 4; i < static_cast<GLuint>(kGraphicsAttributeLocations); ++i)
        if (g.attribEnabled & (1u << i)) glDisableVertexAttribArray(i);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei st = static_cast<GLsizei>(stride);
    glVertexAttribPointer(0, l.posComponents == 4 ? 3 : l.posComponents, GL_FLOAT, GL_FALSE, st, At(offset + l.pos));
    glEnableVertexAttribArray(0);
    if (l.colour >= 0) {
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, At(offset + l.colour));
        glEnableVertexAttribArray(1);
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if (l.tex >= 0) {
        glVertexAttribPointer(2, l.texComponents, GL_FLOAT, GL_FALSE, st, At(offset + l.tex));
        glEnableVertexAttribArray(2);
    } else {
        glDisableVertexAttribArray(2);
    }
    if (l.normal >= 0) {
        glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, st, At(offset + l.normal));
        glEnableVertexAttribArray(3);
    } else {
        glDisableVertexAttribArray(3);
    }
    g.attribEnabled = 1u | (l.colour >= 0 ? 2u : 0u) | (l.tex >= 0 ? 4u : 0u) | (l.normal >= 0 ? 8u : 0u);
    g.attribBuffer = buffer, g.attribOffset = offset, g.attribStride = stride, g.attribFvf = fvf, g.attribDecl = decl;
    return true;
}
bool Mode(uint32_t primitive, GLenum* mode) {
    switch (primitive) {
        case GPT_LINELIST:
            *mode = GL_LINES;
            return true;
        case GPT_LINESTRIP:
            *mode = GL_LINE_STRIP;
            return true;
        case GPT_TRIANGLELIST:
            *mode = GL_TRIANGLES;
            return true;
        case GPT_TRIANGLESTRIP:
            *mode = GL_TRIANGLE_STRIP;
            return true;
        case GPT_TRIANGLEFAN:
            *mode = GL_TRIANGLE_FAN;
            return true;
        default:
            *mode = GL_POINTS;
            return true;
    }
}

void Identity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}
void Multiply(float* out, const float* a, const float* b) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof r);
}

GLenum Compare(uint32_t v) { return v >= 1 && v <= 8 ? GL_NEVER + (v - 1) : GL_ALWAYS; }
GLenum StencilOp(uint32_t v) {
    static const GLenum k[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                               GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return v <= 8 ? k[v] : GL_KEEP;
}
GLenum Blend(uint32_t v) {
    switch (v) {
        case 1:
            return GL_ZERO;
        case 2:
            return GL_ONE;
        case 3:
            return GL_SRC_COLOR;
        case 4:
            return GL_ONE_MINUS_SRC_COLOR;
        case 5:
            return GL_SRC_ALPHA;
        case 6:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 7:
            return GL_DST_ALPHA;
        case 8:
            return GL_ONE_MINUS_DST_ALPHA;
        case 9:
            return GL_DST_COLOR;
        case 10:
            return GL_ONE_MINUS_DST_COLOR;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        case 12:
            return GL_SRC_ALPHA;  // both source alpha: the source's half
        case 13:
            return GL_ONE_MINUS_SRC_ALPHA;  // both inverse source alpha
        case 14:
            return GL_CONSTANT_COLOR;  // blend factor: white, D3D9's default
        case 15:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        case 16:
            return GL_SRC1_COLOR;
        case 17:
            return GL_ONE_MINUS_SRC1_COLOR;
        default:
            return GL_ZERO;
    }
}

void ApplyBlend() {
    const uint32_t s = g.rs[GRS_SRCBLEND], d = g.rs[GRS_DESTBLEND];
    GLenum src = Blend(s), dst = Blend(d);
    // The "both" source factors override the destination as D3D9 defines.
    if (s == 12) dst = GL_ONE_MINUS_SRC_ALPHA;
    if (s == 13) dst = GL_SRC_ALPHA;
    glBlendFunc(src, dst);
}
void ApplyCull() {
    const uint32_t c = g.rs[GRS_CULLMODE];
    if (c == 2 || c == 3) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        // 2 culls the faces that appear clockwise on screen, 3 the
        // anticlockwise ones; drawn upside down, GL sees them mirrored.
        glCullFace(c == 2 ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}
void ApplyStencil() {
    if (g.rs[GRS_STENCILENABLE])
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    glStencilFunc(Compare(g.rs[GRS_STENCILFUNC]), static_cast<GLint>(g.rs[GRS_STENCILREF]), g.rs[GRS_STENCILMASK]);
    glStencilOp(StencilOp(g.rs[GRS_STENCILFAIL]), StencilOp(g.rs[GRS_STENCILZFAIL]), StencilOp(g.rs[GRS_STENCILPASS]));
    glStencilMask(g.rs[GRS_STENCILWRITEMASK]);
}
void ApplyColourMask() {
    const uint32_t m = g.rs[GRS_COLORWRITEENABLE];
    glColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
}
float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
// The fog mode is part of the program; its colour and range are uniforms.
void ApplyFog() {
    g.programDirty = true;
    const uint32_t c = g.rs[GRS_FOGCOLOR];
    float* colour = g.uniforms.fogColour;
    colour[0] = ((c >> 16) & 0xFF) / 255.0f, colour[1] = ((c >> 8) & 0xFF) / 255.0f, colour[2] = (c & 0xFF) / 255.0f;
    colour[3] = (c >> 24) / 255.0f;
    g.uniforms.fogRange[0] = AsFloat(g.rs[GRS_FOGSTART]), g.uniforms.fogRange[1] = AsFloat(g.rs[GRS_FOGEND]);
    UniformsChanged(kUniformFog);
}

void ApplyState(uint32_t state) {
    const uint32_t v = g.rs[state];
    switch (state) {
        case GRS_ZENABLE:
            v ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            break;
        case GRS_FILLMODE:
            glPolygonMode(GL_FRONT_AND_BACK, v == 1 ? GL_POINT : v == 2 ? GL_LINE : GL_FILL);
            break;
        case GRS_SHADEMODE:
            g.programDirty = true;
            break;
        case GRS_ZWRITEENABLE:
            glDepthMask(v ? GL_TRUE : GL_FALSE);
            break;
        case GRS_ALPHATESTENABLE:
        case GRS_ALPHAFUNC:
            g.programDirty = true;
            break;
        case GRS_ALPHAREF:
            g.uniforms.alphaRef = static_cast<float>(v & 0xFF);
            UniformsChanged(kUniformAlphaRef);
            break;
        case GRS_SRCBLEND:
        case GRS_DESTBLEND:
            ApplyBlend();
            g.programDirty = true;  // the second source colour is written only when blending reads it
            break;
        case GRS_CULLMODE:
            ApplyCull();
            break;
        case GRS_ZFUNC:
            glDepthFunc(Compare(v));
            break;
        case GRS_ALPHABLENDENABLE:
            v ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            break;
        case GRS_COLORWRITEENABLE:
            ApplyColourMask();
            break;
        case GRS_FOGENABLE:
        case GRS_FOGCOLOR:
        case GRS_FOGTABLEMODE:
        case GRS_FOGSTART:
        case GRS_FOGEND:
        case GRS_RANGEFOGENABLE:
        case GRS_FOGVERTEXMODE:
            ApplyFog();
            break;
        case GRS_STENCILENABLE:
        case GRS_STENCILFAIL:
        case GRS_STENCILZFAIL:
        case GRS_STENCILPASS:
        case GRS_STENCILFUNC:
        case GRS_STENCILREF:
        case GRS_STENCILMASK:
        case GRS_STENCILWRITEMASK:
            ApplyStencil();
            break;
        case GRS_LIGHTING:
            g.programDirty = true;
            break;
        case GRS_AMBIENT:
            UniformsChanged(kUniformLights);
            break;
        default:
            break;
    }
}

// Stage 0's operations are part of the program.
void ApplyStage() { g.programDirty = true; }

// D3D9's defaults, which a new or reset device starts from.
void DefaultStates() {
    std::memset(g.rs, 0, sizeof g.rs);
    g.rs[GRS_ZENABLE] = 1;
    g.rs[GRS_FILLMODE] = 3;
    g.rs[GRS_SHADEMODE] = 2;
    g.rs[GRS_ZWRITEENABLE] = 1;
    g.rs[GRS_SRCBLEND] = 2;
    g.rs[GRS_DESTBLEND] = 1;
    g.rs[GRS_CULLMODE] = 3;
    g.rs[GRS_ZFUNC] = 4;
    g.rs[GRS_ALPHAFUNC] = 8;
    g.rs[GRS_FOGTABLEMODE] = 0;
    g.rs[GRS_FOGEND] = 0x3F800000u;
    g.rs[GRS_STENCILFAIL] = g.rs[GRS_STENCILZFAIL] = g.rs[GRS_STENCILPASS] = 1;
    g.rs[GRS_STENCILFUNC] = 8;
    g.rs[GRS_STENCILMASK] = g.rs[GRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    g.rs[GRS_COLORWRITEENABLE] = 15;
    // Lighting starts off (D3D9's starts on): the engine's render-state
    // cache sets it for every draw, and a direct draw of unlit vertices
    // should show their colours.
    g.rs[GRS_LIGHTING] = 0;
    for (uint32_t s : {GRS_ZENABLE, GRS_FILLMODE, GRS_SHADEMODE, GRS_ZWRITEENABLE, GRS_ALPHATESTENABLE, GRS_SRCBLEND,
                       GRS_CULLMODE, GRS_ZFUNC, GRS_ALPHAREF, GRS_ALPHAFUNC, GRS_ALPHABLENDENABLE, GRS_FOGENABLE,
                       GRS_COLORWRITEENABLE, GRS_STENCILENABLE, GRS_LIGHTING})
        ApplyState(s);
    glBlendColor(1, 1, 1, 1);
    // Sampler and stage defaults: point filtering, wrapping; stage 0 colour
    // modulates texture by diffuse, alpha takes the texture's.
    for (GLuint i = 0; i < 8; ++i) {
        glSamplerParameteri(g.samplers[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(g.samplers[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(g.samplers[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(g.samplers[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (i == 0) g.stage0Address[0] = g.stage0Address[1] = 1;
    }
    g.tss[GTSS_COLOROP] = GTOP_MODULATE, g.tss[GTSS_COLORARG1] = GTA_TEXTURE, g.tss[GTSS_COLORARG2] = 1;
    g.tss[GTSS_ALPHAOP] = GTOP_SELECTARG1, g.tss[GTSS_ALPHAARG1] = GTA_TEXTURE, g.tss[GTSS_ALPHAARG2] = 1;
    ApplyStage();
}

void FreeTargets() {
    g.owedCopy = 0;  // the back buffer's pixels go with it
    GLuint fb[2] = {g.fbo, g.resolveFbo};
    GLuint rb[3] = {g.depth, g.resolveColour, g.resolveDepth};
    glDeleteFramebuffers(2, fb);
    FreeColourBuffer(g.colour, g.colourIsTexture);
    ForgetDepthClear(g.depth);
    glDeleteRenderbuffers(3, rb);
    g.fbo = g.resolveFbo = g.colour = g.depth = g.resolveColour = g.resolveDepth = 0;
    g.colourIsTexture = false;
    g.backDepth = Device::DepthAttachment{};
}

// The back buffer's framebuffer (colour and depth) or its single-sampled
// resolve target (renderbuffers), with the depth buffer attached.
bool MakeFramebuffer(GLuint* fbo, GLuint* colour, GLuint* depth, int32_t w, int32_t h, int32_t samples,
                     bool* colourIsTexture) {
    glGenFramebuffers(1, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    if (colourIsTexture != nullptr) {
        *colour = MakeColourBuffer(w, h, samples, colourIsTexture);
        AttachColour(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, *colour, *colourIsTexture);
    } else {
        glGenRenderbuffers(1, colour);
        glBindRenderbuffer(GL_RENDERBUFFER, *colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    }
    glGenRenderbuffers(1, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, *depth);
    const bool d16 = g.params.depthFormat == GFMT_D16;
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, d16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, d16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              *depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool MakeTargets() {
    FreeTargets();
    const int32_t w = std::max(g.params.width, 1), h = std::max(g.params.height, 1);
    const int32_t samples = g.params.multisample;
    if (samples > 0 && !MakeFramebuffer(&g.resolveFbo, &g.resolveColour, &g.resolveDepth, w, h, 0, nullptr))
        return false;
    if (!MakeFramebuffer(&g.fbo, &g.colour, &g.depth, w, h, samples, &g.colourIsTexture)) return false;
    g.backDepth = {g.depth,
                   g.params.depthFormat == GFMT_D16 ? GLenum{GL_DEPTH_ATTACHMENT} : GLenum{GL_DEPTH_STENCIL_ATTACHMENT},
                   true};
    if (samples > 0) glEnable(GL_MULTISAMPLE);
    ResetTargets();
    return true;
}

void SetInterval(uint32_t interval) {
    if (interval == GPRESENT_INTERVAL_ONE) {
        // The alternate sync method: adaptive where offered.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(interval == GPRESENT_INTERVAL_DEFAULT ? 1 : 0);
    }
}

void UploadMatrices() {
    Multiply(g.uniforms.wv, g.world, g.view);
    Multiply(g.uniforms.wvp, g.uniforms.wv, g.projection);
    UniformsChanged(kUniformMatrices);
}

bool MakeContext() {
    struct Attempt {
        int flags;
        int doubleBuffer;
    } attempts[] = {{SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG, 1}, {0, 1}, {0, 0}};
    for (const Attempt& a : attempts) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, a.flags);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, a.doubleBuffer);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        g.context = SDL_GL_CreateContext(g.window);
        if (g.context) break;
    }
    if (!g.context) {
        std::fprintf(stderr, "No OpenGL 3.3 core context can be made: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(g.window, g.context);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) {
        std::fprintf(stderr, "The OpenGL context is version %d.%d; 3.3 is needed.\n", major, minor);
        SDL_GL_DeleteContext(g.context);
        g.context = nullptr;
        return false;
    }
    g.clipControl = major * 10 + minor >= 45 || SDL_GL_ExtensionSupported("GL_ARB_clip_control");
    glGetIntegerv(GL_MAX_SAMPLES, &g.maxSamples);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &g.maxDrawBuffers);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g.maxTextureSize);
    g.s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") == SDL_TRUE;
    g.persistent = major * 10 + minor >= 44 || SDL_GL_ExtensionSupported("GL_ARB_buffer_storage") == SDL_TRUE;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    g.softwareRasteriser = renderer != nullptr && (std::strstr(renderer, "llvmpipe") != nullptr ||
                                                   std::strstr(renderer, "softpipe") != nullptr);
    return MakeDrawState();
}

}  // namespace

bool Graphics_CreateInterface(void* window) {
    if (!window || !SDL_WasInit(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "The graphics device needs the game window.\n");
        return false;
    }
    g.window = static_cast<SDL_Window*>(window);
    return true;
}

void Graphics_ReleaseInterface() {
    if (g.context) {
        for (auto& b : g.buffers) glDeleteBuffers(1, &b.first);
        StreamRelease();
        ReleasePrograms();
        glDeleteSamplers(8, g.samplers);
        glDeleteVertexArrays(1, &g.vao);
        SDL_GL_DeleteContext(g.context);
    }
    g = Device{};
}

int32_t Graphics_EnumerateAdapters(GraphicsAdapter* out, int32_t max) {
    if (!g.window || max < 1) return 0;
    if (!g.context && !MakeContext()) return 0;
    GraphicsAdapter a{};
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    std::snprintf(a.description, sizeof a.description, "%s", renderer ? renderer : "");
    std::snprintf(a.deviceName, sizeof a.deviceName, "%s", vendor ? vendor : "");
    const int index = std::max(SDL_GetWindowDisplayIndex(g.window), 0);
    SDL_DisplayMode m{};
    SDL_Rect r{0, 0, 640, 480};
    if (SDL_GetCurrentDisplayMode(index, &m) == 0 && SDL_GetDisplayBounds(index, &r) == 0) {
        a.x = r.x, a.y = r.y, a.width = m.w, a.height = m.h;
        a.bits = SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
        a.refresh = m.refresh_rate > 0 ? m.refresh_rate : 60;
    } else {
        a.x = 0, a.y = 0, a.width = 640, a.height = 480, a.bits = 8, a.refresh = 60;
    }
    out[0] = a;
    return 1;
}

bool Graphics_GetAdapterIdentifier(int32_t adapter, GraphicsAdapterIdentifier* out) {
    if (adapter != 0 || !g.window || (!g.context && !MakeContext())) return false;
    const auto text = [](GLenum name) {
        const char* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s != nullptr ? s : "");
    };
    out->vendor = text(GL_VENDOR);
    out->renderer = text(GL_RENDERER);
    out->version = text(GL_VERSION);
    const char* display = SDL_GetDisplayName(std::max(SDL_GetWindowDisplayIndex(g.window), 0));
    out->displayName = display != nullptr ? display : "";
    return true;
}

bool Graphics_CheckMultisample(int32_t samples) {
    return g.context && (samples == 2 || samples == 4 || samples == 8 || samples == 16) && samples <= g.maxSamples;
}

int32_t Graphics_CreateDevice(void*, uint32_t, const GraphicsPresentParams& params) {
    if (!g.context) return GRAPHICS_ERR_INVALIDCALL;
    g.params = params;
    if (params.multisample > 0 && !Graphics_CheckMultisample(params.multisample)) return GRAPHICS_ERR_NOTAVAILABLE;
    if (!MakeTargets()) return GRAPHICS_ERR_NOTAVAILABLE;
    if (g.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // D3D9's flat shading takes the first vertex
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    DefaultStates();
    Identity(g.world);
    Identity(g.view);
    Identity(g.projection);
    UploadMatrices();
    g.viewport[0] = g.viewport[1] = 0;
    g.viewport[2] = BackW(), g.viewport[3] = BackH();
    Graphics_SetViewport(0, 0, BackW(), BackH(), 0, 1);
    SetInterval(params.interval);
    StreamPrepare();
    g.device = true;
    return GRAPHICS_OK;
}

int32_t Graphics_Reset(const GraphicsPresentParams& params) {
    if (!g.device) return GRAPHICS_ERR_INVALIDCALL;
    if (params.multisample > 0 && !Graphics_CheckMultisample(params.multisample)) return GRAPHICS_ERR_INVALIDCALL;
    const GraphicsPresentParams old = g.params;
    g.params = params;
    if (!MakeTargets()) {
        g.params = old;
        MakeTargets();
        return GRAPHICS_ERR_INVALIDCALL;
    }
    if (params.multisample <= 0) glDisable(GL_MULTISAMPLE);
    // A reset loses the device's render states, as D3D9's does; the
    // transforms are kept, and so are the lights, their enables, the
    // material and the ambient state, which the engine sets only when a
    // script defines them (a lit scene would go dark after a resize).
    const uint32_t ambient = g.rs[GRS_AMBIENT];
    DefaultStates();
    g.rs[GRS_AMBIENT] = ambient;
    UniformsChanged(kUniformLights);
    UploadMatrices();
    Graphics_SetViewport(0, 0, BackW(), BackH(), 0, 1);
    SetInterval(params.interval);
    return GRAPHICS_OK;
}

void Graphics_ReleaseDevice() {
    if (g.device) {
        for (auto& s : g.surfaces) {
            if (s.second.fbo) glDeleteFramebuffers(1, &s.second.fbo);
            FreeColourBuffer(s.second.colour, s.second.colourIsTexture);
        }
        g.surfaces.clear();
        ResetTargets();
        FreeTargets();
        for (Device::Scratch& sc : g.scratch) {
            glDeleteFramebuffers(1, &sc.fbo);
            glDeleteRenderbuffers(1, &sc.colour);
            sc = Device::Scratch{};
        }
        GLuint fb[2] = {g.targetsFbo, g.scratchFbo};
        glDeleteFramebuffers(2, fb);
        g.targetsDepth = Device::DepthAttachment{};
        g.depthClears.clear();
        glDeleteTextures(1, &g.writeTexture);
        g.targetsFbo = g.scratchFbo = g.writeTexture = 0;
        g.writeWidth = g.writeHeight = 0;
    }
    g.device = false;
}

int32_t Graphics_TestCooperativeLevel() { return g.device ? GRAPHICS_OK : GRAPHICS_ERR_INVALIDCALL; }

void Graphics_GetCaps(GraphicsCaps* caps) {
    *caps = GraphicsCaps{};
    caps->rasterCaps = GRASTERCAPS_FOGTABLE | GRASTERCAPS_FOGVERTEX;
    // vs_3_0 and ps_3_0, which the HLSL translator compiles for.
    caps->vertexShaderVersion = 0xFFFE0300u;
    caps->pixelShaderVersion = 0xFFFF0300u;
    caps->numSimultaneousRTs = static_cast<uint32_t>(std::max(g.maxDrawBuffers, 1));
}

void Graphics_BeginScene() { g.inScene = true; }
void Graphics_EndScene() { g.inScene = false; }

int32_t Graphics_Present() {
    if (!g.device) return GRAPHICS_ERR_INVALIDCALL;
    // An owed copy of a surface into the back buffer is shown straight from
    // the surface (the same pixels) and stays owed.
    const auto owed = g.surfaces.find(g.owedCopy);
    const GLuint src = g.owedCopy != 0 && owed != g.surfaces.end() ? owed->second.fbo : Resolved(GL_COLOR_BUFFER_BIT);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(g.window, &dw, &dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool same = dw == BackW() && dh == BackH();
    glBlitFramebuffer(0, 0, BackW(), BackH(), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(g.window);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return GRAPHICS_OK;
}

void Graphics_Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
    if (!g.device) return;
    // A clear writes whole buffers whatever the write masks say.
    GLbitfield bits = 0;
    if (flags & GCLEAR_TARGET) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                     (colour >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    // As on D3D9, a clear covers the current viewport only (a view's port,
    // not the whole target). Depth and stencil go to the depth buffer on
    // their own, which waits while it is detached (ClearDepth).
    GLbitfield depthBits = 0;
    if (flags & GCLEAR_ZBUFFER) depthBits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & GCLEAR_STENCIL) && g.params.depthFormat != GFMT_D16) depthBits |= GL_STENCIL_BUFFER_BIT;
    ClearDepth(depthBits, z, static_cast<GLint>(stencil));
    if (bits != 0) {
        if (g.owedCopy != 0) {
            // Every colour target the clear reaches, whole where the
            // viewport covers it.
            const int32_t* v = g.viewport;
            auto whole = [v](uint64_t target) {
                int32_t w = 0, h = 0;
                return Graphics_GetSurfaceSize(target, &w, &h) && v[0] <= 0 && v[1] <= 0 &&
                       int64_t{v[0]} + v[2] >= w && int64_t{v[1]} + v[3] >= h;
            };
            for (int32_t i = 0; i < 4; ++i)
                if (i == 0 || g.slots[i] != 0) BeforeColourWrite(g.slots[i], whole(g.slots[i]));
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(g.viewport[0], g.viewport[1], g.viewport[2], g.viewport[3]);
        ClearTargets(bits);
        glDisable(GL_SCISSOR_TEST);
        ApplyColourMask();
    }
}

void Graphics_SetRenderState(uint32_t state, uint32_t value) {
    if (!g.device || state > 255) return;
    g.rs[state] = value;
    ApplyState(state);
}

void Graphics_SetLight(uint32_t index, const GraphicsLight& light) {
    if (index >= kGraphicsLights) return;
    g.lights[index] = light;
    UniformsChanged(kUniformLights);
}
void Graphics_LightEnable(uint32_t index, bool enable) {
    if (index >= kGraphicsLights) return;
    g.lightOn[index] = enable;
    UniformsChanged(kUniformLights);
}
void Graphics_SetMaterial(const GraphicsMaterial& material) {
    g.material = material;
    UniformsChanged(kUniformLights);
}

void Graphics_SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
    if (!g.context || stage > 7) return;
    const GLuint s = g.samplers[stage];
    if (type == GSAMP_ADDRESSU || type == GSAMP_ADDRESSV) {
        const GLint mode = value == 2   ? GL_MIRRORED_REPEAT
                           : value == 3 ? GL_CLAMP_TO_EDGE
                           : value == 4 ? GL_CLAMP_TO_BORDER
                                        : GL_REPEAT;
        glSamplerParameteri(s, type == GSAMP_ADDRESSU ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T, mode);
        if (stage == 0) g.stage0Address[type == GSAMP_ADDRESSU ? 0 : 1] = value;
    } else if (type == GSAMP_MAGFILTER || type == GSAMP_MINFILTER) {
        // The mip filter stays none, as D3D9's default: levels below 0 are
        // never sampled.
        const GLint f = value == GTEXF_POINT || value == 0 ? GL_NEAREST : GL_LINEAR;
        glSamplerParameteri(s, type == GSAMP_MAGFILTER ? GL_TEXTURE_MAG_FILTER : GL_TEXTURE_MIN_FILTER, f);
    }
}

void Graphics_SetTransform(uint32_t kind, const float matrix[16]) {
    if (!g.device) return;
    if (kind == GTS_WORLD) {
        std::memcpy(g.world, matrix, sizeof g.world);
    } else if (kind == GTS_VIEW) {
        std::memcpy(g.view, matrix, sizeof g.view);
        UniformsChanged(kUniformLights);  // lights are sent in eye space
    } else if (kind == GTS_PROJECTION) {
        std::memcpy(g.projection, matrix, sizeof g.projection);
    } else {
        return;
    }
    UploadMatrices();
    // Table fog goes by depth when the projection is orthographic (no w
    // divide), which the program's key reads.
    if (kind == GTS_PROJECTION) g.programDirty = true;
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) {
    if (!g.context) return;
    g.viewport[0] = x, g.viewport[1] = y, g.viewport[2] = width, g.viewport[3] = height;
    g.minZ = minZ, g.maxZ = maxZ;
    glViewport(x, y, width, height);
    glDepthRange(minZ, maxZ);
    g.uniforms.pixel[0] = 2.0f / static_cast<float>(std::max(width, 1));
    g.uniforms.pixel[1] = 2.0f / static_cast<float>(std::max(height, 1));
    UniformsChanged(kUniformPixel);
}

namespace {
// The most vertices one draw of a triangle list is given: 682 quads of two
// triangles (see DrawFrom).
constexpr uint64_t kTriangleRun = 4092;

// Whether every one of n vertices (at stride from v, each colour's BGRA
// bytes at colour) has alpha 255.
bool OpaqueVertices(const uint8_t* v, uint32_t stride, int32_t colour, uint64_t n) {
    const uint8_t* a = v + colour + 3;
    for (uint64_t i = 0; i < n; ++i, a += stride)
        if (*a != 0xFF) return false;
    return true;
}

// Whether blending would write exactly what the draw's pixels are, so the
// draw may go without it. With the factors (one or source alpha, zero or
// inverse source alpha) that holds when every pixel's alpha is 1: then the
// source counts whole and the destination not at all, in every channel and
// in the target's eight bits as in any. The device's own program makes a
// pixel's alpha from the texel's and the vertex colour's alone (any stage
// operation of two ones is one; fog and the alpha test leave it), so it is
// 1 when the bound texture is known opaque (and not read at a border) and
// every vertex's alpha is 255. One and zero copy whatever the alpha. Only
// on a software rasteriser, where blending is work per pixel and vertices
// (cpu, in the layout of fvf) can be read back; nullptr when they cannot.
bool BlendIsCopy(const uint8_t* cpu, uint32_t stride, uint32_t fvf, uint32_t decl, uint64_t n) {
    if (!g.softwareRasteriser || !g.rs[GRS_ALPHABLENDENABLE]) return false;
    if (g.shaders[0] != 0 || g.shaders[1] != 0) return false;  // a shader's alpha is its own
    const uint32_t s = g.rs[GRS_SRCBLEND];
    GLenum src = Blend(s), dst = Blend(g.rs[GRS_DESTBLEND]);
    if (s == 12) dst = GL_ONE_MINUS_SRC_ALPHA;
    if (s == 13) dst = GL_SRC_ALPHA;
    if (src == GL_ONE && dst == GL_ZERO) return true;
    if ((src != GL_ONE && src != GL_SRC_ALPHA) || (dst != GL_ZERO && dst != GL_ONE_MINUS_SRC_ALPHA)) return false;
    if (g.rs[GRS_LIGHTING] || decl != 0) return false;
    if (g.textures[0] != 0) {
        const Device::Texture* t = FindTexture(g.textures[0]);
        if (t == nullptr || !t->opaque || g.stage0Address[0] == 4 || g.stage0Address[1] == 4) return false;
    }
    const Layout l = FvfLayout(fvf);
    if (l.colour < 0) return true;  // the colour input reads white
    return cpu != nullptr && stride >= static_cast<uint32_t>(l.colour) + 4 && OpaqueVertices(cpu, stride, l.colour, n);
}

void DrawArrays(GLenum mode, GLint first, uint64_t n) {
    if (mode != GL_TRIANGLES || n <= kTriangleRun) {
        glDrawArrays(mode, first, static_cast<GLsizei>(n));
        return;
    }
    // A long triangle list in runs of whole quads (the same triangles in the
    // same order, so the same pixels): Mesa's draw module hands llvmpipe at
    // most 4,096 vertices at a time, and only a run that is a whole number
    // of two-triangle pairs has its axis-aligned quads rasterised as
    // rectangles (its linear path) rather than as triangles.
    for (uint64_t at = 0; at < n; at += kTriangleRun)
        glDrawArrays(mode, first + static_cast<GLint>(at),
                     static_cast<GLsizei>(std::min<uint64_t>(kTriangleRun, n - at)));
}

// Draws n vertices that start at a byte offset of a buffer (cpu: the same
// vertices in memory the device can read, nullptr when none). The
// attributes point at the offset's remainder by the stride and the draw
// starts at the whole vertices before it, so draws that follow each other
// through one buffer in one layout set up no attributes again.
void DrawFrom(GLuint buffer, uint64_t offset, uint32_t stride, uint32_t fvf, uint32_t decl, GLenum mode, uint64_t n,
              const uint8_t* cpu) {
    if (!UseProgram()) return;
    BeforeDraw();
    // Without the depth and stencil tests a draw neither reads nor writes
    // the depth buffer (D3D9's and GL's rule alike).
    UseDepth(g.rs[GRS_ZENABLE] != 0 || g.rs[GRS_STENCILENABLE] != 0);
    if (!Attributes(buffer, offset % stride, stride, fvf, decl)) return;
    const GLint first = static_cast<GLint>(offset / stride);
    if (BlendIsCopy(cpu, stride, fvf, decl, n)) {
        glDisable(GL_BLEND);
        DrawArrays(mode, first, n);
        glEnable(GL_BLEND);
        ++g.unblendedDraws;
        return;
    }
    DrawArrays(mode, first, n);
}
// The stream chunk's bytes at an offset, when the device may read them.
const uint8_t* StreamBytes(int32_t chunk, uint64_t offset) {
    const uint8_t* m = g.chunks[static_cast<size_t>(chunk)].memory;
    return g.softwareRasteriser && m != nullptr ? m + offset : nullptr;
}
// Memory vertices through the stream.
void DrawMemory(GLenum mode, uint64_t n, const void* vertices, uint32_t stride, uint32_t fvf, uint32_t decl) {
    GLuint buffer = 0;
    uint64_t offset = 0;
    if (!StreamUpload(vertices, n * stride, stride, &buffer, &offset)) return;
    DrawFrom(buffer, offset, stride, fvf, decl, mode, n, static_cast<const uint8_t*>(vertices));
}
}  // namespace

void Graphics_DrawPrimitiveUP(uint32_t primitive, uint32_t count, const GraphicsVertex* vertices) {
    // Unknown kinds draw nothing here (DrawPrimitive draws them as points).
    if (!g.device || !vertices || count == 0 || primitive < GPT_POINTLIST || primitive > GPT_TRIANGLEFAN) return;
    GLenum mode;
    Mode(primitive, &mode);
    DrawMemory(mode, Graphics_VertexCount(primitive, count), vertices, sizeof(GraphicsVertex), GFVF_XYZ | GFVF_DIFFUSE,
               0);
}

uint32_t Graphics_CreateVertexBuffer(uint64_t bytes, bool dynamic) {
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    if (!g.device || bytes == 0 || bytes > caps.maxVertexBufferBytes) return 0;
    ClearErrors();
    GLuint b = 0;
    glGenBuffers(1, &b);
    if (b != 0 && !dynamic) {
        glBindBuffer(GL_ARRAY_BUFFER, b);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
        g.attribBuffer = ~0u;
    }
    if (b == 0 || glGetError() != GL_NO_ERROR) {
        if (b) glDeleteBuffers(1, &b);
        return 0;
    }
    Device::Buffer record;
    record.size = static_cast<GLsizeiptr>(bytes);
    record.dynamic = dynamic;
    g.buffers[b] = record;
    return b;
}
void Graphics_ReleaseVertexBuffer(uint32_t buffer) {
    auto it = g.buffers.find(buffer);
    if (it == g.buffers.end()) return;
    Device::Buffer& b = it->second;
    if (b.dynamic) {
        if (b.mapped) StreamUnmap(b.chunk, 0);
        StreamReleaseWindow(b.chunk);
    } else if (b.mapped) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glDeleteBuffers(1, &buffer);
    g.buffers.erase(it);
    if (g.stream == buffer) g.stream = 0;
    g.attribBuffer = ~0u;
}
void* Graphics_LockVertexBuffer(uint32_t buffer, uint64_t offset, uint64_t size, uint32_t flags) {
    auto it = g.buffers.find(buffer);
    if (it == g.buffers.end() || it->second.mapped) return nullptr;
    Device::Buffer& b = it->second;
    const uint64_t total = static_cast<uint64_t>(b.size);
    if (offset > total || size > total - offset || size == 0) return nullptr;
    if (b.dynamic) {
        // DISCARD gives the buffer a fresh window (the draws issued keep the
        // old one); NOOVERWRITE writes the window in place. A plain lock
        // waits for the issued draws first, as D3D9's does.
        const bool fresh = (flags & GLOCK_DISCARD) != 0 || b.chunk < 0;
        if (fresh) {
            StreamReleaseWindow(b.chunk);
            b.chunk = -1;
            if (!StreamReserve(total, 256, true, &b.chunk, &b.base)) {
                b.chunk = -1;
                return nullptr;
            }
        } else if (!(flags & GLOCK_NOOVERWRITE)) {
            glFinish();
        }
        void* p = StreamMap(b.chunk, b.base + offset, size, fresh);
        if (!p) return nullptr;
        b.lockSize = size;
        b.mapped = true;
        return p;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & GLOCK_DISCARD) {
        // Orphaning: the draws already issued keep the old storage.
        glBufferData(GL_ARRAY_BUFFER, b.size, nullptr, GL_STATIC_DRAW);
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    } else if (flags & GLOCK_NOOVERWRITE) {
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    }
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), access);
    if (!p) return nullptr;
    b.mapped = true;
    return p;
}
bool Graphics_UnlockVertexBuffer(uint32_t buffer) { return Graphics_UnlockVertexBufferWritten(buffer, UINT64_MAX); }
bool Graphics_UnlockVertexBufferWritten(uint32_t buffer, uint64_t written) {
    auto it = g.buffers.find(buffer);
    if (it == g.buffers.end() || !it->second.mapped) return false;
    Device::Buffer& b = it->second;
    b.mapped = false;
    if (b.dynamic) return StreamUnmap(b.chunk, std::min(written, b.lockSize));
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    return glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
}
uint32_t Graphics_CreateVertexDeclaration(const GraphicsVertexElement* elements, int32_t count) {
    if (!g.context || !elements || count < 1) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const GraphicsVertexElement& e = elements[i];
        if (e.type > GDECL_UBYTE4 || e.usage > GDECLUSAGE_SAMPLE) return 0;
    }
    const uint32_t h = g.nextDecl++;
    g.decls[h] = std::vector<GraphicsVertexElement>(elements, elements + count);
    return h;
}
void Graphics_ReleaseVertexDeclaration(uint32_t declaration) {
    g.decls.erase(declaration);
    if (g.decl == declaration) g.decl = 0;
    g.attribBuffer = ~0u;
}
void Graphics_SetFVF(uint32_t fvf) {
    g.fvf = fvf;
    g.decl = 0;
}
void Graphics_SetVertexDeclaration(uint32_t declaration) { g.decl = g.decls.count(declaration) ? declaration : 0; }
void Graphics_SetStreamSource(uint32_t buffer, uint64_t offset, uint32_t stride) {
    g.stream = buffer;
    g.streamOffset = offset;
    g.streamStride = stride;
}
void Graphics_SetTexture(uint32_t stage, uint64_t texture) {
    // A value that is not one of the device's textures (the batcher's
    // stand-in identities) binds none.
    if (stage > 7) return;
    const bool known = texture != 0 && texture <= 0xFFFFFFFFu && g.textureObjects.count(static_cast<GLuint>(texture));
    const uint64_t bound = known ? texture : 0;
    if (!g.context || bound == g.textures[stage]) {
        g.textures[stage] = bound;
        return;
    }
    if (stage == 0 && (bound == 0) != (g.textures[0] == 0)) g.programDirty = true;  // sampling or not
    g.textures[stage] = bound;
    glActiveTexture(GL_TEXTURE0 + stage);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glActiveTexture(GL_TEXTURE0);
}
void Graphics_DrawPrimitive(uint32_t primitive, uint32_t start, uint32_t count) {
    if (!g.device || count == 0) return;
    auto it = g.buffers.find(g.stream);
    if (it == g.buffers.end() || it->second.mapped || g.streamStride == 0) return;
    GLenum mode;
    Mode(primitive, &mode);
    const uint64_t n = Graphics_VertexCount(primitive, count);
    const Device::Buffer& b = it->second;
    const uint64_t from = g.streamOffset + uint64_t{start} * g.streamStride;
    if (from + n * g.streamStride > static_cast<uint64_t>(b.size)) return;
    if (b.dynamic) {
        if (b.chunk < 0) return;  // never written
        DrawFrom(StreamName(b.chunk), b.base + from, g.streamStride, g.fvf, g.decl, mode, n,
                 StreamBytes(b.chunk, b.base + from));
    } else {
        DrawFrom(g.stream, from, g.streamStride, g.fvf, g.decl, mode, n, nullptr);
    }
}
void Graphics_DrawPrimitiveUPStride(uint32_t primitive, uint32_t count, const void* vertices, uint32_t stride) {
    if (!g.device || !vertices || count == 0 || stride == 0) return;
    GLenum mode;
    Mode(primitive, &mode);
    DrawMemory(mode, Graphics_VertexCount(primitive, count), vertices, stride, g.fvf, g.decl);
}

bool Graphics_ReadBackBuffer(int32_t x, int32_t y, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels) {
    if (!g.device || x < 0 || y < 0 || x >= BackW() || y >= BackH()) return false;
    *width = std::min(*width, BackW() - x);
    *height = std::min(*height, BackH() - y);
    if (*width < 1 || *height < 1) return false;
    const GLuint src = Resolved(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    // Drawn upside down, GL's rows already run from the screen's top.
    pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    glReadPixels(x, y, *width, *height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return true;
}

bool Graphics_ReadDepth(int32_t x, int32_t y, float* depth) {
    if (!g.device || x < 0 || y < 0 || x >= BackW() || y >= BackH()) return false;
    AttachBackDepth();
    const GLuint src = Resolved(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return true;
}

void Graphics_DrawSprite(int32_t, float, float, float) {}

// ---------------------------------------------------------------- textures
namespace {
constexpr GLenum kDxt1 = 0x83F1, kDxt3 = 0x83F2, kDxt5 = 0x83F3;  // the S3TC extension's RGBA formats
struct GlFormat {
    GLint internal;
    GLenum format, type;
    bool compressed;
};
bool FormatOf(uint32_t f, GlFormat* out) {
    switch (f) {
        case GFMT_A8R8G8B8:
        case GFMT_X8R8G8B8:
            // Sized RGBA8 (Mesa: R8G8B8A8). Unsized RGBA would be kept as
            // B8G8R8A8, which llvmpipe samples on its linear path, and that
            // path picks the other texel where a pixel centre falls on a
            // texel edge (a quad at half-pixel places): the pictures would
            // change. Render targets are B8G8R8A8 (MakeColourBuffer).
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
            return true;
        case GFMT_A4R4G4B4:
            *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
            return true;
        case GFMT_R16F:
            *out = {GL_R16F, GL_RED, GL_FLOAT, false};
            return true;
        case GFMT_R32F:
            *out = {GL_R32F, GL_RED, GL_FLOAT, false};
            return true;
        case GFMT_D32:
            *out = {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false};
            return true;
        case GFMT_D24S8:
            *out = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false};
            return true;
        case GFMT_DXT1:
            *out = {static_cast<GLint>(kDxt1), 0, 0, true};
            return g.s3tc;
        case GFMT_DXT2:
        case GFMT_DXT3:
            *out = {static_cast<GLint>(kDxt3), 0, 0, true};
            return g.s3tc;
        case GFMT_DXT4:
        case GFMT_DXT5:
            *out = {static_cast<GLint>(kDxt5), 0, 0, true};
            return g.s3tc;
        default:
            return false;
    }
}
int32_t PixelBytes(uint32_t f) { return f == GFMT_A4R4G4B4 ? 2 : 4; }

// What an upload tells of an A8R8G8B8 texture's opacity, which is level
// 0's: the device samples no other level (its samplers never filter
// between levels). A texel of level 0 written with alpha below 255 makes it
// not opaque; the whole level written with alpha 255 makes it opaque. Other
// formats stay as they are (X8R8G8B8 is opaque from the start).
void KeepOpacity(GLuint name, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels,
                 int32_t pitch) {
    auto it = g.textureObjects.find(name);
    if (it == g.textureObjects.end() || it->second.format != GFMT_A8R8G8B8 || level != 0) return;
    Device::Texture& t = it->second;
    const auto* rows = static_cast<const uint8_t*>(pixels);
    for (int32_t r = 0; r < height; ++r) {
        // 0xAARRGGBB words, low byte first: alpha is each one's fourth byte.
        const uint8_t* a = rows + static_cast<size_t>(r) * static_cast<size_t>(pitch) + 3;
        for (int32_t c = 0; c < width; ++c, a += 4)
            if (*a != 0xFF) {
                t.opaque = false;
                return;
            }
    }
    if (x == 0 && y == 0 && width == t.width && height == t.height) t.opaque = true;
}
uint32_t BlockBytes(uint32_t f, int32_t w, int32_t h) {
    return static_cast<uint32_t>((w + 3) / 4) * static_cast<uint32_t>((h + 3) / 4) * (f == GFMT_DXT1 ? 8u : 16u);
}
}  // namespace

namespace glgraphics {
void ClearErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}
void Edit(GLuint name) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
}
void Done() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g.textures[0])); }
const Device::Texture* FindTexture(uint64_t texture) {
    if (texture == 0 || texture > 0xFFFFFFFFu) return nullptr;
    auto it = g.textureObjects.find(static_cast<GLuint>(texture));
    return it == g.textureObjects.end() ? nullptr : &it->second;
}
}  // namespace glgraphics

bool Graphics_HasDevice() { return g.device; }
int32_t Graphics_MaxTextureSize() { return g.context ? g.maxTextureSize : 0; }
bool Graphics_SupportsS3TC() { return g.context && g.s3tc; }

uint64_t Graphics_CreateTexture(int32_t width, int32_t height, int32_t levels, uint32_t format) {
    GlFormat f;
    if (!g.device || width < 1 || height < 1 || width > g.maxTextureSize || height > g.maxTextureSize || levels < 1 ||
        levels > 64 || !FormatOf(format, &f))
        return 0;
    ClearErrors();
    GLuint name = 0;
    glGenTextures(1, &name);
    Edit(name);
    int32_t w = width, h = height, made = 0;
    for (; made < levels; ++made) {
        if (f.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, made, static_cast<GLenum>(f.internal), w, h, 0,
                                   static_cast<GLsizei>(BlockBytes(format, w, h)), nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, made, f.internal, w, h, 0, f.format, f.type, nullptr);
        if (w == 1 && h == 1) {
            ++made;
            break;
        }
        w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, made - 1);
    if (format == GFMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    Done();
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return 0;
    }
    // Alpha reads 1 whatever an X8R8G8B8 texture holds (the swizzle).
    g.textureObjects[name] = Device::Texture{width, height, made, format, f.compressed, format == GFMT_X8R8G8B8};
    return name;
}

bool Graphics_UploadTexture(uint64_t texture, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                            const void* pixels, int32_t pitch) {
    const Device::Texture* t = FindTexture(texture);
    GlFormat f;
    if (!t || t->compressed || !pixels || level < 0 || level >= t->levels || !FormatOf(t->format, &f)) return false;
    const int32_t lw = std::max(t->width >> level, 1), lh = std::max(t->height >> level, 1);
    const int32_t bpp = PixelBytes(t->format);
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > lw - width || y > lh - height || pitch < width * bpp ||
        pitch % bpp != 0)
        return false;
    Edit(static_cast<GLuint>(texture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / bpp);
    glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, f.format, f.type, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Done();
    KeepOpacity(static_cast<GLuint>(texture), level, x, y, width, height, pixels, pitch);
    return true;
}

bool Graphics_UploadCompressedTexture(uint64_t texture, int32_t level, const void* data, uint32_t bytes) {
    const Device::Texture* t = FindTexture(texture);
    GlFormat f;
    if (!t || !t->compressed || !data || level < 0 || level >= t->levels || !FormatOf(t->format, &f)) return false;
    const int32_t lw = std::max(t->width >> level, 1), lh = std::max(t->height >> level, 1);
    if (bytes != BlockBytes(t->format, lw, lh)) return false;
    Edit(static_cast<GLuint>(texture));
    glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, lw, lh, static_cast<GLenum>(f.internal),
                              static_cast<GLsizei>(bytes), data);
    Done();
    return true;
}

void Graphics_GenerateMipmaps(uint64_t texture) {
    const Device::Texture* t = FindTexture(texture);
    if (!t || t->compressed || t->levels < 2) return;
    Edit(static_cast<GLuint>(texture));
    glGenerateMipmap(GL_TEXTURE_2D);
    Done();
}

bool Graphics_ReadTexture(uint64_t texture, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels) {
    const Device::Texture* t = FindTexture(texture);
    if (!t) return false;
    *width = t->width;
    *height = t->height;
    pixels->resize(static_cast<size_t>(t->width) * static_cast<size_t>(t->height));
    Edit(static_cast<GLuint>(texture));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
    Done();
    return true;
}

void Graphics_ReleaseTexture(uint64_t texture) {
    if (!FindTexture(texture)) return;
    GLuint name = static_cast<GLuint>(texture);
    glDeleteTextures(1, &name);
    g.textureObjects.erase(name);
    for (uint64_t& t : g.textures)
        if (t == texture) t = 0;
    g.programDirty = true;
}

void Graphics_SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (!g.context || stage > 7 || type > 7) return;
    if (stage != 0) return;  // the device's shader samples stage 0 only
    g.tss[type] = value;
    ApplyStage();
}
