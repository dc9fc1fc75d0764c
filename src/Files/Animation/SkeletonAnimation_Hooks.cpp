/*
 * Connects sprites and instances to the skeleton classes. The loaders build a CSkeletonSprite,
 * fill it from memory or from a file and hand it to the sprite, whose pointer is later given up
 * through SkeletonSprite_Free. SkeletonAnimation_FillInstanceHooks fills a table of callbacks
 * through which instances create, copy, measure and collision-test skeletons. The hooks that take
 * a pose unpack it into the frame, position, scale and angle arguments of CSkeletonInstance.
 */
#include "Files/Animation/SkeletonAnimation_Hooks.h"

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Code/Code_InstanceAssets.h"
#include "Files/Sprite/Sprite_Draw.h"

namespace {

// The instance hooks pass skeleton instances as const: the tests pose them,
// which changes only the skeleton's own animation state.
CSkeletonInstance* Mutable(const CSkeletonInstance* k) { return const_cast<CSkeletonInstance*>(k); }

// Sprites are edited through the table's pointers, so a loader replaces the
// skeleton in place.
template <typename Load>
bool LoadInto(CSprite* sprite, Load load) {
    // The old skeleton goes before the new one loads, so a failed load leaves the sprite with none
    // rather than with the previous one. Clearing the pointer keeps it from dangling while load
    // runs.
    SkeletonSprite_Free(sprite->skeleton);
    sprite->skeleton = nullptr;
    auto* skeleton = new CSkeletonSprite();
    // A load that reports success must still pass IsComplete; only then does the sprite see the
    // new skeleton.
    if (!load(*skeleton) || !skeleton->IsComplete()) {
        delete skeleton;
        return false;
    }
    sprite->skeleton = skeleton;
    return true;
}

}  // namespace

bool SkeletonSprite_LoadChunk(CSprite* sprite, const uint8_t* data, int32_t skeletonLength, int32_t atlasLength,
                              int32_t pageLength, int32_t pageWidth, int32_t pageHeight) {
    // LoadInto runs the lambda before it returns, so capturing the arguments by reference is
    // enough.
    return LoadInto(sprite, [&](CSkeletonSprite& s) {
        return s.LoadFromData(data, skeletonLength, atlasLength, pageLength, pageWidth, pageHeight);
    });
}

bool SkeletonSprite_LoadFile(CSprite* sprite, const char* path) {
    return LoadInto(sprite, [&](CSkeletonSprite& s) { return s.LoadFromFile(path); });
}

// Deleting null does nothing, which LoadInto relies on for a sprite that has no skeleton yet.
void SkeletonSprite_Free(CSkeletonSprite* skeleton) { delete skeleton; }

void SkeletonSprite_Render(const CSprite* sprite, const SpriteRendererCall& call) {
    if (sprite->skeleton == nullptr) return;
    sprite->skeleton->Draw(call.frame, call.x, call.y, call.xscale, call.yscale, call.angle, call.colour, call.alpha);
}

void SkeletonAnimation_FillInstanceHooks(InstanceAssetHooks* hooks) {
    // A sprite without a skeleton gives null, so the caller has to expect no instance.
    hooks->skeletonCreate = [](const CSprite* s) -> CSkeletonInstance* {
        return s->skeleton != nullptr ? new CSkeletonInstance(s->skeleton) : nullptr;
    };
    // The copy is built on the same skeleton data as k and then takes its state through CopyFrom;
    // k must not be null.
    hooks->skeletonCopy = [](const CSkeletonInstance* k) {
        auto* copy = new CSkeletonInstance(k->data);
        copy->CopyFrom(*k);
        return copy;
    };
    hooks->skeletonDelete = CSkeletonInstance::Release;
    // Null counts as zero frames here, while the box and collision hooks need an instance.
    hooks->skeletonFrameCount = [](const CSkeletonInstance* k, int32_t roomSpeed) {
        return k != nullptr ? k->FrameCount(roomSpeed) : 0;
    };
    // The caller's box is written only on success and keeps its old values when false is returned.
    hooks->skeletonBox = [](const CSkeletonInstance* k, const InstancePose& p, InstanceBox* box) {
        SpriteBox b;
        if (!Mutable(k)->GetBoundingBox(&b, p.frame, p.x, p.y, p.xscale, p.yscale, p.angle)) return false;
        *box = InstanceBox{b.left, b.top, b.right, b.bottom};
        return true;
    };
    hooks->skeletonCollisionPoint = [](const CSkeletonInstance* k, const InstancePose& p, float px, float py) {
        return Mutable(k)->CollisionPoint(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, px, py);
    };
    hooks->skeletonCollisionRectangle = [](const CSkeletonInstance* k, const InstancePose& p, float x1, float y1,
                                           float x2, float y2) {
        return Mutable(k)->CollisionRectangle(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    };
    hooks->skeletonCollisionEllipse = [](const CSkeletonInstance* k, const InstancePose& p, float x1, float y1,
                                         float x2, float y2) {
        return Mutable(k)->CollisionEllipse(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    };
    hooks->skeletonCollisionLine = [](const CSkeletonInstance* k, const InstancePose& p, float x1, float y1, float x2,
                                      float y2) {
        return Mutable(k)->CollisionLine(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    };
    // Both skeletons get posed for the test, so both lose their const.
    hooks->skeletonCollisionSkeleton = [](const CSkeletonInstance* k, const InstancePose& p,
                                          const CSkeletonInstance* other, const InstancePose& o) {
        return Mutable(k)->CollisionSkeleton(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, Mutable(other), o.frame,
                                             o.x, o.y, o.xscale, o.yscale, o.angle);
    };
    // The other side is a plain sprite without an instance, so its box and placement come from the
    // caller.
    hooks->skeletonCollisionSprite = [](const CSkeletonInstance* k, const InstancePose& p, const CSprite* other,
                                        const InstancePlacement& at) {
        return Mutable(k)->CollisionSprite(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, other,
                                           SpriteBox{at.box.left, at.box.top, at.box.right, at.box.bottom}, at.frame,
                                           at.x, at.y, at.xscale, at.yscale, at.angle);
    };
}
