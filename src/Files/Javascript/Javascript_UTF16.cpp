#include "Files/Javascript/Javascript_UTF16.h"

#include <cstring>

#include "Platform/MemoryManager.h"

UTF8Reader::UTF8Reader(const char* text)
    : start_(text != nullptr ? text : ""), current_(start_), length_(static_cast<int32_t>(std::strlen(start_))) {}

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
    UTF8Reader counter(utf8);
    for (uint32_t c = counter.Next(); c != 0; c = counter.Next()) count_ += c > 0xFFFF ? 2 : 1;
    units_ = static_cast<uint16_t*>(MEM_ALLOC_ZERO((int64_t{count_} + 1) * sizeof(uint16_t)));
    UTF8Reader reader(utf8);
    int32_t at = 0;
    for (uint32_t c = reader.Next(); c != 0; c = reader.Next()) {
        if (c > 0xFFFF) {
            units_[at++] = static_cast<uint16_t>(0xD800 | ((c - 0x10000) >> 10 & 0x3FF));
            units_[at++] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
        } else {
            units_[at++] = static_cast<uint16_t>(c);
        }
    }
}

C_UTF16String::~C_UTF16String() { MEM_FREE(units_); }
