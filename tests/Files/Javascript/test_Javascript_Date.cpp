// Dates on a booted game with the layer on: Date.UTC, Date.parse,
// toISOString and the constructor against node under three time zones (the
// layer has no local time, so node's answers are taken in UTC), the layer's
// own rules, the calendar fields of a thousand times against date(1), the
// clock, and the members that are not implemented.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Date.h"
#include "Files/Javascript/Javascript_Global.h"
#include "JsOracle.h"

using namespace jstest;

namespace {

// Compares the layer's Date with outside answers and with fixed numbers. Small helpers call the
// layer's constructor and members directly, and a Rows object pairs a JavaScript expression with
// the layer's outcome for it, so that node can be asked for the whole list at once. The fixture
// switches TZ for the tests that loop over zones: the zone has to be set before the rows are
// built, because adding a row runs the layer immediately. The remaining tests check exact
// milliseconds, error texts, date(1) output and property flags.
class JsDate : public JsWorld {
  protected:
    void TearDown() override {
        ReleaseStringPool();
        if (savedZone_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", savedZone_.c_str(), 1);
        }
        // The C library keeps the zone it last read, so a change to TZ counts for local time only
        // once tzset has run.
        tzset();
        JsWorld::TearDown();
    }
    // May be called repeatedly in one test. Only the first call records TZ; without the saved_
    // flag, the second zone of a loop would store the first one as the value to put back.
    void UseZone(const char* zone) {
        if (!saved_) {
            const char* z = std::getenv("TZ");
            // Copied into a string because the pointer from getenv may stop being valid once
            // setenv changes the variable.
            savedZone_ = z != nullptr ? z : "";
            saved_ = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }

  private:
    bool saved_ = false;
    std::string savedZone_;
};

// One zone with no offset, one west of Greenwich with summer time, and one east of it with a
// half-hour offset, so a local-time slip of either sign would show.
const char* kZones[] = {"UTC", "America/New_York", "Asia/Kolkata"};

ZZObjectBase* DateCtor() { return GlobalObject("Date"); }

RValue Static(const char* name, std::vector<RValue> args) { return CallMember(DateCtor(), name, nullptr, std::move(args)); }

// new Date(args...) through "@@new@@".
ZZObjectBase* NewDate(std::vector<RValue> args) {
    // Slot 0 holds the constructor and the arguments follow it, so the count passed on is one more
    // than args. The release loop starts at 1 and leaves the constructor alone.
    std::vector<RValue> all = {Obj(DateCtor())};
    for (RValue& a : args) all.push_back(std::move(a));
    RValue d;
    F_JS_New(d, nullptr, nullptr, static_cast<int32_t>(all.size()), all.data());
    for (size_t i = 1; i < all.size(); ++i) all[i].Free();
    // A non-fatal check, as ASSERT cannot be used in a function that returns a value. After a
    // failure the caller still receives whatever pObj holds.
    EXPECT_EQ(d.Kind(), KIND_OBJECT);
    return d.pObj;
}

// Reads the stored time straight from the object's internal property, since getTime throws in this
// layer. KIND_UNSET means that the object has no such property.
RValue TimeOf(ZZObjectBase* date) {
    const VariableListNode* node = JS_FindInternal(date, JS_Internal::PrimitiveValue);
    return node != nullptr ? node->value : OfKind(KIND_UNSET);
}

// Takes toISOString from the Date prototype and passes the object as receiver, so it can also be
// tried on objects that are not dates.
RValue Iso(ZZObjectBase* date) { return CallMember(g_JSLibrary.datePrototype, "toISOString", date, {}); }

// Writes a number as JavaScript source. Seventeen significant digits bring a double back exactly,
// and 1e12 comes out as 1000000000000. NaN is spelled by hand because printf has its own spelling
// for it.
std::string Js(double d) {
    if (std::isnan(d)) return "NaN";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

// Two parallel lists: layer[i] is the outcome for expressions[i]. Add calls f before it returns,
// so the zone in force at that moment is the one tested.
struct Rows {
    std::vector<std::string> expressions, layer;
    void Add(const std::string& e, const std::function<RValue()>& f) {
        expressions.push_back(e);
        layer.push_back(Outcome(f));
    }
};

// The rows node must answer the same in every zone.
Rows NodeRows() {
    Rows r;
    // Years 0 to 99 mean 1900 to 1999, so 99 is 1999, while 100 in the next row stays the year
    // 100.
    r.Add("Date.UTC(99, 0)", [] { return Static("UTC", {Real(99), Real(0)}); });
    r.Add("Date.UTC(100, 0)", [] { return Static("UTC", {Real(100), Real(0)}); });
    r.Add("Date.UTC(NaN)", [] { return Static("UTC", {Real(NAN)}); });
    r.Add("Date.UTC(2016, NaN)", [] { return Static("UTC", {Real(2016), Real(NAN)}); });
    r.Add("Date.UTC(2016, 1, 29, 12, 30, 15, 500)",
          [] { return Static("UTC", {Real(2016), Real(1), Real(29), Real(12), Real(30), Real(15), Real(500)}); });
    // Months count from 0 and carry into the year: 13 in 2016 is February 2017, and -1 in the next
    // row is December 2015.
    r.Add("Date.UTC(2016, 13, 1)", [] { return Static("UTC", {Real(2016), Real(13), Real(1)}); });
    r.Add("Date.UTC(2016, -1, 1)", [] { return Static("UTC", {Real(2016), Real(-1), Real(1)}); });
    // 2015 has no 29 February, so the day carries over to 1 March. The two rows after it cover the
    // century rule: 1900 is not a leap year, 2000 is.
    r.Add("Date.UTC(2015, 1, 29)", [] { return Static("UTC", {Real(2015), Real(1), Real(29)}); });
    r.Add("Date.UTC(1900, 2, 1)", [] { return Static("UTC", {Real(1900), Real(2), Real(1)}); });
    r.Add("Date.UTC(2000, 2, 1)", [] { return Static("UTC", {Real(2000), Real(2), Real(1)}); });
    r.Add("Date.UTC(1969, 11, 31, 23, 59, 59, 999)",
          [] { return Static("UTC", {Real(1969), Real(11), Real(31), Real(23), Real(59), Real(59), Real(999)}); });
    r.Add("Date.UTC(2016, 0, Infinity)", [] { return Static("UTC", {Real(2016), Real(0), Real(INFINITY)}); });
    // This is 8.64e15 ms, the last time a Date can hold. The next row adds one millisecond and has
    // to give NaN.
    r.Add("Date.UTC(275760, 8, 13)", [] { return Static("UTC", {Real(275760), Real(8), Real(13)}); });
    r.Add("Date.UTC(275760, 8, 13, 0, 0, 0, 1)",
          [] { return Static("UTC", {Real(275760), Real(8), Real(13), Real(0), Real(0), Real(0), Real(1)}); });
    for (const char* text : {"2016", "2016-03-04T05:06:07.008+01:30", "2016-03-04T05:06:07.008-11:00", "x",
                             "2016-03-04T05:06:07.008Z", "2016-02", "2016-02-29"}) {
        r.Add(std::string("Date.parse('") + text + "')", [text] { return Static("parse", {Text(text)}); });
    }
    // Besides the epoch and its neighbour -1, these include 29 February 2000, the last millisecond
    // of 9999 and the first of year 0, which are the ends of the four-digit years.
    for (double t : {0.0, -1.0, 1e12, -1e12, 951782400000.0, 253402300799999.0, -62167219200000.0}) {
        r.Add("new Date(" + Js(t) + ").toISOString()", [t] { return Iso(NewDate({Real(t)})); });
        // Checks the round trip. The layer formats t and parses its own text, while node yields t
        // itself if its round trip holds and 'mismatch' otherwise. For -1 the text is
        // 1969-12-31T23:59:59.999Z, which must parse to -1 again.
        r.Add("new Date(" + Js(t) + ").toISOString() === new Date(Date.parse(new Date(" + Js(t) +
                  ").toISOString())).toISOString() ? new Date(" + Js(t) + ").getTime() : 'mismatch'",
              [t] {
                  std::vector<RValue> text;
                  text.push_back(Iso(NewDate({Real(t)})));
                  return Static("parse", std::move(text));
              });
    }
    // new Date(y, m, ...) is node's new Date(Date.UTC(y, m, ...)).
    const std::vector<std::vector<double>> kComponents = {
        {2016, 0}, {99, 11, 31}, {100, 0}, {2016, 1, 29, 23, 59, 59, 999}, {1970, 0, 1, 0, 0, 0, -1},
        {2024, 6, 15, 12}, {1600, 1, 29}, {2016, 13}, {-271821, 3, 20}, {2016, 0, 1, 25, 61, 61, 1001}};
    // The last list overflows in all four time parts: 25 h, 61 min, 61 s and 1001 ms after 1
    // January 2016 is 2 January, 02:02:02.001. The one for -271821 is the earliest time allowed.
    for (const auto& c : kComponents) {
        std::string list;
        std::vector<RValue> args;
        for (double x : c) {
            list += (list.empty() ? "" : ", ") + Js(x);
            args.push_back(Real(x));
        }
        // args is captured by value because it belongs to this pass of the loop. Node needs the
        // Date.UTC wrapper, as its component constructor would read the parts as local time.
        r.Add("new Date(Date.UTC(" + list + ")).getTime()", [args] { return TimeOf(NewDate(args)); });
    }
    return r;
}

}  // namespace

TEST_F(JsDate, FollowsNodeInEveryZone) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    for (const char* zone : kZones) {
        UseZone(zone);
        Rows r = NodeRows();
        const std::vector<std::string> node = support::NodeValues("", r.expressions);
        // Stops on a short answer, since the loop below indexes both lists by the same i.
        ASSERT_EQ(node.size(), r.expressions.size()) << zone;
        for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(r.layer[i], node[i]) << zone << ": " << r.expressions[i];
    }
}

TEST_F(JsDate, ParseWithoutOffsetIsUtc) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    // node reads a date-time without an offset as local time; the layer as
    // UTC, which is node's reading of the same text with a Z.
    const char* kTexts[] = {"2016-03-04T05:06", "2016-03-04T05:06:07", "2016-03-04T05:06:07.008", "1969-12-31T23:59:59.999",
                            "2016-07-01T00:00:00.000"};
    for (const char* zone : kZones) {
        UseZone(zone);
        Rows r;
        for (const char* text : kTexts) {
            // The Z is added for node only; the layer gets the bare text in the next statement.
            r.expressions.push_back(std::string("Date.parse('") + text + "Z')");
            r.layer.push_back(Outcome([text] { return Static("parse", {Text(text)}); }));
        }
        const std::vector<std::string> node = support::NodeValues("", r.expressions);
        ASSERT_EQ(node.size(), r.expressions.size());
        for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(r.layer[i], node[i]) << zone << ": " << kTexts[i];
    }
}

