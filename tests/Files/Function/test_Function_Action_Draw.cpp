// The particle, CD audio, window and drawing actions in a game booted by the
// program's start-up: the library's particle slots over the real particle
// tables; each drawing action under the relative flag against the primitive,
// text or sprite call with its corners moved, compared as the vertices the
// recording device back end was sent; the health-bar colours; the CD
// actions against the CD built-ins on the music layer's test back end; the
// cursor and full-screen switches; the webpage action's refusals on the
// System layer's test opener.
#include <string>
#include <vector>

#include "ActionWorld.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Platform/Music/test/MusicFake.h"
#include "Platform/System/test/SystemFake.h"

namespace {

using actionworld::Act;
using actionworld::Ask;
using fntest::Real;
using fntest::Str;

// Fixture for the tests below, adding the System and Music fakes to the booted world that
// ActionWorld sets up. Both fakes hold state outside the fixture object, such as the opened
// addresses and the command log, so that state has to be emptied around a test or it would show up
// in the next one's counts.
class DrawActions : public actionworld::ActionWorld {
  protected:
    void SetUp() override {
        // The fakes are emptied before the base class starts the game, so that whatever the
        // start-up asks of them is met by a fresh state and stays in place for the test.
        SystemFake_Reset();
        MusicFake_Reset();
        ActionWorld::SetUp();
    }
    void TearDown() override {
        // The reverse order of SetUp: the world goes down first, so anything its shutdown sends to
        // the fakes is wiped as well. This also undoes switches a test has thrown, such as the
        // absent opener of the webpage test.
        ActionWorld::TearDown();
        SystemFake_Reset();
        MusicFake_Reset();
    }
};

// The vertices the device was sent while f drew, each draw's vertex count
// and bytes in order.
template <typename F>
std::vector<std::vector<uint8_t>> Drawn(F f) {
    // Vertices still batched from earlier drawing have to reach the device before the recording is
    // cleared. Otherwise they would be sent during f and be counted as its own.
    GraphicsFlush();
    Graphics_ClearRecording();
    f();
    // What f drew may still sit in the batch; without this second flush the end of its drawing
    // would be absent from the recording.
    GraphicsFlush();
    std::vector<std::vector<uint8_t>> out;
    // Calls of other kinds are dropped, so two results compare equal when their vertex data
    // agrees, whatever state changes were recorded between the draws. An f that draws nothing
    // gives an empty list.
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw) out.push_back(c.bytes);
    Graphics_ClearRecording();
    return out;
}

// ------------------------------------------------------------ particles

