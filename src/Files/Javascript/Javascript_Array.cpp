/*
 * Keeps the numbered elements of Array and Arguments objects in the slots of a separate element
 * object, and sends digit names and real keys there while other keys become ordinary entries.
 * Array writes arrive by name (PutDigitName) or by key (JS_Array_PutIndexed) and end in
 * JS_Elements_SetAt, which grows the storage and raises the count. Slots at or past slotCount are
 * expected to be unset; GrowTo and JS_Array_SetLength leave them so. Growing may move the slots,
 * so a pointer into them must not be kept across a write.
 */
#include "Files/Javascript/Javascript_Array.h"

#include <climits>
#include <cmath>
#include <utility>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Platform/MemoryManager.h"

namespace {

// Grows the slot array to capacity slots; the new ones are unset.
void GrowTo(ZZObjectBase* elements, int32_t capacity) {
    if (capacity <= elements->slotCapacity) return;
    elements->slots = static_cast<RValue*>(MEM_REALLOC(elements->slots, int64_t{capacity} * sizeof(RValue)));
    // The new memory is raw, so the fields are written one by one; an assignment would first try
    // to release whatever the bytes happen to hold.
    for (int32_t i = elements->slotCapacity; i < capacity; ++i) {
        elements->slots[i].v64 = 0;
        elements->slots[i].flags = 0;
        elements->slots[i].kind = KIND_UNSET;
    }
    elements->slotCapacity = capacity;
}

// A real key that names an element position: integral and >= 0.
bool ElementPosition(const RValue& key, double* position) {
    // NaN fails the trunc comparison and is no position, but infinity passes, so callers compare
    // the position with a count or the limit before casting it to int32.
    if (key.Kind() != KIND_REAL || key.val < 0.0 || std::trunc(key.val) != key.val) return false;
    *position = key.val;
    return true;
}

void AddKeyed(ZZObjectBase* holder, const RValue& key, const RValue& value) {
    VariableListNode* node = CVariableList::NewNode(key, value);
    holder->variables->Insert(node);
}

// A digit name (the empty name as 0) of an array written as that element
// through JS_Array_PutIndexed; false, nothing done, for any other name.
bool PutDigitName(ZZObjectBase* array, const char* name, const RValue* value) {
    int32_t index = 0;
    if (!JS_DigitName(name, true, &index)) return false;
    const RValue holder = JS_ObjectValue(array);
    const RValue key = JS_RealValue(index);
    JS_Array_PutIndexed(&holder, &key, value);
    return true;
}

}  // namespace

bool JS_DigitName(const char* name, bool emptyCounts, int32_t* index) {
    if (name == nullptr || *name == '\0') {
        *index = 0;
        return emptyCounts;
    }
    // Clamping after each digit keeps the next step far inside 64 bits, and the scan goes on so
    // that a later non-digit still rejects the name. "007" gives 7, "99999999999" gives
    // 2147483647, and "12a" returns false with *index untouched.
    int64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    *index = static_cast<int32_t>(value);
    return true;
}

ZZObjectBase* JS_ElementsOf(const ZZObjectBase* object) {
    if (object == nullptr || object->slotCount <= JS_SLOT_ELEMENTS) return nullptr;
    const RValue& e = object->slots[JS_SLOT_ELEMENTS];
    return e.Kind() == KIND_OBJECT ? e.pObj : nullptr;
}

