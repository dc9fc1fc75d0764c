/*
 * Stores a grid of script values as one row-major block and runs cell, area and grid-to-grid
 * operations on it. Area calls first turn their rectangle or disk into a clipped Area, then
 * ForArea hands its cells to a small visitor that edits, sums, compares or searches. Writes by
 * operation code all end in GridCell_Apply, whether they come from one cell, an area or another
 * grid. The block and the two size fields form one state: only SetSize and Resize replace the
 * sizes, and both refuse an oversized request before touching anything. Sort and Shuffle move
 * cells as raw bytes instead of assigning them.
 */
#include "Files/Support/Support_DS_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

namespace {

// Frees first, while the kind word still describes the old contents; after the kind has changed, a
// held string could no longer be recognised and released.
void SetReal(RValue* result, double d) {
    result->Free();
    result->kind = KIND_REAL;
    result->val = d;
}

// The cell's text followed by the value's, in a record of exactly the joined
// length. Both texts are read before the cell is released, as the value may be
// the cell itself.
void JoinStrings(RValue* cell, const RValue* value) {
    // A null record and a null text both count as the empty string, so joining to either gives the
    // other text.
    const char* a = cell->pString && cell->pString->text ? cell->pString->text : "";
    const char* b = value->pString && value->pString->text ? value->pString->text : "";
    const int64_t la = static_cast<int64_t>(std::strlen(a));
    const int64_t lb = static_cast<int64_t>(std::strlen(b));
    // The sum is made in 64 bits, so two long texts cannot wrap around before the limit is tested.
    const int64_t length = la + lb;
    if (length > INT32_MAX - 32) OutOfMemoryHandler(length + 1);
    auto* record = new RefCountedString(static_cast<int32_t>(length));
    std::memcpy(record->text, a, static_cast<size_t>(la));
    std::memcpy(record->text + la, b, static_cast<size_t>(lb));
    cell->Free();
    cell->kind = KIND_STRING;
    cell->pString = record;
}

// Reduces strcmp's result, whose size is unspecified, to exactly -1, 0 or 1. Extreme compares the
// answer with its sign by equality, so any other magnitude would be missed there.
int TextOrder(const char* a, const char* b) {
    const int c = std::strcmp(a, b);  // unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The row order of Sort: reals exactly, strings by bytes (a missing record
// first), mixed kinds with the real last.
int RowOrder(const RValue& a, const RValue& b) {
    // A NaN is neither less nor greater, so it ties with every real.
    if (a.kind == KIND_REAL && b.kind == KIND_REAL) return a.val < b.val ? -1 : (a.val > b.val ? 1 : 0);
    if (a.kind == KIND_STRING && b.kind == KIND_STRING) {
        if (a.pString == nullptr || b.pString == nullptr) return -1;
        return TextOrder(a.pString->text ? a.pString->text : "", b.pString->text ? b.pString->text : "");
    }
    return a.kind == KIND_REAL ? 1 : -1;
}

}  // namespace

// Kinds are compared as whole words, so a real carrying extra mark bits is not taken as a real:
// ADD then overwrites it and MULTIPLY leaves it. With plain values, 5 plus 3 gives 8, "a" plus "b"
// gives "ab", and 5 plus "b" becomes "b". An unknown op changes nothing.
void GridCell_Apply(int32_t op, RValue* cell, const RValue* value) {
    switch (op) {
        case GRID_OP_SET:
            *cell = *value;
            break;
        case GRID_OP_ADD:
            if (cell->kind == KIND_REAL && value->kind == KIND_REAL) {
                cell->val += value->val;
            } else if (cell->kind == KIND_STRING && value->kind == KIND_STRING) {
                JoinStrings(cell, value);
            } else {
                *cell = *value;
            }
            break;
        case GRID_OP_MULTIPLY:
            if (cell->kind == KIND_REAL && value->kind == KIND_REAL) cell->val *= value->val;
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------- size, copy

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

// Size 0 x 0 takes the path that frees every cell and then the block.
CDS_Grid::~CDS_Grid() { SetSize(0, 0); }

namespace {

// Sizes below 1 are 0; false when the cell count is more than one block holds.
bool GridCells(int32_t* width, int32_t* height, int64_t* cells) {
    // The clamped sizes are written back through the pointers, so the callers store the same
    // numbers that the cell count was made from.
    if (*width < 1) *width = 0;
    if (*height < 1) *height = 0;
    *cells = int64_t{*width} * *height;
    // The count is 64-bit because 65536 x 65536 would wrap to 0 in 32 bits and pass this test.
    if (*cells > kDsMaxSlots) {
        Ds_ReportError("ds_grid: a grid of %d x %d cells is too large\n", *width, *height);
        return false;
    }
    return true;
}

}  // namespace

bool CDS_Grid::SetSize(int32_t width, int32_t height) {
    int64_t cells;
    if (!GridCells(&width, &height, &cells)) return false;
    // Counted from the old sizes, which is why the members are updated only at the end.
    const int64_t present = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < present; ++i) m_cells[i].Free();
    if (cells > 0) {
        DsStorage_Grow(&m_cells, cells);
        // The whole block is cleared, reused part included, since the cells just freed must not be
        // read again. All-zero bytes are the real 0.
        std::memset(static_cast<void*>(m_cells), 0, static_cast<size_t>(cells) * sizeof(RValue));
    } else {
        DsStorage_Free(&m_cells);
    }
    m_width = width;
    m_height = height;
    return true;
}

bool CDS_Grid::Resize(int32_t width, int32_t height) {
    int64_t cells;
    if (!GridCells(&width, &height, &cells)) return false;
    // A new block is needed because a cell's index depends on the width: going from 3 to 5 columns
    // moves cell (1, 1) from index 4 to index 6.
    RValue* fresh =
        cells > 0 ? static_cast<RValue*>(MEM_ALLOC_ZERO(cells * static_cast<int64_t>(sizeof(RValue)))) : nullptr;
    const int32_t keepW = std::min(width, m_width);
    // With no columns to keep, no rows are walked either. Together with the minimum on the height,
    // this means fresh is never indexed when it is null.
    const int32_t keepH = keepW > 0 ? std::min(height, m_height) : 0;
    for (int32_t y = 0; y < keepH; ++y) {
        for (int32_t x = 0; x < keepW; ++x) fresh[x + int64_t{y} * width] = *Cell(x, y);
    }
    DsStorage_Free(&m_cells);
    m_cells = fresh;
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    // The self test must come before SetSize, which would free the cells about to be copied. A
    // null source leaves this grid as it is.
    if (source == this || source == nullptr) return;
    if (!SetSize(source->m_width, source->m_height)) return;
    const int64_t cells = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < cells; ++i) m_cells[i] = source->m_cells[i];
}

// Relies on the caller's range check: an x equal to the width would name column 0 of the next row.
void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue* value) { *Cell(x, y) = *value; }

