// The menus' drawing and utility scripts in the booted game, their draw calls on the recording graphics
// device: the outlined text's nine copies and colours, additive self-drawing, the GUI layer's size, the
// On/Off word, the choice of two values, and the menu rooms.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/test/GraphicsFake.h"

NEBULA_FUNCTION(scr_draw_text_outline);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_FUNCTION(scr_GUI_set);
NEBULA_FUNCTION(scr_setting_on_off);
NEBULA_FUNCTION(scr_iff);
NEBULA_FUNCTION(scr_in_menu);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_get_colour);
NEBULA_FUNCTION(draw_set_blend_mode);
NEBULA_FUNCTION(display_set_gui_size);
NEBULA_FUNCTION(display_get_gui_width);
NEBULA_FUNCTION(display_get_gui_height);
NEBULA_FUNCTION(room_goto);

namespace {

using nebula::CallValue;
using nebula::Value;
using nebulatest::Game;

// One textured vertex of the batcher (x, y, z, ARGB colour, u, v).
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The vertices drawn since the last call, in order.
std::vector<Vertex> Drawn() {
    GraphicsFlush();
    std::vector<Vertex> out;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw || c.stride != sizeof(Vertex)) continue;
        for (size_t at = 0; at + sizeof(Vertex) <= c.bytes.size(); at += sizeof(Vertex)) {
            Vertex v;
            std::memcpy(&v, &c.bytes[at], sizeof v);
            out.push_back(v);
        }
    }
    Graphics_ClearRecording();
    return out;
}

class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << Game::Log();
        self_ = Game::First(nebula::obj_init);
        ASSERT_NE(self_, nullptr);
        Drawn();
    }
    Value Call(const nebula::Function& fn, std::initializer_list<Value> args = {}) {
        return CallValue(self_, self_, fn, args);
    }
    Game game_;
    CInstance* self_ = nullptr;
};

TEST_F(Menus, OutlinedTextIsEightCopiesAroundItInTheOutlineColourThenItselfInTheCallers) {
    const std::pair<float, float> kAround[] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    for (const double offset : {2.0, 0.0}) {
        SCOPED_TRACE(offset);
        Call(fn::draw_set_colour, {nebula::c_yellow});
        Call(fn::scr_draw_text_outline, {100, 200, "A", offset, nebula::c_red});
        const std::vector<Vertex> v = Drawn();
        ASSERT_EQ(v.size(), 9u * 6u);  // one glyph: six vertices a copy
        const Vertex& centre = v[8 * 6];
        for (int copy = 0; copy < 9; ++copy) {
            const Vertex& first = v[copy * 6];
            const float dx = copy < 8 ? kAround[copy].first * static_cast<float>(offset) : 0;
            const float dy = copy < 8 ? kAround[copy].second * static_cast<float>(offset) : 0;
            EXPECT_FLOAT_EQ(first.x - centre.x, dx) << copy;
            EXPECT_FLOAT_EQ(first.y - centre.y, dy) << copy;
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(v[copy * 6 + k].colour, copy < 8 ? 0xFFFF0000u : 0xFFFFFF00u) << copy;  // ARGB
        }
        EXPECT_EQ(Call(fn::draw_get_colour).Real(), nebula::c_yellow);
    }
}

TEST_F(Menus, SelfIsDrawnAddedAndTheBlendModeIsNormalAfterwards) {
    CInstance* star = Game::First(nebula::obj_background_particle);
    ASSERT_NE(star, nullptr);
    Call(fn::draw_set_blend_mode, {nebula::bm_subtract});
    Drawn();
    nebula::Call(star, star, fn::scr_draw_self_blend);
    GraphicsFlush();
    // The sprite's draw with the additive destination factor in force, then normal blending requested.
    uint32_t destination = 0;
    int draws = 0;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind == GraphicsCall::kRenderState && c.a == GRS_DESTBLEND) destination = c.b;
        if (c.kind == GraphicsCall::kDraw) {
            ++draws;
            EXPECT_EQ(destination, 2u);  // one: added
        }
    }
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(destination, 6u);  // the inverse source alpha of normal blending
    Graphics_ClearRecording();
}

TEST_F(Menus, TheGuiLayerIsSetToTheGamesResolution) {
    Call(fn::display_set_gui_size, {640, 480});
    ASSERT_EQ(Call(fn::display_get_gui_width).Real(), 640);
    Call(fn::scr_GUI_set);
    EXPECT_EQ(Call(fn::display_get_gui_width).Real(), 1024);
    EXPECT_EQ(Call(fn::display_get_gui_height).Real(), 768);
}

TEST_F(Menus, OnlyValuesAboveAHalfAreTrue) {
    struct Case {
        Value condition;
        const char* word;
        Value chosen;
    };
    const Case cases[] = {{0.5, "Off", "no"}, {0.5000001, "On", "yes"}, {1, "On", "yes"},
                          {0, "Off", "no"},   {-1, "Off", "no"},        {Value(), "Off", "no"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(Call(fn::scr_setting_on_off, {c.condition}).Text(), c.word) << c.condition.Real();
        EXPECT_TRUE(nebula::Equal(Call(fn::scr_iff, {c.condition, "yes", "no"}), c.chosen)) << c.condition.Real();
    }
    // Either value keeps its kind.
    EXPECT_EQ(Call(fn::scr_iff, {1, 7, "no"}).Real(), 7);
    EXPECT_EQ(Call(fn::scr_iff, {0, "no", 8}).Real(), 8);
}

TEST_F(Menus, TheMenuRoomsAreTheMainMenuTheSelectionsTheSettingsTheStatisticsAndTheCredits) {
    const std::vector<int32_t> menus = {2, 3, 4, 5, 6, 13, 15, 17};
    // rm_init first, then every room in turn: the persistent stars answer from each.
    for (int32_t room = 0; room < 18; ++room) {
        if (room > 0) {
            nebula::Call(nullptr, nullptr, fn::room_goto, {room});
            game_.Frames(1);
        }
        ASSERT_EQ(Game::Room(), room);
        CInstance* star = Game::First(nebula::obj_background_particle);
        ASSERT_NE(star, nullptr);
        const bool menu = std::find(menus.begin(), menus.end(), room) != menus.end();
        EXPECT_EQ(CallValue(star, star, fn::scr_in_menu, {}).Real(), menu ? 1 : 0) << room;
    }
}

}  // namespace
