/*
 * Builds the Number and Boolean constructors with their prototypes and implements most of the
 * functions placed on them. A wrapper object keeps its value in the internal "[[PrimitiveValue]]";
 * the Number methods fetch it through ThisNumber, which throws a TypeError when it is no number,
 * and the Boolean methods through PrimitiveOf. Decimal text comes from JS_ToString, other radixes
 * from the NumberText_Radix functions and fixed layouts from printf. The two init functions read
 * g_JSLibrary.objectPrototype, so it must be set before they run. Functions that convert an
 * argument check for a pending exception before they throw an error of their own.
 */
#include "Files/Javascript/Javascript_NumberLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberText.h"
#include "Files/Javascript/Javascript_Object.h"

namespace {

void SetReal(RValue& result, double d) {
    result.Free();
    result.val = d;
    result.kind = KIND_REAL;
}
// The truth value is stored as 1.0 or 0.0 in val, which is where the Boolean methods test it.
void SetBool(RValue& result, bool b) {
    result.Free();
    result.val = b ? 1.0 : 0.0;
    result.kind = KIND_BOOL;
}
// text must not point into result's own string, because that is released first.
void SetText(RValue& result, const char* text) {
    result.Free();
    ZZSetString(&result, text);
}

// Takes a double as its bit pattern, so limits and infinities are exact and do not pass through
// decimal parsing.
RValue BitsValue(uint64_t bits) {
    RValue v;
    v.v64 = static_cast<int64_t>(bits);
    v.kind = KIND_REAL;
    return v;
}

// The own "[[PrimitiveValue]]" of this when this is an object of the class
// (any class for a null className); null otherwise.
const RValue* PrimitiveOf(CInstance* self, const char* className) {
    // The pointer returned at the end is borrowed from the object's own property node; read it
    // before running script that could change the object.
    const ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr) return nullptr;
    if (className != nullptr && !JS_ClassIs(o, className)) return nullptr;
    const VariableListNode* node = JS_FindInternal(o, JS_Internal::PrimitiveValue);
    return node != nullptr ? &node->value : nullptr;
}

// The number primitive of a Number object this; false after the TypeError.
bool ThisNumber(CInstance* self, const char* className, const char* failure, double* x) {
    const RValue* p = PrimitiveOf(self, className);
    // Both an unsuitable this and a primitive that is not a number end in the same TypeError, and
    // the caller only has to return.
    if (p == nullptr || !JS_NumberOf(*p, x)) {
        JS_ThrowTypeError(failure);
        return false;
    }
    return true;
}

// The text of x by ToString.
void NumberText(RValue& result, double x) {
    // Has to be a fresh value, because JS_ToString overwrites the kind of its result without
    // releasing the old content. A real number always converts, so the code is not looked at.
    RValue text;
    const RValue number = JS_RealValue(x);
    JS_ToString(&text, &number);
    result.Free();
    result = std::move(text);
}

// The printf text of one double with one precision.
std::string Printed(const char* format, int precision, double x) {
    char small[64];
    // snprintf returns the full length even when it had to cut the text. 63 characters still fit
    // beside the terminator; at 64 the text is printed again into a buffer of 65 bytes.
    const int n = std::snprintf(small, sizeof small, format, precision, x);
    if (n < 0) return std::string();
    if (n < static_cast<int>(sizeof small)) return std::string(small, static_cast<size_t>(n));
    // Measured first: "%.20f" of 1e300 runs past three hundred characters.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, precision, x);
    // Drops the terminator that snprintf needed room for, so size() is the length of the text;
    // toPrecision counts on that.
    big.resize(static_cast<size_t>(n));
    return big;
}

}  // namespace

void JS_SetPrototypeSlot(ZZObjectBase* constructor, ZZObjectBase* prototype, uint32_t flags) {
    // Must come before the slot is addressed, as it makes sure the reserved slots exist.
    JS_EnsureReservedSlots(constructor);
    RValue& slot = constructor->slots[JS_SLOT_PROTOTYPE];
    slot.Free();
    slot.pObj = prototype;
    slot.flags = flags;
    slot.kind = KIND_OBJECT;
}

