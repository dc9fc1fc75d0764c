// The type, array, random, maths and string built-ins, their registration, and
// the plain entries that compiled game scripts call without the function
// table.
//
// Thread: main thread only (the random generator, the maths epsilon and the
// case-mapping locale are plain globals).
#pragma once

#include <cstdint>

struct RValue;

// Math_Epsilon, which math_set_epsilon writes, lives with the values
// (Files/Code/Code_Value.h), whose equality reads it.

// Registers the module's 108 built-ins in their fixed order; a built-in's
// callable id is its position, so the order is part of the interface. Run once
// at the "Math.." step of the header pass.
void InitMathFunctions();

// ------------------------------------------------------------ random numbers

// Two generator outputs, low word first, make a 63-bit r; the result is
// (r mod |n|) with the sign of n. n = 0 gives 0 (no output is drawn).
int64_t Math_IRandom64(int64_t n);
// r mod span for a count that is already unsigned; span 0 stands for the whole
// 64-bit range and gives r unreduced. Always draws two outputs.
uint64_t Math_IRandomBelow(uint64_t span);

double Math_Random(double x);
double Math_RandomRange(double a, double b);
int64_t Math_IRandom(int32_t n);
int32_t Math_IRandomRange(int32_t a, int32_t b);
// *result (released first) becomes a copy of one of the count values; real 0
// for a count below 1. Returns result.
RValue* Math_Choose(RValue* result, int32_t count, RValue** args);

// -------------------------------------------------------------- plain maths

double Math_Abs(double x);
double Math_Sign(double x);
// cos in double precision; a magnitude below the float 0.00001 gives 0.
double Math_Cos(double radians);
double Math_DegToRad(double degrees);
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthdirX(float length, float direction);
float Math_LengthdirY(float length, float direction);
// The argument with the smallest (largest) numeric value, copied into *result
// (released first); the earlier one wins ties; real 0 for no arguments.
RValue* Math_Min(RValue* result, int32_t count, RValue** args);
RValue* Math_Max(RValue* result, int32_t count, RValue** args);

// -------------------------------------------------------------------- text

// The value's text as the string built-in makes it, in a new memory-manager
// block of its exact length that the caller frees.
char* String_FromValue(const RValue* value);

// Drops the case-mapping locale so the next string_lower or string_upper makes
// it again from LC_ALL, LC_CTYPE or LANG (tests that change the environment).
void String_ResetCaseLocale();
