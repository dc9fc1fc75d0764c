// Text layout and measuring with the default font: line breaks ("#", "\#",
// CR and LF pairs), word wrapping, measuring through the built-ins, the
// text state, the decoding of malformed UTF-8, and the family's
// registration order.
#include <cstring>

#include "TextFixture.h"

namespace {

using fntest::Call;
using fntest::CallOn;
using fntest::CallReal;
using fntest::Int32;
using fntest::Real;
using fntest::Str;

struct LayoutCase {
    const char* text;
    int32_t width;
    std::vector<std::u16string> lines;
};

// Default font advances: A 11, B 11, C 10, D 11, # 12, space 7.
const LayoutCase kLayout[] = {
    // "#" and "\#"
    {"A#B", -1, {u"A", u"B"}},
    {"A\\#B", -1, {u"A#B"}},
    {"#A", -1, {u"", u"A"}},
    {"A#", -1, {u"A"}},
    // CR and LF without wrapping
    {"AB\r\nCD", -1, {u"AB", u"CD"}},
    {"AB\n\rCD", -1, {u"AB", u"CD"}},
    {"AB\r\rCD", -1, {u"AB", u"", u"CD"}},
    {"AB\n\nCD", -1, {u"AB", u"", u"CD"}},
    {"AB\r\n\nCD", -1, {u"AB", u"CD"}},
    {"AB\n\r\rCD", -1, {u"AB", u"CD"}},
    {"AB\r\n", -1, {u"AB"}},
    {"", -1, {}},
    {"   ", -1, {u"   "}},
    // 10,000,000 is the no-wrap width too
    {"AB\nCD", 10000000, {u"AB", u"CD"}},
    {"AAAA AAAA", -1, {u"AAAA AAAA"}},
    // wrapping: only CR breaks; LF is a character
    {"AB\nCD", 1000, {u"AB\nCD"}},
    {"A#B", 1000, {u"A", u"B"}},
    {"AB", 0, {}},
    {"A#B", 5, {}},
    // a word longer than the line splits; a sum equal to the width keeps
    // the character
    {"AAAAA", 25, {u"AA", u"AA", u"A"}},
    {"AA", 22, {u"AA"}},
    {"AAA", 22, {u"AA", u"A"}},
    // a break inside a word goes back to the last space
    {"AA BB", 30, {u"AA", u"BB"}},
    {"AA BB CC", 60, {u"AA BB", u"CC"}},
    // the second of two spaces starts the next line
    {"AA  BB", 30, {u"AA", u" BB"}},
    {"AA  BB", 40, {u"AA", u" BB"}},
    // leading spaces stay, trailing ones go; spaces only make no line
    {"  AA", 100, {u"  AA"}},
    {"AA   ", 100, {u"AA"}},
    {"   ", 100, {}},
    {"AB  #CD", 100, {u"AB  ", u"CD"}},
};

TEST_F(TextTest, LayoutCases) {
    for (const LayoutCase& c : kLayout) {
        std::string shown;
        for (const char* p = c.text; *p; ++p) shown += *p == '\r' ? "<CR>" : *p == '\n' ? "<LF>" : std::string(1, *p);
        EXPECT_EQ(Lines(c.text, c.width), c.lines) << "\"" << shown << "\" w " << c.width;
    }
    TStringList none;
    GR_Text_Layout(nullptr, -1, &none);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.first, nullptr);
}

// Every first byte decides the length of its sequence, and a sequence cut by
// the terminator stops there: the buffer is sized by the same stepping, so
// none of these writes past it (checked under AddressSanitizer).
TEST_F(TextTest, MalformedUtf8LaysOutInsideItsBuffer) {
    struct Case {
        const char* text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"\xC3\xA9", {u"\u00E9"}},
        {"\xE2\x82\xAC", {u"\u20AC"}},
        // a four-byte form reads as three bytes, then a lone continuation
        // byte that decodes to 0 and so ends the text
        {"\xF0\x9F\x98\x80", {u"\u07D8"}},
        {"\xF0\x9F\x98\x80Z", {u"\u07D8\u001A"}},
        {"\x80\x80\x80\x80", {}},
        {"\xE2", {u"\u2000"}},
        {"A\xE2", {u"A\u2000"}},
        {"\xC3", {u"\u00C0"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lines(c.text, -1), c.lines) << fntest::Hex(c.text);
        EXPECT_EQ(Lines(c.text, 1000), c.lines) << fntest::Hex(c.text);
        // Measuring and drawing walk the same lines.
        GR_Text_Width(c.text, -1, 1000);
        GR_Text_Draw(0, 0, c.text, -1, 3);
    }
}

