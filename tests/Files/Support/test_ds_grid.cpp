// Grids: rectangles and their clipping, disks, the cell operations, region
// copies that overlap themselves, extremes, searches, row sorts, resizing and
// refused sizes.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Support/DsTestSupport.h"
#include "Files/Support/Support_DS_Grid.h"

using namespace dstest;

namespace {

using GridTest = DsTest;
using Cells = std::set<std::pair<int, int>>;

// The cells an operation touched: the grid starts at 0 and the operation adds 1.
Cells Touched(CDS_Grid& g) {
    // A cell hit twice holds 2 and still appears here once, so this shows wrong cells, not
    // repeated writes. The set keeps its pairs sorted, so comparisons do not depend on the scan
    // order.
    Cells cells;
    for (int x = 0; x < g.Width(); ++x)
        for (int y = 0; y < g.Height(); ++y)
            if (g.Cell(x, y)->val != 0) cells.insert({x, y});
    return cells;
}

// Grid whose cell (x, y) holds the real 10 * x + y.
void Number(CDS_Grid& g) {
    for (int x = 0; x < g.Width(); ++x)
        for (int y = 0; y < g.Height(); ++y) {
            // Values are unique while the height is at most 10. In a 3 by 3 grid cell (2, 1) holds
            // 21, so a value read later tells which cell it came from.
            RValue v = Real(10 * x + y);
            g.SetCell(x, y, &v);
        }
}

// The expected cells are those left after ordering the corners and then clipping. In the third
// case x runs from -3 to 0 and y from -9 to 1, which leaves column 0, rows 0 and 1. A rectangle
// wholly outside touches nothing and is not pulled to the edge: in a 6 by 6 grid x = 6 is already
// past the last column.
TEST_F(GridTest, RectanglesTakeCornersInEitherOrderAndClip) {
    struct Case {
        int x1, y1, x2, y2;
        Cells cells;
    } cases[] = {
        {5, 5, 4, 4, {{4, 4}, {4, 5}, {5, 4}, {5, 5}}},
        {4, 4, 5, 5, {{4, 4}, {4, 5}, {5, 4}, {5, 5}}},
        {-3, 1, 0, -9, {{0, 0}, {0, 1}}},
        {5, 0, 99, 0, {{5, 0}}},
        {6, 0, 9, 5, {}},
        {-5, -5, -1, -1, {}},
    };
    for (const Case& c : cases) {
        CDS_Grid g(6, 6);
        RValue one = Real(1);
        g.ApplyToRegion(GRID_OP_ADD, c.x1, c.y1, c.x2, c.y2, &one);
        EXPECT_EQ(Touched(g), c.cells) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

// The radius is inclusive: from x = 2.5 with radius 0.5, columns 2 and 3 both lie exactly 0.5 away
// and count. With radius 1.5 around (0, 0), cell (1, 1) counts because its distance is about 1.41.
// A negative radius must give no cells, which a test on squared distances alone would miss, since
// the square of -1 is 1. A NaN centre must also give none.
TEST_F(GridTest, DisksHoldTheCellsWithinTheRadiusOfTheirIntegerCoordinates) {
    struct Case {
        double xm, ym, r;
        Cells cells;
    } cases[] = {
        {2, 2, 1, {{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}}},
        {2.5, 2, 0.5, {{2, 2}, {3, 2}}},
        {0, 0, 1.5, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {2, 2, 0, {{2, 2}}},
        {2, 2, -1, {}},
        {NAN, 2, 1, {}},
        {-5, -5, 1, {}},
    };
    for (const Case& c : cases) {
        CDS_Grid g(5, 5);
        RValue one = Real(1);
        g.ApplyToDisk(GRID_OP_ADD, c.xm, c.ym, c.r, &one);
        EXPECT_EQ(Touched(g), c.cells) << c.xm << "," << c.ym << " r " << c.r;
    }
}

// Adding values of different kinds replaces the cell with the value, while multiplying anything
// but two reals keeps the cell. Operation 9 stands for an unknown code and must also keep it. In
// the expected texts a string carries the prefix "s:" and a real does not.
TEST_F(GridTest, CellOperationsAddRealsJoinStringsAndOtherwiseSetOrKeep) {
    const std::string longText(3000, 'x');
    struct Case {
        int op;
        RValue cell, value;
        std::string expected;
    } cases[] = {
        {GRID_OP_ADD, Real(2), Real(3), "5"},
        {GRID_OP_ADD, Str("a"), Str("b"), "s:ab"},
        {GRID_OP_ADD, Real(2), Str("s"), "s:s"},
        {GRID_OP_ADD, Str("s"), Real(2), "2"},
        {GRID_OP_ADD, Str(longText.c_str()), Str("!"), "s:" + longText + "!"},
        {GRID_OP_MULTIPLY, Real(2), Real(3), "6"},
        {GRID_OP_MULTIPLY, Str("s"), Real(3), "s:s"},
        {GRID_OP_MULTIPLY, Real(2), Str("s"), "2"},
        {GRID_OP_SET, Real(2), Str("t"), "s:t"},
        {9, Real(2), Real(3), "2"},
    };
    for (Case& c : cases) {
        GridCell_Apply(c.op, &c.cell, &c.value);
        // Comparing 40 characters and then the full size keeps a failure message short for the
        // long join, whose text has 2 + 3000 + 1 = 3003 characters.
        EXPECT_EQ(TextOf(&c.cell).substr(0, 40), c.expected.substr(0, 40)) << c.op;
        EXPECT_EQ(TextOf(&c.cell).size(), c.expected.size());
        c.cell.Free();
        c.value.Free();
    }
    // Here the cell and the value are the same object, so the join has to read both operands
    // before it releases or overwrites the old string.
    RValue self = Str("ab");
    GridCell_Apply(GRID_OP_ADD, &self, &self);
    EXPECT_EQ(TextOf(&self), "s:abab");
    self.Free();
}

TEST_F(GridTest, WritingOutsideTheGridPrintsTheBoundsLine) {
    CDS_Grid g(4, 3);
    RValue one = Real(1);
    // The leading 7 is just the grid number printed in the message. x = 4 equals the width and is
    // the first column outside, while (3, 2) below is the last valid cell and must print nothing.
    g.ApplyToCell(7, GRID_OP_ADD, 4, 0, &one);
    g.ApplyToCell(7, GRID_OP_MULTIPLY, 0, -1, &one);
    g.ApplyToCell(7, GRID_OP_ADD, 3, 2, &one);
    EXPECT_EQ(ConsoleLines(),
              (std::vector<std::string>{"Grid 7, index out of bounds writing [4,0] - size is [4,3]\n",
                                        "Grid 7, index out of bounds writing [0,-1] - size is [4,3]\n"}));
    EXPECT_EQ(Touched(g), (Cells{{3, 2}}));
}

// The first cell visited fixes whether reals or strings are compared, and cells of the other kind
// are then skipped. In the first column 3 comes first, so "z" is ignored and the maximum is 5; in
// the second the string "b" comes first, so 9 is ignored.
TEST_F(GridTest, ExtremesLetTheFirstCellChooseTheKind) {
    struct Case {
        std::vector<std::string> column;  // visiting order: one column, rows down; "s..." a string
        std::string max, min;
    } cases[] = {
        {{"3", "sz", "5"}, "5", "3"},
        {{"sb", "9", "sc"}, "s:c", "s:b"},
        {{"4", "4", "-1"}, "4", "-1"},
    };
    for (Case& c : cases) {
        CDS_Grid g(1, static_cast<int32_t>(c.column.size()));
        for (size_t y = 0; y < c.column.size(); ++y) {
            RValue v = c.column[y][0] == 's' ? Str(c.column[y].c_str() + 1) : Real(std::stod(c.column[y]));
            g.SetCell(0, static_cast<int32_t>(y), &v);
            // The value is released right after the write although the cell is read later, so the
            // grid must hold the string independently of this variable.
            v.Free();
        }
        RValue r;
        g.GetMax(&r, 0, 0, 0, 99);
        EXPECT_EQ(TextOf(&r), c.max);
        g.GetMin(&r, 0, 0, 0, 99);
        EXPECT_EQ(TextOf(&r), c.min);
        // A disk around (0, 1) with radius 1 reaches rows 0 to 2, the whole column, so it must
        // agree with the rectangle.
        g.GetDiskMax(&r, 0, 1, 1);
        EXPECT_EQ(TextOf(&r), c.max);
        // The region lies outside the grid, and the marker 42 shows that the result is left alone
        // and not set to 0.
        RValue untouched = Real(42);
        g.GetMax(&untouched, 5, 5, 6, 6);
        EXPECT_EQ(untouched.val, 42.0) << "no cell: no result";
        r.Free();
    }
}

TEST_F(GridTest, SumsMeansAndSearchesCountOnlyWhatTheyShould) {
    CDS_Grid g(3, 3);
    Number(g);
    RValue s = Str("s");
    g.SetCell(1, 1, &s);
    RValue r;
    g.GetSum(&r, 0, 0, 2, 2);
    EXPECT_EQ(r.val, 0 + 1 + 2 + 10 + 12 + 20 + 21 + 22);
    g.GetMean(&r, 0, 0, 2, 2);
    // The string in (1, 1) replaces 11, so eight reals with the sum 88 remain. The mean divides by
    // those 8 and not by the 9 cells, which gives 11.
    EXPECT_EQ(r.val, 88.0 / 8);
    g.GetMean(&r, 1, 1, 1, 1);
    EXPECT_EQ(r.val, 0.0) << "no real: mean 0";
    // The disk holds the centre and its four neighbours. The centre is the string and adds
    // nothing, so the sum is 44.
    g.GetDiskSum(&r, 1, 1, 1);
    EXPECT_EQ(r.val, 1 + 10 + 12 + 21);
    // Unlike the extremes, a sum over no cells does write its result, and that result is 0.
    g.GetSum(&r, 5, 5, 9, 9);
    EXPECT_EQ(r.val, 0.0);

    struct Search {
        RValue value;
        double exists, x, y;
    } searches[] = {{Real(21), 1, 2, 1}, {Str("s"), 1, 1, 1}, {Real(99), 0, -1, -1}};
    for (Search& c : searches) {
        g.ValueExists(&r, 0, 0, 2, 2, &c.value);
        EXPECT_EQ(r.val, c.exists);
        // The corners are given in reverse here, which must not change the answer. A missing value
        // gives -1 for the coordinate.
        g.ValueX(&r, 2, 2, 0, 0, &c.value);
        EXPECT_EQ(r.val, c.x);
        g.ValueY(&r, 0, 0, 2, 2, &c.value);
        EXPECT_EQ(r.val, c.y);
        // With radius 1.5 the disk around (1, 1) covers the entire 3 by 3 grid, corners included,
        // so it must find what the rectangle finds.
        g.ValueDiskX(&r, 1, 1, 1.5, &c.value);
        EXPECT_EQ(r.val, c.x);
        c.value.Free();
    }
    RValue twelve = Real(12);
    g.ValueDiskExists(&r, 0, 0, 1, &twelve);
    EXPECT_EQ(r.val, 0.0) << "(1, 2) lies outside the disk";
    g.ValueDiskY(&r, 1, 1, 1, &twelve);
    EXPECT_EQ(r.val, 2.0);
    s.Free();
}

// The result a region copy must give: the source rectangle read whole first.
std::vector<double> ReadFirstModel(CDS_Grid& g, int op, int x1, int y1, int x2, int y2, int xpos, int ypos) {
    const int w = g.Width(), h = g.Height();
    std::vector<double> before(w * h), after;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) before[x + y * w] = g.Cell(x, y)->val;
    after = before;
    // A source rectangle wholly outside leaves the first index above the last, so the loops below
    // do not run.
    const int sx0 = std::max(0, std::min(x1, x2)), sx1 = std::min(w - 1, std::max(x1, x2));
    const int sy0 = std::max(0, std::min(y1, y2)), sy1 = std::min(h - 1, std::max(y1, y2));
    for (int i = sx0; i <= sx1; ++i)
        for (int j = sy0; j <= sy1; ++j) {
            // The offset counts from the clipped corner, not the one passed in: the first source
            // cell inside the grid lands on (xpos, ypos).
            const int x = xpos + i - sx0, y = ypos + j - sy0;
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            // Source cells come from the untouched snapshot, so a cell that was already written
            // never feeds a later one.
            after[x + y * w] = op == GRID_OP_ADD ? after[x + y * w] + before[i + j * w] : before[i + j * w];
        }
    return after;
}

// The cases shift right, left, diagonally and vertically, because no single scan direction is
// right for every overlap. Some also push part of the copy over an edge, as the last one does with
// its start at (-2, 2).
TEST_F(GridTest, RegionCopiesOntoTheSameGridReadEverySourceCellFirst) {
    struct Case {
        int x1, y1, x2, y2, xpos, ypos;
    } cases[] = {
        {0, 0, 2, 0, 1, 0}, {1, 0, 3, 0, 0, 0}, {0, 0, 2, 2, 1, 1},  {1, 1, 3, 3, 0, 0},
        {0, 1, 3, 3, 0, 0}, {0, 0, 3, 2, 0, 1}, {2, 0, 0, 3, 1, -1}, {0, 0, 3, 3, -2, 2},
    };
    for (int op : {GRID_OP_SET, GRID_OP_ADD}) {
        for (const Case& c : cases) {
            CDS_Grid g(4, 4);
            Number(g);
            // The model has to be computed before the copy, since the copy changes the very grid
            // it reads.
            const std::vector<double> want = ReadFirstModel(g, op, c.x1, c.y1, c.x2, c.y2, c.xpos, c.ypos);
            g.ApplyGridRegion(op, &g, c.x1, c.y1, c.x2, c.y2, c.xpos, c.ypos);
            std::vector<double> got;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) got.push_back(g.Cell(x, y)->val);
            std::vector<double> wantRows;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) wantRows.push_back(want[x + y * 4]);
            EXPECT_EQ(got, wantRows) << "op " << op << " case " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2
                                     << " at " << c.xpos << "," << c.ypos;
        }
    }
    // The worked example: row 0 of 0, 10, 20, 30 becomes 0, 0, 10, 20.
    CDS_Grid g(4, 1);
    Number(g);
    // An in-place copy from left to right would read cells it had just written and give 0, 0, 0,
    // 0.
    g.ApplyGridRegion(GRID_OP_SET, &g, 0, 0, 2, 0, 1, 0);
    EXPECT_EQ(std::vector<double>({g.Cell(0, 0)->val, g.Cell(1, 0)->val, g.Cell(2, 0)->val, g.Cell(3, 0)->val}),
              std::vector<double>({0, 0, 10, 20}));
}

TEST_F(GridTest, RegionCopiesBetweenGridsClipAndCutNegativeStarts) {
    CDS_Grid source(5, 2), target(3, 3);
    Number(source);
    // Source column 2 lands on target column 0 and column 4 on column 2, which gives 20 and 40.
    target.ApplyGridRegion(GRID_OP_SET, &source, 0, 0, 4, 0, -2, 0);
    EXPECT_EQ(TextOf(target.Cell(0, 0)), "20") << "the two leftmost source columns are dropped";
    EXPECT_EQ(TextOf(target.Cell(2, 0)), "40");
    target.ApplyGridRegion(GRID_OP_SET, &source, 0, 0, 4, 1, 2, 2);
    EXPECT_EQ(TextOf(target.Cell(2, 2)), "0");
    EXPECT_EQ(TextOf(target.Cell(1, 2)), "0") << "untouched";
    // At these limits adding an offset of 1 to the position, or taking the width of the source
    // rectangle, overflows 32 bits. Neither call may write a target cell.
    target.ApplyGridRegion(GRID_OP_SET, &source, 0, 0, 4, 1, INT32_MIN, INT32_MAX);
    target.ApplyGridRegion(GRID_OP_SET, &source, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 0);
    EXPECT_EQ(TextOf(target.Cell(2, 0)), "40");
}

// Column 1 tags the rows so that their movement shows: keys 3, 1, 2 carry 100, 101, 102, and after
// sorting the tags read 101, 102, 100 below the string row. A direction of -1 reverses the order,
// which puts the string row last.
TEST_F(GridTest, RowSortMovesWholeRowsAndPutsStringsBeforeRealsAscending) {
    CDS_Grid g(2, 4);
    const double keys[] = {3, 1, 2};
    for (int y = 0; y < 3; ++y) {
        RValue k = Real(keys[y]), tag = Real(100 + y);
        g.SetCell(0, y, &k);
        g.SetCell(1, y, &tag);
    }
    RValue s = Str("s"), tag = Str("string row");
    g.SetCell(0, 3, &s);
    g.SetCell(1, 3, &tag);
    g.Sort(0, 1);
    std::vector<std::string> col0, col1;
    for (int y = 0; y < 4; ++y) {
        col0.push_back(TextOf(g.Cell(0, y)));
        col1.push_back(TextOf(g.Cell(1, y)));
    }
    EXPECT_EQ(col0, (std::vector<std::string>{"s:s", "1", "2", "3"}));
    EXPECT_EQ(col1, (std::vector<std::string>{"s:string row", "101", "102", "100"}));
    g.Sort(0, -1);
    EXPECT_EQ(TextOf(g.Cell(0, 0)), "3");
    EXPECT_EQ(TextOf(g.Cell(0, 3)), "s:s");
    EXPECT_EQ(TextOf(g.Cell(1, 3)), "s:string row");
    g.Sort(2, 1);  // outside: nothing
    EXPECT_EQ(TextOf(g.Cell(0, 0)), "3");

    // Cells of other kinds than real and string answer inconsistently; the
    // sort must still stay in bounds and keep every row.
    CDS_Grid mixed(1, 50);
    for (int y = 0; y < 50; ++y) {
        RValue v = y % 3 == 0 ? Int32(y) : (y % 3 == 1 ? Real(y) : Str("t"));
        mixed.SetCell(0, y, &v);
        v.Free();
    }
    // A standard sort may run past its range when its comparison is inconsistent, so this input
    // needs a sort that tolerates one.
    mixed.Sort(0, 1);
    int reals = 0;
    for (int y = 0; y < 50; ++y) reals += mixed.Cell(0, y)->Kind() == KIND_REAL;
    // The reals are the rows with y % 3 == 1, from 1 to 49, which makes 17. A lost or doubled real
    // row would change the count.
    EXPECT_EQ(reals, 17);
    s.Free();
    tag.Free();
}

TEST_F(GridTest, ResizeKeepsTheOverlapAndSizesBelowOneAreZero) {
    CDS_Grid g(3, 3);
    Number(g);
    RValue s = Str("kept");
    g.SetCell(1, 2, &s);
    s.Free();
    // Columns 0 and 1 of rows 0 to 2 survive, and row 3 is new and holds 0. The size is asserted
    // because the reads below rely on it.
    ASSERT_TRUE(g.Resize(2, 4));
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(g.Height(), 4);
    EXPECT_EQ(TextOf(g.Cell(1, 1)), "11");
    EXPECT_EQ(TextOf(g.Cell(1, 2)), "s:kept");
    EXPECT_EQ(TextOf(g.Cell(0, 3)), "0");
    EXPECT_EQ(TextOf(g.Cell(1, 3)), "0");

    CDS_Grid copy(1, 1);
    // The copy takes over the size as well, as cell (1, 2) does not exist in a 1 by 1 grid.
    // Copying a grid onto itself must not drop its cells before reading them.
    copy.Copy(&g);
    EXPECT_EQ(TextOf(copy.Cell(1, 2)), "s:kept");
    copy.Copy(&copy);
    EXPECT_EQ(TextOf(copy.Cell(1, 2)), "s:kept");

    CDS_Grid negative(-4, 3);
    EXPECT_EQ(negative.Width(), 0);
    EXPECT_EQ(negative.Height(), 3);
    // Starting from 5 shows that the sum really writes 0 for a grid without cells. The disk and
    // the shuffle after it must cope with having no cell to touch.
    RValue r = Real(5);
    negative.GetSum(&r, 0, 0, 9, 9);
    EXPECT_EQ(r.val, 0.0);
    negative.ApplyToDisk(GRID_OP_SET, 0, 0, 5, &r);
    negative.Shuffle();
    EXPECT_TRUE(g.Resize(0, 7));
    EXPECT_EQ(g.Width(), 0);
    EXPECT_TRUE(Reports().empty());
}

// In 32 bits the products wrap to harmless-looking values: 70000 * 70000 is 4900000000 and wraps
// to 605032704, so a check for a negative product would miss it.
TEST_F(GridTest, SizesWhoseCellCountOverflowsAreRefused) {
    CDS_Grid g(2, 2);
    Number(g);
    EXPECT_FALSE(g.SetSize(INT32_MAX, INT32_MAX));
    EXPECT_FALSE(g.Resize(70000, 70000));
    EXPECT_EQ(Reports().size(), 2u);
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(TextOf(g.Cell(1, 1)), "11") << "a refused size leaves the grid as it was";
    // A constructor cannot return a refusal, so a refused size shows as an empty 0 by 0 grid.
    CDS_Grid huge(100000, 100000);
    EXPECT_EQ(huge.Width(), 0);
    EXPECT_EQ(huge.Height(), 0);
}

TEST_F(GridTest, ShuffleSwapsCellsDrawnFourNumbersAtATime) {
    CDS_Grid g(3, 2);
    Number(g);
    std::vector<double> model;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) model.push_back(10 * x + y);
    // Seeding twice with the same number lets the model draw the same sequence as the shuffle.
    Random_SetSeed(99);
    g.Shuffle();
    Random_SetSeed(99);
    for (int i = 0; i < 8 * 6; ++i) {
        // The order of the draws is part of what is tested: both columns, then both rows.
        // Declarators in one declaration are evaluated from left to right, whereas function
        // arguments would have no fixed order. The loop makes eight swaps for each of the 6 cells.
        const int x1 = Random_Int(3), x2 = Random_Int(3), y1 = Random_Int(2), y2 = Random_Int(2);
        std::swap(model[x1 + y1 * 3], model[x2 + y2 * 3]);
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(g.Cell(x, y)->val, model[x + y * 3]);
}

}  // namespace