TEST_F(DrawActions, TheParticleSlotsOverTheParticleTables) {
    // Bound once, before the first action. The reads of p.system, p.types and p.emitters further
    // down see what the actions have changed since then through this reference.
    const ActionParticles& p = Action_Particles();
    Act(actor_, "action_partsyst_create", {Real(5)}).Free();
    // Asserted, not merely expected, because the lines below dereference the system that this id
    // names.
    ASSERT_NE(p.system, -1);
    ASSERT_TRUE(ParticleSystem_Exists(p.system));
    EXPECT_FLOAT_EQ(ParticleSystem_Get(p.system)->depth, 5);
    // A type action fills its slot once.
    Act(actor_, "action_parttype_life", {Real(2), Real(10), Real(20)}).Free();
    // The id is copied so that the check after the gravity, speed and colour actions can tell that
    // slot 2 still names the same type and was not filled afresh.
    const int32_t type2 = p.types[2];
    ASSERT_TRUE(ParticleType_Exists(type2));
    Act(actor_, "action_parttype_gravity", {Real(2), Real(0.5), Real(270)}).Free();
    Act(actor_, "action_parttype_speed", {Real(2), Real(1), Real(3), Real(10), Real(80), Real(0.25)}).Free();
    Act(actor_, "action_parttype_color", {Real(2), Real(1), Real(0xFF), Real(0xFF00), Real(1), Real(0.5)}).Free();
    EXPECT_EQ(p.types[2], type2);
    const CParticleType* t = ParticleType_Get(type2);
    EXPECT_EQ(t->lifeMin, 10);
    EXPECT_EQ(t->lifeMax, 20);
    EXPECT_FLOAT_EQ(t->gravityAmount, 0.5);
    EXPECT_FLOAT_EQ(t->gravityDirection, 270);
    EXPECT_FLOAT_EQ(t->speedMin, 1);
    EXPECT_FLOAT_EQ(t->speedMax, 3);
    // The action takes a slowdown: its last value, 0.25, is stored negated as the speed increment,
    // so a positive argument means a particle that loses speed.
    EXPECT_FLOAT_EQ(t->speedIncrement, -0.25);
    EXPECT_FLOAT_EQ(t->directionMin, 10);
    EXPECT_FLOAT_EQ(t->directionMax, 80);
    // The second argument picks the colour mode: 1 gave PT_COLOUR_TWO here, and the call spelled
    // "colour" below passes 0 and gets PT_COLOUR_MIX. The differing modes also show that the
    // second spelling really wrote to the type.
    EXPECT_EQ(t->colourMode, PT_COLOUR_TWO);
    EXPECT_EQ(t->colour[0], 0xFF);
    EXPECT_EQ(t->colour[1], 0xFF00);
    EXPECT_FLOAT_EQ(t->alpha1, 1);
    EXPECT_FLOAT_EQ(t->alpha3, 0.5);
    Act(actor_, "action_parttype_colour", {Real(2), Real(0), Real(1), Real(2), Real(1), Real(1)}).Free();
    EXPECT_EQ(ParticleType_Get(type2)->colourMode, PT_COLOUR_MIX);
    // The old and new create forms.
    Act(actor_, "action_parttype_create_old", {Real(4), Real(3), Real(0.5), Real(2), Real(0xFF), Real(0xFF0000)})
        .Free();
    t = ParticleType_Get(p.types[4]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->shape, 3);
    EXPECT_FLOAT_EQ(t->sizeMax, 2);
    EXPECT_EQ(t->colour[1], 0xFF0000);
    Act(actor_, "action_parttype_create", {Real(5), Real(1), Real(gfxgame::kTrimmed), Real(1), Real(2), Real(0.1)})
        .Free();
    t = ParticleType_Get(p.types[5]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sprite, gfxgame::kTrimmed);
    EXPECT_TRUE(t->animate);
    EXPECT_FALSE(t->stretch);
    EXPECT_FLOAT_EQ(t->sizeIncrement, 0.1f);
    // Secondary reads the named slots as they are and fills neither.
    Act(actor_, "action_parttype_secondary", {Real(3), Real(2), Real(4), Real(9), Real(1)}).Free();
    // Slot 3 was empty and is filled by the call, while the slots it names are just looked up.
    // Slot 2 holds type2, which becomes the step type with number 4; slot 9 is empty, so its -1 is
    // copied as the death type and the slot stays at -1.
    t = ParticleType_Get(p.types[3]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stepType, type2);
    EXPECT_EQ(t->stepNumber, 4);
    EXPECT_EQ(t->deathType, -1);
    EXPECT_EQ(p.types[9], -1);
    // Emitters: create, burst, stream, destroy (the slot keeps its id).
    Act(actor_, "action_partemit_create", {Real(0), Real(1), Real(10), Real(50), Real(20), Real(60)}).Free();
    const int32_t emitter = p.emitters[0];
    ASSERT_TRUE(ParticleEmitter_Exists(p.system, emitter));
    // The emitter id doubles as the index into the system's emitter list. The reference serves the
    // next three checks, and the stream checks below look the emitter up again.
    const CParticleEmitter& e = ParticleSystem_Get(p.system)->emitters[size_t(emitter)];
    EXPECT_FLOAT_EQ(e.xmin, 10);
    EXPECT_FLOAT_EQ(e.ymax, 60);
    EXPECT_EQ(e.shape, 1);
    // The arguments are slots, not ids: emitter slot 0, type slot 2, then the number. Twelve
    // particles must appear, all carrying the id that slot 2 holds.
    Act(actor_, "action_partemit_burst", {Real(0), Real(2), Real(12)}).Free();
    EXPECT_EQ(ParticleSystem_ParticleCount(p.system), 12);
    for (const CParticle& q : ParticleSystem_Get(p.system)->particles) EXPECT_EQ(q.type, type2);
    Act(actor_, "action_partemit_stream", {Real(0), Real(2), Real(3)}).Free();
    // Streaming is checked through what the emitter stores, namely the number 3 and the type id
    // resolved from slot 2.
    EXPECT_EQ(ParticleSystem_Get(p.system)->emitters[size_t(emitter)].number, 3);
    EXPECT_EQ(ParticleSystem_Get(p.system)->emitters[size_t(emitter)].type, type2);
    Act(actor_, "action_partsyst_clear").Free();
    EXPECT_EQ(ParticleSystem_ParticleCount(p.system), 0);
    Act(actor_, "action_partemit_destroy", {Real(0)}).Free();
    EXPECT_FALSE(ParticleEmitter_Exists(p.system, emitter));
    // The slot is left holding the id of an emitter that is gone, so a filled slot does not prove
    // that its emitter exists; ParticleEmitter_Exists has to be asked.
    EXPECT_EQ(p.emitters[0], emitter);
    EXPECT_TRUE(actionworld::g_Reports.empty());
    // A new create empties all 32 slots; destroy forgets the system only.
    const int32_t system = p.system;
    Act(actor_, "action_partsyst_create", {Real(-3)}).Free();
    // With a system already there, create goes on with the same id instead of making another one;
    // what changes is that the type and emitter slots go back to -1.
    EXPECT_EQ(p.system, system);
    for (int32_t i = 0; i < ACTION_PARTICLE_SLOTS; ++i) {
        EXPECT_EQ(p.types[i], -1) << i;
        EXPECT_EQ(p.emitters[i], -1) << i;
    }
    Act(actor_, "action_partemit_create", {Real(1), Real(0), Real(0), Real(1), Real(0), Real(1)}).Free();
    // Slot 1 is filled again so that the destroy below has something it could wipe. The emitter
    // goes away with its system, but the slot keeps the number.
    const int32_t kept = p.emitters[1];
    Act(actor_, "action_partsyst_destroy").Free();
    EXPECT_EQ(p.system, -1);
    // Asked with the copy taken earlier, since p.system is already -1 by now and can no longer
    // name the destroyed system.
    EXPECT_FALSE(ParticleSystem_Exists(system));
    EXPECT_EQ(p.emitters[1], kept);
    // Slots out of range are ignored.
    Act(actor_, "action_parttype_life", {Real(16), Real(1), Real(2)}).Free();
    Act(actor_, "action_partemit_create", {Real(-1), Real(0), Real(0), Real(1), Real(0), Real(1)}).Free();
    EXPECT_TRUE(actionworld::g_Reports.empty());
}

