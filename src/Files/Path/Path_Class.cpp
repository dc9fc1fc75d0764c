/*
 * Turns a path's control points into a polyline and answers positions along it. Loading, point
 * edits, setting changes and transforms write the control points or settings first and then call
 * Recompute, which rebuilds the computed points and after them their running distances, the length
 * and the time. GetPosition and Draw are const and read those results alone, so a change to the
 * points or settings that skipped Recompute would leave them answering for the old shape.
 */
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_VertexBatch.h"

namespace {

// The single-precision pi of the turn.
constexpr float kPi = 3.1415927f;
// Words of a PATH entry before its points, and bytes per point.
constexpr uint32_t kEntryWords = 5, kPointBytes = 12;
// The primitive builder keeps at most this many vertices of one primitive.
constexpr int32_t kStripVertices = 1001;

// Speed is averaged along with the position, so it changes gradually over a smoothed curve.
PathPoint Mid(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

// The squared distance on x and y.
float Distance2(const PathPoint& a, const PathPoint& b) {
    // Left squared to spare a square root; callers compare it with a squared limit.
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

PathPoint Point(double x, double y, double speed) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(speed)};
}

}  // namespace

// ============================================================ loading, copies

bool CPath::Load(const AssetChunk& chunk, uint32_t entry) {
    // The sums are done in 64 bits, so an offset near the top of the 32-bit range cannot wrap
    // round and pass the bounds test.
    const uint64_t chunkEnd = uint64_t{chunk.start} + chunk.length;
    if (entry < chunk.start || uint64_t{entry} + 4 * kEntryWords > chunkEnd) return false;
    const AssetBlock& b = *chunk.block;
    int32_t words[kEntryWords];
    for (uint32_t i = 0; i < kEntryWords; ++i) b.S32(entry + 4 * i, &words[i]);
    const int32_t count = words[4];
    const uint32_t first = entry + 4 * kEntryWords;
    // Tested before any member is written, which is what leaves the path as it was on failure.
    // With count = 3 the points take 36 bytes after the 20-byte header.
    if (count < 0 || first + uint64_t{static_cast<uint32_t>(count)} * kPointBytes > chunkEnd) return false;
    m_kind = words[1];
    m_closed = words[2] != 0;
    m_precision = std::clamp(words[3], 0, PATH_MAX_PRECISION);
    m_points.resize(static_cast<size_t>(count));
    // The stored points have the layout of PathPoint, three packed floats, so they are copied as
    // one block. The two must stay in step if PathPoint changes.
    if (count > 0) std::memcpy(m_points.data(), b.base + first, static_cast<size_t>(count) * kPointBytes);
    Recompute();
    return true;
}

void CPath::Assign(const CPath& other) {
    if (&other == this) return;
    m_kind = other.m_kind;
    m_closed = other.m_closed;
    m_precision = other.m_precision;
    m_points = other.m_points;
    // The other path's polyline is not copied but computed afresh from the copied points and
    // settings.
    Recompute();
}

void CPath::Clear() {
    m_points.clear();
    m_computed.clear();
    // With no points this only brings the length and time back to zero.
    Recompute();
}

// ============================================================ points

int32_t CPath::AddPoint(double x, double y, double speed) {
    // Read before the insertion, because the old count is the new point's index.
    const int32_t n = GetCount();
    InsertPoint(n, x, y, speed);
    return n;
}

void CPath::SetPoints(const std::vector<CPathPoint>& points, bool closed) {
    m_points.clear();
    m_points.reserve(points.size());
    for (const CPathPoint& p : points) m_points.push_back(Point(p.x, p.y, p.speed));
    m_closed = closed;
    Recompute();
}

void CPath::InsertPoint(int32_t n, double x, double y, double speed) {
    // Here n may equal the count, which appends; AddPoint relies on that.
    if (n < 0 || n > GetCount()) return;
    m_points.insert(m_points.begin() + n, Point(x, y, speed));
    Recompute();
}

