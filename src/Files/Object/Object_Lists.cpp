#include "Files/Object/Object_Lists.h"

CurrentEventState g_CurrentEvent;

void Event_SetCurrent(int32_t object, int32_t type, int32_t subtype) {
    g_CurrentEvent.object = object;
    g_CurrentEvent.type = type;
    g_CurrentEvent.subtype = subtype;
}
