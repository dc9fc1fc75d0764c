/*
 * Builds the script Array constructor, its prototype and its members, and creates new arrays for
 * the rest of the program. JS_InitArray sets up the prototype that JS_CreateArray links into new
 * arrays, so it has to run first. One group of members works on any object through "length" and
 * index names (LengthOf, Get, Has, Put, Delete, PutLength); the other reads the element slots
 * directly. Script code called on the way may throw or change the array, so the loops test
 * JS_Unwinding and fetch the storage again after calls. Results go into the caller's result value,
 * which is released before it is overwritten.
 */
#include "Files/Javascript/Javascript_ArrayLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Function.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Javascript/Javascript_Text.h"
#include "Platform/MemoryManager.h"

namespace {

const RValue kUndefined;

const RValue& Argument(int32_t argc, RValue* args, int32_t n) {
    // Returns a reference into args or to the shared undefined value, so it is good only as long
    // as args is.
    return argc > n && args != nullptr ? args[n] : kUndefined;
}

void SetReal(RValue& result, double d) {
    result.Free();
    result.val = d;
    result.kind = KIND_REAL;
}
void SetBool(RValue& result, bool b) {
    result.Free();
    result.val = b ? 1.0 : 0.0;
    result.kind = KIND_BOOL;
}
void SetObject(RValue& result, ZZObjectBase* object) {
    result.Free();
    result.pObj = object;
    result.kind = KIND_OBJECT;
}

void MarkPrototypes(void*) {
    // Run by the collector to keep both prototypes alive while nothing in a script refers to them;
    // either may still be null before its library is set up.
    for (ZZObjectBase* o : {g_JSLibrary.arrayPrototype, g_JSLibrary.stringPrototype}) {
        if (o != nullptr) Collector_MarkObject(o);
    }
}

// The decimal name of index k, as the generic members write it.
struct IndexName {
    // A 32-bit number needs at most 10 digits and the terminator. Callers pass the text of a
    // temporary, which lives until the end of the full expression, so the pointer must not be
    // stored.
    explicit IndexName(uint32_t k) { std::snprintf(text, sizeof text, "%u", k); }
    char text[32];
};

// ----------------------------------------------------- generic steps

// The this object of a member; null after TypeError "NoMessage".
ZZObjectBase* SelfOrThrow(CInstance* self) {
    ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr) JS_ThrowTypeError("NoMessage");
    return o;
}

