// The ds_grid built-ins, with the guarded and release forms of ds_grid_set
// and ds_grid_get.
#include <iterator>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Support/Support_DS_Grid.h"

using dsfn::Arg;
using dsfn::SetReal;
using dsfn::SetText;

namespace {

// Both bounds are half-open, so a 4 by 3 grid takes x from 0 to 3 and y from 0 to 2, and (4, 0) is
// outside. A grid with a zero dimension contains no cell at all. Both the guarded and the release
// forms test here before they touch a cell.
bool InGrid(const CDS_Grid& g, int32_t x, int32_t y) { return x >= 0 && x < g.Width() && y >= 0 && y < g.Height(); }

// The guarded set; previous, when given, receives the cell's old value.
// Returns whether the cell was written.
bool GuardedSet(const RValue* args, RValue* previous) {
    const int32_t index = ZZGetInt32(args, 0);
    // DsTable_Find has already reported a bad index when it returns null, so the callers add no
    // message of their own.
    CDS_Grid* g = DsTable_Find(g_DsGrids, index);
    if (g == nullptr) return false;
    const int32_t x = ZZGetInt32(args, 1);
    const int32_t y = ZZGetInt32(args, 2);
    if (!InGrid(*g, x, y)) {
        // The coordinates printed are the converted integers that the test used, not the script's
        // original values.
        Ds_ConsolePrintf("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x, y, g->Width(),
                         g->Height());
        return false;
    }
    // The old value has to be copied out before SetCell overwrites the cell.
    if (previous != nullptr) *previous = *g->Cell(x, y);
    g->SetCell(x, y, &args[3]);
    return true;
}

}  // namespace

// Drops GuardedSet's answer, so result stays as it came in whether or not the cell was written.
QUILL_DS_BUILTIN(F_DsGridSet) { GuardedSet(args, nullptr); }

QUILL_DS_BUILTIN(F_DsGridGet) {
    const int32_t index = ZZGetInt32(args, 0);
    CDS_Grid* g = DsTable_Find(g_DsGrids, index);
    if (g == nullptr) return;
    const int32_t x = ZZGetInt32(args, 1);
    const int32_t y = ZZGetInt32(args, 2);
    // Cell is reached only after this test. On a refusal the result stays undefined, which a
    // script cannot tell from a cell that holds undefined.
    if (!InGrid(*g, x, y)) {
        Ds_ConsolePrintf("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", index, x, y, g->Width(),
                         g->Height());
        return;
    }
    result = *g->Cell(x, y);
}

// The release forms report nothing, but an index or cell outside the grid
// still stores nothing and reads undefined.
QUILL_DS_BUILTIN(F_DsGridSetRelease) {
    // Get looks the index up without the message that DsTable_Find gives. The null test waits
    // until the coordinates are read, so those arguments are converted even for a bad index.
    CDS_Grid* g = g_DsGrids.Get(ZZGetInt32(args, 0));
    const int32_t x = ZZGetInt32(args, 1);
    const int32_t y = ZZGetInt32(args, 2);
    if (g != nullptr && InGrid(*g, x, y)) g->SetCell(x, y, &args[3]);
}

QUILL_DS_BUILTIN(F_DsGridGetRelease) {
    CDS_Grid* g = g_DsGrids.Get(ZZGetInt32(args, 0));
    const int32_t x = ZZGetInt32(args, 1);
    const int32_t y = ZZGetInt32(args, 2);
    if (g != nullptr && InGrid(*g, x, y)) result = *g->Cell(x, y);
}

