/*
 * Lists the property names of an object and, if asked, of its prototypes, and gives for-in its
 * three natives. Next drives the walk: it takes raw entries from Step, drops those Skipped
 * rejects, and once state is 3 lets NextPrototype aim the iterator one link higher. Live iterators
 * sit in one shared set, which a collector callback reads to mark the objects they walk.
 * F_JS_ForInIterator allocates an iterator and F_JS_ForInIteratorDelete must free it.
 */
#include "Files/Javascript/Javascript_Iterator.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"

namespace {

constexpr const char* kStackError =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// Live iterators: the collector keeps what they walk.
std::unordered_set<const JS_PropertyIterator*>& Live() {
    // Built on first use, so it exists whenever the first iterator registers itself.
    static std::unordered_set<const JS_PropertyIterator*> live;
    return live;
}

void MarkWalked(void*) {
    for (const JS_PropertyIterator* it : Live()) {
        // Both need marking: object moves up the chain while origin stays at the start, and
        // Skipped still reads from origin.
        Collector_MarkObject(it->object);
        Collector_MarkObject(it->origin);
    }
}

void KeepWalkedAlive() {
    // The static initialiser runs once, so the callback is added with the first iterator and not
    // again with later ones.
    static const int32_t handle = Collector_AddRoots(MarkWalked, nullptr);
    (void)handle;
}

// Only the opening brackets are tested, and something must follow them: "[[" alone counts as an
// ordinary name.
bool IsInternalName(const char* text) {
    return text != nullptr && std::strlen(text) > 2 && text[0] == '[' && text[1] == '[';
}

// Compares raw bits, so 0 and -0 differ, and strings match by their reference rather than by their
// text.
bool SameRead(ZZObjectBase* a, ZZObjectBase* b, const char* name) {
    RValue x, y;
    JS_GetProperty(a, &x, name);
    JS_GetProperty(b, &y, name);
    const bool same = x.kind == y.kind && x.v64 == y.v64;
    x.Free();
    y.Free();
    return same;
}

JS_PropertyIterator* IteratorArgument(int32_t argc, RValue* args) {
    return argc > 0 && args[0].Kind() == KIND_ITERATOR ? static_cast<JS_PropertyIterator*>(args[0].ptr) : nullptr;
}

}  // namespace

// Position starts at 2 because the slots before it are reserved. An object without slots goes
// straight to its named entries (state 2).
JS_PropertyIterator::JS_PropertyIterator(ZZObjectBase* walked, uint32_t walkMask)
    : object(walked), state(walked != nullptr && walked->slotCount > 0 ? 0 : 2), position(2), mask(walkMask) {
    if (walked == nullptr) state = 3;
    KeepWalkedAlive();
    Live().insert(this);
}

JS_PropertyIterator::~JS_PropertyIterator() {
    // Leaves the set first, so the collector callback cannot meet a pointer to a dead iterator.
    Live().erase(this);
    for (RValue& n : names_) n.Free();
}

void JS_PropertyIterator::TakeNames() {
    // Names left from the previous object are released before the list is refilled for the current
    // one.
    for (RValue& n : names_) n.Free();
    names_.clear();
    nextName_ = 0;
    namesTaken_ = true;
    const CVariableList* list = object->variables;
    for (const VariableListNode* head : list->buckets) {
        for (const VariableListNode* n = head; n != nullptr; n = n->next) {
            // Entries whose key is not a string are not listed.
            if (n->key.Kind() == KIND_STRING) names_.push_back(n->key);
        }
    }
}

