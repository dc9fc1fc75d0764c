// The drawing built-ins over the primitive layer, the colour arithmetic, the
// render-state cache, the texture table and the path table: each reads its
// arguments and calls one operation.
#include <cstdint>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Path/Path_Main.h"

namespace graphicsfn {

namespace {

// The outline flags that count any value above 0 as true.
bool AboveZero(RValue* args, int n) { return ZZGetFloat(args, n) > 0.0f; }

// A script texture value as a texture id; false for values no id can have
// (page-entry handles are not ids).
bool TextureId(RValue* args, int n, int32_t* id) {
    // Read at 64 bits so a page-entry handle keeps its whole value and can fail the range test
    // below. Narrowed first, a value such as 0x100000005 would turn into 5 and name an unrelated
    // texture.
    const int64_t v = ZZGetPtrOrInt(args, n);
    // Only the int32 range is tested: -1, for example, passes and is left for the texture table to
    // judge. On failure *id keeps what the caller put there, so callers act on the return value.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *id = static_cast<int32_t>(v);
    return true;
}

// A stage number taken unsigned: 0..7, else ignored.
bool Stage(RValue* args, int n, int32_t* stage) {
    *stage = ZZGetInt32(args, n);
    // The cast folds both bounds into one comparison: -1 becomes 4294967295 and fails just as 8
    // does. *stage has already been written by then, so a caller must not use it when this is
    // false.
    return static_cast<uint32_t>(*stage) <= 7;
}

}  // namespace

// ---------------------------------------------------------------- colour

QUILL_GRAPHICS_BUILTIN(F_DrawSetColour) { GR_Draw_SetColour(I(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_DrawSetAlpha) { GR_Draw_SetAlpha(F(args, 0)); }
// The mask drops the top byte, so a script sees just the three colour channels: a stored
// 0xFF0000FF reads back as 255.
QUILL_GRAPHICS_BUILTIN(F_DrawGetColour) { SetReal(result, GR_Draw_GetColour() & 0xFFFFFFu); }
QUILL_GRAPHICS_BUILTIN(F_DrawGetAlpha) { SetReal(result, GR_Draw_GetAlpha()); }
QUILL_GRAPHICS_BUILTIN(F_MakeColour) { SetReal(result, Colour_ScriptRGB(I(args, 0), I(args, 1), I(args, 2))); }
QUILL_GRAPHICS_BUILTIN(F_MakeColourHSV) {
    ColourTriple hsv;
    // The components go in as hue, saturation, value, the same order in which the three getters
    // below read b[0], b[1] and b[2].
    ColourTriple_SetHSV(&hsv, I(args, 0), I(args, 1), I(args, 2));
    SetReal(result, Colour_FromHSV(hsv));
}
QUILL_GRAPHICS_BUILTIN(F_ColourGetRed) { SetReal(result, Colour_GetRed(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_ColourGetGreen) { SetReal(result, Colour_GetGreen(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_ColourGetBlue) { SetReal(result, Colour_GetBlue(I(args, 0))); }
// Each of these three getters converts the whole colour and picks one component, so a script
// asking for all three pays for three conversions.
QUILL_GRAPHICS_BUILTIN(F_ColourGetHue) { SetReal(result, Colour_ToHSV(static_cast<uint32_t>(I(args, 0))).b[0]); }
QUILL_GRAPHICS_BUILTIN(F_ColourGetSaturation) { SetReal(result, Colour_ToHSV(static_cast<uint32_t>(I(args, 0))).b[1]); }
QUILL_GRAPHICS_BUILTIN(F_ColourGetValue) { SetReal(result, Colour_ToHSV(static_cast<uint32_t>(I(args, 0))).b[2]); }
QUILL_GRAPHICS_BUILTIN(F_MergeColour) {
    SetReal(result, Colour_Merge(static_cast<uint32_t>(I(args, 0)), static_cast<uint32_t>(I(args, 1)), F(args, 2)));
}

// ---------------------------------------------------------------- blend and alpha test

QUILL_GRAPHICS_BUILTIN(F_DrawSetBlendMode) { GR_SetBlendMode(I(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_DrawSetBlendModeExt) {
    // The factors are reinterpreted as unsigned with no range check here, so a negative script
    // value arrives as a very large number.
    GR_SetBlendModeExt(static_cast<uint32_t>(I(args, 0)), static_cast<uint32_t>(I(args, 1)));
}
QUILL_GRAPHICS_BUILTIN(F_DrawSetColourWriteEnable) {
    GR_SetColourWriteEnable(B(args, 0), B(args, 1), B(args, 2), B(args, 3));
}
QUILL_GRAPHICS_BUILTIN(F_DrawSetAlphaTest) { GR_SetAlphaTest(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_DrawSetAlphaTestRefValue) { GR_SetAlphaTestRef(static_cast<uint32_t>(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_DrawGetAlphaTest) { SetReal(result, GR_GetAlphaTest() ? 1.0 : 0.0); }
QUILL_GRAPHICS_BUILTIN(F_DrawGetAlphaTestRefValue) { SetReal(result, GR_GetAlphaTestRef()); }

// ---------------------------------------------------------------- clear and shapes

QUILL_GRAPHICS_BUILTIN(F_DrawClear) { GR_Draw_Clear(static_cast<uint32_t>(I(args, 0)) | 0xFF000000u); }
// Unlike draw_clear, which forces the top byte to 0xFF, this takes the alpha from the script, so a
// target can be cleared to something other than opaque.
QUILL_GRAPHICS_BUILTIN(F_DrawClearAlpha) { GR_Draw_ClearAlpha(I(args, 0), F(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_DrawPoint) { GR_Draw_Point(F(args, 0), F(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_DrawLine) { GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
QUILL_GRAPHICS_BUILTIN(F_DrawLineWidth) {
    GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
QUILL_GRAPHICS_BUILTIN(F_DrawRectangle) {
    GR_Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRect) {
    // The corner size is fixed at 10 by 10 here. The Ext form takes it from arguments 4 and 5,
    // which moves its outline flag from argument 4 to argument 6.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10, 10, B(args, 4));
}
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRectExt) {
    // The outline flag goes through AboveZero rather than B: 0.25 counts as true, while 0 and -1
    // count as false.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), AboveZero(args, 6));
}
QUILL_GRAPHICS_BUILTIN(F_DrawTriangle) {
    GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), AboveZero(args, 6));
}
QUILL_GRAPHICS_BUILTIN(F_DrawCircle) { GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3)); }
QUILL_GRAPHICS_BUILTIN(F_DrawEllipse) { GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)); }
QUILL_GRAPHICS_BUILTIN(F_DrawArrow) { GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
QUILL_GRAPHICS_BUILTIN(F_DrawButton) { GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)); }
QUILL_GRAPHICS_BUILTIN(F_DrawHealthbar) {
    const int32_t back = I(args, 5), low = I(args, 6), high = I(args, 7);
    // The script names only the colours for the low and high ends; the layer below also wants one
    // for the middle, so it is derived as an even blend. With low 0x0000FF and high 0x00FF00, the
    // middle has about half of each channel.
    const int32_t middle =
        static_cast<int32_t>(Colour_Merge(static_cast<uint32_t>(low), static_cast<uint32_t>(high), 0.5f));
    // The order matters, as all four colours are plain integers: back first, then low, middle,
    // high. A swap would still compile.
    GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), back, low, middle, high, I(args, 8),
                      B(args, 9), B(args, 10));
}
QUILL_GRAPHICS_BUILTIN(F_DrawPointColour) { GR_Draw_PointColour(F(args, 0), F(args, 1), I(args, 2)); }
QUILL_GRAPHICS_BUILTIN(F_DrawLineColour) {
    GR_Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), I(args, 5));
}
QUILL_GRAPHICS_BUILTIN(F_DrawLineWidthColour) {
    GR_Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5), I(args, 6));
}
QUILL_GRAPHICS_BUILTIN(F_DrawRectangleColour) {
    GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), I(args, 5), I(args, 6),
                            I(args, 7), B(args, 8));
}
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRectColour) {
    // The same fixed 10 by 10 corners as the uncoloured form, so the two outline the same shape
    // for the same rectangle.
    GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10, 10, I(args, 4), I(args, 5), B(args, 6));
}
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRectColourExt) {
    GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                            I(args, 7), B(args, 8));
}
QUILL_GRAPHICS_BUILTIN(F_DrawTriangleColour) {
    GR_Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                           I(args, 7), I(args, 8), B(args, 9));
}
QUILL_GRAPHICS_BUILTIN(F_DrawCircleColour) {
    GR_Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4), B(args, 5));
}
QUILL_GRAPHICS_BUILTIN(F_DrawEllipseColour) {
    GR_Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), I(args, 5), B(args, 6));
}
QUILL_GRAPHICS_BUILTIN(F_DrawSetCirclePrecision) { GR_Draw_SetCirclePrecision(I(args, 0)); }
// An absolute path is moved by nothing: its own coordinates are room
// positions.
QUILL_GRAPHICS_BUILTIN(F_DrawPath) {
    // All four arguments are converted before the path is looked up, so the conversions happen
    // even when the path turns out not to exist.
    const int32_t index = I(args, 0);
    const float x = F(args, 1), y = F(args, 2);
    const bool absolute = B(args, 3);
    const CPath* path = Path_Data(index);
    // A missing path is reported without ending the game, and nothing is drawn.
    if (path == nullptr) {
        Error_ReportNonFatal("Trying to drawn non-existing path.");
        return;
    }
    // With the absolute flag set, the script's x and y are ignored: a path point at (100, 50)
    // stays there whatever position was passed.
    if (absolute)
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(x, y, false);
}

