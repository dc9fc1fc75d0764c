// The score, lives, health and caption actions, the particle actions over
// the library's own system and slots, and the CD audio, window and drawing
// actions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Action_Internal.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Object_Event.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

using namespace action;

namespace {

// Only system starts at -1 by itself; the two arrays begin as zeros, and 0 would pass for a held
// id. ResetParticles therefore has to run before any particle action.
ActionParticles g_Particles;

constexpr int32_t kWhite = 0xFFFFFF;
// Sub-event numbers sent with EVENT_OTHER when the lives or the health run out.
constexpr int32_t kNoMoreLives = 6, kNoMoreHealth = 9;

// ------------------------------------------------------------ score, lives, health

// The caption ('#' as a line break) followed by n in decimal, drawn at
// (x, y) with the relative flag applied.
void DrawCaptioned(const CInstance* self, float x, float y, const char* caption, int64_t n) {
    // A null caption counts as empty, which leaves just the number.
    std::string text = caption != nullptr ? caption : "";
    String_HashToNewline(text.data());
    // The line-break pass edits the buffer in place and may shorten the text, while the string
    // still has its old length. Cutting it at the terminator makes the number follow the visible
    // text directly instead of landing behind a stray null.
    text.resize(std::strlen(text.c_str()));
    text += std::to_string(n);
    GR_Text_Draw(RelX(self, x), RelY(self, y), text.c_str(), -1, -1);
}

ACTION_BUILTIN(F_DrawVariable) {
    (void)result, (void)other;
    RValue none;
    // A missing argument is shown as a default RValue. The returned text belongs to this function
    // and is freed once drawn.
    char* text = String_FromValue(argc > 0 ? &args[0] : &none);
    GR_Text_Draw(RelX(self, F(argc, args, 1)), RelY(self, F(argc, args, 2)), text, -1, -1);
    MEM_FREE(text);
}

// Whole numbers held to the int32 range (score is kept as a real).
int32_t Whole(double v) {
    // Written as a negated comparison so that NaN lands here as well and gives 0. The bounds lie
    // one beyond the int32 range because the cast cuts towards zero: -2147483648.5 still becomes
    // -2147483648, and 2147483647.9 becomes 2147483647.
    if (!(v > -2147483649.0)) return v != v ? 0 : INT32_MIN;
    return v < 2147483648.0 ? static_cast<int32_t>(v) : INT32_MAX;
}

ACTION_BUILTIN(F_SetScore) {
    (void)result, (void)self, (void)other;
    const int32_t v = I(argc, args, 0);
    // The relative sum is made in double, so it cannot overflow: 2147483647 plus 1 is stored as
    // 2147483648. Any fraction in the old score is dropped first, so 10.7 plus 5 gives 15.
    g_Run.score = Relative() ? static_cast<double>(Whole(g_Run.score)) + v : v;
}
ACTION_BUILTIN(F_IfScore) {
    (void)self, (void)other;
    // The score is compared as a whole number but the argument keeps its fraction: a score of 10.9
    // counts as 10.
    SetBool(result, Compare3(Whole(g_Run.score), D(argc, args, 0), I(argc, args, 1)));
}
ACTION_BUILTIN(F_DrawScore) {
    (void)result, (void)other;
    DrawCaptioned(self, F(argc, args, 0), F(argc, args, 1), S(argc, args, 2), Whole(g_Run.score));
}

// draw_highscore in a 200 x 200 box at the middle of the room.
ACTION_BUILTIN(F_HighscoreShow) {
    (void)argc, (void)args;
    // The arguments are ignored, although the action is registered with eleven. A 640 x 480 room
    // gives the box (220, 140) to (420, 340); without a room the size counts as 0 and the box is
    // centred on the origin.
    const CRoom* room = Room_Current();
    const int32_t w = room != nullptr ? room->m_width : 0, h = room != nullptr ? room->m_height : 0;
    RValue box[4];
    const double corners[4] = {(w >> 1) - 100.0, (h >> 1) - 100.0, (w >> 1) + 100.0, (h >> 1) + 100.0};
    for (int i = 0; i < 4; ++i) {
        box[i].kind = KIND_REAL;
        box[i].val = corners[i];
    }
    CallNamed("draw_highscore", result, self, other, 4, box);
}
ACTION_BUILTIN(F_HighscoreClear) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Highscore_Clear();
}

