// The set-up (Alarm 0) of each of the 66 enemy types: the type's base statistics handed to scr_enemy_init,
// then, for most types, its movement pattern to scr_enemy_movement_set. It runs once per instance, one step
// after the creation (the parent's Create arms alarm[0] = 1), when the creator's with-block has given the
// instance scale, first, rainbow, hue and its movement values; no type re-arms it.
//
// Every type's row is in kTypes below, in the order of the object indices; each Alarm 0 only names its
// object. Eleven types depart from the plain "init, then pattern" by their row's SetUp kind.
#include <cmath>
#include <cstdint>

#include "game/NebulaCode.h"

// Turns a compile-time table of constants into the calls and writes that finish an enemy after its
// creation. Each event finds its row while compiling, opens a stack frame under its own name and
// hands both to one shared routine, whose switch on the row's kind picks the steps. In every kind
// the statistics go in first; after them comes a pattern call, a write to timer or scale_actual,
// or nothing. The table is constant, so all that an event changes is on the instance itself. Two
// static asserts and the lookup make the build fail when rows go missing.
NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(scale_actual);

namespace {

using namespace nebula;

// The kind alone decides which columns of a row are read and what is written after the statistics.
// A kind added here also needs its own case in Run: the switch has no default, so without one the
// instance would get neither statistics nor pattern.
enum class SetUp {
    kStandard,           // init with the row's four constants, then the row's pattern
    kRofFromHeight,      // init with rof = abs(y) at set-up, then the row's pattern
    kStepStartsPattern,  // no pattern (the type's Step starts it); scale_actual = scale
    kBySide,             // the row's pattern left of the centre line, patternRight otherwise
    kTimerFromXstart,    // no pattern; timer += xstart x factor
    kNoPattern,          // no pattern, nothing more
    kTimerFromX,         // no pattern (the Step starts it); timer = x / room_width x 120; scale_actual = scale
};

// Marks an unused column for the reader; no code tests for it. A kStandard row holding it would
// hand -1 to scr_enemy_movement_set like any other number, so a row without a pattern must also
// name a kind that never reads the column.
constexpr double kNone = -1;  // no pattern in the set-up

// One row of the table. It is an aggregate filled by position, so the order of the fields is the
// order of the columns, and moving a field silently changes the meaning of every row. The defaults
// at the end let a plain row stop after its pattern.
struct Type {
    // The object index is the key that TypeOf searches by; the row's place in the table plays no
    // part in the lookup.
    int32_t object;
    // The first four go to scr_enemy_init in this same order. They are doubles because script
    // numbers are reals. rof is not read for kRofFromHeight, so the 0 in the row of obj_enemy_16
    // has no effect.
    double hp, atk, def, rof, pattern;
    SetUp setUp = SetUp::kStandard;
    // Read for kBySide alone. Such a row must fill it in, or an enemy on the right half would be
    // given pattern -1.
    double patternRight = kNone;  // kBySide: the pattern from the centre line rightwards
    // Comes after patternRight, so a row that needs a factor has to write kNone in between, as
    // obj_enemy_25 and obj_enemy_28 do. Left at 0, the timer would gain nothing.
    double factor = 0;            // kTimerFromXstart: the share of xstart added to timer
};

// object, hp, atk, def, rof, pattern [, set-up kind and its values]
constexpr Type kTypes[] = {
    {obj_enemy_1, 25, 5, 2, 0, 1},
    {obj_enemy_2, 25, 5, 3, 0, 2},
    {obj_enemy_3, 35, 8, 3, 0, 3},
    {obj_enemy_4, 25, 10, 3, 0, 4},
    {obj_enemy_5, 40, 7, 4, 0, 6},
    {obj_enemy_6, 40, 7, 4, 0, 7},
    {obj_enemy_7, 140, 10, 7, 0, 100},
    {obj_enemy_8, 150, 11, 6, 30, 100},
    {obj_enemy_9, 30, 8, 3, 90, 9},
    {obj_enemy_10, 135, 12, 5, 15, 105},
    {obj_enemy_11, 50, 10, 5, 0, 11},
    {obj_enemy_12, 100, 9, 5, 0, 103},
    {obj_enemy_13, 100, 6, 10, 0, 113},
    {obj_enemy_14, 150, 10, 6, 0, 102},
    {obj_enemy_15, 60, 10, 7, 0, 15},
    {obj_enemy_16, 80, 10, 5, 0, 16, SetUp::kRofFromHeight},
    {obj_enemy_17, 70, 12, 6, 0, 15},
    {obj_enemy_18, 130, 10, 6, 0, kNone, SetUp::kStepStartsPattern},
    {obj_enemy_19, 50, 5, 5, 0, kNone, SetUp::kStepStartsPattern},
    {obj_enemy_20, 120, 15, 10, 90, 110, SetUp::kBySide, 111},
    {obj_enemy_21, 150, 11, 5, 150, 104},
    {obj_enemy_22, 95, 15, 6, 120, 32},
    {obj_enemy_23, 50, 8, 4, 0, 23},
    {obj_enemy_24, 75, 15, 4, 0, kNone, SetUp::kStepStartsPattern},
    {obj_enemy_25, 100, 16, 7, 256, kNone, SetUp::kTimerFromXstart, kNone, 0.25},
    {obj_enemy_26, 225, 12, 6, 0, kNone, SetUp::kStepStartsPattern},
    {obj_enemy_27, 75, 10, 5, 0, kNone, SetUp::kStepStartsPattern},
    {obj_enemy_28, 105, 17, 7, 128, kNone, SetUp::kTimerFromXstart, kNone, 0.0625},
    {obj_enemy_29, 60, 11, 5, 50, kNone, SetUp::kNoPattern},
    {obj_enemy_30, 125, 15, 6, 120, kNone, SetUp::kTimerFromX},
    // Set up with rof 60 although the parent's step passes it noone: its timer counts and resets, and it
    // never fires. Kept so, as the stages that place it are balanced for it.
    {obj_enemy_31, 120, 10, 5, 60, 105},
    {obj_enemy_32, 140, 10, 5, 0, 107},
    {obj_enemy_33, 160, 11, 6, 0, 106},
    {obj_enemy_34, 200, 12, 7, 90, 134},
    {obj_enemy_35, 115, 9, 5, 0, 3},
    {obj_enemy_36, 180, 13, 6, 20, 136},
    {obj_enemy_37, 75, 9, 5, 0, 137},
    {obj_enemy_38, 150, 11, 7, 0, 138},
    {obj_enemy_39, 75, 9, 6, 0, 139},
    {obj_enemy_40, 120, 11, 7, 0, 139},
    {obj_enemy_41, 100, 10, 7, 0, 141},
    {obj_enemy_42, 110, 11, 5, 0, 142},
    {obj_enemy_43, 115, 11, 5, 0, 143},
    {obj_enemy_44, 100, 10, 5, 0, 144},
    {obj_enemy_45, 80, 10, 6, 0, 145},
    {obj_enemy_46, 85, 10, 6, 0, 146},
    {obj_enemy_47, 200, 13, 6, 0, 147},
    {obj_enemy_48, 80, 10, 6, 0, 148},
    {obj_enemy_49, 110, 10, 7, 0, 149},
    {obj_enemy_50, 90, 10, 7, 0, 152},
    {obj_enemy_51, 250, 10, 9, 0, 151},
    {obj_enemy_52, 130, 10, 9, 0, 152},
    {obj_enemy_53, 130, 10, 9, 0, 153},
    {obj_enemy_54, 100, 9, 7, 0, 154},
    {obj_enemy_55, 130, 10, 9, 0, 155},
    {obj_enemy_56, 140, 10, 9, 0, 156},
    {obj_enemy_57, 100, 10, 9, 0, 157},
    {obj_enemy_58, 120, 10, 7, 0, 158},
    {obj_enemy_59, 140, 10, 8, 0, 159},
    {obj_enemy_60, 110, 10, 7, 0, 160},
    {obj_enemy_61, 100, 10, 6, 0, 161},
    {obj_enemy_62, 130, 10, 7, 0, 162},
    {obj_enemy_63, 120, 9, 7, 0, 162},
    {obj_enemy_64, 125, 10, 7, 0, 164},
    {obj_enemy_65, 130, 10, 7, 0, 165},
    {obj_enemy_67, 130, 6, 7, 0, 167},
};
// Objects 1 to 65 and 67 make 66 rows; there is no row for 66. The check sees only the number of
// rows, so one type entered twice in place of another passes here and fails in TypeOf, when the
// event of the lost type is compiled.
static_assert(std::size(kTypes) == 66);

// Counts the rows that use the default kind. Because that kind is what a row gets when its last
// columns are left out, the count shows up a special row that has lost its kind.
constexpr int CountStandard() {
    int n = 0;
    for (const Type& t : kTypes) n += t.setUp == SetUp::kStandard ? 1 : 0;
    return n;
}
// 66 rows less the 11 special ones: 16, 18, 19, 20 and 24 to 30. Were the kind dropped from the
// row of obj_enemy_29, the count would be 56 and the build would stop, instead of that enemy being
// handed pattern -1. Change the number together with the table.
static_assert(CountStandard() == 55);

// The row of object; not compiling when the table has none.
consteval const Type& TypeOf(int32_t object) {
    // Takes the first match, so a second row for the same object would never be used. The
    // reference returned points into kTypes, which lives as long as the program, so Run can hold
    // it without a copy.
    for (const Type& t : kTypes) {
        if (t.object == object) return t;
    }
    // Never thrown at run time. The function is consteval, and reaching a throw during constant
    // evaluation is a compile error, which is how a missing row is reported.
    throw "an enemy type without a row";
}

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// rof is a parameter of its own, apart from the row, so that kRofFromHeight can put a computed
// value in its place; the other kinds pass t.rof.
void Init(CInstance* self, CInstance* other, const Type& t, double rof) {
    Call(self, other, fn::scr_enemy_init, {t.hp, t.atk, t.def, rof});
}
// Takes the number rather than the row, because kBySide chooses between two columns before
// calling.
void Pattern(CInstance* self, CInstance* other, double pattern) {
    Call(self, other, fn::scr_enemy_movement_set, {pattern});
}

// Carries out one row on self. The frame comes in by reference from the event, so the line numbers
// written here appear under the event's name. Every case begins with Init; the later writes to
// timer and scale_actual therefore have the last word over anything the init script does to them.
void Run(StackTraceFrame& frame, CInstance* self, CInstance* other, const Type& t) {
    frame.line = 1;
    switch (t.setUp) {
        case SetUp::kStandard:
            Init(self, other, t, t.rof);
            // The line moves on only once Init has returned, so the frame reads 1 during the
            // statistics and 2 during the pattern call. Keep each assignment ahead of the
            // statement it numbers.
            frame.line = 2;
            Pattern(self, other, t.pattern);
            break;
        // y grows downwards and is negative above the room: an enemy at y = -96 gets rof 96, one
        // at -160 gets 160. The absolute value also turns a y of 40 inside the room into 40, so
        // rof is not negative on either side of the edge.
        case SetUp::kRofFromHeight:
            // Still above the room, its distance above the top edge.
            Init(self, other, t, std::fabs(Real(self, var::y)));
            frame.line = 2;
            Pattern(self, other, t.pattern);
            break;
        case SetUp::kStepStartsPattern:
            Init(self, other, t, t.rof);
            frame.line = 2;
            // Copied as a raw value, without conversion to a real. It is read after Init, so it
            // takes the scale as it stands once the statistics are in.
            Set(self, var::scale_actual, Get(self, var::scale));
            break;
        case SetUp::kBySide:
            Init(self, other, t, t.rof);
            frame.line = 2;
            // With a room 400 wide the centre line is 200: x = 199 takes pattern, x = 200 takes
            // patternRight. Less has a tolerance, so an x short of the centre by less than 1e-10
            // counts as being on it and goes right. The choice is made once, from the position at
            // set-up.
            Pattern(self, other,
                    Less(Real(self, var::x), Real(self, var::room_width) * 0.5) ? t.pattern : t.patternRight);
            break;
        case SetUp::kTimerFromXstart:
            // Placed further right, nearer to its first shot: side by side they fire one after another.
            Init(self, other, t, t.rof);
            frame.line = 2;
            // Adds to the timer and does not replace it, so a starting value already there is
            // kept. For xstart = 400, a factor of 0.25 adds 100 and one of 0.0625 adds 25. xstart
            // is the creation column, so movement since then does not alter the offset.
            Set(self, var::timer, Real(self, var::timer) + Real(self, var::xstart) * t.factor);
            break;
        case SetUp::kNoPattern:
            Init(self, other, t, t.rof);
            break;
        case SetUp::kTimerFromX:
            Init(self, other, t, t.rof);
            frame.line = 2;
            // Replaces the timer, unlike kTimerFromXstart. The share of the room's width is scaled
            // to 120, the same number as the rof of obj_enemy_30, the one type of this kind: a
            // quarter of the way across gives 30, the middle 60, the right edge 120. An enemy left
            // of the room starts below zero. If the 120 in the row changes, this one does not
            // follow.
            Set(self, var::timer, Real(self, var::x) / Real(self, var::room_width) * 120);
            frame.line = 3;
            Set(self, var::scale_actual, Get(self, var::scale));
            break;
    }
}

}  // namespace

