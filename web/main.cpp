// The page's door to the show: the SDL window backend on the page's canvas, the show's files
// in the instance's own file system, where the page writes them before it starts.
#include "app/show.h"
#include "platform/backends/window/sdl_backend.h"

#include <emscripten.h>

// The frames a second of vesk-capture's virtual clock when the page asks for it, else 0.
EM_JS(int, pageVirtualFps, (), { return Module["page"].virtualFps || 0; });

int main()
{
    int status = 0;
    {
        // The show hands control back once a frame, where the loop waits: SDL's own returns to
        // the browser (at each screen update) would unwind the drawing code too.
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
        // In the page's canvas at the frame's own size, which the page scales.
        platform::SdlBackend backend({.fullScreen = false, .scale = 1, .virtualFps = pageVirtualFps()});
        platform::setBackend(&backend);
        status = showMain(nullptr, nullptr, nullptr, 0);
    }
    // The browser took control back at every frame, so it does not see main return: the page
    // learns that the show has ended from this exit.
    emscripten_force_exit(status);
}
