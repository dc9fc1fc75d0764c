// Sprite drawing: frame selection, view culling and the hand-over of a frame
// to its drawer (the textured-quad drawers for bitmap sprites, the vector and
// skeleton renderers behind Sprite_Draw.h's hooks).
//
// A bitmap frame is drawn through its page entry when the sprite has page
// entries (loaded and run-time sprites alike), else through its texture id.
// A drawer that refuses the frame (a freed page texture, a null entry, an id
// not in use) costs one line on the debug console and nothing else.
#include "Files/Sprite/Sprite_Draw.h"

#include <cmath>
#include <cstddef>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

SpriteRenderer g_vectorRenderer = nullptr;
SpriteRenderer g_skeletonRenderer = nullptr;
SpriteSurfaceTargetQuery g_surfaceQuery = nullptr;

// The single-precision pi the degree-to-radian conversion of sprite angles uses.
constexpr float kPi = 3.1415927f;
float Radians(float degrees) { return degrees * kPi / 180.0f; }

// frame modulo count, a negative remainder lifted by count; count >= 1.
int32_t SelectFrame(int32_t frame, int32_t count) {
    int32_t f = frame % count;
    if (f < 0) f += count;
    return f;
}

// Whether (x, y) lies within the margins of the view bounds (room pixels);
// the bounds are refreshed first when a matrix changed since the last check.
bool InsideView(float x, float y, float marginX, float marginY) {
    GR_UpdateViewBounds();
    const GR_Rect b = GR_GetViewBounds();
    return static_cast<float>(b.top) - y <= marginY && y - static_cast<float>(b.bottom) <= marginY &&
           static_cast<float>(b.left) - x <= marginX && x - static_cast<float>(b.right) <= marginX;
}

void Report(const CSprite* s) {
    if (g_pDebugConsole) g_pDebugConsole->Output("Error attempting to draw sprite %s\n", s->name ? s->name : "");
}

// The drawer of one selected frame: its page entry, or its texture id. A
// frame beyond the sprite's arrays has neither (entry null, id -1), which
// every drawer refuses.
struct FrameSource {
    TPageEntry* entry;
    int32_t texture;
    bool viaEntry;
};
FrameSource Source(const CSprite* s, int32_t frame) {
    const size_t f = static_cast<size_t>(frame);
    if (!s->pageEntries.empty())
        return {f < s->pageEntries.size() ? s->pageEntries[f] : nullptr, -1, true};
    return {nullptr, f < s->textures.size() ? s->textures[f] : -1, false};
}

void Render(SpriteRenderer renderer, const CSprite* s, const SpriteRendererCall& call) {
    if (renderer) renderer(s, call);
}

}  // namespace

void Sprite_SetVectorRenderer(SpriteRenderer renderer) { g_vectorRenderer = renderer; }
void Sprite_SetSkeletonRenderer(SpriteRenderer renderer) { g_skeletonRenderer = renderer; }
void Sprite_SetSurfaceTargetQuery(SpriteSurfaceTargetQuery query) { g_surfaceQuery = query; }
bool Sprite_SurfaceIsTarget() { return g_surfaceQuery != nullptr && g_surfaceQuery(); }