void CDS_Grid::ClearTo(const RValue* value) {
    // A grid without rows (or columns) has no cells to walk, however wide.
    if (m_width < 1 || m_height < 1) return;
    for (int32_t x = 0; x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) *Cell(x, y) = *value;
    }
}

// ------------------------------------------------------------------ areas

struct CDS_Grid::Area {
    int32_t x0, x1, y0, y1;  // inclusive; empty when x0 > x1 or y0 > y1
    // When false, the bounds alone define the area and xm, ym and r are not read.
    bool disk;
    double xm, ym, r;
};

CDS_Grid::Area CDS_Grid::Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Area a{};
    // Orders the corners, then clips. On 10 columns, 12 and -3 become 0 to 9, while 12 and 12
    // become 12 to 9, which is empty. A grid of width 0 ends at -1 and is empty as well.
    a.x0 = std::max(0, std::min(x1, x2));
    a.x1 = std::min(m_width - 1, std::max(x1, x2));
    a.y0 = std::max(0, std::min(y1, y2));
    a.y1 = std::min(m_height - 1, std::max(y1, y2));
    return a;
}

CDS_Grid::Area CDS_Grid::Disk(double xm, double ym, double r) const {
    // Starts out empty (0 to -1), so each early return below hands back an area without cells.
    Area a{0, -1, 0, -1, true, xm, ym, r};
    // A NaN must be caught here, as the clamps below would turn it into the full width or height.
    if (std::isnan(xm) || std::isnan(ym) || std::isnan(r) || m_width < 1 || m_height < 1) return a;
    // Rounds outwards to get the bounding box: centre 2.5 with radius 1 gives columns 1 to 4, and
    // ForArea's distance test then drops 1 and 4.
    const double x0 = std::max(0.0, std::floor(xm - r));
    const double x1 = std::min(static_cast<double>(m_width - 1), std::ceil(xm + r));
    const double y0 = std::max(0.0, std::floor(ym - r));
    const double y1 = std::min(static_cast<double>(m_height - 1), std::ceil(ym + r));
    // Must precede the casts. Only the near side is clamped to 0 and only the far side to the
    // grid, so a far-off disk can hold values too big for int32; once the bounds are in order, all
    // four lie inside the grid.
    if (x0 > x1 || y0 > y1) return a;
    a.x0 = static_cast<int32_t>(x0);
    a.x1 = static_cast<int32_t>(x1);
    a.y0 = static_cast<int32_t>(y0);
    a.y1 = static_cast<int32_t>(y1);
    return a;
}

