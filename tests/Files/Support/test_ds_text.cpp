// The containers' text forms: golden texts against bytes built with Python's
// struct, round trips for every kind, texts of another kind, damaged texts
// refused before anything changes, marks that read back without a claim, the
// legacy layout, and the map reader on texts its writer never makes.
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Support/DsTestSupport.h"
#include "Files/Support/DsTextGolden.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Files/Support/Support_DS_Text.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

using namespace dstest;

namespace {

// Takes a written text (MemoryManager block).
std::string Take(char* text) {
    // A null text counts as the empty one, and the copy has to be taken before MEM_FREE gives the
    // block back.
    std::string s = text != nullptr ? text : "";
    MEM_FREE(text);
    return s;
}

// Works for all the containers here, since they share the WriteText() name. The block it returns
// belongs to the caller, and Take releases it.
template <typename C>
std::string Write(const C& c) {
    return Take(c.WriteText());
}

// Two upper-case digits a byte, high half first, so byte 0x2D gives "2D". The loop variable must
// be unsigned: as a signed char, 0xF0 would shift to -1 and index before the digits.
std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
// The four bytes as they lie in memory. On a little-endian machine 301, which is 0x12D, becomes 2D
// 01 00 00, the start of a list text.
std::string I32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Also in memory order: 1.0 ends in the bytes F0 3F on a little-endian machine, the reverse of the
// map form, which begins with 3FF0.
std::string F64(double d) { return std::string(reinterpret_cast<const char*>(&d), 8); }

// Installs the nested tables after the base set-up and takes the containers down before the base
// teardown. Tests that leave containers in g_DsMaps or g_DsLists rely on this to have them
// removed.
class TextTest : public DsTest {
  protected:
    void SetUp() override {
        DsTest::SetUp();
        DsNested_SetTables(DsTables_Nested());
    }
    void TearDown() override {
        DsTables_FreeAll();
        DsTest::TearDown();
    }
};

// ----------------------------------------------------------- golden texts

TEST_F(TextTest, EveryKindWritesTheBytesThatStructBuilds) {
    {
        CDS_Stack s;
        RValue one = Real(1.0);
        s.Push(&one);
        EXPECT_EQ(Write(s), Expected("stack_real1"));
    }
    {
        CDS_List l;
        EXPECT_EQ(Write(l), Expected("list_empty"));
        // The literal ties the golden table to a text that can be checked by eye: the word 301 and
        // a count of 0.
        EXPECT_EQ(Write(l), "2D01000000000000");
        RValue ab = Str("ab");
        l.Add(&ab);
        // Released before the list is written, so the list must have its own hold on the string.
        ab.Free();
        EXPECT_EQ(Write(l), Expected("list_ab"));
    }
    {
        CDS_List l;
        RValue marked = Real(7);
        // Changes the kind word alone; the payload is still the real 7.
        marked.kind = DS_MARK_MAP;
        l.Add(&marked);
        EXPECT_EQ(Write(l), Expected("list_marked_map"));
    }
    {
        CDS_List l;
        RValue b = valuetest::Bool(true), u;
        // The order matters: the test on integer kinds below expects int64, int32, bool and
        // undefined in these positions. The default-built u is the undefined one.
        for (RValue v : {Int64(5), Int32(6), b, u}) l.Add(&v);
        EXPECT_EQ(Write(l), Expected("list_kinds"));
    }
    {
        CDS_List l;
        RValue a;
        RValue one = Real(1), two = Real(2), x = Str("x");
        ZZArraySet(&a, &one, 0);
        ZZArraySet(&a, &two, 1);
        // The index is flat, row times ARRAY_ROW_STRIDE plus column, so this puts "x" at row 1,
        // column 0, while 0 and 1 above fill row 0.
        ZZArraySet(&a, &x, ARRAY_ROW_STRIDE);
        l.Add(&a);
        RValue empty;
        empty.kind = KIND_ARRAY;
        // An array that exists but has no rows. It must come back as an array with rowCount 0, not
        // as a null pointer.
        empty.pArray = RefCountedArray::Create(nullptr);
        l.Add(&empty);
        for (RValue* v : {&a, &x, &empty}) v->Free();
        EXPECT_EQ(Write(l), Expected("list_array"));
    }
    {
        CDS_Queue q;
        for (double d : {1.0, 2.0, 3.0}) {
            RValue v = Real(d);
            q.Enqueue(&v);
        }
        // Leaves 2 and 3 in the queue, so the text has to carry a start position and not just a
        // count.
        q.Dequeue();
        EXPECT_EQ(Write(q), Expected("queue_3"));
    }
    {
        CDS_Priority p;
        RValue a = Str("a"), five = Real(5), two = Real(2), one = Real(1);
        // The value comes first, then its priority: "a" has 5 and the real 2 has 1, which makes 2
        // the minimum on reading back.
        p.Add(&a, &five);
        p.Add(&two, &one);
        a.Free();
        EXPECT_EQ(Write(p), Expected("priority_2"));
    }
    {
        CDS_Grid g(2, 2);
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) {
                // Gives four different cells, (0,0)=1, (1,0)=2, (0,1)=3 and (1,1)=4, so a writer
                // that swapped the axes would produce another text.
                RValue v = Real(1 + x + 2 * y);
                g.SetCell(x, y, &v);
            }
        EXPECT_EQ(Write(g), Expected("grid_2x2"));
    }
}

