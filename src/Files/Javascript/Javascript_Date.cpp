/*
 * Date arithmetic on doubles holding milliseconds since 1970, and the script-visible Date built on
 * top of it. Times come in through component lists, text or the clock. Date_MakeDay, Date_MakeTime
 * and Date_MakeDate assemble them, and Date_YearFromTime and the functions that rest on it take
 * them apart again for Date_ISOText. NaN marks an invalid time and passes through the arithmetic
 * unraised; it becomes a RangeError only in F_JS_Date_toISOString. JS_InitDate reads
 * g_JSLibrary.objectPrototype and fills g_JSLibrary.datePrototype, so it must run after the former
 * is set and before a Date object is made.
 */
#include "Files/Javascript/Javascript_Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberLibrary.h"
#include "Files/Javascript/Javascript_Object.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Equals 100,000,000 days of JS_MS_PER_DAY; the limit itself still counts as a valid time on
// either side of 1970.
constexpr double kTimeLimit = 8.64e15;

// Days before each month of a common year.
constexpr double kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Releases what result held before the number and kind overwrite it; the other order would lose
// the old content.
void SetReal(RValue& result, double d) {
    result.Free();
    result.val = d;
    result.kind = KIND_REAL;
}

double Day(double t) { return std::floor(t / JS_MS_PER_DAY); }
// Counts from 0, so 1 January gives 0 and 31 December gives 364, or 365 in a leap year.
double DayWithinYear(double t) { return Day(t) - Date_DayFromYear(Date_YearFromTime(t)); }
double Leap(double t) { return Date_DaysInYear(Date_YearFromTime(t)) == 366.0 ? 1.0 : 0.0; }

// x modulo m in 0 .. m-1.
double PositiveMod(double x, double m) {
    // fmod takes the sign of x, so fmod(-1, 12) is -1 and needs m added to give 11. Negative
    // months and times before 1970 depend on this.
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

// Argument n as a number, keeping NaN and the infinities of a real.
double NumberArgument(RValue* args, int32_t n) {
    const RValue& v = args[n];
    if (v.Kind() == KIND_REAL) return v.val;
    return ZZGetReal(args, n);
}

double ClockMilliseconds() { return static_cast<double>(std::time(nullptr)) * 1000.0; }

// The UTC time of up to seven components (year, month, date, hours,
// minutes, seconds, ms; defaults 0, 0, 1, 0, 0, 0, 0), a year 0..99 meaning
// 1900..1999, clipped.
double TimeOfComponents(int32_t argc, RValue* args) {
    // Arguments past the seventh are ignored. A component that is NaN or infinite turns the whole
    // time into NaN inside Date_MakeDay or Date_MakeTime, so it needs no check here.
    double c[7] = {0, 0, 1, 0, 0, 0, 0};
    for (int32_t i = 0; i < argc && i < 7 && args != nullptr; ++i) c[i] = NumberArgument(args, i);
    if (!std::isnan(c[0]) && c[0] >= 0.0 && c[0] <= 99.0) c[0] += 1900.0;
    return Date_TimeClip(Date_MakeDate(Date_MakeDay(c[0], c[1], c[2]), Date_MakeTime(c[3], c[4], c[5], c[6])));
}

// Reads count ASCII digits at *p; false (p unchanged) when they are not all
// there.
bool Digits(const char*& p, int count, double* out) {
    // The loop leaves at the first non-digit, which includes the terminating zero, so a short text
    // is not read past its end. The pointer moves only once the full count has matched.
    double value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        value = value * 10 + (p[i] - '0');
    }
    p += count;
    *out = value;
    return true;
}
// A separator character then count digits.
bool Part(const char*& p, char separator, int count, double* out) {
    // Works on a copy of the pointer, so when the digits fail the caller's p still stands on the
    // separator.
    if (*p != separator) return false;
    const char* q = p + 1;
    if (!Digits(q, count, out)) return false;
    p = q;
    return true;
}

}  // namespace

// ------------------------------------------------------------- arithmetic

double Date_DaysInYear(double y) {
    // A year divisible by 4 is a leap year unless it is a century not divisible by 400: 1900 has
    // 365 days, 2000 has 366.
    if (std::fmod(y, 4.0) != 0.0) return 365.0;
    if (std::fmod(y, 100.0) == 0.0 && std::fmod(y, 400.0) != 0.0) return 365.0;
    return 366.0;
}

