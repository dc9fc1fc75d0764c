// Platform layer interface: Input. Filled in by the subsystem that first needs it.
#pragma once
