// One path: a list of control points, each with a speed, and the polyline
// computed from them: the points joined by straight lines, or smooth
// (quadratic curves between the midpoints of consecutive segments, cut into
// short lines to a depth of `precision` halvings). Instances follow the
// polyline at a fraction of its length; draw_path draws it.
//
// Units: x, y room pixels; speed in percent of the instance's path speed
// (100 = full speed). Every edit of the points or a setting rebuilds the
// polyline, its distances, its length and its time, so queries never
// recompute. All arithmetic on points is single precision, as stored.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct AssetChunk;

constexpr int32_t PATH_KIND_STRAIGHT = 0;
constexpr int32_t PATH_KIND_SMOOTH = 1;
constexpr int32_t PATH_MAX_PRECISION = 8;
constexpr int32_t PATH_DEFAULT_PRECISION = 4;

// A control point.
struct PathPoint {
    float x, y, speed;
};

// A control point as the motion planner hands its points over, in the
// doubles it computes them in.
struct CPathPoint {
    double x, y, speed;
};

// A point of the computed polyline; distance is the polyline's length from
// its first point up to this one.
struct PathComputedPoint {
    float x, y, speed, distance;
};

class CPath {
  public:
    // Empty, straight, closed, precision 4.
    CPath() = default;

    // Fills the path from the PATH entry at block offset entry: {name, kind,
    // closed, precision, point count P} as 32-bit words, then P points of
    // three floats {x, y, speed}. The words and the points must lie inside
    // the chunk and P must not be negative; otherwise false and the path is
    // left as it was. The kind is kept as stored; the precision is held to
    // 0..8.
    bool Load(const AssetChunk& chunk, uint32_t entry);
    // Kind, closed, precision and the control points of other.
    void Assign(const CPath& other);
    // No points; the settings stay.
    void Clear();

    // Appends a point; its index.
    int32_t AddPoint(double x, double y, double speed);
    // Replaces every control point and the closed flag, recomputing once, so
    // a path of n points costs O(n) however it is made.
    void SetPoints(const std::vector<CPathPoint>& points, bool closed);
    // Nothing unless 0 <= n <= count; points n.. move up one place.
    void InsertPoint(int32_t n, double x, double y, double speed);
    // Nothing unless 0 <= n < count.
    void ChangePoint(int32_t n, double x, double y, double speed);
    void DeletePoint(int32_t n);
    // The control point, or {0, 0, 1} for an index out of range.
    PathPoint GetPoint(int32_t n) const;
    // The same as outputs; false (outputs untouched) out of range.
    bool GetPoint(int32_t n, double* x, double* y, double* speed) const;

    int32_t GetCount() const { return static_cast<int32_t>(m_points.size()); }
    int32_t PointCount() const { return GetCount(); }
    // As set or loaded; any value but PATH_KIND_SMOOTH computes straight.
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    bool IsClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    // The polyline's total length, pixels.
    float GetLength() const { return m_length; }
    // Sum over the polyline's segments of length / (mean end speed / 100):
    // the steps the path takes at path speed 1.
    float GetTime() const { return m_time; }

    // 0 and 1 keep; any other value (negatives too) makes the path straight.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Held to 0..8.
    void SetPrecision(int32_t precision);

    // The point at fraction t of the length, interpolated between computed
    // points: t at or below 0 (and NaN) gives the first, at or above 1 the
    // last; no computed points give (0, 0) at speed 100.
    void GetPosition(double t, double* x, double* y, double* speed) const;
    double GetX(double t) const;
    double GetY(double t) const;
    double GetSpeed(double t) const;

    // The centre of the control points' bounding box; (0, 0) without points.
    void GetCentre(float* cx, float* cy) const;
    // Edits of the control points; speeds are never changed.
    void Reverse();
    void Shift(double dx, double dy);
    // other's points after this path's (null or empty: nothing); other may
    // be this path.
    void Append(const CPath* other);
    // About the centre: x mirrored, y flipped.
    void Mirror();
    void Flip();
    // Turns the points about the centre by degrees, anticlockwise on the
    // screen (y down) for a positive angle.
    void Rotate(double degrees);
    // Scales about the centre.
    void Rescale(double xscale, double yscale);

    // Draws the polyline as a line strip in the current draw colour and
    // alpha, a vertex every 4 pixels or so (length / 4 segments, rounded to
    // the nearest, ties to even). absolute false: the path's start lands on
    // (x, y); true: the path is moved by (x, y). A path of 2 pixels or less
    // (no segment) draws nothing. Strips of more than the primitive
    // builder's 1,001 vertices go as several strips sharing their ends.
    void Draw(float x, float y, bool absolute) const;

    // The computed polyline.
    int32_t GetComputedCount() const { return static_cast<int32_t>(m_computed.size()); }
    const PathComputedPoint* GetComputed() const { return m_computed.data(); }

  private:
    void Recompute();
    void ComputeStraight();
    void ComputeSmooth();
    void SubdivideCurve(int32_t depth, PathPoint p0, PathPoint p1, PathPoint p2);
    void ComputeLength();
    void AddComputed(const PathPoint& p);

    std::vector<PathPoint> m_points;
    std::vector<PathComputedPoint> m_computed;
    int32_t m_kind = PATH_KIND_STRAIGHT;
    bool m_closed = true;
    int32_t m_precision = PATH_DEFAULT_PRECISION;
    float m_length = 0.0f;
    float m_time = 0.0f;
};
