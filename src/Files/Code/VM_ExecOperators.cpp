// The operator instructions of the interpreter in the engine's typed face:
// conv (slot 7), the arithmetic mul, div, rem, mod, add, sub and neg, the
// bitwise and, or, xor, not, shl and shr, and the comparison set (21).
//
// Every operator reads its operands from the stack in the types the
// instruction word names (type1, bits 16-19, the right operand on top;
// type2, bits 20-23, the left one beneath it), reads a variable operand by
// its kind ("resolution"), and leaves its result in a slot that the written
// types choose, overlapping the operands. After a typed error the result
// slot is left all the same, holding 0 (or an empty string), so that the
// stack stays balanced for the code that runs on when the error returns.
//
// Integer arithmetic wraps; integer division and remainder of the smallest
// value by -1 give that value and 0; a NaN or out-of-range double becomes the
// integer type's smallest value, as the processor's conversion gives; shift
// counts are reduced as the rules below say before any shift is made. The
// modes of the script-object layer (bits 8-11) run its faces
// (LayerFaces, installed by that layer).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_ExecInternal.h"
#include "Files/Code/VM_Format.h"

namespace vm {
namespace {

// ----------------------------------------------------------------- numbers

constexpr double kTwo63 = 9223372036854775808.0;
// DoMod's divisor test on doubles; fixed, not the maths epsilon.
constexpr double kModZero = 1e-10;

// Truncates toward zero and then tests the range, so 2147483647.9 still gives 2147483647. The test
// is written as a negated "in range" because a NaN fails both comparisons and so takes the
// INT32_MIN path. It has to come before the cast, which is undefined for a value outside int32.
int32_t ToInt32(double d) {
    const double t = std::trunc(d);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}
// The same scheme in 64 bits. The upper bound is a strict "less than 2^63" because the largest
// int64, 2^63 - 1, has no double of its own; the nearest double is 2^63 itself, which is already
// out of range.
int64_t ToInt64(double d) {
    const double t = std::trunc(d);
    if (!(t >= -kTwo63 && t < kTwo63)) return INT64_MIN;
    return static_cast<int64_t>(t);
}
// Signed overflow is undefined in C++, so the sum is made in unsigned and cast back: 2147483647 +
// 1 gives -2147483648. The helpers below work the same way.
int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The low 32 bits of a product are the same for signed and unsigned factors, so multiplying as
// unsigned loses nothing but the overflow.
int32_t Mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int64_t Add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// b is not 0.
int32_t Div32(int32_t a, int32_t b) { return b == -1 ? Sub32(0, a) : a / b; }
int64_t Div64(int64_t a, int64_t b) { return b == -1 ? Sub64(0, a) : a / b; }
// The remainder by -1 is 0 for every dividend, so the shortcut changes no result and keeps
// INT32_MIN % -1 from being evaluated.
int32_t Rem32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
int64_t Rem64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// ---------------------------------------------------------------- operands

// What an operand is read as.
enum class K : uint8_t { Double, Float, Int32, Int64, Bool, String, Undefined, None };

// Float is left out on purpose of the callers' tables: a pair with a float operand finds no result
// type in PairType, and arithmetic on it ends in the operator's "Execution Error".
bool Numeric(K k) { return k == K::Double || k == K::Int32 || k == K::Int64; }

// The plain types as written, and what they are read as.
K PlainK(uint32_t type) {
    switch (type) {
        case OPTYPE_DOUBLE:
            return K::Double;
        case OPTYPE_FLOAT:
            return K::Float;
        case OPTYPE_INT32:
            return K::Int32;
        case OPTYPE_INT64:
            return K::Int64;
        case OPTYPE_BOOL:
            return K::Bool;
        case OPTYPE_STRING:
            return K::String;
        default:
            return K::None;
    }
}

// One operand taken off the stack; what it holds is released with it.
struct Operand {
    Operand() = default;
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
    // Both are released whatever path the operator took, including the error paths. Code that
    // hands s on to a result must therefore set it to null first, as Convert does.
    ~Operand() {
        value.Free();
        RefCountedString::Release(s);
    }

