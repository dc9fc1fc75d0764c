// The references of the link record by name, for the compiled functions (NebulaCode.h).
#pragma once

#include "game/NebulaCode.h"

namespace nebula {

// Built-in functions.
extern Ref draw_set_colour, draw_rectangle, draw_set_font, draw_set_halign, draw_set_valign, draw_text;
// Built-in variables.
extern Ref room_width, room_height;

// The game's asset indices that the compiled code uses as constants.
constexpr double fnt_big = 3;

}  // namespace nebula
