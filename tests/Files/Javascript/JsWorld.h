// The script object layer's tests run in a booted engine: the program's
// start-up (MiniWorld) over a block whose header sets info flag 0x8000, so
// the layer starts as it does for a game, with one empty room. The instance-
// variable names are the test's own (kInstanceNames): properties with those
// names live in slots, every other name in named entries.
//
// Run-time errors reported through ZZError are collected in g_Errors instead
// of ending the process. Values are made with the small makers below.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "support/MiniWorld.h"

namespace jstest {

// Slot 0 is a function's public prototype and slot 1 the element object, as
// the layer requires; the others are ordinary instance variables.
inline constexpr const char* kInstanceNames[] = {"prototype", "elements", "hp", "mana", "label", "tag"};
inline constexpr int32_t kInstanceCount = 6;
inline constexpr int32_t kGlobalCount = 4;

// Run-time errors reported through ZZError since the test began.
inline std::vector<std::string>& g_Errors = valuetest::Errors();

inline assetwriter::AssetWriter LayerGame(uint32_t infoFlags = 0x8000) {
    assetwriter::AssetWriter w;
    w.header().infoFlags |= infoFlags;
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

// The instance-variable names of a game compiled for the layer.
inline void DefineInstanceNames() {
    Code_Variable_InitTables(kGlobalCount, kInstanceCount);
    for (int32_t i = 0; i < kInstanceCount; ++i) Code_Variable_Define(kInstanceNames[i], VARSCOPE_INSTANCE, i);
}

class JsWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.clear();
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.globalCount = kGlobalCount;
        miniworld::g_Link.instanceSlotCount = kInstanceCount;
        ASSERT_TRUE(world_.Start(LayerGame())) << miniworld::g_Log;
        ASSERT_TRUE(ScriptObjectLayerOn);
        DefineInstanceNames();
        g_Errors.clear();
        ZZError_SetReportHandler(valuetest::RecordError);
    }
    void TearDown() override {
        ZZError_SetReportHandler(nullptr);
        world_.Stop();
    }

    miniworld::MiniWorld world_;
};

// ------------------------------------------------------------- values

using valuetest::Bool;
using valuetest::Int32;
using valuetest::Int64;
using valuetest::OfKind;
using valuetest::Real;
using valuetest::Str;
inline RValue Null() { return OfKind(KIND_NULL); }
inline RValue Obj(ZZObjectBase* o, uint32_t flags = 0) {
    RValue v;
    v.kind = KIND_OBJECT;
    v.pObj = o;
    v.flags = flags;
    return v;
}
inline RValue WithFlags(RValue v, uint32_t flags) {
    v.flags = flags;
    return v;
}

// A read (JS_Get unless another reader is given); the caller releases it.
using Reader = void (*)(ZZObjectBase*, RValue*, const char*);
inline RValue Read(ZZObjectBase* o, const char* name, Reader read = JS_Get) {
    RValue out;
    read(o, &out, name);
    return out;
}
// The kind, or the number, a read gives; the value is released.
inline uint32_t KindRead(ZZObjectBase* o, const char* name, Reader read = JS_Get) {
    RValue v = Read(o, name, read);
    const uint32_t kind = v.Kind();
    v.Free();
    return kind;
}
inline double RealRead(ZZObjectBase* o, const char* name) {
    RValue v = Read(o, name);
    const double d = v.Kind() == KIND_REAL ? v.val : -12345.0;
    v.Free();
    return d;
}

// An Array object as the Array library makes one: a plain object of class
// "Array" with the array hooks and an element object holding the values.
inline ZZObjectBase* NewArray(const std::vector<RValue>& values) {
    ZZObjectBase* a = JS_NewPlainObject();
    a->AddString(JS_InternalName(JS_Internal::Class), "Array", 0);
    JS_StorePointer(a, JS_Internal::GetOwnProperty, JS_FnKey(&JS_Array_GetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    JS_StorePointer(a, JS_Internal::DefineOwnProperty, JS_FnKey(&JS_Array_DefineOwnProperty),
                    JS_ROLE_DEFINE_OWN_PROPERTY);
    ZZObjectBase* elements = JS_NewElementObject(0, KIND_UNSET);
    for (size_t i = 0; i < values.size(); ++i) JS_Elements_SetAt(elements, static_cast<int32_t>(i), &values[i]);
    JS_EnsureReservedSlots(a);
    a->slots[JS_SLOT_ELEMENTS] = Obj(elements);
    return a;
}

// "<name>: <message>" of the error object the layer threw last and still
// holds pending; the empty text when nothing is pending.
inline std::string ThrownText() {
    const JS_ExceptionState& state = JS_PendingException;
    if (!state.pending) return "";
    if (state.value.Kind() != KIND_OBJECT) return "(a thrown value that is no error object)";
    std::string text;
    for (const char* field : {"name", "message"}) {
        RValue v;
        JS_GetProperty(state.value.pObj, &v, field);
        if (!text.empty()) text += ": ";
        text += v.Kind() == KIND_STRING && v.GetString() != nullptr ? v.GetString() : "?";
        v.Free();
    }
    return text;
}

// What the layer threw while f runs (ThrownText), outside any interpreter
// run: no handler exists, so the throw is also the recorded error "Unable to
// find a handler for exception ...", taken out of g_Errors here.
inline std::string ErrorConsole(const std::function<void()>& f) {
    JS_PendingException.pending = false;
    const size_t before = g_Errors.size();
    f();
    const std::string thrown = ThrownText();
    JS_PendingException.pending = false;
    for (size_t i = g_Errors.size(); i > before; --i) {
        if (g_Errors[i - 1].rfind("Unable to find a handler for exception ", 0) == 0)
            g_Errors.erase(g_Errors.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
    return thrown;
}

// Calls built-in name by its index as compiled code does; the arguments stay
// the caller's.
inline RValue CallByIndex(const char* name, std::vector<RValue*> args, CInstance* self = nullptr) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    RValue result;
    ZZCallBuiltin(self, self, &result, static_cast<int32_t>(args.size()), id, args.data());
    return result;
}

}  // namespace jstest