// ------------------------------------------------------------------ Number

void JS_InitNumber() {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* prototype = made.pObj;
    // Stored globally because JS_Number_Construct links new objects to it.
    g_JSLibrary.numberPrototype = prototype;
    prototype->AddString(JS_InternalName(JS_Internal::Class), "Number", 0);
    prototype->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // The prototype is itself a Number object with the value 0, so its methods also work when
    // called on it directly.
    prototype->AddReal(JS_InternalName(JS_Internal::PrimitiveValue), 0.0, 0);
    static constexpr struct {
        const char* name;
        BuiltinProc native;
        int32_t length;
    } kMembers[] = {
        {"toString", F_JS_Number_toString, 0},       {"toLocaleString", F_JS_Number_toLocaleString, 0},
        {"valueOf", F_JS_Number_valueOf, 0},         {"toFixed", F_JS_Number_toFixed, 1},
        {"toExponential", F_JS_Number_toExponential, 1}, {"toPrecision", F_JS_Number_toPrecision, 1},
    };
    for (const auto& m : kMembers)
        prototype->AddObject(m.name, JS_CreateCppFunction(m.native, m.length, false), PROP_HIDDEN);

    ZZObjectBase* constructor = JS_CreateCppFunction(F_JS_Number_Call, 0, false);
    // The constructor carries two natives: a plain call Number(x) runs F_JS_Number_Call and gives
    // a bare number, while construction uses the one stored here and gives an object.
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&JS_Number_Construct), JS_ROLE_CONSTRUCT);
    prototype->AddObject("constructor", constructor, 0);
    constructor->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    JS_SetPrototypeSlot(constructor, prototype, PROP_HIDDEN);
    // As IEEE 754 doubles these patterns are the largest finite number, about 1.798e308, and below
    // it the smallest positive one, about 4.94e-324.
    constructor->AddValue("MAX_VALUE", BitsValue(0x7FEFFFFFFFFFFFFFull), 0);
    constructor->AddValue("MIN_VALUE", BitsValue(0x0000000000000001ull), 0);
    constructor->AddValue("NaN", JS_NaNValue, 0);
    constructor->AddValue("NEGATIVE_INFINITY", BitsValue(0xFFF0000000000000ull), 0);
    constructor->AddValue("POSITIVE_INFINITY", BitsValue(0x7FF0000000000000ull), 0);
    // Without a global object the constructor is still built, but no script name leads to it.
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("Number", constructor, 0);
}

// The number is worked out before result is written. The new object gets the same four internals
// as the prototype, with "[[Prototype]]" pointing to numberPrototype, which is how it finds the
// shared methods. With no argument the value is 0.
void JS_Number_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    double x = 0.0;
    if (argc > 0 && args != nullptr) {
        RValue n;
        if (JS_ToNumber(&n, &args[0]) == JS_CONVERT_OK && n.Kind() == KIND_REAL) x = n.val;
        n.Free();
    }
    JS_NewObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* o = result.pObj;
    o->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.numberPrototype, 0);
    o->AddString(JS_InternalName(JS_Internal::Class), "Number", 0);
    o->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    o->AddReal(JS_InternalName(JS_Internal::PrimitiveValue), x, 0);
}

void F_JS_Number_Call(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1 || args == nullptr) {
        SetReal(result, 0.0);
        return;
    }
    RValue n;
    const int code = JS_ToNumber(&n, &args[0]);
    // Tested first, so that an exception raised by the argument's own valueOf or toString is not
    // followed by the TypeError below.
    if (code == JS_CONVERT_EXCEPTION || JS_Unwinding()) {
        n.Free();
        return;
    }
    // The kind is tested as well as the code, because a kind such as an array returns
    // JS_CONVERT_OK without storing a number.
    if (code != JS_CONVERT_OK || n.Kind() != KIND_REAL) {
        n.Free();
        JS_ThrowTypeError("Could not convert to a number");
        return;
    }
    SetReal(result, n.val);
}