void CPath::ChangePoint(int32_t n, double x, double y, double speed) {
    if (n < 0 || n >= GetCount()) return;
    m_points[static_cast<size_t>(n)] = Point(x, y, speed);
    Recompute();
}

void CPath::DeletePoint(int32_t n) {
    if (n < 0 || n >= GetCount()) return;
    m_points.erase(m_points.begin() + n);
    Recompute();
}

PathPoint CPath::GetPoint(int32_t n) const {
    if (n < 0 || n >= GetCount()) return {0.0f, 0.0f, 1.0f};
    return m_points[static_cast<size_t>(n)];
}

bool CPath::GetPoint(int32_t n, double* x, double* y, double* speed) const {
    if (n < 0 || n >= GetCount()) return false;
    const PathPoint& p = m_points[static_cast<size_t>(n)];
    *x = p.x;
    *y = p.y;
    *speed = p.speed;
    return true;
}

// ============================================================ settings

void CPath::SetKind(int32_t kind) {
    m_kind = kind == PATH_KIND_SMOOTH ? PATH_KIND_SMOOTH : PATH_KIND_STRAIGHT;
    Recompute();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision) {
    m_precision = std::clamp(precision, 0, PATH_MAX_PRECISION);
    Recompute();
}

// ============================================================ the polyline

void CPath::Recompute() {
    // Any kind but smooth, including an odd value kept by Load, takes the straight branch.
    // ComputeLength must come last, as it walks the points the branch has just produced.
    if (m_kind == PATH_KIND_SMOOTH)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeLength();
}

// The distance is a placeholder until ComputeLength fills it in.
void CPath::AddComputed(const PathPoint& p) { m_computed.push_back({p.x, p.y, p.speed, 0.0f}); }

void CPath::ComputeStraight() {
    m_computed.clear();
    if (m_points.empty()) return;
    for (const PathPoint& p : m_points) AddComputed(p);
    // The first point is repeated at the end so that the closing line counts as a segment with its
    // own length and time.
    if (m_closed) AddComputed(m_points.front());
}

void CPath::ComputeSmooth() {
    m_computed.clear();
    const size_t n = m_points.size();
    if (n < 1) return;
    const std::vector<PathPoint>& c = m_points;
    // The curves start at a midpoint, so an open path needs its true first point added here and
    // its last one added after the loop.
    if (!m_closed) AddComputed(c[0]);
    // The curve around c[i] runs from the midpoint of the segment before it
    // to the midpoint of the segment after it.
    // Closed: around every point (indices modulo n); open: all but the ends.
    const size_t end = m_closed ? n + 1 : n - 1;
    // With four points, a closed path runs i = 1 to 4, where i = 4 wraps to c[0] between c[3] and
    // c[1]; an open path runs i = 1 and 2. An open path of two points gets no curve and stays a
    // straight line.
    for (size_t i = 1; i < end; ++i) {
        const PathPoint& here = c[i % n];
        SubdivideCurve(m_precision, Mid(c[i - 1], here), here, Mid(here, c[(i + 1) % n]));
    }
    if (m_closed) {
        // At precision 0 the curves add no points, so a closed path may have nothing to repeat.
        if (!m_computed.empty()) m_computed.push_back(m_computed.front());
    } else {
        AddComputed(c[n - 1]);
    }
}

// The first half of the curve by recursion, the second by the loop, so the
// points come out in order along it; a leg of 4 pixels or less is not cut.
void CPath::SubdivideCurve(int32_t depth, PathPoint p0, PathPoint p1, PathPoint p2) {
    while (depth > 0) {
        // The curve's point at its halfway parameter. For p0 (0, 0), p1 (8, 0) and p2 (8, 8) it is
        // (6, 2).
        const PathPoint m{(p0.x + 2.0f * p1.x + p2.x) / 4.0f, (p0.y + 2.0f * p1.y + p2.y) / 4.0f,
                          (p0.speed + 2.0f * p1.speed + p2.speed) / 4.0f};
        // The limit 16 is 4 pixels squared. The first half has the control points p0, Mid(p0, p1)
        // and m; its points must be added before m to keep the order.
        if (Distance2(p1, p0) > 16.0f) SubdivideCurve(depth - 1, p0, Mid(p0, p1), m);
        // Only halfway points are added, never p0 or p2, so neighbouring curves do not double
        // their shared midpoint. A depth of d gives at most 2^d - 1 points per curve: 15 at depth
        // 4.
        AddComputed(m);
        if (Distance2(p1, p2) <= 16.0f) return;
        --depth;
        // The second half has the control points m, Mid(p1, p2) and p2, so p2 stays as it is.
        p1 = Mid(p1, p2);
        p0 = m;
    }
}

