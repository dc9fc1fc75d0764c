/*
 * Registers script built-ins that have no implementation here, so scripts naming them still find a
 * callable. The table entries share one handler that prints a line and returns 0, while the push
 * built-ins use two handlers of their own. The init functions pass names and argument counts to
 * Code_Function_Register, and the order of those calls fixes the callable ids.
 */
#include "Files/Networking/Network_Win8.h"

#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

namespace {

// Free comes first, so that whatever the result held is released before kind and val are
// overwritten.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

void Win8_Unsupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    g_pDebugConsole->Output("Windows8 functionality not supported\n");
    SetReal(result, 0);
}

void Push_LocalNotification(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    g_pDebugConsole->Output("Push notification functionality not supported on this platform\n");
    SetReal(result, 0);
}

// Writes nothing to the console, unlike the other handlers, and answers -1 rather than 0.
void Push_NoNotification(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, -1); }

struct Record {
    const char* name;
    int32_t argCount;
};

// The registration order is binding: a built-in's index is its callable id.
const Record kWin8[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};
// Adding or dropping an entry stops the build here, because it would shift the id of every
// built-in registered afterwards.
static_assert(sizeof kWin8 / sizeof kWin8[0] == 33);

}  // namespace

void InitWin8Functions() {
    // Handler and last argument are the same for each entry; just name and argument count vary.
    for (const Record& r : kWin8) Code_Function_Register(r.name, Win8_Unsupported, r.argCount, 0);
}

// The four calls must keep their order, for the same reason as the table.
void InitPushFunctions() {
    g_pDebugConsole->Output("InitPushFunctions...\n");
    Code_Function_Register("push_local_notification", Push_LocalNotification, 4, 0);
    Code_Function_Register("push_get_first_local_notification", Push_NoNotification, 1, 0);
    Code_Function_Register("push_get_next_local_notification", Push_NoNotification, 1, 0);
    Code_Function_Register("push_cancel_local_notification", Push_NoNotification, 1, 0);
}