TEST_F(JsDate, RulesOfTheLayer) {
    auto number = [](RValue v) {
        EXPECT_EQ(v.Kind(), KIND_REAL);
        return v.val;
    };
    // A year that does not match is NaN; later parts that do not match keep
    // their defaults; month 13 rolls over.
    EXPECT_TRUE(std::isnan(number(Static("parse", {Text("x")}))));
    // Three digits do not make a year, and neither does the empty text below.
    EXPECT_TRUE(std::isnan(number(Static("parse", {Text("201")}))));
    EXPECT_TRUE(std::isnan(number(Static("parse", {Text("")}))));
    // A one-digit month does not match, so the result is 1 January 2016. In the next line month 13
    // does match and becomes 1 January 2017.
    EXPECT_EQ(number(Static("parse", {Text("2016-3")})), 1451606400000.0);
    EXPECT_EQ(number(Static("parse", {Text("2016-13-01")})), 1483228800000.0);
    // The offset is subtracted: 05:06:07.008 at +01:30 is 03:36:07.008 UTC. With +01 alone the
    // minutes count as 0, which gives 04:06:07.008, 1800000 ms more.
    EXPECT_EQ(number(Static("parse", {Text("2016-03-04T05:06:07.008+01:30")})), 1457062567008.0);
    EXPECT_EQ(number(Static("parse", {Text("2016-03-04T05:06:07.008+01")})), 1457064367008.0);
    // floor, not truncation: -1.5 hours is two hours back.
    EXPECT_EQ(number(Static("UTC", {Real(1970), Real(0), Real(1), Real(-1.5)})), -7200000.0);
    EXPECT_EQ(Date_TimeClip(-1.5), -2.0);
    // The sum is below 2^53, so the added 1 is not lost to rounding and the value really lies past
    // the limit.
    EXPECT_TRUE(std::isnan(Date_TimeClip(8.64e15 + 1)));
    // The constructor keeps NaN and infinities.
    EXPECT_TRUE(std::isnan(TimeOf(NewDate({Real(NAN)})).val));
    EXPECT_TRUE(std::isnan(TimeOf(NewDate({Real(2016), Real(NAN)})).val));
    EXPECT_TRUE(std::isinf(TimeOf(NewDate({Real(INFINITY)})).val));
    EXPECT_EQ(TimeOf(NewDate({Text("2016")})).val, 1451606400000.0);
    // Arithmetic.
    EXPECT_EQ(Date_YearFromTime(0), 1970);
    EXPECT_EQ(Date_YearFromTime(1451606400000.0), 2016);
    // One millisecond before the epoch belongs to 1969; rounding toward zero would give 1970.
    EXPECT_EQ(Date_YearFromTime(-1), 1969);
    EXPECT_EQ(Date_YearFromTime(8.64e15), 275760);
    EXPECT_EQ(Date_YearFromTime(-8.64e15), -271821);
    // Far outside the range of dates the year has no meaning; the check asks only for a finite
    // result.
    EXPECT_TRUE(std::isfinite(Date_YearFromTime(1e300)));
    // 1 January 2016 is day 16801; January's 31 and the leap February's 29 days make 16861.
    EXPECT_EQ(Date_MakeDay(2016, 2, 1), 16861);
    EXPECT_EQ(Date_MakeDay(2016, -1, 1), Date_MakeDay(2015, 11, 1));
    EXPECT_EQ(Date_MakeDay(2016, 10, 1), Date_MakeDay(2016, 9, 32)) << "November follows October's 31 days";
    // toISOString: years outside 0..9999 as "%04d" writes them; no time, or
    // one out of range, is RangeError.
    EXPECT_EQ(Outcome([] { return Iso(NewDate({Real(253402300800000.0)})); }), CanonString("10000-01-01T00:00:00.000Z"));
    // The width of 4 in "%04d" includes the sign, so year -1 is written -001.
    EXPECT_EQ(Outcome([] { return Iso(NewDate({Real(-62198755200000.0)})); }), CanonString("-001-01-01T00:00:00.000Z"));
    EXPECT_EQ(Outcome([] { return Iso(NewDate({Real(8.64e15)})); }), CanonString("275760-09-13T00:00:00.000Z"));
    EXPECT_EQ(Outcome([] { return Iso(NewDate({Real(-8.64e15)})); }), CanonString("-271821-04-20T00:00:00.000Z"));
    const std::string range = "throw:RangeError: NoMessage";
    EXPECT_EQ(Outcome([] { return Iso(NewDate({Real(NAN)})); }), range);
    EXPECT_EQ(Outcome([] { return Iso(NewDate({Real(INFINITY)})); }), range);
    EXPECT_EQ(Outcome([] { return Iso(NewDate({Real(8.64e15 + 1)})); }), range);
    // A plain object has no internal time, and that gives the same RangeError as a time out of
    // range.
    EXPECT_EQ(Outcome([] { return Iso(JS_NewPlainObject()); }), range);
    RValue big = Real(1e300);
    RValue numberObject;
    F_JS_ToObject(&numberObject, &big);
    EXPECT_EQ(Outcome([&] { return Iso(numberObject.pObj); }), range) << "any object with a number is formatted";
    RValue two = Real(2000);
    RValue small;
    F_JS_ToObject(&small, &two);
    EXPECT_EQ(Outcome([&] { return Iso(small.pObj); }), CanonString("1970-01-01T00:00:02.000Z"));
    ZZObjectBase* textual = JS_NewPlainObject();
    // Here the internal value exists but is the text "0". It is not converted to a number, so this
    // is a RangeError too.
    textual->AddString(JS_InternalName(JS_Internal::PrimitiveValue), "0", 0);
    EXPECT_EQ(Outcome([&] { return Iso(textual); }), range);
}

