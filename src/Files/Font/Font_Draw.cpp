// The four draw forms of a font. Glyph quads go straight into the shared
// vertex batch, six SVertexTex a glyph (TL, TR, BR, BR, BL, TL), one texture
// for the whole string; the colour forms draw each glyph as a four-colour
// part of the glyph texture; sprite fonts draw sprite frames.
#include <cmath>

#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Angles reach the draw forms in degrees, while std::cos and std::sin take radians.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// In degrees: DrawQuads treats a string turned by less than this as upright.
constexpr float kRotationEpsilon = 0.001f;

// Corner number n (0 TL, 1 TR, 2 BR, 3 BL) in the low bits of red and blue.
uint32_t WithCorner(uint32_t c, int n) { return (c & ~0x00010001u) | uint32_t(n >> 1 & 1) << 16 | uint32_t(n & 1); }

// Where the next glyph goes, with the direction of the baseline worked out once per string. Screen
// y grows downwards, so a positive angle moves the pen up and the sine is subtracted wherever the
// pen is used.
struct Pen {
    float x, y;
    float c, s;  // cosine and sine of the angle
};

// The glyph's top-left on screen: the pen moved by the offset along the
// baseline direction.
void GlyphOrigin(const Pen& pen, const FontGlyph& g, float sx, float* gx, float* gy) {
    // The offset lies along the baseline, so it takes the x scale even when the text is turned.
    const float o = static_cast<float>(g.offset) * sx;
    *gx = pen.x + o * pen.c;
    *gy = pen.y - o * pen.s;
}

// Moves the pen along the baseline by the scaled advance. An advance of 10 at scale 2 and 90
// degrees has c 0 and s 1, so x stays and y drops by 20.
void Advance(Pen* pen, const FontGlyph& g, float sx) {
    const float a = static_cast<float>(g.advance) * sx;
    pen->x += a * pen->c;
    pen->y -= a * pen->s;
}

// The corner colours of a glyph whose advances before it sum to p, in a
// string T wide: c1 to c2 across the top, c4 to c3 across the bottom.
void GradientCorners(int32_t c1, int32_t c2, int32_t c3, int32_t c4, int32_t p, int32_t advance, int32_t T,
                     int32_t out[4]) {
    // A string of width 0 would divide by zero, so both fractions become 0 then and the left-hand
    // colours are used. With T 40, p 10 and advance 10 the glyph spans 0.25 to 0.5 of the blend,
    // and the next one starts at 0.5, so neighbours meet in the same colour.
    const float f0 = T != 0 ? static_cast<float>(p) / static_cast<float>(T) : 0.0f;
    const float f1 = T != 0 ? static_cast<float>(p + advance) / static_cast<float>(T) : 0.0f;
    out[0] = static_cast<int32_t>(Colour_Merge(static_cast<uint32_t>(c1), static_cast<uint32_t>(c2), f0));
    out[1] = static_cast<int32_t>(Colour_Merge(static_cast<uint32_t>(c1), static_cast<uint32_t>(c2), f1));
    // The corners run clockwise from top left, so the bottom right comes before the bottom left
    // and the fractions swap places.
    out[2] = static_cast<int32_t>(Colour_Merge(static_cast<uint32_t>(c4), static_cast<uint32_t>(c3), f1));
    out[3] = static_cast<int32_t>(Colour_Merge(static_cast<uint32_t>(c4), static_cast<uint32_t>(c3), f0));
}

}  // namespace

void CFontQL::Draw(float x, float y, const uint16_t* text, int32_t colour, float alpha) {
    // A sprite index of 0 or more marks a sprite font. With the gradient flag false the four zero
    // corner colours are not read.
    if (m_sprite >= 0) {
        DrawSprite(x, y, text, m_xScale, m_yScale, 0.0f, false, colour, 0, 0, 0, 0, alpha);
        return;
    }
    DrawQuads(x, y, text, m_xScale, m_yScale, 0.0f, colour, alpha);
}

void CFontQL::DrawTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                              int32_t colour, float alpha) {
    // The scales given here replace the font's own m_xScale and m_yScale; they are not multiplied
    // together.
    if (m_sprite >= 0) {
        DrawSprite(x, y, text, xscale, yscale, angle, false, colour, 0, 0, 0, 0, alpha);
        return;
    }
    DrawQuads(x, y, text, xscale, yscale, angle, colour, alpha);
}