void CSprite::Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                   float alpha) const {
    ProfilerSite site(PROFILE_PHASE, 15);
    if (frameCount < 1) return;
    frame = SelectFrame(frame, frameCount);
    // Culled like the screen also while a surface is the target; 3D mode and
    // an orthographic d3d projection draw everything, and a skeleton's pose
    // may reach anywhere, so skeletons are never culled.
    if (!GR_3D_GetMode() && !GR_3D_ProjectionSetByOrtho() && kind != SPRITE_KIND_SKELETON) {
        const float r = static_cast<float>(cullRadius);
        const float m = std::fmax(std::fabs(r * xscale), std::fabs(r * yscale));
        if (!InsideView(x, y, m, m)) return;
    }
    if (kind == SPRITE_KIND_VECTOR) {
        Render(g_vectorRenderer, this,
               {frame, float(xOrigin), float(yOrigin), x, y, xscale, yscale, angle, colour, alpha});
        return;
    }
    if (kind == SPRITE_KIND_SKELETON) {
        Render(g_skeletonRenderer, this, {frame, 0, 0, x, y, xscale, yscale, angle, colour, alpha});
        return;
    }
    const FrameSource src = Source(this, frame);
    const float xo = float(xOrigin), yo = float(yOrigin), a = Radians(angle);
    const bool drew = src.viaEntry ? GR_TPE_DrawExt(src.entry, xo, yo, x, y, xscale, yscale, a, colour, alpha)
                                   : GR_Texture_DrawExt(src.texture, xo, yo, x, y, xscale, yscale, a, colour, alpha);
    if (!drew) Report(this);
}