// len of a generic member: "length" through ZZGetUint32. False after the
// RangeError of a length past the element limit or with an exception
// pending (a getter that threw).
bool LengthOf(ZZObjectBase* o, uint32_t* len) {
    RValue v = JS_Unset();
    JS_Get(o, &v, "length");
    // Tested before the conversion, since a getter that threw leaves no usable length. Bounding
    // len by the limit here also lets the members do index arithmetic in 32 bits.
    if (JS_Unwinding()) {
        v.Free();
        return false;
    }
    *len = ZZGetUint32(&v, 0);
    v.Free();
    if (*len > static_cast<uint32_t>(JS_ELEMENT_LIMIT)) {
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    return true;
}

// The value stays unset when nothing answers for the index, which lets callers tell a hole from a
// stored undefined. The caller releases it.
RValue Get(ZZObjectBase* o, uint32_t k) {
    RValue v = JS_Unset();
    JS_Get(o, &v, IndexName(k).text);
    return v;
}
bool Has(ZZObjectBase* o, uint32_t k) {
    // A stored undefined counts as present; only an answer still unset means absent. The moving
    // loops use this to carry holes along instead of filling them.
    RValue v = JS_Unset();
    JS_GetProperty(o, &v, IndexName(k).text);
    const bool present = v.Kind() != KIND_UNSET;
    v.Free();
    return present;
}
void Put(ZZObjectBase* o, uint32_t k, const RValue& v) { JS_Put(o, &v, IndexName(k).text, false); }
void Delete(ZZObjectBase* o, uint32_t k) {
    RValue answer;
    JS_DefaultDelete(o, &answer, IndexName(k).text, true);
    answer.Free();
}
// Writes "length". An array's own "length" is an accessor whose read gives
// a plain number without the writable bit, which a [[Put]] would refuse;
// arrays therefore take the setter of that accessor directly.
void PutLength(ZZObjectBase* o, uint32_t n) {
    RValue number = JS_RealValue(n);
    if (JS_ClassIs(o, "Array") && JS_ElementsOf(o) != nullptr) {
        RValue unused;
        // On an array this is also what drops elements: a smaller n releases the slots past it. n
        // comes from LengthOf or a checked sum, so it is within the limit.
        JS_Array_SetLength(unused, JS_AsSelf(o), JS_AsSelf(o), 1, &number);
        return;
    }
    JS_Put(o, &number, "length", false);
}

// The text of value into text (a string); false after TypeError failure, or
// with the exception pending.
bool TextOf(const RValue& value, RValue* text, const char* failure) {
    *text = RValue{};
    const int code = JS_ToString(text, &value);
    if (code == JS_CONVERT_OK && text->Kind() == KIND_STRING) return true;
    // A conversion that succeeded but gave no string is released too, so on failure the caller has
    // nothing to free. A pending exception is left as it is rather than replaced by the TypeError.
    if (text->Kind() != KIND_UNSET) text->Free();
    *text = RValue{};
    if (code != JS_CONVERT_EXCEPTION && failure != nullptr) JS_ThrowTypeError(failure);
    return false;
}

void Append(TextBuffer& buffer, const char* text) {
    if (text == nullptr) return;
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    // Only the characters are copied, without a terminator; length is moved on by hand, and
    // SetBufferText closes the text at the end.
    std::memcpy(buffer.Reserve(n), text, static_cast<size_t>(n));
    buffer.length += n;
}

void SetBufferText(RValue& result, TextBuffer& buffer) {
    *buffer.Reserve(0) = '\0';
    result.Free();
    // The text has to reach result before the buffer is released on the next line.
    ZZSetString(&result, buffer.data);
    buffer.Free();
}

// relative(x) of slice and splice.
uint32_t Relative(int32_t x, uint32_t len) {
    if (x < 0) {
        // The sum is made in 64 bits so that it can go below zero. With len 5, -2 gives 3, -9
        // gives 0 and 7 gives 5; the answer is in 0..len, so len minus it cannot wrap.
        const int64_t r = int64_t{len} + x;
        return r > 0 ? static_cast<uint32_t>(r) : 0;
    }
    return static_cast<uint32_t>(x) < len ? static_cast<uint32_t>(x) : len;
}
// A position argument; one that was not passed counts as 0.
int32_t PositionArgument(int32_t argc, RValue* args, int32_t n) { return argc > n ? ZZGetInt32(args, n) : 0; }

// Defines element n of the array made by slice or splice.
void DefineElement(ZZObjectBase* a, uint32_t n, RValue v) {
    // Takes its own copy of v, so changing the flags does not touch the source element. Callers
    // hand over a value fresh from Get and have nothing left to free.
    v.flags |= PROP_ATTRIBUTES;
    JS_DefineOwnProperty(a, IndexName(n).text, &v, false);
    v.Free();
}

// ----------------------------------------------------- element steps

// A real's payload truncated toward zero to int32; NaN and values out of
// range give the most negative integer.
int32_t TruncatedInt32(double d) {
    // The test is written as a negation so that NaN, which fails both comparisons, is caught with
    // the values out of range. The lower bound is one below INT32_MIN because -2147483648.5 still
    // truncates into range.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

int32_t CountOf(const ZZObjectBase* elements) { return elements != nullptr ? elements->slotCount : 0; }

// The element at i as the walks see it: a copy, or unset past the count.
RValue ElementAt(CInstance* self, int32_t i) {
    // The element object is looked up for each element, since a callback may have shrunk the array
    // or moved its slots since the last one.
    const ZZObjectBase* e = JS_ElementsOf(JS_SelfObject(self));
    if (e == nullptr || i < 0 || i >= e->slotCount) return JS_Unset();
    return e->slots[i];
}

bool CallableArgument(int32_t argc, RValue* args, const char* member) {
    if (argc >= 1 && args != nullptr && JS_IsCallable(&args[0])) return true;
    JS_ThrowTypeError((std::string("Could not call comparison function from Array.prototype.") + member).c_str());
    return false;
}

enum class Walk { Every, Some, ForEach, Map, Filter };

// Runs the callback over the elements with (element, index, object). The count is taken once:
// elements a callback appends are not visited, and ones it removes read as unset. For Every and
// Some, result is preset to the answer of an early stop and switched at the end when nothing
// stopped the walk, so an empty array gives true for every and false for some.
void CallbackWalk(Walk which, const char* member, RValue& result, CInstance* self, int32_t argc, RValue* args) {
    ZZObjectBase* o = JS_SelfObject(self);
    const int32_t count = CountOf(JS_ElementsOf(o));
    if (!CallableArgument(argc, args, member)) return;
    // A this argument that is not an object counts as none; it is not converted.
    ZZObjectBase* thisArg = argc >= 2 && args[1].Kind() == KIND_OBJECT ? args[1].pObj : nullptr;
    RValue made;
    ZZObjectBase* a = nullptr;
    switch (which) {
        case Walk::Every:
            SetBool(result, false);
            break;
        case Walk::Some:
            SetBool(result, true);
            break;
        case Walk::ForEach:
            result.Free();
            break;
        case Walk::Map:
        case Walk::Filter:
            JS_CreateArray(made, nullptr, nullptr, 0, nullptr);
            a = made.pObj;
            result.Free();
            // result now holds the new array and a stays a plain pointer to it, so result must not
            // be overwritten while the walk runs.
            result = std::move(made);
            break;
    }
    const RValue function = args[0];
    for (int32_t i = 0; i < count; ++i) {
        RValue element = ElementAt(self, i);
        if (element.Kind() == KIND_UNSET) {  // a hole, or past a shrunk count
            // The unset value is stored at the same index so that positions and count carry over:
            // mapping 1, hole, 3 gives three elements with a hole in the middle. Indexes lost to a
            // shrink during the walk become holes as well.
            if (which == Walk::Map) JS_Array_PutNamed(a, &element, IndexName(static_cast<uint32_t>(i)).text);
            continue;
        }
        RValue call[3] = {element, JS_RealValue(i), o != nullptr ? JS_ObjectValue(o) : RValue{}};
        RValue answer;
        const int code = JS_CallFunctionValue(thisArg, &answer, &function, 3, call);
        call[0].Free();
        // The exception stays pending for the caller. result keeps what was prepared above: the
        // preset answer, or the array as far as it was filled.
        if (code == JS_CALL_EXCEPTION || JS_Unwinding()) {
            answer.Free();
            element.Free();
            return;
        }
        switch (which) {
            case Walk::Every:
                if (!JS_ToBoolean(&answer)) {
                    answer.Free();
                    element.Free();
                    return;
                }
                break;
            case Walk::Some:
                if (JS_ToBoolean(&answer)) {
                    answer.Free();
                    element.Free();
                    return;
                }
                break;
            case Walk::ForEach:
                break;
            case Walk::Map:
                JS_Array_PutNamed(a, &answer, IndexName(static_cast<uint32_t>(i)).text);
                break;
            case Walk::Filter:
                if (JS_ToBoolean(&answer)) {
                    // The current count of the new array is the next free index, so accepted
                    // elements are packed: 5, hole, 8 with both accepted gives 5, 8. The element
                    // itself is stored, not the callback's answer.
                    JS_Array_PutNamed(a, &element, IndexName(static_cast<uint32_t>(CountOf(JS_ElementsOf(a)))).text);
                }
                break;
        }
        answer.Free();
        element.Free();
    }
    if (which == Walk::Every) SetBool(result, true);
    if (which == Walk::Some) SetBool(result, false);
}

// Folds the elements into one value with (accumulator, element, index, object), from either end.
// As in CallbackWalk the count is fixed at the start, and elements that are unset when their turn
// comes are skipped. result is written only after the last call, so an exception leaves it
// untouched.
void ReduceWalk(bool right, RValue& result, CInstance* self, int32_t argc, RValue* args) {
    ZZObjectBase* o = JS_SelfObject(self);
    const int32_t count = CountOf(JS_ElementsOf(o));
    if (!CallableArgument(argc, args, right ? "reduceRight" : "reduce")) return;
    RValue accumulator;
    int32_t i = right ? count - 1 : 0;
    // An initial value counts as passed whenever a second argument is there, even an undefined
    // one; the walk then covers the whole range, and with no elements it is the result.
    if (argc >= 2) {
        accumulator = args[1];
    } else {
        if (count == 0) {
            JS_ThrowTypeError("NoMessage");
            return;
        }
        accumulator = ElementAt(self, i);
        // The first element went into the accumulator, so the walk starts beside it: with 3
        // elements, reduceRight takes element 2 and begins at index 1.
        i += right ? -1 : 1;
    }
    const RValue function = args[0];
    for (; right ? i >= 0 : i < count; i += right ? -1 : 1) {
        RValue element = ElementAt(self, i);
        if (element.Kind() == KIND_UNSET) continue;
        RValue call[4] = {accumulator, element, JS_RealValue(i), o != nullptr ? JS_ObjectValue(o) : RValue{}};
        RValue answer;
        const int code = JS_CallFunctionValue(nullptr, &answer, &function, 4, call);
        // The call array holds its own copies, so they are released apart from accumulator, which
        // is still needed until the answer replaces it.
        call[0].Free();
        call[1].Free();
        element.Free();
        if (code == JS_CALL_EXCEPTION || JS_Unwinding()) {
            answer.Free();
            accumulator.Free();
            return;
        }
        accumulator.Free();
        accumulator = std::move(answer);
    }
    result.Free();
    result = std::move(accumulator);
}

// The array's companion object in slot 0: "constructor" the array (flags 6)
// and "[[Prototype]]" Object.prototype.
void AddArrayCompanion(ZZObjectBase* array) {
    RValue value;
    ZZObjectBase* companion = ZZNewObjectValue(&value);
    companion->AddObject("constructor", array, PROP_HIDDEN);
    companion->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    // Slot 0 must already exist, so JS_EnsureReservedSlots has to run on the array before this.
    RValue& slot = array->slots[JS_SLOT_PROTOTYPE];
    slot.Free();
    slot.pObj = companion;
    slot.flags = 0;
    slot.kind = KIND_OBJECT;
}

void LengthGetter(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    JS_Array_GetLength(&result, JS_SelfObject(self));
}

// A new array whose elements are copies of the values with flags.
void ArrayOfValues(RValue& result, int32_t argc, RValue* args, uint32_t flags) {
    JS_CreateArray(result, nullptr, nullptr, argc, nullptr);
    // A count past the limit has thrown in JS_CreateArray and left no object. Otherwise the
    // storage was made for argc elements, so the slots can be filled directly without growing.
    if (result.Kind() != KIND_OBJECT) return;
    ZZObjectBase* elements = JS_ElementsOf(result.pObj);
    for (int32_t i = 0; i < argc; ++i) {
        elements->slots[i] = args[i];
        elements->slots[i].flags = flags;
    }
}

// Carries the script function through the untyped context pointer of the sort. It lives on the
// stack of F_JS_Array_sort, which outlasts the sorting.
struct FunctionContext {
    ZZObjectBase* function;
};
int CompareDefault(void*, const RValue* x, const RValue* y) { return JS_SortCompareDefault(x, y); }
int CompareFunction(void* context, const RValue* x, const RValue* y) {
    return JS_SortCompareWithFunction(static_cast<FunctionContext*>(context)->function, x, y);
}

void SwapValues(RValue* values, int32_t a, int32_t b) {
    // Without this test a value would be moved onto itself in the middle of the exchange.
    if (a == b) return;
    RValue t = std::move(values[a]);
    values[a] = std::move(values[b]);
    values[b] = std::move(t);
}

}  // namespace

// ---------------------------------------------------------------- makers

void JS_CreateArray(RValue& result, CInstance*, CInstance*, int32_t n, RValue*) {
    // The limit is checked before anything is made, so a refused count leaves result undefined
    // with RangeError pending, and callers with a variable count must look at it before using
    // pObj.
    if (n < 0 || n > JS_ELEMENT_LIMIT) {
        result.Free();
        JS_ThrowRangeError("NoMessage");
        return;
    }
    JS_NewObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* a = result.pObj;
    a->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.arrayPrototype, 0);
    a->AddString(JS_InternalName(JS_Internal::Class), "Array", 0);
    a->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // These two hooks make digit names reach the element storage; without them "0" would be an
    // ordinary property that length and the element members do not see.
    JS_StorePointer(a, JS_Internal::GetOwnProperty, JS_FnKey(&JS_Array_GetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    JS_StorePointer(a, JS_Internal::DefineOwnProperty, JS_FnKey(&JS_Array_DefineOwnProperty),
                    JS_ROLE_DEFINE_OWN_PROPERTY);
    a->AddObject("length", JS_CreateNativeAccessor(LengthGetter, JS_Array_SetLength), PROP_HIDDEN);
    // The reserved slots must exist before the companion goes into slot 0 and the element object
    // into slot 1.
    JS_EnsureReservedSlots(a);
    AddArrayCompanion(a);
    RValue& slot = a->slots[JS_SLOT_ELEMENTS];
    slot.Free();
    // The n elements begin as holes, not undefined: new Array(3) has length 3, but forEach calls
    // nothing for it.
    slot.pObj = JS_NewElementObject(n, KIND_UNSET);
    slot.flags = 0;
    slot.kind = KIND_OBJECT;
}

void F_JS_NewArray(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // Elements of an array literal carry PROP_ATTRIBUTES, while those from the constructor carry
    // PROP_HIDDEN. A null args makes an empty array whatever argc says.
    ArrayOfValues(result, args != nullptr ? argc : 0, args, PROP_ATTRIBUTES);
}

// Builds the prototype and constructor and publishes them in g_JSLibrary and the global object. It
// reads g_JSLibrary.objectPrototype, which must be set before. Running it again makes a fresh
// pair, while arrays made earlier keep the old prototype.
void JS_InitArray() {
    static bool rooted = false;
    // The root callback reads g_JSLibrary at each collection, so one registration also serves a
    // prototype made by a later call.
    if (!rooted) {
        Collector_AddRoots(MarkPrototypes, nullptr);
        rooted = true;
    }
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* prototype = made.pObj;
    // Stored before the constructor and members are allocated, so from here on MarkPrototypes can
    // reach the prototype.
    g_JSLibrary.arrayPrototype = prototype;
    prototype->AddString(JS_InternalName(JS_Internal::Class), "[[Array]]", 0);
    prototype->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);

    ZZObjectBase* constructor = JS_CreateCppFunction(F_JS_Array_Construct, 0, false);
    prototype->AddObject("constructor", constructor, 0);
    // A new member needs just a row here; the loop below turns each row into a function object on
    // the prototype.
    static constexpr struct {
        const char* name;
        BuiltinProc native;
        int32_t length;
    } kMembers[] = {
        {"toString", F_JS_Array_toString, 0},       {"toLocaleString", F_JS_Array_toLocaleString, 0},
        {"concat", F_JS_Array_concat, 1},           {"join", F_JS_Array_join, 0},
        {"pop", F_JS_Array_pop, 0},                 {"push", F_JS_Array_push, 1},
        {"reverse", F_JS_Array_reverse, 0},         {"shift", F_JS_Array_shift, 0},
        {"slice", F_JS_Array_slice, 2},             {"sort", F_JS_Array_sort, 1},
        {"splice", F_JS_Array_splice, 2},           {"unshift", F_JS_Array_unshift, 1},
        {"indexOf", F_JS_Array_indexOf, 1},         {"lastIndexOf", F_JS_Array_lastIndexOf, 1},
        {"every", F_JS_Array_every, 1},             {"some", F_JS_Array_some, 1},
        {"forEach", F_JS_Array_forEach, 1},         {"map", F_JS_Array_map, 1},
        {"filter", F_JS_Array_filter, 1},           {"reduce", F_JS_Array_reduce, 1},
        {"reduceRight", F_JS_Array_reduceRight, 1},
    };
    for (const auto& m : kMembers)
        prototype->AddObject(m.name, JS_CreateCppFunction(m.native, m.length, false), PROP_HIDDEN);

    constructor->AddObject("isArray", JS_CreateCppFunction(F_JS_Array_isArray, 0, false), 0);
    // The same native function answers a plain call and new, so Array(3) and new Array(3) build
    // the same array.
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&F_JS_Array_Construct), JS_ROLE_CONSTRUCT);
    JS_EnsureReservedSlots(constructor);
    RValue& slot = constructor->slots[JS_SLOT_PROTOTYPE];
    slot.Free();
    slot.pObj = prototype;
    slot.flags = 0;
    slot.kind = KIND_OBJECT;
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("Array", constructor, 0);
}

