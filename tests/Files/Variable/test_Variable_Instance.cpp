// The per-instance built-in variables read and written by name through the
// access layer: registration order and read-only names, motion coupling,
// alarms, flags and rounding, clamps, the depth queue, sprite-derived reads,
// conversions of non-real values, and the physics names over a fake body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Code/InstanceTestSupport.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Object/Object_Async.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Instance.h"

using namespace instancetest;

namespace {

// Receives every text passed to the report handler that SetUp installs. It sits at namespace scope
// so that the handler can be a lambda without captures, and SetUp empties it so that a test counts
// only its own errors.
std::vector<std::string> g_fatal;

RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}
RValue Text(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}
// A boolean carries its truth as 1.0 or 0.0 in val, the field reals use, and differs from a real
// only by its kind. Int32 below fills v32 instead.
RValue Bool(bool b) {
    RValue v;
    v.kind = KIND_BOOL;
    v.val = b ? 1.0 : 0.0;
    return v;
}
RValue Int32(int32_t n) {
    RValue v;
    v.kind = KIND_INT32;
    v.v32 = n;
    return v;
}

// Fixture with one instance, id 100001 of object 0, and a freshly registered variable table. Tests
// read and write by name through Get and Set, and touch the fields of self directly when a
// starting state must not pass through a setter or a stored value has to be checked.
class InstanceVariables : public InstanceTest {
  protected:
    // The table is emptied before registration so that ids start at 0 whatever was registered
    // earlier. The object is added before the instance that refers to it is made.
    void SetUp() override {
        InstanceTest::SetUp();
        g_fatal.clear();
        ZZError_SetReportHandler([](const char* text) { g_fatal.emplace_back(text); });
        Variable_BuiltIn_Free();
        Variable_Instance_Register();
        model.Add(0, "obj_thing");
        self = Make(100001, 0, 10, 20);
    }
    // The hooks, the time source, the variable table and the report handler are global and outlive
    // the fixture, so each is reset here before the base class tears down its part.
    void TearDown() override {
        Variable_Instance_SetPhysicsHooks(PhysicsVariableHooks{});
        Variable_Instance_SetDeltaTimeSource(nullptr);
        Variable_BuiltIn_Free();
        ZZError_SetReportHandler(nullptr);
        InstanceTest::TearDown();
    }

