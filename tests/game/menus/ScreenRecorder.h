// A recorder in front of the engine's drawing and sound built-ins, for the tests of the game's screens: the
// texts handed to draw_text, draw_text_transformed and draw_text_transformed_colour (with the colour and the
// horizontal alignment in effect), the sprites handed to draw_sprite_ext, the sounds started by
// audio_play_sound, and the gains set by audio_sound_gain. Each call is passed on to the engine's built-in.
//
// Install after the game has started, Remove before it stops. One recorder at a time, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Code/Code_Function.h"
#include "MenuInput.h"
#include "game/NebulaCode.h"

namespace screenrec {

struct Text {
    std::string text;
    double x, y, scale;
    double colour;  // draw_get_colour at the call (the _colour form: its own top-left colour)
    double halign;  // the last draw_set_halign before the call
};
struct Sprite {
    double sprite, image, x, y, scale, colour, alpha;
};
struct Gain {
    double voice, gain, milliseconds;
};

inline std::vector<Text> g_Texts;
inline std::vector<Sprite> g_Sprites;
inline std::vector<double> g_Sounds;  // audio_play_sound's first argument
inline std::vector<Gain> g_Gains;
inline double g_Halign = 0;

enum Slot { kText, kTextTransformed, kTextColour, kSprite, kPlay, kGain, kHalign, kSlots };
inline const char* const kNames[kSlots] = {"draw_text",       "draw_text_transformed", "draw_text_transformed_colour",
                                           "draw_sprite_ext", "audio_play_sound",      "audio_sound_gain",
                                           "draw_set_halign"};
inline BuiltinProc g_Engine[kSlots] = {};

inline std::string StringOf(const RValue& v) { return nebula::Value::Copy(v).Text(); }
inline double N(const RValue* a, int i) { return nebula::NumberOf(a[i]); }
inline double Colour() {
    int32_t id = -1;
    Code_Function_Find("draw_get_colour", &id);
    BuiltinProc get = nullptr;
    Code_Function_Get(id, nullptr, &get, nullptr, nullptr);
    RValue r;
    get(r, nullptr, nullptr, 0, nullptr);
    return nebula::NumberOf(r);
}

template <Slot S>
void Recorded(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
    if constexpr (S == kText) g_Texts.push_back({StringOf(a[2]), N(a, 0), N(a, 1), 1, Colour(), g_Halign});
    if constexpr (S == kTextTransformed)
        g_Texts.push_back({StringOf(a[2]), N(a, 0), N(a, 1), N(a, 3), Colour(), g_Halign});
    if constexpr (S == kTextColour) g_Texts.push_back({StringOf(a[2]), N(a, 0), N(a, 1), N(a, 3), N(a, 6), g_Halign});
    if constexpr (S == kSprite) g_Sprites.push_back({N(a, 0), N(a, 1), N(a, 2), N(a, 3), N(a, 4), N(a, 7), N(a, 8)});
    if constexpr (S == kPlay) g_Sounds.push_back(N(a, 0));
    if constexpr (S == kGain) g_Gains.push_back({N(a, 0), N(a, 1), N(a, 2)});
    if constexpr (S == kHalign) g_Halign = N(a, 0);
    g_Engine[S](r, s, o, argc, a);
}

// What was drawn (texts and sprites), and all (the sounds and gains too).
inline void ClearDrawn() {
    g_Texts.clear();
    g_Sprites.clear();
}
inline void Clear() {
    ClearDrawn();
    g_Sounds.clear();
    g_Gains.clear();
}

inline bool Install() {
    const BuiltinProc mine[kSlots] = {
        Recorded<kText>, Recorded<kTextTransformed>, Recorded<kTextColour>, Recorded<kSprite>, Recorded<kPlay>,
        Recorded<kGain>, Recorded<kHalign>};
    for (int i = 0; i < kSlots; ++i) {
        int32_t id = -1;
        if (!Code_Function_Find(kNames[i], &id)) return false;
        Code_Function_Get(id, nullptr, &g_Engine[i], nullptr, nullptr);
        Code_Function_Replace(kNames[i], mine[i]);
    }
    Clear();
    return true;
}
inline void Remove() {
    for (int i = 0; i < kSlots; ++i) {
        if (g_Engine[i] != nullptr) Code_Function_Replace(kNames[i], g_Engine[i]);
        g_Engine[i] = nullptr;
    }
}

// The first text drawn as text since the last Clear, null when none.
inline const Text* Drawn(const std::string& text) {
    for (const Text& t : g_Texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

inline nebula::Function g_RoomGoto{"room_goto"};  // a reference of the test's own, made before the boot

// The booted game in keyboard mode with the recorder installed, for one screen's tests.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << nebulatest::Game::Log();
        ASSERT_TRUE(Install());
        game_.Frames(2);  // the pads found at start reported
    }
    void TearDown() override { Remove(); }
    // room_goto and one frame: the room has started, none of its steps has run.
    void Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, g_RoomGoto, {room});
        game_.Frames(1);
        ASSERT_EQ(nebulatest::Game::Room(), room);
    }
    // The keys for two steps (pressed in the first), then let go: four frames, the screen's step seeing the
    // press in the second. What is drawn is the last frame's; the sounds and gains are those since the tap.
    void Tap(std::initializer_list<int32_t> keys) {
        Clear();
        player_.Apply(menutest::Input{keys, 0, 0, 0});
        player_.Release(0);
        ClearDrawn();
        game_.Frames(1);
    }
    // n frames, what is drawn being the last one's; the number of frames run.
    int32_t Frames(int32_t n) {
        int32_t run = 0;
        for (int32_t i = 0; i < n; ++i) {
            ClearDrawn();
            run += game_.Frames(1);
        }
        return run;
    }

    static constexpr int32_t kZ = 90, kEscape = nebula::vk_escape, kUp = nebula::vk_up, kDown = nebula::vk_down,
                             kLeft = nebula::vk_left, kRight = nebula::vk_right;
    nebulatest::Game game_;
    menutest::Player player_{game_};
};

}  // namespace screenrec
