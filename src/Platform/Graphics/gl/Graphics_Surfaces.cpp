// Graphics layer, gl back end: render surfaces, the device's target slots,
// stretch copies and read-back.
//
// A colour surface is a colour buffer (a texture when single-sampled, a
// renderbuffer multisampled like the back buffer) with a framebuffer of its
// own, through which it is read and copied; a depth surface is a
// renderbuffer alone. Draws go into one engine framebuffer that
// holds the slots' surfaces as colour attachments 0-3 and the depth surface
// (the back buffer's own renderbuffers where a slot names the back buffer);
// while every slot is the back buffer's own the back buffer's framebuffer is
// bound instead. The device's shader writes colour output 0 only (its dual
// source blending allows one draw buffer), which is what fixed-function
// drawing into several targets does; clears reach every slot.
//
// Copies are glBlitFramebuffer. A copy that has to scale a multisampled
// rectangle, which a blit cannot do in one step, resolves through a
// single-sampled scratch buffer first; read-back resolves the same way and
// then reads with glReadPixels, rows from the top (the picture is kept
// upside down in GL terms, so no flip is needed).
#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/gl/GraphicsDevice.h"

namespace glgraphics {

int32_t BackW() { return std::max(g.params.width, 1); }
int32_t BackH() { return std::max(g.params.height, 1); }

bool CustomTargets() {
    return g.slots[0] != 0 || g.slots[1] != 0 || g.slots[2] != 0 || g.slots[3] != 0 || g.depthTarget != 0;
}

GLuint DrawTarget() { return CustomTargets() && g.targetsFbo ? g.targetsFbo : g.fbo; }

GLuint Resolved(GLbitfield what) {
    if (what & GL_COLOR_BUFFER_BIT) MakeOwedCopy();
    if (what & GL_DEPTH_BUFFER_BIT) AttachBackDepth();
    if (g.params.multisample <= 0) return g.fbo;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.resolveFbo);
    glBlitFramebuffer(0, 0, BackW(), BackH(), 0, 0, BackW(), BackH(), what, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return g.resolveFbo;
}

void ResetTargets() {
    g.targetsKnown = false;
    for (uint64_t& s : g.slots) s = 0;
    g.depthTarget = 0;
    if (g.fbo) glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
}

namespace {
void Attach(GLenum target, Device::DepthAttachment& d, bool on) {
    d.attached = on;
    glFramebufferRenderbuffer(target, d.point, GL_RENDERBUFFER, on ? d.name : 0);
}

Device::DepthAttachment& DrawDepth() { return DrawTarget() == g.fbo ? g.backDepth : g.targetsDepth; }

// glClear of depth and stencil over a rectangle of the bound draw
// framebuffer, whatever the write masks say; the masks are put back after.
void ClearNow(GLbitfield bits, GLdouble z, GLint stencil, const int32_t rect[4]) {
    if (bits & GL_DEPTH_BUFFER_BIT) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
    }
    if (bits & GL_STENCIL_BUFFER_BIT) {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(stencil);
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect[0], rect[1], rect[2], rect[3]);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(g.rs[GRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glStencilMask(g.rs[GRS_STENCILWRITEMASK]);
}

// Makes the waiting clear of an attached depth buffer happen.
void ClearWaiting(GLuint depth) {
    if (g.depthClears.empty()) return;
    auto it = g.depthClears.find(depth);
    if (it == g.depthClears.end()) return;
    const Device::DepthClear c = it->second;
    g.depthClears.erase(it);
    ClearNow(c.bits, c.z, c.stencil, c.rect);
}

bool Covers(const int32_t a[4], const int32_t b[4]) {
    return a[0] <= b[0] && a[1] <= b[1] && int64_t{a[0]} + a[2] >= int64_t{b[0]} + b[2] &&
           int64_t{a[1]} + a[3] >= int64_t{b[1]} + b[3];
}
}  // namespace

void UseDepth(bool use) {
    Device::DepthAttachment& d = DrawDepth();
    if (d.name == 0) return;
    if (d.attached != use) Attach(GL_DRAW_FRAMEBUFFER, d, use);
    if (use) ClearWaiting(d.name);
}

void ClearDepth(GLbitfield bits, GLdouble z, GLint stencil) {
    Device::DepthAttachment& d = DrawDepth();
    if (d.name == 0 || bits == 0) return;  // no depth buffer: nothing to clear
    if (!d.attached) {
        auto it = g.depthClears.find(d.name);
        const bool covered = it == g.depthClears.end() ||
                             ((bits & it->second.bits) == it->second.bits && Covers(g.viewport, it->second.rect));
        if (covered) {
            Device::DepthClear& c = g.depthClears[d.name];
            c.bits = bits, c.z = z, c.stencil = stencil;
            std::memcpy(c.rect, g.viewport, sizeof c.rect);
            return;
        }
    }
    UseDepth(true);
    ClearNow(bits, z, stencil, g.viewport);
}

void ForgetDepthClear(GLuint depth) { g.depthClears.erase(depth); }

void AttachBackDepth() {
    if (g.backDepth.name == 0) return;
    if (g.backDepth.attached && g.depthClears.empty()) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    if (!g.backDepth.attached) Attach(GL_DRAW_FRAMEBUFFER, g.backDepth, true);
    ClearWaiting(g.backDepth.name);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
}

GLuint MakeColourBuffer(int32_t width, int32_t height, int32_t samples, bool* texture) {
    GLuint name = 0;
    *texture = samples <= 0;
    if (*texture) {
        glGenTextures(1, &name);
        Edit(name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        Done();
    } else {
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    }
    return name;
}

void AttachColour(GLenum target, GLenum attachment, GLuint name, bool texture) {
    if (texture)
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, name, 0);
    else
        glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, name);
}

void FreeColourBuffer(GLuint name, bool texture) {
    if (name == 0) return;
    g.targetsKnown = false;  // targetsFbo may hold it
    if (texture)
        glDeleteTextures(1, &name);
    else
        glDeleteRenderbuffers(1, &name);
}

namespace {

const Device::Surface* Colour(uint64_t surface) {
    auto it = g.surfaces.find(surface);
    return it == g.surfaces.end() || it->second.depth ? nullptr : &it->second;
}
const Device::Surface* Depth(uint64_t surface) {
    auto it = g.surfaces.find(surface);
    return it == g.surfaces.end() || !it->second.depth ? nullptr : &it->second;
}
int32_t SlotCount() { return std::clamp<int32_t>(g.maxDrawBuffers, 1, 4); }

// Attaches the given targets to the engine framebuffer and binds what draws
// should go into. False (and the old targets bound again) when the device
// cannot combine them.
bool Apply(const uint64_t slots[4], uint64_t depth) {
    const bool custom = slots[0] != 0 || slots[1] != 0 || slots[2] != 0 || slots[3] != 0 || depth != 0;
    if (!custom) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        return true;
    }
    if (g.targetsKnown && g.targetsDepthSurface == depth &&
        std::equal(slots, slots + 4, static_cast<const uint64_t*>(g.targetsSlots))) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.targetsFbo);
        return true;
    }
    g.targetsKnown = false;
    if (!g.targetsFbo) glGenFramebuffers(1, &g.targetsFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.targetsFbo);
    for (int32_t i = 0; i < 4; ++i) {
        const GLenum at = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        // Both kinds of attachment point are emptied first: a texture and a
        // renderbuffer are attached by different calls.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, at, GL_RENDERBUFFER, 0);
        if (slots[i] != 0) {
            const Device::Surface* c = Colour(slots[i]);
            AttachColour(GL_FRAMEBUFFER, at, c->colour, c->colourIsTexture);
        } else if (i == 0) {
            AttachColour(GL_FRAMEBUFFER, at, g.colour, g.colourIsTexture);
        }
    }
    const bool d16 = g.params.depthFormat == GFMT_D16;
    GLuint drb = 0;
    if (depth == 0)
        drb = g.depth;
    else if (depth != kNoDepth)
        drb = Depth(depth)->colour;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    // Attached for the completeness check only, then taken off again: the
    // first draw that tests depth attaches it (UseDepth), and depth clears
    // made before then wait for it (ClearDepth). Attaching it later keeps
    // the framebuffer the same from the frame's first clear to its draws; a
    // software rasteriser ends its batch of work at every framebuffer
    // change, so a clear followed by a detach would cost a pass of its own.
    g.targetsDepth = {drb, d16 ? GLenum{GL_DEPTH_ATTACHMENT} : GLenum{GL_DEPTH_STENCIL_ATTACHMENT}, false};
    if (drb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, g.targetsDepth.point, GL_RENDERBUFFER, drb);
    const GLenum draw0 = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &draw0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (CustomTargets())
            Apply(g.slots, g.depthTarget);
        else
            glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        return false;
    }
    if (drb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, g.targetsDepth.point, GL_RENDERBUFFER, 0);
    std::copy(slots, slots + 4, g.targetsSlots);
    g.targetsDepthSurface = depth;
    g.targetsKnown = true;
    return true;
}