    uint32_t type = OPTYPE_SPECIAL;  // as written
    K k = K::None;
    double d = 0;
    float f = 0;
    int32_t i = 0;  // int32, a bool's stored int, an undefined value's low word
    int64_t l = 0;
    RefCountedString* s = nullptr;  // a string's record, one reference of ours; null: a missing text
    bool var = false;
    uint32_t kind = 0;  // a variable's kind
    RValue value;       // a variable's value
};

// Takes the operand of written type at at; false after a fault (no value or
// string lies where the type says one does).
bool TakeOperand(VMFrame* frame, uint32_t type, uint8_t* at, Operand* op, const char* handler) {
    op->type = type;
    op->k = PlainK(type);
    switch (type) {
        case OPTYPE_DOUBLE:
            op->d = Load<double>(at);
            return true;
        case OPTYPE_FLOAT:
            op->f = Load<float>(at);
            return true;
        case OPTYPE_INT32:
        case OPTYPE_BOOL:
            op->i = Load<int32_t>(at);
            return true;
        case OPTYPE_INT64:
            op->l = Load<int64_t>(at);
            return true;
        case OPTYPE_STRING:
            return TakeString(frame, at, &op->s, handler);
        // The value is only taken here, not interpreted: k stays None and kind is kept for the
        // Resolve functions, because arithmetic, conv and set read the same kind in different
        // ways.
        case OPTYPE_VARIABLE:
            if (!TakeValue(frame, at, &op->value, handler)) return false;
            op->var = true;
            op->kind = op->value.Kind();
            return true;
        // A type without a reading still succeeds with k None. The fault is reported later, by
        // Compute or DoConv, after the operand has been taken off.
        default:
            return true;
    }
}

// Valid for numeric operands only: whatever is neither Double nor Int32 is read from l. An int64
// beyond 2^53 may be rounded here.
double AsDouble(const Operand& o) {
    return o.k == K::Double ? o.d : o.k == K::Int32 ? static_cast<double>(o.i) : static_cast<double>(o.l);
}
// Meant for the two integer readings; a Double must go through Bits64 or ToInt64 instead, since
// this would return its unused l.
int64_t AsInt64(const Operand& o) { return o.k == K::Int32 ? int64_t{o.i} : o.l; }
// The integer a bitwise operator makes of an operand.
int64_t Bits64(const Operand& o) { return o.k == K::Double ? ToInt64(o.d) : AsInt64(o); }
// Gives callers a real C string whether the record or only its text is missing, so strlen and
// strcmp can be used without a test.
const char* TextOf(const RefCountedString* s) { return s != nullptr && s->text != nullptr ? s->text : ""; }

// Why a variable operand cannot be read.
enum class Bad : uint8_t { None, Array, Pointer, Undefined, Malformed, Unset };

// The value keeps its own reference and the destructor releases both value and s, so s needs a
// second one. Without IncRef the record would be released once too often.
void HoldString(Operand& o) {
    o.s = o.value.pString;
    if (o.s != nullptr) o.s->IncRef();
    o.k = K::String;
}

// Resolution of the arithmetic, bitwise and shift operators.
Bad ResolveArith(Operand& o) {
    switch (o.kind) {
        case KIND_REAL:
        case KIND_BOOL:
            o.k = K::Double;
            o.d = o.value.val;
            return Bad::None;
        case KIND_INT32:
            o.k = K::Int32;
            o.i = o.value.v32;
            return Bad::None;
        case KIND_INT64:
            o.k = K::Int64;
            o.l = o.value.v64;
            return Bad::None;
        case KIND_STRING:
            HoldString(o);
            return Bad::None;
        case KIND_ARRAY:
            return Bad::Array;
        case KIND_PTR:
            return Bad::Pointer;
        case KIND_UNDEFINED:
            return Bad::Undefined;
        default:
            return Bad::Malformed;
    }
}

// Resolution of conv: undefined and null are bools (the payload's low word).
Bad ResolveConv(Operand& o) {
    switch (o.kind) {
        case KIND_UNDEFINED:
        case KIND_NULL:
            o.k = K::Bool;
            o.i = o.value.v32;
            return Bad::None;
        case KIND_UNSET:
            return Bad::Unset;
        default:
            return ResolveArith(o);
    }
}

// Resolution of set: references compare by their whole payload, an undefined
// value is a class of its own.
Bad ResolveSet(Operand& o) {
    switch (o.kind) {
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_OBJECT:
            o.k = K::Int64;
            o.l = o.value.v64;
            return Bad::None;
        case KIND_UNDEFINED:
            o.k = K::Undefined;
            o.i = o.value.v32;
            return Bad::None;
        case KIND_REAL:
        case KIND_BOOL:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_STRING:
            return ResolveArith(o);
        default:
            return Bad::Malformed;
    }
}

// ------------------------------------------------------------------ texts

// The error texts of one operator. Kind texts are the prefix followed by
// "illegal array use", "illegal pointer use", "undefined value" or the
// malformed text; a null string text: strings are operands there.
struct Texts {
    const char* name;
    const char* kindRight;
    const char* kindLeft;
    const char* malformed;
    const char* stringRight;     // a plain string on the right
    const char* stringRightVar;  // a string variable on the right
    const char* stringLeft;
    const char* stringLeftVar;
    const char* invalid;
};

// The prefix is joined by literal concatenation, so it must be a string literal. The macro is
// undefined again after the last table.
#define QL_STRING_ERROR(prefix) prefix " Execution Engine - Cannot operate on string type"
// The four string texts are null because add concatenates strings. Admit lets them through and
// PairType decides whether the pair fits.
constexpr Texts kAdd{"DoAdd", "DoAdd :1: ", "DoAdd :2: ", "Malformed variable",      nullptr,
                     nullptr, nullptr,      nullptr,      "DoAdd :: Execution Error"};
constexpr Texts kSub{"DoSub",
                     "DoSub :1: ",
                     "DoSub :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoSub ::"),
                     QL_STRING_ERROR("DoSub ::"),
                     QL_STRING_ERROR("DoSub ::"),
                     QL_STRING_ERROR("DoSub ::"),
                     "DoSub:: Execution Error"};
// Strings are admitted because a count times a text repeats it. With both prefixes empty, an array
// operand is reported as just "illegal array use".
constexpr Texts kMul{"DoMul", "",      "",      "Variable is malformed",   nullptr,
                     nullptr, nullptr, nullptr, "DoMul :: Execution Error"};
constexpr Texts kDiv{"DoDiv",
                     "DoDiv :1: ",
                     "DoDiv :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoDiv ::"),
                     QL_STRING_ERROR("DoDiv :1:"),
                     QL_STRING_ERROR("DoDiv ::"),
                     QL_STRING_ERROR("DoDiv ::"),
                     "DoDiv :: Execution Error"};
constexpr Texts kRem{"DoRem",
                     "DoRem :1: ",
                     "DoRem :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoRem ::"),
                     QL_STRING_ERROR("DoRem :1:"),
                     QL_STRING_ERROR("DoRem ::"),
                     QL_STRING_ERROR("DoRem ::"),
                     "DoRem :: Execution Error"};
constexpr Texts kMod{"DoMod",
                     "DoMod :1: ",
                     "DoMod :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoMod ::"),
                     QL_STRING_ERROR("DoMod :1:"),
                     QL_STRING_ERROR("DoMod ::"),
                     QL_STRING_ERROR("DoMod ::"),
                     "DoMod :: Execution Error"};
constexpr Texts kAnd{"DoAnd",
                     "DoAnd :1: ",
                     "DoAnd :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoAnd ::"),
                     QL_STRING_ERROR("DoAnd :1:"),
                     QL_STRING_ERROR("DoAnd ::"),
                     QL_STRING_ERROR("DoAnd :2:"),
                     "DoAnd :: Execution Error"};
constexpr Texts kOr{"DoOr",
                    "DoOr :1: ",
                    "DoOr :2: ",
                    "Malformed variable",
                    QL_STRING_ERROR("DoOr ::"),
                    QL_STRING_ERROR("DoOr :1:"),
                    QL_STRING_ERROR("DoOr ::"),
                    QL_STRING_ERROR("DoOr :2:"),
                    "DoOr :: Execution Error"};
constexpr Texts kXor{"DoXor",
                     "DoXor :1: ",
                     "DoXor :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoXor :1:"),
                     QL_STRING_ERROR("DoXor :1:"),
                     QL_STRING_ERROR("DoXor :2:"),
                     QL_STRING_ERROR("DoXor :2:"),
                     "DoXor :: Execution Error"};
constexpr Texts kShl{"DoShl",
                     "DoShl :: ",
                     "DoShl :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoShl ::"),
                     QL_STRING_ERROR("DoShl ::"),
                     QL_STRING_ERROR("DoShl :2:"),
                     QL_STRING_ERROR("DoShl :2:"),
                     "DoShl :: Execution Error"};
constexpr Texts kShr{"DoShr",
                     "DoShr :1: ",
                     "DoShr :2: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoShr :1:"),
                     QL_STRING_ERROR("DoShr :1:"),
                     QL_STRING_ERROR("DoShr :2:"),
                     QL_STRING_ERROR("DoShr :2:"),
                     "DoShr :: Execution Error"};
// InPlace reads this table directly. The operand is a type1 operand, so only the right-hand texts
// and the malformed text are used.
constexpr Texts kNeg{"DoNeg",
                     "DoNeg :1: ",
                     "DoNeg :1: ",
                     "Malformed variable",
                     QL_STRING_ERROR("DoNeg ::"),
                     QL_STRING_ERROR("DoNeg :1:"),
                     nullptr,
                     nullptr,
                     nullptr};
// DoConv uses the name, the right-hand prefix, the malformed text and the invalid text. It does
// not go through Admit, since strings are valid sources.
constexpr Texts kConv{"DoConv", "DoConv :1: ", "DoConv :1: ", "Malformed variable",       nullptr,
                      nullptr,  nullptr,       nullptr,       "DoConv :: Execution Error"};
constexpr const char* kNotString = QL_STRING_ERROR("DoNot ::");
#undef QL_STRING_ERROR