double Date_DayFromYear(double y) {
    // 365 days a year plus the leap days passed since 1970. For 2001: 365 * 31 = 11315, plus 8
    // fourth years, minus 1 century, plus 1 four-hundredth year, gives 11323. floor keeps the
    // count right for years before 1970 too.
    return 365.0 * (y - 1970.0) + std::floor((y - 1969.0) / 4.0) - std::floor((y - 1901.0) / 100.0) +
           std::floor((y - 1601.0) / 400.0);
}

double Date_TimeFromYear(double y) { return JS_MS_PER_DAY * Date_DayFromYear(std::floor(y)); }

double Date_YearFromTime(double t) {
    if (!std::isfinite(t)) return kNaN;
    // The estimate divides by the average year length and can miss close to a year boundary. For
    // 1971-01-01, 365 / 365.2425 floors to 0 and gives 1970; the second loop sees that 1971 starts
    // exactly at t and steps up.
    double y = std::floor(t / (JS_MS_PER_DAY * 365.2425)) + 1970.0;
    // The estimate is off by at most one year either way; the bound keeps
    // magnitudes where a year no longer changes the double from looping.
    for (int step = 0; step < 4 && Date_TimeFromYear(y) > t; ++step) y -= 1.0;
    for (int step = 0; step < 4 && Date_TimeFromYear(y + 1.0) <= t; ++step) y += 1.0;
    return y;
}

double Date_MonthFromTime(double t) {
    // Compares the zero-based day of the year with the month ends, shifted by one day from
    // February on in leap years. Day 59 is 29 February in a leap year and 1 March otherwise. A NaN
    // time fails each comparison and ends at -1.
    const double d = DayWithinYear(t);
    const double leap = Leap(t);
    if (d >= 0 && d < 31) return 0;
    if (d < 59 + leap) return 1;
    for (int m = 2; m < 12; ++m) {
        // kMonthStart has no thirteenth entry, so December takes its end from the year length.
        const double end = (m == 11 ? 365.0 : kMonthStart[m + 1]) + leap;
        if (d < end) return m;
    }
    return -1;
}

double Date_DateFromTime(double t) {
    const double d = DayWithinYear(t);
    const double leap = Leap(t);
    const double m = Date_MonthFromTime(t);
    // January and February lie before or on the leap day, so they take no leap correction; later
    // months subtract it. In a leap year, day 60 is in March: 60 - 58 - 1 = 1.
    if (m == 0) return d + 1;
    if (m == 1) return d - 30;
    // The -1 of a NaN time must not index kMonthStart; with 11 in its place the result is still
    // NaN, because d is NaN.
    const int month = m < 0 ? 11 : static_cast<int>(m);
    return d - (kMonthStart[month] - 1) - leap;
}

double Date_MakeTime(double hour, double minute, double second, double ms) {
    if (!std::isfinite(hour) || !std::isfinite(minute) || !std::isfinite(second) || !std::isfinite(ms)) return kNaN;
    // Components may exceed their usual range and simply add up, so 90 minutes counts as an hour
    // and a half. Each is floored separately: -0.5 seconds becomes -1 second.
    return std::floor(hour) * 3600000.0 + std::floor(minute) * 60000.0 + std::floor(second) * 1000.0 + std::floor(ms);
}

double Date_MakeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return kNaN;
    const double y = std::floor(year), m = std::floor(month);
    // Months outside 0..11 carry into the year: month 14 of 2020 becomes month 2 of 2021, and
    // month -1 becomes December of the year before.
    const double ym = y + std::floor(m / 12.0);
    const int mn = static_cast<int>(PositiveMod(m, 12.0));
    double days = kMonthStart[mn];
    // The leap day is already past only from March on, and it depends on the carried year, not the
    // one passed in.
    if (mn >= 2 && Date_DaysInYear(ym) == 366.0) days += 1.0;
    const double t = Date_TimeFromYear(ym) + JS_MS_PER_DAY * days;
    // date counts from 1, hence the - 1. Date 0 therefore means the last day of the previous
    // month, and a date past the month's end runs on into the next.
    return std::floor(t / JS_MS_PER_DAY) + std::floor(date) - 1.0;
}

