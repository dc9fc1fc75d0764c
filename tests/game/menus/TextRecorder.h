// What the settings and pause tests read of the game's drawing and display calls: a recorder in front of
// draw_text and draw_text_transformed (each text with its place, scale, and the colour and alpha set at the
// call) and of display_reset (its arguments), passing every call on to the engine's built-in. Start after the
// boot (the built-ins are registered then), Stop before the game ends. One recorder at a time, main thread
// only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "game/NebulaCode.h"

namespace menutest {

struct Text {
    std::string text;
    double x = 0, y = 0, scale = 1;
    double colour = 0, alpha = 0;
};

class TextRecorder {
  public:
    static void Start() {
        const BuiltinProc mine[kCount] = {DrawText, DrawTextTransformed, DisplayReset};
        for (int i = 0; i < kCount; ++i) {
            int32_t id = -1;
            ASSERT_TRUE(Code_Function_Find(kNames[i], &id)) << kNames[i];
            Code_Function_Get(id, nullptr, &engine_[i], nullptr, nullptr);
            Code_Function_Replace(kNames[i], mine[i]);
        }
        texts_.clear();
        resets_.clear();
    }
    static void Stop() {
        for (int i = 0; i < kCount; ++i) {
            if (engine_[i] != nullptr) Code_Function_Replace(kNames[i], engine_[i]);
            engine_[i] = nullptr;
        }
    }

    // The texts since the last Clear, in drawing order; the first of them that reads text (null when none).
    static const std::vector<Text>& Texts() { return texts_; }
    static const Text* Drawn(const std::string& text) {
        for (const Text& t : texts_) {
            if (t.text == text) return &t;
        }
        return nullptr;
    }
    // The first text drawn at height y (null when none).
    static const Text* At(double y) {
        for (const Text& t : texts_) {
            if (t.y == y) return &t;
        }
        return nullptr;
    }
    static void Clear() { texts_.clear(); }
    // display_reset's (anti-aliasing, vsync) per call since Start.
    static std::vector<std::vector<double>>& Resets() { return resets_; }

  private:
    static constexpr int kCount = 3;
    static constexpr const char* kNames[kCount] = {"draw_text", "draw_text_transformed", "display_reset"};
    static inline BuiltinProc engine_[kCount] = {};
    static inline std::vector<Text> texts_;
    static inline std::vector<std::vector<double>> resets_;

    static double Now(const char* name) {
        int32_t id = -1;
        BuiltinProc f = nullptr;
        if (!Code_Function_Find(name, &id)) return -1;
        Code_Function_Get(id, nullptr, &f, nullptr, nullptr);
        RValue r;
        f(r, nullptr, nullptr, 0, nullptr);
        const double v = nebula::NumberOf(r);
        r.Free();
        return v;
    }
    static std::string StringOf(const RValue& v) { return nebula::Value::Copy(v).Text(); }
    static void Note(const RValue* a, double scale) {
        texts_.push_back({StringOf(a[2]), nebula::NumberOf(a[0]), nebula::NumberOf(a[1]), scale,
                          Now("draw_get_colour"), Now("draw_get_alpha")});
    }
    static void DrawText(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
        Note(a, 1);
        engine_[0](r, s, o, argc, a);
    }
    static void DrawTextTransformed(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
        Note(a, nebula::NumberOf(a[3]));
        engine_[1](r, s, o, argc, a);
    }
    static void DisplayReset(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
        resets_.push_back({nebula::NumberOf(a[0]), nebula::NumberOf(a[1])});
        engine_[2](r, s, o, argc, a);
    }
};

}  // namespace menutest