void CPath::ComputeLength() {
    m_length = 0.0f;
    m_time = 0.0f;
    if (m_computed.empty()) return;
    m_computed[0].distance = 0.0f;
    for (size_t k = 1; k < m_computed.size(); ++k) {
        const PathComputedPoint& a = m_computed[k - 1];
        PathComputedPoint& b = m_computed[k];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float segment = std::sqrt(dx * dx + dy * dy);
        m_length += segment;
        // The running total never falls from one point to the next, which the binary search in
        // GetPosition depends on.
        b.distance = m_length;
        // A segment of 100 pixels between speeds 100 and 50 has the mean 75 and adds 100 / 0.75,
        // about 133.3.
        m_time += segment / (((a.speed + b.speed) / 2.0f) / 100.0f);
    }
}

void CPath::GetPosition(double t, double* x, double* y, double* speed) const {
    *x = 0.0;
    *y = 0.0;
    *speed = 100.0;
    if (m_computed.empty()) return;
    const PathComputedPoint* p = m_computed.data();
    const size_t count = m_computed.size();
    const PathComputedPoint* pick = nullptr;
    // Written as !(t > 0.0) rather than t <= 0.0 so that NaN also picks the first point. A path of
    // zero length has no segment to interpolate on and ends here too.
    if (count == 1 || m_length == 0.0f || !(t > 0.0)) {
        pick = &p[0];
    } else if (t >= 1.0) {
        pick = &p[count - 1];
    }
    if (pick != nullptr) {
        *x = pick->x;
        *y = pick->y;
        *speed = pick->speed;
        return;
    }
    const double s = static_cast<double>(m_length) * t;
    // The largest i in 0..count-2 whose distance is at most s: distances
    // never fall, so the first point past s (from index 1) ends segment i.
    const PathComputedPoint* end =
        std::upper_bound(p + 1, p + count - 1, s, [](double d, const PathComputedPoint& q) { return d < q.distance; });
    // The search covers index 1 up to but not including the last point, so end is at most the last
    // point and end - 1 at least the first. With distances 0, 10 and 30 and t = 0.5, s is 15, so
    // the segment from 10 to 30 is chosen and f below is 0.25.
    const PathComputedPoint& a = *(end - 1);
    const PathComputedPoint& b = *end;
    // Coinciding points share a distance, and the division below would be by zero.
    if (b.distance == a.distance) {
        *x = a.x;
        *y = a.y;
        *speed = a.speed;
        return;
    }
    const double f = (s - a.distance) / (static_cast<double>(b.distance) - a.distance);
    *x = a.x + (static_cast<double>(b.x) - a.x) * f;
    *y = a.y + (static_cast<double>(b.y) - a.y) * f;
    *speed = a.speed + (static_cast<double>(b.speed) - a.speed) * f;
}

// Each single-value getter runs the whole lookup; GetPosition gives all three values for the price
// of one.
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

double CPath::GetSpeed(double t) const {
    double x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}

// ============================================================ edits

