/*
 * Keeps a table of cell grids and finds routes through them for the motion-planning built-ins. A
 * grid is created in a slot of g_grids, marked by cell, rectangle or instance, and then searched
 * by FindPath. The search floods outward from the start with g_queue, writing distances into the
 * same cells that hold the marks, then walks back from the goal into g_pathPoints and hands those
 * points to the path. The distances must be wiped before it returns. Grids share the queue and the
 * point buffer, so two searches cannot overlap.
 */
#include "Files/Motion/Motion_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Path/Path_Main.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr double kPathSpeed = 100.0;
constexpr int32_t kFree = 0;
constexpr int32_t kForbidden = -1;

// The index is the grid's id. A destroyed grid leaves a null slot, so the other ids keep their
// meaning.
std::vector<CGrid*> g_grids;

// ------------------------------------------------------------ search queue

struct SearchQueue {
    int32_t* cells = nullptr;  // MemoryManager block of capacity values
    int32_t capacity = 0;      // a power of two, or 0
    // head is the next cell to pop and tail the next slot to write; count is kept beside them and
    // decides when a search has run dry.
    int32_t head = 0, tail = 0, count = 0;

    void Reset() { head = tail = count = 0; }
    // Because capacity is a power of two, the mask capacity - 1 wraps a position: with 4096 slots,
    // 4095 + 1 becomes 0.
    void Push(int32_t cell) {
        if (capacity == 0) {
            capacity = 4096;
            cells = static_cast<int32_t*>(MEM_ALLOC(int64_t{capacity} * sizeof(int32_t)));
        } else if (((tail + 1) & (capacity - 1)) == head) {
            // Full (one slot is always left free): the queued cells move, in
            // queue order, to the start of storage twice the size.
            const int32_t grown = capacity * 2;
            auto* fresh = static_cast<int32_t*>(MEM_ALLOC(int64_t{grown} * sizeof(int32_t)));
            // With 4096 slots, head at 4000 and 4095 cells queued, fresh[0] takes cells[4000] and
            // fresh[96] takes cells[0].
            for (int32_t k = 0; k < count; ++k) fresh[k] = cells[(head + k) & (capacity - 1)];
            MEM_FREE(cells);
            cells = fresh;
            capacity = grown;
            head = 0;
            tail = count;
        }
        cells[tail] = cell;
        tail = (tail + 1) & (capacity - 1);
        ++count;
    }
    // The caller must have seen count above 0; the queue is not tested here.
    int32_t Pop() {
        const int32_t cell = cells[head];
        head = (head + 1) & (capacity - 1);
        --count;
        return cell;
    }
    void Free() {
        MEM_FREE(cells);
        cells = nullptr;
        capacity = 0;
        Reset();
    }
};
SearchQueue g_queue;
// The points of the path being built, kept like the queue so that a search
// allocates nothing once both have grown.
std::vector<CPathPoint> g_pathPoints;

// The cell span [*first, *last] of the pixel span [a, b] over count cells of
// size from origin; empty (first > last) when it misses the grid.
void Span(double a, double b, int32_t origin, int32_t size, int32_t count, int32_t* first, int32_t* last) {
    // Pixels 10 to 70 over cells of 32 from origin 0 give 0.31 and 2.19, hence cells 0 to 2.
    // Truncation goes towards zero, so pixel -20 also counts as cell 0, while pixel -40 gives -1.
    const double lo = std::trunc((std::min(a, b) - origin) / size);
    // The limits below are applied while the values are still double, so a far coordinate is
    // clipped before the cast. Beyond the right end of 10 cells the span becomes 10 to 9, and a
    // cell or more to the left it becomes 0 to -1; neither runs a loop.
    const double hi = std::trunc((std::max(a, b) - origin) / size);
    *first = lo < 0.0 ? 0 : (lo > count ? count : static_cast<int32_t>(lo));
    *last = hi > count - 1 ? count - 1 : (hi < -1.0 ? -1 : static_cast<int32_t>(hi));
    if (std::isnan(lo) || std::isnan(hi)) {
        *first = 0;
        *last = -1;
    }
}

}  // namespace

// The zeroed block makes a new grid start wholly free.
CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left),
      m_top(top),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_hcells(hcells),
      m_vcells(vcells),
      m_cells(static_cast<int32_t*>(MEM_ALLOC_ZERO(int64_t{hcells} * vcells * sizeof(int32_t)))) {}

