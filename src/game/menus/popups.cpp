// The two pop-ups. A notification box (obj_popup, persistent: it keeps fading across a room change) is a
// black box with an icon, a title and a line of text that grows out of the right edge of the GUI layer and
// fades out over about 200 frames; boxes made while others are up stack downward, each in the slot of the
// number of boxes alive at its creation (so a new one can cover a box whose upper neighbour has gone). A
// floating text (obj_basic_popup, not persistent, in room coordinates) rises from below the room to its
// middle, slowing, then shoots out at the top while it fades; each one made while others are up aims 64
// pixels lower.
//
// obj_popup: popup_sprite, popup_sprite_blend (the icon and its blend colour), main and desc (title and
// text), popup_alpha (1, falling 0.005 a frame), drawx1 and drawx2 (the drawn edges, sliding toward
// POPUP_X1 and POPUP_X2), y (the bottom edge). obj_basic_popup: text, font, colour, offset (64 x its
// number), alpha, scale (the target scale), scaledraw (the drawn one), acc (the leaving speed, pixels a
// step).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_rectangle);
NEBULA_FUNCTION(draw_text);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(scr_popup_draw);
NEBULA_VARIABLE(POPUP_H);
NEBULA_VARIABLE(POPUP_X1);
NEBULA_VARIABLE(POPUP_X2);
NEBULA_VARIABLE(POPUP_Y2);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(popup_sprite);
NEBULA_VARIABLE(popup_sprite_blend);
NEBULA_VARIABLE(main);
NEBULA_VARIABLE(desc);
NEBULA_VARIABLE(popup_alpha);
NEBULA_VARIABLE(drawx1);
NEBULA_VARIABLE(drawx2);
NEBULA_VARIABLE(text);
NEBULA_VARIABLE(font);
NEBULA_VARIABLE(colour);
NEBULA_VARIABLE(offset);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(scaledraw);
NEBULA_VARIABLE(acc);

namespace {

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }
double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }

constexpr double kFadePerFrame = 0.005;
constexpr double kSlide = 8;  // the boxes' edges move an eighth of their remaining way a frame
constexpr double kFloatSpacing = 64;

}  // namespace

// scr_popup_create(sprite, blend colour, title, text): a new box below those alive.
void qsl_Script_scr_popup_create(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const double n = CallValue(self, other, fn::instance_number, {obj_popup}).Real();
    frame.line = 2;
    const double id =
        InstanceCreate(self, other, Global(var::POPUP_X2), Global(var::POPUP_Y2) + n * Global(var::POPUP_H), obj_popup);
    frame.line = 3;
    With(self, other, id, [&args](CInstance* self, CInstance*) {
        Set(self, var::popup_sprite, Value::Copy(args[0]));
        Set(self, var::popup_sprite_blend, Value::Copy(args[1]));
        Set(self, var::main, Value::Copy(args[2]));
        Set(self, var::desc, Value::Copy(args[3]));
        Set(self, var::popup_alpha, 1);
        Set(self, var::drawx1, Get(self, var::room_width));
        Set(self, var::drawx2, Get(self, var::room_width));
    });
}

// scr_basic_popup_create(text, font, colour): a new floating text below the room.
void qsl_Script_scr_basic_popup_create(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const double id = InstanceCreate(self, other, Real(self, var::room_width) * 0.5, Real(self, var::room_height) + 32,
                                     obj_basic_popup);
    frame.line = 2;
    With(self, other, id, [&args](CInstance* self, CInstance* other) {
        const double offset = kFloatSpacing * CallValue(self, other, fn::instance_number, {obj_basic_popup}).Real();
        Set(self, var::offset, offset);
        Set(self, var::x, Real(self, var::room_width) * 0.5);
        Set(self, var::y, Real(self, var::room_height) + offset);
        Set(self, var::text, Value::Copy(args[0]));
        Set(self, var::font, Value::Copy(args[1]));
        Set(self, var::colour, Value::Copy(args[2]));
        Set(self, var::alpha, 1);
        Set(self, var::scale, 1);
        Set(self, var::scaledraw, 0.01);
        Set(self, var::acc, 0);
    });
}

