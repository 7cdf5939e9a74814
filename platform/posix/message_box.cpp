#include "platform/message_box_system.h"

#include <SDL.h>

#include <cstdlib>
#include <unistd.h>

void platform::routeMessages(const char*) {}

void platform::showSystemBox(const std::string& title, const std::string& text, SDL_Window* over)
{
    // Over a window, SDL asks only that window's display, and the box stays above it even in
    // full screen; without one it tries each display system it knows, before SDL_Init too.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), over);
}

// Started from a menu or a file manager, standard error goes to a log nobody reads. Without a
// display (a service, a remote shell) there is nowhere to show a box, and SDL's attempts
// would only add lines of their own.
bool platform::endingErrorsNeedABox()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return isatty(STDERR_FILENO) == 0 && (set("DISPLAY") || set("WAYLAND_DISPLAY"));
}