// One Alarm 0 per type, each naming the row it runs.
void qsl_Object_obj_enemy_1_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    // Built in the event and not in Run, because __func__ gives the name of the function it stands
    // in; inside Run every type would be reported under the same name.
    StackTraceFrame frame(__func__);
    // The lookup is finished at compile time, so only the reference to the row is passed. For this
    // type Run calls scr_enemy_init with 25, 5, 2, 0 and then scr_enemy_movement_set with 1.
    Run(frame, self, other, TypeOf(nebula::obj_enemy_1));
}

void qsl_Object_obj_enemy_2_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_2));
}

void qsl_Object_obj_enemy_3_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_3));
}

void qsl_Object_obj_enemy_4_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_4));
}

void qsl_Object_obj_enemy_5_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_5));
}

void qsl_Object_obj_enemy_6_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_6));
}

void qsl_Object_obj_enemy_7_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_7));
}

void qsl_Object_obj_enemy_8_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_8));
}

void qsl_Object_obj_enemy_9_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_9));
}

void qsl_Object_obj_enemy_10_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_10));
}

void qsl_Object_obj_enemy_11_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_11));
}

void qsl_Object_obj_enemy_12_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_12));
}

void qsl_Object_obj_enemy_13_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_13));
}

void qsl_Object_obj_enemy_14_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_14));
}

