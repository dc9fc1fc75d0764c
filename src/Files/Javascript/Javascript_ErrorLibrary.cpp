/*
 * Builds the script library's error types and RegExp, and turns error objects into text.
 * JS_InitErrors runs JS_InitErrorType once per type, which makes a prototype and a constructor
 * that refer to each other, stores the prototype in g_JSLibrary and hands the constructor back for
 * publishing. Both init functions read g_JSLibrary.objectPrototype, so it must be set before they
 * run.
 */
#include "Files/Javascript/Javascript_ErrorLibrary.h"

#include <string>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberLibrary.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"

namespace {

// The text of this's property name; false with an exception pending or
// after a failed conversion (TypeError "NoMessage").
bool PropertyText(ZZObjectBase* o, const char* name, std::string* out) {
    // Both values are released on each path out, value straight after the conversion and text
    // after the check or the copy.
    RValue value;
    JS_Get(o, &value, name);
    RValue text;
    const int code = JS_ToString(&text, &value);
    value.Free();
    if (code != JS_CONVERT_OK || text.Kind() != KIND_STRING) {
        if (text.Kind() != KIND_UNSET) text.Free();
        // Raises only when the conversion left no exception of its own, so an error thrown by a
        // script during the conversion is not replaced by this one.
        if (code != JS_CONVERT_EXCEPTION && !JS_Unwinding()) JS_ThrowTypeError("NoMessage");
        return false;
    }
    *out = text.GetString() != nullptr ? text.GetString() : "";
    text.Free();
    return true;
}

}  // namespace

ZZObjectBase* JS_InitErrorType(const char* name, BuiltinProc construct, ZZObjectBase** prototypeOut,
                               ZZObjectBase* parent) {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* prototype = made.pObj;
    *prototypeOut = prototype;
    // The class is "Error" for each type, whatever name says, and F_JS_Error_toString tests for
    // exactly that class. Scripts tell the types apart by "name" and by the prototype chain.
    prototype->AddString(JS_InternalName(JS_Internal::Class), "Error", 0);
    prototype->AddObject(JS_InternalName(JS_Internal::Prototype), parent, 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    prototype->AddString("name", name, 0);
    prototype->AddString("message", "", 0);
    prototype->AddObject("toString", JS_CreateCppFunction(F_JS_Error_toString, 0, false), 0);
    ZZObjectBase* constructor = JS_CreateCppFunction(construct, 0, false);
    // The same routine serves as call and as construct, so TypeError("x") and new TypeError("x")
    // both build an error object.
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(construct), JS_ROLE_CONSTRUCT);
    JS_SetPrototypeSlot(constructor, prototype, PROP_HIDDEN);
    prototype->AddObject("constructor", constructor, 0);
    return constructor;
}

void JS_InitErrors() {
    JS_LibraryObjects& l = g_JSLibrary;
    // Error has to come first: this call fills l.errorPrototype, which the loop below passes as
    // the parent of the other six, so that they inherit from Error.prototype.
    ZZObjectBase* error = JS_InitErrorType("Error", JS_Error_Construct, &l.errorPrototype, l.objectPrototype);
    const struct {
        const char* name;
        BuiltinProc construct;
        ZZObjectBase** prototype;
    } kTypes[] = {
        {"EvalError", JS_EvalError_Construct, &l.evalErrorPrototype},
        {"RangeError", JS_RangeError_Construct, &l.rangeErrorPrototype},
        {"ReferenceError", JS_ReferenceError_Construct, &l.referenceErrorPrototype},
        {"SyntaxError", JS_SyntaxError_Construct, &l.syntaxErrorPrototype},
        {"TypeError", JS_TypeError_Construct, &l.typeErrorPrototype},
        {"URIError", JS_URIError_Construct, &l.uriErrorPrototype},
    };
    ZZObjectBase* constructors[6];
    for (int i = 0; i < 6; ++i)
        constructors[i] = JS_InitErrorType(kTypes[i].name, kTypes[i].construct, kTypes[i].prototype, l.errorPrototype);
    // Checked only after all types are built, because the prototypes in g_JSLibrary are filled
    // even when there is no global object to publish names on.
    if (g_pGlobal == nullptr) return;
    g_pGlobal->AddObject("Error", error, 0);
    for (int i = 0; i < 6; ++i) g_pGlobal->AddObject(kTypes[i].name, constructors[i], 0);
}

void JS_InitRegExp() {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* prototype = made.pObj;
    g_JSLibrary.regExpPrototype = prototype;
    prototype->AddString(JS_InternalName(JS_Internal::Class), "RegExp", 0);
    prototype->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    for (const char* member : {"toString", "exec", "test"})
        prototype->AddObject(member, JS_CreateCppFunction(F_JS_Unimplemented, 0, false), PROP_HIDDEN);
    // Calling RegExp and constructing with new both end in F_JS_Unimplemented, so no RegExp object
    // is made through this constructor.
    ZZObjectBase* constructor = JS_CreateCppFunction(F_JS_Unimplemented, 0, false);
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&F_JS_Unimplemented), JS_ROLE_CONSTRUCT);
    prototype->AddObject("constructor", constructor, 0);
    JS_SetPrototypeSlot(constructor, prototype, PROP_HIDDEN);
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("RegExp", constructor, 0);
}

void F_JS_Error_toString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr || !JS_ClassIs(o, "Error")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string name, message;
    // A failure on "name" skips "message", so no further script code runs while an exception is
    // pending. result has not been touched by then.
    if (!PropertyText(o, "name", &name) || !PropertyText(o, "message", &message)) return;
    // The separator appears only between two non-empty parts: "TypeError" and "bad" give
    // "TypeError: bad", an empty message gives "TypeError", and an empty name gives "bad".
    std::string text = name.empty() ? message : (message.empty() ? name : name + ": " + message);
    result.Free();
    ZZSetString(&result, text.c_str());
}
