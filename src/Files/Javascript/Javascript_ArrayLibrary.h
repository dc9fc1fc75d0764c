// The Array library of the script object layer: the maker of every array
// (JS_CreateArray), the Array constructor with "isArray", Array.prototype
// with its twenty-one members, the array literal intrinsic "@@NewArray@@",
// and the layer's own sort.
//
// The generic members (join, toLocaleString, pop, push, reverse, shift,
// slice, splice, concat's texts) work on any object through "length" and the
// property operations, naming index k by its "%u" text. The element members
// (sort, unshift, indexOf, lastIndexOf, every, some, forEach, map, filter,
// reduce, reduceRight, concat's arrays) work on the element object in slot 1
// directly; a self without one acts as an empty array. The callback and
// reduce walks check the element count at every step: slots past it count
// as holes, so a callback that shrinks the array reads no released slot.
//
// The sort is not stable and compares texts byte by byte.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

// result (released first) := a new array of n holes (n in the count
// position of the native form; self, other and values unused). A count past
// JS_ELEMENT_LIMIT raises RangeError "NoMessage" and leaves result
// undefined.
void JS_CreateArray(RValue& result, CInstance* self, CInstance* other, int32_t n, RValue* values);
// Array.prototype (class "[[Array]]", no element object) and the Array
// constructor ("Array" on the global object, flags 0). Run once per start of
// the layer, after JS_InitObject.
void JS_InitArray();

// "@@NewArray@@"(values...): a new array holding copies of the arguments,
// each with flags 7.
void F_JS_NewArray(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ------------------------------------------------------------------ sort

constexpr int JS_SORT_DONE = 0;
constexpr int JS_SORT_EXCEPTION = -4;   // an exception is pending
constexpr int JS_SORT_NOT_TEXT = -5;    // an element gave no text

// A comparison: -1, 0, 1, or JS_SORT_EXCEPTION / JS_SORT_NOT_TEXT.
using JS_SortComparator = int (*)(void* context, const RValue* x, const RValue* y);

// Sorts values lo..hi (inclusive) in place: middle element swapped to lo as
// the pivot, a Lomuto pass moving the values that compare less, then the
// left range before the right one. The pending ranges are kept on a heap
// stack, so the native stack does not grow with the input (n equal values
// nest n ranges deep). Whole values are swapped. Status 0, or the
// comparator's -4 / -5 at once.
int JS_QuickSortValues(RValue* values, int32_t lo, int32_t hi, JS_SortComparator comparator, void* context);
// Undefined sorts last (x undefined: 1; y undefined: -1); else the texts
// (JS_ToString) compared as unsigned bytes.
int JS_SortCompareDefault(const RValue* x, const RValue* y);
// function(x, y) called with no this object; its answer (a real or bool as
// its payload, any other kind through JS_ToNumber) truncated toward zero to
// a signed 32-bit integer (NaN and values out of range: the most negative)
// gives its sign.
int JS_SortCompareWithFunction(ZZObjectBase* function, const RValue* x, const RValue* y);

// -------------------------------------------------------------- natives

void F_JS_Array_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_isArray(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_toLocaleString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_concat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_join(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_pop(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_push(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_reverse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_shift(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_slice(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_sort(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_splice(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_unshift(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_indexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_every(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_some(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_forEach(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_map(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_filter(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_reduce(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Array_reduceRight(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
