#include "Files/Sprite/Sprite_Main.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Files/Code/Code_InstanceAssets.h"

namespace {
std::vector<std::unique_ptr<CSprite>>& Table() {
    static std::vector<std::unique_ptr<CSprite>> table;
    return table;
}

// The placement's turn as cosine and sine, from the angle in degrees taken
// to radians at single precision.
void Turn(float angle, double* c, double* s) {
    if (angle == 0.0f) {
        *c = 1.0;
        *s = 0.0;
        return;
    }
    const float rad = static_cast<float>(angle * (3.1415927410125732 / 180.0));
    *c = std::cos(rad);
    *s = std::sin(rad);
}

// floor(v) when it is a valid int32, else false (NaN included).
bool FloorInt(double v, int32_t* out) {
    const double f = std::floor(v);
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) return false;
    *out = static_cast<int32_t>(f);
    return true;
}

// The inclusive overlap of two boxes, widened to 64 bits so the loops over it
// cannot overflow; false when empty.
bool Overlap(const SpriteBox& a, int64_t l, int64_t t, int64_t r, int64_t b, int64_t out[4]) {
    out[0] = std::max<int64_t>(a.left, l);
    out[1] = std::max<int64_t>(a.top, t);
    out[2] = std::min<int64_t>(a.right, r);
    out[3] = std::min<int64_t>(a.bottom, b);
    return out[0] <= out[2] && out[1] <= out[3];
}
}  // namespace

int32_t CSkeletonInstance::GetFrameCount(int32_t roomSpeed) const {
    const float seconds = m_data != nullptr ? m_data->animationSeconds : 0.0f;
    const float frames = seconds * static_cast<float>(roomSpeed) + 0.5f;
    if (!(frames >= 0.0f)) return 0;
    if (frames >= 2147483647.0f) return INT32_MAX;
    return static_cast<int32_t>(frames);
}

bool CSkeletonInstance::GetBoundingBox(SpriteBox*, int32_t, float, float, float, float, float) const { return false; }
bool CSkeletonInstance::CollisionPoint(int32_t, float, float, float, float, float, float, float) const { return false; }
bool CSkeletonInstance::CollisionRectangle(int32_t, float, float, float, float, float, float, float, float,
                                           float) const {
    return false;
}
bool CSkeletonInstance::CollisionEllipse(int32_t, float, float, float, float, float, float, float, float, float) const {
    return false;
}
bool CSkeletonInstance::CollisionLine(int32_t, float, float, float, float, float, float, float, float, float) const {
    return false;
}
bool CSkeletonInstance::CollisionSkeleton(int32_t, float, float, float, float, float, const CSkeletonInstance*, int32_t,
                                          float, float, float, float, float) const {
    return false;
}
bool CSkeletonInstance::CollisionSprite(int32_t, float, float, float, float, float, const CSprite*, int32_t,
                                        const SpriteBox&, int32_t, int32_t, float, float, float) const {
    return false;
}

