// Conversions between values and text, characters and code points, and the
// string_* built-ins over UTF-8 text in 16-bit code points.
//
// A character's length comes from its first byte alone (UTF8_GetChar); a
// character cut short by the terminator ends there, so no walk passes the end
// of a text. Positions are 1-based characters. A missing text (an argument
// without a string) is the empty text.
//
// Every result is built in one record sized by a counting pass over the same
// steps that then write it (Counter, then Writer), in 64-bit sizes: a result
// too large for a text fails as an exhausted heap does, never as a wrapped
// buffer.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

#include <locale.h>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_MathBuiltins.h"
#include "Platform/MemoryManager.h"
#include "Files/Code/Code_Error.h"

namespace {

// ------------------------------------------------------------ result texts

inline int32_t EncodedLength(uint32_t c) { return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3); }

// First pass: the byte count of the result.
struct Counter {
    int64_t n = 0;
    void Byte(char) { ++n; }
    void Bytes(const char*, int64_t k) { n += k; }
    void Fill(char, int64_t k) { n += k; }
    void Char(uint32_t c) { n += EncodedLength(c); }
};

// Second pass: the bytes, into a record the first pass sized. A character
// whose code point is 0 (an overlong or cut sequence) writes a zero byte,
// which ends the text there; firstZero remembers where.
struct Writer {
    char* p;
    char* firstZero = nullptr;
    void Byte(char c) {
        if (c == '\0' && !firstZero) firstZero = p;
        *p++ = c;
    }
    void Bytes(const char* s, int64_t k) {
        if (k > 0) std::memcpy(p, s, static_cast<size_t>(k));
        p += k;
    }
    void Fill(char c, int64_t k) {
        if (k > 0) std::memset(p, c, static_cast<size_t>(k));
        p += k;
    }
    void Char(uint32_t c) {
        if (c == 0 && !firstZero) firstZero = p;
        UTF8_PutChar(&p, c);
    }
};

// The most bytes a text record holds (its length is an int32, and the
// record's block needs a little room besides).
constexpr int64_t kLongestText = INT32_MAX - 64;

// A record of n text bytes; a size no record can hold fails as an allocation.
RefCountedString* NewTextRecord(int64_t n) {
    if (n < 0 || n > kLongestText) OutOfMemoryHandler(n < 0 ? INT64_MAX : n + 1);
    return new RefCountedString(static_cast<int32_t>(n));
}

// Makes result a string holding the record's one reference.
void TakeRecord(RValue& result, RefCountedString* record) {
    result.Free();
    result.flags = 0;
    result.kind = KIND_STRING;
    result.pString = record;
}

// Runs build(out) twice, counting and then writing, and makes result the text.
template <typename Build>
void SetBuiltText(RValue& result, Build build) {
    Counter count;
    build(count);
    RefCountedString* record = NewTextRecord(count.n);
    Writer writer{record->text};
    build(writer);
    *writer.p = '\0';
    if (writer.firstZero) record->length = static_cast<int32_t>(writer.firstZero - record->text);
    TakeRecord(result, record);
}

inline void SetText(RValue& result, const char* text) { ZZSetString(&result, text); }

inline void SetInt(RValue& result, double d) { SetReal(result, d); }

// Text of argument n, or "" for a missing text.
inline const char* TextArg(const RValue* args, int n) {
    const char* text = ZZGetString(args, n);
    return text ? text : "";
}

// ------------------------------------------------------------ character walks

// Past up to n characters; stops on the terminator.
const char* SkipChars(const char* p, int64_t n) {
    for (int64_t i = 0; i < n && *p != '\0'; ++i) UTF8_GetChar(&p);
    return p;
}

// Re-encodes up to n characters from p (n < 0: to the end).
template <typename Out>
void CopyChars(Out& out, const char* p, int64_t n) {
    for (int64_t i = 0; (n < 0 || i < n) && *p != '\0'; ++i) out.Char(UTF8_GetChar(&p));
}

