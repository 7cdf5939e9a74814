// veskviewer: the show in a desktop full-screen window, its files read from the working
// directory. The command line is ignored.
#include "app/show.h"
#include "platform/backends/window/sdl_backend.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

int main(int, char**)
{
    int status = 0;
    {
        platform::SdlBackend backend;
        platform::setBackend(&backend);
        status = showMain(nullptr, nullptr, nullptr, 0);
    }
#ifdef __EMSCRIPTEN__
    // The browser took control back at every frame, so it does not see main return: the page
    // learns that the show has ended from this exit.
    emscripten_force_exit(status);
#endif
    return status;
}
