// The graphics built-ins: the registration of the whole family (display and
// window, colour, blending, shapes, primitives, textures, text, sprite and
// background drawing, tiles, surfaces, skeletons) in its fixed order, the
// text built-ins, and the direct entries compiled scripts call for the text
// state, draw_self and draw_sprite_ext.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"

// Registers the family's 286 built-ins in their order; a built-in's callable
// id is its position, so the order is part of the interface. Run once at the
// "Graphic.." step of the header pass.
void Graphics_InitFunctions();
constexpr int32_t GRAPHICS_FUNCTION_COUNT = 286;

// The native of every graphics built-in whose drawing layer is not built yet:
// it writes "<name>: not yet available" to the debug console and leaves the
// result as the caller made it.
void F_GraphicsNotYetAvailable(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ---------------------------------------------- direct entries (compiled code)
// As draw_set_font, draw_set_halign and draw_set_valign.
void ZZDrawSetFont(int32_t font);
void ZZDrawSetHalign(int32_t halign);
void ZZDrawSetValign(int32_t valign);
// draw_self for the calling instance: its own sprite at its frame (image
// index rounded down), position, scales, angle, blend and alpha, with
// DrawingInstance set to it for the draw and none afterwards. No sprite:
// "Trying to draw non-existing sprite.".
void DrawSelf(CInstance* self);
// draw_sprite_ext as compiled code calls it: the same, except that a
// subimage below 0 becomes the instance's image index truncated toward zero
// (saturated; NaN gives 0). Angle degrees, colour 0x00BBGGRR, alpha 0..1.
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimg, float x, float y, float xscale, float yscale,
                   float angle, int32_t colour, float alpha);