// The first character position k of text (from 0) where the m code points of
// sub match, with its address in *at; -1 when none matches before the end.
int64_t FindChars(const char* text, const char* sub, int32_t m, const char** at) {
    int64_t k = 0;
    for (const char* p = text; *p != '\0'; UTF8_GetChar(&p), ++k) {
        if (UTF8_CompareN(p, sub, m) == 0) {
            *at = p;
            return k;
        }
    }
    return -1;
}

// The core of string_pos: -1 when either text is empty or there is no match.
int64_t String_FindPos(const char* sub, const char* text) {
    if (*sub == '\0' || *text == '\0') return -1;
    const char* at;
    return FindChars(text, sub, UTF8_Length(sub), &at);
}

template <typename Out>
void BuildReplace(Out& out, const char* s, const char* sub, const char* replacement, bool all) {
    const int32_t m = *sub != '\0' ? UTF8_Length(sub) : 0;
    const int64_t replacementBytes = static_cast<int64_t>(std::strlen(replacement));
    const char* rest = s;
    while (*rest != '\0') {
        const char* at = nullptr;
        const int64_t k = m > 0 ? FindChars(rest, sub, m, &at) : -1;
        if (k < 0) {
            CopyChars(out, rest, -1);
            return;
        }
        CopyChars(out, rest, k);
        out.Bytes(replacement, replacementBytes);
        rest = SkipChars(at, m);
        if (!all) {
            CopyChars(out, rest, -1);
            return;
        }
    }
}

// ------------------------------------------------------------ numbers in text

// The "C" locale, for reading numbers whatever the process locale is.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The longest decimal prefix (white space skipped; optional sign, digits with
// an optional point, an exponent only when digits follow it) read as a real; 0
// when there is none. Hex, "inf" and "nan" are no decimal prefix.
double DecimalPrefix(const char* text) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    int64_t digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }
    const std::string prefix(start, p);
    return strtod_l(prefix.c_str(), nullptr, CLocale());
}

// Digits past this many decimals are all zero for every double (the exact
// expansion of the smallest subnormal has 1074), so longer precisions are
// these digits plus zeros and printf never sees a huge precision.
constexpr int32_t kExactDecimals = 1100;

// ------------------------------------------------------------ case mapping

// The per-thread locale of the case mappings: made once, for LC_CTYPE only,
// from LC_ALL, LC_CTYPE or LANG (the first set), C.UTF-8 when that names C or
// POSIX or is not installed. The process locale is never touched, so other
// threads' number formatting is unaffected.
locale_t g_caseLocale = static_cast<locale_t>(nullptr);

const char* CaseLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            if (std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0) return "C.UTF-8";
            return value;
        }
    }
    return "C.UTF-8";
}

locale_t CaseLocale() {
    if (!g_caseLocale) {
        g_caseLocale = newlocale(LC_CTYPE_MASK, CaseLocaleName(), static_cast<locale_t>(nullptr));
        if (!g_caseLocale) g_caseLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!g_caseLocale) g_caseLocale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
    return g_caseLocale;
}

// Code point c mapped when the classification calls it upper case (toLower)
// or lower case; a mapping outside 16 bits keeps c, which the text model
// cannot encode otherwise.
inline uint32_t MapCase(uint32_t c, bool toLower) {
    const wint_t w = static_cast<wint_t>(c);
    wint_t mapped = w;
    if (toLower) {
        if (std::iswupper(w)) mapped = std::towlower(w);
    } else {
        if (std::iswlower(w)) mapped = std::towupper(w);
    }
    return mapped <= 0xFFFF ? static_cast<uint32_t>(mapped) : c;
}

void CaseMapped(RValue& result, const char* text, bool toLower) {
    const locale_t previous = uselocale(CaseLocale());
    SetBuiltText(result, [&](auto& out) {
        for (const char* p = text; *p != '\0';) out.Char(MapCase(UTF8_GetChar(&p), toLower));
    });
    uselocale(previous);
}

