// The script-object layer's faces in the interpreter (LayerFaces in
// Files/Code/VM_ExecInternal.h), installed when the layer starts:
//
// - the operators' modes (bits 8-11 of the word) that byte code compiled for
//   the layer uses. Operands are taken off the stack as values
//   (VMSlotToRValue, the right one first), converted with the layer's
//   conversions and compared with its equality and relational rules; the
//   result is one value (or one bool slot for the logical results). An unset
//   operand throws a ReferenceError and a failed conversion a TypeError; a
//   conversion that ran script code which threw (status 2) ends the
//   instruction at once. Either way the operands are released, nothing is
//   pushed, and the dispatch loop unwinds to the handler. With the layer off
//   these modes are byte code no compiler made for the game: the run ends.
// - callv: the call of a function value (a script function or a native).
// - the scopes -9 (a property of an object value), -10 (an element by a key
//   value) and -13 (an argument of a call, counted outwards through the
//   locals' outer scopes); the interpreter takes the object value and the
//   key off the stack.
// - the handlers' ReferenceErrors and TypeErrors, thrown as exceptions.
#include "Files/Javascript/Javascript_VMFaces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecInternal.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Load.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Compare.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Script/Script_Class.h"

namespace vm {
namespace {

// An operand taken off the stack; what it holds is released with it.
struct Value {
    Value() { v.kind = KIND_UNSET; }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { v.Free(); }
    bool Unset() const { return v.Kind() == KIND_UNSET; }
    RValue v;
};

// Takes the operand of type at at into out (its references move to out);
// false after a fault (the tags say no value or string lies there).
bool TakeLayerOperand(VMFrame* frame, uint32_t type, uint8_t* at, RValue* out, const char* handler) {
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
            out->pString = record != nullptr ? record : new RefCountedString(static_cast<const char*>(nullptr));
            return true;
        }
        default:
            VMSlotToRValue(out, type, at);
            return true;
    }
}

// Takes the operands of a binary face: right on top, left beneath; *end is
// past both. False after a fault.
bool TakeBoth(VMFrame* frame, uint32_t word, uint8_t* top, const char* handler, Value* right, Value* left,
              uint8_t** end) {
    const uint32_t rs = VMSlotSize(VM_Type1(word)), ls = VMSlotSize(VM_Type2(word));
    if (!Take(frame, top, rs + ls, handler)) return false;
    if (!TakeLayerOperand(frame, VM_Type1(word), top, &right->v, handler)) return false;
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

uint8_t* BlockEndOf(const VMFrame* frame) { return frame->stackBlock + frame->stackSize; }

// Leaves bytes for the result ending at end (the operands' end); the stack
// grows when the result reaches further below the top than the operands
// did. Null after a fault.
uint8_t* ResultRoom(VMFrame* frame, uint8_t* top, uint8_t* end, uint32_t bytes) {
    if (end - bytes >= top) return end - bytes;
    const int64_t back = BlockEndOf(frame) - end;
    if (Reserve(frame, top, static_cast<uint32_t>(top - (end - bytes))) == nullptr) return nullptr;
    return BlockEndOf(frame) - back - bytes;
}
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
uint8_t* PushBool(VMFrame* frame, uint8_t* top, uint8_t* end, bool b) {
    uint8_t* slot = ResultRoom(frame, top, end, 4);
    if (slot == nullptr) return top;
    PutRaw<int32_t>(frame, slot, b ? 1 : 0);
    return slot;
}

double NaN() { return JS_NaNValue.val; }

// The number of value: status 0 with *d set, or the conversion's status.
int Number(const RValue& value, double* d) {
    RValue r;
    r.kind = KIND_UNSET;
    const int code = JS_ToNumber(&r, &value);
    if (code == JS_CONVERT_OK) {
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
    const int code = unsignedForm ? JS_ToUint32(&r, &value) : JS_ToInt32(&r, &value);
    if (code == JS_CONVERT_OK) {
        double n = 0;
        *d = JS_NumberOf(r, &n) ? n : 0.0;
    }
    if (r.Kind() != KIND_UNSET) r.Free();
    return code;
}
int32_t Int32Of(double d) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d))); }
uint32_t Uint32Of(double d) { return static_cast<uint32_t>(static_cast<int64_t>(d)); }