    // An unknown name is reported but does not stop the test: the expectation is not fatal, and
    // the negative id still goes on to the access call.
    static int32_t Id(const char* name) {
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // The value the getter gives; NaN when it gives none.
    double Get(const char* name, int32_t index = ARRAY_INDEX_NONE) {
        // Starting as a real keeps the kind check below true when the getter writes nothing, so a
        // refused read shows up only as NaN.
        RValue out = Real(std::nan(""));
        const bool got = Variable_GetValue(self, Id(name), index, &out);
        EXPECT_EQ(out.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
        // NaN equals nothing, itself included, so a refused read fails any EXPECT_EQ on the
        // result. Tests that expect no value use std::isnan.
        return got ? out.val : std::nan("");
    }
    // Frees its own parameter after the write, so a string made by Text in the call needs no
    // clean-up there. The result tells whether the access layer accepted the write.
    bool Set(const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE) {
        const bool ok = Variable_SetValue(self, Id(name), index, &value);
        value.Free();
        return ok;
    }
    bool Set(const char* name, double value, int32_t index = ARRAY_INDEX_NONE) { return Set(name, Real(value), index); }

    CInstance* self = nullptr;
};

// ------------------------------------------------------------ registration

TEST_F(InstanceVariables, NamesTakeIdsZeroTo83InOrderWithTheirWritability) {
    struct Name {
        const char* name;
        bool writable;
    };
    // The row number is the expected id: x is 0, alarm is 15 and webgl_enabled is 83. A name
    // inserted or moved shifts those after it and fails the loop below.
    const Name kNames[] = {
        {"x", true},
        {"y", true},
        {"xprevious", true},
        {"yprevious", true},
        {"xstart", true},
        {"ystart", true},
        {"hspeed", true},
        {"vspeed", true},
        {"direction", true},
        {"speed", true},
        {"friction", true},
        {"gravity", true},
        {"gravity_direction", true},
        {"object_index", false},
        {"id", false},
        {"alarm", true},
        {"solid", true},
        {"visible", true},
        {"persistent", true},
        {"depth", true},
        {"bbox_left", false},
        {"bbox_right", false},
        {"bbox_top", false},
        {"bbox_bottom", false},
        {"sprite_index", true},
        {"image_index", true},
        {"image_single", true},
        {"image_number", false},
        {"sprite_width", false},
        {"sprite_height", false},
        {"sprite_xoffset", false},
        {"sprite_yoffset", false},
        {"image_xscale", true},
        {"image_yscale", true},
        {"image_angle", true},
        {"image_alpha", true},
        {"image_blend", true},
        {"image_speed", true},
        {"mask_index", true},
        {"path_index", false},
        {"path_position", true},
        {"path_positionprevious", true},
        {"path_speed", true},
        {"path_scale", true},
        {"path_orientation", true},
        {"path_endaction", true},
        {"timeline_index", true},
        {"timeline_position", true},
        {"timeline_speed", true},
        {"timeline_running", true},
        {"timeline_loop", true},
        {"async_load", false},
        {"iap_data", false},
        {"phy_rotation", true},
        {"phy_position_x", true},
        {"phy_position_y", true},
        {"phy_angular_velocity", true},
        {"phy_linear_velocity_x", true},
        {"phy_linear_velocity_y", true},
        {"phy_speed_x", true},
        {"phy_speed_y", true},
        {"phy_angular_damping", true},
        {"phy_linear_damping", true},
        {"phy_bullet", true},
        {"phy_fixed_rotation", true},
        {"phy_active", true},
        {"phy_mass", false},
        {"phy_inertia", false},
        {"phy_com_x", false},
        {"phy_com_y", false},
        {"phy_speed", false},
        {"phy_dynamic", false},
        {"phy_kinematic", false},
        {"phy_sleeping", false},
        {"phy_position_xprevious", false},
        {"phy_position_yprevious", false},
        {"phy_collision_points", false},
        {"phy_collision_x", false},
        {"phy_collision_y", false},
        {"phy_col_normal_x", false},
        {"phy_col_normal_y", false},
        {"display_aa", false},
        {"delta_time", false},
        {"webgl_enabled", false},
    };
    // Both sizes are checked fatally first, so the loop cannot run past the end of either table.
    ASSERT_EQ(g_BuiltinVariableCount, 84);
    ASSERT_EQ(std::size(kNames), 84u);
    for (int32_t i = 0; i < 84; ++i) {
        EXPECT_STREQ(g_BuiltinVariables[i].name, kNames[i].name) << i;
        EXPECT_EQ(g_BuiltinVariables[i].canSet, kNames[i].writable) << kNames[i].name;
        // A setter must be present exactly when canSet is true, so the flag and the function
        // pointer cannot drift apart.
        EXPECT_EQ(g_BuiltinVariables[i].setter != nullptr, kNames[i].writable) << kNames[i].name;
    }
}

TEST_F(InstanceVariables, ReadOnlyNamesRefuseWritesAndKeepTheirValue) {
    EXPECT_FALSE(Set("id", 5));
    EXPECT_FALSE(Set("object_index", 3));
    // Each refused value differs from the one read back below, 5 from 100001, 3 from 0 and 0 from
    // 1, so a write that got through would show.
    EXPECT_FALSE(Set("webgl_enabled", 0));
    EXPECT_EQ(Get("id"), 100001);
    EXPECT_EQ(Get("object_index"), 0);
    EXPECT_EQ(Get("webgl_enabled"), 1);
}

// ------------------------------------------------------------------ motion

TEST_F(InstanceVariables, DirectionAndSpeedStayCoupled) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> writes;
        double hspeed, vspeed, speed, direction;
    };
    // Directions run counter-clockwise while y grows downwards. hspeed 3 with vspeed 4 points
    // 53.13 degrees below the x axis, which reads as 360 - 53.13.
    const double atanMirrored = 360.0 - std::atan2(4.0, 3.0) * 180.0 / M_PI;  // 306.869...
    // A direction is brought into the range from 0 up to but not including 360, so -90 gives 270
    // while 360 and 720 give 0. A negative speed keeps its sign: -3 along 0 gives hspeed -3 and
    // leaves direction at 0, rather than becoming speed 3 along 180.
    const Case kCases[] = {
        {"direction -90 normalises", {{"direction", -90}}, 0, 0, 0, 270},
        {"direction 720 normalises", {{"direction", 720}}, 0, 0, 0, 0},
        {"direction 360 stays below 360", {{"direction", 360}}, 0, 0, 0, 0},
        {"hspeed then vspeed", {{"hspeed", 3}, {"vspeed", 4}}, 3, 4, 5, atanMirrored},
        {"speed along 90 snaps hspeed", {{"direction", 90}, {"speed", 2}}, 0, -2, 2, 90},
        {"negative speed stays negative", {{"direction", 0}, {"speed", -3}}, -3, 0, -3, 0},
        {"vspeed alone points down", {{"vspeed", 2}}, 0, 2, 2, 270},
    };
    for (const Case& c : kCases) {
        // Resets the fields directly, because a write through Set would recompute the coupled
        // ones. Each row then starts from rest and applies its writes in order.
        self->hspeed = self->vspeed = self->speed = self->direction = 0.0f;
        for (const auto& [name, value] : c.writes) ASSERT_TRUE(Set(name, value)) << c.what;
        EXPECT_FLOAT_EQ(Get("hspeed"), c.hspeed) << c.what;
        EXPECT_FLOAT_EQ(Get("vspeed"), c.vspeed) << c.what;
        EXPECT_FLOAT_EQ(Get("speed"), c.speed) << c.what;
        EXPECT_NEAR(Get("direction"), c.direction, 1e-4) << c.what;
    }
    // Exactly 0, not a tiny remainder of cos 90.
    self->speed = 0.0f;
    self->direction = 90.0f;
    Set("speed", 2);
    EXPECT_EQ(Get("hspeed"), 0.0);
}

