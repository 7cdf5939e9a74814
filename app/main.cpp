// veskviewer: the show in a desktop full-screen window, its files read from the working
// directory. The command line is ignored.
#include "app/show.h"
#include "platform/backends/window/sdl_backend.h"

int main(int, char**)
{
    platform::SdlBackend backend;
    platform::setBackend(&backend);
    return showMain(nullptr, nullptr, nullptr, 0);
}