// A single-sampled scratch colour buffer of at least that size.
Device::Scratch* ScratchOf(int32_t n, int32_t w, int32_t h) {
    Device::Scratch& s = g.scratch[n];
    if (s.fbo && s.width >= w && s.height >= h) return &s;
    const int32_t nw = std::max(s.width, w), nh = std::max(s.height, h);
    if (!s.fbo) glGenFramebuffers(1, &s.fbo);
    if (!s.colour) glGenRenderbuffers(1, &s.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, nw, nh);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    if (!ok) return nullptr;
    s.width = nw, s.height = nh;
    return &s;
}

// A colour surface (0 the back buffer) as a framebuffer to read or blit with.
struct Source {
    GLuint fbo = 0;
    int32_t width = 0, height = 0;
    bool multisampled = false;
};
bool SourceOf(uint64_t surface, Source* out) {
    if (!g.device) return false;
    // Copies and read-back read or write the back buffer's pixels, or write
    // the owed surface's.
    if (surface == 0 || surface == g.owedCopy) MakeOwedCopy();
    if (surface == 0) {
        *out = {g.fbo, BackW(), BackH(), g.params.multisample > 0};
        return true;
    }
    const Device::Surface* s = Colour(surface);
    if (!s) return false;
    *out = {s->fbo, s->width, s->height, g.params.multisample > 0};
    return true;
}
bool Inside(const int32_t r[4], int32_t w, int32_t h) {
    return r[2] >= 1 && r[3] >= 1 && r[0] >= 0 && r[1] >= 0 && r[0] <= w - r[2] && r[1] <= h - r[3];
}
void Blit(GLuint from, const int32_t a[4], GLuint to, const int32_t b[4], GLenum filter) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(a[0], a[1], a[0] + a[2], a[1] + a[3], b[0], b[1], b[0] + b[2], b[1] + b[3], GL_COLOR_BUFFER_BIT,
                      filter);
}

}  // namespace

