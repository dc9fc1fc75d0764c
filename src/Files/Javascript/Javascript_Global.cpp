/*
 * Sets up the script layer's global object and the engine-API object behind it, and implements the
 * natives for construction, instance tests, object literals and number parsing. JS_Init drops the
 * old library references and then runs the library steps in a fixed order, because later steps
 * link to objects made by earlier ones. The shared results sit in g_JSLibrary and JS_ApiObject,
 * which a collector root callback marks. The natives signal failure by raising an error through
 * the throwers and returning. Asset names are a separate step, which needs only the global object.
 */
#include "Files/Javascript/Javascript_Global.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Date.h"
#include "Files/Javascript/Javascript_ErrorLibrary.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Function.h"
#include "Files/Javascript/Javascript_Init.h"
#include "Files/Javascript/Javascript_Json.h"
#include "Files/Javascript/Javascript_Math.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberLibrary.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Javascript/Javascript_String.h"
#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/timeline/TimeLine_Main.h"

ZZObjectBase* JS_ApiObject = nullptr;

namespace {

// Writes the bits through v64 and labels them a real: in an IEEE 754 double, a clear sign, an
// exponent of all ones and a zero fraction mean positive infinity.
RValue MakeInfinity() {
    RValue v;
    v.kind = KIND_REAL;
    v.v64 = 0x7FF0000000000000ll;
    return v;
}

// Reads g_JSLibrary when the collector marks, not when the callback is registered, so objects of
// an earlier run lose this root as soon as JS_Init resets the references. Entries can be null
// while the library is still being built, hence the test in the loop.
void MarkLibrary(void*) {
    const JS_LibraryObjects& l = g_JSLibrary;
    for (ZZObjectBase* o : {l.functionPrototype, l.objectPrototype, l.booleanPrototype, l.errorPrototype, l.evalErrorPrototype,
                            l.rangeErrorPrototype, l.referenceErrorPrototype, l.syntaxErrorPrototype,
                            l.typeErrorPrototype, l.uriErrorPrototype, JS_ApiObject, l.numberPrototype,
                            l.datePrototype, l.regExpPrototype}) {
        if (o != nullptr) Collector_MarkObject(o);
    }
    // While an error is pending, this value may be the last reference to the error object, so it
    // is marked too.
    Collector_MarkValue(JS_PendingException.value);
}

void SetNaN(RValue& result) {
    result.Free();
    result = JS_NaNValue;
}

// The text of argument 0 for parseInt and parseFloat; false after the
// TypeError (or with the exception pending).
bool TextArgument(RValue* args, RValue* text, const char* failure) {
    // A conversion that succeeds without giving a string still counts as a failure. With
    // JS_CONVERT_EXCEPTION an error is already pending, so no TypeError is raised on top of it.
    // Callers return on false and leave their result as it was.
    const int code = JS_ToString(text, &args[0]);
    if (code == JS_CONVERT_OK && text->Kind() == KIND_STRING) return true;
    if (text->Kind() != KIND_UNSET) text->Free();
    *text = RValue{};
    if (code != JS_CONVERT_EXCEPTION) JS_ThrowTypeError(failure);
    return false;
}

// Tab, line feed, form feed, carriage return and space.
const char* SkipBlanks(const char* p) {
    while (*p == 9 || *p == 10 || *p == 12 || *p == 13 || *p == 32) ++p;
    // No length is needed: the closing zero byte is not a blank and stops the loop, so text made
    // only of blanks ends as an empty string.
    return p;
}

}  // namespace

const RValue JS_InfinityValue = MakeInfinity();