// ------------------------------------------------------------ drawing

struct DrawCase {
    // The name under which the action is called.
    const char* action;
    // Kept as plain numbers because a case runs twice, once without and once with the relative
    // flag, and the RValues made from them are moved into the call on each pass.
    std::vector<double> args;
    std::function<void(float dx, float dy)> direct;  // the call with corners moved by (dx, dy)
};

// Runs each case with the flag off and then on, and compares the action's vertices with those of
// the direct call. Moving both corners keeps the size: the rectangle (10, 20)-(110, 70) becomes
// (40, 60)-(140, 110) for an actor at (30, 40), still 100 x 50.
TEST_F(DrawActions, EachDrawingActionIsItsPrimitiveWithBothCornersMoved) {
    actor_->SetPosition(30, 40);
    g_Run.score = 42;
    g_Run.lives = 3;
    // The lives and health set here are inputs of two cases: three lives must give three images,
    // and 60 is the amount the direct health bar is drawn with.
    g_Run.health = 60;
    const std::vector<DrawCase> cases = {
        {"action_draw_rectangle",
         {10, 20, 110, 70, 0},
         [](float dx, float dy) { GR_Draw_Rectangle(10 + dx, 20 + dy, 110 + dx, 70 + dy, false); }},
        {"action_draw_rectangle",
         {10, 20, 110, 70, 1},
         [](float dx, float dy) { GR_Draw_Rectangle(10 + dx, 20 + dy, 110 + dx, 70 + dy, true); }},
        {"action_draw_gradient_hor",
         {5, 6, 50, 60, 0xFF, 0xFF00},
         [](float dx, float dy) {
             // The two colours are spread over four corners that go round from the top left, so
             // first, second, second, first puts the first colour on the left edge and the second
             // on the right.
             GR_Draw_RectangleColour(5 + dx, 6 + dy, 50 + dx, 60 + dy, 0xFF, 0xFF00, 0xFF00, 0xFF, false);
         }},
        {"action_draw_gradient_vert",
         {5, 6, 50, 60, 0xFF, 0xFF00},
         [](float dx, float dy) {
             // Same corner order as the horizontal case: first, first, second, second puts the
             // first colour along the top and the second along the bottom.
             GR_Draw_RectangleColour(5 + dx, 6 + dy, 50 + dx, 60 + dy, 0xFF, 0xFF, 0xFF00, 0xFF00, false);
         }},
        {"action_draw_ellipse",
         {0, 0, 80, 40, 1},
         [](float dx, float dy) { GR_Draw_Ellipse(dx, dy, 80 + dx, 40 + dy, true); }},
        {"action_draw_ellipse_gradient",
         {0, 0, 80, 40, 0xFF, 0xFF0000},
         [](float dx, float dy) { GR_Draw_EllipseColour(dx, dy, 80 + dx, 40 + dy, 0xFF, 0xFF0000, false); }},
        {"action_draw_line",
         {1, 2, 90, 70},
         [](float dx, float dy) { GR_Draw_Line(1 + dx, 2 + dy, 90 + dx, 70 + dy); }},
        {"action_draw_arrow",
         {1, 2, 90, 70, 12},
         [](float dx, float dy) { GR_Draw_Arrow(1 + dx, 2 + dy, 90 + dx, 70 + dy, 12); }},
        {"action_draw_sprite",
         {gfxgame::kTrimmed, 50, 60, 1},
         [](float dx, float dy) { Sprite_Data(gfxgame::kTrimmed)->Draw(1, 50 + dx, 60 + dy, 1, 1, 0, 0xFFFFFF, 1); }},
        {"action_draw_background",
         {gfxgame::kPageBackground, 7, 9, 0},
         [](float dx, float dy) {
             // The action's last argument, 0 here and 1 in the next case, sets both tiling
             // switches together. The position moves with the flag, but the 640 x 480 area does
             // not.
             Background_Data(gfxgame::kPageBackground)
                 ->DrawTiled(7 + dx, 9 + dy, 1, 1, false, false, 0, 0, 640, 480, 0xFFFFFF, 1);
         }},
        {"action_draw_background",
         {gfxgame::kPageBackground, 7, 9, 1},
         [](float dx, float dy) {
             Background_Data(gfxgame::kPageBackground)
                 ->DrawTiled(7 + dx, 9 + dy, 1, 1, true, true, 0, 0, 640, 480, 0xFFFFFF, 1);
         }},
        {"action_draw_life_images",
         {200, 10, gfxgame::kPlain},
         [](float dx, float dy) {
             // One image per life, each kPlainW further right: 200, 200 + kPlainW and 200 + 2 *
             // kPlainW. The relative offset is added once to the row, not once per image.
             for (int i = 0; i < 3; ++i)
                 Sprite_Data(gfxgame::kPlain)
                     ->Draw(0, 200 + dx + float(i * gfxgame::kPlainW), 10 + dy, 1, 1, 0, 0xFFFFFF, 1);
         }},
        {"action_draw_health",
         {10, 10, 110, 20, 1, 0},
         [](float dx, float dy) {
             // Back index 1 is black and drawn; bar index 0 is the set 0xFF, 0xFFFF, 0xFF00 for
             // minimum, middle and maximum. The colour table for all indices is checked in
             // HealthBarColours.
             GR_Draw_Healthbar(10 + dx, 10 + dy, 110 + dx, 20 + dy, 60, 0, 0xFF, 0xFFFF, 0xFF00, 0, true, true);
         }},
    };
    for (bool rel : {false, true}) {
        // The offset is the actor's own position set above, or nothing while the flag is off.
        const float dx = rel ? 30 : 0, dy = rel ? 40 : 0;
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(std::string(c.action) + (rel ? " relative" : ""));
            std::vector<RValue> args;
            for (double a : c.args) args.push_back(Real(a));
            const auto byAction = Drawn([&] {
                // The flag is shared state, so it is raised just around the action and lowered
                // before anything else runs; left up, it would shift the actions that follow.
                Variable_SetActionRelative(rel);
                Act(actor_, c.action, std::move(args)).Free();
                Variable_SetActionRelative(false);
            });
            const auto direct = Drawn([&] { c.direct(dx, dy); });
            // Guards the comparison below: two empty lists would be equal too, and a case that
            // drew nothing would pass unseen.
            EXPECT_FALSE(direct.empty());
            // Compared byte for byte, with no tolerance, so the order of the vertices, their
            // colours and their texture coordinates have to agree as well as the positions.
            EXPECT_EQ(byAction, direct);
        }
    }
    EXPECT_TRUE(actionworld::g_Reports.empty());
}