ACTION_BUILTIN(F_SetLife) {
    (void)result, (void)self, (void)other;
    const int32_t before = g_Run.lives, v = I(argc, args, 0);
    // The addition is done unsigned because signed overflow would be undefined; past the int32
    // limits the total wraps round.
    g_Run.lives = Relative() ? static_cast<int32_t>(static_cast<uint32_t>(before) + static_cast<uint32_t>(v)) : v;
    // The event runs only on the step from at least 1 down to 0 or less. Going from 1 to 0 raises
    // it, going on from 0 to -1 does not. The new value is stored beforehand, so the event's code
    // sees it and may change it.
    if (before >= 1 && g_Run.lives <= 0) PerformEventAll(EVENT_OTHER, kNoMoreLives);
}
ACTION_BUILTIN(F_IfLife) {
    (void)self, (void)other;
    SetBool(result, Compare3(g_Run.lives, D(argc, args, 0), I(argc, args, 1)));
}
ACTION_BUILTIN(F_DrawLife) {
    (void)result, (void)other;
    DrawCaptioned(self, F(argc, args, 0), F(argc, args, 1), S(argc, args, 2), g_Run.lives);
}
ACTION_BUILTIN(F_DrawLifeImages) {
    (void)result, (void)other;
    const int32_t sprite = I(argc, args, 2);
    // A missing sprite draws nothing and is not reported.
    if (!Sprite_Exists(sprite)) return;
    const CSprite* s = Sprite_Data(sprite);
    const float x = RelX(self, F(argc, args, 0)), y = RelY(self, F(argc, args, 1));
    // The copies run to the right, one sprite width apart: 3 lives with a 16 pixel sprite at x =
    // 10 are drawn at 10, 26 and 42. With zero or negative lives nothing is drawn.
    for (int32_t i = 0; i < g_Run.lives; ++i)
        s->Draw(0, x + static_cast<float>(i) * static_cast<float>(s->width), y, 1, 1, 0, kWhite, 1);
}

ACTION_BUILTIN(F_SetHealth) {
    (void)result, (void)self, (void)other;
    // Health is kept as a real and is not limited here, so it may pass 100 or drop below 0. As
    // with lives, the event is raised only when the value crosses from above 0 to 0 or less.
    const double before = g_Run.health, v = D(argc, args, 0);
    g_Run.health = Relative() ? before + v : v;
    if (before > 0 && g_Run.health <= 0) PerformEventAll(EVENT_OTHER, kNoMoreHealth);
}
ACTION_BUILTIN(F_IfHealth) {
    (void)self, (void)other;
    // Unlike the score, health is compared with its fraction.
    SetBool(result, Compare3(g_Run.health, D(argc, args, 0), I(argc, args, 1)));
}

