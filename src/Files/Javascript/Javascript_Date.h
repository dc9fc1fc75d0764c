// Dates of the script object layer: the time arithmetic (milliseconds since
// 1970-01-01T00:00:00Z, NaN for an invalid time), Date objects, the Date
// constructor with "now", "UTC" and "parse", and Date.prototype, whose only
// implemented member is toISOString.
//
// There is no local time: every computation is UTC, the local-time members
// raise ReferenceError "unimplemented function", and no zone database is
// read. Integer parts are taken with floor, not truncation, in MakeTime and
// TimeClip.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;

constexpr double JS_MS_PER_DAY = 86400000.0;

double Date_DaysInYear(double y);
double Date_DayFromYear(double y);
double Date_TimeFromYear(double y);
// The largest year whose start is not after t, worked out directly (an
// estimate corrected by a step); NaN for a time that is not finite.
double Date_YearFromTime(double t);
double Date_MonthFromTime(double t);  // 0..11
double Date_DateFromTime(double t);   // 1..31
double Date_MakeTime(double hour, double minute, double second, double ms);
double Date_MakeDay(double year, double month, double date);
double Date_MakeDate(double day, double time);
double Date_TimeClip(double t);

// The time value of a text in the shape "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM",
// read as far as it matches (later parts keep their defaults); a text whose
// first four characters are not digits gives NaN. Without an offset the time
// is UTC.
double Date_ParseText(const char* text);
// The ISO text "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ" of a finite time within
// +-8.64e15 into buffer (at least 40 bytes); false for any other time.
bool Date_ISOText(double t, char* buffer, int32_t size);

// Date.prototype (43 members, flags 6) and the Date constructor (length 7)
// with now, UTC and parse (flags 0), and "Date" on the global object.
void JS_InitDate();

// result (released first) := a Date object: a plain object with
// "[[Prototype]]" Date.prototype, "[[Class]]" "Date", "[[Extensible]]" true
// and "[[PrimitiveValue]]" time.
void JS_NewDateObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args, double time);
// new Date(...): no argument, the clock's whole seconds x 1000; one string,
// its parse; one other value, its number as it is (NaN stays NaN); two to
// seven, year (0..99 meaning 1900..1999), month, day, hours, minutes,
// seconds and milliseconds taken as UTC and clipped.
void JS_Date_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Date(...): the text of the Date object the same arguments construct.
void F_JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

void F_JS_Date_now(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Date_UTC(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Date_parse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The ISO text of this's own number "[[PrimitiveValue]]"; RangeError
// "NoMessage" without one, or for a time that is not finite or lies beyond
// +-8.64e15.
void F_JS_Date_toISOString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