// An entry reads T:key:value, with commas between entries. In T, 1 marks a string key and 2 a
// string value, so 3 means both are strings and 0 both reals. Reals are written high byte first
// without their trailing zero bytes: 1.0 is 3FF0.
TEST_F(TextTest, MapsWriteTheirEntriesAsTKeyValue) {
    struct Case {
        const char* name;
        std::vector<std::pair<RValue, RValue>> entries;
    };
    std::vector<Case> cases;
    cases.push_back({"map_real_key_string_value", {}});
    cases.back().entries.emplace_back(Real(1), Str("ab"));
    cases.push_back({"map_string_key_zero", {}});
    cases.back().entries.emplace_back(Str("x"), Real(0));
    cases.push_back({"map_negative_two", {}});
    cases.back().entries.emplace_back(Str("k"), Real(-2));
    cases.push_back({"map_two_in_order", {}});
    cases.back().entries.emplace_back(Str("first"), Real(0.5));
    cases.back().entries.emplace_back(Real(3), Str("third"));
    for (Case& c : cases) {
        CDS_Map m(1);  // one bucket: entry order is the order of addition
        for (auto& [k, v] : c.entries) m.Add(&k, &v);
        EXPECT_EQ(Write(m), Expected(c.name)) << c.name;
        for (auto& [k, v] : c.entries) {
            k.Free();
            v.Free();
        }
    }
    CDS_Map empty;
    // An empty map has no header or count to write. The same empty text is a valid input for the
    // reader and gives an empty map.
    EXPECT_EQ(Write(empty), "");
}

// ------------------------------------------------------------ round trips

TEST_F(TextTest, EveryGoldenTextReadsBackIntoItsKindAndWritesTheSameBytes) {
    // The second argument of ReadText picks the legacy layout; false means the present one.
    // Writing again after the read compares whole contents, beyond the few values looked at below.
    auto roundTrip = [](auto& container, const std::string& name) {
        const std::string text = Expected(name);
        EXPECT_TRUE(container.ReadText(text.c_str(), false)) << name;
        EXPECT_EQ(Write(container), text) << name;
    };
    CDS_Stack s;
    roundTrip(s, "stack_real1");
    EXPECT_EQ(s.Top()->val, 1.0);
    CDS_List l;
    // One list takes all four texts in turn, so a read must replace what was there. The checks
    // that follow see list_array, the last one.
    for (const char* name : {"list_empty", "list_ab", "list_kinds", "list_array"}) roundTrip(l, name);
    EXPECT_EQ(l.Size(), 2);
    const RefCountedArray* a = l.GetValue(0)->pArray;
    // These two stop the test, because the lines after them go through the pointer and index the
    // rows.
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->rowCount, 2);
    EXPECT_EQ(a->rows[0].values[1].val, 2.0);
    EXPECT_STREQ(a->rows[1].values[0].GetString(), "x");
    EXPECT_EQ(l.GetValue(1)->pArray->rowCount, 0);
    CDS_Queue q;
    roundTrip(q, "queue_3");
    EXPECT_EQ(q.Size(), 2);
    EXPECT_EQ(q.Head()->val, 2.0);
    EXPECT_EQ(q.Tail()->val, 3.0);
    CDS_Priority p;
    roundTrip(p, "priority_2");
    EXPECT_EQ(p.FindMin()->val, 2.0);
    EXPECT_STREQ(p.FindMax()->GetString(), "a");
    // Starts at 1 by 1, so the read has to resize the grid to the 2 by 2 of the text.
    CDS_Grid g(1, 1);
    roundTrip(g, "grid_2x2");
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(g.Cell(1, 0)->val, 2.0);
    EXPECT_EQ(g.Cell(0, 1)->val, 3.0);

    for (const char* name : {"map_real_key_string_value", "map_two_in_order"}) {
        CDS_Map m(1);
        const std::string text = Expected(name);
        EXPECT_TRUE(m.ReadText(text.c_str()));
        EXPECT_EQ(Write(m), text) << name;
    }
}