TEST_F(InstanceVariables, PositionWritesMarkTheBoundingBoxOnlyOnChange) {
    // Computing the box clears bboxDirty, so a later position write can be seen to raise it.
    self->ComputeBoundingBox();
    ASSERT_FALSE(self->bboxDirty);
    Set("x", 10);  // unchanged
    EXPECT_FALSE(self->bboxDirty);
    Set("y", 25.5);
    EXPECT_TRUE(self->bboxDirty);
    EXPECT_EQ(Get("x"), 10);
    EXPECT_EQ(Get("y"), 25.5);
    // Fields are single precision.
    Set("xprevious", 0.1);
    // 25.5 above is exact in single precision, but 0.1 is stored as about 0.10000000149 and
    // widened again on reading, so a comparison with the double 0.1 would fail.
    EXPECT_EQ(Get("xprevious"), static_cast<double>(0.1f));
}

// ------------------------------------------------------------------ alarms

TEST_F(InstanceVariables, AlarmsRoundAndOutOfRangeIndicesUseAlarmZero) {
    // No row stores -1, so an alarm that was never written cannot pass for one that was.
    for (int32_t& a : self->alarm) a = -1;
    struct Case {
        int32_t index;
        double value;
        int32_t slot;  // the alarm written
        int32_t stored;
    };
    // Halves go to the even neighbour: 2.5 stores 2 and 3.5 stores 4. The rows that fall back to
    // alarm 0 write 5, 6, 9 and 8 in turn, so each must really replace the value before it.
    const Case kCases[] = {
        {3, 7, 3, 7},     {11, 2.5, 11, 2}, {4, 3.5, 4, 4}, {12, 5, 0, 5}, {-1, 6, 0, 6}, {ARRAY_INDEX_NONE, 9, 0, 9},
        {32001, 8, 0, 8},  // a second row is outside 0-11
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(Set("alarm", c.value, c.index));
        EXPECT_EQ(self->alarm[c.slot], c.stored) << c.index;
        EXPECT_EQ(Get("alarm", c.index), c.stored) << c.index;
    }
    // Placing the value in the field itself tests the getter's own fallback to alarm 0, apart from
    // the setter's.
    self->alarm[0] = 42;
    EXPECT_EQ(Get("alarm", 12), 42);
    EXPECT_EQ(Get("alarm", -1), 42);
    EXPECT_EQ(Get("alarm"), 42);
}

