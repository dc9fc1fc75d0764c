// Instance motion, bounding box and path following. Motion and image values
// stay single precision: each result is stored as a float before it is used
// again.
#include "Files/Code/Code_InstanceGeometry.h"

#include <algorithm>
#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Instance.h"

namespace {
// Saturates an already integral double into the int32 range.
int32_t Saturate(double v) {
    // NaN is the one value unequal to itself. It would pass both range checks below and reach a
    // cast whose result is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Box edges are computed in 64 bits, and taking 1 from an edge already saturated at INT32_MIN
// would leave the int32 range.
int32_t SaturateWide(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

constexpr double kDegrees = 180.0 / GEOMETRY_PI;
}  // namespace

float Geometry_Radians(float degrees) { return static_cast<float>(degrees * (GEOMETRY_PI / 180.0)); }

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int32_t Geometry_Nearest(double v) { return Saturate(std::nearbyint(v)); }

int32_t Geometry_Truncate(double v) { return Saturate(std::trunc(v)); }

float Geometry_Snap(float v) {
    const float n = std::nearbyint(v);
    // For example, 2.99995 becomes 3 while 2.9998 stays. NaN and infinities fail the comparison
    // and are returned unchanged.
    return std::fabs(v - n) < 0.0001f ? n : v;
}

bool PointInEllipse(int32_t l, int32_t t, int32_t r, int32_t b, float px, float py) {
    // Halves in 64 bits: the sums and differences of two int32 overflow.
    const int64_t cx = (static_cast<int64_t>(l) + r) / 2, cy = (static_cast<int64_t>(t) + b) / 2;
    const int64_t rx = (static_cast<int64_t>(r) - l) / 2, ry = (static_cast<int64_t>(b) - t) / 2;
    auto term = [](double d, int64_t radius) {
        // Avoids dividing by 0: off the centre line the infinite term pushes the sum past 1, and
        // on the line it adds nothing.
        if (radius == 0) return d == 0.0 ? 0.0 : INFINITY;
        const double q = d / static_cast<double>(radius);
        return q * q;
    };
    // For (0, 0, 10, 6) the centre is (5, 3) and the radii are 5 and 3. Point (8, 5) gives 0.36 +
    // 0.44 = 0.80 and is inside; (9, 5) gives 0.64 + 0.44 = 1.08 and is outside.
    return term(px - static_cast<double>(cx), rx) + term(py - static_cast<double>(cy), ry) <= 1.0;
}

// ------------------------------------------------------------------ motion

void CInstance::ComputeDirectionSpeed() {
    // Rebuilds direction and speed from the two components. The resulting speed is not negative,
    // so a speed of -2 at direction 0 comes back as 2 at direction 180.
    float d;
    if (hspeed == 0.0f) {
        // Pure vertical motion gets exact angles. y grows downward, so a positive vspeed is 270;
        // no motion at all gives 0.
        d = vspeed > 0.0f ? 270.0f : (vspeed < 0.0f ? 90.0f : 0.0f);
    } else {
        const float a = static_cast<float>(std::atan2(static_cast<double>(vspeed), hspeed) * kDegrees);
        // Directions run counterclockwise on screen while atan2 runs clockwise with y pointing
        // down, so the angle is mirrored: components (1, 1) give 45 and become 315.
        d = a > 0.0f ? 360.0f - a : -a;
    }
    // Snapping can lift a value just under 360 to 360 itself, which fmod folds back to 0.
    direction = std::fmod(Geometry_Snap(d), 360.0f);
    const float sum = hspeed * hspeed + vspeed * vspeed;
    speed = Geometry_Snap(std::sqrt(sum));
    bboxDirty = true;
}

void CInstance::ComputeHVSpeed() {
    const float rad = Geometry_Radians(direction);
    hspeed = Geometry_Snap(static_cast<float>(std::cos(rad) * speed));
    // The minus sign turns "up" into negative y: direction 90 at speed 4 gives a vspeed of -4.
    // Snapping removes the residue of the single-precision pi, which would otherwise leave a tiny
    // vspeed at direction 180.
    vspeed = Geometry_Snap(static_cast<float>(std::sin(rad) * -speed));
    bboxDirty = true;
}

void CInstance::SetDirection(float d) {
    // Steps of 360 are exact below 2^24 but stop changing a float far beyond
    // it, so large values (and infinities, NaN) go straight to fmod.
    if (std::fabs(d) < 1.0e6f) {
        while (d < 0.0f) d += 360.0f;
        while (d > 360.0f) d -= 360.0f;
    } else {
        d = std::fmod(d, 360.0f);
        // fmod keeps the sign of its input, so a negative remainder needs one more turn: -1000090
        // leaves -10, which becomes 350.
        if (d < 0.0f) d += 360.0f;
    }
    // The loops above can end on exactly 360, which has to become 0.
    direction = std::fmod(d, 360.0f);
    ComputeHVSpeed();
}

void CInstance::SetSpeed(float s) {
    if (s == speed) return;
    // Direction is left alone, so an instance stopped with speed 0 keeps its heading for the next
    // nonzero speed.
    speed = s;
    ComputeHVSpeed();
}

// Here the component leads and direction and speed follow from it. Setting the last nonzero
// component to 0 therefore also resets direction to 0.
void CInstance::SetHSpeed(float v) {
    if (v == hspeed) return;
    hspeed = v;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float v) {
    if (v == vspeed) return;
    vspeed = v;
    ComputeDirectionSpeed();
}

// Adds a vector to the current motion. With components (3, 0), adding direction 90 at speed 4
// gives about (3, -4), so speed becomes about 5 and direction about 53.
void CInstance::AddMotion(float dir, float spd) {
    const float rad = Geometry_Radians(dir);
    hspeed = static_cast<float>(hspeed + std::cos(rad) * spd);
    vspeed = static_cast<float>(vspeed - std::sin(rad) * spd);
    ComputeDirectionSpeed();
}

void CInstance::ApplyFrictionGravity() {
    if (friction != 0.0f) {
        const float reduced = speed > 0.0f ? speed - friction : speed + friction;
        // Friction stops the instance rather than reversing it: speed 0.3 with friction 0.5 would
        // reach -0.2 and is set to 0. Negative speeds are treated the same way, mirrored.
        if ((speed > 0.0f && reduced < 0.0f) || (speed < 0.0f && reduced > 0.0f)) {
            speed = 0.0f;
            ComputeHVSpeed();
        } else if (speed != 0.0f && speed != reduced) {
            speed = reduced;
            ComputeHVSpeed();
        }
    }
    // Applied after friction, so this call's gravity is not reduced by it.
    if (gravity != 0.0f) AddMotion(gravityDirection, gravity);
}

// ------------------------------------------------------------ bounding box

void CInstance::ComputeBoundingBox() {
    ProfilerSite site(PROFILE_PHASE, 2);
    bboxDirty = false;
    InstanceSpriteFacts facts;
    const InstanceSpriteFacts* sprite =
        g_InstanceAssetHooks.spriteFacts(maskIndex >= 0 ? maskIndex : spriteIndex, &facts) ? &facts : nullptr;
    if (sprite == nullptr) {
        // Without a sprite the box shrinks to the single pixel at the truncated position.
        bboxLeft = bboxRight = Geometry_Truncate(x);
        bboxTop = bboxBottom = Geometry_Truncate(y);
        preciseMask = false;
        return;
    }
    const int64_t L = sprite->bboxLeft, T = sprite->bboxTop, R = sprite->bboxRight, B = sprite->bboxBottom;
    const int64_t ox = sprite->xOrigin, oy = sprite->yOrigin;
    int64_t left, top, right, bottom;
    if (imageAngle == 0.0f) {
        const auto w = static_cast<float>(R - L + 1), h = static_cast<float>(B - T + 1);
        left = Geometry_Nearest(static_cast<float>(static_cast<float>(L - ox) * imageXScale + x));
        // The width is added to the already rounded left edge, so a whole scaled width does not
        // vary with the fraction of x. With L 0, R 15, origin 8, scale 1 and x 100, left is 92 and
        // right 108, stored as 92..107.
        right = Geometry_Nearest(static_cast<float>(w * imageXScale + static_cast<float>(left)));
        // A negative scale puts the edges in reverse order. The swap must come before the
        // subtraction of 1, because only the larger edge is exclusive: scale -1 in the example
        // above gives 108 and 92, again ending as 92..107.
        if (left > right) std::swap(left, right);
        top = Geometry_Nearest(static_cast<float>(static_cast<float>(T - oy) * imageYScale + y));
        bottom = Geometry_Nearest(static_cast<float>(h * imageYScale + static_cast<float>(top)));
        if (top > bottom) std::swap(top, bottom);
        right -= 1;
        bottom -= 1;
    } else {
        // Corners relative to the origin, scaled but not yet turned. The + 1 makes the far edges
        // exclusive, and a negative scale may reverse a pair.
        const float x1 = static_cast<float>(std::min(L, R) - ox) * imageXScale;
        const float x2 = static_cast<float>(std::max(L, R) - ox + 1) * imageXScale;
        const float y1 = static_cast<float>(std::min(T, B) - oy) * imageYScale;
        const float y2 = static_cast<float>(std::max(T, B) - oy + 1) * imageYScale;
        const float rad = Geometry_Radians(imageAngle);
        const float c = std::cos(rad), s = std::sin(rad);
        // Each rotated coordinate is a sum of an x term and a y term, so their extremes can be
        // picked separately without turning all four corners. At 90 degrees, x from 0 to 10 and y
        // from 0 to 4 around (100, 100) become columns 100..103 and rows 90..99.
        left = Geometry_Nearest(x + std::min(c * x1, c * x2) + std::min(s * y1, s * y2));
        right = static_cast<int64_t>(Geometry_Nearest(x + std::max(c * x1, c * x2) + std::max(s * y1, s * y2))) - 1;
        top = Geometry_Nearest(y + std::min(c * y1, c * y2) - std::max(s * x1, s * x2));
        bottom = static_cast<int64_t>(Geometry_Nearest(y + std::max(c * y1, c * y2) - std::min(s * x1, s * x2))) - 1;
    }
    bboxLeft = SaturateWide(left);
    bboxTop = SaturateWide(top);
    bboxRight = SaturateWide(right);
    bboxBottom = SaturateWide(bottom);
    preciseMask = sprite->preciseCollision;
}

// ------------------------------------------------------------------- paths

namespace {
// The path's offset from its point at 0 to its point at t, turned by the
// orientation (c, s) and scaled.
void PathOffset(const CPath* path, double t, double c, double s, float scale, double* rx, double* ry) {
    // The turn is counterclockwise on screen: at orientation 90 an offset of (10, 0) becomes (0,
    // -10) before scaling.
    double x0, y0, sp0, x, y, sp;
    g_InstanceAssetHooks.pathPosition(path, 0.0, &x0, &y0, &sp0);
    g_InstanceAssetHooks.pathPosition(path, t, &x, &y, &sp);
    const double dx = x - x0, dy = y - y0;
    *rx = (c * dx + s * dy) * scale;
    *ry = (c * dy - s * dx) * scale;
}
}  // namespace

void CInstance::StartPath(int32_t path, float pathSpeedArg, float scale, float orientation, bool relative,
                          int32_t endAction) {
    pathIndex = path;
    if (path < 0) return;
    const InstanceAssetHooks& hooks = g_InstanceAssetHooks;
    const CPath* p = hooks.pathFind(path);
    // Written as a negated comparison so that a NaN length is refused too; StepPath divides by the
    // length.
    if (p == nullptr || !(hooks.pathLength(p) > 0.0)) {
        pathIndex = -1;
        return;
    }
    pathSpeed = pathSpeedArg;
    // A negative speed travels the path backwards, so it begins at the end.
    pathPosition = pathSpeedArg >= 0.0f ? 0.0f : 1.0f;
    pathPositionPrevious = pathPosition;
    pathScale = scale;
    if (scale < 0.0f) {
        pathIndex = -1;
        return;
    }
    pathOrientation = orientation;
    pathEndAction = endAction;
    if (relative) {
        pathOriginX = x;
        pathOriginY = y;
    } else {
        double px, py, ps;
        hooks.pathPosition(p, pathPosition, &px, &py, &ps);
        SetPosition(static_cast<float>(px), static_cast<float>(py));
        // The origin is the path's point at 0 even when the instance starts at 1, because
        // PathOffset measures from that point.
        hooks.pathPosition(p, 0.0, &px, &py, &ps);
        pathOriginX = static_cast<float>(px);
        pathOriginY = static_cast<float>(py);
    }
}

bool CInstance::StepPath() {
    if (pathIndex < 0) return false;
    const InstanceAssetHooks& hooks = g_InstanceAssetHooks;
    const CPath* p = hooks.pathFind(pathIndex);
    const double length = p != nullptr ? hooks.pathLength(p) : 0.0;
    // The path index is kept here, so the lookup is tried again on the next call.
    if (p == nullptr || !(length > 0.0)) return false;

    const float rad = Geometry_Radians(pathOrientation);
    const double c = std::cos(rad), s = std::sin(rad);
    double px, py, ps;
    hooks.pathPosition(p, pathPosition, &px, &py, &ps);
    // The path's own speed value at the old position acts as a percentage. Speed 5, value 100,
    // scale 1 and length 200 advance by 0.025; scale 2 halves that, so the distance covered on the
    // enlarged path stays the same.
    pathPosition = static_cast<float>(pathPosition + pathSpeed * (ps / (pathScale * 100.0)) / length);

    bool reachedEnd = false;
    // A path speed of 0 never leaves an end: the end actions would move the
    // position out of [0, 1] and back on alternate steps, so they wait for
    // the instance to move.
    if ((pathPosition >= 1.0f || pathPosition <= 0.0f) && pathSpeed != 0.0f) {
        reachedEnd = true;
        // Which end: a position of exactly 0 is the start, reached backwards.
        const bool atStart = pathPosition <= 0.0f;
        switch (pathEndAction) {
            case 0:  // stop, at the end even when the start was reached backwards
                pathPosition = 1.0f;
                // Only later steps are affected: p is already fetched, so the code below still
                // places the instance at the end point.
                pathIndex = -1;
                break;
            case 1:  // restart
                // The overshoot is carried into the next lap: 1.02 becomes 0.02, and -0.02 becomes
                // 0.98.
                pathPosition = atStart ? pathPosition + 1.0f : pathPosition - 1.0f;
                break;
            case 2: {  // continue from where this lap ends
                double rx, ry;
                // The offset of a whole lap. Moving the origin by it makes the new lap's start
                // coincide with the old lap's end, so the instance does not jump.
                PathOffset(p, 1.0, c, s, pathScale, &rx, &ry);
                if (atStart) {
                    pathOriginX = static_cast<float>(pathOriginX - rx);
                    pathOriginY = static_cast<float>(pathOriginY - ry);
                    pathPosition += 1.0f;
                } else {
                    pathOriginX = static_cast<float>(pathOriginX + rx);
                    pathOriginY = static_cast<float>(pathOriginY + ry);
                    pathPosition -= 1.0f;
                }
                break;
            }
            case 3:  // reverse
                if (atStart) {
                    pathPosition = -pathPosition;
                    pathSpeed = std::fabs(pathSpeed);
                } else {
                    // The overshoot is reflected back into the path: 1.03 becomes 0.97. The sign
                    // of the speed is set outright rather than flipped, so it always points away
                    // from the end just reached.
                    pathPosition = 2.0f - pathPosition;
                    pathSpeed = -std::fabs(pathSpeed);
                }
                break;
            default:
                pathPosition = 1.0f;
                pathIndex = -1;
                break;
        }
    }

    double rx, ry;
    PathOffset(p, pathPosition, c, s, pathScale, &rx, &ry);
    const auto tx = static_cast<float>(rx + pathOriginX), ty = static_cast<float>(ry + pathOriginY);
    // The differences need the old x and y, so this must precede SetPosition. Going through the
    // setters turns direction along the step just made.
    SetHSpeed(tx - x);
    SetVSpeed(ty - y);
    if (speed != 0.0f) {
        // Clears the speed that the setters derived, since the position is set directly below.
        // ComputeHVSpeed zeroes the components but leaves direction as it is.
        speed = 0.0f;
        ComputeHVSpeed();
    }
    SetPosition(tx, ty);
    return reachedEnd;
}
