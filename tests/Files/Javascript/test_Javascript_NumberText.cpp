// Number text of the script object layer: the shortest digits against
// Python's repr over a million random doubles, ToString against node's
// String(x), the layout's own table, and radix digits against node's
// toString(radix).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Base/Digest.h"
#include "Files/Code/Code_Value.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberText.h"
#include "support/NodeOracle.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

// Feeds doubles to the number-to-text code and holds the answers against an outside reference or a
// fixed text. Both sides must work on the same bits: the Python script repeats the SplitMix
// sequence from the same seed, and node gets each double as 16 hex digits, so no decimal text can
// blur a value on the way. DigitsLine and LayerText turn the layer's answer into the string the
// other side is expected to give. The node comparisons are skipped where node is missing, while
// the fixed expectations still run.
double FromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
uint64_t BitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// splitmix64: the same sequence in the Python script below.
struct SplitMix {
    uint64_t state;
    // The state advances before it is mixed, as in the script's nxt(), so the first output already
    // uses the seed plus the increment. Unsigned wrap at 2^64 does here what the mask M does in
    // Python.
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

std::string LayerText(const RValue& v) {
    RValue out;
    EXPECT_EQ(JS_ToString(&out, &v), JS_CONVERT_OK);
    // A result that holds no string becomes "(none)", which fails the comparison instead of
    // reading a null pointer. The text is copied out before Free gives up the value that holds it.
    std::string text = out.Kind() == KIND_STRING && out.GetString() != nullptr ? out.GetString() : "(none)";
    out.Free();
    return text;
}
std::string LayerText(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return LayerText(v);
}

std::string DigitsLine(double x) {
    // Room for 17 significant digits, the most a double's shortest text needs, and the NUL. The
    // line carries no sign, because the script takes abs(x). For 123.456 the digits are 123456 and
    // n is 3, from 0.123456 x 10^3.
    char digits[18];
    int32_t n = 0;
    NumberText_Digits(x, digits, &n);
    return std::string(digits) + " " + std::to_string(n) + "\n";
}

constexpr int kRandomCount = 1000000;

// The digits and exponent that Python's repr gives, as "digits n" lines
// (n: the value is 0.digits x 10^n), for the finite non-zero doubles among
// the bit patterns of splitmix64(seed), with the four fixed values first;
// the lines' hex digest and the first 2000 lines.
const char* const kPythonDigits = R"PY(
import sys, hashlib
from decimal import Decimal
M = (1 << 64) - 1
state = int(sys.argv[1]); count = int(sys.argv[2])
def nxt():
    global state
    state = (state + 0x9E3779B97F4A7C15) & M
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M
    return z ^ (z >> 31)
import struct
def line(x):
    t = Decimal(repr(abs(x))).as_tuple()
    digits = list(t.digits); e = t.exponent
    while len(digits) > 1 and digits[-1] == 0:
        digits.pop(); e += 1
    while len(digits) > 1 and digits[0] == 0:
        digits.pop(0)
    return "%s %d\n" % ("".join(map(str, digits)), e + len(digits))
h = hashlib.md5(); shown = []
values = [5e-324, 1.7976931348623157e308, 0.1, 123.456]
for i in range(count):
    values.append(struct.unpack("<d", struct.pack("<Q", nxt()))[0])
for x in values:
    if x != x or x in (float("inf"), float("-inf")) or x == 0:
        continue
    l = line(x); h.update(l.encode())
    if len(shown) < 2000: shown.append(l)
sys.stdout.write(h.hexdigest() + "\n" + "".join(shown))
)PY";

}  // namespace

