// What the settings screens and the pause menu share: the easing of their item scales, the cursor that
// wraps at both ends, the settings screens' heading, and how a settings screen stacked on the settings menu
// is left.
//
// Thread: main thread only, like all game code.
#pragma once

#include "game/NebulaCode.h"

namespace nebula::menus {

// value moved a quarter of the remaining way toward target.
inline double Ease(double value, double target) { return value + (target - value) * 0.25; }

// For each item i of 0 .. n - 1: size[i] a quarter of the way toward top for the highlighted item (snapping
// to top once it is there), toward 1 for the others (snapping to 1).
void EaseItemSizes(CInstance* self, const Variable& size, double n, double selected, double top);

// The cursor after a move: below 0 it becomes n - 1, past n - 1 it becomes 0.
double Wrapped(double selected, double n);

// The line of a per-cent setting: label + " " + p right-aligned in three places + "%"; on the highlighted
// line framed by "< " in front while p > 0 and " >" behind while p < 100 (two spaces where the value can
// move no further), showing the directions it can still move in.
Value PercentLine(CInstance* self, CInstance* other, const Value& label, double p, bool highlighted);

// The settings screens' heading, the first lines of their Draw: text centred both ways at full alpha, title
// at scale 2.5 in the big font in the main controller's hue at (cx, cy - 256), then white in the normal font
// for the rows. frame's line follows the Draw's own lines 1-7.
void DrawScreenHeading(StackTraceFrame& frame, CInstance* self, CInstance* other, double cx, double cy,
                       const char* title);

// Leaves a settings screen: the settings and bindings saved (scr_data_save(true)), the settings menu under
// it reactivated, the screen destroyed. The calling event runs on to its end.
void LeaveSettingsScreen(CInstance* self, CInstance* other);

}  // namespace nebula::menus
