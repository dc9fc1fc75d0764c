// Grid path searches: random grids against networkx (grid_oracle.py) with
// and without diagonal moves, a worked grid where the diagonal rule makes
// the path one step longer, corner cases of the search, rectangles, the
// refused sizes of mp_grid_create, and the shared queue's growth.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Path/Path_Main.h"
#include "support/RunProgram.h"

namespace {

std::vector<std::string> g_reports;

class GridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_reports.clear();
        Error_SetReportSink([](const char* text, bool) { g_reports.push_back(text); });
    }
    void TearDown() override {
        MPGrid_FreeAll();
        Error_SetReportSink(nullptr);
    }
};

struct Pt {
    double x, y;
};
std::vector<Pt> Points(const CPath& path) {
    std::vector<Pt> out;
    for (int32_t k = 0; k < path.PointCount(); ++k) {
        double x, y, s;
        path.GetPoint(k, &x, &y, &s);
        EXPECT_EQ(s, 100.0);
        out.push_back({x, y});
    }
    return out;
}

// Cells read back 0 or -1 only.
bool OnlyFreeOrForbidden(const CGrid& g) {
    for (int32_t h = 0; h < g.HCells(); ++h) {
        for (int32_t v = 0; v < g.VCells(); ++v) {
            const int32_t c = g.GetCell(h, v);
            if (c != 0 && c != -1) return false;
        }
    }
    return true;
}

// The cells a found path visits, start cell to goal cell; every point but
// the first and last must be the exact centre of its cell.
std::vector<std::pair<int, int>> PathCells(const CGrid& g, const CPath& path, int hs, int vs, int hg, int vg) {
    std::vector<std::pair<int, int>> cells{{hs, vs}};
    const std::vector<Pt> pts = Points(path);
    for (size_t k = 1; k + 1 < pts.size(); ++k) {
        const int h = static_cast<int>(std::floor((pts[k].x - g.Left()) / g.CellWidth()));
        const int v = static_cast<int>(std::floor((pts[k].y - g.Top()) / g.CellHeight()));
        EXPECT_EQ(pts[k].x, g.Left() + h * g.CellWidth() + g.CellWidth() / 2);
        EXPECT_EQ(pts[k].y, g.Top() + v * g.CellHeight() + g.CellHeight() / 2);
        cells.push_back({h, v});
    }
    if (hs != hg || vs != vg) cells.push_back({hg, vg});
    return cells;
}

TEST_F(GridTest, RandomGridsAgreeWithNetworkx) {
    const char* root = std::getenv("QUILL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::mt19937 rng(2142);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::ostringstream json;
    json << "[";
    int cases = 0, found = 0;
    for (int round = 0; round < 300; ++round) {
        const int hc = uniform(1, 30), vc = uniform(1, 30), cw = uniform(1, 20), ch = uniform(1, 20);
        const int left = uniform(-50, 50), top = uniform(-50, 50);
        const double density = uniform(0, 45) / 100.0;
        const int id = MPGrid_Create(left, top, hc, vc, cw, ch);
        ASSERT_GE(id, 0);
        CGrid* g = MPGrid_Get(id);
        for (int h = 0; h < hc; ++h) {
            for (int v = 0; v < vc; ++v) {
                if (std::uniform_real_distribution<double>(0, 1)(rng) < density) g->AddCell(h, v);
            }
        }
        for (int q = 0; q < 4; ++q) {
            const int hs = uniform(0, hc - 1), vs = uniform(0, vc - 1), hg = uniform(0, hc - 1), vg = uniform(0, vc - 1);
            if (g->GetCell(hs, vs) < 0 || g->GetCell(hg, vg) < 0) continue;
            // Points anywhere inside their cells.
            const double startX = left + hs * cw + uniform(0, cw - 1), startY = top + vs * ch + uniform(0, ch - 1);
            const double goalX = left + hg * cw + uniform(0, cw - 1), goalY = top + vg * ch + uniform(0, ch - 1);
            const bool diagonal = (q % 2) == 1;
            CPath path;
            const bool ok = g->FindPath(&path, startX, startY, goalX, goalY, diagonal);
            ASSERT_TRUE(OnlyFreeOrForbidden(*g));
            if (cases++ > 0) json << ",";
            json << "{\"cells\":[";
            for (int h = 0; h < hc; ++h) {
                json << (h ? ",[" : "[");
                for (int v = 0; v < vc; ++v) json << (v ? "," : "") << g->GetCell(h, v);
                json << "]";
            }
            json << "],\"start\":[" << hs << "," << vs << "],\"goal\":[" << hg << "," << vg
                 << "],\"diagonal\":" << (diagonal ? "true" : "false") << ",\"found\":" << (ok ? "true" : "false")
                 << ",\"path\":[";
            if (ok) {
                ++found;
                const std::vector<Pt> pts = Points(path);
                ASSERT_GE(pts.size(), 2u);
                EXPECT_EQ(pts.front().x, startX);
                EXPECT_EQ(pts.front().y, startY);
                EXPECT_EQ(pts.back().x, goalX);
                EXPECT_EQ(pts.back().y, goalY);
                bool first = true;
                for (auto [h, v] : PathCells(*g, path, hs, vs, hg, vg)) {
                    json << (first ? "" : ",") << "[" << h << "," << v << "]";
                    first = false;
                }
            } else {
                EXPECT_EQ(path.PointCount(), 0);
            }
            json << "]}";
        }
        MPGrid_Destroy(id);
    }
    json << "]";
    ASSERT_GT(found, 100);
    ASSERT_LT(found, cases);  // some searches must fail too
    char name[] = "/tmp/quill_grid_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(name) << json.str();
    const RunResult run = RunProgram("/usr/bin/python3", std::string(root) + "/tests/Files/Motion/grid_oracle.py < " + name);
    std::remove(name);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find(std::to_string(cases) + " passed, 0 failed"), std::string::npos) << run.out;
}

