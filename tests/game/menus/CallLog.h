// A log of the calls the game makes to some built-ins, in order, for tests that read what a screen draws or
// asks of the store: each built-in named to Start is put behind a recorder that notes its arguments (numbers
// and texts), the draw colour at the call, and its result, then runs the engine's own. Stop puts the
// engine's back (the fixture's TearDown). Main thread only; one log per process.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "game/NebulaCode.h"

NEBULA_FUNCTION(draw_get_colour);

namespace calllog {

struct Arg {
    bool isText = false;
    double number = NAN;
    std::string text;
};
struct Call {
    std::string name;
    std::vector<Arg> args;
    double colour = 0;  // draw_get_colour before the call
    double result = 0;  // a numeric result, else 0

    double N(size_t i) const { return i < args.size() ? args[i].number : NAN; }
    std::string T(size_t i) const { return i < args.size() ? args[i].text : std::string(); }
};

constexpr int kSlots = 16;
inline std::vector<Call> g_Calls;
inline std::array<std::string, kSlots> g_Names;
inline std::array<BuiltinProc, kSlots> g_Engine{};
inline bool g_InColour = false;  // draw_get_colour's own call is not logged

template <int N>
void Recorder(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Call c;
    c.name = g_Names[N];
    for (int32_t i = 0; i < argc; ++i) {
        Arg a;
        if (args[i].Kind() == KIND_STRING) {
            a.isText = true;
            a.text = nebula::Value::Copy(args[i]).Text();
        } else if (nebula::IsNumber(args[i])) {
            a.number = nebula::NumberOf(args[i]);
        }
        c.args.push_back(a);
    }
    if (!g_InColour) {
        g_InColour = true;
        c.colour = nebula::CallValue(nullptr, nullptr, fn::draw_get_colour).Real();
        g_InColour = false;
    }
    g_Engine[N](result, self, other, argc, args);
    c.result = nebula::NumberOf(result);
    g_Calls.push_back(std::move(c));
}

template <int... N>
constexpr std::array<BuiltinProc, sizeof...(N)> Recorders(std::integer_sequence<int, N...>) {
    return {Recorder<N>...};
}
inline constexpr auto kRecorders = Recorders(std::make_integer_sequence<int, kSlots>{});

// After the game has started: every call of these built-ins is logged from now on.
inline void Start(const std::vector<std::string>& names) {
    ASSERT_LE(names.size(), static_cast<size_t>(kSlots));
    for (size_t i = 0; i < names.size(); ++i) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(names[i].c_str(), &id)) << names[i];
        g_Names[i] = names[i];
        Code_Function_Get(id, nullptr, &g_Engine[i], nullptr, nullptr);
        Code_Function_Replace(names[i].c_str(), kRecorders[i]);
    }
    g_Calls.clear();
}
inline void Stop() {
    for (int i = 0; i < kSlots; ++i) {
        if (g_Engine[static_cast<size_t>(i)] != nullptr) Code_Function_Replace(g_Names[static_cast<size_t>(i)].c_str(), g_Engine[static_cast<size_t>(i)]);
        g_Engine[static_cast<size_t>(i)] = nullptr;
        g_Names[static_cast<size_t>(i)].clear();
    }
    g_Calls.clear();
}

// The logged calls of one built-in.
inline std::vector<Call> Of(const std::string& name) {
    std::vector<Call> out;
    for (const Call& c : g_Calls) {
        if (c.name == name) out.push_back(c);
    }
    return out;
}

// A text drawn, with the alignment in force at its call (from the logged draw_set_halign calls; -1 when
// none was logged before it).
struct Text {
    std::string text;
    double x, y, colour, halign, angle;
};
inline std::vector<Text> Texts() {
    std::vector<Text> out;
    double halign = -1;
    for (const Call& c : g_Calls) {
        if (c.name == "draw_set_halign") halign = c.N(0);
        if (c.name == "draw_text") out.push_back({c.T(2), c.N(0), c.N(1), c.colour, halign, 0});
        if (c.name == "draw_text_transformed") out.push_back({c.T(2), c.N(0), c.N(1), c.colour, halign, c.N(5)});
    }
    return out;
}
inline const Text* Find(const std::vector<Text>& texts, const std::string& text) {
    for (const Text& t : texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

}  // namespace calllog
