// Platform layer interface: Store. Filled in by the subsystem that first needs it.
#pragma once
