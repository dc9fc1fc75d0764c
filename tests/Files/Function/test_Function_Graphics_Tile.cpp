// The tile built-ins through the function table over a room the asset
// writer made, booted through the program's start-up on the test back ends:
// the definition tiles as the getters read them, ids, setters, the array
// order the setters keep, the layer operations, tile_layer_find against
// tile_find_oracle.py (numpy's float32, with a tie float32 makes and float64
// does not), the results left untouched in a room without tiles, and the
// three messages.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "Files/Code/Code_Error.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "FunctionTestSupport.h"
#include "TileGame.h"
#include "support/MiniWorld.h"

namespace {

using fntest::Call;
using fntest::Real;

// Holds the message texts in the order they arrive, so a test can check the exact list and not
// just that something was said. A null text is stored as an empty string and still counts as a
// report.
std::vector<std::string> g_Reports;
void Capture(const char* text, bool) { g_Reports.push_back(text != nullptr ? text : ""); }

using builtincalls::CallReal;
using builtincalls::CallVoid;
std::vector<double> Ids(RValue r) { return builtincalls::Reals(std::move(r)); }
std::vector<double> IdsAtDepth(double depth) { return Ids(Call("tile_get_ids_at_depth", {Real(depth)})); }
std::vector<double> AllIds() { return Ids(Call("tile_get_ids", std::vector<RValue>{})); }

// tile_add with background 0.
double Add(double left, double top, double w, double h, double x, double y, double depth) {
    return CallReal("tile_add", {0, left, top, w, h, x, y, depth});
}

class TileBuiltins : public ::testing::Test {
  protected:
    void SetUp() override { StartWith(true); }
    // Can run again inside a test, which is why it stops the world first and puts the shared code
    // slots and link record back to their defaults before booting. On a second run the sink from
    // the first is still installed during start-up, so the reports are cleared after Start and the
    // test begins with an empty list.
    void StartWith(bool definitionTiles) {
        world_.Stop();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        ASSERT_TRUE(world_.Start(tilegame::Game(definitionTiles))) << miniworld::g_Log;
        g_Reports.clear();
        Error_SetReportSink(Capture);
    }
    // The sink is removed before the world stops, so nothing said during shutdown reaches
    // g_Reports.
    void TearDown() override {
        Error_SetReportSink(nullptr);
        world_.Stop();
    }
    miniworld::MiniWorld world_;
};

TEST_F(TileBuiltins, TheRoomsDefinitionTilesReadBackFieldByField) {
    ASSERT_EQ(CallReal("tile_get_count", {}), 3);
    for (int32_t n = 0; n < 3; ++n) {
        const tilegame::DefTile& d = tilegame::kDefTiles[n];
        const double id = CallReal("tile_get_id", {double(n)});
        SCOPED_TRACE("tile " + std::to_string(n));
        // The wanted values are compared exactly. Alpha is worked out in float and then widened,
        // because 128/255 has no exact binary form and a double quotient would differ from the
        // single-precision value in its last digits. The blend getter is expected to give the low
        // 24 bits of the definition's colour, without the top byte.
        const struct {
            const char* getter;
            double want;
        } kFields[] = {
            {"tile_get_x", double(d.x)},
            {"tile_get_y", double(d.y)},
            {"tile_get_left", double(d.left)},
            {"tile_get_top", double(d.top)},
            {"tile_get_width", double(d.width)},
            {"tile_get_height", double(d.height)},
            {"tile_get_depth", double(d.depth)},
            {"tile_get_visible", 1},
            {"tile_get_xscale", 1},
            {"tile_get_yscale", 1},
            {"tile_get_blend", double(tilegame::kDefColour & 0xFFFFFF)},
            {"tile_get_alpha", double(128.0f / 255.0f)},
            {"tile_get_background", tilegame::kBackground},
        };
        for (const auto& f : kFields) EXPECT_EQ(CallReal(f.getter, {id}), f.want) << f.getter;
    }
    // The valid indices are 0 to 2. The index just below and the one just above both give -1, and
    // neither counts as an error worth a report.
    EXPECT_EQ(CallReal("tile_get_id", {-1}), -1);
    EXPECT_EQ(CallReal("tile_get_id", {3}), -1);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(TileBuiltins, IdsAreOneApartAndADeletedIdIsNeverGivenAgain) {
    const double a = Add(0, 0, 8, 8, 1, 2, 7);
    const double b = Add(0, 0, 8, 8, 3, 4, 7);
    EXPECT_EQ(b, a + 1);
    EXPECT_GT(a, CallReal("tile_get_id", {2})) << "after the room's own tiles";
    CallVoid("tile_delete", {b});
    EXPECT_EQ(CallReal("tile_exists", {b}), 0);
    // b was the newest tile when it was deleted, so a counter that stepped back, or a search for a
    // free id, would hand out b again. The expected b + 1 shows that the counter only depends on
    // what was given out.
    const double c = Add(0, 0, 8, 8, 3, 4, 7);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(CallReal("tile_exists", {a}), 1);
    // tile_delete moves the following records down one place.
    const std::vector<double> before = AllIds();
    CallVoid("tile_delete", {CallReal("tile_get_id", {1})});
    // The wanted list closes the gap and keeps the order: [t0, t1, t2, ...] becomes [t0, t2, ...].
    // Filling the hole with the last record would also leave the right set of ids, but would fail
    // here.
    std::vector<double> want = before;
    want.erase(want.begin() + 1);
    EXPECT_EQ(AllIds(), want);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(TileBuiltins, EachSetterChangesItsFieldAndSetDepthKeepsTheArrayOrder) {
    const double id = CallReal("tile_get_id", {1});
    const std::vector<double> order = AllIds();
    // Each row names a setter, the arguments that follow the tile id, and the getters that must
    // show the change. The rows run one after another on the same tile without a reset. Fractions
    // such as 12.5, -3.25 and 0.5 are exact in float, so they survive single-precision storage and
    // can be compared with EXPECT_EQ.
    const struct {
        const char* setter;
        std::vector<double> values;
        std::vector<std::pair<const char*, double>> reads;
    } kCases[] = {
        {"tile_set_visible", {0}, {{"tile_get_visible", 0}}},
        {"tile_set_background", {57}, {{"tile_get_background", 57}}},  // named or not
        {"tile_set_region",
         {1, 2, 3, 4},
         {{"tile_get_left", 1}, {"tile_get_top", 2}, {"tile_get_width", 3}, {"tile_get_height", 4}}},
        {"tile_set_position", {12.5, -3.25}, {{"tile_get_x", 12.5}, {"tile_get_y", -3.25}}},
        {"tile_set_depth", {-40}, {{"tile_get_depth", -40}}},
        {"tile_set_scale", {2, 0.5}, {{"tile_get_xscale", 2}, {"tile_get_yscale", 0.5}}},
        {"tile_set_blend", {0x123456}, {{"tile_get_blend", 0x123456}}},
        {"tile_set_alpha", {3.5}, {{"tile_get_alpha", 3.5}}},  // not limited
    };
    for (const auto& c : kCases) {
        std::vector<double> args{id};
        args.insert(args.end(), c.values.begin(), c.values.end());
        CallVoid(c.setter, args);
        for (const auto& [getter, want] : c.reads) EXPECT_EQ(CallReal(getter, {id}), want) << c.setter;
    }
    // The tile went from depth 100 to -40 on the way, so an array sorted by depth would have moved
    // it. Its index staying 1 is what lets callers walk tiles with tile_get_id while they change
    // depths.
    EXPECT_EQ(AllIds(), order) << "no setter reorders the array";
    EXPECT_EQ(CallReal("tile_get_id", {1}), id);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(TileBuiltins, LayerOperationsTouchExactlyTheTilesOfTheirDepth) {
    const double id0 = CallReal("tile_get_id", {0}), id1 = CallReal("tile_get_id", {1});
    const double id2 = CallReal("tile_get_id", {2});
    // Of the room's three tiles the first two share depth 100 and the third lies at -5. The
    // expected order is the array order, which the later checks in this test rely on too.
    EXPECT_EQ(IdsAtDepth(100), (std::vector<double>{id0, id1}));
    EXPECT_EQ(IdsAtDepth(99.5), std::vector<double>{}) << "an unused depth gives an empty array";

    // Hiding an unused depth changes nothing.
    CallVoid("tile_layer_hide", {99.5});
    for (double id : {id0, id1, id2}) EXPECT_EQ(CallReal("tile_get_visible", {id}), 1);
    CallVoid("tile_layer_hide", {100});
    // Adding the two flags checks both tiles at once: 0 means both are hidden, and 2 after the
    // show call means both are visible again.
    EXPECT_EQ(CallReal("tile_get_visible", {id0}) + CallReal("tile_get_visible", {id1}), 0);
    EXPECT_EQ(CallReal("tile_get_visible", {id2}), 1);
    CallVoid("tile_layer_show", {100});
    EXPECT_EQ(CallReal("tile_get_visible", {id0}) + CallReal("tile_get_visible", {id1}), 2);

    // The shift is relative to each tile's position: 5 is added to x and -2 to y. The third tile's
    // x must stay as defined because its depth is -5.
    CallVoid("tile_layer_shift", {100, 5, -2});
    EXPECT_EQ(CallReal("tile_get_x", {id1}), tilegame::kDefTiles[1].x + 5);
    EXPECT_EQ(CallReal("tile_get_y", {id1}), tilegame::kDefTiles[1].y - 2);
    EXPECT_EQ(CallReal("tile_get_x", {id2}), tilegame::kDefTiles[2].x);

    // This merges two layers, since the third tile is already at -5. The ids come back in array
    // order and not in the order in which the tiles joined the layer.
    CallVoid("tile_layer_depth", {100, -5});
    EXPECT_EQ(IdsAtDepth(-5), (std::vector<double>{id0, id1, id2})) << "array order kept";
    EXPECT_EQ(IdsAtDepth(100), std::vector<double>{});

    // A tile at a further depth shows that deleting layer -5 removes its three tiles and spares
    // the rest. Deleting layer 9 then empties the room, so the count must reach 0.
    const double extra = Add(0, 0, 4, 4, 0, 0, 9);
    CallVoid("tile_layer_delete", {-5});
    EXPECT_EQ(AllIds(), std::vector<double>{extra});
    CallVoid("tile_layer_delete", {9});
    EXPECT_EQ(CallReal("tile_get_count", {}), 0);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(TileBuiltins, DeleteAtTakesEveryTileHoldingThePointHalfOpen) {
    // Three tiles at depth 3 around x 10..30; the point (30, 5) lies on the
    // right edge of the first two (not held), inside the third.
    const double a = Add(0, 0, 20, 10, 10, 0, 3);  // x 10..30
    const double b = Add(0, 0, 10, 10, 15, 0, 3);  // x 15..25, scaled 2 below: 15..35
    const double c = Add(0, 0, 5, 10, 30, 0, 3);   // x 30..35
    const double other = Add(0, 0, 50, 50, 0, 0, 4);
    // With its width of 10 the tile would end at x 25 and miss the point at 30. Scaled by 2 it
    // spans 15 + 10 * 2 = 35 and holds it.
    CallVoid("tile_set_scale", {b, 2, 1});
    CallVoid("tile_layer_delete_at", {3, 30, 5});
    EXPECT_EQ(CallReal("tile_exists", {a}), 1) << "x + w is outside";
    EXPECT_EQ(CallReal("tile_exists", {b}), 0) << "the scale widens the tile";
    EXPECT_EQ(CallReal("tile_exists", {c}), 0) << "x itself is inside";
    EXPECT_EQ(CallReal("tile_exists", {other}), 1) << "another depth";
    // The second point lies exactly on the left edge of the first tile, which belongs to it, and
    // 9.5 is still above the bottom edge at 10. This removes the last tile of the layer.
    CallVoid("tile_layer_delete_at", {3, 10, 9.5});
    EXPECT_EQ(CallReal("tile_exists", {a}), 0);
    EXPECT_EQ(IdsAtDepth(3), std::vector<double>{});
}

// tile_layer_find over layers made with tile_add, each against the oracle.
TEST_F(TileBuiltins, LayerFindPicksTheNearerCentreAndTheEarlierOnTiesInSinglePrecision) {
    // These two calls remove the room's own tiles, so each case sees only the tiles it adds.
    CallVoid("tile_layer_delete", {100});
    CallVoid("tile_layer_delete", {-5});
    struct Tile {
        double x, y, w, h, xs, ys, depth;
    };
    struct Case {
        const char* what;
        std::vector<Tile> tiles;
        double depth, x, y;
        bool doubleDiffers;  // float64 would pick another tile
    };
    // 2^-24 below 0: the second tile's centre is nearer by 2^-24 in y,
    // which float32's sum near 1e6 cannot hold.
    const double tiny = -std::ldexp(1.0, -24);
    // In the first case the centres are (20, 20) and (10, 10), so from (12, 12) the squared
    // distances are 128 and 8 and the second tile wins. With scale 3 a 10 by 10 tile has its
    // centre at (15, 15), nearer to (14, 14) than (10, 10). In the last case both squared
    // distances are about 1000001, where neighbouring floats are 1/16 apart, so the difference of
    // about 2^-23 is lost and the earlier tile wins.
    const Case kCases[] = {
        {"the nearer centre wins", {{0, 0, 40, 40, 1, 1, 1}, {5, 5, 10, 10, 1, 1, 1}}, 1, 12, 12, false},
        {"equal distances: the earlier", {{0, 0, 20, 20, 1, 1, 1}, {4, 0, 12, 20, 1, 1, 1}}, 1, 10, 10, false},
        {"equal mirrored distances: the earlier", {{0, 0, 10, 10, 1, 1, 1}, {10, 0, 10, 10, 1, 1, 1}}, 1, 10, 5, false},
        {"scales move the centre", {{0, 0, 10, 10, 3, 3, 1}, {0, 0, 20, 20, 1, 1, 1}}, 1, 14, 14, false},
        {"another depth does not count", {{0, 0, 40, 40, 1, 1, 2}, {5, 5, 10, 10, 1, 1, 1}}, 2, 12, 12, false},
        {"no tile holds the point", {{0, 0, 10, 10, 1, 1, 1}}, 1, 10, 0, false},
        {"a tie float32 makes and float64 does not",
         {{-1000, 0, 4000, 2, 1, 1, 1}, {-1000, tiny, 4000, 2, 1, 1, 1}},
         1,
         0,
         0,
         true},
    };
    std::vector<std::string> lines;
    for (const Case& c : kCases) {
        std::ostringstream json;
        // Seventeen significant digits bring a double back unchanged. With the stream's default of
        // six, the tiny offset of the last case would reach the oracle as a different number.
        json.precision(17);
        json << "{\"tiles\": [";
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            const Tile& t = c.tiles[i];
            json << (i ? ", " : "") << "[" << t.x << ", " << t.y << ", " << t.w << ", " << t.h << ", " << t.xs << ", "
                 << t.ys << ", " << t.depth << "]";
        }
        json << "], \"depth\": " << c.depth << ", \"x\": " << c.x << ", \"y\": " << c.y << "}";
        lines.push_back(json.str());
    }
    // All cases go to the oracle in one call, one JSON line each, and answers[n] belongs to
    // kCases[n].
    const std::vector<std::vector<double>> answers = builtincalls::OracleNumbers("tile_find_oracle.py", lines);
    for (size_t n = 0; n < std::size(kCases); ++n) {
        const Case& c = kCases[n];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(answers[n].size(), 2u);
        // The oracle gives the index of the picked tile within the case, first as float32 finds it
        // and then as float64 does. A negative index means that no tile was found.
        const int32_t want32 = int32_t(answers[n][0]), want64 = int32_t(answers[n][1]);
        EXPECT_EQ(want32 != want64, c.doubleDiffers) << "the case is not the one it says";
        std::vector<double> ids;
        // The tiles are added in table order, so ids[i] is the id of tile i and the oracle's index
        // can be turned into an id. The built-in is held to the float32 answer only.
        for (const Tile& t : c.tiles) {
            const double id = Add(0, 0, t.w, t.h, t.x, t.y, t.depth);
            CallVoid("tile_set_scale", {id, t.xs, t.ys});
            ids.push_back(id);
        }
        const double got = CallReal("tile_layer_find", {c.depth, c.x, c.y});
        EXPECT_EQ(got, want32 < 0 ? -1 : ids[want32]);
        // Several cases use depth 1, so tiles left over from one case would compete in the next.
        for (double id : ids) CallVoid("tile_delete", {id});
    }
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(TileBuiltins, MissingTilesAndBackgroundsAndAStrayArgumentAreReportedAndChangeNothing) {
    const std::vector<double> order = AllIds();
    // Lies 50 past the id counter, so it stands for a tile that was not made.
    const double unknown = Room_TileIdCounter() + 50;
    const struct {
        const char* name;
        std::vector<double> args;
        bool hasResult;
        double result;
        const char* message;
    } kCases[] = {
        {"tile_get_x", {unknown}, true, 0, "Tile does not exist."},
        {"tile_get_alpha", {unknown}, true, 0, "Tile does not exist."},
        {"tile_get_background", {unknown}, true, 0, "Tile does not exist."},
        {"tile_set_depth", {unknown, 4}, false, 0, "Tile does not exist."},
        {"tile_delete", {unknown}, false, 0, "Tile does not exist."},
        {"tile_exists", {unknown}, true, 0, nullptr},
        {"tile_add", {tilegame::kEmptyBackground, 0, 0, 4, 4, 0, 0, 0}, true, -1, "Background does not exist."},
        {"tile_add", {77, 0, 0, 4, 4, 0, 0, 0}, true, -1, "Background does not exist."},
        {"tile_add", {-1, 0, 0, 4, 4, 0, 0, 0}, true, -1, "Background does not exist."},
        {"tile_get_ids", {1}, false, 0, "Incorrect argument count"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clearing for each row makes the comparison below exact: one message where a text is
        // given and none where it is null. A message reported twice would fail as well.
        g_Reports.clear();
        std::vector<RValue> values;
        for (double a : c.args) values.push_back(Real(a));
        RValue r = Call(c.name, std::move(values));
        if (c.hasResult) {
            ASSERT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL));
            EXPECT_EQ(r.val, c.result);
        } else {
            // A built-in without a result, or one refused for its argument count, leaves the
            // returned value undefined. This differs from the failing getters, which still return
            // 0, and from tile_add, which returns -1.
            EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
        }
        r.Free();
        EXPECT_EQ(g_Reports, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(AllIds(), order);
    }
    g_Reports.clear();
}

TEST_F(TileBuiltins, InARoomWithoutTilesTheIdListsLeaveTheResultUntouched) {
    StartWith(false);
    ASSERT_EQ(CallReal("tile_get_count", {}), 0);
    // Undefined is the rule for a room with no tiles at all. A room that has tiles, but none at
    // the depth asked for, gives an empty array instead.
    for (RValue r : {Call("tile_get_ids", std::vector<RValue>{}), Call("tile_get_ids_at_depth", {Real(0)})}) {
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
        r.Free();
    }
    // Even with a stray argument: the empty room is looked at first.
    RValue r = Call("tile_get_ids", {Real(1)});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    r.Free();
    EXPECT_TRUE(g_Reports.empty());
    EXPECT_EQ(CallReal("tile_layer_find", {0, 1, 1}), -1);
    // Adding a tile works even though the room started without any, and from then on the id list
    // is a real array.
    const double id = Add(0, 0, 4, 4, 1, 1, 0);
    EXPECT_EQ(AllIds(), std::vector<double>{id});
}

}  // namespace