TEST_F(TextTest, MeasuringThroughTheBuiltIns) {
    EXPECT_EQ(CallReal("string_width", {Str("A")}), 11);
    EXPECT_EQ(CallReal("string_width", {Str("Hi")}), 16);
    EXPECT_EQ(CallReal("string_height", {Str("Hi")}), 15);
    EXPECT_EQ(CallReal("string_height", {Str("Hi#A")}), 30);
    EXPECT_EQ(CallReal("string_width", {Str("Hi#AAA")}), 33);
    EXPECT_EQ(CallReal("string_width", {Str("")}), 0);
    EXPECT_EQ(CallReal("string_height", {Str("")}), 0);
    // the wrapped forms: three lines of at most 22
    EXPECT_EQ(CallReal("string_width_ext", {Str("AAAAA"), Int32(-1), Int32(25)}), 22);
    EXPECT_EQ(CallReal("string_height_ext", {Str("AAAAA"), Int32(20), Int32(25)}), 15 + 20 * 2);
    EXPECT_EQ(CallReal("string_height_ext", {Str("AAAAA"), Int32(-1), Int32(25)}), 45);
    EXPECT_EQ(CallReal("string_height_ext", {Str("AAAAA"), Int32(-1), Int32(0)}), 0);
    EXPECT_EQ(GR_Text_Height("A#B#C", 10, -1), 35);
}

TEST_F(TextTest, AVariablesTextKeepsItsHashMarks) {
    RValue s = Str("A#B\\#");
    RValue width = CallOn("string_width", {&s});
    EXPECT_EQ(width.val, 11 + 12);  // "B#"
    EXPECT_STREQ(s.GetString(), "A#B\\#");
    s.Free();
}

TEST_F(TextTest, ANonStringMeasuresZeroAfterTheTypeError) {
    EXPECT_EQ(CallReal("string_width", {Real(5)}), 0);
    ASSERT_EQ(fntest::Errors().size(), 1u);
    EXPECT_NE(fntest::Errors()[0].find("string_width"), std::string::npos) << fntest::Errors()[0];
}

TEST_F(TextTest, FontAndAlignmentState) {
    EXPECT_EQ(GR_Text_DefaultFont(), nullptr);
    Call("draw_set_font", {Real(-5)});
    EXPECT_EQ(GR_Text_GetFont(), -1);
    ASSERT_NE(GR_Text_DefaultFont(), nullptr);
    EXPECT_EQ(GR_Text_FontInUse(), GR_Text_DefaultFont());
    Call("draw_set_font", {Real(3)});  // no such font either
    EXPECT_EQ(GR_Text_GetFont(), -1);
    const int32_t set[] = {0, 1, 2, 3, -1, 100};
    const int32_t kept[] = {0, 1, 2, 0, 0, 0};
    for (size_t i = 0; i < std::size(set); ++i) {
        Call("draw_set_halign", {Real(set[i])});
        Call("draw_set_valign", {Real(set[(i + 1) % std::size(set)])});
        EXPECT_EQ(GR_Text_GetHalign(), kept[i]) << set[i];
        EXPECT_EQ(GR_Text_GetValign(), kept[(i + 1) % std::size(set)]) << set[i];
        ZZDrawSetHalign(set[(i + 2) % std::size(set)]);
        EXPECT_EQ(GR_Text_GetHalign(), kept[(i + 2) % std::size(set)]);
        ZZDrawSetValign(set[i]);
        EXPECT_EQ(GR_Text_GetValign(), kept[i]);
    }
    ZZDrawSetFont(-5);
    EXPECT_EQ(GR_Text_GetFont(), -1);
    GR_Draw_SetColour(0x123456);
    GR_Text_Reset();
    EXPECT_EQ(GR_Text_GetHalign(), 0);
    EXPECT_EQ(GR_Text_GetValign(), 0);
    EXPECT_EQ(GR_Draw_GetVertexColour(), 0xFF000000u);
    // The default font outlives a reset; shutdown deletes it and its slot.
    const int32_t slot = GR_Text_DefaultTexture();
    EXPECT_TRUE(GR_Texture_Exists(slot));
    EXPECT_NE(GR_Text_DefaultFont(), nullptr);
    GR_Text_Shutdown();
    EXPECT_EQ(GR_Text_DefaultFont(), nullptr);
    EXPECT_FALSE(GR_Texture_Exists(slot));
}

TEST_F(TextTest, DrawersPrintTheirValue) {
    RValue v = Real(12.5);
    char* text = GR_Text_FromValue(&v);
    EXPECT_STREQ(text, "12.50");
    MEM_FREE(text);
    v = Real(3);
    text = GR_Text_FromValue(&v);
    EXPECT_STREQ(text, "3");
    MEM_FREE(text);
    // A text longer than the first 1024 bytes of the builder.
    const std::string longText(5000, 'x');
    RValue s = Str(longText);
    text = GR_Text_FromValue(&s);
    EXPECT_EQ(std::strlen(text), longText.size());
    MEM_FREE(text);
    s.Free();
}

