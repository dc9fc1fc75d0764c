#include "Files/Path/Path_Main.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Files/Code/Code_InstanceAssets.h"

namespace {
std::vector<std::unique_ptr<CPath>>& Table() {
    static std::vector<std::unique_ptr<CPath>> table;
    return table;
}
}  // namespace

int32_t CPath::AddPoint(double x, double y, double speed) {
    m_points.push_back(Point{x, y, speed, 0.0});
    Recompute();
    return static_cast<int32_t>(m_points.size()) - 1;
}

void CPath::SetPoints(const std::vector<CPathPoint>& points, bool closed) {
    m_points.clear();
    m_points.reserve(points.size());
    for (const CPathPoint& p : points) m_points.push_back(Point{p.x, p.y, p.speed, 0.0});
    m_closed = closed;
    Recompute();
}

bool CPath::GetPoint(int32_t index, double* x, double* y, double* speed) const {
    if (index < 0 || index >= PointCount()) return false;
    const Point& p = m_points[static_cast<size_t>(index)];
    *x = p.x;
    *y = p.y;
    *speed = p.speed;
    return true;
}

void CPath::Clear() {
    m_points.clear();
    Recompute();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Recompute();
}

void CPath::Recompute() {
    m_polyline = m_points;
    if (m_closed && m_points.size() >= 2) m_polyline.push_back(m_points.front());
    m_length = 0.0;
    for (size_t i = 0; i < m_polyline.size(); ++i) {
        if (i > 0) {
            m_length += std::hypot(m_polyline[i].x - m_polyline[i - 1].x, m_polyline[i].y - m_polyline[i - 1].y);
        }
        m_polyline[i].distance = m_length;
    }
}

void CPath::GetPosition(double t, double* x, double* y, double* speed) const {
    if (m_polyline.empty()) {
        *x = 0.0;
        *y = 0.0;
        *speed = 100.0;
        return;
    }
    if (!(t > 0.0)) t = 0.0;  // NaN too
    if (t > 1.0) t = 1.0;
    const Point* p = &m_polyline.front();
    if (m_polyline.size() == 1 || !(m_length > 0.0)) {
        *x = p->x;
        *y = p->y;
        *speed = p->speed;
        return;
    }
    const double at = t * m_length;
    // The first computed point beyond the distance ends the segment holding it.
    auto end = std::upper_bound(m_polyline.begin() + 1, m_polyline.end(), at,
                                [](double d, const Point& q) { return d < q.distance; });
    if (end == m_polyline.end()) --end;
    const Point& a = *(end - 1);
    const Point& b = *end;
    const double run = b.distance - a.distance;
    const double f = run > 0.0 ? (at - a.distance) / run : 0.0;
    *x = a.x + (b.x - a.x) * f;
    *y = a.y + (b.y - a.y) * f;
    *speed = a.speed + (b.speed - a.speed) * f;
}

double CPath::GetX(double t) const {
    double x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

double CPath::GetY(double t) const {
    double x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

void Path_Init() { Table().clear(); }

int32_t Path_Add(CPath* path) {
    Table().emplace_back(path);
    return static_cast<int32_t>(Table().size()) - 1;
}

CPath* Path_Data(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
    return Table()[index].get();
}

bool Path_Exists(int32_t index) { return Path_Data(index) != nullptr; }

void Path_FillInstanceHooks(InstanceAssetHooks* hooks) {
    hooks->pathFind = [](int32_t index) -> const CPath* { return Path_Data(index); };
    hooks->pathLength = [](const CPath* path) { return path->GetLength(); };
    hooks->pathPosition = [](const CPath* path, double t, double* x, double* y, double* speed) {
        path->GetPosition(t, x, y, speed);
    };
}
