// Element storage of arrays and Arguments objects: growth, holes, an array's
// length, digit names read through the array hook, deletion, the bound on
// the element count, and the Arguments object of a call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Javascript/Javascript_Call.h"
#include "JsWorld.h"

using namespace jstest;

namespace {

class JsArray : public JsWorld {
  protected:
    // Calls the length setter the way a built-in is called, with the array as self and n as the
    // one argument. The built-in's own result is not looked at.
    static void SetLength(ZZObjectBase* array, RValue n) {
        RValue result;
        JS_Array_SetLength(result, JS_AsSelf(array), nullptr, 1, &n);
    }
    static double Length(ZZObjectBase* array) {
        RValue out;
        JS_Array_GetLength(&out, array);
        return out.val;
    }
};

TEST_F(JsArray, AWritePastTheEndFillsTheGapWithUndefinedAndGrowsByHalf) {
    ZZObjectBase* e = JS_NewElementObject(0, KIND_UNSET);
    RValue s = Str("five");
    ASSERT_TRUE(JS_Elements_SetAt(e, 5, &s));
    // One reference is the test's and one is the element's: storing a string counts it.
    EXPECT_EQ(s.pString->refCount, 2);
    EXPECT_EQ(e->slotCount, 6);
    EXPECT_EQ(e->slotCapacity, 6) << "an empty object grows to the index needed";
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(e->slots[i].Kind(), KIND_UNDEFINED) << i;
    EXPECT_STREQ(e->slots[5].GetString(), "five");
    EXPECT_EQ(e->slots[5].flags, PROP_HIDDEN) << "elements carry flags 6 whatever the value had";

    const RValue one = WithFlags(Real(1), PROP_ENUMERABLE);
    struct Step {
        int32_t index, count, capacity;
    };
    // Growth takes the larger of one and a half times the capacity and the size needed. Index 6
    // takes 6 to 9, index 9 takes 9 to 13, and index 40 needs 41, which is more than 19. Index 3
    // lies inside, so nothing moves.
    for (const Step st : {Step{6, 7, 9}, Step{9, 10, 13}, Step{40, 41, 41}, Step{3, 41, 41}}) {
        ASSERT_TRUE(JS_Elements_SetAt(e, st.index, &one));
        EXPECT_EQ(e->slotCount, st.count) << st.index;
        EXPECT_EQ(e->slotCapacity, st.capacity) << st.index;
        // Slots between the count and the capacity are unset, whereas gaps below the count were
        // filled with undefined.
        for (int32_t i = e->slotCount; i < e->slotCapacity; ++i) EXPECT_EQ(e->slots[i].Kind(), KIND_UNSET);
    }
    EXPECT_FALSE(JS_Elements_SetAt(e, -1, &one));
    s.Free();
}

TEST_F(JsArray, DigitNamesReadElementsAndEveryOtherNameTheDefaultHook) {
    ZZObjectBase* a = NewArray({Real(10), Real(20), Real(30)});
    // A hole inside the count: unset.
    ZZObjectBase* holes = NewArray({Real(1)});
    // Lengthening fills positions 1 and 2 with undefined, so the hole at 1 has to be made by hand
    // afterwards.
    SetLength(holes, Real(3));
    JS_ElementsOf(holes)->slots[1].kind = KIND_UNSET;
    const RValue named = Real(99);
    // These three names are no digit names to this hook, so they should find the 99 stored here
    // and not an element.
    a->AddValue("-1", named, PROP_ATTRIBUTES);
    a->AddValue("1.5", named, PROP_ATTRIBUTES);
    a->AddValue("", named, PROP_ATTRIBUTES);

    struct Case {
        ZZObjectBase* array;
        const char* name;
        uint32_t kind;
        double value;
    };
    // Leading zeros are accepted, so "02" is element 2. A digit name past the count reads
    // undefined, while a name that is neither digits nor an entry, such as " 1", reads unset. The
    // hole also reads unset, unlike the filled position 2 next to it.
    const Case cases[] = {
        {a, "0", KIND_REAL, 10},
        {a, "2", KIND_REAL, 30},
        {a, "02", KIND_REAL, 30},
        {a, "3", KIND_UNDEFINED, 0},
        {a, "4294967296", KIND_UNDEFINED, 0},
        {a, "-1", KIND_REAL, 99},
        {a, "1.5", KIND_REAL, 99},
        {a, "", KIND_REAL, 99},
        {a, " 1", KIND_UNSET, 0},
        {holes, "1", KIND_UNSET, 0},
        {holes, "2", KIND_UNDEFINED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("name '") + c.name + "'");
        RValue out = Read(c.array, c.name, JS_GetOwnProperty);
        EXPECT_EQ(out.Kind(), c.kind);
        if (c.kind == KIND_REAL) {
            EXPECT_EQ(out.val, c.value);
        }
        out.Free();
    }
    // Numbers too large for an int32_t are held at 2147483647 instead of wrapping round to a small
    // index that might exist. The second argument decides whether the empty name counts as index
    // 0.
    int32_t index = 0;
    EXPECT_TRUE(JS_DigitName("4294967296", false, &index));
    EXPECT_EQ(index, 2147483647);
    EXPECT_TRUE(JS_DigitName("99999999999", false, &index));
    EXPECT_EQ(index, 2147483647);
    EXPECT_FALSE(JS_DigitName("", false, &index));
    EXPECT_TRUE(JS_DigitName("", true, &index));
    EXPECT_EQ(index, 0);
}

TEST_F(JsArray, LengthTwoReleasesTheTailAndLengthEightAddsUndefinedElements) {
    std::vector<RValue> values;
    for (const char* t : {"a", "b", "c", "d", "e"}) values.push_back(Str(t));
    ZZObjectBase* shorter = NewArray(values);
    ZZObjectBase* longer = NewArray(values);
    // Three references: the vector's and one for each array.
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].pString->refCount, 3);

    SetLength(shorter, Real(2));
    EXPECT_EQ(Length(shorter), 2.0);
    EXPECT_EQ(values[1].pString->refCount, 3);
    // Positions 2 to 4 were cut off, so the shorter array has given back its reference and the
    // vector and the longer array keep theirs.
    for (size_t i = 2; i < values.size(); ++i) EXPECT_EQ(values[i].pString->refCount, 2) << "released";
    EXPECT_EQ(JS_ElementsOf(shorter)->slots[2].Kind(), KIND_UNSET);

    // The setter takes an int32 as well as a real. Going from 5 to 8 adds positions 5, 6 and 7.
    SetLength(longer, Int32(8));
    EXPECT_EQ(Length(longer), 8.0);
    const ZZObjectBase* e = JS_ElementsOf(longer);
    for (int32_t i = 5; i < 8; ++i) EXPECT_EQ(e->slots[i].Kind(), KIND_UNDEFINED) << i;
    EXPECT_STREQ(e->slots[4].GetString(), "e");

    SetLength(longer, Real(-1));
    EXPECT_EQ(Length(longer), 8.0) << "a negative length changes nothing";
    for (RValue& v : values) v.Free();

    EXPECT_EQ(Length(JS_NewPlainObject()), 0.0) << "not an array";
}

