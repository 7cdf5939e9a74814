/*
 * Prints a box's title and text or hands them to the system's box; an ending error goes to
 * standard error first, then to a box if one is needed.
 */
#include "platform/message_box_system.h"

#include <cstdio>
#include <cstdlib>

void platform::showErrorBox(const std::string& title, const std::string& text, SDL_Window* over)
{
    if (std::getenv("VESK_PRINT_MESSAGE_BOXES")) {
        std::printf("message box \"%s\":\n%s\n", title.c_str(), text.c_str());
        std::fflush(stdout);
        return;
    }
    showSystemBox(title, text, over);
}

void platform::reportEndingError(const std::string& title, const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    if (endingErrorsNeedABox())
        showErrorBox(title, text);
}
