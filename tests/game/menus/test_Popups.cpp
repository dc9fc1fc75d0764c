// The notification boxes and the floating texts in the booted game, against a Python model of their motion
// (popup_model.py): where boxes stack, how they slide, fade and go (across a room change too), the slot a
// new box takes, the floating text's two phases and the second one's lower place, the flickering colour of
// "INSANITY!" on the recording graphics device, and a scene of both whose state hashes are golden.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_popup_create);
NEBULA_FUNCTION(scr_basic_popup_create);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(event_perform);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(popup_alpha);
NEBULA_VARIABLE(drawx1);
NEBULA_VARIABLE(drawx2);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(offset);
NEBULA_VARIABLE(scaledraw);
NEBULA_VARIABLE(main);
NEBULA_VARIABLE(persistent);

namespace {

using nebula::CallValue;
using nebula::Value;
using nebulatest::Game;

// popup_model.py's series by name.
const std::map<std::string, std::vector<double>>& Model() {
    static std::map<std::string, std::vector<double>> values;
    if (!values.empty()) return values;
    const RunResult run = RunProgram(support::Python(), support::SourceDir() + "/tests/game/menus/popup_model.py");
    EXPECT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        while (words >> word) values[name].push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}
const std::vector<double>& Series(const char* name) { return Model().at(name); }

double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }

void Notice(const char* title) {
    const Value colour = CallValue(nullptr, nullptr, fn::make_colour_hsv, {136, 255, 255});
    CallValue(nullptr, nullptr, fn::scr_popup_create, {nebula::spr_skin2, colour, title, "Unlocked blue skin"});
}
void Floating(const char* text, double colour = nebula::c_white) {
    CallValue(nullptr, nullptr, fn::scr_basic_popup_create, {text, nebula::fnt_big, colour});
}
std::vector<CInstance*> Boxes() { return Game::Instances(nebula::obj_popup); }
std::vector<CInstance*> Texts() { return Game::Instances(nebula::obj_basic_popup); }

class Popups : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << Game::Log();
        Enter(nebula::rm_menu);
    }
    void Enter(double room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_.Frames(1);
        ASSERT_EQ(Game::Room(), static_cast<int32_t>(room));
    }
    Game game_;
};

TEST_F(Popups, ThreeNoticesOfOneStepStackAndFadeTogetherAcrossARoomChange) {
    for (const char* t : {"one", "two", "three"}) Notice(t);
    std::vector<CInstance*> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    const double bottoms[] = {112, 208, 304};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Real(boxes[i], var::y), bottoms[i]);
        EXPECT_EQ(Real(boxes[i], var::x), 1008);
        EXPECT_EQ(Real(boxes[i], var::popup_alpha), 1);
        EXPECT_EQ(Real(boxes[i], var::drawx1), 1024);
        EXPECT_EQ(Real(boxes[i], var::drawx2), 1024);
    }
    game_.Frames(1);
    // One frame later the room changes; they go on sliding and fading in the new room, together. The frame
    // of the change draws nothing (the new room starts at its end), so they age a frame less.
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_mode_select});
    const std::vector<double>& x1 = Series("drawx1");
    const std::vector<double>& x2 = Series("drawx2");
    for (int frame = 2; frame <= 60; ++frame) {
        game_.Frames(1);
        const int drawn = frame - 1;
        boxes = Boxes();
        ASSERT_EQ(boxes.size(), 3u) << frame;
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(::testing::Message() << "box " << i << " frame " << frame);
            EXPECT_EQ(Real(boxes[i], var::y), bottoms[i]);
            EXPECT_NEAR(Real(boxes[i], var::popup_alpha), 1 - 0.005 * drawn, 1e-12);
            EXPECT_NEAR(Real(boxes[i], var::drawx1), x1[drawn - 1], 1e-9);
            EXPECT_NEAR(Real(boxes[i], var::drawx2), x2[drawn - 1], 1e-9);
        }
    }
    EXPECT_EQ(Game::Room(), nebula::rm_mode_select);
}

TEST_F(Popups, ANoticeGoesInTheModelsFrameAndANewOneTakesTheSlotOfTheNumberAlive) {
    const int life = static_cast<int>(Series("box_life").at(0));
    ASSERT_NEAR(life, 200, 2);
    Notice("first");
    game_.Frames(100);
    Notice("second");  // slot 1
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Real(Boxes()[1], var::y), 208);
    game_.Frames(life - 101);
    EXPECT_EQ(Boxes().size(), 2u);  // the first's last visible frame
    game_.Frames(1);
    ASSERT_EQ(Boxes().size(), 1u);  // destroyed in its frame number life
    EXPECT_STREQ(nebula::Get(Boxes()[0], var::main).Text(), "second");
    // One box alive: a new one takes slot 1 again, over the second.
    Notice("third");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Real(Boxes()[0], var::y), 208);
    EXPECT_EQ(Real(Boxes()[1], var::y), 208);
}