TEST_F(TextTest, IntegerKindsAndMarksReadBackAsTheirKindWordWithAZeroPayload) {
    CDS_List l;
    // The list was written from 5, 6 and true, yet those numbers do not come back: the kind
    // survives and the payload is zero.
    ASSERT_TRUE(l.ReadText(Expected("list_kinds").c_str(), false));
    const uint32_t kinds[] = {KIND_INT64, KIND_INT32, KIND_BOOL, KIND_UNDEFINED};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.GetValue(i)->kind, kinds[i]);
        EXPECT_EQ(l.GetValue(i)->v64, 0);
    }
    // A mark is a bare kind word in the stream text, so the 7 that the marked value held when
    // written is lost as well.
    ASSERT_TRUE(l.ReadText(Expected("list_marked_map").c_str(), false));
    EXPECT_EQ(l.GetValue(0)->kind, DS_MARK_MAP);
    EXPECT_EQ(l.GetValue(0)->val, 0.0);
}

TEST_F(TextTest, AMarkReadFromATextGivesNoClaimOnContainerZero) {
    // Map 0 and list 0 belong to nobody; a list reads texts naming both.
    const int32_t map0 = DsMap_NewIndex();
    // NewIndex supplies the index; the test fills the slot itself.
    g_DsMaps.objects[map0] = new CDS_Map();
    const int32_t list0 = g_DsLists.NewIndex();
    g_DsLists.objects[list0] = new CDS_List();
    const int32_t reader = g_DsLists.NewIndex();
    g_DsLists.objects[reader] = new CDS_List();
    // The test proves nothing unless both containers sit at index 0, the index that a mark with a
    // zero payload would name.
    ASSERT_EQ(map0, 0);
    ASSERT_EQ(list0, 0);
    // Header 301, a count of 2 and two kind words without payloads, 16 bytes in all.
    const std::string both = HexOf(I32(301) + I32(2) + I32(int32_t(DS_MARK_MAP)) + I32(int32_t(DS_MARK_LIST)));
    CDS_List* l = g_DsLists.Get(reader);
    ASSERT_TRUE(l->ReadText(both.c_str(), false));
    ASSERT_TRUE(l->ReadText(both.c_str(), false));  // reading clears the first copy
    // Clearing releases the second copy of the marks. If a mark read from a text counted as
    // ownership, this or the second read would have destroyed map 0 and list 0.
    l->Clear();
    g_DsLists.Destroy(reader);
    EXPECT_NE(g_DsMaps.Get(0), nullptr);
    EXPECT_NE(g_DsLists.Get(0), nullptr);
}

TEST_F(TextTest, AStreamTextOfOneKindLeavesEveryOtherKindAsItWas) {
    // The first word tells the kinds apart: 101 stack, 201 queue, 301 list, 501 priority, 601
    // grid. The order here fixes what the index i means in the loop below.
    const std::string texts[] = {Expected("stack_real1"), Expected("list_ab"), Expected("queue_3"),
                                 Expected("priority_2"), Expected("grid_2x2")};
    CDS_Stack s;
    CDS_List l;
    CDS_Queue q;
    CDS_Priority p;
    CDS_Grid g(1, 1);
    ASSERT_TRUE(s.ReadText(texts[0].c_str(), false));
    ASSERT_TRUE(l.ReadText(texts[1].c_str(), false));
    ASSERT_TRUE(q.ReadText(texts[2].c_str(), false));
    ASSERT_TRUE(p.ReadText(texts[3].c_str(), false));
    ASSERT_TRUE(g.ReadText(texts[4].c_str(), false));
    // Twenty refused reads, four for each container. The texts written afterwards show that none
    // of them cleared or altered what was held.
    for (int i = 0; i < 5; ++i) {
        const char* t = texts[i].c_str();
        if (i != 0) {
            EXPECT_FALSE(s.ReadText(t, false)) << i;
        }
        if (i != 1) {
            EXPECT_FALSE(l.ReadText(t, false)) << i;
        }
        if (i != 2) {
            EXPECT_FALSE(q.ReadText(t, false)) << i;
        }
        if (i != 3) {
            EXPECT_FALSE(p.ReadText(t, false)) << i;
        }
        if (i != 4) {
            EXPECT_FALSE(g.ReadText(t, false)) << i;
        }
    }
    EXPECT_EQ(Write(s), texts[0]);
    EXPECT_EQ(Write(l), texts[1]);
    EXPECT_EQ(Write(q), texts[2]);
    EXPECT_EQ(Write(p), texts[3]);
    EXPECT_EQ(Write(g), texts[4]);
}

