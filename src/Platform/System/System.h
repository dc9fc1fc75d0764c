// Platform layer interface: System. Filled in by the subsystem that first needs it.
#pragma once