namespace {

QUILL_DS_BUILTIN(F_DsGridCreate) {
    // NewIndex picks the slot first and the new grid is then stored in it; the index goes back to
    // the script as a real.
    const int32_t index = g_DsGrids.NewIndex();
    g_DsGrids.objects[index] = new CDS_Grid(ZZGetInt32(args, 0), ZZGetInt32(args, 1));
    SetReal(result, index);
}
QUILL_DS_BUILTIN(F_DsGridDestroy) {
    const int32_t index = ZZGetInt32(args, 0);
    CDS_Grid* g = DsTable_Find(g_DsGrids, index);
    if (g == nullptr) return;
    // The grid is shrunk through g while the index still names it, so this has to come before
    // Destroy.
    g->SetSize(0, 0);
    g_DsGrids.Destroy(index);
}
QUILL_DS_BUILTIN(F_DsGridCopy) {
    CDS_Grid* g = Arg(g_DsGrids, args);
    if (g == nullptr) return;
    // Argument 0 is the destination and argument 1 the source. The source is looked up only once
    // the destination is found, so two bad indices give one message.
    if (CDS_Grid* source = Arg(g_DsGrids, args, 1)) g->Copy(source);
}
QUILL_DS_BUILTIN(F_DsGridResize) {
    CDS_Grid* g = Arg(g_DsGrids, args);
    if (g == nullptr) return;
    const int32_t width = ZZGetInt32(args, 1);
    const int32_t height = ZZGetInt32(args, 2);
    // Sizes are tested after the index and before Resize, so a refused call leaves the grid as it
    // was: 0 by 5 is an error, 1 by 1 passes.
    if (width < 1 || height < 1) {
        ZZError("Error: Can not resize a grid with a dimension of <=0\n");
        return;
    }
    g->Resize(width, height);
}
QUILL_DS_BUILTIN(F_DsGridWidth) {
    // Preset so that a bad index gives 0 instead of undefined; ds_grid_height does the same.
    SetReal(result, 0.0);
    if (CDS_Grid* g = Arg(g_DsGrids, args)) SetReal(result, g->Width());
}
QUILL_DS_BUILTIN(F_DsGridHeight) {
    SetReal(result, 0.0);
    if (CDS_Grid* g = Arg(g_DsGrids, args)) SetReal(result, g->Height());
}
QUILL_DS_BUILTIN(F_DsGridClear) {
    if (CDS_Grid* g = Arg(g_DsGrids, args)) g->ClearTo(&args[1]);
}
QUILL_DS_BUILTIN(F_DsGridSetPre) {
    // Gives the value just stored, as ++x would, and stays undefined when the write was refused.
    // It runs GuardedSet in either release mode, because DS_SetReleaseMode rebinds only
    // ds_grid_set and ds_grid_get.
    if (GuardedSet(args, nullptr)) result = args[3];
}
// Gives the value the cell held before the write, as x++ would: GuardedSet fills result through
// its previous pointer, and leaves it alone when it refuses.
QUILL_DS_BUILTIN(F_DsGridSetPost) { GuardedSet(args, &result); }

// The operation is a template argument, so each row of the table gets a plain function pointer
// with its operation fixed. ApplyToCell also takes the grid's index, which is why the index is
// kept here instead of going through Arg. No bounds are tested in this function.
template <int32_t Op>
QUILL_DS_BUILTIN(F_DsGridCellOp) {
    const int32_t index = ZZGetInt32(args, 0);
    if (CDS_Grid* g = DsTable_Find(g_DsGrids, index))
        g->ApplyToCell(index, Op, ZZGetInt32(args, 1), ZZGetInt32(args, 2), &args[3]);
}

// Arguments 1 to 4 are the integer region and the operand comes last, at 5.
template <int32_t Op>
QUILL_DS_BUILTIN(F_DsGridRegionOp) {
    if (CDS_Grid* g = Arg(g_DsGrids, args))
        g->ApplyToRegion(Op, ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4),
                         &args[5]);
}

// The disk is read as three reals, so fractions survive, unlike the integer region; that puts the
// operand at 4.
template <int32_t Op>
QUILL_DS_BUILTIN(F_DsGridDiskOp) {
    if (CDS_Grid* g = Arg(g_DsGrids, args))
        g->ApplyToDisk(Op, ZZGetReal(args, 1), ZZGetReal(args, 2), ZZGetReal(args, 3), &args[4]);
}

template <int32_t Op>
QUILL_DS_BUILTIN(F_DsGridGridRegionOp) {
    CDS_Grid* g = Arg(g_DsGrids, args);
    if (g == nullptr) return;
    // Both grids must be live before anything is applied. Arguments 0 and 1 may name the same
    // grid, and then g and source are one object.
    CDS_Grid* source = Arg(g_DsGrids, args, 1);
    if (source == nullptr) return;
    g->ApplyGridRegion(Op, source, ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4), ZZGetInt32(args, 5),
                       ZZGetInt32(args, 6), ZZGetInt32(args, 7));
}

using RectQuery = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t);
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double);
using RectSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*);
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*);

// Q is a pointer to a CDS_Grid method fixed at compile time. The method writes its answer straight
// into result, which stays undefined for a bad index. Another query with the same signature needs
// only a new table row.
template <RectQuery Q>
QUILL_DS_BUILTIN(F_DsGridRect) {
    if (CDS_Grid* g = Arg(g_DsGrids, args))
        (g->*Q)(&result, ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4));
}

template <DiskQuery Q>
QUILL_DS_BUILTIN(F_DsGridDisk) {
    if (CDS_Grid* g = Arg(g_DsGrids, args)) (g->*Q)(&result, ZZGetReal(args, 1), ZZGetReal(args, 2), ZZGetReal(args, 3));
}

// Like F_DsGridRect, with the value to look for passed on by pointer from argument 5.
template <RectSearch Q>
QUILL_DS_BUILTIN(F_DsGridRectSearch) {
    if (CDS_Grid* g = Arg(g_DsGrids, args))
        (g->*Q)(&result, ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4), &args[5]);
}

