// Co-op mode in the booted game on three scripted pads (CoopWorld.h): the lobby's joins, start and back as
// a table of press sequences (player_controls, gamepads, the pads' dead zone and threshold, and the room
// after each press); what the start leaves in the room (controller, HUD, particles, the two ships); the
// lobby's texts and pictures in each join state, from its draw calls; the two ships' controls by
// coop_control_type as a table (which ship moves and which one tries to fire, on which device); and the end
// of a game without ships: one ship lost plays on, both lost set lose, save 90 steps later and open no
// results screen, and the room then stays.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../menus/CallLog.h"
#include "CoopWorld.h"

NEBULA_FUNCTION(gamepad_set_axis_deadzone);
NEBULA_FUNCTION(gamepad_set_button_threshold);
NEBULA_FUNCTION(gamepad_get_axis_deadzone);
NEBULA_FUNCTION(gamepad_get_button_threshold);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(part_system_exists);
NEBULA_VARIABLE(player_controls);
NEBULA_VARIABLE(gamepads);
NEBULA_VARIABLE(coop_control_type);
NEBULA_VARIABLE(coop_gamepad_id);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(lose);
NEBULA_VARIABLE(stop);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(ps_main);

namespace {

using cooptest::Count;
using cooptest::g_Noted;
using cooptest::kEscape;
using cooptest::kLeft;
using cooptest::kRight;
using cooptest::kZ;
using cooptest::Pads;
using cooptest::PadState;
using cooptest::Real;
using cooptest::World;
using menutest::kFace1;
using menutest::kFace2;
using menutest::kPadRight;
using nebula::Get;
using nebula::Set;
using nebulatest::Game;

// One press of the sequence: keys and pads' buttons going down together.
struct Press {
    // Used as the SCOPED_TRACE label, so a failed check names the press it followed.
    const char* what;
    std::set<int32_t> keys;
    // Pad index to the buttons that go down on it; a pad that is not listed takes no part in the
    // press.
    std::map<int, uint16_t> buttons;
};
Press Key(const char* what, int32_t key) { return {what, {key}, {}}; }
Press Button(const char* what, int pad, uint16_t button) { return {what, {}, {{pad, button}}}; }

// Keys and pads are handed to the world in a single call, which is what makes a row such as face1
// on pad 1 with face2 on pad 2 one press and not two in a row.
void Give(World& world, const Press& p) {
    Pads pads;
    for (const auto& [pad, buttons] : p.buttons) pads[pad] = PadState(buttons);
    world.Press(p.keys, pads);
}

// Serves both the dead zone and the threshold getter, since each takes the pad index as its one
// argument.
double PadValue(const nebula::Function& fn, int pad) { return nebula::CallValue(nullptr, nullptr, fn, {pad}).Real(); }

// gtest makes a new fixture for each test, so each one boots its own game. Within a test the
// tables share that one world, so a case must put back what the case before it changed.
class Coop : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test's body, so the bodies can rely on a
        // running game with pad 0 active. The controls table needs this: its first row shows that
        // the active pad steers no ship that is not bound to it.
        ASSERT_TRUE(world_.Start());
        ASSERT_EQ(nebula::GetGlobal(var::gamepad_mode).Real(), 1);  // pad 0 is the active one
        ASSERT_EQ(nebula::GetGlobal(var::gamepad_id).Real(), 0);
    }
    // A fresh lobby; every pad read with a dead zone and threshold the join must replace.
    CInstance* Lobby() {
        // EXPECT and not ASSERT, because gtest's fatal checks can only return from a void
        // function. Callers that use the pointer test it for null themselves.
        EXPECT_TRUE(world_.Enter(nebula::rm_coop_mode));
        // Set again for each lobby because a join overwrites them: the first case of the joins
        // table leaves pad 1 at 0.2 and 0.5, while the second case expects pad 1 unjoined, at 0.05
        // and 0.3.
        for (int i = 0; i < cooptest::kPads; ++i) {
            nebula::Call(nullptr, nullptr, fn::gamepad_set_axis_deadzone, {i, 0.05});
            nebula::Call(nullptr, nullptr, fn::gamepad_set_button_threshold, {i, 0.3});
        }
        return Game::First(nebula::obj_coop_init);
    }
    // The game started with player 1 on the keyboard and player 2 on pad 1 (by a press on pad 2), the ships
    // through their fly-in and at rest; {ship 1, ship 2}.
    std::vector<CInstance*> Started() {
        // Pad 2 only gives the start press and is bound to nobody, so pads 0 and 2 both stay free
        // to act as foreign devices in the controls table.
        Lobby();
        Give(world_, Key("Z", kZ));
        Give(world_, Button("pad 1", 1, kFace1));
        Give(world_, Button("pad 2", 2, kFace1));
        world_.Frames(40);
        std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        EXPECT_EQ(ships.size(), 2u);
        // The EXPECT above does not stop the function, so anything but two ships comes back as an
        // empty list. Callers must assert the size before they index it.
        if (ships.size() != 2) return {};
        // Ordered by x so that index 0 is the left ship, player 1's (start at 256), and index 1
        // the right one (768), whatever order the instances are listed in.
        if (Real(ships[0], var::x) > Real(ships[1], var::x)) std::swap(ships[0], ships[1]);
        return ships;
    }
    // Runs even when an ASSERT has left the body early, so the screen test, which starts the call
    // log, needs no stop of its own.
    void TearDown() override { calllog::Stop(); }
    World world_;
};