// ---------------------------------------------------------- damaged texts

std::string Nested(int depth) {
    std::string bytes;
    // A level is 12 bytes: kind 2 for an array, one row, one value in that row. That value is the
    // next level, and the innermost is the real 1. Nested(2) is therefore 24 bytes of arrays and
    // 12 of real.
    for (int i = 0; i < depth; ++i) bytes += I32(2) + I32(1) + I32(1);
    return bytes + I32(0) + F64(1);
}

TEST_F(TextTest, DamagedStreamTextsAreRefusedBeforeAnythingChanges) {
    // One complete value of 12 bytes: kind word 0 and the eight bytes of the real.
    const std::string real1 = I32(0) + F64(1);
    struct Case {
        const char* what;
        int kind;  // 0 stack, 1 list, 2 queue, 3 priority, 4 grid
        std::string bytes;
    };
    // Counts are held against the bytes left at four a value, the size of a bare kind word. After
    // a count of 4, real1 leaves 12 bytes, room for three, so it is refused. A priority count of 2
    // means four values, 16 bytes against 12. Counts such as 0x40000000 would wrap to 0 if
    // multiplied by four in 32 bits. Queue headers hold end, start and slot count, in that order.
    const Case cases[] = {
        {"negative count", 0, I32(101) + I32(-1)},
        {"count beyond the bytes", 0, I32(101) + I32(4) + real1},
        {"huge count", 1, I32(301) + I32(0x7FFFFFFF) + real1},
        {"negative slot count", 2, I32(201) + I32(0) + I32(0) + I32(-3)},
        {"start after end", 2, I32(201) + I32(1) + I32(2) + I32(2) + real1 + real1},
        {"end beyond the slots", 2, I32(201) + I32(3) + I32(0) + I32(2) + real1 + real1},
        {"negative start", 2, I32(201) + I32(1) + I32(-1) + I32(2) + real1 + real1},
        {"slots beyond the bytes", 2, I32(201) + I32(0) + I32(0) + I32(1000) + real1},
        {"priority count beyond the bytes at two values an entry", 3, I32(501) + I32(2) + real1},
        {"negative priority count", 3, I32(501) + I32(-2)},
        {"negative width", 4, I32(601) + I32(-1) + I32(2)},
        {"negative height", 4, I32(601) + I32(2) + I32(-1)},
        {"cells beyond the bytes", 4, I32(601) + I32(1000) + I32(1000) + real1},
        {"array rows beyond the bytes", 1, I32(301) + I32(1) + I32(2) + I32(0x40000000)},
        {"negative array rows", 1, I32(301) + I32(1) + I32(2) + I32(-1)},
        {"array row longer than the bytes", 1, I32(301) + I32(1) + I32(2) + I32(1) + I32(1000) + real1},
        {"negative row length", 1, I32(301) + I32(1) + I32(2) + I32(1) + I32(-5)},
        {"arrays nested too deep", 1, I32(301) + I32(1) + Nested(RValue::kMaxNesting + 1)},
        {"a bad array in the last value", 0, I32(101) + I32(2) + real1 + I32(2) + I32(50)},
    };
    for (const Case& c : cases) {
        const std::string text = HexOf(c.bytes);
        // Built and filled afresh for each case, so nothing one case does can hide or cause a
        // failure in the next.
        CDS_Stack s;
        CDS_List l;
        CDS_Queue q;
        CDS_Priority p;
        CDS_Grid g(1, 1);
        ASSERT_TRUE(s.ReadText(Expected("stack_real1").c_str(), false));
        ASSERT_TRUE(l.ReadText(Expected("list_ab").c_str(), false));
        ASSERT_TRUE(q.ReadText(Expected("queue_3").c_str(), false));
        ASSERT_TRUE(p.ReadText(Expected("priority_2").c_str(), false));
        ASSERT_TRUE(g.ReadText(Expected("grid_2x2").c_str(), false));
        // The text goes to the container whose kind it names; any other would refuse it for its
        // first word and never look at the damage.
        switch (c.kind) {
            case 0:
                EXPECT_FALSE(s.ReadText(text.c_str(), false)) << c.what;
                break;
            case 1:
                EXPECT_FALSE(l.ReadText(text.c_str(), false)) << c.what;
                break;
            case 2:
                EXPECT_FALSE(q.ReadText(text.c_str(), false)) << c.what;
                break;
            case 3:
                EXPECT_FALSE(p.ReadText(text.c_str(), false)) << c.what;
                break;
            default:
                EXPECT_FALSE(g.ReadText(text.c_str(), false)) << c.what;
                break;
        }
        EXPECT_EQ(Write(s), Expected("stack_real1")) << c.what;
        EXPECT_EQ(Write(l), Expected("list_ab")) << c.what;
        EXPECT_EQ(Write(q), Expected("queue_3")) << c.what;
        EXPECT_EQ(Write(p), Expected("priority_2")) << c.what;
        EXPECT_EQ(Write(g), Expected("grid_2x2")) << c.what;
    }
}

