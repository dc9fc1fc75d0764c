/*
 * Reads, assigns, defines and deletes properties of script objects by name, and answers
 * instanceof. The entry points that work on named properties wrap the text in a JS_PropertyName
 * and hand it to the file-local helpers, which pass the same one along. Reads and definitions go
 * through FindHook, so an object or something up its chain can replace the default behaviour.
 * JS_Put ties the parts together: it reads the own property once, asks CanPutGiven, then writes
 * through the array writers, a setter or Define. KIND_UNSET means no property throughout, and
 * attributes travel in the value's flags, so both must survive each copy.
 */
#include "Files/Javascript/Javascript_Property.h"

#include <utility>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Object.h"

namespace {

// The release comes first because it needs the old kind; setting KIND_UNSET before it would lose
// track of what the value held.
void SetUnset(RValue* out) {
    out->Free();
    out->kind = KIND_UNSET;
}

// A property holding undefined is present by this test, which is what lets it stop a chain walk.
bool Absent(const RValue& v) { return v.Kind() == KIND_UNSET; }
// Absent, or holding undefined: what [[CanPut]], [[Put]] and the first step
// of the default [[DefineOwnProperty]] treat as no property.
bool AbsentOrUndefined(const RValue& v) { return v.Kind() == KIND_UNSET || v.Kind() == KIND_UNDEFINED; }

// The hook that applies to an object: found, a null entry that ends the
// search, or none on the whole chain.
struct Hook {
    const void* fn = nullptr;
    // Tells the two cases of a null fn apart: true when an entry held a null pointer, false when
    // no usable entry was found.
    bool nullEntry = false;
};

// The nearest usable entry wins. Returning false from the callback moves on to the next prototype,
// returning true ends the walk. The usual hook is recognised by address, so it needs no role in
// the registry; any other pointer must carry the role asked for.
Hook FindHook(ZZObjectBase* object, JS_Internal which, uint32_t role, const void* usual) {
    Hook h;
    JS_WalkChain(object, [&](ZZObjectBase* p) {
        const VariableListNode* n = JS_FindInternal(p, which);
        if (n == nullptr || n->value.Kind() != KIND_PTR) return false;
        // Stopping here keeps a hook further up from applying. GetOwn then leaves its out value
        // alone, while Define and JS_Delete fall back to their defaults because fn stays null.
        if (n->value.ptr == nullptr) {
            h.nullEntry = true;
            return true;
        }
        // A pointer the layer did not store there counts as no entry.
        if (n->value.ptr != usual && (JS_Registry_Roles(n->value.ptr) & role) == 0) return false;
        h.fn = n->value.ptr;
        return true;
    });
    return h;
}

template <typename Fn>
Fn AsFn(const void* p) {
    // The const has to go first, since reinterpret_cast may not remove it. Nothing here checks the
    // signature: Fn must fit the role the pointer was looked up with.
    return reinterpret_cast<Fn>(const_cast<void*>(p));
}

void DefaultGetOwn(ZZObjectBase* object, RValue* out, JS_PropertyName& name) {
    SetUnset(out);
    if (const RValue* place = JS_OwnPlace(object, name)) *out = *place;
    if (JS_IsAccessorDescriptor(*out)) {
        // The pair is copied because out is also where the getter's result is written.
        const RValue pair = *out;
        JS_CallGetter(object, out, &pair);
    }
}

// The default hook is recognised by address and run directly with the name already built; any
// other hook gets the plain text and builds its own.
void GetOwn(ZZObjectBase* object, RValue* out, JS_PropertyName& name) {
    const Hook h =
        FindHook(object, JS_Internal::GetOwnProperty, JS_ROLE_GET_OWN_PROPERTY, JS_FnKey(&JS_DefaultGetOwnProperty));
    // Whatever out held before stays in it. GetAlongChain sets out to unset before its walk, so an
    // object with such an entry counts there as not having the property.
    if (h.nullEntry) return;
    if (h.fn == nullptr) {
        SetUnset(out);
    } else if (h.fn == JS_FnKey(&JS_DefaultGetOwnProperty)) {
        DefaultGetOwn(object, out, name);
    } else {
        AsFn<JS_GetOwnPropertyFn>(h.fn)(object, out, name.text);
    }
}

void GetAlongChain(ZZObjectBase* object, RValue* out, JS_PropertyName& name) {
    SetUnset(out);
    JS_WalkChain(object, [&](ZZObjectBase* p) {
        // The hook is looked up afresh for each object on the chain and is called with that
        // object, not with the one the walk began at.
        GetOwn(p, out, name);
        return !Absent(*out);
    });
}

// The getter half of an accessor pair value; null when unset.
const RValue* GetterHalf(const RValue& pair) {
    // The value must already have passed JS_IsAccessorDescriptor, because pObj is used without a
    // check. The slot count is tested before the slot is read.
    const ZZObjectBase* p = pair.pObj;
    if (p->slotCount <= JS_SLOT_GETTER) return nullptr;
    const RValue& g = p->slots[JS_SLOT_GETTER];
    return g.Kind() == KIND_UNSET || g.Kind() == KIND_UNDEFINED ? nullptr : &g;
}

// Has the same precondition as GetterHalf. A setter slot holding undefined counts as no setter, so
// CanPutGiven then refuses the assignment.
bool SetterPresent(const RValue& pair) {
    const ZZObjectBase* p = pair.pObj;
    if (p->slotCount <= JS_SLOT_SETTER) return false;
    const uint32_t k = p->slots[JS_SLOT_SETTER].Kind();
    return k != KIND_UNSET && k != KIND_UNDEFINED;
}

// Both readings of "[[Extensible]]", from one lookup along the chain.
struct Extensibility {
    bool forAdd;     // ZZObjectBase::Add's: absent, or not zero
    bool forDefine;  // the default definition's: present and above 0.5
};

// The lookup follows the prototypes, so an inherited "[[Extensible]]" counts. When there is none
// the two readings differ: adding is allowed, defining a new property is not.
Extensibility ReadExtensibility(ZZObjectBase* object) {
    JS_PropertyName name = JS_InternalPropertyName(JS_Internal::Extensible);
    RValue e;
    GetAlongChain(object, &e, name);
    Extensibility x{true, false};
    if (!Absent(e)) {
        double d = 0.0;
        const bool number = JS_NumberOf(e, &d) || e.Kind() == KIND_BOOL;
        if (e.Kind() == KIND_BOOL) d = e.val;
        // Reals and bools are tested on val, other kinds on the whole of v64. A real 0.25 shows
        // why two answers are kept: it is not zero, so forAdd is true, but it is not above 0.5, so
        // forDefine is false.
        x.forAdd = e.Kind() == KIND_REAL || e.Kind() == KIND_BOOL ? e.val != 0.0 : e.v64 != 0;
        x.forDefine = number && d > 0.5;
    }
    e.Free();
    return x;
}

// The default definition's store: the slot of the name, else the named entry,
// which (as ZZObjectBase::Add) is neither added nor replaced on an object
// that is not extensible.
void Store(ZZObjectBase* object, JS_PropertyName& name, const RValue& descriptor, bool extensible) {
    const uint32_t flags = descriptor.flags & PROP_ATTRIBUTES;
    // A name that has a slot is written there even on an object that is not extensible, since the
    // extensibility test below is reached only without a slot.
    const int32_t slot = name.SlotOn(object);
    RValue* place = slot >= 0 ? &object->slots[slot] : nullptr;
    if (place == nullptr) {
        if (!extensible) return;
        VariableListNode* node = JS_FindNamed(object, name);
        if (node == nullptr) {
            node = CVariableList::NewNameNode(name.text);
            object->variables->Insert(node);
        }
        place = &node->value;
    }
    RValue copy(descriptor);  // descriptor may be the value it replaces
    *place = std::move(copy);
    // Set after the move, which brings the descriptor's full flags along; only the attribute bits
    // are meant to stay on the property.
    place->flags = flags;
}

// Works out two answers, the result code and whether to write. They are separate because a
// definition that changes nothing is done without a write. The tests run from the cheapest outcome
// to the strictest, and the first that applies decides.
int DefaultDefine(ZZObjectBase* object, JS_PropertyName& n, const RValue* descriptor, bool throwFlag) {
    // The refusal is only reported here. JS_Put turns JS_DEFINE_THROW into a TypeError through
    // ThrowIfAsked; other callers have to look at the code themselves.
    const int reject = throwFlag ? JS_DEFINE_THROW : JS_DEFINE_REFUSED;
    RValue current;
    GetOwn(object, &current, n);
    const Extensibility extensible = ReadExtensibility(object);
    const uint32_t have = current.flags & PROP_ATTRIBUTES;
    const uint32_t want = descriptor->flags & PROP_ATTRIBUTES;
    int result = JS_DEFINE_DONE;
    bool store = true;
    if (AbsentOrUndefined(current)) {
        // A new property needs the strict reading of "[[Extensible]]": absent, or 0.5 and below,
        // refuses it.
        if (!extensible.forDefine) result = reject, store = false;
    } else if (descriptor->Kind() == KIND_UNSET) {
        store = false;
    } else if (JS_SameValue(current, *descriptor) && have == want) {
        // Repeating the present value and attributes succeeds even on a property that is neither
        // writable nor configurable.
        store = false;
    } else {
        const bool configurable = (have & PROP_CONFIGURABLE) != 0;
        // A property that is not configurable can neither become configurable nor gain the
        // enumerable bit. With only PROP_WRITABLE set, a descriptor asking for PROP_WRITABLE and
        // PROP_ENUMERABLE is refused here.
        bool refused = !configurable && ((want & PROP_CONFIGURABLE) != 0 ||
                                         ((want & PROP_ENUMERABLE) != 0 && (have & PROP_ENUMERABLE) == 0));
        const bool currentData = JS_IsDataDescriptor(current);
        const bool wantedData = JS_IsDataDescriptor(*descriptor);
        if (!refused && currentData != wantedData) {
            // Turning a data property into an accessor, or the reverse, needs the configurable
            // bit.
            refused = !configurable;
        } else if (!refused && currentData && !configurable && (have & PROP_WRITABLE) == 0) {
            // Locked data may not regain the writable bit or change its value: a property holding
            // 5 with no attributes refuses a 6.
            refused = (want & PROP_WRITABLE) != 0 || !JS_SameValue(current, *descriptor);
        }
        if (refused) result = reject, store = false;
    }
    current.Free();
    // The looser reading is passed on purpose. On an object without any "[[Extensible]]" a new
    // property was refused above, yet an existing named entry can still be replaced, which
    // forDefine would prevent.
    if (store) Store(object, n, *descriptor, extensible.forAdd);
    return result;
}

int Define(ZZObjectBase* object, JS_PropertyName& n, const RValue* descriptor, bool throwFlag) {
    const Hook h = FindHook(object, JS_Internal::DefineOwnProperty, JS_ROLE_DEFINE_OWN_PROPERTY,
                            JS_FnKey(&JS_DefaultDefineOwnProperty));
    // A null entry also arrives with a null fn, so unlike in GetOwn it leads to the default here.
    if (h.fn == nullptr || h.fn == JS_FnKey(&JS_DefaultDefineOwnProperty)) {
        return DefaultDefine(object, n, descriptor, throwFlag);
    }
    return AsFn<JS_DefineOwnPropertyFn>(h.fn)(object, n.text, descriptor, throwFlag);
}

// What [[Put]] finds along the chain once the own property own is known:
// own itself unless it is absent, else the prototypes' answer.
void FoundAfterOwn(ZZObjectBase* object, const RValue& own, RValue* out, JS_PropertyName& n) {
    if (!Absent(own)) {
        out->Free();
        *out = own;
    } else {
        // Starts at the prototype because the own property is known to be absent; starting at the
        // object would run its hook a second time.
        GetAlongChain(JS_PrototypeOf(object), out, n);
    }
}

// [[CanPut]] with the own property already read.
bool CanPutGiven(ZZObjectBase* object, const RValue& own, JS_PropertyName& n) {
    // An accessor has no writable bit to consult; having a setter is what makes it assignable.
    if (JS_IsAccessorDescriptor(own)) return SetterPresent(own);
    if (!AbsentOrUndefined(own)) return (own.flags & PROP_WRITABLE) != 0;
    RValue inherited;
    // Without a prototype inherited keeps its initial undefined and the answer falls to
    // IsExtensible. An own undefined is copied into inherited and ends there too, with no look at
    // the prototypes.
    if (JS_PrototypeOf(object) != nullptr) FoundAfterOwn(object, own, &inherited, n);
    // An inherited data property that is not writable blocks the assignment even when the object
    // itself could take a new property.
    const bool result = !AbsentOrUndefined(inherited) && !JS_IsAccessorDescriptor(inherited)
                            ? (inherited.flags & PROP_WRITABLE) != 0
                            : IsExtensible(object);
    inherited.Free();
    return result;
}

void ThrowIfAsked(int defined) {
    // JS_DEFINE_REFUSED passes silently; DefaultDefine returns it when throwFlag was false.
    if (defined == JS_DEFINE_THROW) JS_ThrowTypeError("NoMessage");
}

}  // namespace