TEST(JsNumberText, DigitsEqualPythonReprOverAMillionRandomDoubles) {
    const std::string script = "/tmp/quill-digits-" + std::to_string(::getpid()) + ".py";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(kPythonDigits, f);
        std::fclose(f);
    }
    const uint64_t seed = 20261217;
    const std::string out =
        CaptureOutput(support::Python() + " " + script + " " + std::to_string(seed) + " " + std::to_string(kRandomCount));
    std::remove(script.c_str());
    // The script first prints 32 hex digits and a newline, 33 characters in all. More than 33
    // means that shown lines followed, and it keeps both substr calls in range.
    ASSERT_GT(out.size(), 33u) << "python did not run";
    const std::string pythonDigest = out.substr(0, 32);
    const std::string pythonShown = out.substr(33);

    std::vector<double> values = {5e-324, 1.7976931348623157e308, 0.1, 123.456};
    SplitMix rng{seed};
    for (int i = 0; i < kRandomCount; ++i) values.push_back(FromBits(rng.Next()));
    MD5Context digest;
    MD5Init(&digest);
    std::string shown;
    int lines = 0;
    for (double x : values) {
        // Same filter and order as the script: the digest covers the lines as one stream, so one
        // line more or less changes it. About one random pattern in 2048 is an infinity or NaN and
        // drops out.
        if (!std::isfinite(x) || x == 0) continue;
        const std::string l = DigitsLine(x);
        MD5Update(&digest, l.data(), l.size());
        if (lines++ < 2000) shown += l;
    }
    EXPECT_EQ(shown, pythonShown);
    uint8_t sum[16];
    MD5Final(sum, &digest);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", sum[i]);
    EXPECT_EQ(std::string(hex), pythonDigest);
    EXPECT_EQ(DigitsLine(5e-324), "5 -323\n");
    EXPECT_EQ(DigitsLine(1.7976931348623157e308), "17976931348623157 309\n");
    EXPECT_EQ(DigitsLine(0.1), "1 0\n");
    EXPECT_EQ(DigitsLine(123.456), "123456 3\n");
}

TEST(JsNumberText, ToStringTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        const char* text;
    };
    // For large values, with k digits and the point after n of them, plain digits go on while n is
    // at most 21 or at most k + 20. 1.5e21 has k = 2 and n = 22 and stays plain; 1e21 has k = 1,
    // and 1.2e37 has k = 2 and n = 38, so both take an exponent.
    const Case cases[] = {
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {100, "100"},
        {123.456, "123.456"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},
        {1.2e37, "1.2e+37"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-2.5e-8, "-2.5e-8"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-inf, "-Infinity"},
        {inf, "Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(LayerText(c.x), c.text) << c.text;

    // Int32 and int64 by their numeric value, not their payload bits.
    RValue i;
    i.kind = KIND_INT32;
    i.v64 = 0;
    i.v32 = 7;
    EXPECT_EQ(LayerText(i), "7");
    i.kind = KIND_INT64;
    // This is -(2^53 + 1), which no double can hold. The conversion rounds to the even neighbour
    // -2^53, so the expected text ends in 992 and not 993.
    i.v64 = -9007199254740993ll;
    EXPECT_EQ(LayerText(i), "-9007199254740992");

    // The formatter itself: its own texts, and none without room.
    char buffer[64];
    // "1.5" and its NUL need four bytes, yet 9 is refused, while 10 is enough for -0.0 below: the
    // formatter asks for a minimum room that doesn't depend on how short the text is.
    EXPECT_EQ(NumberText_Format(buffer, 1.5, 9), nullptr);
    char* end = NumberText_Format(buffer, -0.0, 10);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(buffer, "-0");
    EXPECT_EQ(end, buffer + 2);
    EXPECT_EQ(NumberText_Format(buffer, 1.7976931348623157e308, 24), nullptr) << "23 characters and the NUL";
    EXPECT_NE(NumberText_Format(buffer, 1.7976931348623157e308, 25), nullptr);
    EXPECT_STREQ(buffer, "1.7976931348623157e+308");
}

TEST(JsNumberText, ToStringEqualsNodesStringBeyondTheWideLayoutRows) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::vector<double> values = {0.1,     0.2 + 0.1, 1.0 / 3, 2.0 / 3, 1e21, 1e-7, 123e-20, 4.35, 0.000001234,
                                  1e300,   -1e-300,   255,     4294967295.0, 9007199254740993.0, 5e-324,
                                  2.2250738585072014e-308, 1.7976931348623157e308, 1e16, 1.2345678901234567e-5};
    SplitMix rng{77};
    for (int i = 0; i < 6000; ++i) values.push_back(FromBits(rng.Next()));
    // Powers of ten and their neighbours around each layout bound.
    for (int e = -9; e <= 25; ++e) {
        // Random bit patterns rarely fall in the range written as plain digits, so this loop
        // covers its edges. The neighbour below 1e21 has n = 21 and stays plain, while the one
        // above has 17 digits and n = 22 and is left out by the filter below.
        const double p = std::pow(10.0, e);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, 1e300));
        values.push_back(-1.25 * p);
    }
    std::vector<double> compared;
    std::vector<std::string> expressions;
    for (double x : values) {
        if (!std::isfinite(x) || x == 0) continue;
        char digits[18];
        int32_t n = 0;
        const int32_t k = NumberText_Digits(x, digits, &n);
        // For 1.5e21 node gives 1.5e+21 and the layer 22 plain digits. 1e21 itself is still
        // compared, since 22 is more than 1 + 20.
        if (n > 21 && n <= k + 20) continue;  // the layer's wider plain rows
        char hex[20];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(BitsOf(x)));
        compared.push_back(x);
        expressions.push_back(std::string("String(f('") + hex + "'))");
    }
    const std::string prelude =
        "const f = (h) => { const d = new DataView(new ArrayBuffer(8)); d.setBigUint64(0, BigInt('0x' + h));"
        " return d.getFloat64(0); };";
    const std::vector<std::string> node = support::NodeValues(prelude, expressions);
    ASSERT_EQ(node.size(), expressions.size());
    int mismatches = 0;
    for (size_t i = 0; i < compared.size() && mismatches < 20; ++i) {
        const std::string layer = "string:\"" + LayerText(compared[i]) + "\"";
        if (layer != node[i]) ++mismatches;
        EXPECT_EQ(layer, node[i]) << expressions[i];
    }
    EXPECT_GT(compared.size(), 5000u);
}

