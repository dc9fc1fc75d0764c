// The action library in a game booted by the program's start-up: its
// registration at the "Action.." step, the edge cases of the actions run
// inside an event as compiled code calls them, and each motion, instance
// and sprite action against the command or setter it stands for.
#include <cmath>
#include <string>
#include <vector>

#include "ActionWorld.h"
#include "Files/Code/Code_Function.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"

namespace {

using actionworld::Act;
using actionworld::Ask;
using fntest::Real;
using fntest::Str;

// Adds nothing to ActionWorld: the tests below use its actor_ and InEvent, and read the g_Reports
// and g_Counts records to see what an action reported or triggered. The class gives them their
// suite name.
class Actions : public actionworld::ActionWorld {};

// One expected registration. Its index in kOrder matters as much as its fields, because the test
// adds that index to the first action's id.
struct Registered {
    const char* name;
    int32_t argCount;
};
// The table is ordered: entry i must be registered at the id of action_path_old plus i, so
// action_set_sprite, at index 1, has to come right after it. A row added or moved here without the
// same change in the registration fails at each shifted position. The color and colour spellings
// are separate entries with ids of their own.
const Registered kOrder[] = {
    {"action_path_old", 3},
    {"action_set_sprite", 2},
    {"action_draw_font", 1},
    {"action_draw_font_old", 6},
    {"action_fill_color", 1},
    {"action_fill_colour", 1},
    {"action_line_color", 1},
    {"action_line_colour", 1},
    {"action_highscore", 0},
    {"action_set_relative", 1},
    {"action_move", 2},
    {"action_set_motion", 2},
    {"action_set_hspeed", 1},
    {"action_set_vspeed", 1},
    {"action_set_gravity", 2},
    {"action_set_friction", 1},
    {"action_move_point", 3},
    {"action_move_to", 2},
    {"action_move_start", 0},
    {"action_move_random", 2},
    {"action_snap", 2},
    {"action_wrap", 1},
    {"action_reverse_xdir", 0},
    {"action_reverse_ydir", 0},
    {"action_move_contact", 3},
    {"action_bounce", 2},
    {"action_path", 4},
    {"action_path_end", 0},
    {"action_path_position", 1},
    {"action_path_speed", 1},
    {"action_linear_step", 4},
    {"action_potential_step", 4},
    {"action_kill_object", 0},
    {"action_create_object", 3},
    {"action_create_object_motion", 5},
    {"action_create_object_random", 6},
    {"action_change_object", 2},
    {"action_kill_position", 2},
    {"action_sprite_set", 3},
    {"action_sprite_transform", 4},
    {"action_sprite_color", 2},
    {"action_sprite_colour", 2},
    {"action_sound", 2},
    {"action_end_sound", 1},
    {"action_if_sound", 1},
    {"action_another_room", 1},
    {"action_current_room", 0},
    {"action_previous_room", 0},
    {"action_next_room", 0},
    {"action_if_previous_room", 0},
    {"action_if_next_room", 0},
    {"action_set_alarm", 2},
    {"action_sleep", 2},
    {"action_set_timeline", 2},
    {"action_set_timeline_position", 1},
    {"action_set_timeline_speed", 1},
    {"action_timeline_set", 4},
    {"action_timeline_start", 0},
    {"action_timeline_pause", 0},
    {"action_timeline_stop", 0},
    {"action_message", 1},
    {"action_show_info", 0},
    {"action_show_video", 3},
    {"action_end_game", 0},
    {"action_restart_game", 0},
    {"action_save_game", 1},
    {"action_load_game", 1},
    {"action_replace_sprite", 3},
    {"action_replace_sound", 2},
    {"action_replace_background", 2},
    {"action_if_empty", 3},
    {"action_if_collision", 3},
    {"action_if", 1},
    {"action_if_number", 3},
    {"action_if_object", 3},
    {"action_if_question", 1},
    {"action_if_dice", 1},
    {"action_if_mouse", 1},
    {"action_if_aligned", 2},
    {"action_execute_script", 6},
    {"action_inherited", 0},
    {"action_if_variable", 3},
    {"action_draw_variable", 3},
    {"action_set_score", 1},
    {"action_if_score", 2},
    {"action_draw_score", 3},
    {"action_highscore_show", 11},
    {"action_highscore_clear", 0},
    {"action_set_life", 1},
    {"action_if_life", 2},
    {"action_draw_life", 3},
    {"action_draw_life_images", 3},
    {"action_set_health", 1},
    {"action_if_health", 2},
    {"action_draw_health", 6},
    {"action_set_caption", 6},
    {"action_partsyst_create", 1},
    {"action_partsyst_destroy", 0},
    {"action_partsyst_clear", 0},
    {"action_parttype_create_old", 6},
    {"action_parttype_create", 6},
    {"action_parttype_color", 6},
    {"action_parttype_colour", 6},
    {"action_parttype_life", 3},
    {"action_parttype_speed", 6},
    {"action_parttype_gravity", 3},
    {"action_parttype_secondary", 5},
    {"action_partemit_create", 6},
    {"action_partemit_destroy", 1},
    {"action_partemit_burst", 3},
    {"action_partemit_stream", 3},
    {"action_cd_play", 2},
    {"action_cd_stop", 0},
    {"action_cd_pause", 0},
    {"action_cd_resume", 0},
    {"action_cd_present", 0},
    {"action_cd_playing", 0},
    {"action_set_cursor", 2},
    {"action_webpage", 1},
    {"action_draw_sprite", 4},
    {"action_draw_background", 4},
    {"action_draw_text", 3},
    {"action_draw_text_transformed", 6},
    {"action_draw_rectangle", 5},
    {"action_draw_gradient_hor", 6},
    {"action_draw_gradient_vert", 6},
    {"action_draw_ellipse", 5},
    {"action_draw_ellipse_gradient", 6},
    {"action_draw_line", 4},
    {"action_draw_arrow", 5},
    {"action_color", 1},
    {"action_colour", 1},
    {"action_font", 2},
    {"action_fullscreen", 1},
    {"action_snapshot", 1},
    {"action_effect", 6},
};
// The loop below runs to FUNCTION_ACTION_COUNT and indexes kOrder with the same counter, so a
// shorter table would be read past its end. A longer one would leave its last rows unchecked.
static_assert(std::size(kOrder) == FUNCTION_ACTION_COUNT);

// Looks up only the first name, then walks consecutive ids from it and compares each with its row.
// That proves the names exist and also that they form one unbroken run, which the ids of the
// neighbours on both sides then close off.
TEST_F(Actions, TheHundredAndThirtySixStandAtTheActionStepWithAnEmptyParticleState) {
    const int32_t first = fntest::IdOf("action_path_old");
    for (int32_t i = 0; i < FUNCTION_ACTION_COUNT; ++i) {
        const char* name = nullptr;
        BuiltinProc fn = nullptr;
        // The starting values match no row: the counts in kOrder run from 0 to 11 and the flag
        // must be 0. A lookup that left either output unwritten would therefore fail instead of
        // passing by luck.
        int32_t argCount = -2;
        uint8_t flag = 9;
        Code_Function_Get(first + i, &name, &fn, &argCount, &flag);
        ASSERT_NE(name, nullptr) << i;
        EXPECT_STREQ(name, kOrder[i].name) << "position " << i;
        EXPECT_EQ(argCount, kOrder[i].argCount) << kOrder[i].name;
        EXPECT_EQ(flag, 0) << kOrder[i].name;
        EXPECT_NE(fn, nullptr) << kOrder[i].name;
    }
    // Between the graphics family and the file family.
    EXPECT_EQ(fntest::IdOf("draw_get_swf_aa_level"), first - 1);
    // The id just past the last action belongs to the file family. One action too many or too few
    // would move this id, even if all the rows above matched.
    EXPECT_EQ(fntest::IdOf("file_bin_open"), first + FUNCTION_ACTION_COUNT);
    EXPECT_NE(miniworld::g_Log.find("Action..File.."), std::string::npos);
    const ActionParticles& p = Action_Particles();
    // Here -1 marks a particle system, type or emitter that has not been created. Start-up must
    // leave all of them that way, since an action may only use a slot after it has been filled.
    EXPECT_EQ(p.system, -1);
    for (int32_t i = 0; i < ACTION_PARTICLE_SLOTS; ++i) {
        EXPECT_EQ(p.types[i], -1) << i;
        EXPECT_EQ(p.emitters[i], -1) << i;
    }
}

// ------------------------------------------------------------ edge cases

TEST_F(Actions, MoveTakesOnlyNineCharactersAndItsMiddleOneStops) {
    // The actor is first given a speed and a direction, so that stopping shows as a change in
    // both. The character at index 4 is the centre: it clears the motion, and the speed argument
    // of 3 is not applied.
    InEvent([&](CInstance* self) {
        self->SetDirection(90);
        self->SetSpeed(5);
        Act(self, "action_move", {Str("000010000"), Real(3)}).Free();
    });
    EXPECT_FLOAT_EQ(actor_->speed, 0);
    EXPECT_FLOAT_EQ(actor_->direction, 0);
    EXPECT_TRUE(actionworld::g_Reports.empty());
    // With no direction marked the action neither moves nor stops the actor, so 5 and 90 survive.
    // The loop over bad patterns relies on this state, as it expects the speed still to be 5.
    InEvent([&](CInstance* self) {
        self->SetDirection(90);
        self->SetSpeed(5);
        Act(self, "action_move", {Str("000000000"), Real(3)}).Free();
    });
    EXPECT_FLOAT_EQ(actor_->speed, 5);
    EXPECT_FLOAT_EQ(actor_->direction, 90);
    // These have 4, 10 and 0 characters. The first two contain a 1, yet a wrong length must give
    // one non-fatal report and leave the motion alone, without using the characters that are
    // there.
    for (const char* bad : {"0101", "0000100000", ""}) {
        actionworld::g_Reports.clear();
        InEvent([&](CInstance* self) { Act(self, "action_move", {Str(bad), Real(3)}).Free(); });
        // Stops the test when the count is wrong, because the next lines read element 0.
        ASSERT_EQ(actionworld::g_Reports.size(), 1u) << bad;
        EXPECT_EQ(actionworld::g_Reports[0].text, "Wrong argument to action_move().");
        EXPECT_FALSE(actionworld::g_Reports[0].fatal);
        EXPECT_FLOAT_EQ(actor_->speed, 5) << bad;
    }
    // Each single direction, with the relative flag adding to the speed.
    const struct {
        // The nine characters form a 3 by 3 grid read from the bottom row up, left to right. Index
        // 0 is down-left (225), index 2 down-right (315), index 6 up-left (135) and index 8
        // up-right (45). Index 4, the stop, is missing here because it was tested above.
        const char* pattern;
        float direction;
    } kDirections[] = {{"100000000", 225}, {"010000000", 270}, {"001000000", 315}, {"000100000", 180},
                       {"000001000", 0},   {"000000100", 135}, {"000000010", 90},  {"000000001", 45}};
    for (const auto& d : kDirections) {
        InEvent([&](CInstance* self) {
            // The speed is reset on each pass because the action adds to it: 1 + 3 = 4, while a
            // second pass without the reset would give 7. The speeds add as plain numbers although
            // the direction changes in the same call. The flag is put back to 0 afterwards because
            // it outlasts the action that sets it.
            self->SetSpeed(1);
            Act(self, "action_set_relative", {Real(1)}).Free();
            Act(self, "action_move", {Str(d.pattern), Real(3)}).Free();
            Act(self, "action_set_relative", {Real(0)}).Free();
        });
        EXPECT_FLOAT_EQ(actor_->direction, d.direction) << d.pattern;
        EXPECT_FLOAT_EQ(actor_->speed, 4) << d.pattern;
    }
}

TEST_F(Actions, RelativeScoreAddsAndLosingTheLastLifeRunsNoMoreLivesOnce) {
    g_Run.score = 5;
    g_Run.lives = 2;
    InEvent([&](CInstance* self) {
        Act(self, "action_set_relative", {Real(1)}).Free();
        Act(self, "action_set_score", {Real(10)}).Free();
        Act(self, "action_set_life", {Real(-3)}).Free();
    });
    EXPECT_EQ(g_Run.score, 15);
    // The count is not held at zero: 2 - 3 = -1. The event fires because the lives went from above
    // zero to zero or below.
    EXPECT_EQ(g_Run.lives, -1);
    EXPECT_EQ(actionworld::g_Counts.noMoreLives, 1);
    // Already out of lives: no second event.
    InEvent([&](CInstance* self) { Act(self, "action_set_life", {Real(-1)}).Free(); });
    // The relative flag set in the earlier event still holds in this one, so -1 is added to -1. An
    // absolute set would have left the lives at -1.
    EXPECT_EQ(g_Run.lives, -2);
    EXPECT_EQ(actionworld::g_Counts.noMoreLives, 1);
    // Absolute, and health likewise.
    g_Run.health = 10;
    // Health starts at 10, so the absolute -0.5 crosses zero and fires the event. Had the flag
    // stayed on, health would be 9.5 with no event, and the score 22 instead of 7. The fraction in
    // health must be kept.
    InEvent([&](CInstance* self) {
        Act(self, "action_set_relative", {Real(0)}).Free();
        Act(self, "action_set_score", {Real(7)}).Free();
        Act(self, "action_set_health", {Real(-0.5)}).Free();
    });
    EXPECT_EQ(g_Run.score, 7);
    EXPECT_EQ(g_Run.health, -0.5);
    EXPECT_EQ(actionworld::g_Counts.noMoreHealth, 1);
    // The comparisons: 0 equal, 1 smaller, 2 larger.
    EXPECT_EQ(Ask(actor_, "action_if_score", {Real(7), Real(0)}), 1);
    // The current value is the left operand: score 7 is smaller than 8, so code 1 holds and code 2
    // does not. Lives are -2 by now, larger than -3, and health is -0.5, smaller than 0.
    EXPECT_EQ(Ask(actor_, "action_if_score", {Real(8), Real(1)}), 1);
    EXPECT_EQ(Ask(actor_, "action_if_score", {Real(8), Real(2)}), 0);
    EXPECT_EQ(Ask(actor_, "action_if_life", {Real(-3), Real(2)}), 1);
    EXPECT_EQ(Ask(actor_, "action_if_health", {Real(0), Real(1)}), 1);
}

// Both operands must be of the same kind. Text "1" against the number 1 is not converted: it
// reports and answers 0, even for a code that equal values would satisfy. Codes 3 and 4 also hold
// for equal values, and code 9, outside that range, still answers 1 for an equal pair.
TEST_F(Actions, CompareValuesByKind) {
    const struct {
        // The operands are functions, so each case builds its own values at the moment it runs,
        // inside the event, and no string is shared between cases.
        RValue (*a)();
        RValue (*b)();
        int32_t code;
        double expected;
        bool reported;
    } kCases[] = {
        {[] { return Str("a"); }, [] { return Str("b"); }, 1, 1, false},
        {[] { return Str("a"); }, [] { return Str("b"); }, 2, 0, false},
        {[] { return Str("b"); }, [] { return Str("a"); }, 4, 1, false},
        {[] { return Str("abc"); }, [] { return Str("abc"); }, 0, 1, false},
        {[] { return Str("abc"); }, [] { return Str("abc"); }, 3, 1, false},
        // Bytes compare unsigned: a UTF-8 lead byte is above every ASCII one.
        {[] { return Str("\xc3\xa9"); }, [] { return Str("z"); }, 2, 1, false},
        {[] { return Real(2); }, [] { return Real(3); }, 1, 1, false},
        {[] { return Real(3); }, [] { return Real(3); }, 4, 1, false},
        {[] { return Real(3); }, [] { return Real(3); }, 9, 1, false},
        {[] { return Str("1"); }, [] { return Real(1); }, 0, 0, true},
        {[] { return Real(1); }, [] { return Str("1"); }, 3, 0, true},
    };
    for (const auto& c : kCases) {
        actionworld::g_Reports.clear();
        // No case expects -1, so a lambda that never ran could not pass for an answer of 0.
        double answer = -1;
        InEvent([&](CInstance* self) {
            RValue r = Act(self, "action_if_variable", {c.a(), c.b(), Real(c.code)});
            answer = r.val;
            r.Free();
        });
        EXPECT_EQ(answer, c.expected) << c.code;
        EXPECT_EQ(actionworld::g_Reports.size(), c.reported ? 1u : 0u) << c.code;
        // The size check above does not end the test when it fails, so the list is tested again
        // before element 0 is read.
        if (c.reported && !actionworld::g_Reports.empty()) {
            EXPECT_EQ(actionworld::g_Reports[0].text, "Cannot compare arguments.");
        }
    }
}

TEST_F(Actions, DiceAndAlignment) {
    // One side or fewer always comes up; so does anything for a huge count's
    // bound (held to the int32 range) once in a while, never undefined.
    for (int i = 0; i < 200; ++i) {
        // These answers must not depend on chance. Repeating them 200 times makes a roll that only
        // usually succeeds very likely to show up.
        EXPECT_EQ(Ask(actor_, "action_if_dice", {Real(1)}), 1);
        EXPECT_EQ(Ask(actor_, "action_if_dice", {Real(0.5)}), 1);
        EXPECT_EQ(Ask(actor_, "action_if_dice", {Real(-4)}), 1);
    }
    int hits = 0;
    for (int i = 0; i < 2000; ++i) hits += Ask(actor_, "action_if_dice", {Real(2)}) == 1;
    // A fair two-sided die gives about 1000 hits in 2000 rolls, with a standard deviation near 22.
    // The limits lie 150 away on either side, so chance alone should practically never break them.
    EXPECT_GT(hits, 850);
    EXPECT_LT(hits, 1150);
    // All three exceed the int32 range, and the last is infinity. Either answer is a valid roll,
    // so only the form of the result is checked.
    for (double huge : {1e12, 1e300, HUGE_VAL}) {
        const double r = Ask(actor_, "action_if_dice", {Real(huge)});
        EXPECT_TRUE(r == 0 || r == 1) << huge;
    }
    const struct {
        // A position counts as aligned within a small tolerance on both sides of a multiple:
        // 64.0004 and 63.9996 pass for 32, while 64.01 does not. A snap of 0 leaves its axis out,
        // which is why y = 7 does not matter in the first rows. With both snaps set both axes must
        // fit: 40 is a multiple of 20, 41 is not.
        float x, y;
        double hsnap, vsnap, aligned;
    } kCases[] = {
        {64.0004f, 7, 32, 0, 1}, {64.01f, 7, 32, 0, 0}, {63.9996f, 7, 32, 0, 1}, {48, 7, 32, 0, 0},
        {48, 7, 0, 0, 1},        {48, 7, -16, 0, 1},    {48, 40, 16, 20, 1},     {48, 41, 16, 20, 0},
    };
    for (const auto& c : kCases) {
        actor_->SetPosition(c.x, c.y);
        EXPECT_EQ(Ask(actor_, "action_if_aligned", {Real(c.hsnap), Real(c.vsnap)}), c.aligned)
            << c.x << " " << c.y << " " << c.hsnap << " " << c.vsnap;
    }
}

// Slot 3 is a valid index whose emitter was never made, so this covers the empty slot. The indexes
// outside the array come after it.
TEST_F(Actions, AnEmitterSlotNeverCreatedIsReported) {
    for (const char* name : {"action_partemit_burst", "action_partemit_stream"}) {
        actionworld::g_Reports.clear();
        InEvent([&](CInstance* self) { Act(self, name, {Real(3), Real(0), Real(10)}).Free(); });
        ASSERT_EQ(actionworld::g_Reports.size(), 1u) << name;
        EXPECT_EQ(actionworld::g_Reports[0].text, "The particle emitter must first be created.");
    }
    // Out of range likewise, and nothing crashes.
    actionworld::g_Reports.clear();
    // Both calls are made directly on the actor, outside InEvent. The list is not cleared between
    // them, so a count of 2 means each bad index gave its own report.
    Act(actor_, "action_partemit_burst", {Real(16), Real(0), Real(1)}).Free();
    Act(actor_, "action_partemit_burst", {Real(-1), Real(0), Real(1)}).Free();
    EXPECT_EQ(actionworld::g_Reports.size(), 2u);
}

TEST_F(Actions, TheEffectGoesWhereItIsToldUnlessRelative) {
    constexpr int32_t kFlare = 8;  // one particle, at the position
    InEvent([&](CInstance* self) {
        // The last argument picks the system, 1 for above and 0 for below. The flag is off here,
        // so the actor's position of (100, 100) must not be added, which would give (400, 300).
        Act(self, "action_effect", {Real(kFlare), Real(300), Real(200), Real(1), Real(0xFF), Real(1)}).Free();
    });
    const CParticleSystem* above = ParticleSystem_Get(Effect_AboveSystem());
    ASSERT_NE(above, nullptr);
    // Stops the test unless there is exactly one particle, since the checks that follow read
    // element 0.
    ASSERT_EQ(above->particles.size(), 1u);
    EXPECT_FLOAT_EQ(above->particles[0].x, 300);
    EXPECT_FLOAT_EQ(above->particles[0].y, 200);
    EXPECT_EQ(above->particles[0].colour, 0xFF);
    // Below, relative: offset by the actor's position (100, 100).
    InEvent([&](CInstance* self) {
        // The offsets apply to each axis: 100 + 5 = 105 and 100 - 5 = 95. This effect goes to the
        // other system, so the particle from the first one does not affect the count below.
        Act(self, "action_set_relative", {Real(1)}).Free();
        Act(self, "action_effect", {Real(kFlare), Real(5), Real(-5), Real(1), Real(0), Real(0)}).Free();
    });
    const CParticleSystem* below = ParticleSystem_Get(Effect_BelowSystem());
    ASSERT_NE(below, nullptr);
    ASSERT_EQ(below->particles.size(), 1u);
    EXPECT_FLOAT_EQ(below->particles[0].x, 105);
    EXPECT_FLOAT_EQ(below->particles[0].y, 95);
}

}  // namespace
