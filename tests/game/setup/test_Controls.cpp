// The controls map and the key scripts in the booted game: the map's eleven entries with their start
// values, the copy of the eight bindings into an instance, which keys may be bound, their display names,
// and the array search they share.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../NebulaTest.h"
#include "Files/Code/Code_Error.h"

// Calls the game's map functions and key scripts from outside and compares what they return or
// write with tables of expected values. Each test boots its own game in SetUp, which also picks an
// obj_init instance as the caller and the global controls map to work on. Calls go through one
// helper that passes that instance as self and other, so a script that writes variables writes
// them where the test reads them back. The array search test also collects reported errors in a
// list outside the fixture.
NEBULA_FUNCTION(ds_map_size);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_find_first);
NEBULA_FUNCTION(ds_map_find_next);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(scr_controls_get);
NEBULA_FUNCTION(scr_key_is_valid);
NEBULA_FUNCTION(scr_key_name);
NEBULA_FUNCTION(scr_array_find);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(kb_left);
NEBULA_VARIABLE(kb_right);
NEBULA_VARIABLE(kb_up);
NEBULA_VARIABLE(kb_down);
NEBULA_VARIABLE(kb_shoot);
NEBULA_VARIABLE(kb_pause);
NEBULA_VARIABLE(gp_move);
NEBULA_VARIABLE(gp_shoot);
NEBULA_VARIABLE(gp_pause);
NEBULA_VARIABLE(mouse_shoot);
NEBULA_VARIABLE(control_type);

namespace {

using nebula::CallValue;
using nebula::Value;
using nebulatest::Game;

// The report handler is a lambda without captures, so it reaches the list through this static. The
// list outlives a single test and has to be cleared before each use.
std::vector<std::string>& Errors() {
    static std::vector<std::string> e;
    return e;
}

class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << Game::Log();
        self_ = Game::First(nebula::obj_init);
        ASSERT_NE(self_, nullptr);
        map_ = nebula::GetGlobal(var::controls);
    }
    Value Call(const nebula::Function& fn, std::initializer_list<Value> args) {
        return CallValue(self_, self_, fn, args);
    }
    Game game_;
    CInstance* self_ = nullptr;
    Value map_;
};

TEST_F(Controls, TheMapHoldsExactlyTheElevenBindingsWithTheirStartValues) {
    const std::map<std::string, double> expected = {{"control_type", 0}, {"kb_left", 37},   {"kb_right", 39},
                                                    {"kb_up", 38},       {"kb_down", 40},   {"kb_shoot", 90},
                                                    {"kb_pause", 27},    {"gp_move", 0},    {"gp_shoot", 32769},
                                                    {"gp_pause", 32778}, {"mouse_shoot", 1}};
    EXPECT_EQ(Call(fn::ds_map_size, {map_}).Real(), 11);
    std::map<std::string, double> held;
    // The walk stops at the first key that is not a string, as after the last one. A key of
    // another type would stop it early, and the comparison with the full table would fail.
    for (Value key = Call(fn::ds_map_find_first, {map_}); key.IsString();
         key = Call(fn::ds_map_find_next, {map_, key})) {
        const Value v = Call(fn::ds_map_find_value, {map_, key});
        EXPECT_TRUE(v.IsNumber()) << key.Text();
        held[key.Text()] = v.Real();
    }
    EXPECT_EQ(held, expected);
}

TEST_F(Controls, TheEightBindingsAreCopiedIntoTheCallerAndThePauseKeysAreNot) {
    struct Binding {
        const char* key;
        const nebula::Variable& var;
        double value;
    };
    // Every value here differs from the entry's start value, kb_left 65 against 37 for example,
    // and none is 0. A copy of old values and a variable left at 0 can therefore both be told from
    // a real copy.
    const Binding bindings[] = {
        {"kb_left", var::kb_left, 65},      {"kb_right", var::kb_right, 68},       {"kb_up", var::kb_up, 87},
        {"kb_down", var::kb_down, 83},      {"kb_shoot", var::kb_shoot, 32},       {"gp_move", var::gp_move, 1},
        {"gp_shoot", var::gp_shoot, 32770}, {"mouse_shoot", var::mouse_shoot, 2},  {"kb_pause", var::kb_pause, 80},
        {"gp_pause", var::gp_pause, 32777}, {"control_type", var::control_type, 1}};
    // As a loaded save leaves the map.
    for (const Binding& b : bindings) Call(fn::ds_map_replace, {map_, b.key, b.value});
    Call(fn::scr_controls_get, {});
    for (const Binding& b : bindings) {
        const bool copied = std::string(b.key) != "kb_pause" && std::string(b.key) != "gp_pause" &&
                            std::string(b.key) != "control_type";
        EXPECT_EQ(nebula::Get(self_, b.var).Real(), copied ? b.value : 0) << b.key;
    }
}