// A conversion status that ends the instruction: 1 throws text (when given),
// any other failure has thrown already. True when the instruction goes on.
bool Converted(VMFrame* frame, int code, const char* text) {
    if (code == JS_CONVERT_OK) return true;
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
        const char* s = r.Kind() == KIND_STRING ? r.GetString() : nullptr;
        *text = s != nullptr ? s : "";
    }
    if (r.Kind() != KIND_UNSET) r.Free();
    return code;
}

// ------------------------------------------------------------ addition

uint8_t* AddValues(VMFrame* frame, uint8_t* top, uint8_t* end, const Value& left, const Value& right) {
    Value lp, rp;
    if (!Converted(frame, F_JS_ToPrimitive(&lp.v, &left.v, KIND_REAL),
                   "Could not convert left-hand-side of add operator to a primitive"))
        return end;
    if (!Converted(frame, F_JS_ToPrimitive(&rp.v, &right.v, KIND_REAL),
                   "Could not convert right-hand-side of add operator to a primitive"))
        return end;
    if (lp.v.Kind() == KIND_STRING || rp.v.Kind() == KIND_STRING) {
        std::string l, r;
        if (!Converted(frame, Text(lp.v, &l), nullptr) || !Converted(frame, Text(rp.v, &r), nullptr)) return end;
        RefCountedString* record = NewTextRecord(frame, static_cast<int64_t>(l.size() + r.size()), "DoAdd");
        if (record == nullptr) return end;
        std::memcpy(record->text, l.data(), l.size());
        std::memcpy(record->text + l.size(), r.data(), r.size());
        record->text[l.size() + r.size()] = 0;
        RValue joined;
        joined.kind = KIND_STRING;
        joined.pString = record;
        return PushResult(frame, top, end, std::move(joined));
    }
    double a = 0, b = 0;
    if (!Converted(frame, Number(lp.v, &a), "Could not convert left-hand-side of add operator to a number")) return end;
    if (!Converted(frame, Number(rp.v, &b), "Could not convert right-hand-side of add operator to a number"))
        return end;
    return PushReal(frame, top, end, a + b);
}

// The texts of the numeric binary faces.
struct NumericTexts {
    const char* handler;
    const char* before;
    const char* after;
    const char* leftFails;
    const char* rightFails;
};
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
    if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0) return NaN();
    if (std::isinf(r) || l == 0) return l;
    return std::fmod(l, r);
}

// ------------------------------------------------------------- bitwise

struct BitTexts {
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

// ------------------------------------------------------------ operators

uint8_t* FaceBinary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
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
    if (!VM_ObjectLayer) {
        Fault(frame, "%s :: mode %u needs the script object layer", handler, mode);
        return top;
    }
    Value right, left;
    uint8_t* end = nullptr;
    if (!TakeBoth(frame, word, top, handler, &right, &left, &end)) return top;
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
                result = a / b;
                break;
            default:
                result = Remainder(a, b);
                break;
        }
        return PushReal(frame, top, end, result);
    }
    if (!BothSet(frame, left, right, bits->before, bits->after)) return end;
    const bool unsignedShift = slot == VM_SHR && (word & 0x8000) != 0;
    double a = 0, b = 0;
    if (!Converted(frame, Integer(left.v, unsignedShift, &a), bits->leftFails)) return end;
    if (!Converted(frame, Integer(right.v, slot == VM_SHR, &b), bits->rightFails)) return end;
    const int32_t l = Int32Of(a);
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
            result = static_cast<int32_t>(static_cast<uint32_t>(l) << count);
            break;
        default:
            result = unsignedShift ? static_cast<double>(Uint32Of(a) >> count) : static_cast<double>(l >> count);
            break;
    }
    return PushReal(frame, top, end, result);
}