// The sixteen standard colours after black (Colour values 0x00BBGGRR).
constexpr int32_t kPalette[16] = {0,        0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000, 0x008080, 0x800000,
                                  0x800080, 0x808000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// The index is one-based: 1 gives black, 2 gives 0x808080 and 16 gives 0xFFFF00. Index 0 and
// anything out of range also give 0; F_DrawHealth tells index 0 from real black by a separate
// flag.
int32_t HealthBackColour(int32_t index) { return index >= 1 && index <= 16 ? kPalette[index - 1] : 0; }
// Index 0 grades from red through yellow to green, and 1 from black through grey to white. From 2
// on, the bar has one colour for all three levels: 2 is black, 3 is kPalette[1] and 17 is
// kPalette[15]. Single colours therefore sit one index higher than in HealthBackColour.
void HealthBarColours(int32_t index, int32_t* low, int32_t* mid, int32_t* high) {
    if (index == 0) {
        *low = 0x0000FF, *mid = 0x00FFFF, *high = 0x00FF00;
    } else if (index == 1) {
        *low = 0, *mid = 0x808080, *high = 0xFFFFFF;
    } else {
        *low = *mid = *high = index >= 3 && index <= 17 ? kPalette[index - 2] : 0;
    }
}
ACTION_BUILTIN(F_DrawHealth) {
    (void)result, (void)other;
    const float x1 = RelX(self, F(argc, args, 0)), y1 = RelY(self, F(argc, args, 1));
    const float x2 = RelX(self, F(argc, args, 2)), y2 = RelY(self, F(argc, args, 3));
    int32_t low = 0, mid = 0, high = 0;
    HealthBarColours(I(argc, args, 5), &low, &mid, &high);
    // The fifth argument is used twice: as the index of the back colour, and as the test for
    // having a backdrop at all. Index 0 turns the backdrop off, while index 1 draws it in black.
    GR_Draw_Healthbar(x1, y1, x2, y2, g_Run.health, HealthBackColour(I(argc, args, 4)), low, mid, high, 0,
                      D(argc, args, 4) > 0.5, true);
}

// A new string of one reference in place of the old one.
void SetCaption(RefCountedString** slot, const char* text) {
    // The new string is built before the old one is released, so a text that points into the old
    // caption can still be read at that moment.
    RefCountedString* fresh = new RefCountedString(text != nullptr ? text : "");
    RefCountedString::Release(*slot);
    *slot = fresh;
}
ACTION_BUILTIN(F_SetCaption) {
    (void)result, (void)self, (void)other;
    // The arguments come in three pairs of a show flag and a caption, for score, lives and health
    // in that order. The override is switched on last, once all six values are in place.
    g_Run.showScore = B(argc, args, 0);
    SetCaption(&g_Run.captionScore, S(argc, args, 1));
    g_Run.showLives = B(argc, args, 2);
    SetCaption(&g_Run.captionLives, S(argc, args, 3));
    g_Run.showHealth = B(argc, args, 4);
    SetCaption(&g_Run.captionHealth, S(argc, args, 5));
    Variable_SetCaptionOverride(true);
}

// ------------------------------------------------------------ particles

void EmptySlots() {
    // -1 marks an empty slot. Nothing is destroyed here; the ids are only forgotten.
    for (int32_t i = 0; i < ACTION_PARTICLE_SLOTS; ++i) g_Particles.types[i] = g_Particles.emitters[i] = -1;
}
// Makes the library's system on first use, and again after F_PartSystDestroy has put the id back
// to -1. Actions that need a system should get the id from here and not from the field.
int32_t System() {
    if (g_Particles.system == -1) g_Particles.system = ParticleSystem_Create();
    return g_Particles.system;
}
bool SlotInRange(int32_t slot) { return slot >= 0 && slot < ACTION_PARTICLE_SLOTS; }
// The type of a slot, made when the slot is empty; -1 for a slot out of range.
int32_t TypeOf(int32_t slot) {
    // Called for its side effect: the system comes into being even when the slot turns out to be
    // out of range.
    System();
    if (!SlotInRange(slot)) return -1;
    if (g_Particles.types[slot] == -1) g_Particles.types[slot] = ParticleType_Create();
    return g_Particles.types[slot];
}
// The type a slot holds, as it is (-1 when empty or out of range).
int32_t TypeHeld(int32_t slot) { return SlotInRange(slot) ? g_Particles.types[slot] : -1; }

ACTION_BUILTIN(F_PartSystCreate) {
    (void)result, (void)self, (void)other;
    // System may return the one already in use, so it is cleared and given its new depth rather
    // than replaced. Emptying the slots makes the next type and emitter actions create new ones.
    const int32_t system = System();
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, F(argc, args, 0));
    EmptySlots();
}
ACTION_BUILTIN(F_PartSystDestroy) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (g_Particles.system != -1) ParticleSystem_Destroy(g_Particles.system);
    // With the id back at -1, the next call to System creates a new system instead of returning
    // the destroyed one.
    g_Particles.system = -1;
}
ACTION_BUILTIN(F_PartSystClear) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // Leaves the system and the slots in place, and does not create a system just to clear it.
    if (g_Particles.system != -1) ParticleSystem_ClearParticles(g_Particles.system);
}
ACTION_BUILTIN(F_PartTypeCreateOld) {
    (void)result, (void)self, (void)other;
    // The result may be -1 for a slot out of range, and it is passed on unchecked to the
    // ParticleType_ calls here and in the type actions below.
    const int32_t type = TypeOf(I(argc, args, 0));
    ParticleType_Shape(type, I(argc, args, 1));
    ParticleType_Size(type, F(argc, args, 2), F(argc, args, 3), 0, 0);
    ParticleType_Color2(type, I(argc, args, 4), I(argc, args, 5));
}
ACTION_BUILTIN(F_PartTypeCreate) {
    (void)result, (void)self, (void)other;
    const int32_t type = TypeOf(I(argc, args, 0));
    ParticleType_Shape(type, I(argc, args, 1));
    ParticleType_Sprite(type, I(argc, args, 2), true, false, false);
    ParticleType_Size(type, F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), 0);
}
ACTION_BUILTIN(F_PartTypeColour) {
    (void)result, (void)self, (void)other;
    const int32_t type = TypeOf(I(argc, args, 0));
    // A nonzero second argument passes the two colours to Color2, zero passes them to ColorMix;
    // the alpha pair is set in both cases.
    if (I(argc, args, 1) != 0)
        ParticleType_Color2(type, I(argc, args, 2), I(argc, args, 3));
    else
        ParticleType_ColorMix(type, I(argc, args, 2), I(argc, args, 3));
    ParticleType_Alpha2(type, F(argc, args, 4), F(argc, args, 5));
}
ACTION_BUILTIN(F_PartTypeLife) {
    (void)result, (void)self, (void)other;
    ParticleType_Life(TypeOf(I(argc, args, 0)), I(argc, args, 1), I(argc, args, 2));
}
ACTION_BUILTIN(F_PartTypeSpeed) {
    (void)result, (void)self, (void)other;
    const int32_t type = TypeOf(I(argc, args, 0));
    // The sixth argument is passed with its sign turned, so 0.1 arrives as -0.1. The two direction
    // values sit between it and the speeds in the argument list.
    ParticleType_Speed(type, F(argc, args, 1), F(argc, args, 2), -F(argc, args, 5), 0);
    ParticleType_Direction(type, F(argc, args, 3), F(argc, args, 4), 0, 0);
}
ACTION_BUILTIN(F_PartTypeGravity) {
    (void)result, (void)self, (void)other;
    ParticleType_Gravity(TypeOf(I(argc, args, 0)), F(argc, args, 1), F(argc, args, 2));
}
ACTION_BUILTIN(F_PartTypeSecondary) {
    (void)result, (void)self, (void)other;
    const int32_t type = TypeOf(I(argc, args, 0));
    // In the arguments the slot comes before the number, but the calls take the number first. The
    // first slot is filled if empty, while the two secondary slots are only read and give -1 when
    // they hold nothing.
    ParticleType_Step(type, I(argc, args, 2), TypeHeld(I(argc, args, 1)));
    ParticleType_Death(type, I(argc, args, 4), TypeHeld(I(argc, args, 3)));
}
ACTION_BUILTIN(F_PartEmitCreate) {
    (void)result, (void)self, (void)other;
    const int32_t system = System(), slot = I(argc, args, 0);
    if (!SlotInRange(slot)) return;
    // An emitter already in the slot is reused, so repeating the action just gives it a new
    // region. The second argument goes in behind the four coordinates.
    if (g_Particles.emitters[slot] == -1) g_Particles.emitters[slot] = ParticleEmitter_Create(system);
    ParticleEmitter_Region(system, g_Particles.emitters[slot], F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                           F(argc, args, 5), I(argc, args, 1), 0);
}
ACTION_BUILTIN(F_PartEmitDestroy) {
    (void)result, (void)self, (void)other;
    const int32_t system = System(), slot = I(argc, args, 0);
    if (SlotInRange(slot) && g_Particles.emitters[slot] != -1)
        ParticleEmitter_Destroy(system, g_Particles.emitters[slot]);
}
// One body for burst and stream, which differ only in the function called at the end; the choice
// is made at compile time from the table row.
template <void (*Emit)(int32_t, int32_t, int32_t, int32_t)>
ACTION_BUILTIN(F_PartEmit) {
    (void)result, (void)self, (void)other;
    const int32_t system = System(), slot = I(argc, args, 0);
    // The range test must come first, since it guards the array access. An out-of-range slot and
    // an empty one get the same report, and nothing is emitted.
    if (!SlotInRange(slot) || g_Particles.emitters[slot] == -1)
        return Error_ReportNonFatal("The particle emitter must first be created.");
    Emit(system, g_Particles.emitters[slot], TypeHeld(I(argc, args, 1)), I(argc, args, 2));
}