// ------------------------------------------------------------ constructor

void F_JS_Array_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (args == nullptr) argc = 0;
    // A single argument is read as a length, whatever its kind: Array(3) has three holes, while
    // Array(3, 4) has the elements 3 and 4. Without arguments the array is empty.
    if (argc == 1) {
        const uint32_t n = ZZGetUint32(args, 0);
        if (n > static_cast<uint32_t>(JS_ELEMENT_LIMIT)) {
            result.Free();
            JS_ThrowRangeError("NoMessage");
            return;
        }
        JS_CreateArray(result, nullptr, nullptr, static_cast<int32_t>(n), nullptr);
        return;
    }
    ArrayOfValues(result, argc, args, PROP_HIDDEN);
}

void F_JS_Array_isArray(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // Goes by the class text, so Array.prototype, whose class is "[[Array]]", gives false, as does
    // an Arguments object of another class.
    SetBool(result, argc >= 1 && args != nullptr && args[0].Kind() == KIND_OBJECT && args[0].pObj != nullptr &&
                        JS_ClassIs(args[0].pObj, "Array"));
}

// -------------------------------------------------------- generic members

void F_JS_Array_join(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    // Joins the text of the elements through names, so it also serves objects that merely have a
    // length. Errors leave result untouched, because the text is gathered in a buffer and handed
    // over at the end.
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t len = 0;
    if (o == nullptr || !LengthOf(o, &len)) return;
    RValue separator;
    if (argc < 1 || args == nullptr) {
        ZZSetString(&separator, ",");
    } else if (!TextOf(args[0], &separator, "Array.join : toString on seperator caused exception")) {
        return;
    }
    TextBuffer buffer;
    bool afterHole = false;
    for (uint32_t k = 0; k < len; ++k) {
        // No separator follows a hole, so 1, hole, 3 gives "1,3", while 1, undefined, 3 gives
        // "1,,3" since undefined adds an empty text but keeps its separators.
        if (k > 0 && !afterHole) Append(buffer, separator.GetString());
        RValue v = Get(o, k);
        afterHole = v.Kind() == KIND_UNSET;
        // Reading an element can run a getter that throws; the separator and the buffer are owned
        // here and have to be released on each way out.
        if (JS_Unwinding()) {
            v.Free();
            separator.Free();
            buffer.Free();
            return;
        }
        if (v.Kind() != KIND_UNDEFINED && v.Kind() != KIND_NULL && v.Kind() != KIND_UNSET) {
            RValue text;
            const bool ok = TextOf(v, &text, "Array.join : toString on element caused exception");
            v.Free();
            if (!ok) {
                separator.Free();
                buffer.Free();
                return;
            }
            Append(buffer, text.GetString());
            text.Free();
        }
        v.Free();
    }
    separator.Free();
    SetBufferText(result, buffer);
}

