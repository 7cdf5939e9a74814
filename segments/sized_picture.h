// Pictures whose size the segments rely on when they copy rows out of them.
#pragma once

#include "assets/image16.h"
#include "display/display.h"

#include <cstddef>
#include <cstdint>

// A pack picture wanted `width` pixels wide and at least `minHeight` tall.
struct SizedPicture {
    const char* name;
    uint32_t width;
    uint32_t minHeight;
};

// The pack picture `name` when it is `width` pixels wide and at least `minHeight` tall;
// otherwise null (a wrong-sized picture is let go rather than read past its end).
Image16* loadSizedPicture(const Display& display, const char* name, uint32_t width, uint32_t minHeight);

// loadSizedPicture for each request into the slot of the same index. The pictures are read
// on as many threads as the process may run on at once, each into its own slot, and missing
// entries are reported afterwards in request order on the calling thread, so the result is
// the same on any number of cores.
void loadSizedPictures(const Display& display, const SizedPicture* requests, size_t count, Image16** pictures);
