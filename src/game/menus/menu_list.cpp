// The shared parts of the list screens (menu_list.h).
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(instance_activate_object);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(string_format);

namespace nebula::menus {

void EaseItemSizes(CInstance* self, const Variable& size, double n, double selected, double top) {
    for (int32_t i = 0; Less(i, n); ++i) {
        const double s = Get(self, size, i).Real();
        if (Equal(i, selected)) {
            Set(self, size, i, Less(s, top) ? Ease(s, top) : top);
        } else {
            Set(self, size, i, Greater(s, 1) ? Ease(s, 1) : 1);
        }
    }
}

double Wrapped(double selected, double n) {
    if (Less(selected, 0)) return n - 1;
    if (Greater(selected, n - 1)) return 0;
    return selected;
}

Value PercentLine(CInstance* self, CInstance* other, const Value& label, double p, bool highlighted) {
    Value text = label + " " + CallValue(self, other, fn::string_format, {p, 3, 0}) + "%";
    if (highlighted) text = Value(Greater(p, 0) ? "< " : "  ") + text + (Less(p, 100) ? " >" : "  ");
    return text;
}

void LeaveSettingsScreen(CInstance* self, CInstance* other) {
    Call(self, other, fn::scr_data_save, {1});
    Call(self, other, fn::instance_activate_object, {obj_settings});
    Call(self, other, fn::instance_destroy);
}

}  // namespace nebula::menus