// ------------------------------------------------------------ CD audio and window

ACTION_BUILTIN(F_CdPlay) {
    (void)result, (void)self, (void)other;
    CDAudio_Play(I(argc, args, 0), I(argc, args, 1));
}
// Wraps a function without arguments as a built-in, so stop, pause and resume share one body;
// result is left alone.
template <void (*Call)()>
ACTION_BUILTIN(F_CdCall) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Call();
}
// The same for yes-or-no questions, except that the answer goes into result.
template <bool (*Query)()>
ACTION_BUILTIN(F_CdQuery) {
    (void)self, (void)other, (void)argc, (void)args;
    SetBool(result, Query());
}

ACTION_BUILTIN(F_SetCursor) {
    (void)result, (void)self, (void)other;
    g_Run.cursorSprite = I(argc, args, 0);
    const bool shown = F(argc, args, 1) > 0;
    // The settings are read, changed in one field and written back whole, so the other options
    // keep their values.
    GR_RunSettings settings = GR_GetRunSettings();
    settings.showCursorOption = shown;
    GR_SetRunSettings(settings);
    // 0 shows the window's cursor and -1 hides it; the cursor sprite set above does not depend on
    // this choice.
    GR_Window_SetCursor(shown ? 0 : -1);
}

// Only what the URL opener's check lets through starts, as one argument and
// never through a shell; everything else has this one report.
ACTION_BUILTIN(F_Webpage) {
    (void)result, (void)self, (void)other;
    // A number or a missing argument becomes null and is reported; the null test stands first, so
    // the opener is called only with a string.
    const char* address = argc > 0 && args[0].Kind() == KIND_STRING ? args[0].GetString() : nullptr;
    if (address == nullptr || OpenURL_Launch(address) != OpenURLResult::kLaunched)
        Error_ReportNonFatal("Failed to open the webpage.");
}

