// The save form of values and variable lists on real binary buffers: the
// byte layout in the buffer's typed values, round trips, damaged and
// truncated records, and the bytes a grow buffer holds beyond what was
// written.
#include <gtest/gtest.h>

#include "Files/Buffer/Buffer_ValueStream.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Code/ValueTestSupport.h"

using namespace valuetest;

namespace {

class ValueStreamTest : public ValueTest {
  protected:
    void TearDown() override {
        Code_Variable_Reset();
        ValueTest::TearDown();
    }
};

RValue NestedSample() {
    RValue outer;
    RValue one = Real(1), two = Real(2), text = Str("saved"), marked = Real(6);
    marked.kind |= DS_MARK_MAP;
    ZZSetIndexed(&outer, &one, 0);
    ZZSetIndexed(&outer, &marked, 2);
    ZZSetIndexed(&outer, &text, 1 * ARRAY_ROW_STRIDE + 1);
    RValue inner;
    ZZSetIndexed(&inner, &two, 3);
    ZZSetIndexed(&outer, &inner, 3 * ARRAY_ROW_STRIDE);
    inner.Free();
    text.Free();
    return outer;
}

std::vector<uint8_t> Contents(const IBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.usedSize); }

void Put32(std::vector<uint8_t>* v, int32_t x) {
    const auto* p = reinterpret_cast<const uint8_t*>(&x);
    v->insert(v->end(), p, p + 4);
}

}  // namespace

// The record as the buffer's little-endian typed values: kind word (s32),
// double (f64), string (text and a zero byte), rows and lengths (s32).
TEST_F(ValueStreamTest, LayoutIsTheBuffersTypedValues) {
    IBuffer b;  // empty grow buffer, alignment 1: as saved games make them
    BufferValueStream stream(&b);
    Real(-2).Serialise(&stream);
    RValue text = Str("hi");
    text.Serialise(&stream);
    text.Free();
    RValue marked = Real(0.5);
    marked.kind |= DS_MARK_LIST;
    marked.Serialise(&stream);
    OfKind(KIND_UNDEFINED).Serialise(&stream);
    RValue array;
    RValue seven = Real(7);
    ZZSetIndexed(&array, &seven, 1);
    array.Serialise(&stream);
    array.Free();

    std::vector<uint8_t> expected;
    Put32(&expected, KIND_REAL);
    for (uint8_t x : {0, 0, 0, 0, 0, 0, 0, 0xC0}) expected.push_back(x);
    Put32(&expected, KIND_STRING);
    for (int x : {int('h'), int('i'), 0}) expected.push_back(x);
    Put32(&expected, static_cast<int32_t>(KIND_REAL | DS_MARK_LIST));
    for (uint8_t x : {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}) expected.push_back(x);
    Put32(&expected, KIND_UNDEFINED);
    Put32(&expected, KIND_ARRAY);
    Put32(&expected, 1);  // rows
    Put32(&expected, 2);  // row 0 length
    Put32(&expected, KIND_REAL);
    for (int i = 0; i < 8; ++i) expected.push_back(0);
    Put32(&expected, KIND_REAL);
    for (uint8_t x : {0, 0, 0, 0, 0, 0, 0x1C, 0x40}) expected.push_back(x);
    EXPECT_EQ(Contents(b), expected);

    // The same bytes as the plain byte sink writes.
    MemoryValueBuffer plain;
    Real(-2).Serialise(&plain);
    EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.begin() + 12), plain.bytes);
}

TEST_F(ValueStreamTest, NestedValuesRoundTrip) {
    RValue outer = NestedSample();
    IBuffer b;
    BufferValueStream out(&b);
    outer.Serialise(&out);
    Real(3).Serialise(&out);
    EXPECT_GT(b.size, b.usedSize) << "the grow buffer doubled past the record";

    b.Seek(buffer_seek_start, 0);
    BufferValueStream in(&b);
    RValue back, next;
    ASSERT_TRUE(back.Deserialise(&in));
    EXPECT_EQ(Text(back), Text(outer));
    EXPECT_EQ(back.pArray->owner, &back);
    EXPECT_EQ(back.pArray->rows[0].values[2].kind, KIND_REAL | DS_MARK_MAP);
    ASSERT_TRUE(next.Deserialise(&in));
    EXPECT_EQ(next.val, 3.0);
    EXPECT_EQ(in.BytesRemaining(), 0);
    // The zeros beyond the written bytes are not a record (they would read as
    // the real 0).
    RValue beyond;
    EXPECT_FALSE(beyond.Deserialise(&in));
    EXPECT_EQ(beyond.Kind(), KIND_UNDEFINED);
    outer.Free();
    back.Free();
}

// An array value without a record saves as an array of no rows, so the
// record that follows it is read as itself.
TEST_F(ValueStreamTest, ArrayWithoutRecordKeepsTheStreamInStep) {
    IBuffer b;
    BufferValueStream out(&b);
    OfKind(KIND_ARRAY).Serialise(&out);
    RValue text = Str("after");
    text.Serialise(&out);
    text.Free();
    b.Seek(buffer_seek_start, 0);
    BufferValueStream in(&b);
    RValue array, after;
    ASSERT_TRUE(array.Deserialise(&in));
    EXPECT_EQ(array.Kind(), KIND_ARRAY);
    ASSERT_NE(array.pArray, nullptr);
    EXPECT_EQ(array.pArray->rowCount, 0);
    ASSERT_TRUE(after.Deserialise(&in));
    EXPECT_STREQ(after.GetString(), "after");
    array.Free();
    after.Free();
}