void JS_InitGlobalObject() {
    ZZObjectBase* g = g_pGlobal;
    if (g == nullptr) return;
    // Flags 0 leaves out PROP_ENUMERABLE, so these three do not count as enumerable properties of
    // the global object.
    g->AddValue("undefined", RValue{}, 0);
    g->AddValue("NaN", JS_NaNValue, 0);
    g->AddValue("Infinity", JS_InfinityValue, 0);
    // The four URI names get real function objects, so looking one up succeeds and the
    // ReferenceError comes only when it is called.
    static constexpr struct {
        const char* name;
        BuiltinProc native;
    } kFunctions[] = {
        {"isNaN", F_JS_isNaN},
        {"isFinite", F_JS_isFinite},
        {"parseInt", F_JS_parseInt},
        {"parseFloat", F_JS_parseFloat},
        {"decodeURI", F_JS_Unimplemented},
        {"decodeURIComponent", F_JS_Unimplemented},
        {"encodeURI", F_JS_Unimplemented},
        {"encodeURIComponent", F_JS_Unimplemented},
    };
    for (const auto& f : kFunctions) g->AddObject(f.name, JS_CreateCppFunction(f.native, 0, false), PROP_HIDDEN);
    // The global object exists already and does not come from JS_NewPlainObject here, so its
    // internal properties are stored one by one.
    g->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    g->AddString(JS_InternalName(JS_Internal::Class), "Object", 0);
    g->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // Each handler is stored together with its role. Code that later calls a stored pointer asks
    // for it by role, as F_JS_New does for the constructor.
    JS_StorePointer(g, JS_Internal::GetOwnProperty, JS_FnKey(&JS_DefaultGetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    JS_StorePointer(g, JS_Internal::Delete, JS_FnKey(&JS_DefaultDelete), JS_ROLE_DELETE);
    JS_StorePointer(g, JS_Internal::DefineOwnProperty, JS_FnKey(&JS_DefaultDefineOwnProperty),
                    JS_ROLE_DEFINE_OWN_PROPERTY);

    ZZObjectBase* api = JS_NewPlainObject();
    // Stored before the object is filled: MarkLibrary marks JS_ApiObject, so a collection during
    // the loops below still finds it.
    JS_ApiObject = api;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        if (ZZObjectBase* f = JS_CreateBuiltinFunction(i)) api->AddObject(g_BuiltinFunctions[i].name, f, PROP_ENUMERABLE);
    }
    for (int32_t i = 0; i < Code_Constant_Count(); ++i) {
        const char* name = Code_Constant_NameAt(i);
        // A constant called "global" is left out, since that name is bound below to the global
        // object itself.
        if (name == nullptr || std::strcmp(name, "global") == 0) continue;
        api->AddValue(name, *Code_Constant_ValueAt(i), PROP_ENUMERABLE);
    }
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        const BuiltinVariable& v = g_BuiltinVariables[i];
        if (v.name == nullptr || !JS_IsGlobalBuiltinVariable(v.name)) continue;
        // These are accessors rather than copied values, so a read runs the engine's getter at
        // that moment. A variable with canSet false gets no setter, even if its table entry has
        // one.
        api->AddObject(v.name, JS_CreateBuiltinAccessor(v.getter, v.canSet ? v.setter : nullptr), PROP_ENUMERABLE);
    }
    g->AddObject("ql", api, PROP_ENUMERABLE);
    g->AddObject("global", g, PROP_ENUMERABLE);
    // The API object goes behind the head of the scope chain, or behind the global object when
    // there is no chain yet. Its own outerScope is cleared so that it is the last link and a
    // search ends there.
    ZZObjectBase* head = Variable_ScopeChain() != nullptr ? Variable_ScopeChain() : g;
    head->outerScope = api;
    api->outerScope = nullptr;
}

void JS_Init() {
    static bool rooted = false;
    // JS_Init can run more than once, but the root callback must be registered only once; it then
    // serves each later run.
    if (!rooted) {
        Collector_AddRoots(MarkLibrary, nullptr);
        rooted = true;
    }
    g_JSLibrary = JS_LibraryObjects{};
    JS_ApiObject = nullptr;
    // Function goes first so that its prototype reference is set before JS_InitGlobalObject
    // creates functions. The global object comes before JS_InitObject because that step links
    // Object.prototype into both the global object and JS_ApiObject, which must exist by then.
    JS_InitFunction();
    JS_InitGlobalObject();
    JS_InitObject();
    JS_InitArray();
    JS_InitString();
    JS_InitMath();
    JS_InitBoolean();
    JS_InitErrors();
    JS_InitNumber();
    JS_InitDate();
    JS_InitRegExp();
    JS_InitJSON();
}

// ------------------------------------------------------------ natives

void F_JS_Unimplemented(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    JS_ThrowReferenceError("unimplemented function");
}

