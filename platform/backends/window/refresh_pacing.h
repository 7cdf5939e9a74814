// Presents at most once per display refresh where vsync does not hold them back (no
// compositor, a virtual X server, a driver that ignores the request). One small function so
// that another host can put its own frame wait in its place.
#pragma once

#include <SDL.h>

namespace platform {

struct RefreshPacer {
    Uint64 next = 0;  // performance-counter time of the next refresh
};

// Waits until the next refresh of a display running at `refreshRate` Hz (60 when 0, unknown).
// A present that vsync already held back a whole period waits no further.
void waitForNextRefresh(RefreshPacer& pacer, int refreshRate);

}  // namespace platform
