// Instance collision tests against points, rectangles, ellipses, segments
// and other instances. The box tests run first and decide alone unless a
// precise test is asked for and the mask in use is precise; the per-pixel
// answers come from the sprite (or the skeleton) with the instance's frame,
// box, rounded position, scales and angle.
#include <algorithm>
#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceGeometry.h"

namespace {

// The collision sprite: the mask when one is set, else the sprite; null
// when it is missing or has no frames.
const CSprite* CollisionSprite(const CInstance& inst, bool* precise) {
    return g_InstanceAssetHooks.collisionSprite(inst.maskIndex >= 0 ? inst.maskIndex : inst.spriteIndex, precise);
}

// Truncation, not rounding, keeps a frame current until the next whole index is reached: an
// imageIndex of 2.9 still gives frame 2.
int32_t Frame(const CInstance& inst) { return Geometry_Truncate(inst.imageIndex); }

// Reads the stored box, so the box must be brought up to date before this is called. The position
// is rounded to whole pixels here, while Pose passes it on as floats.
InstancePlacement Placement(const CInstance& inst) {
    return InstancePlacement{Frame(inst),
                             InstanceBox{inst.bboxLeft, inst.bboxTop, inst.bboxRight, inst.bboxBottom},
                             Geometry_Nearest(inst.x),
                             Geometry_Nearest(inst.y),
                             inst.imageXScale,
                             inst.imageYScale,
                             inst.imageAngle};
}

InstancePose Pose(const CInstance& inst) {
    return InstancePose{Frame(inst), inst.x, inst.y, inst.imageXScale, inst.imageYScale, inst.imageAngle};
}

// Takes the box from the skeleton when it has bounding-box attachments.
void BoxFromSkeleton(CInstance& inst, CSkeletonInstance* skeleton) {
    InstanceBox box;
    // When the skeleton yields no box, nothing on the instance changes, bboxDirty included.
    if (!g_InstanceAssetHooks.skeletonBox(skeleton, Pose(inst), &box)) return;
    inst.bboxLeft = box.left;
    inst.bboxTop = box.top;
    inst.bboxRight = box.right;
    inst.bboxBottom = box.bottom;
    // Marks the box as current, just as ComputeBoundingBox does for a box made from the sprite.
    inst.bboxDirty = false;
    // The rectangle, ellipse and line tests stop at the box unless this is set, so setting it lets
    // a precise request go on to the skeleton's own shape test.
    inst.preciseMask = true;
}

// The common start of the shape tests; returns the skeleton, if any.
CSkeletonInstance* PrepareBox(CInstance& inst) {
    CSkeletonInstance* skeleton = inst.GetSkeleton();
    // The skeleton's box is fetched on each test, whatever bboxDirty says, and before the general
    // update.
    if (skeleton != nullptr) BoxFromSkeleton(inst, skeleton);
    inst.UpdateBoundingBox();
    return skeleton;
}

// Whether the rectangle spanned by the two corners misses the box. In
// double precision, so bbox + 1 cannot overflow and the float corners
// compare exactly.
bool MissesBox(const CInstance& inst, float x1, float y1, float x2, float y2) {
    // The box includes its last column and row, so it extends to just below bboxRight + 1. With
    // bboxRight 9, a rectangle starting at x 9.5 touches the box and one starting at 10 misses. On
    // the left and top, merely reaching the edge value already counts as touching. The corners may
    // come in any order.
    return static_cast<double>(inst.bboxRight) + 1.0 <= std::min(x1, x2) ||
           static_cast<double>(inst.bboxLeft) > std::max(x1, x2) ||
           static_cast<double>(inst.bboxBottom) + 1.0 <= std::min(y1, y2) ||
           static_cast<double>(inst.bboxTop) > std::max(y1, y2);
}

// Both boxes are inclusive, so sharing one pixel column and row is enough: 0..9 and 9..19 overlap,
// while 0..9 and 10..19 do not. The sums are done in 64 bits because a saturated edge of INT32_MAX
// plus 1 would overflow an int32.
bool BoxesOverlap(const CInstance& a, const CInstance& b) {
    return static_cast<int64_t>(b.bboxLeft) < static_cast<int64_t>(a.bboxRight) + 1 &&
           static_cast<int64_t>(a.bboxLeft) < static_cast<int64_t>(b.bboxRight) + 1 &&
           static_cast<int64_t>(b.bboxTop) < static_cast<int64_t>(a.bboxBottom) + 1 &&
           static_cast<int64_t>(a.bboxTop) < static_cast<int64_t>(b.bboxBottom) + 1;
}

}  // namespace