// Columns h across, rows v down; '#' forbidden.
//     h: 0 1 2
//  v0:   S . .
//  v1:   . # .
//  v2:   . . .
//  v3:   # . G
// The shortest corner-safe route is 4 steps, (0,0) (0,1) (0,2) (1,2) (2,3),
// but (1,2) is reached from (0,2) after (1,3) and (2,2) were reached, so its
// diagonal to the goal is not taken: the search finds 5 steps.
TEST_F(GridTest, DiagonalNotTakenPastAReachedSideCellGivesOneStepMore) {
    const int id = MPGrid_Create(0, 0, 3, 4, 10, 10);
    CGrid* g = MPGrid_Get(id);
    g->AddCell(1, 1);
    g->AddCell(0, 3);
    CPath path;
    ASSERT_TRUE(g->FindPath(&path, 5, 5, 25, 35, true));
    EXPECT_EQ(path.PointCount(), 6);  // start, 4 centres, goal: 5 steps
    const std::vector<Pt> pts = Points(path);
    // No step passes (0,3) or (1,1) at a corner.
    for (size_t k = 1; k < pts.size(); ++k) {
        const int h0 = static_cast<int>(pts[k - 1].x) / 10, v0 = static_cast<int>(pts[k - 1].y) / 10;
        const int h1 = static_cast<int>(pts[k].x) / 10, v1 = static_cast<int>(pts[k].y) / 10;
        ASSERT_LE(std::abs(h1 - h0) + std::abs(v1 - v0), 2);
        if (h0 != h1 && v0 != v1) {
            EXPECT_EQ(g->GetCell(h0, v1), 0) << k;
            EXPECT_EQ(g->GetCell(h1, v0), 0) << k;
        }
    }
    // Without diagonals the route is 5 steps too.
    CPath straight;
    ASSERT_TRUE(g->FindPath(&straight, 5, 5, 25, 35, false));
    EXPECT_EQ(straight.PointCount(), 6);
}