TEST_F(JsArray, TheArrayPrototypesClassMakesItAPlainObjectToArrayOperations) {
    ZZObjectBase* prototype = NewArray({Real(1), Real(2)});
    // Array operations recognise an array by the class text "Array". With another text the object
    // still owns its two elements, but its length reads 0 and keys no longer reach them.
    prototype->AddString(JS_InternalName(JS_Internal::Class), "[[Array]]", 0);
    EXPECT_EQ(Length(prototype), 0.0);
    const RValue holder = Obj(prototype), key = Real(0), nine = Real(9);
    RValue out;
    EXPECT_FALSE(JS_Array_GetIndexed(&holder, &key, &out)) << "no element is read by position";
    // The write must leave element 0 at 1 and make an entry under the same key in the object's own
    // map, so both values exist side by side.
    JS_Array_PutIndexed(&holder, &key, &nine);
    EXPECT_EQ(JS_ElementsOf(prototype)->slots[0].val, 1.0);
    EXPECT_EQ(prototype->variables->FindKey(key)->value.val, 9.0) << "a named entry of the object itself";
    RValue deleted;
    // The delete has to pass the element by as well, although "0" would name it in a real array.
    JS_Delete(prototype, &deleted, "0", true);
    EXPECT_EQ(JS_ElementsOf(prototype)->slots[0].val, 1.0);
}

