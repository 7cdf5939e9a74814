// The system's side of platform/message_box.h, one file a system.
#pragma once

#include "platform/message_box.h"

namespace platform {

// The system's own box, modal, with an error icon.
void showSystemBox(const std::string& title, const std::string& text, SDL_Window* over);
// Whether an ending error needs a box now, standard error being seen by no one.
bool endingErrorsNeedABox();

}  // namespace platform
