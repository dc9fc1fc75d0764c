// UTF-8 decoding and the UTF-16 form of a text that String objects own
// (their "[[PrimitiveValue_UTF16]]", a KIND_PTR value with RVF_OWNED) and that
// position-counting string methods work on.
//
// Thread: any; the objects are not shared.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

// The base of auxiliary objects a KIND_PTR value can own: deleted through its
// virtual destructor when the owning value is released.
using COwnedObject = RValuePointee;

// A cursor over NUL-terminated UTF-8 text. Next never reads past the NUL: a
// sequence cut short by it, a stray continuation byte, an invalid lead byte,
// an overlong form, a surrogate or a value past U+10FFFF gives U+FFFD for its
// longest valid beginning (as Unicode's recommended practice replaces
// maximal subparts), and decoding goes on after it.
class UTF8Reader {
  public:
    explicit UTF8Reader(const char* text);
    // The next code point, 0 at the end (the cursor then stays on the NUL).
    uint32_t Next();
    const char* start() const { return start_; }
    const char* current() const { return current_; }
    int32_t length() const { return length_; }  // bytes, counted at construction

    static constexpr uint32_t kReplacement = 0xFFFD;

  private:
    const char* start_;
    const char* current_;
    int32_t length_;
};

// The UTF-16 code units of a text: one unit per code point up to U+FFFF, a
// surrogate pair for each one above. The units are a zero-filled
// memory-manager block with a NUL unit after the last.
class C_UTF16String final : public COwnedObject {
  public:
    explicit C_UTF16String(const char* utf8);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    const uint16_t* units() const { return units_; }
    int32_t count() const { return count_; }

    // out (released first) := a new string of the UTF-8 form of count units
    // from start (the range is cut to the string). A surrogate pair gives its
    // code point; a surrogate without its partner keeps its own three-byte
    // form, so no unit is lost.
    void ToUTF8(RValue* out, int32_t start, int32_t count) const;
    // The first position at or after start where needle's units occur; -1
    // none. An empty needle gives the smaller of start and the unit count.
    int32_t IndexOf(const C_UTF16String& needle, int32_t start) const;

  private:
    uint16_t* units_;
    int32_t count_;
};

// The UTF-16 unit at index of a string value's text (a code point above
// U+FFFF counts as its two surrogates); 0 beyond the end, for a negative
// index and for a value that holds no string.
uint16_t JS_CodeUnitAt(const RValue* value, int32_t index);
