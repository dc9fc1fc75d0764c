// Helpers shared by the instance geometry, motion and collision code: the
// engine's rounding rules and the integer ellipse test. Every conversion of
// a float to an integer goes through Geometry_Nearest or Geometry_Truncate,
// which saturate at the int32 range (NaN gives 0).
#pragma once

#include <cstdint>

// pi as a single-precision value; degrees become radians by this / 180.
constexpr double GEOMETRY_PI = 3.1415927410125732;

// Degrees to radians, held as a float.
float Geometry_Radians(float degrees);
// Nearest integer, ties to even.
int32_t Geometry_Nearest(double v);
// Drops the fraction.
int32_t Geometry_Truncate(double v);
// v becomes its nearest integer when within the single-precision 0.0001 of it.
float Geometry_Snap(float v);

// Whether (px, py) lies in the ellipse inscribed in the inclusive integer
// rectangle (l, t, r, b); centre and radii are integer halves truncated
// toward zero. A radius of 0 admits only its centre line.
bool PointInEllipse(int32_t l, int32_t t, int32_t r, int32_t b, float px, float py);