bool JS_PropertyIterator::Step(RValue* name, RValue* value) {
    switch (state) {
        case 0: {
            // Slots done. Only an object that has its reserved slots can have an element object;
            // others skip to the named entries. Elements count from 0, unlike slots.
            if (position >= object->slotCount) {
                state = object->slotCount >= JS_RESERVED_SLOTS ? 1 : 2;
                position = 0;
                return false;
            }
            // Slot numbers map directly to variable ids: slot 5 is variable VARIABLE_USER_BASE +
            // 5.
            const char* text = Code_Variable_GetName(nullptr, VARSCOPE_INSTANCE, VARIABLE_USER_BASE + position);
            ZZSetString(name, text);
            *value = object->slots[position];
            ++position;
            return true;
        }
        case 1: {
            // Fetched again at each step, since script code may have resized or replaced the
            // elements since the last one.
            const ZZObjectBase* elements = JS_ElementsOf(object);
            if (elements == nullptr || position >= elements->slotCount) {
                state = 2;
                return false;
            }
            // Room enough: the largest int32 position has 10 digits plus the terminating zero.
            char text[16];
            std::snprintf(text, sizeof text, "%d", position);
            ZZSetString(name, text);
            *value = elements->slots[position];
            ++position;
            return true;
        }
        case 2:
            if (!namesTaken_) TakeNames();
            while (nextName_ < names_.size()) {
                const RValue& key = names_[nextName_++];
                const VariableListNode* node = object->variables->FindKey(key);
                if (node == nullptr) continue;  // removed since the names were taken
                *name = key;
                *value = node->value;
                return true;
            }
            state = 3;
            return false;
        default:
            return false;
    }
}

bool JS_PropertyIterator::Skipped(const RValue& name, const RValue& value, ZZObjectBase* start) const {
    const char* text = name.GetString();
    if (!includeInternal && IsInternalName(text)) return true;
    if (mask == 1 && (value.flags & PROP_ENUMERABLE) == 0) return true;
    if (value.Kind() == KIND_UNSET) return true;
    // With start null the object's own entries pass. Later, if the origin has x = 1 and the
    // prototype x = 2, the reads differ and x is skipped; if the origin lacks x, both reads give 2
    // and x is listed.
    return start != nullptr && !SameRead(start, object, text);
}

bool JS_PropertyIterator::NextPrototype() {
    // The link count ends the walk even if the prototype chain loops back on itself.
    if (!walkPrototypes || links_ >= JS_CHAIN_LIMIT) return false;
    ZZObjectBase* prototype = JS_PrototypeOf(object);
    if (prototype == nullptr) return false;
    // Set at the first link only, so comparisons keep using the object the walk began with.
    if (origin == nullptr) origin = object;
    object = prototype;
    state = prototype->slotCount > 0 ? 0 : 2;
    position = 2;
    namesTaken_ = false;
    ++links_;
    return true;
}

bool JS_PropertyIterator::Next(RValue* out) {
    for (;;) {
        while (state != 3) {
            RValue name, value;
            // False means a change of phase or the end; the loop condition tells the two apart.
            if (!Step(&name, &value)) continue;
            const bool skip = Skipped(name, value, origin);
            value.Free();
            if (skip) {
                name.Free();
                continue;
            }
            out->Free();
            *out = std::move(name);
            return true;
        }
        if (!NextPrototype()) return false;
    }
}

// --------------------------------------------------------------- for-in

void F_JS_ForInIterator(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const uint32_t kind = argc > 0 ? args[0].Kind() : KIND_UNDEFINED;
    result.Free();
    // The undefined left in result may be passed to the delete native but not to
    // F_JS_ForInIteratorGetNext, which raises the stack error for it.
    if (kind == KIND_UNDEFINED || kind == KIND_NULL) return;
    RValue walked;
    if (F_JS_ToObject(&walked, &args[0]) != JS_CONVERT_OK) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    // From here the iterator keeps the object alive, including one that the conversion made just
    // for this loop.
    auto* it = new JS_PropertyIterator(walked.pObj, 1);
    it->walkPrototypes = true;
    result.ptr = it;
    result.kind = KIND_ITERATOR;
}

void F_JS_ForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    JS_PropertyIterator* it = IteratorArgument(argc, args);
    result.Free();
    if (it == nullptr) {
        ZZError("%s", kStackError);
        return;
    }
    // Next writes only when it finds a name, so at the end result stays as Free left it, which
    // ends the loop.
    it->Next(&result);
}

void F_JS_ForInIteratorDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc > 0 && args[0].Kind() == KIND_UNDEFINED) return;
    JS_PropertyIterator* it = IteratorArgument(argc, args);
    if (it == nullptr) {
        ZZError("%s", kStackError);
        return;
    }
    delete it;
}