void F_JS_Array_toLocaleString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    // Like join with a fixed comma, but the text of an element comes from its own toLocaleString
    // method, called on the element turned into an object.
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t len = 0;
    if (o == nullptr || !LengthOf(o, &len)) return;
    TextBuffer buffer;
    bool afterHole = false;
    for (uint32_t k = 0; k < len; ++k) {
        if (k > 0 && !afterHole) Append(buffer, ",");
        RValue v = Get(o, k);
        afterHole = v.Kind() == KIND_UNSET;
        if (v.Kind() == KIND_UNDEFINED || v.Kind() == KIND_NULL || v.Kind() == KIND_UNSET) {
            v.Free();
            continue;
        }
        RValue object;
        // null and undefined were skipped above, as they have no object form; another value that
        // cannot be converted ends the whole call.
        if (F_JS_ToObject(&object, &v) != JS_CONVERT_OK || object.Kind() != KIND_OBJECT) {
            object.Free();
            v.Free();
            buffer.Free();
            JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
            return;
        }
        v.Free();
        RValue f = JS_Unset();
        JS_Get(object.pObj, &f, "toLocaleString");
        if (JS_IsCallable(&f)) {
            RValue answer;
            JS_Call(object.pObj, &answer, f.pObj, 0, nullptr);
            // Tested before the answer is read, as a method that threw has given no usable text.
            if (JS_Unwinding()) {
                answer.Free();
                f.Free();
                object.Free();
                buffer.Free();
                return;
            }
            // An answer that is itself an object adds nothing to the text, and so does an element
            // without a callable toLocaleString; the comma before it remains.
            if (answer.Kind() != KIND_OBJECT) Append(buffer, ZZGetString(&answer, 0));
            answer.Free();
        }
        f.Free();
        object.Free();
    }
    SetBufferText(result, buffer);
}