CGrid::~CGrid() { MEM_FREE(m_cells); }

void CGrid::ClearAll() { std::memset(m_cells, 0, static_cast<size_t>(int64_t{m_hcells} * m_vcells) * sizeof(int32_t)); }

void CGrid::ClearCell(int32_t h, int32_t v) {
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells) *At(h, v) = kFree;
}

void CGrid::AddCell(int32_t h, int32_t v) {
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells) *At(h, v) = kForbidden;
}

int32_t CGrid::GetCell(int32_t h, int32_t v) const {
    // Reading the outside as forbidden puts a wall around the grid, so FindPath can ask for
    // neighbours of edge cells without tests of its own.
    if (h < 0 || h >= m_hcells || v < 0 || v >= m_vcells) return kForbidden;
    return *At(h, v);
}

void CGrid::SetRectangle(double x1, double y1, double x2, double y2, int32_t value) {
    int32_t h1, h2, v1, v2;
    Span(x1, x2, m_left, m_cellWidth, m_hcells, &h1, &h2);
    Span(y1, y2, m_top, m_cellHeight, m_vcells, &v1, &v2);
    for (int32_t h = h1; h <= h2; ++h) {
        for (int32_t v = v1; v <= v2; ++v) *At(h, v) = value;
    }
}

void CGrid::ClearRectangle(double x1, double y1, double x2, double y2) { SetRectangle(x1, y1, x2, y2, kFree); }
void CGrid::AddRectangle(double x1, double y1, double x2, double y2) { SetRectangle(x1, y1, x2, y2, kForbidden); }

void CGrid::AddInstance(CInstance* instance, bool precise) {
    if (instance == nullptr) return;
    // The spans below read the bbox fields, so these must be brought up to date first.
    instance->UpdateBoundingBox();
    int32_t h1, h2, v1, v2;
    Span(instance->bboxLeft, instance->bboxRight, m_left, m_cellWidth, m_hcells, &h1, &h2);
    Span(instance->bboxTop, instance->bboxBottom, m_top, m_cellHeight, m_vcells, &v1, &v2);
    for (int32_t h = h1; h <= h2; ++h) {
        for (int32_t v = v1; v <= v2; ++v) {
            int32_t* cell = At(h, v);
            if (!precise) {
                *cell = kForbidden;
                continue;
            }
            if (*cell < 0) continue;
            const double x = m_left + static_cast<double>(h) * m_cellWidth;
            const double y = m_top + static_cast<double>(v) * m_cellHeight;
            // The far edge is one short of the next cell: a cell at 64 with a width of 32 is
            // tested from 64 to 95.
            if (instance->CollisionRectangle(static_cast<float>(x), static_cast<float>(y),
                                             static_cast<float>(x + m_cellWidth - 1),
                                             static_cast<float>(y + m_cellHeight - 1), true)) {
                *cell = kForbidden;
            }
        }
    }
}