// Traced for "-0x1F" without a radix: the sign becomes -1, radix 0 turns into 16 and the prefix is
// skipped, the digits give 1 * 16 + 15 = 31, and the result is -31.
void F_JS_parseInt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1 || args == nullptr) {
        SetNaN(result);
        return;
    }
    RValue text;
    if (!TextArgument(args, &text, "parseInt expects a string as the first argument")) return;
    const char* p = SkipBlanks(text.GetString() != nullptr ? text.GetString() : "");
    int32_t sign = 1;
    if (*p == '-') {
        sign = -1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    RValue radixValue;
    const RValue undefined;
    double radix = 0.0;
    // A missing second argument is converted as undefined, which gives 0 and so selects the
    // default radix below. A failed conversion leaves radix at 0 as well.
    if (JS_ToInt32(&radixValue, argc > 1 ? &args[1] : &undefined) == JS_CONVERT_OK) radix = radixValue.val;
    int32_t r = static_cast<int32_t>(radix);
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (r == 0) {
        r = 10;
        if (hexPrefix) {
            r = 16;
            p += 2;
        }
    } else if (r == 16 && hexPrefix) {
        p += 2;
    }
    // At least one digit must be present, so "" and a bare "0x" give NaN. With radix 8 no prefix
    // is skipped: "0x1F" reads the 0, stops at x and gives 0.
    if (r < 2 || r > 36 || JS_DigitValue(static_cast<unsigned char>(*p), r) < 0) {
        text.Free();
        SetNaN(result);
        return;
    }
    uint32_t value = 0;  // wraps modulo 2^32 as the signed accumulator does
    // Stops at the first byte that is no digit in this radix, so "12px" gives 12. Unsigned
    // arithmetic keeps the wrap well defined: "4294967295" ends as 0xFFFFFFFF, which the cast
    // below turns into -1.
    for (int digit; (digit = JS_DigitValue(static_cast<unsigned char>(*p), r)) >= 0; ++p)
        value = value * static_cast<uint32_t>(r) + static_cast<uint32_t>(digit);
    text.Free();
    const double d = static_cast<double>(static_cast<int32_t>(value)) * sign;
    result.Free();
    // For "-0" the product is negative zero. It compares equal to 0.0, so plain zero is stored
    // instead.
    result.val = d == 0.0 ? 0.0 : d;
    result.kind = KIND_REAL;
}

void F_JS_parseFloat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1 || args == nullptr) {
        SetNaN(result);
        return;
    }
    RValue text;
    if (!TextArgument(args, &text, "parseFloat expects a string as the first argument")) return;
    const char* p = SkipBlanks(text.GetString() != nullptr ? text.GetString() : "");
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
    // would be mistaken for this call's.
    errno = 0;
    const double d = std::strtod(p, &end);
    // ERANGE can also mean underflow, so the infinity test is needed too: "1e999" counts as
    // overflow, a tiny result is kept, and the text "Infinity" passes because it sets no ERANGE.
    const bool overflow = errno == ERANGE && std::isinf(d);
    // Compared before text is freed, as both pointers point into its string.
    const bool read = end != p;
    text.Free();
    if (!read || overflow) {
        SetNaN(result);
        return;
    }
    result.Free();
    result.val = d;
    result.kind = KIND_REAL;
}

