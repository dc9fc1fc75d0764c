// The gl back end's device record and the helpers its source files share.
// Internal to the gl back end: nothing outside Platform/Graphics/gl includes it.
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

struct Device {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool clipControl = false;
    GLint maxSamples = 0;
    GLint maxDrawBuffers = 1;
    bool device = false;
    GraphicsPresentParams params;
    GLuint fbo = 0, colour = 0, depth = 0;         // what draws render into
    GLuint resolveFbo = 0, resolveColour = 0, resolveDepth = 0;  // multisampled only
    GLuint program = 0, vao = 0, vbo = 0;
    GLint uWVP = -1, uWV = -1, uPixel = -1, uFixDepth = -1, uFlat = -1, uAlphaTest = -1, uAlphaFunc = -1,
          uAlphaRef = -1, uFog = -1, uFogColour = -1, uFogRange = -1, uFogDepth = -1;
    // D3D9 state as last set.
    uint32_t rs[256] = {};
    float world[16], view[16], projection[16];
    int32_t viewport[4] = {0, 0, 0, 0};
    float minZ = 0, maxZ = 1;
    bool inScene = false;
    // Vertex buffers by GL name; declarations by handle.
    struct Buffer {
        GLsizeiptr size = 0;
        bool dynamic = false, mapped = false;
        // A dynamic buffer is written through a copy in memory. The bytes
        // written under the last lock go, at its unlock, into fresh storage
        // of a small companion buffer (the orphaning pattern drivers stream
        // fastest); a draw of that range reads the companion, any other draw
        // first brings the whole copy into the buffer itself. Writing into
        // storage that issued draws still read would make the driver wait.
        std::vector<uint8_t> shadow;
        uint64_t lockOffset = 0, lockSize = 0;
        GLuint small = 0;     // companion for short runs
        GLuint large[4] = {};  // companions for long runs, taken in turn
        uint32_t turn = 0;
        GLuint recent = 0;     // the companion holding the last run
        uint64_t recentOffset = 0, recentSize = 0;
        bool stale = false;  // the buffer's storage lags the copy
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
    };
    std::unordered_map<GLuint, Texture> textureObjects;
    struct Surface {
        GLuint fbo = 0, colour = 0;  // colour surfaces: framebuffer + renderbuffer; depth: renderbuffer only
        int32_t width = 0, height = 0;
        bool depth = false;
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
    GLuint scratchFbo = 0;
    // Single-sampled scratch colour buffers of the copies and read-back
    // (grown on demand), and a scratch texture for writes.
    struct Scratch {
        GLuint fbo = 0, colour = 0;
        int32_t width = 0, height = 0;
    } scratch[2];
    GLuint writeTexture = 0;
    int32_t writeWidth = 0, writeHeight = 0;
    GLuint samplers[8] = {};
    bool s3tc = false;
    GLint maxTextureSize = 0;
    GLint uTextured = -1, uTex = -1, uColourOp = -1, uColourArg1 = -1, uColourArg2 = -1, uAlphaOp = -1,
          uAlphaArg1 = -1, uAlphaArg2 = -1;
    uint32_t tss[8] = {};
    // The attribute setup last made, so repeated draws of one layout from
    // one buffer set nothing.
    GLuint attribBuffer = ~0u;
    uint64_t attribOffset = ~uint64_t{0};
    uint32_t attribStride = 0, attribFvf = ~0u, attribDecl = ~0u;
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

}  // namespace glgraphics