// The visitor returns true to go on and false to end the whole walk. The fixed order matters to
// callers: Search reports the first match and Extreme takes its kind from the first cell.
template <typename Visit>
void CDS_Grid::ForArea(const Area& area, Visit&& visit) {
    // An area without rows holds no cell, however many columns it spans.
    if (area.x0 > area.x1 || area.y0 > area.y1) return;
    for (int32_t x = area.x0; x <= area.x1; ++x) {
        for (int32_t y = area.y0; y <= area.y1; ++y) {
            if (area.disk) {
                const double dx = x - area.xm;
                const double dy = y - area.ym;
                // Compares squares, so no root is needed, and the rim counts as inside: radius 5
                // includes the offset (3, 4), as 25 >= 25.
                if (!(area.r * area.r >= dx * dx + dy * dy)) continue;
            }
            if (!visit(x, y, Cell(x, y))) return;
        }
    }
}

// ------------------------------------------------------------- operations

void CDS_Grid::ApplyToCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value) {
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) {
        Ds_ConsolePrintf("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y, m_width,
                         m_height);
        return;
    }
    GridCell_Apply(op, Cell(x, y), value);
}

void CDS_Grid::ApplyToRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
    ForArea(Rect(x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
        GridCell_Apply(op, cell, value);
        return true;
    });
}

void CDS_Grid::ApplyToDisk(int32_t op, double xm, double ym, double r, const RValue* value) {
    ForArea(Disk(xm, ym, r), [&](int32_t, int32_t, RValue* cell) {
        GridCell_Apply(op, cell, value);
        return true;
    });
}

