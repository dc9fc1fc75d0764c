// The natives of the graphics family shared between the files that
// implement them and the one registration table in Function_Graphics.cpp.
// Internal to Files/Function.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

// Declares or defines a native in the BuiltinProc form; a definition may leave
// any of the five parameters unused.
#define QUILL_GRAPHICS_BUILTIN(name)                                                              \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                  \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace graphicsfn {

inline void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// Function_Graphics_Draw.cpp: colour, blending and alpha test, clear and
// shapes, primitives, texture settings.
QUILL_GRAPHICS_BUILTIN(F_DrawSetColour);
QUILL_GRAPHICS_BUILTIN(F_DrawSetAlpha);
QUILL_GRAPHICS_BUILTIN(F_DrawGetColour);
QUILL_GRAPHICS_BUILTIN(F_DrawGetAlpha);
QUILL_GRAPHICS_BUILTIN(F_MakeColour);
QUILL_GRAPHICS_BUILTIN(F_MakeColourHSV);
QUILL_GRAPHICS_BUILTIN(F_ColourGetRed);
QUILL_GRAPHICS_BUILTIN(F_ColourGetGreen);
QUILL_GRAPHICS_BUILTIN(F_ColourGetBlue);
QUILL_GRAPHICS_BUILTIN(F_ColourGetHue);
QUILL_GRAPHICS_BUILTIN(F_ColourGetSaturation);
QUILL_GRAPHICS_BUILTIN(F_ColourGetValue);
QUILL_GRAPHICS_BUILTIN(F_MergeColour);
QUILL_GRAPHICS_BUILTIN(F_DrawSetBlendMode);
QUILL_GRAPHICS_BUILTIN(F_DrawSetBlendModeExt);
QUILL_GRAPHICS_BUILTIN(F_DrawSetColourWriteEnable);
QUILL_GRAPHICS_BUILTIN(F_DrawSetAlphaTest);
QUILL_GRAPHICS_BUILTIN(F_DrawSetAlphaTestRefValue);
QUILL_GRAPHICS_BUILTIN(F_DrawGetAlphaTest);
QUILL_GRAPHICS_BUILTIN(F_DrawGetAlphaTestRefValue);
QUILL_GRAPHICS_BUILTIN(F_DrawClear);
QUILL_GRAPHICS_BUILTIN(F_DrawClearAlpha);
QUILL_GRAPHICS_BUILTIN(F_DrawPoint);
QUILL_GRAPHICS_BUILTIN(F_DrawLine);
QUILL_GRAPHICS_BUILTIN(F_DrawLineWidth);
QUILL_GRAPHICS_BUILTIN(F_DrawRectangle);
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRect);
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRectExt);
QUILL_GRAPHICS_BUILTIN(F_DrawTriangle);
QUILL_GRAPHICS_BUILTIN(F_DrawCircle);
QUILL_GRAPHICS_BUILTIN(F_DrawEllipse);
QUILL_GRAPHICS_BUILTIN(F_DrawArrow);
QUILL_GRAPHICS_BUILTIN(F_DrawButton);
QUILL_GRAPHICS_BUILTIN(F_DrawHealthbar);
QUILL_GRAPHICS_BUILTIN(F_DrawPointColour);
QUILL_GRAPHICS_BUILTIN(F_DrawLineColour);
QUILL_GRAPHICS_BUILTIN(F_DrawLineWidthColour);
QUILL_GRAPHICS_BUILTIN(F_DrawRectangleColour);
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRectColour);
QUILL_GRAPHICS_BUILTIN(F_DrawRoundRectColourExt);
QUILL_GRAPHICS_BUILTIN(F_DrawTriangleColour);
QUILL_GRAPHICS_BUILTIN(F_DrawCircleColour);
QUILL_GRAPHICS_BUILTIN(F_DrawEllipseColour);
QUILL_GRAPHICS_BUILTIN(F_DrawSetCirclePrecision);
QUILL_GRAPHICS_BUILTIN(F_DrawPrimitiveBegin);
QUILL_GRAPHICS_BUILTIN(F_DrawPrimitiveBeginTexture);
QUILL_GRAPHICS_BUILTIN(F_DrawPrimitiveEnd);
QUILL_GRAPHICS_BUILTIN(F_DrawVertex);
QUILL_GRAPHICS_BUILTIN(F_DrawVertexColour);
QUILL_GRAPHICS_BUILTIN(F_DrawVertexTexture);
QUILL_GRAPHICS_BUILTIN(F_DrawVertexTextureColour);
QUILL_GRAPHICS_BUILTIN(F_TextureExists);
QUILL_GRAPHICS_BUILTIN(F_TextureSetInterpolation);
QUILL_GRAPHICS_BUILTIN(F_TextureSetInterpolationExt);
QUILL_GRAPHICS_BUILTIN(F_TextureSetBlending);
QUILL_GRAPHICS_BUILTIN(F_TextureSetRepeat);
QUILL_GRAPHICS_BUILTIN(F_TextureSetRepeatExt);
QUILL_GRAPHICS_BUILTIN(F_TextureGetWidth);
QUILL_GRAPHICS_BUILTIN(F_TextureGetHeight);
QUILL_GRAPHICS_BUILTIN(F_TexturePreload);
QUILL_GRAPHICS_BUILTIN(F_TextureSetPriority);

}  // namespace graphicsfn