// ------------------------------------------------------------ registration

TEST_F(TextTest, TheFamilyRegistersItsOrder) {
    ASSERT_EQ(g_BuiltinFunctionCount, GRAPHICS_FUNCTION_COUNT);
    struct Expected {
        int32_t position;  // from 1
        const char* name;
        int32_t argCount;
    };
    const Expected kText[] = {
        {160, "draw_set_font", 1}, {161, "draw_set_halign", 1}, {162, "draw_set_valign", 1},
        {163, "string_width", 1}, {164, "string_height", 1}, {165, "string_width_ext", 3},
        {166, "string_height_ext", 3}, {167, "draw_text", 3}, {168, "draw_text_ext", 5},
        {169, "draw_text_transformed", 6}, {170, "draw_text_ext_transformed", 8}, {171, "draw_text_color", 8},
        {172, "draw_text_colour", 8}, {173, "draw_text_transformed_color", 11},
        {174, "draw_text_transformed_colour", 11}, {175, "draw_text_ext_color", 10},
        {176, "draw_text_ext_colour", 10}, {177, "draw_text_ext_transformed_color", 13},
        {178, "draw_text_ext_transformed_colour", 13},
    };
    for (const Expected& e : kText) {
        const char* name = nullptr;
        BuiltinProc fn = nullptr;
        int32_t args = -2;
        Code_Function_Get(e.position - 1, &name, &fn, &args, nullptr);
        EXPECT_STREQ(name, e.name);
        EXPECT_EQ(args, e.argCount) << e.name;
        EXPECT_NE(fn, nullptr);
        EXPECT_NE(fn, F_GraphicsNotYetAvailable) << e.name;
    }
    // The color and colour forms share a native; the others are distinct.
    for (int32_t p : {171, 173, 175, 177}) EXPECT_EQ(g_BuiltinFunctions[p - 1].function, g_BuiltinFunctions[p].function);
    for (int32_t p = 160; p < 171; ++p) EXPECT_NE(g_BuiltinFunctions[p - 1].function, g_BuiltinFunctions[p].function);
    // Landmarks of the families around the text: their places hold, and
    // those whose layers are not built yet hold the placeholder.
    struct Landmark {
        int32_t position;
        const char* name;
        int32_t argCount;
        bool built;
    };
    const Landmark kLandmarks[] = {
        {1, "display_get_width", 0, true},      {6, "display_set_size", 2, true},
        {66, "draw_getpixel_ext", 2, true},     {67, "draw_set_color", 1, true},
        {92, "merge_colour", 3, true},           {101, "draw_clear", 1, true},
        {114, "draw_healthbar", 11, true},       {115, "draw_path", 4, true},
        {135, "draw_primitive_begin", 1, true},  {144, "sprite_get_uvs", 2, true},
        {149, "font_get_texture", 1, true},     {150, "texture_exists", 1, true},
        {159, "texture_set_priority", 2, true},  {179, "draw_self", 0, true},
        {187, "draw_sprite_general", 16, true}, {199, "shader_enable_corner_id", 1, false},
        {200, "tile_get_x", 1, true},           {234, "tile_layer_depth", 2, true},
        {235, "surface_create", 2, false},       {260, "surface_copy_part", 8, false},
        {261, "skeleton_animation_set", 1, false}, {283, "skeleton_slot_data", 2, false},
        {284, "draw_enable_swf_aa", 1, true},   {286, "draw_get_swf_aa_level", 0, true},
    };
    for (const Landmark& e : kLandmarks) {
        const char* name = nullptr;
        int32_t args = -2;
        BuiltinProc fn = nullptr;
        Code_Function_Get(e.position - 1, &name, &fn, &args, nullptr);
        EXPECT_STREQ(name, e.name) << e.position;
        EXPECT_EQ(args, e.argCount) << e.name;
        EXPECT_EQ(fn == F_GraphicsNotYetAvailable, !e.built) << e.name;
    }
    // Every name is registered once.
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(g_BuiltinFunctions[i].name, &id));
        EXPECT_EQ(id, i) << g_BuiltinFunctions[i].name;
    }
}

TEST_F(TextTest, APlaceholderSaysItIsNotAvailableYet) {
    std::string log;
    static std::string* sink = nullptr;
    sink = &log;
    Console_SetDebugSink([](const char* text) { *sink += text; });
    RValue r = Call("surface_copy", {Real(0), Real(0), Real(2), Real(3)});
    Console_SetDebugSink(nullptr);
    EXPECT_EQ(log, "surface_copy: not yet available\n");
    r.Free();
}

}  // namespace
