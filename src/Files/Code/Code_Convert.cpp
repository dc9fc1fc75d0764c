/*
 * Turns script values into numbers, booleans, pointers and text, and steps through UTF-8 strings
 * one character at a time. The argument getters and the RValue conversions both switch on the
 * masked kind, but they read strings by different rules: the integer and real getters use
 * JS_TextToNumber, which rejects trailing text, while the RValue methods use strtod and strtoll,
 * which stop at it. Numbers and text of objects come from two replaceable function pointers.
 * Building text recurses from RValue::AppendText through array elements, and global visit counters
 * shared by the whole recursion stop it on cycles.
 */
#include "Files/Code/Code_Convert.h"

#include <utf8proc.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"

namespace {

// 2^63 is exact as a double, while INT64_MAX is not and would round up to it. Range tests against
// it therefore use >= for the lower bound and a strict < for the upper one.
constexpr double kTwo63 = 9223372036854775808.0;

// Truncation toward zero; NaN, infinities and values outside int32 give
// INT32_MIN, as the hardware conversion does.
inline int32_t TruncToInt32(double d) {
    const double t = std::trunc(d);
    // The test is negated so that NaN, which fails both comparisons, also ends here. Truncating
    // first lets 2147483647.9 through as 2147483647.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}

// The same toward 64 bits (INT64_MIN outside the range).
inline int64_t TruncToInt64(double d) {
    const double t = std::trunc(d);
    // The range must be checked before the cast, because casting a double that int64 cannot hold
    // is undefined in C++.
    if (!(t >= -kTwo63 && t < kTwo63)) return INT64_MIN;
    return static_cast<int64_t>(t);
}

double NoObjectNumber(const RValue*) { return std::numeric_limits<double>::quiet_NaN(); }
// Never null, since the setter puts NoObjectNumber back for a null argument; LayerNumber relies on
// this and calls it unchecked.
ObjectNumberFn g_objectNumber = NoObjectNumber;

// The number that the script object layer makes of a string (the number-text
// rule) or an object (through the layer); NaN when it gives none.
double LayerNumber(const RValue* v) {
    // A string without text arrives as null and counts as 0, not NaN.
    if (v->Kind() == KIND_STRING) return JS_TextToNumber(v->GetString());
    return g_objectNumber(v);
}

double NaNBits() {
    double d;
    const int64_t bits = 0x7FFFFFFFFFFFFFFFll;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Both tables keep the same order, so the index of a match is the digit's value: 'f' and 'F' both
// sit at 15.
const char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Skips white space; returns the position of the first other character.
const char* SkipWhiteSpace(const char* p) {
    while (*p != '\0') {
        // Decodes through a copy, so that p stays on the first character that is not white space
        // instead of moving past it.
        const char* next = p;
        if (!JS_IsWhiteSpace(UTF8_GetChar(&next))) break;
        p = next;
    }
    return p;
}

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Longest decimal prefix at p: sign, digits with optional point, optional
// exponent (e, E, d or D). Stores its end in *end (p when there is none) and
// returns its value, nearest double.
double ReadDecimal(const char* p, const char** end) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers while "." and "-" are
    // not.
    int digits = 0;
    while (IsDecimalDigit(*q)) ++q, ++digits;
    if (*q == '.') {
        ++q;
        while (IsDecimalDigit(*q)) ++q, ++digits;
    }
    // Without a digit nothing is consumed, not even the sign, and the caller sees the text
    // unmoved.
    if (digits == 0) {
        *end = p;
        return 0.0;
    }
    const char* mantissaEnd = q;
    if (*q == 'e' || *q == 'E' || *q == 'd' || *q == 'D') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        // The exponent belongs to the number only if a digit follows. For "2e+" the end stays
        // after the "2", and JS_TextToNumber then rejects the leftover "e+".
        if (IsDecimalDigit(*e)) {
            while (IsDecimalDigit(*e)) ++e;
            q = e;
        }
    }
    // strtod gets only the validated prefix, with the exponent letter made 'e',
    // so none of its own extensions (hex, inf, nan) can apply.
    std::string number(p, q);
    // The letter's offset in the copy equals its offset from p, so "1d3" becomes "1e3" and reads
    // as 1000.
    if (q != mantissaEnd) number[mantissaEnd - p] = 'e';
    *end = q;
    return std::strtod(number.c_str(), nullptr);
}


// Kinds whose payload is a real number to the getters.
inline bool IsRealLike(uint32_t k) { return k == KIND_REAL || k == KIND_BOOL; }
// Kinds that get their number from LayerNumber, which may return NaN or an infinity, so the
// integer getters test the result with isfinite.
inline bool IsLayerConverted(uint32_t k) { return k == KIND_STRING || k == KIND_OBJECT; }

// n is the argument's 0-based position; the message counts from 1.
[[gnu::noinline, gnu::cold]] void ArgumentKindError(const char* expectation, const RValue& v, int n) {
    ZZError("%s argument %d incorrect type (%d) expecting a %s", ZZCurrentFunctionName(), n + 1,
            static_cast<int>(v.kind & KIND_MASK), expectation);
}
[[gnu::noinline, gnu::cold]] void ArgumentError(const char* expectation, const RValue* args, int n) {
    ArgumentKindError(expectation, args[n], n);
}

void NoObjectText(ZZObjectBase*, char**, char**, int*, int64_t) {}
// Like g_objectNumber, never null: AppendText calls it without a check.
ObjectTextFn g_objectText = NoObjectText;

// Cycle guard of the text form: every AppendText call counts; the outermost
// call of a conversion records where it started.
int64_t g_visitCounter = 0;
// Value of g_visitCounter at the outermost call. An array whose visitMark is at or above it has
// already been written in this conversion; a lower mark is left from an earlier one, so marks need
// no clearing.
int64_t g_visitStart = 0;
// Nesting level of AppendText; 0 means that the next call starts a new conversion.
int g_visitDepth = 0;

}  // namespace