void F_JS_Number_toString(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    double x = 0.0;
    if (!ThisNumber(self, "Number", "Cannot use Number.prototype.toString on an object which is not of type Number.",
                    &x))
        return;
    double r = 10.0;
    if (argc == 1 && args != nullptr && args[0].Kind() != KIND_UNDEFINED) r = JS_ToInteger(&args[0]);
    // JS_ToInteger returns 0 when the conversion raised, which would otherwise go on to the
    // RangeError for a bad radix.
    if (JS_Unwinding()) return;
    if (r == 10.0) {
        NumberText(result, x);
        return;
    }
    // Infinities are refused here too, so the later cast of r to int32 stays in range.
    if (!(r >= 2.0 && r <= 36.0)) {
        JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    if (std::isnan(x)) {
        SetText(result, "NaN");
        return;
    }
    if (std::isinf(x)) {
        NumberText(result, x);
        return;
    }
    const int32_t radix = static_cast<int32_t>(r);
    // Digits are made from the magnitude and the sign is put back at the end: -255.5 in radix 16
    // splits into 255 and 0.5 and becomes "-ff.8". Negative zero is not below 0 and gets no sign.
    const double magnitude = std::fabs(x);
    double integer = std::floor(magnitude);
    char fraction[NUMBER_TEXT_RADIX_BYTES];
    fraction[0] = '\0';
    // The fraction is done first because rounding its digits can carry into the integer part,
    // which must be final before its own digits are written.
    if (NumberText_RadixFraction(magnitude - integer, radix, fraction, magnitude)) integer += 1.0;
    char digits[NUMBER_TEXT_RADIX_BYTES];
    NumberText_RadixInteger(integer, radix, digits);
    std::string text = x < 0 ? "-" : "";
    text += digits;
    if (fraction[0] != '\0') {
        text += '.';
        text += fraction;
    }
    SetText(result, text.c_str());
}

// No locale is consulted; the text is the same as toString gives in radix 10.
void F_JS_Number_toLocaleString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    double x = 0.0;
    if (!ThisNumber(self, "Number", "NoMessage", &x)) return;
    NumberText(result, x);
}

void F_JS_Number_valueOf(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    double x = 0.0;
    if (!ThisNumber(self, "Number", "NoMessage", &x)) return;
    SetReal(result, x);
}

// The digit count is checked before this, so a count out of range gives the RangeError even on an
// unsuitable this. The null class name lets an object of another class through if its primitive is
// a number. 3.14159 with 2 digits gives "3.14".
void F_JS_Number_toFixed(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    double f = 0.0;
    if (argc > 0 && args != nullptr) f = JS_ToInteger(&args[0]);
    if (JS_Unwinding()) return;
    if (!(f >= 0.0 && f <= 20.0)) {
        JS_ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
        return;
    }
    double x = 0.0;
    if (!ThisNumber(self, nullptr, "NoMessage", &x)) return;
    // printf has its own spelling for NaN, so the script spelling is set by hand.
    if (std::isnan(x)) {
        SetText(result, "NaN");
        return;
    }
    // From 1e21 upwards the ordinary number text is used in place of a long row of digits.
    if (x >= 1e21) {
        NumberText(result, x);
        return;
    }
    SetText(result, Printed("%.*f", static_cast<int>(f), x).c_str());
}

void F_JS_Number_toExponential(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    // Used when the argument is missing or undefined. The kind test is needed because JS_ToInteger
    // turns undefined into 0, which would pass as a valid digit count.
    double d = 5.0;
    if (argc > 0 && args != nullptr && args[0].Kind() != KIND_UNDEFINED) d = JS_ToInteger(&args[0]);
    if (JS_Unwinding()) return;
    if (!(d >= 0.0 && d <= 20.0)) {
        JS_ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
        return;
    }
    double x = 0.0;
    if (!ThisNumber(self, nullptr, "NoMessage", &x)) return;
    if (std::isnan(x)) {
        SetText(result, "NaN");
        return;
    }
    SetText(result, Printed("%.*e", static_cast<int>(d), x).c_str());
}

