/*
 * Builds the script String constructor with its prototype and implements their native functions.
 * Text is kept as UTF-8 in RValues, but script positions count UTF-16 units, so members that take
 * positions convert with C_UTF16String, work on units and convert the result back. JS_InitString
 * fills g_JSLibrary.stringPrototype, which JS_String_Construct links into new String objects, so
 * it has to run first, and it needs g_JSLibrary.objectPrototype itself. Conversions can run
 * script; when one fails, the member frees its temporaries and returns with the exception pending.
 */
#include "Files/Javascript/Javascript_String.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Javascript/Javascript_Text.h"
#include "Files/Javascript/Javascript_UTF16.h"

namespace {

// Argument returns a reference to this for a missing argument, so it is shared by all callers and
// has to stay unchanged.
const RValue kUndefined;

const RValue& Argument(int32_t argc, RValue* args, int32_t n) {
    return argc > n && args != nullptr ? args[n] : kUndefined;
}

void SetReal(RValue& result, double d) {
    result.Free();
    result.val = d;
    result.kind = KIND_REAL;
}
void SetText(RValue& result, const char* text) {
    // The old content goes before text is read, so text must not point into the string result
    // holds.
    result.Free();
    ZZSetString(&result, text);
}

// The text of value into text; false after TypeError failure, or with the
// exception pending.
bool TextOf(const RValue& value, RValue* text, const char* failure = "NoMessage") {
    *text = RValue{};
    const int code = JS_ToString(text, &value);
    // A conversion that reports success but gives something other than a string is treated as a
    // failure too.
    if (code == JS_CONVERT_OK && text->Kind() == KIND_STRING) return true;
    if (text->Kind() != KIND_UNSET) text->Free();
    *text = RValue{};
    // An exception raised by the conversion itself is already pending and is left as it is;
    // throwing here would put a TypeError in its place. On failure text is back to a plain value,
    // so callers need not free it.
    if (code != JS_CONVERT_EXCEPTION) JS_ThrowTypeError(failure);
    return false;
}
bool ThisText(CInstance* self, RValue* text) {
    ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr) {
        *text = RValue{};
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    // Any object is converted, not just String objects, so the members built on this also work
    // when borrowed by another kind of object.
    return TextOf(JS_ObjectValue(o), text);
}
// The pointer belongs to text and is good only until text is freed or changed.
const char* Chars(const RValue& text) { return text.GetString() != nullptr ? text.GetString() : ""; }

// Standard UTF-8 of a code point; those from 0x1FFFFF up are dropped.
void PutCodePoint(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The top five bits go in the first byte and the low six in the second: 0xE9 gives C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Surrogates are not filtered out, because single units of a pair must be representable as
        // text: 0xD83D becomes ED A0 BD.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x1FFFFF) {
        // Three continuation bytes carry 18 bits and the rest goes in the lead byte: 0x1F600 gives
        // F0 9F 98 80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHigh(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// ToUint16; false with an exception pending.
bool ToUint16(const RValue& value, uint16_t* unit) {
    RValue number;
    const int code = JS_ToNumber(&number, &value);
    // The conversion may have run script, so a pending exception is checked for besides the
    // returned code.
    if (code == JS_CONVERT_EXCEPTION || JS_Unwinding()) {
        number.Free();
        return false;
    }
    const double d = code == JS_CONVERT_OK && number.Kind() == KIND_REAL ? number.val : 0.0;
    number.Free();
    if (!std::isfinite(d) || d == 0.0) {
        *unit = 0;
        return true;
    }
    // Reduced before the cast, since converting a double outside the range of uint16_t is
    // undefined. 65601 gives 65; -1 leaves -1 after fmod and becomes 65535 on the next line.
    double m = std::fmod(std::trunc(d), 65536.0);
    if (m < 0) m += 65536.0;
    *unit = static_cast<uint16_t>(m);
    return true;
}

// The position argument n as ToInteger (a missing one is undefined: 0).
double PositionOf(int32_t argc, RValue* args, int32_t n) { return JS_ToInteger(&Argument(argc, args, n)); }

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// White space of trim.
bool IsTrimSpace(uint32_t c) {
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 160 || c == 8232 || c == 8233;
}

// Maps code point by code point, so the number of code points never changes, though the byte
// length can. The reader's 0 marks the end of the text.
void MapCase(RValue& result, CInstance* self, bool upper) {
    RValue s;
    if (!ThisText(self, &s)) return;
    std::string out;
    out.reserve(std::strlen(Chars(s)));
    UTF8Reader reader(Chars(s));
    for (uint32_t c = reader.Next(); c != 0; c = reader.Next()) {
        const auto cp = static_cast<utf8proc_int32_t>(c);
        // Values above the Unicode range bypass the library tables and are kept as they are.
        utf8proc_int32_t mapped = c <= 0x10FFFF ? (upper ? utf8proc_toupper(cp) : utf8proc_tolower(cp)) : cp;
        // Unicode gives the sharp s no simple upper-case mapping (its upper
        // case is the two letters SS); the library's table maps it to the
        // capital sharp s, which one-to-one mapping leaves alone.
        if (upper && c == 0xDF) mapped = cp;
        // A negative mapping is not a code point, so the original is written instead.
        PutCodePoint(out, static_cast<uint32_t>(mapped >= 0 ? mapped : cp));
    }
    s.Free();
    SetText(result, out.c_str());
}

// The owned UTF-16 copy of a String object; null for any other object.
const C_UTF16String* UnitsOf(const ZZObjectBase* o) {
    if (!JS_ClassIs(o, "String")) return nullptr;
    const VariableListNode* node = JS_FindInternal(o, JS_Internal::PrimitiveValueUTF16);
    // Only an owned pointer is accepted, which is how JS_String_Construct stores the copy.
    if (node == nullptr || node->value.Kind() != KIND_PTR || (node->value.flags & RVF_OWNED) == 0) return nullptr;
    // The void pointer must be cast back to the same type it was stored from, RValuePointee,
    // before dynamic_cast can inspect it.
    return dynamic_cast<const C_UTF16String*>(static_cast<const RValuePointee*>(node->value.ptr));
}

}  // namespace

void JS_StringOfUnits(RValue* out, const uint16_t* units, int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        // The result is zero-terminated text, so a zero unit ends it. F_JS_String_charAt relies on
        // this: unit 0 gives the empty string.
        if (u == 0) break;
        // The bound is tested before the next unit is read, so a high surrogate in last place is
        // written alone.
        if (IsHigh(u) && i + 1 < count && IsLow(units[i + 1])) {
            // Each surrogate carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment skips the low half just used.
            PutCodePoint(text, 0x10000 + ((u - 0xD800) << 10) + (uint32_t{units[i + 1]} - 0xDC00));
            ++i;
        } else {
            // A high surrogate before a unit that is no low one keeps its own
            // form; the unit after it is read on the next step.
            PutCodePoint(text, u);
        }
    }
    out->Free();
    ZZSetString(out, text.c_str());
}