void CFontQL::DrawColour(float x, float y, const uint16_t* text, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                         float alpha) {
    // With the gradient flag true the single colour is ignored, hence the 0.
    if (m_sprite >= 0) {
        DrawSprite(x, y, text, m_xScale, m_yScale, 0.0f, true, 0, c1, c2, c3, c4, alpha);
        return;
    }
    DrawGradient(x, y, text, m_xScale, m_yScale, 0.0f, c1, c2, c3, c4, alpha);
}

void CFontQL::DrawColourTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                    int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
    if (m_sprite >= 0) {
        DrawSprite(x, y, text, xscale, yscale, angle, true, 0, c1, c2, c3, c4, alpha);
        return;
    }
    DrawGradient(x, y, text, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

// Walks the string once, drawing one sprite frame per glyph. The glyph's width field is what
// selects the frame here, not a size in pixels.
void CFontQL::DrawSprite(float x, float y, const uint16_t* text, float sx, float sy, float angle, bool gradient,
                         int32_t colour, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
    const CSprite* sprite = Sprite_Data(m_sprite);
    if (sprite == nullptr || text == nullptr) return;
    const float a = angle * kDegreesToRadians;
    Pen pen{x, y, std::cos(a), std::sin(a)};
    // T and p both count unscaled advances, so the blend does not depend on sx. Plain text needs
    // neither and skips the measuring.
    const int32_t T = gradient ? TextWidth(text) : 0;
    int32_t p = 0;
    for (; *text != 0; ++text) {
        const FontGlyph* g = FindGlyph(*text);
        // A character the font lacks takes no room: neither the pen nor p moves.
        if (g == nullptr) continue;
        // A space draws no frame but still moves the pen and p below.
        if (g->ch != 32) {
            float gx, gy;
            GlyphOrigin(pen, *g, sx, &gx, &gy);
            if (gradient) {
                int32_t c[4];
                GradientCorners(c1, c2, c3, c4, p, g->advance, T, c);
                // The whole frame is the source rectangle. The sprite takes the angle in degrees
                // as it came; the radian copy is for the pen.
                sprite->DrawGeneral(g->width, 0, 0, static_cast<float>(sprite->width),
                                    static_cast<float>(sprite->height), gx, gy, sx, sy, angle, c[0], c[1], c[2], c[3],
                                    alpha);
            } else {
                sprite->Draw(g->width, gx, gy, sx, sy, angle, colour, alpha);
            }
        }
        p += g->advance;
        Advance(&pen, *g, sx);
    }
}

void CFontQL::DrawQuads(float x, float y, const uint16_t* text, float sx, float sy, float angle, int32_t colour,
                        float alpha) {
    if (text == nullptr || *text == 0) return;
    // The glyphs lie either on a shared texture page or in the font's own texture, and the slot
    // gives the scales from texels to texture coordinates.
    const TextureSlot* slot = GR_Texture_GetSlot(m_pageEntry != nullptr ? m_pageEntry->page : m_ownTexture);
    if (slot == nullptr) return;
    const bool rotated = std::fabs(angle) >= kRotationEpsilon;
    const float a = angle * kDegreesToRadians;
    Pen pen{x, y, std::cos(a), std::sin(a)};
    const float b = m_border;
    const float pageX = m_pageEntry != nullptr ? m_pageEntry->x : 0.0f;
    const float pageY = m_pageEntry != nullptr ? m_pageEntry->y : 0.0f;
    const float tb = m_pageEntry != nullptr ? b : 0.0f;  // the border reaches the texture only on a page
    uint32_t col[4];
    const uint32_t base = VertexColour(static_cast<uint32_t>(colour), Colour_AlphaToByte(alpha));
    // In corner mode the lowest bits of red and blue carry the corner number: corner 2 sets bit 16
    // and clears bit 0, corner 3 sets both. Otherwise the four corners share one colour.
    for (int n = 0; n < 4; ++n) col[n] = GR_Texture_GetCornerIdMode() ? WithCorner(base, n) : base;
    const float z = GR_3D_GetDepth();
    // A font with cells renders its glyphs on demand, and there x and y of -1 mean the glyph holds
    // no cell at present.
    const bool runTime = !m_cells.empty();
    for (; *text != 0; ++text) {
        // Looked up first: placing the glyph may flush the batch.
        const FontGlyph* g = FindGlyph(*text);
        if (g == nullptr) continue;
        if (runTime && g->x == -1 && g->y == -1) {  // no cell could take it
            // The pen still moves, so the glyph leaves a gap and the rest of the string keeps its
            // place.
            Advance(&pen, *g, sx);
            continue;
        }
        float gx, gy;
        GlyphOrigin(pen, *g, sx, &gx, &gy);
        const float w = static_cast<float>(g->width) * sx, h = static_cast<float>(g->height) * sy;
        float px[4], py[4];
        if (!rotated) {
            // Upright text is placed straight from the pen. The border is added after scaling:
            // with gx 10, w 8 and b 1 the quad runs from 9 to 19.
            gx = pen.x + static_cast<float>(g->offset) * sx;
            px[0] = px[3] = gx - b;
            px[1] = px[2] = gx + w + b;
            py[0] = py[1] = pen.y - b;
            py[2] = py[3] = pen.y + h + b;
        } else {
            // The width runs along (c, -s) and the height along (s, c). At 90 degrees the width
            // therefore points up the screen and the height to the right.
            px[0] = gx - b;
            py[0] = gy - b;
            px[1] = gx + w * pen.c - b;
            py[1] = gy - w * pen.s - b;
            px[2] = gx + w * pen.c + h * pen.s + b;
            py[2] = gy - w * pen.s + h * pen.c + b;
            px[3] = gx + h * pen.s + b;
            py[3] = gy + h * pen.c + b;
        }
        // Glyph coordinates are relative to the page entry, so its position is added before
        // scaling.
        const float u0 = (pageX + g->x - tb) * slot->uScale, u1 = (pageX + g->x + g->width + tb) * slot->uScale;
        const float v0 = (pageY + g->y - tb) * slot->vScale, v1 = (pageY + g->y + g->height + tb) * slot->vScale;
        // 24 is the bytes of one vertex: x, y, z, colour, u and v at four bytes each.
        auto* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, slot->texture, 24, 6));
        // Without room for vertices the rest of the string is dropped; quads already written stay
        // in the batch.
        if (v == nullptr) return;
        v[0] = {px[0], py[0], z, col[0], u0, v0};
        v[1] = {px[1], py[1], z, col[1], u1, v0};
        v[2] = {px[2], py[2], z, col[2], u1, v1};
        v[3] = v[2];
        v[4] = {px[3], py[3], z, col[3], u0, v1};
        v[5] = v[0];
        Advance(&pen, *g, sx);
    }
}

