// The arithmetic operators that compiled game code applies to values, and the
// growable text builder it joins text with.
//
// Each operator works on a copy of the left operand and returns it: the result
// owns its own references and is released by the caller. The tests look at the
// left operand only (addition and subtraction at its whole kind word, so a
// marked container element is neither a real nor a string to them); the right
// operand's payload is read as a double. Thread: main thread.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

RValue operator+(const RValue& lhs, const RValue& rhs);
RValue operator+(const RValue& lhs, double rhs);
RValue operator+(const RValue& lhs, int32_t rhs);
RValue operator+(double lhs, const RValue& rhs);
RValue operator+(int32_t lhs, const RValue& rhs);

RValue operator-(const RValue& lhs, const RValue& rhs);
RValue operator-(const RValue& lhs, double rhs);
RValue operator-(const RValue& lhs, int32_t rhs);
RValue operator-(double lhs, const RValue& rhs);
RValue operator-(int32_t lhs, const RValue& rhs);

RValue operator*(const RValue& lhs, const RValue& rhs);
RValue operator*(const RValue& lhs, double rhs);
RValue operator*(const RValue& lhs, int32_t rhs);
RValue operator*(double lhs, const RValue& rhs);
RValue operator*(int32_t lhs, const RValue& rhs);

RValue operator/(const RValue& lhs, const RValue& rhs);
RValue operator/(const RValue& lhs, double rhs);
RValue operator/(const RValue& lhs, int32_t rhs);
RValue operator/(double lhs, const RValue& rhs);
RValue operator/(int32_t lhs, const RValue& rhs);

// Text that compiled code builds piece by piece; it keeps one per function and
// empties it by setting length to 0. Blocks come from the memory manager.
struct StringBuilder {
    char* text = nullptr;
    int32_t capacity = 0;  // bytes
    int32_t length = 0;    // bytes used, without the NUL

    void Append(const char* piece);
    // The value's text form, as RValue::AppendText writes it.
    void AppendValue(const RValue& value);
    // Frees the block.
    void Free();
};