// Whatever is not Array, Pointer or Undefined gets the operator's own malformed text. Callers pass
// a real fault; None would be reported as malformed too.
void ReportBad(VMFrame* frame, const char* prefix, const char* malformed, Bad bad) {
    const char* what = bad == Bad::Array       ? "illegal array use"
                       : bad == Bad::Pointer   ? "illegal pointer use"
                       : bad == Bad::Undefined ? "undefined value"
                                               : malformed;
    VM_Error(frame, "%s%s", prefix, what);
}

// Resolves a variable operand and refuses a string where the operator takes
// none; false after the error was reported.
bool Admit(VMFrame* frame, const Texts& t, Operand& o, bool right) {
    if (o.var) {
        const Bad bad = ResolveArith(o);
        if (bad != Bad::None) {
            ReportBad(frame, right ? t.kindRight : t.kindLeft, t.malformed, bad);
            return false;
        }
    }
    if (o.k == K::String) {
        const char* text =
            right ? (o.var ? t.stringRightVar : t.stringRight) : (o.var ? t.stringLeftVar : t.stringLeft);
        if (text != nullptr) {
            VM_Error(frame, "%s", text);
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------ results

struct Result {
    Result() = default;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { RefCountedString::Release(s); }

    K k = K::None;
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    RefCountedString* s = nullptr;  // owned
};

// The slot an operator's written types choose: its bytes, and whether a
// 4-byte slot is a string's.
struct Slot {
    uint32_t size;
    bool string;
};

uint32_t PlainSize(K k) {
    switch (k) {
        case K::Double:
        case K::Int64:
            return 8;
        case K::Float:
        case K::Int32:
        case K::Bool:
        case K::String:
            return 4;
        default:
            return 0;
    }
}

// A result variable takes the kind of the variable that decided it (real
// stays real, bool stays bool) unless the value it holds is of another
// representation: then the value's own kind.
uint32_t VariableKind(uint32_t decider, K k) {
    switch (k) {
        case K::Double:
        case K::Float:
            return decider == KIND_REAL || decider == KIND_BOOL ? decider : KIND_REAL;
        case K::Int32:
            return KIND_INT32;
        case K::Int64:
            return KIND_INT64;
        case K::String:
            return KIND_STRING;
        default:
            return KIND_BOOL;
    }
}

// Builds the 16-byte form of a result. A string is moved and not copied, so r.s is empty
// afterwards and the stack value is the one owner of that reference.
RValue MakeValue(uint32_t kind, Result& r) {
    RValue v;
    v.kind = kind;
    switch (r.k) {
        case K::Double:
            v.val = r.d;
            break;
        case K::Float:
            v.val = r.f;
            break;
        case K::Int32:
        case K::Bool:
            // Of the 32-bit readings only KIND_INT32 is stored as an integer. A bool is stored in
            // val as the double 0 or 1, which is where ResolveArith reads KIND_BOOL from.
            if (kind == KIND_INT32) {
                v.v32 = r.i;
            } else {
                v.val = r.i;
            }
            break;
        case K::Int64:
            v.v64 = r.l;
            break;
        case K::String:
            // A missing record is replaced by one with a null text, so that a KIND_STRING value
            // has a record to point at. The cast gives the null argument its type for choosing the
            // constructor.
            v.pString = r.s != nullptr ? r.s : new RefCountedString(static_cast<const char*>(nullptr));
            r.s = nullptr;  // the value holds it now
            break;
        default:
            v.kind = KIND_REAL;
    }
    return v;
}

// Writes the result over the operands [top, end): its slot ends at end. ok
// false (an error was reported) or a result of another size than the slot's:
// the slot holds 0 or an empty string. Returns the new top.
uint8_t* Finish(VMFrame* frame, uint8_t* top, uint8_t* end, Slot slot, bool ok, Result& r, uint32_t varKind) {
    // The operands are dropped and nothing replaces them, for instance for a float pair, whose
    // error has already been reported.
    if (slot.size == 0) return end;
    if (end - top < static_cast<int64_t>(slot.size)) {
        // The result is larger than what it replaces (conv to a wider type).
        const uint8_t* blockEnd = frame->stackBlock + frame->stackSize;
        // The position of end is kept as a distance from the end of the block, not as a pointer,
        // because Reserve may change frame->stackBlock and frame->stackSize. It must be taken
        // before that call.
        const int64_t back = blockEnd - end;
        // Converting an int32 to a double replaces 4 bytes by 8, so 4 more are asked for;
        // converting it to a variable asks for 12.
        const uint32_t more = slot.size - static_cast<uint32_t>(end - top);
        uint8_t* room = Reserve(frame, top, more);
        if (room == nullptr) return top;
        end = frame->stackBlock + frame->stackSize - back;
        (void)room;
    }
    uint8_t* at = end - slot.size;
    // A variable slot takes a result of whatever reading; a plain slot needs the exact size and
    // the matching string flag. If the test fails, a string still held by r is released by its
    // destructor.
    const bool fits =
        ok && (slot.size == 16 ? r.k != K::None : PlainSize(r.k) == slot.size && (r.k == K::String) == slot.string);
    if (!fits) {
        if (slot.size == 16) {
            PutReal(frame, at, 0.0);
        } else if (slot.string) {
            // An empty record and not zero bytes, so that whoever takes the slot as a string finds
            // a record there.
            PutStringRecord(frame, at, new RefCountedString(""));
        } else {
            PutZeros(frame, at, slot.size);
        }
        return at;
    }
    if (slot.size == 16) {
        PutValue(frame, at, MakeValue(varKind, r));
        return at;
    }
    switch (r.k) {
        case K::Double:
            PutRaw<double>(frame, at, r.d);
            break;
        case K::Int64:
            PutRaw<int64_t>(frame, at, r.l);
            break;
        case K::Float:
            PutRaw<float>(frame, at, r.f);
            break;
        case K::String:
            PutStringRecord(frame, at, r.s);
            // The slot holds the reference now; without this line the destructor of r would
            // release it as well.
            r.s = nullptr;
            break;
        // Int32 and Bool share this branch, both being stored as a 32-bit integer. None cannot
        // arrive here, since it has no plain size and fails the test above.
        default:
            PutRaw<int32_t>(frame, at, r.i);
    }
    return at;
}

// ------------------------------------------------------------- binary ops

enum class Op : uint8_t { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

// Takes two numeric readings. Double wins over Int64 and Int64 over Int32, so int64 + double is
// computed in double and an int64 beyond 2^53 can lose its low bits.
K Promote(K a, K b) {
    if (a == K::Double || b == K::Double) return K::Double;
    if (a == K::Int64 || b == K::Int64) return K::Int64;
    return K::Int32;
}

// The result type of a pair; None for a pair the operator does not take.
K PairType(Op op, K left, K right) {
    if (Numeric(left) && Numeric(right)) return Promote(left, right);
    switch (op) {
        case Op::Add:
            return left == K::String && right == K::String ? K::String : K::None;
        case Op::Mul:
            // Order matters: 3 * "ab" is a repetition, while "ab" * 3 is refused. An int64 count
            // is refused too.
            return (left == K::Double || left == K::Int32) && right == K::String ? K::String : K::None;
        case Op::And:
        case Op::Or:
            // Only a double may stand beside a bool here; an int32 or int64 beside a bool gets
            // None. Xor takes no mixed pair at all.
            if ((left == K::Double && right == K::Bool) || (left == K::Bool && right == K::Double)) return K::Double;
            return left == K::Bool && right == K::Bool ? K::Bool : K::None;
        case Op::Xor:
            return left == K::Bool && right == K::Bool ? K::Bool : K::None;
        default:
            return K::None;
    }
}

// The slot depends only on the written types, never on what a variable holds, so the stack layout
// after the instruction is known before it runs. With a variable on either side the result is a
// 16-byte variable.
Slot SlotFor(Op op, uint32_t left, uint32_t right) {
    if (left == OPTYPE_VARIABLE || right == OPTYPE_VARIABLE) {
        const uint32_t other = left == OPTYPE_VARIABLE ? right : left;
        const K k = PlainK(other);
        // A written type that no variable could be paired with leaves no slot. A variable minus a
        // written string gives size 0; a variable plus a written string gives 16 bytes, even when
        // the variable turns out to hold a number and the addition fails.
        const bool taken = other == OPTYPE_VARIABLE || Numeric(k) ||
                           (k == K::String && (op == Op::Add || op == Op::Mul)) ||
                           (k == K::Bool && (op == Op::And || op == Op::Or));
        return Slot{taken ? 16u : 0u, false};
    }
    const K k = PairType(op, PlainK(left), PlainK(right));
    return Slot{PlainSize(k), k == K::String};
}

// Returns false so that callers can report and leave in one statement; Finish then fills the slot
// with 0.
bool DivideByZero(VMFrame* frame, const Texts& t) {
    VM_Error(frame, "%s :: Divide by zero", t.name);
    return false;
}

// Concatenation: a new text of both lengths, computed in 64 bits.
bool Concatenate(VMFrame* frame, const Operand& left, const Operand& right, Result* r) {
    const char* a = TextOf(left.s);
    const char* b = TextOf(right.s);
    const int64_t na = static_cast<int64_t>(std::strlen(a)), nb = static_cast<int64_t>(std::strlen(b));
    // The left text comes first although it lies deeper on the stack. memcpy copies no terminator
    // here, so the record from NewTextRecord has to bring its own. When it gives none, false makes
    // Finish leave an empty string.
    RefCountedString* record = NewTextRecord(frame, na + nb, "DoAdd");
    if (record == nullptr) return false;
    std::memcpy(record->text, a, static_cast<size_t>(na));
    std::memcpy(record->text + na, b, static_cast<size_t>(nb));
    r->k = K::String;
    r->s = record;
    return true;
}

// Repetition: the right text count times (none for a count below 1).
bool Repeat(VMFrame* frame, const Operand& count, const Operand& text, Result* r) {
    // PairType admits only Double and Int32 as a count, so i is valid whenever k is not Double. A
    // count of 2.9 repeats twice; a NaN becomes INT32_MIN and repeats not at all.
    const int64_t n = count.k == K::Double ? ToInt32(count.d) : count.i;
    const char* piece = TextOf(text.s);
    const int64_t length = static_cast<int64_t>(std::strlen(piece));
    // Computed in 64 bits because the count can reach 2147483647 and the product with the length
    // would overflow 32 bits long before that.
    const int64_t total = n > 0 ? n * length : 0;
    RefCountedString* record = NewTextRecord(frame, total, "DoMul");
    if (record == nullptr) return false;
    // The length test avoids up to two thousand million empty rounds when the text is empty.
    for (int64_t k = 0; k < n && length > 0; ++k)
        std::memcpy(record->text + k * length, piece, static_cast<size_t>(length));
    r->k = K::String;
    r->s = record;
    return true;
}

// Despite its name this leaves the whole quotient, not what remains: 7 and 2 give 3, -7 and 2 give
// -3. Both sides are truncated to integers before the division, so 7.9 and 2.5 give 7 / 2 = 3, and
// the result is a double whenever either side was one.
bool Remainder(VMFrame* frame, const Texts& t, const Operand& left, const Operand& right, Result* r) {
    // Below a magnitude of 1 a double divisor truncates to 0.
    auto zero = [](double d) { return ToInt32(std::fabs(d)) == 0; };
    const K a = left.k, b = right.k;
    // Pairs worked in 64 bits with a double result: a double on the left with any number, or an
    // int64 with a double.
    if (a == K::Double || (a == K::Int64 && b == K::Double)) {
        const int64_t l = a == K::Double ? ToInt64(left.d) : left.l;
        int64_t d;
        if (b == K::Double) {
            // The zero test has to run before the conversion below, since a divisor such as 0.5
            // truncates to 0 and would reach Div64, which must not get one.
            if (zero(right.d)) return DivideByZero(frame, t);
            d = ToInt64(right.d);
        } else {
            d = AsInt64(right);
            if (d == 0) return DivideByZero(frame, t);
        }
        r->k = K::Double;
        r->d = static_cast<double>(Div64(l, d));
        return true;
    }
    // An int32 with a double divisor is divided in 32 bits: a divisor beyond the int32 range
    // becomes INT32_MIN first. The quotient is still returned as a double, as PairType announces
    // for this pair.
    if (a == K::Int32 && b == K::Double) {
        if (zero(right.d)) return DivideByZero(frame, t);
        r->k = K::Double;
        r->d = Div32(left.i, ToInt32(right.d));
        return true;
    }
    if (a == K::Int32 && b == K::Int32) {
        if (right.i == 0) return DivideByZero(frame, t);
        r->k = K::Int32;
        r->i = Div32(left.i, right.i);
        return true;
    }
    // What is left are the integer pairs with at least one int64. AsInt64 widens an int32 with its
    // sign.
    if (AsInt64(right) == 0) return DivideByZero(frame, t);
    r->k = K::Int64;
    r->l = Div64(AsInt64(left), AsInt64(right));
    return true;
}

int32_t Shift32(int32_t v, int64_t count, bool left, bool unsignedRight) {
    // Only the low five bits count: 33 shifts by 1 and -1 shifts by 31. This also keeps n below
    // the width, where C++ would leave the shift undefined.
    const uint32_t n = static_cast<uint32_t>(count) & 31;
    if (left) return static_cast<int32_t>(static_cast<uint32_t>(v) << n);
    // Going through uint32_t fills with zeros from above; the plain shift below repeats the sign
    // bit. For -8 by 1 the first gives 2147483644 and the second -4.
    if (unsignedRight) return static_cast<int32_t>(static_cast<uint32_t>(v) >> n);
    return v >> n;
}
int64_t Shift64(int64_t v, int64_t count, bool left, bool unsignedRight) {
    // The low byte of the count is used here, not the low six bits, so counts from 64 to 255 are
    // possible and need the next line, while 256 becomes 0 and leaves v unchanged.
    const uint32_t n = static_cast<uint32_t>(count) & 0xFF;
    // A count past the width shifts all bits out: 0 remains, or -1 for a negative value when the
    // sign is repeated. C++ does not define such a shift, so the answer is given directly.
    if (n >= 64) return left || unsignedRight ? 0 : (v < 0 ? -1 : 0);
    if (left) return static_cast<int64_t>(static_cast<uint64_t>(v) << n);
    if (unsignedRight) return static_cast<int64_t>(static_cast<uint64_t>(v) >> n);
    return v >> n;
}

bool Shift(Op op, uint32_t word, const Operand& left, const Operand& right, Result* r) {
    const bool toLeft = op == Op::Shl;
    // Bit 15 of the instruction word selects the zero-filling right shift. It lies outside the
    // mode bits 8-11 and has no effect on shl.
    const bool unsignedRight = op == Op::Shr && (word & 0x8000) != 0;
    const int64_t count = right.k == K::Double ? ToInt64(right.d) : AsInt64(right);
    // The width follows the left operand unless the count is an int64, which widens an int32 to 64
    // bits. A double count does not widen it, though the result becomes a double.
    if (left.k == K::Int32 && right.k != K::Int64) {
        const int32_t v = Shift32(left.i, count, toLeft, unsignedRight);
        if (right.k == K::Double) {
            r->k = K::Double;
            // The bits are read as unsigned before they become a double, so -1 shifted right by
            // 0.0 in the zero-filling form gives 4294967295 and not -1. With an int32 count the
            // same bits stay in an int32 and read -1.
            r->d = unsignedRight ? static_cast<double>(static_cast<uint32_t>(v)) : v;
        } else {
            r->k = K::Int32;
            r->i = v;
        }
        return true;
    }
    // A double on the left is truncated to int64 first: -1.0 zero-filled by 60 gives 15.0.
    const int64_t v = Shift64(left.k == K::Double ? ToInt64(left.d) : AsInt64(left), count, toLeft, unsignedRight);
    if (left.k == K::Double || right.k == K::Double) {
        r->k = K::Double;
        r->d = unsignedRight ? static_cast<double>(static_cast<uint64_t>(v)) : static_cast<double>(v);
    } else {
        r->k = K::Int64;
        r->l = v;
    }
    return true;
}

bool Bitwise(Op op, const Operand& left, const Operand& right, K type, Result* r) {
    if (type == K::Bool) {
        // And and or count only a stored 1 as true, while xor tests each side for being nonzero.
        // The two rules differ for other stored values: with 2 and 0, or gives 0 and xor gives 1.
        const bool a = left.i == 1, b = right.i == 1;
        r->k = K::Bool;
        r->i = op == Op::And ? (a && b) : op == Op::Or ? (a || b) : ((left.i == 0) != (right.i == 0));
        return true;
    }
    int64_t a, b;
    if (left.k == K::Bool || right.k == K::Bool) {
        // A double beside a bool: and takes the bool's stored int, or its
        // truth as 1 or 0.
        const Operand& real = left.k == K::Bool ? right : left;
        const Operand& flag = left.k == K::Bool ? left : right;
        a = ToInt64(real.d);
        // PairType lets this mixed pair through for and and or only, so the second choice belongs
        // to or: 6.0 or true gives 6 | 1 = 7.
        b = op == Op::And ? int64_t{flag.i} : (flag.i == 1 ? 1 : 0);
    } else {
        a = Bits64(left);
        b = Bits64(right);
    }
    // Int32 pairs are worked in 64 bits too. Widening with the sign leaves the low 32 bits as they
    // were, so the cast back below gives the same bits as a 32-bit operation.
    const int64_t v = op == Op::And ? (a & b) : op == Op::Or ? (a | b) : (a ^ b);
    r->k = type;
    if (type == K::Double) {
        r->d = static_cast<double>(v);
    } else if (type == K::Int64) {
        r->l = v;
    } else {
        r->i = static_cast<int32_t>(v);
    }
    return true;
}

// Expects operands that Admit has resolved. It picks the result type once and sends special
// operators to their own functions; add, sub, mul and div share the code at the end. False means
// that the error has been reported and r is not to be used.
bool Compute(VMFrame* frame, Op op, const Texts& t, uint32_t word, const Operand& left, const Operand& right,
             Result* r) {
    const K type = PairType(op, left.k, right.k);
    if (type == K::None) {
        VM_Error(frame, "%s", t.invalid);
        return false;
    }
    // Only add and mul get the String type from PairType, so whatever is not add here is a
    // repetition with the count on the left.
    if (type == K::String) return op == Op::Add ? Concatenate(frame, left, right, r) : Repeat(frame, left, right, r);
    switch (op) {
        case Op::Rem:
            return Remainder(frame, t, left, right, r);
        case Op::Shl:
        case Op::Shr:
            return Shift(op, word, left, right, r);
        case Op::And:
        case Op::Or:
        case Op::Xor:
            return Bitwise(op, left, right, type, r);
        case Op::Mod:
            if (type == K::Double) {
                // A double divisor is compared with a small tolerance, so 5 mod 0.00000000001
                // counts as a division by zero. An integer divisor beside a double is tested
                // exactly.
                const bool zero = right.k == K::Double ? std::fabs(right.d) < kModZero : AsInt64(right) == 0;
                if (zero) return DivideByZero(frame, t);
                r->k = K::Double;
                // fmod takes its sign from the left operand, as the integer remainder does: -7 mod
                // 3 gives -1 in either form.
                r->d = std::fmod(AsDouble(left), AsDouble(right));
                return true;
            }
            if (AsInt64(right) == 0) return DivideByZero(frame, t);
            r->k = type;
            if (type == K::Int32) {
                r->i = Rem32(left.i, right.i);
            } else {
                r->l = Rem64(AsInt64(left), AsInt64(right));
            }
            return true;
        default:
            break;
    }
    r->k = type;
    if (type == K::Double) {
        const double a = AsDouble(left), b = AsDouble(right);
        // A double quotient is not tested for a zero divisor; by the floating-point rules it gives
        // an infinity or a NaN.
        r->d = op == Op::Add ? a + b : op == Op::Sub ? a - b : op == Op::Mul ? a * b : a / b;
        return true;
    }
    // Reached for integer results only, and needed before Div32 or Div64 sees the divisor. The
    // quotient keeps the integer type, so 7 / 2 gives 3 here and 3.5 as doubles.
    if (op == Op::Div && AsInt64(right) == 0) return DivideByZero(frame, t);
    if (type == K::Int32) {
        const int32_t a = left.i, b = right.i;
        r->i = op == Op::Add ? Add32(a, b) : op == Op::Sub ? Sub32(a, b) : op == Op::Mul ? Mul32(a, b) : Div32(a, b);
    } else {
        const int64_t a = AsInt64(left), b = AsInt64(right);
        r->l = op == Op::Add ? Add64(a, b) : op == Op::Sub ? Sub64(a, b) : op == Op::Mul ? Mul64(a, b) : Div64(a, b);
    }
    return true;
}

// Takes the two operands of word at top: the right one (type1) on top.
// False after a fault.
bool TakeTwo(VMFrame* frame, uint32_t word, uint8_t* top, const char* name, Operand* right, Operand* left,
             uint8_t** end) {
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const uint32_t s1 = VMSlotSize(t1), s2 = VMSlotSize(t2);
    if (!Take(frame, top, s1 + s2, name)) return false;
    // The right operand was pushed last and lies at top; the left one starts just past it, at top
    // + s1. For a double on the right that is 8 bytes further up.
    if (!TakeOperand(frame, t1, top, right, name) || !TakeOperand(frame, t2, top + s1, left, name)) return false;
    *end = top + s1 + s2;
    return true;
}

// The common path of the two-operand operators: take, choose the slot, resolve, compute, write
// back. Once both operands are off the stack, success and error both leave through Finish.
uint8_t* Binary(Op op, const Texts& t, uint32_t word, uint8_t* top, VMFrame* frame) {
    Operand right, left;
    uint8_t* end = nullptr;
    if (!TakeTwo(frame, word, top, t.name, &right, &left, &end)) return top;
    const Slot slot = SlotFor(op, left.type, right.type);
    Result r;
    // The right operand is checked first, and the chain stops at the first failure, so one
    // instruction reports one error: with an array on both sides, only the one on the right is
    // named.
    const bool ok =
        Admit(frame, t, right, true) && Admit(frame, t, left, false) && Compute(frame, op, t, word, left, right, &r);
    // The left variable decides the result's kind if there is one, otherwise the right. With two
    // plain operands the value is 0 and does not matter, since the slot is not a variable's then.
    const uint32_t decider = left.var ? left.kind : right.kind;
    return Finish(frame, top, end, slot, ok, r, ok ? VariableKind(decider, r.k) : KIND_REAL);
}

uint32_t Mode(uint32_t word) { return (word >> 8) & 0xF; }

// ----------------------------------------------------------------- in place

// neg and not change their operand where it lies and keep its type.
enum class Unary : uint8_t { Neg, Not };

void ReportNot(VMFrame* frame, uint32_t kind) {
    VM_Error(frame, "%s",
             kind == KIND_STRING  ? kNotString
             : kind == KIND_ARRAY ? "DoNot :: illegal array use"
                                  : "DoNot :: Malformed variable");
}

// Not on a double works on its 64-bit integer: 5.7 is truncated to 5 and ~5 gives -6.0. Neg turns
// the sign bit through memcpy, which is the defined way to reach a double's bits.
double NegOrNot(Unary u, double d) {
    if (u == Unary::Not) return static_cast<double>(~ToInt64(d));
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits ^= uint64_t{1} << 63;  // the sign alone: NaN keeps its payload, 0 becomes -0
    std::memcpy(&d, &bits, 8);
    return d;
}

// The result has the operand's type and size, so top does not move and Finish is not needed. Each
// type is read, changed and put back at the same address.
uint8_t* InPlace(Unary u, uint32_t word, uint8_t* top, VMFrame* frame) {
    const char* name = u == Unary::Neg ? "DoNeg" : "DoNot";
    const uint32_t mode = Mode(word);
    // Modes 1 and 2 go to the layer; other values stay here, unlike the binary operators, which
    // send either mode 1 alone or every nonzero mode there.
    if (mode == 1 || mode == 2) return LayerUnary(u == Unary::Neg ? VM_NEG : VM_NOT, word, top, frame);
    const uint32_t type = VM_Type1(word);
    const uint32_t size = VMSlotSize(type);
    if (size == 0) return top;  // no slot: nothing happens
    if (!Take(frame, top, size, name)) return top;
    switch (type) {
        case OPTYPE_DOUBLE:
            PutRaw<double>(frame, top, NegOrNot(u, Load<double>(top)));
            break;
        case OPTYPE_FLOAT: {
            float f = Load<float>(top);
            if (u == Unary::Not) {
                // A float goes through int32, not int64, so a value outside that range becomes
                // INT32_MIN before the complement.
                f = static_cast<float>(~ToInt32(f));
            } else {
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                bits ^= 0x80000000u;
                std::memcpy(&f, &bits, 4);
            }
            PutRaw<float>(frame, top, f);
            break;
        }
        case OPTYPE_INT32:
            PutRaw<int32_t>(frame, top, u == Unary::Neg ? Sub32(0, Load<int32_t>(top)) : ~Load<int32_t>(top));
            break;
        case OPTYPE_BOOL:
            PutRaw<int32_t>(frame, top,
                            u == Unary::Neg ? Sub32(0, Load<int32_t>(top)) : (Load<int32_t>(top) == 0 ? 1 : 0));
            break;
        case OPTYPE_INT64:
            PutRaw<int64_t>(frame, top, u == Unary::Neg ? Sub64(0, Load<int64_t>(top)) : ~Load<int64_t>(top));
            break;
        case OPTYPE_STRING: {
            RefCountedString* record = nullptr;
            if (!TakeString(frame, top, &record, name)) return top;
            // The taken record is not needed, and the slot gets a fresh empty one below, so our
            // reference must be given up here.
            RefCountedString::Release(record);
            VM_Error(frame, "%s", u == Unary::Neg ? kNeg.stringRight : kNotString);
            PutStringRecord(frame, top, new RefCountedString(""));
            break;
        }
        default: {  // a variable
            RValue v;
            if (!TakeValue(frame, top, &v, name)) return top;
            const uint32_t kind = v.Kind();
            bool done = true;
            switch (kind) {
                case KIND_REAL:
                case KIND_BOOL:
                    v.val = NegOrNot(u, v.val);
                    break;
                case KIND_INT32:
                    v.v32 = u == Unary::Neg ? Sub32(0, v.v32) : ~v.v32;
                    break;
                case KIND_INT64:
                    v.v64 = u == Unary::Neg ? Sub64(0, v.v64) : ~v.v64;
                    break;
                default:
                    done = false;
            }
            if (!done) {
                if (u == Unary::Not) {
                    ReportNot(frame, kind);
                } else if (kind == KIND_STRING) {
                    VM_Error(frame, "%s", kNeg.stringRightVar);
                } else {
                    // Borrowed only for the mapping from kind to fault. The kinds that would make
                    // ResolveArith read the value were all handled before, so an operand carrying
                    // nothing but its kind is enough.
                    Operand o;
                    o.kind = kind;
                    ReportBad(frame, kNeg.kindRight, kNeg.malformed, ResolveArith(o));
                }
                // Frees what the refused value held before kind and payload are overwritten; in
                // the other order Free could no longer tell what there was to release. The real 0
                // then keeps the slot a valid variable.
                v.Free();
                v.kind = KIND_REAL;
                v.val = 0.0;
            }
            PutValue(frame, top, v);
        }
    }
    return top;
}

// -------------------------------------------------------------------- conv

// The decimal number at the start of text, after white space: an optional
// sign and digits, for a double also a fraction and an exponent; 0 when none
// is there.
const char* SkipSpace(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    return p;
}
// Finds the extent of the number by hand and lets strtod do the arithmetic. " -12.5abc" gives
// -12.5, ".5" and "5." are accepted, and "0x10" gives 0 because the scan stops at the x.
double DecimalDouble(const char* text) {
    const char* start = SkipSpace(text);
    const char* p = start;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    bool any = p > digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        any = any || p > fraction;
    }
    // At least one digit is needed before or after the point; a lone sign or point gives 0.
    if (!any) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // An exponent counts only if a digit follows it, so in "3em" the number is just 3 and the
        // rest is ignored.
        if (*e >= '0' && *e <= '9') {
            p = e;
            while (*p >= '0' && *p <= '9') ++p;
        }
    }
    // Only the decimal form reaches strtod (never its hexadecimal or "inf").
    const std::string number(start, p);
    return std::strtod(number.c_str(), nullptr);
}
// Saturates at the ends of int32.
int32_t DecimalInt32(const char* text) {
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Digits are no longer added once v has passed 2147483648, which already settles the
        // saturation. So v stays below 2.2e10 and cannot overflow int64 however long the text is,
        // while -2147483648 is still read exactly.
        if (v <= 2147483648LL) v = v * 10 + (*p - '0');
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Copies a finished C string into a record that r owns. No terminator is copied, so here too the
// record has to bring one.
bool MakeText(VMFrame* frame, const char* text, Result* r) {
    const int64_t n = static_cast<int64_t>(std::strlen(text));
    RefCountedString* record = NewTextRecord(frame, n, "DoConv");
    if (record == nullptr) return false;
    std::memcpy(record->text, text, static_cast<size_t>(n));
    r->k = K::String;
    r->s = record;
    return true;
}

// Converts source (resolved) to target; varKind gets a variable target's kind.
bool Convert(VMFrame* frame, Operand& source, uint32_t target, Result* r, uint32_t* varKind) {
    // The source as a double, where it has one.
    double d = 0;
    switch (source.k) {
        case K::Double:
            d = source.d;
            break;
        case K::Float:
            d = source.f;
            break;
        case K::Int32:
            d = source.i;
            break;
        case K::Int64:
            d = static_cast<double>(source.l);
            break;
        case K::Bool:
            d = source.i != 0 ? 1.0 : 0.0;
            break;
        case K::String:
            d = DecimalDouble(TextOf(source.s));
            break;
        default:
            return false;
    }
    switch (target) {
        case OPTYPE_DOUBLE:
            r->k = K::Double;
            r->d = d;
            return true;
        case OPTYPE_FLOAT:
            // Integers round once, straight to the nearest float.
            r->k = K::Float;
            r->f = source.k == K::Float   ? source.f
                   : source.k == K::Int32 ? static_cast<float>(source.i)
                   : source.k == K::Int64 ? static_cast<float>(source.l)
                                          : static_cast<float>(d);
            return true;
        case OPTYPE_INT32:
            r->k = K::Int32;
            // An int64 keeps its low 32 bits, so 4294967297 gives 1, while a double out of range
            // gives INT32_MIN and a text saturates. Text is read by DecimalInt32 and not through
            // d.
            r->i = source.k == K::Int32    ? source.i
                   : source.k == K::Int64  ? static_cast<int32_t>(static_cast<uint32_t>(source.l))
                   : source.k == K::Bool   ? (source.i != 0)
                   : source.k == K::String ? DecimalInt32(TextOf(source.s))
                                           : ToInt32(d);
            return true;
        case OPTYPE_INT64:
            r->k = K::Int64;
            // Text goes through the int32 reader for this target too, so "3000000000" gives
            // 2147483647.
            r->l = source.k == K::Int32    ? source.i
                   : source.k == K::Int64  ? source.l
                   : source.k == K::Bool   ? (source.i != 0)
                   : source.k == K::String ? DecimalInt32(TextOf(source.s))
                                           : ToInt64(d);
            return true;
        case OPTYPE_BOOL:
            // Each source has its own idea of truth: integers must be above 0, so -1 is false; a
            // double or float must be above 0.5, so 0.5 and NaN are false; and only the exact text
            // "true" is true, so "1" is not.
            r->k = K::Bool;
            switch (source.k) {
                case K::Int32:
                    r->i = source.i > 0;
                    break;
                case K::Int64:
                    r->i = source.l > 0;
                    break;
                case K::Bool:
                    r->i = source.i != 0;
                    break;
                case K::String:
                    r->i = std::strcmp(TextOf(source.s), "true") == 0;
                    break;
                default:
                    r->i = d > 0.5;
            }
            return true;
        // Numbers of all types become a real, also int32 and int64, so a large int64 may lose low
        // bits. The source k is Bool for a written bool and for an undefined or null variable, and
        // those become KIND_BOOL.
        case OPTYPE_VARIABLE:
            if (source.k == K::String) {
                r->k = K::String;
                r->s = source.s;  // the reference moves
                // Must follow the move; otherwise the destructors of the source and of the result
                // would both give up the same reference.
                source.s = nullptr;
                *varKind = KIND_STRING;
            } else {
                r->k = K::Double;
                r->d = d;
                *varKind = source.k == K::Bool ? KIND_BOOL : KIND_REAL;
            }
            return true;
        case OPTYPE_STRING: {
            if (source.k == K::String) {
                r->k = K::String;
                r->s = source.s;
                source.s = nullptr;
                // A missing text is replaced by a record with a null text, because the string slot
                // is to hold a record. For a variable target MakeValue does the same.
                if (r->s == nullptr) r->s = new RefCountedString(static_cast<const char*>(nullptr));
                return true;
            }
            char text[64];
            switch (source.k) {
                case K::Int32:
                    std::snprintf(text, sizeof text, "%d", source.i);
                    break;
                case K::Int64:
                    std::snprintf(text, sizeof text, "%" PRId64, source.l);
                    break;
                // This concerns a written bool and an undefined or null variable. A bool variable
                // was resolved to a double and comes out through the last case, as "1" or "0".
                case K::Bool:
                    std::snprintf(text, sizeof text, "%s", source.i != 0 ? "true" : "false");
                    break;
                default:
                    // Six significant digits at most, without trailing zeros: 2.50 gives "2.5" and
                    // 1234567.0 gives "1.23457e+06".
                    std::snprintf(text, sizeof text, "%g", d);
            }
            return MakeText(frame, text, r);
        }
        default:
            return false;
    }
}

}  // namespace

// ------------------------------------------------------------------ handlers

uint8_t* DoAdd(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    // Any nonzero mode leaves the typed face, as for the bitwise and shift operators below; sub,
    // mul, div and mod leave it for mode 1 only.
    if (Mode(word) != 0) return LayerBinary(VM_ADD, word, top, frame);
    return Binary(Op::Add, kAdd, word, top, frame);
}
uint8_t* DoSub(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) == 1) return LayerBinary(VM_SUB, word, top, frame);
    return Binary(Op::Sub, kSub, word, top, frame);
}
uint8_t* DoMul(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) == 1) return LayerBinary(VM_MUL, word, top, frame);
    return Binary(Op::Mul, kMul, word, top, frame);
}
uint8_t* DoDiv(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) == 1) return LayerBinary(VM_DIV, word, top, frame);
    return Binary(Op::Div, kDiv, word, top, frame);
}
uint8_t* DoRem(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    return Binary(Op::Rem, kRem, word, top, frame);  // every mode is the typed face
}
uint8_t* DoMod(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) == 1) return LayerBinary(VM_MOD, word, top, frame);
    return Binary(Op::Mod, kMod, word, top, frame);
}
uint8_t* DoAnd(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) != 0) return LayerBinary(VM_AND, word, top, frame);
    return Binary(Op::And, kAnd, word, top, frame);
}
uint8_t* DoOr(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) != 0) return LayerBinary(VM_OR, word, top, frame);
    return Binary(Op::Or, kOr, word, top, frame);
}
uint8_t* DoXor(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) != 0) return LayerBinary(VM_XOR, word, top, frame);
    return Binary(Op::Xor, kXor, word, top, frame);
}
uint8_t* DoShl(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) != 0) return LayerBinary(VM_SHL, word, top, frame);
    return Binary(Op::Shl, kShl, word, top, frame);
}
uint8_t* DoShr(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    if (Mode(word) != 0) return LayerBinary(VM_SHR, word, top, frame);
    return Binary(Op::Shr, kShr, word, top, frame);
}
uint8_t* DoNeg(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    return InPlace(Unary::Neg, word, top, frame);
}
uint8_t* DoNot(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    return InPlace(Unary::Not, word, top, frame);
}