// ------------------------------------------------------------ start-up

void JS_InitString() {
    ZZObjectBase* prototype = nullptr;
    {
        RValue value;
        prototype = ZZNewObjectValue(&value);
    }
    // Published here for JS_String_Construct, which reads it from g_JSLibrary for every new String
    // object.
    g_JSLibrary.stringPrototype = prototype;
    prototype->AddString(JS_InternalName(JS_Internal::Class), "[[String]]", 0);
    prototype->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    prototype->AddReal("length", 0, 0);
    prototype->AddString(JS_InternalName(JS_Internal::PrimitiveValue), "", 0);
    // toString and valueOf share one native because both return the stored primitive text.
    static constexpr struct {
        const char* name;
        BuiltinProc native;
        int32_t length;
    } kMembers[] = {
        {"toString", F_JS_String_toString, 0},
        {"valueOf", F_JS_String_toString, 0},
        {"charAt", F_JS_String_charAt, 1},
        {"charCodeAt", F_JS_String_charCodeAt, 1},
        {"concat", F_JS_String_concat, 1},
        {"indexOf", F_JS_String_indexOf, 1},
        {"lastIndexOf", F_JS_String_lastIndexOf, 1},
        {"localeCompare", F_JS_String_localeCompare, 1},
        {"match", F_JS_Unimplemented, 1},
        {"replace", F_JS_String_replace, 1},
        {"search", F_JS_Unimplemented, 1},
        {"slice", F_JS_String_slice, 2},
        {"split", F_JS_String_split, 2},
        {"substring", F_JS_String_substring, 2},
        {"toLowerCase", F_JS_String_toLowerCase, 0},
        {"toLocaleLowerCase", F_JS_Unimplemented, 0},
        {"toUpperCase", F_JS_String_toUpperCase, 0},
        {"toLocaleUpperCase", F_JS_Unimplemented, 0},
        {"trim", F_JS_String_trim, 0},
    };
    for (const auto& m : kMembers)
        prototype->AddObject(m.name, JS_CreateCppFunction(m.native, m.length, false), PROP_HIDDEN);

    ZZObjectBase* constructor = JS_CreateCppFunction(F_JS_String_Call, 1, false);
    // Calling String as a function runs F_JS_String_Call and gives text; the pointer stored here
    // is the separate entry for construction, which gives an object.
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&JS_String_Construct), JS_ROLE_CONSTRUCT);
    constructor->AddObject("fromCharCode", JS_CreateCppFunction(F_JS_String_fromCharCode, 1, false), 0);
    // The slots have to exist before the reference below is taken.
    JS_EnsureReservedSlots(constructor);
    RValue& slot = constructor->slots[JS_SLOT_PROTOTYPE];
    slot.Free();
    slot.pObj = prototype;
    slot.flags = 0;
    // JS_HasInstance reads this slot, so instanceof String depends on it holding the prototype as
    // an object.
    slot.kind = KIND_OBJECT;
    prototype->AddObject("constructor", constructor, 0);
    // FindHook in the property code accepts a hook other than the default only when the registry
    // gives it this role.
    JS_Registry_Add(JS_FnKey(&JS_String_GetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("String", constructor, 0);
}

// ------------------------------------------------------- String objects

void JS_String_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RValue s;
    // Separates a call without arguments from one with an empty text; only the former skips the
    // conversion and the index entries below.
    const bool given = argc > 0 && args != nullptr;
    if (given) {
        s = RValue{};
        const int code = JS_ToString(&s, &args[0]);
        // These failures return before result is touched, so no half-built object is left in it.
        if (code != JS_CONVERT_OK || s.Kind() != KIND_STRING) {
            if (s.Kind() != KIND_UNSET) s.Free();
            if (code != JS_CONVERT_EXCEPTION) JS_ThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    } else {
        ZZSetString(&s, "");
    }
    JS_NewObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* o = result.pObj;
    o->AddString(JS_InternalName(JS_Internal::Class), "String", 0);
    o->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.stringPrototype, 0);
    o->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    JS_StorePointer(o, JS_Internal::GetOwnProperty, JS_FnKey(&JS_String_GetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    o->AddValue(JS_InternalName(JS_Internal::PrimitiveValue), s, 0);
    auto* units = new C_UTF16String(Chars(s));
    const int32_t n = units->count();
    RValue owned;
    // The cast to the base comes before the pointer turns into void, so that UnitsOf can cast back
    // to exactly that type.
    owned.ptr = static_cast<RValuePointee*>(units);
    owned.kind = KIND_PTR;
    owned.flags = RVF_OWNED;
    // The entry takes the copy over; it is deleted with the entry.
    o->AddValue(JS_InternalName(JS_Internal::PrimitiveValueUTF16), owned, RVF_OWNED);
    // The entries hold only undefined and serve to give each index a name on the object: "abc"
    // gets "0", "1" and "2". JS_String_GetOwnProperty sees the undefined and supplies the
    // character from the UTF-16 copy.
    if (given) {
        const RValue undefined;
        // Room for the ten digits of the largest int32_t and the terminator.
        char name[16];
        for (int32_t i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "%d", i);
            o->AddValue(name, undefined, PROP_ATTRIBUTES);
        }
    }
    // The length counts UTF-16 units, so one character beyond 0xFFFF adds 2. Its flags are 0,
    // which makes it neither writable, enumerable nor configurable.
    o->AddReal("length", n, 0);
    s.Free();
}

// Ordinary properties are tried first, as a named entry and then as a slot. One that holds
// undefined does not settle the matter, because the index entries made by the constructor look
// just like that; the name is then tried as a character index.
void JS_String_GetOwnProperty(ZZObjectBase* object, RValue* out, const char* name) {
    JS_PropertyName n(name);
    out->Free();
    out->kind = KIND_UNSET;
    if (const VariableListNode* node = JS_FindNamed(object, n)) {
        *out = node->value;
        if (out->Kind() != KIND_UNDEFINED) return;
    } else {
        const int32_t slot = n.SlotOn(object);
        if (slot >= 0) {
            const uint32_t kind = object->slots[slot].Kind();
            if (kind != KIND_UNDEFINED && kind != KIND_UNSET) {
                *out = object->slots[slot];
                return;
            }
        }
    }
    out->Free();
    out->kind = KIND_UNSET;
    RValue text;
    ZZSetString(&text, n.text);
    const double index = JS_ToInteger(&text);
    text.Free();
    char canonical[64];
    // The name is an index only if it is spelled exactly as the number prints: "01" prints as "1"
    // and is rejected, and so is "abc", which converts to 0. Dropping the sign rejects "-1" as
    // well; otherwise it would match and a negative index would reach the units below.
    std::snprintf(canonical, sizeof canonical, "%.0f", std::fabs(index));
    if (std::strcmp(canonical, n.text) != 0) return;
    const C_UTF16String* units = UnitsOf(object);
    if (units == nullptr) return;
    // From here the name is a valid index. One at or past the count reads as undefined rather than
    // absent, so JS_GetProperty stops here and does not go on to the prototype.
    out->kind = KIND_UNDEFINED;
    if (index < units->count()) {
        JS_StringOfUnits(out, units->units() + static_cast<int32_t>(index), 1);
        // Without the writable bit, CanPutGiven refuses an assignment to a character.
        out->flags = PROP_ENUMERABLE;
    }
}

// -------------------------------------------------------------- members

void F_JS_String_Call(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // An argument of kind unset is treated as missing, while undefined goes through the normal
    // conversion.
    if (argc < 1 || args == nullptr || args[0].Kind() == KIND_UNSET) {
        SetText(result, "");
        return;
    }
    RValue s;
    if (!TextOf(args[0], &s)) return;
    result.Free();
    // The text is moved out of s, which therefore has no Free of its own.
    result = std::move(s);
}

void F_JS_String_fromCharCode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // All units are gathered before converting, so a surrogate pair passed as two arguments joins
    // into one code point; converting them singly would write two separate surrogates.
    std::u16string units;
    for (int32_t i = 0; i < argc && args != nullptr; ++i) {
        uint16_t u = 0;
        if (!ToUint16(args[i], &u)) return;
        units += static_cast<char16_t>(u);
    }
    JS_StringOfUnits(&result, reinterpret_cast<const uint16_t*>(units.data()), static_cast<int32_t>(units.size()));
}