void RValue_SetObjectTextHandler(ObjectTextFn fn) { g_objectText = fn ? fn : NoObjectText; }

void RValue_SetObjectNumberHandler(ObjectNumberFn fn) { g_objectNumber = fn ? fn : NoObjectNumber; }

// ------------------------------------------------------------ number text

bool JS_IsWhiteSpace(uint32_t c) {
    if (c <= 160) return (c >= 9 && c <= 13) || c == 32 || c == 160;
    if (c == 8232) return true;
    // Values beyond the last Unicode code point have no category, and rejecting them keeps the
    // cast to a signed type in range.
    if (c > 0x10FFFF) return false;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_MC || (category >= UTF8PROC_CATEGORY_ZS && category <= UTF8PROC_CATEGORY_CO);
}

int JS_DigitValue(uint32_t c, int n) {
    // The tables hold 36 digits. The loop stops before their terminating NUL, so c == 0 gives -1,
    // which is what ends the hexadecimal loop at the end of a text.
    if (n > 36) n = 36;
    for (int i = 0; i < n; ++i) {
        if (c == static_cast<unsigned char>(kLower[i]) || c == static_cast<unsigned char>(kUpper[i])) return i;
    }
    return -1;
}

bool JS_IsDigitChar(uint32_t c, int n) { return JS_DigitValue(c, n) >= 0; }

// Each branch moves p past what it understood and the last test accepts only white space after it.
// A branch that recognises nothing leaves p in place, so the same test turns "abc", "+" or "Inf"
// into NaN.
double JS_TextToNumber(const char* text) {
    if (!text || *text == '\0') return 0.0;
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0') return 0.0;
    double result = 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // At least one digit must follow the prefix, so "0x" alone is NaN. A signed "-0x10" never
        // gets here: ReadDecimal takes "-0" and the "x" makes it NaN.
        if (!JS_IsDigitChar(static_cast<unsigned char>(*p), 16)) return NaNBits();
        uint32_t acc = 0;  // wraps modulo 2^32
        int digit;
        while ((digit = JS_DigitValue(static_cast<unsigned char>(*p), 16)) >= 0) {
            acc = acc * 16u + static_cast<uint32_t>(digit);
            ++p;
        }
        // The wrapped bits are read as signed: "0xFFFFFFFF" gives -1 and "0x100000001" gives 1.
        result = static_cast<int32_t>(acc);
    } else if (*p == 'I') {
        if (std::strncmp(p, "Infinity", 8) == 0) {
            result = std::numeric_limits<double>::infinity();
            p += 8;
        }
    } else if ((*p == '-' || *p == '+') && std::strncmp(p + 1, "Infinity", 8) == 0) {
        result = *p == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        // Nine characters: the sign and the eight letters.
        p += 9;
    } else if (*p == '-' || *p == '+' || *p == '.' || IsDecimalDigit(*p)) {
        result = ReadDecimal(p, &p);
    }
    if (*SkipWhiteSpace(p) != '\0') return NaNBits();
    return result;
}