// ----------------------------------------------------- flags and rounding

TEST_F(InstanceVariables, FlagsFromRealsRoundFirst) {
    struct Case {
        double value;
        bool flag;       // solid, visible, persistent: rounded value not 0
        bool aboveHalf;  // timeline_running, timeline_loop: rounded value above 0.5
    };
    // 0.5 rounds to the even 0 and clears a flag, while 0.6 rounds to 1 and sets it. -1 separates
    // the two groups: it is not 0, so solid becomes true, but it is not above 0.5, so
    // timeline_running becomes false.
    const Case kCases[] = {
        {0.5, false, false}, {1.5, true, true}, {-1, true, false},    {0.4, false, false},
        {0.6, true, true},   {2.5, true, true}, {-0.5, false, false}, {1, true, true},
    };
    for (const Case& c : kCases) {
        for (const char* name : {"solid", "visible", "persistent"}) {
            ASSERT_TRUE(Set(name, c.value));
            EXPECT_EQ(Get(name), c.flag ? 1 : 0) << name << " = " << c.value;
        }
        for (const char* name : {"timeline_running", "timeline_loop"}) {
            ASSERT_TRUE(Set(name, c.value));
            EXPECT_EQ(Get(name), c.aboveHalf ? 1 : 0) << name << " = " << c.value;
        }
    }
}