TEST_F(JsDate, CalendarFieldsMatchDate) {
    std::mt19937_64 random(1984);
    // In seconds, from about the year 1589 to 9892, so years have four digits on both sides. The
    // fixed seed lets a failure be repeated.
    std::uniform_int_distribution<int64_t> seconds(-12000000000ll, 250000000000ll);
    std::vector<int64_t> times;
    for (int i = 0; i < 1000; ++i) times.push_back(seconds(random));
    // The edges: the epoch and the second before it, the first and last second of 29 February
    // 2000, 1 March 2100 after a February of 28 days, and 1 January 1900.
    for (int64_t t : {0ll, -1ll, 951782400ll, 951868799ll, 4107542400ll, -2208988800ll}) times.push_back(t);
    char path[] = "/tmp/quill-dates-XXXXXX";
    // mkstemp writes the final name into path, which is why path is an array. Only the name is
    // needed afterwards, so the descriptor is closed.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The inner block ends the stream's life, which flushes and closes the file before date
        // reads it.
        std::ofstream out(path);
        for (int64_t t : times) out << "@" << t << "\n";
    }
    std::istringstream lines(CaptureOutput(std::string("date -u -f ") + path + " +%Y-%m-%d"));
    unlink(path);
    for (int64_t t : times) {
        std::string line;
        // Answers are matched to times by order alone, so a missing line has to end the test.
        ASSERT_TRUE(static_cast<bool>(std::getline(lines, line))) << "date did not answer for @" << t;
        const double ms = static_cast<double>(t) * 1000.0;
        char layer[64];
        // The layer's month counts from 0 and its day from 1, so only the month gets 1 added:
        // 951782400 gives month 1 and day 29, written 2000-02-29.
        std::snprintf(layer, sizeof layer, "%04d-%02d-%02d", static_cast<int>(Date_YearFromTime(ms)),
                      static_cast<int>(Date_MonthFromTime(ms)) + 1, static_cast<int>(Date_DateFromTime(ms)));
        EXPECT_EQ(layer, line) << "@" << t;
    }
}

