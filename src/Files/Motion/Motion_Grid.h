// Motion-planning grids: a room area covered by cells that are free (0) or
// forbidden (-1), and the shortest path of cells between two points by a
// breadth-first search (orthogonal steps, optionally diagonal ones).
//
// Cell (h, v), h from the left and v from the top, is element h * vcount + v.
// During a search a reached cell holds its distance in steps from the start
// plus 1; every positive value is back to 0 when the search ends, so outside
// a search cells read only 0 and -1.
//
// Grids are named by their slot in one process-wide table and belong to no
// room. The search queue is one ring buffer shared by all grids: its capacity
// is a power of two (4096 at the first push, doubled when full) and it is
// kept for later searches, so a search allocates nothing once it has grown.
//
// Thread: main thread only; the table and the queue are unguarded.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

class CGrid {
  public:
    // Callers check the sizes (MPGrid_Create): counts and cell sizes of at
    // least 1, and a cell count the table's limit allows.
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    // (h, v) outside the grid is ignored.
    void ClearCell(int32_t h, int32_t v);
    void AddCell(int32_t h, int32_t v);
    // The cell value; -1 outside the grid.
    int32_t GetCell(int32_t h, int32_t v) const;
    // The cells that the pixel rectangle touches (corners in either order,
    // divisions truncated towards zero, clipped to the grid) become free /
    // forbidden.
    void ClearRectangle(double x1, double y1, double x2, double y2);
    void AddRectangle(double x1, double y1, double x2, double y2);
    // Forbids the cells the instance's bounding box covers; with precise,
    // only those whose pixel rectangle the instance's precise rectangle test
    // meets.
    void AddInstance(CInstance* instance, bool precise);
    // Fills path (start point, the centres of the cells between, goal point)
    // and returns true when the goal's cell is reachable. Both points must lie
    // in the grid on cells that are not forbidden; otherwise, or when no route
    // exists, the result is false and path is untouched. A diagonal step is
    // taken only when both cells beside it are free and not yet reached in the
    // search, so a path never cuts a corner (and may be one step longer than
    // the shortest 8-way route).
    bool FindPath(CPath* path, double xstart, double ystart, double xgoal, double ygoal, bool allowDiagonal);
    // Each cell as a filled rectangle: red (255) when forbidden, else green
    // (0x8000).
    void Draw() const;

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t HCells() const { return m_hcells; }
    int32_t VCells() const { return m_vcells; }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }

  private:
    int32_t* At(int32_t h, int32_t v) const { return &m_cells[static_cast<int64_t>(h) * m_vcells + v]; }
    void SetRectangle(double x1, double y1, double x2, double y2, int32_t value);

    int32_t m_left, m_top;
    int32_t m_cellWidth, m_cellHeight;
    int32_t m_hcells, m_vcells;
    int32_t* m_cells;  // owned MemoryManager block of hcells * vcells values
};

// The largest cell count a grid may have: the cells and the search queue each
// stay within one memory block.
constexpr int64_t MPGRID_MAX_CELLS = (int64_t{1} << 28) - 1;

// The new grid's id, or -1 (with a non-fatal error) when a count or a cell
// size is below 1 or the cell count is above MPGRID_MAX_CELLS.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight);
void MPGrid_Destroy(int32_t id);
// Deletes every grid, the table and the search queue's storage (shutdown).
void MPGrid_FreeAll();
// Null for an id outside the table or an empty slot.
CGrid* MPGrid_Get(int32_t id);
// The grid's cells into the ds_grid of that index, as reals. Reports
// "Invalid source or destination grid" when either is missing and "Error,
// grid sizes do not match (mp_grid_to_ds_grid) " when the sizes differ.
void MPGrid_ToDSGrid(int32_t id, int32_t dsGrid);

// The search queue's capacity (0 before the first push).
int32_t MPGrid_QueueCapacity();