void CFontQL::DrawGradient(float x, float y, const uint16_t* text, float sx, float sy, float angle, int32_t c1,
                           int32_t c2, int32_t c3, int32_t c4, float alpha) {
    if (text == nullptr || *text == 0) return;
    // Neither a page entry nor an own texture: there is nothing to draw from.
    if (m_pageEntry == nullptr && m_ownTexture < 0) return;
    const float a = angle * kDegreesToRadians;
    Pen pen{x, y, std::cos(a), std::sin(a)};
    const int32_t T = TextWidth(text);
    const bool runTime = !m_cells.empty();
    int32_t p = 0;
    for (; *text != 0; ++text) {
        const FontGlyph* g = FindGlyph(*text);
        if (g == nullptr) continue;
        // A glyph without a cell is not drawn, but its advance still counts in p and in the pen,
        // so later glyphs keep their colours and positions.
        if (!(runTime && g->x == -1 && g->y == -1)) {
            float gx, gy;
            GlyphOrigin(pen, *g, sx, &gx, &gy);
            int32_t c[4];
            GradientCorners(c1, c2, c3, c4, p, g->advance, T, c);
            const float left = g->x, top = g->y, w = g->width, h = g->height;
            // The page entry itself is passed, so left and top stay relative to it, unlike in
            // DrawQuads. Both calls take the angle in radians.
            if (m_pageEntry != nullptr)
                GR_TPE_DrawGeneral(m_pageEntry, left, top, w, h, gx, gy, sx, sy, a, c[0], c[1], c[2], c[3], alpha);
            else
                GR_Texture_DrawGeneral(m_ownTexture, left, top, w, h, gx, gy, sx, sy, a, c[0], c[1], c[2], c[3],
                                       alpha);
        }
        p += g->advance;
        Advance(&pen, *g, sx);
    }
}
