// The module's registration order (compiled scripts call built-ins by that
// position), its place in the start-up's sequence, and the plain entries for
// compiled scripts against the registered forms.
#include <cstdint>
#include <limits>

#include "Files/Base/Common.h"
#include "FunctionTestSupport.h"
#include "Top/Quillon_Startup.h"

using namespace fntest;

namespace {

// One record's expected name and argument count. A count of -1 marks a built-in that takes a
// varying number, such as max, which is called further down with zero to four arguments.
struct Expected {
    const char* name;
    int32_t argCount;
};

// The row number is the offset from the module's first position, so random, in row 22 counted from
// zero, is expected at first + 22. A row put in or taken out anywhere shifts all rows behind it.
const Expected kOrder[] = {
    {"is_bool", 1}, {"is_real", 1}, {"is_string", 1}, {"is_array", 1}, {"is_undefined", 1}, {"is_int32", 1},
    {"is_int64", 1}, {"is_ptr", 1}, {"is_vec3", 1}, {"is_vec4", 1}, {"is_matrix", 1}, {"array_length_1d", 1},
    {"array_length_2d", 2}, {"array_height_2d", 1}, {"array_get", 2}, {"array_set", 3}, {"array_set_pre", 3},
    {"array_set_post", 3}, {"array_get_2D", 3}, {"array_set_2D", 4}, {"array_set_2D_pre", 4},
    {"array_set_2D_post", 4}, {"random", 1}, {"random_range", 2}, {"irandom", 1}, {"irandom_range", 2},
    {"random_use_old_version", 1}, {"random_set_seed", 1}, {"random_get_seed", 0}, {"randomize", 0}, {"abs", 1},
    {"round", 1}, {"floor", 1}, {"ceil", 1}, {"sign", 1}, {"frac", 1}, {"sqrt", 1}, {"sqr", 1}, {"exp", 1},
    {"ln", 1}, {"log2", 1}, {"log10", 1}, {"sin", 1}, {"cos", 1}, {"tan", 1}, {"arcsin", 1}, {"arccos", 1},
    {"arctan", 1}, {"arctan2", 2}, {"dsin", 1}, {"dcos", 1}, {"dtan", 1}, {"darcsin", 1}, {"darccos", 1},
    {"darctan", 1}, {"darctan2", 2}, {"degtorad", 1}, {"radtodeg", 1}, {"power", 2}, {"logn", 2}, {"min", -1},
    {"max", -1}, {"min3", 3}, {"max3", 3}, {"mean", -1}, {"median", -1}, {"choose", -1}, {"clamp", 3},
    {"lerp", 3}, {"real", 1}, {"string", 1}, {"int64", 1}, {"ptr", 1}, {"string_format", 3}, {"chr", 1},
    {"ansi_char", 1}, {"ord", 1}, {"string_length", 1}, {"string_pos", 2}, {"string_copy", 3},
    {"string_char_at", 2}, {"string_ord_at", 2}, {"string_byte_length", 1}, {"string_byte_at", 2},
    {"string_set_byte_at", 3}, {"string_delete", 3}, {"string_insert", 3}, {"string_lower", 1},
    {"string_upper", 1}, {"string_repeat", 2}, {"string_letters", 1}, {"string_digits", 1},
    {"string_lettersdigits", 1}, {"string_replace", 3}, {"string_replace_all", 3}, {"string_count", 2},
    {"point_distance", 4}, {"point_direction", 4}, {"lengthdir_x", 2}, {"lengthdir_y", 2},
    {"point_distance_3d", 6}, {"dot_product", 4}, {"dot_product_normalised", 4}, {"dot_product_3d", 6},
    {"dot_product_3d_normalised", 6}, {"math_set_epsilon", 1}, {"math_get_epsilon", 0}, {"angle_difference", 2},
};
// The loops below count to a literal 108. This ties the table to that number, so a row added on
// its own stops the build instead of going unchecked.
static_assert(std::size(kOrder) == 108);

// Compares 108 consecutive records with kOrder, starting at the given position: 0 for the
// fixture's own table, or wherever is_bool landed after the full start-up.
void ExpectOrderFrom(int32_t first) {
    ASSERT_GE(first, 0);
    // Equality is allowed because the last position read is first + 107. Both bounds are checked
    // before the loop, so no position outside the table is looked up.
    ASSERT_LE(first + 108, g_BuiltinFunctionCount);
    for (int32_t i = 0; i < 108; ++i) {
        const char* name = nullptr;
        BuiltinProc fn = nullptr;
        // Neither a real count nor the -1 of a varying one, so an output that was never filled in
        // cannot pass for a match.
        int32_t argCount = -2;
        Code_Function_Get(first + i, &name, &fn, &argCount, nullptr);
        EXPECT_STREQ(name, kOrder[i].name) << "position " << i;
        EXPECT_EQ(argCount, kOrder[i].argCount) << kOrder[i].name;
        EXPECT_NE(fn, nullptr) << kOrder[i].name;
    }
}

class Registration : public FunctionTest {};

TEST_F(Registration, HundredAndEightRecordsInOrder) {
    // An exact count, so a record added behind the 108 known ones fails here even though the order
    // check would not see it.
    EXPECT_EQ(g_BuiltinFunctionCount, 108);
    ExpectOrderFrom(0);
}

TEST_F(Registration, EveryNameHasItsOwnFunction) {
    // Compares each of the 5778 pairs once. Two names sharing one function would fail, so an alias
    // cannot be added to this module without changing the test.
    for (int32_t i = 0; i < 108; ++i)
        for (int32_t j = i + 1; j < 108; ++j)
            EXPECT_NE(g_BuiltinFunctions[i].function, g_BuiltinFunctions[j].function)
                << g_BuiltinFunctions[i].name << " and " << g_BuiltinFunctions[j].name;
}

// The start-up registers the module as one consecutive block after the room
// and game family.
TEST_F(Registration, StartUpRegistersTheBlockAtTheMathStep) {
    // The fixture has already registered the module. Without emptying the table first, the
    // position found for is_bool need not come from the start-up sequence.
    Code_Function_Free();
    InitQSLFunctions();
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("is_bool", &first));
    int32_t gameEnd = -1;
    ASSERT_TRUE(Code_Function_Find("game_end", &gameEnd));
    // Only the order is checked here, not that the two stand side by side: other records may lie
    // between game_end and is_bool.
    EXPECT_LT(gameEnd, first);
    ExpectOrderFrom(first);
    // Back to the fixture's table (the whole registration outgrows it).
    Code_Function_Free();
    InitMathFunctions();
}