// ---------------------------------------------------------------- primitives

QUILL_GRAPHICS_BUILTIN(F_DrawPrimitiveBegin) { GR_Draw_PrimitiveBegin(I(args, 0), -1); }
// The texture value is not put through TextureId, so a page-entry handle is not rejected here as
// it is by the texture settings below. The untextured form passes -1 in its place.
QUILL_GRAPHICS_BUILTIN(F_DrawPrimitiveBeginTexture) { GR_Draw_PrimitiveBegin(I(args, 0), ZZGetPtrOrInt(args, 1)); }
// No state is kept in these natives: the open primitive belongs to the primitive layer, so a
// script has to call begin, then the vertices, then this, in that order.
QUILL_GRAPHICS_BUILTIN(F_DrawPrimitiveEnd) { GR_Draw_PrimitiveEnd(); }
QUILL_GRAPHICS_BUILTIN(F_DrawVertex) { GR_Draw_Vertex(F(args, 0), F(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_DrawVertexColour) { GR_Draw_VertexColour(F(args, 0), F(args, 1), I(args, 2), F(args, 3)); }
QUILL_GRAPHICS_BUILTIN(F_DrawVertexTexture) { GR_Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
QUILL_GRAPHICS_BUILTIN(F_DrawVertexTextureColour) {
    // The arguments run position, texture coordinates, colour, alpha; the colour is the one
    // integer among floats.
    GR_Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), F(args, 5));
}

// ---------------------------------------------------------------- texture settings

QUILL_GRAPHICS_BUILTIN(F_TextureExists) {
    int32_t id = -1;
    // The && stops at a value outside the id range, so the table is never asked about the
    // placeholder -1 and the answer is 0.
    SetReal(result, TextureId(args, 0, &id) && GR_Texture_Exists(id) ? 1.0 : 0.0);
}
QUILL_GRAPHICS_BUILTIN(F_TextureSetInterpolation) { GR_SetTextureInterpolation(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_TextureSetInterpolationExt) {
    int32_t stage = 0;
    // For a stage outside 0..7 the call does nothing, and the second argument is not even read.
    if (Stage(args, 0, &stage)) GR_SetTextureInterpolationExt(stage, B(args, 1));
}
QUILL_GRAPHICS_BUILTIN(F_TextureSetBlending) { GR_SetTextureBlending(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_TextureSetRepeat) { GR_SetTextureRepeat(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_TextureSetRepeatExt) {
    int32_t stage = 0;
    if (Stage(args, 0, &stage)) GR_SetTextureRepeatExt(stage, B(args, 1));
}
QUILL_GRAPHICS_BUILTIN(F_TextureGetWidth) {
    int32_t id = -1;
    // A value that cannot be an id, including a page-entry handle outside the int32 range, answers
    // 1 without a lookup or a report. A script dividing by the result therefore does not divide by
    // zero in that case.
    SetReal(result, TextureId(args, 0, &id) ? GR_Texture_GetWidth(id) : 1.0f);
}
QUILL_GRAPHICS_BUILTIN(F_TextureGetHeight) {
    int32_t id = -1;
    SetReal(result, TextureId(args, 0, &id) ? GR_Texture_GetHeight(id) : 1.0f);
}
QUILL_GRAPHICS_BUILTIN(F_TexturePreload) {
    int32_t id = -1;
    // A value outside the id range is skipped silently; one inside it is passed on without an
    // existence check here.
    if (TextureId(args, 0, &id)) GR_Texture_Preload(id);
}
QUILL_GRAPHICS_BUILTIN(F_TextureSetPriority) {
    int32_t id = -1;
    // The priority argument is converted only once the texture value has passed the range test.
    if (TextureId(args, 0, &id)) GR_Texture_SetPriority(id, I(args, 1));
}

}  // namespace graphicsfn