// ------------------------------------------------------------------ reads

void JS_GetOwnProperty(ZZObjectBase* object, RValue* out, const char* name) {
    JS_PropertyName n(name);
    GetOwn(object, out, n);
}

void JS_DefaultGetOwnProperty(ZZObjectBase* object, RValue* out, const char* name) {
    JS_PropertyName n(name);
    DefaultGetOwn(object, out, n);
}

void JS_Arguments_GetOwnProperty(ZZObjectBase* object, RValue* out, const char* name) {
    int32_t index = 0;
    const ZZObjectBase* elements = JS_ElementsOf(object);
    // With three elements the name "2" reads slot 2, while "3" fails the count test and is looked
    // up as an ordinary property.
    if (elements != nullptr && JS_DigitName(name, true, &index) && index < elements->slotCount) {
        out->Free();
        *out = elements->slots[index];
        return;
    }
    JS_DefaultGetOwnProperty(object, out, name);
}

void JS_GetProperty(ZZObjectBase* object, RValue* out, const char* name) {
    JS_PropertyName n(name);
    GetAlongChain(object, out, n);
}

void JS_Get(ZZObjectBase* object, RValue* out, const char* name) {
    JS_GetProperty(object, out, name);
    // Leaves before the accessor test so that callers can still tell an absent property from one
    // holding undefined.
    if (out->kind == KIND_UNDEFINED || out->kind == KIND_UNSET) return;
    if (!JS_IsAccessorDescriptor(*out)) return;
    if (GetterHalf(*out) == nullptr) {
        out->Free();
        return;  // undefined, payload 0, flags 0
    }
    const RValue pair = *out;
    JS_CallGetter(object, out, &pair);
}

