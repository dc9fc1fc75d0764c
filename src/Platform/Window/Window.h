// Platform layer interface: Window. Filled in by the subsystem that first needs it.
#pragma once
