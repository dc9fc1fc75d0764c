// The link record's references: every built-in, script or extension function and every variable that the
// compiled code names. Add a name here when code starts to use it; the order is free.
#include "game/NebulaRefs.h"

namespace nebula {

Ref draw_set_colour{"draw_set_colour"};
Ref draw_rectangle{"draw_rectangle"};
Ref draw_set_font{"draw_set_font"};
Ref draw_set_halign{"draw_set_halign"};
Ref draw_set_valign{"draw_set_valign"};
Ref draw_text{"draw_text"};

Ref room_width{"room_width"};
Ref room_height{"room_height"};

Ref* const kFunctionRefs[] = {&draw_set_colour, &draw_set_halign, &draw_set_valign, &draw_rectangle,
                              &draw_set_font,   &draw_text,       nullptr};
Ref* const kVariableRefs[] = {&room_width, &room_height, nullptr};

}  // namespace nebula