// The caption and the number must reach the text layer as one string, so the expected text is
// written out whole and drawn by GR_Text_Draw at the same place. Score and life take x and y
// first, while the text and variable actions take their value first.
TEST_F(DrawActions, TheTextActionsDrawTheStringTheTextLayerDraws) {
    actor_->SetPosition(30, 40);
    g_Run.score = 42;
    g_Run.lives = 3;
    const struct {
        const char* action;
        // A function instead of a ready list, because the loop below runs a case twice and the
        // values are given away to Act each time. The lambdas capture nothing, which lets them
        // convert to this plain pointer.
        std::vector<RValue> (*args)();
        const char* text;
        float x, y;
    } kCases[] = {
        {"action_draw_score",
         [] {
             return fntest::Steal({Real(10), Real(20), Str("Score: ")});
         },
         "Score: 42", 10, 20},
        {"action_draw_score",
         [] {
             // The '#' in a caption turns into a line break, '\r', before the number is appended:
             // "Top#" with a score of 42 gives "Top\r42".
             return fntest::Steal({Real(10), Real(20), Str("Top#")});
         },
         "Top\r42", 10, 20},
        {"action_draw_life",
         [] {
             return fntest::Steal({Real(5), Real(6), Str("Lives ")});
         },
         "Lives 3", 5, 6},
        {"action_draw_text",
         [] {
             return fntest::Steal({Str("a#b"), Real(5), Real(6)});
         },
         "a\rb", 5, 6},
        // The value's text as string() gives it.
        {"action_draw_variable",
         [] {
             // A number with a fraction is written with two decimals, so 2.5 is drawn as "2.50".
             return fntest::Steal({Real(2.5), Real(8), Real(9)});
         },
         "2.50", 8, 9},
        {"action_draw_variable",
         [] {
             // Unlike the captions and action_draw_text, the variable action hands a '#' on
             // untouched, so the expected string still contains it.
             return fntest::Steal({Str("x#y"), Real(8), Real(9)});
         },
         "x#y", 8, 9},
    };
    for (bool rel : {false, true}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.action) + " " + c.text);
            const auto byAction = Drawn([&] {
                Variable_SetActionRelative(rel);
                Act(actor_, c.action, c.args()).Free();
                Variable_SetActionRelative(false);
            });
            const float dx = rel ? 30 : 0, dy = rel ? 40 : 0;
            const auto direct = Drawn([&] { GR_Text_Draw(c.x + dx, c.y + dy, c.text, -1, -1); });
            EXPECT_FALSE(direct.empty());
            EXPECT_EQ(byAction, direct);
        }
    }
    // The relative flag is down again after the loop, so (50, 60) is the place itself. The
    // remaining values are the two scales, 2 and 3, and the angle, 30.
    const auto byAction = Drawn([&] {
        Act(actor_, "action_draw_text_transformed", {Str("hi"), Real(50), Real(60), Real(2), Real(3), Real(30)}).Free();
    });
    EXPECT_EQ(byAction, Drawn([] { GR_Text_DrawTransformed(50, 60, "hi", -1, -1, 2, 3, 30); }));
    // The highscore table in the middle 200 x 200 of the 640 x 480 room.
    std::vector<RValue> eleven(11);
    // Filler values that action_highscore_show is to ignore. If it took them for a position or a
    // size, the table would differ from the direct call below.
    for (RValue& v : eleven) v = Real(99);
    const auto table = Drawn([&] { Act(actor_, "action_highscore_show", std::move(eleven)).Free(); });
    // The box is centred in the room: (640 - 200) / 2 = 220 and (480 - 200) / 2 = 140, which puts
    // the far corner at (420, 340).
    const auto drawn = Drawn([] {
        fntest::Call("draw_highscore", {Real(220), Real(140), Real(420), Real(340)}).Free();
    });
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(table, drawn);
}