uint8_t* FaceUnary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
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
        if (mode == 2) return PushReal(frame, top, end, d);
        return PushReal(frame, top, end, std::isnan(d) ? NaN() : -d);
    }
    if (slot == VM_NOT) {
        if (operand.Unset()) {
            Throw(
                frame, "ReferenceError",
                mode == 1 ? "could not find lhs variable in logical not" : "could not find lhs variable in binary not");
            return end;
        }
        if (mode == 1) return PushBool(frame, top, end, !JS_ToBoolean(&operand.v));
        if (!Converted(frame, Integer(operand.v, false, &d), "Unary ~ could not convert expr to a number")) return end;
        return PushReal(frame, top, end, ~Int32Of(d));
    }
    // conv: bit 8 ToBoolean, else bit 9 ToNumber.
    if (operand.Unset()) {
        Throw(frame, "ReferenceError", "could not find lhs variable on conv");
        return end;
    }
    if ((mode & 1) != 0) return PushBool(frame, top, end, JS_ToBoolean(&operand.v));
    if (!Converted(frame, Number(operand.v, &d), "DoConv - could not convert expr to a number")) return end;
    return PushReal(frame, top, end, d);
}

uint8_t* FaceCompare(uint32_t word, uint8_t* top, VMFrame* frame) {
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
            const bool leftFirst = kind == 7 || kind == 10;
            RValue r;
            r.kind = KIND_UNSET;
            const int code = leftFirst ? JS_RelationalCompare(&r, &left.v, &right.v, true)
                                       : JS_RelationalCompare(&r, &right.v, &left.v, false);
            if (code != JS_CONVERT_OK) {
                if (r.Kind() != KIND_UNSET) r.Free();
                return end;
            }
            bool result = false;
            if (r.Kind() != KIND_UNDEFINED && r.Kind() != KIND_UNSET) {
                const bool less = r.val != 0;
                result = kind == 7 || kind == 8 ? less : !less;
            }
            r.Free();
            return PushBool(frame, top, end, result);
        }
        case 11: {  // in
            if (!BothSet(frame, left, right, "could not find variable before 'in'",
                         "could not find variable after 'in'"))
                return end;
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
            const bool equal = JS_StrictEquals(left.v, right.v);
            return PushBool(frame, top, end, same ? equal : !equal);
        }
    }
}

// ------------------------------------------------------------- scopes

// The object a read through -9 or -10 works on: an object (or a pointer to
// one) as it is, a primitive through ToObject. Null when there is none; the
// error has been thrown then, and *out holds what the push leaves.
ZZObjectBase* ReadTarget(VMFrame* frame, const Ref& ref, const RValue& value, RValue* out) {
    if (ZZObjectBase* object = ObjectOfValue(value)) return object;
    const uint32_t kind = value.Kind();
    if (kind == KIND_UNDEFINED || kind == KIND_UNSET) {
        char text[2048];
        const int32_t target = ref.scope;
        std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.",
                      ObjectName(VM_Services(), target), VariableName(frame, ref), ref.id, ref.index);
        if (kind == KIND_UNSET) {
            out->Free();  // undefined
            Throw(frame, "ReferenceError", text);
        } else {
            Throw(frame, "TypeError", text);
        }
        return nullptr;
    }
    const bool primitive =
        kind == KIND_REAL || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL || kind == KIND_STRING;
    RValue wrapped;
    if (primitive && F_JS_ToObject(&wrapped, &value) == JS_CONVERT_OK && wrapped.Kind() == KIND_OBJECT)
        return wrapped.pObj;  // the collector owns the wrapper
    wrapped.Free();
    Throw(frame, "TypeError", "unable to convert to object");
    return nullptr;
}

const char* PropertyName(const VMFrame* frame, const Ref& ref) {
    const char* name = VariableName(frame, ref);
    return name != nullptr ? name : "";
}

