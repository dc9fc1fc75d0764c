// The lighting device, reached through the eight functions of the extension package "AlienFX" (the library
// lightbridge). obj_alienfx keeps the library loaded for the run while the player's alienfx setting is on;
// two scripts switch the setting on the other-settings screen and draw its menu line, and two more, which
// nothing in the game calls, light the device and make its colours.
//
// Result codes the game relies on: AlienFX_InitializeDLL 0 (ready to start) or 2 (the lighting software is
// not installed), AlienFX_Initialize 0 (started) or 1 and 3 (starting failed). Any other code leads to no
// action. The calls do not track whether the library is loaded: the library takes every call in any state.
#include <cstdint>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(AlienFX_InitializeDLL);
NEBULA_FUNCTION(AlienFX_FreeDLL);
NEBULA_FUNCTION(AlienFX_Initialize);
NEBULA_FUNCTION(AlienFX_Release);
NEBULA_FUNCTION(AlienFX_Reset);
NEBULA_FUNCTION(AlienFX_Update);
NEBULA_FUNCTION(AlienFX_Light);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(scr_popup_create);
NEBULA_FUNCTION(scr_setting_on_off);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_FUNCTION(colour_get_red);
NEBULA_FUNCTION(colour_get_green);
NEBULA_FUNCTION(colour_get_blue);
NEBULA_VARIABLE(alienfx);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(os_type);

namespace {

constexpr double kReady = 0;         // AlienFX_InitializeDLL: the library is ready to start
constexpr double kNotInstalled = 2;  // AlienFX_InitializeDLL: no lighting software
constexpr double kStarted = 0;       // AlienFX_Initialize: the lighting runs

bool StartFailed(double s) { return nebula::Equal(s, 1) || nebula::Equal(s, 3); }

double Ext(CInstance* self, CInstance* other, const nebula::Function& f) {
    return nebula::CallValue(self, other, f).Real();
}

// Lets go of the library: the lighting ends, then the library is unloaded.
void ReleaseAndFree(CInstance* self, CInstance* other) {
    nebula::Call(self, other, fn::AlienFX_Release);
    nebula::Call(self, other, fn::AlienFX_FreeDLL);
}

void ErrorPopup(CInstance* self, CInstance* other, const char* text) {
    nebula::Call(self, other, fn::scr_popup_create, {nebula::spr_popup_error, nebula::c_orange, "Error", text});
}

}  // namespace

// Loads and starts the library; it stays loaded only while the setting is on. Without the lighting software,
// or when the start fails, the instance goes, silently.
void qsl_Object_obj_alienfx_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double r = Ext(self, other, fn::AlienFX_InitializeDLL);
    frame.line = 2;
    if (Equal(r, kNotInstalled)) {
        Call(self, other, fn::instance_destroy);
        return;
    }
    frame.line = 5;
    if (!Equal(r, kReady)) return;
    const double s = Ext(self, other, fn::AlienFX_Initialize);
    frame.line = 7;
    if (StartFailed(s)) {
        ReleaseAndFree(self, other);
        Call(self, other, fn::instance_destroy);
        return;
    }
    frame.line = 12;
    if (Equal(s, kStarted) && !IsTrue(GetGlobal(var::alienfx).Real())) ReleaseAndFree(self, other);
}

// Game end: the device is reset and updated, then the library let go of, whatever the setting.
void qsl_Object_obj_alienfx_Other_3(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::AlienFX_Reset);
    Call(self, other, fn::AlienFX_Update);
    frame.line = 3;
    ReleaseAndFree(self, other);
}

// The object draws nothing on the GUI layer.
void qsl_Object_obj_alienfx_Draw_64(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
}

// scr_alienfx_setting_change(): the lighting line toggled. Off lets go of the library; on loads and starts
// it, with an error pop-up when the software is missing or the start fails (the setting then stays off).
// The setting is not saved here.
void qsl_Script_scr_alienfx_setting_change(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (IsTrue(GetGlobal(var::alienfx).Real())) {
        ReleaseAndFree(self, other);
        SetGlobal(var::alienfx, 0);
        return;
    }
    frame.line = 7;
    const double r = Ext(self, other, fn::AlienFX_InitializeDLL);
    if (Equal(r, kNotInstalled)) {
        frame.line = 9;
        ErrorPopup(self, other, "AlienFX software not found");
        return;
    }
    if (!Equal(r, kReady)) return;
    frame.line = 12;
    const double s = Ext(self, other, fn::AlienFX_Initialize);
    if (StartFailed(s)) {
        frame.line = 14;
        ErrorPopup(self, other, "AlienFX could not be initialized");
        ReleaseAndFree(self, other);
    } else if (Equal(s, kStarted)) {
        frame.line = 18;
        SetGlobal(var::alienfx, 1);
    }
}

// scr_alienfx_setting_draw(i): line i of the other-settings menu, the caller's items[i] followed by "On" or
// "Off", at the caller's scale size[i], in the font, colour and alignment the caller set.
void qsl_Script_scr_alienfx_setting_draw(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    const double i = args.Real(0);
    frame.line = 1;
    const Value text =
        Get(self, var::items, i) + " " + CallValue(self, other, fn::scr_setting_on_off, {GetGlobal(var::alienfx)});
    frame.line = 2;
    const Value scale = Get(self, var::size, i);
    const double x = Get(self, var::room_width).Real() / 2;
    const double y = i * 48 + Get(self, var::room_height).Real() / 2 - 96;
    Call(self, other, fn::draw_text_transformed, {x, y, text, scale, scale, 0});
}

// scr_alienfx_light(a, b): the device lit with a and b, while the lighting runs on Windows.
void qsl_Script_scr_alienfx_light(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    if (!Equal(Get(self, var::os_type).Real(), os_windows)) return;
    if (!CallValue(self, other, fn::instance_exists, {obj_alienfx}).IsTrue()) return;
    if (Index(GetGlobal(var::alienfx).Real()) <= 0) return;
    frame.line = 2;
    Call(self, other, fn::AlienFX_Light, {Value::Copy(args[0]), Value::Copy(args[1])});
    Call(self, other, fn::AlienFX_Update);
}

// scr_alienfx_make_colour(colour [, alpha]): the device's colour 0xAARRGGBB, alpha 255 unless given; no
// result without an argument.
void qsl_Script_scr_alienfx_make_colour(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                        RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    if (args.Count() == 0) return;
    frame.line = 3;
    const int64_t alpha = args.Count() > 1 ? static_cast<int64_t>(args.Real(1)) : 255;
    const Value colour = Value::Copy(args[0]);
    const auto part = [&](const Function& f) { return static_cast<int64_t>(CallValue(self, other, f, {colour}).Real()); };
    const int64_t r = part(fn::colour_get_red);
    const int64_t g = part(fn::colour_get_green);
    const int64_t b = part(fn::colour_get_blue);
    frame.line = 7;
    Return(result, static_cast<double>((alpha << 24) | (r << 16) | (g << 8) | b));
}
