/*
 * Converts between UTF-8 bytes and UTF-16 units. The reader turns bytes into code points, and its
 * 0 at the NUL ends each loop here. The string class decodes its text once at construction; search
 * and conversion back to UTF-8 then work on the stored units. The single-unit lookup decodes the
 * value's text directly and builds no copy.
 */
#include "Files/Javascript/Javascript_UTF16.h"

#include <cstring>

#include "Platform/MemoryManager.h"

UTF8Reader::UTF8Reader(const char* text)
    : start_(text != nullptr ? text : ""), current_(start_), length_(static_cast<int32_t>(std::strlen(start_))) {}

// The lead byte sets the number of continuation bytes, each of which adds six bits: E2 82 AC
// starts as 0x02, becomes 0x82, then U+20AC.
uint32_t UTF8Reader::Next() {
    const auto* p = reinterpret_cast<const uint8_t*>(current_);
    const uint8_t lead = p[0];
    if (lead == 0) return 0;
    if (lead < 0x80) {
        ++current_;
        return lead;
    }
    // The continuation range of the second byte depends on the lead byte:
    // it rules out overlong forms, surrogates and values past U+10FFFF.
    int32_t need;
    uint32_t cp;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        // A second byte of 0xA0 or more after 0xED would begin a surrogate, so ED A0 80 gives
        // three replacements, one per byte.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++current_;
        return kReplacement;
    }
    // Each byte read follows one that is not the NUL, so the NUL is the
    // furthest byte ever looked at; it is no continuation byte.
    int32_t i = 1;
    for (; i <= need; ++i) {
        const uint8_t c = p[i];
        if (c < low || c > high) {
            // The byte that failed is not skipped, as it may start the next character: E2 82 41
            // gives U+FFFD and then 'A'. A NUL here is met again by the next call, which returns
            // 0.
            current_ += i;
            return kReplacement;
        }
        cp = cp << 6 | (c & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    current_ += i;
    return cp;
}

C_UTF16String::C_UTF16String(const char* utf8) : units_(nullptr), count_(0) {
    // Two passes over the same text, first to count and then to fill. Both must use the same rule
    // for pairs, or the writes would not fit the block.
    UTF8Reader counter(utf8);
    for (uint32_t c = counter.Next(); c != 0; c = counter.Next()) count_ += c > 0xFFFF ? 2 : 1;
    units_ = static_cast<uint16_t*>(MEM_ALLOC_ZERO((int64_t{count_} + 1) * sizeof(uint16_t)));
    UTF8Reader reader(utf8);
    int32_t at = 0;
    for (uint32_t c = reader.Next(); c != 0; c = reader.Next()) {
        if (c > 0xFFFF) {
            // U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D; the low ten
            // bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
            units_[at++] = static_cast<uint16_t>(0xD800 | ((c - 0x10000) >> 10 & 0x3FF));
            units_[at++] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
        } else {
            units_[at++] = static_cast<uint16_t>(c);
        }
    }
}

C_UTF16String::~C_UTF16String() { MEM_FREE(units_); }

namespace {

char* PutUTF8(char* p, uint32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

bool IsHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void C_UTF16String::ToUTF8(RValue* out, int32_t start, int32_t count) const {
    if (start < 0) start = 0;
    if (start > count_) start = count_;
    if (count < 0) count = 0;
    // Start is already within the string, so this difference cannot be negative and start + count
    // cannot overflow.
    if (count > count_ - start) count = count_ - start;
    // Three bytes per unit at most: a pair's four bytes stand for two units.
    char* text = static_cast<char*>(MEM_ALLOC_ZERO(3 * int64_t{count} + 1));
    char* p = text;
    const int32_t end = start + count;
    for (int32_t i = start; i < end; ++i) {
        const uint16_t u = units_[i];
        // The partner must lie inside the range, not just inside the string: a range that ends
        // between two halves yields the high one alone.
        if (IsHigh(u) && i + 1 < end && IsLow(units_[i + 1])) {
            p = PutUTF8(p, 0x10000 + ((uint32_t{u} - 0xD800) << 10) + (uint32_t{units_[i + 1]} - 0xDC00));
            ++i;
        } else {
            p = PutUTF8(p, u);
        }
    }
    *p = '\0';
    out->Free();
    ZZSetString(out, text);
    MEM_FREE(text);
}

// The empty needle is handled before the check of start, so a start past the end gives the unit
// count and not -1.
int32_t C_UTF16String::IndexOf(const C_UTF16String& needle, int32_t start) const {
    if (start < 0) start = 0;
    if (needle.count_ == 0) return start < count_ ? start : count_;
    if (start >= count_) return -1;
    for (int32_t p = start; p + needle.count_ <= count_; ++p) {
        if (std::memcmp(units_ + p, needle.units_, sizeof(uint16_t) * static_cast<size_t>(needle.count_)) == 0)
            return p;
    }
    return -1;
}

// Decodes from the beginning on each call, so the cost grows with index. In the text a, U+1F600,
// b, index 2 is 0xDE00 and index 3 is 'b'. A decoded text holds no unit 0, so a result of 0 means
// there is no such unit.
uint16_t JS_CodeUnitAt(const RValue* value, int32_t index) {
    if (index < 0 || value == nullptr || value->Kind() != KIND_STRING) return 0;
    UTF8Reader reader(value->GetString());
    int32_t at = 0;
    for (uint32_t c = reader.Next(); c != 0; c = reader.Next()) {
        if (c > 0xFFFF) {
            if (at == index) return static_cast<uint16_t>(0xD800 | ((c - 0x10000) >> 10 & 0x3FF));
            if (at + 1 == index) return static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
            at += 2;
        } else {
            if (at == index) return static_cast<uint16_t>(c);
            ++at;
        }
    }
    return 0;
}
