// The sprite and background drawing built-ins and the two direct entries
// compiled scripts call for draw_self and draw_sprite_ext: each checks the
// resource, reads its arguments, fills in the defaults (scale 1, white, the
// draw alpha, the current room's area for tiling) and calls one drawing
// operation of CSprite or CBackground.
//
// Every argument is read before the resource is looked at, so a wrong kind
// is reported the same way whether or not the resource exists.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace graphicsfn {

namespace {

// Draws sprites and backgrounds on behalf of scripts. Apart from F_DrawSelf and F_DrawSpritePos, a
// sprite built-in reads its arguments from args[2] on, then lets SpriteAndFrame read the first two
// and find the sprite; BackgroundOf does the same job for backgrounds, which have no subimage. A
// null from either helper ends the built-in without drawing, and no built-in body here writes its
// result. DrawSelf and DrawSpriteExt take typed values instead of an argument array and do their
// own lookup. The only shared state assigned here is DrawingInstance, which DrawSelf sets around
// its draw.
constexpr int32_t kWhite = 0xFFFFFF;
constexpr const char* kNoSprite = "Trying to draw non-existing sprite.";
constexpr const char* kNoBackground = "Trying to draw non-existing background.";

// Reads args[0] itself, so callers fetch their other arguments first and call this last. A null
// return means there is nothing to draw, so callers test it before use.
const CBackground* BackgroundOf(RValue* args) { return OrReport(Background_Data(I(args, 0)), kNoBackground); }

}  // namespace

// The rectangle that the tiled built-ins, surfaces included, pass on as the area to fill. Only
// width and height are set here, from the current room; left and top keep what Area starts with,
// and without a current room so do the other two.
Area RoomArea() {
    Area a;
    if (const CRoom* room = Room_Current()) {
        a.width = static_cast<float>(room->m_width);
        a.height = static_cast<float>(room->m_height);
    }
    return a;
}

// The instance's frame as a whole number, or 0 without an instance. It rounds down, not toward
// zero: an imageIndex of 2.7 gives 2, and -0.5 gives -1, so the result can still be negative.
int32_t InstanceFrame(const CInstance* self) {
    return self != nullptr ? GR_SaturateToInt(std::floor(self->imageIndex)) : 0;
}

// Shared first step for built-ins whose arguments begin with sprite and subimage. The frame is
// written even when the sprite turns out to be missing, so the returned pointer alone tells the
// caller whether to draw.
const CSprite* SpriteAndFrame(RValue* args, const CInstance* self, int32_t* frame, const char* missing) {
    const int32_t index = I(args, 0);
    *frame = I(args, 1);
    // A negative subimage asks for the instance's current frame: -1 with an imageIndex of 3.6
    // becomes 3, while a given 5 stays 5.
    if (*frame < 0) *frame = InstanceFrame(self);
    return OrReport(Sprite_Data(index), missing);
}

// True means the message is out and the caller must return without drawing. The sprite is
// dereferenced at once, so callers rule out null first. It stands before the partial, general and
// four-corner draws; the simple, scaled, stretched and tiled ones accept these kinds.
bool RefuseSpecialSprite(const CSprite* sprite, const char* builtin) {
    if (sprite->kind != SPRITE_KIND_VECTOR && sprite->kind != SPRITE_KIND_SKELETON) return false;
    // The longest text built here, draw_sprite_part_ext with a skeleton sprite, takes 62
    // characters plus the terminator; snprintf would cut a longer one rather than overrun the
    // buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%s: not supported for %s", builtin,
                  sprite->kind == SPRITE_KIND_VECTOR ? "vector sprites" : "skeleton based sprites");
    Error_ReportNonFatal(text);
    return true;
}

// ---------------------------------------------------------------- sprites

QUILL_GRAPHICS_BUILTIN(F_DrawSelf) { DrawSelf(self); }

QUILL_GRAPHICS_BUILTIN(F_DrawSprite) {
    int32_t frame = 0;
    const float x = F(args, 2), y = F(args, 3);
    // No scale, colour or alpha is passed, so DrawSimple itself settles them.
    if (const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite)) s->DrawSimple(frame, x, y);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpriteExt) {
    int32_t frame = 0;
    const float x = F(args, 2), y = F(args, 3), xscale = F(args, 4), yscale = F(args, 5), angle = F(args, 6);
    const int32_t colour = I(args, 7);
    const float alpha = F(args, 8);
    if (const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite))
        s->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
}