// The searched value sits at argument 4 here, after three reals.
template <DiskSearch Q>
QUILL_DS_BUILTIN(F_DsGridDiskSearch) {
    if (CDS_Grid* g = Arg(g_DsGrids, args))
        (g->*Q)(&result, ZZGetReal(args, 1), ZZGetReal(args, 2), ZZGetReal(args, 3), &args[4]);
}

QUILL_DS_BUILTIN(F_DsGridShuffle) {
    if (CDS_Grid* g = Arg(g_DsGrids, args)) g->Shuffle();
}
QUILL_DS_BUILTIN(F_DsGridWrite) {
    // SetText copies the text into result and then frees it, so WriteText must return memory from
    // MemoryManager; null becomes "".
    if (CDS_Grid* g = Arg(g_DsGrids, args)) SetText(result, g->WriteText());
}
QUILL_DS_BUILTIN(F_DsGridRead) {
    // The row registers two arguments, but a third one greater than 0 turns on the legacy flag.
    // With argc 2 the flag is false and args[2] is not read.
    if (CDS_Grid* g = Arg(g_DsGrids, args)) g->ReadText(ZZGetString(args, 1), dsfn::LegacyFlag(argc, args));
}
QUILL_DS_BUILTIN(F_DsGridSort) {
    // The script's boolean becomes a direction: true sorts with 1, false with -1.
    if (CDS_Grid* g = Arg(g_DsGrids, args)) g->Sort(ZZGetInt32(args, 1), ZZGetBool(args, 2) ? 1 : -1);
}

}  // namespace

// A built-in's callable id follows from its position, so a row inserted or moved here shifts the
// ids of those after it. The argument count includes the grid index: ds_grid_set has 4 for index,
// x, y and value. The set and get rows name the guarded forms; the release forms have no row.
const DsRecord kDsGridFunctions[] = {
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridCellOp<GRID_OP_ADD>, 4},
    {"ds_grid_multiply", F_DsGridCellOp<GRID_OP_MULTIPLY>, 4},
    {"ds_grid_set_region", F_DsGridRegionOp<GRID_OP_SET>, 6},
    {"ds_grid_add_region", F_DsGridRegionOp<GRID_OP_ADD>, 6},
    {"ds_grid_multiply_region", F_DsGridRegionOp<GRID_OP_MULTIPLY>, 6},
    {"ds_grid_set_disk", F_DsGridDiskOp<GRID_OP_SET>, 5},
    {"ds_grid_add_disk", F_DsGridDiskOp<GRID_OP_ADD>, 5},
    {"ds_grid_multiply_disk", F_DsGridDiskOp<GRID_OP_MULTIPLY>, 5},
    {"ds_grid_set_grid_region", F_DsGridGridRegionOp<GRID_OP_SET>, 8},
    {"ds_grid_add_grid_region", F_DsGridGridRegionOp<GRID_OP_ADD>, 8},
    {"ds_grid_multiply_grid_region", F_DsGridGridRegionOp<GRID_OP_MULTIPLY>, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridRect<&CDS_Grid::GetSum>, 5},
    {"ds_grid_get_max", F_DsGridRect<&CDS_Grid::GetMax>, 5},
    {"ds_grid_get_min", F_DsGridRect<&CDS_Grid::GetMin>, 5},
    {"ds_grid_get_mean", F_DsGridRect<&CDS_Grid::GetMean>, 5},
    {"ds_grid_get_disk_sum", F_DsGridDisk<&CDS_Grid::GetDiskSum>, 4},
    {"ds_grid_get_disk_max", F_DsGridDisk<&CDS_Grid::GetDiskMax>, 4},
    {"ds_grid_get_disk_min", F_DsGridDisk<&CDS_Grid::GetDiskMin>, 4},
    {"ds_grid_get_disk_mean", F_DsGridDisk<&CDS_Grid::GetDiskMean>, 4},
    {"ds_grid_value_exists", F_DsGridRectSearch<&CDS_Grid::ValueExists>, 6},
    {"ds_grid_value_x", F_DsGridRectSearch<&CDS_Grid::ValueX>, 6},
    {"ds_grid_value_y", F_DsGridRectSearch<&CDS_Grid::ValueY>, 6},
    {"ds_grid_value_disk_exists", F_DsGridDiskSearch<&CDS_Grid::ValueDiskExists>, 5},
    {"ds_grid_value_disk_x", F_DsGridDiskSearch<&CDS_Grid::ValueDiskX>, 5},
    {"ds_grid_value_disk_y", F_DsGridDiskSearch<&CDS_Grid::ValueDiskY>, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};
// Other source files see the array only as an extern of unknown length, so they need this count to
// walk it.
const int kDsGridFunctionCount = static_cast<int>(std::size(kDsGridFunctions));
// Stops the build when a row is added or dropped, as a reminder that the ids and the total of 128
// built-ins change too.
static_assert(std::size(kDsGridFunctions) == 40, "the grid built-ins");