void F_JS_String_toString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = JS_SelfObject(self);
    // Unlike the members using ThisText, this one insists on a String object and reads its stored
    // primitive without any conversion.
    if (o == nullptr || !JS_ClassIs(o, "String")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const VariableListNode* node = JS_FindInternal(o, JS_Internal::PrimitiveValue);
    SetText(result, node != nullptr ? node->value.GetString() : "");
}

namespace {

// The code unit of this's text at argument 0; false when the member ends.
bool UnitAtArgument(CInstance* self, int32_t argc, RValue* args, uint16_t* unit) {
    RValue s;
    if (!ThisText(self, &s)) return false;
    // The position is range-checked as a double before it is cast, because a double beyond int32_t
    // cannot be converted. A position that fails the check gives unit 0, and charAt turns that
    // into the empty string.
    const double pos = PositionOf(argc, args, 0);
    *unit = pos >= 0 && pos < 2147483647.0 ? JS_CodeUnitAt(&s, static_cast<int32_t>(pos)) : 0;
    s.Free();
    // JS_ToInteger returns just a number, so a failure while converting the position shows only as
    // a pending exception.
    return !JS_Unwinding();
}

}  // namespace

void F_JS_String_charAt(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    uint16_t unit = 0;
    if (!UnitAtArgument(self, argc, args, &unit)) return;
    JS_StringOfUnits(&result, &unit, 1);
}

