// Platform layer interface: Music. Filled in by the subsystem that first needs it.
#pragma once
