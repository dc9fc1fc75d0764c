// The motion-planning built-ins (mp_*): they read their arguments, check the
// path argument first ("Trying to assign to a non-existing path.", the
// result then false) and hand over to the planners (Motion_Main) and the
// grids (Motion_Grid). The free-space members plan for self, against all
// instances (-3) with their check-all argument, or, in the _object forms,
// against the selector's instances with check-all true.
//
// Thread: main thread only.
#pragma once

// Gives the mp_* rows, registered with stand-ins by the instance family,
// their real natives. Runs once during the header pass, after the instance
// family is registered.
void Motion_Functions_Register();
