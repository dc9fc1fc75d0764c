// The operators' faces of the script-object layer: the modes (bits 8-11 of
// the word) that byte code compiled for the layer uses. Operands are taken
// off the stack as values (VMSlotToRValue, the right one first), converted
// with the layer's conversions and compared with its equality and relational
// rules; the result is one value (or one bool slot for the logical results).
//
// An unset operand throws a ReferenceError and a failed conversion a
// TypeError; a conversion that ran script code which threw (status 2) ends
// the instruction at once. Either way the operands are released, nothing is
// pushed, and the dispatch loop unwinds to the handler. With the layer off
// these modes are byte code no compiler made for the game: the run ends.
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Code/VM_ExecInternal.h"
#include "Files/Code/VM_Format.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Compare.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"

namespace vm {
namespace {

// An operand taken off the stack; what it holds is released with it.
struct Value {
    // Starts unset, so a Value whose operand was never taken has no reference to give up when the
    // destructor runs.
    Value() { v.kind = KIND_UNSET; }
    // One Value owns one operand: a second copy would release the same reference again.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { v.Free(); }
    bool Unset() const { return v.Kind() == KIND_UNSET; }
    RValue v;
};

// Takes the operand of type at at into out (its references move to out);
// false after a fault (the tags say no value or string lies there).
bool TakeLayerOperand(VMFrame* frame, uint32_t type, uint8_t* at, RValue* out, const char* handler) {
    // The slot type comes from the instruction word; for values and strings the tags must agree
    // with it, or the take fails with a fault.
    switch (type) {
        case OPTYPE_VARIABLE:
            return TakeValue(frame, at, out, handler);
        case OPTYPE_STRING:
        case OPTYPE_DEBUGSTRING: {
            RefCountedString* record = nullptr;
            if (!TakeString(frame, at, &record, handler)) return false;
            out->v64 = 0;
            out->flags = 0;
            out->kind = KIND_STRING;
            // A slot with a missing text still becomes a string value with a record of its own, so
            // later code finds a pString to read and release.
            out->pString = record != nullptr ? record : new RefCountedString(static_cast<const char*>(nullptr));
            return true;
        }
        default:
            // The other types have no tag check here; VMSlotToRValue builds the value from the
            // slot's bytes.
            VMSlotToRValue(out, type, at);
            return true;
    }
}

// Takes the operands of a binary face: right on top, left beneath; *end is
// past both. False after a fault.
bool TakeBoth(VMFrame* frame, uint32_t word, uint8_t* top, const char* handler, Value* right, Value* left,
              uint8_t** end) {
    // Type1 describes the right operand and Type2 the left. With a variable on the right (16
    // bytes) and a string on the left (4 bytes), the left is read at top + 16 and end is top + 20.
    const uint32_t rs = VMSlotSize(VM_Type1(word)), ls = VMSlotSize(VM_Type2(word));
    // Both sizes are checked together before anything moves, so a short stack faults with both
    // operands still in place.
    if (!Take(frame, top, rs + ls, handler)) return false;
    if (!TakeLayerOperand(frame, VM_Type1(word), top, &right->v, handler)) return false;
    // When this take fails the right operand is already off the stack; the caller's Value releases
    // it.
    if (!TakeLayerOperand(frame, VM_Type2(word), top + rs, &left->v, handler)) return false;
    *end = top + rs + ls;
    return true;
}
bool TakeOne(VMFrame* frame, uint32_t word, uint8_t* top, const char* handler, Value* operand, uint8_t** end) {
    const uint32_t size = VMSlotSize(VM_Type1(word));
    if (!Take(frame, top, size, handler)) return false;
    if (!TakeLayerOperand(frame, VM_Type1(word), top, &operand->v, handler)) return false;
    *end = top + size;
    return true;
}

// The stack grows downward from this address. Growth moves the block, but the distance of a slot
// from this end stays the same, which is how ResultRoom finds its place again.
uint8_t* BlockEndOf(const VMFrame* frame) { return frame->stackBlock + frame->stackSize; }

// Leaves bytes for the result ending at end (the operands' end); the stack
// grows when the result reaches further below the top than the operands
// did. Null after a fault.
uint8_t* ResultRoom(VMFrame* frame, uint8_t* top, uint8_t* end, uint32_t bytes) {
    // The result can reuse the operands' room when they took at least as many bytes. Two variables
    // span 32 bytes, so a 16-byte result goes to top + 16; two strings span only 8, so it would
    // start 8 bytes below top and needs a reservation.
    if (end - bytes >= top) return end - bytes;
    // Must be measured before Reserve, since end points into the old block once the stack has
    // grown.
    const int64_t back = BlockEndOf(frame) - end;
    // Only the null test matters in the returned pointer: the slot is worked out afresh from the
    // block's end, whether or not the block moved.
    if (Reserve(frame, top, static_cast<uint32_t>(top - (end - bytes))) == nullptr) return nullptr;
    return BlockEndOf(frame) - back - bytes;
}
// Takes over value's reference: it moves to the stack, or is released here when no room could be
// made. Callers must not free the value afterwards.
uint8_t* PushResult(VMFrame* frame, uint8_t* top, uint8_t* end, RValue value) {
    uint8_t* slot = ResultRoom(frame, top, end, 16);
    if (slot == nullptr) {
        value.Free();
        return top;
    }
    PutValue(frame, slot, value);
    return slot;
}
uint8_t* PushReal(VMFrame* frame, uint8_t* top, uint8_t* end, double d) {
    return PushResult(frame, top, end, JS_RealValue(d));
}
// Logical results are one raw 4-byte slot holding 0 or 1, not a tagged value, so the instruction
// that consumes them must expect that type.
uint8_t* PushBool(VMFrame* frame, uint8_t* top, uint8_t* end, bool b) {
    uint8_t* slot = ResultRoom(frame, top, end, 4);
    if (slot == nullptr) return top;
    PutRaw<int32_t>(frame, slot, b ? 1 : 0);
    return slot;
}

// One shared NaN, the layer's own, is used for results instead of whatever bit pattern the
// arithmetic happens to leave.
double NaN() { return JS_NaNValue.val; }

// The number of value: status 0 with *d set, or the conversion's status.
int Number(const RValue& value, double* d) {
    RValue r;
    // Unset marks that the conversion wrote nothing; the test before Free relies on it, also when
    // the conversion failed.
    r.kind = KIND_UNSET;
    const int code = JS_ToNumber(&r, &value);
    if (code == JS_CONVERT_OK) {
        // Stays NaN when the converted value turns out to hold no number.
        double n = NaN();
        *d = JS_NumberOf(r, &n) ? n : NaN();
    }
    if (r.Kind() != KIND_UNSET) r.Free();
    return code;
}
// ToInt32 or ToUint32 of value as a double holding the integer.
int Integer(const RValue& value, bool unsignedForm, double* d) {
    RValue r;
    r.kind = KIND_UNSET;
    // The two forms differ in range: -1 comes back as -1 from the signed form and as 4294967295
    // from the unsigned one.
    const int code = unsignedForm ? JS_ToUint32(&r, &value) : JS_ToInt32(&r, &value);
    if (code == JS_CONVERT_OK) {
        double n = 0;
        *d = JS_NumberOf(r, &n) ? n : 0.0;
    }
    if (r.Kind() != KIND_UNSET) r.Free();
    return code;
}
// Goes through int64_t because a double beyond int32_t's range, such as 4294967295, may not be
// cast to it directly; the low 32 bits are then taken, giving -1 for that input.
int32_t Int32Of(double d) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d))); }
// The same detour keeps negative inputs defined: -1 becomes 4294967295.
uint32_t Uint32Of(double d) { return static_cast<uint32_t>(static_cast<int64_t>(d)); }