// The refusals come before the first cell is written, so the early returns leave grid and path as
// they were. After that the one way out is the end of the function, where the distances are wiped;
// a new return in between would leave them in the cells.
bool CGrid::FindPath(CPath* path, double xstart, double ystart, double xgoal, double ygoal, bool allowDiagonal) {
    if (path == nullptr) return false;
    const double right = m_left + static_cast<double>(m_cellWidth) * m_hcells;
    const double bottom = m_top + static_cast<double>(m_cellHeight) * m_vcells;
    // The right and bottom edges are excluded: 10 cells of 32 from 0 accept 319.9 and refuse 320.
    // A NaN coordinate fails the comparisons and is refused too.
    auto inside = [&](double x, double y) { return x >= m_left && x < right && y >= m_top && y < bottom; };
    if (!inside(xstart, ystart) || !inside(xgoal, ygoal)) return false;
    auto cellOf = [](double p, int32_t origin, int32_t size, int32_t count) {
        return std::min(static_cast<int32_t>((p - origin) / size), count - 1);
    };
    const int32_t hs = cellOf(xstart, m_left, m_cellWidth, m_hcells),
                  vs = cellOf(ystart, m_top, m_cellHeight, m_vcells);
    const int32_t hg = cellOf(xgoal, m_left, m_cellWidth, m_hcells), vg = cellOf(ygoal, m_top, m_cellHeight, m_vcells);
    if (*At(hs, vs) < 0 || *At(hg, vg) < 0) return false;

    const int32_t vn = m_vcells;
    // This is the order At uses, and c / vn and c % vn undo it: with 8 rows, cell (3, 5) is 29,
    // which gives back 3 and 5.
    auto number = [vn](int32_t h, int32_t v) { return h * vn + v; };
    // The value of (h, v), -1 (forbidden) outside the grid.
    auto value = [this](int32_t h, int32_t v) { return GetCell(h, v); };

    // An earlier search that reached its goal may have left cells in the queue.
    g_queue.Reset();
    *At(hs, vs) = 1;
    g_queue.Push(number(hs, vs));
    bool found = false;
    while (g_queue.count > 0) {
        const int32_t c = g_queue.Pop();
        const int32_t h = c / vn, v = c % vn;
        if (h == hg && v == vg) {
            found = true;
            break;
        }
        // The start holds 1, its neighbours get 2 and theirs 3; a diagonal step counts as one too.
        const int32_t w = *At(h, v) + 1;
        // The four sides as they were before this expansion.
        const bool left = value(h - 1, v) == kFree, rightFree = value(h + 1, v) == kFree;
        const bool up = value(h, v - 1) == kFree, down = value(h, v + 1) == kFree;
        // A cell is marked as it is pushed, so it enters the queue at most once and the cell count
        // bounds the queue.
        auto take = [&](int32_t th, int32_t tv) {
            *At(th, tv) = w;
            g_queue.Push(number(th, tv));
        };
        if (left) take(h - 1, v);
        if (rightFree) take(h + 1, v);
        if (up) take(h, v - 1);
        if (down) take(h, v + 1);
        if (allowDiagonal) {
            // left and down must be the remembered answers: take has already marked both side
            // cells, so asking value again would find them not free and refuse the diagonal.
            if (left && down && value(h - 1, v + 1) == kFree) take(h - 1, v + 1);
            if (up && left && value(h - 1, v - 1) == kFree) take(h - 1, v - 1);
            if (down && rightFree && value(h + 1, v + 1) == kFree) take(h + 1, v + 1);
            if (up && rightFree && value(h + 1, v - 1) == kFree) take(h + 1, v - 1);
        }
    }

    if (found) {
        // Walk back from the goal, each step to a neighbour one nearer the
        // start. A diagonal step back needs both cells beside it open, as the
        // search needed them; the cell the search came from always qualifies,
        // so the walk never fails and never cuts a corner.
        // The goal cell holds its distance from the start plus 1: with the
        // two end points, that many points make the path.
        std::vector<CPathPoint>& points = g_pathPoints;
        points.clear();
        // The extra 1 serves a start and goal in the same cell, where the value is 1 but two
        // points are stored.
        points.reserve(static_cast<size_t>(*At(hg, vg)) + 1);
        points.push_back({xgoal, ygoal, kPathSpeed});
        int32_t h = hg, v = vg;
        while (h != hs || v != vs) {
            // The walk stops at the start, the one cell holding 1, so want is at least 1 and never
            // matches a free or forbidden cell.
            const int32_t want = *At(h, v) - 1;
            static const int32_t kOrth[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            static const int32_t kDiag[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            bool moved = false;
            for (const auto& d : kOrth) {
                if (value(h + d[0], v + d[1]) == want) {
                    h += d[0];
                    v += d[1];
                    moved = true;
                    break;
                }
            }
            if (!moved && allowDiagonal) {
                for (const auto& d : kDiag) {
                    if (value(h + d[0], v + d[1]) == want && value(h + d[0], v) >= 0 && value(h, v + d[1]) >= 0) {
                        h += d[0];
                        v += d[1];
                        moved = true;
                        break;
                    }
                }
            }
            if (!moved) break;  // cannot happen: the search reached this cell from one of these
            if (h != hs || v != vs) {
                // The half cell is an integer division: column 2 of 32-pixel cells from 0 gives
                // 80, and a width of 33 adds 16.
                points.push_back({m_left + static_cast<double>(h) * m_cellWidth + m_cellWidth / 2,
                                  m_top + static_cast<double>(v) * m_cellHeight + m_cellHeight / 2, kPathSpeed});
            }
        }
        points.push_back({xstart, ystart, kPathSpeed});
        // Start to goal, set in one go (a point at a time would recompute the
        // path for each).
        std::reverse(points.begin(), points.end());
        path->SetPoints(points, false);
    }

    // This runs after a failed search as well. A positive value left behind would look like a cell
    // already reached, and the next search would go around it. Forbidden cells are negative and
    // stay as they are.
    const int64_t total = int64_t{m_hcells} * m_vcells;
    for (int64_t k = 0; k < total; ++k) {
        if (m_cells[k] > 0) m_cells[k] = kFree;
    }
    return found;
}

void CGrid::Draw() const {
    for (int32_t h = 0; h < m_hcells; ++h) {
        for (int32_t v = 0; v < m_vcells; ++v) {
            const int32_t colour = *At(h, v) < 0 ? 255 : 0x8000;
            const double x = m_left + static_cast<double>(h) * m_cellWidth;
            const double y = m_top + static_cast<double>(v) * m_cellHeight;
            GR_Draw_RectangleColour(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + m_cellWidth),
                                    static_cast<float>(y + m_cellHeight), colour, colour, colour, colour, false);
        }
    }
}

// ------------------------------------------------------------- grid table

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight) {
    char text[160];
    if (hcells < 1 || vcells < 1 || cellWidth < 1 || cellHeight < 1) {
        std::snprintf(text, sizeof text,
                      "mp_grid_create: cell counts and sizes must be at least 1 (%d x %d cells of %d x %d)", hcells,
                      vcells, cellWidth, cellHeight);
        Error_ReportNonFatal(text);
        return -1;
    }
    // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass. 20000 x 20000 is
    // 400000000, above the limit of 268435455.
    if (int64_t{hcells} * vcells > MPGRID_MAX_CELLS) {
        std::snprintf(text, sizeof text, "mp_grid_create: a grid of %d x %d cells is too large", hcells, vcells);
        Error_ReportNonFatal(text);
        return -1;
    }
    auto* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
    // The lowest empty slot is used first, so an id can name a new grid after its old one was
    // destroyed.
    for (size_t k = 0; k < g_grids.size(); ++k) {
        if (g_grids[k] == nullptr) {
            g_grids[k] = grid;
            return static_cast<int32_t>(k);
        }
    }
    g_grids.push_back(grid);
    return static_cast<int32_t>(g_grids.size()) - 1;
}

