/*
 * Turns a script's datetime numbers into calendar fields, texts and spans, and back again, and
 * lists the built-ins that do so. A handler reads its numbers from args, breaks a value down or
 * builds a new one, and stores a real or a string in result. Date_ToTime and Date_FromTime are the
 * bridge between days and system seconds, and conversions between values and fields go through
 * them. The flag g_local picks local time or UTC at the moment of a conversion, so a stored value
 * keeps its instant when the setting changes and only its fields differ.
 */
#include "Files/Function/Function_Date.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"

namespace {

// Date_SetLocal is the only writer. The flag is read at each conversion that is not forced to UTC.
bool g_local = true;

constexpr int32_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Times beyond this many seconds from 1970 (about 292 billion years) are
// past any tm year; the cut keeps the conversion to an integer defined.
constexpr double kMaxSeconds = 9.2e18;

// A century year counts only when 400 divides it: 2000 and 2024 are leap years, 1900 and 2023 are
// not.
bool IsLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t DaysInMonth(int32_t month0, int64_t year) {
    // An index outside 0 to 11 takes January's 31 days, so the table is never read out of bounds.
    // Index 1 gives 29 in 2024 and the table's 28 in 2023.
    return month0 == 1 && IsLeap(year) ? 29 : kDaysPerMonth[month0 < 0 || month0 > 11 ? 0 : month0];
}

int32_t DaysBeforeMonth(const std::tm& tm) {
    int32_t days = 0;
    // The sum stops before tm's own month: January gives 0, March gives 59, or 60 in a leap year.
    // The LL suffix makes the year 64-bit, because a tm_year near the top of int would overflow
    // when 1900 is added.
    for (int32_t m = 0; m < tm.tm_mon && m < 12; ++m) days += DaysInMonth(m, tm.tm_year + 1900LL);
    return days;
}

// The seconds since 1 January 00:00 of tm's year, with the day counted from
// extraDay (1 for the day of the year counted from 1, else 0).
int64_t SecondsOfYear(const std::tm& tm, int32_t extraDay) {
    // On 1 February the months before give 31 and tm_mday is 1, so extraDay 0 yields the 31 days
    // that have passed and extraDay 1 yields 32, the day's number in the year.
    const int64_t days = DaysBeforeMonth(tm) + tm.tm_mday + extraDay - 1;
    return (days * 24 + tm.tm_hour) * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

void SetReal(RValue& result, double d) {
    // The old content is released before kind and val are overwritten, as they describe what
    // result held until then.
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// The tests are exact, with no tolerance. A NaN on either side fails both of them and gives -1.
double Compare(double a, double b) { return a == b ? 0.0 : (a > b ? 1.0 : -1.0); }

// The tm of argument n, or false (with the failure value in result).
bool Tm(RValue& result, RValue* args, double failure, std::tm* tm) {
    // On success result is left untouched and the caller must set it; on failure it is already
    // filled and the caller only returns.
    if (Date_BrokenDown(ZZGetReal(args, 0), tm)) return true;
    SetReal(result, failure);
    return false;
}

// ---------------------------------------------------------------- now and fields

void F_DateCurrent(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // The three date_current_* names share this handler, so each gives the full datetime, day and
    // time of day together.
    SetReal(result, Date_FromTime(std::time(nullptr)));
}

// Nothing is range-checked here: mktime or timegm carries the excess over, so month 13 of 2023
// becomes tm_mon 12 and ends as January 2024. A year below 1900 is raised to 1900, which with
// ordinary months and days is still before 1970 and raises the error in Date_FromFields.
std::tm Fields(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    std::tm tm{};
    tm.tm_year = (year < 1900 ? 1900 : year) - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, Date_FromFields(Fields(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2),
                                           ZZGetInt32(args, 3), ZZGetInt32(args, 4), ZZGetInt32(args, 5))));
}

void F_DateCreateDate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // Midnight is taken under the setting. In a zone two hours ahead of UTC the value is 22:00 UTC
    // of the day before, so its fraction is not near zero.
    SetReal(result, Date_FromFields(Fields(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), 0, 0, 0)));
}

// A time of day is the fraction of a day, at the middle of its second, as
// date_time_of gives it of a datetime at that UTC time.
void F_DateCreateTime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The factors are doubles, so large arguments cannot overflow an int. For 6, 30, 0 the sum is
    // 23400 and the result 23400.5 / 86400, about 0.27084.
    const double seconds = ZZGetInt32(args, 0) * 3600.0 + ZZGetInt32(args, 1) * 60.0 + ZZGetInt32(args, 2);
    SetReal(result, (seconds + 0.5) / 86400.0);
}

