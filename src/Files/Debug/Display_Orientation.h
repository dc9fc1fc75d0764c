// The display orientation the platform reports to display_get_orientation
// and os_lock_orientation. Thread: any.
#pragma once

#include <cstdint>

// 0, landscape: a desktop display here is never turned.
int32_t Display_GetOrientation();