double Date_MakeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return kNaN;
    return day * JS_MS_PER_DAY + time;
}

double Date_TimeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kTimeLimit) return kNaN;
    // Rounds towards the past, so -0.5 becomes -1, not 0.
    return std::floor(t);
}

double Date_ParseText(const char* text) {
    const char* p = text != nullptr ? text : "";
    double year = 0, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0;
    double sign = 1, offsetHours = 0, offsetMinutes = 0;
    if (!Digits(p, 4, &year)) return kNaN;
    // The chain stops at the first part that does not match, and the parts after it keep their
    // defaults: "2000-05" is 1 May 2000, midnight. An offset is looked at only when everything up
    // to the milliseconds has matched.
    if (Part(p, '-', 2, &month) && Part(p, '-', 2, &day) && Part(p, 'T', 2, &hours) && Part(p, ':', 2, &minutes) &&
        Part(p, ':', 2, &seconds) && Part(p, '.', 3, &ms)) {
        if (*p == '+' || *p == '-') {
            sign = *p == '-' ? -1 : 1;
            ++p;
            // The minutes of an offset are optional, so the outcome of Part is not needed: "+02"
            // alone means two hours.
            if (Digits(p, 2, &offsetHours)) Part(p, ':', 2, &offsetMinutes);
        }
    }
    // The text counts months from 1, Date_MakeDay from 0.
    const double d = Date_MakeDay(year, month - 1, day);
    const double time = Date_MakeTime(hours, minutes, seconds, ms);
    const double t = std::isfinite(d) && std::isfinite(time) ? d * JS_MS_PER_DAY + time : kNaN;
    // The text gives local clock time, so a positive offset is taken away to reach UTC: 12:00 with
    // +02:00 is 10:00 UTC.
    return t - sign * Date_MakeTime(offsetHours, offsetMinutes, 0, 0);
}

bool Date_ISOText(double t, char* buffer, int32_t size) {
    // Besides rejecting invalid times, this keeps NaN and huge values away from the int casts
    // below.
    if (!std::isfinite(t) || std::fabs(t) > kTimeLimit) return false;
    const double whole = std::floor(t);
    // Flooring before each PositiveMod makes times before 1970 count forward within their day: t =
    // -1 gives 999 ms, 59 s, 59 min and 23 h on 1969-12-31.
    const int ms = static_cast<int>(PositiveMod(whole, 1000.0));
    const int seconds = static_cast<int>(PositiveMod(std::floor(whole / 1000.0), 60.0));
    const int minutes = static_cast<int>(PositiveMod(std::floor(whole / 60000.0), 60.0));
    const int hours = static_cast<int>(PositiveMod(std::floor(whole / 3600000.0), 24.0));
    const int date = static_cast<int>(Date_DateFromTime(whole));
    const int month = static_cast<int>(Date_MonthFromTime(whole)) + 1;
    const int year = static_cast<int>(Date_YearFromTime(whole));
    const int n = std::snprintf(buffer, static_cast<size_t>(size), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month,
                                date, hours, minutes, seconds, ms);
    // snprintf returns the length the full text needs, so n >= size means it was cut short.
    return n > 0 && n < size;
}

// ------------------------------------------------------------------ objects

void JS_NewDateObject(RValue& result, CInstance*, CInstance*, int32_t, RValue*, double time) {
    JS_NewObject(result, nullptr, nullptr, 0, nullptr);
    // The entries below turn the generic object into a date. time is stored as given, without
    // clipping.
    ZZObjectBase* o = result.pObj;
    o->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.datePrototype, 0);
    o->AddString(JS_InternalName(JS_Internal::Class), "Date", 0);
    o->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    o->AddReal(JS_InternalName(JS_Internal::PrimitiveValue), time, 0);
}

void JS_Date_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (args == nullptr) argc = 0;
    double time;
    if (argc <= 0) {
        time = ClockMilliseconds();
    } else if (argc == 1) {
        // A lone number is not clipped here; Date_ISOText makes the range check when the text is
        // asked for.
        time = args[0].kind == KIND_STRING ? Date_ParseText(ZZGetString(args, 0)) : NumberArgument(args, 0);
    } else {
        time = TimeOfComponents(argc, args);
    }
    JS_NewDateObject(result, self, other, argc, args, time);
}