// The subimage is passed as given (the sprite takes it modulo its frames)
// and the colour is -1, every bit set: white.
QUILL_GRAPHICS_BUILTIN(F_DrawSpritePos) {
    // SpriteAndFrame is not used here because it would replace a negative subimage by the
    // instance's frame.
    const int32_t index = I(args, 0), frame = I(args, 1);
    float p[8];
    // args[2] to args[9] hold the corner coordinates as x, y pairs, so p[0] comes from args[2] and
    // p[7] from args[9]; alpha follows in args[10].
    for (int k = 0; k < 8; ++k) p[k] = F(args, 2 + k);
    const float alpha = F(args, 10);
    const CSprite* s = Sprite_Data(index);
    if (s == nullptr) {
        Error_ReportNonFatal(kNoSprite);
        return;
    }
    if (RefuseSpecialSprite(s, "draw_sprite_pos")) return;
    s->DrawPos(frame, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], -1, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpriteStretched) {
    int32_t frame = 0;
    const float x = F(args, 2), y = F(args, 3), w = F(args, 4), h = F(args, 5);
    // The draw alpha is fetched only once the sprite is found, so it is the value in force at the
    // moment of drawing.
    if (const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite))
        s->DrawStretched(frame, x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpriteStretchedExt) {
    int32_t frame = 0;
    const float x = F(args, 2), y = F(args, 3), w = F(args, 4), h = F(args, 5);
    const int32_t colour = I(args, 6);
    const float alpha = F(args, 7);
    if (const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite))
        s->DrawStretched(frame, x, y, w, h, colour, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpritePart) {
    int32_t frame = 0;
    const float left = F(args, 2), top = F(args, 3), w = F(args, 4), h = F(args, 5), x = F(args, 6), y = F(args, 7);
    const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite);
    // The null test has to come first, since RefuseSpecialSprite reads the sprite's kind; the
    // short circuit keeps a missing sprite from reaching it.
    if (s == nullptr || RefuseSpecialSprite(s, "draw_sprite_part")) return;
    s->DrawPart(frame, left, top, w, h, x, y, 1, 1, kWhite, GR_Draw_GetAlpha());
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpritePartExt) {
    int32_t frame = 0;
    const float left = F(args, 2), top = F(args, 3), w = F(args, 4), h = F(args, 5), x = F(args, 6), y = F(args, 7);
    const float xscale = F(args, 8), yscale = F(args, 9);
    const int32_t colour = I(args, 10);
    const float alpha = F(args, 11);
    const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite);
    if (s == nullptr || RefuseSpecialSprite(s, "draw_sprite_part_ext")) return;
    s->DrawPart(frame, left, top, w, h, x, y, xscale, yscale, colour, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpriteGeneral) {
    int32_t frame = 0;
    const float left = F(args, 2), top = F(args, 3), w = F(args, 4), h = F(args, 5), x = F(args, 6), y = F(args, 7);
    const float xscale = F(args, 8), yscale = F(args, 9), angle = F(args, 10);
    // One colour for each corner, handed on in argument order; the plain and ext forms pass a
    // single colour instead.
    const int32_t c1 = I(args, 11), c2 = I(args, 12), c3 = I(args, 13), c4 = I(args, 14);
    const float alpha = F(args, 15);
    const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite);
    if (s == nullptr || RefuseSpecialSprite(s, "draw_sprite_general")) return;
    s->DrawGeneral(frame, left, top, w, h, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpriteTiled) {
    int32_t frame = 0;
    const float x = F(args, 2), y = F(args, 3);
    if (const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite)) {
        const Area a = RoomArea();
        // The first pair of ones is the scale, which the ext form takes from its arguments; the
        // second pair stays fixed in both forms.
        s->DrawTiled(frame, x, y, 1, 1, 1, 1, a.left, a.top, a.width, a.height, kWhite, GR_Draw_GetAlpha());
    }
}

QUILL_GRAPHICS_BUILTIN(F_DrawSpriteTiledExt) {
    int32_t frame = 0;
    const float x = F(args, 2), y = F(args, 3), xscale = F(args, 4), yscale = F(args, 5);
    const int32_t colour = I(args, 6);
    const float alpha = F(args, 7);
    if (const CSprite* s = SpriteAndFrame(args, self, &frame, kNoSprite)) {
        const Area a = RoomArea();
        s->DrawTiled(frame, x, y, xscale, yscale, 1, 1, a.left, a.top, a.width, a.height, colour, alpha);
    }
}

// ---------------------------------------------------------------- backgrounds