// ------------------------------------------------- plain entries against forms

class DirectEntries : public FunctionTest {};

TEST_F(DirectEntries, NumericEntriesMatchTheRegisteredForms) {
    // Both zeros, quarter turns in degrees, tiny values of either sign and magnitudes beyond int32
    // such as 3e9. The inner loop pairs each with each, which makes 256 combinations.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, -2.75, 90.0, 180.0, 270.0, 1e-7, -1e-7, 12345.678,
                             3e9, -3e9, 1e30, 1.5707963267948966};
    for (double x : values) {
        // The doubles are compared exactly, with no tolerance. The one difference this lets
        // through is the sign of a zero, since -0.0 equals 0.0.
        EXPECT_EQ(Math_Abs(x), CallReal("abs", {Real(x)})) << x;
        EXPECT_EQ(Math_Sign(x), CallReal("sign", {Real(x)})) << x;
        EXPECT_EQ(Math_DegToRad(x), CallReal("degtorad", {Real(x)})) << x;
        for (double y : values) {
            // The direct entries get arguments already narrowed to float and their results are
            // widened again, so exact equality holds only if the registered form ends up with the
            // same rounding.
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            EXPECT_EQ(static_cast<double>(Math_LengthdirX(fx, fy)), CallReal("lengthdir_x", {Real(x), Real(y)}))
                << x << "," << y;
            EXPECT_EQ(static_cast<double>(Math_LengthdirY(fx, fy)), CallReal("lengthdir_y", {Real(x), Real(y)}))
                << x << "," << y;
            // The start point's y of -2 is not among the values, so the two points never coincide.
            EXPECT_EQ(static_cast<double>(Math_PointDirection(1.0f, -2.0f, fx, fy)),
                      CallReal("point_direction", {Real(1), Real(-2), Real(x), Real(y)}))
                << x << "," << y;
        }
    }
}

