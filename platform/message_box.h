// What a windowed program has to tell the person watching, where that person looks: a box
// of the system's for what must be seen (the show's own messages, an error that ends the
// program), standard error for a terminal.
#pragma once

#include <string>

struct SDL_Window;

namespace platform {

// On Windows, where a windowed program has no console of its own: standard output and error
// go to the console it was started from, else its errors are kept and shown in a box titled
// `title` as it ends (all but those a box showed already). Elsewhere they stay where they are.
void routeMessages(const char* title);

// Shows `text` in a box titled `title`, over the window `over` when there is one, and returns
// once it is closed; nothing when no box can be shown (no display). With
// VESK_PRINT_MESSAGE_BOXES set, as the tests set it, the title and text go to standard output
// instead, never waiting for a person.
void showErrorBox(const std::string& title, const std::string& text, SDL_Window* over = nullptr);

// An error that ends a windowed program, `text` whole lines: on standard error, and in one
// box where that is not seen: always on Windows, elsewhere when standard error is no terminal.
void reportEndingError(const std::string& title, const std::string& text);

}  // namespace platform