// ------------------------------------------------------------ argument getters

int64_t ZZGetPtrOrInt(const RValue* args, int n) {
    const RValue& v = args[n];
    switch (v.kind & KIND_MASK) {
        case KIND_REAL:
            // Reals pass through 32 bits even though the result has 64: a real 3000000000.0 gives
            // INT32_MIN, while an int64 of that value is returned whole.
            return TruncToInt32(v.val);
        case KIND_PTR:
        case KIND_INT64:
            return v.v64;
        case KIND_INT32:
            return v.v32;
        default:
            ArgumentError("Number or Pointer", args, n);
            return -1;
    }
}

bool ZZGetBool(const RValue* args, int n) {
    const RValue& v = args[n];
    switch (v.kind & KIND_MASK) {
        case KIND_REAL:
            // Real numbers need more than one half: 0.5, negative values and NaN are false. A
            // KIND_BOOL value is instead true for anything but zero.
            return v.val > 0.5;
        case KIND_INT32:
            return v.v32 > 0;
        case KIND_INT64:
            return v.v64 > 0;
        case KIND_BOOL:
            return v.val != 0.0;
        default:
            ArgumentError("Number (ZZGB)", args, n);
            return false;
    }
}

int32_t ZZGetInt32(const RValue* args, int n) {
    const RValue& v = args[n];
    const uint32_t k = v.kind & KIND_MASK;
    if (IsRealLike(k) || IsLayerConverted(k)) {
        const double d = IsRealLike(k) ? v.val : LayerNumber(&v);
        // NaN and infinities become 0 before truncation, so INT32_MIN here comes from a finite
        // number, such as 3e9 out of range or -2147483648 itself.
        return std::isfinite(d) ? TruncToInt32(d) : 0;
    }
    if (k == KIND_INT32 || k == KIND_INT64) return v.v32;
    ArgumentError("Number (ZZGI32)", args, n);
    return 0;
}

uint32_t ZZGetUint32(const RValue* args, int n) {
    const RValue& v = args[n];
    const uint32_t k = v.kind & KIND_MASK;
    if (IsRealLike(k) || IsLayerConverted(k)) {
        const double d = IsRealLike(k) ? v.val : LayerNumber(&v);
        // Going through 64 bits makes the result wrap modulo 2^32: -1.0 gives 4294967295 and
        // 4294967297.0 gives 1. Beyond int64 the INT64_MIN result has zero low bits and gives 0.
        return std::isfinite(d) ? static_cast<uint32_t>(TruncToInt64(d)) : 0u;
    }
    if (k == KIND_INT32 || k == KIND_INT64) return static_cast<uint32_t>(v.v32);
    ArgumentError("Number (ZZGU32)", args, n);
    return 0;
}

int64_t ZZGetInt64(const RValue* args, int n) {
    const RValue& v = args[n];
    const uint32_t k = v.kind & KIND_MASK;
    if (IsRealLike(k) || IsLayerConverted(k)) {
        const double d = IsRealLike(k) ? v.val : LayerNumber(&v);
        return std::isfinite(d) ? TruncToInt64(d) : 0;
    }
    if (k == KIND_INT32) return v.v32;
    if (k == KIND_INT64) return v.v64;
    ZZError("%s argument %d incorrect type expecting a Number", ZZCurrentFunctionName(), n + 1);
    return 0;
}