// Goes through all 18 back and 19 bar indices, 342 pairs, and compares the action with the bar
// drawn directly in the colours of these tables.
TEST_F(DrawActions, HealthBarColours) {
    g_Run.health = 50;
    // Back index: colour (0 draws no back); bar index: minimum, middle, maximum.
    const int32_t kBack[] = {0,        0,        0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000, 0x008080, 0x800000,
                             0x800080, 0x808000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0};
    // From index 2 on the bar has a single colour, so its three entries are equal. These rows are
    // the back table shifted by one: back index 1 and bar index 2 are black, back index 2 and bar
    // index 3 are 0x808080, and so on.
    const int32_t kBar[][3] = {{255, 0xFFFF, 0xFF00},
                               {0, 0x808080, 0xFFFFFF},
                               {0, 0, 0},
                               {0x808080, 0x808080, 0x808080},
                               {0xC0C0C0, 0xC0C0C0, 0xC0C0C0},
                               {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                               {0x000080, 0x000080, 0x000080},
                               {0x008000, 0x008000, 0x008000},
                               {0x008080, 0x008080, 0x008080},
                               {0x800000, 0x800000, 0x800000},
                               {0x800080, 0x800080, 0x800080},
                               {0x808000, 0x808000, 0x808000},
                               {0x0000FF, 0x0000FF, 0x0000FF},
                               {0x00FF00, 0x00FF00, 0x00FF00},
                               {0x00FFFF, 0x00FFFF, 0x00FFFF},
                               {0xFF0000, 0xFF0000, 0xFF0000},
                               {0xFF00FF, 0xFF00FF, 0xFF00FF},
                               {0xFFFF00, 0xFFFF00, 0xFFFF00},
                               {0, 0, 0}};
    // The upper bounds are the last indices of the two tables; adding a colour means changing both
    // the table and its bound.
    for (int32_t back = 0; back <= 17; ++back) {
        for (int32_t bar = 0; bar <= 18; ++bar) {
            SCOPED_TRACE(std::to_string(back) + " " + std::to_string(bar));
            const auto byAction = Drawn([&] {
                Act(actor_, "action_draw_health", {Real(0), Real(0), Real(100), Real(10), Real(back), Real(bar)})
                    .Free();
            });
            const auto direct = Drawn([&] {
                // Back indices 0 and 1 share the colour 0 and differ just in this flag: 0 leaves
                // the back out and 1 draws it in black.
                GR_Draw_Healthbar(0, 0, 100, 10, 50, kBack[back], kBar[bar][0], kBar[bar][1], kBar[bar][2], 0, back > 0,
                                  true);
            });
            // Asserted so that the run stops at the first pair that differs, which SCOPED_TRACE
            // names as back and bar index.
            ASSERT_EQ(byAction, direct);
        }
    }
    // Indices past the tables: black back and bar (index 99), drawn.
    EXPECT_EQ(Drawn([&] {
                  Act(actor_, "action_draw_health", {Real(0), Real(0), Real(100), Real(10), Real(99), Real(99)}).Free();
              }),
              Drawn([] { GR_Draw_Healthbar(0, 0, 100, 10, 50, 0, 0, 0, 0, 0, true, true); }));
}

TEST_F(DrawActions, MissingSpritesAndBackgroundsAreReportedAndDrawNothing) {
    const auto none = Drawn([&] {
        Act(actor_, "action_draw_sprite", {Real(99), Real(0), Real(0), Real(0)}).Free();
        // This index has no background behind it, which is reported in the same way as a missing
        // sprite.
        Act(actor_, "action_draw_background", {Real(gfxgame::kEmptyBackground), Real(0), Real(0), Real(0)}).Free();
        Act(actor_, "action_draw_life_images", {Real(99), Real(0), Real(0)}).Free();
    });
    EXPECT_TRUE(none.empty());
    // The whole list is compared, so the texts must come in the order of the calls and no further
    // report may join them.
    EXPECT_EQ(ReportTexts(), (std::vector<std::string>{"Trying to draw a non-existing sprite.",
                                                       "Trying to draw a non-existing background."}));
    // A negative subimage takes the instance's image_index.
    actor_->imageIndex = 2;
    // With image_index at 2, the subimage -1 must give the same vertices as subimage 2 drawn
    // directly.
    EXPECT_EQ(Drawn([&] {
                  Act(actor_, "action_draw_sprite", {Real(gfxgame::kTrimmed), Real(9), Real(9), Real(-1)}).Free();
              }),
              Drawn([] { Sprite_Data(gfxgame::kTrimmed)->Draw(2, 9, 9, 1, 1, 0, 0xFFFFFF, 1); }));
}

TEST_F(DrawActions, ColourAndFont) {
    Act(actor_, "action_color", {Real(0x123456)}).Free();
    // The mask leaves the 24 colour bits, so whatever the getter carries in its top byte does not
    // matter.
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0x123456u);
    // The second spelling sets another colour than the first, so it cannot pass on the value left
    // by the call before.
    Act(actor_, "action_colour", {Real(0xFF)}).Free();
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0xFFu);
    Act(actor_, "action_font", {Real(-1), Real(1)}).Free();
    // The action's second argument is the horizontal alignment, and 1 means centred.
    EXPECT_EQ(GR_Text_GetHalign(), 1);
}