void qsl_Object_obj_enemy_15_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_15));
}

// The one type whose rof depends on where it is placed: created at y = -120 and still there at
// set-up, it gets 80, 10, 5 and rof 120, then pattern 16.
void qsl_Object_obj_enemy_16_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_16));
}

void qsl_Object_obj_enemy_17_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_17));
}

void qsl_Object_obj_enemy_18_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_18));
}

void qsl_Object_obj_enemy_19_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_19));
}

// Sets pattern 110 on the left half and 111 on the right, both served by DescendThenSweep. The
// type's own Step then runs the movement step itself and overrides path_speed each time.
void qsl_Object_obj_enemy_20_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_20));
}

void qsl_Object_obj_enemy_21_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_21));
}

void qsl_Object_obj_enemy_22_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_22));
}

void qsl_Object_obj_enemy_23_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_23));
}

void qsl_Object_obj_enemy_24_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_24));
}

// No pattern is needed, as the type's Create and Step do the gliding and swaying. With rof 256 and
// a factor of 0.25, two of them 64 apart start 16 apart on the timer.
void qsl_Object_obj_enemy_25_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_25));
}

void qsl_Object_obj_enemy_26_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_26));
}

void qsl_Object_obj_enemy_27_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_27));
}

// Sways like obj_enemy_25 but has rof 128 and a factor of 0.0625, so the same 64 between two of
// them puts their timers only 4 apart.
void qsl_Object_obj_enemy_28_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_28));
}