// ------------------------------------------------------------------------------------------------ lobby

TEST_F(Coop, TheLobbyJoinsEachPlayerOnOneDeviceAndStartsOnALaterPress) {
    // The state expected after the press. In controls, -1 is not joined, 0 the keyboard and 1 a
    // pad; pads holds the joined pad's index, or -1. For a starting press the two arrays are not
    // compared, as the lobby that held them is gone, but its pads still count as joined in the
    // check at the end of the case.
    struct Step {
        Press press;
        std::array<double, 2> controls, pads;
        bool started;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"Z joins player 1 on the keyboard, and a later Z never joins player 2",
         {{Key("Z", kZ), {0, -1}, {-1, -1}, false},
          {Key("Z again", kZ), {0, -1}, {-1, -1}, false},
          {Button("face1 on pad 1", 1, kFace1), {0, 1}, {-1, 1}, false},
          {Key("Z starts", kZ), {0, 1}, {-1, 1}, true}}},
        {"pad 0 joins player 1, pad 0 again does nothing, pad 1 joins player 2, the unjoined pad 2 starts",
         {{Button("face1 on pad 0", 0, kFace1), {1, -1}, {0, -1}, false},
          {Button("face1 on pad 0 again", 0, kFace1), {1, -1}, {0, -1}, false},
          {Key("Z", kZ), {1, 0}, {0, -1}, false},  // player 1 is on a pad: the keyboard may join player 2
          {Button("face1 on pad 2 starts", 2, kFace1), {1, 0}, {0, -1}, true}}},
        {"pad 1 joins player 1, pad 0 player 2; the first face button of either starts",
         {{Button("face1 on pad 1", 1, kFace1), {1, -1}, {1, -1}, false},
          {Button("face1 on pad 0", 0, kFace1), {1, 1}, {1, 0}, false},
          {Button("face1 on pad 0 starts", 0, kFace1), {1, 1}, {1, 0}, true}}},
        {"player 1's own pad is passed over: face1 on pads 1 and 2 together joins pad 2",
         {{Button("face1 on pad 1", 1, kFace1), {1, -1}, {1, -1}, false},
          {{"face1 on pads 1 and 2", {}, {{1, kFace1}, {2, kFace1}}}, {1, 1}, {1, 2}, false},
          {Key("Z starts", kZ), {1, 1}, {1, 2}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* lobby = Lobby();
        ASSERT_NE(lobby, nullptr);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Get(lobby, var::player_controls, i).Real(), -1);
            EXPECT_EQ(Get(lobby, var::gamepads, i).Real(), -1);
        }
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.press.what);
            Give(world_, s.press);
            // Checked for the starting press too: the start swaps obj_coop_init for
            // obj_coop_control inside the same room and does not go to another one.
            ASSERT_EQ(Game::Room(), nebula::rm_coop_mode);
            if (s.started) {
                EXPECT_EQ(Count(nebula::obj_coop_init), 0u);
                EXPECT_EQ(Count(nebula::obj_coop_control), 1u);
                EXPECT_EQ(Count(nebula::obj_player), 2u);
                // The lobby instance no longer exists, so its variables must not be read through
                // the pointer. A started step therefore has to be the last of its case; steps
                // after it would not run.
                break;
            }
            // Fatal, because the reads below go through the lobby pointer, which is only good
            // while that instance lives.
            ASSERT_EQ(Count(nebula::obj_coop_init), 1u);
            EXPECT_EQ(Count(nebula::obj_coop_control), 0u) << "a join and the start in one step";
            EXPECT_EQ(Count(nebula::obj_player), 0u);
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(Get(lobby, var::player_controls, i).Real(), s.controls[i]) << "player " << i + 1;
                EXPECT_EQ(Get(lobby, var::gamepads, i).Real(), s.pads[i]) << "player " << i + 1;
            }
        }
        // A joined pad reads with the game's dead zone and threshold; the others keep what they had.
        std::set<int> joined;
        // Gathered over all steps of the case. The last case gives {1, 2}, so pads 1 and 2 must
        // read 0.2 and 0.5 and pad 0 must still read 0.05 and 0.3. In the second case pad 2 only
        // starts the game and so must be unchanged as well.
        for (const Step& s : c.steps) {
            for (double p : s.pads) {
                if (p >= 0) joined.insert(static_cast<int>(p));
            }
        }
        for (int i = 0; i < cooptest::kPads; ++i) {
            const bool j = joined.count(i) > 0;
            EXPECT_NEAR(PadValue(fn::gamepad_get_axis_deadzone, i), j ? 0.2 : 0.05, 1e-6) << "pad " << i;
            EXPECT_NEAR(PadValue(fn::gamepad_get_button_threshold, i), j ? 0.5 : 0.3, 1e-6) << "pad " << i;
        }
    }
}