TEST_F(JsDate, NowIsTheClockInWholeSeconds) {
    // Both bounds are cut to whole seconds like the layer's times, so the comparison holds even
    // when everything happens within one second.
    const double before = static_cast<double>(std::time(nullptr)) * 1000.0;
    RValue now = Static("now", {});
    const double constructed = TimeOf(NewDate({})).val;
    const double after = static_cast<double>(std::time(nullptr)) * 1000.0;
    ASSERT_EQ(now.Kind(), KIND_REAL);
    for (double t : {now.val, constructed}) {
        EXPECT_EQ(std::fmod(t, 1000.0), 0.0);
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
    }
}

TEST_F(JsDate, UnimplementedMembersThrow) {
    ZZObjectBase* p = g_JSLibrary.datePrototype;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DateCtor()->slots[JS_SLOT_PROTOTYPE].pObj, p);
    EXPECT_EQ(RealRead(DateCtor(), "length"), 7.0);
    const std::string unimplemented = "throw:ReferenceError: unimplemented function";
    // A real date as receiver, so the error cannot be blamed on a wrong object.
    ZZObjectBase* d = NewDate({Real(0)});
    for (const char* member : {"getTime", "toString", "getFullYear", "getUTCFullYear", "getTimezoneOffset", "setTime",
                               "valueOf", "toJSON", "toUTCString", "toLocaleString"}) {
        EXPECT_EQ(OwnFlags(p, member), 6) << member;
        EXPECT_EQ(Outcome([&] { return CallMember(p, member, d, {}); }), unimplemented) << member;
    }
    EXPECT_EQ(OwnFlags(p, "toISOString"), 6);
    for (const char* fn : {"now", "UTC", "parse"}) EXPECT_EQ(OwnFlags(DateCtor(), fn), 0) << fn;
    // Date called as a function: the text of the Date object, which needs
    // the unimplemented toString.
    EXPECT_EQ(Outcome([] { return CallMember(g_pGlobal, "Date", nullptr, {}); }), unimplemented);
}
