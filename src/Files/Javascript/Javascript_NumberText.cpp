/*
 * Turns doubles into text along two separate paths. NumberText_Format answers NaN, the infinities
 * and the zeros itself; any other value goes through NumberText_Digits for its shortest digits and
 * decimal exponent, then to NumberText_Layout, which sets sign, point and exponent around them in
 * the caller's buffer. For text in a radix the caller splits the number and has each part written
 * by its own routine. The fraction has to be done before the integer part is final, since its
 * rounding can carry 1 into it.
 */
#include "Files/Javascript/Javascript_NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Writes the decimal digits of v (>= 0) at p; returns the end.
char* PutDecimal(char* p, int32_t v) {
    // An int32_t has at most ten decimal digits. They come out lowest first, hence the reversed
    // copy, and the do loop lets 0 still write one digit.
    char scratch[12];
    int32_t n = 0;
    do {
        scratch[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) *p++ = scratch[--n];
    return p;
}

}  // namespace

// 123.0 is written as "1.23e+02": digits becomes "123", the result is 3, and *exponent is 3
// because moving the point ahead of the first digit adds one to the scientific 2.
int32_t NumberText_Digits(double x, char digits[18], int32_t* exponent) {
    // The shortest form of to_chars is exactly the digits wanted: fewest that
    // read back, nearest, ties to even. Scientific: "d[.ddd]e[+-]xx".
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::scientific);
    const char* end = r.ptr;
    int32_t k = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits[k++] = *p;
    }
    while (k > 1 && digits[k - 1] == '0') --k;
    digits[k] = '\0';
    int32_t e = 0;
    // from_chars accepts a minus sign but not a plus, so a '+' is stepped over first.
    if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
    *exponent = e + 1;
    return k;
}

char* NumberText_Layout(char* buffer, int32_t size, bool negative, const char* digits, int32_t k, int32_t n) {
    // Room for the digits and the sign, point and exponent around them.
    if (size < k + 6) return nullptr;
    char* p = buffer;
    char* const last = buffer + size - 1;  // the NUL's place at the latest
    if (negative) *p++ = '-';
    // 1e20 (k = 1, n = 21) stays plain, while 1e21 (n = 22) becomes "1e+21". At the small end 1e-6
    // (n = -5) gives "0.000001" and 1e-7 (n = -6) gives "1e-7".
    if (n < -5 || n > k + 20) {
        *p++ = digits[0];
        if (k > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, static_cast<size_t>(k - 1));
            p += k - 1;
        }
        *p++ = 'e';
        const int32_t e = n - 1;
        *p++ = e < 0 ? '-' : '+';
        char scratch[12];
        char* q = PutDecimal(scratch, e < 0 ? -e : e);
        if (p + (q - scratch) >= last) return nullptr;
        std::memcpy(p, scratch, static_cast<size_t>(q - scratch));
        p += q - scratch;
    } else if (n > 0) {
        // With digits "15", n = 4 pads to "1500" and n = 1 splits them into "1.5".
        if (n >= k) {
            if (p + n >= last) return nullptr;
            std::memcpy(p, digits, static_cast<size_t>(k));
            p += k;
            std::memset(p, '0', static_cast<size_t>(n - k));
            p += n - k;
        } else {
            std::memcpy(p, digits, static_cast<size_t>(n));
            p += n;
            *p++ = '.';
            std::memcpy(p, digits + n, static_cast<size_t>(k - n));
            p += k - n;
        }
    } else {
        if (p + 2 + -n + k >= last) return nullptr;
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<size_t>(-n));
        p += -n;
        std::memcpy(p, digits, static_cast<size_t>(k));
        p += k;
    }
    *p = '\0';
    return p;
}

char* NumberText_Format(char* buffer, double x, int32_t size) {
    // Ten bytes hold "-Infinity" and its NUL, so the fixed texts below need no size check of their
    // own.
    if (buffer == nullptr || size < 10) return nullptr;
    const char* fixed = nullptr;
    if (std::isnan(x)) {
        fixed = "NaN";
    } else if (std::isinf(x)) {
        fixed = x > 0 ? "Infinity" : "-Infinity";
    } else if (x == 0.0) {
        fixed = std::signbit(x) ? "-0" : "0";
    }
    if (fixed != nullptr) {
        const size_t n = std::strlen(fixed);
        std::memcpy(buffer, fixed, n + 1);
        return buffer + n;
    }
    char digits[18];
    int32_t n = 0;
    const int32_t k = NumberText_Digits(x, digits, &n);
    return NumberText_Layout(buffer, size, std::signbit(x), digits, k, n);
}

void NumberText_RadixInteger(double x, int32_t radix, char* destination) {
    char scratch[NUMBER_TEXT_RADIX_BYTES];
    int32_t n = 0;
    const double r = radix;
    do {
        // The lowest digit comes first: 26 in radix 16 yields 'a', then '1', and is reversed to
        // "1a" below.
        const int32_t digit = static_cast<int32_t>(std::fmod(x, r));
        scratch[n++] = kAlphabet[digit];
        x = std::floor(x / r);
    } while (x > 0 && n < NUMBER_TEXT_RADIX_BYTES - 1);
    for (int32_t i = 0; i < n; ++i) destination[i] = scratch[n - 1 - i];
    destination[n] = '\0';
}

bool NumberText_RadixFraction(double x, int32_t radix, char* destination, double value) {
    destination[0] = '\0';
    if (!(x > 0)) return false;
    // Half the distance to the next double above value: once the fraction
    // left is below it, the digits written identify the number.
    const double v = std::fabs(value);
    double delta = 0.5 * (std::nextafter(v, std::numeric_limits<double>::infinity()) - v);
    // For the smallest values the halved gap underflows to 0, and x >= delta would then stay true
    // even with nothing left of x.
    delta = std::fmax(std::nextafter(0.0, 1.0), delta);
    if (x < delta) return false;
    int32_t n = 0;
    do {
        x *= radix;
        // delta is scaled together with x, so the two stay comparable at each digit place.
        delta *= radix;
        const int32_t digit = static_cast<int32_t>(x);
        destination[n++] = kAlphabet[digit];
        x -= digit;
        if (x > 0.5 || (x == 0.5 && (digit & 1) != 0)) {
            if (x + delta > 1) {
                // Round the last digit up, carrying through the nines of the
                // radix.
                for (;;) {
                    // Digits equal to radix - 1 are dropped while carrying, so in radix 10 "199"
                    // rounds up to "2". Running out of digits means the carry belongs to the
                    // integer part.
                    if (n == 0) {
                        destination[0] = '\0';
                        return true;
                    }
                    const char c = destination[--n];
                    const int32_t d = c > '9' ? c - 'a' + 10 : c - '0';
                    if (d + 1 < radix) {
                        destination[n++] = kAlphabet[d + 1];
                        break;
                    }
                }
                break;
            }
        }
    } while (x >= delta && n < NUMBER_TEXT_RADIX_BYTES - 1);
    destination[n] = '\0';
    return false;
}

// Reading the sign bit tells -0 from +0, which a comparison with 0 cannot.
bool JS_SignBitClear(double x) { return !std::signbit(x); }