void CSprite::DrawSimple(int32_t frame, float x, float y) const {
    ProfilerSite site(PROFILE_PHASE, 16);
    if (frameCount < 1) return;
    frame = SelectFrame(frame, frameCount);
    // Unlike Draw, 3D mode still culls here; a surface target does not.
    if (!Sprite_SurfaceIsTarget() && !GR_3D_ProjectionSetByOrtho() && kind != SPRITE_KIND_SKELETON) {
        const float r = static_cast<float>(cullRadius);
        if (!InsideView(x, y, r, r)) return;
    }
    constexpr int32_t kAllBits = -1;
    if (kind == SPRITE_KIND_VECTOR) {
        Render(g_vectorRenderer, this, {frame, float(xOrigin), float(yOrigin), x, y, 1, 1, 0, kAllBits, 1});
        return;
    }
    if (kind == SPRITE_KIND_SKELETON) {
        Render(g_skeletonRenderer, this, {frame, 0, 0, x, y, 1, 1, 0, kAllBits, 1});
        return;
    }
    const FrameSource src = Source(this, frame);
    const float dx = x - float(xOrigin), dy = y - float(yOrigin);
    const bool drew = src.viaEntry ? GR_TPE_Draw(src.entry, dx, dy) : GR_Texture_Draw(src.texture, dx, dy);
    if (!drew) Report(this);
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, int32_t colour, float alpha) const {
    if (frameCount < 1 || !(w > 0) || !(h > 0) || width < 1 || height < 1) return;
    if (kind == SPRITE_KIND_SKELETON) return;
    frame = SelectFrame(frame, frameCount);
    const float xs = w / float(width), ys = h / float(height);
    // Origin 0, 0: the frame's top-left corner lands on (x, y).
    if (kind == SPRITE_KIND_VECTOR) {
        Render(g_vectorRenderer, this, {frame, 0, 0, x, y, xs, ys, 0, colour, alpha});
        return;
    }
    const FrameSource src = Source(this, frame);
    const bool drew = src.viaEntry ? GR_TPE_DrawExt(src.entry, 0, 0, x, y, xs, ys, 0, colour, alpha)
                                   : GR_Texture_DrawExt(src.texture, 0, 0, x, y, xs, ys, 0, colour, alpha);
    if (!drew) Report(this);
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, int32_t colour, float alpha) const {
    if (frameCount < 1 || kind != SPRITE_KIND_BITMAP) return;
    frame = SelectFrame(frame, frameCount);
    const FrameSource src = Source(this, frame);
    const bool drew =
        src.viaEntry ? GR_TPE_DrawPart(src.entry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)
                     : GR_Texture_DrawPart(src.texture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    if (!drew) Report(this);
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                          float alpha) const {
    if (frameCount < 1 || kind != SPRITE_KIND_BITMAP) return;
    frame = SelectFrame(frame, frameCount);
    if (!Sprite_SurfaceIsTarget() && !GR_3D_ProjectionSetByOrtho()) {
        const float r = static_cast<float>(cullRadius);
        if (!InsideView(x, y, std::fabs(r * xscale), std::fabs(r * yscale))) return;
    }
    const FrameSource src = Source(this, frame);
    const float a = Radians(angle);
    const bool drew = src.viaEntry ? GR_TPE_DrawGeneral(src.entry, left, top, w, h, x, y, xscale, yscale, a, c1, c2,
                                                        c3, c4, alpha)
                                   : GR_Texture_DrawGeneral(src.texture, left, top, w, h, x, y, xscale, yscale, a,
                                                            c1, c2, c3, c4, alpha);
    if (!drew) Report(this);
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      int32_t colour, float alpha) const {
    // Only page entries carry a frame's four corners to the quad drawer.
    if (frameCount < 1 || pageEntries.empty()) return;
    frame = SelectFrame(frame, frameCount);
    const FrameSource src = Source(this, frame);
    if (!GR_TPE_DrawPos(src.entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) Report(this);
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, int32_t tileAcross,
                        int32_t tileDown, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                        int32_t colour, float alpha) const {
    if (frameCount < 1) return;
    frame = SelectFrame(frame, frameCount);
    if (kind == SPRITE_KIND_VECTOR) {
        // Vector sprites tile both ways over the given area.
        DrawVectorTiled(frame, x, y, xscale, yscale, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
        return;
    }
    if (kind == SPRITE_KIND_SKELETON) return;
    const FrameSource src = Source(this, frame);
    const float xo = float(xOrigin), yo = float(yOrigin);
    const bool across = tileAcross != 0, down = tileDown != 0;
    const bool drew = src.viaEntry ? GR_TPE_DrawTiled(src.entry, xo, yo, x, y, xscale, yscale, across, down,
                                                      areaLeft, areaTop, areaWidth, areaHeight, colour, alpha)
                                   : GR_Texture_DrawTiled(src.texture, xo, yo, x, y, xscale, yscale, across, down,
                                                          areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
    if (!drew) Report(this);
}

void CSprite::DrawVector(int32_t frame, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, int32_t colour, float alpha) const {
    Render(g_vectorRenderer, this, {frame, xorig, yorig, x, y, xscale, yscale, angle, colour, alpha});
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, float areaLeft,
                              float areaTop, float areaWidth, float areaHeight, int32_t colour, float alpha) const {
    if (xscale == 0 || yscale == 0) return;
    const float tw = std::fabs(xscale) * float(width), th = std::fabs(yscale) * float(height);
    // A tile without size would need endless columns or rows.
    if (!(tw > 0) || !(th > 0)) return;
    float ox = float(xOrigin) * xscale;
    if (ox < 0) ox += tw;
    float oy = float(yOrigin) * yscale;
    if (oy < 0) oy += th;
    // The offset of the first tile inside [0, tile size), then pulled back
    // one tile so the area's top-left corner is covered.
    auto wrap = [](float a, float b) { return (a / b - std::floor(a / b)) * b; };
    float fx = wrap(x - areaLeft - ox, tw), fy = wrap(y - areaTop - oy, th);
    if (fx > 0) fx -= tw;
    if (fy > 0) fy -= th;
    // Counts that are not finite or beyond int32 come only from unusable
    // areas or scales; they draw nothing rather than loop without end.
    const double columns = std::ceil(double(areaWidth / tw)) + 1, rows = std::ceil(double(areaHeight / th)) + 1;
    if (!(columns >= 1 && columns <= 2147483647.0 && rows >= 1 && rows <= 2147483647.0)) return;
    const int32_t nc = static_cast<int32_t>(columns), nr = static_cast<int32_t>(rows);
    for (int32_t i = 0; i < nr; ++i)
        for (int32_t j = 0; j < nc; ++j)
            DrawVector(frame, float(xOrigin), float(yOrigin), ox + areaLeft + fx + float(j) * tw,
                       oy + areaTop + fy + float(i) * th, xscale, yscale, 0, colour, alpha);
}
