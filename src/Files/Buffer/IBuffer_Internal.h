// Value conversions shared by the buffer's modules (not for other callers).
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

namespace bufferdetail {

// The bytes a value takes in a data type: numbers in the inline store, texts
// pointing at the value's own string (valid while the value lives).
struct ValueBytes {
    uint8_t inline_[8];
    const uint8_t* text;
    int32_t length;
    const uint8_t* Bytes() const { return text ? text : inline_; }
};

// A value's number: the payload of a real or bool, the integer of the
// integer kinds, the payload read as a double otherwise.
double NumberOf(const RValue* value);
// Truncation toward zero; NaN and values out of range give the minimum.
int32_t TruncInt32(double d);
int64_t TruncInt64(double d);
// False for data type 7, codes outside 1..13, a 11/13 value without text and
// a 12 value whose payload is a reference.
bool FormBytes(int32_t dataType, const RValue* value, ValueBytes* out);
// The numeric read conversions (1-6, 8-10) into a real; false otherwise.
bool Convert(int32_t dataType, const uint8_t* bytes, RValue* out);
// Releases out and makes it the real d.
void SetReal(RValue* out, double d);

}  // namespace bufferdetail
