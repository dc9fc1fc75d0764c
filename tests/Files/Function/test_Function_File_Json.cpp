// json_encode and json_decode with Python's json as the oracle: encoded
// texts parse to the structure the ds tree holds, texts Python wrote decode
// into the maps and lists the engine makes of them, wrapped texts keep
// quotes and backslashes, and cycles end as null.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Function/FileTestSupport.h"
#include "Files/IO/Win32/BootedSandbox.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"

using namespace filetest;
using fntest::Hex;
using fntest::Unhex;

namespace {

// Each case becomes one line on the script's input and each line it prints one answer, so cases
// must hold no line breaks; callers send texts through Hex. A failure to set up gives an empty
// vector, which callers catch by checking the size or contents.
std::vector<std::string> JsonOracle(const char* mode, const std::vector<std::string>& cases) {
    const char* root = std::getenv("QUILL_TEST_SOURCE_DIR");
    EXPECT_NE(root, nullptr);
    if (root == nullptr) return {};
    // A writable array, because mkstemp puts the real name in place of the X characters.
    char path[] = "/tmp/quill_json_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    // The descriptor served to create a file with a unique name; the stream below opens it again
    // by that name.
    close(fd);
    {
        // The inner block closes the stream, and so flushes it, before Python starts reading the
        // file.
        std::ofstream in(path);
        for (const std::string& c : cases) in << c << '\n';
    }
    const RunResult run =
        RunProgram("python3", std::string(root) + "/tests/Files/Function/json_oracle.py " + mode + " < " + path);
    // Removed before the exit code is checked, so a failing script leaves no file behind.
    std::remove(path);
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    // Read as unsigned: where char is signed, the bytes of UTF-8 letters would be negative and
    // fall into the control character branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // Room for the backslash, the u, four digits and the closing NUL, which is 7 of the 8.
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            out += e;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Declared ahead because Render and the two functions for maps and lists call one another. None of
// them looks for cycles, so they are for trees that end.
std::string Render(const RValue& v);

// The ds tree as JSON text of our own, walked through the tables and marks.
std::string RenderMap(int32_t index) {
    CDS_Map* map = DsMap_Get(index);
    // A dead index gives a readable text instead of a crash, and the comparison in the test then
    // fails with that text in view.
    if (map == nullptr) return "\"<no map>\"";
    std::string out = "{";
    for (CDS_Map::Element* e = map->FirstElement(); e != nullptr; e = map->NextElement(e)) {
        // The opening brace is one character, so a longer text means a member has already been
        // written.
        if (out.size() > 1) out += ",";
        out += Quoted(fntest::TextOf(e->value->key)) + ":" + Render(e->value->value);
    }
    return out + "}";
}

std::string RenderList(int32_t index) {
    CDS_List* list = g_DsLists.Get(index);
    if (list == nullptr) return "\"<no list>\"";
    std::string out = "[";
    for (int32_t i = 0; i < list->Size(); ++i) out += (i > 0 ? "," : "") + Render(*list->GetValue(i));
    return out + "]";
}

std::string Render(const RValue& v) {
    // The mark is looked at first because a nested map or list is stored as a real holding its
    // index. Tested as a plain real, it would print the index in place of the contents.
    const uint32_t mark = DsNested_MarkOf(v);
    if (mark == DS_MARK_MAP) return RenderMap(static_cast<int32_t>(v.val));
    if (mark == DS_MARK_LIST) return RenderList(static_cast<int32_t>(v.val));
    if (v.Kind() == KIND_STRING) return Quoted(fntest::TextOf(v));
    if (v.Kind() == KIND_REAL) {
        char text[40];
        // Seventeen significant digits are enough to bring any double back exactly, while whole
        // numbers stay short: 1 prints as "1".
        std::snprintf(text, sizeof text, "%.17g", v.val);
        return text;
    }
    return "\"<kind " + std::to_string(v.Kind()) + ">\"";
}

class JsonTest : public FileTest {};

// Decodes every text of the oracle's texts mode with json_decode and checks
// each tree against Python's reading of the text; then every root is
// destroyed, taking its nested maps and lists with it.
void DecodeTheOracleTexts() {
    // The script's lines are hex, so texts with line breaks arrive whole.
    const std::vector<std::string> texts = JsonOracle("texts", {});
    ASSERT_FALSE(texts.empty());
    std::vector<std::string> cases;
    for (size_t i = 0; i < texts.size(); ++i) {
        const double map = N("json_decode", {Str(Unhex(texts[i]))});
        ASSERT_GE(map, 0) << Unhex(texts[i]);
        // The row number goes along with the tree so the script can find the text it belongs to.
        cases.push_back(std::to_string(i) + " " + Hex(RenderMap(static_cast<int32_t>(map))));
        Do("ds_map_destroy", {Real(map)});
    }
    const std::vector<std::string> answers = JsonOracle("expect", cases);
    ASSERT_EQ(answers.size(), texts.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << Unhex(texts[i]);
    // Every slot is checked, not just those used here, so no other map or list may be alive when
    // this function is called.
    for (int32_t i = 0; i < g_DsMaps.count; ++i) EXPECT_EQ(g_DsMaps.Get(i), nullptr) << i;
    for (int32_t i = 0; i < g_DsLists.count; ++i) EXPECT_EQ(g_DsLists.Get(i), nullptr) << i;
}

// Runs without the start-up; JsonBootTest runs the same texts again after it.
TEST_F(JsonTest, TextsMadeByPythonDecodeIntoMapsAndLists) { DecodeTheOracleTexts(); }

// The rendering of a map whose one member "default" holds text.
std::string Default(const std::string& text) { return "{\"default\":" + Quoted(text) + "}"; }

TEST_F(JsonTest, WrappedTextsKeepExactlyWhatWasGiven) {
    // Pasted unescaped between quotes, this text would close the string early and add a second
    // member named "x". It must come back as a single value.
    const std::string tricky = "say \"hi\" \\ \", \"x\": \"y";
    struct Case {
        std::string text;
        std::string rendered;
    } cases[] = {
        {"[1,2]", "{\"default\":[1,2]}"},
        {"hello", Default("hello")},
        {"  {\"a\" : null}  ", "{}"},
        {tricky, Default(tricky)},
        {"line\nbreak", Default("line\nbreak")},
        {"{not json}", Default("{not json}")},
        {"{\"a\":1} trailing }", Default("{\"a\":1} trailing }")},
        // An array that does not parse: the text the first wrap made is kept.
        {"[1,\"\\\"]", Default("{ \"default\" : [1,\"\\\"] }")},
        {"", Default("")},
    };
    // An object is decoded as it stands, and its null member leaves no entry, hence "{}". Anything
    // else ends up under "default": as a list when the array parses, otherwise as text.
    for (const Case& c : cases) {
        const double map = N("json_decode", {Str(c.text)});
        ASSERT_GE(map, 0) << c.text;
        EXPECT_EQ(RenderMap(static_cast<int32_t>(map)), c.rendered) << c.text;
        Do("ds_map_destroy", {Real(map)});
    }
    // The number becomes text first, so the entry holds the string "5.00" and not the real 5.
    const double number = N("json_decode", {Real(5)});
    EXPECT_EQ(RenderMap(static_cast<int32_t>(number)), Default("5.00"));
}

TEST_F(JsonTest, EncodedTextParsesInPythonToTheSameStructure) {
    const int32_t root = DsMap_Create();
    const int32_t inner = DsMap_Create();
    const int32_t list = DsList_Create();
    DsMap_AddReal(root, "pi", 3.141592653589793);
    DsMap_AddReal(root, "big", 1e300);
    DsMap_AddReal(root, "neg", -0.1);
    DsMap_AddString(root, "text", "quote \" backslash \\ tab \t caf\xC3\xA9 \xF0\x9F\x98\x80 / end");
    DsMap_AddString(inner, "k", "v");
    DsList_AddInt64(list, 7);
    DsList_AddMap(list, DsMap_Create());
    DsMap_AddList(root, "list", list);
    RValue key = Str("inner");
    RValue v = Real(inner);
    // The mark is what makes this entry a nested map; without it the value is just a real.
    DsNested_Mark(&v, DS_MARK_MAP);
    DsMap_Get(root)->Add(&key, &v);
    key.Free();
    // A real key is written as a whole number with the fraction cut off, so 12.9 becomes "12".
    RValue numberKey = Real(12.9);
    // Left undefined, which the expected text shows as an empty object.
    RValue undefined;
    DsMap_Get(root)->Add(&numberKey, &undefined);
    RValue array = fntest::Array({1, 2});
    RValue second = Real(3);
    // The offset is row times stride plus column, so 3 lands at the start of row 1. The rows are
    // written one after another as a single flat list: [1, 2, 3].
    ZZArraySet(&array, &second, 1 * ARRAY_ROW_STRIDE + 0);
    key = Str("array");
    DsMap_Get(root)->Add(&key, &array);
    key.Free();
    array.Free();
    const std::string text = T("json_encode", {Real(root)});
    const std::string expected =
        "{\"pi\": 3.141592653589793, \"big\": 1e300, \"neg\": -0.1,"
        " \"text\": \"quote \\\" backslash \\\\ tab \\t caf\xC3\xA9 \xF0\x9F\x98\x80 / end\","
        " \"list\": [7, {}], \"inner\": {\"k\": \"v\"}, \"12\": {}, \"array\": [1, 2, 3]}";
    // Python parses both texts and compares the results, so spacing and the way numbers are
    // written do not matter.
    EXPECT_EQ(JsonOracle("same", {Hex(text) + " " + Hex(expected)}), std::vector<std::string>{"ok"}) << text;
    char* owned = nullptr;
    // The caller receives the text and has to release it with MemoryManager::Free.
    Json_EncodeDsMap(root, &owned);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(std::string(owned), text);
    // The pointer is left as it was for a bad index, so the one Free below is still right.
    Json_EncodeDsMap(-5, &owned);
    EXPECT_EQ(std::string(owned), text) << "a bad index changes nothing";
    MemoryManager::Free(owned);
    EXPECT_EQ(T("json_encode", {Real(99)}), "");
}

TEST_F(JsonTest, ACycleOfMarksIsWrittenAsNull) {
    const int32_t a = DsMap_Create();
    const int32_t b = DsMap_Create();
    const int32_t list = DsList_Create();
    // Stores index under name as a nested container of the kind given by mark.
    auto markInto = [](int32_t map, const char* name, int32_t index, uint32_t mark) {
        RValue key = Str(name);
        RValue v = Real(index);
        DsNested_Mark(&v, mark);
        DsMap_Get(map)->Add(&key, &v);
        key.Free();
    };
    markInto(a, "b", b, DS_MARK_MAP);
    markInto(b, "back", a, DS_MARK_MAP);
    markInto(b, "list", list, DS_MARK_LIST);
    // The list holds itself, the shortest cycle there can be.
    RValue self = Real(list);
    DsNested_Mark(&self, DS_MARK_LIST);
    g_DsLists.Get(list)->Add(&self);
    const std::string text = T("json_encode", {Real(a)});
    // Null appears where a container that is still being written is met again: a inside b, and the
    // list inside itself.
    EXPECT_EQ(JsonOracle("same", {Hex(text) + " " + Hex("{\"b\": {\"back\": null, \"list\": [null]}}")}),
              std::vector<std::string>{"ok"})
        << text;
    // The same map twice side by side is no cycle.
    const int32_t c = DsMap_Create();
    const int32_t leaf = DsMap_Create();
    DsMap_AddReal(leaf, "n", 1);
    RValue key1 = Str("x"), key2 = Str("y"), v = Real(leaf);
    DsNested_Mark(&v, DS_MARK_MAP);
    DsMap_Get(c)->Add(&key1, &v);
    DsMap_Get(c)->Add(&key2, &v);
    key1.Free();
    key2.Free();
    const std::string twice = T("json_encode", {Real(c)});
    EXPECT_EQ(JsonOracle("same", {Hex(twice) + " " + Hex("{\"x\": {\"n\": 1}, \"y\": {\"n\": 1}}")}),
              std::vector<std::string>{"ok"})
        << twice;
    // A stale mark names no live map: null.
    Do("ds_map_destroy", {Real(leaf)});
    EXPECT_EQ(JsonOracle("same", {Hex(T("json_encode", {Real(c)})) + " " + Hex("{\"x\": null, \"y\": null}")}),
              std::vector<std::string>{"ok"});
}

TEST_F(JsonTest, DecodingIntoAnExistingMapAddsMembersAndKeepsPresentOnes) {
    const int32_t map = DsMap_Create();
    DsMap_AddReal(map, "keep", 1);
    // The members are added and -1 still comes back, so with an existing map the result does not
    // tell success from failure. True is stored as 1.
    EXPECT_EQ(Json_DecodeToDsMap("{\"keep\": 2, \"new\": [true]}", map), -1);
    // Comparing the length alone leaves the order of the two members in the table open; the kept
    // value is checked below.
    EXPECT_EQ(RenderMap(map).size(), std::string("{\"keep\":1,\"new\":[1]}").size());
    CDS_Map* m = DsMap_Get(map);
    RValue k = Str("keep");
    EXPECT_EQ(m->FindEntry(&k)->value.val, 1);
    k.Free();
    EXPECT_EQ(Json_DecodeToDsMap("not json", map), -1);
    EXPECT_EQ(Json_DecodeToDsMap("{}", 77), -1);
    // An index of -1 asks for a new map, and its index is the result.
    const int32_t made = Json_DecodeToDsMap("{\"a\": {\"b\": 1}}", -1);
    ASSERT_GE(made, 0);
    EXPECT_EQ(RenderMap(made), "{\"a\":{\"b\":1}}");
    EXPECT_EQ(Json_DecodeToDsMap("[1]", -1), -1) << "the entry point takes objects only";
}

// ----------------------------------------------------- over the start-up

class JsonBootTest : public BootedSandbox {
  protected:
    void SetUp() override {
        BootedSandbox::SetUp();
        // The base has to set up the sandbox before the game's start-up can run in it.
        Start();
    }
};

// As the game reaches json_decode: of equal keys the first stays (a later
// one's containers are never made), integers of any length are the nearest
// real, checked against Python's json.
TEST_F(JsonBootTest, TheFirstOfEqualKeysStaysAndLongIntegersKeepTheirValue) {
    // Comes first because it expects every slot of both tables to be empty at its end, which the
    // map made next would spoil.
    DecodeTheOracleTexts();
    const double map = N("json_decode", {Str("{\"a\": {\"x\": 1}, \"a\": {\"y\": 2}, \"b\": [3], \"b\": [4]}")});
    EXPECT_EQ(
        JsonOracle("same", {Hex(RenderMap(static_cast<int32_t>(map))) + " " + Hex("{\"a\": {\"x\": 1}, \"b\": [3]}")}),
        std::vector<std::string>{"ok"});
    // Counts the slots in use. The winners are the root and {"x": 1} among the maps, and [3] as
    // the one list.
    auto live = [](const auto& table) {
        int32_t n = 0;
        for (int32_t i = 0; i < table.count; ++i) n += table.Get(i) != nullptr;
        return n;
    };
    EXPECT_EQ(live(g_DsMaps), 2) << "the losing object took a map";
    EXPECT_EQ(live(g_DsLists), 1) << "the losing array took a list";
    Do("ds_map_destroy", {Real(map)});
    EXPECT_TRUE(Reports().empty());
}

// Texts outside the JSON grammar that json-c has always taken still decode.
TEST_F(JsonBootTest, LenientTextsStillDecode) {
    const struct {
        const char* text;
        const char* rendered;
    } rows[] = {
        {"{'a': 1}", "{\"a\":1}"},
        {"{\"a\": 1,}", "{\"a\":1}"},
        {"{\"a\": 1 /* note */}", "{\"a\":1}"},
        {"{\"a\": [1, 2,], \"b\": TRUE}", "{\"a\":[1,2],\"b\":1}"},
        {"{\"a\": \"\\u0041\\u00e9\"}", "{\"a\":\"A\xC3\xA9\"}"},
    };
    // Collected first so that Python is started once for all rows.
    std::vector<std::string> cases;
    for (const auto& row : rows) {
        const double map = N("json_decode", {Str(row.text)});
        ASSERT_GE(map, 0) << row.text;
        cases.push_back(Hex(RenderMap(static_cast<int32_t>(map))) + " " + Hex(row.rendered));
        Do("ds_map_destroy", {Real(map)});
    }
    EXPECT_EQ(JsonOracle("same", cases), std::vector<std::string>(std::size(rows), "ok"));
}

// A decoded map holds chains for its entries only: none for an empty object.
TEST_F(JsonBootTest, DecodedMapsHoldChainsForTheirEntriesOnly) {
    // The text is an array, so it is wrapped and the list is found under "default".
    const double root = N("json_decode", {Str("[{}, {\"k\": 1}, {}]")});
    CDS_Map* map = DsMap_Get(static_cast<int32_t>(root));
    ASSERT_NE(map, nullptr);
    RValue key = Str("default");
    CDS_List* list = g_DsLists.Get(static_cast<int32_t>(map->FindEntry(&key)->value.val));
    key.Free();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 3);
    // The two empty objects expect no chains at all, and the object with one entry expects 8,
    // though each map has the full 4096 buckets.
    const int32_t chains[] = {0, 8, 0};
    for (int32_t i = 0; i < 3; ++i) {
        CDS_Map* element = DsMap_Get(static_cast<int32_t>(list->GetValue(i)->val));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->BucketCount(), 4096);
        EXPECT_EQ(element->ChainCount(), chains[i]) << i;
    }
    Do("ds_map_destroy", {Real(root)});
}

}  // namespace