void CPath::GetCentre(float* cx, float* cy) const {
    // The opposite starting limits cancel out when there are no points, which gives the centre (0,
    // 0).
    float left = 1e8f, top = 1e8f, right = -1e8f, bottom = -1e8f;
    for (const PathPoint& p : m_points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    *cx = (left + right) / 2.0f;
    *cy = (top + bottom) / 2.0f;
}

void CPath::Reverse() {
    if (m_points.size() < 2) return;
    // A closed path A, B, C, A becomes C, B, A, C, so its start moves to the former last point.
    // Speeds travel with their points.
    std::reverse(m_points.begin(), m_points.end());
    Recompute();
}

void CPath::Shift(double dx, double dy) {
    const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    for (PathPoint& p : m_points) {
        p.x += fx;
        p.y += fy;
    }
    Recompute();
}

void CPath::Append(const CPath* other) {
    if (other == nullptr || other->m_points.empty()) return;
    // A copy first: other may be this path.
    const std::vector<PathPoint> more = other->m_points;
    // Only the points are taken over; this path keeps its own kind, closed flag and precision.
    m_points.insert(m_points.end(), more.begin(), more.end());
    Recompute();
}

void CPath::Mirror() {
    float cx, cy;
    // The centre is fixed before the loop, since it would shift as points move. With x at 10 and
    // 30 the centre is 20, and the two values change places.
    GetCentre(&cx, &cy);
    for (PathPoint& p : m_points) p.x = 2.0f * cx - p.x;
    Recompute();
}

void CPath::Flip() {
    float cx, cy;
    GetCentre(&cx, &cy);
    for (PathPoint& p : m_points) p.y = 2.0f * cy - p.y;
    Recompute();
}

void CPath::Rotate(double degrees) {
    float cx, cy;
    GetCentre(&cx, &cy);
    const float a = static_cast<float>(degrees) * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    for (PathPoint& p : m_points) {
        // Both offsets are taken before either coordinate is written, because each result needs
        // the old x and y. At 90 degrees a point 10 to the right of the centre ends 10 above it,
        // as y grows downwards.
        const float x = p.x - cx, y = p.y - cy;
        p.x = c * x + s * y + cx;
        p.y = c * y - s * x + cy;
    }
    Recompute();
}

void CPath::Rescale(double xscale, double yscale) {
    float cx, cy;
    GetCentre(&cx, &cy);
    const auto sx = static_cast<float>(xscale), sy = static_cast<float>(yscale);
    for (PathPoint& p : m_points) {
        // A factor of 2 takes x values 10 and 30 to 0 and 40; a negative factor also mirrors, and
        // 0 gathers the points on the centre line.
        p.x = sx * (p.x - cx) + cx;
        p.y = sy * (p.y - cy) + cy;
    }
    Recompute();
}

// ============================================================ drawing

void CPath::Draw(float x, float y, bool absolute) const {
    double px, py, ps;
    GetPosition(0.0, &px, &py, &ps);
    // For a start at (50, 20) drawn relative to (100, 100) the offset is (50, 80), which puts the
    // start on (100, 100).
    const double ox = absolute ? x : x - px, oy = absolute ? y : y - py;
    const float segments = std::nearbyint(m_length / 4.0f);
    // A length that is not a number, or beyond what any count of vertices
    // reaches, draws nothing.
    if (!(segments >= 1.0f && segments < 2147483647.0f)) return;
    const auto m = static_cast<int32_t>(segments);
    // The builder keeps kStripVertices vertices; a longer strip goes as
    // several, each starting at the previous one's last vertex.
    GR_Draw_PrimitiveBegin(PR_LINESTRIP, -1);
    int32_t inStrip = 0;
    float lastX = 0.0f, lastY = 0.0f;
    for (int32_t k = 0; k <= m; ++k) {
        GetPosition(static_cast<double>(k) / m, &px, &py, &ps);
        // Tested before a vertex is added, so exactly 1001 vertices stay one strip. A length of
        // 4400 gives 1101 vertices: the first strip takes k = 0 to 1000, the second repeats vertex
        // 1000 and goes on to 1100.
        if (inStrip == kStripVertices) {
            GR_Draw_PrimitiveEnd();
            GR_Draw_PrimitiveBegin(PR_LINESTRIP, -1);
            GR_Draw_Vertex(lastX, lastY);
            inStrip = 1;
        }
        lastX = static_cast<float>(px + ox);
        lastY = static_cast<float>(py + oy);
        GR_Draw_Vertex(lastX, lastY);
        ++inStrip;
    }
    GR_Draw_PrimitiveEnd();
}