// ------------------------------------------------------------ CD, window, webpage

TEST_F(DrawActions, TheCdActionsAreTheCdBuiltIns) {
    // The fake needs a disc before the CD actions have anything to play; twelve tracks make the
    // range 2 to 5 used below a valid one.
    MusicDisc& d = MusicFake_Disc();
    d.present = true;
    d.trackLengths.assign(12, 200000);
    // Returns the commands logged since the last call and empties the log, so successive calls
    // split the log into separate stretches.
    const auto commands = [] {
        std::vector<std::string> out;
        for (const MusicFakeCommand& c : MusicFake_Log()) out.push_back(c.command);
        MusicFake_ClearLog();
        return out;
    };
    const struct {
        const char* action;
        const char* builtin;
        std::vector<double> args;
    } kPairs[] = {
        {"action_cd_play", "cd_play", {2, 5}},   {"action_cd_pause", "cd_pause", {}},
        {"action_cd_resume", "cd_resume", {}},   {"action_cd_stop", "cd_stop", {}},
        {"action_cd_present", "cd_present", {}}, {"action_cd_playing", "cd_playing", {}},
    };
    for (const auto& p : kPairs) {
        SCOPED_TRACE(p.action);
        std::vector<RValue> a, b;
        // Two lists with the same values, as the action and the built-in each take their own.
        for (double v : p.args) a.push_back(Real(v)), b.push_back(Real(v));
        // The result is thrown away on purpose: this drops what the previous pair logged.
        commands();
        RValue ra = Act(actor_, p.action, std::move(a));
        // Has to be read before the built-in runs, or the commands of both would end up in one
        // list.
        const std::vector<std::string> byAction = commands();
        RValue rb = fntest::Call(p.builtin, std::move(b));
        EXPECT_EQ(byAction, commands());
        EXPECT_FALSE(byAction.empty());
        // A result that is not a number counts as -1 on both sides, so two calls that return
        // nothing compare equal without their unset val being read.
        EXPECT_EQ(ra.Kind() == KIND_REAL ? ra.val : -1, rb.Kind() == KIND_REAL ? rb.val : -1);
        ra.Free();
        rb.Free();
    }
    Act(actor_, "action_cd_play", {Real(2), Real(5)}).Free();
    bool played = false;
    // The end of the range is exclusive in the command, so playing tracks 2 to 5 in full means
    // stopping where track 6 starts. The log is searched because other commands may surround this
    // one.
    for (const std::string& c : commands()) played = played || c == "play cdaudio from 2 to 6";
    EXPECT_TRUE(played);
}