TEST_F(GridTest, SearchEdgeCases) {
    const int id = MPGrid_Create(0, 0, 4, 4, 32, 32);
    CGrid* g = MPGrid_Get(id);
    CPath path;
    // Start and goal in one cell: the two points only.
    ASSERT_TRUE(g->FindPath(&path, 3, 4, 20, 30, false));
    ASSERT_EQ(path.PointCount(), 2);
    EXPECT_EQ(Points(path)[0].x, 3);
    EXPECT_EQ(Points(path)[1].y, 30);
    // A goal on a forbidden cell, outside the grid or at its far edge leaves
    // the path as it was.
    g->AddCell(3, 3);
    struct Goal {
        double x, y;
    };
    for (Goal goal : {Goal{100, 100}, Goal{128, 10}, Goal{10, 128}, Goal{-1, 10}, Goal{10, -0.5}}) {
        CPath kept;
        kept.AddPoint(7, 7, 50);
        EXPECT_FALSE(g->FindPath(&kept, 3, 4, goal.x, goal.y, true)) << goal.x << "," << goal.y;
        ASSERT_EQ(kept.PointCount(), 1);
        double x, y, s;
        kept.GetPoint(0, &x, &y, &s);
        EXPECT_EQ(s, 50);
    }
    EXPECT_FALSE(g->FindPath(nullptr, 3, 4, 40, 40, true));
    // Reachable only diagonally between two forbidden cells that touch at a
    // corner: not found.
    g->ClearAll();
    g->AddCell(1, 0);
    g->AddCell(0, 1);
    CPath none;
    EXPECT_FALSE(g->FindPath(&none, 5, 5, 40, 40, true));
    EXPECT_TRUE(OnlyFreeOrForbidden(*g));
    EXPECT_EQ(g->GetCell(1, 0), -1);
    EXPECT_EQ(g->GetCell(2, 2), 0);
    // The grid-table forms ignore bad ids.
    EXPECT_EQ(MPGrid_Get(id + 1), nullptr);
    EXPECT_EQ(MPGrid_Get(-1), nullptr);
    MPGrid_Destroy(id + 5);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(GridTest, RectanglesTruncateTowardsZeroAndClip) {
    const int id = MPGrid_Create(0, 0, 5, 3, 32, 32);
    CGrid* g = MPGrid_Get(id);
    g->AddRectangle(-10, 0, -5, 0);  // (-10 / 32, -5 / 32) truncate to column 0
    EXPECT_EQ(g->GetCell(0, 0), -1);
    EXPECT_EQ(g->GetCell(1, 0), 0);
    g->AddRectangle(200, 95, 64, 40);  // corners in either order, clipped
    for (int h = 0; h < 5; ++h) {
        for (int v = 0; v < 3; ++v) {
            const bool in = (h >= 2 && v >= 1) || (h == 0 && v == 0);
            EXPECT_EQ(g->GetCell(h, v), in ? -1 : 0) << h << "," << v;
        }
    }
    g->ClearRectangle(70, 33, 70, 33);
    EXPECT_EQ(g->GetCell(2, 1), 0);
    g->AddRectangle(-1e30, -1e30, 1e30, 1e30);
    EXPECT_EQ(g->GetCell(4, 2), -1);
    g->ClearRectangle(-500, -500, -100, -100);  // wholly outside: nothing
    EXPECT_EQ(g->GetCell(0, 0), -1);
    EXPECT_EQ(g->GetCell(9, 0), -1);  // outside the grid reads -1
}

TEST_F(GridTest, CreateRefusesBadSizes) {
    struct Case {
        int h, v, w, ht;
    };
    for (Case c : {Case{0, 3, 8, 8}, Case{3, 0, 8, 8}, Case{3, 3, 0, 8}, Case{3, 3, 8, -2}, Case{-1, -1, 8, 8},
                   Case{100000, 100000, 1, 1}, Case{INT32_MAX, INT32_MAX, 1, 1}, Case{65536, 4096, 1, 1}}) {
        g_reports.clear();
        EXPECT_EQ(MPGrid_Create(0, 0, c.h, c.v, c.w, c.ht), -1) << c.h << "x" << c.v;
        EXPECT_EQ(g_reports.size(), 1u);
    }
    // The ids are the first empty slots.
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 1, 1), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 1, 1), 1);
    MPGrid_Destroy(0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 1, 1), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 1, 1), 2);
}

TEST_F(GridTest, AWideFrontierGrowsTheQueueTo8192AndFindsTheSamePath) {
    MPGrid_FreeAll();
    EXPECT_EQ(MPGrid_QueueCapacity(), 0);
    // From the middle of an open 3000 x 3000 grid the frontier is a diamond
    // of up to about 6000 cells.
    const int id = MPGrid_Create(0, 0, 3000, 3000, 1, 1);
    CGrid* g = MPGrid_Get(id);
    CPath first, again;
    ASSERT_TRUE(g->FindPath(&first, 1500, 1500, 2999, 2999, false));
    EXPECT_EQ(MPGrid_QueueCapacity(), 8192);
    EXPECT_EQ(first.PointCount(), 1499 * 2 + 1);  // Manhattan steps + 1 points
    ASSERT_TRUE(g->FindPath(&again, 1500, 1500, 2999, 2999, false));
    EXPECT_EQ(MPGrid_QueueCapacity(), 8192);
    const std::vector<Pt> a = Points(first), b = Points(again);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].x, b[k].x);
        EXPECT_EQ(a[k].y, b[k].y);
    }
    // A small search afterwards keeps the grown queue.
    const int small = MPGrid_Create(0, 0, 3, 3, 1, 1);
    CPath p;
    EXPECT_TRUE(MPGrid_Get(small)->FindPath(&p, 0, 0, 2, 2, true));
    EXPECT_EQ(MPGrid_QueueCapacity(), 8192);
}

}  // namespace
