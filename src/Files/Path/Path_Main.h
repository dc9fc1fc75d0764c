// Paths as instances follow them: a list of control points (x, y in room
// pixels, speed factor in percent, 100 = normal) joined by straight
// segments, optionally closed back to the first point, evaluated at a
// fraction of the total length. The path loader fills the table from the
// asset block; until it does, engine code and tests add paths with Path_Add.
//
// Ownership: the table owns its paths (Path_Init deletes them). Thread: main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

// One control point: room pixels and a speed factor in percent.
struct CPathPoint {
    double x, y, speed;
};

class CPath {
  public:
    // Appends a control point and recomputes; returns its index.
    int32_t AddPoint(double x, double y, double speed);
    // Replaces every control point and the closed flag, recomputing once, so
    // a path of n points costs O(n) however it is made.
    void SetPoints(const std::vector<CPathPoint>& points, bool closed);
    // Removes every point and recomputes.
    void Clear();
    void SetClosed(bool closed);
    bool IsClosed() const { return m_closed; }
    int32_t PointCount() const { return static_cast<int32_t>(m_points.size()); }
    // Control point index; false (outputs untouched) outside the path.
    bool GetPoint(int32_t index, double* x, double* y, double* speed) const;

    // Total length of the computed polyline in pixels; 0 for an empty path.
    double GetLength() const { return m_length; }
    // The point and its speed factor at fraction t of the length; t is held
    // to [0, 1] (NaN reads as 0). An empty path gives (0, 0) at speed 100.
    void GetPosition(double t, double* x, double* y, double* speed) const;
    double GetX(double t) const;
    double GetY(double t) const;

  private:
    struct Point {
        double x, y, speed;
        double distance;  // along the polyline from its start (computed points only)
    };
    void Recompute();

    std::vector<Point> m_points;    // control points
    std::vector<Point> m_polyline;  // the points walked, the first repeated at the end when closed
    double m_length = 0.0;
    bool m_closed = false;
};

// Empties the table (start of every chunk walk, shutdown).
void Path_Init();
// Appends path (taking ownership) and returns its index.
int32_t Path_Add(CPath* path);
// Null when index names no path.
CPath* Path_Data(int32_t index);
bool Path_Exists(int32_t index);

struct InstanceAssetHooks;
// Fills the path members of the instances' asset hooks.
void Path_FillInstanceHooks(InstanceAssetHooks* hooks);