double ZZGetRealOf(const RValue* value, int n) {
    const RValue& v = *value;
    const uint32_t k = v.kind & KIND_MASK;
    if (IsRealLike(k)) return std::isfinite(v.val) ? v.val : 0.0;
    // The layer's result is passed on unfiltered, so the string "abc" yields NaN although a real
    // NaN yields 0 in the line above.
    if (IsLayerConverted(k)) return LayerNumber(&v);
    if (k == KIND_INT32) return v.v32;
    if (k == KIND_INT64) return static_cast<double>(v.v64);
    ArgumentKindError("Number (ZZGR)", v, n);
    return 0.0;
}

double ZZGetRealOtherKind(const RValue* args, int n) { return ZZGetRealOf(&args[n], n); }

// Takes fewer kinds than ZZGetRealOf: a string or an object is an error here, not a conversion.
float ZZGetFloatOtherKind(const RValue* args, int n) {
    const RValue& v = args[n];
    const uint32_t k = v.kind & KIND_MASK;
    if (IsRealLike(k)) return std::isfinite(v.val) ? static_cast<float>(v.val) : 0.0f;
    if (k == KIND_INT32) return static_cast<float>(v.v32);
    if (k == KIND_INT64) return static_cast<float>(v.v64);
    ArgumentError("Number (ZZGF)", args, n);
    return 0.0f;
}

const char* ZZGetString(const RValue* args, int n) {
    const RValue& v = args[n];
    switch (v.kind & KIND_MASK) {
        case KIND_STRING:
            return v.pString ? v.pString->text : nullptr;
        case KIND_OBJECT:
            // An object is no error but has no text here, so callers must be ready for null even
            // when ZZError was not called.
            return nullptr;
        default:
            ArgumentError("String (ZZGS)", args, n);
            return nullptr;
    }
}

// ------------------------------------------------------- value conversions

double RValue::ToReal() const {
    switch (kind & KIND_MASK) {
        case KIND_REAL:
            return val;
        case KIND_STRING: {
            const char* text = GetString();
            // strtod ignores what follows the number and accepts hexadecimal: "12abc" gives 12,
            // "0x10" gives 16 and "abc" gives 0.
            return text ? std::strtod(text, nullptr) : 0.0;
        }
        case KIND_PTR:
            return static_cast<double>(v64);
        case KIND_INT32:
            return v32;
        case KIND_INT64: {
            const double d = static_cast<double>(v64);
            // Detects integers that a double cannot hold. 9007199254740993 (2^53 + 1) becomes
            // 9007199254740992, and the cast back differs. The range test comes first because
            // INT64_MAX rounds to 2^63, which must not be cast back.
            if (!(d >= -kTwo63 && d < kTwo63) || static_cast<int64_t>(d) != v64)
                ZZError("%s conversion results in loss of data", ZZCurrentFunctionName());
            return d;
        }
        default:
            ZZError("%s argument incorrect type", ZZCurrentFunctionName());
            return 0.0;
    }
}

int64_t RValue::ToPointer() const {
    switch (kind & KIND_MASK) {
        case KIND_REAL:
            return TruncToInt64(val);
        case KIND_STRING: {
            const char* text = GetString();
            // Text is read as hexadecimal with or without a prefix, so "10" gives 16 here but 10
            // in ToInt64.
            return (text && *text) ? std::strtoll(text, nullptr, 16) : 0;
        }
        case KIND_PTR:
        case KIND_INT64:
            return v64;  // whole pointer, never its low half
        case KIND_INT32:
            // Zero-extended: -1 becomes 4294967295, whereas ToInt64 keeps -1.
            return static_cast<uint32_t>(v32);
        default:
            ZZError("%s argument incorrect type", ZZCurrentFunctionName());
            return 0;
    }
}

int64_t RValue::ToInt64() const {
    switch (kind & KIND_MASK) {
        case KIND_REAL:
            return TruncToInt64(val);
        case KIND_STRING: {
            const char* text = GetString();
            return text ? std::strtoll(text, nullptr, 10) : 0;
        }
        case KIND_PTR:
        case KIND_INT64:
            return v64;
        case KIND_INT32:
            return v32;
        default:
            ZZError("%s argument incorrect type", ZZCurrentFunctionName());
            return 0;
    }
}

// --------------------------------------------------------------- text form

