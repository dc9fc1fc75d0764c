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

// result := a new one-row array of the n reals (an empty one for n 0).
inline void SetRealArray(RValue& result, const double* values, int32_t n) {
    result.Free();
    result.kind = KIND_ARRAY;
    result.pArray = RefCountedArray::Create(nullptr);
    for (int32_t i = 0; i < n; ++i) {
        RValue element;
        element.kind = KIND_REAL;
        element.val = values[i];
        ZZArraySet(&result, &element, i);
    }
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

// Function_Graphics_Display.cpp: display, window, screen capture, pixel
// read-back, the draw-event switch, vector-sprite anti-aliasing.
QUILL_GRAPHICS_BUILTIN(F_DisplayGetWidth);
QUILL_GRAPHICS_BUILTIN(F_DisplayGetHeight);
QUILL_GRAPHICS_BUILTIN(F_DisplayGetColourDepth);
QUILL_GRAPHICS_BUILTIN(F_DisplayGetFrequency);
QUILL_GRAPHICS_BUILTIN(F_DisplayGetOrientation);
QUILL_GRAPHICS_BUILTIN(F_DisplaySetSize);
QUILL_GRAPHICS_BUILTIN(F_DisplaySetColourDepth);
QUILL_GRAPHICS_BUILTIN(F_DisplaySetFrequency);
QUILL_GRAPHICS_BUILTIN(F_DisplaySetAll);
QUILL_GRAPHICS_BUILTIN(F_DisplayTestAll);
QUILL_GRAPHICS_BUILTIN(F_DisplayReset);
QUILL_GRAPHICS_BUILTIN(F_DisplayMouseGetX);
QUILL_GRAPHICS_BUILTIN(F_DisplayMouseGetY);
QUILL_GRAPHICS_BUILTIN(F_DisplayMouseSet);
QUILL_GRAPHICS_BUILTIN(F_DrawEnableDrawEvent);
QUILL_GRAPHICS_BUILTIN(F_DisplayGetVertexBufferMethod);
QUILL_GRAPHICS_BUILTIN(F_DisplayGetAlternateSync);
QUILL_GRAPHICS_BUILTIN(F_DisplaySetVertexBufferMethod);
QUILL_GRAPHICS_BUILTIN(F_DisplaySetAlternateSync);
QUILL_GRAPHICS_BUILTIN(F_WindowIgnored);
QUILL_GRAPHICS_BUILTIN(F_WindowGetOff);
QUILL_GRAPHICS_BUILTIN(F_WindowGetVisible);
QUILL_GRAPHICS_BUILTIN(F_WindowSetFullScreen);
QUILL_GRAPHICS_BUILTIN(F_WindowGetFullScreen);
QUILL_GRAPHICS_BUILTIN(F_WindowSetCaption);
QUILL_GRAPHICS_BUILTIN(F_WindowGetCaption);
QUILL_GRAPHICS_BUILTIN(F_WindowSetCursor);
QUILL_GRAPHICS_BUILTIN(F_WindowGetCursor);
QUILL_GRAPHICS_BUILTIN(F_WindowSetColour);
QUILL_GRAPHICS_BUILTIN(F_WindowGetColour);
QUILL_GRAPHICS_BUILTIN(F_WindowSetMinWidth);
QUILL_GRAPHICS_BUILTIN(F_WindowSetMaxWidth);
QUILL_GRAPHICS_BUILTIN(F_WindowSetMinHeight);
QUILL_GRAPHICS_BUILTIN(F_WindowSetMaxHeight);
QUILL_GRAPHICS_BUILTIN(F_WindowSetPosition);
QUILL_GRAPHICS_BUILTIN(F_WindowSetSize);
QUILL_GRAPHICS_BUILTIN(F_WindowSetRectangle);
QUILL_GRAPHICS_BUILTIN(F_WindowCenter);
QUILL_GRAPHICS_BUILTIN(F_WindowGetX);
QUILL_GRAPHICS_BUILTIN(F_WindowGetY);
QUILL_GRAPHICS_BUILTIN(F_WindowGetWidth);
QUILL_GRAPHICS_BUILTIN(F_WindowGetHeight);
QUILL_GRAPHICS_BUILTIN(F_WindowGetVisibleRects);
QUILL_GRAPHICS_BUILTIN(F_WindowMouseGetX);
QUILL_GRAPHICS_BUILTIN(F_WindowMouseGetY);
QUILL_GRAPHICS_BUILTIN(F_WindowMouseSet);
QUILL_GRAPHICS_BUILTIN(F_WindowViewMouseGetX);
QUILL_GRAPHICS_BUILTIN(F_WindowViewMouseGetY);
QUILL_GRAPHICS_BUILTIN(F_WindowViewsMouseGetX);
QUILL_GRAPHICS_BUILTIN(F_WindowViewsMouseGetY);
QUILL_GRAPHICS_BUILTIN(F_ScreenSave);
QUILL_GRAPHICS_BUILTIN(F_ScreenSavePart);
QUILL_GRAPHICS_BUILTIN(F_DrawGetPixel);
QUILL_GRAPHICS_BUILTIN(F_DrawGetPixelExt);
QUILL_GRAPHICS_BUILTIN(F_DrawEnableSwfAA);
QUILL_GRAPHICS_BUILTIN(F_DrawSetSwfAALevel);
QUILL_GRAPHICS_BUILTIN(F_DrawGetSwfAALevel);

// Function_Graphics_Tile.cpp: the tiles of the current room.
QUILL_GRAPHICS_BUILTIN(F_TileGetX);
QUILL_GRAPHICS_BUILTIN(F_TileGetY);
QUILL_GRAPHICS_BUILTIN(F_TileGetLeft);
QUILL_GRAPHICS_BUILTIN(F_TileGetTop);
QUILL_GRAPHICS_BUILTIN(F_TileGetWidth);
QUILL_GRAPHICS_BUILTIN(F_TileGetHeight);
QUILL_GRAPHICS_BUILTIN(F_TileGetDepth);
QUILL_GRAPHICS_BUILTIN(F_TileGetVisible);
QUILL_GRAPHICS_BUILTIN(F_TileGetXScale);
QUILL_GRAPHICS_BUILTIN(F_TileGetYScale);
QUILL_GRAPHICS_BUILTIN(F_TileGetBlend);
QUILL_GRAPHICS_BUILTIN(F_TileGetAlpha);
QUILL_GRAPHICS_BUILTIN(F_TileGetBackground);
QUILL_GRAPHICS_BUILTIN(F_TileSetVisible);
QUILL_GRAPHICS_BUILTIN(F_TileSetBackground);
QUILL_GRAPHICS_BUILTIN(F_TileSetRegion);
QUILL_GRAPHICS_BUILTIN(F_TileSetPosition);
QUILL_GRAPHICS_BUILTIN(F_TileSetDepth);
QUILL_GRAPHICS_BUILTIN(F_TileSetScale);
QUILL_GRAPHICS_BUILTIN(F_TileSetBlend);
QUILL_GRAPHICS_BUILTIN(F_TileSetAlpha);
QUILL_GRAPHICS_BUILTIN(F_TileGetCount);
QUILL_GRAPHICS_BUILTIN(F_TileGetId);
QUILL_GRAPHICS_BUILTIN(F_TileGetIds);
QUILL_GRAPHICS_BUILTIN(F_TileGetIdsAtDepth);
QUILL_GRAPHICS_BUILTIN(F_TileAdd);
QUILL_GRAPHICS_BUILTIN(F_TileExists);
QUILL_GRAPHICS_BUILTIN(F_TileDelete);
QUILL_GRAPHICS_BUILTIN(F_TileLayerFind);
QUILL_GRAPHICS_BUILTIN(F_TileLayerHide);
QUILL_GRAPHICS_BUILTIN(F_TileLayerShow);
QUILL_GRAPHICS_BUILTIN(F_TileLayerDelete);
QUILL_GRAPHICS_BUILTIN(F_TileLayerShift);
QUILL_GRAPHICS_BUILTIN(F_TileLayerDeleteAt);
QUILL_GRAPHICS_BUILTIN(F_TileLayerDepth);

}  // namespace graphicsfn
