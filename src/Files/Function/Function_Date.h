// Dates and times: the datetime value of scripts, its conversions to and from
// the system's time and broken-down fields, the time-zone setting, and the
// date built-ins (date_*), which Function_Misc registers in its place.
//
// A datetime is a real number of days since 30 December 1899 00:00 UTC: the
// integer part the day, the fraction the time of day. A system time t
// (seconds since 1 January 1970 UTC) is the value (t + 0.5) / 86400 + 25569,
// the middle of its second; a value v is the time floor((v - 25569) * 86400),
// so every value inside a second, on either side of 1970, is that second.
//
// Broken-down fields are those of the POSIX tm record, by the time-zone
// setting: local time (the start) or UTC. Fields become a value through
// mktime (local, daylight saving left to the system) or timegm; a date before
// 1 January 1970 is the fatal script error "invalid date conversion - dates
// earlier than 1 Jan 1970 will be incorrect".
//
// Date strings are formatted in the user's locale (LC_ALL, LC_TIME, LANG)
// through a locale of the calling thread only: the process locale, which the
// audio and HTTP threads format numbers in, is never changed.
//
// Thread: main thread only (the setting is a plain global).
#pragma once

#include <cstdint>
#include <ctime>
#include <span>

#include "Files/Code/Code_Function.h"

// The days from the value's epoch to 1 January 1970.
constexpr double DATE_UNIX_EPOCH = 25569.0;

double Date_FromTime(int64_t t);
// False when v is not a number, or its time is beyond what the system can
// break down.
bool Date_ToTime(double v, int64_t* t);
// The broken-down time of v under the setting (utc forces UTC); false when v
// has none.
bool Date_BrokenDown(double v, std::tm* out, bool utc = false);
// The value of the fields under the setting (isdst is set to -1 first); a
// date before 1970, or one the system cannot convert, raises the fatal error
// above and gives the value of the time the system returned.
double Date_FromFields(std::tm fields);

// date_set_timezone: true for local time (the start), false for UTC.
void Date_SetLocal(bool local);
bool Date_IsLocal();

// The current time broken down under the setting; a record of this module,
// overwritten by the next call. Read by current_year ... current_second.
std::tm* Date_CurrentTm();

// tm formatted by strftime with format in the user's locale; false when the
// result does not fit 1,024 bytes or is empty.
bool Date_Format(const std::tm& tm, const char* format, char* out, size_t size);

// The date built-ins in their registration order.
struct DateFunctionRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
std::span<const DateFunctionRecord> Date_Functions();