void TextBuilder_Append(char** cursor, char** buffer, int* capacity, const char* text) {
    // Kept as an offset because growing may move the block and leave the old cursor dangling. For
    // the same reason text must not point into *buffer.
    const int64_t used = *cursor - *buffer;
    const int64_t n = static_cast<int64_t>(std::strlen(text));
    if (*capacity < used + n + 1) {
        int64_t grown = static_cast<int64_t>(*capacity) * 2;
        // With capacity 16 and 10 bytes used, 10 more bytes grow it to 32; 40 more exceed the
        // doubled size, so it grows to 52.
        if (grown < used + n + 2) grown = used + n + 2;
        *buffer = static_cast<char*>(MEM_REALLOC(*buffer, grown));
        *capacity = static_cast<int>(grown);
        *cursor = *buffer + used;
    }
    // Copies the NUL too, so the buffer is a complete string after every append.
    std::memcpy(*cursor, text, static_cast<size_t>(n) + 1);
    *cursor += n;
}

namespace {

// Writes one braced group per row: a single row of 1 and 2 becomes "{ { 1,2 },  }", with the
// separator kept after the last row.
void AppendArrayText(char** cursor, char** buffer, int* capacity, RefCountedArray* array) {
    TextBuilder_Append(cursor, buffer, capacity, "{ ");
    // The mark is set before the elements are written, so an array that contains itself shows as
    // "{  }" on the inner visit. So does a second occurrence side by side, and a null array.
    if (array && array->visitMark < g_visitStart) {
        array->visitMark = g_visitCounter;
        for (int32_t r = 0; r < array->rowCount; ++r) {
            TextBuilder_Append(cursor, buffer, capacity, "{ ");
            const ArrayRow& row = array->rows[r];
            for (int32_t c = 0; c < row.length; ++c) {
                if (c > 0) TextBuilder_Append(cursor, buffer, capacity, ",");
                RValue::AppendText(cursor, buffer, capacity, &row.values[c]);
            }
            TextBuilder_Append(cursor, buffer, capacity, " }, ");
        }
    }
    TextBuilder_Append(cursor, buffer, capacity, " }");
}

}  // namespace

void RValue::AppendText(char** cursor, char** buffer, int* capacity, const RValue* value) {
    ++g_visitCounter;
    // Only the outermost call sets the start. If it is 11, an array marked 11 is skipped in this
    // conversion, but is below the start of the next and is written again.
    if (g_visitDepth == 0) g_visitStart = g_visitCounter;
    ++g_visitDepth;
    // Large enough for "%.2f" of the largest double: sign, 309 digits, point, two decimals and NUL
    // make 314 bytes.
    char number[400];
    switch (value->kind & KIND_MASK) {
        case KIND_REAL: {
            const double d = value->val;
            if (std::isnan(d)) {
                // The range test guards the cast that follows it. Whole numbers print without
                // decimals, so 3.0 gives "3", while 2.5 gives "2.50" and 1e19, beyond int64, gives
                // "10000000000000000000.00".
                TextBuilder_Append(cursor, buffer, capacity, "NaN");
            } else if (d >= -kTwo63 && d < kTwo63 && d == static_cast<double>(static_cast<int64_t>(d))) {
                std::snprintf(number, sizeof number, "%" PRId64, static_cast<int64_t>(d));
                TextBuilder_Append(cursor, buffer, capacity, number);
            } else {
                std::snprintf(number, sizeof number, "%.2f", d);
                TextBuilder_Append(cursor, buffer, capacity, number);
            }
            break;
        }
        case KIND_STRING:
            if (const char* text = value->GetString()) TextBuilder_Append(cursor, buffer, capacity, text);
            break;
        case KIND_ARRAY:
            AppendArrayText(cursor, buffer, capacity, value->pArray);
            break;
        case KIND_PTR:
            std::snprintf(number, sizeof number, "%p", value->ptr);
            TextBuilder_Append(cursor, buffer, capacity, number);
            break;
        case KIND_UNDEFINED:
            TextBuilder_Append(cursor, buffer, capacity, "undefined");
            break;
        case KIND_OBJECT:
            if (!value->pObj)
                TextBuilder_Append(cursor, buffer, capacity, "null");
            else
                g_objectText(value->pObj, cursor, buffer, capacity, g_visitStart);
            break;
        case KIND_INT32:
            std::snprintf(number, sizeof number, "%d", value->v32);
            TextBuilder_Append(cursor, buffer, capacity, number);
            break;
        case KIND_INT64:
            std::snprintf(number, sizeof number, "%" PRId64, value->v64);
            TextBuilder_Append(cursor, buffer, capacity, number);
            break;
        case KIND_BOOL:
            TextBuilder_Append(cursor, buffer, capacity, value->val == 0.0 ? "0" : "1");
            break;
        default:
            break;
    }
    // Every case must break, not return, to reach this line. A depth left above 0 would keep the
    // old start for later conversions, and arrays already marked would show as empty.
    --g_visitDepth;
}