// A conversion status that ends the instruction: 1 throws text (when given),
// any other failure has thrown already. True when the instruction goes on.
bool Converted(VMFrame* frame, int code, const char* text) {
    if (code == JS_CONVERT_OK) return true;
    // Only JS_CONVERT_FAILED throws here. Throwing for the other statuses would put a second
    // exception over the one the script code has already raised.
    if (code == JS_CONVERT_FAILED && text != nullptr) Throw(frame, "TypeError", text);
    return false;
}

// The unset checks, left first: true when both are set.
bool BothSet(VMFrame* frame, const Value& left, const Value& right, const char* before, const char* after) {
    if (left.Unset()) {
        Throw(frame, "ReferenceError", before);
        return false;
    }
    if (right.Unset()) {
        Throw(frame, "ReferenceError", after);
        return false;
    }
    return true;
}

// ToString of value into text; the conversion's status.
int Text(const RValue& value, std::string* text) {
    RValue r;
    r.kind = KIND_UNSET;
    const int code = JS_ToString(&r, &value);
    if (code == JS_CONVERT_OK) {
        // The characters are copied into the std::string because r, which owns them, is released
        // before returning. A result without text counts as the empty string.
        const char* s = r.Kind() == KIND_STRING ? r.GetString() : nullptr;
        *text = s != nullptr ? s : "";
    }
    if (r.Kind() != KIND_UNSET) r.Free();
    return code;
}

