// Platform layer interface: Graphics. Filled in by the subsystem that first needs it.
#pragma once