// Here type1 is the source and type2 the target, so the second type names no operand: only the
// source's slot is taken, and the target's size fixes the result slot. The result may be larger
// than the source, which is the case where Finish has to make room.
uint8_t* DoConv(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    const uint32_t mode = Mode(word);
    // Bit 8 (ToBoolean) and bit 9 (ToNumber) are the layer's; bits 10-11
    // alone leave the typed face.
    if ((mode & 3) != 0) return LayerUnary(VM_CONV, word, top, frame);
    const uint32_t from = VM_Type1(word), to = VM_Type2(word);
    const uint32_t size = VMSlotSize(from);
    if (!Take(frame, top, size, kConv.name)) return top;
    Operand source;
    if (!TakeOperand(frame, from, top, &source, kConv.name)) return top;
    uint8_t* end = top + size;
    const Slot slot{VMSlotSize(to), to == OPTYPE_STRING};
    Result r;
    uint32_t varKind = KIND_REAL;
    bool ok = false;
    // The type fields are four bits wide and can name values up to 15; those from 7 up are
    // refused. The check comes after the source was taken, so Finish still balances the stack.
    if (from >= 7 || to >= 7) {
        VM_Error(frame, "%s", kConv.invalid);
    } else if (const Bad bad = source.var ? ResolveConv(source) : Bad::None; bad == Bad::Unset) {
        Throw(frame, "ReferenceError", "DoConv :1: Could not find variable");
    } else if (bad != Bad::None) {
        ReportBad(frame, kConv.kindRight, kConv.malformed, bad);
    } else {
        ok = Convert(frame, source, to, &r, &varKind);
    }
    return Finish(frame, top, end, slot, ok, r, varKind);
}