TEST_F(Popups, AFloatingTextArrivesThenLeavesAsTheModelAndASecondOneAimsLower) {
    Enter(nebula::rm_level_mode);
    Floating("Level 1");
    std::vector<CInstance*> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    CInstance* first = texts[0];
    const double firstId = first->id;
    EXPECT_EQ(Real(first, var::offset), 64);
    EXPECT_EQ(Real(first, var::x), 512);
    EXPECT_EQ(Real(first, var::y), 832);
    EXPECT_EQ(Real(first, var::scaledraw), 0.01);
    const std::vector<double>& y1 = Series("float1_y");
    const std::vector<double>& a1 = Series("float1_alpha");
    const std::vector<double>& phases = Series("float1_phases");
    ASSERT_EQ(phases, (std::vector<double>{50, 31}));
    EXPECT_NEAR(a1.back(), 0.535, 1e-9);
    CInstance* second = nullptr;
    const size_t steps = y1.size();
    for (size_t n = 0; n + 1 < steps; ++n) {
        game_.Frames(1);
        ASSERT_EQ(nebula::FindInstance(firstId), first) << n + 1;
        ASSERT_NEAR(Real(first, var::y), y1[n], 1e-4) << n + 1;
        ASSERT_NEAR(Real(first, var::alpha), a1[n], 1e-12) << n + 1;
        if (n + 1 == 20) {
            Floating("Endless Mode!");
            texts = Texts();
            ASSERT_EQ(texts.size(), 2u);
            second = texts[1];
            EXPECT_EQ(Real(second, var::offset), 128);
            EXPECT_EQ(Real(second, var::y), 896);
        }
    }
    game_.Frames(1);  // the model's last step: above the top, gone
    EXPECT_TRUE(nebula::FindInstance(firstId) == nullptr || nebula::FindInstance(firstId)->marked);
    // The second keeps its own timetable toward 512: its steps so far are the model's.
    const std::vector<double>& y2 = Series("float2_y");
    const size_t done = steps - 20;
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(Real(second, var::y), y2[done - 1], 1e-4);
    EXPECT_EQ(Series("float2_phases")[0], 50);
    game_.Frames(static_cast<int32_t>(y2.size() - done - 1));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NEAR(Real(second, var::y), y2[y2.size() - 2], 1e-4);
    game_.Frames(1);
    EXPECT_TRUE(Texts().empty());
}

// One textured vertex of the batcher (x, y, z, ARGB colour, u, v).
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The vertex colours drawn since the last call.
std::set<uint32_t> DrawnColours() {
    GraphicsFlush();
    std::set<uint32_t> out;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw || c.stride != sizeof(Vertex)) continue;
        for (size_t at = 0; at + sizeof(Vertex) <= c.bytes.size(); at += sizeof(Vertex)) {
            Vertex v;
            std::memcpy(&v, &c.bytes[at], sizeof v);
            out.insert(v.colour);
        }
    }
    Graphics_ClearRecording();
    return out;
}

TEST_F(Popups, InsanityTakesANewFullHueEachFrameAndOtherTextsKeepTheirColour) {
    Enter(nebula::rm_level_mode);
    Floating("INSANITY!");
    Floating("Laser!", nebula::c_orange);
    const std::vector<CInstance*> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    DrawnColours();
    std::set<uint32_t> insanity;
    for (int frame = 0; frame < 6; ++frame) {
        CallValue(texts[0], texts[0], fn::event_perform, {nebula::ev_draw, 0});
        const std::set<uint32_t> mad = DrawnColours();
        ASSERT_EQ(mad.size(), 1u);
        const uint32_t c = *mad.begin();
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        EXPECT_EQ(std::max({r, g, b}), 255) << std::hex << c;  // full value
        EXPECT_EQ(std::min({r, g, b}), 0) << std::hex << c;    // full saturation
        insanity.insert(c);
        CallValue(texts[1], texts[1], fn::event_perform, {nebula::ev_draw, 0});
        // c_orange (0x40A0FF: red 255, green 160, blue 64) at alpha 1.
        EXPECT_EQ(DrawnColours(), std::set<uint32_t>{0xFFFFA040u});
    }
    EXPECT_GE(insanity.size(), 5u);
}

// The scene: three notices and, in the level room, two floating texts, "INSANITY!" among them. A change in
// what the pop-ups, the main controller, the level controller or the boot's persistent background stars do
// changes these values; the commit that changes them says why.
// To update: run this test and take the values the failure prints.
constexpr std::array<int32_t, 3> kFrames = {30, 90, 240};
constexpr std::array<uint64_t, 3> kGolden = {0xc08455cfe96255fd, 0x35ef257c205f29c2, 0x5225522764b18501};

std::array<uint64_t, 3> RunScene() {
    std::array<uint64_t, 3> hashes{};
    Game game;
    game.SeedFromTheFakeClock();
    // The level room without its stage: the scene is the test's own.
    game.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
    if (!game.Start()) {
        ADD_FAILURE() << Game::Log();
        return hashes;
    }
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    int32_t frame = game.Frames(1);
    for (const char* t : {"one", "two", "three"}) Notice(t);
    Floating("Level 5");
    frame += game.Frames(10);
    Floating("INSANITY!");
    for (size_t k = 0; k < kFrames.size(); ++k) {
        frame += game.Frames(kFrames[k] - frame);
        hashes[k] = miniworld::StateHash();
        // At work: the boxes up until their fade ends, the texts gone once they have left.
        EXPECT_EQ(Boxes().size(), kFrames[k] < 200 ? 3u : 0u) << frame;
        EXPECT_EQ(Texts().size(), kFrames[k] < 82 ? 2u : kFrames[k] < 92 ? 1u : 0u) << frame;
    }
    return hashes;
}

TEST(PopupScene, StateHashesAreGoldenAndTheSameWhenBootedTwice) {
    const std::array<uint64_t, 3> first = RunScene();
    const std::array<uint64_t, 3> second = RunScene();
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first[k], second[k]);
        EXPECT_EQ(first[k], kGolden[k]) << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first[k];
    }
}

}  // namespace
