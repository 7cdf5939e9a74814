// The page's door to the show: the SDL window backend on the page's canvas, the show's files
// in the instance's own file system, where the page writes them before it starts.
#include "show/show.h"
#include "platform/backends/window/sdl_backend.h"

#include <emscripten.h>

int main()
{
    int status = 0;
    {
        // In the page's canvas at the frame's own size, which the page scales.
        platform::SdlBackend backend({.fullScreen = false, .scale = 1});
        platform::setBackend(&backend);
        status = showMain(nullptr, nullptr, nullptr, 0);
    }
    // The browser took control back at every frame, so it does not see main return: the page
    // learns that the show has ended from this exit.
    emscripten_force_exit(status);
}