void F_JS_Array_pop(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t len = 0;
    if (o == nullptr || !LengthOf(o, &len)) return;
    // Released before the length test, so popping an empty array returns undefined and leaves its
    // length unwritten.
    result.Free();
    if (len == 0) return;
    RValue v = Get(o, len - 1);
    // A hole at the end is handed out as undefined, since unset is an internal mark that must not
    // reach a script.
    if (v.Kind() == KIND_UNSET) v = RValue{};
    result = std::move(v);
    result.flags = 0;
    Delete(o, len - 1);
    // On an array this step removes the last slot, so it must come after the value has been read.
    PutLength(o, len - 1);
}

void F_JS_Array_push(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t n = 0;
    if (o == nullptr || !LengthOf(o, &n)) return;
    for (int32_t i = 0; i < argc && args != nullptr; ++i) {
        // Checked for each argument in turn: those before the limit are already stored when the
        // RangeError comes, and result stays as it was.
        if (n >= static_cast<uint32_t>(JS_ELEMENT_LIMIT)) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        Put(o, n, args[i]);
        // A failed write stops the loop before the length is written, so "length" is not set to
        // cover an element that was refused.
        if (JS_Unwinding()) return;
        ++n;
    }
    PutLength(o, n);
    SetReal(result, n);
}

void F_JS_Array_reverse(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t len = 0;
    if (o == nullptr || !LengthOf(o, &len)) return;
    // With an odd length the middle element stays: 5 elements exchange 0 with 4 and 1 with 3.
    const uint32_t middle = len / 2;
    for (uint32_t lower = 0; lower < middle; ++lower) {
        const uint32_t upper = len - lower - 1;
        // Both values are read before either write, since the first write overwrites one of them.
        RValue lowerValue = Get(o, lower);
        RValue upperValue = Get(o, upper);
        const bool lowerExists = Has(o, lower);
        const bool upperExists = Has(o, upper);
        // A hole changes sides with its partner: when one of the pair exists, it moves across and
        // its old place is deleted. When neither exists there is nothing to do.
        if (lowerExists) {
            Put(o, upper, lowerValue);
            if (upperExists) {
                Put(o, lower, upperValue);
            } else {
                Delete(o, lower);
            }
        } else if (upperExists) {
            Put(o, lower, upperValue);
            Delete(o, upper);
        }
        lowerValue.Free();
        upperValue.Free();
        if (JS_Unwinding()) return;
    }
    SetObject(result, o);
}