// A property read: the own named entry or slot of the name, else the same on
// each prototype; an accessor gives its getter's result, called on the object
// that holds it. The slot is looked up only inside the slot array.
void ReadProperty(VMFrame* frame, const Ref& ref, const RValue& objectValue, RValue* out) {
    ZZObjectBase* object = ReadTarget(frame, ref, objectValue, out);
    if (object == nullptr) return;
    const char* name = PropertyName(frame, ref);
    JS_PropertyName property(name);
    RValue* place = nullptr;
    ZZObjectBase* holder = JS_WalkChain(object, [&](ZZObjectBase* o) {
        place = JS_OwnPlace(o, property);
        return place != nullptr && place->Kind() != KIND_UNSET;
    });
    if (holder != nullptr && place != nullptr) {
        if (JS_IsAccessorDescriptor(*place)) {
            const RValue accessor = *place;
            JS_CallGetter(holder, out, &accessor);
        } else {
            *out = *place;
        }
    } else if (JS_FindInternal(object, JS_Internal::GetOwnProperty) != nullptr) {
        // An object whose properties come from its hook (an Array's length,
        // an Arguments object's elements) answers through it.
        JS_Get(object, out, name);
    }
    if (out->Kind() == KIND_UNSET) out->kind = KIND_UNDEFINED;
}

// The text of a key; false (after the TypeError, or the conversion's own
// exception) when it has none.
bool KeyText(const RValue& key, std::string* text, bool throwOnFailure) {
    RValue r;
    r.kind = KIND_UNSET;
    const int code = JS_ToString(&r, &key);
    if (code == JS_CONVERT_OK && r.Kind() == KIND_STRING) {
        *text = r.GetString() != nullptr ? r.GetString() : "";
        r.Free();
        return true;
    }
    if (r.Kind() != KIND_UNSET) r.Free();
    if (code == JS_CONVERT_FAILED && throwOnFailure) {
        JS_ThrowTypeError("could not convert array-style access key to a string");
    }
    return false;
}

void ReadElement(VMFrame* frame, const Ref& ref, const RValue& objectValue, const RValue& key, RValue* out) {
    ZZObjectBase* object = ReadTarget(frame, ref, objectValue, out);
    if (object == nullptr) return;
    const RValue held = JS_ObjectValue(object);
    // An Array answers an element key from its storage; a key its storage
    // does not answer (a name such as "length") is read as a property.
    bool done = JS_ClassIs(object, "Array") && JS_Array_GetIndexed(&held, &key, out);
    if (!done) {
        std::string text;
        if (!KeyText(key, &text, false)) return;
        JS_Get(object, out, text.c_str());
    }
    if (out->Kind() == KIND_UNSET) out->kind = KIND_UNDEFINED;
}

void WriteProperty(VMFrame* frame, const Ref& ref, const RValue& objectValue, const RValue* value) {
    ZZObjectBase* object = ObjectOfValue(objectValue);
    if (object == nullptr) return;  // dropped
    const char* name = PropertyName(frame, ref);
    JS_PropertyName property(name);
    RValue* place = JS_OwnPlace(object, property);
    if (place != nullptr && JS_IsAccessorDescriptor(*place)) {
        RValue accessor = *place;  // the setter's call may mark it; the property stays
        JS_CallSetter(object, value, &accessor);
        return;
    }
    if (place == nullptr) {
        // A new property: refused by CanPut or on an object that is not
        // extensible, else made with flags 7; an inherited accessor's setter
        // runs in its place.
        JS_Put(object, value, name, false);
        return;
    }
    if (!JS_CanPut(object, name)) return;
    if ((place->flags & PROP_WRITABLE) == 0) return;
    const uint32_t flags = place->flags;
    *place = *value;
    place->flags = flags;
}

void WriteElement(VMFrame*, const Ref&, const RValue& objectValue, const RValue& key, const RValue* value) {
    ZZObjectBase* object = ObjectOfValue(objectValue);
    if (object == nullptr) return;  // dropped
    std::string text;
    if (!KeyText(key, &text, true)) return;
    JS_Put(object, value, text.c_str(), false);
}