bool ValidDate(int32_t year, int32_t month, int32_t day) {
    // The month is tested before it serves as an index. 29 February passes for 2024 and fails for
    // 2023.
    return month >= 1 && month <= 12 && year >= 1970 && day >= 1 && day <= DaysInMonth(month - 1, year);
}
bool ValidTime(int32_t hour, int32_t minute, int32_t second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const bool date = ValidDate(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2));
    const bool time = ValidTime(ZZGetInt32(args, 3), ZZGetInt32(args, 4), ZZGetInt32(args, 5));
    SetReal(result, date && time ? 1.0 : 0.0);
}
void F_DateValidDate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, ValidDate(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2)) ? 1.0 : 0.0);
}
void F_DateValidTime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, ValidTime(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2)) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------- increments

// date_inc_*: the UTC fields with one of them moved by n * scale, whatever
// the setting; -1 when the value has no broken-down time or the field would
// leave the range of a tm field.
template <int std::tm::*Field, int Scale>
void F_DateInc(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    // The product is formed in 64 bits, so a large count of weeks times 7 cannot overflow before
    // the range test below.
    const int64_t moved = int64_t{ZZGetInt32(args, 1)} * Scale;
    if (!Date_BrokenDown(ZZGetReal(args, 0), &tm, true) || std::llabs(tm.*Field + moved) > INT32_MAX) {
        SetReal(result, -1.0);
        return;
    }
    // The field may now lie outside its usual range, and timegm normalises it. 31 January 2023
    // plus one month is 31 February, which becomes 3 March.
    tm.*Field = static_cast<int>(tm.*Field + moved);
    // The fields are UTC, so no daylight saving applies, and adding a day always moves the value
    // by exactly 24 hours.
    tm.tm_isdst = 0;
    SetReal(result, Date_FromTime(timegm(&tm)));
}

// ---------------------------------------------------------------- fields of a value

template <int std::tm::*Field, int Offset>
void F_DateGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    // Offset turns the tm base into the calendar's: tm_year 124 plus 1900 is 2024, and tm_mon 0
    // plus 1 is January.
    if (Tm(result, args, -1.0, &tm)) SetReal(result, static_cast<double>(tm.*Field) + Offset);
}

void F_DateGetWeek(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    // Weeks are blocks of seven days from 1 January, whatever its weekday: tm_yday 0 to 6 is week
    // 0, and 364 is week 52.
    if (Tm(result, args, -1.0, &tm)) SetReal(result, static_cast<double>(tm.tm_yday / 7));
}

// Day 1 counted from 1 divided into days; otherwise whole hours, minutes or
// seconds since 1 January 00:00.
template <int32_t ExtraDay, int32_t Unit>
void F_DateOfYear(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    // The integer division drops a unit that has only begun: 01:59:59 on 1 January is 7199
    // seconds, which gives hour 1.
    if (Tm(result, args, 0.0, &tm)) SetReal(result, static_cast<double>(SecondsOfYear(tm, ExtraDay) / Unit));
}

void F_DateDaysInMonth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    if (Tm(result, args, 0.0, &tm)) SetReal(result, DaysInMonth(tm.tm_mon, tm.tm_year + 1900LL));
}
void F_DateDaysInYear(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    // A value without a broken-down time counts as a 365-day year, in step with date_leap_year,
    // which answers 0 for it.
    if (Tm(result, args, 365.0, &tm)) SetReal(result, IsLeap(tm.tm_year + 1900LL) ? 366.0 : 365.0);
}
void F_DateLeapYear(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    if (Tm(result, args, 0.0, &tm)) SetReal(result, IsLeap(tm.tm_year + 1900LL) ? 1.0 : 0.0);
}
void F_DateIsToday(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    if (!Tm(result, args, 0.0, &tm)) return;
    // Both sides are broken down under the same setting, so today is the calendar day of local
    // time or of UTC, not the last 24 hours.
    const std::tm* now = Date_CurrentTm();
    const bool today = tm.tm_year == now->tm_year && tm.tm_mon == now->tm_mon && tm.tm_yday == now->tm_yday;
    SetReal(result, today ? 1.0 : 0.0);
}