void F_JS_String_charCodeAt(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    uint16_t unit = 0;
    if (!UnitAtArgument(self, argc, args, &unit)) return;
    SetReal(result, unit);
}

void F_JS_String_concat(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    // Once the text is in a std::string s can go, so a failing argument in the loop leaves nothing
    // to free and result untouched.
    std::string text = Chars(s);
    s.Free();
    for (int32_t i = 0; i < argc && args != nullptr; ++i) {
        RValue t;
        if (!TextOf(args[i], &t)) return;
        text += Chars(t);
        t.Free();
    }
    SetText(result, text.c_str());
}

namespace {

// The UTF-16 copies of this's text and of argument 0's.
bool TwoCopies(CInstance* self, int32_t argc, RValue* args, std::unique_ptr<C_UTF16String>* s,
               std::unique_ptr<C_UTF16String>* t) {
    RValue a, b;
    // The object is converted before the argument. Both conversions can run script, so the order
    // is visible to it.
    if (!ThisText(self, &a)) return false;
    if (!TextOf(Argument(argc, args, 0), &b)) {
        a.Free();
        return false;
    }
    *s = std::make_unique<C_UTF16String>(Chars(a));
    *t = std::make_unique<C_UTF16String>(Chars(b));
    a.Free();
    b.Free();
    return true;
}

bool UnitsMatch(const C_UTF16String& s, const C_UTF16String& t, int32_t k) {
    // Does no bounds check: the caller must make sure that k plus the count of t does not exceed
    // the count of s.
    return std::memcmp(s.units() + k, t.units(), sizeof(uint16_t) * static_cast<size_t>(t.count())) == 0;
}

}  // namespace

