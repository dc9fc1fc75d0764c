// Bounds: the world polygons of a skeleton's bounding-box attachments, their
// axis-aligned box, and the point and segment tests against them (worked in
// double precision over the float coordinates).
#include <algorithm>
#include <limits>

#include "Platform/Skeleton/Skeleton.h"

namespace qsk {

namespace {

// Twice the signed area of (p, q, r): > 0 when r lies left of p -> q.
double Turn(double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
}

int Sign(double v) { return (v > 0) - (v < 0); }

// r lies on the segment p-q, given that the three are collinear.
bool Within(double px, double py, double qx, double qy, double rx, double ry) {
    return rx >= std::min(px, qx) && rx <= std::max(px, qx) && ry >= std::min(py, qy) && ry <= std::max(py, qy);
}

// Segments a-b and c-d share at least one point.
bool SegmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    const int d1 = Sign(Turn(cx, cy, dx, dy, ax, ay));
    const int d2 = Sign(Turn(cx, cy, dx, dy, bx, by));
    const int d3 = Sign(Turn(ax, ay, bx, by, cx, cy));
    const int d4 = Sign(Turn(ax, ay, bx, by, dx, dy));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && Within(cx, cy, dx, dy, ax, ay)) || (d2 == 0 && Within(cx, cy, dx, dy, bx, by)) ||
           (d3 == 0 && Within(ax, ay, bx, by, cx, cy)) || (d4 == 0 && Within(ax, ay, bx, by, dx, dy));
}

}  // namespace

void Bounds::Update(const Skeleton& skeleton, bool updateBox) {
    boxes_.clear();
    size_t used = 0;
    for (const Slot& slot : skeleton.Slots()) {
        const Attachment* a = slot.attachment;
        if (a == nullptr || a->Type() != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(a);
        if (used == polygons_.size()) polygons_.emplace_back();
        std::vector<float>& polygon = polygons_[used++];
        polygon.resize(box->vertices.size());
        box->ComputeWorldVertices(*slot.bone, polygon.data());
        boxes_.push_back(box);
    }
    polygons_.resize(used);
    if (!updateBox) return;
    float lowX = std::numeric_limits<float>::max(), lowY = lowX;
    float highX = std::numeric_limits<float>::lowest(), highY = highX;
    bool any = false;
    for (const std::vector<float>& polygon : polygons_) {
        for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
            lowX = std::min(lowX, polygon[i]);
            highX = std::max(highX, polygon[i]);
            lowY = std::min(lowY, polygon[i + 1]);
            highY = std::max(highY, polygon[i + 1]);
            any = true;
        }
    }
    if (!any) lowX = lowY = highX = highY = 0;
    minX = lowX;
    minY = lowY;
    maxX = highX;
    maxY = highY;
}

bool Bounds::BoxContainsPoint(float x, float y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }

const BoundingBoxAttachment* Bounds::ContainsPoint(float x, float y) const {
    for (size_t i = 0; i < polygons_.size(); ++i)
        if (PolygonContainsPoint(polygons_[i], x, y)) return boxes_[i];
    return nullptr;
}

const BoundingBoxAttachment* Bounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t i = 0; i < polygons_.size(); ++i)
        if (PolygonIntersectsSegment(polygons_[i], x1, y1, x2, y2)) return boxes_[i];
    return nullptr;
}

bool Bounds::PolygonContainsPoint(const std::vector<float>& polygon, float x, float y) {
    // Even-odd rule: count the edges a ray from the point towards +x crosses;
    // an edge counts for the end at or above the point's y and not the other.
    const size_t n = polygon.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = polygon[i * 2], yi = polygon[i * 2 + 1];
        const double xj = polygon[j * 2], yj = polygon[j * 2 + 1];
        if ((yi > y) == (yj > y)) continue;
        const double crossX = xi + (static_cast<double>(y) - yi) * (xj - xi) / (yj - yi);
        if (static_cast<double>(x) < crossX) inside = !inside;
    }
    return inside;
}

bool Bounds::PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2) {
    const size_t n = polygon.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        if (SegmentsMeet(x1, y1, x2, y2, polygon[j * 2], polygon[j * 2 + 1], polygon[i * 2], polygon[i * 2 + 1]))
            return true;
    }
    return false;
}

}  // namespace qsk