// ------------------------------------------------------------- assignment

bool JS_CanPut(ZZObjectBase* object, const char* name) {
    JS_PropertyName n(name);
    RValue own;
    GetOwn(object, &own, n);
    const bool result = CanPutGiven(object, own, n);
    own.Free();
    return result;
}

// The own property is read once and serves the permission check, the attributes to keep and the
// choice of branch, so its hook does not run again for each of them.
void JS_Put(ZZObjectBase* object, const RValue* value, const char* name, bool throwFlag) {
    JS_PropertyName n(name);
    RValue own;
    GetOwn(object, &own, n);
    if (!CanPutGiven(object, own, n)) {
        own.Free();
        if (throwFlag) JS_ThrowTypeError("NoMessage");
        return;
    }
    // A working copy, because its flags are changed below and the caller's value must stay as it
    // is.
    RValue stored(*value);
    if (JS_IsDataDescriptor(own)) {
        // Assignment changes the value only: a property that was writable but not enumerable stays
        // out of enumeration afterwards.
        stored.flags = own.flags & PROP_ATTRIBUTES;
        const RefCountedString* className = JS_ClassString(object);
        if (JS_TextIs(className, "Array")) {
            JS_Array_PutNamed(object, &stored, name);
        } else if (JS_TextIs(className, "Arguments")) {
            JS_Arguments_PutNamed(object, &stored, name);
        } else {
            ThrowIfAsked(Define(object, n, &stored, throwFlag));
        }
    } else {
        RValue found;
        // An own accessor comes back as itself, so own and inherited setters share the call below,
        // both with the original object as receiver.
        FoundAfterOwn(object, own, &found, n);
        if (JS_IsAccessorDescriptor(found)) {
            JS_CallSetter(object, value, &found);
        } else {
            stored.flags = PROP_ATTRIBUTES;
            ThrowIfAsked(Define(object, n, &stored, throwFlag));
        }
        found.Free();
    }
    stored.Free();
    own.Free();
}