void ForgetTarget(uint64_t surface) {
    bool changed = false;
    for (uint64_t& s : g.slots)
        if (s == surface) s = 0, changed = true;
    if (g.depthTarget == surface) g.depthTarget = 0, changed = true;
    if (changed) Apply(g.slots, g.depthTarget);
}

void MakeOwedCopy() {
    if (g.owedCopy == 0) return;
    const Device::Surface* s = Colour(g.owedCopy);
    g.owedCopy = 0;
    if (!s) return;
    const int32_t r[4] = {0, 0, s->width, s->height};
    Blit(s->fbo, r, g.fbo, r, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
}

namespace {
// The owed surface is about to be written over whole while the back buffer
// still stands for its old pixels: the two trade colour buffers (the same
// size and storage), so the back buffer holds those pixels without a copy
// and the surface gets the back buffer's, which the write replaces. Each
// framebuffer that holds one of them is given its new buffer.
void TradeWithBackBuffer() {
    auto it = g.surfaces.find(g.owedCopy);
    g.owedCopy = 0;
    if (it == g.surfaces.end()) return;
    Device::Surface& s = it->second;
    std::swap(s.colour, g.colour);
    g.targetsKnown = false;  // targetsFbo is mended below only while draws use it
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    AttachColour(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, g.colour, g.colourIsTexture);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    AttachColour(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.colour, s.colourIsTexture);
    if (CustomTargets() && g.targetsFbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.targetsFbo);
        for (int32_t i = 0; i < 4; ++i) {
            const GLenum at = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            if (g.slots[i] == it->first)
                AttachColour(GL_FRAMEBUFFER, at, s.colour, s.colourIsTexture);
            else if (i == 0 && g.slots[0] == 0)
                AttachColour(GL_FRAMEBUFFER, at, g.colour, g.colourIsTexture);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
}
}  // namespace

void BeforeColourWrite(uint64_t target, bool whole) {
    if (g.owedCopy == 0) return;
    if (target == 0) {
        // Written over whole, the back buffer no longer needs the copy.
        if (whole)
            g.owedCopy = 0;
        else
            MakeOwedCopy();
    } else if (target == g.owedCopy) {
        if (whole)
            TradeWithBackBuffer();
        else
            MakeOwedCopy();
    }
}

}  // namespace glgraphics

using namespace glgraphics;

namespace {
uint64_t NewSurface(int32_t width, int32_t height, bool depth) {
    if (!g.device || width < 1 || height < 1 || width > g.maxTextureSize || height > g.maxTextureSize) return 0;
    ClearErrors();
    Device::Surface s;
    s.width = width, s.height = height, s.depth = depth;
    const int32_t samples = std::max(g.params.multisample, 0);
    if (depth) {
        glGenRenderbuffers(1, &s.colour);
        glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples,
                                         g.params.depthFormat == GFMT_D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8,
                                         width, height);
    } else {
        s.colour = MakeColourBuffer(width, height, samples, &s.colourIsTexture);
        glGenFramebuffers(1, &s.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
        AttachColour(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.colour, s.colourIsTexture);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
        if (!complete) {
            glDeleteFramebuffers(1, &s.fbo);
            FreeColourBuffer(s.colour, s.colourIsTexture);
            return 0;
        }
    }
    if (glGetError() != GL_NO_ERROR) {
        if (s.fbo) glDeleteFramebuffers(1, &s.fbo);
        FreeColourBuffer(s.colour, s.colourIsTexture);
        glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
        return 0;
    }
    const uint64_t h = g.nextSurface++;
    g.surfaces[h] = s;
    return h;
}
}  // namespace

uint64_t Graphics_CreateRenderSurface(int32_t width, int32_t height) { return NewSurface(width, height, false); }
uint64_t Graphics_CreateDepthSurface(int32_t width, int32_t height) { return NewSurface(width, height, true); }

void Graphics_ReleaseSurface(uint64_t surface) {
    auto it = g.surfaces.find(surface);
    if (it == g.surfaces.end()) return;
    if (surface == g.owedCopy) MakeOwedCopy();
    ForgetTarget(surface);
    if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
    if (it->second.depth) ForgetDepthClear(it->second.colour);
    FreeColourBuffer(it->second.colour, it->second.colourIsTexture);
    g.surfaces.erase(it);
}

bool Graphics_SetRenderTarget(uint64_t surface, uint64_t depth) {
    if (!g.device) return false;
    if (surface != 0 && !Colour(surface)) return false;
    if (surface != 0 && depth != 0 && !Depth(depth)) return false;
    uint64_t slots[4] = {surface, g.slots[1], g.slots[2], g.slots[3]};
    const uint64_t d = surface == 0 ? 0 : (depth == 0 ? kNoDepth : depth);
    if (!Apply(slots, d)) return false;
    g.slots[0] = surface;
    g.depthTarget = d;
    return true;
}

bool Graphics_SetRenderTargetSlot(uint32_t slot, uint64_t surface) {
    if (!g.device || slot >= static_cast<uint32_t>(SlotCount())) return false;
    if (surface != 0 && !Colour(surface)) return false;
    uint64_t slots[4] = {g.slots[0], g.slots[1], g.slots[2], g.slots[3]};
    slots[slot] = surface;
    if (!Apply(slots, g.depthTarget)) return false;
    g.slots[slot] = surface;
    return true;
}
uint64_t Graphics_GetRenderTargetSlot(uint32_t slot) { return slot < 4 ? g.slots[slot] : 0; }

bool Graphics_SetDepthSurface(uint64_t depth) {
    if (!g.device) return false;
    if (depth != 0 && depth != kNoDepth && !Depth(depth)) return false;
    if (!Apply(g.slots, depth)) return false;
    g.depthTarget = depth;
    return true;
}
uint64_t Graphics_GetDepthSurface() { return g.depthTarget; }

bool Graphics_GetSurfaceSize(uint64_t surface, int32_t* width, int32_t* height) {
    if (!g.device) return false;
    if (surface == 0) {
        *width = BackW(), *height = BackH();
        return true;
    }
    auto it = g.surfaces.find(surface);
    if (it == g.surfaces.end()) return false;
    *width = it->second.width, *height = it->second.height;
    return true;
}

bool Graphics_ResolveSurface(uint64_t surface, uint64_t texture) {
    const Device::Surface* s = Colour(surface);
    const Device::Texture* t = FindTexture(texture);
    if (!s || !t || t->compressed) return false;
    // A surface's pixels may be of any alpha.
    g.textureObjects[static_cast<GLuint>(texture)].opaque = false;
    if (!g.scratchFbo) glGenFramebuffers(1, &g.scratchFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.scratchFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    bool ok = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        const int32_t from[4] = {0, 0, s->width, s->height}, to[4] = {0, 0, t->width, t->height};
        const bool same = s->width == t->width && s->height == t->height;
        if (same || g.params.multisample <= 0) {
            Blit(s->fbo, from, g.scratchFbo, to, same ? GL_NEAREST : GL_LINEAR);
        } else {
            // Resolve at the surface's size, then scale.
            Device::Scratch* r = ScratchOf(0, s->width, s->height);
            ok = r != nullptr;
            if (ok) {
                Blit(s->fbo, from, r->fbo, from, GL_NEAREST);
                Blit(r->fbo, from, g.scratchFbo, to, GL_LINEAR);
            }
        }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.scratchFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return ok;
}

namespace {
// Stage 0's colour or alpha operation leaves a white, opaque vertex's texel
// as it is.
bool GivesTexel(uint32_t op, uint32_t arg1, uint32_t arg2) {
    if (op == GTOP_SELECTARG1) return arg1 == GTA_TEXTURE;
    return op == GTOP_MODULATE && ((arg1 == GTA_TEXTURE && arg2 == GTA_DIFFUSE) ||
                                   (arg1 == GTA_DIFFUSE && arg2 == GTA_TEXTURE));
}
}  // namespace

bool Graphics_CopySurfaceAsDraw(uint64_t surface) {
    const Device::Surface* s = Colour(surface);
    if (!g.device || !s || g.params.multisample > 0 || CustomTargets()) return false;
    if (s->width != BackW() || s->height != BackH()) return false;
    if (g.viewport[0] != 0 || g.viewport[1] != 0 || g.viewport[2] != BackW() || g.viewport[3] != BackH()) return false;
    if ((g.rs[GRS_COLORWRITEENABLE] & 0xF) != 0xF || g.rs[GRS_ALPHABLENDENABLE] != 0 ||
        g.rs[GRS_ALPHATESTENABLE] != 0 || g.rs[GRS_FOGENABLE] != 0 || g.rs[GRS_STENCILENABLE] != 0 ||
        g.rs[GRS_ZENABLE] != 0)
        return false;
    if (!GivesTexel(g.tss[GTSS_COLOROP], g.tss[GTSS_COLORARG1], g.tss[GTSS_COLORARG2]) ||
        !GivesTexel(g.tss[GTSS_ALPHAOP], g.tss[GTSS_ALPHAARG1], g.tss[GTSS_ALPHAARG2]))
        return false;
    // Same size and the same storage (B8G8R8A8) on both sides: a straight
    // copy, owed until something needs the back buffer's own pixels (the
    // present takes them from the surface). It replaces every pixel, so a
    // copy owed before it is dropped.
    g.owedCopy = surface;
    return true;
}

bool Graphics_StretchRect(uint64_t source, const int32_t sr[4], uint64_t dest, const int32_t dr[4], bool linear) {
    Source from, to;
    if (!sr || !dr || !SourceOf(source, &from) || !SourceOf(dest, &to)) return false;
    if (!Inside(sr, from.width, from.height) || !Inside(dr, to.width, to.height)) return false;
    const GLenum filter = linear ? GL_LINEAR : GL_NEAREST;
    const bool same = sr[2] == dr[2] && sr[3] == dr[3];
    if (same || (!from.multisampled && !to.multisampled)) {
        Blit(from.fbo, sr, to.fbo, dr, same ? GL_NEAREST : filter);
    } else {
        // Scaling with samples on either side: resolve the source rectangle,
        // scale into a second scratch of the destination's size, copy that.
        GLuint a = from.fbo;
        int32_t ar[4] = {sr[0], sr[1], sr[2], sr[3]};
        if (from.multisampled) {
            Device::Scratch* r = ScratchOf(0, sr[2], sr[3]);
            if (!r) return false;
            const int32_t at[4] = {0, 0, sr[2], sr[3]};
            Blit(from.fbo, sr, r->fbo, at, GL_NEAREST);
            a = r->fbo;
            std::memcpy(ar, at, sizeof ar);
        }
        if (to.multisampled) {
            Device::Scratch* r = ScratchOf(1, dr[2], dr[3]);
            if (!r) return false;
            const int32_t at[4] = {0, 0, dr[2], dr[3]};
            Blit(a, ar, r->fbo, at, filter);
            Blit(r->fbo, at, to.fbo, dr, GL_NEAREST);
        } else {
            Blit(a, ar, to.fbo, dr, filter);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return true;
}

bool Graphics_ReadSurface(uint64_t surface, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                          int32_t pitch) {
    Source from;
    const int32_t r[4] = {x, y, width, height};
    if (!pixels || pitch < width || !SourceOf(surface, &from) || !Inside(r, from.width, from.height)) return false;
    GLuint read = from.fbo;
    int32_t rx = x, ry = y;
    if (from.multisampled) {
        Device::Scratch* s = ScratchOf(0, width, height);
        if (!s) return false;
        const int32_t at[4] = {0, 0, width, height};
        Blit(from.fbo, r, s->fbo, at, GL_NEAREST);
        read = s->fbo, rx = 0, ry = 0;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch);
    glReadPixels(rx, ry, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return true;
}

bool Graphics_WriteSurface(uint64_t surface, int32_t x, int32_t y, int32_t width, int32_t height,
                           const uint32_t* pixels, int32_t pitch) {
    Source to;
    const int32_t r[4] = {x, y, width, height};
    if (!pixels || pitch < width || !SourceOf(surface, &to) || !Inside(r, to.width, to.height)) return false;
    // Upload into a scratch texture, then copy it over the rectangle.
    if (!g.writeTexture || g.writeWidth < width || g.writeHeight < height) {
        if (!g.writeTexture) glGenTextures(1, &g.writeTexture);
        g.writeWidth = std::max(g.writeWidth, width), g.writeHeight = std::max(g.writeHeight, height);
        Edit(g.writeTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.writeWidth, g.writeHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        Done();
    }
    Edit(g.writeTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    Done();
    if (!g.scratchFbo) glGenFramebuffers(1, &g.scratchFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.scratchFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.writeTexture, 0);
    const int32_t at[4] = {0, 0, width, height};
    Blit(g.scratchFbo, at, to.fbo, r, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.scratchFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return true;
}

bool Graphics_ReadTextureRect(uint64_t texture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                              int32_t pitch) {
    const Device::Texture* t = FindTexture(texture);
    const int32_t r[4] = {x, y, width, height};
    if (!t || !pixels || pitch < width || !Inside(r, t->width, t->height)) return false;
    if (t->compressed || t->format != GFMT_A8R8G8B8) {
        // Not colour-renderable as such: the whole level, decoded, then cut.
        int32_t w = 0, h = 0;
        std::vector<uint32_t> all;
        if (!Graphics_ReadTexture(texture, &w, &h, &all)) return false;
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                        all.data() + static_cast<size_t>(y + row) * static_cast<size_t>(w) + static_cast<size_t>(x),
                        static_cast<size_t>(width) * 4);
        return true;
    }
    if (!g.scratchFbo) glGenFramebuffers(1, &g.scratchFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.scratchFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    const bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, pitch);
        glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    return ok;
}

namespace glgraphics {
void ClearTargets(GLbitfield bits) {
    const bool several = CustomTargets() && (g.slots[1] != 0 || g.slots[2] != 0 || g.slots[3] != 0);
    if (several) {
        GLenum all[4] = {GL_COLOR_ATTACHMENT0, GL_NONE, GL_NONE, GL_NONE};
        for (int32_t i = 1; i < 4; ++i)
            if (g.slots[i] != 0) all[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        glDrawBuffers(4, all);
    }
    glClear(bits);
    if (several) {
        const GLenum draw0 = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &draw0);
    }
}
}  // namespace glgraphics
