// The skeleton built-ins: the calling instance's own skeleton state (made on
// first use when its sprite is a skeleton sprite) and the drawing and lists
// of skeleton sprites. Each reads its arguments and calls one operation of
// CSkeletonInstance or CSkeletonSprite; without a skeleton the built-in
// gives its failure value (0, -1 or a string without text).
#include <cstdint>
#include <cstdio>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Tables.h"

namespace graphicsfn {

namespace {

CSkeletonInstance* SkeletonOf(CInstance* self) { return self != nullptr ? self->GetSkeleton() : nullptr; }

// The skeleton data of a sprite index; null for any other sprite.
CSkeletonSprite* SkeletonSpriteOf(int32_t index) {
    CSprite* sprite = Sprite_Data(index);
    return sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON ? sprite->skeleton : nullptr;
}

// result := a string without text, then text when there is one.
void SetText(RValue& result, const char* text) { ZZSetString(&result, text); }

// 1 with a skeleton (after the operation), -1 without.
template <typename Op>
void OnSkeleton(RValue& result, CInstance* self, Op op) {
    CSkeletonInstance* s = SkeletonOf(self);
    if (s != nullptr) op(*s);
    SetReal(result, s != nullptr ? 1 : -1);
}

// The bone built-ins: 1 or 0 as the operation says, -1 without a skeleton.
template <typename Op>
void OnBone(RValue& result, CInstance* self, RValue* args, Op op) {
    const char* bone = ZZGetString(args, 0);
    const int32_t map = I(args, 1);
    CSkeletonInstance* s = SkeletonOf(self);
    SetReal(result, s == nullptr ? -1 : op(*s, bone, map) ? 1 : 0);
}

// The list built-ins: result -1 whatever happens; the sprite must be a
// skeleton sprite ("<builtin>: Sprite is not a Skeleton") and the list must
// exist.
template <typename Op>
void IntoList(RValue& result, RValue* args, const char* builtin, Op op) {
    SetReal(result, -1);
    const int32_t sprite = I(args, 0), list = I(args, 1);
    const CSkeletonSprite* skeleton = SkeletonSpriteOf(sprite);
    if (skeleton == nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: Sprite is not a Skeleton", builtin);
        Error_ReportNonFatal(text);
        return;
    }
    if (CDS_List* l = DsTable_Find(g_DsLists, list)) op(*skeleton, l);
}

}  // namespace

// ---------------------------------------------------------------- animations

QUILL_GRAPHICS_BUILTIN(F_SkeletonAnimationSet) {
    const char* name = ZZGetString(args, 0);
    CSkeletonInstance* s = SkeletonOf(self);
    if (s == nullptr) {
        SetReal(result, 0);
        return;
    }
    s->SetAnimation(name);
    self->imageIndex = 0.0f;
    SetReal(result, 1);
}

// skeleton_animation_get and skeleton_animation_get_ext: the track is the
// argument of a one-argument call, else 0.
QUILL_GRAPHICS_BUILTIN(F_SkeletonAnimationGet) {
    SetText(result, nullptr);
    const int32_t track = argc == 1 ? I(args, 0) : 0;
    if (const CSkeletonInstance* s = SkeletonOf(self)) SetText(result, s->GetAnimation(track));
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonAnimationMix) {
    const char* from = ZZGetString(args, 0);
    const char* to = ZZGetString(args, 1);
    const float duration = F(args, 2);
    OnSkeleton(result, self, [&](CSkeletonInstance& s) { s.SetMix(from, to, duration); });
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonAnimationSetExt) {
    const char* name = ZZGetString(args, 0);
    const int32_t track = I(args, 1);
    OnSkeleton(result, self, [&](CSkeletonInstance& s) { s.SetAnimationOnTrack(name, track); });
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonAnimationGetDuration) {
    const char* name = ZZGetString(args, 0);
    const CSkeletonInstance* s = SkeletonOf(self);
    SetReal(result, s != nullptr ? s->GetAnimationDuration(name) : 0.0f);
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonAnimationClear) {
    const int32_t track = I(args, 0);
    if (CSkeletonInstance* s = SkeletonOf(self)) s->ClearTrack(track);
    SetReal(result, 0);
}

// ---------------------------------------------------------------- skins and attachments

QUILL_GRAPHICS_BUILTIN(F_SkeletonSkinSet) {
    const char* name = ZZGetString(args, 0);
    OnSkeleton(result, self, [&](CSkeletonInstance& s) { s.SetSkin(name); });
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonSkinGet) {
    SetText(result, nullptr);
    if (const CSkeletonInstance* s = SkeletonOf(self)) SetText(result, s->GetSkin());
}

// A real second argument is a sprite index standing for that sprite's name
// (none for a missing sprite, which clears the slot).
QUILL_GRAPHICS_BUILTIN(F_SkeletonAttachmentSet) {
    const char* slot = ZZGetString(args, 0);
    const char* attachment = nullptr;
    if (args[1].Kind() == KIND_REAL) {
        const int32_t sprite = I(args, 1);
        if (Sprite_Data(sprite) != nullptr) attachment = Sprite_Name(sprite);
    } else {
        attachment = ZZGetString(args, 1);
    }
    OnSkeleton(result, self, [&](CSkeletonInstance& s) { s.SetAttachment(slot, attachment); });
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonAttachmentGet) {
    SetText(result, nullptr);
    const char* slot = ZZGetString(args, 0);
    if (const CSkeletonInstance* s = SkeletonOf(self)) SetText(result, s->GetAttachment(slot));
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonAttachmentCreate) {
    SetReal(result, -1);
    const char* name = ZZGetString(args, 0);
    const int32_t sprite = I(args, 1), frame = I(args, 2);
    const float x = F(args, 3), y = F(args, 4), xscale = F(args, 5), yscale = F(args, 6), angle = F(args, 7);
    CSkeletonInstance* s = SkeletonOf(self);
    if (s == nullptr || !Sprite_Exists(sprite) || frame < 0) return;
    s->CreateAttachmentFromSprite(name, Sprite_Data(sprite), frame, x, y, xscale, yscale, angle);
    SetReal(result, 1);
}

QUILL_GRAPHICS_BUILTIN(F_SkeletonCollisionDrawSet) {
    const bool on = B(args, 0);
    OnSkeleton(result, self, [&](CSkeletonInstance& s) { s.drawCollision = on ? 1 : 0; });
}

// ---------------------------------------------------------------- bones

QUILL_GRAPHICS_BUILTIN(F_SkeletonBoneDataGet) {
    OnBone(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneData(b, m); });
}
QUILL_GRAPHICS_BUILTIN(F_SkeletonBoneDataSet) {
    OnBone(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneData(b, m); });
}
QUILL_GRAPHICS_BUILTIN(F_SkeletonBoneStateGet) {
    OnBone(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneState(b, m); });
}
QUILL_GRAPHICS_BUILTIN(F_SkeletonBoneStateSet) {
    OnBone(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneState(b, m); });
}