TEST_F(JsArray, DeletingAnElementLeavesUndefinedAndTheLength) {
    ZZObjectBase* a = NewArray({Real(1), Real(2), Real(3)});
    RValue out;
    JS_Delete(a, &out, "1", true);
    // 1 reports a deletion and 0 that there was no such element. The slot stays in place as
    // undefined, so the later elements keep their positions.
    EXPECT_EQ(out.val, 1.0);
    EXPECT_EQ(JS_ElementsOf(a)->slots[1].Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Length(a), 3.0);
    JS_Delete(a, &out, "7", true);
    EXPECT_EQ(out.val, 0.0) << "past the count";
    // The empty name writes element 0 but deleting it touches no element.
    const RValue nine = Real(9);
    // Writing treats the empty name as index 0 and deleting does not, so the 9 written here must
    // survive the delete that follows.
    JS_Put(a, &nine, "", true);
    EXPECT_EQ(JS_ElementsOf(a)->slots[0].val, 9.0);
    JS_Delete(a, &out, "", true);
    EXPECT_EQ(JS_ElementsOf(a)->slots[0].val, 9.0);
}

TEST_F(JsArray, ElementStorageStopsAtTheBoundWithARangeErrorAndNoChange) {
    // One element gives count 1 and capacity 1. The cases share this array, so a change made by
    // one of them would also show up in those after it.
    ZZObjectBase* a = NewArray({Real(1)});
    ZZObjectBase* e = JS_ElementsOf(a);
    const RValue one = Real(1);
    const RValue holder = Obj(a);
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Each case reaches the bound by another route: the element store, a real key, a digit name
    // and the length. JS_ELEMENT_LIMIT is 2^28 - 1 and is itself refused, so the highest usable
    // index is one below it.
    const Case cases[] = {
        {"element write at 2^28", [&] { EXPECT_FALSE(JS_Elements_SetAt(e, 1 << 28, &one)); }},
        {"element write at 2^28 - 1", [&] { EXPECT_FALSE(JS_Elements_SetAt(e, JS_ELEMENT_LIMIT, &one)); }},
        {"indexed key 2^28",
         [&] {
             const RValue key = Real(1 << 28);
             EXPECT_FALSE(JS_Array_PutIndexed(&holder, &key, &one));
         }},
        {"indexed key 2^40",
         [&] {
             // This key does not fit in an int32_t, so it has to be refused as a real before it is
             // narrowed, or it could turn into a small valid index.
             const RValue key = Real(1099511627776.0);
             EXPECT_FALSE(JS_Array_PutIndexed(&holder, &key, &one));
         }},
        {"digit name 4294967296", [&] { JS_Put(a, &one, "4294967296", true); }},
        {"length 2^28", [&] { SetLength(a, Real(1 << 28)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ErrorConsole clears the pending exception before and after the call, so each case sees
        // just its own error.
        const std::string console = ErrorConsole(c.act);
        EXPECT_NE(console.find("RangeError: NoMessage"), std::string::npos) << console;
        EXPECT_EQ(e->slotCount, 1);
        EXPECT_EQ(e->slotCapacity, 1);
        // A refused index must not end up as a named entry either.
        EXPECT_EQ(e->variables->count, 0);
    }
}

TEST_F(JsArray, ArraysWriteDigitNamesAsElementsAndOtherKeysAsNamedEntries) {
    ZZObjectBase* a = NewArray({});
    const RValue holder = Obj(a);
    const RValue v = Real(4);
    const RValue half = Real(1.5);
    RValue text = Str("k");
    // Writing "2" into an empty array fills positions 0 and 1 first, which gives a count of 3.
    JS_Put(a, &v, "2", true);
    EXPECT_EQ(JS_ElementsOf(a)->slotCount, 3);
    // False says that no element was written, not that the value was lost: both keys are kept as
    // entries of the element object.
    EXPECT_FALSE(JS_Array_PutIndexed(&holder, &half, &v));
    EXPECT_FALSE(JS_Array_PutIndexed(&holder, &text, &v));
    EXPECT_EQ(JS_ElementsOf(a)->variables->count, 2) << "non-element keys go to the element object's entries";
    RValue out;
    EXPECT_TRUE(JS_Array_GetIndexed(&holder, &text, &out));
    EXPECT_EQ(out.val, 4.0);
    EXPECT_TRUE(JS_Array_GetIndexed(&holder, &half, &out));
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED) << "a real key that names no element reads undefined";
    text.Free();

    // Any other object keeps every key among its own entries, newest first.
    ZZObjectBase* o = JS_NewPlainObject();
    const RValue plain = Obj(o), key = Real(3), first = Real(1), second = Real(2);
    // Both writes use key 3, and the read must give the second value.
    JS_Array_PutIndexed(&plain, &key, &first);
    JS_Array_PutIndexed(&plain, &key, &second);
    ASSERT_TRUE(JS_Array_GetIndexed(&plain, &key, &out));
    EXPECT_EQ(out.val, 2.0);
    // A holder that is not an object gives false and no value.
    const RValue notObject = Real(0);
    EXPECT_FALSE(JS_Array_GetIndexed(&notObject, &key, &out));
}

TEST_F(JsArray, AnArgumentsObjectHasAnElementPerDeclaredParameterAndLengthForThosePassed) {
    ZZObjectBase* f = JS_NewPlainObject();  // a function declared with three parameters
    f->AddReal("length", 3, 0);
    RValue arg = Str("only");
    RValue out;
    // One argument is passed to a function that declares three, so there are three elements, the
    // last two undefined, while "length" is 1. The last argument says whether to leave out
    // "callee".
    JS_CreateArgumentsObject(&out, f, 1, &arg, false);
    ZZObjectBase* args = out.pObj;
    EXPECT_STREQ(JS_ClassOf(args), "Arguments");
    RValue length = Read(args, "length");
    EXPECT_EQ(length.val, 1.0);
    EXPECT_EQ(length.flags, PROP_HIDDEN);
    const ZZObjectBase* e = JS_ElementsOf(args);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->slotCount, 3);
    EXPECT_STREQ(e->slots[0].GetString(), "only");
    // Elements of an Arguments object carry PROP_ATTRIBUTES, where an array's elements carry
    // PROP_HIDDEN.
    EXPECT_EQ(e->slots[0].flags, PROP_ATTRIBUTES);
    EXPECT_EQ(e->slots[1].Kind(), KIND_UNDEFINED);
    EXPECT_EQ(e->slots[2].Kind(), KIND_UNDEFINED);
    RValue callee = Read(args, "callee");
    EXPECT_EQ(callee.pObj, f);
    EXPECT_EQ(callee.flags, PROP_HIDDEN);
    // The test and element 0 hold one reference each.
    EXPECT_EQ(arg.pString->refCount, 2);

    // Digit names read elements (the empty name is 0); a write at or past the
    // count makes a named property that the same hook then finds.
    RValue read = Read(args, "");
    EXPECT_STREQ(read.GetString(), "only");
    read.Free();
    const RValue seven = WithFlags(Real(7), PROP_ENUMERABLE);
    // Index 2 is below the count of 3 and replaces the element. Index 5 is not, so the count stays
    // 3 and the value becomes a property named "5".
    JS_Arguments_PutNamed(args, &seven, "2");
    EXPECT_EQ(e->slots[2].val, 7.0);
    EXPECT_EQ(e->slots[2].flags, PROP_ENUMERABLE) << "the value keeps its attributes";
    JS_Arguments_PutNamed(args, &seven, "5");
    EXPECT_EQ(e->slotCount, 3);
    EXPECT_EQ(RealRead(args, "5"), 7.0);
    const RValue eight = Real(8);
    // The general write also reaches the element, here replacing the string that was passed.
    JS_Put(args, &eight, "0", true);
    EXPECT_EQ(e->slots[0].val, 8.0);

    JS_CreateArgumentsObject(&out, f, 1, &arg, true);
    EXPECT_EQ(KindRead(out.pObj, "callee"), KIND_UNSET) << "left out on request";
    arg.Free();
}

}  // namespace
