// The ds_grid container: width x height script values, cell (x, y) at
// x + y * width, with region, disk and grid-to-grid operations.
//
// Rectangles take their corners in either order and are clipped to the grid;
// disks visit the cells of their clipped bounding box whose integer
// coordinates lie within the radius. Both visit columns outer, rows inner,
// ascending. Only ApplyToCell reports a miss; every other operation clips
// silently. Grids never destroy nested containers named by marks.
//
// Thread: main thread only.
#pragma once

#include "Files/Support/Support_Data_Structures.h"

// Cell operations of the region, disk and grid-region operations.
enum GridOp : int32_t {
    GRID_OP_SET = 1,
    GRID_OP_ADD = 2,       // reals add, strings join; any other pair sets
    GRID_OP_MULTIPLY = 3,  // reals only; anything else is left alone
};
void GridCell_Apply(int32_t op, RValue* cell, const RValue* value);

class CDS_Grid {
  public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Sizes below 1 count as 0. Every cell becomes the real 0. A size whose
    // cell count the storage cannot hold is refused with a non-fatal error and
    // the grid stays as it is (false).
    bool SetSize(int32_t width, int32_t height);
    // Keeps the cells inside both sizes; new cells are the real 0. Refuses as
    // SetSize does.
    bool Resize(int32_t width, int32_t height);
    // A grid copied onto itself stays as it is.
    void Copy(const CDS_Grid* source);

    // Text form (Support_DS_Text.h): a new NUL-terminated hex text in a
    // MemoryManager block that the caller frees.
    char* WriteText() const;
    // Rebuilds the container from a text; false, with the container
    // unchanged, for a text of another kind or a damaged one.
    bool ReadText(const char* text, bool legacy);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // Callers keep 0 <= x < width, 0 <= y < height.
    RValue* Cell(int32_t x, int32_t y) { return &m_cells[x + static_cast<int64_t>(y) * m_width]; }
    void SetCell(int32_t x, int32_t y, const RValue* value);
    void ClearTo(const RValue* value);

    // Outside the grid: "Grid %d, index out of bounds writing [%d,%d] - size
    // is [%d,%d]" on the error console, nothing changes.
    void ApplyToCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value);
    void ApplyToRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ApplyToDisk(int32_t op, double xm, double ym, double r, const RValue* value);
    // Applies op with the source's rectangle landing at (xpos, ypos); a source
    // equal to this grid reads every cell before it is overwritten.
    void ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t xpos, int32_t ypos);

    // Over the unmarked reals only; 0 when there are none.
    void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskSum(RValue* result, double xm, double ym, double r);
    void GetDiskMean(RValue* result, double xm, double ym, double r);
    // The first cell decides the kind that competes; result untouched when
    // the area holds no cell.
    void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskMax(RValue* result, double xm, double ym, double r);
    void GetDiskMin(RValue* result, double xm, double ym, double r);
    // Real 1 / 0; the column / row of the first equal cell or -1.
    void ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ValueDiskExists(RValue* result, double xm, double ym, double r, const RValue* value);
    void ValueDiskX(RValue* result, double xm, double ym, double r, const RValue* value);
    void ValueDiskY(RValue* result, double xm, double ym, double r, const RValue* value);

    // Reorders whole rows by the cells of one column; direction +1 ascending,
    // -1 descending. Rows that compare equal come in no fixed order.
    void Sort(int32_t column, int32_t direction);
    // 8 x width x height swaps of two cells drawn from Random_Int.
    void Shuffle();

  private:
    struct Area;
    template <typename Visit>
    void ForArea(const Area& area, Visit&& visit);
    Area Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    Area Disk(double xm, double ym, double r) const;
    void SumMean(RValue* result, const Area& area, bool mean);
    void Extreme(RValue* result, const Area& area, int sign);
    // Finds the first equal cell; what selects the figure returned.
    void Search(RValue* result, const Area& area, const RValue* value, int what);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