// ---------------------------------------------------------------- drawing skeleton sprites
// Each gives -1, drawn or not; another kind of sprite draws nothing, with no
// message.

QUILL_GRAPHICS_BUILTIN(F_DrawSkeleton) {
    SetReal(result, -1);
    const int32_t sprite = I(args, 0);
    const char* animation = ZZGetString(args, 1);
    const char* skin = ZZGetString(args, 2);
    const int32_t frame = I(args, 3);
    const float x = F(args, 4), y = F(args, 5), xscale = F(args, 6), yscale = F(args, 7), angle = F(args, 8);
    const int32_t colour = I(args, 9);
    const float alpha = F(args, 10);
    if (CSkeletonSprite* s = SkeletonSpriteOf(sprite))
        s->DrawSkeleton(animation, skin, frame, x, y, xscale, yscale, angle, colour, alpha, self);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSkeletonTime) {
    SetReal(result, -1);
    const int32_t sprite = I(args, 0);
    const char* animation = ZZGetString(args, 1);
    const char* skin = ZZGetString(args, 2);
    const float time = F(args, 3), x = F(args, 4), y = F(args, 5), xscale = F(args, 6), yscale = F(args, 7),
                angle = F(args, 8);
    const int32_t colour = I(args, 9);
    const float alpha = F(args, 10);
    if (CSkeletonSprite* s = SkeletonSpriteOf(sprite))
        s->DrawSkeletonTime(animation, skin, time, x, y, xscale, yscale, angle, colour, alpha);
}

// The bounds are outlined in the current draw colour; the colour argument
// is read (and checked) but the outline does not take it.
QUILL_GRAPHICS_BUILTIN(F_DrawSkeletonCollision) {
    SetReal(result, -1);
    const int32_t sprite = I(args, 0);
    const char* animation = ZZGetString(args, 1);
    const int32_t frame = I(args, 2);
    const float x = F(args, 3), y = F(args, 4), xscale = F(args, 5), yscale = F(args, 6), angle = F(args, 7);
    [[maybe_unused]] const int32_t colour = I(args, 8);
    if (CSkeletonSprite* s = SkeletonSpriteOf(sprite)) s->DrawCollision(animation, frame, x, y, xscale, yscale, angle);
}

// ---------------------------------------------------------------- lists

QUILL_GRAPHICS_BUILTIN(F_SkeletonAnimationList) {
    IntoList(result, args, "skeleton_animation_list",
             [](const CSkeletonSprite& s, CDS_List* l) { s.ListAnimations(l); });
}
QUILL_GRAPHICS_BUILTIN(F_SkeletonSkinList) {
    IntoList(result, args, "skeleton_skin_list", [](const CSkeletonSprite& s, CDS_List* l) { s.ListSkins(l); });
}
// Its message names the built-in by the name it once had.
QUILL_GRAPHICS_BUILTIN(F_SkeletonSlotData) {
    IntoList(result, args, "skeleton_slot_map", [](const CSkeletonSprite& s, CDS_List* l) { s.ListSlots(l); });
}

}  // namespace graphicsfn