TEST_F(InstanceVariables, OtherKindsConvertAsArgumentsDo) {
    struct Case {
        const char* what;
        // A function rather than a ready value, because each row is written to both x and solid
        // and Set frees what it is given. Every call makes a fresh value.
        RValue (*make)();
        double x;  // what x reads after the write
        bool solid;
    };
    // Text without a number is no error: it converts to 0, which also clears solid. An infinite
    // real ends as 0 in the same way instead of reaching the field.
    const Case kCases[] = {
        {"number text", [] { return Text("12.5"); }, 12.5, true},
        {"padded text", [] { return Text("  3 "); }, 3, true},
        {"zero text", [] { return Text("0"); }, 0, false},
        {"text that is no number", [] { return Text("abc"); }, 0, false},
        {"bool true", [] { return Bool(true); }, 1, true},
        {"bool false", [] { return Bool(false); }, 0, false},
        {"int32", [] { return Int32(-7); }, -7, true},
        {"infinite real", [] { return Real(INFINITY); }, 0, false},
    };
    for (const Case& c : kCases) {
        // Starts from the opposite of the expected flag, so a write that left solid alone would
        // fail.
        self->solid = !c.solid;
        ASSERT_TRUE(Set("x", c.make())) << c.what;
        ASSERT_TRUE(Set("solid", c.make())) << c.what;
        EXPECT_EQ(Get("x"), c.x) << c.what;
        EXPECT_EQ(Get("solid"), c.solid ? 1 : 0) << c.what;
    }
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(InstanceVariables, AKindNoArgumentTakesIsAnErrorNamingTheVariableAndChangesNothing) {
    self->x = 4.0f;
    self->alarm[2] = 6;
    RValue undefined;
    EXPECT_FALSE(Set("x", undefined));
    EXPECT_FALSE(Set("alarm", undefined, 2));
    RValue array;
    const RValue one = Real(1);
    // Storing an element turns the default value into an array, a kind that the setter of depth
    // has to refuse.
    ZZArraySet(&array, &one, 0);
    EXPECT_FALSE(Set("depth", array));
    array.Free();
    // Fatal because the lines below index three entries. The errors are expected in the order of
    // the refused writes.
    ASSERT_EQ(g_fatal.size(), 3u);
    EXPECT_NE(g_fatal[0].find("x"), std::string::npos) << g_fatal[0];
    EXPECT_NE(g_fatal[1].find("alarm"), std::string::npos) << g_fatal[1];
    EXPECT_NE(g_fatal[2].find("depth"), std::string::npos) << g_fatal[2];
    EXPECT_EQ(self->x, 4.0f);
    EXPECT_EQ(self->alarm[2], 6);
    // A refused write to depth must not queue the instance for re-sorting either.
    EXPECT_TRUE(Instance_PendingDepthChanges().count == 0);
}

TEST_F(InstanceVariables, IntegerFieldsRoundHalvesToEven) {
    struct Case {
        const char* name;
        double value;
        double reads;
    };
    // 255.5 goes up to 256 but 254.5 down to 254, as both go to the even neighbour. 16777215 is
    // 2^24 - 1, within the range where single precision holds every integer, so narrowing leaves
    // it whole. The last row would read 1 if the double were rounded directly.
    const Case kCases[] = {
        {"path_endaction", 2.5, 2},
        {"path_endaction", 3.5, 4},
        {"path_endaction", -1.5, -2},
        {"timeline_index", 0.49, 0},
        {"timeline_index", 6.7, 7},
        {"image_blend", 255.5, 256},
        {"image_blend", 254.5, 254},
        {"image_blend", 16777215, 16777215},
        {"mask_index", 1.5, 2},
        {"sprite_index", -0.5, 0},
        // Narrowed to single precision first: 0.5 + 2^-30 becomes 0.5.
        {"path_endaction", 0.5 + std::ldexp(1.0, -30), 0},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(Set(c.name, c.value));
        EXPECT_EQ(Get(c.name), c.reads) << c.name << " = " << c.value;
    }
}

// ----------------------------------------------------------- path, depth

TEST_F(InstanceVariables, PathPositionsAreClamped) {
    // Values outside 0 to 1 are moved to the nearer end; 0.25 and 1 pass unchanged, which shows
    // that the upper end itself is allowed.
    const std::pair<double, double> kCases[] = {{1.5, 1}, {-0.25, 0}, {0.25, 0.25}, {1, 1}};
    for (const auto& [value, reads] : kCases) {
        Set("path_position", value);
        Set("path_positionprevious", value);
        EXPECT_EQ(Get("path_position"), reads) << value;
        EXPECT_EQ(Get("path_positionprevious"), reads) << value;
    }
    // Unlike the positions, the speed is not clamped and may be negative. The instance has been
    // given no path, for which path_index reads -1.
    Set("path_speed", -2);
    EXPECT_EQ(Get("path_speed"), -2);
    EXPECT_EQ(Get("path_index"), -1);
}

TEST_F(InstanceVariables, DepthIsQueuedForReSortingOnlyWhenItChanges) {
    CList<CInstance>& pending = Instance_PendingDepthChanges();
    pending.count = 0;
    // Written to the field directly so that this change is not queued. The write of 5 that follows
    // then finds nothing to change.
    self->depth = 5.0f;
    Set("depth", 5);
    EXPECT_EQ(pending.count, 0);
    // The same value in single precision is no change either.
    Set("depth", 5.0000000001);
    // Single-precision numbers near 5 lie about 4.8e-7 apart, so the extra 1e-10 is lost before
    // the comparison with the old depth.
    EXPECT_EQ(pending.count, 0);
    Set("depth", -10);
    ASSERT_EQ(pending.count, 1);
    EXPECT_EQ(pending.items[0], self);
    Set("depth", 3);  // listed once however often it changes
    EXPECT_EQ(pending.count, 1);
    EXPECT_EQ(Get("depth"), 3);
}

// ----------------------------------------------------- sprites and images

TEST_F(InstanceVariables, ImageSingleSwitchesTheAnimation) {
    self->imageIndex = 2.0f;
    self->imageSpeed = 0.5f;
    // image_single is derived from the other two fields: it reads -1 while imageSpeed is 0.5, and
    // the image index once the speed is 0.
    EXPECT_EQ(Get("image_single"), -1);
    // Writing -1 starts the animation at speed 1, not at the earlier 0.5, and leaves the current
    // image alone. Any other value here stops the animation on that image.
    Set("image_single", -1);
    EXPECT_EQ(self->imageSpeed, 1.0f);
    EXPECT_EQ(self->imageIndex, 2.0f);
    Set("image_single", 3);
    EXPECT_EQ(self->imageSpeed, 0.0f);
    EXPECT_EQ(self->imageIndex, 3.0f);
    EXPECT_EQ(Get("image_single"), 3);
    // image_index itself is not wrapped here.
    Set("image_index", 99.5);
    EXPECT_EQ(Get("image_index"), 99.5);
}

TEST_F(InstanceVariables, SpriteReadsScaleAndAreZeroWithoutASprite) {
    for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset", "image_number"}) {
        EXPECT_EQ(Get(name), 0) << name;
    }
    CSprite* sprite = Sprite_Data(Sprite_CreateNew());
    sprite->frameCount = 4;
    sprite->width = 32;
    sprite->height = 16;
    sprite->xOrigin = 8;
    sprite->yOrigin = 4;
    // The box edges are the last pixels inside the box, so a width of 32 ends at 31 and a height
    // of 16 at 15.
    sprite->bboxRight = 31;
    sprite->bboxBottom = 15;
    const int32_t index = sprite->index;
    self->imageIndex = 6.0f;
    Set("sprite_index", index);
    EXPECT_EQ(Get("image_index"), 0);  // past the new sprite's frames
    Set("image_xscale", 2);
    Set("image_yscale", -0.5);
    // Sizes and offsets are multiplied by the signed scale: height 16 * -0.5 gives -8, not 8, and
    // the y origin 4 * -0.5 gives -2.
    EXPECT_EQ(Get("sprite_width"), 64);
    EXPECT_EQ(Get("sprite_height"), -8);
    EXPECT_EQ(Get("sprite_xoffset"), 16);
    EXPECT_EQ(Get("sprite_yoffset"), -2);
    EXPECT_EQ(Get("image_number"), 4);
}

