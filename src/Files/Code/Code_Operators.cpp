#include "Files/Code/Code_Operators.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"

namespace {

inline RValue Real(double d) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = d;
    return r;
}

// The left operand's copy, its payload replaced by a real result.
inline RValue RealResult(const RValue& lhs, double d) {
    RValue r(lhs);
    r.val = d;
    return r;
}

// The lengths are the records' own (a record's text never changes once made),
// so the joined size is known before anything is read or allocated.
RValue Concat(const RValue& lhs, const RValue& rhs) {
    RValue r;
    const RefCountedString* ra = lhs.pString;
    const RefCountedString* rb = rhs.pString;
    const char* a = ra ? ra->text : nullptr;
    const char* b = rb ? rb->text : nullptr;
    if (!a && !b) {
        ZZCreateString(&r, nullptr);
        return r;
    }
    const int64_t na = a ? ra->length : 0;
    const int64_t nb = b ? rb->length : 0;
    // A record's length is an int32: a longer text cannot be held, and making
    // a shorter record would lose text (or overrun it), so it is an allocation
    // failure.
    if (na + nb > INT32_MAX) OutOfMemoryHandler(na + nb + 1);
    r.kind = KIND_STRING;
    r.pString = new (std::nothrow) RefCountedString(static_cast<int32_t>(na + nb));
    if (r.pString) {
        if (na) std::memcpy(r.pString->text, a, static_cast<size_t>(na));
        if (nb) std::memcpy(r.pString->text + na, b, static_cast<size_t>(nb));
    }
    return r;
}

}  // namespace

// ---------------------------------------------------------------- addition

RValue operator+(const RValue& lhs, const RValue& rhs) {
    if (lhs.kind == KIND_REAL) return RealResult(lhs, lhs.val + rhs.val);
    if (lhs.kind == KIND_STRING) {
        // Only a string's record may be read as text; anything else on the
        // right is the same type error as a number.
        if (rhs.Kind() == KIND_STRING) return Concat(lhs, rhs);
        ZZError("unable to add a number to string");
    }
    return RValue(lhs);
}

RValue operator+(const RValue& lhs, double rhs) {
    if (lhs.kind == KIND_REAL) return RealResult(lhs, lhs.val + rhs);
    if (lhs.kind == KIND_STRING) ZZError("unable to add a number to string");
    return RValue(lhs);
}
RValue operator+(const RValue& lhs, int32_t rhs) { return lhs + static_cast<double>(rhs); }
RValue operator+(double lhs, const RValue& rhs) { return Real(lhs + rhs.val); }
RValue operator+(int32_t lhs, const RValue& rhs) { return static_cast<double>(lhs) + rhs; }

// ------------------------------------------------------------- subtraction

RValue operator-(const RValue& lhs, const RValue& rhs) {
    if (lhs.kind == KIND_REAL && rhs.kind == KIND_REAL) return RealResult(lhs, lhs.val - rhs.val);
    return RValue(lhs);
}
RValue operator-(const RValue& lhs, double rhs) {
    if (lhs.kind == KIND_REAL) return RealResult(lhs, lhs.val - rhs);
    return RValue(lhs);
}
RValue operator-(const RValue& lhs, int32_t rhs) { return lhs - static_cast<double>(rhs); }
RValue operator-(double lhs, const RValue& rhs) { return Real(rhs.kind == KIND_REAL ? lhs - rhs.val : lhs); }
RValue operator-(int32_t lhs, const RValue& rhs) { return static_cast<double>(lhs) - rhs; }

// ---------------------------------------------- multiplication and division

RValue operator*(const RValue& lhs, const RValue& rhs) {
    if (lhs.Kind() == KIND_REAL) return RealResult(lhs, lhs.val * rhs.val);
    RValue::OperatorTypeError("*=", lhs, rhs);
    return RValue(lhs);
}
RValue operator*(const RValue& lhs, double rhs) { return lhs * Real(rhs); }
RValue operator*(const RValue& lhs, int32_t rhs) { return lhs * Real(rhs); }
RValue operator*(double lhs, const RValue& rhs) { return Real(lhs * rhs.val); }
RValue operator*(int32_t lhs, const RValue& rhs) { return Real(lhs * rhs.val); }

RValue operator/(const RValue& lhs, const RValue& rhs) {
    if (lhs.Kind() == KIND_REAL) return RealResult(lhs, lhs.val / rhs.val);
    RValue::OperatorTypeError("/=", lhs, rhs);
    return RValue(lhs);
}
RValue operator/(const RValue& lhs, double rhs) { return lhs / Real(rhs); }
RValue operator/(const RValue& lhs, int32_t rhs) { return lhs / Real(rhs); }
RValue operator/(double lhs, const RValue& rhs) { return Real(lhs / rhs.val); }
RValue operator/(int32_t lhs, const RValue& rhs) { return Real(lhs / rhs.val); }

void RValue::OperatorTypeError(const char* operatorText, const RValue& lhs, const RValue& rhs) {
    StringBuilder left;
    StringBuilder right;
    left.AppendValue(lhs);
    right.AppendValue(rhs);
    ZZError("invalid type for %s lhs=%s, rhs=%s", operatorText, left.text ? left.text : "",
            right.text ? right.text : "");
    left.Free();
    right.Free();
}

// ------------------------------------------------------------ text builder

void StringBuilder::Append(const char* piece) {
    if (!piece) return;
    const int64_t n = static_cast<int64_t>(std::strlen(piece));
    // Bytes needed with the NUL. capacity and length are int32: a text they
    // cannot hold is an allocation failure, never a shorter block.
    const int64_t needed = int64_t{length} + n + 1;
    if (needed > INT32_MAX) OutOfMemoryHandler(needed);
    if (int64_t{capacity} - length - 1 < n + 1) {
        int64_t grown = (capacity != 0 ? int64_t{capacity} : n + 1) * 3 / 2;
        if (grown < needed) grown = needed * 3 / 2;
        if (grown > INT32_MAX) grown = needed;
        char* block = static_cast<char*>(MEM_ALLOC(grown));
        if (text) std::memcpy(block, text, static_cast<size_t>(capacity));
        MEM_FREE(text);
        text = block;
        capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(text + length, piece, static_cast<size_t>(n) + 1);
    length += static_cast<int32_t>(n);
}

void StringBuilder::AppendValue(const RValue& value) {
    int capacityText = 256;
    char* buffer = static_cast<char*>(MEM_ALLOC(capacityText));
    buffer[0] = '\0';
    char* cursor = buffer;
    RValue::AppendText(&cursor, &buffer, &capacityText, &value);
    Append(buffer);
    MEM_FREE(buffer);
}

void StringBuilder::Free() {
    MEM_FREE(text);
    text = nullptr;
    capacity = 0;
    length = 0;
}