TEST(JsNumberText, RadixDigitsFollowNode) {
    char text[NUMBER_TEXT_RADIX_BYTES];
    NumberText_RadixInteger(255, 16, text);
    EXPECT_STREQ(text, "ff");
    NumberText_RadixInteger(0, 7, text);
    EXPECT_STREQ(text, "0");
    NumberText_RadixFraction(0.5, 2, text);
    EXPECT_STREQ(text, "1");
    NumberText_RadixFraction(0.0, 3, text);
    EXPECT_STREQ(text, "");
    NumberText_RadixInteger(1.7976931348623157e308, 2, text);
    EXPECT_EQ(std::strlen(text), 1024u);
    // This is 2^-1074, so its only binary one stands 1074 places after the point, behind the
    // longest run of zeros a double can need. The strict bound leaves a byte for the NUL.
    NumberText_RadixFraction(5e-324, 2, text);
    EXPECT_LT(std::strlen(text), static_cast<size_t>(NUMBER_TEXT_RADIX_BYTES));

    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    struct Case {
        double x;
        int radix;
    };
    // Stays first, because the last check of this test reads layer[0].
    std::vector<Case> cases = {{0.5, 3}};
    const double fractions[] = {0.1,  0.2,   0.25, 1.0 / 3, 2.0 / 3, 0.7,   0.999, 0.001, 0.123456789, 1e-5,
                                0.05, 0.875, 0.3,  0.6,     0.9,     0.015, 0.45,  1e-10, 0.999999999, 0.5};
    for (double f : fractions) {
        for (int r : {3, 7, 36}) cases.push_back({f, r});
    }
    std::vector<std::string> expressions;
    std::vector<std::string> layer;
    for (const Case& c : cases) {
        char hex[20];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(BitsOf(c.x)));
        expressions.push_back(std::string("f('") + hex + "').toString(" + std::to_string(c.radix) + ")");
        // The fraction digits come without "0." in front. Rounding the last digit can carry
        // through all of them and past the point; then the integer part is 1 instead of 0, and
        // with no digits left the point is dropped too.
        const bool carry = NumberText_RadixFraction(c.x, c.radix, text, c.x);
        std::string t = carry ? "1" : "0";
        if (text[0] != '\0') t += std::string(".") + text;
        layer.push_back("string:\"" + t + "\"");
    }
    const std::string prelude =
        "const f = (h) => { const d = new DataView(new ArrayBuffer(8)); d.setBigUint64(0, BigInt('0x' + h));"
        " return d.getFloat64(0); };";
    const std::vector<std::string> node = support::NodeValues(prelude, expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];
    // 0.5 in radix 3 repeats forever: it ends with node's 36 characters.
    EXPECT_EQ(layer[0].size(), std::string("string:\"\"").size() + 36);
}

// Comparing with zero could not give these answers: -0.0 < 0 is false, and so is each ordering
// test on a NaN. The two NaN patterns differ only in the top bit, so that bit alone must decide.
TEST(JsNumberText, SignBit) {
    EXPECT_TRUE(JS_SignBitClear(0.0));
    EXPECT_FALSE(JS_SignBitClear(-0.0));
    EXPECT_TRUE(JS_SignBitClear(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(JS_SignBitClear(-1e-300));
    EXPECT_TRUE(JS_SignBitClear(FromBits(0x7FF8000000000000ull)));
    EXPECT_FALSE(JS_SignBitClear(FromBits(0xFFF8000000000000ull)));
}