// ------------------------------------------------------------ drawing

ACTION_BUILTIN(F_DrawSprite) {
    (void)result, (void)other;
    const int32_t sprite = I(argc, args, 0);
    if (!Sprite_Exists(sprite)) return Error_ReportNonFatal("Trying to draw a non-existing sprite.");
    int32_t frame = I(argc, args, 3);
    // A negative frame means the instance's current one, with the fraction dropped: an imageIndex
    // of 2.7 draws frame 2. Without an instance the negative number is passed on as it is.
    if (frame < 0 && self != nullptr) frame = static_cast<int32_t>(std::floor(self->imageIndex));
    Sprite_Data(sprite)->Draw(frame, RelX(self, F(argc, args, 1)), RelY(self, F(argc, args, 2)), 1, 1, 0, kWhite, 1);
}
ACTION_BUILTIN(F_DrawBackground) {
    (void)result, (void)other;
    const int32_t background = I(argc, args, 0);
    if (!Background_Exists(background)) return Error_ReportNonFatal("Trying to draw a non-existing background.");
    const CRoom* room = Room_Current();
    // Without a room the area handed to DrawTiled is 0 x 0.
    const float w = room != nullptr ? static_cast<float>(room->m_width) : 0.0f;
    const float h = room != nullptr ? static_cast<float>(room->m_height) : 0.0f;
    // One argument switches tiling for both axes together.
    const bool tiled = F(argc, args, 3) > 0;
    Background_Data(background)
        ->DrawTiled(RelX(self, F(argc, args, 1)), RelY(self, F(argc, args, 2)), 1, 1, tiled, tiled, 0, 0, w, h, kWhite,
                    1);
}
ACTION_BUILTIN(F_DrawText) {
    (void)result, (void)other;
    RValue none;
    char* text = GR_Text_FromValue(argc > 0 ? &args[0] : &none);
    // The text is changed in place, which is possible because the buffer belongs to this function
    // until it is freed below.
    String_HashToNewline(text);
    GR_Text_Draw(RelX(self, F(argc, args, 1)), RelY(self, F(argc, args, 2)), text, -1, -1);
    MEM_FREE(text);
}
ACTION_BUILTIN(F_DrawTextTransformed) {
    (void)result, (void)other;
    RValue none;
    char* text = GR_Text_FromValue(argc > 0 ? &args[0] : &none);
    GR_Text_DrawTransformed(RelX(self, F(argc, args, 1)), RelY(self, F(argc, args, 2)), text, -1, -1, F(argc, args, 3),
                            F(argc, args, 4), F(argc, args, 5));
    MEM_FREE(text);
}

