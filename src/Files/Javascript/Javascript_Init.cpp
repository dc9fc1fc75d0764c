/*
 * Connects the script object layer to the engine by filling a table of hooks, and decides which
 * built-in variables count as global. JS_StartObjectLayer first clears the library references and
 * the registry, then hands over the hooks, so the engine can read properties, call accessors and
 * create function objects without knowing the layer's types. Small adapters translate between the
 * hooks' object pointers and the values the layer's calls take. No library objects are built here;
 * that is the work of JS_Init.
 */
#include "Files/Javascript/Javascript_Init.h"

#include <cstring>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Javascript/Javascript_VMFaces.h"
#include "Files/Variable/Variable_BuiltIn.h"

// The number of names must equal JS_GLOBAL_BUILTIN_VARIABLE_COUNT: one too many does not compile,
// and one too few leaves a null entry that strcmp would read. The search is linear, so the order
// does not matter.
const char* const JS_GlobalBuiltinVariableNames[JS_GLOBAL_BUILTIN_VARIABLE_COUNT] = {
    "application_surface",
    "argument",
    "argument0",
    "argument1",
    "argument2",
    "argument3",
    "argument4",
    "argument5",
    "argument6",
    "argument7",
    "argument8",
    "argument9",
    "argument10",
    "argument11",
    "argument12",
    "argument13",
    "argument14",
    "argument15",
    "argument_count",
    "argument_relative",
    "async_load",
    "background_alpha",
    "background_blend",
    "background_color",
    "background_colour",
    "background_foreground",
    "background_height",
    "background_hspeed",
    "background_htiled",
    "background_index",
    "background_showcolor",
    "background_showcolour",
    "background_visible",
    "background_vspeed",
    "background_vtiled",
    "background_width",
    "background_x",
    "background_xscale",
    "background_y",
    "background_yscale",
    "browser_height",
    "browser_width",
    "caption_health",
    "caption_lives",
    "caption_score",
    "current_day",
    "current_hour",
    "current_minute",
    "current_month",
    "current_second",
    "current_time",
    "current_weekday",
    "current_year",
    "cursor_sprite",
    "debug_mode",
    "delta_time",
    "display_aa",
    "error_last",
    "error_occurred",
    "event_action",
    "event_number",
    "event_object",
    "event_type",
    "fps",
    "fps_real",
    "game_display_name",
    "game_id",
    "game_project_name",
    "game_save_id",
    "health",
    "iap_data",
    "instance_count",
    "instance_id",
    "keyboard_key",
    "keyboard_lastchar",
    "keyboard_lastkey",
    "keyboard_string",
    "lives",
    "mouse_button",
    "mouse_lastbutton",
    "mouse_x",
    "mouse_y",
    "os_browser",
    "os_device",
    "os_type",
    "os_version",
    "pointer_invalid",
    "pointer_null",
    "program_directory",
    "quillon_version",
    "room",
    "room_caption",
    "room_first",
    "room_height",
    "room_last",
    "room_persistent",
    "room_speed",
    "room_width",
    "score",
    "secure_mode",
    "show_health",
    "show_lives",
    "show_score",
    "temp_directory",
    "transition_color",
    "transition_kind",
    "transition_steps",
    "undefined",
    "view_angle",
    "view_current",
    "view_enabled",
    "view_hborder",
    "view_hport",
    "view_hspeed",
    "view_hview",
    "view_object",
    "view_surface_id",
    "view_vborder",
    "view_visible",
    "view_vspeed",
    "view_wport",
    "view_wview",
    "view_xport",
    "view_xview",
    "view_yport",
    "view_yview",
    "webgl_enabled",
};

namespace {

// The accessor pair a new instance gets for built-in variable index.
ZZObjectBase* InstanceAccessor(int32_t index) {
    // An index outside the table yields a pair with neither getter nor setter instead of a read
    // past the table's end.
    if (index < 0 || index >= g_BuiltinVariableCount) return JS_NewAccessorPair(nullptr, nullptr);
    const BuiltinVariable& v = g_BuiltinVariables[index];
    return JS_CreateBuiltinAccessor(v.getter, v.canSet ? v.setter : nullptr);
}

// Reads subKind directly, so object must not be null.
bool IsAccessorObject(ZZObjectBase* object) { return object->subKind == OBJECT_SUBKIND_ACCESSOR; }

// The hook passes the accessor as an object pointer, while JS_CallGetter takes a value, so it is
// wrapped in a local one for the call.
void CallGetterOf(ZZObjectBase* scope, RValue* out, ZZObjectBase* accessor) {
    const RValue a = JS_ObjectValue(accessor);
    JS_CallGetter(scope, out, &a);
}

void CallSetterOf(ZZObjectBase* scope, const RValue* value, ZZObjectBase* accessor) {
    RValue a = JS_ObjectValue(accessor);
    JS_CallSetter(scope, value, &a);
}

}  // namespace

// The match is exact and case-sensitive: "room" is global, "Room" is not. JS_InitGlobalObject uses
// this answer to choose which variables become accessors on the engine-API object.
bool JS_IsGlobalBuiltinVariable(const char* name) {
    if (name == nullptr) return false;
    for (const char* n : JS_GlobalBuiltinVariableNames) {
        if (std::strcmp(n, name) == 0) return true;
    }
    return false;
}

bool JS_StartObjectLayer() {
    // Clears the references and the registry before new hooks go in, so nothing made for an
    // earlier game is picked up. The prototypes stay unset until the library is built.
    g_JSLibrary = JS_LibraryObjects{};
    JS_Registry_ForgetGame();
    ScriptObjectLayerHooks hooks{};
    hooks.getProperty = JS_GetProperty;
    // InstanceAccessor takes an index into g_BuiltinVariables, so the engine must pass that
    // table's index and not a position in the name list above.
    hooks.createBuiltinAccessor = InstanceAccessor;
    hooks.isGlobalBuiltinVariable = JS_IsGlobalBuiltinVariable;
    hooks.isAccessor = IsAccessorObject;
    hooks.callGetter = CallGetterOf;
    hooks.callSetter = CallSetterOf;
    hooks.makeBuiltinFunctionObject = JS_CreateBuiltinFunction;
    ScriptObjectLayer_SetHooks(hooks);
    JS_InstallVMFaces();
    // Accessor pairs are created for instances as well as for the library, so the collector has to
    // be allowed to reclaim this kind of object.
    Collector_SetCollectable(OBJECT_SUBKIND_ACCESSOR, true);
    return true;
}
