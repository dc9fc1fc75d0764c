// The texture queries of the graphics family: the script texture values of
// sprite frames, backgrounds and fonts, and where their images lie on their
// textures.
//
// A script texture value is a texture id or a registered page-entry handle
// (Graphics_Texture.h); both travel as pointer values. Only a known handle
// is read as a page entry: any other number is a texture id, whose image
// covers its whole texture.
#include <cstdint>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Main.h"

namespace graphicsfn {

namespace {

void SetPointer(RValue& result, int64_t value) {
    result.Free();
    result.kind = KIND_PTR;
    result.v64 = value;
}

// The first n (4 or 8) of: the image's rectangle on its texture as texture
// coordinates (left, top, right, bottom), the crop offset, and the part of
// the full image the stored rectangle covers across and down. A texture id
// (or none) is a whole texture: [0, 0, 1, 1, 0, 0, 1, 1]. A page entry
// whose page names no texture in use leaves the result as it was, as a
// missing resource does.
void SetUVs(RValue& result, int64_t texture, int32_t n) {
    const TPageEntry* e = GR_TPE_FromHandle(texture);
    if (e == nullptr) {
        static const double kWhole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
        SetRealArray(result, kWhole, n);
        return;
    }
    const TextureSlot* page = GR_Texture_GetSlot(GR_Texture_Resolve(texture));
    if (page == nullptr) return;
    // Single-precision products of page pixels and the page's scales; the
    // coverage ratios in double precision.
    const float us = page->uScale, vs = page->vScale;
    const double uvs[8] = {
        e->x * us,
        e->y * vs,
        (e->x + e->w) * us,
        (e->y + e->h) * vs,
        static_cast<double>(e->xOffset),
        static_cast<double>(e->yOffset),
        static_cast<double>(e->cropWidth) / e->boundingWidth,
        static_cast<double>(e->cropHeight) / e->boundingHeight,
    };
    SetRealArray(result, uvs, n);
}

constexpr const char* kNoSprite = "Trying to get texture from non-existing sprite.";
constexpr const char* kNoBackground = "Trying to get texture from non-existing background.";
constexpr const char* kNoFont = "trying to get texture from non-existing font";

}  // namespace

QUILL_GRAPHICS_BUILTIN(F_SpriteGetUVs) {
    int32_t frame = 0;
    const CSprite* sprite = SpriteAndFrame(args, self, &frame, kNoSprite);
    if (sprite == nullptr) return;
    // The built-in names every kind that is not a bitmap a vector sprite.
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        Error_ReportNonFatal("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    SetUVs(result, sprite->GetTexture(frame), 8);
}

QUILL_GRAPHICS_BUILTIN(F_BackgroundGetUVs) {
    if (const CBackground* b = OrReport(Background_Data(I(args, 0)), kNoBackground)) SetUVs(result, b->GetTexture(), 4);
}

QUILL_GRAPHICS_BUILTIN(F_FontGetUVs) {
    if (const CFontQL* f = OrReport(Font_Data(I(args, 0)), kNoFont)) SetUVs(result, f->GetTexture(), 4);
}

QUILL_GRAPHICS_BUILTIN(F_SpriteGetTexture) {
    int32_t frame = 0;
    const CSprite* sprite = SpriteAndFrame(args, self, &frame, kNoSprite);
    if (sprite == nullptr) return;
    if (sprite->kind == SPRITE_KIND_VECTOR || sprite->kind == SPRITE_KIND_SKELETON) {
        SetReal(result, -1);
        RefuseSpecialSprite(sprite, "sprite_get_texture");
        return;
    }
    SetPointer(result, sprite->GetTexture(frame));
}

QUILL_GRAPHICS_BUILTIN(F_BackgroundGetTexture) {
    if (const CBackground* b = OrReport(Background_Data(I(args, 0)), kNoBackground))
        SetPointer(result, b->GetTexture());
}

QUILL_GRAPHICS_BUILTIN(F_FontGetTexture) {
    if (const CFontQL* f = OrReport(Font_Data(I(args, 0)), kNoFont)) SetPointer(result, f->GetTexture());
}

}  // namespace graphicsfn