void F_JS_Number_toPrecision(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    double x = 0.0;
    // undefined has to be caught before JS_ToInteger, which would make it 0 and end in the
    // RangeError; here it means the plain number text.
    if (argc < 1 || args == nullptr || args[0].Kind() == KIND_UNDEFINED) {
        if (!ThisNumber(self, nullptr, "NoMessage", &x)) return;
        if (std::isnan(x)) {
            SetText(result, "NaN");
        } else {
            NumberText(result, x);
        }
        return;
    }
    const double p = JS_ToInteger(&args[0]);
    if (JS_Unwinding()) return;
    if (!(p >= 1.0 && p <= 20.0)) {
        JS_ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
        return;
    }
    if (!ThisNumber(self, nullptr, "NoMessage", &x)) return;
    if (std::isnan(x)) {
        SetText(result, "NaN");
        return;
    }
    const int precision = static_cast<int>(p);
    std::string t = Printed("%.*g", precision, x);
    // "%g" drops trailing zeros, so a short whole number is printed again with decimals to fill up
    // the precision: 5 with precision 3 is first "5", one character, then gets 3 - 1 = 2 decimals
    // and becomes "5.00".
    if (precision > static_cast<int>(t.size()) && t.find('.') == std::string::npos)
        t = Printed("%.*f", precision - static_cast<int>(t.size()), x);
    SetText(result, t.c_str());
}

// ----------------------------------------------------------------- Boolean

void JS_InitBoolean() {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* prototype = made.pObj;
    g_JSLibrary.booleanPrototype = prototype;
    prototype->AddString(JS_InternalName(JS_Internal::Class), "Boolean", 0);
    prototype->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // Makes the prototype a Boolean object holding false, so valueOf called on it gives false.
    prototype->AddBool(JS_InternalName(JS_Internal::PrimitiveValue), false, 0);
    prototype->AddObject("toString", JS_CreateCppFunction(F_JS_Boolean_toString, 0, false), 0);
    prototype->AddObject("valueOf", JS_CreateCppFunction(F_JS_Boolean_valueOf, 0, false), 0);

    ZZObjectBase* constructor = JS_CreateCppFunction(F_JS_Boolean_Call, 0, false);
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&JS_Boolean_Construct), JS_ROLE_CONSTRUCT);
    prototype->AddObject("constructor", constructor, 0);
    JS_SetPrototypeSlot(constructor, prototype, PROP_HIDDEN);
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("Boolean", constructor, 0);
}

void F_JS_Boolean_Call(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // The tests run from left to right, so args[0] is read only when an argument exists; Boolean()
    // is false.
    SetBool(result, argc > 0 && args != nullptr && JS_ToBoolean(&args[0]));
}

void F_JS_Boolean_toString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    const ZZObjectBase* o = JS_SelfObject(self);
    // The class is tested apart from the primitive to keep two cases distinct: another kind of
    // this is a TypeError, while a Boolean object lacking its primitive gets the text
    // "unknown-bool".
    if (o == nullptr || !JS_ClassIs(o, "Boolean")) {
        JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    const RValue* p = PrimitiveOf(self, "Boolean");
    SetText(result, p == nullptr ? "unknown-bool" : (p->val != 0.0 ? "true" : "false"));
}

void F_JS_Boolean_valueOf(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    const ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr || !JS_ClassIs(o, "Boolean")) {
        JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    // When a Boolean object has no primitive, result stays as the caller passed it.
    if (const RValue* p = PrimitiveOf(self, "Boolean")) SetBool(result, p->val != 0.0);
}