TEST_F(InstanceVariables, BoundingBoxReadsRecomputeAfterAMove) {
    CSprite* sprite = Sprite_Data(Sprite_CreateNew());
    sprite->frameCount = 1;
    sprite->width = sprite->height = 10;
    sprite->bboxRight = sprite->bboxBottom = 9;
    Set("sprite_index", sprite->index);
    Set("x", 100);
    Set("y", 50);
    // The sprite's origin and its left and top edges stay as created, so the box begins at the
    // instance's own position.
    EXPECT_EQ(Get("bbox_left"), 100);
    EXPECT_EQ(Get("bbox_top"), 50);
    // The reads above have already computed the box, so a getter that returned the stored one
    // would still give 100. The far edges follow from the 9 set on the sprite: 200 + 9 and 50 + 9.
    Set("x", 200);
    EXPECT_EQ(Get("bbox_left"), 200);
    EXPECT_EQ(Get("bbox_right"), 209);
    EXPECT_EQ(Get("bbox_bottom"), 59);
}

// ------------------------------------------------- services of other parts

TEST_F(InstanceVariables, ServiceReadsComeFromTheirOwners) {
    EXPECT_EQ(Get("delta_time"), 0);
    // Before this call no source is set and delta_time reads 0. The value passes through unscaled,
    // and TearDown removes the source.
    Variable_Instance_SetDeltaTimeSource([] { return uint64_t{33333}; });
    EXPECT_EQ(Get("delta_time"), 33333);
    g_AsyncLoad = 7;
    EXPECT_EQ(Get("async_load"), 7);
    g_AsyncLoad = -1;
    EXPECT_EQ(Get("async_load"), -1);
    EXPECT_EQ(Get("iap_data"), -1);
    // The device state outlives the test, so the field is saved and put back. display_aa gives the
    // bit mask as a plain number: 2 + 4 + 8 = 14.
    const int32_t saved = GR_DeviceState().multisampleSupport;
    GR_DeviceState().multisampleSupport = 2 | 4 | 8;
    EXPECT_EQ(Get("display_aa"), 14);
    GR_DeviceState().multisampleSupport = saved;
}