void F_JS_String_indexOf(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    std::unique_ptr<C_UTF16String> s, t;
    if (!TwoCopies(self, argc, args, &s, &t)) return;
    const double pos = argc < 2 ? 0.0 : PositionOf(argc, args, 1);
    if (JS_Unwinding()) return;
    // Clamping comes before the cast, so an infinite position is harmless: it becomes the count,
    // where only an empty search text can still match.
    const auto start = static_cast<int32_t>(Clamp(pos, 0, s->count()));
    SetReal(result, s->IndexOf(*t, start));
}

void F_JS_String_lastIndexOf(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    std::unique_ptr<C_UTF16String> s, t;
    if (!TwoCopies(self, argc, args, &s, &t)) return;
    const double pos = argc < 2 ? s->count() : PositionOf(argc, args, 1);
    if (JS_Unwinding()) return;
    // The answer for no match is set first; the early return and the end of the loop both rely on
    // it.
    SetReal(result, -1);
    // The last place where t still fits, which keeps UnitsMatch within s. For "bc" in "abcabc"
    // without a position this is min(6, 6 - 2) = 4, where it matches at once. A longer t makes it
    // negative and ends the search.
    const double start = std::fmin(pos, static_cast<double>(s->count()) - t->count());
    if (start < 0) return;
    for (auto k = static_cast<int32_t>(start); k >= 0; --k) {
        if (UnitsMatch(*s, *t, k)) {
            result.val = k;
            return;
        }
    }
}