TEST_F(ValueStreamTest, TruncatedAndDamagedRecordsFailCleanly) {
    RValue outer = NestedSample();
    IBuffer whole;
    BufferValueStream out(&whole);
    outer.Serialise(&out);
    outer.Free();
    const std::vector<uint8_t> bytes = Contents(whole);
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A file of n bytes, loaded as the saved-game loader loads one.
        Buffer_Standard cut(static_cast<int32_t>(n), buffer_grow, 1);
        if (n > 0) std::memcpy(cut.data, bytes.data(), n);
        BufferValueStream in(&cut);
        RValue v;
        EXPECT_FALSE(v.Deserialise(&in)) << "length " << n;
        EXPECT_EQ(v.Kind(), KIND_UNDEFINED);
    }
    // A string whose terminator is missing.
    Buffer_Standard open(6, buffer_fixed, 1);
    BufferValueStream openStream(&open);
    openStream.WriteInt32(KIND_STRING);
    open.WriteBlock("ab", 1, 2);
    open.Seek(buffer_seek_start, 0);
    RValue v;
    EXPECT_FALSE(v.Deserialise(&openStream));
    // A row count beyond the bytes left.
    Buffer_Standard big(8, buffer_fixed, 1);
    BufferValueStream bigStream(&big);
    bigStream.WriteInt32(KIND_ARRAY);
    bigStream.WriteInt32(0x7FFFFFFF);
    big.Seek(buffer_seek_start, 0);
    EXPECT_FALSE(v.Deserialise(&bigStream));
    EXPECT_EQ(v.Kind(), KIND_UNDEFINED);
}

TEST_F(ValueStreamTest, VariableListsRoundTripAndWarnAboutUnknownNames) {
    Code_Variable_InitTables(0, 3);
    Code_Variable_Define("hp", VARSCOPE_INSTANCE, 0);
    Code_Variable_Define("name", VARSCOPE_INSTANCE, 1);
    Code_Variable_Define("gone", VARSCOPE_INSTANCE, 2);
    CVariableList list;
    RValue hp = Real(42), name = Str("ship");
    RValue items = NestedSample();
    list.SetValue(100000, ARRAY_INDEX_NONE, &hp);
    list.SetValue(100001, ARRAY_INDEX_NONE, &name);
    list.SetValue(100002, ARRAY_INDEX_NONE, &items);
    name.Free();
    const std::string itemsText = Text(items);
    items.Free();
    IBuffer b;
    BufferValueStream out(&b);
    list.Serialise(&out);
    int32_t count = 0;
    std::memcpy(&count, b.data, 4);
    EXPECT_EQ(count, 3);

    // Same game: everything comes back.
    b.Seek(buffer_seek_start, 0);
    {
        BufferValueStream in(&b);
        CVariableList loaded;
        ASSERT_TRUE(loaded.Deserialise(&in));
        EXPECT_EQ(loaded.count, 3);
        EXPECT_EQ(loaded.FindId(100000)->value.val, 42.0);
        EXPECT_STREQ(loaded.FindId(100001)->value.GetString(), "ship");
        EXPECT_EQ(Text(loaded.FindId(100002)->value), itemsText);
    }
    // A game without "gone": warned about, its value read past and released.
    Code_Variable_Reset();
    Code_Variable_InitTables(0, 2);
    Code_Variable_Define("hp", VARSCOPE_INSTANCE, 0);
    Code_Variable_Define("name", VARSCOPE_INSTANCE, 1);
    RValue trailer = Real(9);
    b.Seek(buffer_seek_start, b.usedSize);  // the end of what was written, not of the grown size
    BufferValueStream tail(&b);
    trailer.Serialise(&tail);
    b.Seek(buffer_seek_start, 0);
    BufferValueStream in(&b);
    testing::internal::CaptureStdout();
    CVariableList loaded;
    EXPECT_TRUE(loaded.Deserialise(&in));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("WARNING: Load game failed to find variable \"gone\""), std::string::npos) << log;
    EXPECT_EQ(loaded.count, 2);
    RValue after;
    ASSERT_TRUE(after.Deserialise(&in)) << "the unknown variable's value was read whole";
    EXPECT_EQ(after.val, 9.0);
}

TEST_F(ValueStreamTest, TruncatedVariableListFails) {
    Code_Variable_InitTables(0, 1);
    Code_Variable_Define("hp", VARSCOPE_INSTANCE, 0);
    CVariableList list;
    RValue hp = Str("full");
    list.SetValue(100000, ARRAY_INDEX_NONE, &hp);
    hp.Free();
    IBuffer whole;
    BufferValueStream out(&whole);
    list.Serialise(&out);
    const std::vector<uint8_t> bytes = Contents(whole);
    for (size_t n = 0; n < bytes.size(); ++n) {
        Buffer_Standard cut(static_cast<int32_t>(n), buffer_fixed, 1);
        if (n > 0) std::memcpy(cut.data, bytes.data(), n);
        BufferValueStream in(&cut);
        CVariableList loaded;
        EXPECT_FALSE(loaded.Deserialise(&in)) << "cut at " << n;
    }
}