// ---------------------------------------------------------------- spans and comparisons

template <int Numerator, int Denominator>
void F_DateSpan(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const double span = std::fabs(ZZGetReal(args, 0) - ZZGetReal(args, 1));
    // span is a double and is multiplied first, so the integer template arguments never divide
    // each other: 1 and 7 turn 3.5 days into 0.5 weeks.
    SetReal(result, span * Numerator / Denominator);
}
// Years and months are 365.25 days long.
void F_DateYearSpan(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, std::fabs(ZZGetReal(args, 0) - ZZGetReal(args, 1)) / 365.25);
}
void F_DateMonthSpan(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // An average month is 365.25 / 12 = 30.4375 days, so a span of 60.875 days gives 2.
    SetReal(result, std::fabs(ZZGetReal(args, 0) - ZZGetReal(args, 1)) * 12.0 / 365.25);
}

// The cut is toward zero and works on the UTC value whatever the setting, so days change at
// midnight UTC. A value of -1.25 splits into -1 here and -0.25 in TimeOf.
double DayOf(double v) { return std::trunc(v); }
double TimeOf(double v) { return v - std::trunc(v); }
double Whole(double v) { return v; }

template <double (*Part)(double)>
void F_DateCompare(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, Compare(Part(ZZGetReal(args, 0)), Part(ZZGetReal(args, 1))));
}

template <double (*Part)(double)>
void F_DatePart(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, Part(ZZGetReal(args, 0)));
}

// ---------------------------------------------------------------- texts

template <char Conversion>
void F_DateString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::tm tm{};
    char text[1024];
    // The strftime format is built from the template argument: 'c' gives date and time, 'x' the
    // date and 'X' the time, each in the locale's own form.
    const char format[] = {'%', Conversion, '\0'};
    if (!Date_BrokenDown(ZZGetReal(args, 0), &tm) || !Date_Format(tm, format, text, sizeof text)) {
        ZZSetString(&result, "invalid time");
        return;
    }
    ZZSetString(&result, text);
}

// ---------------------------------------------------------------- the setting

void F_DateSetTimezone(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Zero means local time and any other number UTC; date_get_timezone answers with 0 or 1 in the
    // same sense.
    Date_SetLocal(ZZGetInt32(args, 0) == 0);
}
void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, g_local ? 0.0 : 1.0);
}

constexpr int kSecondsPerDay = 86400;