bool CInstance::CollisionPoint(float px, float py, bool precise) {
    CSkeletonInstance* skel = PrepareBox(*this);
    if (px >= static_cast<double>(bboxRight) + 1.0 || px < bboxLeft || py >= static_cast<double>(bboxBottom) + 1.0 ||
        py < bboxTop || marked) {
        return false;
    }
    bool spritePrecise = false;
    const CSprite* sprite = CollisionSprite(*this, &spritePrecise);
    // ComputeBoundingBox leaves a one-pixel box when it finds no sprite, so passing the box test
    // alone must not count as a hit.
    if (sprite == nullptr) return false;
    if (!precise || !spritePrecise) return true;
    // The skeleton works with the unrounded point and pose; the sprite test below gets whole
    // pixels.
    if (skel != nullptr) return g_InstanceAssetHooks.skeletonCollisionPoint(skel, Pose(*this), px, py);
    return g_InstanceAssetHooks.spriteCollisionPoint(sprite, Placement(*this), Geometry_Nearest(px),
                                                     Geometry_Nearest(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
    CSkeletonInstance* skel = PrepareBox(*this);
    if (MissesBox(*this, x1, y1, x2, y2) || marked) return false;
    bool spritePrecise = false;
    const CSprite* sprite = CollisionSprite(*this, &spritePrecise);
    if (sprite == nullptr) return false;
    // preciseMask was settled while the box was prepared: either ComputeBoundingBox copied it from
    // the sprite's facts, or BoxFromSkeleton set it to true.
    if (!precise || !preciseMask) return true;
    if (skel != nullptr) return g_InstanceAssetHooks.skeletonCollisionRectangle(skel, Pose(*this), x1, y1, x2, y2);
    // The sprite test receives its corners sorted and rounded as left, top, right, bottom, whereas
    // the skeleton gets them as the caller gave them.
    return g_InstanceAssetHooks.spriteCollisionRectangle(
        sprite, Placement(*this), Geometry_Nearest(std::min(x1, x2)), Geometry_Nearest(std::min(y1, y2)),
        Geometry_Nearest(std::max(x1, x2)), Geometry_Nearest(std::max(y1, y2)));
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
    CSkeletonInstance* skel = PrepareBox(*this);
    if (MissesBox(*this, x1, y1, x2, y2) || marked) return false;
    const int32_t l = Geometry_Nearest(std::min(x1, x2)), t = Geometry_Nearest(std::min(y1, y2));
    const int32_t r = Geometry_Nearest(std::max(x1, x2)), b = Geometry_Nearest(std::max(y1, y2));
    // An ellipse that rounds to no width or no height is tested as a rectangle. Corners at x 10.2
    // and 10.4 both become 10, for example.
    if (l == r || t == b) return CollisionRectangle(x1, y1, x2, y2, precise);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // The bounding rectangles already overlap here. If the centre lies within the box's columns or
    // rows, one of the ellipse's axes reaches the box. Otherwise a box corner has to lie inside.
    // For the ellipse (0, 0, 100, 100), a box whose nearest corner is (90, 90) gives 0.64 + 0.64 =
    // 1.28 and misses, while a corner at (80, 80) gives 0.72 and hits.
    const bool near =
        (cx >= bboxLeft && cx <= bboxRight) || (cy >= bboxTop && cy <= bboxBottom) ||
        PointInEllipse(l, t, r, b, bboxLeft, bboxTop) || PointInEllipse(l, t, r, b, bboxLeft, bboxBottom) ||
        PointInEllipse(l, t, r, b, bboxRight, bboxTop) || PointInEllipse(l, t, r, b, bboxRight, bboxBottom);
    if (!near) return false;
    bool spritePrecise = false;
    const CSprite* sprite = CollisionSprite(*this, &spritePrecise);
    if (sprite == nullptr) return false;
    if (!precise || !preciseMask) return true;
    if (skel != nullptr) return g_InstanceAssetHooks.skeletonCollisionEllipse(skel, Pose(*this), x1, y1, x2, y2);
    return g_InstanceAssetHooks.spriteCollisionEllipse(sprite, Placement(*this), l, t, r, b);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
    CSkeletonInstance* skel = PrepareBox(*this);
    if (MissesBox(*this, x1, y1, x2, y2) || marked) return false;
    // Clip to the box's columns in double precision. The box test above
    // keeps a vertical segment inside them, so neither clip divides by 0.
    double ax = x1, ay = y1, bx = x2, by = y2;
    // Ordering the ends from left to right means only the first can need the left clip and only
    // the second the right one.
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const double left = bboxLeft, right = static_cast<double>(bboxRight) + 1.0;
    if (left > ax) {
        // Moves the end along the segment to the left edge. Clipping (0, 0)-(10, 20) at left 5
        // gives ay = 5 * 20 / 10 + 0 = 10. The line for ay must come first, because it needs the
        // old ax.
        ay = (left - ax) * (by - ay) / (bx - ax) + ay;
        ax = left;
    }
    if (bx > right) {
        by = (right - bx) * (by - ay) / (bx - ax) + by;
        bx = right;
    }
    // Within the box's columns the segment is straight, so it misses only if both ends are above
    // or both are below. Ends on opposite sides mean that it crosses the box.
    if ((ay < bboxTop && by < bboxTop) ||
        (ay >= static_cast<double>(bboxBottom) + 1.0 && by >= static_cast<double>(bboxBottom) + 1.0)) {
        return false;
    }
    bool spritePrecise = false;
    const CSprite* sprite = CollisionSprite(*this, &spritePrecise);
    if (sprite == nullptr) return false;
    if (!precise || !preciseMask) return true;
    if (skel != nullptr) {
        return g_InstanceAssetHooks.skeletonCollisionLine(skel, Pose(*this), static_cast<float>(ax),
                                                          static_cast<float>(ay), static_cast<float>(bx),
                                                          static_cast<float>(by));
    }
    return g_InstanceAssetHooks.spriteCollisionLine(sprite, Placement(*this), Geometry_Nearest(ax),
                                                    Geometry_Nearest(ay), Geometry_Nearest(bx), Geometry_Nearest(by));
}

bool CInstance::CollisionInstance(CInstance* other, bool precise) {
    ProfilerSite site(PROFILE_PHASE, 1);
    if (other == nullptr || other == this || marked || other->marked) return false;
    // The skeletal instance has to be the first argument, hence the swap in the next line. When
    // both have skeletons this branch takes them. The null, self and marked checks above cover the
    // helper too, which does not repeat them.
    if (GetSkeleton() != nullptr) return CollisionInstanceSkeleton(this, other, precise);
    if (other->GetSkeleton() != nullptr) return CollisionInstanceSkeleton(other, this, precise);
    UpdateBoundingBox();
    other->UpdateBoundingBox();
    if (!BoxesOverlap(*this, *other)) return false;
    bool minePrecise = false, theirsPrecise = false;
    const CSprite* mine = CollisionSprite(*this, &minePrecise);
    const CSprite* theirs = CollisionSprite(*other, &theirsPrecise);
    if (mine == nullptr || theirs == nullptr) return false;
    // One precise side is enough to require the per-pixel test; the boxes decide only when neither
    // is precise.
    if (!precise || (!minePrecise && !theirsPrecise)) return true;
    return g_InstanceAssetHooks.spriteCollisionSprite(mine, Placement(*this), theirs, Placement(*other));
}

// Expects a to carry the skeleton; b may have either a skeleton or just a sprite. Both boxes are
// refreshed before they are compared, since Placement later passes b's box on.
bool CInstance::CollisionInstanceSkeleton(CInstance* a, CInstance* b, bool precise) {
    CSkeletonInstance* skel = a->GetSkeleton();
    if (skel == nullptr) return false;
    BoxFromSkeleton(*a, skel);
    CSkeletonInstance* otherSkel = b->GetSkeleton();
    if (otherSkel != nullptr) BoxFromSkeleton(*b, otherSkel);
    a->UpdateBoundingBox();
    b->UpdateBoundingBox();
    if (!BoxesOverlap(*a, *b)) return false;
    bool theirsPrecise = false;
    const CSprite* theirs = CollisionSprite(*b, &theirsPrecise);
    if (theirs == nullptr) return false;
    InstanceSpriteFacts aSprite;
    // A missing sprite on a only makes it imprecise, whereas b without a collision sprite has
    // already ended the test. The facts are read only after the hook reports success.
    const bool aPrecise = g_InstanceAssetHooks.spriteFacts(a->spriteIndex, &aSprite) && aSprite.preciseCollision;
    if (!precise || (!aPrecise && !theirsPrecise)) return true;
    if (otherSkel != nullptr) {
        return g_InstanceAssetHooks.skeletonCollisionSkeleton(skel, Pose(*a), otherSkel, Pose(*b));
    }
    return g_InstanceAssetHooks.skeletonCollisionSprite(skel, Pose(*a), theirs, Placement(*b));
}