bool CSprite::MaskPixel(int32_t frame, int32_t mx, int32_t my) const {
    if (!preciseCollision || masks.empty()) {
        return mx >= bboxLeft && mx <= bboxRight && my >= bboxTop && my <= bboxBottom;
    }
    if (mx < 0 || my < 0 || mx >= width || my >= height) return false;
    const int64_t count = static_cast<int64_t>(masks.size());
    int64_t which = frame % count;
    if (which < 0) which += count;
    const std::vector<uint8_t>& mask = masks[static_cast<size_t>(which)];
    if (mask.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
    return mask[static_cast<size_t>(my) * static_cast<size_t>(width) + static_cast<size_t>(mx)] != 0;
}

bool CSprite::HitsPixel(const SpritePlacement& at, double c, double s, int32_t px, int32_t py) const {
    // The pixel's centre, taken back through the turn and the scale into the
    // frame's own pixels.
    const double dx = static_cast<double>(px) + 0.5 - at.x;
    const double dy = static_cast<double>(py) + 0.5 - at.y;
    const double u = c * dx - s * dy;
    const double v = s * dx + c * dy;
    int32_t mx, my;
    if (!FloorInt(u / at.xscale + xOrigin, &mx) || !FloorInt(v / at.yscale + yOrigin, &my)) return false;
    return MaskPixel(at.frame, mx, my);
}

bool CSprite::CollisionPoint(const SpritePlacement& at, int32_t px, int32_t py) const {
    if (px < at.box.left || px > at.box.right || py < at.box.top || py > at.box.bottom) return false;
    double c, s;
    Turn(at.angle, &c, &s);
    return HitsPixel(at, c, s, px, py);
}

bool CSprite::CollisionRectangle(const SpritePlacement& at, int32_t left, int32_t top, int32_t right,
                                 int32_t bottom) const {
    int64_t o[4];
    if (!Overlap(at.box, left, top, right, bottom, o)) return false;
    double c, s;
    Turn(at.angle, &c, &s);
    for (int64_t j = o[1]; j <= o[3]; ++j) {
        for (int64_t i = o[0]; i <= o[2]; ++i) {
            if (HitsPixel(at, c, s, static_cast<int32_t>(i), static_cast<int32_t>(j))) {
                return true;
            }
        }
    }
    return false;
}

bool CSprite::CollisionEllipse(const SpritePlacement& at, int32_t left, int32_t top, int32_t right,
                               int32_t bottom) const {
    int64_t o[4];
    if (!Overlap(at.box, left, top, right, bottom, o)) return false;
    const double cx = (static_cast<double>(left) + right) / 2.0, cy = (static_cast<double>(top) + bottom) / 2.0;
    const double rx = (static_cast<double>(right) - left) / 2.0, ry = (static_cast<double>(bottom) - top) / 2.0;
    double c, s;
    Turn(at.angle, &c, &s);
    for (int64_t j = o[1]; j <= o[3]; ++j) {
        const double ey = ry > 0.0 ? (static_cast<double>(j) - cy) / ry : 0.0;
        for (int64_t i = o[0]; i <= o[2]; ++i) {
            const double ex = rx > 0.0 ? (static_cast<double>(i) - cx) / rx : 0.0;
            if (ex * ex + ey * ey > 1.0) continue;
            if (HitsPixel(at, c, s, static_cast<int32_t>(i), static_cast<int32_t>(j))) {
                return true;
            }
        }
    }
    return false;
}

bool CSprite::CollisionLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    // One pixel per step along the major axis, only over the part of that
    // axis inside the box, so the walk is bounded by the box whatever the
    // segment's length.
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    const bool alongX = std::llabs(bx - ax) >= std::llabs(by - ay);
    if (!alongX) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int64_t lo = std::max<int64_t>(ax, alongX ? at.box.left : at.box.top);
    const int64_t hi = std::min<int64_t>(bx, alongX ? at.box.right : at.box.bottom);
    double c, s;
    Turn(at.angle, &c, &s);
    for (int64_t i = lo; i <= hi; ++i) {
        const double minor =
            bx == ax ? static_cast<double>(ay)
                     : ay + static_cast<double>(i - ax) * static_cast<double>(by - ay) / static_cast<double>(bx - ax);
        int32_t j;
        if (!FloorInt(minor + 0.5, &j)) continue;
        const int32_t px = alongX ? static_cast<int32_t>(i) : j, py = alongX ? j : static_cast<int32_t>(i);
        if (px < at.box.left || px > at.box.right || py < at.box.top || py > at.box.bottom) continue;
        if (HitsPixel(at, c, s, px, py)) return true;
    }
    return false;
}

bool CSprite::CollisionSprite(const SpritePlacement& at, const CSprite* other, const SpritePlacement& otherAt) const {
    if (other == nullptr) return false;
    int64_t o[4];
    if (!Overlap(at.box, otherAt.box.left, otherAt.box.top, otherAt.box.right, otherAt.box.bottom, o)) return false;
    double c, s, oc, os;
    Turn(at.angle, &c, &s);
    Turn(otherAt.angle, &oc, &os);
    for (int64_t j = o[1]; j <= o[3]; ++j) {
        for (int64_t i = o[0]; i <= o[2]; ++i) {
            const auto pi = static_cast<int32_t>(i), pj = static_cast<int32_t>(j);
            if (HitsPixel(at, c, s, pi, pj) && other->HitsPixel(otherAt, oc, os, pi, pj)) {
                return true;
            }
        }
    }
    return false;
}

void Sprite_Init() { Table().clear(); }

int32_t Sprite_Add(CSprite* sprite) {
    Table().emplace_back(sprite);
    return static_cast<int32_t>(Table().size()) - 1;
}

CSprite* Sprite_Data(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
    return Table()[index].get();
}

bool Sprite_Exists(int32_t index) { return Sprite_Data(index) != nullptr; }

// ------------------------------------------------- the instances' side