// Bits 8-11 hold the comparison and not a mode here: values from 7 up belong to the layer, and 0
// compares nothing and leaves false. The result is a plain 4-byte bool whatever the operands were,
// even when one is a variable.
uint8_t* DoSet(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    const uint32_t kind = Mode(word);
    if (kind >= 7) return LayerCompare(word, top, frame);
    Operand right, left;
    uint8_t* end = nullptr;
    if (!TakeTwo(frame, word, top, "DoSet", &right, &left, &end)) return top;
    Result r;
    r.k = K::Bool;
    r.i = 0;
    bool ok = true;
    // The right operand is resolved first and a failure there skips the left one, so a single
    // error is reported.
    if (right.var && ResolveSet(right) != Bad::None) {
        VM_Error(frame, "DoSet :1: Malformed variable");
        ok = false;
    } else if (left.var && ResolveSet(left) != Bad::None) {
        VM_Error(frame, "DoSet :2: Malformed variable");
        ok = false;
    }
    if (ok && kind != 0) {
        // The difference of the pair, or the order of two texts; any other
        // pair is only unequal.
        enum class By : uint8_t { Real, Integer, Text, Unequal } by = By::Unequal;
        double real = 0;
        int64_t integer = 0;
        int order = 0;
        const K a = left.k, b = right.k;
        // Beside a bool a string counts by its presence, not by its content: 1 when there is a
        // record, 0 when there is none. True and "abc" therefore give a difference of 0 and
        // compare equal.
        auto text32 = [](const Operand& o) { return o.s != nullptr ? 1 : 0; };
        if (a == K::String && b == K::String) {
            by = By::Text;
            order = std::strcmp(TextOf(left.s), TextOf(right.s));
        } else if ((a == K::Double && Numeric(b)) || (b == K::Double && Numeric(a))) {
            by = By::Real;
            real = AsDouble(left) - AsDouble(right);
        } else if ((a == K::Int32 || a == K::Bool) && (b == K::Int32 || b == K::Bool)) {
            by = By::Integer;
            // The comparison is read from the sign of the difference: 3 against 5 gives -2, so
            // "less" and "unequal" hold.
            integer = Sub32(left.i, right.i);
        } else if (Numeric(a) && Numeric(b)) {  // int32 with int64, or two int64
            by = By::Integer;
            integer = Sub64(AsInt64(left), AsInt64(right));
        } else if ((a == K::Double && b == K::Bool) || (a == K::Bool && b == K::Double)) {
            const double diff = (a == K::Double ? left.d : left.i) - (b == K::Double ? right.d : right.i);
            // A NaN has to stay a double, because ToInt32 would turn it into INT32_MIN and make it
            // look like a true "less".
            if (std::isnan(diff)) {
                by = By::Real;
                real = diff;
            } else {
                by = By::Integer;
                // The difference is truncated, so a double less than 1 away from the bool's value
                // counts as equal: 1.5 and true give 0.5, which becomes 0.
                integer = ToInt32(diff);
            }
        } else if (a == K::Bool && b == K::String) {
            by = By::Integer;
            integer = Sub32(left.i, text32(right));
        } else if (a == K::String && b == K::Bool) {
            by = By::Integer;
            integer = Sub32(text32(left), right.i);
        } else if (a == K::Undefined && b == K::Undefined) {
            by = By::Integer;
            integer = Sub32(left.i, right.i);
        }
        bool result = false;
        if (by == By::Unequal) {
            // A pair with no common measure, such as a string and a number or an undefined value
            // and a number, answers true to "unequal" alone.
            result = kind == VM_CMP_NE;
        } else if (by == By::Text) {
            result = kind == VM_CMP_LT   ? order < 0
                     : kind == VM_CMP_LE ? order <= 0
                     : kind == VM_CMP_EQ ? order == 0
                     : kind == VM_CMP_NE ? order != 0
                     : kind == VM_CMP_GE ? order >= 0
                                         : order > 0;
        } else {
            // Against the maths epsilon; a NaN difference is false for every
            // kind. Below 1, the epsilon never turns an integer difference.
            const double dd = by == By::Real ? real : static_cast<double>(integer);
            const double e = Math_Epsilon;
            // Each kind is shifted by e so that near values fall on the equal side: a difference
            // within the epsilon makes LE, EQ and GE true and LT, NE and the last case, greater,
            // false.
            result = kind == VM_CMP_LT   ? dd < -e
                     : kind == VM_CMP_LE ? dd <= e
                     : kind == VM_CMP_EQ ? (dd >= -e && dd <= e)
                     : kind == VM_CMP_NE ? (dd < -e || dd > e)
                     : kind == VM_CMP_GE ? dd >= -e
                                         : dd > e;
        }
        r.i = result ? 1 : 0;
    }
    // ok is passed as true even after an error, because r was set to false at the start and is a
    // proper bool to leave. The kind argument is not used for a 4-byte slot.
    return Finish(frame, top, end, Slot{4, false}, true, r, KIND_BOOL);
}

}  // namespace vm
