// The ds built-ins as game code reaches them, over the program's start-up:
// queue texts past 48 slots against the golden texts Python's struct builds,
// and whole-grid calls on grids with no rows or no columns.
#include <string>
#include <vector>

#include "Files/Function/FunctionTestSupport.h"
#include "Files/IO/Win32/BootedSandbox.h"
#include "Files/Support/DsTextGolden.h"

using fntest::Call;
using fntest::CallReal;
using fntest::CallText;
using fntest::Real;
using fntest::Str;

namespace {

class DsBootTest : public BootedSandbox {
  protected:
    void SetUp() override {
        BootedSandbox::SetUp();
        Start();
    }
};

double N(const char* name, std::initializer_list<RValue> args) { return CallReal(name, args); }
void Do(const char* name, std::initializer_list<RValue> args) { Call(name, args).Free(); }

// The text carries the capacity, which steps by 16 slots: 49 values take 64
// slots and 65 take 80, in the text written, in a copy's text and in a text
// read back.
TEST_F(DsBootTest, QueueTextsCarryTheSixteenSlotCapacity) {
    const struct {
        int values;
        const char* golden;
    } rows[] = {{49, "queue_49"}, {65, "queue_65"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.golden);
        const std::string golden = dstest::Expected(row.golden);
        const double q = N("ds_queue_create", {});
        for (int v = 1; v <= row.values; ++v) Do("ds_queue_enqueue", {Real(q), Real(v)});
        EXPECT_EQ(CallText("ds_queue_write", {Real(q)}), golden);
        const double copy = N("ds_queue_create", {});
        Do("ds_queue_copy", {Real(copy), Real(q)});
        EXPECT_EQ(CallText("ds_queue_write", {Real(copy)}), golden);
        const double read = N("ds_queue_create", {});
        Do("ds_queue_read", {Real(read), Str(golden)});
        EXPECT_EQ(CallText("ds_queue_write", {Real(read)}), golden);
        // Still a queue after the text: one more value and its head.
        Do("ds_queue_enqueue", {Real(read), Real(-1)});
        EXPECT_EQ(N("ds_queue_size", {Real(read)}), row.values + 1);
        EXPECT_EQ(N("ds_queue_head", {Real(read)}), 1);
    }
    EXPECT_TRUE(Reports().empty());
}

// A grid with no rows (or no columns) has no cells, however wide it is: the
// region, disk and whole-grid calls find nothing, change nothing and report
// nothing.
TEST_F(DsBootTest, WholeGridCallsOnGridsWithoutCellsFindNothing) {
    // The text of a grid 2147483647 columns wide without rows, and of one as
    // tall without columns.
    const double wide = N("ds_grid_create", {Real(2147483647), Real(0)});
    const double tall = N("ds_grid_create", {Real(1), Real(1)});
    Do("ds_grid_read", {Real(tall), Str("5902000000000000FFFFFF7F")});
    ASSERT_EQ(N("ds_grid_height", {Real(tall)}), 2147483647);
    const double big = 2147483646;
    for (double g : {wide, tall}) {
        SCOPED_TRACE(g == wide ? "no rows" : "no columns");
        Do("ds_grid_clear", {Real(g), Real(5)});
        Do("ds_grid_set_region", {Real(g), Real(0), Real(0), Real(big), Real(big), Real(7)});
        Do("ds_grid_add_region", {Real(g), Real(0), Real(0), Real(big), Real(big), Real(7)});
        Do("ds_grid_multiply_region", {Real(g), Real(0), Real(0), Real(big), Real(big), Real(7)});
        Do("ds_grid_set_grid_region", {Real(g), Real(g), Real(0), Real(0), Real(big), Real(big), Real(1), Real(1)});
        Do("ds_grid_shuffle", {Real(g)});
        Do("ds_grid_sort", {Real(g), Real(0), Real(1)});
        const struct {
            const char* name;
            bool searches;  // takes the value searched for
            double expected;
        } rows[] = {{"ds_grid_get_sum", false, 0},     {"ds_grid_get_mean", false, 0},
                    {"ds_grid_value_exists", true, 0}, {"ds_grid_value_x", true, -1},
                    {"ds_grid_value_y", true, -1},     {"ds_grid_value_disk_exists", true, 0}};
        for (const auto& row : rows) {
            const bool disk = std::string(row.name).find("disk") != std::string::npos;
            std::vector<RValue> args{Real(g), Real(0), Real(0), Real(big)};
            if (!disk) args.push_back(Real(big));
            if (row.searches) args.push_back(Real(5));
            RValue r = Call(row.name, std::move(args));
            EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << row.name;
            EXPECT_EQ(r.val, row.expected) << row.name;
            r.Free();
        }
        RValue max = Call("ds_grid_get_max", {Real(g), Real(0), Real(0), Real(big), Real(big)});
        EXPECT_EQ(max.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << "no cell, no result";
        max.Free();
        RValue disk = Call("ds_grid_get_disk_sum", {Real(g), Real(0), Real(0), Real(big)});
        EXPECT_EQ(disk.val, 0);
        disk.Free();
    }
    EXPECT_EQ(CallText("ds_grid_write", {Real(wide)}), "59020000FFFFFF7F00000000");
    EXPECT_EQ(CallText("ds_grid_write", {Real(tall)}), "5902000000000000FFFFFF7F");
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