CGrid* MPGrid_Get(int32_t id) {
    if (id < 0 || static_cast<size_t>(id) >= g_grids.size()) return nullptr;
    return g_grids[static_cast<size_t>(id)];
}

void MPGrid_Destroy(int32_t id) {
    CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr) return;
    delete grid;
    // With the slot emptied, MPGrid_Get gives null for this id and a second destroy does nothing.
    g_grids[static_cast<size_t>(id)] = nullptr;
}

void MPGrid_FreeAll() {
    for (CGrid* grid : g_grids) delete grid;
    g_grids.clear();
    g_grids.shrink_to_fit();
    g_queue.Free();
    g_pathPoints.clear();
    g_pathPoints.shrink_to_fit();
}

void MPGrid_ToDSGrid(int32_t id, int32_t dsGrid) {
    CGrid* grid = MPGrid_Get(id);
    int32_t count = 0;
    CDS_Grid** table = DS_GetGridTable(&count);
    CDS_Grid* target = (table != nullptr && dsGrid >= 0 && dsGrid < count) ? table[dsGrid] : nullptr;
    if (grid == nullptr || target == nullptr) {
        Error_ReportNonFatal("Invalid source or destination grid");
        return;
    }
    // The sizes must be equal, not merely large enough, so the loop below covers both grids
    // exactly and needs no bounds tests.
    if (target->Width() != grid->HCells() || target->Height() != grid->VCells()) {
        Error_ReportNonFatal("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t h = 0; h < grid->HCells(); ++h) {
        for (int32_t v = 0; v < grid->VCells(); ++v) {
            RValue cell;
            cell.kind = KIND_REAL;
            cell.val = grid->GetCell(h, v);
            target->SetCell(h, v, &cell);
        }
    }
}

// The value keeps its peak between searches; MPGrid_FreeAll brings it back to 0.
int32_t MPGrid_QueueCapacity() { return g_queue.capacity; }