// ------------------------------------------------------------ addition

uint8_t* AddValues(VMFrame* frame, uint8_t* top, uint8_t* end, const Value& left, const Value& right) {
    // Holds the primitives, so they are released on each way out, apart from the operands, which
    // belong to the caller.
    Value lp, rp;
    // Both operands become primitives before either is looked at, left first, since a conversion
    // may run script code whose order a script can observe. A failure returns end: the operands
    // are gone and nothing replaces them.
    if (!Converted(frame, F_JS_ToPrimitive(&lp.v, &left.v, KIND_REAL),
                   "Could not convert left-hand-side of add operator to a primitive"))
        return end;
    if (!Converted(frame, F_JS_ToPrimitive(&rp.v, &right.v, KIND_REAL),
                   "Could not convert right-hand-side of add operator to a primitive"))
        return end;
    // One string is enough to join texts: "1" + 2 gives "12", while 1 + 2 goes on to the sum.
    // Testing the primitives rather than the operands lets an object that converts to a string
    // take this way too.
    if (lp.v.Kind() == KIND_STRING || rp.v.Kind() == KIND_STRING) {
        std::string l, r;
        if (!Converted(frame, Text(lp.v, &l), nullptr) || !Converted(frame, Text(rp.v, &r), nullptr)) return end;
        // Both texts are complete before the record is made, so a failed conversion leaves no
        // record to release. The record has room for the closing NUL beyond the length asked for:
        // "ab" and "c" ask for 3 and the NUL goes to text[3].
        RefCountedString* record = NewTextRecord(frame, static_cast<int64_t>(l.size() + r.size()), "DoAdd");
        if (record == nullptr) return end;
        std::memcpy(record->text, l.data(), l.size());
        std::memcpy(record->text + l.size(), r.data(), r.size());
        record->text[l.size() + r.size()] = 0;
        RValue joined;
        joined.kind = KIND_STRING;
        joined.pString = record;
        // The new record's reference goes with joined, so it is not released here.
        return PushResult(frame, top, end, joined);
    }
    double a = 0, b = 0;
    if (!Converted(frame, Number(lp.v, &a), "Could not convert left-hand-side of add operator to a number")) return end;
    if (!Converted(frame, Number(rp.v, &b), "Could not convert right-hand-side of add operator to a number"))
        return end;
    return PushReal(frame, top, end, a + b);
}

// The texts of the numeric binary faces.
struct NumericTexts {
    // The handler name goes into faults, before and after into the ReferenceError for an unset
    // left or right operand, and the last two into the TypeError for a conversion that failed.
    const char* handler;
    const char* before;
    const char* after;
    const char* leftFails;
    const char* rightFails;
};
// Serves addition in modes other than 1; mode 1 passes its own texts, which is why these carry "#
// 2".
constexpr NumericTexts kAddNumbers{"DoAdd", "could not find variable before '+'", "could not find variable after '+'",
                                   "Could not convert left-hand-side of add operator to a number # 2",
                                   "Could not convert right-hand-side of add operator to a number # 2"};
constexpr NumericTexts kSubNumbers{"DoSub", "could not find variable before '-'", "could not find variable after '-'",
                                   "Could not convert left-hand-side of subtraction operator to a number",
                                   "Could not convert right-hand-side of subtraction operator to a number"};
constexpr NumericTexts kMulNumbers{"DoMul", "could not find lhs variable on multiply",
                                   "could not find lhs variable on multiply",
                                   "Could not convert left-hand-side of '*' operator to a number",
                                   "Could not convert right-hand-side of '*' operator to a number"};
constexpr NumericTexts kDivNumbers{"DoDiv", "could not find lhs variable on div", "could not find lhs variable on div",
                                   "Could not convert left-hand-side of '/' operator to a number",
                                   "Could not convert right-hand-side of '/' operator to a number"};
constexpr NumericTexts kModNumbers{"DoMod", "could not find lhs variable on mod", "could not find lhs variable on mod",
                                   "Could not convert left-hand-side of '%' operator to a number",
                                   "Could not convert right-hand-side of '%' operator to a number"};

