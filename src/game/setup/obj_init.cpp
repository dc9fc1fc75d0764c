// The start-up object obj_init of rm_init: it brings up the game's shared state and draws a black screen
// with "Loading..." while it works.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_rectangle);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);

// Every frame while rm_init lasts: the room filled black, then "Loading..." in white, centred both ways at
// the middle of the room, 10 pixels up (512, 374 in the game's room).
void qsl_Object_obj_init_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double w = Get(self, var::room_width).Real(), h = Get(self, var::room_height).Real();
    frame.line = 1;
    Call(self, other, fn::draw_set_colour, {c_black});
    Call(self, other, fn::draw_rectangle, {0, 0, w, h, false});
    frame.line = 3;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    frame.line = 7;
    Call(self, other, fn::draw_text, {w * 0.5, h * 0.5 - 10, "Loading..."});
}
