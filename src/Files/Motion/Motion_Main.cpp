/*
 * Moves an instance towards a goal past obstacles, a step at a time or as a whole path, either in
 * a straight line or by turning around what is in the way. The step functions ask Motion_IsFree
 * before they move the instance. The path functions run those steps on the real instance, record
 * its positions as path points and then put it back with Restore. The potential functions share
 * g_settings, which governs how they turn and how far ahead they probe.
 */
#include "Files/Motion/Motion_Main.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Command.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every planner path point carries the normal speed.
constexpr double kPathSpeed = 100.0;
// A potential path whose length stays the same for more steps than this in a
// row is stuck.
constexpr int kStuckSteps = 100;

// In order: the largest turn per step and the spacing of tried directions, both in degrees, the
// look-ahead in steps, and turning on the spot.
MotionPotentialSettings g_settings{30.0, 10.0, 3.0, true};

double Radians(double degrees) { return degrees * kPi / 180.0; }

// [0, 360).
double Normalised(double degrees) {
    // fmod keeps the sign, so -30 becomes 330 by the addition below. A tiny negative can round to
    // exactly 360 there, which the last line turns into 0.
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) d += 360.0;
    return d >= 360.0 ? 0.0 : d;
}

bool AtGoal(const CInstance* i, double x, double y) {
    return i->x == static_cast<float>(x) && i->y == static_cast<float>(y);
}

void MoveTo(CInstance* i, double x, double y) { i->SetPosition(static_cast<float>(x), static_cast<float>(y)); }

// What the path routines give back.
struct Saved {
    float x, y, direction;
};
Saved Save(const CInstance* i) { return {i->x, i->y, i->direction}; }
void Restore(CInstance* i, const Saved& s) {
    i->SetPosition(s.x, s.y);
    i->SetDirection(s.direction);
}

// A planner point: every one carries the normal speed.
CPathPoint At(double x, double y) { return {x, y, kPathSpeed}; }

}  // namespace

// checkAll matters for TARGET_ALL alone, where it chooses between two placement tests. With
// another selector the flag is ignored and a meeting with that selector decides.
bool Motion_IsFree(CInstance* instance, double x, double y, int32_t selector, bool checkAll) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (selector == TARGET_ALL) {
        return checkAll ? Command_PlaceEmpty(instance, fx, fy) : Command_PlaceFree(instance, fx, fy);
    }
    return !Command_PlaceMeeting(instance, selector, fx, fy);
}

double Motion_PointDirection(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0) {
        if (dy > 0.0) return 270.0;
        if (dy < 0.0) return 90.0;
        return 0.0;
    }
    // Room y grows downwards while angles grow anticlockwise, so the sign flips: towards (1, 1)
    // from the origin atan2 gives 45 and the result is 315, towards (1, -1) it is 45.
    const double d = std::atan2(dy, dx) * 180.0 / kPi;
    return d <= 0.0 ? -d : 360.0 - d;
}

bool Motion_LinearStep(CInstance* instance, double x, double y, double stepSize, int32_t selector, bool checkAll) {
    if (AtGoal(instance, x, y)) return true;
    const double ix = instance->x, iy = instance->y;
    const double dist = std::hypot(x - ix, y - iy);
    double tx = x, ty = y;
    const bool reached = stepSize >= dist;
    if (!reached) {
        // From (0, 0) to (30, 40) the distance is 50, so a step of 10 leads to (6, 8). dist is not
        // 0 here, because a match with the goal has already returned.
        tx = ix + (x - ix) * stepSize / dist;
        ty = iy + (y - iy) * stepSize / dist;
    }
    // A blocked instance neither moves nor turns, and Motion_LinearPath recognises the block by
    // the unchanged position.
    if (Motion_IsFree(instance, tx, ty, selector, checkAll)) {
        instance->SetDirection(static_cast<float>(Motion_PointDirection(ix, iy, tx, ty)));
        MoveTo(instance, tx, ty);
    }
    return reached;
}

bool Motion_LinearPath(CInstance* instance, CPath* path, double x, double y, double stepSize, int32_t selector,
                       bool checkAll) {
    if (path == nullptr || !(stepSize > 0.0) || instance == nullptr) return false;
    const Saved saved = Save(instance);
    std::vector<CPathPoint> points;
    // A free line takes one point a step and the two ends; room for up to
    // 65536 of them is made at once (a blocked walk stops sooner).
    const double steps = std::hypot(x - instance->x, y - instance->y) / stepSize + 2;
    points.reserve(static_cast<size_t>(std::min(steps, 65536.0)));
    bool found = false;
    for (;;) {
        const float px = instance->x, py = instance->y;
        points.push_back(At(px, py));
        const double before = std::hypot(x - px, y - py);
        if (Motion_LinearStep(instance, x, y, stepSize, selector, checkAll)) {
            points.push_back(At(x, y));
            found = true;
            break;
        }
        // Blocked. A step that moved without coming closer (single-precision
        // rounding of a step far below a pixel) counts as blocked too, so the
        // walk always ends.
        if ((instance->x == px && instance->y == py) || !(std::hypot(x - instance->x, y - instance->y) < before)) {
            break;
        }
    }
    // The planner's path: an open straight polyline, set in one go (a point
    // at a time would recompute the path for each).
    path->SetPoints(points, false);
    // A blocked walk also leaves its points in the path, and in both outcomes the instance gets
    // back its position and direction.
    Restore(instance, saved);
    return found;
}