// ---------------------------------------------------------------- physics

// A body whose state the test sets and whose writes it records.
PhysicsBodyState g_body;
// One text for each write, in call order, so a test can compare the whole sequence. Like g_body it
// is at namespace scope, because the hooks capture nothing and ignore the body they are handed.
std::vector<std::string> g_bodyWrites;

// Builds hooks that answer the same for whatever body or world they get. Reads return a copy of
// g_body and writes are only recorded, so a write never changes what a later read gives.
PhysicsVariableHooks FakePhysics() {
    PhysicsVariableHooks h{};
    h.read = [](const CPhysicsObject*, PhysicsBodyState* out) {
        *out = g_body;
        return true;
    };
    h.setRotation = [](CPhysicsObject*, float d) { g_bodyWrites.push_back("rotation " + std::to_string(d)); };
    h.setPosition = [](CPhysicsObject*, float x, float y) {
        g_bodyWrites.push_back("position " + std::to_string(x) + " " + std::to_string(y));
    };
    h.setLinearVelocity = [](CPhysicsObject*, float x, float y) {
        g_bodyWrites.push_back("velocity " + std::to_string(x) + " " + std::to_string(y));
    };
    h.setBullet = [](CPhysicsObject*, bool on) { g_bodyWrites.push_back(on ? "bullet on" : "bullet off"); };
    h.contactPointCount = [](CPhysicsWorld*, CInstance*) { return 2; };
    h.contactPoint = [](CPhysicsWorld*, CInstance*, int32_t i, float* x, float* y) {
        // Matches the count of 2 above: only points 0 and 1 exist, and any other index fails
        // without writing x or y.
        if (i < 0 || i > 1) return false;
        *x = 100.0f + i;
        *y = 200.0f + i;
        return true;
    };
    return h;
}

TEST_F(InstanceVariables, PhysicsNamesGiveNoValueWithoutABody) {
    // With the hooks in place, the refusals below come from the missing body and not from missing
    // hooks.
    Variable_Instance_SetPhysicsHooks(FakePhysics());
    for (const char* name : {"phy_rotation", "phy_position_x", "phy_mass", "phy_speed", "phy_collision_points",
                             "phy_collision_x", "phy_sleeping"}) {
        RValue out = Real(123);
        EXPECT_FALSE(Variable_GetValue(self, Id(name), ARRAY_INDEX_NONE, &out)) << name;
        EXPECT_EQ(out.val, 123) << name;  // untouched
    }
    g_bodyWrites.clear();
    // Reads and writes differ without a body: a read gives no value, while a write is accepted,
    // returns true and is dropped before it reaches a hook.
    EXPECT_TRUE(Set("phy_position_x", 5));
    EXPECT_TRUE(Set("phy_rotation", 5));
    EXPECT_TRUE(g_bodyWrites.empty());
}

