// Number text of the script object layer: the shortest digits of a double,
// their layout as the layer's ToString writes numbers, and digits in a radix
// for Number.prototype.toString.
//
// Every routine here is re-entrant: it keeps no state between calls and
// allocates nothing.
#pragma once

#include <cstdint>

// The shortest digit string that reads back (nearest, ties to even) as
// exactly |x|, the nearest such string when several have that length, an
// exact tie taking the even last digit. digits receives k digits (1 <= k <=
// 17, no leading or trailing zeros) and a NUL; *exponent receives n with |x|
// = 0.(digits) x 10^n. x must be finite and non-zero. Returns k.
int32_t NumberText_Digits(double x, char digits[18], int32_t* exponent);

// Writes the layout of sign, the k digits and exponent n into buffer (size
// bytes) and returns the end of the text (its NUL), or null when it does not
// fit: exponent form ("d.ddde+n") when n < -5 or n > k + 20, else plain
// ("ddd00", "dd.dd", "0.000ddd").
char* NumberText_Layout(char* buffer, int32_t size, bool negative, const char* digits, int32_t k, int32_t n);

// The text of x: "NaN", "Infinity", "-Infinity", "0" (negative zero "-0"),
// else the layout of its shortest digits. Returns the end of the text (its
// NUL), or null when the buffer (size bytes; at least 10) cannot hold it.
char* NumberText_Format(char* buffer, double x, int32_t size);

// Bytes a radix text's integer or fraction part needs at most, NUL included:
// the 1024 binary digits of the largest double, the 1075 binary places of the
// smallest.
constexpr int32_t NUMBER_TEXT_RADIX_BYTES = 1280;

// The digits of x (integral, >= 0) in radix (2..36), lower case, most
// significant first; 0 gives "0". destination holds NUMBER_TEXT_RADIX_BYTES.
void NumberText_RadixInteger(double x, int32_t radix, char* destination);
// The fraction digits of x (in [0, 1)) in radix, for the number value whose
// fraction it is (value = x for a number below 1). Digits are made until the
// fraction is 0 or what remains lies below half of value's last place; the
// last digit is then rounded (ties to even) with its carry. Returns true when
// the carry reached the integer part (the caller adds 1 to it; the digits
// written are then empty). A fraction of 0 or less writes the empty text.
bool NumberText_RadixFraction(double x, int32_t radix, char* destination, double value);
inline void NumberText_RadixFraction(double x, int32_t radix, char* destination) {
    (void)NumberText_RadixFraction(x, radix, destination, x);
}

// True when the sign bit of x is clear (+0, positive numbers, +Infinity, NaNs
// with a clear sign).
bool JS_SignBitClear(double x);
