// Free-space motion planning: the linear planner goes straight towards a goal
// and stops at obstacles; the potential planner turns around them within the
// limits of the potential settings. The step routines move the instance one
// step per call; the path routines compute a whole path into a CPath (an open
// polyline whose points carry the speed 100) and give the instance its
// position and direction back.
//
// Obstacles: with the selector -3 (all), checkAll means any instance blocks,
// otherwise only solid ones; any other selector names the instances that
// block. Coordinates are room pixels, directions degrees (y pointing down).
//
// Thread: main thread only; the potential settings are process-wide.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

bool Motion_IsFree(CInstance* instance, double x, double y, int32_t selector, bool checkAll);
// Direction from (x1, y1) to (x2, y2) in [0, 360); 0 for the same point.
double Motion_PointDirection(double x1, double y1, double x2, double y2);

// True when the goal is reached (a goal within one step counts as reached
// even when it is blocked and the instance stays).
bool Motion_LinearStep(CInstance* instance, double x, double y, double stepSize, int32_t selector, bool checkAll);
// False for a step size of 0 or less, no path, or a straight line that is
// blocked (the path keeps the points found up to the obstacle).
bool Motion_LinearPath(CInstance* instance, CPath* path, double x, double y, double stepSize, int32_t selector,
                       bool checkAll);

// Maximum rotation and rotation step in degrees, the look-ahead factor in
// steps; the three are stored clamped to at least 1.
void Motion_PotentialSettings(double maxRotation, double rotationStep, double ahead, bool onTheSpot);
struct MotionPotentialSettings {
    double maxRotation, rotationStep, ahead;
    bool onTheSpot;
};
MotionPotentialSettings Motion_GetPotentialSettings();

// Steps in direction when it turns no more than the maximum rotation from the
// instance's direction and both the step point and the look-ahead point are
// free.
bool Motion_TryDirection(double direction, CInstance* instance, double stepSize, int32_t selector, bool checkAll);
bool Motion_PotentialStep(CInstance* instance, double x, double y, double stepSize, int32_t selector, bool checkAll);
// Fails once the path grows longer than factor times the straight distance,
// or its length stays the same for more than 100 steps in a row.
bool Motion_PotentialPath(CInstance* instance, CPath* path, double x, double y, double stepSize, double factor,
                          int32_t selector, bool checkAll);