// ------------------------------------------------------------- definition

int JS_DefineOwnProperty(ZZObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag) {
    JS_PropertyName n(name);
    return Define(object, n, descriptor, throwFlag);
}

int JS_DefaultDefineOwnProperty(ZZObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag) {
    JS_PropertyName n(name);
    return DefaultDefine(object, n, descriptor, throwFlag);
}

int JS_ToPropertyDescriptor(RValue* out, const RValue* descriptorObject) {
    // This exit leaves out untouched, while the later return of 1 happens after fields were stored
    // in it. A caller must not use out after a 1.
    if (descriptorObject->Kind() != KIND_OBJECT || descriptorObject->pObj == nullptr) return 1;
    ZZObjectBase* d = descriptorObject->pObj;
    out->Free();
    RValue field;
    JS_GetProperty(d, &field, "value");
    const bool hasValue = !Absent(field);
    if (hasValue) {
        *out = field;
        // The copied flags are the attributes of the "value" property on the descriptor object.
        // Left in place, they would grant attributes the script never asked for.
        out->flags = 0;
    }
    struct Flag {
        const char* name;
        uint32_t bit;
    };
    bool hasWritable = false;
    for (const Flag f : {Flag{"enumerable", PROP_ENUMERABLE}, Flag{"configurable", PROP_CONFIGURABLE},
                         Flag{"writable", PROP_WRITABLE}}) {
        JS_GetProperty(d, &field, f.name);
        if (Absent(field)) continue;
        // Being present is what counts, not being true: "writable" set to false beside a "get" is
        // rejected just the same.
        if (f.bit == PROP_WRITABLE) hasWritable = true;
        if (JS_ToBoolean(&field)) out->flags |= f.bit;
    }
    ZZObjectBase* pair = nullptr;
    for (const int32_t half : {JS_SLOT_GETTER, JS_SLOT_SETTER}) {
        JS_GetProperty(d, &field, half == JS_SLOT_GETTER ? "get" : "set");
        if (Absent(field)) continue;
        const bool callable = JS_IsCallable(&field);
        if ((!callable && field.Kind() != KIND_UNDEFINED) || hasValue || hasWritable) {
            field.Free();
            return 1;
        }
        // Either half creates the pair and the second one reuses it. A half that is undefined also
        // gets this far, so a lone "get" of undefined still makes an accessor with no getter.
        if (pair == nullptr) {
            pair = JS_NewAccessorPair(nullptr, nullptr);
            // The attribute bits collected above are saved across Free, which resets the flags.
            const uint32_t flags = out->flags;
            out->Free();
            out->pObj = pair;
            out->kind = KIND_OBJECT;
            out->flags = flags;
        }
        if (callable) {
            pair->slots[half].pObj = field.pObj;
            pair->slots[half].kind = KIND_ACCESSOR;
        }
    }
    field.Free();
    return 0;
}