// The remainder of the script-object layer: NaN for a NaN operand, an
// infinite dividend or a zero divisor; the dividend for an infinite divisor
// or a zero dividend; else fmod (the sign of the dividend).
double Remainder(double l, double r) {
    // The zero divisor is tested ahead of the zero dividend below, so 0 % 0 is NaN and not 0.
    if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0) return NaN();
    // Returning l itself keeps its sign, so -0 stays -0, and 5 % infinity is 5.
    if (std::isinf(r) || l == 0) return l;
    // The sign follows the dividend: -7 % 3 is -1 and 7 % -3 is 1.
    return std::fmod(l, r);
}

// ------------------------------------------------------------- bitwise

struct BitTexts {
    // Laid out like NumericTexts but a type of its own: which of the two pointers LayerBinary sets
    // decides whether it computes with doubles or with 32-bit integers.
    const char* handler;
    const char* before;
    const char* after;
    const char* leftFails;
    const char* rightFails;
};
constexpr BitTexts kAndBits{"DoAnd", "could not find variable before '&'", "could not find variable after '&'",
                            "DoAnd - could not convert lhs expr to a number",
                            "DoAnd - could not convert rhs expr to a number"};
constexpr BitTexts kOrBits{"DoOr", "could not find variable before '|'", "could not find variable after '|'",
                           "DoOr - could not convert lhs expr to a number",
                           "DoOr - could not convert rhs expr to a number"};
constexpr BitTexts kXorBits{"DoXor", "could not find variable before '^'", "could not find variable after '^'",
                            "DoXor - could not convert lhs expr to a number",
                            "DoXor - could not convert rhs expr to a number"};
constexpr BitTexts kShlBits{"DoShl", "could not find variable before '<<'", "could not find variable after '<<'",
                            "DoShl - could not convert lhs expr to a number",
                            "DoShl - could not convert rhs expr to a number"};
constexpr BitTexts kShrBits{"DoShr", "could not find variable before '>>'", "could not find variable after '>>'",
                            "DoShr - could not convert lhs expr to a number",
                            "DoShr - could not convert rhs expr to a number"};

}  // namespace

// ------------------------------------------------------------ handlers

uint8_t* LayerBinary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
    // Beyond the fault text, the mode matters only to addition, where 1 selects the operator that
    // may join strings.
    const uint32_t mode = (word >> 8) & 0xF;
    const NumericTexts* numeric = nullptr;
    const BitTexts* bits = nullptr;
    switch (slot) {
        case VM_ADD:
            numeric = &kAddNumbers;
            break;
        case VM_SUB:
            numeric = &kSubNumbers;
            break;
        case VM_MUL:
            numeric = &kMulNumbers;
            break;
        case VM_DIV:
            numeric = &kDivNumbers;
            break;
        case VM_MOD:
            numeric = &kModNumbers;
            break;
        case VM_AND:
            bits = &kAndBits;
            break;
        case VM_OR:
            bits = &kOrBits;
            break;
        case VM_XOR:
            bits = &kXorBits;
            break;
        case VM_SHL:
            bits = &kShlBits;
            break;
        default:
            bits = &kShrBits;
            break;
    }
    const char* handler = numeric != nullptr ? numeric->handler : bits->handler;
    // Tested before anything is taken, so the fault leaves the stack as it was.
    if (!VM_ObjectLayer) {
        Fault(frame, "%s :: mode %u needs the script object layer", handler, mode);
        return top;
    }
    Value right, left;
    uint8_t* end = nullptr;
    if (!TakeBoth(frame, word, top, handler, &right, &left, &end)) return top;
    // In mode 1 "1" + 2 joins to "12"; in the other modes both sides are made numbers first and
    // the same operands give 3.
    if (slot == VM_ADD && mode == 1) {
        if (!BothSet(frame, left, right, "could not find variable before '+' operator",
                     "could not find variable after '+' operator"))
            return end;
        return AddValues(frame, top, end, left, right);
    }
    if (numeric != nullptr) {
        if (!BothSet(frame, left, right, numeric->before, numeric->after)) return end;
        double a = 0, b = 0;
        if (!Converted(frame, Number(left.v, &a), numeric->leftFails)) return end;
        if (!Converted(frame, Number(right.v, &b), numeric->rightFails)) return end;
        double result = 0;
        switch (slot) {
            case VM_ADD:
                result = a + b;
                break;
            case VM_SUB:
                result = a - b;
                break;
            case VM_MUL:
                result = a * b;
                break;
            case VM_DIV:
                // A zero divisor is no error here: floating-point division yields an infinity, or
                // NaN for 0 / 0.
                result = a / b;
                break;
            default:
                result = Remainder(a, b);
                break;
        }
        return PushReal(frame, top, end, result);
    }
    if (!BothSet(frame, left, right, bits->before, bits->after)) return end;
    // Bit 15 of the word turns the right shift into the zero-filling form; the other slots ignore
    // it.
    const bool unsignedShift = slot == VM_SHR && (word & 0x8000) != 0;
    double a = 0, b = 0;
    if (!Converted(frame, Integer(left.v, unsignedShift, &a), bits->leftFails)) return end;
    // For the right shift the count is converted as unsigned, for the left shift as signed. The
    // low five bits, all that a shift uses, come out the same.
    if (!Converted(frame, Integer(right.v, slot == VM_SHR, &b), bits->rightFails)) return end;
    const int32_t l = Int32Of(a);
    // Only the low five bits count, so a shift by 33 shifts by 1. This also keeps the C++ shifts
    // below defined, as a count of 32 or more would not be.
    const uint32_t count = Uint32Of(b) & 31;
    double result = 0;
    switch (slot) {
        case VM_AND:
            result = l & Int32Of(b);
            break;
        case VM_OR:
            result = l | Int32Of(b);
            break;
        case VM_XOR:
            result = l ^ Int32Of(b);
            break;
        case VM_SHL:
            // Shifted as unsigned so that bits may run into the sign bit: 1 << 31 gives
            // -2147483648.
            result = static_cast<int32_t>(static_cast<uint32_t>(l) << count);
            break;
        default:
            // With -8 shifted by 1 the signed form gives -4, and the unsigned form 2147483644.
            // Each branch is cast to double on its own, because a common integer type would turn
            // negative signed results into large unsigned ones.
            result = unsignedShift ? static_cast<double>(Uint32Of(a) >> count) : static_cast<double>(l >> count);
            break;
    }
    return PushReal(frame, top, end, result);
}