void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t xpos, int32_t ypos) {
    // The source rectangle is clipped to the source first, and that clipping does not shift the
    // target: with x1 at -3, source column 0 still lands at xpos.
    if (source == nullptr) return;
    // 64-bit throughout: script coordinates may sit at the ends of int32.
    int64_t sx0 = std::max<int64_t>(0, std::min(x1, x2));
    int64_t sx1 = std::min<int64_t>(source->m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max<int64_t>(0, std::min(y1, y2));
    int64_t sy1 = std::min<int64_t>(source->m_height - 1, std::max(y1, y2));
    int64_t tx = xpos;
    int64_t ty = ypos;
    // A negative target cuts the leading source columns instead: xpos -2 with columns 0 to 4
    // starts at source column 2, written to target column 0.
    if (tx < 0) {
        sx0 -= tx;
        tx = 0;
    }
    if (ty < 0) {
        sy0 -= ty;
        ty = 0;
    }
    // Trims what would pass the far edge. On a target 10 wide, columns 0 to 4 placed at 8 reach
    // 12, so sx1 becomes 1 and only columns 8 and 9 are written. A target start beyond the grid
    // leaves sx1 below sx0 and ends at the next test.
    if ((sx1 - sx0) + tx > m_width - 1) sx1 = m_width - tx - 1 + sx0;
    if ((sy1 - sy0) + ty > m_height - 1) sy1 = m_height - ty - 1 + sy0;
    if (sx0 > sx1 || sy0 > sy1) return;

    // Walking away from the target's side reads each source cell before a
    // write can reach it when source and target are one grid.
    const bool colsDown = sx0 < tx;
    const bool rowsDown = sy0 < ty;
    for (int64_t ci = 0; ci <= sx1 - sx0; ++ci) {
        // Example within one grid: columns 0 to 2 moved to 1 to 3 go in the order 2, 1, 0.
        // Ascending, column 0 would overwrite column 1 before it was read, and its value would
        // spread along the row.
        const int64_t i = colsDown ? sx1 - ci : sx0 + ci;
        for (int64_t rj = 0; rj <= sy1 - sy0; ++rj) {
            const int64_t j = rowsDown ? sy1 - rj : sy0 + rj;
            const int64_t x = tx - sx0 + i;
            const int64_t y = ty - sy0 + j;
            if (i < 0 || j < 0 || x < 0 || y < 0 || i >= source->m_width || j >= source->m_height || x >= m_width ||
                y >= m_height)
                continue;
            // If a rectangle lands exactly on itself, this is the target cell too, so ADD doubles
            // a real and MULTIPLY squares it.
            const RValue* from = &source->m_cells[i + j * source->m_width];
            GridCell_Apply(op, &m_cells[x + y * m_width], from);
        }
    }
}

void CDS_Grid::SumMean(RValue* result, const Area& area, bool mean) {
    // Makes the result a real up front, so the end of the method only has to write val.
    SetReal(result, 0);
    double sum = 0;
    int64_t n = 0;
    ForArea(area, [&](int32_t, int32_t, RValue* cell) {
        if (cell->kind == KIND_REAL) {
            sum += cell->val;
            // Only reals are counted, so the mean of 4, "a" and 8 is 12 / 2 = 6.
            ++n;
        }
        return true;
    });
    if (mean) {
        result->val = n > 0 ? sum / static_cast<double>(n) : 0;
    } else {
        result->val = sum;
    }
}

void CDS_Grid::GetSum(RValue* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SumMean(r, Rect(x1, y1, x2, y2), false);
}
void CDS_Grid::GetMean(RValue* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SumMean(r, Rect(x1, y1, x2, y2), true);
}
void CDS_Grid::GetDiskSum(RValue* r, double xm, double ym, double rad) { SumMean(r, Disk(xm, ym, rad), false); }
void CDS_Grid::GetDiskMean(RValue* r, double xm, double ym, double rad) { SumMean(r, Disk(xm, ym, rad), true); }

// Sign is 1 for the maximum and -1 for the minimum. The best cell is tracked by pointer and copied
// only once, after the walk. Cells of another kind are passed over: the maximum of "b", 7, "c" is
// "c".
void CDS_Grid::Extreme(RValue* result, const Area& area, int sign) {
    const RValue* best = nullptr;
    ForArea(area, [&](int32_t, int32_t, RValue* cell) {
        if (best == nullptr) {
            best = cell;
        } else if (cell->kind == best->kind) {
            // Stays 0 for other kinds and for missing string records, so such a first cell remains
            // the answer.
            int c = 0;
            if (cell->kind == KIND_REAL) {
                c = cell->val > best->val ? 1 : (cell->val < best->val ? -1 : 0);
            } else if (cell->kind == KIND_STRING && cell->pString != nullptr && best->pString != nullptr) {
                c = TextOrder(cell->pString->text ? cell->pString->text : "",
                              best->pString->text ? best->pString->text : "");
            }
            // Needs a strict win, so among equal cells the first one visited is kept.
            if (c == sign) best = cell;
        }
        return true;
    });
    if (best != nullptr) *result = *best;
}

void CDS_Grid::GetMax(RValue* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme(r, Rect(x1, y1, x2, y2), 1);
}
void CDS_Grid::GetMin(RValue* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme(r, Rect(x1, y1, x2, y2), -1);
}
void CDS_Grid::GetDiskMax(RValue* r, double xm, double ym, double rad) { Extreme(r, Disk(xm, ym, rad), 1); }
void CDS_Grid::GetDiskMin(RValue* r, double xm, double ym, double rad) { Extreme(r, Disk(xm, ym, rad), -1); }

void CDS_Grid::Search(RValue* result, const Area& area, const RValue* value, int what) {
    // Clipped areas never hold negative coordinates, so -1 can stand for no match.
    int32_t fx = -1;
    int32_t fy = -1;
    ForArea(area, [&](int32_t x, int32_t y, RValue* cell) {
        // True here means no match and keeps the walk going; the false below stops it at the first
        // equal cell.
        if (CompareValues(cell, value, g_DsEpsilon) != 0) return true;
        fx = x;
        fy = y;
        return false;
    });
    // 0 asks for existence, 1 for the column, anything else for the row. The column and row calls
    // each search anew, in the same order, so on an unchanged grid they describe the same cell.
    if (what == 0) {
        SetReal(result, fx >= 0 ? 1 : 0);
    } else {
        SetReal(result, what == 1 ? fx : fy);
    }
}

void CDS_Grid::ValueExists(RValue* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v) {
    Search(r, Rect(x1, y1, x2, y2), v, 0);
}
void CDS_Grid::ValueX(RValue* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v) {
    Search(r, Rect(x1, y1, x2, y2), v, 1);
}
void CDS_Grid::ValueY(RValue* r, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v) {
    Search(r, Rect(x1, y1, x2, y2), v, 2);
}
void CDS_Grid::ValueDiskExists(RValue* r, double xm, double ym, double rad, const RValue* v) {
    Search(r, Disk(xm, ym, rad), v, 0);
}
void CDS_Grid::ValueDiskX(RValue* r, double xm, double ym, double rad, const RValue* v) {
    Search(r, Disk(xm, ym, rad), v, 1);
}
void CDS_Grid::ValueDiskY(RValue* r, double xm, double ym, double rad, const RValue* v) {
    Search(r, Disk(xm, ym, rad), v, 2);
}

// ------------------------------------------------------------ sort, shuffle

void CDS_Grid::Sort(int32_t column, int32_t direction) {
    if (column < 0 || column >= m_width || m_height < 2) return;
    // A merge sort of row numbers: the row order is not a strict weak order for
    // every mix of kinds, and this sort stays in bounds whatever it answers.
    std::vector<int32_t> rows(static_cast<size_t>(m_height));
    std::vector<int32_t> scratch(rows.size());
    for (int32_t i = 0; i < m_height; ++i) rows[static_cast<size_t>(i)] = i;
    // Direction flips the sign of the order. A direction of 0 puts no row before another, which
    // leaves the rows as they are.
    auto before = [&](int32_t a, int32_t b) { return RowOrder(*Cell(column, a), *Cell(column, b)) * direction < 0; };
    const size_t n = rows.size();
    // Merges sorted runs of 1, 2, 4 and so on. For column values 3, 1, 2 ascending, rows 0, 1, 2
    // become 1, 0, 2 after the first pass and 1, 2, 0 after the second.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            // The right-hand row is taken only when it comes strictly before the left one, so ties
            // keep the left. A run without a partner has mid equal to hi and is copied through.
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) scratch[out++] = before(rows[b], rows[a]) ? rows[b++] : rows[a++];
            while (a < mid) scratch[out++] = rows[a++];
            while (b < hi) scratch[out++] = rows[b++];
        }
        // Each pass fills scratch completely, so it can become the input of the next pass by a
        // swap.
        rows.swap(scratch);
    }
    // Cells move as they are: the old grid's bytes, row by row in the new order.
    const size_t rowBytes = static_cast<size_t>(m_width) * sizeof(RValue);
    // A full copy is needed because rows are overwritten while later ones still have to be read.
    // Each row number occurs exactly once, so every cell's bytes end up in one place and no string
    // gains or loses an owner.
    std::vector<unsigned char> old(rowBytes * n);
    std::memcpy(old.data(), static_cast<const void*>(m_cells), old.size());
    for (size_t i = 0; i < n; ++i)
        std::memcpy(static_cast<void*>(m_cells + i * m_width), old.data() + rows[i] * rowBytes, rowBytes);
}

void CDS_Grid::Shuffle() {
    // A 3 x 2 grid makes 48 steps. A grid without cells makes none, so Random_Int is not asked for
    // a range of 0.
    const int64_t swaps = int64_t{8} * m_width * m_height;
    for (int64_t i = 1; i <= swaps; ++i) {
        const int32_t x1 = static_cast<int32_t>(Random_Int(m_width));
        const int32_t x2 = static_cast<int32_t>(Random_Int(m_width));
        const int32_t y1 = static_cast<int32_t>(Random_Int(m_height));
        const int32_t y2 = static_cast<int32_t>(Random_Int(m_height));
        // A step that draws the same cell twice still counts and has used its four random numbers,
        // but there is nothing to exchange.
        if (x1 == x2 && y1 == y2) continue;
        RValue t;
        // Swapping raw bytes exchanges the two cells' strings without copying or releasing them.
        std::memcpy(static_cast<void*>(&t), Cell(x1, y1), sizeof(RValue));
        std::memcpy(static_cast<void*>(Cell(x1, y1)), Cell(x2, y2), sizeof(RValue));
        std::memcpy(static_cast<void*>(Cell(x2, y2)), &t, sizeof(RValue));
    }
}