// The registration order; callable ids depend on it.
const DateFunctionRecord kFunctions[] = {
    {"date_current_datetime", F_DateCurrent, 0},
    {"date_current_date", F_DateCurrent, 0},
    {"date_current_time", F_DateCurrent, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6},
    {"date_create_date", F_DateCreateDate, 3},
    {"date_create_time", F_DateCreateTime, 3},
    {"date_valid_datetime", F_DateValidDatetime, 6},
    {"date_valid_date", F_DateValidDate, 3},
    {"date_valid_time", F_DateValidTime, 3},
    {"date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2},
    {"date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2},
    {"date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2},
    {"date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2},
    {"date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2},
    {"date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2},
    {"date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2},
    {"date_get_year", F_DateGet<&std::tm::tm_year, 1900>, 1},
    {"date_get_month", F_DateGet<&std::tm::tm_mon, 1>, 1},
    {"date_get_week", F_DateGetWeek, 1},
    {"date_get_day", F_DateGet<&std::tm::tm_mday, 0>, 1},
    {"date_get_hour", F_DateGet<&std::tm::tm_hour, 0>, 1},
    {"date_get_minute", F_DateGet<&std::tm::tm_min, 0>, 1},
    {"date_get_second", F_DateGet<&std::tm::tm_sec, 0>, 1},
    {"date_get_weekday", F_DateGet<&std::tm::tm_wday, 0>, 1},
    {"date_get_day_of_year", F_DateOfYear<1, kSecondsPerDay>, 1},
    {"date_get_hour_of_year", F_DateOfYear<0, 3600>, 1},
    {"date_get_minute_of_year", F_DateOfYear<0, 60>, 1},
    {"date_get_second_of_year", F_DateOfYear<0, 1>, 1},
    {"date_year_span", F_DateYearSpan, 2},
    {"date_month_span", F_DateMonthSpan, 2},
    {"date_week_span", F_DateSpan<1, 7>, 2},
    {"date_day_span", F_DateSpan<1, 1>, 2},
    {"date_hour_span", F_DateSpan<24, 1>, 2},
    {"date_minute_span", F_DateSpan<1440, 1>, 2},
    {"date_second_span", F_DateSpan<kSecondsPerDay, 1>, 2},
    {"date_compare_datetime", F_DateCompare<Whole>, 2},
    {"date_compare_date", F_DateCompare<DayOf>, 2},
    {"date_compare_time", F_DateCompare<TimeOf>, 2},
    {"date_date_of", F_DatePart<DayOf>, 1},
    {"date_time_of", F_DatePart<TimeOf>, 1},
    {"date_datetime_string", F_DateString<'c'>, 1},
    {"date_date_string", F_DateString<'x'>, 1},
    {"date_time_string", F_DateString<'X'>, 1},
    {"date_days_in_month", F_DateDaysInMonth, 1},
    {"date_days_in_year", F_DateDaysInYear, 1},
    {"date_leap_year", F_DateLeapYear, 1},
    {"date_is_today", F_DateIsToday, 1},
    {"date_set_timezone", F_DateSetTimezone, 1},
    {"date_get_timezone", F_DateGetTimezone, 0},
};
// A built-in added to or taken from the table must change this count too, or the build stops.
static_assert(std::size(kFunctions) == 49, "the date family registers 49 built-ins");

}  // namespace

// The half second keeps the value clear of the second's edges, so rounding in the division cannot
// push it into a neighbour. t = 0 becomes 25569.0000058, which Date_ToTime scales back to about
// 0.5 and floors to 0.
double Date_FromTime(int64_t t) { return (static_cast<double>(t) + 0.5) / 86400.0 + DATE_UNIX_EPOCH; }

bool Date_ToTime(double v, int64_t* t) {
    const double seconds = std::floor((v - DATE_UNIX_EPOCH) * 86400.0);
    // The test must come before the cast, since converting a NaN, an infinity or a double beyond
    // the integer's range is undefined. On failure *t is not written.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxSeconds) return false;
    *t = static_cast<int64_t>(seconds);
    return true;
}

bool Date_BrokenDown(double v, std::tm* out, bool utc) {
    int64_t t = 0;
    if (!Date_ToTime(v, &t)) return false;
    const std::time_t time = static_cast<std::time_t>(t);
    // The system call returns null when the year does not fit tm_year, so a value that passed
    // Date_ToTime can still fail here.
    return (utc || !g_local ? gmtime_r(&time, out) : localtime_r(&time, out)) != nullptr;
}

// The record is taken by value because mktime and timegm normalise the one they are given; the
// caller's fields stay as they were.
double Date_FromFields(std::tm fields) {
    // With -1 mktime finds out itself whether daylight saving applies on that date; a 0 would put
    // summer times an hour off in zones that use it.
    fields.tm_isdst = -1;
    const std::time_t t = g_local ? std::mktime(&fields) : timegm(&fields);
    // The system's conversions take dates before 1970 (and give -1 for one
    // they cannot convert), which the value's rounding does not expect.
    if (t < 0) ZZError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return Date_FromTime(t);
}

void Date_SetLocal(bool local) { g_local = local; }
bool Date_IsLocal() { return g_local; }

std::tm* Date_CurrentTm() {
    // The record outlives the call, so callers get a plain pointer they must not free and should
    // copy from if they need two times at once.
    static std::tm now;
    const std::time_t t = std::time(nullptr);
    if (g_local) {
        localtime_r(&t, &now);
    } else {
        gmtime_r(&t, &now);
    }
    return &now;
}

bool Date_Format(const std::tm& tm, const char* format, char* out, size_t size) {
    // The user's locale, made afresh so a change of the environment counts;
    // "C" when the environment names none that is installed.
    locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) user = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // If neither locale could be made, user is null, and uselocale with null only reports the
    // current locale without changing it.
    const locale_t previous = uselocale(user);
    const size_t n = std::strftime(out, size, format, &tm);
    // The thread's former locale goes back in place before user is freed, since a locale still in
    // use must not be released.
    uselocale(previous);
    if (user != static_cast<locale_t>(nullptr)) freelocale(user);
    // strftime returns 0 both when the text does not fit and when it is empty, so the two cases
    // cannot be told apart here.
    return n > 0;
}

std::span<const DateFunctionRecord> Date_Functions() { return kFunctions; }