TEST_F(DrawActions, CursorAndFullScreen) {
    Act(actor_, "action_set_cursor", {Real(gfxgame::kPlain), Real(1)}).Free();
    EXPECT_EQ(g_Run.cursorSprite, gfxgame::kPlain);
    EXPECT_TRUE(GR_GetRunSettings().showCursorOption);
    // The second argument drives the window's own cursor apart from the sprite: 1 gives the
    // default cursor 0, and 0 gives -1, no cursor.
    EXPECT_EQ(GR_Window_GetCursor(), 0);
    Act(actor_, "action_set_cursor", {Real(-1), Real(0)}).Free();
    EXPECT_EQ(g_Run.cursorSprite, -1);
    EXPECT_FALSE(GR_GetRunSettings().showCursorOption);
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    const struct {
        double mode;
        bool before, after;
    } kModes[] = {{2, false, true}, {1, true, false}, {3, false, true}, {0, true, false}, {-7, false, true}};
    // A known start that matches the first row. Each later row begins in the state the row before
    // it left, so the order of the rows matters, and as each row ends opposite to its start, a
    // mode that did nothing would fail.
    GR_Window_SetFullScreen(false);
    for (const auto& m : kModes) {
        EXPECT_EQ(GR_Window_GetFullScreen(), m.before) << m.mode;
        Act(actor_, "action_fullscreen", {Real(m.mode)}).Free();
        EXPECT_EQ(GR_Window_GetFullScreen(), m.after) << m.mode;
    }
}