// Covers negation, both kinds of not, and conv, which is whatever slot is neither VM_NEG nor
// VM_NOT. Results are a real value, except for logical not and the conversion to bool, which leave
// a 4-byte bool slot.
uint8_t* LayerUnary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
    const uint32_t mode = (word >> 8) & 0xF;
    const char* handler = slot == VM_NEG ? "DoNeg" : slot == VM_NOT ? "DoNot" : "DoConv";
    if (!VM_ObjectLayer) {
        Fault(frame, "%s :: mode %u needs the script object layer", handler, mode);
        return top;
    }
    Value operand;
    uint8_t* end = nullptr;
    if (!TakeOne(frame, word, top, handler, &operand, &end)) return top;
    double d = 0;
    if (slot == VM_NEG) {
        if (operand.Unset()) {
            Throw(frame, "ReferenceError",
                  mode == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2");
            return end;
        }
        if (!Converted(frame, Number(operand.v, &d), "Unary - could not convert expr to a number")) return end;
        // Mode 2 pushes the converted number with its sign unchanged.
        if (mode == 2) return PushReal(frame, top, end, d);
        // NaN is replaced by the layer's own rather than negated, which could flip its sign bit.
        // Zero becomes -0.
        return PushReal(frame, top, end, std::isnan(d) ? NaN() : -d);
    }
    if (slot == VM_NOT) {
        if (operand.Unset()) {
            Throw(
                frame, "ReferenceError",
                mode == 1 ? "could not find lhs variable in logical not" : "could not find lhs variable in binary not");
            return end;
        }
        // Mode 1 is the logical not; it has no conversion status to check. The other modes fall
        // through to the bitwise not.
        if (mode == 1) return PushBool(frame, top, end, !JS_ToBoolean(&operand.v));
        if (!Converted(frame, Integer(operand.v, false, &d), "Unary ~ could not convert expr to a number")) return end;
        // Complemented as a 32-bit integer: ~5 gives -6.
        return PushReal(frame, top, end, ~Int32Of(d));
    }
    // conv: bit 8 ToBoolean, else bit 9 ToNumber.
    if (operand.Unset()) {
        Throw(frame, "ReferenceError", "could not find lhs variable on conv");
        return end;
    }
    if ((mode & 1) != 0) return PushBool(frame, top, end, JS_ToBoolean(&operand.v));
    // Reached whenever bit 8 is clear; bit 9 itself is not tested.
    if (!Converted(frame, Number(operand.v, &d), "DoConv - could not convert expr to a number")) return end;
    return PushReal(frame, top, end, d);
}