TEST_F(InstanceVariables, PhysicsNamesConvertBetweenPixelsAndMetres) {
    CPhysicsWorld world(0.1f, 30);  // 0.1 metres per pixel, 30 steps a second
    // The room now points to a local object, so this pointer has to be cleared again before the
    // test ends.
    room.physicsWorld = &world;
    Variable_Instance_SetPhysicsHooks(FakePhysics());
    // A body the fake hooks stand in for.
    const b2BodyDef def;
    self->physicsBody = new CPhysicsObject(&world, world.world->CreateBody(&def), -1, 0.0f, 0.0f);
    g_body = PhysicsBodyState{};
    // The body state is in radians, metres and metres per second; the names read degrees, pixels,
    // and pixels per second or per step.
    g_body.angle = static_cast<float>(M_PI / 2);
    g_body.x = 3.0f;
    g_body.y = 4.0f;
    g_body.vx = 6.0f;
    g_body.vy = 8.0f;
    g_body.mass = 2.0f;
    g_body.inertia = 0.5f;
    g_body.localCentreX = 1.0f;
    g_body.localCentreY = 2.0f;
    g_body.type = PHYSICS_BODY_KINEMATIC;
    g_body.awake = false;

    EXPECT_NEAR(Get("phy_rotation"), 90, 1e-4);
    EXPECT_NEAR(Get("phy_position_x"), 30, 1e-4);
    EXPECT_NEAR(Get("phy_position_y"), 40, 1e-4);
    EXPECT_NEAR(Get("phy_linear_velocity_x"), 60, 1e-4);
    EXPECT_NEAR(Get("phy_speed_x"), 2, 1e-4);  // 60 pixels a second over 30 steps
    // The velocity (6, 8) has length 10 metres a second, which is 100 pixels a second at 0.1
    // metres per pixel, spread over 30 steps.
    EXPECT_NEAR(Get("phy_speed"), 100.0 / 30.0, 1e-4);
    // The mass times the squared distance of the local centre, 2 * 5, is added to the stored 0.5,
    // giving 10.5. No pixel scale is applied.
    EXPECT_NEAR(Get("phy_inertia"), 2.0 * (1 + 4) + 0.5, 1e-5);
    EXPECT_EQ(Get("phy_kinematic"), 1);
    EXPECT_EQ(Get("phy_dynamic"), 0);
    EXPECT_EQ(Get("phy_sleeping"), 1);
    EXPECT_EQ(Get("phy_collision_points"), 2);
    // The index picks the contact point, and a read without one gives the first. The hook's
    // coordinates are passed on as they are, without the 0.1 scale.
    EXPECT_EQ(Get("phy_collision_x", 1), 101);
    EXPECT_EQ(Get("phy_collision_y"), 200);
    EXPECT_TRUE(std::isnan(Get("phy_collision_x", 5)));  // no such point

    g_bodyWrites.clear();
    // The position and velocity hooks take both axes at once, so a write to one axis must fetch
    // the other from the body state: 50 * 0.1 = 5 goes out with y 4, and 1 * 30 * 0.1 = 3 with x
    // velocity 6.
    Set("phy_position_x", 50);  // 5 metres, y kept
    Set("phy_speed_y", 1);      // 1 pixel a step = 3 metres a second, x velocity kept
    Set("phy_bullet", 0.6);
    Set("phy_bullet", 0.5);
    // std::to_string prints six decimals. Comparing the whole list also proves that no further
    // write was made.
    const std::vector<std::string> expected = {"position 5.000000 4.000000", "velocity 6.000000 3.000000", "bullet on",
                                               "bullet off"};
    EXPECT_EQ(g_bodyWrites, expected);

    // Without a world the scaled names give no value; rotation still reads.
    room.physicsWorld = nullptr;
    EXPECT_TRUE(std::isnan(Get("phy_position_x")));
    EXPECT_TRUE(std::isnan(Get("phy_collision_points")));
    EXPECT_NEAR(Get("phy_rotation"), 90, 1e-4);
    // Deleted by hand while the local world it was built on still exists, and cleared so that the
    // tear-down finds no dangling pointer.
    delete self->physicsBody;
    self->physicsBody = nullptr;
}

}  // namespace