// scr_popup_draw(): the calling box aged by a frame and drawn. One whose alpha has run out is destroyed,
// and the rest of its drawing runs invisibly.
void qsl_Script_scr_popup_draw(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double alpha = Real(self, var::popup_alpha);
    if (Greater(alpha, 0)) {
        Set(self, var::popup_alpha, alpha - kFadePerFrame);
    } else {
        Call(self, other, fn::instance_destroy);
    }
    frame.line = 4;
    const double x1 = Real(self, var::drawx1), x2 = Real(self, var::drawx2);
    Set(self, var::drawx1, x1 + (Global(var::POPUP_X1) - x1) / kSlide);
    Set(self, var::drawx2, x2 + (Global(var::POPUP_X2) - x2) / kSlide);
    frame.line = 6;
    const Value shown = Get(self, var::popup_alpha);
    Call(self, other, fn::draw_set_alpha, {shown});
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
    frame.line = 9;
    const double left = Real(self, var::drawx1), bottom = Real(self, var::y), top = bottom - Global(var::POPUP_H);
    Call(self, other, fn::draw_set_colour, {c_black});
    Call(self, other, fn::draw_rectangle, {left, top, Get(self, var::drawx2), bottom, false});
    frame.line = 11;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_normal});
    Call(self, other, fn::draw_text, {left + 80, top + 16, Get(self, var::main)});
    frame.line = 14;
    Call(self, other, fn::draw_set_font, {fnt_small_normal});
    Call(self, other, fn::draw_text, {left + 80, top + 40, Get(self, var::desc)});
    frame.line = 16;
    Call(self, other, fn::draw_sprite_ext,
         {Get(self, var::popup_sprite), 0, left + 38, top + 32, 1, 1, 0, Get(self, var::popup_sprite_blend), shown});
}

void qsl_Object_obj_popup_Draw_75(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::Call(self, other, fn::scr_popup_draw);
}

// The floating text zooms up while it arrives; the first step that finds it within 16 pixels of its place
// turns it round, and it leaves faster every step, fading, until it is above the room.
void qsl_Object_obj_basic_popup_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double drawn = Real(self, var::scaledraw);
    Set(self, var::scaledraw, drawn + (Real(self, var::scale) - drawn) / 8);
    frame.line = 2;
    const double place = Real(self, var::room_height) * 0.5 + Real(self, var::offset);
    const double y = Real(self, var::y);
    if (Less(y, place + 16)) {
        frame.line = 4;
        const double acc = Real(self, var::acc) + 1;
        Set(self, var::acc, acc);
        Set(self, var::y, y - acc);
        Set(self, var::alpha, Real(self, var::alpha) - 0.015);
        if (Less(y - acc + 32, 0)) Call(self, other, fn::instance_destroy);
    } else {
        frame.line = 10;
        Set(self, var::y, y + (place - y) * 0.0625);
    }
}

// Centred at its place in its font and colour, at the drawn scale; "INSANITY!" in a new random hue every
// frame.
void qsl_Object_obj_basic_popup_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_font, {Get(self, var::font)});
    Call(self, other, fn::draw_set_alpha, {Get(self, var::alpha)});
    frame.line = 5;
    const Value text = Get(self, var::text);
    Value colour = Get(self, var::colour);
    if (Equal(text, Value("INSANITY!")))
        colour = CallValue(self, other, fn::make_colour_hsv, {CallValue(self, other, fn::random, {255}), 255, 255});
    Call(self, other, fn::draw_set_colour, {colour});
    frame.line = 9;
    const Value scale = Get(self, var::scaledraw);
    Call(self, other, fn::draw_text_transformed, {Get(self, var::x), Get(self, var::y), text, scale, scale, 0});
}
