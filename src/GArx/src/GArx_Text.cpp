#include "GArx_Text.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Appends code point cp (at most U+10FFFF, never a surrogate).
void Append(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

std::u16string sToWcs(const char* str) {
    std::u16string out;
    if (str == nullptr) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(str);
    while (*p != 0) {
        const unsigned lead = *p++;
        if (lead < 0x80) {
            out.push_back(static_cast<char16_t>(lead));
            continue;
        }
        // The number of continuation bytes, and the range the first of them
        // must fall in: narrower after E0 and F0 (no overlong forms), ED (no
        // surrogates) and F4 (nothing above U+10FFFF). C0, C1 and F5-FF
        // never start a sequence; nor does a continuation byte.
        int more;
        char32_t cp;
        unsigned low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacement);
            continue;
        }
        // A byte outside the range (the terminator included) ends the
        // maximal subpart read so far: one replacement for it, and the
        // offending byte is read again as the start of what follows.
        bool complete = true;
        for (int i = 0; i < more; ++i) {
            if (*p < low || *p > high) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (*p++ & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (complete) {
            Append(out, cp);
        } else {
            out.push_back(kReplacement);
        }
    }
    return out;
}