// Handles the relational, in and equality kinds; each that completes leaves one bool slot. When an
// operand is unset or a conversion fails, end is returned with no result pushed.
uint8_t* LayerCompare(uint32_t word, uint8_t* top, VMFrame* frame) {
    const uint32_t kind = (word >> 8) & 0xF;
    if (!VM_ObjectLayer) {
        Fault(frame, "DoSet :: compare kind %u needs the script object layer", kind);
        return top;
    }
    Value right, left;
    uint8_t* end = nullptr;
    if (!TakeBoth(frame, word, top, "DoSet", &right, &left, &end)) return top;
    switch (kind) {
        case 7:     // <
        case 8:     // >
        case 9:     // <=
        case 10: {  // >=
            if (!BothSet(frame, left, right, "could not find variable before comparison",
                         "could not find variable after comparison"))
                return end;
            // All four operators come from one less-than test: a < b asks it directly, a > b asks
            // b < a, a <= b negates b < a, and a >= b negates a < b.
            const bool leftFirst = kind == 7 || kind == 10;
            RValue r;
            r.kind = KIND_UNSET;
            // The last argument tells whether the first value passed is the left operand, so that
            // swapping the two need not change the order in which they are converted.
            const int code = leftFirst ? JS_RelationalCompare(&r, &left.v, &right.v, true)
                                       : JS_RelationalCompare(&r, &right.v, &left.v, false);
            if (code != JS_CONVERT_OK) {
                if (r.Kind() != KIND_UNSET) r.Free();
                return end;
            }
            bool result = false;
            // An undefined outcome means the values have no order, as with NaN. It must be caught
            // before the negation below, or NaN >= 1 would come out true.
            if (r.Kind() != KIND_UNDEFINED && r.Kind() != KIND_UNSET) {
                const bool less = r.val != 0;
                // For 3 >= 3 the test 3 < 3 is false, and negating it gives true.
                result = kind == 7 || kind == 8 ? less : !less;
            }
            r.Free();
            return PushBool(frame, top, end, result);
        }
        case 11: {  // in
            if (!BothSet(frame, left, right, "could not find variable before 'in'",
                         "could not find variable after 'in'"))
                return end;
            // Checked before the left side is converted, so a wrong right side throws without
            // running script code for the key.
            if (right.v.Kind() != KIND_OBJECT || right.v.pObj == nullptr) {
                Throw(frame, "TypeError", "right-hand side of in operator must be an object");
                return end;
            }
            std::string name;
            if (!Converted(frame, Text(left.v, &name), "could not convert left-hand side of in operator to a string"))
                return end;
            RValue found;
            found.kind = KIND_UNSET;
            JS_GetProperty(right.v.pObj, &found, name.c_str());
            // Presence is judged by whether the lookup replaced the unset marker, so a property
            // that holds undefined still counts as there.
            const bool has = found.Kind() != KIND_UNSET;
            if (has) found.Free();
            return PushBool(frame, top, end, has);
        }
        case 12:    // ==
        case 13: {  // !=
            if (!BothSet(frame, left, right, "could not find variable before comparison",
                         "could not find variable after comparison"))
                return end;
            RValue r;
            r.kind = KIND_BOOL;
            r.val = 0;
            // Loose equality may convert its operands and so may fail; no text is added here and
            // the instruction just ends without a result.
            if (JS_AbstractEquals(&r, &left.v, &right.v) != JS_CONVERT_OK) return end;
            const bool equal = r.val != 0;
            return PushBool(frame, top, end, kind == 12 ? equal : !equal);
        }
        default: {  // === and !==
            const bool same = kind == 14;
            if (!BothSet(frame, left, right,
                         same ? "could not find variable before '==='" : "could not find variable before '!=='",
                         same ? "could not find variable after '==='" : "could not find variable after '!=='"))
                return end;
            // Strict equality converts nothing, so there is no status to check: 1 === "1" is
            // false, although 1 == "1" is true.
            const bool equal = JS_StrictEquals(left.v, right.v);
            return PushBool(frame, top, end, same ? equal : !equal);
        }
    }
}

}  // namespace vm