TEST_F(Coop, Face2OnAnyPadOrEscapeLeavesTheLobbyForTheModeSelectionInEveryState) {
    // Nobody joined, player 1 on the keyboard, player 1 on a pad, and both joined. Only in the
    // last could a face1 start the game; in the others it could at most join someone. With the
    // four ways back this makes 16 runs, each from a lobby of its own.
    const std::vector<std::vector<Press>> states = {
        {},
        {Key("Z", kZ)},
        {Button("face1 on pad 0", 0, kFace1)},
        {Key("Z", kZ), Button("face1 on pad 1", 1, kFace1)},
    };
    const std::vector<Press> backs = {
        Key("Escape", kEscape),
        Button("face2 on pad 0", 0, kFace2),
        Button("face2 on the unjoined pad 2", 2, kFace2),
        // Back is looked at first: the start that the face1 on pad 1 would make does not happen.
        {"face1 on pad 1 with face2 on pad 2", {}, {{1, kFace1}, {2, kFace2}}},
    };
    for (size_t s = 0; s < states.size(); ++s) {
        for (const Press& back : backs) {
            SCOPED_TRACE("state " + std::to_string(s) + ", " + back.what);
            ASSERT_NE(Lobby(), nullptr);
            for (const Press& p : states[s]) Give(world_, p);
            // Makes sure that the presses leading to the state did not start the game themselves,
            // so that what follows is the effect of the back press alone.
            ASSERT_EQ(Count(nebula::obj_coop_init), 1u);
            Give(world_, back);
            EXPECT_EQ(Game::Room(), nebula::rm_mode_select);
            EXPECT_EQ(Count(nebula::obj_coop_control), 0u);
            EXPECT_EQ(Count(nebula::obj_player), 0u);
        }
    }
}

