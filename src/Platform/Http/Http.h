// Platform layer interface: Http. Filled in by the subsystem that first needs it.
#pragma once
