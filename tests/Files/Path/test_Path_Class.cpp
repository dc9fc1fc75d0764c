// CPath and the path table: the edge cases of straight and smooth paths as
// tables; smooth curves, distances, length, time and positions against the
// numpy models of path_model.py; the control-point edits against its Python
// model; and the table's copies, names and slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics_API/ImageTestSupport.h"
#include "Files/Path/Path_Main.h"
#include "PathTestSupport.h"

namespace {

using pathtest::AddPoints;
using pathtest::Json;
using pathtest::RunModel;

struct At {
    double t, x, y, speed;
};

// A path as built, and what it computes to.
struct Case {
    const char* what;
    std::function<void(CPath&)> build;
    int32_t computed;  // computed points, -1 not checked
    // NaN leaves this unchecked as well, as for the time.
    double length;
    double time;  // NaN: not checked
    std::vector<At> at;
};

// At speed 100 a path's time equals its length; otherwise a segment takes its length divided by
// its mean speed over 100. Speeds 100 and 50 over 100 pixels average 75, which gives 100 / 0.75,
// about 133.3. Positions run from 0 to 1 by distance travelled, not by point index, and values
// outside that range are held to the ends.
TEST(PathCases, LengthsTimesAndPositions) {
    const double root2 = std::sqrt(2.0);
    const std::vector<Case> cases = {
        {"straight open L",
         [](CPath& p) {
             // A new path is closed, so open cases must say so. The length is 200, so t = 0.75 is
             // distance 150: 50 pixels into the second leg, at (100, 50).
             p.SetClosed(false);
             AddPoints(p, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
         },
         3,
         200,
         200,
         {{0.5, 100, 0, 100}, {0.75, 100, 50, 100}, {-0.5, 0, 0, 100}, {2, 100, 100, 100}}},
        {"straight closed L",
         [](CPath& p) {
             // Left closed, the path gets a fourth computed point back at the first one, and the
             // diagonal leg adds 100 * sqrt(2) to the length. Position 1 is therefore the start
             // again.
             AddPoints(p, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
         },
         4,
         200 + 100 * root2,
         NAN,
         {{1, 0, 0, 100}, {2, 0, 0, 100}}},
        {"speeds 100 and 50",
         [](CPath& p) {
             p.SetClosed(false);
             AddPoints(p, {{0, 0, 100}, {100, 0, 50}});
         },
         2,
         100,
         100 / 0.75,
         {{0.5, 50, 0, 75}}},
        {"smooth with 2 points is the segment",
         [](CPath& p) {
             // Two points leave no room for a curve, so only the two ends are computed. Speed runs
             // linearly between them: at t = 0.25 it is 100 - 0.25 * 40 = 90.
             p.SetKind(PATH_KIND_SMOOTH);
             p.SetClosed(false);
             AddPoints(p, {{10, 20, 100}, {110, 20, 60}});
         },
         2,
         100,
         NAN,
         {{0, 10, 20, 100}, {0.25, 35, 20, 90}, {1, 110, 20, 60}}},
        {"smooth with 3 points from the first to the last",
         [](CPath& p) {
             // Three open points make a single curve of 15 points, and the first and last control
             // points are added around it, which gives 17.
             p.SetKind(PATH_KIND_SMOOTH);
             p.SetClosed(false);
             AddPoints(p, {{0, 0, 100}, {200, 0, 100}, {200, 200, 100}});
         },
         17,
         NAN,
         NAN,
         {{0, 0, 0, 100}, {1, 200, 200, 100}}},
        {"smooth closed at precision 0 has nothing",
         [](CPath& p) {
             // Precision 0 leaves a closed smooth path without computed points, though it has
             // control points. Positions then give the same (0, 0) at speed 100 as a path with no
             // points.
             p.SetKind(PATH_KIND_SMOOTH);
             p.SetPrecision(0);
             AddPoints(p, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
         },
         0,
         0,
         0,
         {{0.5, 0, 0, 100}, {0, 0, 0, 100}}},
        {"one point, closed",
         [](CPath& p) {
             // The closing point repeats the only point, so there are two computed points but the
             // length is 0. A position must still come out as that point, not as the result of
             // dividing by the length.
             AddPoints(p, {{5, 6, 80}});
         },
         2,
         0,
         0,
         {{0.5, 5, 6, 80}}},
        {"no points", [](CPath&) {}, 0, 0, 0, {{0.5, 0, 0, 100}}},
        {"a kind of 5 computes straight",
         [](CPath& p) {
             // The kind is set after the points here, so the polyline already exists when the
             // out-of-range value arrives and must still be the straight one afterwards.
             p.SetClosed(false);
             AddPoints(p, {{0, 0, 100}, {200, 0, 100}, {200, 200, 100}});
             p.SetKind(5);
         },
         3,
         400,
         NAN,
         {{0.5, 200, 0, 100}}},
        {"zero-length segment in the middle",
         [](CPath& p) {
             // Two points share (50, 0) with speeds 20 and 40. At t = 0.5, exactly on them, the
             // later one's speed of 40 is expected; at t = 0.25 the speed is halfway from 100 to
             // 20, which is 60.
             p.SetClosed(false);
             AddPoints(p, {{0, 0, 100}, {50, 0, 20}, {50, 0, 40}, {100, 0, 100}});
         },
         4,
         100,
         NAN,
         {{0.5, 50, 0, 40}, {0.25, 25, 0, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPath p;
        c.build(p);
        if (c.computed >= 0) {
            EXPECT_EQ(p.GetComputedCount(), c.computed);
        }
        // NaN never compares equal, even to itself, so the unchecked mark has to be tested with
        // isnan.
        if (!std::isnan(c.length)) {
            EXPECT_NEAR(p.GetLength(), c.length, 1e-3);
        }
        if (!std::isnan(c.time)) {
            EXPECT_NEAR(p.GetTime(), c.time, 1e-2);
        }
        for (const At& a : c.at) {
            double x, y, s;
            p.GetPosition(a.t, &x, &y, &s);
            EXPECT_NEAR(x, a.x, 1e-3) << "t " << a.t;
            EXPECT_NEAR(y, a.y, 1e-3) << "t " << a.t;
            EXPECT_NEAR(s, a.speed, 1e-3) << "t " << a.t;
        }
    }
}

// A setting or an edit, and the control points and settings it leaves.
struct EditCase {
    const char* what;
    std::function<void(CPath&)> edit;
    int32_t kind, precision;
    bool closed;
    std::vector<PathPoint> points;
};

// Each edit runs on its own new path holding the same three points, so a row lists the whole state
// it expects, including settings the edit should leave alone.
TEST(PathCases, SettingsAndPointEdits) {
    const std::vector<PathPoint> three = {{0, 0, 100}, {10, 5, 50}, {20, 0, 25}};
    // SetKind(-1) is preceded by SetKind(1) because a new path is already of kind 0, and the fall
    // back to 0 would not show. Inserting accepts an index equal to the count, which appends,
    // while deleting and changing accept only existing indices; other indices leave the points as
    // they were. Appending a path to itself must double it to six points, although the list being
    // read is the one that grows.
    const std::vector<EditCase> cases = {
        {"new path", [](CPath&) {}, 0, 4, true, three},
        {"SetKind(5)", [](CPath& p) { p.SetKind(5); }, 0, 4, true, three},
        {"SetKind(-1)", [](CPath& p) { p.SetKind(1), p.SetKind(-1); }, 0, 4, true, three},
        {"SetKind(1)", [](CPath& p) { p.SetKind(1); }, 1, 4, true, three},
        {"SetPrecision(12)", [](CPath& p) { p.SetPrecision(12); }, 0, 8, true, three},
        {"SetPrecision(-3)", [](CPath& p) { p.SetPrecision(-3); }, 0, 0, true, three},
        {"Reverse", [](CPath& p) { p.Reverse(); }, 0, 4, true, {{20, 0, 25}, {10, 5, 50}, {0, 0, 100}}},
        {"DeletePoint(-1)", [](CPath& p) { p.DeletePoint(-1); }, 0, 4, true, three},
        {"DeletePoint(count)", [](CPath& p) { p.DeletePoint(3); }, 0, 4, true, three},
        {"DeletePoint(1)", [](CPath& p) { p.DeletePoint(1); }, 0, 4, true, {three[0], three[2]}},
        {"InsertPoint(count + 1)", [](CPath& p) { p.InsertPoint(4, 1, 1, 1); }, 0, 4, true, three},
        {"InsertPoint(-1)", [](CPath& p) { p.InsertPoint(-1, 1, 1, 1); }, 0, 4, true, three},
        {"InsertPoint(count)",
         [](CPath& p) { p.InsertPoint(3, 1, 2, 3); },
         0,
         4,
         true,
         {three[0], three[1], three[2], {1, 2, 3}}},
        {"InsertPoint(0)",
         [](CPath& p) { p.InsertPoint(0, 1, 2, 3); },
         0,
         4,
         true,
         {{1, 2, 3}, three[0], three[1], three[2]}},
        {"ChangePoint(3)", [](CPath& p) { p.ChangePoint(3, 9, 9, 9); }, 0, 4, true, three},
        {"ChangePoint(2)", [](CPath& p) { p.ChangePoint(2, 9, 8, 7); }, 0, 4, true, {three[0], three[1], {9, 8, 7}}},
        {"Clear keeps the settings", [](CPath& p) { p.SetClosed(false), p.Clear(); }, 0, 4, false, {}},
        {"Append of itself",
         [](CPath& p) { p.Append(&p); },
         0,
         4,
         true,
         {three[0], three[1], three[2], three[0], three[1], three[2]}},
        {"Append of nothing", [](CPath& p) { p.Append(nullptr); }, 0, 4, true, three},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPath p;
        for (const PathPoint& q : three) p.AddPoint(q.x, q.y, q.speed);
        c.edit(p);
        EXPECT_EQ(p.GetKind(), c.kind);
        EXPECT_EQ(p.GetPrecision(), c.precision);
        EXPECT_EQ(p.GetClosed(), c.closed);
        // The loop below indexes the expected points by this count, so a mismatch has to stop the
        // test here.
        ASSERT_EQ(p.GetCount(), static_cast<int32_t>(c.points.size()));
        for (int32_t i = 0; i < p.GetCount(); ++i) {
            const PathPoint q = p.GetPoint(i);
            EXPECT_EQ(q.x, c.points[i].x) << i;
            EXPECT_EQ(q.y, c.points[i].y) << i;
            EXPECT_EQ(q.speed, c.points[i].speed) << i;
        }
        // Out of range, the fixed point; the polyline follows every edit.
        const PathPoint none = p.GetPoint(p.GetCount());
        // This fallback has speed 1, unlike GetPosition on a path without points, which gives
        // speed 100.
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(none.speed, 1.0f);
        // A copy made from the edited path must have the same number of computed points and, with
        // no tolerance, the same length.
        CPath again;
        again.Assign(p);
        EXPECT_EQ(again.GetComputedCount(), p.GetComputedCount());
        EXPECT_EQ(again.GetLength(), p.GetLength());
    }
}

// ------------------------------------------------------------ the numpy models

// Reads "tag n" then n lines of k numbers.
std::vector<std::vector<double>> Section(std::istream& in, const char* tag, int k, std::vector<double>* extra = nullptr,
                                         int extraCount = 0) {
    std::string word;
    // If the model failed and its output is empty, this stays 0: the tag check reports the
    // problem, and the caller gets no rows.
    size_t n = 0;
    in >> word >> n;
    // This has to be an EXPECT, since a fatal GoogleTest assertion can only be used in a function
    // returning void. Reading goes on from wherever the stream stands, so callers must ask for
    // sections in the order the model prints them.
    EXPECT_EQ(word, tag);
    // Extra numbers stand between the count and the rows, so they must be read before the rows
    // are.
    if (extra != nullptr) {
        extra->resize(static_cast<size_t>(extraCount));
        for (double& v : *extra) in >> v;
    }
    std::vector<std::vector<double>> rows(n, std::vector<double>(static_cast<size_t>(k)));
    for (auto& r : rows)
        for (double& v : r) in >> v;
    return rows;
}

// All paths are built first and sent to the model in one run, then compared while its output is
// read path by path: curve, lengths, positions.
TEST(PathModels, SmoothCurvesDistancesAndPositionsMatchNumpy) {
    // Legs of 60 pixels and more, so every curve is cut to the full depth.
    struct Smooth {
        std::vector<PathPoint> points;
        bool closed;
    };
    const std::vector<Smooth> paths = {
        {{{0, 0, 100}, {300, 40, 50}, {320, 300, 150}, {40, 260, 100}, {-100, 500, 30}}, false},
        {{{50, 50, 100}, {400, 80, 100}, {350, 420, 60}}, true},
        {{{0, 0, 100}, {1000, 0, 100}, {1000, 1000, 100}, {0, 1000, 100}}, true},
    };
    // The fixed seed repeats the same positions from run to run, so a failure can be reproduced.
    std::mt19937 rng(45);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Json in;
    in.Open("{\"paths\": [");
    // The paths and their positions are kept until the model has answered, because the comparison
    // needs the same objects and values that were sent.
    std::vector<CPath> built(paths.size());
    std::vector<std::vector<double>> ts(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        CPath& p = built[i];
        p.SetKind(PATH_KIND_SMOOTH);
        p.SetClosed(paths[i].closed);
        for (const PathPoint& q : paths[i].points) p.AddPoint(q.x, q.y, q.speed);
        for (int k = 0; k < 40; ++k) ts[i].push_back(uniform(rng));
        // The JSON carries the path's own computed points beside its control points. Json::Number
        // writes nine significant digits, which is enough to get each float back exactly.
        in.Item(i).Raw("{\"closed\": ").Raw(paths[i].closed ? "true" : "false").Raw(", \"points\": ");
        in.Points(paths[i].points).Raw(", \"computed\": ").Computed(p).Raw(", \"ts\": ").Numbers(ts[i]).Raw("}");
    }
    in.Raw("]}");
    std::istringstream out(RunModel("smooth", in.Text()));
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        const CPath& p = built[i];
        const PathComputedPoint* c = p.GetComputed();
        // The curves: 15 points of B(k / 16) each, within float32 rounding.
        const auto curve = Section(out, "curve", 3);
        // The sizes must agree before c is indexed by the rows of the model's curve.
        ASSERT_EQ(p.GetComputedCount(), static_cast<int32_t>(curve.size()));
        // An open path has two curves fewer than it has points, a closed one has one per point.
        // The five-point open path gives 3 * 15 + 2 = 47 points, its two ends included; the closed
        // triangle gives 3 * 15 + 1 = 46.
        const size_t curves = paths[i].points.size() - (paths[i].closed ? 0 : 2);
        EXPECT_EQ(curve.size(), curves * 15 + (paths[i].closed ? 1 : 2));
        for (size_t k = 0; k < curve.size(); ++k) {
            EXPECT_NEAR(c[k].x, curve[k][0], 1e-3) << k;
            EXPECT_NEAR(c[k].y, curve[k][1], 1e-3) << k;
            EXPECT_NEAR(c[k].speed, curve[k][2], 1e-4) << k;
        }
        // The float32 sums are the same sums: equal to the last bit.
        std::vector<double> lengthTime;
        // The path's length and time come on the header of this section, ahead of one distance per
        // computed point.
        const auto dist = Section(out, "lengths", 1, &lengthTime, 2);
        ASSERT_EQ(dist.size(), curve.size());
        // The model's number is read as a double and has to be narrowed to float before an exact
        // comparison makes sense.
        EXPECT_EQ(p.GetLength(), static_cast<float>(lengthTime[0]));
        EXPECT_EQ(p.GetTime(), static_cast<float>(lengthTime[1]));
        for (size_t k = 0; k < dist.size(); ++k) EXPECT_EQ(c[k].distance, static_cast<float>(dist[k][0])) << k;
        const auto pos = Section(out, "positions", 3);
        ASSERT_EQ(pos.size(), ts[i].size());
        for (size_t k = 0; k < pos.size(); ++k) {
            double x, y, s;
            p.GetPosition(ts[i][k], &x, &y, &s);
            EXPECT_NEAR(x, pos[k][0], 1e-3) << ts[i][k];
            EXPECT_NEAR(y, pos[k][1], 1e-3) << ts[i][k];
            EXPECT_NEAR(s, pos[k][2], 1e-3) << ts[i][k];
        }
    }
}

TEST(PathModels, EditsAboutTheCentreMatchThePythonModel) {
    // The points are uneven on purpose for the centre: the middle of their bounding box is (105,
    // 70), while their mean is (77.5, 55). An edit made about the wrong one of the two would
    // differ from the model.
    const std::vector<PathPoint> points = {{10, 20, 100}, {250, -30, 40}, {90, 170, 70}, {-40, 60, 130}};
    // This list goes to the model, and the path called second holds the same points for Append;
    // the two must be changed together.
    const std::vector<PathPoint> other = {{5, 5, 10}, {6, 7, 20}};
    // The arguments are written twice, in args for the model and inside apply for the path, and
    // must stay equal for the comparison to mean anything.
    struct Edit {
        const char* op;
        std::vector<double> args;
        std::function<void(CPath&, const CPath&)> apply;
    };
    const std::vector<Edit> edits = {
        {"mirror", {}, [](CPath& p, const CPath&) { p.Mirror(); }},
        {"flip", {}, [](CPath& p, const CPath&) { p.Flip(); }},
        {"rotate", {90}, [](CPath& p, const CPath&) { p.Rotate(90); }},
        {"rotate", {-33.5}, [](CPath& p, const CPath&) { p.Rotate(-33.5); }},
        {"rescale", {2, 0.5}, [](CPath& p, const CPath&) { p.Rescale(2, 0.5); }},
        {"rescale", {-1, 3}, [](CPath& p, const CPath&) { p.Rescale(-1, 3); }},
        {"shift", {12.5, -7}, [](CPath& p, const CPath&) { p.Shift(12.5, -7); }},
        {"append", {}, [](CPath& p, const CPath& o) { p.Append(&o); }},
    };
    CPath second;
    AddPoints(second, {{5, 5, 10}, {6, 7, 20}});
    Json in;
    in.Open("{\"cases\": [");
    std::vector<CPath> edited(edits.size());
    for (size_t i = 0; i < edits.size(); ++i) {
        // Each edit starts again from the original points, so the cases do not build on one
        // another and can be reordered freely.
        for (const PathPoint& q : points) edited[i].AddPoint(q.x, q.y, q.speed);
        edits[i].apply(edited[i], second);
        in.Item(i).Raw("{\"op\": \"").Raw(edits[i].op).Raw("\", \"args\": ").Numbers(edits[i].args);
        in.Raw(", \"points\": ").Points(points).Raw(", \"other\": ").Points(other).Raw("}");
    }
    in.Raw("]}");
    std::istringstream out(RunModel("edits", in.Text()));
    for (size_t i = 0; i < edits.size(); ++i) {
        // The index is part of the trace because rotate and rescale each appear twice.
        SCOPED_TRACE(std::string(edits[i].op) + " " + std::to_string(i));
        const auto want = Section(out, "points", 3);
        ASSERT_EQ(edited[i].GetCount(), static_cast<int32_t>(want.size()));
        for (int32_t k = 0; k < edited[i].GetCount(); ++k) {
            const PathPoint q = edited[i].GetPoint(k);
            EXPECT_NEAR(q.x, want[k][0], 1e-3) << k;
            EXPECT_NEAR(q.y, want[k][1], 1e-3) << k;
            // Speeds are compared exactly, unlike the coordinates, which go through arithmetic and
            // get a tolerance.
            EXPECT_EQ(q.speed, static_cast<float>(want[k][2])) << k;
        }
    }
}

// ------------------------------------------------------------ the table

std::string g_Reports;
// Each report ends in a newline, so a second one would show up in the exact comparisons of
// g_Reports below.
void Collect(const char* text, bool) { g_Reports += text, g_Reports += '\n'; }

TEST(PathTable, NamesCopiesAndSlots) {
    // The indices and generated names checked below count from 0, so the table has to be empty at
    // the start.
    Path_Init();
    Error_SetReportSink(Collect);
    g_Reports.clear();
    // The two declarators are evaluated from left to right, so a gets the first slot and b the
    // second.
    const int32_t a = Path_Add(), b = Path_Add();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_STREQ(Path_Name(b), "__newpath1");
    // This pointer is still used after Path_Duplicate and Path_Add have made the table longer, so
    // the test depends on a path staying at its address while slots are added.
    CPath* pa = Path_Data(a);
    // All three settings differ from those of a new path, which is straight, closed and of
    // precision 4, so a copy that lost its settings would be noticed.
    pa->SetKind(PATH_KIND_SMOOTH);
    pa->SetPrecision(6);
    pa->SetClosed(false);
    AddPoints(*pa, {{0, 0, 100}, {40, 0, 100}, {40, 40, 50}});

    // Assigning a path to itself reports and changes nothing.
    EXPECT_FALSE(Path_Assign(a, a));
    EXPECT_EQ(g_Reports, "ERROR: Can not assign a path to itself!\n");
    EXPECT_EQ(pa->GetCount(), 3);

    const int32_t d = Path_Duplicate(a);
    EXPECT_EQ(d, 2);
    // The copy is named after its own index, not after the path it came from.
    EXPECT_STREQ(Path_Name(d), "__newpath2");
    ASSERT_TRUE(Path_Exists(d));
    EXPECT_EQ(Path_Data(d)->GetLength(), pa->GetLength());
    EXPECT_EQ(Path_Data(d)->GetPrecision(), 6);
    EXPECT_FALSE(Path_Data(d)->GetClosed());

    // Deleted slots stay empty: the next path takes a new index.
    EXPECT_TRUE(Path_Delete(b));
    // Deleting an empty slot reports failure through the result alone.
    EXPECT_FALSE(Path_Delete(b));
    EXPECT_STREQ(Path_Name(b), "<undefined>");
    EXPECT_EQ(Path_Find("__newpath1"), -1);
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_STREQ(Path_Name(3), "__newpath3");
    EXPECT_EQ(Path_Find("__newpath3"), 3);
    // Duplicating an empty slot must not use up an index either: the count checked further down is
    // still 4.
    EXPECT_EQ(Path_Duplicate(b), -1);

    // Assign into an empty slot makes a path there; out of range is false.
    EXPECT_TRUE(Path_Assign(b, a));
    ASSERT_TRUE(Path_Exists(b));
    EXPECT_EQ(Path_Data(b)->GetComputedCount(), pa->GetComputedCount());
    // Index 4 is one past the last slot: assigning fills empty slots but does not extend the
    // table.
    EXPECT_FALSE(Path_Assign(4, a));
    EXPECT_FALSE(Path_Assign(-1, a));
    EXPECT_FALSE(Path_Assign(a, 7));
    EXPECT_EQ(Path_Number(), 4);
    // The text is unchanged since the self-assignment, so none of the failed calls after it
    // reported an error.
    EXPECT_EQ(g_Reports, "ERROR: Can not assign a path to itself!\n");

    // The sink and the table are shared by the whole program, so both are put back for the tests
    // that follow.
    Error_SetReportSink(nullptr);
    Path_Init();
    EXPECT_EQ(Path_Number(), 0);
}

}  // namespace