TEST_F(Coop, TheStartMakesOneControllerOneHudParticlesAndTheRedAndBlueShipsOnTheirPlayersDevices) {
    Lobby();
    // Counted before the joins, so that the one popup expected after the start also shows that
    // neither join made one.
    const size_t popups = g_Noted.popups.size();
    Give(world_, Key("Z", kZ));
    Give(world_, Button("face1 on pad 1", 1, kFace1));
    // Both players have joined by now, so this shows that the HUD comes with the start and not
    // with the second join.
    EXPECT_EQ(Count(nebula::obj_hud_draw), 0u);
    world_.Hold({}, {{2, PadState(kFace1)}});  // the start, read in the first step of the hold
    const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
    ASSERT_EQ(ships.size(), 2u);
    EXPECT_EQ(Count(nebula::obj_coop_init), 0u);
    EXPECT_EQ(Count(nebula::obj_coop_control), 1u);
    EXPECT_EQ(Count(nebula::obj_hud_draw), 1u);
    ASSERT_EQ(g_Noted.popups.size(), popups + 1);
    EXPECT_EQ(g_Noted.popups.back(), "Co-op Mode!");
    // Colours have blue in the high byte: 255 is 0x0000FF, red, and 16711680 is 0xFF0000, blue.
    // Type 0 is the keyboard and has no pad (-1); type 1 is a pad, here pad 1. The rows are
    // matched to the ships in the order Instances lists them, without the sorting that Started
    // does.
    const struct { double x, colour, type, pad; } want[] = {{256, 255, 0, -1}, {768, 16711680, 1, 1}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("ship " + std::to_string(i + 1));
        EXPECT_EQ(Real(ships[i], var::x), want[i].x);
        EXPECT_EQ(Real(ships[i], var::image_blend), want[i].colour);
        EXPECT_EQ(Real(ships[i], var::sprite_index), nebula::spr_player_normal);
        EXPECT_EQ(Real(ships[i], var::coop_control_type), want[i].type);
        EXPECT_EQ(Real(ships[i], var::coop_gamepad_id), want[i].pad);
        EXPECT_TRUE(Get(ships[i], var::start_move).IsTrue()) << "flying in from below";
    }
    // No third ship later, and the controller's set-up made none.
    world_.Hold({}, {}, 60);
    EXPECT_EQ(Count(nebula::obj_player), 2u);
    EXPECT_EQ(Count(nebula::obj_coop_control), 1u);
    EXPECT_EQ(g_Noted.popups.size(), popups + 1);
    for (CInstance* s : Game::Instances(nebula::obj_player)) EXPECT_FALSE(Get(s, var::start_move).IsTrue());
    // The controller made the particle system, and its Room End frees it.
    const nebula::Value system = nebula::GetGlobal(var::ps_main);
    EXPECT_TRUE(nebula::CallValue(nullptr, nullptr, fn::part_system_exists, {system}).IsTrue());
    ASSERT_TRUE(world_.Enter(nebula::rm_mode_select));
    EXPECT_FALSE(nebula::CallValue(nullptr, nullptr, fn::part_system_exists, {system}).IsTrue());
}