namespace {

// Sprite_Data's look-up, inlined into the hooks: each of them is then one
// call from the collision tests.
inline const CSprite* Find(int32_t index) {
    const std::vector<std::unique_ptr<CSprite>>& table = Table();
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[index].get() : nullptr;
}

SpritePlacement ToPlacement(const InstancePlacement& at) {
    return SpritePlacement{at.frame, SpriteBox{at.box.left, at.box.top, at.box.right, at.box.bottom},
                           at.x,     at.y,
                           at.xscale, at.yscale, at.angle};
}

bool Facts(int32_t index, InstanceSpriteFacts* out) {
    const CSprite* s = Find(index);
    if (s == nullptr) return false;
    *out = InstanceSpriteFacts{s,         s->frameCount, s->xOrigin,          s->yOrigin,
                               s->bboxLeft, s->bboxTop,  s->bboxRight,        s->bboxBottom,
                               s->preciseCollision,       s->kind == SPRITE_KIND_SKELETON};
    return true;
}

}  // namespace

void Sprite_FillInstanceHooks(InstanceAssetHooks* hooks) {
    hooks->spriteFacts = Facts;
    hooks->collisionSprite = [](int32_t index, bool* precise) -> const CSprite* {
        const CSprite* s = Find(index);
        if (s == nullptr || s->frameCount <= 0) return nullptr;
        *precise = s->preciseCollision;
        return s;
    };
    hooks->skeletonSprite = [](int32_t index) -> const CSprite* {
        const CSprite* s = Find(index);
        return s != nullptr && s->kind == SPRITE_KIND_SKELETON ? s : nullptr;
    };
    hooks->spriteCollisionPoint = [](const CSprite* s, const InstancePlacement& at, int32_t px, int32_t py) {
        return s->CollisionPoint(ToPlacement(at), px, py);
    };
    hooks->spriteCollisionRectangle = [](const CSprite* s, const InstancePlacement& at, int32_t l, int32_t t,
                                         int32_t r, int32_t b) {
        return s->CollisionRectangle(ToPlacement(at), l, t, r, b);
    };
    hooks->spriteCollisionEllipse = [](const CSprite* s, const InstancePlacement& at, int32_t l, int32_t t, int32_t r,
                                       int32_t b) { return s->CollisionEllipse(ToPlacement(at), l, t, r, b); };
    hooks->spriteCollisionLine = [](const CSprite* s, const InstancePlacement& at, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2) { return s->CollisionLine(ToPlacement(at), x1, y1, x2, y2); };
    hooks->spriteCollisionSprite = [](const CSprite* s, const InstancePlacement& at, const CSprite* other,
                                      const InstancePlacement& otherAt) {
        return s->CollisionSprite(ToPlacement(at), other, ToPlacement(otherAt));
    };

    hooks->skeletonCreate = [](const CSprite* s) { return new CSkeletonInstance(&s->skeleton); };
    hooks->skeletonCopy = [](const CSkeletonInstance* k) { return new CSkeletonInstance(*k); };
    hooks->skeletonDelete = [](CSkeletonInstance* k) { delete k; };
    hooks->skeletonFrameCount = [](const CSkeletonInstance* k, int32_t roomSpeed) {
        return k->GetFrameCount(roomSpeed);
    };
    hooks->skeletonBox = [](const CSkeletonInstance* k, const InstancePose& p, InstanceBox* box) {
        SpriteBox b;
        if (!k->GetBoundingBox(&b, p.frame, p.x, p.y, p.xscale, p.yscale, p.angle)) return false;
        *box = InstanceBox{b.left, b.top, b.right, b.bottom};
        return true;
    };
    hooks->skeletonCollisionPoint = [](const CSkeletonInstance* k, const InstancePose& p, float px, float py) {
        return k->CollisionPoint(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, px, py);
    };
    hooks->skeletonCollisionRectangle = [](const CSkeletonInstance* k, const InstancePose& p, float x1, float y1,
                                           float x2, float y2) {
        return k->CollisionRectangle(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    };
    hooks->skeletonCollisionEllipse = [](const CSkeletonInstance* k, const InstancePose& p, float x1, float y1,
                                         float x2, float y2) {
        return k->CollisionEllipse(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    };
    hooks->skeletonCollisionLine = [](const CSkeletonInstance* k, const InstancePose& p, float x1, float y1, float x2,
                                      float y2) {
        return k->CollisionLine(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    };
    hooks->skeletonCollisionSkeleton = [](const CSkeletonInstance* k, const InstancePose& p,
                                          const CSkeletonInstance* other, const InstancePose& o) {
        return k->CollisionSkeleton(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, other, o.frame, o.x, o.y,
                                    o.xscale, o.yscale, o.angle);
    };
    hooks->skeletonCollisionSprite = [](const CSkeletonInstance* k, const InstancePose& p, const CSprite* other,
                                        const InstancePlacement& at) {
        return k->CollisionSprite(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, other, at.frame,
                                  SpriteBox{at.box.left, at.box.top, at.box.right, at.box.bottom}, at.x, at.y,
                                  at.xscale, at.yscale, at.angle);
    };
}