void F_JS_New(RValue& result, CInstance*, CInstance* other, int32_t argc, RValue* args) {
    const uint32_t kind = argc > 0 && args != nullptr ? args[0].Kind() : KIND_UNSET;
    if (kind != KIND_OBJECT || args[0].pObj == nullptr) {
        // An unset first argument means the constructor name was not found, so it raises a
        // ReferenceError; other kinds, and a null object, raise a TypeError.
        if (kind == KIND_UNSET) {
            JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        } else {
            JS_ThrowTypeError("Trying to construct something which isn't an object");
        }
        return;
    }
    ZZObjectBase* f = args[0].pObj;
    const void* construct = JS_StoredPointer(f, JS_Internal::Construct, JS_ROLE_CONSTRUCT);
    if (construct == nullptr) {
        JS_ThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    // The constructor itself is dropped from the arguments: called with F, 1, 2, the native sees
    // argc 2 and args starting at 1.
    reinterpret_cast<BuiltinProc>(const_cast<void*>(construct))(result, JS_AsSelf(f), other, argc - 1, args + 1);
}

void F_JS_InstanceOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // The right-hand side comes first: args[0] is the constructor and args[1] the tested value. If
    // both are missing, the error names the left-hand side, because it is checked first.
    const RValue unset = JS_Unset();
    const RValue& f = argc > 0 && args != nullptr ? args[0] : unset;
    const RValue& v = argc > 1 && args != nullptr ? args[1] : unset;
    if (v.Kind() == KIND_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (f.Kind() == KIND_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // From here result is a valid false, which is what the later errors and a null object leave
    // behind.
    result.Free();
    result.val = 0.0;
    result.kind = KIND_BOOL;
    if (f.Kind() != KIND_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (f.pObj == nullptr) return;
    RValue hook = JS_Unset();
    JS_GetProperty(f.pObj, &hook, JS_InternalName(JS_Internal::HasInstance));
    if (hook.Kind() != KIND_PTR) {
        hook.Free();
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    // The pointer is called only if the registry lists it under JS_ROLE_HAS_INSTANCE; calling a
    // pointer of another role through this signature would be undefined behaviour.
    const uint32_t roles = JS_Registry_Roles(hook.ptr);
    if (hook.ptr == nullptr || (roles & JS_ROLE_HAS_INSTANCE) == 0) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int answer = reinterpret_cast<JS_HasInstanceFn>(hook.ptr)(f.pObj, &v);
    if (answer == 2) {
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
        return;
    }
    result.val = answer == 1 ? 1.0 : 0.0;
}

void F_JS_NewObject(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* o = made.pObj;
    if (argc < 0 || args == nullptr) argc = 0;
    // Rounding up keeps a last name without a value: with argc 3 there are (3 + 1) / 2 = 2 pairs,
    // and the second looks for index 3, finds it out of range and stays undefined.
    for (int32_t i = 0; i < (argc + 1) / 2; ++i) {
        const char* name = ZZGetString(args, 2 * i);
        if (name == nullptr) name = "";
        RValue value;
        if (2 * i + 1 < argc) value = args[2 * i + 1];
        value.flags = PROP_ATTRIBUTES;
        // A name that has a slot in the object must be written there; the others go into the
        // variable list as new nodes.
        const int32_t slot = Code_Variable_FindSlot(o, name);
        if (slot >= 0 && slot < o->slotCount) {
            o->slots[slot] = std::move(value);
            o->slots[slot].flags = PROP_ATTRIBUTES;
        } else {
            // Added without looking for an older entry: the newer is found first.
            VariableListNode* node = CVariableList::NewNameNode(name);
            node->value = std::move(value);
            node->value.flags = PROP_ATTRIBUTES;
            o->variables->Insert(node);
        }
    }
    result.Free();
    result = std::move(made);
}

void JS_CreateResourceObject() {
    if (g_pGlobal == nullptr) return;
    // The three functions of a row must belong to the same asset kind, because one index is passed
    // to both exists and name.
    struct Table {
        int32_t (*count)();
        bool (*exists)(int32_t);
        const char* (*name)(int32_t);
    };
    const Table tables[] = {
        {Object_Count, Object_Exists, Object_GetName},
        {Sprite_Number, Sprite_Exists, Sprite_Name},
        {Sound_Count, Sound_Exists, Sound_GetName},
        {Audio_GetSoundCount, Audio_Exists, Audio_GetSoundNameByIndex},
        {Background_Number, Background_Exists, Background_Name},
        {Path_Number, Path_Exists, Path_Name},
        {Font_Number, Font_Exists, Font_Name},
        {TimeLine_Count, TimeLine_Exists, TimeLine_GetName},
        {Script_Count, Script_Exists, Script_GetName},
        {Room_Count, Room_Exists, Room_GetName},
    };
    ZZObjectBase* resource = JS_NewPlainObject();
    for (const Table& t : tables) {
        const int32_t n = t.count();
        for (int32_t i = 0; i < n; ++i) {
            // Gaps do not shift the numbering: if index 1 of 3 is unused, the other two names keep
            // 0 and 2.
            if (!t.exists(i)) continue;
            const char* name = t.name(i);
            if (name != nullptr) resource->AddReal(name, i, PROP_ENUMERABLE);
        }
    }
    JS_NoteSeam("shaders have no table yet: the resource object names none");
    g_pGlobal->AddObject("resource", resource, PROP_ENUMERABLE);
}
