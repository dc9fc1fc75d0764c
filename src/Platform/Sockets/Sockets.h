// Platform layer interface: Sockets. Filled in by the subsystem that first needs it.
#pragma once