TEST_F(TextTest, ArraysUpToTheNestingBoundStillRead) {
    CDS_List l;
    // Exactly kMaxNesting levels must read, while one more is refused in the table above. Together
    // they pin the bound from both sides.
    const std::string text = HexOf(I32(301) + I32(1) + Nested(RValue::kMaxNesting));
    ASSERT_TRUE(l.ReadText(text.c_str(), false));
    EXPECT_EQ(Write(l), text);
}

TEST_F(TextTest, ATextThatStopsInsideItsValuesRebuildsWithTheRealZero) {
    // Two values promised, 12 bytes given: the first real, nothing of the second.
    CDS_Stack s;
    const std::string text = HexOf(I32(101) + I32(2) + I32(0) + F64(1.5));
    ASSERT_TRUE(s.ReadText(text.c_str(), false));
    ASSERT_EQ(s.Size(), 2);
    // The second value is on top, since it was pushed last. With no bytes left its kind reads as
    // 0, which is a real, and not as undefined.
    EXPECT_EQ(s.Top()->kind, static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(s.Top()->val, 0.0);
    s.Pop();
    EXPECT_EQ(s.Top()->val, 1.5);
    // Ends inside a string: the bytes that are there.
    CDS_List l;
    // A string is kind 1, a length and its bytes. The length says 10, three bytes follow, and the
    // value ends with them.
    ASSERT_TRUE(l.ReadText(HexOf(I32(301) + I32(1) + I32(1) + I32(10) + "abc").c_str(), false));
    EXPECT_STREQ(l.GetValue(0)->GetString(), "abc");
}

TEST_F(TextTest, AGridWithoutRowsKeepsItsWidthAndHasNoCellsToWalk) {
    // Found by the fuzzer: the writer walked two thousand million empty columns.
    CDS_Grid g(1, 1);
    // Width times height is 0 cells, so the check against the remaining bytes passes in spite of
    // the huge width, and the width must survive the round trip.
    const std::string text = HexOf(I32(601) + I32(0x7FFFFFFF) + I32(0));
    ASSERT_TRUE(g.ReadText(text.c_str(), false));
    EXPECT_EQ(g.Width(), 0x7FFFFFFF);
    EXPECT_EQ(g.Height(), 0);
    EXPECT_EQ(Write(g), text);
}

TEST_F(TextTest, LowerCaseHexReads) {
    CDS_Stack s;
    std::string text = Expected("stack_real1");
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(s.ReadText(text.c_str(), false));
    EXPECT_EQ(s.Top()->val, 1.0);
}

TEST_F(TextTest, TheLegacyLayoutGivesOrdinaryRealsAndStrings) {
    // Here a value has all its fields whatever its kind: kind word, real, string length, string.
    // The kind picks which one counts, so "zzz" is skipped after the 2.5 and the 9 before "hi" is
    // ignored. The reader must still step over the unused field to find the next value.
    const std::string text = HexOf(I32(301) + I32(3) +                             //
                                   I32(0) + F64(2.5) + I32(3) + "zzz" +            // a real
                                   I32(1) + F64(9) + I32(2) + "hi" +               // a string
                                   I32(int32_t(DS_MARK_LIST)) + F64(4) + I32(0));  // a marked real
    CDS_List l;
    ASSERT_TRUE(l.ReadText(text.c_str(), true));
    ASSERT_EQ(l.Size(), 3);
    EXPECT_EQ(l.GetValue(0)->kind, static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(l.GetValue(0)->val, 2.5);
    EXPECT_STREQ(l.GetValue(1)->GetString(), "hi");
    EXPECT_EQ(l.GetValue(2)->kind, static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(l.GetValue(2)->val, 4.0);
}

// --------------------------------------------------------------- map form

TEST_F(TextTest, TheMapReaderEmptiesTheMapAndKeepsRepeatedKeys) {
    CDS_Map m(1);
    RValue k = Str("k"), v = Real(1);
    m.Add(&k, &v);
    EXPECT_TRUE(m.ReadText(""));
    EXPECT_EQ(m.Size(), 0);
    // Both entries have the key "k", with the values 1 and 2. The reader adds without looking for
    // an existing key, and a lookup then finds the first.
    EXPECT_TRUE(m.ReadText("1:6B:3FF0,1:6B:4000"));
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(m.FindEntry(&k)->value.val, 1.0);
    // The second value comes back shorter than it was read: 2.0 is 4000000000000000, and dropping
    // trailing zero bytes leaves 40.
    EXPECT_EQ(Write(m), "1:6B:3FF0,1:6B:40");
    k.Free();
}

// A map field as the reader left it: "s:" and the text, or "r:" and the
// payload in hex.
std::string Field(const RValue& v) {
    if (v.kind == KIND_STRING) return std::string("s:") + (v.GetString() ? v.GetString() : "");
    // Room for "r:", at most 16 digits and the end mark, 19 characters.
    char text[32];
    std::snprintf(text, sizeof text, "r:%llX", static_cast<unsigned long long>(v.v64));
    // Any other kind gives text like "kind5", which matches no expectation and names the culprit
    // in the failure message.
    return v.kind == KIND_REAL ? text : "kind" + std::to_string(v.kind);
}

TEST_F(TextTest, MapTextsTheWriterNeverMakesStayWithinTheirBounds) {
    struct Case {
        const char* text;
        int size;         // entries read
        const char* key;  // the first entry
        const char* value;
    };
    // In the first case 787 gives the byte 78, "x", and drops the 7, while 3FF gives 3F and drops
    // the F, so the value is 3F followed by zero bytes. In the second, ZZ reads as a zero byte and
    // ends the key at once, and 4G reads as 40, "@". Missing fields become an empty string or the
    // real 0, as T says.
    const Case cases[] = {
        {"1:787:3FF", 1, "s:x", "r:3F00000000000000"},  // an unpaired last digit is dropped
        {"3:ZZ78:4G", 1, "s:", "s:@"},                  // a non-digit reads as 0; a zero byte ends a text
        {"0:3FF0000000000000FFFF:3FF0", 1, "r:3FF0000000000000", "r:3FF0000000000000"},  // 16 digits at most
        {"3", 1, "s:", "s:"},
        {"3:", 1, "s:", "s:"},
        {"2:3FF0", 1, "r:3FF0000000000000", "s:"},
        {"2:3FF0:", 1, "r:3FF0000000000000", "s:"},
        {",", 1, "r:0", "r:0"},
        {"0:::::", 2, "r:0", "r:0"},
        {"1:61:,", 1, "s:a", "r:0"},
    };
    for (const Case& c : cases) {
        // The text fills its own block exactly, so a read past it shows.
        const size_t n = std::strlen(c.text) + 1;
        char* block = static_cast<char*>(MEM_ALLOC(int64_t(n)));
        std::memcpy(block, c.text, n);
        CDS_Map m(1);
        EXPECT_TRUE(m.ReadText(block)) << c.text;
        EXPECT_EQ(m.Size(), c.size) << c.text;
        if (CDS_MapEntry* e = m.FindFirst()) {
            EXPECT_EQ(Field(e->key), c.key) << c.text;
            EXPECT_EQ(Field(e->value), c.value) << c.text;
        }
        MEM_FREE(block);
    }
}

TEST_F(TextTest, AMapValueMarkedAsNestedWritesItsPayloadAndReadsBackUnmarked) {
    CDS_Map m(1);
    RValue k = Str("list"), v = Real(3);
    v.kind = DS_MARK_LIST;
    m.Add(&k, &v);
    // T is 1, for the string key alone: the form has no sign for a nested container. The payload 3
    // is written as a plain real, 4008, and can only come back as one.
    EXPECT_EQ(Write(m), "1:6C697374:4008");
    CDS_Map back(1);
    back.ReadText("1:6C697374:4008");
    EXPECT_EQ(back.FindEntry(&k)->value.kind, static_cast<uint32_t>(KIND_REAL));
    k.Free();
}

}  // namespace