QUILL_GRAPHICS_BUILTIN(F_DrawBackground) {
    // With no subimage argument, background arguments sit one place lower than in the matching
    // sprite built-in: x is args[1] here and args[2] in F_DrawSprite.
    const float x = F(args, 1), y = F(args, 2);
    if (const CBackground* b = BackgroundOf(args)) b->Draw(x, y);
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundExt) {
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    const int32_t colour = I(args, 6);
    const float alpha = F(args, 7);
    if (const CBackground* b = BackgroundOf(args)) b->DrawExt(x, y, xscale, yscale, angle, colour, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundStretched) {
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    if (const CBackground* b = BackgroundOf(args)) b->DrawStretched(x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundStretchedExt) {
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    const int32_t colour = I(args, 5);
    const float alpha = F(args, 6);
    if (const CBackground* b = BackgroundOf(args)) b->DrawStretched(x, y, w, h, colour, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundPart) {
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4), x = F(args, 5), y = F(args, 6);
    // Backgrounds have no kinds to refuse, so the null test is the only check before a partial
    // draw.
    if (const CBackground* b = BackgroundOf(args)) b->DrawPart(left, top, w, h, x, y, 1, 1, kWhite, GR_Draw_GetAlpha());
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundPartExt) {
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4), x = F(args, 5), y = F(args, 6);
    const float xscale = F(args, 7), yscale = F(args, 8);
    const int32_t colour = I(args, 9);
    const float alpha = F(args, 10);
    if (const CBackground* b = BackgroundOf(args)) b->DrawPart(left, top, w, h, x, y, xscale, yscale, colour, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundGeneral) {
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4), x = F(args, 5), y = F(args, 6);
    const float xscale = F(args, 7), yscale = F(args, 8), angle = F(args, 9);
    // The corner colours occupy args[10] to args[13] and alpha args[14], each one below its place
    // in F_DrawSpriteGeneral.
    const int32_t c1 = I(args, 10), c2 = I(args, 11), c3 = I(args, 12), c4 = I(args, 13);
    const float alpha = F(args, 14);
    if (const CBackground* b = BackgroundOf(args))
        b->DrawGeneral(left, top, w, h, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundTiled) {
    const float x = F(args, 1), y = F(args, 2);
    if (const CBackground* b = BackgroundOf(args)) {
        // The room is looked up on each call, so the tiled area follows a change of room or room
        // size.
        const Area a = RoomArea();
        b->DrawTiled(x, y, 1, 1, true, true, a.left, a.top, a.width, a.height, kWhite, GR_Draw_GetAlpha());
    }
}

QUILL_GRAPHICS_BUILTIN(F_DrawBackgroundTiledExt) {
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4);
    const int32_t colour = I(args, 5);
    const float alpha = F(args, 6);
    if (const CBackground* b = BackgroundOf(args)) {
        const Area a = RoomArea();
        b->DrawTiled(x, y, xscale, yscale, true, true, a.left, a.top, a.width, a.height, colour, alpha);
    }
}

}  // namespace graphicsfn

// ---------------------------------------------------------------- direct entries

void DrawSelf(CInstance* self) {
    // A null instance and an instance whose sprite does not exist end alike, with the same message
    // and no drawing.
    const CSprite* s = self != nullptr ? Sprite_Data(self->spriteIndex) : nullptr;
    if (s == nullptr) {
        Error_ReportNonFatal(graphicsfn::kNoSprite);
        return;
    }
    // Set only after the sprite is known to exist, so the early return above has nothing to undo.
    DrawingInstance = self;
    // Position, scale, angle, blend and alpha come straight from the instance; only the frame is
    // converted, by rounding down.
    s->Draw(graphicsfn::InstanceFrame(self), self->x, self->y, self->imageXScale, self->imageYScale, self->imageAngle,
            static_cast<int32_t>(self->imageBlend), self->imageAlpha);
    // Left at null, not at any earlier value, so code running after this must not count on
    // DrawingInstance.
    DrawingInstance = nullptr;
}

// Differs from F_DrawSpriteExt when subimg is negative: with an imageIndex of -0.5 this draws
// frame 0 where the built-in passes -1. A null self is allowed and gives frame 0. DrawingInstance
// is not touched.
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimg, float x, float y, float xscale, float yscale,
                   float angle, int32_t colour, float alpha) {
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) {
        Error_ReportNonFatal(graphicsfn::kNoSprite);
        return;
    }
    // Unlike the built-in's floor, compiled code's subimage truncates toward
    // zero.
    if (subimg < 0) subimg = self != nullptr ? GR_SaturateToInt(self->imageIndex) : 0;
    s->Draw(subimg, x, y, xscale, yscale, angle, colour, alpha);
}
