#include "platform/backends/window/refresh_pacing.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In a browser the wait hands control back to the page until it lets the next frame start, at
// the browser's next animation frame (ASYNCIFY keeps the loop as it is). The page also keeps
// the count of frames and of the show's own time between them.
EM_ASYNC_JS(void, waitForAnimationFrame, (), { await Module["page"].nextFrame(); });
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
void waitForNextRefresh(RefreshPacer&, int) { waitForAnimationFrame(); }
#else
void waitForNextRefresh(RefreshPacer& pacer, int refreshRate)
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = frequency / static_cast<Uint64>(refreshRate > 0 ? refreshRate : 60);
    Uint64 now = SDL_GetPerformanceCounter();
    if (pacer.next > now) {
        SDL_Delay(static_cast<Uint32>((pacer.next - now) * 1000 / frequency));
        now = SDL_GetPerformanceCounter();
    }
    // Refreshes follow one another on a fixed grid, so a sleep cut short by the millisecond
    // rounding is made up by the next one; after a stall the grid starts again from now.
    pacer.next = (pacer.next > now ? pacer.next : now) + period;
}
#endif

}  // namespace platform