TEST_F(DrawActions, TheWebpageOpensOnlyWhatTheOpenerAllowsWithOneReport) {
    Act(actor_, "action_webpage", {Str("http://example.org/a b")}).Free();
    // Asserted because the next line reads element 0. The address must arrive unchanged, with its
    // space.
    ASSERT_EQ(SystemFake_OpenedURLs().size(), 1u);
    EXPECT_EQ(SystemFake_OpenedURLs()[0], "http://example.org/a b");
    EXPECT_TRUE(actionworld::g_Reports.empty());
    const char* kRefused[] = {"javascript:alert(1)", "/bin/sh", "calc.exe", "-help", "ftp://example.org",
                              "file:///etc/passwd",  ""};
    for (const char* address : kRefused) {
        // Emptied for each address, so that comparing the whole list below proves exactly one
        // report per refusal.
        actionworld::g_Reports.clear();
        Act(actor_, "action_webpage", {Str(address)}).Free();
        EXPECT_EQ(ReportTexts(), std::vector<std::string>{"Failed to open the webpage."}) << address;
    }
    // No text at all.
    actionworld::g_Reports.clear();
    // A number is given where the address should be, and it must end in the same single report.
    Act(actor_, "action_webpage", {Real(5)}).Free();
    EXPECT_EQ(ReportTexts(), std::vector<std::string>{"Failed to open the webpage."});
    // An opener that does not start.
    SystemFake_SetOpenerPresent(false);
    actionworld::g_Reports.clear();
    Act(actor_, "action_webpage", {Str("https://example.org")}).Free();
    EXPECT_EQ(ReportTexts(), std::vector<std::string>{"Failed to open the webpage."});
    // Still the one address from the top of the test: neither the refused addresses nor the absent
    // opener has added to the list.
    EXPECT_EQ(SystemFake_OpenedURLs().size(), 1u);
}

}  // namespace