void Motion_PotentialSettings(double maxRotation, double rotationStep, double ahead, bool onTheSpot) {
    // NaN reads as the lower limit too.
    auto atLeastOne = [](double v) { return v >= 1.0 ? v : 1.0; };
    // The lower limit on rotationStep keeps the loop in Motion_PotentialStep advancing; with 0 it
    // could run for ever.
    g_settings = {atLeastOne(maxRotation), atLeastOne(rotationStep), atLeastOne(ahead), onTheSpot};
}

MotionPotentialSettings Motion_GetPotentialSettings() { return g_settings; }

bool Motion_TryDirection(double direction, CInstance* instance, double stepSize, int32_t selector, bool checkAll) {
    const double a = Normalised(direction);
    double turn = std::fabs(a - Normalised(instance->direction));
    // Takes the shorter way round: 350 against 10 differs by 340, which counts as a turn of 20.
    if (turn > 180.0) turn = 360.0 - turn;
    if (turn > g_settings.maxRotation) return false;
    const double cx = std::cos(Radians(a)), cy = -std::sin(Radians(a));
    const double ahead = g_settings.ahead * stepSize;
    // Two places must be free, the look-ahead point and the step itself; with ahead 3 and a step
    // of 4 the first lies 12 pixels on.
    if (!Motion_IsFree(instance, instance->x + cx * ahead, instance->y + cy * ahead, selector, checkAll)) return false;
    const double sx = instance->x + cx * stepSize, sy = instance->y + cy * stepSize;
    if (!Motion_IsFree(instance, sx, sy, selector, checkAll)) return false;
    instance->SetDirection(static_cast<float>(a));
    MoveTo(instance, sx, sy);
    return true;
}

bool Motion_PotentialStep(CInstance* instance, double x, double y, double stepSize, int32_t selector, bool checkAll) {
    if (AtGoal(instance, x, y)) return true;
    const double ix = instance->x, iy = instance->y;
    if (stepSize >= std::hypot(x - ix, y - iy)) {
        if (Motion_IsFree(instance, x, y, selector, checkAll)) {
            instance->SetDirection(static_cast<float>(Motion_PointDirection(ix, iy, x, y)));
            MoveTo(instance, x, y);
        }
        return true;
    }
    const double goal = Motion_PointDirection(ix, iy, x, y);
    // Fans out from the goal's direction: with a spacing of 10 it tries 0, then -10, +10, -20, +20
    // and so on up to 170. The first open direction wins, the clockwise side before the other.
    for (double m = 0.0; m < 180.0; m += g_settings.rotationStep) {
        if (Motion_TryDirection(goal - m, instance, stepSize, selector, checkAll)) return false;
        if (Motion_TryDirection(goal + m, instance, stepSize, selector, checkAll)) return false;
    }
    if (g_settings.onTheSpot) {
        // Turning by the limit brings other directions within reach of Motion_TryDirection on the
        // next step. The sum may pass 360; Normalised folds it when it is compared.
        instance->SetDirection(static_cast<float>(instance->direction + g_settings.maxRotation));
    }
    return false;
}

bool Motion_PotentialPath(CInstance* instance, CPath* path, double x, double y, double stepSize, double factor,
                          int32_t selector, bool checkAll) {
    if (path == nullptr || instance == nullptr || !(factor >= 1.0) || !(stepSize > 0.0)) return false;
    const Saved saved = Save(instance);
    std::vector<CPathPoint> points{At(instance->x, instance->y)};
    // The longest path allowed: 100 pixels to go with a factor of 4 gives 400.
    const double limit = std::hypot(x - instance->x, y - instance->y) * factor;
    // The path's length as the polyline through the points so far.
    double length = 0.0, lastLength = 0.0;
    int unchanged = 0;
    bool found = false;
    for (;;) {
        if (Motion_PotentialStep(instance, x, y, stepSize, selector, checkAll)) {
            points.push_back(At(x, y));
            found = true;
            break;
        }
        const CPathPoint& last = points.back();
        // last refers into points, so it must be read before push_back, which may move the
        // storage.
        length += std::hypot(instance->x - last.x, instance->y - last.y);
        points.push_back(At(instance->x, instance->y));
        if (length > limit) break;
        // Turning on the spot adds no length but may be what frees the instance: at 30 degrees a
        // step, half a turn takes 6 steps. The 101st such step in a row ends the search.
        if (length == lastLength) {
            if (++unchanged > kStuckSteps) break;
        } else {
            unchanged = 0;
            lastLength = length;
        }
    }
    path->SetPoints(points, false);
    Restore(instance, saved);
    return found;
}
