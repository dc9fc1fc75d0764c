// The natives of the graphics family shared between the files that
// implement them and the one registration table in Function_Graphics.cpp.
// Internal to Files/Function.
#pragma once

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

// Declares or defines a native in the BuiltinProc form; a definition may leave
// any of the five parameters unused.
#define QUILL_GRAPHICS_BUILTIN(name)                                                                                \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

class CSprite;

namespace graphicsfn {

// The argument getters by the kind the natives read.
inline float F(RValue* args, int n) { return ZZGetFloat(args, n); }
inline int32_t I(RValue* args, int n) { return ZZGetInt32(args, n); }
inline bool B(RValue* args, int n) { return ZZGetBool(args, n); }

inline void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// resource, or null after the non-fatal report missing when there is none.
template <typename T>
T* OrReport(T* resource, const char* missing) {
    if (resource == nullptr) Error_ReportNonFatal(missing);
    return resource;
}

// The frame a subimage below 0 stands for: the calling instance's image
// index rounded down, saturated to the int32 range (NaN gives 0); 0 without
// a calling instance. Function_Graphics_Sprite.cpp.
int32_t InstanceFrame(const CInstance* self);
// The sprite of args[0] and the frame of args[1] (below 0: the calling
// instance's frame); null, after reporting missing, when there is no such
// sprite. Function_Graphics_Sprite.cpp.
const CSprite* SpriteAndFrame(RValue* args, const CInstance* self, int32_t* frame, const char* missing);
// Reports "<builtin>: not supported for vector sprites" (or "... for
// skeleton based sprites") and is true for a sprite that is not a bitmap
// sprite; false, silently, for a bitmap sprite. Function_Graphics_Sprite.cpp.
bool RefuseSpecialSprite(const CSprite* sprite, const char* builtin);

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
QUILL_GRAPHICS_BUILTIN(F_DrawPath);

// Function_Graphics_Texture.cpp: the textures and texture coordinates of
// sprite frames, backgrounds and fonts.
QUILL_GRAPHICS_BUILTIN(F_SpriteGetUVs);
QUILL_GRAPHICS_BUILTIN(F_BackgroundGetUVs);
QUILL_GRAPHICS_BUILTIN(F_FontGetUVs);
QUILL_GRAPHICS_BUILTIN(F_SpriteGetTexture);
QUILL_GRAPHICS_BUILTIN(F_BackgroundGetTexture);
QUILL_GRAPHICS_BUILTIN(F_FontGetTexture);

// Function_Graphics_Sprite.cpp: sprite and background drawing.
QUILL_GRAPHICS_BUILTIN(F_DrawSelf);
QUILL_GRAPHICS_BUILTIN(F_DrawSprite);
QUILL_GRAPHICS_BUILTIN(F_DrawSpriteExt);
QUILL_GRAPHICS_BUILTIN(F_DrawSpritePos);
QUILL_GRAPHICS_BUILTIN(F_DrawSpriteStretched);
QUILL_GRAPHICS_BUILTIN(F_DrawSpriteStretchedExt);
QUILL_GRAPHICS_BUILTIN(F_DrawSpritePart);
QUILL_GRAPHICS_BUILTIN(F_DrawSpritePartExt);
QUILL_GRAPHICS_BUILTIN(F_DrawSpriteGeneral);
QUILL_GRAPHICS_BUILTIN(F_DrawSpriteTiled);
QUILL_GRAPHICS_BUILTIN(F_DrawSpriteTiledExt);
QUILL_GRAPHICS_BUILTIN(F_DrawBackground);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundExt);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundStretched);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundStretchedExt);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundPart);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundPartExt);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundGeneral);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundTiled);
QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundTiledExt);

}  // namespace graphicsfn
