// The start-up object obj_init of rm_init: it brings up the game's shared state and draws a black screen
// with "Loading..." while it works.
#include "game/NebulaRefs.h"

using nebula::Call;
using nebula::ReadReal;
using nebula::Real;

// Every frame while rm_init lasts: the room filled black, then "Loading..." in white, centred both ways at
// the middle of the room, 10 pixels up (512, 374 in the game's room).
void qsl_Object_obj_init_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame("qsl_Object_obj_init_Draw_0");
    const double w = ReadReal(self, nebula::room_width), h = ReadReal(self, nebula::room_height);
    frame.line = 1;
    Call(self, other, nebula::draw_set_colour, {Real(0)});
    Call(self, other, nebula::draw_rectangle, {Real(0), Real(0), Real(w), Real(h), Real(0)});
    frame.line = 3;
    Call(self, other, nebula::draw_set_colour, {Real(16777215)});
    Call(self, other, nebula::draw_set_font, {Real(nebula::fnt_big)});
    Call(self, other, nebula::draw_set_halign, {Real(1)});
    Call(self, other, nebula::draw_set_valign, {Real(1)});
    frame.line = 7;
    Call(self, other, nebula::draw_text, {Real(w * 0.5), Real(h * 0.5 - 10), nebula::String("Loading...")});
}
