// The property iterator behind for-in (and later the Object key functions,
// JSON stringify and the debugger's object view), and the for-in intrinsics.
//
// A walk lists an object's own slots from slot 2 on (by their instance-
// variable names), then its elements (the element object in slot 1, by
// decimal position), then its named entries (buckets 0 to 63, newest first
// in each), then, with walkPrototypes, those of each prototype in turn. It
// skips absent values (unset slots and holes), internal "[[...]]" names
// unless includeInternal, and non-enumerable properties with mask 1. Below
// the object it started from, a name is listed only where reading it from the
// origin and from the prototype gives the same kind word and payload (a
// property shadowed by a different one is not listed; one shadowed by an
// equal number is listed again).
//
// Objects change during a walk: the iterator keeps no entry of a list across
// steps. Reaching an object's named entries it takes their names in walk
// order and yields those still present, with their current values; element
// and slot positions are checked against the current counts. An entry
// removed ahead is not seen, one added is not seen either.
//
// The objects walked are kept alive by the collector while the iterator
// exists. Thread: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

class JS_PropertyIterator {
  public:
    // mask: 0 every property, 1 enumerable ones. walkPrototypes,
    // includeInternal and origin may be set before the first Next.
    JS_PropertyIterator(ZZObjectBase* object, uint32_t mask);
    ~JS_PropertyIterator();
    JS_PropertyIterator(const JS_PropertyIterator&) = delete;
    JS_PropertyIterator& operator=(const JS_PropertyIterator&) = delete;

    // The next name (a string) into out (released first); false when the
    // walk is over.
    bool Next(RValue* out);
    // One raw step of the current object: true with a name and its value
    // (both counted copies), false when the step only moved on.
    bool Step(RValue* name, RValue* value);

    ZZObjectBase* object;  // the object being walked (a prototype later on)
    int32_t state;         // 0 slots, 1 elements, 2 named entries, 3 done
    int32_t position;      // next slot or element
    uint32_t mask;
    bool walkPrototypes = false;
    bool includeInternal = false;
    ZZObjectBase* origin = nullptr;  // the object the walk started from; null before a prototype

  private:
    void TakeNames();
    bool Skipped(const RValue& name, const RValue& value, ZZObjectBase* start) const;
    bool NextPrototype();

    std::vector<RValue> names_;  // the named entries' names, taken on reaching them
    size_t nextName_ = 0;
    bool namesTaken_ = false;
    int32_t links_ = 0;  // prototypes walked
};

// "@@ForInIterator@@": undefined or null gives undefined; any other value is
// made an object (F_JS_ToObject; failing, TypeError "Cannot convert argument
// of for-in loop to an object") and result becomes a KIND_ITERATOR over its
// enumerable properties and its prototypes'.
void F_JS_ForInIterator(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@ForInIteratorGetNext@@": the next name, or undefined at the end.
void F_JS_ForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@ForInIteratorDelete@@": frees the iterator; undefined is accepted and
// ignored.
void F_JS_ForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