// ---------------------------------------------------------------- UTF-8

uint32_t UTF8_GetChar(const char** cursor) {
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const uint32_t lead = p[0];
    if (lead < 0x80) {
        *cursor += 1;
        return lead;
    }
    // Continuation bytes stop at the terminator, so a cut sequence never reads
    // past the end of the text.
    const uint32_t b1 = p[1];
    // Bit 0x20 separates three-byte leads (1110xxxx) from two-byte ones (110xxxxx).
    if (lead & 0x20) {
        if (b1 == 0) {
            *cursor += 1;
            return (lead & 0x0F) << 12;
        }
        const uint32_t b2 = p[2];
        if (b2 == 0) {
            *cursor += 2;
            return ((lead & 0x0F) << 12 | (b1 & 0x3F) << 6) & 0xFFFF;
        }
        *cursor += 3;
        // The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC.
        return ((lead & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)) & 0xFFFF;
    }
    if (b1 == 0) {
        *cursor += 1;
        return (lead & 0x1F) << 6;
    }
    *cursor += 2;
    return (lead & 0x1F) << 6 | (b1 & 0x3F);
}

// Writes one to three bytes and no NUL; the caller provides the room and the terminator.
void UTF8_PutChar(char** cursor, uint32_t c) {
    auto* p = reinterpret_cast<unsigned char*>(*cursor);
    if (c < 0x80) {
        p[0] = static_cast<unsigned char>(c);
        *cursor += 1;
    } else if (c < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        *cursor += 2;
    } else {
        // The mask keeps only 16 bits of the code point, so 0x1F600 is written as 0xF600.
        p[0] = static_cast<unsigned char>(0xE0 | ((c >> 12) & 0x0F));
        p[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        *cursor += 3;
    }
}

int32_t UTF8_Length(const char* text) {
    int32_t count = 0;
    while (*text != '\0') {
        UTF8_GetChar(&text);
        ++count;
    }
    return count;
}

namespace {

// Stays on the terminator, so a string that has ended keeps supplying zeros and compares below any
// longer one.
inline uint32_t NextOrZero(const char** cursor) { return **cursor == '\0' ? 0u : UTF8_GetChar(cursor); }

inline uint32_t LowerAscii(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

int UTF8_CompareNoCase(const char* a, const char* b) {
    while (*a != '\0' && *b != '\0') {
        const uint32_t ca = UTF8_GetChar(&a);
        const uint32_t cb = UTF8_GetChar(&b);
        if (LowerAscii(ca) != LowerAscii(cb)) return static_cast<int>(ca) - static_cast<int>(cb);
    }
    // Reached when at least one string has ended: "ab" against "abc" gives 0 - 99 = -99, and two
    // equal strings give 0.
    return static_cast<int>(NextOrZero(&a)) - static_cast<int>(NextOrZero(&b));
}

int UTF8_CompareN(const char* a, const char* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t ca = NextOrZero(&a);
        const uint32_t cb = NextOrZero(&b);
        if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
        // Both strings ended together, so a large n never reads past them.
        if (ca == 0) return 0;
    }
    return 0;
}

const char* UTF8_FindString(const char* text, const char* part) {
    const int32_t n = UTF8_Length(part);
    for (;;) {
        // Comparing before the end test lets an empty part (n is 0) match at once, even in an
        // empty text. The result points into text and is not a character index.
        if (UTF8_CompareN(text, part, n) == 0) return text;
        if (*text == '\0') return nullptr;
        UTF8_GetChar(&text);
    }
}