// The two corners with the relative flag applied.
struct Corners {
    float x1, y1, x2, y2;
};
// Reads arguments 0 to 3 as two points and shifts both, so a relative shape keeps its size and
// moves with the instance: at (100, 50), the corners (0, 0) and (20, 10) become (100, 50) and
// (120, 60). The callers' own arguments therefore start at 4.
Corners CornersOf(const CInstance* self, int32_t argc, RValue* args) {
    return {RelX(self, F(argc, args, 0)), RelY(self, F(argc, args, 1)), RelX(self, F(argc, args, 2)),
            RelY(self, F(argc, args, 3))};
}

ACTION_BUILTIN(F_DrawRectangle) {
    (void)result, (void)other;
    const Corners c = CornersOf(self, argc, args);
    GR_Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, I(argc, args, 4) > 0);
}
template <bool Vertical>
ACTION_BUILTIN(F_DrawGradient) {
    (void)result, (void)other;
    const Corners c = CornersOf(self, argc, args);
    const int32_t c1 = I(argc, args, 4), c2 = I(argc, args, 5);
    // The four colours go round the rectangle corner by corner. c1, c1, c2, c2 gives the first two
    // corners one colour and so a vertical change; c1, c2, c2, c1 pairs the sides instead and
    // changes across.
    if (Vertical)
        GR_Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, c1, c1, c2, c2, false);
    else
        GR_Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, c1, c2, c2, c1, false);
}
ACTION_BUILTIN(F_DrawEllipse) {
    (void)result, (void)other;
    const Corners c = CornersOf(self, argc, args);
    GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, B(argc, args, 4));
}
ACTION_BUILTIN(F_DrawEllipseGradient) {
    (void)result, (void)other;
    const Corners c = CornersOf(self, argc, args);
    GR_Draw_EllipseColour(c.x1, c.y1, c.x2, c.y2, I(argc, args, 4), I(argc, args, 5), false);
}
ACTION_BUILTIN(F_DrawLine) {
    (void)result, (void)other;
    const Corners c = CornersOf(self, argc, args);
    GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}
ACTION_BUILTIN(F_DrawArrow) {
    (void)result, (void)other;
    const Corners c = CornersOf(self, argc, args);
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, F(argc, args, 4));
}
ACTION_BUILTIN(F_Colour) {
    (void)result, (void)self, (void)other;
    GR_Draw_SetColour(I(argc, args, 0));
}
ACTION_BUILTIN(F_Font) {
    (void)result, (void)self, (void)other;
    GR_Text_SetFont(I(argc, args, 0));
    GR_Text_SetHalign(I(argc, args, 1));
}
ACTION_BUILTIN(F_FullScreen) {
    (void)result, (void)self, (void)other;
    const int32_t mode = I(argc, args, 0);
    // 1 selects a window and 2 full screen; any other value switches to the opposite of the
    // current state.
    GR_Window_SetFullScreen(mode == 1 ? false : mode == 2 ? true : !GR_Window_GetFullScreen());
}
ACTION_BUILTIN(F_Snapshot) {
    (void)result, (void)self, (void)other;
    const char* file = S(argc, args, 0);
    // A null name is replaced by an empty one, so Command_SaveScreen does not receive null.
    Command_SaveScreen(file != nullptr ? file : "");
}
ACTION_BUILTIN(F_Effect) {
    (void)result, (void)other;
    // The last argument is inverted and moved to the front: true arrives as false. Only the
    // position follows the relative flag.
    Effect_Create(!B(argc, args, 5), I(argc, args, 0), RelX(self, F(argc, args, 1)), RelY(self, F(argc, args, 2)),
                  I(argc, args, 3), I(argc, args, 4));
}

