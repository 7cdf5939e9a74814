// Pictures whose size the segments rely on when they copy rows out of them.
#pragma once

#include "assets/image16.h"
#include "display/display.h"

#include <cstdint>

// The pack picture `name` when it is `width` pixels wide and at least `minHeight` tall;
// otherwise null, as for a missing picture: a wrong-sized one is let go, with a message
// naming it, rather than read past its end.
Image16* loadSizedPicture(const Display& display, const char* name, uint32_t width, uint32_t minHeight);