void F_JS_String_localeCompare(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue a, b;
    if (!ThisText(self, &a)) return;
    if (!TextOf(Argument(argc, args, 0), &b)) {
        a.Free();
        return;
    }
    // Compares bytes, with no language rules: "B" (0x42) sorts before "a" (0x61). Only the sign of
    // strcmp is defined, hence the reduction to -1, 0 and 1 below.
    const int c = std::strcmp(Chars(a), Chars(b));
    a.Free();
    b.Free();
    SetReal(result, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

namespace {

// The units [start, end) of this's text by slice's or substring's rule.
void Cut(RValue& result, CInstance* self, int32_t argc, RValue* args, bool substring) {
    RValue a;
    if (!ThisText(self, &a)) return;
    const C_UTF16String s(Chars(a));
    a.Free();
    const double len = s.count();
    double start = PositionOf(argc, args, 0);
    const RValue& endArgument = Argument(argc, args, 1);
    // A missing end and an explicit undefined both mean the end of the text.
    double end = endArgument.Kind() == KIND_UNDEFINED ? len : JS_ToInteger(&endArgument);
    // One check after both conversions is enough, as result has not been written yet and the text
    // was already released.
    if (JS_Unwinding()) return;
    if (substring) {
        start = Clamp(start, 0, len);
        end = Clamp(end, 0, len);
        // substring accepts its ends in either order: (4, 1) on "abcdef" becomes 1 to 4 and gives
        // "bcd".
        if (start > end) std::swap(start, end);
    } else {
        // slice counts negative positions from the end: (-3, -1) on "abcdef" becomes 3 to 5 and
        // gives "de". Going back past the beginning stops at 0.
        start = start < 0 ? std::fmax(len + start, 0) : std::fmin(start, len);
        end = end < 0 ? std::fmax(len + end, 0) : std::fmin(end, len);
    }
    // slice does not swap its ends, so a start behind the end gives a negative difference, which
    // becomes an empty text here.
    const double span = std::fmax(end - start, 0);
    s.ToUTF8(&result, static_cast<int32_t>(start), static_cast<int32_t>(span));
}

}  // namespace

void F_JS_String_slice(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Cut(result, self, argc, args, false);
}
void F_JS_String_substring(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Cut(result, self, argc, args, true);
}

void F_JS_String_toLowerCase(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    MapCase(result, self, false);
}
void F_JS_String_toUpperCase(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    MapCase(result, self, true);
}

// Works in one pass: leading white space is skipped, everything after it is copied, and end
// remembers the size just after the last character that is not white space.
void F_JS_String_trim(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    RValue s;
    if (!ThisText(self, &s)) return;
    std::string out;
    size_t end = 0;
    bool started = false;
    UTF8Reader reader(Chars(s));
    for (uint32_t c = reader.Next(); c != 0; c = reader.Next()) {
        if (!started && IsTrimSpace(c)) continue;
        started = true;
        PutCodePoint(out, c);
        if (!IsTrimSpace(c)) end = out.size();
    }
    s.Free();
    // Cuts the trailing white space: "  a b " is copied as "a b " with end at 3, leaving "a b".
    // Text of white space alone never moves end from 0 and gives an empty string.
    out.resize(end);
    SetText(result, out.c_str());
}

void F_JS_String_split(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    // Without a limit argument the largest uint32_t stands in for no limit.
    uint32_t lim = 0xFFFFFFFFu;
    if (argc >= 2) {
        RValue l;
        const int code = JS_ToUint32(&l, &args[1]);
        if (code == JS_CONVERT_EXCEPTION || JS_Unwinding()) {
            l.Free();
            s.Free();
            return;
        }
        lim = code == JS_CONVERT_OK && l.Kind() == KIND_REAL ? static_cast<uint32_t>(l.val) : 0;
        l.Free();
    }
    RValue r;
    if (!TextOf(Argument(argc, args, 0), &r)) {
        s.Free();
        return;
    }
    // Created only after all arguments have been converted, so a failed conversion leaves result
    // untouched.
    JS_CreateArray(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* a = result.pObj;
    // text and separator point into s and r, so neither may be used once finish has freed them.
    const char* text = Chars(s);
    const char* separator = Chars(r);
    const auto size = static_cast<int32_t>(std::strlen(text));
    // Adds one piece of the given number of bytes at the array's current length, and returns true
    // once the limit is reached. The copy in piece supplies the terminator that a slice of the
    // text lacks.
    auto append = [&](const char* from, int32_t bytes) {
        const std::string piece(from, static_cast<size_t>(bytes));
        RValue element;
        ZZSetString(&element, piece.c_str());
        RValue length;
        JS_Array_GetLength(&length, a);
        char name[16];
        std::snprintf(name, sizeof name, "%u", static_cast<uint32_t>(length.val));
        JS_Array_PutNamed(a, &element, name);
        element.Free();
        RValue now;
        JS_Array_GetLength(&now, a);
        return now.val >= lim;
    };
    auto finish = [&] {
        s.Free();
        r.Free();
    };
    // Has to come before any append, which tests the limit only after adding an element.
    if (lim == 0) return finish();
    if (argc < 1 || args == nullptr) {
        append(text, size);
        return finish();
    }
    if (size == 0) {
        // Empty text gives one empty element, except with an empty separator, which gives an empty
        // array.
        if (*separator != '\0') append(text, 0);
        return finish();
    }
    if (*separator == '\0') {
        // One element per UTF-16 unit: a supplementary character gives its
        // two surrogates, each in its own three-byte form.
        const C_UTF16String units(text);
        for (int32_t i = 0; i < units.count(); ++i) {
            RValue element;
            JS_StringOfUnits(&element, units.units() + i, 1);
            char name[16];
            std::snprintf(name, sizeof name, "%d", i);
            JS_Array_PutNamed(a, &element, name);
            element.Free();
            // Tested after the element is stored; that is enough because a limit of 0 has already
            // returned.
            if (static_cast<uint32_t>(i) + 1 >= lim) break;
        }
        return finish();
    }
    // p is where the current piece begins and q is the place being tried, both in bytes. For "a,b"
    // and ",", the match at 1 ends at 2, so "a" is added and both move to 2; q then runs to the
    // end and "b" is left for the last append.
    int32_t p = 0, q = 0;
    while (q != size) {
        const std::unique_ptr<JS_SplitMatchRecord> z = JS_SplitMatch(text, q, separator);
        // A match that ends where the piece begins would consume nothing; moving q on keeps the
        // loop from standing still.
        if (z == nullptr || z->endIndex == p) {
            ++q;
            continue;
        }
        // Reaching the limit ends the call here, without the remaining text.
        if (append(text + p, q - p)) return finish();
        p = z->endIndex;
        q = p;
    }
    // The rest is added even when empty, so "a," gives "a" and an empty element.
    append(text + p, size - p);
    finish();
}

void F_JS_String_replace(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue s, p;
    if (!ThisText(self, &s)) return;
    if (!TextOf(Argument(argc, args, 0), &p)) {
        s.Free();
        return;
    }
    const std::string text = Chars(s), pattern = Chars(p);
    // The pattern is plain text and only its first occurrence is replaced. An empty pattern is
    // found at 0, which puts the replacement in front of the text.
    const size_t pos = text.find(pattern);
    if (pos == std::string::npos) {
        p.Free();
        result.Free();
        // Nothing to replace: the text itself becomes the result, and the second argument is
        // neither called nor converted.
        result = std::move(s);
        return;
    }
    // These are independent copies, so s and p can be freed in either branch before the result is
    // put together.
    const std::string before = text.substr(0, pos), after = text.substr(pos + pattern.size());
    std::string out = before;
    const RValue& replacer = Argument(argc, args, 1);
    if (JS_IsCallable(&replacer)) {
        // The replacer receives the matched text, its position and the whole text. The first and
        // last are copies with content to release after the call; the number in the middle has
        // none.
        RValue call[3] = {p, JS_RealValue(static_cast<double>(pos)), s};
        RValue answer;
        JS_CallFunctionValue(JS_SelfObject(self), &answer, &replacer, 3, call);
        call[0].Free();
        call[2].Free();
        s.Free();
        p.Free();
        // Checked before the answer is used, since converting it could run more script while an
        // exception is pending.
        if (JS_Unwinding()) {
            answer.Free();
            return;
        }
        RValue replacement;
        const bool ok = TextOf(answer, &replacement);
        answer.Free();
        if (!ok) return;
        // The replacer's text goes in literally; "$" sequences are expanded only for a replacement
        // given as text.
        out += Chars(replacement);
        replacement.Free();
    } else {
        s.Free();
        p.Free();
        RValue t;
        if (!TextOf(replacer, &t)) return;
        // Replacing "b" in "abc" by "[$&$']" writes "[", the match "b", the following text "c" and
        // "]", so the result is "a[bc]c".
        for (const char* c = Chars(t); *c != '\0'; ++c) {
            if (*c != '$') {
                out += *c;
                continue;
            }
            switch (c[1]) {
                case '$':
                    out += '$';
                    break;
                case '&':
                    out += pattern;
                    break;
                case '`':
                    out += before;
                    break;
                case '\'':
                    out += after;
                    break;
                // The continue belongs to the for loop and bypasses the extra step below; taking
                // both steps would carry c past the terminator.
                case '\0':
                    out += '$';
                    continue;  // the "$" ended the pattern
                default:
                    // An unknown sequence is kept whole, so "$1" stays "$1".
                    out += '$';
                    out += c[1];
                    break;
            }
            // Steps over the character after the "$", which the switch has already dealt with.
            ++c;
        }
        t.Free();
    }
    out += after;
    SetText(result, out.c_str());
}