// The "[[Delete]]" of a -9 or -10 reference into result; false when the
// instruction ends without a result (an exception).
bool DeleteMember(VMFrame* frame, const Ref& ref, const RValue& objectValue, const RValue& key, RValue* result) {
    if (objectValue.Kind() == KIND_UNSET) {
        Throw(frame, "ReferenceError", "Cannot find variable to delete");
        return false;
    }
    ZZObjectBase* object = ObjectOfValue(objectValue);
    if (object == nullptr) {
        *result = JS_RealValue(0);
        return true;
    }
    std::string name = PropertyName(frame, ref);
    if (ref.scope == SCOPE_INDEXED && !KeyText(key, &name, true)) return false;
    JS_Delete(object, result, name.c_str(), false);
    return !JS_PendingException.unwinding;
}

// The Arguments object of the call (id >> 8) & 0xFF levels out; null when
// no locals object lies there or it holds none.
ZZObjectBase* ArgumentsAt(const VMFrame* frame, int32_t id, bool* noLocals) {
    ZZObjectBase* locals = frame->locals;
    for (int32_t level = (id >> 8) & 0xFF; level > 0 && locals != nullptr; --level) locals = locals->outerScope;
    *noLocals = locals == nullptr;
    if (locals == nullptr || locals->slots == nullptr || locals->slotCount < 1) return nullptr;
    const RValue& slot = locals->slots[0];
    return slot.Kind() == KIND_OBJECT ? slot.pObj : nullptr;
}

void ReadArgument(VMFrame* frame, const Ref& ref, RValue* out) {
    bool noLocals = false;
    ZZObjectBase* arguments = ArgumentsAt(frame, ref.id, &noLocals);
    if (noLocals) return;  // nothing found: unset
    const ZZObjectBase* elements = JS_ElementsOf(arguments);
    const int32_t index = ref.id & 0xFF;
    if (elements != nullptr && index < elements->slotCount) *out = elements->slots[index];
    if (out->Kind() == KIND_UNSET) out->kind = KIND_UNDEFINED;
}

void WriteArgument(VMFrame* frame, const Ref& ref, const RValue* value) {
    bool noLocals = false;
    ZZObjectBase* arguments = ArgumentsAt(frame, ref.id, &noLocals);
    ZZObjectBase* elements = JS_ElementsOf(arguments);
    if (elements == nullptr) {
        VM_Error(frame, "Unable to find any instance for argument scope '%d / %d'", ref.id & 0xFF,
                 (ref.id >> 8) & 0xFF);
        return;
    }
    JS_Elements_SetAt(elements, ref.id & 0xFF, value);
}

// --------------------------------------------------------------- callv

