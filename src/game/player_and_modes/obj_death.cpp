// obj_death, the fading ghost of whatever dies (its creator gives it the sprite, frame, angle and scales),
// and obj_screenshake_instance, one pulse of screen shake fading over 50 steps. Both are persistent: they
// survive a change of room, but not a play room whose mode controller is missing.
#include "game/NebulaCode.h"
#include "game/player_and_modes/play_rooms.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_exists);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(intensity);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(screenshake_intensity);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }

// Whether the instance is in a play room whose controller is gone (the game there has ended).
bool Orphaned(CInstance* self, CInstance* other) {
    const double controller = player::ControllerOf(Real(self, var::room));
    return controller >= 0 && !CallValue(self, other, fn::instance_exists, {controller}).IsTrue();
}

}  // namespace

void qsl_Object_obj_death_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_alpha, Real(self, var::image_alpha) - 0.01);
    if (LessOrEqual(Real(self, var::image_alpha), 0)) Call(self, other, fn::instance_destroy);
    frame.line = 4;
    if (Orphaned(self, other)) Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_screenshake_instance_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::timer, 1);
}

void qsl_Object_obj_screenshake_instance_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::timer, Real(self, var::timer) - 0.02);
    if (LessOrEqual(Real(self, var::timer), 0)) Call(self, other, fn::instance_destroy);
    frame.line = 4;
    if (Orphaned(self, other)) Call(self, other, fn::instance_destroy);
}

// The pulse's share of this frame's shake, which the view shake reads once a frame and sets back to 0.
void qsl_Object_obj_screenshake_instance_Step_2(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Greater(GetGlobal(var::screenshake).Real(), 0.5)) return;
    const double share = Real(self, var::intensity) * 5 * Real(self, var::timer);
    SetGlobal(var::screenshake_intensity, GetGlobal(var::screenshake_intensity).Real() + (share > 0 ? share : 0));
}
