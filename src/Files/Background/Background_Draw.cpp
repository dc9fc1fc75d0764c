// Background drawing: each operation hands the image to the texture-page
// drawers when the background has a page entry and to the whole-texture
// drawers otherwise, always with origin 0, 0. A background without either
// (an empty one, a download still running) draws nothing.
#include "Files/Background/Background_Class.h"

#include "Files/Graphics/Graphics_Texture.h"

namespace {

// The single-precision pi of the degree-to-radian conversion of angles.
constexpr float kPi = 3.1415927f;
// For example, 90 degrees gives about 1.5708 and 180 gives kPi.
float Radians(float degrees) { return degrees * kPi / 180.0f; }

}  // namespace

// The page entry is asked first, in the same order as GetTexture, so a background holding both
// would draw from its page.
void CBackground::Draw(float x, float y) const {
    if (m_pageEntry != nullptr) {
        GR_TPE_Draw(m_pageEntry, x, y);
    } else {
        GR_Texture_Draw(m_texture, x, y);
    }
}

void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, int32_t colour,
                          float alpha) const {
    // The drawers take radians while callers give degrees, so the angle is converted once for both
    // branches. The two zeros passed below are the origin.
    const float a = Radians(angle);
    if (m_pageEntry != nullptr) {
        GR_TPE_DrawExt(m_pageEntry, 0, 0, x, y, xscale, yscale, a, colour, alpha);
    } else {
        GR_Texture_DrawExt(m_texture, 0, 0, x, y, xscale, yscale, a, colour, alpha);
    }
}

void CBackground::DrawStretched(float x, float y, float width, float height, int32_t colour, float alpha) const {
    // The negated comparisons also turn away NaN, which a test for width <= 0 would let through.
    // The size tests keep the divisions below from dividing by zero, as the size is 0 x 0 until an
    // image arrives.
    if (!(width > 0) || !(height > 0) || m_width < 1 || m_height < 1) return;
    // The target size becomes a scale: a background 64 pixels wide stretched to 160 gets xs 2.5.
    const float xs = width / static_cast<float>(m_width), ys = height / static_cast<float>(m_height);
    if (m_pageEntry != nullptr) {
        GR_TPE_DrawExt(m_pageEntry, 0, 0, x, y, xs, ys, 0, colour, alpha);
    } else {
        GR_Texture_DrawExt(m_texture, 0, 0, x, y, xs, ys, 0, colour, alpha);
    }
}

// The part's rectangle is passed on as given, without clipping to the image here. The zero before
// colour is the angle, as parts are drawn unrotated.
void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, int32_t colour, float alpha) const {
    if (m_pageEntry != nullptr) {
        GR_TPE_DrawPart(m_pageEntry, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    } else {
        GR_Texture_DrawPart(m_texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    }
}

void CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                              float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                              float alpha) const {
    // Unlike DrawPart, this one rotates and takes a colour for each corner, while one alpha serves
    // all four.
    const float a = Radians(angle);
    if (m_pageEntry != nullptr) {
        GR_TPE_DrawGeneral(m_pageEntry, left, top, width, height, x, y, xscale, yscale, a, c1, c2, c3, c4, alpha);
    } else {
        GR_Texture_DrawGeneral(m_texture, left, top, width, height, x, y, xscale, yscale, a, c1, c2, c3, c4, alpha);
    }
}

// Position, area and tiling flags go unchanged to either drawer, which does the repeating; there
// is no angle for tiles.
void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                            float areaLeft, float areaTop, float areaWidth, float areaHeight, int32_t colour,
                            float alpha) const {
    if (m_pageEntry != nullptr) {
        GR_TPE_DrawTiled(m_pageEntry, 0, 0, x, y, xscale, yscale, tileAcross, tileDown, areaLeft, areaTop, areaWidth,
                         areaHeight, colour, alpha);
    } else {
        GR_Texture_DrawTiled(m_texture, 0, 0, x, y, xscale, yscale, tileAcross, tileDown, areaLeft, areaTop,
                             areaWidth, areaHeight, colour, alpha);
    }
}