// What the lobby draws in each state, read from the calls it makes (texts with their colour, the pictures):
// the prompts follow who has joined on what, the pictures sit in the prompts' gaps.
TEST_F(Coop, TheLobbyScreenShowsThePromptsAndPicturesOfEachState) {
    const double red = 255, blue = 16711680, white = 16777215;
    // Makes the rows of both the expected and the recorded texts, so the six decimals
    // std::to_string gives the colour match on both sides. Positions are cut to whole pixels.
    auto text = [](const char* t, double x, double y, double colour) {
        return std::string(t) + " " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
               " " + std::to_string(colour);
    };
    // The keyboard is offered to player 2 only while player 1 is not on it: with {0, -1} the
    // prompt lacks "or Z", with {1, -1} it has it. The gap in a prompt is where face1 goes, so the
    // picture moves with the text: at 470 for "Press   to begin!", at 428 for the longer line with
    // "or Z".
    const struct {
        double p1, p2;
        std::vector<std::string> texts, sprites;
    } cases[] = {
        {-1,
         -1,
         {text("Press  ##or Z", 360, 408, white), text("Press  ##or Z", 664, 408, white)},
         {"face1 392 380", "face1 692 380"}},
        {0,
         -1,
         {text("Ready", 360, 424, red), text("Press  ", 664, 408, white)},
         {"ship 360 384 255", "face1 696 396", "keyboard 360 236"}},
        {1,
         -1,
         {text("Ready", 360, 424, red), text("Press  ##or Z", 664, 408, white)},
         {"ship 360 384 255", "face1 692 380", "gamepad 360 236"}},
        {1,
         1,
         {text("Ready", 360, 424, red), text("Ready", 664, 424, blue), text("Press   to begin!", 512, 512, white)},
         {"ship 360 384 255", "ship 664 384 16711680", "gamepad 360 236", "gamepad 664 236", "face1 470 500"}},
        {0,
         1,
         {text("Ready", 360, 424, red), text("Ready", 664, 424, blue), text("Press   or Z to begin!", 512, 512, white)},
         {"ship 360 384 255", "ship 664 384 16711680", "keyboard 360 236", "gamepad 664 236", "face1 428 500"}},
        {1,
         0,
         {text("Ready", 360, 424, red), text("Ready", 664, 424, blue), text("Press   or Z to begin!", 512, 512, white)},
         {"ship 360 384 255", "ship 664 384 16711680", "gamepad 360 236", "keyboard 664 236", "face1 428 500"}},
    };
    calllog::Start({"draw_text", "draw_sprite", "draw_sprite_ext"});
    for (const auto& c : cases) {
        SCOPED_TRACE("player 1 " + std::to_string(c.p1) + ", player 2 " + std::to_string(c.p2));
        CInstance* lobby = Lobby();
        ASSERT_NE(lobby, nullptr);
        // The state is written straight into the lobby, without presses, so each screen is tested
        // apart from the join logic; gamepads is left as the new lobby has it.
        Set(lobby, var::player_controls, 0, c.p1);
        Set(lobby, var::player_controls, 1, c.p2);
        // Drops what was drawn while the lobby was entered and in the case before. The lists are
        // compared whole, so the log must hold exactly the one frame that follows.
        calllog::g_Calls.clear();
        world_.Frames(1);
        std::vector<std::string> texts, sprites;
        for (const calllog::Text& t : calllog::Texts()) texts.push_back(text(t.text.c_str(), t.x, t.y, t.colour));
        for (const calllog::Call& k : calllog::g_Calls) {
            // For a draw_text call this argument is the x position and not a sprite. The test of
            // the function's name below keeps out a text whose x happens to equal a sprite's
            // index.
            const double sprite = k.N(0);
            const char* name = sprite == nebula::spr_gamepad_face1   ? "face1"
                               : sprite == nebula::spr_keyboard      ? "keyboard"
                               : sprite == nebula::spr_gamepad       ? "gamepad"
                               : sprite == nebula::spr_player_normal ? "ship"
                                                                     : nullptr;
            if (name == nullptr || (k.name != "draw_sprite" && k.name != "draw_sprite_ext")) continue;
            EXPECT_EQ(k.N(1), 0) << "frame 0";
            std::string row = std::string(name) + " " + std::to_string(static_cast<int>(k.N(2))) + " " +
                              std::to_string(static_cast<int>(k.N(3)));
            // The arguments after the position are x scale, y scale, rotation, colour and alpha.
            // Only the colour differs between ships, so it joins the row, as a whole number to
            // match the hand-written "ship 360 384 255"; the rest are checked on the spot.
            if (k.name == "draw_sprite_ext") {
                EXPECT_EQ(k.N(4), 1);  // unscaled, unrotated, opaque
                EXPECT_EQ(k.N(5), 1);
                EXPECT_EQ(k.N(6), 0);
                EXPECT_EQ(k.N(8), 1);
                row += " " + std::to_string(static_cast<int>(k.N(7)));
            }
            sprites.push_back(row);
        }
        // The two headings are the same in all states and are drawn first. The comparison is by
        // position in the list, so the order of drawing is tested along with the content.
        std::vector<std::string> want = {text("Player 1", 360, 344, red), text("Player 2", 664, 344, blue)};
        want.insert(want.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(texts, want);
        EXPECT_EQ(sprites, c.sprites);
    }
}

// ---------------------------------------------------------------------------------------------- controls

TEST_F(Coop, EachShipSteersAndFiresOnlyByItsOwnDeviceAndAnyOtherTypeNeverFires) {
    const std::vector<CInstance*> ships = Started();
    ASSERT_EQ(ships.size(), 2u);
    // The noted fire attempts are looked up by instance id.
    const double ids[] = {Real(ships[0], var::id), Real(ships[1], var::id)};
    const uint16_t fire = kFace1;  // the gp_shoot binding
    // Ship 1 keeps type 0, the keyboard, throughout; type2 is given to ship 2, whose pad stays 1.
    // In moves, -1 is left, 1 right and 0 not at all. The last row gives ship 2 a type that is
    // neither keyboard nor pad: with its own pad pushed and auto-fire on it must still neither
    // move nor fire, while ship 1 does both.
    const struct {
        const char* name;
        std::set<int32_t> keys;
        Pads pads;
        double type2, autofire;
        int moves[2];  // the sign of each ship's x change
        bool fires[2];
    } cases[] = {
        {"the active pad 0 and pad 2: stick left and fire",
         {},
         {{0, PadState(fire, -1)}, {2, PadState(fire, -1)}},
         1,
         0,
         {0, 0},
         {false, false}},
        {"pad 1: stick left and fire", {}, {{1, PadState(fire, -1)}}, 1, 0, {0, -1}, {false, true}},
        {"pad 1: d-pad right", {}, {{1, PadState(kPadRight)}}, 1, 0, {0, 1}, {false, false}},
        {"keys: right and Z", {kRight, kZ}, {}, 1, 0, {1, 0}, {true, false}},
        {"keys left and Z, pad 1 stick right and fire",
         {kLeft, kZ},
         {{1, PadState(fire, 1)}},
         1,
         0,
         {-1, 1},
         {true, true}},
        {"auto-fire alone", {}, {}, 1, 1, {0, 0}, {true, true}},
        {"type 5: keys, every pad and auto-fire",
         {kLeft, kZ},
         {{0, PadState(fire, 1)}, {1, PadState(fire, 1)}, {2, PadState(fire, 1)}},
         5,
         1,
         {-1, 0},
         {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At rest, back at the start points, with the case's type for ship 2.
        world_.Hold({}, {}, 15);
        const double start[] = {256, 768};
        // The speeds are cleared along with the position because the check below takes only the
        // sign of the change: a fraction of a pixel of drift left from the case before would count
        // as a move.
        for (int i = 0; i < 2; ++i) {
            Set(ships[i], var::x, start[i]);
            Set(ships[i], var::y, 640);
            Set(ships[i], var::hspeed, 0);
            Set(ships[i], var::vspeed, 0);
        }
        Set(ships[1], var::coop_control_type, c.type2);
        nebula::SetGlobal(var::autofire, c.autofire);
        // Cleared after the rest above, so that only attempts made during the 20 frames of the
        // case are counted.
        g_Noted.attempts.clear();
        world_.Hold(c.keys, c.pads, 20);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("ship " + std::to_string(i + 1));
            const double dx = Real(ships[i], var::x) - start[i];
            // The sign of dx as -1, 0 or 1: for a dx of -12.5 it is 0 - 1 = -1.
            EXPECT_EQ((dx > 0) - (dx < 0), c.moves[i]) << "x moved by " << dx;
            // Indexing the map adds a zero for a ship that never tried to fire, so a missing entry
            // reads as no attempt.
            EXPECT_EQ(g_Noted.attempts[ids[i]] > 0, c.fires[i]) << g_Noted.attempts[ids[i]] << " attempts";
            if (c.fires[i]) {
                // One less than the 20 frames held, which leaves room for a single frame without
                // an attempt but not for a ship that fires once and stops.
                EXPECT_GE(g_Noted.attempts[ids[i]], 19) << "held through the case";
            }
        }
        // Off again before the next case's rest, which would otherwise run with both ships firing.
        nebula::SetGlobal(var::autofire, 0);
    }
}

// ------------------------------------------------------------------------------------------------ the end

TEST_F(Coop, OneShipLostPlaysOnBothLostSaveNinetyStepsLaterAndTheRoomStaysWithoutAResultsScreen) {
    const std::vector<CInstance*> ships = Started();
    ASSERT_EQ(ships.size(), 2u);
    CInstance* ctl = Game::First(nebula::obj_coop_control);
    ASSERT_NE(ctl, nullptr);
    nebula::Call(ships[0], ships[0], fn::instance_destroy);
    // Thirty frames and not one, so that a loss set some steps late would be seen too.
    world_.Frames(30);
    EXPECT_EQ(Real(ctl, var::lose), 0) << "one ship plays on";
    EXPECT_EQ(Real(ctl, var::stop), 0);

    // Taken after the first ship is gone, so the count below covers only what follows the loss of
    // the second.
    const int saves = g_Noted.saves;
    nebula::Call(ships[1], ships[1], fn::instance_destroy);
    int32_t savedAt = -1;
    // The first frame's step finds no ship and sets alarm 0 to 90, which still reads 90 after that
    // frame. It then drops by one a frame and runs out in frame 91, where the save is seen. The
    // bound of 120 ends the loop when no save comes, and savedAt stays -1.
    for (int32_t frame = 1; frame <= 120 && savedAt < 0; ++frame) {
        world_.Frames(1);
        if (frame == 1) {
            EXPECT_EQ(Real(ctl, var::lose), 1);
            EXPECT_EQ(Real(ctl, var::stop), 1);
            EXPECT_EQ(Get(ctl, var::alarm, 0).Real(), 90);
        }
        if (g_Noted.saves > saves) savedAt = frame;
    }
    EXPECT_EQ(savedAt, 91) << "90 steps after the first step without a ship";
    EXPECT_EQ(g_Noted.saves - saves, 1);
    EXPECT_EQ(Count(nebula::obj_highscores), 0u);
    // Nothing leaves the room: neither the results keys nor the pause.
    world_.Press({kZ});
    world_.Press({kEscape});
    world_.Press({}, {{0, PadState(kFace2)}});
    // More than twice the alarm's 90 steps, so an alarm set a second time would run out in this
    // stretch and show as a second save in the last check.
    world_.Frames(200);
    EXPECT_EQ(Game::Room(), nebula::rm_coop_mode);
    EXPECT_EQ(Count(nebula::obj_highscores), 0u);
    EXPECT_EQ(Count(nebula::obj_pause), 0u);
    EXPECT_EQ(Count(nebula::obj_coop_control), 1u);
    EXPECT_EQ(g_Noted.saves - saves, 1);
}

}  // namespace