// Both spellings of a colour action have a row of their own with the same body, so each takes up
// an id. The templated rows fix their variant here, which means a swapped template argument would
// change behaviour without any compile error.
const Record kDraw[] = {
    {"action_draw_variable", F_DrawVariable, 3},
    {"action_set_score", F_SetScore, 1},
    {"action_if_score", F_IfScore, 2},
    {"action_draw_score", F_DrawScore, 3},
    {"action_highscore_show", F_HighscoreShow, 11},
    {"action_highscore_clear", F_HighscoreClear, 0},
    {"action_set_life", F_SetLife, 1},
    {"action_if_life", F_IfLife, 2},
    {"action_draw_life", F_DrawLife, 3},
    {"action_draw_life_images", F_DrawLifeImages, 3},
    {"action_set_health", F_SetHealth, 1},
    {"action_if_health", F_IfHealth, 2},
    {"action_draw_health", F_DrawHealth, 6},
    {"action_set_caption", F_SetCaption, 6},
    {"action_partsyst_create", F_PartSystCreate, 1},
    {"action_partsyst_destroy", F_PartSystDestroy, 0},
    {"action_partsyst_clear", F_PartSystClear, 0},
    {"action_parttype_create_old", F_PartTypeCreateOld, 6},
    {"action_parttype_create", F_PartTypeCreate, 6},
    {"action_parttype_color", F_PartTypeColour, 6},
    {"action_parttype_colour", F_PartTypeColour, 6},
    {"action_parttype_life", F_PartTypeLife, 3},
    {"action_parttype_speed", F_PartTypeSpeed, 6},
    {"action_parttype_gravity", F_PartTypeGravity, 3},
    {"action_parttype_secondary", F_PartTypeSecondary, 5},
    {"action_partemit_create", F_PartEmitCreate, 6},
    {"action_partemit_destroy", F_PartEmitDestroy, 1},
    {"action_partemit_burst", F_PartEmit<ParticleEmitter_Burst>, 3},
    {"action_partemit_stream", F_PartEmit<ParticleEmitter_Stream>, 3},
    {"action_cd_play", F_CdPlay, 2},
    {"action_cd_stop", F_CdCall<CDAudio_Stop>, 0},
    {"action_cd_pause", F_CdCall<CDAudio_Pause>, 0},
    {"action_cd_resume", F_CdCall<CDAudio_Resume>, 0},
    {"action_cd_present", F_CdQuery<CDAudio_IsPresent>, 0},
    {"action_cd_playing", F_CdQuery<CDAudio_IsPlaying>, 0},
    {"action_set_cursor", F_SetCursor, 2},
    {"action_webpage", F_Webpage, 1},
    {"action_draw_sprite", F_DrawSprite, 4},
    {"action_draw_background", F_DrawBackground, 4},
    {"action_draw_text", F_DrawText, 3},
    {"action_draw_text_transformed", F_DrawTextTransformed, 6},
    {"action_draw_rectangle", F_DrawRectangle, 5},
    {"action_draw_gradient_hor", F_DrawGradient<false>, 6},
    {"action_draw_gradient_vert", F_DrawGradient<true>, 6},
    {"action_draw_ellipse", F_DrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_DrawEllipseGradient, 6},
    {"action_draw_line", F_DrawLine, 4},
    {"action_draw_arrow", F_DrawArrow, 5},
    {"action_color", F_Colour, 1},
    {"action_colour", F_Colour, 1},
    {"action_font", F_Font, 2},
    {"action_fullscreen", F_FullScreen, 1},
    {"action_snapshot", F_Snapshot, 1},
    {"action_effect", F_Effect, 6},
};

}  // namespace

namespace action {
Table DrawTable() { return {kDraw, static_cast<int32_t>(std::size(kDraw))}; }
// Suited to start-up, when nothing has been made yet: a living system would not be destroyed, only
// lost from view.
void ResetParticles() {
    g_Particles.system = -1;
    EmptySlots();
}
}  // namespace action

// Gives a read-only view of the live state, not a copy, so a kept reference shows later changes.
const ActionParticles& Action_Particles() { return g_Particles; }