TEST_F(Controls, LettersDigitsAndTheElevenNamedKeysMayBeBound) {
    struct Case {
        double key;
        double valid;
        const char* name;
    };
    // The refused codes include the neighbours of the allowed ranges: 47 lies just below the
    // digits 48 to 57 and 91 just above the letters 65 to 90. A refused key still gets a name, the
    // empty string.
    const Case cases[] = {
        {65, 1, "A"},       {90, 1, "Z"},     {48, 1, "0"},  {57, 1, "9"},        {55, 1, "7"},
        {37, 1, "Left"},    {39, 1, "Right"}, {38, 1, "Up"}, {40, 1, "Down"},     {32, 1, "Space"},
        {17, 1, "Control"}, {16, 1, "Shift"}, {9, 1, "Tab"}, {8, 1, "Backspace"}, {27, 1, "Escape"},
        {13, 1, "Enter"},   {0, 0, ""},       {97, 0, ""},   {96, 0, ""},         {112, 0, ""},
        {46, 0, ""},        {91, 0, ""},      {47, 0, ""},
    };
    for (const Case& c : cases) {
        const Value valid = Call(fn::scr_key_is_valid, {c.key});
        EXPECT_TRUE(valid.IsNumber()) << c.key;
        EXPECT_EQ(valid.Real(), c.valid) << c.key;
        const Value name = Call(fn::scr_key_name, {c.key});
        EXPECT_TRUE(name.IsString()) << c.key;
        EXPECT_STREQ(name.Text(), c.name) << c.key;
    }
}

TEST_F(Controls, TheArraySearchGivesTheFirstEqualElementOfTheFirstLengthOnes) {
    const Value codes = nebula::Array({37, "Up", 38, 37, 1 + 1e-11});
    struct Case {
        const char* what;
        Value array;
        double length;
        Value value;
        double index;
    };
    // codes holds 37 at 0 and 3, so the search has to stop at 0. With length 2 only indexes 0 and
    // 1 count, and 38 at index 2 is not found. The last two rows pass no array, so -1 must come
    // without an element being read.
    const Case cases[] = {
        {"twice present: the lower index", codes, 5, 37, 0},
        {"a string", codes, 5, "Up", 1},
        {"equal within the epsilon", codes, 5, 1, 4},
        {"past the length", codes, 2, 38, -1},
        {"absent", codes, 5, 40, -1},
        {"a string is not its number", codes, 5, "37", -1},
        {"length 0 reads nothing", Value(), 0, 37, -1},
        {"a negative length reads nothing", Value(4), -3, 37, -1},
    };
    ZZError_SetReportHandler([](const char* text) { Errors().push_back(text); });
    for (const Case& c : cases) {
        Errors().clear();
        EXPECT_EQ(Call(fn::scr_array_find, {c.array, c.length, c.value}).Real(), c.index) << c.what;
        EXPECT_TRUE(Errors().empty()) << c.what << ": " << Errors().front();
    }
    // A length past the array reads outside it: compiled code's fatal error.
    Errors().clear();
    // Index 0 holds 1, not 5, so the search goes on to index 1, which the array does not have.
    Call(fn::scr_array_find, {nebula::Array({1}), 3, 5});
    EXPECT_FALSE(Errors().empty());
    // The handler is set outside the fixture, so it would stay in place for later tests.
    ZZError_SetReportHandler(nullptr);
}

}  // namespace