// Math_Cos is cos in double precision: neither argument nor result is a
// float, and the snap is taken on the double.
TEST_F(DirectEntries, CosSnapsInDoublePrecision) {
    EXPECT_EQ(Math_Cos(1.5707963267948966), 0.0);  // about 6.1e-17
    EXPECT_EQ(Math_Cos(0.0), 1.0);
    EXPECT_EQ(Math_Cos(1.0), std::cos(1.0));  // cos registered would give the float value
    EXPECT_NE(Math_Cos(1.0), CallReal("cos", {Real(1.0)}));
    // Just above and below the float snap threshold, as a double.
    const double threshold = static_cast<double>(0.00001f);
    // Close to a quarter turn the cosine nearly equals the distance from it, so the offset is
    // itself the result: about 9.9e-6 lies under the threshold and becomes 0, about 1.01e-5 lies
    // over it and stays.
    EXPECT_EQ(Math_Cos(1.5707963267948966 - threshold * 0.99), 0.0);
    EXPECT_NE(Math_Cos(1.5707963267948966 - threshold * 1.01), 0.0);
}

TEST_F(DirectEntries, MinMaxChooseAgreeWithTheForms) {
    // Holds the string "3" beside the number 3, so the entries must agree on which of two similar
    // values wins. That is why the kind is compared as well as the value.
    RValue a = Real(2), b = Str("3"), c = Real(3), d = Real(-1);
    RValue* args[] = {&a, &b, &c, &d};
    for (int n = 0; n <= 4; ++n) {
        // Takes the first n arguments. With n at 0 the vector is empty and its data pointer must
        // not be read through.
        std::vector<RValue*> v(args, args + n);
        RValue direct;
        Math_Max(&direct, n, v.data());
        RValue viaTable = CallOn("max", v);
        EXPECT_EQ(direct.kind, viaTable.kind) << n;
        EXPECT_TRUE(RValue::Equals(direct, viaTable)) << n;
        // The same variable receives the next result, and a result may be a string, so each one is
        // released before it is reused.
        direct.Free();
        viaTable.Free();
        Math_Min(&direct, n, v.data());
        viaTable = CallOn("min", v);
        EXPECT_EQ(direct.kind, viaTable.kind) << n;
        EXPECT_TRUE(RValue::Equals(direct, viaTable)) << n;
        direct.Free();
        viaTable.Free();
        for (int32_t seed : {1, 77, -5}) {
            // Seeding before each of the two calls makes both draw from the same generator state.
            // With one seeding the second call would go on in the sequence and could pick another
            // argument.
            Random_SetSeed(seed);
            Math_Choose(&direct, n, v.data());
            Random_SetSeed(seed);
            viaTable = CallOn("choose", v);
            EXPECT_EQ(direct.kind, viaTable.kind) << n;
            EXPECT_TRUE(RValue::Equals(direct, viaTable)) << n;
            direct.Free();
            viaTable.Free();
        }
    }
    b.Free();
}

TEST_F(DirectEntries, RandomEntriesMatchTheForms) {
    for (int32_t seed : {0, 1, 12345, -5}) {
        for (double x : {0.0, 1.0, 10.0, -3.5}) {
            Random_SetSeed(seed);
            const double direct = Math_Random(x);
            Random_SetSeed(seed);
            EXPECT_EQ(direct, CallReal("random", {Real(x)}));
            Random_SetSeed(seed);
            // The upper bound stays at 4 while x runs up to 10, so reversed bounds are compared
            // too.
            const double range = Math_RandomRange(x, 4.0);
            Random_SetSeed(seed);
            EXPECT_EQ(range, CallReal("random_range", {Real(x), Real(4.0)}));
        }
        // The ends of int32 are included because INT32_MAX plus one and the negation of INT32_MIN
        // do not fit in 32 bits. Both entries must still give the same number.
        for (int32_t n : {0, 1, 3, -3, 1000, -1000, INT32_MAX, INT32_MIN}) {
            Random_SetSeed(seed);
            const int64_t direct = Math_IRandom(n);
            Random_SetSeed(seed);
            EXPECT_EQ(static_cast<double>(direct), CallReal("irandom", {Real(n)})) << n;
            Random_SetSeed(seed);
            const int32_t range = Math_IRandomRange(n, 7);
            Random_SetSeed(seed);
            EXPECT_EQ(static_cast<double>(range), CallReal("irandom_range", {Real(n), Real(7)})) << n;
        }
    }
}

}  // namespace