// callv: the function value on top, the this value beneath it, then the n
// arguments. A script function runs as a byte-code call of this run with the
// this object as self; a native is called in place. Only pointers the layer
// stored for its own natives and scripts are called (JS_StoredPointer).
uint8_t* CallValue(uint32_t word, uint8_t* top, VMFrame* frame) {
    const int32_t n = static_cast<int32_t>(word & 0xFFFF);
    if (!Take(frame, top, 32u + 16u * static_cast<uint32_t>(n), "DoCall")) return top;
    for (int32_t i = 0; i < n + 2; ++i) {
        if (!IsValue(frame, top + 16 * i)) {
            Fault(frame, "DoCall :: value %d of the callv is no value", i);
            return top;
        }
    }
    const RValue function = LoadValue(top);
    if (function.Kind() != KIND_OBJECT || function.pObj == nullptr) {
        const bool unset = function.Kind() == KIND_UNSET;
        ReleaseSlot(frame, OPTYPE_VARIABLE, top);
        Throw(frame, unset ? "ReferenceError" : "TypeError",
              unset ? "Invalid callv target" : "Invalid callv target #2");
        return top + 16;
    }
    ZZObjectBase* callee = function.pObj;
    const RValue thisValue = LoadValue(top + 16);
    ZZObjectBase* thisObject = ObjectOfValue(thisValue);
    if (thisObject == nullptr) {
        RValue wrapped;
        if (F_JS_ToObject(&wrapped, &thisValue) != 0 || wrapped.Kind() != KIND_OBJECT) {
            wrapped.Free();
            VM_Error(frame, "could not convert rvalue of kind=%d to object", static_cast<int32_t>(thisValue.Kind()));
            return top;
        }
        thisObject = wrapped.pObj;  // the collector owns it
    }
    uint8_t* args = top + 32;
    uint32_t roles = 0;
    if (const void* stored = JS_StoredPointer(callee, JS_Internal::CallScript, JS_ROLE_SCRIPT)) {
        CCode* code = static_cast<const CScript*>(stored)->GetCode();
        const VMVariableCounts& counts = VM_VariableCounts();
        ZZObjectBase* locals = nullptr;
        RValue arguments;
        if (code != nullptr && code->byteCode != nullptr && code->byteCode->length > 0) {
            locals = ZZNewScopeObject(counts.read ? counts.locals : code->localCount);
            VariableListNode* scope = JS_FindInternal(callee, JS_Internal::Scope);
            if (scope != nullptr && scope->value.Kind() == KIND_OBJECT) locals->outerScope = scope->value.pObj;
            ArgumentCopy copy(args, n);
            JS_CreateArgumentsObject(&arguments, callee, n, n > 0 ? copy.values.data() : nullptr, false);
        }
        ReleaseSlot(frame, OPTYPE_VARIABLE, top);
        ReleaseSlot(frame, OPTYPE_VARIABLE, top + 16);
        const int32_t depth = frame->depth;
        top = VM_CallScript(code, n, args, frame, locals, arguments.Kind() == KIND_OBJECT ? arguments.pObj : nullptr);
        if (frame->depth > depth) {
            // The call owns the locals it was given as its own.
            frame->localsBorrowed = 0;
            frame->self = JS_AsSelf(thisObject);
        } else if (locals != nullptr) {
            FreeObject(locals);
        }
        if (frame->aborted) return top;
        return VM_GrowStack(top, frame);
    }
    const void* native =
        JS_StoredPointer(callee, JS_Internal::CallCpp, JS_ROLE_NATIVE | JS_ROLE_ENGINE_BUILTIN, &roles);
    if (native == nullptr) {
        ReleaseSlot(frame, OPTYPE_VARIABLE, top);
        Throw(frame, "TypeError", "Invalid callv target #1");
        return top + 16;
    }
    RValue result;
    {
        ArgumentCopy copy(args, n);
        RValue none;  // natives may look at argument 0 of an empty call
        RValue* values = n > 0 ? copy.values.data() : &none;
        const auto fn = reinterpret_cast<BuiltinProc>(const_cast<void*>(native));
        if ((roles & JS_ROLE_ENGINE_BUILTIN) != 0) {
            fn(result, JS_EngineSelf(thisObject), frame->other, n, values);
        } else {
            fn(result, JS_AsSelf(thisObject), frame->other, n, values);
        }
    }
    VM_CurrentFrame = frame;
    ReleaseSlot(frame, OPTYPE_VARIABLE, top);
    ReleaseSlot(frame, OPTYPE_VARIABLE, top + 16);
    if (JS_PendingException.unwinding) {
        result.Free();
        return top + 32;
    }
    // Function value, this value and arguments give way to the one result.
    uint8_t* slot = top + 16;
    if (n > 0) {
        slot = ReplaceArguments(frame, args, n, result);
    } else {
        PutValue(frame, slot, result);
    }
    if (frame->aborted) return slot;
    return VM_GrowStack(slot, frame);
}

}  // namespace
}  // namespace vm

void JS_InstallVMFaces() {
    vm::LayerFaces faces{};
    faces.binary = vm::FaceBinary;
    faces.unary = vm::FaceUnary;
    faces.compare = vm::FaceCompare;
    faces.callValue = vm::CallValue;
    faces.readProperty = vm::ReadProperty;
    faces.readElement = vm::ReadElement;
    faces.readArgument = vm::ReadArgument;
    faces.writeProperty = vm::WriteProperty;
    faces.writeElement = vm::WriteElement;
    faces.writeArgument = vm::WriteArgument;
    faces.deleteMember = vm::DeleteMember;
    faces.throwError = JS_ThrowNamed;
    vm::LayerFaces_Set(&faces);
}