void F_JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    RValue date;
    JS_Date_Construct(date, self, other, argc, args);
    RValue text;
    const int code = JS_ToString(&text, &date);
    // Released before the outcome is looked at, so both exits below are covered. A failed
    // conversion leaves result as it was.
    date.Free();
    if (code != JS_CONVERT_OK || text.Kind() != KIND_STRING) {
        if (text.Kind() != KIND_UNSET) text.Free();
        return;
    }
    result.Free();
    result = std::move(text);
}

// ------------------------------------------------------------------ library

void JS_InitDate() {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* prototype = made.pObj;
    g_JSLibrary.datePrototype = prototype;
    prototype->AddString(JS_InternalName(JS_Internal::Class), "Date", 0);
    prototype->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    static constexpr const char* kUnimplemented[] = {
        "toString",          "toDateString",       "toTimeString",       "toLocaleString",     "toLocaleDateString",
        "toLocaleTimeString", "valueOf",           "getTime",            "getFullYear",        "getUTCFullYear",
        "getMonth",          "getUTCMonth",        "getDate",            "getUTCDate",         "getDay",
        "getUTCDay",         "getHours",           "getUTCHours",        "getMinutes",         "getUTCMinutes",
        "getSeconds",        "getUTCSeconds",      "getMilliseconds",    "getUTCMilliseconds", "getTimezoneOffset",
        "setTime",           "setMilliseconds",    "setUTCMilliseconds", "setSeconds",         "setUTCSeconds",
        "setMinutes",        "setUTCMinutes",      "setHours",           "setUTCHours",        "setDate",
        "setUTCDate",        "setMonth",           "setUTCMonth",        "setFullYear",        "setUTCFullYear",
        "toUTCString",
    };
    // Each name gets its own function object over one shared native, so a script finds the member,
    // and the error comes from calling it.
    for (const char* name : kUnimplemented)
        prototype->AddObject(name, JS_CreateCppFunction(F_JS_Unimplemented, 0, false), PROP_HIDDEN);
    prototype->AddObject("toISOString", JS_CreateCppFunction(F_JS_Date_toISOString, 0, false), PROP_HIDDEN);
    prototype->AddObject("toJSON", JS_CreateCppFunction(F_JS_Unimplemented, 0, false), PROP_HIDDEN);

    // Calling Date(...) runs F_JS_Date_Call, while new Date(...) runs JS_Date_Construct. The false
    // argument keeps JS_CreateCppFunction from installing its default construct routine, and the
    // next line stores the proper one.
    ZZObjectBase* constructor = JS_CreateCppFunction(F_JS_Date_Call, 7, false);
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&JS_Date_Construct), JS_ROLE_CONSTRUCT);
    constructor->AddObject("now", JS_CreateCppFunction(F_JS_Date_now, 0, false), 0);
    constructor->AddObject("UTC", JS_CreateCppFunction(F_JS_Date_UTC, 7, false), 0);
    constructor->AddObject("parse", JS_CreateCppFunction(F_JS_Date_parse, 0, false), 0);
    prototype->AddObject("constructor", constructor, 0);
    JS_SetPrototypeSlot(constructor, prototype, PROP_HIDDEN);
    // Without a global object the name is not published, but the prototype in g_JSLibrary is
    // ready, so JS_NewDateObject still has it.
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("Date", constructor, 0);
}

void F_JS_Date_now(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, ClockMilliseconds()); }

void F_JS_Date_UTC(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetReal(result, TimeOfComponents(args != nullptr ? argc : 0, args));
}

void F_JS_Date_parse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* text = argc > 0 && args != nullptr ? ZZGetString(args, 0) : "";
    SetReal(result, Date_ParseText(text));
}

void F_JS_Date_toISOString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    const ZZObjectBase* o = JS_SelfObject(self);
    const VariableListNode* node = o != nullptr ? JS_FindInternal(o, JS_Internal::PrimitiveValue) : nullptr;
    double t = 0.0;
    char text[64];
    // The order matters: JS_NumberOf fills t before Date_ISOText reads it. The text goes to a
    // local buffer first, so result is untouched when the error is raised.
    if (node == nullptr || !JS_NumberOf(node->value, &t) || !Date_ISOText(t, text, sizeof text)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    result.Free();
    ZZSetString(&result, text);
}