void F_JS_Array_shift(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t len = 0;
    if (o == nullptr || !LengthOf(o, &len)) return;
    // Released early, so an empty array and an exception in the loop both leave undefined. The
    // first element is kept aside and handed over after the last step.
    result.Free();
    if (len == 0) {
        PutLength(o, 0);
        return;
    }
    RValue first = Get(o, 0);
    if (first.Kind() == KIND_UNSET) first = RValue{};
    first.flags = 0;
    // Goes upward so that an element is read before the next step overwrites it: 1 goes to 0, then
    // 2 to 1. A missing element deletes its target, which moves the hole down.
    for (uint32_t k = 1; k < len; ++k) {
        if (Has(o, k)) {
            RValue v = Get(o, k);
            Put(o, k - 1, v);
            v.Free();
        } else {
            Delete(o, k - 1);
        }
        if (JS_Unwinding()) {
            first.Free();
            return;
        }
    }
    // After the loop the last element exists twice, at len - 1 and len - 2; the old copy goes and
    // the length follows.
    Delete(o, len - 1);
    PutLength(o, len - 1);
    result = std::move(first);
}

void F_JS_Array_slice(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t len = 0;
    if (o == nullptr || !LengthOf(o, &len)) return;
    JS_CreateArray(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* a = result.pObj;
    uint32_t k = Relative(PositionArgument(argc, args, 0), len);
    // With len 5, slice(1, -1) gives k 1 and final 4, so elements 1, 2 and 3 are copied. When
    // final is not above k the result is an empty array.
    const uint32_t final = argc < 2 ? len : Relative(PositionArgument(argc, args, 1), len);
    for (uint32_t n = 0; k < final; ++k, ++n) {
        // n moves on even when the element is missing, so the distances between copied elements
        // stay as in the source.
        if (Has(o, k)) DefineElement(a, n, Get(o, k));
        if (JS_Unwinding()) return;
    }
}

void F_JS_Array_splice(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = SelfOrThrow(self);
    uint32_t len = 0;
    if (o == nullptr || !LengthOf(o, &len)) return;
    if (args == nullptr) argc = 0;
    JS_CreateArray(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* a = result.pObj;
    // Works in four steps: copy the elements to be removed into result, move the tail by the
    // difference, write the new items into the gap, set the length. The tail moves before the
    // items are written, or they would overwrite it.
    const uint32_t actualStart = Relative(PositionArgument(argc, args, 0), len);
    const int32_t dc = PositionArgument(argc, args, 1);
    const uint32_t room = len - actualStart;
    // The count is held between 0 and the elements left after the start, so the later subtractions
    // from len cannot wrap. splice(2) alone removes nothing, as a missing count is 0.
    const uint32_t actualDeleteCount = dc < 0 ? 0 : (static_cast<uint32_t>(dc) < room ? static_cast<uint32_t>(dc) : room);
    for (uint32_t k = 0; k < actualDeleteCount; ++k) {
        if (Has(o, actualStart + k)) DefineElement(a, k, Get(o, actualStart + k));
    }
    const uint32_t itemCount = argc > 2 ? static_cast<uint32_t>(argc - 2) : 0;
    // Summed in 64 bits and checked before the object is changed; a refused call has only filled
    // result with copies.
    if (int64_t{len} - actualDeleteCount + itemCount > JS_ELEMENT_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    if (itemCount < actualDeleteCount) {
        // The tail moves down, so it goes from the front: with len 5, splice(1, 2, x) moves 3 to 2
        // and 4 to 3, after which the loop below deletes index 4 and the length becomes 4.
        for (uint32_t k = actualStart; k < len - actualDeleteCount; ++k) {
            const uint32_t from = k + actualDeleteCount, to = k + itemCount;
            if (Has(o, from)) {
                RValue v = Get(o, from);
                Put(o, to, v);
                v.Free();
            } else {
                Delete(o, to);
            }
            if (JS_Unwinding()) return;
        }
        for (uint32_t k = len; k > len - actualDeleteCount + itemCount; --k) Delete(o, k - 1);
    } else if (itemCount > actualDeleteCount) {
        // The tail moves up, so it goes from the back to avoid overwriting elements not yet moved:
        // with len 5, splice(1, 1, x, y, z) moves 4 to 6, 3 to 5 and 2 to 4, and the length
        // becomes 7.
        for (uint32_t k = len - actualDeleteCount; k > actualStart; --k) {
            const uint32_t from = k + actualDeleteCount - 1, to = k + itemCount - 1;
            if (Has(o, from)) {
                RValue v = Get(o, from);
                Put(o, to, v);
                v.Free();
            } else {
                Delete(o, to);
            }
            if (JS_Unwinding()) return;
        }
    }
    for (uint32_t j = 0; j < itemCount; ++j) Put(o, actualStart + j, args[j + 2]);
    PutLength(o, len - actualDeleteCount + itemCount);
}

void F_JS_Array_concat(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = JS_SelfObject(self);
    JS_CreateArray(result, nullptr, nullptr, 0, nullptr);
    // This pointer stays good while the array grows, since growing replaces the slots inside the
    // element object and not the object.
    ZZObjectBase* elements = JS_ElementsOf(result.pObj);
    int32_t n = 0;
    if (args == nullptr) argc = 0;
    for (int32_t item = -1; item < argc; ++item) {
        // Item -1 stands for the this object, so it passes through the same steps as the
        // arguments.
        const RValue value = item < 0 ? (o != nullptr ? JS_ObjectValue(o) : RValue{}) : args[item];
        if (value.Kind() == KIND_OBJECT && value.pObj != nullptr && JS_ClassIs(value.pObj, "Array")) {
            const ZZObjectBase* from = JS_ElementsOf(value.pObj);
            for (int32_t i = 0; from != nullptr && i < from->slotCapacity; ++i) {
                // Holes are dropped and the rest is packed: 1, hole joined with 2 gives 1, 2. The
                // loop covers the whole capacity, and the unset slots past the count fall out here
                // as well.
                if (from->slots[i].Kind() == KIND_UNSET) continue;
                if (!JS_Elements_SetAt(elements, n, &from->slots[i])) return;
                ++n;
            }
            continue;
        }
        RValue text;
        // Anything but an array is stored as its text, so concat(2) adds the string "2". On
        // failure result keeps the elements gathered so far.
        if (!TextOf(value, &text, "Array.concat : toString on element caused exception")) return;
        const bool stored = JS_Elements_SetAt(elements, n, &text);
        text.Free();
        if (!stored) return;
        ++n;
    }
}

void F_JS_Array_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    ZZObjectBase* o = SelfOrThrow(self);
    if (o == nullptr) return;
    RValue f = JS_Unset();
    JS_Get(o, &f, "join");
    // Uses whatever "join" the object has, so a script that replaces join changes toString too;
    // without a callable one the text is that of a plain object.
    if (JS_IsCallable(&f)) {
        JS_Call(o, &result, f.pObj, 0, nullptr);
    } else {
        F_JS_Object_toString(result, self, other, argc, args);
    }
    f.Free();
}

// -------------------------------------------------------- element members

void F_JS_Array_unshift(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* e = JS_ElementsOf(JS_SelfObject(self));
    if (args == nullptr) argc = 0;
    const int32_t count = CountOf(e);
    // Summed in 64 bits, so a large count plus argc cannot overflow before the limit is checked.
    const int64_t total = int64_t{count} + argc;
    if (total > JS_ELEMENT_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    if (e != nullptr && argc > 0) {
        const int32_t n = static_cast<int32_t>(total);
        if (n > e->slotCapacity) {
            e->slots = static_cast<RValue*>(MEM_REALLOC(e->slots, int64_t{n} * sizeof(RValue)));
            // The memory from the reallocation is raw; the slots are constructed as unset first,
            // because the moves below assign to them and an assignment releases the old value.
            for (int32_t i = e->slotCapacity; i < n; ++i) new (&e->slots[i]) RValue(JS_Unset());
            e->slotCapacity = n;
        }
        // Goes from the last element down so that none is overwritten before it has moved: with 3
        // elements and 2 arguments, 2 goes to 4, 1 to 3 and 0 to 2.
        for (int32_t i = count - 1; i >= 0; --i) e->slots[i + argc] = std::move(e->slots[i]);
        for (int32_t i = 0; i < argc; ++i) e->slots[i] = args[i];  // each with its own flags word
        e->slotCount = n;
    }
    SetReal(result, static_cast<double>(total));
}

void F_JS_Array_indexOf(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    const ZZObjectBase* e = JS_ElementsOf(JS_SelfObject(self));
    // The answer for not found is in place first, so the loop only has to write the number when it
    // meets an equal element.
    SetReal(result, -1);
    const int32_t count = CountOf(e);
    if (count == 0) return;
    const RValue& search = Argument(argc, args, 0);
    const int32_t start = argc >= 2 ? TruncatedInt32(args[1].val) : 0;
    // One unsigned test covers both ends: a negative start turns into a number above any count, so
    // the loop does not run and no slot before the first is read.
    for (uint32_t i = static_cast<uint32_t>(start); i < static_cast<uint32_t>(count); ++i) {
        if (JS_StrictEquals(search, e->slots[i])) {
            result.val = i;
            return;
        }
    }
}

void F_JS_Array_lastIndexOf(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    const ZZObjectBase* e = JS_ElementsOf(JS_SelfObject(self));
    SetReal(result, -1);
    const int32_t count = CountOf(e);
    if (count == 0) return;
    const RValue& search = Argument(argc, args, 0);
    int32_t start = argc >= 2 ? TruncatedInt32(args[1].val) : count - 1;
    // A start past the end is pulled back to the last element. A negative one fails the loop test
    // at once and leaves -1.
    if (start >= count) start = count - 1;
    for (int32_t i = start; i >= 0; --i) {
        if (JS_StrictEquals(search, e->slots[i])) {
            result.val = i;
            return;
        }
    }
}

void F_JS_Array_every(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    CallbackWalk(Walk::Every, "every", result, self, argc, args);
}
void F_JS_Array_some(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    CallbackWalk(Walk::Some, "some", result, self, argc, args);
}
void F_JS_Array_forEach(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    CallbackWalk(Walk::ForEach, "forEach", result, self, argc, args);
}
void F_JS_Array_map(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    CallbackWalk(Walk::Map, "map", result, self, argc, args);
}
void F_JS_Array_filter(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    CallbackWalk(Walk::Filter, "filter", result, self, argc, args);
}
void F_JS_Array_reduce(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ReduceWalk(false, result, self, argc, args);
}
void F_JS_Array_reduceRight(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ReduceWalk(true, result, self, argc, args);
}

// ------------------------------------------------------------------ sort

int JS_QuickSortValues(RValue* values, int32_t lo, int32_t hi, JS_SortComparator comparator, void* context) {
    struct Range {
        int32_t lo, hi;
    };
    std::vector<Range> pending{{lo, hi}};
    while (!pending.empty()) {
        const Range r = pending.back();
        pending.pop_back();
        if (r.lo >= r.hi) continue;
        // The middle value becomes the pivot and waits at lo, which splits input that is already
        // sorted evenly.
        SwapValues(values, r.lo, r.lo + (r.hi - r.lo) / 2);
        // Values from lo + 1 to last are below the pivot. For 3, 2, 1 the pivot swap gives 2, 3,
        // 1; comparing 1 moves it to last, giving 2, 1, 3, and the swap after the loop puts the
        // pivot between them: 1, 2, 3.
        int32_t last = r.lo;
        for (int32_t i = r.lo + 1; i <= r.hi; ++i) {
            const int c = comparator(context, &values[i], &values[r.lo]);
            // The two stop codes are tested before the sign, so they are not taken for an order.
            // Values have only been swapped, so after a stop they are still the same set.
            if (c == JS_SORT_EXCEPTION || c == JS_SORT_NOT_TEXT) return c;
            if (c < 0) SwapValues(values, ++last, i);
        }
        SwapValues(values, r.lo, last);
        // The left range is sorted first, as a recursion would: it goes on top.
        pending.push_back({last + 1, r.hi});
        pending.push_back({r.lo, last - 1});
    }
    return JS_SORT_DONE;
}

int JS_SortCompareDefault(const RValue* x, const RValue* y) {
    // Undefined values go to the end without being converted, so they are not sorted as the text
    // "undefined".
    if (x->Kind() == KIND_UNDEFINED) return 1;
    if (y->Kind() == KIND_UNDEFINED) return -1;
    RValue a, b;
    int code = JS_ToString(&a, x);
    // y is converted only when x succeeded, so no further script code runs while an exception is
    // pending.
    if (code == JS_CONVERT_OK) code = JS_ToString(&b, y);
    if (code != JS_CONVERT_OK || a.Kind() != KIND_STRING || b.Kind() != KIND_STRING) {
        if (a.Kind() != KIND_UNSET) a.Free();
        if (b.Kind() != KIND_UNSET) b.Free();
        return code == JS_CONVERT_EXCEPTION || JS_Unwinding() ? JS_SORT_EXCEPTION : JS_SORT_NOT_TEXT;
    }
    const char* s = a.GetString() != nullptr ? a.GetString() : "";
    const char* t = b.GetString() != nullptr ? b.GetString() : "";
    // Numbers are ordered by their text as well: 10 comes before 9, because "1" is less than "9".
    const int c = std::strcmp(s, t);  // compares as unsigned char
    a.Free();
    b.Free();
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int JS_SortCompareWithFunction(ZZObjectBase* function, const RValue* x, const RValue* y) {
    // The call gets copies, so whatever the script function does with its arguments does not reach
    // the values being sorted.
    RValue call[2] = {*x, *y};
    RValue answer;
    JS_Call(nullptr, &answer, function, 2, call);
    call[0].Free();
    call[1].Free();
    if (JS_Unwinding()) {
        answer.Free();
        return JS_SORT_EXCEPTION;
    }
    double d = answer.val;
    // A real or a boolean has its number in val already; other answers are converted, which may
    // run script code and throw.
    if (answer.Kind() != KIND_REAL && answer.Kind() != KIND_BOOL) {
        RValue number;
        const int code = JS_ToNumber(&number, &answer);
        if (code == JS_CONVERT_EXCEPTION || JS_Unwinding()) {
            answer.Free();
            return JS_SORT_EXCEPTION;
        }
        d = number.Kind() == KIND_REAL ? number.val : std::nan("");
        number.Free();
    }
    answer.Free();
    // The fraction is cut off before the sign is taken: 0.5 counts as equal and -1.5 as less.
    const int32_t i = TruncatedInt32(d);
    return i < 0 ? -1 : (i > 0 ? 1 : 0);
}

void F_JS_Array_sort(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = JS_SelfObject(self);
    FunctionContext context{nullptr};
    JS_SortComparator comparator = CompareDefault;
    if (argc >= 1 && args != nullptr) {
        // An argument that is passed must be callable, even if it is undefined; leaving it out is
        // what selects the text order.
        if (!JS_IsCallable(&args[0])) {
            JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
            return;
        }
        context.function = args[0].pObj;
        comparator = CompareFunction;
    }
    ZZObjectBase* e = JS_ElementsOf(o);
    const int32_t count = CountOf(e);
    // The values are sorted in a copy: a comparator may grow or shrink the
    // array, which moves or releases its slots. The copy goes back over the
    // slots that are still there, also after a sort that stopped.
    std::vector<RValue> values(e != nullptr ? e->slots : nullptr, e != nullptr ? e->slots + count : nullptr);
    // With fewer than two values no comparator is called, and status 0 matches neither stop code.
    const int status = count > 1 ? JS_QuickSortValues(values.data(), 0, count - 1, comparator, &context) : 0;
    // Fetched again because the comparator may have changed the array. If it shrank from 5 to 3,
    // three values go back and the loop below releases the other two; elements it appended stay
    // behind the sorted ones.
    e = JS_ElementsOf(o);
    for (int32_t i = 0; e != nullptr && i < count && i < e->slotCount; ++i) e->slots[i] = std::move(values[i]);
    for (RValue& v : values) v.Free();
    // The comparator's exception is already pending, so nothing is thrown here and result stays
    // untouched, though the partly sorted values have gone back.
    if (status == JS_SORT_EXCEPTION) return;
    if (status == JS_SORT_NOT_TEXT) {
        JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
        return;
    }
    if (o != nullptr) SetObject(result, o);
}