// SameValue and === agree on this layer's values: numbers compare as doubles
// (NaN never the same, 0 the same as -0), everything else as === does.
bool JS_SameValue(const RValue& a, const RValue& b) { return JS_StrictEquals(a, b); }

// ---------------------------------------------------------------- delete

void JS_DefaultDelete(ZZObjectBase* object, RValue* out, const char* name, bool strict) {
    // The answer starts as false, so the paths that refuse only have to return; the successful
    // ones set 1.
    out->Free();
    out->kind = KIND_BOOL;
    out->val = 0.0;
    int32_t index = 0;
    if (JS_DigitName(name, false, &index) && (JS_ClassIs(object, "Array") || JS_ClassIs(object, "Arguments"))) {
        ZZObjectBase* elements = JS_ElementsOf(object);
        if (elements != nullptr && index < elements->slotCount) {
            // Only the content goes, so later elements keep their indexes.
            elements->slots[index].Free();
            out->val = 1.0;
        }
        return;
    }
    JS_PropertyName n(name);
    VariableListNode* node = JS_FindNamed(object, n);
    RValue* place = node != nullptr ? &node->value : nullptr;
    if (place == nullptr) {
        const int32_t slot = n.SlotOn(object);
        if (slot >= 0) place = &object->slots[slot];
    }
    // Deleting what is not there succeeds, and a slot marked unset by an earlier delete counts as
    // not there.
    if (place == nullptr || place->Kind() == KIND_UNSET) {
        out->val = 1.0;
        return;
    }
    if ((place->flags & PROP_CONFIGURABLE) == 0) {
        if (strict) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
        return;
    }
    if (node != nullptr) {
        object->variables->RemoveNode(node);
    } else {
        // A slot is part of the object's slot array and cannot be unlinked like a list entry; the
        // unset kind marks it as absent for later reads.
        place->Free();
        place->kind = KIND_UNSET;
    }
    out->val = 1.0;
}

void JS_Delete(ZZObjectBase* object, RValue* out, const char* name, bool strict) {
    const Hook h = FindHook(object, JS_Internal::Delete, JS_ROLE_DELETE, JS_FnKey(&JS_DefaultDelete));
    // A null entry and no entry both give a null fn, so both run the default.
    const JS_DeleteFn fn = h.fn != nullptr ? AsFn<JS_DeleteFn>(h.fn) : &JS_DefaultDelete;
    fn(object, out, name, strict);
}

// ------------------------------------------------------------ instanceof

int JS_HasInstance(ZZObjectBase* function, const RValue* value) {
    // The value is tested before the function, so a value that is no object gives 0 even when the
    // function has no prototype object.
    if (value->Kind() != KIND_OBJECT || value->pObj == nullptr) return 0;
    if (function == nullptr || function->slotCount <= JS_SLOT_PROTOTYPE ||
        function->slots[JS_SLOT_PROTOTYPE].Kind() != KIND_OBJECT)
        return 2;
    const ZZObjectBase* prototype = function->slots[JS_SLOT_PROTOTYPE].pObj;
    const ZZObjectBase* found =
        JS_WalkChain(JS_PrototypeOf(value->pObj), [&](ZZObjectBase* p) { return p == prototype; });
    return found != nullptr ? 1 : 0;
}