// The characters of text whose code points keep() accepts (all ASCII).
template <typename Keep>
void Filtered(RValue& result, const char* text, Keep keep) {
    SetBuiltText(result, [&](auto& out) {
        for (const char* p = text; *p != '\0';) {
            const uint32_t c = UTF8_GetChar(&p);
            if (keep(c)) out.Byte(static_cast<char>(c));
        }
    });
}

inline bool IsAsciiLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsAsciiDigit(uint32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// ------------------------------------------------------------------ exports

char* String_FromValue(const RValue* value) {
    int capacity = 256;
    char* buffer = static_cast<char*>(MEM_ALLOC(capacity));
    buffer[0] = '\0';
    char* cursor = buffer;
    RValue::AppendText(&cursor, &buffer, &capacity, value);
    const int64_t n = cursor - buffer;
    char* text = static_cast<char*>(MEM_ALLOC(n + 1));
    std::memcpy(text, buffer, static_cast<size_t>(n) + 1);
    MEM_FREE(buffer);
    return text;
}

void String_ResetCaseLocale() {
    if (g_caseLocale) freelocale(g_caseLocale);
    g_caseLocale = static_cast<locale_t>(nullptr);
}

// --------------------------------------------------------------- conversions

QUILL_MATH_BUILTIN(F_Real) {
    const RValue& v = args[0];
    if (v.Kind() == KIND_STRING) {
        const char* text = v.GetString();
        SetReal(result, text ? DecimalPrefix(text) : 0.0);
        return;
    }
    SetReal(result, v.ToReal());
}

QUILL_MATH_BUILTIN(F_String) {
    char* text = String_FromValue(&args[0]);
    SetText(result, text);
    MEM_FREE(text);
}

QUILL_MATH_BUILTIN(F_Int64) {
    const int64_t n = args[0].ToInt64();
    result.Free();
    result.kind = KIND_INT64;
    result.v64 = n;
}

// The whole 64-bit value: a pointer is never cut to its low half.
QUILL_MATH_BUILTIN(F_Ptr) {
    const int64_t n = args[0].ToPointer();
    result.Free();
    result.kind = KIND_PTR;
    result.v64 = n;
}

// Fixed point in a field of total + dec characters (a negative field
// left-justifies), as printf's "%*.*f" prints it. A negative dec counts as 0.
// The text is measured and then built whole: never cut, never overrun. A
// field or precision whose text no record could hold is a script's mistake,
// not an exhausted heap: it is reported and the result is the empty text.
QUILL_MATH_BUILTIN(F_StringFormat) {
    const RValue& v = args[0];
    if (v.kind == KIND_STRING) {
        if (v.pString)
            ZZSetStringFromRecord(&result, v.pString);
        else
            SetText(result, nullptr);
        return;
    }
    const double x = ZZGetReal(args, 0);
    const int32_t total = ZZGetInt32(args, 1);
    int32_t dec = ZZGetInt32(args, 2);
    if (dec < 0) dec = 0;
    const int64_t width = static_cast<int64_t>(total) + dec;
    const int32_t printed = std::isfinite(x) && dec > kExactDecimals ? kExactDecimals : dec;
    const int64_t zeros = dec - printed;
    char small[512];
    const int n = std::snprintf(small, sizeof small, "%.*f", printed, x);
    std::string body = small;
    if (n >= static_cast<int>(sizeof small)) {
        body.assign(static_cast<size_t>(n), '\0');
        std::snprintf(body.data(), body.size() + 1, "%.*f", printed, x);
    }
    const int64_t bodyLength = static_cast<int64_t>(body.size()) + zeros;
    const int64_t field = width < 0 ? -width : width;
    const int64_t pad = field > bodyLength ? field - bodyLength : 0;
    if (pad + bodyLength > kLongestText) {
        Error_ReportNonFatal("string_format : total or decimals too large for a string");
        SetText(result, "");
        return;
    }
    SetBuiltText(result, [&](auto& out) {
        if (width >= 0) out.Fill(' ', pad);
        out.Bytes(body.data(), static_cast<int64_t>(body.size()));
        out.Fill('0', zeros);
        if (width < 0) out.Fill(' ', pad);
    });
}

// ------------------------------------------------------------ characters

QUILL_MATH_BUILTIN(F_Chr) {
    const int32_t n = ZZGetInt32(args, 0);
    unsigned char bytes[4] = {};
    if (n <= 127) {
        bytes[0] = static_cast<unsigned char>(n & 0x7F);
    } else if (n < 2048) {
        bytes[0] = static_cast<unsigned char>(0xC0 | ((n >> 6) & 0x1F));
        bytes[1] = static_cast<unsigned char>(0x80 | (n & 0x3F));
    } else {
        // Three bytes always; bits above bit 15 are dropped.
        bytes[0] = static_cast<unsigned char>(0xE0 | ((n >> 12) & 0x0F));
        bytes[1] = static_cast<unsigned char>(0x80 | ((n >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (n & 0x3F));
    }
    SetText(result, reinterpret_cast<const char*>(bytes));
}

QUILL_MATH_BUILTIN(F_AnsiChar) {
    const char bytes[2] = {static_cast<char>(ZZGetInt32(args, 0) & 0xFF), '\0'};
    SetText(result, bytes);
}

QUILL_MATH_BUILTIN(F_Ord) {
    const char* text = TextArg(args, 0);
    SetInt(result, *text == '\0' ? 0.0 : static_cast<double>(UTF8_GetChar(&text)));
}

// ---------------------------------------------------------------- measures

QUILL_MATH_BUILTIN(F_StringLength) { SetInt(result, UTF8_Length(TextArg(args, 0))); }

QUILL_MATH_BUILTIN(F_StringByteLength) {
    SetInt(result, static_cast<double>(std::strlen(TextArg(args, 0))));
}

QUILL_MATH_BUILTIN(F_StringPos) {
    const char* sub = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    SetInt(result, static_cast<double>(String_FindPos(sub, text) + 1));
}

QUILL_MATH_BUILTIN(F_StringCount) {
    const char* sub = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    int64_t count = 0;
    // Each search resumes one character after the start of the last match, so
    // overlapping occurrences all count.
    for (const char* p = text; *p != '\0';) {
        const char* at = UTF8_FindString(p, sub);
        if (!at || *at == '\0') break;
        ++count;
        p = at;
        UTF8_GetChar(&p);
    }
    SetInt(result, static_cast<double>(count));
}

// --------------------------------------------------------- characters at

QUILL_MATH_BUILTIN(F_StringCharAt) {
    const char* text = TextArg(args, 0);
    int64_t i = static_cast<int64_t>(ZZGetInt32(args, 1)) - 1;
    if (i < 0) i = 0;
    const char* p = SkipChars(text, i);
    SetBuiltText(result, [&](auto& out) { CopyChars(out, p, 1); });
}

QUILL_MATH_BUILTIN(F_StringOrdAt) {
    const char* text = TextArg(args, 0);
    int64_t i = static_cast<int64_t>(ZZGetInt32(args, 1)) - 1;
    if (i < 0) i = 0;
    const char* p = SkipChars(text, i);
    SetInt(result, *p == '\0' ? -1.0 : static_cast<double>(UTF8_GetChar(&p)));
}

// The byte as a signed 8-bit value; positions are clamped to the text.
QUILL_MATH_BUILTIN(F_StringByteAt) {
    const char* text = TextArg(args, 0);
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    if (length == 0) {
        SetInt(result, 0);
        return;
    }
    int64_t i = static_cast<int64_t>(ZZGetInt32(args, 1)) - 1;
    if (i < 0) i = 0;
    if (i >= length) i = length - 1;
    SetInt(result, static_cast<int8_t>(text[i]));
}

QUILL_MATH_BUILTIN(F_StringSetByteAt) {
    const char* text = TextArg(args, 0);
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    const int64_t i = static_cast<int64_t>(ZZGetInt32(args, 1)) - 1;
    const char byte = static_cast<char>(ZZGetInt32(args, 2) & 0xFF);
    if (i < 0 || i >= length) {
        Error_ReportNonFatal("string_set_byte_at : index beyond end of string");
        SetText(result, text);
        return;
    }
    // A zero byte ends the text there.
    const int64_t kept = byte == '\0' ? i : length;
    SetBuiltText(result, [&](auto& out) {
        for (int64_t k = 0; k < kept; ++k) out.Byte(k == i ? byte : text[k]);
    });
}

// ---------------------------------------------------------------- cutting

QUILL_MATH_BUILTIN(F_StringCopy) {
    const char* text = TextArg(args, 0);
    int64_t index = ZZGetInt32(args, 1);
    int64_t count = ZZGetInt32(args, 2);
    if (index < 1) index = 1;
    if (count < 0) count = 0;
    const char* from = SkipChars(text, index - 1);
    SetBuiltText(result, [&](auto& out) { CopyChars(out, from, count); });
}

QUILL_MATH_BUILTIN(F_StringDelete) {
    const char* text = TextArg(args, 0);
    const int64_t n = UTF8_Length(text);
    const int64_t b = static_cast<int64_t>(ZZGetInt32(args, 1)) - 1;
    const int64_t count = ZZGetInt32(args, 2);
    if (b < 0 || b >= n || count <= 0) {
        SetText(result, text);
        return;
    }
    const int64_t k = count < n - b ? count : n - b;
    const char* cut = SkipChars(text, b);
    const char* after = SkipChars(cut, k);
    SetBuiltText(result, [&](auto& out) {
        out.Bytes(text, cut - text);
        CopyChars(out, after, -1);
    });
}

QUILL_MATH_BUILTIN(F_StringInsert) {
    const char* sub = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    const int64_t n = UTF8_Length(text);
    int64_t p = static_cast<int64_t>(ZZGetInt32(args, 2)) - 1;
    if (p < 0) p = 0;
    if (p > n) p = n;
    const int64_t subBytes = static_cast<int64_t>(std::strlen(sub));
    const char* split = SkipChars(text, p);
    SetBuiltText(result, [&](auto& out) {
        CopyChars(out, text, p);
        out.Bytes(sub, subBytes);
        CopyChars(out, split, -1);
    });
}

QUILL_MATH_BUILTIN(F_StringRepeat) {
    const char* text = TextArg(args, 0);
    const int32_t times = ZZGetInt32(args, 1);
    const int64_t bytes = static_cast<int64_t>(std::strlen(text));
    // Sized by multiplication rather than a counting pass over every copy.
    RefCountedString* record = NewTextRecord(times > 0 ? bytes * times : 0);
    char* p = record->text;
    for (int32_t i = 0; i < times; ++i, p += bytes) std::memcpy(p, text, static_cast<size_t>(bytes));
    *p = '\0';
    TakeRecord(result, record);
}

QUILL_MATH_BUILTIN(F_StringReplace) {
    const char* text = TextArg(args, 0);
    const char* sub = TextArg(args, 1);
    const char* replacement = TextArg(args, 2);
    SetBuiltText(result, [&](auto& out) { BuildReplace(out, text, sub, replacement, false); });
}

QUILL_MATH_BUILTIN(F_StringReplaceAll) {
    const char* text = TextArg(args, 0);
    const char* sub = TextArg(args, 1);
    const char* replacement = TextArg(args, 2);
    SetBuiltText(result, [&](auto& out) { BuildReplace(out, text, sub, replacement, true); });
}

// ---------------------------------------------------------- transforms

QUILL_MATH_BUILTIN(F_StringLower) { CaseMapped(result, TextArg(args, 0), true); }
QUILL_MATH_BUILTIN(F_StringUpper) { CaseMapped(result, TextArg(args, 0), false); }

QUILL_MATH_BUILTIN(F_StringLetters) { Filtered(result, TextArg(args, 0), IsAsciiLetter); }
QUILL_MATH_BUILTIN(F_StringDigits) { Filtered(result, TextArg(args, 0), IsAsciiDigit); }

QUILL_MATH_BUILTIN(F_StringLettersDigits) {
    Filtered(result, TextArg(args, 0), [](uint32_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}
