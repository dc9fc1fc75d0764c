// Collision tests of a posed skeleton's bounding polygons against points,
// segments, rectangles, ellipses, placed sprite frames and other skeletons.
#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonAnimation_Class.h"

namespace {

// Degrees to radians as one single-precision factor.
constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;

// Truncation toward zero into an int32; false (outside every frame) for a
// value that is not finite or does not fit, as a scale of 0 gives.
bool Truncate(float v, int32_t* out) {
    // The test is written in the negative so that a NaN, which fails both comparisons, is turned
    // away too. Casting such a value to an integer would be undefined.
    if (!(v > -2147483649.0f && v < 2147483648.0f)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Rounding to the nearest pixel by trunc(v + 0.5), saturated to int32.
int32_t Saturate(float v) {
    // The sum is made in double, so adding the half loses nothing for large floats: 10.6 becomes
    // 11.1 and gives 11.
    const double t = std::trunc(static_cast<double>(v) + 0.5);
    // The negated test also catches a NaN, which comes out as INT32_MIN.
    if (!(t >= -2147483648.0)) return INT32_MIN;
    if (t > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(t);
}

// The pixels of the inclusive rectangle that the bounds' box reaches into;
// false when they are none or the box is not finite.
bool Area(const qsk::Bounds& b, int64_t l, int64_t t, int64_t r, int64_t bottom, int64_t out[4]) {
    // An edge that is infinite or NaN has no integer value, so it must be refused before the casts
    // below.
    if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY))
        return false;
    // The box is widened outwards to whole pixels and then clipped. A box from 2.3 to 5.1 covers
    // 2..6, and against a rectangle from 4 to 20 leaves 4..6.
    out[0] = std::max<int64_t>(l, static_cast<int64_t>(std::floor(b.minX)));
    out[1] = std::max<int64_t>(t, static_cast<int64_t>(std::floor(b.minY)));
    out[2] = std::min<int64_t>(r, static_cast<int64_t>(std::ceil(b.maxX)));
    out[3] = std::min<int64_t>(bottom, static_cast<int64_t>(std::ceil(b.maxY)));
    // Ranges that do not overlap come out crossed, with the start after the end. A single shared
    // pixel still counts.
    return out[0] <= out[2] && out[1] <= out[3];
}

}  // namespace

bool CSkeletonInstance::GetBoundingBox(SpriteBox* box, int32_t frame, float x, float y, float xscale, float yscale,
                                       float angle) {
    if (skeleton == nullptr) return false;
    // A null instance means that no update event runs during a query. The skeleton stays in the
    // queried pose, and a repeat with the same values returns early from Pose and reuses the
    // bounds.
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // Without polygons the caller's box is left unwritten.
    if (bounds->Count() == 0) return false;
    *box = SpriteBox{Saturate(bounds->minX), Saturate(bounds->minY), Saturate(bounds->maxX), Saturate(bounds->maxY)};
    return true;
}

bool CSkeletonInstance::CollisionPoint(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                       float px, float py) {
    if (skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    return bounds->ContainsPoint(px, py) != nullptr;
}

bool CSkeletonInstance::CollisionLine(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                      float x1, float y1, float x2, float y2) {
    if (skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    return bounds->IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::CollisionRectangle(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                           float x1, float y1, float x2, float y2) {
    if (skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // The diagonal is tried before the four sides. It can catch a polygon that lies inside the
    // rectangle without reaching any side.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments) {
        if (bounds->IntersectsSegment(s[0], s[1], s[2], s[3]) != nullptr) return true;
    }
    return false;
}

// Scans pixel by pixel the part of the rectangle that the bounds' box reaches. A pixel hits when
// it lies in the ellipse, maps back into the box and lies in a polygon, and the first hit ends the
// scan.
bool CSkeletonInstance::CollisionEllipse(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                         float x1, float y1, float x2, float y2) {
    if (skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    if (bounds->Count() == 0) return false;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (!Truncate(x1, &l) || !Truncate(y1, &t) || !Truncate(x2, &r) || !Truncate(y2, &b)) return false;
    // Halves are whole numbers: from 10 to 21 the centre is 15 and the radius 5, so pixel 20 is
    // still inside and 21 is not. The 64-bit sums cannot overflow.
    const int64_t cx = (int64_t{l} + r) / 2, cy = (int64_t{t} + b) / 2;
    const auto rx = static_cast<float>((int64_t{r} - l) / 2), ry = static_cast<float>((int64_t{b} - t) / 2);
    // A radius of 0 admits only the centre line on that axis.
    auto term = [](int64_t d, float radius) {
        // Dividing by a zero radius would give NaN on the centre line, and NaN would slip through
        // the "greater than 1" test below.
        if (radius == 0.0f) return d == 0 ? 0.0f : INFINITY;
        const float q = static_cast<float>(d) / radius;
        return q * q;
    };
    int64_t area[4];
    if (!Area(*bounds, l, t, r, b, area)) return false;
    const int64_t left = area[0], top = area[1], right = area[2], bottom = area[3];
    const float width = bounds->maxX - bounds->minX, height = bounds->maxY - bounds->minY;
    // The skeleton's position measured from the box's top left corner, which serves as the origin
    // when a pixel is mapped back.
    const float ox = skeleton->x - bounds->minX, oy = skeleton->y - bounds->minY;
    const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f;
    const float a = -angle * kRadiansPerDegree;
    const float sn = std::sin(a), cs = std::cos(a);
    for (int64_t px = left; px <= right; ++px) {
        for (int64_t py = top; py <= bottom; ++py) {
            if (term(px - cx, rx) + term(py - cy, ry) > 1.0f) continue;
            const auto fx = static_cast<float>(px), fy = static_cast<float>(py);
            if (plain) {
                // Pose has set the skeleton's position to x and y, so x - ox is the box's left
                // edge again and u counts columns from there.
                const float u = fx - std::trunc(x - ox - 0.5f), v = fy - std::trunc(y - oy - 0.5f);
                if (!(u >= 0 && u < width && v >= 0 && v < height)) continue;
            } else {
                // Undoes the placement: rotates the offset back, divides by the scale and adds the
                // origin. A scale of 0 gives an infinity or NaN, which the negated range test
                // below rejects.
                const float u = std::floor((sn * (fy - y) + cs * (fx - x)) / xscale + ox);
                const float v = std::floor((cs * (fy - y) - sn * (fx - x)) / yscale + oy);
                if (!(u >= 0 && u < width && v >= 0 && v < height)) continue;
            }
            if (bounds->ContainsPoint(fx, fy) != nullptr) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollisionSprite(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                        const CSprite* other, const SpriteBox& otherBox, int32_t otherFrame, int32_t ox,
                                        int32_t oy, float oxscale, float oyscale, float oangle) {
    if (skeleton == nullptr || other == nullptr || other->frameCount <= 0) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    if (bounds->Count() == 0) return false;
    // With a null mask every pixel within the frame counts as solid.
    const std::vector<uint8_t>* mask = other->MaskFor(otherFrame);
    int64_t area[4];
    if (!Area(*bounds, otherBox.left, otherBox.top, otherBox.right, otherBox.bottom, area)) return false;
    const int64_t left = area[0], top = area[1], right = area[2], bottom = area[3];
    // The negated angle turns a room offset back into the sprite's own axes. At 90 degrees sn is
    // -1 and cs 0, so a pixel 10 above the origin maps to 10 along the sprite's x axis.
    const float a = -oangle * kRadiansPerDegree;
    const float sn = std::sin(a), cs = std::cos(a);
    // A scale of 0 makes the factor infinite; the mapped position is then not finite, and Truncate
    // skips the pixel.
    const float invX = 1.0f / oxscale, invY = 1.0f / oyscale;
    for (int64_t px = left; px <= right; ++px) {
        for (int64_t py = top; py <= bottom; ++py) {
            const auto dx = static_cast<float>(px - ox), dy = static_cast<float>(py - oy);
            int32_t fx = 0, fy = 0;
            if (!Truncate((sn * dy + cs * dx) * invX + static_cast<float>(other->xOrigin), &fx) ||
                !Truncate((cs * dy - sn * dx) * invY + static_cast<float>(other->yOrigin), &fy))
                continue;
            // This must come before the mask is read, since the row-by-row index below is only
            // valid for a position within the frame.
            if (fx < 0 || fy < 0 || fx >= other->width || fy >= other->height) continue;
            if (mask != nullptr &&
                (*mask)[static_cast<size_t>(fy) * static_cast<size_t>(other->width) + static_cast<size_t>(fx)] == 0)
                continue;
            if (bounds->ContainsPoint(static_cast<float>(px), static_cast<float>(py)) != nullptr) return true;
        }
    }
    return false;
}

// Poses both skeletons, then tests each edge of the other's polygons as a segment against this
// one's polygons, until one meets.
bool CSkeletonInstance::CollisionSkeleton(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                          CSkeletonInstance* other, int32_t otherFrame, float ox, float oy,
                                          float oxscale, float oyscale, float oangle) {
    if (skeleton == nullptr || other == nullptr || other->skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    other->Pose(otherFrame, ox, oy, oxscale, oyscale, oangle, nullptr);
    for (int32_t i = 0; i < other->bounds->Count(); ++i) {
        const std::vector<float>& p = other->bounds->Polygon(i);
        const size_t n = p.size() / 2;
        for (size_t j = 0; j < n; ++j) {
            // The remainder closes the outline: with four corners, corner 3 joins up with corner
            // 0.
            const size_t k = (j + 1) % n;
            if (bounds->IntersectsSegment(p[2 * j], p[2 * j + 1], p[2 * k], p[2 * k + 1]) != nullptr) return true;
        }
    }
    return false;
}