bool JS_Elements_SetAt(ZZObjectBase* elements, int32_t index, const RValue* value) {
    if (index < 0) return false;
    if (index >= JS_ELEMENT_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    RValue copy(*value);  // value may live in the storage that grows below
    if (index >= elements->slotCapacity) {
        // With capacity 8, index 8 gives 12 and index 20 gives 21. From capacity 0 or 1 half again
        // adds nothing, so index + 1 decides.
        int64_t capacity = int64_t{elements->slotCapacity} * 3 / 2;
        if (capacity <= index) capacity = int64_t{index} + 1;
        if (capacity > JS_ELEMENT_LIMIT) capacity = JS_ELEMENT_LIMIT;
        GrowTo(elements, static_cast<int32_t>(capacity));
    }
    if (index >= elements->slotCount) {
        // Slots skipped by a write past the end become undefined rather than holes: writing index
        // 5 with a count of 2 fills 2, 3 and 4. Holes below the old count stay holes.
        for (int32_t i = elements->slotCount; i < index; ++i) {
            if (elements->slots[i].Kind() == KIND_UNSET) elements->slots[i].kind = KIND_UNDEFINED;
        }
        elements->slotCount = index + 1;
    }
    elements->slots[index] = std::move(copy);
    elements->slots[index].flags = PROP_HIDDEN;
    return true;
}

bool JS_Array_GetIndexed(const RValue* objectValue, const RValue* key, RValue* out) {
    if (objectValue->kind != KIND_OBJECT || objectValue->pObj == nullptr) return false;
    ZZObjectBase* holder = objectValue->pObj;
    if (JS_ClassIs(holder, "Array")) {
        ZZObjectBase* elements = JS_ElementsOf(holder);
        if (key->Kind() == KIND_REAL) {
            double position = 0.0;
            const int32_t count = elements != nullptr ? elements->slotCount : 0;
            out->Free();
            // The comparison is made on doubles, so a huge or infinite key fails here and the cast
            // below stays in range. key is read after out is released, so the two must be
            // different values.
            if (ElementPosition(*key, &position) && position < count) {
                *out = elements->slots[static_cast<int32_t>(position)];
            }
            return true;  // out undefined past the count
        }
        if (elements == nullptr) return false;
        holder = elements;
    }
    // For an array this searches the named entries of the element object, which is where
    // JS_Array_PutIndexed puts keys that are no position.
    const VariableListNode* node = holder->variables->FindKey(*key);
    if (node == nullptr) return false;
    out->Free();
    *out = node->value;
    return true;
}

bool JS_Array_PutIndexed(const RValue* objectValue, const RValue* key, const RValue* value) {
    if (objectValue->kind != KIND_OBJECT || objectValue->pObj == nullptr) return false;
    ZZObjectBase* holder = objectValue->pObj;
    if (JS_ClassIs(holder, "Array")) {
        ZZObjectBase* elements = JS_ElementsOf(holder);
        double position = 0.0;
        if (elements != nullptr && ElementPosition(*key, &position)) {
            // Checked before the cast, since a double beyond int32 has no defined conversion.
            // JS_Elements_SetAt repeats the test for callers that come with an int32.
            if (position >= JS_ELEMENT_LIMIT) {
                JS_ThrowRangeError("NoMessage");
                return false;
            }
            return JS_Elements_SetAt(elements, static_cast<int32_t>(position), value);
        }
        if (elements != nullptr) holder = elements;
    }
    AddKeyed(holder, *key, *value);
    return false;
}

int JS_Array_PutNamed(ZZObjectBase* array, const RValue* value, const char* name) {
    return PutDigitName(array, name, value) ? JS_DEFINE_DONE : JS_DefineOwnProperty(array, name, value, false);
}

void JS_Arguments_PutNamed(ZZObjectBase* arguments, const RValue* value, const char* name) {
    int32_t index = 0;
    ZZObjectBase* elements = JS_ElementsOf(arguments);
    if (elements != nullptr && JS_DigitName(name, true, &index) && index < elements->slotCount) {
        // The copy is taken before the slot is overwritten, so value may be that very element.
        // Unlike JS_Elements_SetAt this keeps the flags of value.
        RValue copy(*value);
        elements->slots[index] = std::move(copy);
        return;
    }
    JS_DefineOwnProperty(arguments, name, value, false);
}

void JS_Array_GetLength(RValue* out, ZZObjectBase* object) {
    out->Free();
    out->kind = KIND_REAL;
    const ZZObjectBase* elements = JS_ClassIs(object, "Array") ? JS_ElementsOf(object) : nullptr;
    out->val = elements != nullptr ? elements->slotCount : 0;
}

void JS_Array_SetLength(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* array = JS_SelfObject(self);
    if (argc < 1 || array == nullptr || !JS_ClassIs(array, "Array")) return;
    ZZObjectBase* elements = JS_ElementsOf(array);
    if (elements == nullptr) return;
    const int32_t n = ZZGetInt32(args, 0);
    if (n < 0) return;
    if (n > JS_ELEMENT_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    // Shrinking keeps the capacity: going from 5 to 3 releases slots 3 and 4 and leaves them
    // unset, ready for a later growth.
    if (n < elements->slotCount) {
        for (int32_t i = n; i < elements->slotCount; ++i) {
            elements->slots[i].Free();
            elements->slots[i].kind = KIND_UNSET;
        }
    } else {
        GrowTo(elements, n);
        // Writing kind alone is enough because slots past the count hold nothing to release. A
        // length equal to the count also comes here and changes nothing.
        for (int32_t i = elements->slotCount; i < n; ++i) elements->slots[i].kind = KIND_UNDEFINED;
    }
    elements->slotCount = n;
}

void JS_Array_GetOwnProperty(ZZObjectBase* array, RValue* out, const char* name) {
    int32_t index = 0;
    if (!JS_DigitName(name, false, &index)) {
        JS_DefaultGetOwnProperty(array, out, name);
        return;
    }
    const RValue holder = JS_ObjectValue(array);
    const RValue key = JS_RealValue(index);
    out->Free();
    // Unset means no such property to the callers, so it has to be in place in case
    // JS_Array_GetIndexed answers false and leaves out alone. A hole reads as unset too, while an
    // index past the count reads as undefined.
    out->kind = KIND_UNSET;
    JS_Array_GetIndexed(&holder, &key, out);
}

int JS_Array_DefineOwnProperty(ZZObjectBase* array, const char* name, const RValue* descriptor, bool throwFlag) {
    return PutDigitName(array, name, descriptor) ? JS_DEFINE_DONE
                                                 : JS_DefaultDefineOwnProperty(array, name, descriptor, throwFlag);
}
