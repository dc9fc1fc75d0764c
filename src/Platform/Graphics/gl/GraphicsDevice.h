// The gl back end's device record and the helpers its source files share.
// Internal to the gl back end: nothing outside Platform/Graphics/gl includes it
// but the back end's own tests, which read its state.
// Thread: main thread (the GL context's).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/Graphics.h"

namespace glgraphics {

constexpr uint64_t kNoDepth = GSURFACE_NONE;

// Groups of the device program's uniforms, each with a version number.
// kUniformLights: the lights, their enables, the material's ambient colour,
// the ambient state and the view (lights are taken to eye space with it).
enum : uint32_t { kUniformMatrices, kUniformPixel, kUniformAlphaRef, kUniformFog, kUniformLights, kUniformGroups };

struct Device {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool clipControl = false;
    GLint maxSamples = 0;
    GLint maxDrawBuffers = 1;
    bool device = false;
    GraphicsPresentParams params;
    // What draws render into. A single-sampled colour buffer (the back
    // buffer's or a surface's) is a texture of unsized RGBA filled as BGRA
    // bytes, which Mesa stores as B8G8R8A8; a multisampled one is a
    // renderbuffer (colourIsTexture false).
    GLuint fbo = 0, colour = 0, depth = 0;
    bool colourIsTexture = false;
    GLuint resolveFbo = 0, resolveColour = 0, resolveDepth = 0;  // multisampled only
    GLuint vao = 0;
    // The device's programs by the key of the fixed-function states they
    // were made for (Graphics_Programs.cpp); name 0 for a key the driver
    // refused. Node addresses are stable, so the current one is a pointer.
    struct Program {
        GLuint name = 0;
        GLint uWVP = -1, uWV = -1, uPixel = -1, uAlphaRef = -1, uFogColour = -1, uFogRange = -1;
        // Lit programs only (-1 otherwise).
        GLint uNormal = -1, uLightCount = -1, uLightPos = -1, uLightDir = -1, uLightColour = -1, uLightAtt = -1,
              uAmbient = -1;
        uint32_t seen[kUniformGroups] = {};  // the versions last sent
    };
    std::unordered_map<uint32_t, Program> programs;
    Program* currentProgram = nullptr;
    bool programDirty = true;  // a state the key reads changed
    // The uniforms' current values.
    struct Uniforms {
        float wvp[16] = {}, wv[16] = {};
        float pixel[2] = {};
        float alphaRef = 0;
        float fogColour[4] = {}, fogRange[2] = {};
        uint32_t version[kUniformGroups] = {};
    } uniforms;
    // The fixed-function lights and material as last set (kept over resets).
    GraphicsLight lights[kGraphicsLights];
    bool lightOn[kGraphicsLights] = {};
    GraphicsMaterial material;
    // D3D9 state as last set.
    uint32_t rs[256] = {};
    float world[16], view[16], projection[16];
    int32_t viewport[4] = {0, 0, 0, 0};
    float minZ = 0, maxZ = 1;
    bool inScene = false;
    // The stream (Graphics_Stream.cpp): chunks handed out front to back.
    struct StreamChunk {
        GLuint name = 0;
        uint64_t size = 0;
        uint8_t* memory = nullptr;  // the persistent mapping; null without buffer storage
        bool mapped = false;        // mapped for a lock (without buffer storage)
        bool retired = false;       // reservations have moved past it
        int32_t windows = 0;        // dynamic buffers whose storage lies here
        GLsync fence = nullptr;     // after the last draw that may read it
    };
    std::vector<StreamChunk> chunks;
    int32_t streamChunk = -1;  // where reservations come from; -1 none
    uint64_t streamPos = 0;
    bool persistent = false;  // chunks are mapped once (buffer storage)
    // The renderer rasterises on the processor (Mesa's llvmpipe or
    // softpipe): blending costs it a read and arithmetic per pixel, and the
    // stream's chunks are ordinary memory it maps readable too.
    bool softwareRasteriser = false;
    // Stage 0's address modes (U, V) as set: a border reads the border
    // colour, whose alpha is 0.
    uint32_t stage0Address[2] = {1, 1};
    uint64_t unblendedDraws = 0;  // draws made without the blending they asked for (BlendIsCopy)
    // Vertex buffers by GL name (a dynamic buffer's name only reserves its
    // handle: its bytes live in the stream) and declarations by handle.
    struct Buffer {
        GLsizeiptr size = 0;
        bool dynamic = false, mapped = false;
        // A dynamic buffer's storage: a window of its size in a stream chunk
        // (-1 none yet), and the range of the lock in progress.
        int32_t chunk = -1;
        uint64_t base = 0;
        uint64_t lockSize = 0;
    };
    std::unordered_map<GLuint, Buffer> buffers;
    std::unordered_map<uint32_t, std::vector<GraphicsVertexElement>> decls;
    uint32_t nextDecl = 1;
    uint32_t fvf = GFVF_XYZ | GFVF_DIFFUSE, decl = 0;
    GLuint stream = 0;
    uint64_t streamOffset = 0;
    uint32_t streamStride = 0;
    uint64_t textures[8] = {};
    // Textures and render surfaces by handle (the GL name of the texture,
    // renderbuffer or framebuffer).
    struct Texture {
        int32_t width = 0, height = 0, levels = 1;
        uint32_t format = 0;
        bool compressed = false;
        // Every texel's alpha is known to be 1 (what the uploads wrote, or
        // a format whose alpha reads 1); false when not known.
        bool opaque = false;
    };
    std::unordered_map<GLuint, Texture> textureObjects;
    struct Surface {
        // Colour surfaces: a framebuffer and its colour buffer (a texture when
        // single-sampled, see colourIsTexture above); depth: a renderbuffer only.
        GLuint fbo = 0, colour = 0;
        int32_t width = 0, height = 0;
        bool depth = false;
        bool colourIsTexture = false;
    };
    std::unordered_map<uint64_t, Surface> surfaces;
    uint64_t nextSurface = 1;
    // The targets draws go into: a colour surface per slot (slot 0: 0 the
    // back buffer; slots 1-3: 0 none) and the depth surface (0 the back
    // buffer's, kNoDepth none). While they are the back buffer's own, draws
    // go into fbo; otherwise into targetsFbo, which holds them as colour
    // attachments 0-3 and its depth attachment.
    uint64_t slots[4] = {};
    uint64_t depthTarget = 0;
    GLuint targetsFbo = 0;
    // The slots and depth surface targetsFbo holds as last made, while
    // targetsKnown: setting the same again only binds it. Forgotten when a
    // colour or depth buffer is freed, buffers are traded or the targets
    // are reset (surface handles are never reused).
    bool targetsKnown = false;
    uint64_t targetsSlots[4] = {};
    uint64_t targetsDepthSurface = 0;
    // The depth buffer of each draw framebuffer (fbo and targetsFbo) is
    // attached only while something uses it: a draw with the depth or the
    // stencil test on, a depth or stencil clear, a depth read. A single
    // B8G8R8A8 colour buffer alone lets llvmpipe rasterise axis-aligned quads
    // as rectangles (its linear rasteriser), shaded by the same program as
    // triangles would be. name 0: the framebuffer has no depth.
    struct DepthAttachment {
        GLuint name = 0;
        GLenum point = 0;  // GL_DEPTH_ATTACHMENT or GL_DEPTH_STENCIL_ATTACHMENT
        bool attached = false;
    } backDepth, targetsDepth;
    // Depth and stencil clears of a detached depth buffer wait, by the
    // buffer's renderbuffer, until something uses it: a 2D frame clears
    // depth it never reads. One waiting clear a buffer; a later clear that
    // covers less than it does makes it happen first.
    struct DepthClear {
        GLbitfield bits = 0;  // GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
        GLdouble z = 1;
        GLint stencil = 0;
        int32_t rect[4] = {};  // the viewport it covers
    };
    std::unordered_map<GLuint, DepthClear> depthClears;
    GLuint scratchFbo = 0;
    // Single-sampled scratch colour buffers of the copies and read-back
    // (grown on demand), and a scratch texture for writes.
    struct Scratch {
        GLuint fbo = 0, colour = 0;
        int32_t width = 0, height = 0;
    } scratch[2];
    GLuint writeTexture = 0;
    int32_t writeWidth = 0, writeHeight = 0;
    // A colour surface whose copy over the whole back buffer (a copy as a
    // draw) is owed: the back buffer stands for the surface's pixels as they
    // were at the copy, kept as long as nothing writes either of them. The
    // present takes them from the surface, so a frame whose last step is
    // that copy moves its picture once. 0: none owed.
    uint64_t owedCopy = 0;
    GLuint samplers[8] = {};
    bool s3tc = false;
    GLint maxTextureSize = 0;
    uint32_t tss[8] = {};
    // The attribute setup last made, so repeated draws of one layout from
    // one buffer set nothing.
    GLuint attribBuffer = ~0u;
    uint64_t attribOffset = ~uint64_t{0};
    uint32_t attribStride = 0, attribFvf = ~0u, attribDecl = ~0u;
    uint32_t attribEnabled = 0;  // bit n: input location n reads an array
    // The programmable shaders bound per stage (0 none: the device's own
    // programs draw), and the linked shader program last made current (0
    // once a device program is).
    uint64_t shaders[2] = {};
    GLuint shaderProgramInUse = 0;
};
extern Device g;

// The framebuffer draws go into (the back buffer's, or the engine's targets).
GLuint DrawTarget();
int32_t BackW();
int32_t BackH();
// The framebuffer holding the single-sampled back buffer: resolves first.
GLuint Resolved(GLbitfield what);
void ClearErrors();
// The texture record of a device texture handle, null when unknown.
const Device::Texture* FindTexture(uint64_t texture);
// Binds a texture on unit 0 for editing; Done puts stage 0's binding back.
void Edit(GLuint name);
void Done();
// Back to the back buffer's own targets (device creation, reset, release).
void ResetTargets();
// Empties every slot that holds the surface (its release).
void ForgetTarget(uint64_t surface);
// glClear over every bound slot (draws write slot 0 only).
void ClearTargets(GLbitfield bits);
// The owed copy into the back buffer (owedCopy), made now; nothing when none
// is owed. Call before the back buffer's pixels are read or partly written,
// or the owed surface's are written or freed.
void MakeOwedCopy();
// Before a colour write into a target (a surface, 0 the back buffer) that
// replaces every pixel (whole) or some: keeps the owed copy's meaning.
void BeforeColourWrite(uint64_t target, bool whole);
inline void BeforeDraw() {
    if (g.owedCopy != 0) BeforeColourWrite(g.slots[0], false);
}
// Attaches (use) or detaches the depth buffer of the framebuffer draws go
// into, which must be bound as the draw framebuffer; a use makes its
// waiting clear happen first.
void UseDepth(bool use);
// A depth and stencil clear (bits) of the draw framebuffer's depth buffer
// over the current viewport: done now when the buffer is attached, else
// kept for its first use.
void ClearDepth(GLbitfield bits, GLdouble z, GLint stencil);
// The waiting clears of a depth renderbuffer being freed are dropped.
void ForgetDepthClear(GLuint depth);
// Attaches the back buffer's depth buffer to fbo (for reads and resolves
// of depth), whatever is bound.
void AttachBackDepth();
// Colour buffers: a texture (single-sampled) or a renderbuffer of the back
// buffer's samples, attached as colour attachment n of the framebuffer
// bound to target, and freed.
GLuint MakeColourBuffer(int32_t width, int32_t height, int32_t samples, bool* texture);
void AttachColour(GLenum target, GLenum attachment, GLuint name, bool texture);
void FreeColourBuffer(GLuint name, bool texture);

// ---- programs (Graphics_Programs.cpp)
// Makes the plain textured program; false (said on stderr) when the driver
// refuses the device's shader.
bool MakeDefaultProgram();
// Binds the program for the current states and sends it the uniforms it
// lacks; false when that program cannot be made (the draw is skipped).
bool UseProgram();
void ReleasePrograms();
// ---- programmable shaders (Graphics_Shaders.cpp)
// Binds the program linked from the bound vertex and pixel shaders (linked
// on the first draw of that pair) and sends it the constants and states it
// lacks; false when the pair cannot draw (the draw is skipped).
bool UseShaderProgram();
// Frees the shaders and their programs (the context goes).
void ReleaseShaderPrograms();
// A uniform group's value changed.
inline void UniformsChanged(uint32_t group) { ++g.uniforms.version[group]; }

// ---- the stream (Graphics_Stream.cpp)
// bytes at an offset that is a multiple of align in a chunk; a window is
// counted until StreamReleaseWindow. False when no storage can be had.
bool StreamReserve(uint64_t bytes, uint64_t align, bool window, int32_t* chunk, uint64_t* offset);
void StreamReleaseWindow(int32_t chunk);
// Makes the chunks a steady run of frames uses (device creation); without
// storage for them the stream makes its chunks when first needed.
void StreamPrepare();
GLuint StreamName(int32_t chunk);
// Where [offset, offset + size) of a chunk is written (fresh: nothing there
// is kept); StreamUnmap ends the write of its first written bytes.
void* StreamMap(int32_t chunk, uint64_t offset, uint64_t size, bool fresh);
bool StreamUnmap(int32_t chunk, uint64_t written);
// Copies vertices into the stream at a multiple of their stride.
bool StreamUpload(const void* data, uint64_t bytes, uint32_t stride, GLuint* name, uint64_t* offset);
void StreamRelease();

}  // namespace glgraphics