// Its Step adds spd to y by itself, which is why the set-up gives it statistics and no pattern.
void qsl_Object_obj_enemy_29_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_29));
}

void qsl_Object_obj_enemy_30_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_30));
}

void qsl_Object_obj_enemy_31_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_31));
}

void qsl_Object_obj_enemy_32_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_32));
}

void qsl_Object_obj_enemy_33_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_33));
}

void qsl_Object_obj_enemy_34_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_34));
}

// Shares pattern 3 with obj_enemy_3, so a change to Hop affects both; in the set-up they differ
// only in their statistics.
void qsl_Object_obj_enemy_35_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_35));
}

void qsl_Object_obj_enemy_36_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_36));
}

void qsl_Object_obj_enemy_37_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_37));
}

void qsl_Object_obj_enemy_38_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_38));
}

void qsl_Object_obj_enemy_39_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_39));
}

void qsl_Object_obj_enemy_40_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_40));
}

void qsl_Object_obj_enemy_41_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_41));
}

void qsl_Object_obj_enemy_42_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_42));
}

void qsl_Object_obj_enemy_43_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_43));
}

void qsl_Object_obj_enemy_44_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_44));
}

void qsl_Object_obj_enemy_45_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_45));
}

void qsl_Object_obj_enemy_46_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_46));
}

void qsl_Object_obj_enemy_47_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_47));
}

void qsl_Object_obj_enemy_48_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_48));
}

void qsl_Object_obj_enemy_49_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_49));
}

// Pattern numbers do not follow the object numbers: this type and obj_enemy_52 both use 152, while
// obj_enemy_51 uses 151. Take the number from the row, never from the name.
void qsl_Object_obj_enemy_50_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_50));
}

void qsl_Object_obj_enemy_51_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_51));
}

void qsl_Object_obj_enemy_52_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_52));
}

void qsl_Object_obj_enemy_53_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_53));
}

void qsl_Object_obj_enemy_54_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_54));
}

void qsl_Object_obj_enemy_55_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_55));
}

void qsl_Object_obj_enemy_56_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_56));
}

void qsl_Object_obj_enemy_57_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_57));
}

void qsl_Object_obj_enemy_58_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_58));
}

void qsl_Object_obj_enemy_59_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_59));
}

void qsl_Object_obj_enemy_60_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_60));
}

void qsl_Object_obj_enemy_61_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_61));
}

void qsl_Object_obj_enemy_62_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_62));
}

// Uses pattern 162 like obj_enemy_62, with 120 and 9 where that type has 130 and 10.
void qsl_Object_obj_enemy_63_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_63));
}

void qsl_Object_obj_enemy_64_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_64));
}

void qsl_Object_obj_enemy_65_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_65));
}

// Follows 65 directly, as the table has no 66. A new type needs both a row and an event like this
// one, and the two counts in the static asserts raised to match.
void qsl_Object_obj_enemy_67_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Run(frame, self, other, TypeOf(nebula::obj_enemy_67));
}
